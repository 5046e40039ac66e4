/*
 * Creates or looks up the engine's browser view and passes what its delegate hears on to
 * assignable event handlers. CreateBrowserView hands the engine a delegate whose link points back
 * here; the engine's calls then run from the delegate through that link into the doOn methods,
 * which raise the matching event. The inherited readers and setters work on the same held view
 * through GetAsView and GetInitialized. The link has to be cut before the component goes, because
 * the engine may keep the delegate longer.
 */
#include "browser/views/CEFBrowserViewComponent.h"

#include <memory>

#include "browser/host/CefBindingHelpers.h"
#include "browser/views/CefViewRef.h"

namespace tmx {

TCEFBrowserViewComponent::TCEFBrowserViewComponent(TComponent* AOwner) : TCEFViewComponent(AOwner) {
  // The base constructor has already run its own Initialize, since a virtual call made there
  // cannot reach this override; this call adds the browser view's fields and events.
  Initialize();
}

TCEFBrowserViewComponent::~TCEFBrowserViewComponent() {
  DetachPendingTasks();
  DestroyView();
}

// A later call is a full reset: the view and the delegate are let go and the handlers assigned so
// far are lost.
void TCEFBrowserViewComponent::Initialize() {
  TCEFViewComponent::Initialize();
  ReleaseDelegate();
  FBrowserView = nullptr;
  OnBrowserCreated = nullptr;
  OnBrowserDestroyed = nullptr;
  OnGetDelegateForPopupBrowserView = nullptr;
  OnPopupBrowserViewCreated = nullptr;
  OnGetChromeToolbarType = nullptr;
}

void TCEFBrowserViewComponent::ReleaseDelegate() {
  if (!FBrowserViewDlg) return;
  // Cut the link before dropping the reference; afterwards nothing here could reach a delegate
  // that the engine still holds.
  FBrowserViewDlg->DestroyOtherRefs();
  FBrowserViewDlg = nullptr;
}

bool TCEFBrowserViewComponent::CreateBrowserView(const Ref<ICefClient>& client, const std::string& url,
                                                 const TCefBrowserSettings& settings,
                                                 const Ref<ICefDictionaryValue>& extra_info,
                                                 const Ref<ICefRequestContext>& request_context) {
  if (!CefCurrentlyOn(TID_UI) || !client) return false;
  if (!FBrowserViewDlg) {
    FBrowserViewDlg = MakeRef<TCustomBrowserViewDelegate>(
        std::make_shared<TViewEventsLink<ICefBrowserViewDelegateEvents>>(this));
  }
  FBrowserView =
      TCefBrowserViewRef::CreateBrowserView(client, url, settings, extra_info, request_context, FBrowserViewDlg);
  return static_cast<bool>(FBrowserView);
}

bool TCEFBrowserViewComponent::GetForBrowser(const Ref<ICefBrowser>& browser) {
  if (!CefCurrentlyOn(TID_UI) || !browser) return false;
  // A delegate left from an earlier CreateBrowserView stays in place, so its events can still
  // arrive here although the held view is now another one.
  FBrowserView = TCefBrowserViewRef::GetForBrowser(browser);
  return static_cast<bool>(FBrowserView);
}

void TCEFBrowserViewComponent::DestroyView() {
  ReleaseDelegate();
  FBrowserView = nullptr;
}

Ref<ICefView> TCEFBrowserViewComponent::GetAsView() {
  // The result is a reference of its own to the same view, so it stays usable after FBrowserView
  // is reset.
  return FBrowserView ? Ref<ICefView>(FBrowserView.get()) : nullptr;
}

Ref<ICefBrowser> TCEFBrowserViewComponent::Browser() {
  return Initialized() ? FBrowserView->GetBrowser() : nullptr;
}

void TCEFBrowserViewComponent::SetPreferAccelerators(bool prefer_accelerators) {
  if (Initialized()) FBrowserView->SetPreferAccelerators(prefer_accelerators);
}

void TCEFBrowserViewComponent::doOnBrowserCreated(const Ref<ICefBrowserView>& browser_view,
                                                  const Ref<ICefBrowser>& browser) {
  if (OnBrowserCreated) OnBrowserCreated(this, browser_view, browser);
}
void TCEFBrowserViewComponent::doOnBrowserDestroyed(const Ref<ICefBrowserView>& browser_view,
                                                    const Ref<ICefBrowser>& browser) {
  if (OnBrowserDestroyed) OnBrowserDestroyed(this, browser_view, browser);
}
void TCEFBrowserViewComponent::doOnGetDelegateForPopupBrowserView(const Ref<ICefBrowserView>& browser_view,
                                                                  const TCefBrowserSettings& settings,
                                                                  const Ref<ICefClient>& client, bool is_devtools,
                                                                  Ref<ICefBrowserViewDelegate>& aResult) {
  // Without a handler aResult keeps what the caller put in; the engine callback starts it at null,
  // so the engine then gets no popup delegate.
  if (OnGetDelegateForPopupBrowserView)
    OnGetDelegateForPopupBrowserView(this, browser_view, settings, client, is_devtools, aResult);
}
void TCEFBrowserViewComponent::doOnPopupBrowserViewCreated(const Ref<ICefBrowserView>& browser_view,
                                                           const Ref<ICefBrowserView>& popup_browser_view,
                                                           bool is_devtools, bool& aResult) {
  if (OnPopupBrowserViewCreated) OnPopupBrowserViewCreated(this, browser_view, popup_browser_view, is_devtools, aResult);
}
void TCEFBrowserViewComponent::doOnGetChromeToolbarType(int& aChromeToolbarType) {
  if (OnGetChromeToolbarType) OnGetChromeToolbarType(this, aChromeToolbarType);
}

}  // namespace tmx
