/*
 * Wraps CEF's request context, the C struct behind cookies, preferences, extensions and
 * connections, in a counted C++ interface. The static functions obtain a context from the CEF
 * library, and return null if the library is not loaded. The instance methods then call through
 * the struct's own function table, converting strings, flags and interface references on the way
 * in and results on the way out. They do not repeat the library check, since an instance comes
 * from a context that already exists.
 */
#include "browser/bindings/CefRequestContext.h"

#include "browser/bindings/CefCompletionCallback.h"
#include "browser/bindings/CefCookieAccessFilter.h"
#include "browser/bindings/CefCookieManager.h"
#include "browser/bindings/CefExtension.h"
#include "browser/bindings/CefMediaRouter.h"
#include "browser/bindings/CefPassThroughRef.h"
#include "browser/bindings/CefStringList.h"
#include "browser/bindings/CefValueRef.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/classes/Classes.h"

namespace tmx {

Ref<ICefRequestContext> TCefRequestContextRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefRequestContextRef, ICefRequestContext>(aData);
}

// The library check comes first because the cef_ functions can be called only once the library is
// loaded. The other factory functions follow the same order.
Ref<ICefRequestContext> TCefRequestContextRef::Global() {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_request_context_get_global_context());
}

// The settings pointer is handed straight to CEF, so the structure and the string buffers it
// refers to must stay valid until this call returns.
Ref<ICefRequestContext> TCefRequestContextRef::New(const TCefRequestContextSettings* aSettings,
                                                   const Ref<ICefRequestContextHandler>& aHandler) {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_request_context_create_context(
      aSettings, static_cast<struct _cef_request_context_handler_t*>(CefGetData(aHandler))));
}

// Builds the settings structure from plain values and passes it to the overload above, which does
// the library check and the creation.
Ref<ICefRequestContext> TCefRequestContextRef::New(const std::string& aCache,
                                                   const std::string& aAcceptLanguageList,
                                                   const std::string& aCookieableSchemesList,
                                                   bool aCookieableSchemesExcludeDefaults,
                                                   bool aPersistSessionCookies, bool aPersistUserPreferences,
                                                   const Ref<ICefRequestContextHandler>& aHandler) {
  // The settings take plain copies of these string structs, which still point at the buffers
  // behind the views. The views must therefore stay in scope until New has returned; building one
  // as a temporary inside an assignment below would leave a dangling pointer.
  const CefStringView cache(aCache);
  const CefStringView languages(aAcceptLanguageList);
  const CefStringView schemes(aCookieableSchemesList);
  // The braces zero the whole structure, so any field not set below reaches CEF as 0 or an empty
  // string. CEF uses the size field to tell which layout of the structure the caller was built
  // with.
  TCefRequestContextSettings settings{};
  settings.size = sizeof settings;
  settings.cache_path = *cache.get();
  settings.persist_session_cookies = aPersistSessionCookies ? 1 : 0;
  settings.persist_user_preferences = aPersistUserPreferences ? 1 : 0;
  settings.accept_language_list = *languages.get();
  settings.cookieable_schemes_list = *schemes.get();
  settings.cookieable_schemes_exclude_defaults = aCookieableSchemesExcludeDefaults ? 1 : 0;
  return New(&settings, aHandler);
}

// Gives a new context that shares its storage with aOther but has its own handler. IsSharingWith
// can confirm the relation, whereas IsSame compares for the very same context.
Ref<ICefRequestContext> TCefRequestContextRef::Shared(const Ref<ICefRequestContext>& aOther,
                                                      const Ref<ICefRequestContextHandler>& aHandler) {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(
      cef_create_context_shared(static_cast<cef_request_context_t*>(CefGetData(aOther)),
                                static_cast<struct _cef_request_context_handler_t*>(CefGetData(aHandler))));
}

bool TCefRequestContextRef::IsSame(const Ref<ICefRequestContext>& aOther) {
  // The struct appears twice because a C function table has no implicit this: it supplies the
  // function pointer and is also passed as the first argument. CEF answers with an int, which the
  // comparison with 0 turns into a bool.
  return Context()->is_same(Context(), static_cast<cef_request_context_t*>(CefGetData(aOther))) != 0;
}

bool TCefRequestContextRef::IsSharingWith(const Ref<ICefRequestContext>& aOther) {
  return Context()->is_sharing_with(Context(), static_cast<cef_request_context_t*>(CefGetData(aOther))) != 0;
}

bool TCefRequestContextRef::IsGlobal() {
  return Context()->is_global(Context()) != 0;
}

Ref<ICefRequestContextHandler> TCefRequestContextRef::GetHandler() {
  return TCefRequestContextHandlerRef::UnWrap(Context()->get_handler(Context()));
}

std::string TCefRequestContextRef::GetCachePath() {
  // CEF returns a separately allocated string that the caller has to free, so the result goes
  // through the helper that frees it after reading. SetPreference uses a different helper because
  // its string struct lives on the stack.
  return CefStringFreeAndGet(Context()->get_cache_path(Context()));
}

Ref<ICefCookieManager> TCefRequestContextRef::GetCookieManager(const Ref<ICefCompletionCallback>& aCallback) {
  return TCefCookieManagerRef::UnWrap(Context()->get_cookie_manager(
      Context(), static_cast<cef_completion_callback_t*>(CefGetData(aCallback))));
}

// Wraps the function in a completion callback object. The temporary Ref keeps that object alive
// for the length of the call to GetCookieManager.
Ref<ICefCookieManager> TCefRequestContextRef::GetCookieManagerProc(const std::function<void()>& aCallback) {
  return GetCookieManager(MakeRef<TCefFastCompletionCallback>(aCallback));
}

bool TCefRequestContextRef::RegisterSchemeHandlerFactory(const std::string& aSchemeName,
                                                         const std::string& aDomainName,
                                                         const Ref<ICefSchemeHandlerFactory>& aFactory) {
  // The converted strings are held in named locals so that their buffers last through the call to
  // CEF. The same pattern is used for the string arguments in the methods below.
  const CefStringView scheme(aSchemeName);
  const CefStringView domain(aDomainName);
  return Context()->register_scheme_handler_factory(
             Context(), scheme, domain,
             static_cast<struct _cef_scheme_handler_factory_t*>(CefGetData(aFactory))) != 0;
}

bool TCefRequestContextRef::ClearSchemeHandlerFactories() {
  return Context()->clear_scheme_handler_factories(Context()) != 0;
}

bool TCefRequestContextRef::HasPreference(const std::string& aName) {
  const CefStringView name(aName);
  return Context()->has_preference(Context(), name) != 0;
}

Ref<ICefValue> TCefRequestContextRef::GetPreference(const std::string& aName) {
  const CefStringView name(aName);
  return TCefValueRef::UnWrap(Context()->get_preference(Context(), name));
}

Ref<ICefDictionaryValue> TCefRequestContextRef::GetAllPreferences(bool aIncludeDefaults) {
  return TCefDictionaryValueRef::UnWrap(Context()->get_all_preferences(Context(), aIncludeDefaults ? 1 : 0));
}

bool TCefRequestContextRef::CanSetPreference(const std::string& aName) {
  const CefStringView name(aName);
  return Context()->can_set_preference(Context(), name) != 0;
}

// Returns whether CEF accepted the value, with its explanation in aError. Old text in aError is
// cleared at the start, and the text is overwritten on success as well as on failure, so callers
// should judge by the return value.
bool TCefRequestContextRef::SetPreference(const std::string& aName, const Ref<ICefValue>& aValue,
                                          std::string& aError) {
  aError.clear();
  const CefStringView name(aName);
  // Starting from a zeroed struct means that if CEF writes no message, the conversion below reads
  // an empty string rather than stack garbage.
  TCefStringUtf16 error{};
  const bool result =
      Context()->set_preference(Context(), name, static_cast<cef_value_t*>(CefGetData(aValue)), &error) != 0;
  // This must follow the call that fills error. The helper reads the text and also clears the
  // struct, whose buffer was allocated by CEF and would otherwise leak.
  aError = CefStringClearAndGet(&error);
  return result;
}

// Returns once the request is handed over; CEF reports completion through aCallback. The next two
// methods work the same way.
void TCefRequestContextRef::ClearCertificateExceptions(const Ref<ICefCompletionCallback>& aCallback) {
  Context()->clear_certificate_exceptions(Context(),
                                          static_cast<cef_completion_callback_t*>(CefGetData(aCallback)));
}

void TCefRequestContextRef::ClearHttpAuthCredentials(const Ref<ICefCompletionCallback>& aCallback) {
  Context()->clear_http_auth_credentials(Context(),
                                         static_cast<cef_completion_callback_t*>(CefGetData(aCallback)));
}

void TCefRequestContextRef::CloseAllConnections(const Ref<ICefCompletionCallback>& aCallback) {
  Context()->close_all_connections(Context(), static_cast<cef_completion_callback_t*>(CefGetData(aCallback)));
}

// The resolved addresses arrive through aCallback, not as a result of this method.
void TCefRequestContextRef::ResolveHost(const std::string& aOrigin,
                                        const Ref<ICefResolveCallback>& aCallback) {
  const CefStringView origin(aOrigin);
  Context()->resolve_host(Context(), origin,
                          static_cast<struct _cef_resolve_callback_t*>(CefGetData(aCallback)));
}

// Returns no result. Success or failure is reported to aHandler, so the extension cannot be
// assumed to be loaded when this method returns.
void TCefRequestContextRef::LoadExtension(const std::string& aRootDirectory,
                                          const Ref<ICefDictionaryValue>& aManifest,
                                          const Ref<ICefExtensionHandler>& aHandler) {
  const CefStringView root(aRootDirectory);
  Context()->load_extension(Context(), root, static_cast<cef_dictionary_value_t*>(CefGetData(aManifest)),
                            static_cast<struct _cef_extension_handler_t*>(CefGetData(aHandler)));
}

// Asks whether this very context loaded the extension, while HasExtension is also true when the
// context merely has access to it, for example through sharing.
bool TCefRequestContextRef::DidLoadExtension(const std::string& aExtensionId) {
  const CefStringView id(aExtensionId);
  return Context()->did_load_extension(Context(), id) != 0;
}

bool TCefRequestContextRef::HasExtension(const std::string& aExtensionId) {
  const CefStringView id(aExtensionId);
  return Context()->has_extension(Context(), id) != 0;
}

// Collects the identifiers in a temporary CEF string list and copies them to the caller's list
// only on success. If CEF returns 0, aExtensionIds is left untouched, so the caller must check the
// result before reading it.
bool TCefRequestContextRef::GetExtensions(TStringList* aExtensionIds) {
  const Ref<ICefStringList> ids = MakeRef<TCefStringListOwn>();
  if (Context()->get_extensions(Context(), ids->GetHandle()) == 0) return false;
  ids->CopyToStrings(aExtensionIds);
  return true;
}

Ref<ICefExtension> TCefRequestContextRef::GetExtension(const std::string& aExtensionId) {
  const CefStringView id(aExtensionId);
  return TCefExtensionRef::UnWrap(Context()->get_extension(Context(), id));
}

// The media router comes back at once, while aCallback is the signal that it has finished
// initializing.
Ref<ICefMediaRouter> TCefRequestContextRef::GetMediaRouter(const Ref<ICefCompletionCallback>& aCallback) {
  return TCefMediaRouterRef::UnWrap(
      Context()->get_media_router(Context(), static_cast<cef_completion_callback_t*>(CefGetData(aCallback))));
}

}  // namespace tmx
