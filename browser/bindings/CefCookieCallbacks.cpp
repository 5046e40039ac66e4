/*
 * Carries the engine's cookie answers from C function pointers to program objects. Each Own
 * constructor stores a free function in its engine struct. When the engine calls it, that function
 * looks up the object that owns the struct, turns C ints, strings and times into program types and
 * calls the object's virtual method. The Fast classes hand the answer to their closure, the Custom
 * classes to the browser component through FEvents. The visitor also sends data back: whether to
 * go on, and whether to delete the cookie just seen.
 */
#include "browser/bindings/CefCookieCallbacks.h"

namespace tmx {

void CEF_CALLBACK cef_delete_cookie_callback_on_complete(cef_delete_cookies_callback_t* self,
                                                         int num_deleted) {
  GuardEngineCallback("cef_delete_cookie_callback_on_complete", [&] {
    // When no owner is found for the struct, the count is dropped and nothing is called.
    if (auto* callback = CefOwnerAs<TCefDeleteCookiesCallbackOwn>(self)) callback->OnComplete(num_deleted);
  });
}

void CEF_CALLBACK cef_set_cookie_callback_on_complete(cef_set_cookie_callback_t* self, int success) {
  GuardEngineCallback("cef_set_cookie_callback_on_complete", [&] {
    // Any nonzero value, 1 or -1 alike, counts as success.
    if (auto* callback = CefOwnerAs<TCefSetCookieCallbackOwn>(self)) callback->OnComplete(success != 0);
  });
}

int CEF_CALLBACK cef_cookie_visitor_visit(cef_cookie_visitor_t* self, const cef_cookie_t* cookie, int count,
                                          int total, int* deleteCookie) {
  // The delete flag goes back as 0 or 1 in every case; 0 when no visit ran.
  bool deleteIt = false;
  // The 1 given to the guard is the same answer as for a missing visitor or cookie: go on with the
  // next one.
  const int result = GuardEngineCallback("cef_cookie_visitor_visit", 1, [&] {
    auto* visitor = CefOwnerAs<TCefCookieVisitorOwn>(self);
    if (visitor == nullptr || cookie == nullptr) return 1;
    // The expiry is read only when the cookie has one. Otherwise the visitor gets 0, so it must
    // look at aHasExpires before it uses the time.
    const TDateTime expires = cookie->has_expires != 0 ? CefBaseTimeToDateTime(cookie->expires) : 0;
    return CefAnswer(visitor->visit(
        CefString(&cookie->name), CefString(&cookie->value), CefString(&cookie->domain),
        CefString(&cookie->path), cookie->secure != 0, cookie->httponly != 0, cookie->has_expires != 0,
        CefBaseTimeToDateTime(cookie->creation), CefBaseTimeToDateTime(cookie->last_access), expires, count,
        total, cookie->same_site, static_cast<int>(cookie->priority), deleteIt));
  });
  // Written after the guard, from a variable outside the lambda, so the engine gets a defined flag
  // on the early return too.
  if (deleteCookie != nullptr) *deleteCookie = CefAnswer(deleteIt);
  return result;
}

// ---- Delete cookies

TCefDeleteCookiesCallbackOwn::TCefDeleteCookiesCallbackOwn()
    : TCefBaseRefCountedOwn(sizeof(cef_delete_cookies_callback_t)) {
  // The slot has to be filled before the struct reaches the engine, so it is done during
  // construction.
  DataAs<cef_delete_cookies_callback_t>()->on_complete = cef_delete_cookie_callback_on_complete;
}

void TCefFastDeleteCookiesCallback::OnComplete(int aNumDeleted) {
  // An empty closure is allowed; the count is then dropped.
  if (FCallback) FCallback(aNumDeleted);
}

void TCefCustomDeleteCookiesCallback::OnComplete(int aNumDeleted) {
  FEvents.Report("TCefCustomDeleteCookiesCallback.OnComplete", true,
                 [&](IChromiumEvents& aEvents) { aEvents.doCookiesDeleted(aNumDeleted); });
}

// ---- Set cookie

TCefSetCookieCallbackOwn::TCefSetCookieCallbackOwn()
    : TCefBaseRefCountedOwn(sizeof(cef_set_cookie_callback_t)) {
  DataAs<cef_set_cookie_callback_t>()->on_complete = cef_set_cookie_callback_on_complete;
}

void TCefFastSetCookieCallback::OnComplete(bool aSuccess) {
  if (FCallback) FCallback(aSuccess);
}

void TCefCustomSetCookieCallback::OnComplete(bool aSuccess) {
  // FID goes back with the answer so that the component can tell which of its requests this one
  // belongs to.
  FEvents.Report("TCefCustomSetCookieCallback.OnComplete", true,
                 [&](IChromiumEvents& aEvents) { aEvents.doOnCookieSet(aSuccess, FID); });
}

// ---- Cookie visitor

TCefCookieVisitorOwn::TCefCookieVisitorOwn() : TCefBaseRefCountedOwn(sizeof(cef_cookie_visitor_t)) {
  DataAs<cef_cookie_visitor_t>()->visit = cef_cookie_visitor_visit;
}

bool TCefCookieVisitorOwn::visit(const std::string&, const std::string&, const std::string&,
                                 const std::string&, bool, bool, bool, TDateTime, TDateTime, TDateTime, int,
                                 int, TCefCookieSameSite, int, bool& aDeleteCookie) {
  // The flag is an output, so it is written here whatever the caller's variable held before.
  aDeleteCookie = false;
  return true;
}

bool TCefFastCookieVisitor::visit(const std::string& aName, const std::string& aValue,
                                  const std::string& aDomain, const std::string& aPath, bool aSecure,
                                  bool aHttponly, bool aHasExpires, TDateTime aCreation,
                                  TDateTime aLastAccess, TDateTime aExpires, int aCount, int aTotal,
                                  TCefCookieSameSite aSameSite, int aPriority, bool& aDeleteCookie) {
  // The closure's result decides whether the visit goes on, and it sets aDeleteCookie itself
  // through the reference.
  return FVisitor(aName, aValue, aDomain, aPath, aSecure, aHttponly, aHasExpires, aCreation, aLastAccess,
                  aExpires, aCount, aTotal, aSameSite, aPriority, aDeleteCookie);
}

bool TCefCustomCookieVisitor::visit(const std::string& aName, const std::string& aValue,
                                    const std::string& aDomain, const std::string& aPath, bool aSecure,
                                    bool aHttponly, bool aHasExpires, TDateTime aCreation,
                                    TDateTime aLastAccess, TDateTime aExpires, int aCount, int aTotal,
                                    TCefCookieSameSite aSameSite, int aPriority, bool& aDeleteCookie) {
  // These start values are the answer when the component's entry does not run: go on, and keep the
  // cookie.
  bool result = true;
  bool deleteIt = false;
  FEvents.Report("TCefCustomCookieVisitor.visit", false, [&](IChromiumEvents& aEvents) {
    // FID is not part of what the engine sent; it is slipped in between aTotal and aSameSite.
    result = aEvents.doOnCookiesVisited(aName, aValue, aDomain, aPath, aSecure, aHttponly, aHasExpires,
                                        aCreation, aLastAccess, aExpires, aCount, aTotal, FID, aSameSite,
                                        aPriority, deleteIt);
  });
  aDeleteCookie = deleteIt;
  return result;
}

// The visitor has no separate end callback, so its destruction serves as one. Whoever keeps a
// further reference to the visitor delays this event.
TCefCustomCookieVisitor::~TCefCustomCookieVisitor() {
  // The engine's last release ends here: nothing may leave the destructor.
  GuardEngineCallback("TCefCustomCookieVisitor.Destroy", [&] {
    // FEvents and FID can still be used here, because members are destroyed only after the
    // destructor's body has run.
    FEvents.Report("TCefCustomCookieVisitor.Destroy", true,
                   [&](IChromiumEvents& aEvents) { aEvents.doOnCookieVisitorDestroyed(FID); });
  });
}

}  // namespace tmx
