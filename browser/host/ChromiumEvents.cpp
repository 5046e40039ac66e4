// The browser component's event entries: each engine callback applies the
// component's own policy where it has one, then raises the event of the same
// name on the engine thread that delivered it. Also the rules that decide
// which handlers the client creates.
#include "browser/bindings/CefJson.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/ChromiumCore.h"

namespace tmx {

// ---------------------------------------------------------------------------
// Entries with a policy of their own

bool TChromiumCore::doOnJsdialog(const Ref<ICefBrowser>& browser, const std::string& originUrl,
                                 TCefJsDialogType dialogType, const std::string& messageText,
                                 const std::string& defaultPromptText,
                                 const Ref<ICefJsDialogCallback>& callback, bool& suppressMessage) {
  // No dialog for a page that is not (or no longer) the component's.
  if (!Initialized()) {
    // Both values matter here: returning false alone would let the engine show its own dialog,
    // while the suppress flag with false makes it drop the message without showing anything. The
    // callback is left untouched and OnJsdialog is not raised.
    suppressMessage = true;
    return false;
  }
  // The flag is reset before the event, so a handler starts from "show the dialog" whatever the
  // caller passed in. With no handler the outcome is false and false, which leaves the dialog to
  // the engine.
  suppressMessage = false;
  bool result = false;
  // A handler has two ways to answer: set result to true and finish the dialog through the
  // callback, or keep result false and use suppressMessage to choose between the engine's dialog
  // and none.
  if (OnJsdialog)
    OnJsdialog(this, browser, originUrl, dialogType, messageText, defaultPromptText, callback,
               suppressMessage, result);
  return result;
}

// Raised before a navigation starts; a true result cancels it. The preference update comes first
// and does not depend on the event, so it runs even when no handler is assigned or when the
// handler then cancels the navigation.
bool TChromiumCore::doOnBeforeBrowse(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                     const Ref<ICefRequest>& request, bool user_gesture, bool isRedirect) {
  // Must stay ahead of the event: changed preferences are pushed to this browser before the
  // handler runs and before the navigation is allowed to go on.
  if (FUpdatePreferences) doUpdatePreferences(browser);
  bool result = false;
  if (OnBeforeBrowse) OnBeforeBrowse(this, browser, frame, request, user_gesture, isRedirect, result);
  return result;
}

// Two sources can supply the handler for a request. The component's own FResourceRequestHandler is
// put in first, then the event sees it in the same out argument and may keep it, replace it or
// clear it, so the event has the last word.
void TChromiumCore::doGetResourceRequestHandler_ReqHdlr(
    const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame, const Ref<ICefRequest>& request,
    bool is_navigation, bool is_download, const std::string& request_initiator,
    bool& disable_default_handling, Ref<ICefResourceRequestHandler>& aResourceRequestHandler) {
  // The argument is written only when the field is set; otherwise the caller's value passes
  // through to the event unchanged.
  if (FResourceRequestHandler) aResourceRequestHandler = FResourceRequestHandler;
  if (OnGetResourceRequestHandler_ReqHdlr)
    OnGetResourceRequestHandler_ReqHdlr(this, browser, frame, request, is_navigation, is_download,
                                        request_initiator, disable_default_handling, aResourceRequestHandler);
}

// A fixed proxy's credentials are the component's own.
bool TChromiumCore::doOnGetAuthCredentials(const Ref<ICefBrowser>& browser, const std::string& originUrl,
                                           bool isProxy, const std::string& host, int port,
                                           const std::string& realm, const std::string& scheme,
                                           const Ref<ICefAuthCallback>& callback) {
  // All three conditions are needed. A server's own login request has isProxy false and goes to
  // the event, as does a proxy request under another FProxyType value. The callback test guards
  // the call below, since without a callback there is nothing to hand the credentials to.
  if (isProxy && FProxyType == 3 && callback) {
    // Answering here ends the request: the method returns true at once and OnGetAuthCredentials is
    // not raised, so a handler does not see proxy logins that the component answers itself.
    callback->Cont(FProxyUsername, FProxyPassword);
    return true;
  }
  // False tells the engine that no credentials will come, which ends the authentication attempt. A
  // handler that sets true takes on the duty to complete the callback, at once or later.
  bool result = false;
  if (OnGetAuthCredentials)
    OnGetAuthCredentials(this, browser, originUrl, isProxy, host, port, realm, scheme, callback, result);
  return result;
}

// The window lookup runs first and without regard to the event, so it has already been done when
// an OnRenderViewReady handler runs, and it still happens when none is assigned.
void TChromiumCore::doOnRenderViewReady(const Ref<ICefBrowser>& browser) {
  LocateEngineWindows(browser);
  if (OnRenderViewReady) OnRenderViewReady(this, browser);
}

// Last stop before a request is sent. The custom header goes on first, so the handler sees the
// request with that header and can still change it. CEF makes this call on its IO thread, so the
// handler must not touch user interface state directly.
TCefReturnValue TChromiumCore::doOnBeforeResourceLoad(const Ref<ICefBrowser>& browser,
                                                      const Ref<ICefFrame>& frame,
                                                      const Ref<ICefRequest>& request,
                                                      const Ref<ICefCallback>& callback) {
  ApplyCustomHeader(request);
  // Continue is the default, so a request with no handler proceeds at once. A handler that picks
  // the asynchronous return value instead must complete the callback later, or the request stays
  // pending.
  TCefReturnValue result = RV_CONTINUE;
  if (OnBeforeResourceLoad) OnBeforeResourceLoad(this, browser, frame, request, callback, result);
  return result;
}

// The raw event takes the bytes as they came; otherwise the parsed event
// gets them as a value (nil when they are not JSON).
bool TChromiumCore::doOnDevToolsMessage(const Ref<ICefBrowser>& browser, const void* message_,
                                        std::size_t message_size) {
  // The answer decides what follows in CEF: false lets the engine go on to split the message into
  // a method result or an event, which arrive at doOnDevToolsMethodResult and doOnDevToolsEvent;
  // true ends the processing here.
  bool handled = false;
  // The raw event wins. With both OnDevToolsRawMessage and OnDevToolsMessage assigned, the parsed
  // one is not raised and no parsing is done. The bytes belong to the engine and last only for
  // this call, so a raw handler must copy what it wants to keep.
  if (OnDevToolsRawMessage) {
    OnDevToolsRawMessage(this, browser, message_, message_size, handled);
  } else if (OnDevToolsMessage) {
    // Parsing happens only on this branch, so its cost is paid only when a handler wants the
    // value. That handler must be ready for nil.
    OnDevToolsMessage(this, browser, TCEFJson::Parse(message_, message_size), handled);
  }
  return handled;
}

// Delivers the answer to one DevTools method call. message_id is what ties it to the call that was
// sent, and success tells whether result holds the return value or an error description, so a
// handler should look at success before reading the value.
void TChromiumCore::doOnDevToolsMethodResult(const Ref<ICefBrowser>& browser, int message_id, bool success,
                                             const void* result, std::size_t result_size) {
  // Same precedence as in doOnDevToolsMessage: one event at most is raised, the raw one first. The
  // two are chosen for each kind of notification separately, so a program may take raw method
  // results and parsed events side by side.
  if (OnDevToolsMethodRawResult) {
    OnDevToolsMethodRawResult(this, browser, message_id, success, result, result_size);
  } else if (OnDevToolsMethodResult) {
    OnDevToolsMethodResult(this, browser, message_id, success, TCEFJson::Parse(result, result_size));
  }
}

// Unlike a method result, a DevTools event has no message id; the method name identifies it. The
// name is passed on both branches, while the parameters come either as bytes or as a parsed value.
void TChromiumCore::doOnDevToolsEvent(const Ref<ICefBrowser>& browser, const std::string& method,
                                      const void* params, std::size_t params_size) {
  if (OnDevToolsRawEvent) {
    OnDevToolsRawEvent(this, browser, method, params, params_size);
  } else if (OnDevToolsEvent) {
    // An event without parameters gives the parser nothing to read, so the handler has to accept
    // nil here and rely on the method name.
    OnDevToolsEvent(this, browser, method, TCEFJson::Parse(params, params_size));
  }
}

// ---------------------------------------------------------------------------
// Entries that only raise their event

bool TChromiumCore::doOnProcessMessageReceived(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                               TCefProcessId sourceProcess,
                                               const Ref<ICefProcessMessage>& message) {
  // The pattern used by the entries below that return a value: the default is set first, passed to
  // the event by reference, and returned. With no handler, or one that leaves it alone, the engine
  // gets the default. False here means the message was not handled.
  bool result = false;
  if (OnProcessMessageReceived)
    OnProcessMessageReceived(this, browser, frame, sourceProcess, message, result);
  return result;
}

// Reports the browser's overall loading state together with whether back and forward are possible,
// so navigation buttons can be updated from this one call. It concerns the browser as a whole and
// therefore carries no frame, unlike the three load entries that follow.
void TChromiumCore::doOnLoadingStateChange(const Ref<ICefBrowser>& browser, bool isLoading, bool canGoBack,
                                           bool canGoForward) {
  if (OnLoadingStateChange) OnLoadingStateChange(this, browser, isLoading, canGoBack, canGoForward);
}

// Raised for each frame that starts loading, so a page with two subframes can bring several calls.
// A handler interested in the page itself must check whether the frame is the main one.
void TChromiumCore::doOnLoadStart(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                  std::uint32_t transitionType) {
  if (OnLoadStart) OnLoadStart(this, browser, frame, transitionType);
}

// Also raised per frame. The end of a load is not proof of success: a page answered with status
// 404 still ends here with that code, so handlers should test httpStatusCode.
void TChromiumCore::doOnLoadEnd(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                int httpStatusCode) {
  if (OnLoadEnd) OnLoadEnd(this, browser, frame, httpStatusCode);
}

// Covers failures to load as well as cancelled navigations, which arrive as an error code too.
// failedUrl is passed separately because the frame's own address need not be the one that failed.
void TChromiumCore::doOnLoadError(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame, int errorCode,
                                  const std::string& errorText, const std::string& failedUrl) {
  if (OnLoadError) OnLoadError(this, browser, frame, errorCode, errorText, failedUrl);
}

// Focus is leaving the browser by keyboard: next is true when it should go to the following
// control and false for the previous one. Moving it is left to the handler, as nothing here does
// so.
void TChromiumCore::doOnTakeFocus(const Ref<ICefBrowser>& browser, bool next) {
  if (OnTakeFocus) OnTakeFocus(this, browser, next);
}

// True refuses the focus, false lets the browser take it. An unassigned event therefore accepts
// each request, and doOnGotFocus reports the result afterwards.
bool TChromiumCore::doOnSetFocus(const Ref<ICefBrowser>& browser, TCefFocusSource source) {
  bool result = false;
  if (OnSetFocus) OnSetFocus(this, browser, source, result);
  return result;
}

void TChromiumCore::doOnGotFocus(const Ref<ICefBrowser>& browser) {
  if (OnGotFocus) OnGotFocus(this, browser);
}

// The model is filled by the engine before this call, and the handler edits it in place. Clearing
// it stops a menu from being shown. The params and model objects must not be kept after the
// handler returns.
void TChromiumCore::doOnBeforeContextMenu(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                          const Ref<ICefContextMenuParams>& params,
                                          const Ref<ICefMenuModel>& model) {
  if (OnBeforeContextMenu) OnBeforeContextMenu(this, browser, frame, params, model);
}

// False leaves the engine to display the model prepared in doOnBeforeContextMenu. A handler that
// draws its own menu sets true and must then complete the callback with the chosen command or
// cancel it.
bool TChromiumCore::doRunContextMenu(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                     const Ref<ICefContextMenuParams>& params,
                                     const Ref<ICefMenuModel>& model,
                                     const Ref<ICefRunContextMenuCallback>& callback) {
  bool result = false;
  if (OnRunContextMenu) OnRunContextMenu(this, browser, frame, params, model, callback, result);
  return result;
}

// False passes the chosen command on to the engine's default action. Handlers should therefore set
// true for the commands they added themselves and leave false for the built-in ones they do not
// replace.
bool TChromiumCore::doOnContextMenuCommand(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                           const Ref<ICefContextMenuParams>& params, int commandId,
                                           std::uint32_t eventFlags) {
  bool result = false;
  if (OnContextMenuCommand) OnContextMenuCommand(this, browser, frame, params, commandId, eventFlags, result);
  return result;
}

void TChromiumCore::doOnContextMenuDismissed(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame) {
  if (OnContextMenuDismissed) OnContextMenuDismissed(this, browser, frame);
}

// Touch counterpart of doRunContextMenu, with a place and size instead of a menu model. A true
// result means the handler shows the menu and will finish the callback; false leaves the menu
// unhandled.
bool TChromiumCore::doRunQuickMenu(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                   TCefPoint location, TCefSize size,
                                   TCefQuickMenuEditStateFlags edit_state_flags,
                                   const Ref<ICefRunQuickMenuCallback>& callback) {
  bool result = false;
  if (OnRunQuickMenu)
    OnRunQuickMenu(this, browser, frame, location, size, edit_state_flags, callback, result);
  return result;
}

bool TChromiumCore::doOnQuickMenuCommand(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                         int command_id, std::uint32_t event_flags) {
  bool result = false;
  if (OnQuickMenuCommand) OnQuickMenuCommand(this, browser, frame, command_id, event_flags, result);
  return result;
}

void TChromiumCore::doOnQuickMenuDismissed(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame) {
  if (OnQuickMenuDismissed) OnQuickMenuDismissed(this, browser, frame);
}

// First look at a key, before it is sent to the page. There are two outputs: result true consumes
// the key here, while result false with isKeyboardShortcut true announces that doOnKeyEvent will
// treat it as a shortcut. The flag has no default here, so the caller's value stands if no handler
// sets it.
bool TChromiumCore::doOnPreKeyEvent(const Ref<ICefBrowser>& browser, PCefKeyEvent event,
                                    TCefEventHandle osEvent, bool& isKeyboardShortcut) {
  bool result = false;
  if (OnPreKeyEvent) OnPreKeyEvent(this, browser, event, osEvent, isKeyboardShortcut, result);
  return result;
}

// Second look at a key, after the page has had the chance to use it and did not. A shortcut
// handled here can thus be overridden by the page, whereas one handled in doOnPreKeyEvent cannot.
bool TChromiumCore::doOnKeyEvent(const Ref<ICefBrowser>& browser, PCefKeyEvent event,
                                 TCefEventHandle osEvent) {
  bool result = false;
  if (OnKeyEvent) OnKeyEvent(this, browser, event, osEvent, result);
  return result;
}

// Raised per frame, so an address bar should follow the main frame only; otherwise a subframe's
// address would replace the page's.
void TChromiumCore::doOnAddressChange(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                      const std::string& url) {
  if (OnAddressChange) OnAddressChange(this, browser, frame, url);
}

void TChromiumCore::doOnTitleChange(const Ref<ICefBrowser>& browser, const std::string& title) {
  if (OnTitleChange) OnTitleChange(this, browser, title);
}

// The list is passed as a plain pointer owned by the caller. A handler should copy the addresses
// it needs rather than keep or free the list.
void TChromiumCore::doOnFaviconUrlChange(const Ref<ICefBrowser>& browser, TStrings* iconUrls) {
  if (OnFavIconUrlChange) OnFavIconUrlChange(this, browser, iconUrls);
}

void TChromiumCore::doOnFullScreenModeChange(const Ref<ICefBrowser>& browser, bool fullscreen) {
  if (OnFullScreenModeChange) OnFullScreenModeChange(this, browser, fullscreen);
}

// Two independent outputs: text may be changed in place, and result tells who shows it. Changing
// text and leaving false makes the engine show the new text; true means the handler displays the
// tooltip itself.
bool TChromiumCore::doOnTooltip(const Ref<ICefBrowser>& browser, std::string& text) {
  bool result = false;
  if (OnTooltip) OnTooltip(this, browser, text, result);
  return result;
}

void TChromiumCore::doOnStatusMessage(const Ref<ICefBrowser>& browser, const std::string& value) {
  if (OnStatusMessage) OnStatusMessage(this, browser, value);
}

// False keeps the engine's own console logging; a handler that sets true takes the message over
// and stops that output.
bool TChromiumCore::doOnConsoleMessage(const Ref<ICefBrowser>& browser, std::uint32_t level,
                                       const std::string& message, const std::string& source, int line) {
  bool result = false;
  if (OnConsoleMessage) OnConsoleMessage(this, browser, level, message, source, line, result);
  return result;
}

// False leaves the resize to the default handling. The size comes as a pointer into engine data,
// so it should be read during the call and not stored.
bool TChromiumCore::doOnAutoResize(const Ref<ICefBrowser>& browser, PCefSize new_size) {
  bool result = false;
  if (OnAutoResize) OnAutoResize(this, browser, new_size, result);
  return result;
}

void TChromiumCore::doOnLoadingProgressChange(const Ref<ICefBrowser>& browser, double progress) {
  if (OnLoadingProgressChange) OnLoadingProgressChange(this, browser, progress);
}

// The outcome is returned through aResult rather than the return value, and no default is set
// here. The caller must initialise it, because an unassigned event leaves it exactly as it came.
void TChromiumCore::doOnCursorChange(const Ref<ICefBrowser>& browser, TCefCursorHandle cursor,
                                     TCefCursorType cursorType, PCefCursorInfo customCursorInfo,
                                     bool& aResult) {
  if (OnCursorChange) OnCursorChange(this, browser, cursor, cursorType, customCursorInfo, aResult);
}

void TChromiumCore::doOnMediaAccessChange(const Ref<ICefBrowser>& browser, bool has_video_access,
                                          bool has_audio_access) {
  if (OnMediaAccessChange) OnMediaAccessChange(this, browser, has_video_access, has_audio_access);
}

bool TChromiumCore::doOnCanDownload(const Ref<ICefBrowser>& browser, const std::string& url,
                                    const std::string& request_method) {
  // Permission checks start from true, unlike most entries here that start from false: a program
  // without this event must still be able to download. A handler blocks a download by setting
  // false.
  bool result = true;
  if (OnCanDownload) OnCanDownload(this, browser, url, request_method, result);
  return result;
}

// Returns nothing, so the callback is the handler's means of answering: it supplies the target
// path and lets the download continue. suggestedName is a proposal, not a full path.
void TChromiumCore::doOnBeforeDownload(const Ref<ICefBrowser>& browser,
                                       const Ref<ICefDownloadItem>& downloadItem,
                                       const std::string& suggestedName,
                                       const Ref<ICefBeforeDownloadCallback>& callback) {
  if (OnBeforeDownload) OnBeforeDownload(this, browser, downloadItem, suggestedName, callback);
}

// Called repeatedly for one download, and possibly before doOnBeforeDownload, so a handler must
// not assume the item is already known. The item should be read during the call; the callback is
// what allows cancelling, pausing or resuming.
void TChromiumCore::doOnDownloadUpdated(const Ref<ICefBrowser>& browser,
                                        const Ref<ICefDownloadItem>& downloadItem,
                                        const Ref<ICefDownloadItemCallback>& callback) {
  if (OnDownloadUpdated) OnDownloadUpdated(this, browser, downloadItem, callback);
}

// False gives the engine's default leave-page dialog. If the handler sets true it must complete
// the callback, since the page neither closes nor reloads until the question is answered. isReload
// lets it word the question accordingly.
bool TChromiumCore::doOnBeforeUnloadDialog(const Ref<ICefBrowser>& browser, const std::string& messageText,
                                           bool isReload, const Ref<ICefJsDialogCallback>& callback) {
  bool result = false;
  if (OnBeforeUnloadDialog) OnBeforeUnloadDialog(this, browser, messageText, isReload, callback, result);
  return result;
}

void TChromiumCore::doOnResetDialogState(const Ref<ICefBrowser>& browser) {
  if (OnResetDialogState) OnResetDialogState(this, browser);
}

void TChromiumCore::doOnDialogClosed(const Ref<ICefBrowser>& browser) {
  if (OnDialogClosed) OnDialogClosed(this, browser);
}

// False allows the popup and true blocks it. The arguments passed by non-const reference, from
// windowInfo to noJavascriptAccess, are outputs that the handler may alter to shape the new
// window. They are not given defaults here, so untouched ones keep the engine's values.
bool TChromiumCore::doOnBeforePopup(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                    const std::string& targetUrl, const std::string& targetFrameName,
                                    TCefWindowOpenDisposition targetDisposition, bool userGesture,
                                    const TCefPopupFeatures& popupFeatures, TCefWindowInfo& windowInfo,
                                    Ref<ICefClient>& client, TCefBrowserSettings& settings,
                                    Ref<ICefDictionaryValue>& extra_info, bool& noJavascriptAccess) {
  bool result = false;
  if (OnBeforePopup)
    OnBeforePopup(this, browser, frame, targetUrl, targetFrameName, targetDisposition, userGesture,
                  popupFeatures, windowInfo, client, settings, extra_info, noJavascriptAccess, result);
  return result;
}

// Reached when a navigation would open somewhere other than the current tab, such as a middle
// click on a link. True cancels it, which is how a handler redirects the address into a tab of its
// own; false lets the engine proceed.
bool TChromiumCore::doOnOpenUrlFromTab(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                       const std::string& targetUrl,
                                       TCefWindowOpenDisposition targetDisposition, bool userGesture) {
  bool result = false;
  if (OnOpenUrlFromTab)
    OnOpenUrlFromTab(this, browser, frame, targetUrl, targetDisposition, userGesture, result);
  return result;
}

// False refuses the extra storage at once. A handler that wants to grant it sets true and answers
// through the callback, immediately or later.
bool TChromiumCore::doOnQuotaRequest(const Ref<ICefBrowser>& browser, const std::string& originUrl,
                                     std::int64_t newSize, const Ref<ICefCallback>& callback) {
  bool result = false;
  if (OnQuotaRequest) OnQuotaRequest(this, browser, originUrl, newSize, callback, result);
  return result;
}

bool TChromiumCore::doOnCertificateError(const Ref<ICefBrowser>& browser, int certError,
                                         const std::string& requestUrl, const Ref<ICefSslInfo>& sslInfo,
                                         const Ref<ICefCallback>& callback) {
  // The default is the strict one: false cancels the request with the bad certificate. To go on
  // anyway, a handler must do so deliberately, by setting true and continuing the callback.
  bool result = false;
  if (OnCertificateError) OnCertificateError(this, browser, certError, requestUrl, sslInfo, callback, result);
  return result;
}

bool TChromiumCore::doOnSelectClientCertificate(const Ref<ICefBrowser>& browser, bool isProxy,
                                                const std::string& host, int port,
                                                std::size_t certificatesCount,
                                                const TCefX509CertificateArray& certificates,
                                                const Ref<ICefSelectClientCertificateCallback>& callback) {
  // False leaves the choice of certificate to the engine. With true the handler must complete the
  // callback, with one of the offered certificates or with none to go on without a certificate.
  bool result = false;
  if (OnSelectClientCertificate)
    OnSelectClientCertificate(this, browser, isProxy, host, port, certificatesCount, certificates, callback,
                              result);
  return result;
}

void TChromiumCore::doOnRenderProcessTerminated(const Ref<ICefBrowser>& browser,
                                                TCefTerminationStatus status) {
  if (OnRenderProcessTerminated) OnRenderProcessTerminated(this, browser, status);
}

void TChromiumCore::doOnDocumentAvailableInMainFrame(const Ref<ICefBrowser>& browser) {
  if (OnDocumentAvailableInMainFrame) OnDocumentAvailableInMainFrame(this, browser);
}

// No default is written here, in contrast to doOnGetResourceResponseFilter. A handler left unset
// by the caller and the event means that the request is loaded in the ordinary way; supplying one
// replaces the response.
void TChromiumCore::doOnGetResourceHandler(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                           const Ref<ICefRequest>& request,
                                           Ref<ICefResourceHandler>& aResourceHandler) {
  if (OnGetResourceHandler) OnGetResourceHandler(this, browser, frame, request, aResourceHandler);
}

// The request still holds the old address and newUrl the target. newUrl is passed by reference, so
// a handler can send the redirect elsewhere by assigning it.
void TChromiumCore::doOnResourceRedirect(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                         const Ref<ICefRequest>& request, const Ref<ICefResponse>& response,
                                         std::string& newUrl) {
  if (OnResourceRedirect) OnResourceRedirect(this, browser, frame, request, response, newUrl);
}

// True tells the engine that the handler altered the request and wants it redirected or retried;
// false accepts the response. A handler that returns true without a stopping condition would make
// the same request loop.
bool TChromiumCore::doOnResourceResponse(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                         const Ref<ICefRequest>& request, const Ref<ICefResponse>& response) {
  bool result = false;
  if (OnResourceResponse) OnResourceResponse(this, browser, frame, request, response, result);
  return result;
}

void TChromiumCore::doOnGetResourceResponseFilter(const Ref<ICefBrowser>& browser,
                                                  const Ref<ICefFrame>& frame,
                                                  const Ref<ICefRequest>& request,
                                                  const Ref<ICefResponse>& response,
                                                  Ref<ICefResponseFilter>& aResponseFilter) {
  // Cleared before the event so that a value left in the caller's variable cannot be taken for a
  // filter. Without a handler the response body passes unfiltered.
  aResponseFilter = nullptr;
  if (OnGetResourceResponseFilter)
    OnGetResourceResponseFilter(this, browser, frame, request, response, aResponseFilter);
}

// Comes at the end of a request whatever its outcome, so status has to be checked before
// receivedContentLength is taken as the size of a complete response.
void TChromiumCore::doOnResourceLoadComplete(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                             const Ref<ICefRequest>& request,
                                             const Ref<ICefResponse>& response, TCefUrlRequestStatus status,
                                             std::int64_t receivedContentLength) {
  if (OnResourceLoadComplete)
    OnResourceLoadComplete(this, browser, frame, request, response, status, receivedContentLength);
}

// allowOsExecution is not set here, so the decision stays as the caller made it until a handler
// changes it. Setting it true lets the operating system open the address in the program registered
// for that scheme.
void TChromiumCore::doOnProtocolExecution(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                          const Ref<ICefRequest>& request, bool& allowOsExecution) {
  if (OnProtocolExecution) OnProtocolExecution(this, browser, frame, request, allowOsExecution);
}

bool TChromiumCore::doCanSendCookie(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                    const Ref<ICefRequest>& request, PCefCookie cookie) {
  // Cookies flow by default: with OnCanSendCookie unassigned, each one asked about is sent. A
  // handler sets false to hold back a single cookie from this request, which does not delete it
  // from the store.
  bool result = true;
  if (OnCanSendCookie) OnCanSendCookie(this, browser, frame, request, cookie, result);
  return result;
}

bool TChromiumCore::doCanSaveCookie(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                    const Ref<ICefRequest>& request, const Ref<ICefResponse>& response,
                                    PCefCookie cookie) {
  // Same permissive default for the opposite direction. False here discards the cookie a response
  // tried to set, so it does not reach the store. The two checks are independent: refusing to save
  // does not stop an existing cookie from being sent.
  bool result = true;
  if (OnCanSaveCookie) OnCanSaveCookie(this, browser, frame, request, response, cookie, result);
  return result;
}

// False shows the engine's default dialog. With true the handler shows its own and must finish the
// callback with the chosen paths or cancel it, because the page waits for that answer. The accept
// filters stay the caller's list.
bool TChromiumCore::doOnFileDialog(const Ref<ICefBrowser>& browser, std::uint32_t mode,
                                   const std::string& title, const std::string& defaultFilePath,
                                   TStrings* acceptFilters, const Ref<ICefFileDialogCallback>& callback) {
  bool result = false;
  if (OnFileDialog)
    OnFileDialog(this, browser, mode, title, defaultFilePath, acceptFilters, callback, result);
  return result;
}

void TChromiumCore::doOnGetAccessibilityHandler(Ref<ICefAccessibilityHandler>& aAccessibilityHandler) {
  if (OnGetAccessibilityHandler) OnGetAccessibilityHandler(this, aAccessibilityHandler);
}

// False means that rect was not filled in, and the engine then falls back on the view rectangle. A
// handler must set result as well as rect, or its rectangle is ignored.
bool TChromiumCore::doOnGetRootScreenRect(const Ref<ICefBrowser>& browser, TCefRect& rect) {
  bool result = false;
  if (OnGetRootScreenRect) OnGetRootScreenRect(this, browser, rect, result);
  return result;
}

// There is no result to say "not provided", so whatever rect holds on return is used. In
// windowless rendering the engine needs a rectangle that is not empty, which makes this event
// necessary there in practice.
void TChromiumCore::doOnGetViewRect(const Ref<ICefBrowser>& browser, TCefRect& rect) {
  if (OnGetViewRect) OnGetViewRect(this, browser, rect);
}

// Turns view coordinates into screen coordinates. With a view placed at screen position 100, 50,
// the point 10, 20 should come back as 110, 70 on an unscaled display, with result set to true.
bool TChromiumCore::doOnGetScreenPoint(const Ref<ICefBrowser>& browser, int viewX, int viewY, int& screenX,
                                       int& screenY) {
  bool result = false;
  if (OnGetScreenPoint) OnGetScreenPoint(this, browser, viewX, viewY, screenX, screenY, result);
  return result;
}

bool TChromiumCore::doOnGetScreenInfo(const Ref<ICefBrowser>& browser, TCefScreenInfo& screenInfo) {
  bool result = false;
  if (OnGetScreenInfo) OnGetScreenInfo(this, browser, screenInfo, result);
  return result;
}

void TChromiumCore::doOnPopupShow(const Ref<ICefBrowser>& browser, bool show) {
  if (OnPopupShow) OnPopupShow(this, browser, show);
}

void TChromiumCore::doOnPopupSize(const Ref<ICefBrowser>& browser, PCefRect rect) {
  if (OnPopupSize) OnPopupSize(this, browser, rect);
}

// Delivers a rendered frame in windowless mode. type_ separates the view from a popup widget such
// as an open select list, whose visibility and place come through doOnPopupShow and doOnPopupSize.
// The buffer holds four bytes per pixel, so 800 by 600 gives 1,920,000 bytes, and it must be
// copied if needed after the call.
void TChromiumCore::doOnPaint(const Ref<ICefBrowser>& browser, TCefPaintElementType type_,
                              std::size_t dirtyRectsCount, PCefRectArray dirtyRects, const void* buffer,
                              int width, int height) {
  if (OnPaint) OnPaint(this, browser, type_, dirtyRectsCount, dirtyRects, buffer, width, height);
}

// Takes the place of doOnPaint when shared textures are in use: a handle arrives instead of
// pixels, so there is no width, height or buffer to copy from.
void TChromiumCore::doOnAcceleratedPaint(const Ref<ICefBrowser>& browser, TCefPaintElementType type_,
                                         std::size_t dirtyRectsCount, PCefRectArray dirtyRects,
                                         void* shared_handle) {
  if (OnAcceleratedPaint)
    OnAcceleratedPaint(this, browser, type_, dirtyRectsCount, dirtyRects, shared_handle);
}

void TChromiumCore::doGetTouchHandleSize(const Ref<ICefBrowser>& browser, TCefHorizontalAlignment orientation,
                                         TCefSize& size) {
  if (OnGetTouchHandleSize) OnGetTouchHandleSize(this, browser, orientation, size);
}

void TChromiumCore::doOnTouchHandleStateChanged(const Ref<ICefBrowser>& browser,
                                                const TCefTouchHandleState& state) {
  if (OnTouchHandleStateChanged) OnTouchHandleStateChanged(this, browser, state);
}

void TChromiumCore::doOnScrollOffsetChanged(const Ref<ICefBrowser>& browser, double x, double y) {
  if (OnScrollOffsetChanged) OnScrollOffsetChanged(this, browser, x, y);
}

// character_bounds points to an array with character_boundsCount entries, not to a single
// rectangle. A handler must check the count before reading it, and use the bounds to place the
// input method's candidate window.
void TChromiumCore::doOnIMECompositionRangeChanged(const Ref<ICefBrowser>& browser, PCefRange selected_range,
                                                   std::size_t character_boundsCount,
                                                   PCefRect character_bounds) {
  if (OnIMECompositionRangeChanged)
    OnIMECompositionRangeChanged(this, browser, selected_range, character_boundsCount, character_bounds);
}

void TChromiumCore::doOnTextSelectionChanged(const Ref<ICefBrowser>& browser,
                                             const std::string& selected_text, PCefRange selected_range) {
  if (OnTextSelectionChanged) OnTextSelectionChanged(this, browser, selected_text, selected_range);
}

void TChromiumCore::doOnVirtualKeyboardRequested(const Ref<ICefBrowser>& browser,
                                                 TCefTextInpuMode input_mode) {
  if (OnVirtualKeyboardRequested) OnVirtualKeyboardRequested(this, browser, input_mode);
}

// False lets the drag enter the browser; true cancels it. mask holds the operations the source
// permits, so a handler can decide by operation as well as by content.
bool TChromiumCore::doOnDragEnter(const Ref<ICefBrowser>& browser, const Ref<ICefDragData>& dragData,
                                  std::uint32_t mask) {
  bool result = false;
  if (OnDragEnter) OnDragEnter(this, browser, dragData, mask, result);
  return result;
}

// Each call carries the complete set of regions, so a handler should replace what it stored
// before. A count of zero means that no part of the page drags the window any more.
void TChromiumCore::doOnDraggableRegionsChanged(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                                std::size_t regionsCount, PCefDraggableRegionArray regions) {
  if (OnDraggableRegionsChanged) OnDraggableRegionsChanged(this, browser, frame, regionsCount, regions);
}

// One search can bring several calls while matches are still being counted. count and
// activeMatchOrdinal are provisional until finalUpdate is true, so a "3 of 17" display may change
// before that.
void TChromiumCore::doOnFindResult(const Ref<ICefBrowser>& browser, int identifier, int count,
                                   PCefRect selectionRect, int activeMatchOrdinal, bool finalUpdate) {
  if (OnFindResult)
    OnFindResult(this, browser, identifier, count, selectionRect, activeMatchOrdinal, finalUpdate);
}

void TChromiumCore::doOnRequestContextInitialized(const Ref<ICefRequestContext>& request_context) {
  if (OnRequestContextInitialized) OnRequestContextInitialized(this, request_context);
}

// Same question as doGetResourceRequestHandler_ReqHdlr, but asked through the request context's
// handler. The component's own FResourceRequestHandler is not offered here; the event alone may
// fill the argument. The separate event name lets a program tell the two routes apart.
void TChromiumCore::doGetResourceRequestHandler_ReqCtxHdlr(
    const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame, const Ref<ICefRequest>& request,
    bool is_navigation, bool is_download, const std::string& request_initiator,
    bool& disable_default_handling, Ref<ICefResourceRequestHandler>& aResourceRequestHandler) {
  if (OnGetResourceRequestHandler_ReqCtxHdlr)
    OnGetResourceRequestHandler_ReqCtxHdlr(this, browser, frame, request, is_navigation, is_download,
                                           request_initiator, disable_default_handling,
                                           aResourceRequestHandler);
}

// The media router entries carry no browser, because sinks and routes do not belong to one page.
// The array is the current full list, so a handler should compare it with, or replace, the one it
// holds.
void TChromiumCore::doOnSinks(const TCefMediaSinkArray& sinks) {
  if (OnSinks) OnSinks(this, sinks);
}

void TChromiumCore::doOnRoutes(const TCefMediaRouteArray& routes) {
  if (OnRoutes) OnRoutes(this, routes);
}

void TChromiumCore::doOnRouteStateChanged(const Ref<ICefMediaRoute>& route,
                                          TCefMediaRouteConnectionState state) {
  if (OnRouteStateChanged) OnRouteStateChanged(this, route, state);
}

void TChromiumCore::doOnRouteMessageReceived(const Ref<ICefMediaRoute>& route, const std::string& message_) {
  if (OnRouteMessageReceived) OnRouteMessageReceived(this, route, message_);
}

// Gatekeeper of the audio entries that follow: the engine captures the stream only when this
// answers true. A program that wants audio packets therefore has to assign OnGetAudioParameters
// and set result in it, besides assigning OnAudioStreamPacket.
bool TChromiumCore::doOnGetAudioParameters(const Ref<ICefBrowser>& browser, TCefAudioParameters& params) {
  bool result = false;
  if (OnGetAudioParameters) OnGetAudioParameters(this, browser, params, result);
  return result;
}

// The channel count is given here and not repeated with the packets, so a handler has to remember
// it for as long as the stream runs.
void TChromiumCore::doOnAudioStreamStarted(const Ref<ICefBrowser>& browser, const TCefAudioParameters& params,
                                           int channels) {
  if (OnAudioStreamStarted) OnAudioStreamStarted(this, browser, params, channels);
}

// data is an array of pointers, one per channel, each leading to frames samples. With 2 channels
// and 480 frames there are 960 values in two separate runs, not interleaved. They must be copied
// if used after the call.
void TChromiumCore::doOnAudioStreamPacket(const Ref<ICefBrowser>& browser, PPSingle data, int frames,
                                          std::int64_t pts) {
  if (OnAudioStreamPacket) OnAudioStreamPacket(this, browser, data, frames, pts);
}

void TChromiumCore::doOnAudioStreamStopped(const Ref<ICefBrowser>& browser) {
  if (OnAudioStreamStopped) OnAudioStreamStopped(this, browser);
}

void TChromiumCore::doOnAudioStreamError(const Ref<ICefBrowser>& browser, const std::string& message) {
  if (OnAudioStreamError) OnAudioStreamError(this, browser, message);
}

void TChromiumCore::doOnDevToolsAgentAttached(const Ref<ICefBrowser>& browser) {
  if (OnDevToolsAgentAttached) OnDevToolsAgentAttached(this, browser);
}

void TChromiumCore::doOnDevToolsAgentDetached(const Ref<ICefBrowser>& browser) {
  if (OnDevToolsAgentDetached) OnDevToolsAgentDetached(this, browser);
}

// result is an incoming error code here, not an answer to be returned as in the entries that
// declare a local of that name.
void TChromiumCore::doOnExtensionLoadFailed(int result) {
  if (OnExtensionLoadFailed) OnExtensionLoadFailed(this, result);
}

void TChromiumCore::doOnExtensionLoaded(const Ref<ICefExtension>& extension) {
  if (OnExtensionLoaded) OnExtensionLoaded(this, extension);
}

void TChromiumCore::doOnExtensionUnloaded(const Ref<ICefExtension>& extension) {
  if (OnExtensionUnloaded) OnExtensionUnloaded(this, extension);
}

bool TChromiumCore::doOnExtensionBeforeBackgroundBrowser(const Ref<ICefExtension>& extension,
                                                         const std::string& url, Ref<ICefClient>& client,
                                                         TCefBrowserSettings& settings) {
  // False lets the extension's background browser be created; true cancels it. The client and
  // settings are passed by reference so that a handler can change them before creation.
  bool result = false;
  if (OnExtensionBeforeBackgroundBrowser)
    OnExtensionBeforeBackgroundBrowser(this, extension, url, client, settings, result);
  return result;
}

// Raised when an extension asks for a new tab or window. browser is the one that made the request,
// while active_browser is the one currently active, and the two may differ. True cancels the
// creation.
bool TChromiumCore::doOnExtensionBeforeBrowser(const Ref<ICefExtension>& extension,
                                               const Ref<ICefBrowser>& browser,
                                               const Ref<ICefBrowser>& active_browser, int index,
                                               const std::string& url, bool active,
                                               TCefWindowInfo& windowInfo, Ref<ICefClient>& client,
                                               TCefBrowserSettings& settings) {
  bool result = false;
  if (OnExtensionBeforeBrowser)
    OnExtensionBeforeBrowser(this, extension, browser, active_browser, index, url, active, windowInfo, client,
                             settings, result);
  return result;
}

void TChromiumCore::doOnExtensionGetActiveBrowser(const Ref<ICefExtension>& extension,
                                                  const Ref<ICefBrowser>& browser, bool include_incognito,
                                                  Ref<ICefBrowser>& aRsltBrowser) {
  if (OnExtensionGetActiveBrowser)
    OnExtensionGetActiveBrowser(this, extension, browser, include_incognito, aRsltBrowser);
}

bool TChromiumCore::doOnExtensionCanAccessBrowser(const Ref<ICefExtension>& extension,
                                                  const Ref<ICefBrowser>& browser, bool include_incognito,
                                                  const Ref<ICefBrowser>& target_browser) {
  // Denies by default: an extension reaches target_browser only if a handler sets true. The
  // include_incognito flag belongs to the request and should be weighed by the handler, as it is
  // not checked here.
  bool result = false;
  if (OnExtensionCanAccessBrowser)
    OnExtensionCanAccessBrowser(this, extension, browser, include_incognito, target_browser, result);
  return result;
}

// False makes the engine load the resource from the extension itself. A handler that sets true
// must deliver the content through the callback.
bool TChromiumCore::doOnExtensionGetExtensionResource(const Ref<ICefExtension>& extension,
                                                      const Ref<ICefBrowser>& browser,
                                                      const std::string& file_,
                                                      const Ref<ICefGetExtensionResourceCallback>& callback) {
  bool result = false;
  if (OnExtensionGetExtensionResource)
    OnExtensionGetExtensionResource(this, extension, browser, file_, callback, result);
  return result;
}

void TChromiumCore::doOnPrintStart(const Ref<ICefBrowser>& browser) {
  if (OnPrintStart) OnPrintStart(this, browser);
}

void TChromiumCore::doOnPrintSettings(const Ref<ICefBrowser>& browser, const Ref<ICefPrintSettings>& settings,
                                      bool getDefaults) {
  if (OnPrintSettings) OnPrintSettings(this, browser, settings, getDefaults);
}

// The print entries differ from the dialog entries above in what false means: there is no default
// dialog to fall back on, so an unassigned event cancels the printing.
bool TChromiumCore::doOnPrintDialog(const Ref<ICefBrowser>& browser, bool hasSelection,
                                    const Ref<ICefPrintDialogCallback>& callback) {
  bool result = false;
  if (OnPrintDialog) OnPrintDialog(this, browser, hasSelection, callback, result);
  return result;
}

bool TChromiumCore::doOnPrintJob(const Ref<ICefBrowser>& browser, const std::string& documentName,
                                 const std::string& PDFFilePath, const Ref<ICefPrintJobCallback>& callback) {
  // False cancels the job. A handler that takes it sets true and completes the callback once the
  // file at PDFFilePath has been processed, which may be after this call has returned.
  bool result = false;
  if (OnPrintJob) OnPrintJob(this, browser, documentName, PDFFilePath, callback, result);
  return result;
}

void TChromiumCore::doOnPrintReset(const Ref<ICefBrowser>& browser) {
  if (OnPrintReset) OnPrintReset(this, browser);
}

TCefSize TChromiumCore::doOnGetPDFPaperSize(const Ref<ICefBrowser>& browser, int deviceUnitsPerInch) {
  // Value-initialised so that a call without a handler returns a zero size instead of
  // uninitialised numbers. The handler works in device units: at 300 per inch, a page of 8.5 by 11
  // inches is 2550 by 3300.
  TCefSize result = TCefSize{};
  if (OnGetPDFPaperSize) OnGetPDFPaperSize(this, browser, deviceUnitsPerInch, result);
  return result;
}

void TChromiumCore::doOnFrameCreated(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame) {
  if (OnFrameCreated) OnFrameCreated(this, browser, frame);
}

void TChromiumCore::doOnFrameAttached(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                      bool reattached) {
  if (OnFrameAttached) OnFrameAttached(this, browser, frame, reattached);
}

void TChromiumCore::doOnFrameDetached(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame) {
  if (OnFrameDetached) OnFrameDetached(this, browser, frame);
}

// Either frame may be missing: the first main frame has no old one, and on the final detachment
// there is no new one. Handlers must test both before use.
void TChromiumCore::doOnMainFrameChanged(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& old_frame,
                                         const Ref<ICefFrame>& new_frame) {
  if (OnMainFrameChanged) OnMainFrameChanged(this, browser, old_frame, new_frame);
}

bool TChromiumCore::doOnChromeCommand(const Ref<ICefBrowser>& browser, int command_id,
                                      TCefWindowOpenDisposition disposition) {
  bool result = false;
  if (OnChromeCommand) OnChromeCommand(this, browser, command_id, disposition, result);
  return result;
}

// Concerns access to capture devices such as camera and microphone. False leaves the request to
// the engine's default handling; with true the handler must answer through the callback, granting
// all or some of the bits in requested_permissions.
bool TChromiumCore::doOnRequestMediaAccessPermission(const Ref<ICefBrowser>& browser,
                                                     const Ref<ICefFrame>& frame,
                                                     const std::string& requesting_origin,
                                                     std::uint32_t requested_permissions,
                                                     const Ref<ICefMediaAccessCallback>& callback) {
  bool result = false;
  if (OnRequestMediaAccessPermission)
    OnRequestMediaAccessPermission(this, browser, frame, requesting_origin, requested_permissions, callback,
                                   result);
  return result;
}

// Covers the other permission prompts. prompt_id is the handler's key for a prompt it displays
// itself: the same number comes back in doOnDismissPermissionPrompt, which tells it when to take
// that prompt down.
bool TChromiumCore::doOnShowPermissionPrompt(const Ref<ICefBrowser>& browser, std::uint64_t prompt_id,
                                             const std::string& requesting_origin,
                                             std::uint32_t requested_permissions,
                                             const Ref<ICefPermissionPromptCallback>& callback) {
  bool result = false;
  if (OnShowPermissionPrompt)
    OnShowPermissionPrompt(this, browser, prompt_id, requesting_origin, requested_permissions, callback,
                           result);
  return result;
}

// result is an input here and states how the prompt ended. The prompt may end without an answer
// from the user, for instance through navigation, so a handler must not wait for its own callback
// to clean up.
void TChromiumCore::doOnDismissPermissionPrompt(const Ref<ICefBrowser>& browser, std::uint64_t prompt_id,
                                                TCefPermissionRequestResult result) {
  if (OnDismissPermissionPrompt) OnDismissPermissionPrompt(this, browser, prompt_id, result);
}

void TChromiumCore::doCookiesDeleted(int numDeleted) {
  if (OnCookiesDeleted) OnCookiesDeleted(this, numDeleted);
}

void TChromiumCore::doPdfPrintFinished(bool aResultOK) {
  if (OnPdfPrintFinished) OnPdfPrintFinished(this, aResultOK);
}

void TChromiumCore::doTextResultAvailable(const std::string& aText) {
  if (OnTextResultAvailable) OnTextResultAvailable(this, aText);
}

// The address list belongs to the caller and should be copied if needed later. result is the
// incoming error code and is to be checked first, since a failed lookup has no addresses to offer.
void TChromiumCore::doResolvedHostAvailable(int result, TStrings* resolvedIps) {
  if (OnResolvedHostAvailable) OnResolvedHostAvailable(this, result, resolvedIps);
}

// Called once per history entry while the list is walked. By the visitor convention true asks for
// the next entry, so with no handler the false default ends the walk at the first one.
bool TChromiumCore::doNavigationVisitorResultAvailable(const Ref<ICefNavigationEntry>& entry, bool current,
                                                       int index, int total) {
  bool result = false;
  if (OnNavigationVisitorResultAvailable)
    OnNavigationVisitorResultAvailable(this, entry, current, index, total, result);
  return result;
}

// Also reports failed downloads, so image may be empty; a handler must check it, along with
// httpStatusCode, before using the picture.
void TChromiumCore::doDownloadImageFinished(const std::string& imageUrl, int httpStatusCode,
                                            const Ref<ICefImage>& image) {
  if (OnDownloadImageFinished) OnDownloadImageFinished(this, imageUrl, httpStatusCode, image);
}

void TChromiumCore::doOnCookiesStoreFlushed() {
  if (OnCookiesFlushed) OnCookiesFlushed(this);
}

void TChromiumCore::doCertificateExceptionsCleared() {
  if (OnCertificateExceptionsCleared) OnCertificateExceptionsCleared(this);
}

void TChromiumCore::doHttpAuthCredentialsCleared() {
  if (OnHttpAuthCredentialsCleared) OnHttpAuthCredentialsCleared(this);
}

void TChromiumCore::doAllConnectionsClosed() {
  if (OnAllConnectionsClosed) OnAllConnectionsClosed(this);
}

void TChromiumCore::doOnExecuteTaskOnCefThread(std::uint32_t aTaskID) {
  if (OnExecuteTaskOnCefThread) OnExecuteTaskOnCefThread(this, aTaskID);
}

// Called once per cookie, with two separate answers: aDeleteCookie removes the current cookie, and
// result decides whether to go on. The false default stops the walk, so a handler that wants all
// of, say, 12 cookies must set true each time. aDeleteCookie gets no default here.
bool TChromiumCore::doOnCookiesVisited(const std::string& name_, const std::string& value,
                                       const std::string& domain, const std::string& path, bool secure,
                                       bool httponly, bool hasExpires, TDateTime creation,
                                       TDateTime lastAccess, TDateTime expires, int count, int total, int aID,
                                       TCefCookieSameSite same_site, int priority, bool& aDeleteCookie) {
  bool result = false;
  if (OnCookiesVisited)
    OnCookiesVisited(this, name_, value, domain, path, secure, httponly, hasExpires, creation, lastAccess,
                     expires, count, total, aID, same_site, priority, aDeleteCookie, result);
  return result;
}

// Marks the end of a cookie walk, even when doOnCookiesVisited stopped early or no cookie matched.
// aID is the number passed with each cookie, so a handler can close the right list when several
// walks overlap.
void TChromiumCore::doOnCookieVisitorDestroyed(int aID) {
  if (OnCookieVisitorDestroyed) OnCookieVisitorDestroyed(this, aID);
}

void TChromiumCore::doOnCookieSet(bool aSuccess, int aID) {
  if (OnCookieSet) OnCookieSet(this, aSuccess, aID);
}

void TChromiumCore::doMediaRouteCreateFinished(int result, const std::string& error,
                                               const Ref<ICefMediaRoute>& route) {
  if (OnMediaRouteCreateFinished) OnMediaRouteCreateFinished(this, result, error, route);
}

void TChromiumCore::doOnMediaSinkDeviceInfo(const std::string& ip_address, int port,
                                            const std::string& model_name) {
  if (OnMediaSinkDeviceInfo) OnMediaSinkDeviceInfo(this, ip_address, port, model_name);
}

// ---------------------------------------------------------------------------
// Handler-creation rules: a handler exists only for events assigned when the
// client is made.

bool TChromiumCore::MustCreateAudioHandler() {
  // This and the rules below follow one principle: any assigned event in a group is enough, and
  // its unassigned neighbours are then called without effect. An event added to a group must be
  // added to its rule too; otherwise a program that assigns only that event would not receive it.
  return OnGetAudioParameters || OnAudioStreamStarted || OnAudioStreamPacket || OnAudioStreamStopped ||
         OnAudioStreamError;
}

bool TChromiumCore::MustCreateCommandHandler() {
  // The cast is needed where a rule has a single event: a type with an explicit conversion to
  // bool, like std::function, is converted by the operands of || but not by a plain return.
  return static_cast<bool>(OnChromeCommand);
}

bool TChromiumCore::MustCreateLoadHandler() {
  // Example: with OnLoadEnd alone assigned the rule is true, the handler is created, and
  // doOnLoadStart is still called but finds its event empty. An event assigned after that point
  // also works, because the handler exists already.
  return OnLoadStart || OnLoadEnd || OnLoadError || OnLoadingStateChange;
}

bool TChromiumCore::MustCreateFocusHandler() {
  return OnTakeFocus || OnSetFocus || OnGotFocus;
}

bool TChromiumCore::MustCreateContextMenuHandler() {
  // The quick menu events are included because CEF delivers both kinds of menu through the same
  // context menu handler. Leaving them out would silence a program that uses quick menus alone.
  return OnBeforeContextMenu || OnRunContextMenu || OnContextMenuCommand || OnContextMenuDismissed ||
         OnRunQuickMenu || OnQuickMenuCommand || OnQuickMenuDismissed;
}

bool TChromiumCore::MustCreateDialogHandler() {
  return static_cast<bool>(OnFileDialog);
}

bool TChromiumCore::MustCreateKeyboardHandler() {
  return OnPreKeyEvent || OnKeyEvent;
}

bool TChromiumCore::MustCreateDisplayHandler() {
  // Holds the events of the doOn entries from doOnAddressChange to doOnMediaAccessChange. Keep the
  // two lists in step when a display event is added or removed.
  return OnAddressChange || OnTitleChange || OnFavIconUrlChange || OnFullScreenModeChange || OnTooltip ||
         OnStatusMessage || OnConsoleMessage || OnAutoResize || OnLoadingProgressChange || OnCursorChange ||
         OnMediaAccessChange;
}

bool TChromiumCore::MustCreateDownloadHandler() {
  return OnCanDownload || OnBeforeDownload || OnDownloadUpdated;
}

bool TChromiumCore::MustCreateJsDialogHandler() {
  // The engine reaches doOnJsdialog through this handler as well, so assigning OnResetDialogState
  // alone also brings that entry's policy into play, including its suppression for a component
  // that is not initialised.
  return OnJsdialog || OnBeforeUnloadDialog || OnResetDialogState || OnDialogClosed;
}

bool TChromiumCore::MustCreateDragHandler() {
  return OnDragEnter || OnDraggableRegionsChanged;
}

bool TChromiumCore::MustCreateFindHandler() {
  return static_cast<bool>(OnFindResult);
}

// The custom header and the referrer setting are applied by the
// resource-request handler, so either of them needs it too.
bool TChromiumCore::MustCreateResourceRequestHandler() {
  // The cookie rule is part of this one because CEF asks the resource request handler for the
  // cookie filter: without the outer handler, a program that assigns just OnCanSendCookie would
  // get no call. With no events and no custom header, FSendReferrer true gives false, and
  // FSendReferrer false gives true.
  return OnBeforeResourceLoad || OnGetResourceHandler || OnResourceRedirect || OnResourceResponse ||
         OnGetResourceResponseFilter || OnResourceLoadComplete || OnProtocolExecution ||
         MustCreateCookieAccessFilter() || FAddCustomHeader || !FSendReferrer;
}

bool TChromiumCore::MustCreateCookieAccessFilter() {
  // Used on its own for the filter and again inside MustCreateResourceRequestHandler, so a cookie
  // event added here reaches both decisions.
  return OnCanSendCookie || OnCanSaveCookie;
}

bool TChromiumCore::MustCreateMediaObserver() {
  return OnSinks || OnRoutes || OnRouteStateChanged || OnRouteMessageReceived;
}

bool TChromiumCore::MustCreatePrintHandler() {
  return OnPrintStart || OnPrintSettings || OnPrintDialog || OnPrintJob || OnPrintReset || OnGetPDFPaperSize;
}

bool TChromiumCore::MustCreateFrameHandler() {
  return OnFrameCreated || OnFrameAttached || OnFrameDetached || OnMainFrameChanged;
}

bool TChromiumCore::MustCreatePermissionHandler() {
  return OnRequestMediaAccessPermission || OnShowPermissionPrompt || OnDismissPermissionPrompt;
}

bool TChromiumCore::MustCreateDevToolsMessageObserver() {
  // Raw and parsed variants are both listed, since either may be the sole one assigned. The choice
  // between them is made later, on each call, in the DevTools entries.
  return OnDevToolsMessage || OnDevToolsRawMessage || OnDevToolsMethodResult || OnDevToolsMethodRawResult ||
         OnDevToolsEvent || OnDevToolsRawEvent || OnDevToolsAgentAttached || OnDevToolsAgentDetached;
}

bool TChromiumCore::MustCreateExtensionHandler() {
  // Includes the events that answer questions as well as those that notify. If none is assigned,
  // no handler is made and the defaults set in the extension entries above do not come into play;
  // the engine then uses its own.
  return OnExtensionLoadFailed || OnExtensionLoaded || OnExtensionUnloaded ||
         OnExtensionBeforeBackgroundBrowser || OnExtensionBeforeBrowser || OnExtensionGetActiveBrowser ||
         OnExtensionCanAccessBrowser || OnExtensionGetExtensionResource;
}

}  // namespace tmx
