// The browser view component: creates and holds the engine's browser view
// of one browser and reports its delegate's notifications as events. Used
// on the engine's UI thread only.
#pragma once

#include <functional>
#include <string>

#include "browser/host/ChromiumCore.h"
#include "browser/views/CEFViewComponent.h"
#include "browser/views/CefViewDelegate.h"

namespace tmx {

// A browser component makes its browser in this view with TChromiumCore::CreateBrowser(*this).
class TCEFBrowserViewComponent : public TCEFViewComponent,
                                 public ICefBrowserViewDelegateEvents,
                                 public ICefBrowserViewMaker {
 public:
  // Event types of this component (the engine host has events of the same
  // names with other arguments).
  using TOnBrowserCreatedEvent =
      std::function<void(TObject*, const Ref<ICefBrowserView>&, const Ref<ICefBrowser>&)>;
  using TOnBrowserDestroyedEvent = TOnBrowserCreatedEvent;
  using TOnGetDelegateForPopupBrowserViewEvent =
      std::function<void(TObject*, const Ref<ICefBrowserView>&, const TCefBrowserSettings&, const Ref<ICefClient>&,
                         bool, Ref<ICefBrowserViewDelegate>&)>;
  using TOnPopupBrowserViewCreatedEvent =
      std::function<void(TObject*, const Ref<ICefBrowserView>&, const Ref<ICefBrowserView>&, bool, bool&)>;
  using TOnGetChromeToolbarTypeEvent = std::function<void(TObject*, int&)>;

  explicit TCEFBrowserViewComponent(TComponent* AOwner);
  ~TCEFBrowserViewComponent() override;

  // False, with nothing changed, off the engine's UI thread or without a
  // client. The delegate is made once and reused; the browser view is
  // replaced by the new result, also when that is null.
  bool CreateBrowserView(const Ref<ICefClient>& client, const std::string& url, const TCefBrowserSettings& settings,
                         const Ref<ICefDictionaryValue>& extra_info,
                         const Ref<ICefRequestContext>& request_context) override;
  // Finds the browser view of a browser (UI thread only); makes no delegate.
  bool GetForBrowser(const Ref<ICefBrowser>& browser);
  void SetPreferAccelerators(bool prefer_accelerators);

  // The delegate lets go of the component (DestroyOtherRefs), then the
  // component lets go of its own references; the engine keeps the delegate
  // as long as it holds it, and its later calls reach nothing.
  void DestroyView() override;
  void Initialize() override;

  const Ref<ICefBrowserView>& BrowserView() const { return FBrowserView; }
  Ref<ICefBrowser> Browser();

  TOnBrowserCreatedEvent OnBrowserCreated;
  TOnBrowserDestroyedEvent OnBrowserDestroyed;
  TOnGetDelegateForPopupBrowserViewEvent OnGetDelegateForPopupBrowserView;
  TOnPopupBrowserViewCreatedEvent OnPopupBrowserViewCreated;
  TOnGetChromeToolbarTypeEvent OnGetChromeToolbarType;

  // ICefBrowserViewDelegateEvents
  void doOnBrowserCreated(const Ref<ICefBrowserView>& browser_view, const Ref<ICefBrowser>& browser) override;
  void doOnBrowserDestroyed(const Ref<ICefBrowserView>& browser_view, const Ref<ICefBrowser>& browser) override;
  void doOnGetDelegateForPopupBrowserView(const Ref<ICefBrowserView>& browser_view,
                                          const TCefBrowserSettings& settings, const Ref<ICefClient>& client,
                                          bool is_devtools, Ref<ICefBrowserViewDelegate>& aResult) override;
  void doOnPopupBrowserViewCreated(const Ref<ICefBrowserView>& browser_view,
                                   const Ref<ICefBrowserView>& popup_browser_view, bool is_devtools,
                                   bool& aResult) override;
  void doOnGetChromeToolbarType(int& aChromeToolbarType) override;

 protected:
  bool GetInitialized() override { return static_cast<bool>(FBrowserView); }
  Ref<ICefView> GetAsView() override;
  Ref<ICefBrowserView> GetAsBrowserView() override { return FBrowserView; }

 private:
  void ReleaseDelegate();

  Ref<ICefBrowserView> FBrowserView;
  Ref<ICefBrowserViewDelegate> FBrowserViewDlg;
};

}  // namespace tmx
