/*
 * Forwards cookie operations to an engine cookie manager through the function pointers in its C
 * struct. Global gets the manager from the engine and wraps it; the other methods call the
 * matching pointer with the manager as first argument, string views for the texts and the raw
 * struct behind the callback object. Each Proc form puts its closure into a Fast callback object
 * and goes through the plain form. The bool results only say whether the engine took the request;
 * the outcome arrives later through the callback.
 */
#include "browser/bindings/CefCookieManager.h"

#include "browser/bindings/CefCompletionCallback.h"
#include "browser/bindings/CefCookieCallbacks.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefLibFunctions.h"

namespace tmx {

Ref<ICefCookieManager> TCefCookieManagerRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefCookieManagerRef, ICefCookieManager>(aData);
}

Ref<ICefCookieManager> TCefCookieManagerRef::Global(const Ref<ICefCompletionCallback>& aCallback) {
  // Tested before the engine function is touched. On this path aCallback is not handed over, so it
  // gets no completion call.
  if (!CefLibLoaded()) return nullptr;
  // The struct pointer is cast to the type that belongs to the callback's interface. The compiler
  // cannot check this pairing, so interface and struct type have to be changed together.
  return UnWrap(
      cef_cookie_manager_get_global_manager(static_cast<cef_completion_callback_t*>(CefGetData(aCallback))));
}

Ref<ICefCookieManager> TCefCookieManagerRef::GlobalProc(const TCefCompletionCallbackProc& aCallback) {
  return Global(MakeRef<TCefFastCompletionCallback>(aCallback));
}

bool TCefCookieManagerRef::VisitAllCookies(const Ref<ICefCookieVisitor>& aVisitor) {
  // The manager appears twice, as the holder of the function pointer and as the self argument that
  // C functions need.
  return Manager()->visit_all_cookies(Manager(), static_cast<cef_cookie_visitor_t*>(CefGetData(aVisitor))) !=
         0;
}

bool TCefCookieManagerRef::VisitAllCookiesProc(const TCefCookieVisitorProc& aVisitor) {
  // The visitor is held here for the length of the call.
  const Ref<ICefCookieVisitor> visitor = MakeRef<TCefFastCookieVisitor>(aVisitor);
  return VisitAllCookies(visitor);
}

bool TCefCookieManagerRef::VisitUrlCookies(const std::string& aUrl, bool aIncludeHttpOnly,
                                           const Ref<ICefCookieVisitor>& aVisitor) {
  // A named local, so that the converted text lasts until the engine call has returned.
  const CefStringView url(aUrl);
  return Manager()->visit_url_cookies(Manager(), url, aIncludeHttpOnly ? 1 : 0,
                                      static_cast<cef_cookie_visitor_t*>(CefGetData(aVisitor))) != 0;
}

bool TCefCookieManagerRef::VisitUrlCookiesProc(const std::string& aUrl, bool aIncludeHttpOnly,
                                               const TCefCookieVisitorProc& aVisitor) {
  const Ref<ICefCookieVisitor> visitor = MakeRef<TCefFastCookieVisitor>(aVisitor);
  return VisitUrlCookies(aUrl, aIncludeHttpOnly, visitor);
}

bool TCefCookieManagerRef::SetCookie(const std::string& aUrl, const std::string& aName,
                                     const std::string& aValue, const std::string& aDomain,
                                     const std::string& aPath, bool aSecure, bool aHttponly, bool aHasExpires,
                                     TDateTime aCreation, TDateTime aLastAccess, TDateTime aExpires,
                                     TCefCookieSameSite aSameSite, int aPriority,
                                     const Ref<ICefSetCookieCallback>& aCallback) {
  // All five views must stay alive until set_cookie returns, because the cookie below only borrows
  // their text.
  const CefStringView url(aUrl);
  const CefStringView name(aName);
  const CefStringView value(aValue);
  const CefStringView domain(aDomain);
  const CefStringView path(aPath);
  // The braces give each field a defined value before the ones below are filled in.
  TCefCookie cookie{};
  // This copies the string struct, not the characters: cookie.name points to the same text as the
  // view. The cookie therefore owns none of its strings, and freeing them through it would release
  // the views' text.
  cookie.name = *name.get();
  cookie.value = *value.get();
  cookie.domain = *domain.get();
  cookie.path = *path.get();
  cookie.secure = aSecure ? 1 : 0;
  cookie.httponly = aHttponly ? 1 : 0;
  // Creation and last access are converted whatever was given; only the expiry depends on a flag.
  cookie.creation = DateTimeToCefBaseTime(aCreation);
  cookie.last_access = DateTimeToCefBaseTime(aLastAccess);
  cookie.has_expires = aHasExpires ? 1 : 0;
  // A cookie without an expiry carries none, whatever time was given.
  cookie.expires = aHasExpires ? DateTimeToCefBaseTime(aExpires) : TCefBaseTime{};
  cookie.same_site = aSameSite;
  // The number is the engine's own enum value, the reverse of the cast in
  // cef_cookie_visitor_visit, so a priority received by a visitor can be passed back here as it
  // is.
  cookie.priority = static_cast<cef_cookie_priority_t>(aPriority);
  // The cookie is a local variable, so its address is good only for the length of this call.
  return Manager()->set_cookie(Manager(), url, &cookie,
                               static_cast<cef_set_cookie_callback_t*>(CefGetData(aCallback))) != 0;
}

bool TCefCookieManagerRef::SetCookieProc(const std::string& aUrl, const std::string& aName,
                                         const std::string& aValue, const std::string& aDomain,
                                         const std::string& aPath, bool aSecure, bool aHttponly,
                                         bool aHasExpires, TDateTime aCreation, TDateTime aLastAccess,
                                         TDateTime aExpires, TCefCookieSameSite aSameSite, int aPriority,
                                         const TCefSetCookieCallbackProc& aCallback) {
  // The callback object is a temporary that lives until SetCookie has returned; after that only
  // references taken elsewhere keep it alive.
  return SetCookie(aUrl, aName, aValue, aDomain, aPath, aSecure, aHttponly, aHasExpires, aCreation,
                   aLastAccess, aExpires, aSameSite, aPriority,
                   MakeRef<TCefFastSetCookieCallback>(aCallback));
}

bool TCefCookieManagerRef::DeleteCookies(const std::string& aUrl, const std::string& aCookieName,
                                         const Ref<ICefDeleteCookiesCallback>& aCallback) {
  const CefStringView url(aUrl);
  const CefStringView name(aCookieName);
  // Empty strings are not held back here, and they widen the deletion: an empty name takes in all
  // cookies of the URL's host, an empty URL those of all hosts.
  return Manager()->delete_cookies(Manager(), url, name,
                                   static_cast<cef_delete_cookies_callback_t*>(CefGetData(aCallback))) != 0;
}

bool TCefCookieManagerRef::DeleteCookiesProc(const std::string& aUrl, const std::string& aCookieName,
                                             const TCefDeleteCookiesCallbackProc& aCallback) {
  return DeleteCookies(aUrl, aCookieName, MakeRef<TCefFastDeleteCookiesCallback>(aCallback));
}

bool TCefCookieManagerRef::FlushStore(const Ref<ICefCompletionCallback>& aCallback) {
  // True means the flush was accepted, not that the data is on disk; aCallback reports the
  // completion.
  return Manager()->flush_store(Manager(), static_cast<cef_completion_callback_t*>(CefGetData(aCallback))) !=
         0;
}

bool TCefCookieManagerRef::FlushStoreProc(const TCefCompletionCallbackProc& aCallback) {
  return FlushStore(MakeRef<TCefFastCompletionCallback>(aCallback));
}

}  // namespace tmx
