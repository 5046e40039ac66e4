// The request handler (navigation decisions, authentication, quota,
// certificates, render-process lifetime, and which resource-request handler
// sees each request) and the resource-request handler that follows one
// request, with the browser component's classes and the wrapper of a
// resource-request handler someone else implemented.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefChromiumEventsLink.h"

namespace tmx {

// Base for request handlers that the engine calls into. It takes its reference-counting base from
// TCefBaseRefCountedOwn and implements ICefRequestHandler, so TCustomRequestHandler only has to
// replace the callbacks. The signatures here, in the interface and in the derived class must
// change together, because override turns a mismatch into a compile error.
class TCefRequestHandlerOwn : public TCefBaseRefCountedOwn, public ICefRequestHandler {
 public:
  TCefRequestHandlerOwn();
  // In CEF a true result cancels the navigation and false lets it go on. The same sense applies to
  // OnOpenUrlFromTab, so an implementation that has no opinion must answer false.
  bool OnBeforeBrowse(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                      const Ref<ICefRequest>& aRequest, bool aUserGesture, bool aIsRedirect) override;
  bool OnOpenUrlFromTab(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                        const std::string& aTargetUrl, TCefWindowOpenDisposition aTargetDisposition,
                        bool aUserGesture) override;
  // The answer comes back through the two reference parameters, since the method returns void. CEF
  // asks this on its IO thread, while OnBeforeBrowse arrives on the UI thread, so anything both of
  // them touch needs protection against concurrent use.
  void GetResourceRequestHandler(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                 const Ref<ICefRequest>& aRequest, bool aIsNavigation, bool aIsDownload,
                                 const std::string& aRequestInitiator, bool& aDisableDefaultHandling,
                                 Ref<ICefResourceRequestHandler>& aResourceRequestHandler) override;
  // True promises CEF an answer through aCallback, either during this call or later, and false
  // cancels the request at once. Returning true without ever using the callback leaves the request
  // waiting.
  bool GetAuthCredentials(const Ref<ICefBrowser>& aBrowser, const std::string& aOriginUrl, bool aIsProxy,
                          const std::string& aHost, int aPort, const std::string& aRealm,
                          const std::string& aScheme, const Ref<ICefAuthCallback>& aCallback) override;
  bool OnQuotaRequest(const Ref<ICefBrowser>& aBrowser, const std::string& aOriginUrl, std::int64_t aNewSize,
                      const Ref<ICefCallback>& aCallback) override;
  bool OnCertificateError(const Ref<ICefBrowser>& aBrowser, int aCertError, const std::string& aRequestUrl,
                          const Ref<ICefSslInfo>& aSslInfo, const Ref<ICefCallback>& aCallback) override;
  // True means that the choice will be reported through aCallback, while false leaves the
  // selection to CEF's default behaviour.
  bool OnSelectClientCertificate(const Ref<ICefBrowser>& aBrowser, bool aIsProxy, const std::string& aHost,
                                 int aPort, std::size_t aCertificatesCount,
                                 const TCefX509CertificateArray& aCertificates,
                                 const Ref<ICefSelectClientCertificateCallback>& aCallback) override;
  void OnRenderViewReady(const Ref<ICefBrowser>& aBrowser) override;
  void OnRenderProcessTerminated(const Ref<ICefBrowser>& aBrowser, TCefTerminationStatus aStatus) override;
  void OnDocumentAvailableInMainFrame(const Ref<ICefBrowser>& aBrowser) override;
  // Empty because this class declares no fields and so has nothing to let go. A derived class that
  // holds references must override it, as TCustomRequestHandler does.
  void RemoveReferences() override {}

 protected:
  // Protected, so outside code can neither delete a handler directly nor create one as a local
  // variable. Its lifetime has to end through the reference-counting base.
  ~TCefRequestHandlerOwn() override = default;
};

// Replaces each callback of TCefRequestHandlerOwn and adds a link to the browser component. A
// callback added to the base has to be repeated here as well, otherwise the base version answers
// for the component.
class TCustomRequestHandler : public TCefRequestHandlerOwn {
 public:
  // Stores only the link and does no other work. It is explicit, so a bare IChromiumEvents pointer
  // is not silently turned into a handler.
  explicit TCustomRequestHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  bool OnBeforeBrowse(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                      const Ref<ICefRequest>& aRequest, bool aUserGesture, bool aIsRedirect) override;
  bool OnOpenUrlFromTab(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                        const std::string& aTargetUrl, TCefWindowOpenDisposition aTargetDisposition,
                        bool aUserGesture) override;
  void GetResourceRequestHandler(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                 const Ref<ICefRequest>& aRequest, bool aIsNavigation, bool aIsDownload,
                                 const std::string& aRequestInitiator, bool& aDisableDefaultHandling,
                                 Ref<ICefResourceRequestHandler>& aResourceRequestHandler) override;
  bool GetAuthCredentials(const Ref<ICefBrowser>& aBrowser, const std::string& aOriginUrl, bool aIsProxy,
                          const std::string& aHost, int aPort, const std::string& aRealm,
                          const std::string& aScheme, const Ref<ICefAuthCallback>& aCallback) override;
  bool OnQuotaRequest(const Ref<ICefBrowser>& aBrowser, const std::string& aOriginUrl, std::int64_t aNewSize,
                      const Ref<ICefCallback>& aCallback) override;
  bool OnCertificateError(const Ref<ICefBrowser>& aBrowser, int aCertError, const std::string& aRequestUrl,
                          const Ref<ICefSslInfo>& aSslInfo, const Ref<ICefCallback>& aCallback) override;
  bool OnSelectClientCertificate(const Ref<ICefBrowser>& aBrowser, bool aIsProxy, const std::string& aHost,
                                 int aPort, std::size_t aCertificatesCount,
                                 const TCefX509CertificateArray& aCertificates,
                                 const Ref<ICefSelectClientCertificateCallback>& aCallback) override;
  void OnRenderViewReady(const Ref<ICefBrowser>& aBrowser) override;
  void OnRenderProcessTerminated(const Ref<ICefBrowser>& aBrowser, TCefTerminationStatus aStatus) override;
  void OnDocumentAvailableInMainFrame(const Ref<ICefBrowser>& aBrowser) override;
  // Drops the link to the component while the handler object itself may still be alive and
  // referenced. Callbacks can therefore run after this point and must cope with a cleared link.
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  // During destruction a virtual call resolves to this class's own RemoveReferences, so an
  // override in a further derived class would not run from here. The link may already have been
  // cleared by an earlier call, which means that clearing it must stay harmless when repeated.
  ~TCustomRequestHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

// Counterpart of TCefRequestHandlerOwn for the events of a single request, from the cookie check
// to completion. In CEF these callbacks run on the IO thread, and the browser and frame can be
// null for requests that belong to neither, such as those from service workers.
class TCefResourceRequestHandlerOwn : public TCefBaseRefCountedOwn, public ICefResourceRequestHandler {
 public:
  TCefResourceRequestHandlerOwn();
  void GetCookieAccessFilter(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                             const Ref<ICefRequest>& aRequest, Ref<ICefCookieAccessFilter>& aFilter) override;
  // CEF accepts continue, cancel or continue later as the answer. With the last one the request
  // stays suspended until aCallback is used.
  TCefReturnValue OnBeforeResourceLoad(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                       const Ref<ICefRequest>& aRequest,
                                       const Ref<ICefCallback>& aCallback) override;
  void GetResourceHandler(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                          const Ref<ICefRequest>& aRequest,
                          Ref<ICefResourceHandler>& aResourceHandler) override;
  // aNewUrl works in both directions: it arrives holding the redirect target and may be changed to
  // send the request elsewhere. aRequest still describes the address before the redirect.
  void OnResourceRedirect(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                          const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse,
                          std::string& aNewUrl) override;
  // True tells CEF that the request was modified here and has to be sent again, while false lets
  // the response through. Answering true without a change that ends the condition can repeat the
  // cycle.
  bool OnResourceResponse(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                          const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse) override;
  void GetResourceResponseFilter(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                 const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse,
                                 Ref<ICefResponseFilter>& aResponseFilter) override;
  // The length is 64 bits wide because a body can exceed the range of int: 3 GiB is 3221225472
  // bytes, above the 32-bit maximum of 2147483647.
  void OnResourceLoadComplete(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                              const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse,
                              TCefUrlRequestStatus aStatus, std::int64_t aReceivedContentLength) override;
  void OnProtocolExecution(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                           const Ref<ICefRequest>& aRequest, bool& aAllowOsExecution) override;
  void RemoveReferences() override {}

 protected:
  ~TCefResourceRequestHandlerOwn() override = default;
};

// The browser component's one resource-request handler, given out for every
// request: it owns the cookie filter (made at construction when the
// component has cookie events) and guards every forwarding call.
class TCustomResourceRequestHandler : public TCefResourceRequestHandlerOwn {
 public:
  // Since one instance serves overlapping requests, nothing that belongs to a single request may
  // be kept in a field. Such state has to be found through the request passed to each callback.
  explicit TCustomResourceRequestHandler(IChromiumEvents* aEvents);
  void GetCookieAccessFilter(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                             const Ref<ICefRequest>& aRequest, Ref<ICefCookieAccessFilter>& aFilter) override;
  TCefReturnValue OnBeforeResourceLoad(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                       const Ref<ICefRequest>& aRequest,
                                       const Ref<ICefCallback>& aCallback) override;
  void GetResourceHandler(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                          const Ref<ICefRequest>& aRequest,
                          Ref<ICefResourceHandler>& aResourceHandler) override;
  void OnResourceRedirect(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                          const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse,
                          std::string& aNewUrl) override;
  bool OnResourceResponse(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                          const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse) override;
  void GetResourceResponseFilter(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                 const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse,
                                 Ref<ICefResponseFilter>& aResponseFilter) override;
  void OnResourceLoadComplete(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                              const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse,
                              TCefUrlRequestStatus aStatus, std::int64_t aReceivedContentLength) override;
  void OnProtocolExecution(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                           const Ref<ICefRequest>& aRequest, bool& aAllowOsExecution) override;
  // Two fields refer to other objects here, the component link and the cookie filter. A new field
  // of that kind has to be released in this method too.
  void RemoveReferences() override;

 protected:
  ~TCustomResourceRequestHandler() override;

 private:
  TChromiumEventsLink FEvents;  // the browser component
  // Can be empty, because it is filled only under the condition given above the class. Code that
  // hands it out has to allow for that.
  Ref<ICefCookieAccessFilter> FCookieAccessFilter;
};

// Works in the opposite direction to the Own classes: calls made by this program are passed on to
// a cef_resource_request_handler_t implemented elsewhere.
class TCefResourceRequestHandlerRef : public TCefBaseRefCountedRef, public ICefResourceRequestHandler {
 public:
  // The void pointer carries no type, so the compiler cannot check it. The caller must pass a
  // cef_resource_request_handler_t, because S() later treats it as one.
  explicit TCefResourceRequestHandlerRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefResourceRequestHandler> UnWrap(void* aData);
  void GetCookieAccessFilter(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                             const Ref<ICefRequest>& aRequest, Ref<ICefCookieAccessFilter>& aFilter) override;
  TCefReturnValue OnBeforeResourceLoad(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                       const Ref<ICefRequest>& aRequest,
                                       const Ref<ICefCallback>& aCallback) override;
  void GetResourceHandler(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                          const Ref<ICefRequest>& aRequest,
                          Ref<ICefResourceHandler>& aResourceHandler) override;
  void OnResourceRedirect(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                          const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse,
                          std::string& aNewUrl) override;
  bool OnResourceResponse(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                          const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse) override;
  void GetResourceResponseFilter(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                 const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse,
                                 Ref<ICefResponseFilter>& aResponseFilter) override;
  void OnResourceLoadComplete(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                              const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse,
                              TCefUrlRequestStatus aStatus, std::int64_t aReceivedContentLength) override;
  void OnProtocolExecution(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                           const Ref<ICefRequest>& aRequest, bool& aAllowOsExecution) override;
  // The wrapper adds no fields of its own to what TCefBaseRefCountedRef holds, so there is nothing
  // to drop at this level.
  void RemoveReferences() override {}

 protected:
  ~TCefResourceRequestHandlerRef() override = default;

 private:
  // Gives the stored pointer its C type in one place, so that the methods can reach the
  // structure's function pointers without repeating the cast.
  cef_resource_request_handler_t* S() const { return DataAs<cef_resource_request_handler_t>(); }
};

}  // namespace tmx
