// A stand-in browser component for the binding tests: every entry of
// IChromiumEvents is recorded by name (in call order) and answers the preset
// the browser component gives it (false, true for the download and cookie
// questions, continue for resource loading) unless a test sets Answers[name].
// The handler-creation queries follow the component's rules over the set of
// event names a test assigns. Hook runs first in every entry (a test makes
// it throw to see that nothing crosses the engine's C frames).
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "browser/bindings/CefChromiumEvents.h"
#include "browser/host/CefBindingHelpers.h"

namespace tmx::test {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

// Stands in for the browser component so that tests can see which entries the binding code calls.
// An event entry passes its name to Enter, which appends it to a locked log, looks up the answer
// and then runs the test's hook. Arguments are ignored and output parameters stay as the caller
// set them. The MustCreate queries do not go through Enter, so they are neither logged nor hooked;
// they depend on Assigned and Windowless. Tests set these public members first, let the engine's
// side call in, and then read Log or Count.
class RecordingChromiumEvents : public IChromiumEvents {
 public:
  // The handle is built around this object and shared by reference, so binding objects can hold
  // the handle instead of the component.
  RecordingChromiumEvents() : FHandle(MakeRef<TChromiumEventsHandle>(this)) {}
  // Holders may keep the handle longer than this object lives, so it is invalidated before the
  // members go away.
  ~RecordingChromiumEvents() override { FHandle->Invalidate(); }

  // Names of program events, without the "do" of the entries: "OnLoadStart", not "doOnLoadStart".
  // It influences the MustCreate queries alone; an entry is recorded whether its event is listed
  // here or not.
  std::set<std::string> Assigned;
  // Keyed by entry name, such as "doOnClose". It has an effect just for entries that return
  // Enter's result; a value set for an entry without a result, or for doOnBeforeResourceLoad,
  // changes nothing.
  std::map<std::string, bool> Answers;
  // Decides MustCreateRenderHandler by itself; listing paint events in Assigned does not.
  bool Windowless = false;
  // Gets the entry's name but none of its arguments. It is called after the entry has been logged,
  // so an exception it throws leaves the record in place. An empty hook is skipped.
  std::function<void(const std::string& aEntry)> Hook;

  // Returns a copy made under the lock, so a test can walk through it while engine threads go on
  // recording.
  std::vector<std::string> Log() {
    std::lock_guard<std::mutex> lock(FLock);
    return FLog;
  }
  // Counts exact matches: with doOnLoadStart, doOnLoadEnd and doOnLoadStart in the log,
  // "doOnLoadStart" gives 2 and "doOnLoad" gives 0.
  int Count(const std::string& aEntry) {
    std::lock_guard<std::mutex> lock(FLock);
    int n = 0;
    for (const auto& e : FLog) n += e == aEntry ? 1 : 0;
    return n;
  }
  // Forgets the calls so far; presets, assigned events and the hook stay in force.
  void ClearLog() {
    std::lock_guard<std::mutex> lock(FLock);
    FLog.clear();
  }
  // Hands out the same handle each time and is not recorded, so fetching it does not disturb the
  // call order a test checks.
  Ref<TChromiumEventsHandle> EventsHandle() override { return FHandle; }
  // The log name has no "do" prefix here, as it repeats the method's name. The settings are left
  // as passed.
  void GetSettings(TCefBrowserSettings& aSettings) override { Enter("GetSettings"); }
  // The preset false tells the caller that the message was not handled; Answers can turn it into
  // true.
  bool doOnProcessMessageReceived(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                  TCefProcessId sourceProcess,
                                  const Ref<ICefProcessMessage>& message) override {
    return Enter("doOnProcessMessageReceived", false);
  }
  // The three flags are not kept, so the start and the end of loading leave identical entries. A
  // test that must tell them apart needs an override in a derived class, which can still call the
  // protected Enter.
  void doOnLoadingStateChange(const Ref<ICefBrowser>& browser, bool isLoading, bool canGoBack,
                              bool canGoForward) override {
    Enter("doOnLoadingStateChange");
  }
  void doOnLoadStart(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                     std::uint32_t transitionType) override {
    Enter("doOnLoadStart");
  }
  void doOnLoadEnd(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                   int httpStatusCode) override {
    Enter("doOnLoadEnd");
  }
  // Neither the code nor the texts are recorded; a test can see that an error was reported, not
  // which one.
  void doOnLoadError(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame, int errorCode,
                     const std::string& errorText, const std::string& failedUrl) override {
    Enter("doOnLoadError");
  }
  void doOnTakeFocus(const Ref<ICefBrowser>& browser, bool next) override { Enter("doOnTakeFocus"); }
  bool doOnSetFocus(const Ref<ICefBrowser>& browser, TCefFocusSource source) override {
    return Enter("doOnSetFocus", false);
  }
  void doOnGotFocus(const Ref<ICefBrowser>& browser) override { Enter("doOnGotFocus"); }
  // The model is left alone, so whatever items it holds on entry are still there afterwards.
  void doOnBeforeContextMenu(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                             const Ref<ICefContextMenuParams>& params,
                             const Ref<ICefMenuModel>& model) override {
    Enter("doOnBeforeContextMenu");
  }
  // Its event is called "OnRunContextMenu", while the log and Answers use "doRunContextMenu".
  // Nothing here calls the callback, even when a test presets the answer to true.
  bool doRunContextMenu(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                        const Ref<ICefContextMenuParams>& params, const Ref<ICefMenuModel>& model,
                        const Ref<ICefRunContextMenuCallback>& callback) override {
    return Enter("doRunContextMenu", false);
  }
  bool doOnContextMenuCommand(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                              const Ref<ICefContextMenuParams>& params, int commandId,
                              std::uint32_t eventFlags) override {
    return Enter("doOnContextMenuCommand", false);
  }
  void doOnContextMenuDismissed(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame) override {
    Enter("doOnContextMenuDismissed");
  }
  // Follows the context menu's pattern: the event is "OnRunQuickMenu", the entry "doRunQuickMenu",
  // and the callback is neither kept nor called.
  bool doRunQuickMenu(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame, TCefPoint location,
                      TCefSize size, TCefQuickMenuEditStateFlags edit_state_flags,
                      const Ref<ICefRunQuickMenuCallback>& callback) override {
    return Enter("doRunQuickMenu", false);
  }
  bool doOnQuickMenuCommand(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame, int command_id,
                            std::uint32_t event_flags) override {
    return Enter("doOnQuickMenuCommand", false);
  }
  void doOnQuickMenuDismissed(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame) override {
    Enter("doOnQuickMenuDismissed");
  }
  // Has two results: the return value comes from Answers, while isKeyboardShortcut keeps the value
  // the caller gave it.
  bool doOnPreKeyEvent(const Ref<ICefBrowser>& browser, PCefKeyEvent event, TCefEventHandle osEvent,
                       bool& isKeyboardShortcut) override {
    return Enter("doOnPreKeyEvent", false);
  }
  bool doOnKeyEvent(const Ref<ICefBrowser>& browser, PCefKeyEvent event, TCefEventHandle osEvent) override {
    return Enter("doOnKeyEvent", false);
  }
  void doOnAddressChange(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                         const std::string& url) override {
    Enter("doOnAddressChange");
  }
  void doOnTitleChange(const Ref<ICefBrowser>& browser, const std::string& title) override {
    Enter("doOnTitleChange");
  }
  // Mind the spelling: the entry has "Favicon", but the matching event in MustCreateDisplayHandler
  // is "OnFavIconUrlChange", and both names are compared case-sensitively. The list stays the
  // caller's and is not read.
  void doOnFaviconUrlChange(const Ref<ICefBrowser>& browser, TStrings* iconUrls) override {
    Enter("doOnFaviconUrlChange");
  }
  void doOnFullScreenModeChange(const Ref<ICefBrowser>& browser, bool fullscreen) override {
    Enter("doOnFullScreenModeChange");
  }
  // Answering true through Answers does not change the text, which goes back as it came.
  bool doOnTooltip(const Ref<ICefBrowser>& browser, std::string& text) override {
    return Enter("doOnTooltip", false);
  }
  void doOnStatusMessage(const Ref<ICefBrowser>& browser, const std::string& value) override {
    Enter("doOnStatusMessage");
  }
  bool doOnConsoleMessage(const Ref<ICefBrowser>& browser, std::uint32_t level, const std::string& message,
                          const std::string& source, int line) override {
    return Enter("doOnConsoleMessage", false);
  }
  // The size is not written to, even if the answer is preset to true.
  bool doOnAutoResize(const Ref<ICefBrowser>& browser, PCefSize new_size) override {
    return Enter("doOnAutoResize", false);
  }
  void doOnLoadingProgressChange(const Ref<ICefBrowser>& browser, double progress) override {
    Enter("doOnLoadingProgressChange");
  }
  // The outcome travels in aResult and not in a return value, so Answers cannot set it; the caller
  // sees its own initial value again.
  void doOnCursorChange(const Ref<ICefBrowser>& browser, TCefCursorHandle cursor, TCefCursorType cursorType,
                        PCefCursorInfo customCursorInfo, bool& aResult) override {
    Enter("doOnCursorChange");
  }
  void doOnMediaAccessChange(const Ref<ICefBrowser>& browser, bool has_video_access,
                             bool has_audio_access) override {
    Enter("doOnMediaAccessChange");
  }
  // One of the entries whose preset is true: downloads are allowed unless a test sets
  // Answers["doOnCanDownload"] to false.
  bool doOnCanDownload(const Ref<ICefBrowser>& browser, const std::string& url,
                       const std::string& request_method) override {
    return Enter("doOnCanDownload", true);
  }
  // The callback is not continued, so no target path is ever given from here.
  void doOnBeforeDownload(const Ref<ICefBrowser>& browser, const Ref<ICefDownloadItem>& downloadItem,
                          const std::string& suggestedName,
                          const Ref<ICefBeforeDownloadCallback>& callback) override {
    Enter("doOnBeforeDownload");
  }
  void doOnDownloadUpdated(const Ref<ICefBrowser>& browser, const Ref<ICefDownloadItem>& downloadItem,
                           const Ref<ICefDownloadItemCallback>& callback) override {
    Enter("doOnDownloadUpdated");
  }
  // suppressMessage keeps the caller's value and the dialog callback is not used, whatever the
  // answer is.
  bool doOnJsdialog(const Ref<ICefBrowser>& browser, const std::string& originUrl,
                    TCefJsDialogType dialogType, const std::string& messageText,
                    const std::string& defaultPromptText, const Ref<ICefJsDialogCallback>& callback,
                    bool& suppressMessage) override {
    return Enter("doOnJsdialog", false);
  }
  bool doOnBeforeUnloadDialog(const Ref<ICefBrowser>& browser, const std::string& messageText, bool isReload,
                              const Ref<ICefJsDialogCallback>& callback) override {
    return Enter("doOnBeforeUnloadDialog", false);
  }
  void doOnResetDialogState(const Ref<ICefBrowser>& browser) override { Enter("doOnResetDialogState"); }
  void doOnDialogClosed(const Ref<ICefBrowser>& browser) override { Enter("doOnDialogClosed"); }
  // Many values could be changed here, but the window info, client, settings, extra info and
  // script flag all go back untouched. False is the preset and true can be set through Answers.
  bool doOnBeforePopup(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                       const std::string& targetUrl, const std::string& targetFrameName,
                       TCefWindowOpenDisposition targetDisposition, bool userGesture,
                       const TCefPopupFeatures& popupFeatures, TCefWindowInfo& windowInfo,
                       Ref<ICefClient>& client, TCefBrowserSettings& settings,
                       Ref<ICefDictionaryValue>& extra_info, bool& noJavascriptAccess) override {
    return Enter("doOnBeforePopup", false);
  }
  void doOnAfterCreated(const Ref<ICefBrowser>& browser) override { Enter("doOnAfterCreated"); }
  void doOnBeforeClose(const Ref<ICefBrowser>& browser) override { Enter("doOnBeforeClose"); }
  // With the preset false the component does not claim the close; a test that wants to hold it
  // back sets the answer to true.
  bool doOnClose(const Ref<ICefBrowser>& browser) override { return Enter("doOnClose", false); }
  bool doOnBeforeBrowse(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                        const Ref<ICefRequest>& request, bool user_gesture, bool isRedirect) override {
    return Enter("doOnBeforeBrowse", false);
  }
  bool doOnOpenUrlFromTab(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                          const std::string& targetUrl, TCefWindowOpenDisposition targetDisposition,
                          bool userGesture) override {
    return Enter("doOnOpenUrlFromTab", false);
  }
  // The suffix keeps this entry apart from the request context's one further down, so the log
  // shows which of the two handlers asked. No resource handler is supplied and
  // disable_default_handling is unchanged.
  void doGetResourceRequestHandler_ReqHdlr(
      const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame, const Ref<ICefRequest>& request,
      bool is_navigation, bool is_download, const std::string& request_initiator,
      bool& disable_default_handling, Ref<ICefResourceRequestHandler>& aResourceRequestHandler) override {
    Enter("doGetResourceRequestHandler_ReqHdlr");
  }
  // The callback receives no credentials from here, even when the answer is preset to true.
  bool doOnGetAuthCredentials(const Ref<ICefBrowser>& browser, const std::string& originUrl, bool isProxy,
                              const std::string& host, int port, const std::string& realm,
                              const std::string& scheme, const Ref<ICefAuthCallback>& callback) override {
    return Enter("doOnGetAuthCredentials", false);
  }
  bool doOnQuotaRequest(const Ref<ICefBrowser>& browser, const std::string& originUrl, std::int64_t newSize,
                        const Ref<ICefCallback>& callback) override {
    return Enter("doOnQuotaRequest", false);
  }
  bool doOnCertificateError(const Ref<ICefBrowser>& browser, int certError, const std::string& requestUrl,
                            const Ref<ICefSslInfo>& sslInfo, const Ref<ICefCallback>& callback) override {
    return Enter("doOnCertificateError", false);
  }
  // The certificates are not examined and none is selected through the callback.
  bool doOnSelectClientCertificate(const Ref<ICefBrowser>& browser, bool isProxy, const std::string& host,
                                   int port, std::size_t certificatesCount,
                                   const TCefX509CertificateArray& certificates,
                                   const Ref<ICefSelectClientCertificateCallback>& callback) override {
    return Enter("doOnSelectClientCertificate", false);
  }
  void doOnRenderViewReady(const Ref<ICefBrowser>& browser) override { Enter("doOnRenderViewReady"); }
  void doOnRenderProcessTerminated(const Ref<ICefBrowser>& browser, TCefTerminationStatus status) override {
    Enter("doOnRenderProcessTerminated");
  }
  void doOnDocumentAvailableInMainFrame(const Ref<ICefBrowser>& browser) override {
    Enter("doOnDocumentAvailableInMainFrame");
  }
  // The result is fixed: Enter's answer is dropped because this entry returns an enumeration, so a
  // Boolean in Answers cannot cancel a request.
  TCefReturnValue doOnBeforeResourceLoad(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                         const Ref<ICefRequest>& request,
                                         const Ref<ICefCallback>& callback) override {
    Enter("doOnBeforeResourceLoad");
    return RV_CONTINUE;
  }
  // Leaves the reference as the caller initialised it; a null one stays null, meaning that no
  // program handler takes the resource.
  void doOnGetResourceHandler(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                              const Ref<ICefRequest>& request,
                              Ref<ICefResourceHandler>& aResourceHandler) override {
    Enter("doOnGetResourceHandler");
  }
  // newUrl is not altered, so the redirect keeps the address it came with.
  void doOnResourceRedirect(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                            const Ref<ICefRequest>& request, const Ref<ICefResponse>& response,
                            std::string& newUrl) override {
    Enter("doOnResourceRedirect");
  }
  bool doOnResourceResponse(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                            const Ref<ICefRequest>& request, const Ref<ICefResponse>& response) override {
    return Enter("doOnResourceResponse", false);
  }
  // No filter is put into the output reference, so a null one remains null.
  void doOnGetResourceResponseFilter(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                     const Ref<ICefRequest>& request, const Ref<ICefResponse>& response,
                                     Ref<ICefResponseFilter>& aResponseFilter) override {
    Enter("doOnGetResourceResponseFilter");
  }
  void doOnResourceLoadComplete(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                const Ref<ICefRequest>& request, const Ref<ICefResponse>& response,
                                TCefUrlRequestStatus status, std::int64_t receivedContentLength) override {
    Enter("doOnResourceLoadComplete");
  }
  // allowOsExecution is decided by the caller's initial value, not by Answers.
  void doOnProtocolExecution(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                             const Ref<ICefRequest>& request, bool& allowOsExecution) override {
    Enter("doOnProtocolExecution");
  }
  // Preset true, so cookies pass unless a test refuses them. The event that makes the filter exist
  // is "OnCanSendCookie", whereas the answer is set under "doCanSendCookie".
  bool doCanSendCookie(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                       const Ref<ICefRequest>& request, PCefCookie cookie) override {
    return Enter("doCanSendCookie", true);
  }
  // As for sending, the preset lets the cookie through, and the two names differ by "On":
  // "OnCanSaveCookie" for the event, "doCanSaveCookie" for the answer.
  bool doCanSaveCookie(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                       const Ref<ICefRequest>& request, const Ref<ICefResponse>& response,
                       PCefCookie cookie) override {
    return Enter("doCanSaveCookie", true);
  }
  // The filter list is not read and no file is passed to the callback; a preset of true just says
  // that the program took the dialog over.
  bool doOnFileDialog(const Ref<ICefBrowser>& browser, std::uint32_t mode, const std::string& title,
                      const std::string& defaultFilePath, TStrings* acceptFilters,
                      const Ref<ICefFileDialogCallback>& callback) override {
    return Enter("doOnFileDialog", false);
  }
  // Has no MustCreate query of its own among those below; the caller's reference is returned as it
  // was.
  void doOnGetAccessibilityHandler(Ref<ICefAccessibilityHandler>& aAccessibilityHandler) override {
    Enter("doOnGetAccessibilityHandler");
  }
  // The rectangle is not filled in, so presetting true tells the caller to use whatever it placed
  // there itself.
  bool doOnGetRootScreenRect(const Ref<ICefBrowser>& browser, TCefRect& rect) override {
    return Enter("doOnGetRootScreenRect", false);
  }
  // There is no result to preset, so the caller's initial rectangle is the view rectangle.
  void doOnGetViewRect(const Ref<ICefBrowser>& browser, TCefRect& rect) override { Enter("doOnGetViewRect"); }
  // screenX and screenY are left alone even when the answer is set to true.
  bool doOnGetScreenPoint(const Ref<ICefBrowser>& browser, int viewX, int viewY, int& screenX,
                          int& screenY) override {
    return Enter("doOnGetScreenPoint", false);
  }
  bool doOnGetScreenInfo(const Ref<ICefBrowser>& browser, TCefScreenInfo& screenInfo) override {
    return Enter("doOnGetScreenInfo", false);
  }
  void doOnPopupShow(const Ref<ICefBrowser>& browser, bool show) override { Enter("doOnPopupShow"); }
  void doOnPopupSize(const Ref<ICefBrowser>& browser, PCefRect rect) override { Enter("doOnPopupSize"); }
  // The pixel buffer is neither read nor copied, so the test sees that a paint arrived but not its
  // content or size.
  void doOnPaint(const Ref<ICefBrowser>& browser, TCefPaintElementType type_, std::size_t dirtyRectsCount,
                 PCefRectArray dirtyRects, const void* buffer, int width, int height) override {
    Enter("doOnPaint");
  }
  void doOnAcceleratedPaint(const Ref<ICefBrowser>& browser, TCefPaintElementType type_,
                            std::size_t dirtyRectsCount, PCefRectArray dirtyRects,
                            void* shared_handle) override {
    Enter("doOnAcceleratedPaint");
  }
  // The size stays as the caller prepared it.
  void doGetTouchHandleSize(const Ref<ICefBrowser>& browser, TCefHorizontalAlignment orientation,
                            TCefSize& size) override {
    Enter("doGetTouchHandleSize");
  }
  void doOnTouchHandleStateChanged(const Ref<ICefBrowser>& browser,
                                   const TCefTouchHandleState& state) override {
    Enter("doOnTouchHandleStateChanged");
  }
  // With the preset false the drag is not taken up by the program, and the drag data is not kept.
  bool doOnStartDragging(const Ref<ICefBrowser>& browser, const Ref<ICefDragData>& dragData,
                         std::uint32_t allowedOps, int x, int y) override {
    return Enter("doOnStartDragging", false);
  }
  void doOnUpdateDragCursor(const Ref<ICefBrowser>& browser, std::uint32_t operation) override {
    Enter("doOnUpdateDragCursor");
  }
  void doOnScrollOffsetChanged(const Ref<ICefBrowser>& browser, double x, double y) override {
    Enter("doOnScrollOffsetChanged");
  }
  void doOnIMECompositionRangeChanged(const Ref<ICefBrowser>& browser, PCefRange selected_range,
                                      std::size_t character_boundsCount, PCefRect character_bounds) override {
    Enter("doOnIMECompositionRangeChanged");
  }
  void doOnTextSelectionChanged(const Ref<ICefBrowser>& browser, const std::string& selected_text,
                                PCefRange selected_range) override {
    Enter("doOnTextSelectionChanged");
  }
  void doOnVirtualKeyboardRequested(const Ref<ICefBrowser>& browser, TCefTextInpuMode input_mode) override {
    Enter("doOnVirtualKeyboardRequested");
  }
  bool doOnDragEnter(const Ref<ICefBrowser>& browser, const Ref<ICefDragData>& dragData,
                     std::uint32_t mask) override {
    return Enter("doOnDragEnter", false);
  }
  // The region array is not walked, so its count and pointer are not checked for agreement here.
  void doOnDraggableRegionsChanged(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                   std::size_t regionsCount, PCefDraggableRegionArray regions) override {
    Enter("doOnDraggableRegionsChanged");
  }
  void doOnFindResult(const Ref<ICefBrowser>& browser, int identifier, int count, PCefRect selectionRect,
                      int activeMatchOrdinal, bool finalUpdate) override {
    Enter("doOnFindResult");
  }
  void doOnRequestContextInitialized(const Ref<ICefRequestContext>& request_context) override {
    Enter("doOnRequestContextInitialized");
  }
  // The request context's counterpart of the "ReqHdlr" entry above, with the same parameters but
  // its own log name.
  void doGetResourceRequestHandler_ReqCtxHdlr(
      const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame, const Ref<ICefRequest>& request,
      bool is_navigation, bool is_download, const std::string& request_initiator,
      bool& disable_default_handling, Ref<ICefResourceRequestHandler>& aResourceRequestHandler) override {
    Enter("doGetResourceRequestHandler_ReqCtxHdlr");
  }
  // The array is not retained, so the sinks' references stay the caller's affair.
  void doOnSinks(const TCefMediaSinkArray& sinks) override { Enter("doOnSinks"); }
  void doOnRoutes(const TCefMediaRouteArray& routes) override { Enter("doOnRoutes"); }
  void doOnRouteStateChanged(const Ref<ICefMediaRoute>& route, TCefMediaRouteConnectionState state) override {
    Enter("doOnRouteStateChanged");
  }
  void doOnRouteMessageReceived(const Ref<ICefMediaRoute>& route, const std::string& message_) override {
    Enter("doOnRouteMessageReceived");
  }
  // params goes back unchanged; a test that presets true lets the stream go ahead with the
  // caller's own parameters.
  bool doOnGetAudioParameters(const Ref<ICefBrowser>& browser, TCefAudioParameters& params) override {
    return Enter("doOnGetAudioParameters", false);
  }
  void doOnAudioStreamStarted(const Ref<ICefBrowser>& browser, const TCefAudioParameters& params,
                              int channels) override {
    Enter("doOnAudioStreamStarted");
  }
  // Samples are not copied, and the number of frames is lost; Count gives the number of packets.
  void doOnAudioStreamPacket(const Ref<ICefBrowser>& browser, PPSingle data, int frames,
                             std::int64_t pts) override {
    Enter("doOnAudioStreamPacket");
  }
  void doOnAudioStreamStopped(const Ref<ICefBrowser>& browser) override { Enter("doOnAudioStreamStopped"); }
  void doOnAudioStreamError(const Ref<ICefBrowser>& browser, const std::string& message) override {
    Enter("doOnAudioStreamError");
  }
  // The message is a block of bytes with a separate length, and neither is recorded.
  bool doOnDevToolsMessage(const Ref<ICefBrowser>& browser, const void* message_,
                           std::size_t message_size) override {
    return Enter("doOnDevToolsMessage", false);
  }
  void doOnDevToolsMethodResult(const Ref<ICefBrowser>& browser, int message_id, bool success,
                                const void* result, std::size_t result_size) override {
    Enter("doOnDevToolsMethodResult");
  }
  void doOnDevToolsEvent(const Ref<ICefBrowser>& browser, const std::string& method, const void* params,
                         std::size_t params_size) override {
    Enter("doOnDevToolsEvent");
  }
  void doOnDevToolsAgentAttached(const Ref<ICefBrowser>& browser) override {
    Enter("doOnDevToolsAgentAttached");
  }
  void doOnDevToolsAgentDetached(const Ref<ICefBrowser>& browser) override {
    Enter("doOnDevToolsAgentDetached");
  }
  void doOnExtensionLoadFailed(int result) override { Enter("doOnExtensionLoadFailed"); }
  void doOnExtensionLoaded(const Ref<ICefExtension>& extension) override { Enter("doOnExtensionLoaded"); }
  void doOnExtensionUnloaded(const Ref<ICefExtension>& extension) override { Enter("doOnExtensionUnloaded"); }
  // The client and settings references go back as given, whatever the answer is.
  bool doOnExtensionBeforeBackgroundBrowser(const Ref<ICefExtension>& extension, const std::string& url,
                                            Ref<ICefClient>& client, TCefBrowserSettings& settings) override {
    return Enter("doOnExtensionBeforeBackgroundBrowser", false);
  }
  bool doOnExtensionBeforeBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                                  const Ref<ICefBrowser>& active_browser, int index, const std::string& url,
                                  bool active, TCefWindowInfo& windowInfo, Ref<ICefClient>& client,
                                  TCefBrowserSettings& settings) override {
    return Enter("doOnExtensionBeforeBrowser", false);
  }
  // Reports its result through aRsltBrowser, which is not assigned, so Answers has no influence on
  // the chosen browser.
  void doOnExtensionGetActiveBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                                     bool include_incognito, Ref<ICefBrowser>& aRsltBrowser) override {
    Enter("doOnExtensionGetActiveBrowser");
  }
  bool doOnExtensionCanAccessBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                                     bool include_incognito,
                                     const Ref<ICefBrowser>& target_browser) override {
    return Enter("doOnExtensionCanAccessBrowser", false);
  }
  // A preset of true claims the resource, yet nothing here feeds the callback.
  bool doOnExtensionGetExtensionResource(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                                         const std::string& file_,
                                         const Ref<ICefGetExtensionResourceCallback>& callback) override {
    return Enter("doOnExtensionGetExtensionResource", false);
  }
  void doOnPrintStart(const Ref<ICefBrowser>& browser) override { Enter("doOnPrintStart"); }
  void doOnPrintSettings(const Ref<ICefBrowser>& browser, const Ref<ICefPrintSettings>& settings,
                         bool getDefaults) override {
    Enter("doOnPrintSettings");
  }
  // Neither this entry nor the print job continues its callback; presetting true just changes the
  // answer.
  bool doOnPrintDialog(const Ref<ICefBrowser>& browser, bool hasSelection,
                       const Ref<ICefPrintDialogCallback>& callback) override {
    return Enter("doOnPrintDialog", false);
  }
  bool doOnPrintJob(const Ref<ICefBrowser>& browser, const std::string& documentName,
                    const std::string& PDFFilePath, const Ref<ICefPrintJobCallback>& callback) override {
    return Enter("doOnPrintJob", false);
  }
  void doOnPrintReset(const Ref<ICefBrowser>& browser) override { Enter("doOnPrintReset"); }
  // Returns a value-initialised size whatever Answers holds; the units per inch are not used.
  TCefSize doOnGetPDFPaperSize(const Ref<ICefBrowser>& browser, int deviceUnitsPerInch) override {
    Enter("doOnGetPDFPaperSize");
    return TCefSize{};
  }
  void doOnFrameCreated(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame) override {
    Enter("doOnFrameCreated");
  }
  void doOnFrameAttached(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                         bool reattached) override {
    Enter("doOnFrameAttached");
  }
  void doOnFrameDetached(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame) override {
    Enter("doOnFrameDetached");
  }
  // Both frames are ignored, so a main frame that appears, changes or goes away looks the same in
  // the log.
  void doOnMainFrameChanged(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& old_frame,
                            const Ref<ICefFrame>& new_frame) override {
    Enter("doOnMainFrameChanged");
  }
  bool doOnChromeCommand(const Ref<ICefBrowser>& browser, int command_id,
                         TCefWindowOpenDisposition disposition) override {
    return Enter("doOnChromeCommand", false);
  }
  // The requested permission bits are not recorded, and the callback is left alone, so a true
  // answer neither grants nor denies anything.
  bool doOnRequestMediaAccessPermission(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                        const std::string& requesting_origin,
                                        std::uint32_t requested_permissions,
                                        const Ref<ICefMediaAccessCallback>& callback) override {
    return Enter("doOnRequestMediaAccessPermission", false);
  }
  bool doOnShowPermissionPrompt(const Ref<ICefBrowser>& browser, std::uint64_t prompt_id,
                                const std::string& requesting_origin, std::uint32_t requested_permissions,
                                const Ref<ICefPermissionPromptCallback>& callback) override {
    return Enter("doOnShowPermissionPrompt", false);
  }
  // prompt_id is not recorded, so a dismissal cannot be matched to its prompt from the log alone;
  // the order of entries has to do.
  void doOnDismissPermissionPrompt(const Ref<ICefBrowser>& browser, std::uint64_t prompt_id,
                                   TCefPermissionRequestResult result) override {
    Enter("doOnDismissPermissionPrompt");
  }
  void doCookiesDeleted(int numDeleted) override { Enter("doCookiesDeleted"); }
  // Success and failure leave the same entry; the flag is not recorded.
  void doPdfPrintFinished(bool aResultOK) override { Enter("doPdfPrintFinished"); }
  void doTextResultAvailable(const std::string& aText) override { Enter("doTextResultAvailable"); }
  void doUpdatePreferences(const Ref<ICefBrowser>& aBrowser) override { Enter("doUpdatePreferences"); }
  void doUpdateOwnPreferences() override { Enter("doUpdateOwnPreferences"); }
  // Preset true, like the download and cookie questions, so saving appears to succeed; a test
  // simulates a failure through Answers["doSavePreferences"].
  bool doSavePreferences() override { return Enter("doSavePreferences", true); }
  void doResolvedHostAvailable(int result, TStrings* resolvedIps) override {
    Enter("doResolvedHostAvailable");
  }
  // The preset is false; a test that expects to see more than the first entry may want to set it
  // to true.
  bool doNavigationVisitorResultAvailable(const Ref<ICefNavigationEntry>& entry, bool current, int index,
                                          int total) override {
    return Enter("doNavigationVisitorResultAvailable", false);
  }
  void doDownloadImageFinished(const std::string& imageUrl, int httpStatusCode,
                               const Ref<ICefImage>& image) override {
    Enter("doDownloadImageFinished");
  }
  void doOnCookiesStoreFlushed() override { Enter("doOnCookiesStoreFlushed"); }
  void doCertificateExceptionsCleared() override { Enter("doCertificateExceptionsCleared"); }
  void doHttpAuthCredentialsCleared() override { Enter("doHttpAuthCredentialsCleared"); }
  void doAllConnectionsClosed() override { Enter("doAllConnectionsClosed"); }
  void doOnExecuteTaskOnCefThread(std::uint32_t aTaskID) override { Enter("doOnExecuteTaskOnCefThread"); }
  // Two results again: the return value comes from Answers, while aDeleteCookie keeps the caller's
  // value, so no cookie is marked for deletion here.
  bool doOnCookiesVisited(const std::string& name_, const std::string& value, const std::string& domain,
                          const std::string& path, bool secure, bool httponly, bool hasExpires,
                          TDateTime creation, TDateTime lastAccess, TDateTime expires, int count, int total,
                          int aID, TCefCookieSameSite same_site, int priority, bool& aDeleteCookie) override {
    return Enter("doOnCookiesVisited", false);
  }
  // aID is not part of the record, so the log shows how many visitors went away but not which
  // ones.
  void doOnCookieVisitorDestroyed(int aID) override { Enter("doOnCookieVisitorDestroyed"); }
  void doOnCookieSet(bool aSuccess, int aID) override { Enter("doOnCookieSet"); }
  // The direction is not recorded: a step in and a step out both appear as "doUpdateZoomStep".
  void doUpdateZoomStep(bool aInc) override { Enter("doUpdateZoomStep"); }
  void doUpdateZoomPct(bool aInc) override { Enter("doUpdateZoomPct"); }
  void doSetZoomLevel(double aValue) override { Enter("doSetZoomLevel"); }
  void doSetZoomPct(double aValue) override { Enter("doSetZoomPct"); }
  void doSetZoomStep(std::uint8_t aValue) override { Enter("doSetZoomStep"); }
  void doReadZoom() override { Enter("doReadZoom"); }
  // A created route and an error give the same entry, as the result code, text and route are all
  // ignored.
  void doMediaRouteCreateFinished(int result, const std::string& error,
                                  const Ref<ICefMediaRoute>& route) override {
    Enter("doMediaRouteCreateFinished");
  }
  void doOnMediaSinkDeviceInfo(const std::string& ip_address, int port,
                               const std::string& model_name) override {
    Enter("doOnMediaSinkDeviceInfo");
  }
  // One entry stands for all navigation tasks; the particular task is not in the log.
  void doBrowserNavigation(TCefBrowserNavigation aTask) override { Enter("doBrowserNavigation"); }
  void doSetAudioMuted(bool aValue) override { Enter("doSetAudioMuted"); }
  void doToggleAudioMuted() override { Enter("doToggleAudioMuted"); }
  // One assigned event is enough: with Assigned holding just "OnAudioStreamError" the answer is
  // true, with an empty set it is false. The other queries that use AnyAssigned work the same way.
  bool MustCreateAudioHandler() override {
    return AnyAssigned({"OnGetAudioParameters", "OnAudioStreamStarted", "OnAudioStreamPacket",
                        "OnAudioStreamStopped", "OnAudioStreamError"});
  }
  bool MustCreateCommandHandler() override { return AnyAssigned({"OnChromeCommand"}); }
  bool MustCreateLoadHandler() override {
    return AnyAssigned({"OnLoadStart", "OnLoadEnd", "OnLoadError", "OnLoadingStateChange"});
  }
  bool MustCreateFocusHandler() override { return AnyAssigned({"OnTakeFocus", "OnSetFocus", "OnGotFocus"}); }
  // These are event names, so "OnRunContextMenu" is listed although the entry is
  // "doRunContextMenu". An entry name put into Assigned by mistake would match nothing.
  bool MustCreateContextMenuHandler() override {
    return AnyAssigned({"OnBeforeContextMenu", "OnRunContextMenu", "OnContextMenuCommand",
                        "OnContextMenuDismissed", "OnRunQuickMenu", "OnQuickMenuCommand",
                        "OnQuickMenuDismissed"});
  }
  bool MustCreateDialogHandler() override { return AnyAssigned({"OnFileDialog"}); }
  bool MustCreateKeyboardHandler() override { return AnyAssigned({"OnPreKeyEvent", "OnKeyEvent"}); }
  // A misspelt event makes the query answer false without any error, so the exact case matters, as
  // in "OnFavIconUrlChange".
  bool MustCreateDisplayHandler() override {
    return AnyAssigned({"OnAddressChange", "OnTitleChange", "OnFavIconUrlChange", "OnFullScreenModeChange",
                        "OnTooltip", "OnStatusMessage", "OnConsoleMessage", "OnAutoResize",
                        "OnLoadingProgressChange", "OnCursorChange", "OnMediaAccessChange"});
  }
  bool MustCreateDownloadHandler() override {
    return AnyAssigned({"OnCanDownload", "OnBeforeDownload", "OnDownloadUpdated"});
  }
  bool MustCreateJsDialogHandler() override {
    return AnyAssigned({"OnJsdialog", "OnBeforeUnloadDialog", "OnResetDialogState", "OnDialogClosed"});
  }
  // Independent of Assigned: the life-span handler is wanted even when a test assigns no events.
  bool MustCreateLifeSpanHandler() override { return true; }
  // Follows the drawing mode and not the assigned events.
  bool MustCreateRenderHandler() override { return Windowless; }
  // Wanted without any assigned event, like the life-span handler.
  bool MustCreateRequestHandler() override { return true; }
  bool MustCreateDragHandler() override { return AnyAssigned({"OnDragEnter", "OnDraggableRegionsChanged"}); }
  bool MustCreateFindHandler() override { return AnyAssigned({"OnFindResult"}); }
  // The last two names are the cookie events. They are included because assigning just one of them
  // must also bring in the resource request handler, not the cookie filter alone.
  bool MustCreateResourceRequestHandler() override {
    return AnyAssigned({"OnBeforeResourceLoad", "OnGetResourceHandler", "OnResourceRedirect",
                        "OnResourceResponse", "OnGetResourceResponseFilter", "OnResourceLoadComplete",
                        "OnProtocolExecution", "OnCanSendCookie", "OnCanSaveCookie"});
  }
  // Its two events are a subset of those above, so whenever this is true,
  // MustCreateResourceRequestHandler is true as well.
  bool MustCreateCookieAccessFilter() override { return AnyAssigned({"OnCanSendCookie", "OnCanSaveCookie"}); }
  bool MustCreateMediaObserver() override {
    return AnyAssigned({"OnSinks", "OnRoutes", "OnRouteStateChanged", "OnRouteMessageReceived"});
  }
  bool MustCreatePrintHandler() override {
    return AnyAssigned({"OnPrintStart", "OnPrintSettings", "OnPrintDialog", "OnPrintJob", "OnPrintReset",
                        "OnGetPDFPaperSize"});
  }
  bool MustCreateFrameHandler() override {
    return AnyAssigned({"OnFrameCreated", "OnFrameAttached", "OnFrameDetached", "OnMainFrameChanged"});
  }
  // The permission events decide this together: assigning the dismissal event alone already asks
  // for the handler.
  bool MustCreatePermissionHandler() override {
    return AnyAssigned(
        {"OnRequestMediaAccessPermission", "OnShowPermissionPrompt", "OnDismissPermissionPrompt"});
  }

 protected:
  // Records the entry and answers; the hook runs last, so that it may even
  // destroy this component (as an event handler may destroy its component).
  bool Enter(const std::string& aEntry, bool aPreset = false) {
    {
      // The lock covers the append alone and is released before the hook runs. A hook may call
      // Log, Count or ClearLog, which take the same non-recursive mutex, or destroy the component
      // together with the mutex.
      std::lock_guard<std::mutex> lock(FLock);
      FLog.push_back(aEntry);
    }
    // The answer is settled before the hook, so a hook that changes Answers affects later entries
    // and not the current one.
    const auto answer = Answers.find(aEntry);
    // A stored answer wins over the preset, also when it is false: Answers["doCanSendCookie"] =
    // false overrides the preset true.
    const bool result = answer != Answers.end() ? answer->second : aPreset;
    if (Hook) {
      // Runs a copy, because the hook may replace Hook or delete this object, which would
      // otherwise destroy the closure while it is executing.
      const auto hook = Hook;
      hook(aEntry);
    }
    // Reads a local value: after the hook the object may be gone, so no member may be touched from
    // here on. The entries keep to this by returning straight after Enter.
    return result;
  }
  // True at the first name found in Assigned. Names must match exactly, and an empty set gives
  // false.
  bool AnyAssigned(std::initializer_list<const char*> aEvents) const {
    for (const char* e : aEvents)
      if (Assigned.count(e) != 0) return true;
    return false;
  }

 private:
  // Guards FLog and nothing else, as entries can arrive on engine threads while the test's thread
  // reads the log.
  std::mutex FLock;
  // Grows in call order across all threads until ClearLog empties it.
  std::vector<std::string> FLog;
  // Keeps the handle alive at least as long as the component, whoever else has dropped it.
  Ref<TChromiumEventsHandle> FHandle;
};

#pragma GCC diagnostic pop

// The engine structure of a program object, as the engine calls it; the
// object lives on the test's reference.
template <class S>
S* Structure(const Ref<ICefBaseRefCounted>& aObject) {
  // The cast from an untyped pointer is unchecked, so S has to be the structure type that aObject
  // really has.
  auto* s = static_cast<S*>(CefGetData(aObject));
  // Gives back the reference that CefGetData added for an engine receiver. The returned pointer is
  // therefore borrowed: it is good while the test keeps its own reference to the object, and must
  // not be released again.
  s->base.release(&s->base);
  return s;
}

}  // namespace tmx::test
