// IChromiumEvents: the one interface through which every handler, callback,
// visitor and task of the engine bindings reports to the browser component,
// one doOn... entry per engine callback, the result entries of the
// component's asynchronous requests, and the queries that decide which
// handlers the client creates.
//
// Handlers, callbacks and visitors may be called on the engine's threads, and
// long after the request that made them, so they hold the component through
// a TChromiumEventsHandle, which the component invalidates when it goes: a
// late report then reaches nothing. RemoveReferences cuts a handler off.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "browser/bindings/CefHandlerInterfaces.h"
#include "platform/classes/RefCounted.h"

namespace tmx {

// Carries engine activity to one browser component for as long as that component can be reached. A
// reporter calls Report on the shared handle: Enter takes the component pointer under the lock and
// counts the calling thread, the report runs with the lock released, and Exit takes the count
// back. Invalidate clears that same pointer first, so no new report gets in, and then sleeps until
// no other thread is counted. Inside a report the work is a call on IChromiumEvents, whose answers
// come back as return values or through non-const reference parameters. TCefBrowserNavigation
// selects the action for the one navigation entry.
enum TCefBrowserNavigation { bnBack, bnForward, bnReload, bnReloadIgnoreCache, bnStopLoad };

// Declared ahead because the two types need each other: EventsHandle() returns a Ref to the
// handle, and the handle's Report passes an IChromiumEvents.
class TChromiumEventsHandle;

// All entries are pure virtual, so a new one stops each concrete implementer from compiling until
// it is defined there.
class IChromiumEvents {
 public:
  // Fills the caller's structure in place, so fields left untouched keep the values the caller
  // set.
  virtual void GetSettings(TCefBrowserSettings& aSettings) = 0;

  // Event entries.
  virtual bool doOnProcessMessageReceived(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                          TCefProcessId sourceProcess,
                                          const Ref<ICefProcessMessage>& message) = 0;
  // Concerns the browser as a whole, whereas doOnLoadStart and doOnLoadEnd concern one frame. The
  // two history flags come along, so back and forward buttons can be updated from this call alone.
  virtual void doOnLoadingStateChange(const Ref<ICefBrowser>& browser, bool isLoading, bool canGoBack,
                                      bool canGoForward) = 0;
  // Several frames can load at once and their starts and ends may interleave; check the frame
  // before treating a call as news of the whole page.
  virtual void doOnLoadStart(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                             std::uint32_t transitionType) = 0;
  virtual void doOnLoadEnd(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                           int httpStatusCode) = 0;
  // A cancelled navigation is reported here too, with the engine's abort code, so not each call
  // deserves an error page.
  virtual void doOnLoadError(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame, int errorCode,
                             const std::string& errorText, const std::string& failedUrl) = 0;
  virtual void doOnTakeFocus(const Ref<ICefBrowser>& browser, bool next) = 0;
  // True refuses the focus; false lets the browser take it.
  virtual bool doOnSetFocus(const Ref<ICefBrowser>& browser, TCefFocusSource source) = 0;
  virtual void doOnGotFocus(const Ref<ICefBrowser>& browser) = 0;
  // Runs before the menu is shown, and the model can be changed here. Clearing the model means no
  // menu appears.
  virtual void doOnBeforeContextMenu(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                     const Ref<ICefContextMenuParams>& params,
                                     const Ref<ICefMenuModel>& model) = 0;
  // True says that a custom menu is being shown, and the callback must then be continued or
  // cancelled once. With false the engine shows its own menu from the model.
  virtual bool doRunContextMenu(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                const Ref<ICefContextMenuParams>& params, const Ref<ICefMenuModel>& model,
                                const Ref<ICefRunContextMenuCallback>& callback) = 0;
  virtual bool doOnContextMenuCommand(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                      const Ref<ICefContextMenuParams>& params, int commandId,
                                      std::uint32_t eventFlags) = 0;
  virtual void doOnContextMenuDismissed(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame) = 0;
  virtual bool doRunQuickMenu(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                              TCefPoint location, TCefSize size, TCefQuickMenuEditStateFlags edit_state_flags,
                              const Ref<ICefRunQuickMenuCallback>& callback) = 0;
  virtual bool doOnQuickMenuCommand(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                    int command_id, std::uint32_t event_flags) = 0;
  virtual void doOnQuickMenuDismissed(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame) = 0;
  // Comes before the page sees the key. Setting isKeyboardShortcut to true and returning false
  // makes the key come back through doOnKeyEvent as a shortcut; returning true ends its handling
  // here.
  virtual bool doOnPreKeyEvent(const Ref<ICefBrowser>& browser, PCefKeyEvent event, TCefEventHandle osEvent,
                               bool& isKeyboardShortcut) = 0;
  virtual bool doOnKeyEvent(const Ref<ICefBrowser>& browser, PCefKeyEvent event, TCefEventHandle osEvent) = 0;
  virtual void doOnAddressChange(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                 const std::string& url) = 0;
  virtual void doOnTitleChange(const Ref<ICefBrowser>& browser, const std::string& title) = 0;
  virtual void doOnFaviconUrlChange(const Ref<ICefBrowser>& browser, TStrings* iconUrls) = 0;
  virtual void doOnFullScreenModeChange(const Ref<ICefBrowser>& browser, bool fullscreen) = 0;
  // The text is a non-const reference, so it can be replaced before display. True says the tooltip
  // is drawn by the application.
  virtual bool doOnTooltip(const Ref<ICefBrowser>& browser, std::string& text) = 0;
  virtual void doOnStatusMessage(const Ref<ICefBrowser>& browser, const std::string& value) = 0;
  // True keeps the message out of the engine's own console output.
  virtual bool doOnConsoleMessage(const Ref<ICefBrowser>& browser, std::uint32_t level,
                                  const std::string& message, const std::string& source, int line) = 0;
  virtual bool doOnAutoResize(const Ref<ICefBrowser>& browser, PCefSize new_size) = 0;
  virtual void doOnLoadingProgressChange(const Ref<ICefBrowser>& browser, double progress) = 0;
  // The answer leaves through aResult, as the entry returns nothing. The caller has to give it a
  // value first, since a report that finds the component gone never writes it.
  virtual void doOnCursorChange(const Ref<ICefBrowser>& browser, TCefCursorHandle cursor,
                                TCefCursorType cursorType, PCefCursorInfo customCursorInfo,
                                bool& aResult) = 0;
  virtual void doOnMediaAccessChange(const Ref<ICefBrowser>& browser, bool has_video_access,
                                     bool has_audio_access) = 0;
  virtual bool doOnCanDownload(const Ref<ICefBrowser>& browser, const std::string& url,
                               const std::string& request_method) = 0;
  // The download goes ahead only if the callback is continued, now or later. The download item is
  // valid just for this call, so copy what is needed from it.
  virtual void doOnBeforeDownload(const Ref<ICefBrowser>& browser, const Ref<ICefDownloadItem>& downloadItem,
                                  const std::string& suggestedName,
                                  const Ref<ICefBeforeDownloadCallback>& callback) = 0;
  // Can arrive before doOnBeforeDownload as well as many times after it, so don't assume that a
  // target path has been chosen.
  virtual void doOnDownloadUpdated(const Ref<ICefBrowser>& browser, const Ref<ICefDownloadItem>& downloadItem,
                                   const Ref<ICefDownloadItemCallback>& callback) = 0;
  // Three outcomes: true means a custom dialog will answer through the callback; false with
  // suppressMessage set drops the dialog; false without it lets the engine show its own.
  virtual bool doOnJsdialog(const Ref<ICefBrowser>& browser, const std::string& originUrl,
                            TCefJsDialogType dialogType, const std::string& messageText,
                            const std::string& defaultPromptText, const Ref<ICefJsDialogCallback>& callback,
                            bool& suppressMessage) = 0;
  virtual bool doOnBeforeUnloadDialog(const Ref<ICefBrowser>& browser, const std::string& messageText,
                                      bool isReload, const Ref<ICefJsDialogCallback>& callback) = 0;
  virtual void doOnResetDialogState(const Ref<ICefBrowser>& browser) = 0;
  virtual void doOnDialogClosed(const Ref<ICefBrowser>& browser) = 0;
  // True cancels the popup. With false it is created from windowInfo, client, settings and
  // extra_info as they stand on return, so changes made to these references shape the new browser.
  virtual bool doOnBeforePopup(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                               const std::string& targetUrl, const std::string& targetFrameName,
                               TCefWindowOpenDisposition targetDisposition, bool userGesture,
                               const TCefPopupFeatures& popupFeatures, TCefWindowInfo& windowInfo,
                               Ref<ICefClient>& client, TCefBrowserSettings& settings,
                               Ref<ICefDictionaryValue>& extra_info, bool& noJavascriptAccess) = 0;
  virtual void doOnAfterCreated(const Ref<ICefBrowser>& browser) = 0;
  // The last chance to let go of this browser: references to it must be released here and no call
  // made on it afterwards.
  virtual void doOnBeforeClose(const Ref<ICefBrowser>& browser) = 0;
  // Precedes doOnBeforeClose. True says the application will finish the closing itself; false lets
  // the engine go on with its normal close of the window.
  virtual bool doOnClose(const Ref<ICefBrowser>& browser) = 0;
  // True cancels the navigation. isRedirect tells a server redirect from a fresh request, so one
  // click can lead to more than one call.
  virtual bool doOnBeforeBrowse(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                const Ref<ICefRequest>& request, bool user_gesture, bool isRedirect) = 0;
  virtual bool doOnOpenUrlFromTab(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                  const std::string& targetUrl, TCefWindowOpenDisposition targetDisposition,
                                  bool userGesture) = 0;
  // Has the same parameters as doGetResourceRequestHandler_ReqCtxHdlr, so the compiler won't
  // notice if a caller swaps the two. An empty aResourceRequestHandler on return means the request
  // gets no special handler.
  virtual void doGetResourceRequestHandler_ReqHdlr(
      const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame, const Ref<ICefRequest>& request,
      bool is_navigation, bool is_download, const std::string& request_initiator,
      bool& disable_default_handling, Ref<ICefResourceRequestHandler>& aResourceRequestHandler) = 0;
  // True promises a later answer through the callback, so a login form can stay open without
  // blocking the engine; false cancels the authentication request.
  virtual bool doOnGetAuthCredentials(const Ref<ICefBrowser>& browser, const std::string& originUrl,
                                      bool isProxy, const std::string& host, int port,
                                      const std::string& realm, const std::string& scheme,
                                      const Ref<ICefAuthCallback>& callback) = 0;
  virtual bool doOnQuotaRequest(const Ref<ICefBrowser>& browser, const std::string& originUrl,
                                std::int64_t newSize, const Ref<ICefCallback>& callback) = 0;
  // False cancels the request at once. True keeps it waiting until the callback is used, so
  // returning true and then forgetting the callback leaves the load hanging.
  virtual bool doOnCertificateError(const Ref<ICefBrowser>& browser, int certError,
                                    const std::string& requestUrl, const Ref<ICefSslInfo>& sslInfo,
                                    const Ref<ICefCallback>& callback) = 0;
  // True means the callback will deliver the choice, possibly later; with false the engine makes
  // its default choice.
  virtual bool doOnSelectClientCertificate(const Ref<ICefBrowser>& browser, bool isProxy,
                                           const std::string& host, int port, std::size_t certificatesCount,
                                           const TCefX509CertificateArray& certificates,
                                           const Ref<ICefSelectClientCertificateCallback>& callback) = 0;
  virtual void doOnRenderViewReady(const Ref<ICefBrowser>& browser) = 0;
  virtual void doOnRenderProcessTerminated(const Ref<ICefBrowser>& browser, TCefTerminationStatus status) = 0;
  virtual void doOnDocumentAvailableInMainFrame(const Ref<ICefBrowser>& browser) = 0;
  // A bool would not be enough here: the request can continue, be cancelled, or wait for the
  // callback. Browser and frame can be null, for example for a service worker's request.
  virtual TCefReturnValue doOnBeforeResourceLoad(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                                 const Ref<ICefRequest>& request,
                                                 const Ref<ICefCallback>& callback) = 0;
  // Leaving aResourceHandler empty lets the resource load in the usual way; a handler placed there
  // supplies the response instead.
  virtual void doOnGetResourceHandler(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                      const Ref<ICefRequest>& request,
                                      Ref<ICefResourceHandler>& aResourceHandler) = 0;
  // Writing to newUrl sends the redirect elsewhere; leaving it alone follows the server's target.
  virtual void doOnResourceRedirect(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                    const Ref<ICefRequest>& request, const Ref<ICefResponse>& response,
                                    std::string& newUrl) = 0;
  // True restarts the request, with the changes made to it; false lets the response through.
  // Returning true without a condition would restart it again and again.
  virtual bool doOnResourceResponse(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                    const Ref<ICefRequest>& request, const Ref<ICefResponse>& response) = 0;
  virtual void doOnGetResourceResponseFilter(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                             const Ref<ICefRequest>& request,
                                             const Ref<ICefResponse>& response,
                                             Ref<ICefResponseFilter>& aResponseFilter) = 0;
  // Also runs for requests that failed or were cancelled, so look at status before trusting the
  // length.
  virtual void doOnResourceLoadComplete(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                        const Ref<ICefRequest>& request, const Ref<ICefResponse>& response,
                                        TCefUrlRequestStatus status, std::int64_t receivedContentLength) = 0;
  virtual void doOnProtocolExecution(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                     const Ref<ICefRequest>& request, bool& allowOsExecution) = 0;
  // False keeps this one cookie out of the request, while the request itself still goes out.
  // doCanSaveCookie does the same for a cookie in a response.
  virtual bool doCanSendCookie(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                               const Ref<ICefRequest>& request, PCefCookie cookie) = 0;
  virtual bool doCanSaveCookie(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                               const Ref<ICefRequest>& request, const Ref<ICefResponse>& response,
                               PCefCookie cookie) = 0;
  // True replaces the engine's file dialog, and the chosen paths or a cancel must then go through
  // the callback.
  virtual bool doOnFileDialog(const Ref<ICefBrowser>& browser, std::uint32_t mode, const std::string& title,
                              const std::string& defaultFilePath, TStrings* acceptFilters,
                              const Ref<ICefFileDialogCallback>& callback) = 0;
  virtual void doOnGetAccessibilityHandler(Ref<ICefAccessibilityHandler>& aAccessibilityHandler) = 0;
  virtual bool doOnGetRootScreenRect(const Ref<ICefBrowser>& browser, TCefRect& rect) = 0;
  // Has no way to decline, unlike doOnGetRootScreenRect, because windowless rendering needs the
  // size: the rectangle must not be left empty.
  virtual void doOnGetViewRect(const Ref<ICefBrowser>& browser, TCefRect& rect) = 0;
  // Turns view coordinates into screen coordinates. At scale 1, with the view's corner at screen
  // (100, 50), the view point (10, 20) becomes (110, 70). False says that no position was
  // supplied.
  virtual bool doOnGetScreenPoint(const Ref<ICefBrowser>& browser, int viewX, int viewY, int& screenX,
                                  int& screenY) = 0;
  virtual bool doOnGetScreenInfo(const Ref<ICefBrowser>& browser, TCefScreenInfo& screenInfo) = 0;
  virtual void doOnPopupShow(const Ref<ICefBrowser>& browser, bool show) = 0;
  virtual void doOnPopupSize(const Ref<ICefBrowser>& browser, PCefRect rect) = 0;
  // The buffer holds the whole view at four bytes a pixel, so 800 by 600 takes 1,920,000 bytes;
  // dirtyRects only mark what changed. It belongs to the engine and must be copied if needed after
  // the call.
  virtual void doOnPaint(const Ref<ICefBrowser>& browser, TCefPaintElementType type_,
                         std::size_t dirtyRectsCount, PCefRectArray dirtyRects, const void* buffer, int width,
                         int height) = 0;
  virtual void doOnAcceleratedPaint(const Ref<ICefBrowser>& browser, TCefPaintElementType type_,
                                    std::size_t dirtyRectsCount, PCefRectArray dirtyRects,
                                    void* shared_handle) = 0;
  virtual void doGetTouchHandleSize(const Ref<ICefBrowser>& browser, TCefHorizontalAlignment orientation,
                                    TCefSize& size) = 0;
  virtual void doOnTouchHandleStateChanged(const Ref<ICefBrowser>& browser,
                                           const TCefTouchHandleState& state) = 0;
  // False aborts the drag. After true, the end of the drag must be told to the browser host
  // through DragSourceEndedAt and DragSourceSystemDragEnded, or the engine believes it still goes
  // on.
  virtual bool doOnStartDragging(const Ref<ICefBrowser>& browser, const Ref<ICefDragData>& dragData,
                                 std::uint32_t allowedOps, int x, int y) = 0;
  virtual void doOnUpdateDragCursor(const Ref<ICefBrowser>& browser, std::uint32_t operation) = 0;
  virtual void doOnScrollOffsetChanged(const Ref<ICefBrowser>& browser, double x, double y) = 0;
  // character_bounds points to the first of character_boundsCount rectangles, not to a single one;
  // with a count of 0 it must not be read.
  virtual void doOnIMECompositionRangeChanged(const Ref<ICefBrowser>& browser, PCefRange selected_range,
                                              std::size_t character_boundsCount,
                                              PCefRect character_bounds) = 0;
  virtual void doOnTextSelectionChanged(const Ref<ICefBrowser>& browser, const std::string& selected_text,
                                        PCefRange selected_range) = 0;
  virtual void doOnVirtualKeyboardRequested(const Ref<ICefBrowser>& browser, TCefTextInpuMode input_mode) = 0;
  // True cancels the drag; false applies the default handling.
  virtual bool doOnDragEnter(const Ref<ICefBrowser>& browser, const Ref<ICefDragData>& dragData,
                             std::uint32_t mask) = 0;
  virtual void doOnDraggableRegionsChanged(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                           std::size_t regionsCount, PCefDraggableRegionArray regions) = 0;
  // One search can report several times while matches are still being counted. Only the call with
  // finalUpdate true closes the series, so earlier counts are provisional.
  virtual void doOnFindResult(const Ref<ICefBrowser>& browser, int identifier, int count,
                              PCefRect selectionRect, int activeMatchOrdinal, bool finalUpdate) = 0;
  virtual void doOnRequestContextInitialized(const Ref<ICefRequestContext>& request_context) = 0;
  virtual void doGetResourceRequestHandler_ReqCtxHdlr(
      const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame, const Ref<ICefRequest>& request,
      bool is_navigation, bool is_download, const std::string& request_initiator,
      bool& disable_default_handling, Ref<ICefResourceRequestHandler>& aResourceRequestHandler) = 0;
  virtual void doOnSinks(const TCefMediaSinkArray& sinks) = 0;
  virtual void doOnRoutes(const TCefMediaRouteArray& routes) = 0;
  virtual void doOnRouteStateChanged(const Ref<ICefMediaRoute>& route,
                                     TCefMediaRouteConnectionState state) = 0;
  virtual void doOnRouteMessageReceived(const Ref<ICefMediaRoute>& route, const std::string& message_) = 0;
  virtual bool doOnGetAudioParameters(const Ref<ICefBrowser>& browser, TCefAudioParameters& params) = 0;
  virtual void doOnAudioStreamStarted(const Ref<ICefBrowser>& browser, const TCefAudioParameters& params,
                                      int channels) = 0;
  // Samples are planar: data has one pointer for each channel, each leading to frames floats. With
  // 2 channels and 480 frames that is 2 pointers and 960 samples. The channel count isn't passed
  // here, so keep the one from doOnAudioStreamStarted.
  virtual void doOnAudioStreamPacket(const Ref<ICefBrowser>& browser, PPSingle data, int frames,
                                     std::int64_t pts) = 0;
  virtual void doOnAudioStreamStopped(const Ref<ICefBrowser>& browser) = 0;
  virtual void doOnAudioStreamError(const Ref<ICefBrowser>& browser, const std::string& message) = 0;
  // DevTools messages come as the observer hands them: raw JSON bytes.
  virtual bool doOnDevToolsMessage(const Ref<ICefBrowser>& browser, const void* message_,
                                   std::size_t message_size) = 0;
  // message_id is the one ExecuteDevToolsMethod returned, which pairs answers with requests. When
  // success is false, the bytes describe the error. Read by result_size, not up to a terminator,
  // and copy what must outlive the call.
  virtual void doOnDevToolsMethodResult(const Ref<ICefBrowser>& browser, int message_id, bool success,
                                        const void* result, std::size_t result_size) = 0;
  virtual void doOnDevToolsEvent(const Ref<ICefBrowser>& browser, const std::string& method,
                                 const void* params, std::size_t params_size) = 0;
  virtual void doOnDevToolsAgentAttached(const Ref<ICefBrowser>& browser) = 0;
  virtual void doOnDevToolsAgentDetached(const Ref<ICefBrowser>& browser) = 0;
  virtual void doOnExtensionLoadFailed(int result) = 0;
  virtual void doOnExtensionLoaded(const Ref<ICefExtension>& extension) = 0;
  virtual void doOnExtensionUnloaded(const Ref<ICefExtension>& extension) = 0;
  virtual bool doOnExtensionBeforeBackgroundBrowser(const Ref<ICefExtension>& extension,
                                                    const std::string& url, Ref<ICefClient>& client,
                                                    TCefBrowserSettings& settings) = 0;
  virtual bool doOnExtensionBeforeBrowser(const Ref<ICefExtension>& extension,
                                          const Ref<ICefBrowser>& browser,
                                          const Ref<ICefBrowser>& active_browser, int index,
                                          const std::string& url, bool active, TCefWindowInfo& windowInfo,
                                          Ref<ICefClient>& client, TCefBrowserSettings& settings) = 0;
  // The answer goes into aRsltBrowser; leaving it unset makes the engine fall back to its default
  // choice.
  virtual void doOnExtensionGetActiveBrowser(const Ref<ICefExtension>& extension,
                                             const Ref<ICefBrowser>& browser, bool include_incognito,
                                             Ref<ICefBrowser>& aRsltBrowser) = 0;
  virtual bool doOnExtensionCanAccessBrowser(const Ref<ICefExtension>& extension,
                                             const Ref<ICefBrowser>& browser, bool include_incognito,
                                             const Ref<ICefBrowser>& target_browser) = 0;
  virtual bool doOnExtensionGetExtensionResource(const Ref<ICefExtension>& extension,
                                                 const Ref<ICefBrowser>& browser, const std::string& file_,
                                                 const Ref<ICefGetExtensionResourceCallback>& callback) = 0;
  virtual void doOnPrintStart(const Ref<ICefBrowser>& browser) = 0;
  virtual void doOnPrintSettings(const Ref<ICefBrowser>& browser, const Ref<ICefPrintSettings>& settings,
                                 bool getDefaults) = 0;
  virtual bool doOnPrintDialog(const Ref<ICefBrowser>& browser, bool hasSelection,
                               const Ref<ICefPrintDialogCallback>& callback) = 0;
  virtual bool doOnPrintJob(const Ref<ICefBrowser>& browser, const std::string& documentName,
                            const std::string& PDFFilePath, const Ref<ICefPrintJobCallback>& callback) = 0;
  virtual void doOnPrintReset(const Ref<ICefBrowser>& browser) = 0;
  // The size is in device units, so it grows with the resolution: Letter paper, 8.5 by 11 inches,
  // at 300 units an inch is 2550 by 3300.
  virtual TCefSize doOnGetPDFPaperSize(const Ref<ICefBrowser>& browser, int deviceUnitsPerInch) = 0;
  virtual void doOnFrameCreated(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame) = 0;
  virtual void doOnFrameAttached(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                 bool reattached) = 0;
  virtual void doOnFrameDetached(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame) = 0;
  // Either frame can be null: old_frame when the first main frame is assigned, new_frame when the
  // last one goes with the browser. Test both before use.
  virtual void doOnMainFrameChanged(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& old_frame,
                                    const Ref<ICefFrame>& new_frame) = 0;
  virtual bool doOnChromeCommand(const Ref<ICefBrowser>& browser, int command_id,
                                 TCefWindowOpenDisposition disposition) = 0;
  // requested_permissions is a set of bits, so one request may ask for several permissions; test
  // bits rather than compare for equality.
  virtual bool doOnRequestMediaAccessPermission(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                                const std::string& requesting_origin,
                                                std::uint32_t requested_permissions,
                                                const Ref<ICefMediaAccessCallback>& callback) = 0;
  virtual bool doOnShowPermissionPrompt(const Ref<ICefBrowser>& browser, std::uint64_t prompt_id,
                                        const std::string& requesting_origin,
                                        std::uint32_t requested_permissions,
                                        const Ref<ICefPermissionPromptCallback>& callback) = 0;
  // prompt_id is the value given to doOnShowPermissionPrompt, so the right prompt can be closed
  // when several are open.
  virtual void doOnDismissPermissionPrompt(const Ref<ICefBrowser>& browser, std::uint64_t prompt_id,
                                           TCefPermissionRequestResult result) = 0;

  // Result and task entries.
  virtual void doCookiesDeleted(int numDeleted) = 0;
  virtual void doPdfPrintFinished(bool aResultOK) = 0;
  virtual void doTextResultAvailable(const std::string& aText) = 0;
  virtual void doUpdatePreferences(const Ref<ICefBrowser>& aBrowser) = 0;
  virtual void doUpdateOwnPreferences() = 0;
  virtual bool doSavePreferences() = 0;
  // A failed lookup also ends here, so check result before reading any address.
  virtual void doResolvedHostAvailable(int result, TStrings* resolvedIps) = 0;
  // True asks for the next entry and false ends the visit. index counts from 0, so the last of 5
  // entries has index 4.
  virtual bool doNavigationVisitorResultAvailable(const Ref<ICefNavigationEntry>& entry, bool current,
                                                  int index, int total) = 0;
  // The image can be empty after a failed download, so test it before use.
  virtual void doDownloadImageFinished(const std::string& imageUrl, int httpStatusCode,
                                       const Ref<ICefImage>& image) = 0;
  virtual void doOnCookiesStoreFlushed() = 0;
  virtual void doCertificateExceptionsCleared() = 0;
  virtual void doHttpAuthCredentialsCleared() = 0;
  virtual void doAllConnectionsClosed() = 0;
  virtual void doOnExecuteTaskOnCefThread(std::uint32_t aTaskID) = 0;
  // Cookies arrive one at a time: false ends the visit, and aDeleteCookie set to true removes the
  // current one. Read expires only when hasExpires is true. aID tells apart visits that run at the
  // same time.
  virtual bool doOnCookiesVisited(const std::string& name_, const std::string& value,
                                  const std::string& domain, const std::string& path, bool secure,
                                  bool httponly, bool hasExpires, TDateTime creation, TDateTime lastAccess,
                                  TDateTime expires, int count, int total, int aID,
                                  TCefCookieSameSite same_site, int priority, bool& aDeleteCookie) = 0;
  // Marks the end of the visit numbered aID, even when no cookie was found and doOnCookiesVisited
  // was never called.
  virtual void doOnCookieVisitorDestroyed(int aID) = 0;
  virtual void doOnCookieSet(bool aSuccess, int aID) = 0;
  virtual void doUpdateZoomStep(bool aInc) = 0;
  virtual void doUpdateZoomPct(bool aInc) = 0;
  virtual void doSetZoomLevel(double aValue) = 0;
  virtual void doSetZoomPct(double aValue) = 0;
  virtual void doSetZoomStep(std::uint8_t aValue) = 0;
  virtual void doReadZoom() = 0;
  virtual void doMediaRouteCreateFinished(int result, const std::string& error,
                                          const Ref<ICefMediaRoute>& route) = 0;
  virtual void doOnMediaSinkDeviceInfo(const std::string& ip_address, int port,
                                       const std::string& model_name) = 0;
  virtual void doBrowserNavigation(TCefBrowserNavigation aTask) = 0;
  virtual void doSetAudioMuted(bool aValue) = 0;
  virtual void doToggleAudioMuted() = 0;

  // Handler-creation queries.
  virtual bool MustCreateAudioHandler() = 0;
  virtual bool MustCreateCommandHandler() = 0;
  // With no load handler on the client, doOnLoadStart, doOnLoadEnd and the like have no source,
  // however they are implemented. The other queries gate their events in the same way.
  virtual bool MustCreateLoadHandler() = 0;
  virtual bool MustCreateFocusHandler() = 0;
  virtual bool MustCreateContextMenuHandler() = 0;
  virtual bool MustCreateDialogHandler() = 0;
  virtual bool MustCreateKeyboardHandler() = 0;
  virtual bool MustCreateDisplayHandler() = 0;
  virtual bool MustCreateDownloadHandler() = 0;
  virtual bool MustCreateJsDialogHandler() = 0;
  virtual bool MustCreateLifeSpanHandler() = 0;
  virtual bool MustCreateRenderHandler() = 0;
  virtual bool MustCreateRequestHandler() = 0;
  virtual bool MustCreateDragHandler() = 0;
  virtual bool MustCreateFindHandler() = 0;
  virtual bool MustCreateResourceRequestHandler() = 0;
  virtual bool MustCreateCookieAccessFilter() = 0;
  virtual bool MustCreateMediaObserver() = 0;
  virtual bool MustCreatePrintHandler() = 0;
  virtual bool MustCreateFrameHandler() = 0;
  virtual bool MustCreatePermissionHandler() = 0;

  // The handle the component's callbacks and visitors report through; the
  // component invalidates it when it goes.
  virtual Ref<TChromiumEventsHandle> EventsHandle() = 0;

 protected:
  // Protected, so nobody can delete the component through this interface; reporters borrow it and
  // never own it.
  virtual ~IChromiumEvents() = default;
};

// A shared link to a browser component that the component cuts when it goes.
// A reporter runs its report through Report(): while it runs, Invalidate()
// (on any other thread) waits for it to end, so the component is never
// destroyed under a report; a report made on the invalidating thread itself
// (the component destroyed from inside its own event) is not waited for.
class TChromiumEventsHandle : public RefCounted {
 public:
  // The pointer is borrowed, so the component must call Invalidate before it is destroyed. Passing
  // null makes a handle that is cut from the start.
  explicit TChromiumEventsHandle(IChromiumEvents* aEvents) : FEvents(aEvents) {}

  // Runs aReport with the component when it is still there; false when gone.
  template <class F>
  bool Report(F&& aReport) {
    // Enter leaves no count behind when it returns null, which is why the early return below skips
    // Exit.
    IChromiumEvents* events = Enter();
    if (events == nullptr) return false;
    // Exit runs from a destructor, so the count is dropped even if the report throws; a leftover
    // count would keep Invalidate waiting forever. The guard must come after the null test: a
    // nested report refused after Invalidate would otherwise take away the count of the outer
    // report on the same thread.
    struct Leave {
      TChromiumEventsHandle* self;
      ~Leave() { self->Exit(); }
    } leave{this};
    // FLock is not held here. It isn't recursive, so a report that itself reports or destroys the
    // component would deadlock on it. The caller must keep a Ref to the handle meanwhile, because
    // Exit still uses it afterwards.
    aReport(*events);
    // True says that the report ran, not that the component accepted anything. Answers come back
    // through variables the function captures; give them defaults first, as they stay untouched on
    // false.
    return true;
  }

  // Cuts the link and waits until the reports of other threads have ended.
  void Invalidate();
  // A snapshot that may be outdated on return, as another thread can invalidate the handle right
  // after. Use Report to reach the component, not this test followed by a call.
  bool Valid();

 protected:
  ~TChromiumEventsHandle() override = default;

 private:
  // Each non-null result must be matched by one Exit on the same thread, since the count is kept
  // by thread id.
  IChromiumEvents* Enter();
  // Removes the thread's entry at zero, because Invalidate looks at which threads are present, not
  // at their counts. It then wakes the waiters, who test the map again.
  void Exit();

  // Guards both FEvents and FReporters. Checking the pointer and counting the thread under one
  // lock leaves no gap in which Invalidate could miss a report.
  std::mutex FLock;
  std::condition_variable FIdle;
  // Goes from set to null once and is never set again, so a cut handle can't come back to life.
  IChromiumEvents* FEvents;
  // Depth of running reports by thread. A report that makes another takes its thread from 1 to 2,
  // then back to 1, and the entry is erased when the outer one ends.
  std::map<std::thread::id, int> FReporters;
};

}  // namespace tmx
