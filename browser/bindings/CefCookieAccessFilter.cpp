/*
 * Carries cookie decisions and request-context events across the engine's C interface in both
 * directions. Engine calls enter through the C functions at the top, which wrap the raw arguments,
 * find the program object behind self and call its virtual method. The Own classes install those
 * functions and give neutral answers, and the Custom classes pass the calls to the browser
 * component through FEvents. The Ref classes go the other way: they unwrap program objects to raw
 * pointers and call a handler that the engine supplied.
 */
#include "browser/bindings/CefCookieAccessFilter.h"
#include "browser/bindings/CefRequestContext.h"

#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefFrameRef.h"
#include "browser/bindings/CefHandlerSupport.h"
#include "browser/bindings/CefPassThroughRef.h"
#include "browser/bindings/CefRequestHandler.h"
#include "browser/bindings/CefRequestRef.h"

namespace tmx {

namespace {

// The 1 given to the guard and the 1 used when self has no owner are the same permissive answer:
// the cookie may be sent unless a filter is found and refuses. Keep both in step with the base
// class, which answers true.
int CEF_CALLBACK cef_cookie_access_filter_can_send_cookie(cef_cookie_access_filter_t* self,
                                                          cef_browser_t* browser, cef_frame_t* frame,
                                                          cef_request_t* request,
                                                          const cef_cookie_t* cookie) {
  return GuardEngineCallback("cef_cookie_access_filter_can_send_cookie", 1, [&] {
    // Wrapping happens before the owner lookup, so the browser, frame and request pointers are
    // handled the same way whether or not a filter is found. The cookie is passed on as the
    // engine's raw pointer.
    const auto b = TCefBrowserRef::UnWrap(browser);
    const auto f = TCefFrameRef::UnWrap(frame);
    const auto r = TCefRequestRef::UnWrap(request);
    auto* filter = CefOwnerAs<TCefCookieAccessFilterOwn>(self);
    return filter != nullptr ? CefAnswer(filter->CanSendCookie(b, f, r, cookie)) : 1;
  });
}

// Same pattern as for sending, with the response as an additional argument; here too a missing
// owner lets the cookie be saved.
int CEF_CALLBACK cef_cookie_access_filter_can_save_cookie(cef_cookie_access_filter_t* self,
                                                          cef_browser_t* browser, cef_frame_t* frame,
                                                          cef_request_t* request, cef_response_t* response,
                                                          const cef_cookie_t* cookie) {
  return GuardEngineCallback("cef_cookie_access_filter_can_save_cookie", 1, [&] {
    const auto b = TCefBrowserRef::UnWrap(browser);
    const auto f = TCefFrameRef::UnWrap(frame);
    const auto r = TCefRequestRef::UnWrap(request);
    const auto resp = TCefResponseRef::UnWrap(response);
    auto* filter = CefOwnerAs<TCefCookieAccessFilterOwn>(self);
    return filter != nullptr ? CefAnswer(filter->CanSaveCookie(b, f, r, resp, cookie)) : 1;
  });
}

void CEF_CALLBACK cef_request_context_handler_on_request_context_initialized(
    cef_request_context_handler_t* self, cef_request_context_t* request_context) {
  GuardEngineCallback("cef_request_context_handler_on_request_context_initialized", [&] {
    const auto context = TCefRequestContextRef::UnWrap(request_context);
    // Without an owner the notification is dropped, as there is no answer to give.
    if (auto* h = CefOwnerAs<TCefRequestContextHandlerOwn>(self)) h->OnRequestContextInitialized(context);
  });
}

cef_resource_request_handler_t* CEF_CALLBACK cef_request_context_handler_get_resource_request_handler(
    cef_request_context_handler_t* self, cef_browser_t* browser, cef_frame_t* frame, cef_request_t* request,
    int is_navigation, int is_download, const cef_string_t* request_initiator,
    int* disable_default_handling) {
  using Answer = cef_resource_request_handler_t*;
  // Null is the fallback for the guard and for a missing owner, so no handler is supplied in
  // either case. The lambda states its return type because its two returns, nullptr and a typed
  // pointer, would otherwise deduce different types and not compile.
  return GuardEngineCallback(
      "cef_request_context_handler_get_resource_request_handler", Answer{nullptr}, [&]() -> Answer {
        const auto r = TCefRequestRef::UnWrap(request);
        const auto f = TCefFrameRef::UnWrap(frame);
        const auto b = TCefBrowserRef::UnWrap(browser);
        auto* h = CefOwnerAs<TCefRequestContextHandlerOwn>(self);
        if (h == nullptr) return nullptr;
        // Presents the engine's int flag to the handler as a bool reference, since the virtual
        // method takes bool& and cannot work on the int directly.
        TCefInOutFlag disableDefault(disable_default_handling);
        // Filled by the handler through the reference parameter; the base implementation leaves it
        // untouched.
        Ref<ICefResourceRequestHandler> chosen;
        h->GetResourceRequestHandler(b, f, r, is_navigation != 0, is_download != 0,
                                     CefString(request_initiator), disableDefault.Value(), chosen);
        // The raw pointer is taken while chosen still holds the object, because locals are
        // destroyed only after the return value has been computed.
        return CefDataAs<cef_resource_request_handler_t>(chosen);
      });
}

}  // namespace

// ---- Cookie access filter

TCefCookieAccessFilterOwn::TCefCookieAccessFilterOwn()
    : TCefBaseRefCountedOwn(sizeof(cef_cookie_access_filter_t)) {
  // The slots hold plain C functions, which reach subclass overrides through the virtual call. A
  // subclass therefore overrides methods and does not touch the structure.
  auto* s = DataAs<cef_cookie_access_filter_t>();
  s->can_send_cookie = cef_cookie_access_filter_can_send_cookie;
  s->can_save_cookie = cef_cookie_access_filter_can_save_cookie;
}
bool TCefCookieAccessFilterOwn::CanSendCookie(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                              const Ref<ICefRequest>&, PCefCookie) {
  // Allowing is the default, so a subclass that overrides only one of the two checks leaves the
  // other permissive.
  return true;
}
bool TCefCookieAccessFilterOwn::CanSaveCookie(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                              const Ref<ICefRequest>&, const Ref<ICefResponse>&, PCefCookie) {
  return true;
}

bool TCustomCookieAccessFilter::CanSendCookie(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                              const Ref<ICefRequest>& aRequest, PCefCookie aCookie) {
  // The true handed to Ask matches the base class's answer and the 1 of the engine callback. The
  // component's own result comes back through the lambda, so false from doCanSendCookie refuses
  // the cookie.
  return FEvents.Ask(true, [&](IChromiumEvents& aEvents) {
    return aEvents.doCanSendCookie(aBrowser, aFrame, aRequest, aCookie);
  });
}
bool TCustomCookieAccessFilter::CanSaveCookie(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                              const Ref<ICefRequest>& aRequest,
                                              const Ref<ICefResponse>& aResponse, PCefCookie aCookie) {
  return FEvents.Ask(true, [&](IChromiumEvents& aEvents) {
    return aEvents.doCanSaveCookie(aBrowser, aFrame, aRequest, aResponse, aCookie);
  });
}

Ref<ICefCookieAccessFilter> TCefCookieAccessFilterRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefCookieAccessFilterRef, ICefCookieAccessFilter>(aData);
}
bool TCefCookieAccessFilterRef::CanSendCookie(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                              const Ref<ICefRequest>& aRequest, PCefCookie aCookie) {
  // Calls the engine's filter with raw structures taken from the wrappers; the int answer becomes
  // a bool, with any non-zero value meaning allowed.
  return S()->can_send_cookie(S(), CefDataAs<cef_browser_t>(aBrowser), CefDataAs<cef_frame_t>(aFrame),
                              CefDataAs<cef_request_t>(aRequest), aCookie) != 0;
}
bool TCefCookieAccessFilterRef::CanSaveCookie(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                              const Ref<ICefRequest>& aRequest,
                                              const Ref<ICefResponse>& aResponse, PCefCookie aCookie) {
  return S()->can_save_cookie(S(), CefDataAs<cef_browser_t>(aBrowser), CefDataAs<cef_frame_t>(aFrame),
                              CefDataAs<cef_request_t>(aRequest), CefDataAs<cef_response_t>(aResponse),
                              aCookie) != 0;
}

// ---- Request-context handler

TCefRequestContextHandlerOwn::TCefRequestContextHandlerOwn()
    : TCefBaseRefCountedOwn(sizeof(cef_request_context_handler_t)) {
  // Both entries are installed even though the base methods do nothing, so overrides in subclasses
  // are reached without further setup.
  auto* s = DataAs<cef_request_context_handler_t>();
  s->on_request_context_initialized = cef_request_context_handler_on_request_context_initialized;
  s->get_resource_request_handler = cef_request_context_handler_get_resource_request_handler;
}
void TCefRequestContextHandlerOwn::OnRequestContextInitialized(const Ref<ICefRequestContext>&) {}
// Leaves both output parameters as the caller set them: the disable flag keeps its value and no
// handler is chosen.
void TCefRequestContextHandlerOwn::GetResourceRequestHandler(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                                             const Ref<ICefRequest>&, bool, bool,
                                                             const std::string&, bool&,
                                                             Ref<ICefResourceRequestHandler>&) {}

void TCustomRequestContextHandler::OnRequestContextInitialized(
    const Ref<ICefRequestContext>& aRequestContext) {
  // The context reaches the component already wrapped; the engine callback did that before the
  // virtual call.
  FEvents.Report("TCustomRequestContextHandler.OnRequestContextInitialized", false,
                 [&](IChromiumEvents& aEvents) { aEvents.doOnRequestContextInitialized(aRequestContext); });
}
void TCustomRequestContextHandler::GetResourceRequestHandler(
    const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, const Ref<ICefRequest>& aRequest,
    bool aIsNavigation, bool aIsDownload, const std::string& aRequestInitiator, bool& aDisableDefaultHandling,
    Ref<ICefResourceRequestHandler>& aResourceRequestHandler) {
  // The flag and the handler are captured by reference, so what the component assigns lands in the
  // variables of the engine callback. If it assigns nothing, both keep the values they came in
  // with.
  FEvents.Report(
      "TCustomRequestContextHandler.GetResourceRequestHandler", false, [&](IChromiumEvents& aEvents) {
        aEvents.doGetResourceRequestHandler_ReqCtxHdlr(aBrowser, aFrame, aRequest, aIsNavigation, aIsDownload,
                                                       aRequestInitiator, aDisableDefaultHandling,
                                                       aResourceRequestHandler);
      });
}

Ref<ICefRequestContextHandler> TCefRequestContextHandlerRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefRequestContextHandlerRef, ICefRequestContextHandler>(aData);
}
void TCefRequestContextHandlerRef::OnRequestContextInitialized(
    const Ref<ICefRequestContext>& aRequestContext) {
  S()->on_request_context_initialized(S(), CefDataAs<cef_request_context_t>(aRequestContext));
}
void TCefRequestContextHandlerRef::GetResourceRequestHandler(
    const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, const Ref<ICefRequest>& aRequest,
    bool aIsNavigation, bool aIsDownload, const std::string& aRequestInitiator, bool& aDisableDefaultHandling,
    Ref<ICefResourceRequestHandler>& aResourceRequestHandler) {
  // The C interface needs an int to write to, so the bool makes a round trip: false goes in as 0,
  // and if the handler stores 1 the caller sees true.
  int disableDefault = aDisableDefaultHandling ? 1 : 0;
  // The temporary CefStringView lives until the end of this full expression, so it is valid for
  // the whole call.
  cef_resource_request_handler_t* handler = S()->get_resource_request_handler(
      S(), CefDataAs<cef_browser_t>(aBrowser), CefDataAs<cef_frame_t>(aFrame),
      CefDataAs<cef_request_t>(aRequest), aIsNavigation ? 1 : 0, aIsDownload ? 1 : 0,
      CefStringView(aRequestInitiator), &disableDefault);
  aDisableDefaultHandling = disableDefault != 0;
  // Replaces whatever handler the caller passed in, so the previous value does not survive as a
  // fallback.
  aResourceRequestHandler = TCefResourceRequestHandlerRef::UnWrap(handler);
}

}  // namespace tmx
