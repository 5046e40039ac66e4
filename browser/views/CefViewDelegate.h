// The view delegates: program objects the engine calls on its UI thread to
// report what happens to a view (TCefViewDelegateOwn, and for browser views
// TCefBrowserViewDelegateOwn), the delegate that reports to a browser view
// component (TCustomBrowserViewDelegate), and the wrapper of a delegate the
// engine hands back (TCefViewDelegateRef).
//
// No exception crosses the engine's C frames: every engine-facing callback
// reports what reaches it and answers neutrally.
#pragma once

#include <memory>
#include <mutex>

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefTaskEvents.h"
#include "browser/views/CefViewInterfaces.h"

namespace tmx {

class ICefBrowserViewDelegateEvents : public virtual ICefViewDelegateEvents {
 public:
  virtual void doOnBrowserCreated(const Ref<ICefBrowserView>& browser_view, const Ref<ICefBrowser>& browser) = 0;
  virtual void doOnBrowserDestroyed(const Ref<ICefBrowserView>& browser_view, const Ref<ICefBrowser>& browser) = 0;
  virtual void doOnGetDelegateForPopupBrowserView(const Ref<ICefBrowserView>& browser_view,
                                                  const TCefBrowserSettings& settings, const Ref<ICefClient>& client,
                                                  bool is_devtools, Ref<ICefBrowserViewDelegate>& aResult) = 0;
  virtual void doOnPopupBrowserViewCreated(const Ref<ICefBrowserView>& browser_view,
                                           const Ref<ICefBrowserView>& popup_browser_view, bool is_devtools,
                                           bool& aResult) = 0;
  virtual void doOnGetChromeToolbarType(int& aChromeToolbarType) = 0;
};

// An uncounted link from engine-facing objects (delegates, tasks) to a
// component. The component cuts it when it goes; a report already running
// ends first, and a report after the cut reaches nothing.
template <class Events>
class TViewEventsLink {
 public:
  explicit TViewEventsLink(Events* aEvents) : FEvents(aEvents) {}

  // Runs aReport with the events object; false when the link is cut.
  template <class F>
  bool Report(F&& aReport) {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    if (FEvents == nullptr) return false;
    aReport(*FEvents);
    return true;
  }
  void Clear() {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FEvents = nullptr;
  }
  bool Bound() {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FEvents != nullptr;
  }

 private:
  std::recursive_mutex FLock;
  Events* FEvents;
};

class TCefViewDelegateOwn : public TCefBaseRefCountedOwn, public virtual ICefViewDelegate {
 public:
  TCefViewDelegateOwn();

  void OnGetPreferredSize(const Ref<ICefView>&, TCefSize&) override {}
  void OnGetMinimumSize(const Ref<ICefView>&, TCefSize&) override {}
  void OnGetMaximumSize(const Ref<ICefView>&, TCefSize&) override {}
  void OnGetHeightForWidth(const Ref<ICefView>&, int, int&) override {}
  void OnParentViewChanged(const Ref<ICefView>&, bool, const Ref<ICefView>&) override {}
  void OnChildViewChanged(const Ref<ICefView>&, bool, const Ref<ICefView>&) override {}
  void OnWindowChanged(const Ref<ICefView>&, bool) override {}
  void OnLayoutChanged(const Ref<ICefView>&, const TCefRect&) override {}
  void OnFocus(const Ref<ICefView>&) override {}
  void OnBlur(const Ref<ICefView>&) override {}

 protected:
  // For descendants with a larger structure.
  explicit TCefViewDelegateOwn(std::size_t aSize);
  ~TCefViewDelegateOwn() override = default;
  // Stores the seven callbacks; the three size entries stay empty, so the
  // engine uses its own sizes.
  virtual void InitializeCEFMethods();
};

class TCefViewDelegateRef : public TCefBaseRefCountedRef, public virtual ICefViewDelegate {
 public:
  explicit TCefViewDelegateRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefViewDelegate> UnWrap(void* aData);

  void OnGetPreferredSize(const Ref<ICefView>& view, TCefSize& aResult) override;
  void OnGetMinimumSize(const Ref<ICefView>& view, TCefSize& aResult) override;
  void OnGetMaximumSize(const Ref<ICefView>& view, TCefSize& aResult) override;
  void OnGetHeightForWidth(const Ref<ICefView>& view, int width, int& aResult) override;
  void OnParentViewChanged(const Ref<ICefView>& view, bool added, const Ref<ICefView>& parent) override;
  void OnChildViewChanged(const Ref<ICefView>& view, bool added, const Ref<ICefView>& child) override;
  void OnWindowChanged(const Ref<ICefView>& view, bool added) override;
  void OnLayoutChanged(const Ref<ICefView>& view, const TCefRect& new_bounds) override;
  void OnFocus(const Ref<ICefView>& view) override;
  void OnBlur(const Ref<ICefView>& view) override;

 private:
  cef_view_delegate_t* D() const { return DataAs<cef_view_delegate_t>(); }
};

class TCefBrowserViewDelegateOwn : public TCefViewDelegateOwn, public virtual ICefBrowserViewDelegate {
 public:
  TCefBrowserViewDelegateOwn();

  void OnBrowserCreated(const Ref<ICefBrowserView>&, const Ref<ICefBrowser>&) override {}
  void OnBrowserDestroyed(const Ref<ICefBrowserView>&, const Ref<ICefBrowser>&) override {}
  void OnGetDelegateForPopupBrowserView(const Ref<ICefBrowserView>&, const TCefBrowserSettings&,
                                        const Ref<ICefClient>&, bool, Ref<ICefBrowserViewDelegate>&) override {}
  void OnPopupBrowserViewCreated(const Ref<ICefBrowserView>&, const Ref<ICefBrowserView>&, bool, bool&) override {}
  // CEF_CTT_NONE: no toolbar.
  int GetChromeToolbarType() override { return CEF_CTT_NONE; }

 protected:
  ~TCefBrowserViewDelegateOwn() override = default;
  void InitializeCEFMethods() override;
};

// Reports every notification to a browser view component through a link
// that DestroyOtherRefs cuts when the component lets go of it. An Exception of a handler is reported
// as "TCustomBrowserViewDelegate.<operation>" and ends there unless the
// application object asks for it again; whatever still leaves is stopped
// at the engine boundary.
class TCustomBrowserViewDelegate : public TCefBrowserViewDelegateOwn {
 public:
  explicit TCustomBrowserViewDelegate(std::shared_ptr<TViewEventsLink<ICefBrowserViewDelegateEvents>> aEvents);

  void OnGetPreferredSize(const Ref<ICefView>& view, TCefSize& aResult) override;
  void OnGetMinimumSize(const Ref<ICefView>& view, TCefSize& aResult) override;
  void OnGetMaximumSize(const Ref<ICefView>& view, TCefSize& aResult) override;
  void OnGetHeightForWidth(const Ref<ICefView>& view, int width, int& aResult) override;
  void OnParentViewChanged(const Ref<ICefView>& view, bool added, const Ref<ICefView>& parent) override;
  void OnChildViewChanged(const Ref<ICefView>& view, bool added, const Ref<ICefView>& child) override;
  void OnWindowChanged(const Ref<ICefView>& view, bool added) override;
  void OnLayoutChanged(const Ref<ICefView>& view, const TCefRect& new_bounds) override;
  void OnFocus(const Ref<ICefView>& view) override;
  void OnBlur(const Ref<ICefView>& view) override;
  void OnBrowserCreated(const Ref<ICefBrowserView>& browser_view, const Ref<ICefBrowser>& browser) override;
  void OnBrowserDestroyed(const Ref<ICefBrowserView>& browser_view, const Ref<ICefBrowser>& browser) override;
  void OnGetDelegateForPopupBrowserView(const Ref<ICefBrowserView>& browser_view, const TCefBrowserSettings& settings,
                                        const Ref<ICefClient>& client, bool is_devtools,
                                        Ref<ICefBrowserViewDelegate>& aResult) override;
  void OnPopupBrowserViewCreated(const Ref<ICefBrowserView>& browser_view,
                                 const Ref<ICefBrowserView>& popup_browser_view, bool is_devtools,
                                 bool& aResult) override;
  int GetChromeToolbarType() override;
  // Cuts the link to the component (a report already running ends first);
  // the engine's later calls reach nothing and get the neutral answers.
  void DestroyOtherRefs() override;

 private:
  template <class F>
  void Report(const char* aName, F&& aReport);

  std::shared_ptr<TViewEventsLink<ICefBrowserViewDelegateEvents>> FEvents;
};

}  // namespace tmx
