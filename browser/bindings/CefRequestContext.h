// Wrapper of an engine request context: the global one, a new one with its
// own settings, or one that shares another's storage.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"

namespace tmx {

using TCefRequestContextSettings = cef_request_context_settings_t;

// Gives the program a typed wrapper over one engine request context. The static functions hand
// contexts out as the ICefRequestContext interface, so callers work through that and never name
// this class. The inherited base holds the raw pointer, and Context() gives it its C type again
// for calls into the engine.
class TCefRequestContextRef : public TCefBaseRefCountedRef, public ICefRequestContext {
 public:
  // Takes an untyped pointer, so the compiler cannot check it. Context() later reads it as a
  // cef_request_context_t, and it must point to one.
  explicit TCefRequestContextRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefRequestContext> UnWrap(void* aData);

  // Creators; null when the engine library is not loaded or refuses.
  static Ref<ICefRequestContext> Global();
  // Takes the settings as one ready-made structure; the longer overload takes them as separate
  // values.
  static Ref<ICefRequestContext> New(const TCefRequestContextSettings* aSettings,
                                     const Ref<ICefRequestContextHandler>& aHandler);
  // The three flags stand side by side and all have type bool, so swapped arguments still compile.
  // Check their order at the call: exclude defaults, session cookies, user preferences.
  static Ref<ICefRequestContext> New(const std::string& aCache, const std::string& aAcceptLanguageList,
                                     const std::string& aCookieableSchemesList,
                                     bool aCookieableSchemesExcludeDefaults, bool aPersistSessionCookies,
                                     bool aPersistUserPreferences,
                                     const Ref<ICefRequestContextHandler>& aHandler);
  // aOther is the context whose storage is shared.
  static Ref<ICefRequestContext> Shared(const Ref<ICefRequestContext>& aOther,
                                        const Ref<ICefRequestContextHandler>& aHandler);

  bool IsSame(const Ref<ICefRequestContext>& aOther) override;
  bool IsSharingWith(const Ref<ICefRequestContext>& aOther) override;
  bool IsGlobal() override;
  Ref<ICefRequestContextHandler> GetHandler() override;
  std::string GetCachePath() override;
  Ref<ICefCookieManager> GetCookieManager(const Ref<ICefCompletionCallback>& aCallback) override;
  // Differs from GetCookieManager in taking a plain function, so a caller needs no
  // ICefCompletionCallback object.
  Ref<ICefCookieManager> GetCookieManagerProc(const std::function<void()>& aCallback) override;
  bool RegisterSchemeHandlerFactory(const std::string& aSchemeName, const std::string& aDomainName,
                                    const Ref<ICefSchemeHandlerFactory>& aFactory) override;
  bool ClearSchemeHandlerFactories() override;
  bool HasPreference(const std::string& aName) override;
  Ref<ICefValue> GetPreference(const std::string& aName) override;
  Ref<ICefDictionaryValue> GetAllPreferences(bool aIncludeDefaults) override;
  bool CanSetPreference(const std::string& aName) override;
  // aError is an output beside the bool result, so the caller must supply a string.
  bool SetPreference(const std::string& aName, const Ref<ICefValue>& aValue, std::string& aError) override;
  void ClearCertificateExceptions(const Ref<ICefCompletionCallback>& aCallback) override;
  void ClearHttpAuthCredentials(const Ref<ICefCompletionCallback>& aCallback) override;
  void CloseAllConnections(const Ref<ICefCompletionCallback>& aCallback) override;
  void ResolveHost(const std::string& aOrigin, const Ref<ICefResolveCallback>& aCallback) override;
  void LoadExtension(const std::string& aRootDirectory, const Ref<ICefDictionaryValue>& aManifest,
                     const Ref<ICefExtensionHandler>& aHandler) override;
  bool DidLoadExtension(const std::string& aExtensionId) override;
  bool HasExtension(const std::string& aExtensionId) override;
  bool GetExtensions(TStringList* aExtensionIds) override;
  Ref<ICefExtension> GetExtension(const std::string& aExtensionId) override;
  Ref<ICefMediaRouter> GetMediaRouter(const Ref<ICefCompletionCallback>& aCallback) override;

 protected:
  // Protected, so outside code cannot delete a wrapper directly or put one on the stack.
  ~TCefRequestContextRef() override = default;

 private:
  cef_request_context_t* Context() const { return DataAs<cef_request_context_t>(); }
};

}  // namespace tmx
