/*
 * Wraps the engine's browser and browser host structures in C++ classes, one method for nearly
 * every function slot. A call passes the structure itself as first argument, turns bool into int
 * on the way in and back on the way out, and holds text in engine strings for the length of the
 * call. Objects the engine returns go through the UnWrap of their class, and C++ callbacks go in
 * as the structure that CefGetData gives for them. The methods ending in Proc wrap a plain
 * function in a callback object and then take the normal path.
 */
#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefRequestContext.h"

#include "browser/bindings/CefExtension.h"
#include "browser/bindings/CefFrameRef.h"
#include "browser/bindings/CefHandlerInterfaces.h"
#include "browser/bindings/CefNavigationEntryRef.h"
#include "browser/bindings/CefNavigationEntryVisitor.h"
#include "browser/bindings/CefPassThroughRef.h"
#include "browser/bindings/CefPdfPrintCallback.h"
#include "browser/bindings/CefRunFileDialogCallback.h"
#include "browser/bindings/CefStringList.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"
#include "browser/host/CefLibFunctions.h"

namespace tmx {

// Stops the build if the declared structure doesn't have exactly 21 pointer slots after its base,
// which on a 64-bit build is 168 bytes. A slot added or lost would shift the later ones and make
// calls land in the wrong function. Only the size is compared, so two swapped slots would go
// unnoticed.
static_assert(sizeof(cef_browser_t) == sizeof(cef_base_ref_counted_t) + 21 * sizeof(void*));
// The same check for the host structure: 59 slots, or 472 bytes on a 64-bit build.
static_assert(sizeof(cef_browser_host_t) == sizeof(cef_base_ref_counted_t) + 59 * sizeof(void*));

namespace {

// The engine's C interface has no bool, so flags travel as 1 or 0. In the other direction the
// methods below compare with 0, which accepts any nonzero value as true.
int AsInt(bool aValue) {
  return aValue ? 1 : 0;
}

}  // namespace

// ---- TCefBrowserRef

Ref<ICefBrowser> TCefBrowserRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefBrowserRef, ICefBrowser>(aData);
}

bool TCefBrowserRef::IsValid() {
  return Browser()->is_valid(Browser()) != 0;
}

Ref<ICefBrowserHost> TCefBrowserRef::GetHost() {
  // The host is a separate engine object with its own wrapper, and GetBrowser on that wrapper
  // leads back here.
  return TCefBrowserHostRef::UnWrap(Browser()->get_host(Browser()));
}

bool TCefBrowserRef::CanGoBack() {
  return Browser()->can_go_back(Browser()) != 0;
}
void TCefBrowserRef::GoBack() {
  Browser()->go_back(Browser());
}
bool TCefBrowserRef::CanGoForward() {
  return Browser()->can_go_forward(Browser()) != 0;
}
void TCefBrowserRef::GoForward() {
  Browser()->go_forward(Browser());
}
bool TCefBrowserRef::IsLoading() {
  return Browser()->is_loading(Browser()) != 0;
}
void TCefBrowserRef::Reload() {
  Browser()->reload(Browser());
}
void TCefBrowserRef::ReloadIgnoreCache() {
  Browser()->reload_ignore_cache(Browser());
}
void TCefBrowserRef::StopLoad() {
  Browser()->stop_load(Browser());
}
int TCefBrowserRef::GetIdentifier() {
  return Browser()->get_identifier(Browser());
}

bool TCefBrowserRef::IsSame(const Ref<ICefBrowser>& aThat) {
  // The engine does the comparison. Comparing two Ref pointers instead could call one browser
  // different, because two wrappers may stand for the same engine object.
  return Browser()->is_same(Browser(), static_cast<cef_browser_t*>(CefGetData(aThat))) != 0;
}

bool TCefBrowserRef::IsPopup() {
  return Browser()->is_popup(Browser()) != 0;
}
bool TCefBrowserRef::HasDocument() {
  return Browser()->has_document(Browser()) != 0;
}

Ref<ICefFrame> TCefBrowserRef::GetMainFrame() {
  return TCefFrameRef::UnWrap(Browser()->get_main_frame(Browser()));
}

Ref<ICefFrame> TCefBrowserRef::GetFocusedFrame() {
  return TCefFrameRef::UnWrap(Browser()->get_focused_frame(Browser()));
}

Ref<ICefFrame> TCefBrowserRef::GetFrameByident(std::int64_t aIdentifier) {
  return TCefFrameRef::UnWrap(Browser()->get_frame_byident(Browser(), aIdentifier));
}

Ref<ICefFrame> TCefBrowserRef::GetFrame(const std::string& aName) {
  // A named local, so the converted text stays valid until the engine call has returned. The other
  // methods that pass text do the same.
  const CefStringView name(aName);
  return TCefFrameRef::UnWrap(Browser()->get_frame(Browser(), name));
}

std::size_t TCefBrowserRef::GetFrameCount() {
  return Browser()->get_frame_count(Browser());
}

// aFrameCount goes in as the room wanted, usually from GetFrameCount, and comes back as the number
// the engine filled in. The array is not shortened to match: asking for 5 when 2 frames exist
// leaves 5 entries, of which only the first 2 count and the rest are 0. A count of 0 returns false
// and leaves the array alone.
bool TCefBrowserRef::GetFrameIdentifiers(std::size_t& aFrameCount,
                                         TCefFrameIdentifierArray& aFrameIdentifierArray) {
  try {
    if (aFrameCount == 0) return false;
    aFrameIdentifierArray.assign(aFrameCount, 0);
    Browser()->get_frame_identifiers(Browser(), &aFrameCount, aFrameIdentifierArray.data());
    return true;
  } catch (const Exception& e) {
    // The handler decides about the error: true throws the same exception on to the caller, false
    // ends in the plain false below. The array may already have been resized by then.
    if (CustomExceptionHandler("TCefBrowserRef.GetFrameIdentifiers", e)) throw;
  }
  return false;
}

bool TCefBrowserRef::GetFrameNames(TStrings* aFrameNames) {
  if (aFrameNames == nullptr) return false;
  // The engine writes the names into a list of its own kind, which is then copied to the caller's.
  // The result is true even when the list stays empty; only a null aFrameNames gives false.
  Ref<ICefStringList> names = MakeRef<TCefStringListOwn>();
  Browser()->get_frame_names(Browser(), names->GetHandle());
  names->CopyToStrings(aFrameNames);
  return true;
}

// ---- TCefBrowserHostRef

Ref<ICefBrowserHost> TCefBrowserHostRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefBrowserHostRef, ICefBrowserHost>(aData);
}

Ref<ICefBrowser> TCefBrowserHostRef::GetBrowser() {
  return TCefBrowserRef::UnWrap(Host()->get_browser(Host()));
}
void TCefBrowserHostRef::CloseBrowser(bool aForceClose) {
  // aForceClose true closes without letting the page's unload question stop it, while false allows
  // the page to object.
  Host()->close_browser(Host(), AsInt(aForceClose));
}
bool TCefBrowserHostRef::TryCloseBrowser() {
  return Host()->try_close_browser(Host()) != 0;
}
void TCefBrowserHostRef::SetFocus(bool aFocus) {
  Host()->set_focus(Host(), AsInt(aFocus));
}
TCefWindowHandle TCefBrowserHostRef::GetWindowHandle() {
  return Host()->get_window_handle(Host());
}
TCefWindowHandle TCefBrowserHostRef::GetOpenerWindowHandle() {
  return Host()->get_opener_window_handle(Host());
}
bool TCefBrowserHostRef::HasView() {
  return Host()->has_view(Host()) != 0;
}

Ref<ICefRequestContext> TCefBrowserHostRef::GetRequestContext() {
  return TCefRequestContextRef::UnWrap(Host()->get_request_context(Host()));
}

double TCefBrowserHostRef::GetZoomLevel() {
  return Host()->get_zoom_level(Host());
}
void TCefBrowserHostRef::SetZoomLevel(double aZoomLevel) {
  Host()->set_zoom_level(Host(), aZoomLevel);
}

void TCefBrowserHostRef::RunFileDialog(std::uint32_t aMode, const std::string& aTitle,
                                       const std::string& aDefaultFilePath, TStrings* aAcceptFilters,
                                       const Ref<ICefRunFileDialogCallback>& aCallback) {
  const CefStringView title(aTitle);
  const CefStringView defaultFilePath(aDefaultFilePath);
  Ref<ICefStringList> filters = MakeRef<TCefStringListOwn>();
  // The filters are copied into an engine list, which lives until this method returns and so
  // outlasts the call that reads it.
  filters->AddStrings(aAcceptFilters);
  Host()->run_file_dialog(Host(), static_cast<cef_file_dialog_mode_t>(aMode), title, defaultFilePath,
                          filters->GetHandle(),
                          static_cast<cef_run_file_dialog_callback_t*>(CefGetData(aCallback)));
}

void TCefBrowserHostRef::RunFileDialogProc(std::uint32_t aMode, const std::string& aTitle,
                                           const std::string& aDefaultFilePath, TStrings* aAcceptFilters,
                                           const TCefRunFileDialogCallbackProc& aCallback) {
  // The function is put in a reference-counted object held here only by a temporary. Once this
  // statement ends, that object lives on only through references held elsewhere, so the caller has
  // nothing to keep or free.
  RunFileDialog(aMode, aTitle, aDefaultFilePath, aAcceptFilters,
                MakeRef<TCefFastRunFileDialogCallback>(aCallback));
}

void TCefBrowserHostRef::StartDownload(const std::string& aUrl) {
  const CefStringView url(aUrl);
  Host()->start_download(Host(), url);
}

void TCefBrowserHostRef::DownloadImage(const std::string& aImageUrl, bool aIsFavicon,
                                       std::uint32_t aMaxImageSize, bool aBypassCache,
                                       const Ref<ICefDownloadImageCallback>& aCallback) {
  const CefStringView imageUrl(aImageUrl);
  // The call returns before the image is there; the outcome arrives through aCallback. A maximum
  // size of 0 sets no limit.
  Host()->download_image(Host(), imageUrl, AsInt(aIsFavicon), aMaxImageSize, AsInt(aBypassCache),
                         static_cast<_cef_download_image_callback_t*>(CefGetData(aCallback)));
}

void TCefBrowserHostRef::Print() {
  Host()->print(Host());
}

void TCefBrowserHostRef::PrintToPdf(const std::string& aPath, const TCefPdfPrintSettings* aSettings,
                                    const Ref<ICefPdfPrintCallback>& aCallback) {
  const CefStringView path(aPath);
  // aSettings goes through as the caller's own pointer, so the structure must stay valid for the
  // whole call.
  Host()->print_to_pdf(Host(), path, aSettings,
                       static_cast<cef_pdf_print_callback_t*>(CefGetData(aCallback)));
}

void TCefBrowserHostRef::PrintToPdfProc(const std::string& aPath, const TCefPdfPrintSettings* aSettings,
                                        const TOnPdfPrintFinishedProc& aCallback) {
  PrintToPdf(aPath, aSettings, MakeRef<TCefFastPdfPrintCallback>(aCallback));
}

void TCefBrowserHostRef::Find(const std::string& aSearchText, bool aForward, bool aMatchCase,
                              bool aFindNext) {
  const CefStringView searchText(aSearchText);
  // Matches are not returned here but reported to the find handler's OnFindResult. aFindNext false
  // starts a new search, and true moves on within the current one.
  Host()->find(Host(), searchText, AsInt(aForward), AsInt(aMatchCase), AsInt(aFindNext));
}

void TCefBrowserHostRef::StopFinding(bool aClearSelection) {
  Host()->stop_finding(Host(), AsInt(aClearSelection));
}

void TCefBrowserHostRef::ShowDevTools(const TCefWindowInfo* aWindowInfo, const Ref<ICefClient>& aClient,
                                      const TCefBrowserSettings* aSettings,
                                      const TCefPoint* aInspectElementAt) {
  Host()->show_dev_tools(Host(), aWindowInfo, static_cast<_cef_client_t*>(CefGetData(aClient)), aSettings,
                         aInspectElementAt);
}

void TCefBrowserHostRef::CloseDevTools() {
  Host()->close_dev_tools(Host());
}
bool TCefBrowserHostRef::HasDevTools() {
  return Host()->has_dev_tools(Host()) != 0;
}

// Returns false without reaching the host for an empty message, and also when the engine library
// isn't loaded, since the conversion functions used below belong to it.
bool TCefBrowserHostRef::SendDevToolsMessage(const std::string& aMessage) {
  if (aMessage.empty() || !CefLibLoaded()) return false;
  // The message goes to the engine as UTF-8 bytes converted by the engine.
  const std::u16string text = Utf8ToUtf16(aMessage);
  // Zeroed so that the clear at the end also works on a structure the conversion never filled.
  cef_string_utf8_t utf8{};
  bool result = false;
  // The length passed is in bytes, not characters: a single "é" is one UTF-16 unit but 2 bytes
  // here. If the conversion fails, nothing is sent and result stays false.
  if (cef_string_utf16_to_utf8(text.data(), text.size(), &utf8) != 0)
    result = Host()->send_dev_tools_message(Host(), utf8.str, utf8.length) != 0;
  // Frees the buffer the conversion allocated. It has to come after the send, which reads that
  // buffer, and it runs on both outcomes.
  cef_string_utf8_clear(&utf8);
  return result;
}

int TCefBrowserHostRef::ExecuteDevToolsMethod(int aMessageId, const std::string& aMethod,
                                              const Ref<ICefDictionaryValue>& aParams) {
  const CefStringView method(aMethod);
  // The return value is the engine's message number, by which the later reply can be matched to
  // this call; 0 means the method wasn't submitted.
  return Host()->execute_dev_tools_method(Host(), aMessageId, method,
                                          static_cast<cef_dictionary_value_t*>(CefGetData(aParams)));
}

Ref<ICefRegistration> TCefBrowserHostRef::AddDevToolsMessageObserver(
    const Ref<ICefDevToolsMessageObserver>& aObserver) {
  auto* observer = static_cast<_cef_dev_tools_message_observer_t*>(CefGetData(aObserver));
  // The observer stays registered only as long as the returned registration lives, so a caller
  // that drops the result ends the observation.
  return TCefRegistrationRef::UnWrap(Host()->add_dev_tools_message_observer(Host(), observer));
}

void TCefBrowserHostRef::GetNavigationEntries(const Ref<ICefNavigationEntryVisitor>& aVisitor,
                                              bool aCurrentOnly) {
  Host()->get_navigation_entries(Host(), static_cast<cef_navigation_entry_visitor_t*>(CefGetData(aVisitor)),
                                 AsInt(aCurrentOnly));
}

void TCefBrowserHostRef::GetNavigationEntriesProc(const TCefNavigationEntryVisitorProc& aVisitor,
                                                  bool aCurrentOnly) {
  // Same pattern as the other Proc methods: the visitor object wraps the function, and the entries
  // reach it one at a time.
  GetNavigationEntries(MakeRef<TCefFastNavigationEntryVisitor>(aVisitor), aCurrentOnly);
}

void TCefBrowserHostRef::ReplaceMisspelling(const std::string& aWord) {
  const CefStringView word(aWord);
  Host()->replace_misspelling(Host(), word);
}

void TCefBrowserHostRef::AddWordToDictionary(const std::string& aWord) {
  const CefStringView word(aWord);
  Host()->add_word_to_dictionary(Host(), word);
}

bool TCefBrowserHostRef::IsWindowRenderingDisabled() {
  return Host()->is_window_rendering_disabled(Host()) != 0;
}
void TCefBrowserHostRef::WasResized() {
  Host()->was_resized(Host());
}
void TCefBrowserHostRef::WasHidden(bool aHidden) {
  Host()->was_hidden(Host(), AsInt(aHidden));
}
void TCefBrowserHostRef::NotifyScreenInfoChanged() {
  Host()->notify_screen_info_changed(Host());
}
void TCefBrowserHostRef::Invalidate(TCefPaintElementType aKind) {
  // aKind picks the surface to repaint, the view or a popup. This matters for windowless browsers,
  // where the application does the drawing.
  Host()->invalidate(Host(), aKind);
}
void TCefBrowserHostRef::SendExternalBeginFrame() {
  Host()->send_external_begin_frame(Host());
}
void TCefBrowserHostRef::SendKeyEvent(const TCefKeyEvent* aEvent) {
  Host()->send_key_event(Host(), aEvent);
}

void TCefBrowserHostRef::SendMouseClickEvent(const TCefMouseEvent* aEvent, TCefMouseButtonType aKind,
                                             bool aMouseUp, int aClickCount) {
  // One call is only half a click: send it with aMouseUp false for the press, then again with true
  // for the release. A double click repeats the pair with aClickCount 2.
  Host()->send_mouse_click_event(Host(), aEvent, aKind, AsInt(aMouseUp), aClickCount);
}

void TCefBrowserHostRef::SendMouseMoveEvent(const TCefMouseEvent* aEvent, bool aMouseLeave) {
  // aMouseLeave true reports that the pointer has left the view, which lets the page end its hover
  // effects.
  Host()->send_mouse_move_event(Host(), aEvent, AsInt(aMouseLeave));
}

void TCefBrowserHostRef::SendMouseWheelEvent(const TCefMouseEvent* aEvent, int aDeltaX, int aDeltaY) {
  Host()->send_mouse_wheel_event(Host(), aEvent, aDeltaX, aDeltaY);
}

void TCefBrowserHostRef::SendTouchEvent(const TCefTouchEvent* aEvent) {
  Host()->send_touch_event(Host(), aEvent);
}
void TCefBrowserHostRef::SendCaptureLostEvent() {
  Host()->send_capture_lost_event(Host());
}
void TCefBrowserHostRef::NotifyMoveOrResizeStarted() {
  Host()->notify_move_or_resize_started(Host());
}
int TCefBrowserHostRef::GetWindowlessFrameRate() {
  return Host()->get_windowless_frame_rate(Host());
}

void TCefBrowserHostRef::SetWindowlessFrameRate(int aFrameRate) {
  // Applies to windowless browsers, where the value is an upper limit on frames per second.
  Host()->set_windowless_frame_rate(Host(), aFrameRate);
}

void TCefBrowserHostRef::IMESetComposition(const std::string& aText,
                                           const std::vector<TCefCompositionUnderline>& aUnderlines,
                                           const TCefRange* aReplacementRange,
                                           const TCefRange* aSelectionRange) {
  const CefStringView text(aText);
  // The vector is already one contiguous block of records; none gives null.
  const TCefCompositionUnderline* block = aUnderlines.empty() ? nullptr : aUnderlines.data();
  // The count and the block must agree: three underlines give 3 and the address of the first, none
  // gives 0 and null. Both ranges are optional pointers that go through unchanged.
  Host()->ime_set_composition(Host(), text, aUnderlines.size(), block, aReplacementRange, aSelectionRange);
}

void TCefBrowserHostRef::IMECommitText(const std::string& aText, const TCefRange* aReplacementRange,
                                       int aRelativeCursorPos) {
  const CefStringView text(aText);
  Host()->ime_commit_text(Host(), text, aReplacementRange, aRelativeCursorPos);
}

void TCefBrowserHostRef::IMEFinishComposingText(bool aKeepSelection) {
  Host()->ime_finish_composing_text(Host(), AsInt(aKeepSelection));
}

void TCefBrowserHostRef::IMECancelComposition() {
  Host()->ime_cancel_composition(Host());
}

// Begins a drag over the view. The engine expects this call first, then DragTargetDragOver for
// each movement, and at the end either DragTargetDragLeave or DragTargetDrop.
void TCefBrowserHostRef::DragTargetDragEnter(const Ref<ICefDragData>& aDragData, const TCefMouseEvent* aEvent,
                                             std::uint32_t aAllowedOps) {
  Host()->drag_target_drag_enter(Host(), static_cast<_cef_drag_data_t*>(CefGetData(aDragData)), aEvent,
                                 static_cast<cef_drag_operations_mask_t>(aAllowedOps));
}

void TCefBrowserHostRef::DragTargetDragOver(const TCefMouseEvent* aEvent, std::uint32_t aAllowedOps) {
  Host()->drag_target_drag_over(Host(), aEvent, static_cast<cef_drag_operations_mask_t>(aAllowedOps));
}

void TCefBrowserHostRef::DragTargetDragLeave() {
  Host()->drag_target_drag_leave(Host());
}
void TCefBrowserHostRef::DragTargetDrop(const TCefMouseEvent* aEvent) {
  Host()->drag_target_drop(Host(), aEvent);
}

// For drags that started in this view, reports where they ended and which operation took place.
// DragSourceSystemDragEnded follows once the system's drag loop is over. If the same view was also
// the target, its DragTarget calls come before these two.
void TCefBrowserHostRef::DragSourceEndedAt(int aX, int aY, std::uint32_t aOp) {
  Host()->drag_source_ended_at(Host(), aX, aY, static_cast<cef_drag_operations_mask_t>(aOp));
}

void TCefBrowserHostRef::DragSourceSystemDragEnded() {
  Host()->drag_source_system_drag_ended(Host());
}

Ref<ICefNavigationEntry> TCefBrowserHostRef::GetVisibleNavigationEntry() {
  return TCefNavigationEntryRef::UnWrap(Host()->get_visible_navigation_entry(Host()));
}

void TCefBrowserHostRef::SetAccessibilityState(TCefState aAccessibilityState) {
  Host()->set_accessibility_state(Host(), aAccessibilityState);
}

void TCefBrowserHostRef::SetAutoResizeEnabled(bool aEnabled, const TCefSize* aMinSize,
                                              const TCefSize* aMaxSize) {
  // The limits are passed as pointers without a check here, so a caller that enables resizing
  // should supply both sizes.
  Host()->set_auto_resize_enabled(Host(), AsInt(aEnabled), aMinSize, aMaxSize);
}

Ref<ICefExtension> TCefBrowserHostRef::GetExtension() {
  return TCefExtensionRef::UnWrap(Host()->get_extension(Host()));
}
bool TCefBrowserHostRef::IsBackgroundHost() {
  return Host()->is_background_host(Host()) != 0;
}
void TCefBrowserHostRef::SetAudioMuted(bool aMute) {
  // Mutes or unmutes this browser's sound only; IsAudioMuted reads the state back from the engine,
  // as no copy is kept here.
  Host()->set_audio_muted(Host(), AsInt(aMute));
}
bool TCefBrowserHostRef::IsAudioMuted() {
  return Host()->is_audio_muted(Host()) != 0;
}

}  // namespace tmx
