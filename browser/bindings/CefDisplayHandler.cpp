/*
 * Carries the engine's display notifications for a browser into program code in two hops. The
 * constructor of TCefDisplayHandlerOwn puts the C functions below into the engine's structure. The
 * engine then calls one of them, which wraps the raw arguments, finds the program object behind
 * self and calls its virtual method. The base methods do nothing or answer false, while
 * TCustomDisplayHandler passes the call on through its event link. Four of the callbacks return an
 * int to the engine, and they give 0 when no program object is found.
 */
#include "browser/bindings/CefDisplayHandler.h"

#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefFrameRef.h"
#include "browser/bindings/CefHandlerSupport.h"
#include "browser/bindings/CefStringList.h"
#include "browser/host/CefErrorReporting.h"
#include "platform/classes/Classes.h"

namespace tmx {

namespace {

using Own = TCefDisplayHandlerOwn;
// Used twice in the favicon callback, by the outer guard and by the inner exception handler, so
// both report under the same name.
constexpr const char* kFaviconName = "cef_display_handler_on_favicon_urlchange";

// Copies the engine's list into a local string list and lends the handler its address. The list
// dies when this function returns, so a handler that needs the icon addresses later must copy
// them.
void DeliverFavicons(Own& aHandler, const Ref<ICefBrowser>& aBrowser, cef_string_list_t aIconUrls) {
  TStringList urls;
  // A null engine list leaves urls empty and the handler is still called, with zero entries. The
  // temporary wrapper lives to the end of the statement, long enough for the copy.
  if (aIconUrls != nullptr) MakeRef<TCefStringListRef>(aIconUrls)->CopyToStrings(&urls);
  aHandler.OnFaviconUrlChange(aBrowser, &urls);
}

}  // namespace

// The other callbacks follow the same pattern: the whole body, the wrapping of the arguments
// included, runs as a closure inside GuardEngineCallback, under the callback's own name.
void CEF_CALLBACK cef_display_handler_on_address_change(cef_display_handler_t* self, cef_browser_t* browser,
                                                        cef_frame_t* frame, const cef_string_t* url) {
  GuardEngineCallback("cef_display_handler_on_address_change", [&] {
    // Wrapped before the owner is looked up, because the engine hands over a reference with an
    // object argument. The wrapper gives it back when the closure ends, also when no handler is
    // found or the handler throws. Moved inside the if, the reference would not be released on the
    // null path.
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    const Ref<ICefFrame> wrappedFrame = TCefFrameRef::UnWrap(frame);
    // Without an owner the notification is dropped, but both wrappers above have already taken
    // charge of their references.
    if (Own* handler = CefOwnerAs<Own>(self))
      handler->OnAddressChange(wrappedBrowser, wrappedFrame, CefString(url));
  });
}

void CEF_CALLBACK cef_display_handler_on_title_change(cef_display_handler_t* self, cef_browser_t* browser,
                                                      const cef_string_t* title) {
  GuardEngineCallback("cef_display_handler_on_title_change", [&] {
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    if (Own* handler = CefOwnerAs<Own>(self)) handler->OnTitleChange(wrappedBrowser, CefString(title));
  });
}

void CEF_CALLBACK cef_display_handler_on_favicon_urlchange(cef_display_handler_t* self,
                                                           cef_browser_t* browser,
                                                           cef_string_list_t icon_urls) {
  GuardEngineCallback(kFaviconName, [&] {
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    Own* handler = CefOwnerAs<Own>(self);
    if (handler == nullptr) return;
    // An inner net around the delivery that catches Exception only. Anything else that is thrown
    // goes straight out to the guard.
    try {
      DeliverFavicons(*handler, wrappedBrowser, icon_urls);
    } catch (const Exception& e) {
      // A true answer rethrows the same exception to the outer guard. A false answer ends it here,
      // and the callback returns to the engine as if the delivery had succeeded.
      if (CustomExceptionHandler(kFaviconName, e)) throw;
    }
  });
}

void CEF_CALLBACK cef_display_handler_on_fullscreen_mode_change(cef_display_handler_t* self,
                                                                cef_browser_t* browser, int fullscreen) {
  GuardEngineCallback("cef_display_handler_on_fullscreen_mode_change", [&] {
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    // The engine's C interface has int flags, so any nonzero value becomes true: 1 gives true, 0
    // gives false.
    if (Own* handler = CefOwnerAs<Own>(self))
      handler->OnFullScreenModeChange(wrappedBrowser, fullscreen != 0);
  });
}

int CEF_CALLBACK cef_display_handler_on_tooltip(cef_display_handler_t* self, cef_browser_t* browser,
                                                cef_string_t* text) {
  return GuardEngineCallback("cef_display_handler_on_tooltip", 0, [&] {
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    Own* handler = CefOwnerAs<Own>(self);
    // Leaves text untouched when there is no owner. The plain 0 also makes the closure's return
    // type int, which the later return has to match.
    if (handler == nullptr) return 0;
    // Holds the tooltip as a std::string that the handler may change in place through the
    // reference from Text().
    TCefInOutString tip(text);
    const bool result = handler->OnTooltip(wrappedBrowser, tip.Text());
    // Has to follow OnTooltip and runs whatever the answer was: on false the engine shows the
    // tooltip itself, and that is when a changed text matters. If OnTooltip throws, this line is
    // skipped.
    tip.WriteBack();
    return CefAnswer(result);
  });
}

void CEF_CALLBACK cef_display_handler_on_status_message(cef_display_handler_t* self, cef_browser_t* browser,
                                                        const cef_string_t* value) {
  GuardEngineCallback("cef_display_handler_on_status_message", [&] {
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    if (Own* handler = CefOwnerAs<Own>(self)) handler->OnStatusMessage(wrappedBrowser, CefString(value));
  });
}

int CEF_CALLBACK cef_display_handler_on_console_message(cef_display_handler_t* self, cef_browser_t* browser,
                                                        cef_log_severity_t level, const cef_string_t* message,
                                                        const cef_string_t* source, int line) {
  return GuardEngineCallback("cef_display_handler_on_console_message", 0, [&] {
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    Own* handler = CefOwnerAs<Own>(self);
    if (handler == nullptr) return 0;
    // The severity enum is handed on as a plain 32-bit number, the type the handler interface
    // declares.
    return CefAnswer(handler->OnConsoleMessage(wrappedBrowser, static_cast<std::uint32_t>(level),
                                               CefString(message), CefString(source), line));
  });
}

int CEF_CALLBACK cef_display_handler_on_auto_resize(cef_display_handler_t* self, cef_browser_t* browser,
                                                    const cef_size_t* new_size) {
  return GuardEngineCallback("cef_display_handler_on_auto_resize", 0, [&] {
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    Own* handler = CefOwnerAs<Own>(self);
    // The size is passed on as the engine's own pointer, without a copy, so a handler should read
    // it during the call and not keep it.
    return handler != nullptr ? CefAnswer(handler->OnAutoResize(wrappedBrowser, new_size)) : 0;
  });
}

void CEF_CALLBACK cef_display_handler_on_loading_progress_change(cef_display_handler_t* self,
                                                                 cef_browser_t* browser, double progress) {
  GuardEngineCallback("cef_display_handler_on_loading_progress_change", [&] {
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    // The engine's progress runs from 0.0 to 1.0 and is not rescaled here, so a half loaded page
    // arrives as 0.5 and not as 50.
    if (Own* handler = CefOwnerAs<Own>(self)) handler->OnLoadingProgressChange(wrappedBrowser, progress);
  });
}

int CEF_CALLBACK cef_display_handler_on_cursor_change(cef_display_handler_t* self, cef_browser_t* browser,
                                                      cef_cursor_handle_t cursor, cef_cursor_type_t type,
                                                      const cef_cursor_info_t* custom_cursor_info) {
  return GuardEngineCallback("cef_display_handler_on_cursor_change", 0, [&] {
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    Own* handler = CefOwnerAs<Own>(self);
    if (handler == nullptr) return 0;
    // OnCursorChange answers through a reference, so the variable starts at false: an override
    // that never writes it makes the callback return 0.
    bool result = false;
    handler->OnCursorChange(wrappedBrowser, cursor, type, custom_cursor_info, result);
    return CefAnswer(result);
  });
}

void CEF_CALLBACK cef_display_handler_on_media_access_change(cef_display_handler_t* self,
                                                             cef_browser_t* browser, int has_video_access,
                                                             int has_audio_access) {
  GuardEngineCallback("cef_display_handler_on_media_access_change", [&] {
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    // The two flags are converted separately. Video 1 and audio 0 arrive as true and false.
    if (Own* handler = CefOwnerAs<Own>(self))
      handler->OnMediaAccessChange(wrappedBrowser, has_video_access != 0, has_audio_access != 0);
  });
}

// ---- TCefDisplayHandlerOwn

TCefDisplayHandlerOwn::TCefDisplayHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_display_handler_t)) {
  // The base is told the size of the engine structure, whose slots are filled here. The functions
  // reach the object by virtual dispatch, so a derived class only overrides methods and leaves the
  // slots alone. A new notification needs its slot set here, or its method is not called.
  auto* s = DataAs<cef_display_handler_t>();
  s->on_address_change = cef_display_handler_on_address_change;
  s->on_title_change = cef_display_handler_on_title_change;
  s->on_favicon_urlchange = cef_display_handler_on_favicon_urlchange;
  s->on_fullscreen_mode_change = cef_display_handler_on_fullscreen_mode_change;
  s->on_tooltip = cef_display_handler_on_tooltip;
  s->on_status_message = cef_display_handler_on_status_message;
  s->on_console_message = cef_display_handler_on_console_message;
  s->on_auto_resize = cef_display_handler_on_auto_resize;
  s->on_loading_progress_change = cef_display_handler_on_loading_progress_change;
  s->on_cursor_change = cef_display_handler_on_cursor_change;
  s->on_media_access_change = cef_display_handler_on_media_access_change;
}

void TCefDisplayHandlerOwn::OnAddressChange(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                            const std::string&) {}
void TCefDisplayHandlerOwn::OnTitleChange(const Ref<ICefBrowser>&, const std::string&) {}
void TCefDisplayHandlerOwn::OnFaviconUrlChange(const Ref<ICefBrowser>&, TStrings*) {}
void TCefDisplayHandlerOwn::OnFullScreenModeChange(const Ref<ICefBrowser>&, bool) {}
// False means not handled, so the engine goes on to show the tooltip with the text as it stands.
bool TCefDisplayHandlerOwn::OnTooltip(const Ref<ICefBrowser>&, std::string&) {
  return false;
}
void TCefDisplayHandlerOwn::OnStatusMessage(const Ref<ICefBrowser>&, const std::string&) {}
bool TCefDisplayHandlerOwn::OnConsoleMessage(const Ref<ICefBrowser>&, std::uint32_t, const std::string&,
                                             const std::string&, int) {
  return false;
}
bool TCefDisplayHandlerOwn::OnAutoResize(const Ref<ICefBrowser>&, PCefSize) {
  return false;
}
void TCefDisplayHandlerOwn::OnLoadingProgressChange(const Ref<ICefBrowser>&, double) {}
void TCefDisplayHandlerOwn::OnCursorChange(const Ref<ICefBrowser>&, TCefCursorHandle, TCefCursorType,
                                           PCefCursorInfo, bool& aResult) {
  // Written even though the engine callback presets it, so that other callers with an unset
  // variable also get a defined answer.
  aResult = false;
}
void TCefDisplayHandlerOwn::OnMediaAccessChange(const Ref<ICefBrowser>&, bool, bool) {}

// ---- TCustomDisplayHandler

void TCustomDisplayHandler::OnAddressChange(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                            const std::string& aUrl) {
  // Tell runs the closure with the events interface when the link can reach it. This notification
  // has no answer, so the returned flag is ignored.
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnAddressChange(aBrowser, aFrame, aUrl); });
}
void TCustomDisplayHandler::OnTitleChange(const Ref<ICefBrowser>& aBrowser, const std::string& aTitle) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnTitleChange(aBrowser, aTitle); });
}
void TCustomDisplayHandler::OnFaviconUrlChange(const Ref<ICefBrowser>& aBrowser, TStrings* aIconUrls) {
  // The list is passed on as a pointer and still belongs to DeliverFavicons, so the event code may
  // use it only until it returns.
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnFaviconUrlChange(aBrowser, aIconUrls); });
}
void TCustomDisplayHandler::OnFullScreenModeChange(const Ref<ICefBrowser>& aBrowser, bool aFullscreen) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnFullScreenModeChange(aBrowser, aFullscreen); });
}
bool TCustomDisplayHandler::OnTooltip(const Ref<ICefBrowser>& aBrowser, std::string& aText) {
  bool answer = false;
  // Tell reports whether the closure ran. That flag is kept apart from answer, because a false
  // answer alone could mean either a refusal by the event code or no event code at all.
  const bool reached =
      FEvents.Tell([&](IChromiumEvents& aEvents) { answer = aEvents.doOnTooltip(aBrowser, aText); });
  // When nobody was reached, the inherited default decides, and aText stays unchanged.
  return reached ? answer : TCefDisplayHandlerOwn::OnTooltip(aBrowser, aText);
}
void TCustomDisplayHandler::OnStatusMessage(const Ref<ICefBrowser>& aBrowser, const std::string& aValue) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnStatusMessage(aBrowser, aValue); });
}
bool TCustomDisplayHandler::OnConsoleMessage(const Ref<ICefBrowser>& aBrowser, std::uint32_t aLevel,
                                             const std::string& aMessage, const std::string& aSource,
                                             int aLine) {
  // Ask returns what the closure returns, or the given false when the events can't be reached, the
  // same answer as the inherited method.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnConsoleMessage(aBrowser, aLevel, aMessage, aSource, aLine);
  });
}
bool TCustomDisplayHandler::OnAutoResize(const Ref<ICefBrowser>& aBrowser, PCefSize aNewSize) {
  return FEvents.Ask(false,
                     [&](IChromiumEvents& aEvents) { return aEvents.doOnAutoResize(aBrowser, aNewSize); });
}
void TCustomDisplayHandler::OnLoadingProgressChange(const Ref<ICefBrowser>& aBrowser, double aProgress) {
  FEvents.Tell([&](IChromiumEvents& aEvents) { aEvents.doOnLoadingProgressChange(aBrowser, aProgress); });
}
void TCustomDisplayHandler::OnCursorChange(const Ref<ICefBrowser>& aBrowser, TCefCursorHandle aCursor,
                                           TCefCursorType aCursorType, PCefCursorInfo aCustomCursorInfo,
                                           bool& aResult) {
  const bool reached = FEvents.Tell([&](IChromiumEvents& aEvents) {
    aEvents.doOnCursorChange(aBrowser, aCursor, aCursorType, aCustomCursorInfo, aResult);
  });
  // Only an unreached link falls back to the base, which sets aResult to false. Calling it in
  // every case would wipe out the answer of the event code.
  if (!reached)
    TCefDisplayHandlerOwn::OnCursorChange(aBrowser, aCursor, aCursorType, aCustomCursorInfo, aResult);
}
void TCustomDisplayHandler::OnMediaAccessChange(const Ref<ICefBrowser>& aBrowser, bool aHasVideoAccess,
                                                bool aHasAudioAccess) {
  FEvents.Tell([&](IChromiumEvents& aEvents) {
    aEvents.doOnMediaAccessChange(aBrowser, aHasVideoAccess, aHasAudioAccess);
  });
}

}  // namespace tmx
