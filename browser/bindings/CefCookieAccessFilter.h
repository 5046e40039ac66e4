// The two handlers between the engine's network layer and the browser
// component: the cookie access filter (may a cookie be sent or saved) and the
// request-context handler (a context is ready; which resource-request handler
// sees a request). Each has its base implementation, the browser component's
// class and the wrapper of one the engine hands out.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefChromiumEventsLink.h"

namespace tmx {

// Base for filters implemented in the program. It owns the C structure whose entries lead back to
// the virtual methods, and it allows every cookie until a subclass overrides the checks.
class TCefCookieAccessFilterOwn : public TCefBaseRefCountedOwn, public ICefCookieAccessFilter {
 public:
  TCefCookieAccessFilterOwn();
  bool CanSendCookie(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                     const Ref<ICefRequest>& aRequest, PCefCookie aCookie) override;
  bool CanSaveCookie(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                     const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse,
                     PCefCookie aCookie) override;
  // Nothing to release at this level; subclasses that hold a link to another object override it.
  void RemoveReferences() override {}

 protected:
  // Protected, so outside code can neither delete the object directly nor place it on the stack;
  // its lifetime follows the reference count.
  ~TCefCookieAccessFilterOwn() override = default;
};

// Hands both cookie checks to the browser component, whose answer is returned to the engine.
class TCustomCookieAccessFilter : public TCefCookieAccessFilterOwn {
 public:
  explicit TCustomCookieAccessFilter(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  bool CanSendCookie(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                     const Ref<ICefRequest>& aRequest, PCefCookie aCookie) override;
  bool CanSaveCookie(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                     const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse,
                     PCefCookie aCookie) override;
  // Cuts the link to the component. The destructor calls this as well, so clearing has to tolerate
  // being repeated.
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  // A virtual call in a destructor resolves to the version of the class being destroyed, here the
  // one above. FEvents is still usable, since members are destroyed after the destructor body.
  ~TCustomCookieAccessFilter() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

// The opposite direction of the Own class: it wraps a filter structure received as a raw pointer
// and calls its C functions. Objects are normally obtained through UnWrap.
class TCefCookieAccessFilterRef : public TCefBaseRefCountedRef, public ICefCookieAccessFilter {
 public:
  explicit TCefCookieAccessFilterRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefCookieAccessFilter> UnWrap(void* aData);
  bool CanSendCookie(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                     const Ref<ICefRequest>& aRequest, PCefCookie aCookie) override;
  bool CanSaveCookie(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                     const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse,
                     PCefCookie aCookie) override;
  // Holds no link to the browser component, so there is nothing to cut.
  void RemoveReferences() override {}

 protected:
  ~TCefCookieAccessFilterRef() override = default;

 private:
  // Typed view of the pointer held by the base class; it is used both to find the function and as
  // its self argument.
  cef_cookie_access_filter_t* S() const { return DataAs<cef_cookie_access_filter_t>(); }
};

// Base for request-context handlers implemented in the program. Both methods default to doing
// nothing, which means no handler of its own for a request and an unchanged disable flag.
class TCefRequestContextHandlerOwn : public TCefBaseRefCountedOwn, public ICefRequestContextHandler {
 public:
  TCefRequestContextHandlerOwn();
  void OnRequestContextInitialized(const Ref<ICefRequestContext>& aRequestContext) override;
  void GetResourceRequestHandler(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                 const Ref<ICefRequest>& aRequest, bool aIsNavigation, bool aIsDownload,
                                 const std::string& aRequestInitiator, bool& aDisableDefaultHandling,
                                 Ref<ICefResourceRequestHandler>& aResourceRequestHandler) override;
  void RemoveReferences() override {}

 protected:
  ~TCefRequestContextHandlerOwn() override = default;
};

// Forwards both calls to the browser component. The resource handler and the disable flag travel
// back through the reference parameters instead of a return value.
class TCustomRequestContextHandler : public TCefRequestContextHandlerOwn {
 public:
  explicit TCustomRequestContextHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  void OnRequestContextInitialized(const Ref<ICefRequestContext>& aRequestContext) override;
  void GetResourceRequestHandler(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                 const Ref<ICefRequest>& aRequest, bool aIsNavigation, bool aIsDownload,
                                 const std::string& aRequestInitiator, bool& aDisableDefaultHandling,
                                 Ref<ICefResourceRequestHandler>& aResourceRequestHandler) override;
  // Has to be repeatable as well, because an explicit call may be followed by the one in the
  // destructor.
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  ~TCustomRequestContextHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

// Lets program code call a request-context handler that exists only as an engine structure,
// translating between bool and int and between wrappers and raw pointers.
class TCefRequestContextHandlerRef : public TCefBaseRefCountedRef, public ICefRequestContextHandler {
 public:
  explicit TCefRequestContextHandlerRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefRequestContextHandler> UnWrap(void* aData);
  void OnRequestContextInitialized(const Ref<ICefRequestContext>& aRequestContext) override;
  void GetResourceRequestHandler(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                 const Ref<ICefRequest>& aRequest, bool aIsNavigation, bool aIsDownload,
                                 const std::string& aRequestInitiator, bool& aDisableDefaultHandling,
                                 Ref<ICefResourceRequestHandler>& aResourceRequestHandler) override;
  void RemoveReferences() override {}

 protected:
  ~TCefRequestContextHandlerRef() override = default;

 private:
  cef_request_context_handler_t* S() const { return DataAs<cef_request_context_handler_t>(); }
};

}  // namespace tmx
