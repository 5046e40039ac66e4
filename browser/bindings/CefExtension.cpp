/*
 * Connects browser extensions with the application in both directions. Calls to an extension go
 * through TCefExtensionRef, which asks the engine's structure and reads popup, icon and page
 * entries out of the manifest. Calls from the engine arrive at the C functions in the table that
 * TCefExtensionHandlerOwn fills; they wrap the arguments, find the C++ handler behind the
 * structure and turn its answer back into C values. TCustomExtensionHandler passes these calls on
 * to IChromiumEvents through FEvents, with a preset answer for the case that no event code gives
 * one.
 */
#include "browser/bindings/CefExtension.h"

#include "browser/bindings/CefClientHandler.h"
#include "browser/bindings/CefHandlerSupport.h"
#include "browser/bindings/CefJson.h"
#include "browser/bindings/CefRequestContext.h"
#include "browser/bindings/CefValueRef.h"
#include "browser/host/CefBindingHelpers.h"

namespace tmx {

// ---- TCefExtensionRef

Ref<ICefExtension> TCefExtensionRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefExtensionRef, ICefExtension>(aData);
}

std::string TCefExtensionRef::GetIdentifier() {
  // The engine returns a string that the caller has to free, so it is copied and released in one
  // step. As everywhere in this C interface, the structure is passed again as the first argument
  // of its own function.
  return CefStringFreeAndGet(Extension()->get_identifier(Extension()));
}

std::string TCefExtensionRef::GetPath() {
  return CefStringFreeAndGet(Extension()->get_path(Extension()));
}

Ref<ICefDictionaryValue> TCefExtensionRef::GetManifest() {
  // The manifest is fetched from the engine on each call; nothing is cached here, so code that
  // reads several entries does better to keep the dictionary, as GetIcon does.
  return TCefDictionaryValueRef::UnWrap(Extension()->get_manifest(Extension()));
}

bool TCefExtensionRef::IsSame(const Ref<ICefExtension>& that) {
  // The engine decides, because two different wrappers can stand for the same extension and
  // comparing their addresses would not show it.
  return Extension()->is_same(Extension(), CefDataAs<cef_extension_t>(that)) != 0;
}

Ref<ICefExtensionHandler> TCefExtensionRef::GetHandler() {
  return TCefExtensionHandlerRef::UnWrap(Extension()->get_handler(Extension()));
}

Ref<ICefRequestContext> TCefExtensionRef::GetLoaderContext() {
  return TCefRequestContextRef::UnWrap(Extension()->get_loader_context(Extension()));
}

bool TCefExtensionRef::IsLoaded() {
  return Extension()->is_loaded(Extension()) != 0;
}

void TCefExtensionRef::unload() {
  Extension()->unload(Extension());
}

// aKey names the action dictionary in the manifest: "browser_action" leads to the entry
// browser_action / default_popup. The result is the path as the manifest writes it, not a full
// address.
std::string TCefExtensionRef::GetPopup(const std::string& aKey) {
  return ManifestText(aKey, "default_popup");
}

// A manifest may give default_icon either as one path or as a dictionary of paths by pixel size,
// and both forms are handled. With {"16": "a.png", "48": "b.png"} the string read fails, the
// dictionary read succeeds, 128 is not found and 48 returns "b.png". An action that is missing, or
// has none of the four sizes, gives an empty string.
std::string TCefExtensionRef::GetIcon(const std::string& aKey) {
  const Ref<ICefDictionaryValue> manifest = GetManifest();
  Ref<ICefDictionaryValue> action;
  if (!TCEFJson::ReadDictionary(manifest, aKey, action)) return std::string();
  std::string icon;
  // The single path is tried first; only when default_icon is not a string is it read again as a
  // dictionary.
  if (TCEFJson::ReadString(action, "default_icon", icon)) return icon;
  Ref<ICefDictionaryValue> sizes;
  if (!TCEFJson::ReadDictionary(action, "default_icon", sizes)) return std::string();
  // Largest first, since scaling an icon down loses less than scaling it up. Sizes outside this
  // list are not considered: an icon given only for 64 is not found.
  for (const char* size : {"128", "48", "32", "16"})
    if (TCEFJson::ReadString(sizes, size, icon)) return icon;
  return std::string();
}

// Reads a text two levels down: aDictionary is the key of a dictionary in the manifest, aKey the
// entry inside it. The result of ReadString is not passed on, so a caller cannot tell a missing
// dictionary from an entry that is present but empty.
std::string TCefExtensionRef::ManifestText(const std::string& aDictionary, const std::string& aKey) {
  Ref<ICefDictionaryValue> entry;
  std::string text;
  if (TCEFJson::ReadDictionary(GetManifest(), aDictionary, entry)) TCEFJson::ReadString(entry, aKey, text);
  return text;
}

std::string TCefExtensionRef::GetBrowserActionPopup() {
  return GetPopup("browser_action");
}
std::string TCefExtensionRef::GetBrowserActionIcon() {
  return GetIcon("browser_action");
}
std::string TCefExtensionRef::GetPageActionPopup() {
  return GetPopup("page_action");
}
std::string TCefExtensionRef::GetPageActionIcon() {
  return GetIcon("page_action");
}

std::string TCefExtensionRef::GetOptionsPage() {
  std::string page;
  // options_page is a plain string at the top level of the manifest, so ManifestText, which
  // expects a dictionary in between, does not fit here.
  TCEFJson::ReadString(GetManifest(), "options_page", page);
  return page;
}

std::string TCefExtensionRef::GetOptionsUIPage() {
  return ManifestText("options_ui", "page");
}

// Looks only at the page entry; background scripts declared in the manifest in another way are not
// reported.
std::string TCefExtensionRef::GetBackgroundPage() {
  return ManifestText("background", "page");
}

std::string TCefExtensionRef::GetURL() {
  return "chrome-extension://" + GetIdentifier() + "/";
}

// ---- TCefExtensionHandlerRef

Ref<ICefExtensionHandler> TCefExtensionHandlerRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefExtensionHandlerRef, ICefExtensionHandler>(aData);
}

// ---- TCefGetExtensionResourceCallbackRef

Ref<ICefGetExtensionResourceCallback> TCefGetExtensionResourceCallbackRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefGetExtensionResourceCallbackRef, ICefGetExtensionResourceCallback>(aData);
}

// Completes a request that GetExtensionResource accepted by returning true. The engine then waits
// for this call or for Cancel, so a handler that takes a request must see to one of them.
void TCefGetExtensionResourceCallbackRef::Cont(const Ref<ICefStreamReader>& stream) {
  Callback()->cont(Callback(), CefDataAs<struct _cef_stream_reader_t>(stream));
}

void TCefGetExtensionResourceCallbackRef::Cancel() {
  Callback()->cancel(Callback());
}

// ---- Engine-facing callbacks. The engine's objects are wrapped before the
// handler is looked for, so each reference handed over is given back once.

namespace {

using Own = TCefExtensionHandlerOwn;

// The engine's client after a question that may replace it: nil when the
// handler dropped it, the new client's structure when it gave another one,
// untouched when it kept the engine's own.
void WriteBackClient(cef_client_t** aClient, const Ref<ICefClient>& aAnswer) {
  // The engine passed no place for a client, so there is nothing to write to, whatever the handler
  // chose.
  if (aClient == nullptr) return;
  // The comparison is with the engine's structure, because aAnswer is a wrapper made for this call
  // and its own address says nothing. When the handler leaves the reference alone, SameAs holds
  // and the slot is not written.
  if (!aAnswer)
    *aClient = nullptr;
  else if (!aAnswer->SameAs(*aClient))
    *aClient = static_cast<cef_client_t*>(aAnswer->Wrap());
}

// A record the engine passes by pointer, or a local one when it passes none.
template <class T>
T& RecordOr(T* aRecord, T& aLocal) {
  // The result may refer to aLocal, so the local record must outlive the handler call. What a
  // handler writes into the local one goes no further.
  return aRecord != nullptr ? *aRecord : aLocal;
}

}  // namespace

void CEF_CALLBACK cef_extension_handler_on_extension_load_failed(cef_extension_handler_t* self,
                                                                 cef_errorcode_t result) {
  GuardEngineCallback("cef_extension_handler_on_extension_load_failed", [&] {
    // self is only the C structure; CefOwnerAs finds the C++ object behind it. The result can be
    // null, and then the event is dropped.
    if (Own* handler = CefOwnerAs<Own>(self)) handler->OnExtensionLoadFailed(static_cast<int>(result));
  });
}

void CEF_CALLBACK cef_extension_handler_on_extension_loaded(cef_extension_handler_t* self,
                                                            cef_extension_t* extension) {
  GuardEngineCallback("cef_extension_handler_on_extension_loaded", [&] {
    const Ref<ICefExtension> wrapped = TCefExtensionRef::UnWrap(extension);
    if (Own* handler = CefOwnerAs<Own>(self)) handler->OnExtensionLoaded(wrapped);
  });
}

void CEF_CALLBACK cef_extension_handler_on_extension_unloaded(cef_extension_handler_t* self,
                                                              cef_extension_t* extension) {
  GuardEngineCallback("cef_extension_handler_on_extension_unloaded", [&] {
    const Ref<ICefExtension> wrapped = TCefExtensionRef::UnWrap(extension);
    if (Own* handler = CefOwnerAs<Own>(self)) handler->OnExtensionUnloaded(wrapped);
  });
}

int CEF_CALLBACK cef_extension_handler_on_before_background_browser(cef_extension_handler_t* self,
                                                                    cef_extension_t* extension,
                                                                    const cef_string_t* url, cef_client_t** client,
                                                                    cef_browser_settings_t* settings) {
  // Without an answer the background browser is not made.
  return GuardEngineCallback("cef_extension_handler_on_before_background_browser", 1, [&] {
    const Ref<ICefExtension> wrapped = TCefExtensionRef::UnWrap(extension);
    Ref<ICefClient> answerClient = TCefClientRef::UnWrap(client != nullptr ? *client : nullptr);
    // 1 tells the engine to cancel, so a missing handler has the same effect as the guard's own
    // fallback. A handler that exists but does not override the method answers false and lets the
    // browser be made.
    int answer = 1;
    if (Own* handler = CefOwnerAs<Own>(self)) {
      // Gives the handler a valid settings reference even if the engine passed none.
      cef_browser_settings_t local{};
      answer = CefAnswer(handler->OnBeforeBackgroundBrowser(wrapped, CefString(url), answerClient,
                                                            RecordOr(settings, local)));
    }
    // Runs with or without a handler; without one answerClient is still the engine's client and
    // the slot stays as it was. If the handler throws, this line is not reached and the slot is
    // likewise left alone.
    WriteBackClient(client, answerClient);
    return answer;
  });
}

// Same course as the background question, but for a visible tab or window: two browsers, the tab
// index and the window record come in addition. The handler may change windowInfo, client and
// settings in place, and the engine reads them after the return.
int CEF_CALLBACK cef_extension_handler_on_before_browser(cef_extension_handler_t* self, cef_extension_t* extension,
                                                         cef_browser_t* browser, cef_browser_t* active_browser,
                                                         int index, const cef_string_t* url, int active,
                                                         cef_window_info_t* windowInfo, cef_client_t** client,
                                                         cef_browser_settings_t* settings) {
  // The fallback 1 cancels the new browser, as does the preset answer below for a missing handler.
  return GuardEngineCallback("cef_extension_handler_on_before_browser", 1, [&] {
    const Ref<ICefExtension> wrapped = TCefExtensionRef::UnWrap(extension);
    const Ref<ICefBrowser> wrappedBrowser = CefBrowserArg(browser);
    const Ref<ICefBrowser> wrappedActive = CefBrowserArg(active_browser);
    Ref<ICefClient> answerClient = TCefClientRef::UnWrap(client != nullptr ? *client : nullptr);
    int answer = 1;
    if (Own* handler = CefOwnerAs<Own>(self)) {
      cef_window_info_t localInfo{};
      cef_browser_settings_t localSettings{};
      answer = CefAnswer(handler->OnBeforeBrowser(wrapped, wrappedBrowser, wrappedActive, index, CefString(url),
                                                  active != 0, RecordOr(windowInfo, localInfo), answerClient,
                                                  RecordOr(settings, localSettings)));
    }
    WriteBackClient(client, answerClient);
    return answer;
  });
}

cef_browser_t* CEF_CALLBACK cef_extension_handler_get_active_browser(cef_extension_handler_t* self,
                                                                     cef_extension_t* extension,
                                                                     cef_browser_t* browser, int include_incognito) {
  return GuardEngineCallback("cef_extension_handler_get_active_browser", static_cast<cef_browser_t*>(nullptr), [&] {
    const Ref<ICefExtension> wrapped = TCefExtensionRef::UnWrap(extension);
    const Ref<ICefBrowser> wrappedBrowser = CefBrowserArg(browser);
    Own* handler = CefOwnerAs<Own>(self);
    // Null leaves the choice of browser to the engine. The return comes after the wrapping, so the
    // references that came with the arguments are still given back.
    if (handler == nullptr) return static_cast<cef_browser_t*>(nullptr);
    Ref<ICefBrowser> result;
    // result starts out nil, and a handler that makes no choice leaves it so; the engine then gets
    // null.
    handler->GetActiveBrowser(wrapped, wrappedBrowser, include_incognito != 0, result);
    // Only an engine browser has a structure the engine can take.
    if (!result || dynamic_cast<TCefBrowserRef*>(result.get()) == nullptr) return static_cast<cef_browser_t*>(nullptr);
    // The C interface expects a returned object to bring a reference for the receiver, since
    // result gives up its own when the lambda ends.
    return static_cast<cef_browser_t*>(result->Wrap());
  });
}

int CEF_CALLBACK cef_extension_handler_can_access_browser(cef_extension_handler_t* self,
                                                          cef_extension_t* extension, cef_browser_t* browser,
                                                          int include_incognito, cef_browser_t* target_browser) {
  // Here 1 means that access is granted, unlike the two browser questions above, where 1 stops
  // something. A missing handler therefore answers the same as the default CanAccessBrowser.
  return GuardEngineCallback("cef_extension_handler_can_access_browser", 1, [&] {
    const Ref<ICefExtension> wrapped = TCefExtensionRef::UnWrap(extension);
    const Ref<ICefBrowser> wrappedBrowser = CefBrowserArg(browser);
    const Ref<ICefBrowser> wrappedTarget = CefBrowserArg(target_browser);
    Own* handler = CefOwnerAs<Own>(self);
    return handler == nullptr
               ? 1
               : CefAnswer(handler->CanAccessBrowser(wrapped, wrappedBrowser, include_incognito != 0, wrappedTarget));
  });
}

int CEF_CALLBACK cef_extension_handler_get_extension_resource(cef_extension_handler_t* self,
                                                              cef_extension_t* extension, cef_browser_t* browser,
                                                              const cef_string_t* file,
                                                              cef_get_extension_resource_callback_t* callback) {
  // 0 means not handled: the engine loads the file from the extension itself, and the wrapped
  // callback is let go unused.
  return GuardEngineCallback("cef_extension_handler_get_extension_resource", 0, [&] {
    const Ref<ICefExtension> wrapped = TCefExtensionRef::UnWrap(extension);
    const Ref<ICefBrowser> wrappedBrowser = CefBrowserArg(browser);
    // Wrapped into a counted reference so that a handler can keep it and answer after this
    // function has returned.
    const Ref<ICefGetExtensionResourceCallback> wrappedCallback =
        TCefGetExtensionResourceCallbackRef::UnWrap(callback);
    Own* handler = CefOwnerAs<Own>(self);
    return handler == nullptr
               ? 0
               : CefAnswer(handler->GetExtensionResource(wrapped, wrappedBrowser, CefString(file), wrappedCallback));
  });
}

// ---- TCefExtensionHandlerOwn

TCefExtensionHandlerOwn::TCefExtensionHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_extension_handler_t)) {
  // Fills the function table through which the engine reaches this object; the size given to the
  // base is that of the whole structure. The entries are fixed, and derived classes change
  // behaviour by overriding the virtual methods. A new engine event needs all three parts: the C
  // function, its entry here and the virtual method it calls.
  auto* s = DataAs<cef_extension_handler_t>();
  s->on_extension_load_failed = cef_extension_handler_on_extension_load_failed;
  s->on_extension_loaded = cef_extension_handler_on_extension_loaded;
  s->on_extension_unloaded = cef_extension_handler_on_extension_unloaded;
  s->on_before_background_browser = cef_extension_handler_on_before_background_browser;
  s->on_before_browser = cef_extension_handler_on_before_browser;
  s->get_active_browser = cef_extension_handler_get_active_browser;
  s->can_access_browser = cef_extension_handler_can_access_browser;
  s->get_extension_resource = cef_extension_handler_get_extension_resource;
}

void TCefExtensionHandlerOwn::OnExtensionLoadFailed(int) {}
void TCefExtensionHandlerOwn::OnExtensionLoaded(const Ref<ICefExtension>&) {}
void TCefExtensionHandlerOwn::OnExtensionUnloaded(const Ref<ICefExtension>&) {}
// False means not cancelled, so by default the browser is made with the client and settings the
// engine proposed.
bool TCefExtensionHandlerOwn::OnBeforeBackgroundBrowser(const Ref<ICefExtension>&, const std::string&,
                                                        Ref<ICefClient>&, TCefBrowserSettings&) {
  return false;
}
bool TCefExtensionHandlerOwn::OnBeforeBrowser(const Ref<ICefExtension>&, const Ref<ICefBrowser>&,
                                              const Ref<ICefBrowser>&, int, const std::string&, bool,
                                              TCefWindowInfo&, Ref<ICefClient>&, TCefBrowserSettings&) {
  return false;
}
// Leaves the reference parameter nil, which the C function turns into a null answer.
void TCefExtensionHandlerOwn::GetActiveBrowser(const Ref<ICefExtension>&, const Ref<ICefBrowser>&, bool,
                                               Ref<ICefBrowser>&) {}
bool TCefExtensionHandlerOwn::CanAccessBrowser(const Ref<ICefExtension>&, const Ref<ICefBrowser>&, bool,
                                               const Ref<ICefBrowser>&) {
  return true;
}
// Declines the request; the callback must then be left uncalled, because the engine goes on by
// itself.
bool TCefExtensionHandlerOwn::GetExtensionResource(const Ref<ICefExtension>&, const Ref<ICefBrowser>&,
                                                   const std::string&,
                                                   const Ref<ICefGetExtensionResourceCallback>&) {
  return false;
}
void TCefExtensionHandlerOwn::RemoveReferences() {}

// ---- TCustomExtensionHandler

void TCustomExtensionHandler::OnExtensionLoadFailed(int result) {
  // The event is captured by reference in the lambda, so Report has to run it before returning; it
  // cannot be queued for later. This applies to the other methods of this class too.
  FEvents.Report("TCustomExtensionHandler.OnExtensionLoadFailed", false,
                 [&](IChromiumEvents& aEvents) { aEvents.doOnExtensionLoadFailed(result); });
}

void TCustomExtensionHandler::OnExtensionLoaded(const Ref<ICefExtension>& extension) {
  FEvents.Report("TCustomExtensionHandler.OnExtensionLoaded", false,
                 [&](IChromiumEvents& aEvents) { aEvents.doOnExtensionLoaded(extension); });
}

void TCustomExtensionHandler::OnExtensionUnloaded(const Ref<ICefExtension>& extension) {
  FEvents.Report("TCustomExtensionHandler.OnExtensionUnloaded", false,
                 [&](IChromiumEvents& aEvents) { aEvents.doOnExtensionUnloaded(extension); });
}

bool TCustomExtensionHandler::OnBeforeBackgroundBrowser(const Ref<ICefExtension>& extension, const std::string& url,
                                                        Ref<ICefClient>& client, TCefBrowserSettings& settings) {
  // Preset for the case that the lambda does not run or the event throws before the assignment:
  // the browser is not cancelled on account of absent event code. client and settings are passed
  // by reference, so changes made by the event travel back to the C function.
  bool cancel = false;
  FEvents.Report("TCustomExtensionHandler.OnBeforeBackgroundBrowser", false, [&](IChromiumEvents& aEvents) {
    cancel = aEvents.doOnExtensionBeforeBackgroundBrowser(extension, url, client, settings);
  });
  return cancel;
}

bool TCustomExtensionHandler::OnBeforeBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                                              const Ref<ICefBrowser>& active_browser, int index,
                                              const std::string& url, bool active, TCefWindowInfo& windowInfo,
                                              Ref<ICefClient>& client, TCefBrowserSettings& settings) {
  // Same preset as for the background browser. Event code that only wants to adjust windowInfo or
  // settings returns false; true discards the browser altogether.
  bool cancel = false;
  FEvents.Report("TCustomExtensionHandler.OnBeforeBrowser", false, [&](IChromiumEvents& aEvents) {
    cancel = aEvents.doOnExtensionBeforeBrowser(extension, browser, active_browser, index, url, active, windowInfo,
                                                client, settings);
  });
  return cancel;
}

void TCustomExtensionHandler::GetActiveBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                                               bool include_incognito, Ref<ICefBrowser>& aRsltBrowser) {
  FEvents.Report("TCustomExtensionHandler.GetActiveBrowser", false, [&](IChromiumEvents& aEvents) {
    // There is no return value to preset: aRsltBrowser keeps what the caller put in, nil in the C
    // function above, unless the event assigns it.
    aEvents.doOnExtensionGetActiveBrowser(extension, browser, include_incognito, aRsltBrowser);
  });
}

bool TCustomExtensionHandler::CanAccessBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                                               bool include_incognito, const Ref<ICefBrowser>& target_browser) {
  // Starts as true, in contrast to the flags of the neighbouring methods, so that access is not
  // refused merely because no event answered.
  bool allowed = true;
  FEvents.Report("TCustomExtensionHandler.CanAccessBrowser", false, [&](IChromiumEvents& aEvents) {
    allowed = aEvents.doOnExtensionCanAccessBrowser(extension, browser, include_incognito, target_browser);
  });
  return allowed;
}

bool TCustomExtensionHandler::GetExtensionResource(const Ref<ICefExtension>& extension,
                                                   const Ref<ICefBrowser>& browser, const std::string& file,
                                                   const Ref<ICefGetExtensionResourceCallback>& callback) {
  // Stays false unless the event claims the request. An event that returns true takes over the
  // duty to call Cont or Cancel on the callback, at once or later.
  bool taken = false;
  FEvents.Report("TCustomExtensionHandler.GetExtensionResource", false, [&](IChromiumEvents& aEvents) {
    taken = aEvents.doOnExtensionGetExtensionResource(extension, browser, file, callback);
  });
  return taken;
}

void TCustomExtensionHandler::RemoveReferences() {
  // Drops the link to the events that all methods above report through. The engine may hold its
  // own reference to this handler, so the object can outlive the receiver of its events.
  FEvents.Clear();
}

}  // namespace tmx
