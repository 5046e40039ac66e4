// A browser extension loaded into a request context (with the pages and icons
// its manifest names), the extension handler the browser component hands to
// the engine when it loads one, the wrapper of an engine-held handler, and
// the callback through which the program delivers an extension resource.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefChromiumEventsLink.h"
#include "browser/bindings/CefHandlerInterfaces.h"

namespace tmx {

// Stands for one extension held by the engine. The engine structure knows identity, path, manifest
// and load state, but has no functions for popups, icons or pages, so those getters depend on the
// manifest; GetPopup, GetIcon and ManifestText are the shared readers for them.
class TCefExtensionRef : public TCefBaseRefCountedRef, public ICefExtension {
 public:
  explicit TCefExtensionRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefExtension> UnWrap(void* aData);
  std::string GetIdentifier() override;
  std::string GetPath() override;
  Ref<ICefDictionaryValue> GetManifest() override;
  // Two wrappers can hold the same engine extension, so comparing Ref addresses does not tell
  // extensions apart; ask this instead.
  bool IsSame(const Ref<ICefExtension>& that) override;
  // The engine has no handler to give for its internal extensions or for one loaded without a
  // handler, so expect a null result.
  Ref<ICefExtensionHandler> GetHandler() override;
  Ref<ICefRequestContext> GetLoaderContext() override;
  bool IsLoaded() override;
  // Success is reported through the handler's OnExtensionUnloaded, not by this call, which returns
  // nothing.
  void unload() override;
  std::string GetBrowserActionPopup() override;
  std::string GetBrowserActionIcon() override;
  std::string GetPageActionPopup() override;
  std::string GetPageActionIcon() override;
  std::string GetOptionsPage() override;
  std::string GetOptionsUIPage() override;
  std::string GetBackgroundPage() override;
  std::string GetURL() override;

  // The "default_popup" of the manifest's action entry aKey.
  std::string GetPopup(const std::string& aKey);
  // The "default_icon" of the action entry aKey: its text, or else the
  // largest of its sizes "128", "48", "32", "16" that is a text.
  std::string GetIcon(const std::string& aKey);

 protected:
  ~TCefExtensionRef() override = default;

 private:
  // The typed view of the pointer kept by the base class. It is a bare pointer with no reference
  // of its own, so the result must not outlive this wrapper.
  cef_extension_t* Extension() const { return DataAs<cef_extension_t>(); }
  // The text entry aKey of the manifest's dictionary aDictionary.
  std::string ManifestText(const std::string& aDictionary, const std::string& aKey);
};

// An extension handler the engine hands out. Nothing in the program asks it
// anything: its notifications do nothing and its questions answer neutrally
// (false, nil, and true for CanAccessBrowser) without calling the engine.
class TCefExtensionHandlerRef : public TCefBaseRefCountedRef, public ICefExtensionHandler {
 public:
  explicit TCefExtensionHandlerRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefExtensionHandler> UnWrap(void* aData);
  void OnExtensionLoadFailed(int) override {}
  void OnExtensionLoaded(const Ref<ICefExtension>&) override {}
  void OnExtensionUnloaded(const Ref<ICefExtension>&) override {}
  bool OnBeforeBackgroundBrowser(const Ref<ICefExtension>&, const std::string&, Ref<ICefClient>&,
                                 TCefBrowserSettings&) override {
    return false;
  }
  bool OnBeforeBrowser(const Ref<ICefExtension>&, const Ref<ICefBrowser>&, const Ref<ICefBrowser>&, int,
                       const std::string&, bool, TCefWindowInfo&, Ref<ICefClient>&,
                       TCefBrowserSettings&) override {
    return false;
  }
  void GetActiveBrowser(const Ref<ICefExtension>&, const Ref<ICefBrowser>&, bool,
                        Ref<ICefBrowser>& aRsltBrowser) override {
    // The out parameter is cleared, because a browser left in it by the caller would otherwise
    // look like an answer.
    aRsltBrowser = nullptr;
  }
  bool CanAccessBrowser(const Ref<ICefExtension>&, const Ref<ICefBrowser>&, bool,
                        const Ref<ICefBrowser>&) override {
    // The one answer here that is true: false would deny the extension access to the target
    // browser.
    return true;
  }
  bool GetExtensionResource(const Ref<ICefExtension>&, const Ref<ICefBrowser>&, const std::string&,
                            const Ref<ICefGetExtensionResourceCallback>&) override {
    // False says that the resource is not taken on, so the callback is left unused and nobody may
    // wait for it.
    return false;
  }
  void RemoveReferences() override {}

 protected:
  ~TCefExtensionHandlerRef() override = default;
};

// The handler's base: notifications do nothing, browsers are neither
// cancelled nor given, access is allowed, no resource is taken on.
class TCefExtensionHandlerOwn : public TCefBaseRefCountedOwn, public ICefExtensionHandler {
 public:
  // The object's engine structure has to carry the cef_extension_handler_* functions declared at
  // the end of this header. Through them the engine's calls reach the virtual methods, so an
  // override in a derived class takes effect without touching the structure.
  TCefExtensionHandlerOwn();
  void OnExtensionLoadFailed(int result) override;
  void OnExtensionLoaded(const Ref<ICefExtension>& extension) override;
  void OnExtensionUnloaded(const Ref<ICefExtension>& extension) override;
  bool OnBeforeBackgroundBrowser(const Ref<ICefExtension>& extension, const std::string& url,
                                 Ref<ICefClient>& client, TCefBrowserSettings& settings) override;
  bool OnBeforeBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                       const Ref<ICefBrowser>& active_browser, int index, const std::string& url, bool active,
                       TCefWindowInfo& windowInfo, Ref<ICefClient>& client,
                       TCefBrowserSettings& settings) override;
  void GetActiveBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                        bool include_incognito, Ref<ICefBrowser>& aRsltBrowser) override;
  bool CanAccessBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                        bool include_incognito, const Ref<ICefBrowser>& target_browser) override;
  bool GetExtensionResource(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                            const std::string& file,
                            const Ref<ICefGetExtensionResourceCallback>& callback) override;
  void RemoveReferences() override;

 protected:
  ~TCefExtensionHandlerOwn() override = default;
};

// Asks the browser component; without it (cut off or gone) the base's
// answers. An exception is reported under "TCustomExtensionHandler.<operation>"
// and the base's answer given.
class TCustomExtensionHandler : public TCefExtensionHandlerOwn {
 public:
  // aEvents goes into FEvents and not into a Ref, so the handler does not promise to keep the
  // component alive; each operation has to cope with its absence.
  explicit TCustomExtensionHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  void OnExtensionLoadFailed(int result) override;
  void OnExtensionLoaded(const Ref<ICefExtension>& extension) override;
  void OnExtensionUnloaded(const Ref<ICefExtension>& extension) override;
  bool OnBeforeBackgroundBrowser(const Ref<ICefExtension>& extension, const std::string& url,
                                 Ref<ICefClient>& client, TCefBrowserSettings& settings) override;
  bool OnBeforeBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                       const Ref<ICefBrowser>& active_browser, int index, const std::string& url, bool active,
                       TCefWindowInfo& windowInfo, Ref<ICefClient>& client,
                       TCefBrowserSettings& settings) override;
  void GetActiveBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                        bool include_incognito, Ref<ICefBrowser>& aRsltBrowser) override;
  // The fallback differs from its neighbours: without the component or after an exception the
  // answer is the base's true, so access is allowed, while the other questions fall back to false
  // or null.
  bool CanAccessBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                        bool include_incognito, const Ref<ICefBrowser>& target_browser) override;
  bool GetExtensionResource(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                            const std::string& file,
                            const Ref<ICefGetExtensionResourceCallback>& callback) override;
  void RemoveReferences() override;

 protected:
  // A virtual call made in a destructor runs this class's own version, whatever was derived from
  // it. It can follow an earlier explicit call, so RemoveReferences has to bear being run twice.
  ~TCustomExtensionHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

// The engine's continuation for a GetExtensionResource call answered with true. The program may
// keep it beyond that call and ends the wait with either Cont or Cancel.
class TCefGetExtensionResourceCallbackRef : public TCefBaseRefCountedRef, public ICefGetExtensionResourceCallback {
 public:
  explicit TCefGetExtensionResourceCallbackRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefGetExtensionResourceCallback> UnWrap(void* aData);
  void Cont(const Ref<ICefStreamReader>& stream) override;
  void Cancel() override;

 protected:
  ~TCefGetExtensionResourceCallbackRef() override = default;

 private:
  cef_get_extension_resource_callback_t* Callback() const {
    return DataAs<cef_get_extension_resource_callback_t>();
  }
};

// The engine's callbacks of every TCefExtensionHandlerOwn.
void CEF_CALLBACK cef_extension_handler_on_extension_load_failed(cef_extension_handler_t* self,
                                                                 cef_errorcode_t result);
// The engine adds a reference to each object it passes except self, and the callee has to take it
// over or release it; otherwise the extension leaks.
void CEF_CALLBACK cef_extension_handler_on_extension_loaded(cef_extension_handler_t* self,
                                                            cef_extension_t* extension);
void CEF_CALLBACK cef_extension_handler_on_extension_unloaded(cef_extension_handler_t* self,
                                                              cef_extension_t* extension);
// client is a pointer to a pointer, so the program can put another client in its place, while
// settings is changed where it stands. The int result is the bool of OnBeforeBackgroundBrowser:
// nonzero cancels.
int CEF_CALLBACK cef_extension_handler_on_before_background_browser(cef_extension_handler_t* self,
                                                                    cef_extension_t* extension,
                                                                    const cef_string_t* url, cef_client_t** client,
                                                                    cef_browser_settings_t* settings);
// extension, browser and active_browser arrive with references of their own, and client may bring
// another. extension and browser are where the request came from; active_browser supplies the
// defaults for the new one.
int CEF_CALLBACK cef_extension_handler_on_before_browser(cef_extension_handler_t* self, cef_extension_t* extension,
                                                         cef_browser_t* browser, cef_browser_t* active_browser,
                                                         int index, const cef_string_t* url, int active,
                                                         cef_window_info_t* windowInfo, cef_client_t** client,
                                                         cef_browser_settings_t* settings);
// The out parameter aRsltBrowser of GetActiveBrowser becomes the return value. The engine takes
// over a reference with it, so the pointer has to be given away with one added; null means no
// choice was made.
cef_browser_t* CEF_CALLBACK cef_extension_handler_get_active_browser(cef_extension_handler_t* self,
                                                                     cef_extension_t* extension,
                                                                     cef_browser_t* browser, int include_incognito);
int CEF_CALLBACK cef_extension_handler_can_access_browser(cef_extension_handler_t* self,
                                                          cef_extension_t* extension, cef_browser_t* browser,
                                                          int include_incognito, cef_browser_t* target_browser);
// A nonzero result commits the program to run callback; with zero the engine loads file in its own
// way.
int CEF_CALLBACK cef_extension_handler_get_extension_resource(cef_extension_handler_t* self,
                                                              cef_extension_t* extension, cef_browser_t* browser,
                                                              const cef_string_t* file,
                                                              cef_get_extension_resource_callback_t* callback);

}  // namespace tmx
