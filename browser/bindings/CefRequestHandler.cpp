/*
 * Carries the engine's request and resource-request callbacks into C++ handler objects, and
 * carries calls the other way into a handler that exists as an engine structure. The Own
 * constructors fill a C structure with the callback functions; such a function wraps the raw
 * arguments, finds the owning object through self, calls its virtual method and converts the
 * answer back. The Own classes give neutral answers, while the Custom classes override them to ask
 * an IChromiumEvents object. TCefResourceRequestHandlerRef goes the opposite way, turning
 * interface references into raw pointers and calling the structure's function pointers.
 */
#include "browser/bindings/CefRequestHandler.h"

#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefCookieAccessFilter.h"
#include "browser/bindings/CefFrameRef.h"
#include "browser/bindings/CefHandlerSupport.h"
#include "browser/bindings/CefPassThroughRef.h"
#include "browser/bindings/CefRequestRef.h"
#include "browser/bindings/CefSslRef.h"

namespace tmx {

namespace {

using RequestOwn = TCefRequestHandlerOwn;
using ResourceOwn = TCefResourceRequestHandlerOwn;
// Shared because this callback needs the name twice, once for the outer guard and once for the
// inner report. The other callbacks use their name in one place and write it there.
constexpr const char* kSelectCertificateName =
    "TCefRequestHandlerOwn.cef_request_handler_on_select_client_certificate";

// ---- Request handler

int CEF_CALLBACK cef_request_handler_on_before_browse(cef_request_handler_t* self, cef_browser_t* browser,
                                                      cef_frame_t* frame, cef_request_t* request,
                                                      int user_gesture, int is_redirect) {
  // The pattern for the callbacks below. The arguments are wrapped before the owner is looked up,
  // because the engine passes a reference with each object except self and those references must
  // be given back even when no owner is found. The 0 handed to the guard is the same answer the
  // body gives for a missing owner, so keep the two equal. C integers become bool through a
  // comparison with 0: a user_gesture of 1 arrives as true, an is_redirect of 0 as false.
  return GuardEngineCallback("cef_request_handler_on_before_browse", 0, [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    const auto r = TCefRequestRef::UnWrap(request);
    auto* h = CefOwnerAs<RequestOwn>(self);
    return h != nullptr ? CefAnswer(h->OnBeforeBrowse(b, f, r, user_gesture != 0, is_redirect != 0)) : 0;
  });
}

// The disposition goes through as the engine's own enumeration value, without conversion, while
// the address is turned from an engine string into the program's string for the call.
int CEF_CALLBACK cef_request_handler_on_open_urlfrom_tab(cef_request_handler_t* self, cef_browser_t* browser,
                                                         cef_frame_t* frame, const cef_string_t* target_url,
                                                         cef_window_open_disposition_t target_disposition,
                                                         int user_gesture) {
  // No owner gives 0, the same answer as a handler returning false, so the engine goes on with the
  // navigation.
  return GuardEngineCallback("cef_request_handler_on_open_urlfrom_tab", 0, [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    auto* h = CefOwnerAs<RequestOwn>(self);
    return h != nullptr ? CefAnswer(h->OnOpenUrlFromTab(b, f, CefString(target_url), target_disposition,
                                                        user_gesture != 0))
                        : 0;
  });
}

// Has two results: the returned handler, and the flag behind disable_default_handling, which the
// handler may change through a bool reference.
cef_resource_request_handler_t* CEF_CALLBACK cef_request_handler_get_resource_request_handler(
    cef_request_handler_t* self, cef_browser_t* browser, cef_frame_t* frame, cef_request_t* request,
    int is_navigation, int is_download, const cef_string_t* request_initiator,
    int* disable_default_handling) {
  using Answer = cef_resource_request_handler_t*;
  // The lambda names its return type because its returns differ: one is a bare nullptr and the
  // other a typed pointer. Without it the compiler could not deduce a single type. The fallback is
  // written Answer{nullptr} for the same reason, to give the null its pointer type.
  return GuardEngineCallback(
      "cef_request_handler_get_resource_request_handler", Answer{nullptr}, [&]() -> Answer {
        const auto b = CefBrowserArg(browser);
        const auto f = CefFrameArg(frame);
        const auto r = TCefRequestRef::UnWrap(request);
        auto* h = CefOwnerAs<RequestOwn>(self);
        // Leaves before the flag wrapper exists, so without an owner this function does not touch
        // the engine's flag.
        if (h == nullptr) return nullptr;
        // Bridges the engine's int and the bool reference that the handler expects. It must live
        // until the handler has returned, as the handler writes through Value().
        TCefInOutFlag disableDefault(disable_default_handling);
        Ref<ICefResourceRequestHandler> chosen;
        // The chosen reference starts out null, so a handler that leaves it alone gives the engine
        // a null pointer, which means no special handling for this request.
        h->GetResourceRequestHandler(b, f, r, is_navigation != 0, is_download != 0,
                                     CefString(request_initiator), disableDefault.Value(), chosen);
        // The pointer is taken while the local reference still holds the object, since locals are
        // destroyed after the return expression has been evaluated. Moving the reference into a
        // narrower scope would break that order.
        return static_cast<Answer>(CefGetData(chosen));
      });
}

// Three engine strings and a port describe who is asking: the host with its port, the realm and
// the scheme. The origin address comes separately, and isProxy tells whether the host is a proxy.
int CEF_CALLBACK cef_request_handler_get_auth_credentials(cef_request_handler_t* self, cef_browser_t* browser,
                                                          const cef_string_t* origin_url, int isProxy,
                                                          const cef_string_t* host, int port,
                                                          const cef_string_t* realm,
                                                          const cef_string_t* scheme,
                                                          cef_auth_callback_t* callback) {
  // Here too the callback object is wrapped before the owner check, so its reference is given back
  // on the early return as well.
  return GuardEngineCallback("cef_request_handler_get_auth_credentials", 0, [&] {
    const auto b = CefBrowserArg(browser);
    const auto c = TCefAuthCallbackRef::UnWrap(callback);
    auto* h = CefOwnerAs<RequestOwn>(self);
    // The lambda's type is deduced from both returns, so this 0 and the result of CefAnswer must
    // have the same type.
    if (h == nullptr) return 0;
    return CefAnswer(h->GetAuthCredentials(b, CefString(origin_url), isProxy != 0, CefString(host), port,
                                           CefString(realm), CefString(scheme), c));
  });
}

// The requested size is a 64-bit count and is passed on at full width; narrowing it to int
// anywhere on the way would spoil sizes of 2 GiB and more.
int CEF_CALLBACK cef_request_handler_on_quota_request(cef_request_handler_t* self, cef_browser_t* browser,
                                                      const cef_string_t* origin_url, int64 new_size,
                                                      cef_callback_t* callback) {
  // The answer and the callback belong together: a handler that wants to decide later keeps the
  // callback and returns true, which becomes a nonzero answer here.
  return GuardEngineCallback("cef_request_handler_on_quota_request", 0, [&] {
    const auto b = CefBrowserArg(browser);
    const auto c = TCefCallbackRef::UnWrap(callback);
    auto* h = CefOwnerAs<RequestOwn>(self);
    return h != nullptr ? CefAnswer(h->OnQuotaRequest(b, CefString(origin_url), new_size, c)) : 0;
  });
}

int CEF_CALLBACK cef_request_handler_on_certificate_error(cef_request_handler_t* self, cef_browser_t* browser,
                                                          cef_errorcode_t cert_error,
                                                          const cef_string_t* request_url,
                                                          cef_sslinfo_t* ssl_info, cef_callback_t* callback) {
  // The callback, like the certificate information, is wrapped first, so both references are
  // released on the path without an owner.
  return GuardEngineCallback("cef_request_handler_on_certificate_error", 0, [&] {
    const auto b = CefBrowserArg(browser);
    const auto info = TCefSslInfoRef::UnWrap(ssl_info);
    const auto c = TCefCallbackRef::UnWrap(callback);
    auto* h = CefOwnerAs<RequestOwn>(self);
    if (h == nullptr) return 0;
    // The interface takes the error as a plain int, so the enumeration value is cast and keeps its
    // number: -201, the engine's code for a certificate outside its valid dates, arrives as -201.
    return CefAnswer(h->OnCertificateError(b, static_cast<int>(cert_error), CefString(request_url), info, c));
  });
}

// Takes an array of certificate pointers with a separate count, and turns it into an array of
// wrappers that the handler can index. It returns 0 unless the handler is reached and accepts the
// choice.
int CEF_CALLBACK cef_request_handler_on_select_client_certificate(
    cef_request_handler_t* self, cef_browser_t* browser, int isProxy, const cef_string_t* host, int port,
    size_t certificatesCount, cef_x509certificate_t* const* certificates,
    cef_select_client_certificate_callback_t* callback) {
  // Two layers are used here. The outer guard covers the whole body, and the inner report covers
  // only the wrapping of the array and the handler call, with the result kept outside it.
  return GuardEngineCallback(kSelectCertificateName, 0, [&] {
    // The browser and the callback are the program's to give back in every case.
    const auto b = CefBrowserArg(browser);
    // Held in a local of the outer body, so it outlives the inner block and is still there for the
    // handler call.
    const auto c = TCefSelectClientCertificateCallbackRef::UnWrap(callback);
    int result = 0;
    // With no certificates there is nothing to choose from, so the handler is not asked. The null
    // test also keeps the loop below from reading through a missing array when the count is not 0.
    if (certificatesCount == 0 || certificates == nullptr) return result;
    // If this block ends early, the result still has its starting value of 0 unless the handler's
    // answer was already stored.
    GuardedReport(kSelectCertificateName, [&] {
      // Sized once to the engine's count, so the loop can assign by index. For a count of 2 it has
      // the slots 0 and 1, and both are filled before the handler sees the array.
      TCefX509CertificateArray wrapped(certificatesCount);
      for (std::size_t i = 0; i < certificatesCount; ++i)
        wrapped[i] = TCEFX509CertificateRef::UnWrap(certificates[i]);
      // Looked up after the loop, so the certificates are wrapped even when no owner is left. The
      // count passed on equals the size of the array.
      if (auto* h = CefOwnerAs<RequestOwn>(self))
        result = CefAnswer(h->OnSelectClientCertificate(b, isProxy != 0, CefString(host), port,
                                                        certificatesCount, wrapped, c));
    });
    // Outside the inner block on purpose, so it is the single exit once that block has run,
    // whether or not an answer was stored.
    return result;
  });
}

void CEF_CALLBACK cef_request_handler_on_render_view_ready(cef_request_handler_t* self,
                                                           cef_browser_t* browser) {
  // A callback without a result uses the guard's form that takes no fallback answer. A missing
  // owner simply means that nobody is told.
  GuardEngineCallback("cef_request_handler_on_render_view_ready", [&] {
    const auto b = CefBrowserArg(browser);
    if (auto* h = CefOwnerAs<RequestOwn>(self)) h->OnRenderViewReady(b);
  });
}

// Tells the handler that the process drawing the page has ended. The status is passed on
// unchanged, so the handler can tell a crash from other endings.
void CEF_CALLBACK cef_request_handler_on_render_process_terminated(cef_request_handler_t* self,
                                                                   cef_browser_t* browser,
                                                                   cef_termination_status_t status) {
  GuardEngineCallback("cef_request_handler_on_render_process_terminated", [&] {
    const auto b = CefBrowserArg(browser);
    if (auto* h = CefOwnerAs<RequestOwn>(self)) h->OnRenderProcessTerminated(b, status);
  });
}

void CEF_CALLBACK cef_request_handler_on_document_available_in_main_frame(cef_request_handler_t* self,
                                                                          cef_browser_t* browser) {
  // Carries only the browser, as the event concerns its main frame; a handler that needs the frame
  // has to ask the browser for it.
  GuardEngineCallback("cef_request_handler_on_document_available_in_main_frame", [&] {
    const auto b = CefBrowserArg(browser);
    if (auto* h = CefOwnerAs<RequestOwn>(self)) h->OnDocumentAvailableInMainFrame(b);
  });
}

// ---- Resource-request handler

cef_cookie_access_filter_t* CEF_CALLBACK cef_resource_request_handler_get_cookie_access_filter(
    cef_resource_request_handler_t* self, cef_browser_t* browser, cef_frame_t* frame,
    cef_request_t* request) {
  using Answer = cef_cookie_access_filter_t*;
  // The resource-request callbacks follow the same pattern but look up ResourceOwn. The alias must
  // match the structure type of self, because CefOwnerAs is told which class to expect. The engine
  // can pass a null browser and frame here, for instance for a request made by a service worker.
  return GuardEngineCallback("cef_resource_request_handler_get_cookie_access_filter", Answer{nullptr},
                             [&]() -> Answer {
                               const auto b = CefBrowserArg(browser);
                               const auto f = CefFrameArg(frame);
                               const auto r = TCefRequestRef::UnWrap(request);
                               auto* h = CefOwnerAs<ResourceOwn>(self);
                               if (h == nullptr) return nullptr;
                               Ref<ICefCookieAccessFilter> filter;
                               h->GetCookieAccessFilter(b, f, r, filter);
                               // A filter that was never set gives a null pointer, and the engine
                               // then applies no cookie filter to the request.
                               return static_cast<Answer>(CefGetData(filter));
                             });
}

// Returns a three-way engine value and not a yes or no, so the handler's answer goes back directly
// and does not pass through CefAnswer.
cef_return_value_t CEF_CALLBACK cef_resource_request_handler_on_before_resource_load(
    cef_resource_request_handler_t* self, cef_browser_t* browser, cef_frame_t* frame, cef_request_t* request,
    cef_callback_t* callback) {
  // RV_CONTINUE is the fallback because it lets the request go on at once. An asynchronous answer
  // would leave the request waiting for a callback that nobody might ever call.
  return GuardEngineCallback("cef_resource_request_handler_on_before_resource_load", RV_CONTINUE, [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    const auto r = TCefRequestRef::UnWrap(request);
    const auto c = TCefCallbackRef::UnWrap(callback);
    auto* h = CefOwnerAs<ResourceOwn>(self);
    // The handler's value and RV_CONTINUE share one type, which the lambda and the guard's
    // fallback both rely on.
    return h != nullptr ? h->OnBeforeResourceLoad(b, f, r, c) : RV_CONTINUE;
  });
}

cef_resource_handler_t* CEF_CALLBACK cef_resource_request_handler_get_resource_handler(
    cef_resource_request_handler_t* self, cef_browser_t* browser, cef_frame_t* frame,
    cef_request_t* request) {
  using Answer = cef_resource_handler_t*;
  // Null is a meaningful answer here: the engine then loads the resource in its normal way. It
  // serves equally for the guard's fallback, a missing owner and a handler that declines.
  return GuardEngineCallback("cef_resource_request_handler_get_resource_handler", Answer{nullptr},
                             [&]() -> Answer {
                               const auto b = CefBrowserArg(browser);
                               const auto f = CefFrameArg(frame);
                               const auto r = TCefRequestRef::UnWrap(request);
                               auto* h = CefOwnerAs<ResourceOwn>(self);
                               if (h == nullptr) return nullptr;
                               Ref<ICefResourceHandler> handler;
                               h->GetResourceHandler(b, f, r, handler);
                               // The local reference keeps the handler object alive until its raw
                               // pointer has been taken for the engine.
                               return static_cast<Answer>(CefGetData(handler));
                             });
}

// The new address is both input and output: the engine passes its proposal in new_url, and the
// handler may replace the text.
void CEF_CALLBACK cef_resource_request_handler_on_resource_redirect(
    cef_resource_request_handler_t* self, cef_browser_t* browser, cef_frame_t* frame, cef_request_t* request,
    cef_response_t* response, cef_string_t* new_url) {
  GuardEngineCallback("cef_resource_request_handler_on_resource_redirect", [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    const auto r = TCefRequestRef::UnWrap(request);
    const auto resp = TCefResponseRef::UnWrap(response);
    auto* h = CefOwnerAs<ResourceOwn>(self);
    // Returns before the address is read, so without an owner the engine keeps its own text.
    if (h == nullptr) return;
    // Makes an editable copy for the handler, which works on a std::string and not on the engine's
    // UTF-16 string.
    TCefInOutString url(new_url);
    h->OnResourceRedirect(b, f, r, resp, url.Text());
    // Has to follow the handler call, as it copies the edited text out to the engine. If the
    // handler throws, this line is not reached.
    url.WriteBack();
  });
}

int CEF_CALLBACK cef_resource_request_handler_on_resource_response(cef_resource_request_handler_t* self,
                                                                   cef_browser_t* browser, cef_frame_t* frame,
                                                                   cef_request_t* request,
                                                                   cef_response_t* response) {
  // The answer 0 lets the response through as it is. A true answer from the handler tells the
  // engine that the request was changed and must be redirected or retried.
  return GuardEngineCallback("cef_resource_request_handler_on_resource_response", 0, [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    const auto r = TCefRequestRef::UnWrap(request);
    const auto resp = TCefResponseRef::UnWrap(response);
    auto* h = CefOwnerAs<ResourceOwn>(self);
    return h != nullptr ? CefAnswer(h->OnResourceResponse(b, f, r, resp)) : 0;
  });
}

cef_response_filter_t* CEF_CALLBACK cef_resource_request_handler_get_resource_response_filter(
    cef_resource_request_handler_t* self, cef_browser_t* browser, cef_frame_t* frame, cef_request_t* request,
    cef_response_t* response) {
  using Answer = cef_response_filter_t*;
  // Like the resource handler callback, but also wraps the response, so the handler can choose a
  // filter by what the server sent.
  return GuardEngineCallback("cef_resource_request_handler_get_resource_response_filter", Answer{nullptr},
                             [&]() -> Answer {
                               const auto b = CefBrowserArg(browser);
                               const auto f = CefFrameArg(frame);
                               const auto r = TCefRequestRef::UnWrap(request);
                               const auto resp = TCefResponseRef::UnWrap(response);
                               auto* h = CefOwnerAs<ResourceOwn>(self);
                               if (h == nullptr) return nullptr;
                               Ref<ICefResponseFilter> filter;
                               h->GetResourceResponseFilter(b, f, r, resp, filter);
                               // Null means that the body reaches the page unfiltered.
                               return static_cast<Answer>(CefGetData(filter));
                             });
}

void CEF_CALLBACK cef_resource_request_handler_on_resource_load_complete(
    cef_resource_request_handler_t* self, cef_browser_t* browser, cef_frame_t* frame, cef_request_t* request,
    cef_response_t* response, cef_urlrequest_status_t status, int64 received_content_length) {
  // The status and the received length are passed on as they came. The length is 64-bit, so a
  // download above 2 GiB keeps its true size.
  GuardEngineCallback("cef_resource_request_handler_on_resource_load_complete", [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    const auto r = TCefRequestRef::UnWrap(request);
    const auto resp = TCefResponseRef::UnWrap(response);
    if (auto* h = CefOwnerAs<ResourceOwn>(self))
      h->OnResourceLoadComplete(b, f, r, resp, status, received_content_length);
  });
}

void CEF_CALLBACK cef_resource_request_handler_on_protocol_execution(cef_resource_request_handler_t* self,
                                                                     cef_browser_t* browser,
                                                                     cef_frame_t* frame,
                                                                     cef_request_t* request,
                                                                     int* allow_os_execution) {
  // The engine's flag is normalised to 1 or 0 in every case.
  TCefInOutFlag allow(allow_os_execution);
  // The flag wrapper stands outside this guarded body, so it is made before anything here can fail
  // and destroyed after the body has finished. That differs from the other flag callback above,
  // which makes its wrapper inside the body after the owner check.
  GuardEngineCallback("cef_resource_request_handler_on_protocol_execution", [&] {
    const auto b = CefBrowserArg(browser);
    const auto f = CefFrameArg(frame);
    const auto r = TCefRequestRef::UnWrap(request);
    if (auto* h = CefOwnerAs<ResourceOwn>(self)) h->OnProtocolExecution(b, f, r, allow.Value());
  });
}

}  // namespace

// ---- TCefRequestHandlerOwn

TCefRequestHandlerOwn::TCefRequestHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_request_handler_t)) {
  // The engine reaches this object through these pointers alone, so a new virtual method also
  // needs its callback function entered here. The size given to the base is that of the structure
  // filled in, and DataAs must name the same type. Installing a function in the wrong slot is
  // caught by the compiler only when the signatures differ.
  auto* s = DataAs<cef_request_handler_t>();
  s->on_before_browse = cef_request_handler_on_before_browse;
  s->on_open_urlfrom_tab = cef_request_handler_on_open_urlfrom_tab;
  s->get_resource_request_handler = cef_request_handler_get_resource_request_handler;
  s->get_auth_credentials = cef_request_handler_get_auth_credentials;
  s->on_quota_request = cef_request_handler_on_quota_request;
  s->on_certificate_error = cef_request_handler_on_certificate_error;
  s->on_select_client_certificate = cef_request_handler_on_select_client_certificate;
  s->on_render_view_ready = cef_request_handler_on_render_view_ready;
  s->on_render_process_terminated = cef_request_handler_on_render_process_terminated;
  s->on_document_available_in_main_frame = cef_request_handler_on_document_available_in_main_frame;
}

// The defaults below answer false, set null or do nothing, so a subclass overrides just the events
// it cares about. Here false lets the navigation go on.
bool TCefRequestHandlerOwn::OnBeforeBrowse(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                           const Ref<ICefRequest>&, bool, bool) {
  return false;
}
bool TCefRequestHandlerOwn::OnOpenUrlFromTab(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                             const std::string&, TCefWindowOpenDisposition, bool) {
  return false;
}
// Sets the output to null, so a reference already held by the caller is dropped. The disable flag
// is left as it came in.
void TCefRequestHandlerOwn::GetResourceRequestHandler(
    const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const Ref<ICefRequest>&, bool, bool, const std::string&,
    bool&, Ref<ICefResourceRequestHandler>& aResourceRequestHandler) {
  aResourceRequestHandler = nullptr;
}
// False means that no credentials will follow, so the engine gives up on the authentication and
// the callback goes unused.
bool TCefRequestHandlerOwn::GetAuthCredentials(const Ref<ICefBrowser>&, const std::string&, bool,
                                               const std::string&, int, const std::string&,
                                               const std::string&, const Ref<ICefAuthCallback>&) {
  return false;
}
// False refuses the request at once; to grant it, a subclass must return true and use the
// callback.
bool TCefRequestHandlerOwn::OnQuotaRequest(const Ref<ICefBrowser>&, const std::string&, std::int64_t,
                                           const Ref<ICefCallback>&) {
  return false;
}
// False keeps the engine's own treatment, which is to cancel the request. Changing this default to
// true without using the callback would leave the request hanging.
bool TCefRequestHandlerOwn::OnCertificateError(const Ref<ICefBrowser>&, int, const std::string&,
                                               const Ref<ICefSslInfo>&, const Ref<ICefCallback>&) {
  return false;
}
// False leaves the choice of certificate to the engine.
bool TCefRequestHandlerOwn::OnSelectClientCertificate(const Ref<ICefBrowser>&, bool, const std::string&, int,
                                                      std::size_t, const TCefX509CertificateArray&,
                                                      const Ref<ICefSelectClientCertificateCallback>&) {
  return false;
}
// These three only report something that has happened, so ignoring them has no effect on the page.
void TCefRequestHandlerOwn::OnRenderViewReady(const Ref<ICefBrowser>&) {}
void TCefRequestHandlerOwn::OnRenderProcessTerminated(const Ref<ICefBrowser>&, TCefTerminationStatus) {}
void TCefRequestHandlerOwn::OnDocumentAvailableInMainFrame(const Ref<ICefBrowser>&) {}

// ---- TCustomRequestHandler

bool TCustomRequestHandler::OnBeforeBrowse(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                           const Ref<ICefRequest>& aRequest, bool aUserGesture,
                                           bool aIsRedirect) {
  // The false handed to Ask is the same answer the base class gives. Keep the two equal, so that a
  // handler without a listener behaves like the plain one.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnBeforeBrowse(aBrowser, aFrame, aRequest, aUserGesture, aIsRedirect);
  });
}
bool TCustomRequestHandler::OnOpenUrlFromTab(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                             const std::string& aTargetUrl,
                                             TCefWindowOpenDisposition aTargetDisposition,
                                             bool aUserGesture) {
  // All five arguments go on unchanged; this layer only moves the question from the handler to the
  // events object.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnOpenUrlFromTab(aBrowser, aFrame, aTargetUrl, aTargetDisposition, aUserGesture);
  });
}
void TCustomRequestHandler::GetResourceRequestHandler(
    const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, const Ref<ICefRequest>& aRequest,
    bool aIsNavigation, bool aIsDownload, const std::string& aRequestInitiator, bool& aDisableDefaultHandling,
    Ref<ICefResourceRequestHandler>& aResourceRequestHandler) {
  // Both outputs are passed by reference straight to the event, so what it writes there is what
  // the engine callback reads afterwards.
  const bool reached = FEvents.Tell([&](IChromiumEvents& aEvents) {
    aEvents.doGetResourceRequestHandler_ReqHdlr(aBrowser, aFrame, aRequest, aIsNavigation, aIsDownload,
                                                aRequestInitiator, aDisableDefaultHandling,
                                                aResourceRequestHandler);
  });
  // The base class steps in only when the event was not reached, and sets the handler to null.
  // When it was reached, its outcome stands, even if it chose no handler; calling the base every
  // time would erase the event's choice.
  if (!reached)
    TCefRequestHandlerOwn::GetResourceRequestHandler(aBrowser, aFrame, aRequest, aIsNavigation, aIsDownload,
                                                     aRequestInitiator, aDisableDefaultHandling,
                                                     aResourceRequestHandler);
}
bool TCustomRequestHandler::GetAuthCredentials(const Ref<ICefBrowser>& aBrowser,
                                               const std::string& aOriginUrl, bool aIsProxy,
                                               const std::string& aHost, int aPort, const std::string& aRealm,
                                               const std::string& aScheme,
                                               const Ref<ICefAuthCallback>& aCallback) {
  // Whoever answers the event with true takes on the duty to use aCallback, now or later, as the
  // engine waits for it.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnGetAuthCredentials(aBrowser, aOriginUrl, aIsProxy, aHost, aPort, aRealm, aScheme,
                                          aCallback);
  });
}
bool TCustomRequestHandler::OnQuotaRequest(const Ref<ICefBrowser>& aBrowser, const std::string& aOriginUrl,
                                           std::int64_t aNewSize, const Ref<ICefCallback>& aCallback) {
  // The size stays 64-bit through the event, matching the type received from the engine callback.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnQuotaRequest(aBrowser, aOriginUrl, aNewSize, aCallback);
  });
}
bool TCustomRequestHandler::OnCertificateError(const Ref<ICefBrowser>& aBrowser, int aCertError,
                                               const std::string& aRequestUrl,
                                               const Ref<ICefSslInfo>& aSslInfo,
                                               const Ref<ICefCallback>& aCallback) {
  // The fallback of false matters most here: without a listener the request with the bad
  // certificate is cancelled and does not go through.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnCertificateError(aBrowser, aCertError, aRequestUrl, aSslInfo, aCallback);
  });
}
bool TCustomRequestHandler::OnSelectClientCertificate(
    const Ref<ICefBrowser>& aBrowser, bool aIsProxy, const std::string& aHost, int aPort,
    std::size_t aCertificatesCount, const TCefX509CertificateArray& aCertificates,
    const Ref<ICefSelectClientCertificateCallback>& aCallback) {
  // The count repeats the size of the array, so a listener may use either one as its limit. The
  // callback is the way to hand back the chosen certificate.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnSelectClientCertificate(aBrowser, aIsProxy, aHost, aPort, aCertificatesCount,
                                               aCertificates, aCallback);
  });
}
void TCustomRequestHandler::OnRenderViewReady(const Ref<ICefBrowser>& aBrowser) {
  // Tell is used where there is no answer to return; its result, whether the event was reached, is
  // ignored here because no default action is needed.
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnRenderViewReady(aBrowser); });
}
void TCustomRequestHandler::OnRenderProcessTerminated(const Ref<ICefBrowser>& aBrowser,
                                                      TCefTerminationStatus aStatus) {
  // By the time of this event the page's process is gone, so a listener should expect to reload or
  // close and not to talk to the page.
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnRenderProcessTerminated(aBrowser, aStatus); });
}
void TCustomRequestHandler::OnDocumentAvailableInMainFrame(const Ref<ICefBrowser>& aBrowser) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnDocumentAvailableInMainFrame(aBrowser); });
}

// ---- TCefResourceRequestHandlerOwn

TCefResourceRequestHandlerOwn::TCefResourceRequestHandlerOwn()
    : TCefBaseRefCountedOwn(sizeof(cef_resource_request_handler_t)) {
  // Same arrangement as in the request handler's constructor, with the other structure type. The
  // functions entered here look up ResourceOwn, which is this class.
  auto* s = DataAs<cef_resource_request_handler_t>();
  s->get_cookie_access_filter = cef_resource_request_handler_get_cookie_access_filter;
  s->on_before_resource_load = cef_resource_request_handler_on_before_resource_load;
  s->get_resource_handler = cef_resource_request_handler_get_resource_handler;
  s->on_resource_redirect = cef_resource_request_handler_on_resource_redirect;
  s->on_resource_response = cef_resource_request_handler_on_resource_response;
  s->get_resource_response_filter = cef_resource_request_handler_get_resource_response_filter;
  s->on_resource_load_complete = cef_resource_request_handler_on_resource_load_complete;
  s->on_protocol_execution = cef_resource_request_handler_on_protocol_execution;
}

// Clears the output, so the caller gets no filter even if its reference held one before.
void TCefResourceRequestHandlerOwn::GetCookieAccessFilter(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                                          const Ref<ICefRequest>&,
                                                          Ref<ICefCookieAccessFilter>& aFilter) {
  aFilter = nullptr;
}
// Lets the request go on without waiting, so the callback can be dropped unused.
TCefReturnValue TCefResourceRequestHandlerOwn::OnBeforeResourceLoad(const Ref<ICefBrowser>&,
                                                                    const Ref<ICefFrame>&,
                                                                    const Ref<ICefRequest>&,
                                                                    const Ref<ICefCallback>&) {
  return RV_CONTINUE;
}
// Null asks the engine to load the resource itself.
void TCefResourceRequestHandlerOwn::GetResourceHandler(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                                       const Ref<ICefRequest>&,
                                                       Ref<ICefResourceHandler>& aResourceHandler) {
  aResourceHandler = nullptr;
}
// Leaves the address as it was, so the engine callback writes back the same text that it read.
void TCefResourceRequestHandlerOwn::OnResourceRedirect(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                                       const Ref<ICefRequest>&, const Ref<ICefResponse>&,
                                                       std::string&) {}
// False accepts the response without a redirect or retry.
bool TCefResourceRequestHandlerOwn::OnResourceResponse(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                                       const Ref<ICefRequest>&, const Ref<ICefResponse>&) {
  return false;
}
// Null leaves the response body unfiltered.
void TCefResourceRequestHandlerOwn::GetResourceResponseFilter(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                                              const Ref<ICefRequest>&,
                                                              const Ref<ICefResponse>&,
                                                              Ref<ICefResponseFilter>& aResponseFilter) {
  aResponseFilter = nullptr;
}
void TCefResourceRequestHandlerOwn::OnResourceLoadComplete(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                                           const Ref<ICefRequest>&, const Ref<ICefResponse>&,
                                                           TCefUrlRequestStatus, std::int64_t) {}
// Leaves the flag alone, so the engine's own decision about starting an outside program stands:
// true stays true and false stays false.
void TCefResourceRequestHandlerOwn::OnProtocolExecution(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                                        const Ref<ICefRequest>&, bool&) {}

// ---- TCustomResourceRequestHandler

TCustomResourceRequestHandler::TCustomResourceRequestHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {
  // The question is asked once, at construction, so a later change of mind by the events object
  // does not affect this handler. The null test must come first, as the second half calls through
  // the pointer. When either half fails, the filter stays null.
  if (aEvents != nullptr && aEvents->MustCreateCookieAccessFilter())
    FCookieAccessFilter = MakeRef<TCustomCookieAccessFilter>(aEvents);
}

TCustomResourceRequestHandler::~TCustomResourceRequestHandler() {
  // Gives up this handler's share of the filter. A filter still referenced elsewhere lives on, as
  // its lifetime follows the reference count.
  FCookieAccessFilter = nullptr;
}

void TCustomResourceRequestHandler::GetCookieAccessFilter(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                                          const Ref<ICefRequest>&,
                                                          Ref<ICefCookieAccessFilter>& aFilter) {
  // Hands out the one filter made by the constructor, or null if none was made. Requests served by
  // this handler therefore share a filter, and any state it keeps is shared between them. The
  // arguments are not consulted.
  aFilter = FCookieAccessFilter;
}

TCefReturnValue TCustomResourceRequestHandler::OnBeforeResourceLoad(const Ref<ICefBrowser>& aBrowser,
                                                                    const Ref<ICefFrame>& aFrame,
                                                                    const Ref<ICefRequest>& aRequest,
                                                                    const Ref<ICefCallback>& aCallback) {
  // Starts with the engine's go-ahead, so the load continues if the event is never run or fails
  // before giving a value.
  TCefReturnValue result = RV_CONTINUE;
  // The resource-request events go through Report with the method's name, where the request
  // handler uses Ask or Tell. The lambda returns nothing, so the answer travels through the
  // captured local. The engine makes these calls on its IO thread, so a listener must not touch
  // data of the user interface here without care.
  FEvents.Report("TCustomResourceRequestHandler.OnBeforeResourceLoad", false, [&](IChromiumEvents& aEvents) {
    result = aEvents.doOnBeforeResourceLoad(aBrowser, aFrame, aRequest, aCallback);
  });
  return result;
}

void TCustomResourceRequestHandler::GetResourceHandler(const Ref<ICefBrowser>& aBrowser,
                                                       const Ref<ICefFrame>& aFrame,
                                                       const Ref<ICefRequest>& aRequest,
                                                       Ref<ICefResourceHandler>& aResourceHandler) {
  // There is no base-class step after this call: if the event does not run, aResourceHandler keeps
  // what the caller passed in, which is null when the call comes from the engine callback.
  FEvents.Report("TCustomResourceRequestHandler.GetResourceHandler", false, [&](IChromiumEvents& aEvents) {
    aEvents.doOnGetResourceHandler(aBrowser, aFrame, aRequest, aResourceHandler);
  });
}

void TCustomResourceRequestHandler::OnResourceRedirect(const Ref<ICefBrowser>& aBrowser,
                                                       const Ref<ICefFrame>& aFrame,
                                                       const Ref<ICefRequest>& aRequest,
                                                       const Ref<ICefResponse>& aResponse,
                                                       std::string& aNewUrl) {
  // The event edits aNewUrl in place. Left unchanged, it sends the redirect to the address that
  // the engine proposed.
  FEvents.Report("TCustomResourceRequestHandler.OnResourceRedirect", false, [&](IChromiumEvents& aEvents) {
    aEvents.doOnResourceRedirect(aBrowser, aFrame, aRequest, aResponse, aNewUrl);
  });
}

bool TCustomResourceRequestHandler::OnResourceResponse(const Ref<ICefBrowser>& aBrowser,
                                                       const Ref<ICefFrame>& aFrame,
                                                       const Ref<ICefRequest>& aRequest,
                                                       const Ref<ICefResponse>& aResponse) {
  // False is the safe starting answer for a missing listener: the response is accepted as it is,
  // the same as in the base class.
  bool result = false;
  FEvents.Report("TCustomResourceRequestHandler.OnResourceResponse", false, [&](IChromiumEvents& aEvents) {
    result = aEvents.doOnResourceResponse(aBrowser, aFrame, aRequest, aResponse);
  });
  return result;
}

void TCustomResourceRequestHandler::GetResourceResponseFilter(const Ref<ICefBrowser>& aBrowser,
                                                              const Ref<ICefFrame>& aFrame,
                                                              const Ref<ICefRequest>& aRequest,
                                                              const Ref<ICefResponse>& aResponse,
                                                              Ref<ICefResponseFilter>& aResponseFilter) {
  // As with the resource handler, the output is written by the event alone, and an event that sets
  // nothing leaves the caller's null in place.
  FEvents.Report(
      "TCustomResourceRequestHandler.GetResourceResponseFilter", false, [&](IChromiumEvents& aEvents) {
        aEvents.doOnGetResourceResponseFilter(aBrowser, aFrame, aRequest, aResponse, aResponseFilter);
      });
}

void TCustomResourceRequestHandler::OnResourceLoadComplete(
    const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, const Ref<ICefRequest>& aRequest,
    const Ref<ICefResponse>& aResponse, TCefUrlRequestStatus aStatus, std::int64_t aReceivedContentLength) {
  // The last report on a request, sent for failed loads as well, so a listener should look at
  // aStatus before relying on the length.
  FEvents.Report("TCustomResourceRequestHandler.OnResourceLoadComplete", false,
                 [&](IChromiumEvents& aEvents) {
                   aEvents.doOnResourceLoadComplete(aBrowser, aFrame, aRequest, aResponse, aStatus,
                                                    aReceivedContentLength);
                 });
}

void TCustomResourceRequestHandler::OnProtocolExecution(const Ref<ICefBrowser>& aBrowser,
                                                        const Ref<ICefFrame>& aFrame,
                                                        const Ref<ICefRequest>& aRequest,
                                                        bool& aAllowOsExecution) {
  // Without a listener the flag keeps the value it came with, which then goes back to the engine.
  FEvents.Report("TCustomResourceRequestHandler.OnProtocolExecution", false, [&](IChromiumEvents& aEvents) {
    aEvents.doOnProtocolExecution(aBrowser, aFrame, aRequest, aAllowOsExecution);
  });
}

// Cuts the links to the events object before that object goes away. The engine may hold this
// handler for longer, and its later calls then find no listener and give the starting answers set
// above.
void TCustomResourceRequestHandler::RemoveReferences() {
  FEvents.Clear();
  // The filter was given the same events object, so it has to let go as well. It can be null when
  // the constructor made none. The filter itself stays in place and is still handed out.
  if (FCookieAccessFilter) FCookieAccessFilter->RemoveReferences();
}

// ---- TCefResourceRequestHandlerRef

Ref<ICefResourceRequestHandler> TCefResourceRequestHandlerRef::UnWrap(void* aData) {
  // Names the wrapper class to create and the interface to return it as, so callers see only
  // ICefResourceRequestHandler.
  return CefUnWrapAs<TCefResourceRequestHandlerRef, ICefResourceRequestHandler>(aData);
}

void TCefResourceRequestHandlerRef::GetCookieAccessFilter(const Ref<ICefBrowser>& aBrowser,
                                                          const Ref<ICefFrame>& aFrame,
                                                          const Ref<ICefRequest>& aRequest,
                                                          Ref<ICefCookieAccessFilter>& aFilter) {
  // The calls from here on go into the structure's own functions, with the structure itself as the
  // first argument, as the C interface has no implicit object. The returned raw pointer is wrapped
  // at once, so the reference that comes with it has an owner.
  aFilter = TCefCookieAccessFilterRef::UnWrap(
      S()->get_cookie_access_filter(S(), CefDataAs<cef_browser_t>(aBrowser), CefDataAs<cef_frame_t>(aFrame),
                                    CefDataAs<cef_request_t>(aRequest)));
}

TCefReturnValue TCefResourceRequestHandlerRef::OnBeforeResourceLoad(const Ref<ICefBrowser>& aBrowser,
                                                                    const Ref<ICefFrame>& aFrame,
                                                                    const Ref<ICefRequest>& aRequest,
                                                                    const Ref<ICefCallback>& aCallback) {
  // The return value needs no conversion, as both sides use the engine's enumeration.
  return S()->on_before_resource_load(S(), CefDataAs<cef_browser_t>(aBrowser), CefDataAs<cef_frame_t>(aFrame),
                                      CefDataAs<cef_request_t>(aRequest),
                                      CefDataAs<cef_callback_t>(aCallback));
}

void TCefResourceRequestHandlerRef::GetResourceHandler(const Ref<ICefBrowser>& aBrowser,
                                                       const Ref<ICefFrame>& aFrame,
                                                       const Ref<ICefRequest>& aRequest,
                                                       Ref<ICefResourceHandler>& aResourceHandler) {
  // Replaces whatever aResourceHandler held before with the wrapped answer.
  aResourceHandler = TCefResourceHandlerRef::UnWrap(
      S()->get_resource_handler(S(), CefDataAs<cef_browser_t>(aBrowser), CefDataAs<cef_frame_t>(aFrame),
                                CefDataAs<cef_request_t>(aRequest)));
}

void TCefResourceRequestHandlerRef::OnResourceRedirect(const Ref<ICefBrowser>& aBrowser,
                                                       const Ref<ICefFrame>& aFrame,
                                                       const Ref<ICefRequest>& aRequest,
                                                       const Ref<ICefResponse>& aResponse,
                                                       std::string& aNewUrl) {
  // Must be a named local that lives to the end of the method: the engine string made from it
  // points into its buffer and owns nothing. Building that string from a temporary would leave it
  // pointing at freed memory during the call.
  const std::u16string text = Utf8ToUtf16(aNewUrl);
  cef_string_t url = CefString(text);
  // The address of the string is passed, so the handler can put another text in its place.
  S()->on_resource_redirect(S(), CefDataAs<cef_browser_t>(aBrowser), CefDataAs<cef_frame_t>(aFrame),
                            CefDataAs<cef_request_t>(aRequest), CefDataAs<cef_response_t>(aResponse), &url);
  // Copies the text before the release below, since the buffer may be gone after that. If the
  // handler changed nothing, this converts the original text back to UTF-8 and the caller sees the
  // same address.
  aNewUrl = CefString(&url);
  // A handler that changed the address gave it a string of its own: freed
  // through its own destructor (the text handed in is ours and has none).
  if (url.dtor != nullptr) url.dtor(url.str);
}

bool TCefResourceRequestHandlerRef::OnResourceResponse(const Ref<ICefBrowser>& aBrowser,
                                                       const Ref<ICefFrame>& aFrame,
                                                       const Ref<ICefRequest>& aRequest,
                                                       const Ref<ICefResponse>& aResponse) {
  // Turns the C answer into bool: 0 gives false and any other number gives true, so a handler
  // answering 2 counts as yes.
  return S()->on_resource_response(S(), CefDataAs<cef_browser_t>(aBrowser), CefDataAs<cef_frame_t>(aFrame),
                                   CefDataAs<cef_request_t>(aRequest),
                                   CefDataAs<cef_response_t>(aResponse)) != 0;
}

void TCefResourceRequestHandlerRef::GetResourceResponseFilter(const Ref<ICefBrowser>& aBrowser,
                                                              const Ref<ICefFrame>& aFrame,
                                                              const Ref<ICefRequest>& aRequest,
                                                              const Ref<ICefResponse>& aResponse,
                                                              Ref<ICefResponseFilter>& aResponseFilter) {
  // Passes the response along with the request and wraps the filter that comes back, in the same
  // single step as for the cookie filter.
  aResponseFilter = TCefResponseFilterRef::UnWrap(S()->get_resource_response_filter(
      S(), CefDataAs<cef_browser_t>(aBrowser), CefDataAs<cef_frame_t>(aFrame),
      CefDataAs<cef_request_t>(aRequest), CefDataAs<cef_response_t>(aResponse)));
}

void TCefResourceRequestHandlerRef::OnResourceLoadComplete(
    const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, const Ref<ICefRequest>& aRequest,
    const Ref<ICefResponse>& aResponse, TCefUrlRequestStatus aStatus, std::int64_t aReceivedContentLength) {
  // Nothing comes back from this call, so there is nothing to convert; status and length use the
  // same types on both sides.
  S()->on_resource_load_complete(S(), CefDataAs<cef_browser_t>(aBrowser), CefDataAs<cef_frame_t>(aFrame),
                                 CefDataAs<cef_request_t>(aRequest), CefDataAs<cef_response_t>(aResponse),
                                 aStatus, aReceivedContentLength);
}

void TCefResourceRequestHandlerRef::OnProtocolExecution(const Ref<ICefBrowser>& aBrowser,
                                                        const Ref<ICefFrame>& aFrame,
                                                        const Ref<ICefRequest>& aRequest,
                                                        bool& aAllowOsExecution) {
  // The C side needs the address of an int, and a bool cannot stand in for it, so a local int
  // carries the flag both ways. With true coming in, allow is 1; if the handler stores 0, the
  // caller's flag becomes false.
  int allow = aAllowOsExecution ? 1 : 0;
  S()->on_protocol_execution(S(), CefDataAs<cef_browser_t>(aBrowser), CefDataAs<cef_frame_t>(aFrame),
                             CefDataAs<cef_request_t>(aRequest), &allow);
  // Compares with 0 and not with 1, so any nonzero number written by the handler counts as
  // permission.
  aAllowOsExecution = allow != 0;
}

}  // namespace tmx
