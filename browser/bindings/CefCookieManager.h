// Wrapper of an engine cookie manager: visiting, setting and deleting
// cookies and flushing the store, with program objects or closures for the
// answers.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefHandlerInterfaces.h"

namespace tmx {

// What the program sees of a cookie manager, kept apart from the engine's struct. Each operation
// comes as a pair: one form takes a callback object, the one ending in Proc takes a closure and
// leads to the same engine call. The virtual base keeps a single ICefBaseRefCounted in a class
// that reaches it by more than one path.
class ICefCookieManager : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("CC1749E6-9AD3-4283-8430-AF6CBF3E8785");
  // The result tells whether the visit was accepted, not what it found. Cookies reach aVisitor one
  // call at a time, and when there are none it is not called at all.
  virtual bool VisitAllCookies(const Ref<ICefCookieVisitor>& aVisitor) = 0;
  virtual bool VisitAllCookiesProc(const TCefCookieVisitorProc& aVisitor) = 0;
  // With aIncludeHttpOnly false, cookies marked HTTP-only are left out of the visit.
  virtual bool VisitUrlCookies(const std::string& aUrl, bool aIncludeHttpOnly,
                               const Ref<ICefCookieVisitor>& aVisitor) = 0;
  virtual bool VisitUrlCookiesProc(const std::string& aUrl, bool aIncludeHttpOnly,
                                   const TCefCookieVisitorProc& aVisitor) = 0;
  // aExpires counts only with aHasExpires true; with false the engine gets an empty time even if a
  // date was given. True as result means the request was accepted, and whether the cookie was set
  // comes through aCallback.
  virtual bool SetCookie(const std::string& aUrl, const std::string& aName, const std::string& aValue,
                         const std::string& aDomain, const std::string& aPath, bool aSecure, bool aHttponly,
                         bool aHasExpires, TDateTime aCreation, TDateTime aLastAccess, TDateTime aExpires,
                         TCefCookieSameSite aSameSite, int aPriority,
                         const Ref<ICefSetCookieCallback>& aCallback) = 0;
  // An empty closure is accepted; the cookie is set and the answer dropped.
  virtual bool SetCookieProc(const std::string& aUrl, const std::string& aName, const std::string& aValue,
                             const std::string& aDomain, const std::string& aPath, bool aSecure,
                             bool aHttponly, bool aHasExpires, TDateTime aCreation, TDateTime aLastAccess,
                             TDateTime aExpires, TCefCookieSameSite aSameSite, int aPriority,
                             const TCefSetCookieCallbackProc& aCallback) = 0;
  // The number of deleted cookies is not returned but given to aCallback.
  virtual bool DeleteCookies(const std::string& aUrl, const std::string& aCookieName,
                             const Ref<ICefDeleteCookiesCallback>& aCallback) = 0;
  virtual bool DeleteCookiesProc(const std::string& aUrl, const std::string& aCookieName,
                                 const TCefDeleteCookiesCallbackProc& aCallback) = 0;
  virtual bool FlushStore(const Ref<ICefCompletionCallback>& aCallback) = 0;
  virtual bool FlushStoreProc(const TCefCompletionCallbackProc& aCallback) = 0;
};

// Implements the interface on top of an engine struct held by the base class. It adds no fields,
// so two wrappers of one engine manager act on the same cookies.
class TCefCookieManagerRef : public TCefBaseRefCountedRef, public ICefCookieManager {
 public:
  // Explicit, because nearly any object pointer converts to void* and could otherwise become a
  // wrapper by accident.
  explicit TCefCookieManagerRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefCookieManager> UnWrap(void* aData);
  // The global context's cookie manager; null when the library is not loaded.
  static Ref<ICefCookieManager> Global(const Ref<ICefCompletionCallback>& aCallback);
  // The closure is wrapped before the library test in Global, so with no library loaded the
  // wrapper is made, null is returned and the closure is not called.
  static Ref<ICefCookieManager> GlobalProc(const TCefCompletionCallbackProc& aCallback);

  bool VisitAllCookies(const Ref<ICefCookieVisitor>& aVisitor) override;
  bool VisitAllCookiesProc(const TCefCookieVisitorProc& aVisitor) override;
  bool VisitUrlCookies(const std::string& aUrl, bool aIncludeHttpOnly,
                       const Ref<ICefCookieVisitor>& aVisitor) override;
  bool VisitUrlCookiesProc(const std::string& aUrl, bool aIncludeHttpOnly,
                           const TCefCookieVisitorProc& aVisitor) override;
  bool SetCookie(const std::string& aUrl, const std::string& aName, const std::string& aValue,
                 const std::string& aDomain, const std::string& aPath, bool aSecure, bool aHttponly,
                 bool aHasExpires, TDateTime aCreation, TDateTime aLastAccess, TDateTime aExpires,
                 TCefCookieSameSite aSameSite, int aPriority,
                 const Ref<ICefSetCookieCallback>& aCallback) override;
  bool SetCookieProc(const std::string& aUrl, const std::string& aName, const std::string& aValue,
                     const std::string& aDomain, const std::string& aPath, bool aSecure, bool aHttponly,
                     bool aHasExpires, TDateTime aCreation, TDateTime aLastAccess, TDateTime aExpires,
                     TCefCookieSameSite aSameSite, int aPriority,
                     const TCefSetCookieCallbackProc& aCallback) override;
  bool DeleteCookies(const std::string& aUrl, const std::string& aCookieName,
                     const Ref<ICefDeleteCookiesCallback>& aCallback) override;
  bool DeleteCookiesProc(const std::string& aUrl, const std::string& aCookieName,
                         const TCefDeleteCookiesCallbackProc& aCallback) override;
  bool FlushStore(const Ref<ICefCompletionCallback>& aCallback) override;
  bool FlushStoreProc(const TCefCompletionCallbackProc& aCallback) override;

 protected:
  // Protected, so that outside code cannot delete the wrapper and its life ends through the
  // reference count.
  ~TCefCookieManagerRef() override = default;

 private:
  // Gives the base's pointer its struct type. This is right only if the constructor was given a
  // cef_cookie_manager_t.
  cef_cookie_manager_t* Manager() const { return DataAs<cef_cookie_manager_t>(); }
};

}  // namespace tmx
