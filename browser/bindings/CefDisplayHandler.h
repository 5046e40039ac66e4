// The display handler: address, title, favicons, full screen, tooltip,
// status text, console lines, auto resize, loading progress, cursor and media
// access of a browser. The console line is the road by which the automation
// script's results reach the program.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefChromiumEventsLink.h"

namespace tmx {

// The program's side of the engine's display handler structure, with a harmless default for each
// notification. Derive from it and override what is of interest; the C callbacks declared below
// find the object and call the override. It is reference counted and its destructor is protected,
// so hold it through a Ref and don't delete it or put it on the stack.
class TCefDisplayHandlerOwn : public TCefBaseRefCountedOwn, public ICefDisplayHandler {
 public:
  TCefDisplayHandlerOwn();
  void OnAddressChange(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                       const std::string& aUrl) override;
  void OnTitleChange(const Ref<ICefBrowser>& aBrowser, const std::string& aTitle) override;
  // aIconUrls is lent for the length of the call. When it comes from the engine callback it is
  // never null, only possibly empty.
  void OnFaviconUrlChange(const Ref<ICefBrowser>& aBrowser, TStrings* aIconUrls) override;
  void OnFullScreenModeChange(const Ref<ICefBrowser>& aBrowser, bool aFullscreen) override;
  // aText is both input and output. Return true when the program shows the tooltip itself; return
  // false, with or without a changed text, to let the engine show it.
  bool OnTooltip(const Ref<ICefBrowser>& aBrowser, std::string& aText) override;
  void OnStatusMessage(const Ref<ICefBrowser>& aBrowser, const std::string& aValue) override;
  // Returning true keeps the line out of the engine's own console output, while false lets it be
  // logged as usual.
  bool OnConsoleMessage(const Ref<ICefBrowser>& aBrowser, std::uint32_t aLevel, const std::string& aMessage,
                        const std::string& aSource, int aLine) override;
  // True tells the engine that the resize has been dealt with, false asks for its default
  // handling.
  bool OnAutoResize(const Ref<ICefBrowser>& aBrowser, PCefSize aNewSize) override;
  void OnLoadingProgressChange(const Ref<ICefBrowser>& aBrowser, double aProgress) override;
  // The answer goes out through aResult instead of the return value: true when the program has set
  // the cursor, false for the engine's default.
  void OnCursorChange(const Ref<ICefBrowser>& aBrowser, TCefCursorHandle aCursor, TCefCursorType aCursorType,
                      PCefCursorInfo aCustomCursorInfo, bool& aResult) override;
  void OnMediaAccessChange(const Ref<ICefBrowser>& aBrowser, bool aHasVideoAccess,
                           bool aHasAudioAccess) override;
  // Empty because this class keeps no link to other program objects. A derived class that holds
  // one overrides this to let go of it.
  void RemoveReferences() override {}

 protected:
  ~TCefDisplayHandlerOwn() override = default;
};

// Hands the display notifications to an IChromiumEvents object, one doOn method for each. The
// object is reached only through FEvents, so the handler can outlive its use by the component:
// once the link no longer reaches it, the methods fall back to doing nothing or answering false.
class TCustomDisplayHandler : public TCefDisplayHandlerOwn {
 public:
  // Explicit, so a bare events pointer is not silently turned into a handler.
  explicit TCustomDisplayHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  void OnAddressChange(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                       const std::string& aUrl) override;
  void OnTitleChange(const Ref<ICefBrowser>& aBrowser, const std::string& aTitle) override;
  void OnFaviconUrlChange(const Ref<ICefBrowser>& aBrowser, TStrings* aIconUrls) override;
  void OnFullScreenModeChange(const Ref<ICefBrowser>& aBrowser, bool aFullscreen) override;
  bool OnTooltip(const Ref<ICefBrowser>& aBrowser, std::string& aText) override;
  void OnStatusMessage(const Ref<ICefBrowser>& aBrowser, const std::string& aValue) override;
  // Runs inside the engine's callback, so the engine waits for the event code's answer. The level
  // arrives as a number and not as the engine's enum.
  bool OnConsoleMessage(const Ref<ICefBrowser>& aBrowser, std::uint32_t aLevel, const std::string& aMessage,
                        const std::string& aSource, int aLine) override;
  bool OnAutoResize(const Ref<ICefBrowser>& aBrowser, PCefSize aNewSize) override;
  void OnLoadingProgressChange(const Ref<ICefBrowser>& aBrowser, double aProgress) override;
  void OnCursorChange(const Ref<ICefBrowser>& aBrowser, TCefCursorHandle aCursor, TCefCursorType aCursorType,
                      PCefCursorInfo aCustomCursorInfo, bool& aResult) override;
  void OnMediaAccessChange(const Ref<ICefBrowser>& aBrowser, bool aHasVideoAccess,
                           bool aHasAudioAccess) override;
  // Cuts the link to the events object. The handler itself may live on for as long as the engine
  // holds a reference to it.
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  // Inside a destructor the call resolves to this class's own RemoveReferences, not to an override
  // further down, so a derived class must clean up its own links itself.
  ~TCustomDisplayHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

// The engine's callbacks of every TCefDisplayHandlerOwn.
void CEF_CALLBACK cef_display_handler_on_address_change(cef_display_handler_t* self, cef_browser_t* browser,
                                                        cef_frame_t* frame, const cef_string_t* url);
// The raw browser pointer comes with a reference that the callback takes over, so program code
// that calls one of these functions directly must pass a reference it can give away.
void CEF_CALLBACK cef_display_handler_on_title_change(cef_display_handler_t* self, cef_browser_t* browser,
                                                      const cef_string_t* title);
void CEF_CALLBACK cef_display_handler_on_favicon_urlchange(cef_display_handler_t* self,
                                                           cef_browser_t* browser,
                                                           cef_string_list_t icon_urls);
void CEF_CALLBACK cef_display_handler_on_fullscreen_mode_change(cef_display_handler_t* self,
                                                                cef_browser_t* browser, int fullscreen);
// The four functions that return int give the engine 1 or 0 in the C manner, made from the bool of
// the matching method.
int CEF_CALLBACK cef_display_handler_on_tooltip(cef_display_handler_t* self, cef_browser_t* browser,
                                                cef_string_t* text);
void CEF_CALLBACK cef_display_handler_on_status_message(cef_display_handler_t* self, cef_browser_t* browser,
                                                        const cef_string_t* value);
int CEF_CALLBACK cef_display_handler_on_console_message(cef_display_handler_t* self, cef_browser_t* browser,
                                                        cef_log_severity_t level, const cef_string_t* message,
                                                        const cef_string_t* source, int line);
int CEF_CALLBACK cef_display_handler_on_auto_resize(cef_display_handler_t* self, cef_browser_t* browser,
                                                    const cef_size_t* new_size);
void CEF_CALLBACK cef_display_handler_on_loading_progress_change(cef_display_handler_t* self,
                                                                 cef_browser_t* browser, double progress);
int CEF_CALLBACK cef_display_handler_on_cursor_change(cef_display_handler_t* self, cef_browser_t* browser,
                                                      cef_cursor_handle_t cursor, cef_cursor_type_t type,
                                                      const cef_cursor_info_t* custom_cursor_info);
void CEF_CALLBACK cef_display_handler_on_media_access_change(cef_display_handler_t* self,
                                                             cef_browser_t* browser, int has_video_access,
                                                             int has_audio_access);

}  // namespace tmx
