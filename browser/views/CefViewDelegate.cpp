/*
 * Carries view delegate calls across CEF's C interface in both directions. For delegates made
 * here, the Own classes fill a C struct with callback functions; a callback wraps the objects it
 * is given, finds the owning object from the struct pointer and calls its method.
 * TCustomBrowserViewDelegate overrides those methods and sends them through a clearable link to a
 * component's events. For delegates received from the engine, TCefViewDelegateRef does the reverse
 * and calls the entries of the foreign struct. Answers travel back through reference parameters
 * preset with a default, so an unhandled question still has a defined answer.
 */
#include "browser/views/CefViewDelegate.h"

#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefClientHandler.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"
#include "browser/views/CefViewRef.h"

namespace tmx {

// The structs must be exactly their base plus ten and five function pointers, which is 80 and 40
// bytes more with 8-byte pointers. A CEF header with an added or removed entry stops the build
// here, instead of leaving a slot that InitializeCEFMethods does not set.
static_assert(sizeof(cef_view_delegate_t) == sizeof(cef_base_ref_counted_t) + 10 * sizeof(void*));
static_assert(sizeof(cef_browser_view_delegate_t) == sizeof(cef_view_delegate_t) + 5 * sizeof(void*));

namespace {

template <class T, class S>
T* OwnerAs(S* aSelf) {
  // Goes from the C struct back to the C++ object that owns it. The checked cast gives null for an
  // object of another class, and the callbacks then do nothing or give their default answer.
  return dynamic_cast<T*>(CefGetObject(aSelf));
}

TCefViewDelegateOwn* ViewDelegateOf(cef_view_delegate_t* aSelf) {
  // Also matches browser view delegates, whose class derives from this one. Their struct begins
  // with the view delegate struct, so the same view callbacks serve both kinds.
  return OwnerAs<TCefViewDelegateOwn>(aSelf);
}

TCefBrowserViewDelegateOwn* BrowserViewDelegateOf(cef_browser_view_delegate_t* aSelf) {
  return OwnerAs<TCefBrowserViewDelegateOwn>(aSelf);
}

// The C interface carries booleans as int. In the other direction the callbacks test for != 0, so
// any nonzero value counts as true.
int AsInt(bool aValue) {
  return aValue ? 1 : 0;
}

// Views handed in are wrapped as they come (each wrapper takes over its
// reference), whether or not the owner is one of ours, so that none leaks.

int CEF_CALLBACK cef_view_delegate_get_height_for_width(cef_view_delegate_t* self, cef_view_t* view, int width) {
  const Ref<ICefView> v = TCefViewRef::UnWrap(view);
  return GuardEngineCallback("cef_view_delegate_get_height_for_width", 0, [&] {
    // For width 300 the result starts at 0 and is passed down by reference to the component's
    // handler; if that sets 120, the engine gets 120. With no owner, no handler or a cut link the
    // answer stays 0.
    int result = 0;
    if (auto* owner = ViewDelegateOf(self)) owner->OnGetHeightForWidth(v, width, result);
    return result;
  });
}

void CEF_CALLBACK cef_view_delegate_on_parent_view_changed(cef_view_delegate_t* self, cef_view_t* view, int added,
                                                          cef_view_t* parent) {
  const Ref<ICefView> v = TCefViewRef::UnWrap(view);
  const Ref<ICefView> p = TCefViewRef::UnWrap(parent);
  GuardEngineCallback("cef_view_delegate_on_parent_view_changed", [&] {
    if (auto* owner = ViewDelegateOf(self)) owner->OnParentViewChanged(v, added != 0, p);
  });
}

void CEF_CALLBACK cef_view_delegate_on_child_view_changed(cef_view_delegate_t* self, cef_view_t* view, int added,
                                                         cef_view_t* child) {
  const Ref<ICefView> v = TCefViewRef::UnWrap(view);
  const Ref<ICefView> c = TCefViewRef::UnWrap(child);
  GuardEngineCallback("cef_view_delegate_on_child_view_changed", [&] {
    if (auto* owner = ViewDelegateOf(self)) owner->OnChildViewChanged(v, added != 0, c);
  });
}

void CEF_CALLBACK cef_view_delegate_on_window_changed(cef_view_delegate_t* self, cef_view_t* view, int added) {
  const Ref<ICefView> v = TCefViewRef::UnWrap(view);
  GuardEngineCallback("cef_view_delegate_on_window_changed", [&] {
    if (auto* owner = ViewDelegateOf(self)) owner->OnWindowChanged(v, added != 0);
  });
}

void CEF_CALLBACK cef_view_delegate_on_layout_changed(cef_view_delegate_t* self, cef_view_t* view,
                                                     const cef_rect_t* new_bounds) {
  const Ref<ICefView> v = TCefViewRef::UnWrap(view);
  GuardEngineCallback("cef_view_delegate_on_layout_changed", [&] {
    auto* owner = ViewDelegateOf(self);
    // OnLayoutChanged takes a reference, so a null rectangle cannot be passed on and the
    // notification is dropped.
    if (owner != nullptr && new_bounds != nullptr) owner->OnLayoutChanged(v, *new_bounds);
  });
}

void CEF_CALLBACK cef_view_delegate_on_focus(cef_view_delegate_t* self, cef_view_t* view) {
  const Ref<ICefView> v = TCefViewRef::UnWrap(view);
  GuardEngineCallback("cef_view_delegate_on_focus", [&] {
    if (auto* owner = ViewDelegateOf(self)) owner->OnFocus(v);
  });
}

void CEF_CALLBACK cef_view_delegate_on_blur(cef_view_delegate_t* self, cef_view_t* view) {
  const Ref<ICefView> v = TCefViewRef::UnWrap(view);
  GuardEngineCallback("cef_view_delegate_on_blur", [&] {
    if (auto* owner = ViewDelegateOf(self)) owner->OnBlur(v);
  });
}

void CEF_CALLBACK cef_browserview_delegate_on_browser_created(cef_browser_view_delegate_t* self,
                                                             cef_browser_view_t* browser_view,
                                                             cef_browser_t* browser) {
  const Ref<ICefBrowser> b = TCefBrowserRef::UnWrap(browser);
  const Ref<ICefBrowserView> bv = TCefBrowserViewRef::UnWrap(browser_view);
  GuardEngineCallback("cef_browserview_delegate_on_browser_created", [&] {
    if (auto* owner = BrowserViewDelegateOf(self)) owner->OnBrowserCreated(bv, b);
  });
}

void CEF_CALLBACK cef_browserview_delegate_on_browser_destroyed(cef_browser_view_delegate_t* self,
                                                               cef_browser_view_t* browser_view,
                                                               cef_browser_t* browser) {
  const Ref<ICefBrowser> b = TCefBrowserRef::UnWrap(browser);
  const Ref<ICefBrowserView> bv = TCefBrowserViewRef::UnWrap(browser_view);
  GuardEngineCallback("cef_browserview_delegate_on_browser_destroyed", [&] {
    if (auto* owner = BrowserViewDelegateOf(self)) owner->OnBrowserDestroyed(bv, b);
  });
}

cef_browser_view_delegate_t* CEF_CALLBACK cef_browserview_delegate_get_delegate_for_popup_browser_view(
    cef_browser_view_delegate_t* self, cef_browser_view_t* browser_view, const cef_browser_settings_t* settings,
    cef_client_t* client, int is_devtools) {
  const Ref<ICefClient> c = TCefClientRef::UnWrap(client);
  const Ref<ICefBrowserView> bv = TCefBrowserViewRef::UnWrap(browser_view);
  return GuardEngineCallback(
      "cef_browserview_delegate_get_delegate_for_popup_browser_view",
      static_cast<cef_browser_view_delegate_t*>(nullptr), [&]() -> cef_browser_view_delegate_t* {
        auto* owner = BrowserViewDelegateOf(self);
        // The settings are dereferenced below; without them no handler is asked and the engine
        // gets no delegate.
        if (owner == nullptr || settings == nullptr) return nullptr;
        Ref<ICefBrowserViewDelegate> result;
        owner->OnGetDelegateForPopupBrowserView(bv, *settings, c, is_devtools != 0, result);
        // The cast is unchecked and rests on result being a browser view delegate, whose struct is
        // the larger one. The pointer is taken while result still holds the object.
        return static_cast<cef_browser_view_delegate_t*>(CefGetData(result));
      });
}

int CEF_CALLBACK cef_browserview_delegate_on_popup_browser_view_created(cef_browser_view_delegate_t* self,
                                                                       cef_browser_view_t* browser_view,
                                                                       cef_browser_view_t* popup_browser_view,
                                                                       int is_devtools) {
  const Ref<ICefBrowserView> bv = TCefBrowserViewRef::UnWrap(browser_view);
  const Ref<ICefBrowserView> popup = TCefBrowserViewRef::UnWrap(popup_browser_view);
  return GuardEngineCallback("cef_browserview_delegate_on_popup_browser_view_created", 0, [&] {
    // False is the default answer. In CEF it means that the host did not place the popup's view
    // itself, and the engine opens a default window for it.
    bool result = false;
    if (auto* owner = BrowserViewDelegateOf(self)) owner->OnPopupBrowserViewCreated(bv, popup, is_devtools != 0, result);
    return AsInt(result);
  });
}

cef_chrome_toolbar_type_t CEF_CALLBACK cef_browserview_delegate_get_chrome_toolbar_type(
    cef_browser_view_delegate_t* self) {
  return GuardEngineCallback("cef_browserview_delegate_get_chrome_toolbar_type", CEF_CTT_NONE, [&] {
    auto* owner = BrowserViewDelegateOf(self);
    // The owner answers with a plain int that comes from the event handler, and it is converted
    // without a range check, so handlers have to keep to the CEF_CTT values.
    return static_cast<cef_chrome_toolbar_type_t>(owner != nullptr ? owner->GetChromeToolbarType() : CEF_CTT_NONE);
  });
}

}  // namespace

// ---- TCefViewDelegateOwn

TCefViewDelegateOwn::TCefViewDelegateOwn() : TCefViewDelegateOwn(sizeof(cef_view_delegate_t)) {
  // The table is filled here and not in the sized constructor, so a derived class with a larger
  // struct fills its table once, from its own constructor.
  InitializeCEFMethods();
}

// For derived classes: passes on the size of their larger struct and leaves its entries alone. A
// constructor that uses it has to run InitializeCEFMethods before the engine sees the struct.
TCefViewDelegateOwn::TCefViewDelegateOwn(std::size_t aSize) : TCefBaseRefCountedOwn(aSize) {}

void TCefViewDelegateOwn::InitializeCEFMethods() {
  auto* d = DataAs<cef_view_delegate_t>();
  // CEF skips a null entry, so the engine does not ask these delegates for sizes and its own
  // layout rules decide. OnGetPreferredSize and its two siblings therefore get no calls through
  // this table.
  d->get_preferred_size = nullptr;
  d->get_minimum_size = nullptr;
  d->get_maximum_size = nullptr;
  d->get_height_for_width = cef_view_delegate_get_height_for_width;
  d->on_parent_view_changed = cef_view_delegate_on_parent_view_changed;
  d->on_child_view_changed = cef_view_delegate_on_child_view_changed;
  d->on_window_changed = cef_view_delegate_on_window_changed;
  d->on_layout_changed = cef_view_delegate_on_layout_changed;
  d->on_focus = cef_view_delegate_on_focus;
  d->on_blur = cef_view_delegate_on_blur;
}

// ---- TCefViewDelegateRef

Ref<ICefViewDelegate> TCefViewDelegateRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefViewDelegateRef, ICefViewDelegate>(aData);
}

namespace {

// An engine size entry's answer, or the result unchanged when it has none.
void AskSize(cef_size_t(CEF_CALLBACK* aEntry)(cef_view_delegate_t*, cef_view_t*), cef_view_delegate_t* aSelf,
             const Ref<ICefView>& aView, TCefSize& aResult) {
  if (aEntry != nullptr) aResult = aEntry(aSelf, static_cast<cef_view_t*>(CefGetData(aView)));
}

}  // namespace

// Calls towards a foreign delegate start here. D() is its struct, and it is passed again as the
// first argument because a C entry has no other way to know its object. Entries are tested first,
// since a delegate may leave some out, as the delegates made here do with the three sizes.
void TCefViewDelegateRef::OnGetPreferredSize(const Ref<ICefView>& view, TCefSize& aResult) {
  AskSize(D()->get_preferred_size, D(), view, aResult);
}
void TCefViewDelegateRef::OnGetMinimumSize(const Ref<ICefView>& view, TCefSize& aResult) {
  AskSize(D()->get_minimum_size, D(), view, aResult);
}
void TCefViewDelegateRef::OnGetMaximumSize(const Ref<ICefView>& view, TCefSize& aResult) {
  AskSize(D()->get_maximum_size, D(), view, aResult);
}
void TCefViewDelegateRef::OnGetHeightForWidth(const Ref<ICefView>& view, int width, int& aResult) {
  if (D()->get_height_for_width != nullptr)
    aResult = D()->get_height_for_width(D(), static_cast<cef_view_t*>(CefGetData(view)), width);
}
void TCefViewDelegateRef::OnParentViewChanged(const Ref<ICefView>& view, bool added, const Ref<ICefView>& parent) {
  // A delegate that leaves the entry out hears nothing. The views go over as raw structs and added
  // as 0 or 1.
  if (D()->on_parent_view_changed != nullptr)
    D()->on_parent_view_changed(D(), static_cast<cef_view_t*>(CefGetData(view)), AsInt(added),
                                static_cast<cef_view_t*>(CefGetData(parent)));
}
void TCefViewDelegateRef::OnChildViewChanged(const Ref<ICefView>& view, bool added, const Ref<ICefView>& child) {
  if (D()->on_child_view_changed != nullptr)
    D()->on_child_view_changed(D(), static_cast<cef_view_t*>(CefGetData(view)), AsInt(added),
                               static_cast<cef_view_t*>(CefGetData(child)));
}
void TCefViewDelegateRef::OnWindowChanged(const Ref<ICefView>& view, bool added) {
  if (D()->on_window_changed != nullptr)
    D()->on_window_changed(D(), static_cast<cef_view_t*>(CefGetData(view)), AsInt(added));
}
void TCefViewDelegateRef::OnLayoutChanged(const Ref<ICefView>& view, const TCefRect& new_bounds) {
  // The address of the caller's rectangle is only lent for this call, so the receiver has to copy
  // what it wants to keep.
  if (D()->on_layout_changed != nullptr)
    D()->on_layout_changed(D(), static_cast<cef_view_t*>(CefGetData(view)), &new_bounds);
}
void TCefViewDelegateRef::OnFocus(const Ref<ICefView>& view) {
  if (D()->on_focus != nullptr) D()->on_focus(D(), static_cast<cef_view_t*>(CefGetData(view)));
}
void TCefViewDelegateRef::OnBlur(const Ref<ICefView>& view) {
  if (D()->on_blur != nullptr) D()->on_blur(D(), static_cast<cef_view_t*>(CefGetData(view)));
}

// ---- TCefBrowserViewDelegateOwn

TCefBrowserViewDelegateOwn::TCefBrowserViewDelegateOwn() : TCefViewDelegateOwn(sizeof(cef_browser_view_delegate_t)) {
  // The base was built with the size of the larger struct and no entries set, so this call sets
  // all fifteen, three of them to null.
  InitializeCEFMethods();
}

void TCefBrowserViewDelegateOwn::InitializeCEFMethods() {
  // The larger struct starts with the view delegate struct, so the base method writes its ten
  // entries in place and the five below follow them. Without this call the view notifications
  // would have no callbacks.
  TCefViewDelegateOwn::InitializeCEFMethods();
  auto* d = DataAs<cef_browser_view_delegate_t>();
  d->on_browser_created = cef_browserview_delegate_on_browser_created;
  d->on_browser_destroyed = cef_browserview_delegate_on_browser_destroyed;
  d->get_delegate_for_popup_browser_view = cef_browserview_delegate_get_delegate_for_popup_browser_view;
  d->on_popup_browser_view_created = cef_browserview_delegate_on_popup_browser_view_created;
  d->get_chrome_toolbar_type = cef_browserview_delegate_get_chrome_toolbar_type;
}

// ---- TCustomBrowserViewDelegate

TCustomBrowserViewDelegate::TCustomBrowserViewDelegate(
    std::shared_ptr<TViewEventsLink<ICefBrowserViewDelegateEvents>> aEvents)
    : FEvents(std::move(aEvents)) {}

void TCustomBrowserViewDelegate::DestroyOtherRefs() {
  // Clears the link's target and keeps the link object, so the delegate stays usable for the
  // engine while its reports no longer find a component. The test covers a delegate built without
  // a link.
  if (FEvents) FEvents->Clear();
}

// Common path of the notifications below: the link runs the lambda while a component is attached,
// and CefGuarded reports an Exception under the given name. The work is done before Report
// returns, which is what lets the lambdas capture arguments and results by reference. When nothing
// runs, or a handler fails before it sets an answer, the result keeps the value it came with.
template <class F>
void TCustomBrowserViewDelegate::Report(const char* aName, F&& aReport) {
  if (!FEvents) return;
  FEvents->Report([&](ICefBrowserViewDelegateEvents& aEvents) { CefGuarded(aName, [&] { aReport(aEvents); }); });
}

// The view events are part of the browser view events interface, so one link covers both groups.
// TCEFViewComponent implements this group and the browser view component inherits it.
void TCustomBrowserViewDelegate::OnGetPreferredSize(const Ref<ICefView>& view, TCefSize& aResult) {
  Report("TCustomBrowserViewDelegate.OnGetPreferredSize",
         [&](ICefBrowserViewDelegateEvents& e) { e.doOnGetPreferredSize(view, aResult); });
}
void TCustomBrowserViewDelegate::OnGetMinimumSize(const Ref<ICefView>& view, TCefSize& aResult) {
  Report("TCustomBrowserViewDelegate.OnGetMinimumSize",
         [&](ICefBrowserViewDelegateEvents& e) { e.doOnGetMinimumSize(view, aResult); });
}
void TCustomBrowserViewDelegate::OnGetMaximumSize(const Ref<ICefView>& view, TCefSize& aResult) {
  Report("TCustomBrowserViewDelegate.OnGetMaximumSize",
         [&](ICefBrowserViewDelegateEvents& e) { e.doOnGetMaximumSize(view, aResult); });
}
void TCustomBrowserViewDelegate::OnGetHeightForWidth(const Ref<ICefView>& view, int width, int& aResult) {
  Report("TCustomBrowserViewDelegate.OnGetHeightForWidth",
         [&](ICefBrowserViewDelegateEvents& e) { e.doOnGetHeightForWidth(view, width, aResult); });
}
void TCustomBrowserViewDelegate::OnParentViewChanged(const Ref<ICefView>& view, bool added,
                                                     const Ref<ICefView>& parent) {
  Report("TCustomBrowserViewDelegate.OnParentViewChanged",
         [&](ICefBrowserViewDelegateEvents& e) { e.doOnParentViewChanged(view, added, parent); });
}
void TCustomBrowserViewDelegate::OnChildViewChanged(const Ref<ICefView>& view, bool added,
                                                    const Ref<ICefView>& child) {
  Report("TCustomBrowserViewDelegate.OnChildViewChanged",
         [&](ICefBrowserViewDelegateEvents& e) { e.doOnChildViewChanged(view, added, child); });
}
void TCustomBrowserViewDelegate::OnWindowChanged(const Ref<ICefView>& view, bool added) {
  Report("TCustomBrowserViewDelegate.OnWindowChanged",
         [&](ICefBrowserViewDelegateEvents& e) { e.doOnWindowChanged(view, added); });
}
void TCustomBrowserViewDelegate::OnLayoutChanged(const Ref<ICefView>& view, const TCefRect& new_bounds) {
  Report("TCustomBrowserViewDelegate.OnLayoutChanged",
         [&](ICefBrowserViewDelegateEvents& e) { e.doOnLayoutChanged(view, new_bounds); });
}
void TCustomBrowserViewDelegate::OnFocus(const Ref<ICefView>& view) {
  Report("TCustomBrowserViewDelegate.OnFocus", [&](ICefBrowserViewDelegateEvents& e) { e.doOnFocus(view); });
}
void TCustomBrowserViewDelegate::OnBlur(const Ref<ICefView>& view) {
  Report("TCustomBrowserViewDelegate.OnBlur", [&](ICefBrowserViewDelegateEvents& e) { e.doOnBlur(view); });
}
void TCustomBrowserViewDelegate::OnBrowserCreated(const Ref<ICefBrowserView>& browser_view,
                                                  const Ref<ICefBrowser>& browser) {
  Report("TCustomBrowserViewDelegate.OnBrowserCreated",
         [&](ICefBrowserViewDelegateEvents& e) { e.doOnBrowserCreated(browser_view, browser); });
}
void TCustomBrowserViewDelegate::OnBrowserDestroyed(const Ref<ICefBrowserView>& browser_view,
                                                    const Ref<ICefBrowser>& browser) {
  Report("TCustomBrowserViewDelegate.OnBrowserDestroyed",
         [&](ICefBrowserViewDelegateEvents& e) { e.doOnBrowserDestroyed(browser_view, browser); });
}
void TCustomBrowserViewDelegate::OnGetDelegateForPopupBrowserView(const Ref<ICefBrowserView>& browser_view,
                                                                  const TCefBrowserSettings& settings,
                                                                  const Ref<ICefClient>& client, bool is_devtools,
                                                                  Ref<ICefBrowserViewDelegate>& aResult) {
  // The handler answers through aResult alone. The settings are a reference to the engine's
  // struct, so they are for reading during the call and not for keeping.
  Report("TCustomBrowserViewDelegate.OnGetDelegateForPopupBrowserView", [&](ICefBrowserViewDelegateEvents& e) {
    e.doOnGetDelegateForPopupBrowserView(browser_view, settings, client, is_devtools, aResult);
  });
}
void TCustomBrowserViewDelegate::OnPopupBrowserViewCreated(const Ref<ICefBrowserView>& browser_view,
                                                           const Ref<ICefBrowserView>& popup_browser_view,
                                                           bool is_devtools, bool& aResult) {
  Report("TCustomBrowserViewDelegate.OnPopupBrowserViewCreated", [&](ICefBrowserViewDelegateEvents& e) {
    e.doOnPopupBrowserViewCreated(browser_view, popup_browser_view, is_devtools, aResult);
  });
}
int TCustomBrowserViewDelegate::GetChromeToolbarType() {
  // The inherited answer is the default. The handler gets it by reference, so a handler that sets
  // nothing, or a link already cut, leaves it as the result.
  int result = TCefBrowserViewDelegateOwn::GetChromeToolbarType();
  Report("TCustomBrowserViewDelegate.GetChromeToolbarType",
         [&](ICefBrowserViewDelegateEvents& e) { e.doOnGetChromeToolbarType(result); });
  return result;
}

}  // namespace tmx
