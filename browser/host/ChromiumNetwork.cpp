// The browser component's cookies and the network state of its browser's request context, URL
// requests and process messages through its frames, and the context's extensions.
#include <utility>

#include "browser/bindings/CefCompletionCallback.h"
#include "browser/bindings/CefCookieCallbacks.h"
#include "browser/bindings/CefCookieManager.h"
#include "browser/bindings/CefResultCallbacks.h"
#include "browser/host/CefErrorReporting.h"
#include "browser/host/ChromiumCore.h"

namespace tmx {

namespace {

// The callback of a request that reports its outcome, or none for an immediate one.
template <class C, class... A>
Ref<C> ReportingUnless(bool aImmediately, A&&... aArgs) {
  // Only the chosen branch is evaluated, so with aImmediately true no callback object is made and
  // the arguments go unused. The explicit Ref<C> gives both branches a common type.
  return aImmediately ? nullptr : Ref<C>(MakeRef<C>(std::forward<A>(aArgs)...));
}

// A missing context becomes a null manager, so the cookie methods need one test to cover both. The
// null argument means that nobody is told when the manager's storage is ready.
Ref<ICefCookieManager> CookieManagerOf(const Ref<ICefRequestContext>& aContext) {
  return aContext ? aContext->GetCookieManager(nullptr) : nullptr;
}

// One of the context's operations that end with a completion callback; false without a context.
bool AskContext(const Ref<ICefRequestContext>& aContext,
                void (ICefRequestContext::*aOperation)(const Ref<ICefCompletionCallback>&),
                const Ref<ICefCompletionCallback>& aCallback) {
  // The callback was built by the caller before this test, so without a context it is dropped
  // without being called.
  if (!aContext) return false;
  (aContext.get()->*aOperation)(aCallback);
  // True says only that the operation was handed to the context. Its outcome reaches the component
  // through the callback, if there is one.
  return true;
}

}  // namespace

// Relies on Host(), which answers null until the component is initialised and has a browser. The
// cookie, context and extension methods in this file inherit that check from here and so test only
// the result for null.
Ref<ICefRequestContext> TChromiumCore::RequestContext() const {
  Ref<ICefBrowserHost> host = Host();
  return host ? host->GetRequestContext() : nullptr;
}

// The result is the manager's own answer to the request. What was deleted is reported later to the
// callback, which exists only when aDeleteImmediately is false.
bool TChromiumCore::DeleteCookies(const std::string& url, const std::string& cookieName,
                                  bool aDeleteImmediately) {
  Ref<ICefCookieManager> cookies = CookieManagerOf(RequestContext());
  // The && also decides whether a callback is built: without a manager the right side is not
  // evaluated and nothing is allocated.
  return cookies &&
         cookies->DeleteCookies(url, cookieName,
                                ReportingUnless<TCefCustomDeleteCookiesCallback>(aDeleteImmediately, this));
}

// aID is not interpreted here. It goes to the visitor together with this, so that the caller's
// number stays attached to this visit.
bool TChromiumCore::VisitAllCookies(int aID) {
  Ref<ICefCookieManager> cookies = CookieManagerOf(RequestContext());
  return cookies && cookies->VisitAllCookies(MakeRef<TCefCustomCookieVisitor>(this, aID));
}

// Works like VisitAllCookies, but limited to url. The visitor is of the same class, so both kinds
// of visit are delivered the same way and differ only in the aID the caller chose.
bool TChromiumCore::VisitURLCookies(const std::string& url, bool includeHttpOnly, int aID) {
  Ref<ICefCookieManager> cookies = CookieManagerOf(RequestContext());
  return cookies &&
         cookies->VisitUrlCookies(url, includeHttpOnly, MakeRef<TCefCustomCookieVisitor>(this, aID));
}

// secure, httponly and hasExpires share a type, as do creation, lastAccess and expires, so the
// compiler does not notice if two of them are swapped. Keep their order the same here and in the
// call below. hasExpires goes along separately from expires, which is passed on even when the flag
// is false.
bool TChromiumCore::SetCookie(const std::string& url, const std::string& name_, const std::string& value,
                              const std::string& domain, const std::string& path, bool secure, bool httponly,
                              bool hasExpires, TDateTime creation, TDateTime lastAccess, TDateTime expires,
                              TCefCookieSameSite same_site, int priority, bool aSetImmediately, int aID) {
  Ref<ICefCookieManager> cookies = CookieManagerOf(RequestContext());
  // aID travels only inside the callback, so with aSetImmediately true it is not used at all.
  return cookies &&
         cookies->SetCookie(url, name_, value, domain, path, secure, httponly, hasExpires, creation,
                            lastAccess, expires, same_site, priority,
                            ReportingUnless<TCefCustomSetCookieCallback>(aSetImmediately, this, aID));
}

bool TChromiumCore::FlushCookieStore(bool aFlushImmediately) {
  Ref<ICefCookieManager> cookies = CookieManagerOf(RequestContext());
  return cookies &&
         cookies->FlushStore(ReportingUnless<TCefFlushStoreCompletionCallback>(aFlushImmediately, this));
}

// Goes through AskContext because the operation itself returns nothing. The answer therefore means
// that a context existed, whereas the cookie methods return what the manager answered.
bool TChromiumCore::ClearCertificateExceptions(bool aClearImmediately) {
  return AskContext(
      RequestContext(), &ICefRequestContext::ClearCertificateExceptions,
      ReportingUnless<TCefClearCertificateExceptionsCompletionCallback>(aClearImmediately, this));
}

bool TChromiumCore::ClearHttpAuthCredentials(bool aClearImmediately) {
  return AskContext(RequestContext(), &ICefRequestContext::ClearHttpAuthCredentials,
                    ReportingUnless<TCefClearHttpAuthCredentialsCompletionCallback>(aClearImmediately, this));
}

// For example, CloseAllConnections(true) on a live browser calls the operation with a null
// callback and returns true. Without a browser it returns false and nothing is called.
bool TChromiumCore::CloseAllConnections(bool aCloseImmediately) {
  return AskContext(RequestContext(), &ICefRequestContext::CloseAllConnections,
                    ReportingUnless<TCefCloseAllConnectionsCompletionCallback>(aCloseImmediately, this));
}

void TChromiumCore::ResolveHost(const std::string& aURL) {
  Ref<ICefRequestContext> context = RequestContext();
  // An empty address is dropped without a report. Otherwise the answer arrives only through the
  // callback, as the method has no result of its own.
  if (context && !aURL.empty()) context->ResolveHost(aURL, MakeRef<TCefCustomResolveCallback>(this));
}

// ---- URL requests and process messages

namespace {

// A null result stands for a null frame, a frame that is no longer valid, or a request that was
// not created. Callers cannot tell these apart.
Ref<ICefUrlRequest> StartRequest(const Ref<ICefFrame>& aFrame, const Ref<ICefRequest>& aRequest,
                                 const Ref<ICefUrlrequestClient>& aClient) {
  // Declared outside the lambda, which fills it by reference, so it stays null whenever the
  // assignment is not reached.
  Ref<ICefUrlRequest> started;
  CefGuarded("TChromiumCore.CreateUrlRequest", [&] {
    // A reference can outlive the frame it names, for instance after a navigation, so validity is
    // tested right before use and not only when the frame was looked up.
    if (aFrame && aFrame->IsValid()) started = aFrame->CreateUrlRequest(aRequest, aClient);
  });
  return started;
}

// Has no result, so a message for a null or invalid frame is dropped and the sender is not told.
void SendThrough(const Ref<ICefFrame>& aFrame, TCefProcessId aTargetProcess,
                 const Ref<ICefProcessMessage>& aMessage) {
  CefGuarded("TChromiumCore.SendProcessMessage", [&] {
    if (aFrame && aFrame->IsValid()) aFrame->SendProcessMessage(aTargetProcess, aMessage);
  });
}

}  // namespace

// An empty aFrameName selects the main frame. A name that yields no usable frame gives a null
// request, since StartRequest accepts a null frame.
Ref<ICefUrlRequest> TChromiumCore::CreateUrlRequest(const Ref<ICefRequest>& aRequest,
                                                    const Ref<ICefUrlrequestClient>& aClient,
                                                    const std::string& aFrameName) {
  return StartRequest(FrameByName(aFrameName), aRequest, aClient);
}

Ref<ICefUrlRequest> TChromiumCore::CreateUrlRequest(const Ref<ICefRequest>& aRequest,
                                                    const Ref<ICefUrlrequestClient>& aClient,
                                                    const Ref<ICefFrame>& aFrame) {
  // The caller's frame does not pass through FrameByName or FrameByIdentifier, which test
  // Initialized themselves, so the test has to be made here.
  return Initialized() ? StartRequest(aFrame, aRequest, aClient) : nullptr;
}

Ref<ICefUrlRequest> TChromiumCore::CreateUrlRequest(const Ref<ICefRequest>& aRequest,
                                                    const Ref<ICefUrlrequestClient>& aClient,
                                                    std::int64_t aFrameIdentifier) {
  // Identifier 0 selects the main frame, as an empty name does in the overload by name.
  return StartRequest(FrameByIdentifier(aFrameIdentifier), aRequest, aClient);
}

void TChromiumCore::SendProcessMessage(TCefProcessId aTargetProcess,
                                       const Ref<ICefProcessMessage>& aProcMessage,
                                       const std::string& aFrameName) {
  SendThrough(FrameByName(aFrameName), aTargetProcess, aProcMessage);
}

void TChromiumCore::SendProcessMessage(TCefProcessId aTargetProcess,
                                       const Ref<ICefProcessMessage>& aProcMessage,
                                       const Ref<ICefFrame>& aFrame) {
  // Needs its own Initialized test for the same reason as CreateUrlRequest with a frame: no lookup
  // has made it.
  if (Initialized()) SendThrough(aFrame, aTargetProcess, aProcMessage);
}

void TChromiumCore::SendProcessMessage(TCefProcessId aTargetProcess,
                                       const Ref<ICefProcessMessage>& aProcMessage,
                                       std::int64_t aFrameIdentifier) {
  SendThrough(FrameByIdentifier(aFrameIdentifier), aTargetProcess, aProcMessage);
}

// ---- Extensions

bool TChromiumCore::DidLoadExtension(const std::string& extension_id) {
  Ref<ICefRequestContext> context = RequestContext();
  return context && context->DidLoadExtension(extension_id);
}

bool TChromiumCore::HasExtension(const std::string& extension_id) {
  Ref<ICefRequestContext> context = RequestContext();
  return context && context->HasExtension(extension_id);
}

bool TChromiumCore::GetExtensions(TStringList* extension_ids) {
  Ref<ICefRequestContext> context = RequestContext();
  // The list is tested before the context sees it, so a null list gives false and the context is
  // not asked.
  return context && extension_ids != nullptr && context->GetExtensions(extension_ids);
}

Ref<ICefExtension> TChromiumCore::GetExtension(const std::string& extension_id) {
  Ref<ICefRequestContext> context = RequestContext();
  return context ? context->GetExtension(extension_id) : nullptr;
}

}  // namespace tmx
