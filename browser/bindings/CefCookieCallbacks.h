// Program objects of the cookie store's asynchronous answers: the number of
// deleted cookies, whether a cookie was set, and the visitor the engine calls
// once per cookie. Each comes as the Own class, the Fast form with a closure
// and the browser component's form (set-cookie and visitor carry the
// caller's request identifier back).
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefChromiumEventsLink.h"

namespace tmx {

class TCefDeleteCookiesCallbackOwn : public TCefBaseRefCountedOwn, public ICefDeleteCookiesCallback {
 public:
  TCefDeleteCookiesCallbackOwn();

 protected:
  ~TCefDeleteCookiesCallbackOwn() override = default;
};

class TCefFastDeleteCookiesCallback : public TCefDeleteCookiesCallbackOwn {
 public:
  explicit TCefFastDeleteCookiesCallback(TCefDeleteCookiesCallbackProc aCallback)
      : FCallback(std::move(aCallback)) {}
  void OnComplete(int aNumDeleted) override;

 protected:
  ~TCefFastDeleteCookiesCallback() override = default;

 private:
  TCefDeleteCookiesCallbackProc FCallback;
};

class TCefCustomDeleteCookiesCallback : public TCefDeleteCookiesCallbackOwn {
 public:
  explicit TCefCustomDeleteCookiesCallback(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  void OnComplete(int aNumDeleted) override;

 protected:
  ~TCefCustomDeleteCookiesCallback() override = default;

 private:
  TChromiumEventsLink FEvents;
};

class TCefSetCookieCallbackOwn : public TCefBaseRefCountedOwn, public ICefSetCookieCallback {
 public:
  TCefSetCookieCallbackOwn();

 protected:
  ~TCefSetCookieCallbackOwn() override = default;
};

class TCefFastSetCookieCallback : public TCefSetCookieCallbackOwn {
 public:
  explicit TCefFastSetCookieCallback(TCefSetCookieCallbackProc aCallback) : FCallback(std::move(aCallback)) {}
  void OnComplete(bool aSuccess) override;

 protected:
  ~TCefFastSetCookieCallback() override = default;

 private:
  TCefSetCookieCallbackProc FCallback;
};

class TCefCustomSetCookieCallback : public TCefSetCookieCallbackOwn {
 public:
  TCefCustomSetCookieCallback(IChromiumEvents* aEvents, int aID) : FEvents(aEvents), FID(aID) {}
  void OnComplete(bool aSuccess) override;

 protected:
  ~TCefCustomSetCookieCallback() override = default;

 private:
  TChromiumEventsLink FEvents;
  int FID;
};

class TCefCookieVisitorOwn : public TCefBaseRefCountedOwn, public ICefCookieVisitor {
 public:
  TCefCookieVisitorOwn();
  // Goes on to the next cookie and deletes none.
  bool visit(const std::string& aName, const std::string& aValue, const std::string& aDomain,
             const std::string& aPath, bool aSecure, bool aHttponly, bool aHasExpires, TDateTime aCreation,
             TDateTime aLastAccess, TDateTime aExpires, int aCount, int aTotal, TCefCookieSameSite aSameSite,
             int aPriority, bool& aDeleteCookie) override;

 protected:
  ~TCefCookieVisitorOwn() override = default;
};

class TCefFastCookieVisitor : public TCefCookieVisitorOwn {
 public:
  explicit TCefFastCookieVisitor(TCefCookieVisitorProc aVisitor) : FVisitor(std::move(aVisitor)) {}
  bool visit(const std::string& aName, const std::string& aValue, const std::string& aDomain,
             const std::string& aPath, bool aSecure, bool aHttponly, bool aHasExpires, TDateTime aCreation,
             TDateTime aLastAccess, TDateTime aExpires, int aCount, int aTotal, TCefCookieSameSite aSameSite,
             int aPriority, bool& aDeleteCookie) override;

 protected:
  ~TCefFastCookieVisitor() override = default;

 private:
  TCefCookieVisitorProc FVisitor;
};

// Reports each cookie to the browser component and, when the engine lets the
// visitor go, the end of the visit (also when no cookie was visited).
class TCefCustomCookieVisitor : public TCefCookieVisitorOwn {
 public:
  TCefCustomCookieVisitor(IChromiumEvents* aEvents, int aID) : FEvents(aEvents), FID(aID) {}
  bool visit(const std::string& aName, const std::string& aValue, const std::string& aDomain,
             const std::string& aPath, bool aSecure, bool aHttponly, bool aHasExpires, TDateTime aCreation,
             TDateTime aLastAccess, TDateTime aExpires, int aCount, int aTotal, TCefCookieSameSite aSameSite,
             int aPriority, bool& aDeleteCookie) override;

 protected:
  ~TCefCustomCookieVisitor() override;

 private:
  TChromiumEventsLink FEvents;
  int FID;
};

// The engine's callbacks of these kinds.
void CEF_CALLBACK cef_delete_cookie_callback_on_complete(cef_delete_cookies_callback_t* self,
                                                         int num_deleted);
void CEF_CALLBACK cef_set_cookie_callback_on_complete(cef_set_cookie_callback_t* self, int success);
int CEF_CALLBACK cef_cookie_visitor_visit(cef_cookie_visitor_t* self, const cef_cookie_t* cookie, int count,
                                          int total, int* deleteCookie);

}  // namespace tmx
