// The life-span handler (popups, creation, close requests, destruction of a
// browser) and the load handler (loading state, start, end and failure of a
// frame's load), each with the browser component's forwarding class.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefChromiumEventsLink.h"

namespace tmx {

// Engine-side half of the life-span events: it joins the counted object that owns an engine
// structure with the ICefLifeSpanHandler interface. The cef_life_span_handler_* functions declared
// below are the C entry points that lead to its virtual methods, so a derived class changes the
// behaviour by overriding a method and leaves the structure alone.
class TCefLifeSpanHandlerOwn : public TCefBaseRefCountedOwn, public ICefLifeSpanHandler {
 public:
  TCefLifeSpanHandlerOwn();
  // By CEF's rule, returning true cancels the popup and false lets it open. The non-const
  // references from aWindowInfo on are in-out values: what an override writes there is meant for
  // the new browser, so leave them untouched when there is nothing to change.
  bool OnBeforePopup(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                     const std::string& aTargetUrl, const std::string& aTargetFrameName,
                     TCefWindowOpenDisposition aTargetDisposition, bool aUserGesture,
                     const TCefPopupFeatures& aPopupFeatures, TCefWindowInfo& aWindowInfo,
                     Ref<ICefClient>& aClient, TCefBrowserSettings& aSettings,
                     Ref<ICefDictionaryValue>& aExtraInfo, bool& aNoJavascriptAccess) override;
  void OnAfterCreated(const Ref<ICefBrowser>& aBrowser) override;
  // By CEF's rule, false lets the normal close go on, while true means that the program handles
  // the close itself.
  bool DoClose(const Ref<ICefBrowser>& aBrowser) override;
  // The last life-span event of a browser: references to aBrowser that the program still holds
  // have to be dropped here, or the browser object cannot be destroyed.
  void OnBeforeClose(const Ref<ICefBrowser>& aBrowser) override;
  // Empty because this class holds no link to anything; a derived class that stores one overrides
  // it.
  void RemoveReferences() override {}

 protected:
  // Protected, so outside code can neither delete a handler nor put one on the stack; its life
  // ends through the reference count.
  ~TCefLifeSpanHandlerOwn() override = default;
};

class TCustomLifeSpanHandler : public TCefLifeSpanHandlerOwn {
 public:
  explicit TCustomLifeSpanHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  bool OnBeforePopup(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                     const std::string& aTargetUrl, const std::string& aTargetFrameName,
                     TCefWindowOpenDisposition aTargetDisposition, bool aUserGesture,
                     const TCefPopupFeatures& aPopupFeatures, TCefWindowInfo& aWindowInfo,
                     Ref<ICefClient>& aClient, TCefBrowserSettings& aSettings,
                     Ref<ICefDictionaryValue>& aExtraInfo, bool& aNoJavascriptAccess) override;
  void OnAfterCreated(const Ref<ICefBrowser>& aBrowser) override;
  bool DoClose(const Ref<ICefBrowser>& aBrowser) override;
  void OnBeforeClose(const Ref<ICefBrowser>& aBrowser) override;
  // Cuts the link to the component while the handler itself may live on, since the engine can
  // still hold a counted reference to it.
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  // A virtual call made in a destructor resolves to this class's own version, so FEvents is the
  // link cleared here. It may be the second clearing, after an earlier RemoveReferences, so Clear
  // has to bear being repeated.
  ~TCustomLifeSpanHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

// The same split as for the life-span events: the structure and the interface are joined here, and
// the two derived classes differ in whom they report to, the browser component or the application
// object.
class TCefLoadHandlerOwn : public TCefBaseRefCountedOwn, public ICefLoadHandler {
 public:
  TCefLoadHandlerOwn();
  // Concerns the browser as a whole, which is why no frame is passed, unlike in the three methods
  // that follow.
  void OnLoadingStateChange(const Ref<ICefBrowser>& aBrowser, bool aIsLoading, bool aCanGoBack,
                            bool aCanGoForward) override;
  // aTransitionType is a plain 32-bit number because CEF combines a source value with qualifier
  // bits in it; mask it before comparing it with a single source.
  void OnLoadStart(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                   std::uint32_t aTransitionType) override;
  void OnLoadEnd(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                 int aHttpStatusCode) override;
  // The error code is a plain int here, though the engine's callback receives it as
  // cef_errorcode_t.
  void OnLoadError(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, int aErrorCode,
                   const std::string& aErrorText, const std::string& aFailedUrl) override;
  void RemoveReferences() override {}

 protected:
  ~TCefLoadHandlerOwn() override = default;
};

class TCustomLoadHandler : public TCefLoadHandlerOwn {
 public:
  explicit TCustomLoadHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  void OnLoadingStateChange(const Ref<ICefBrowser>& aBrowser, bool aIsLoading, bool aCanGoBack,
                            bool aCanGoForward) override;
  void OnLoadStart(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                   std::uint32_t aTransitionType) override;
  void OnLoadEnd(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                 int aHttpStatusCode) override;
  void OnLoadError(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, int aErrorCode,
                   const std::string& aErrorText, const std::string& aFailedUrl) override;
  // As in TCustomLifeSpanHandler, the link can be cut before the last reference to the handler is
  // gone.
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  ~TCustomLoadHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

// A forward declaration is enough, as this header stores and passes just a pointer to the class.
class TCefApplicationCore;

// The load handler of a render process: it reports to the application
// object's render-process load events, each call under the binding's guard.
class TCustomRenderLoadHandler : public TCefLoadHandlerOwn {
 public:
  // The pointer is stored without taking a reference, so the application object must outlive the
  // handler or RemoveReferences must be called before it goes.
  explicit TCustomRenderLoadHandler(TCefApplicationCore* aCefApp) : FCefApp(aCefApp) {}
  void OnLoadingStateChange(const Ref<ICefBrowser>& aBrowser, bool aIsLoading, bool aCanGoBack,
                            bool aCanGoForward) override;
  void OnLoadStart(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                   std::uint32_t aTransitionType) override;
  void OnLoadEnd(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                 int aHttpStatusCode) override;
  void OnLoadError(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, int aErrorCode,
                   const std::string& aErrorText, const std::string& aFailedUrl) override;
  // From here on an event can still arrive while FCefApp is null, so code that uses the pointer
  // has to allow for that.
  void RemoveReferences() override { FCefApp = nullptr; }

 protected:
  ~TCustomRenderLoadHandler() override { RemoveReferences(); }

 private:
  TCefApplicationCore* FCefApp;  // uncounted: the application object
};

// The engine's callbacks of every TCefLifeSpanHandlerOwn and TCefLoadHandlerOwn.
int CEF_CALLBACK cef_life_span_handler_on_before_popup(
    cef_life_span_handler_t* self, cef_browser_t* browser, cef_frame_t* frame, const cef_string_t* target_url,
    const cef_string_t* target_frame_name, cef_window_open_disposition_t target_disposition, int user_gesture,
    const cef_popup_features_t* popupFeatures, cef_window_info_t* windowInfo, cef_client_t** client,
    cef_browser_settings_t* settings, cef_dictionary_value_t** extra_info, int* no_javascript_access);
void CEF_CALLBACK cef_life_span_handler_on_after_created(cef_life_span_handler_t* self,
                                                         cef_browser_t* browser);
// The int result is C's form of DoClose's bool: zero stands for false.
int CEF_CALLBACK cef_life_span_handler_do_close(cef_life_span_handler_t* self, cef_browser_t* browser);
void CEF_CALLBACK cef_life_span_handler_on_before_close(cef_life_span_handler_t* self,
                                                        cef_browser_t* browser);
// The three flags come as C ints and reach OnLoadingStateChange as bools, so a non-zero value
// counts as true.
void CEF_CALLBACK cef_load_handler_on_loading_state_change(cef_load_handler_t* self, cef_browser_t* browser,
                                                           int isLoading, int canGoBack, int canGoForward);
void CEF_CALLBACK cef_load_handler_on_load_start(cef_load_handler_t* self, cef_browser_t* browser,
                                                 cef_frame_t* frame, cef_transition_type_t transition_type);
void CEF_CALLBACK cef_load_handler_on_load_end(cef_load_handler_t* self, cef_browser_t* browser,
                                               cef_frame_t* frame, int httpStatusCode);
// Both texts are const engine strings that still belong to the engine; OnLoadError receives them
// as std::string.
void CEF_CALLBACK cef_load_handler_on_load_error(cef_load_handler_t* self, cef_browser_t* browser,
                                                 cef_frame_t* frame, cef_errorcode_t errorCode,
                                                 const cef_string_t* errorText,
                                                 const cef_string_t* failedUrl);

}  // namespace tmx
