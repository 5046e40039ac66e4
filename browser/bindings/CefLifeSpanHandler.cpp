/*
 * Carries the engine's browser life-span and load callbacks to C++ handler objects. The
 * constructors put free functions into the engine's callback structure; each function wraps the
 * raw pointers, finds the handler behind self and calls a virtual method whose default does
 * nothing or answers false. TCustomLifeSpanHandler and TCustomLoadHandler pass the calls on to
 * IChromiumEvents through FEvents, while TCustomRenderLoadHandler passes them to the application
 * object. The free functions run their work inside GuardEngineCallback, and those that return a
 * value give it the answer to use when a handler raises.
 */
#include "browser/bindings/CefLifeSpanHandler.h"

#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefClientHandler.h"
#include "browser/bindings/CefFrameRef.h"
#include "browser/bindings/CefHandlerSupport.h"
#include "browser/bindings/CefValueRef.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefErrorReporting.h"

namespace tmx {

namespace {

// After the call an engine in/out object pointer holds what the interface
// holds, with a reference for the engine (the one it handed in was taken
// over by the wrapper and is given back with it), or null.
template <class S, class I>
void WriteBackObject(S** aSlot, const Ref<I>& aObject) {
  // With a null slot there is nowhere to write, so CefGetData is not reached and no reference is
  // prepared for the engine.
  if (aSlot != nullptr) *aSlot = static_cast<S*>(CefGetData(aObject));
}

}  // namespace

// Asks the handler about a new popup: true becomes 1 and refuses it, false becomes 0 and lets it
// open. Several engine pointers may be null; the handler is still given valid references, so an
// override does not have to test for that.
int CEF_CALLBACK cef_life_span_handler_on_before_popup(
    cef_life_span_handler_t* self, cef_browser_t* browser, cef_frame_t* frame, const cef_string_t* target_url,
    const cef_string_t* target_frame_name, cef_window_open_disposition_t target_disposition, int user_gesture,
    const cef_popup_features_t* popupFeatures, cef_window_info_t* windowInfo, cef_client_t** client,
    cef_browser_settings_t* settings, cef_dictionary_value_t** extra_info, int* no_javascript_access) {
  // A handler that raises refuses the popup (the answer is then 1), and the
  // in/out objects go back to the engine with their references all the same:
  // the engine lets go of its client whatever the answer.
  return GuardEngineCallback("cef_life_span_handler_on_before_popup", 1, [&] {
    // Browser and frame are wrapped before the handler is looked up, because the wrapper takes
    // over the reference that came with each pointer. Returning first would leave those references
    // unreleased.
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    const Ref<ICefFrame> wrappedFrame = TCefFrameRef::UnWrap(frame);
    auto* handler = CefOwnerAs<TCefLifeSpanHandlerOwn>(self);
    // Leaves before the client and extra_info slots are wrapped, so both stay exactly as the
    // engine passed them.
    if (handler == nullptr) return 0;
    // Bridges the engine's int pointer and the bool reference that OnBeforePopup takes.
    TCefInOutFlag noJavascriptAccess(no_javascript_access);
    Ref<ICefClient> proposedClient = TCefClientRef::UnWrap(client != nullptr ? *client : nullptr);
    Ref<ICefDictionaryValue> proposedExtra =
        TCefDictionaryValueRef::UnWrap(extra_info != nullptr ? *extra_info : nullptr);
    // Writes the in/out objects back from a destructor, so it happens on a normal return and also
    // while an exception leaves the body. The members are references, so they see what the handler
    // last assigned: if it replaces the proposed client with another, the slot receives the other
    // one. giveBack must be declared after proposedClient and proposedExtra, since locals are
    // destroyed in reverse order and these two have to be alive when it runs.
    struct GiveBack {
      cef_client_t** clientSlot;
      const Ref<ICefClient>& clientObject;
      cef_dictionary_value_t** extraSlot;
      const Ref<ICefDictionaryValue>& extraObject;
      ~GiveBack() {
        WriteBackObject(clientSlot, clientObject);
        WriteBackObject(extraSlot, extraObject);
      }
    } giveBack{client, proposedClient, extra_info, proposedExtra};
    // Used where the engine passed null for the matching structure. Whatever the handler writes
    // into the two scratch objects is dropped when the body ends.
    TCefPopupFeatures noFeatures{};
    TCefWindowInfo scratchWindowInfo{};
    TCefBrowserSettings scratchSettings{};
    const bool result = handler->OnBeforePopup(
        wrappedBrowser, wrappedFrame, CefString(target_url), CefString(target_frame_name), target_disposition,
        user_gesture != 0, popupFeatures != nullptr ? *popupFeatures : noFeatures,
        windowInfo != nullptr ? *windowInfo : scratchWindowInfo, proposedClient,
        settings != nullptr ? *settings : scratchSettings, proposedExtra, noJavascriptAccess.Value());
    return CefAnswer(result);
  });
}

void CEF_CALLBACK cef_life_span_handler_on_after_created(cef_life_span_handler_t* self,
                                                         cef_browser_t* browser) {
  // With no handler behind self the notification is dropped, but the browser pointer has been
  // wrapped by then and its reference is still released.
  GuardEngineCallback("cef_life_span_handler_on_after_created", [&] {
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    if (auto* handler = CefOwnerAs<TCefLifeSpanHandlerOwn>(self)) handler->OnAfterCreated(wrappedBrowser);
  });
}

// A missing handler, a handler that raises and the default DoClose all come out as 0, which lets
// the engine go on with its normal close.
int CEF_CALLBACK cef_life_span_handler_do_close(cef_life_span_handler_t* self, cef_browser_t* browser) {
  return GuardEngineCallback("cef_life_span_handler_do_close", 0, [&] {
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    auto* handler = CefOwnerAs<TCefLifeSpanHandlerOwn>(self);
    return handler != nullptr ? CefAnswer(handler->DoClose(wrappedBrowser)) : 0;
  });
}

void CEF_CALLBACK cef_life_span_handler_on_before_close(cef_life_span_handler_t* self,
                                                        cef_browser_t* browser) {
  GuardEngineCallback("cef_life_span_handler_on_before_close", [&] {
    // This reference lasts only until the body ends, so the callback itself does not keep the
    // closing browser alive.
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    if (auto* handler = CefOwnerAs<TCefLifeSpanHandlerOwn>(self)) handler->OnBeforeClose(wrappedBrowser);
  });
}

// Concerns the browser as a whole, so there is no frame to wrap. The engine's ints become bools by
// comparison with zero: 1, 0, 0 arrives as loading, with no way back or forward.
void CEF_CALLBACK cef_load_handler_on_loading_state_change(cef_load_handler_t* self, cef_browser_t* browser,
                                                           int isLoading, int canGoBack, int canGoForward) {
  GuardEngineCallback("cef_load_handler_on_loading_state_change", [&] {
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    if (auto* handler = CefOwnerAs<TCefLoadHandlerOwn>(self))
      handler->OnLoadingStateChange(wrappedBrowser, isLoading != 0, canGoBack != 0, canGoForward != 0);
  });
}

// The transition value combines a source with flag bits, so it travels on as an unsigned number
// and not as one of the enum's names.
void CEF_CALLBACK cef_load_handler_on_load_start(cef_load_handler_t* self, cef_browser_t* browser,
                                                 cef_frame_t* frame, cef_transition_type_t transition_type) {
  GuardEngineCallback("cef_load_handler_on_load_start", [&] {
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    const Ref<ICefFrame> wrappedFrame = TCefFrameRef::UnWrap(frame);
    if (auto* handler = CefOwnerAs<TCefLoadHandlerOwn>(self))
      handler->OnLoadStart(wrappedBrowser, wrappedFrame, static_cast<std::uint32_t>(transition_type));
  });
}

void CEF_CALLBACK cef_load_handler_on_load_end(cef_load_handler_t* self, cef_browser_t* browser,
                                               cef_frame_t* frame, int httpStatusCode) {
  // Browser and frame each carry their own reference, and both are wrapped before the lookup, so
  // neither depends on a handler being found.
  GuardEngineCallback("cef_load_handler_on_load_end", [&] {
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    const Ref<ICefFrame> wrappedFrame = TCefFrameRef::UnWrap(frame);
    if (auto* handler = CefOwnerAs<TCefLoadHandlerOwn>(self))
      handler->OnLoadEnd(wrappedBrowser, wrappedFrame, httpStatusCode);
  });
}

// The error code becomes a plain int with its sign kept. Both texts are converted for the call, so
// the handler works with std::string and not with the engine's string structures.
void CEF_CALLBACK cef_load_handler_on_load_error(cef_load_handler_t* self, cef_browser_t* browser,
                                                 cef_frame_t* frame, cef_errorcode_t errorCode,
                                                 const cef_string_t* errorText,
                                                 const cef_string_t* failedUrl) {
  GuardEngineCallback("cef_load_handler_on_load_error", [&] {
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    const Ref<ICefFrame> wrappedFrame = TCefFrameRef::UnWrap(frame);
    if (auto* handler = CefOwnerAs<TCefLoadHandlerOwn>(self))
      handler->OnLoadError(wrappedBrowser, wrappedFrame, static_cast<int>(errorCode), CefString(errorText),
                           CefString(failedUrl));
  });
}

// ---- TCefLifeSpanHandlerOwn

TCefLifeSpanHandlerOwn::TCefLifeSpanHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_life_span_handler_t)) {
  // The size given to the base and the type named here must be the same structure, since the
  // fields are written straight into that block. The slots hold free functions that end in virtual
  // calls, so a derived class changes behaviour by overriding and need not touch the structure. A
  // new callback needs its slot set here as well as its function and virtual method.
  auto* s = DataAs<cef_life_span_handler_t>();
  s->on_before_popup = cef_life_span_handler_on_before_popup;
  s->on_after_created = cef_life_span_handler_on_after_created;
  s->do_close = cef_life_span_handler_do_close;
  s->on_before_close = cef_life_span_handler_on_before_close;
}

// The default lets the popup open and leaves the in/out arguments alone, so the engine gets back
// the client and extra info it proposed.
bool TCefLifeSpanHandlerOwn::OnBeforePopup(const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const std::string&,
                                           const std::string&, TCefWindowOpenDisposition, bool,
                                           const TCefPopupFeatures&, TCefWindowInfo&, Ref<ICefClient>&,
                                           TCefBrowserSettings&, Ref<ICefDictionaryValue>&, bool&) {
  return false;
}
void TCefLifeSpanHandlerOwn::OnAfterCreated(const Ref<ICefBrowser>&) {}
bool TCefLifeSpanHandlerOwn::DoClose(const Ref<ICefBrowser>&) {
  return false;
}
void TCefLifeSpanHandlerOwn::OnBeforeClose(const Ref<ICefBrowser>&) {}

// ---- TCustomLifeSpanHandler

bool TCustomLifeSpanHandler::OnBeforePopup(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                           const std::string& aTargetUrl, const std::string& aTargetFrameName,
                                           TCefWindowOpenDisposition aTargetDisposition, bool aUserGesture,
                                           const TCefPopupFeatures& aPopupFeatures,
                                           TCefWindowInfo& aWindowInfo, Ref<ICefClient>& aClient,
                                           TCefBrowserSettings& aSettings,
                                           Ref<ICefDictionaryValue>& aExtraInfo, bool& aNoJavascriptAccess) {
  // The arguments are captured by reference, so a change the event receiver makes to the client,
  // window info, settings, extra info or script flag reaches the engine callback. The false beside
  // the question is the same answer the base class gives.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnBeforePopup(aBrowser, aFrame, aTargetUrl, aTargetFrameName, aTargetDisposition,
                                   aUserGesture, aPopupFeatures, aWindowInfo, aClient, aSettings, aExtraInfo,
                                   aNoJavascriptAccess);
  });
}
void TCustomLifeSpanHandler::OnAfterCreated(const Ref<ICefBrowser>& aBrowser) {
  // Tell is used where nothing is answered; Ask is used where the engine waits for a result.
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnAfterCreated(aBrowser); });
}
// The event behind this is called doOnClose. Its answer goes back through
// cef_life_span_handler_do_close, where true becomes 1.
bool TCustomLifeSpanHandler::DoClose(const Ref<ICefBrowser>& aBrowser) {
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) { return aEvents.doOnClose(aBrowser); });
}
void TCustomLifeSpanHandler::OnBeforeClose(const Ref<ICefBrowser>& aBrowser) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnBeforeClose(aBrowser); });
}

// ---- TCefLoadHandlerOwn

TCefLoadHandlerOwn::TCefLoadHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_load_handler_t)) {
  // Follows the same pattern as the life-span constructor: the size passed to the base and this
  // type must agree. These slots are all notifications, so none of them returns a value to the
  // engine.
  auto* s = DataAs<cef_load_handler_t>();
  s->on_loading_state_change = cef_load_handler_on_loading_state_change;
  s->on_load_start = cef_load_handler_on_load_start;
  s->on_load_end = cef_load_handler_on_load_end;
  s->on_load_error = cef_load_handler_on_load_error;
}

// The defaults are empty, so a derived handler overrides just the load events it needs.
void TCefLoadHandlerOwn::OnLoadingStateChange(const Ref<ICefBrowser>&, bool, bool, bool) {}
void TCefLoadHandlerOwn::OnLoadStart(const Ref<ICefBrowser>&, const Ref<ICefFrame>&, std::uint32_t) {}
void TCefLoadHandlerOwn::OnLoadEnd(const Ref<ICefBrowser>&, const Ref<ICefFrame>&, int) {}
void TCefLoadHandlerOwn::OnLoadError(const Ref<ICefBrowser>&, const Ref<ICefFrame>&, int, const std::string&,
                                     const std::string&) {}

// ---- TCustomLoadHandler

void TCustomLoadHandler::OnLoadingStateChange(const Ref<ICefBrowser>& aBrowser, bool aIsLoading,
                                              bool aCanGoBack, bool aCanGoForward) {
  // The lambda captures by reference, so it relies on being run before this method returns.
  FEvents.Tell([&](IChromiumEvents& aEvents) {
    aEvents.doOnLoadingStateChange(aBrowser, aIsLoading, aCanGoBack, aCanGoForward);
  });
}
void TCustomLoadHandler::OnLoadStart(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                     std::uint32_t aTransitionType) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnLoadStart(aBrowser, aFrame, aTransitionType); });
}
void TCustomLoadHandler::OnLoadEnd(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                   int aHttpStatusCode) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnLoadEnd(aBrowser, aFrame, aHttpStatusCode); });
}
void TCustomLoadHandler::OnLoadError(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                     int aErrorCode, const std::string& aErrorText,
                                     const std::string& aFailedUrl) {
  FEvents.Tell([&](IChromiumEvents& aEvents) {
    aEvents.doOnLoadError(aBrowser, aFrame, aErrorCode, aErrorText, aFailedUrl);
  });
}

// ---- TCustomRenderLoadHandler

void TCustomRenderLoadHandler::OnLoadingStateChange(const Ref<ICefBrowser>& aBrowser, bool aIsLoading,
                                                    bool aCanGoBack, bool aCanGoForward) {
  // The application object is reached through a pointer that may be null, in which case the event
  // is dropped. The test comes before the guard, so a missing object is not treated as an error.
  if (FCefApp != nullptr)
    GuardedReport("TCustomRenderLoadHandler.OnLoadingStateChange", [&] {
      FCefApp->Internal_OnLoadingStateChange(aBrowser, aIsLoading, aCanGoBack, aCanGoForward);
    });
}
void TCustomRenderLoadHandler::OnLoadStart(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                           std::uint32_t aTransitionType) {
  // The name handed to GuardedReport is that of this method, so a report points here and not to
  // the engine callback further out.
  if (FCefApp != nullptr)
    GuardedReport("TCustomRenderLoadHandler.OnLoadStart",
                  [&] { FCefApp->Internal_OnLoadStart(aBrowser, aFrame, aTransitionType); });
}
void TCustomRenderLoadHandler::OnLoadEnd(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                         int aHttpStatusCode) {
  if (FCefApp != nullptr)
    GuardedReport("TCustomRenderLoadHandler.OnLoadEnd",
                  [&] { FCefApp->Internal_OnLoadEnd(aBrowser, aFrame, aHttpStatusCode); });
}
void TCustomRenderLoadHandler::OnLoadError(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                           int aErrorCode, const std::string& aErrorText,
                                           const std::string& aFailedUrl) {
  // Code, text and address go on unchanged from the engine callback, which has already turned them
  // into an int and two std::string values.
  if (FCefApp != nullptr)
    GuardedReport("TCustomRenderLoadHandler.OnLoadError", [&] {
      FCefApp->Internal_OnLoadError(aBrowser, aFrame, aErrorCode, aErrorText, aFailedUrl);
    });
}

}  // namespace tmx
