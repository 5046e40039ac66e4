// The browser component's operations on its selected browser: loading,
// history, script, frame reading, edit commands, state, audio and DevTools.
// Every one does nothing (or answers the neutral value) while the component
// is not Initialized.
#include <string>

#include "browser/bindings/CefClientHandler.h"
#include "browser/bindings/CefNavigationEntryVisitor.h"
#include "browser/bindings/CefPdfPrintCallback.h"
#include "browser/bindings/CefResultCallbacks.h"
#include "browser/bindings/CefStringVisitor.h"
#include "browser/bindings/CefTask.h"
#include "browser/bindings/CefValueRef.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefErrorReporting.h"
#include "browser/host/CefFileChecks.h"
#include "browser/host/ChromiumCore.h"

namespace tmx {

namespace {

// The lowest 32-bit int, written as a subtraction because 2147483648 on its own does not fit that
// type. ShowDevTools reads it in either coordinate as "no point to inspect".
constexpr int kNoInspectionPoint = -2147483647 - 1;

// The enum value is used directly as the index, so the texts must stay in the order of the enum: 0
// gives "appcache" and 9 gives "all". The value must lie in 0 to 9, and a new enum value needs a
// text at the same position.
const char* StorageTypesText(TCefClearDataStorageTypes aTypes) {
  static constexpr const char* kTexts[] = {"appcache",      "cookies",      "file_systems", "indexeddb",
                                           "local_storage", "shader_cache", "websql",       "service_workers",
                                           "cache_storage", "all"};
  return kTexts[aTypes];
}

// The component's browser once it is initialised; null before and after.
Ref<ICefBrowser> LiveBrowser(const TChromiumCore& aCore) {
  return aCore.Initialized() ? aCore.Browser() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Browser, host and frames

Ref<ICefBrowserHost> TChromiumCore::Host() const {
  // Tested before Browser() is read. Methods that go through Host() depend on this line for their
  // own Initialized check.
  if (!Initialized()) return nullptr;
  Ref<ICefBrowser> browser = Browser();
  return browser ? browser->GetHost() : nullptr;
}

// The null test must come first, because IsValid is called through the reference.
bool TChromiumCore::UsableFrame(const Ref<ICefFrame>& aFrame) {
  return aFrame && aFrame->IsValid();
}

// The way from a frame name to a frame for loading, script, reading, requests and messages. A
// non-null result was valid at the time of the lookup, so callers test only for null.
Ref<ICefFrame> TChromiumCore::FrameByName(const std::string& aFrameName) const {
  if (!Initialized()) return nullptr;
  Ref<ICefBrowser> browser = Browser();
  if (!browser) return nullptr;
  // Only an empty name means the main frame. A name that matches nothing does not fall back to it,
  // so a mistyped name leaves the main page alone.
  Ref<ICefFrame> frame = aFrameName.empty() ? browser->GetMainFrame() : browser->GetFrame(aFrameName);
  return UsableFrame(frame) ? frame : nullptr;
}

Ref<ICefFrame> TChromiumCore::FrameByIdentifier(std::int64_t aFrameIdentifier) const {
  if (!Initialized()) return nullptr;
  Ref<ICefBrowser> browser = Browser();
  if (!browser) return nullptr;
  // 0 is reserved for the main frame, and any other value, negative ones included, is looked up as
  // it is.
  Ref<ICefFrame> frame =
      aFrameIdentifier == 0 ? browser->GetMainFrame() : browser->GetFrameByident(aFrameIdentifier);
  return UsableFrame(frame) ? frame : nullptr;
}

// Chooses the frame the edit commands act on. It is asked again for each command, so the command
// follows the focus as it is at that moment.
Ref<ICefFrame> TChromiumCore::EditFrame() const {
  if (!Initialized()) return nullptr;
  Ref<ICefBrowser> browser = Browser();
  if (!browser) return nullptr;
  Ref<ICefFrame> frame = browser->GetFocusedFrame();
  // The main frame stands in only when no frame has the focus. A focused frame that is no longer
  // valid is not replaced, and the result is then null.
  if (!frame) frame = browser->GetMainFrame();
  return UsableFrame(frame) ? frame : nullptr;
}

// ---------------------------------------------------------------------------
// Loading

void TChromiumCore::LoadURL(const std::string& aURL, const std::string& aFrameName) {
  // Without a usable frame the load is dropped and the caller gets no sign of it. The same holds
  // for the other overloads.
  if (Ref<ICefFrame> frame = FrameByName(aFrameName)) frame->LoadUrl(aURL);
}

void TChromiumCore::LoadURL(const std::string& aURL, const Ref<ICefFrame>& aFrame) {
  // A frame handed in by the caller may be null or outdated, so it gets the tests that the lookups
  // make in the other overloads.
  if (Initialized() && UsableFrame(aFrame)) aFrame->LoadUrl(aURL);
}

void TChromiumCore::LoadURL(const std::string& aURL, std::int64_t aFrameIdentifier) {
  if (Ref<ICefFrame> frame = FrameByIdentifier(aFrameIdentifier)) frame->LoadUrl(aURL);
}

void TChromiumCore::LoadString(const std::string& aHTML, const std::string& aFrameName) {
  // Empty text leaves the current page in place instead of replacing it with a blank one.
  if (aHTML.empty()) return;
  // The text is packed into the address itself as a data URI, so it is loaded as a navigation like
  // any other and no server or file is involved.
  if (Ref<ICefFrame> frame = FrameByName(aFrameName)) frame->LoadUrl(CefGetDataURI(aHTML, "text/html"));
}

void TChromiumCore::LoadRequest(const Ref<ICefRequest>& aRequest) {
  // The empty name selects the main frame, so a request cannot be aimed at a subframe through this
  // method.
  if (Ref<ICefFrame> frame = FrameByName("")) frame->LoadRequest(aRequest);
}

void TChromiumCore::LoadResource(TCustomMemoryStream* aStream, const std::string& aMimeType,
                                 const std::string& aCharset, const std::string& aFrameName) {
  // Refusing sizes of 0 and below also protects the cast further down, where a negative size would
  // turn into a huge unsigned one.
  if (aStream == nullptr || aStream->Size() <= 0) return;
  if (Ref<ICefFrame> frame = FrameByName(aFrameName))
    frame->LoadUrl(
        CefGetDataURI(aStream->Memory(), static_cast<std::size_t>(aStream->Size()), aMimeType, aCharset));
}

// The picture does not come back from this call. The callback is given this so that it can report
// to the component.
void TChromiumCore::DownloadImage(const std::string& imageUrl, bool isFavicon, std::uint32_t maxImageSize,
                                  bool bypassCache) {
  if (Ref<ICefBrowserHost> host = Host())
    host->DownloadImage(imageUrl, isFavicon, maxImageSize, bypassCache,
                        MakeRef<TCefCustomDownloadImageCallback>(this));
}

void TChromiumCore::Print() {
  if (Ref<ICefBrowserHost> host = Host()) host->Print();
}

void TChromiumCore::PrintToPDF(const std::string& aFilePath, const std::string& aTitle,
                               const std::string& aURL) {
  Ref<ICefBrowserHost> host = Host();
  // Options are needed as well as a host. If either is missing nothing is printed and the PDF
  // callback is not created, so no completion report follows.
  if (!host || !FPDFPrintOptions) return;
  // title and url are named locals so that their UTF-16 text lives until the end of the method,
  // past the PrintToPdf call that reads the settings. Temporaries would be gone after their own
  // statement.
  const std::u16string title = Utf8ToUtf16(aTitle);
  const std::u16string url = Utf8ToUtf16(aURL);
  const TPDFPrintOptions& options = *FPDFPrintOptions;
  // The braces zero the whole structure, so a field that is not set below holds zero and not
  // leftover memory.
  TCefPdfPrintSettings settings{};
  settings.header_footer_title = CefString(title);
  settings.header_footer_url = CefString(url);
  settings.page_width = options.page_width();
  settings.page_height = options.page_height();
  settings.scale_factor = options.scale_factor();
  settings.margin_top = options.margin_top();
  settings.margin_right = options.margin_right();
  settings.margin_bottom = options.margin_bottom();
  settings.margin_left = options.margin_left();
  settings.margin_type = options.margin_type();
  // The engine's structure is a C one and holds flags as ints, hence 1 and 0 for this and the
  // three flags after it.
  settings.header_footer_enabled = options.header_footer_enabled() ? 1 : 0;
  settings.selection_only = options.selection_only() ? 1 : 0;
  settings.landscape = options.landscape() ? 1 : 0;
  settings.backgrounds_enabled = options.backgrounds_enabled() ? 1 : 0;
  // settings is a local passed by address, so the pointer is good only until this method returns.
  // The outcome of the printing goes to the callback.
  host->PrintToPdf(aFilePath, &settings, MakeRef<TCefCustomPDFPrintCallBack>(this));
}

void TChromiumCore::Find(const std::string& aSearchText, bool aForward, bool aMatchCase, bool aFindNext) {
  if (Ref<ICefBrowserHost> host = Host()) host->Find(aSearchText, aForward, aMatchCase, aFindNext);
}

void TChromiumCore::StopFinding(bool aClearSelection) {
  if (Ref<ICefBrowserHost> host = Host()) host->StopFinding(aClearSelection);
}

void TChromiumCore::ReplaceMisspelling(const std::string& aWord) {
  if (Ref<ICefBrowserHost> host = Host()) host->ReplaceMisspelling(aWord);
}

void TChromiumCore::AddWordToDictionary(const std::string& aWord) {
  if (Ref<ICefBrowserHost> host = Host()) host->AddWordToDictionary(aWord);
}

void TChromiumCore::GetNavigationEntries(bool currentOnly) {
  // The entries are delivered to the visitor, not returned. Without a host no visitor is made, so
  // the component hears nothing at all.
  if (Ref<ICefBrowserHost> host = Host())
    host->GetNavigationEntries(MakeRef<TCustomCefNavigationEntryVisitor>(this), currentOnly);
}

bool TChromiumCore::GetFrameNames(TStrings* aFrameNames) {
  Ref<ICefBrowser> browser = LiveBrowser(*this);
  return browser && aFrameNames != nullptr && browser->GetFrameNames(aFrameNames);
}

bool TChromiumCore::GetFrameIdentifiers(std::size_t& aFrameCount,
                                        TCefFrameIdentifierArray& aFrameIdentifierArray) {
  Ref<ICefBrowser> browser = LiveBrowser(*this);
  // Without a browser both output arguments keep what the caller put there, so read them only
  // after a true result.
  return browser && browser->GetFrameIdentifiers(aFrameCount, aFrameIdentifierArray);
}

// The observer stays registered only while the returned registration is held, so a caller that
// drops the result ends the observation.
Ref<ICefRegistration> TChromiumCore::AddDevToolsMessageObserver(
    const Ref<ICefDevToolsMessageObserver>& aObserver) {
  Ref<ICefBrowserHost> host = Host();
  return host ? host->AddDevToolsMessageObserver(aObserver) : nullptr;
}

// Windowless browsers repaint through the engine; a windowed one repaints
// its own view.
void TChromiumCore::Invalidate(TCefPaintElementType aType) {
  if (Ref<ICefBrowserHost> host = Host()) host->Invalidate(aType);
}

void TChromiumCore::StartDownload(const std::string& aURL) {
  if (Ref<ICefBrowserHost> host = Host()) host->StartDownload(aURL);
}

// ---------------------------------------------------------------------------
// History: always as a task on the engine's UI thread.

void TChromiumCore::PostBrowserTask(const Ref<ICefTask>& aTask) {
  // The answer of CefPostTask is not passed on, so callers do not learn whether the task was
  // accepted.
  CefPostTask(TID_UI, aTask);
}

// Posts even when there is no browser, as the tests are made in doBrowserNavigation. GoBack
// returns before the page changes, so CanGoBack or DocumentURL read right after it may still
// describe the old page.
void TChromiumCore::GoBack() {
  PostBrowserTask(MakeRef<TCefBrowserNavigationTask>(this, bnBack));
}

void TChromiumCore::GoForward() {
  PostBrowserTask(MakeRef<TCefBrowserNavigationTask>(this, bnForward));
}

void TChromiumCore::Reload() {
  PostBrowserTask(MakeRef<TCefBrowserNavigationTask>(this, bnReload));
}

void TChromiumCore::ReloadIgnoreCache() {
  PostBrowserTask(MakeRef<TCefBrowserNavigationTask>(this, bnReloadIgnoreCache));
}

void TChromiumCore::StopLoad() {
  PostBrowserTask(MakeRef<TCefBrowserNavigationTask>(this, bnStopLoad));
}

// The part of the history commands that acts on the browser. It is meant for the UI thread.
void TChromiumCore::doBrowserNavigation(TCefBrowserNavigation aTask) {
  // Tested here and not when the command is posted, because the browser can close while the task
  // is waiting.
  if (!Initialized()) return;
  Ref<ICefBrowser> browser = Browser();
  if (!browser) return;
  // There is no default case, so a value not listed here does nothing. A new navigation value
  // needs a case of its own.
  switch (aTask) {
    case bnBack:
      // Without an earlier entry the command is skipped, so going back on the first page has no
      // effect.
      if (browser->CanGoBack()) browser->GoBack();
      break;
    case bnForward:
      if (browser->CanGoForward()) browser->GoForward();
      break;
    case bnReload:
      browser->Reload();
      break;
    case bnReloadIgnoreCache:
      browser->ReloadIgnoreCache();
      break;
    case bnStopLoad:
      browser->StopLoad();
      break;
  }
}

// ---------------------------------------------------------------------------
// Script and frame reading

void TChromiumCore::ExecuteJavaScript(const std::string& aCode, const std::string& aScriptURL,
                                      const std::string& aFrameName, int aStartLine) {
  // The frame lookup happens inside the guard too, so the guard covers both finding the frame and
  // running the script.
  CefGuarded("TChromiumCore.ExecuteJavaScript", [&] {
    if (Ref<ICefFrame> frame = FrameByName(aFrameName))
      frame->ExecuteJavaScript(aCode, aScriptURL, aStartLine);
  });
}

void TChromiumCore::ExecuteJavaScript(const std::string& aCode, const std::string& aScriptURL,
                                      const Ref<ICefFrame>& aFrame, int aStartLine) {
  CefGuarded("TChromiumCore.ExecuteJavaScript", [&] {
    // The frame comes from the caller, so Initialized and validity are tested here instead of by a
    // lookup.
    if (Initialized() && UsableFrame(aFrame)) aFrame->ExecuteJavaScript(aCode, aScriptURL, aStartLine);
  });
}

void TChromiumCore::ExecuteJavaScript(const std::string& aCode, const std::string& aScriptURL,
                                      std::int64_t aFrameIdentifier, int aStartLine) {
  CefGuarded("TChromiumCore.ExecuteJavaScript", [&] {
    if (Ref<ICefFrame> frame = FrameByIdentifier(aFrameIdentifier))
      frame->ExecuteJavaScript(aCode, aScriptURL, aStartLine);
  });
}

void TChromiumCore::RetrieveHTML(const std::string& aFrameName) {
  // The source arrives later at the visitor. A frame that cannot be found means that no visitor is
  // made and no text is delivered.
  if (Ref<ICefFrame> frame = FrameByName(aFrameName))
    frame->GetSource(MakeRef<TCustomCefStringVisitor>(this));
}

void TChromiumCore::RetrieveText(const std::string& aFrameName) {
  // The visitor is built exactly as in RetrieveHTML and carries no mark of which of the two was
  // asked for.
  if (Ref<ICefFrame> frame = FrameByName(aFrameName)) frame->GetText(MakeRef<TCustomCefStringVisitor>(this));
}

bool TChromiumCore::ExecuteTaskOnCefThread(TCefThreadId aCefThreadId, std::uint32_t aTaskID,
                                           std::int64_t aDelayMs) {
  // Does not look at Initialized, so a task can be posted before there is a browser. aTaskID is
  // handed to the task as the caller's own number.
  const Ref<ICefTask> task = MakeRef<TCefGenericTask>(this, aTaskID);
  // Only a delay of exactly 0 takes the plain post: 0 calls CefPostTask and 250 calls
  // CefPostDelayedTask. A negative delay also goes to the delayed call, unchanged.
  return aDelayMs != 0 ? CefPostDelayedTask(aCefThreadId, task, aDelayMs) : CefPostTask(aCefThreadId, task);
}

bool TChromiumCore::IsSameBrowser(const Ref<ICefBrowser>& aBrowser) const {
  // A null argument is answered before anything is called, so a missing browser does not count as
  // the same as another missing one.
  if (!aBrowser || !Initialized()) return false;
  Ref<ICefBrowser> browser = Browser();
  // Compares through IsSame, because two different references can stand for one browser.
  return browser && browser->IsSame(aBrowser);
}

// ---------------------------------------------------------------------------
// Edit commands

void TChromiumCore::ClipboardCopy() {
  // With the focus in a subframe, the selection copied is that subframe's. With no focus anywhere,
  // the main frame gets the command.
  if (Ref<ICefFrame> frame = EditFrame()) frame->Copy();
}
void TChromiumCore::ClipboardPaste() {
  if (Ref<ICefFrame> frame = EditFrame()) frame->Paste();
}
void TChromiumCore::ClipboardCut() {
  if (Ref<ICefFrame> frame = EditFrame()) frame->Cut();
}
void TChromiumCore::ClipboardUndo() {
  if (Ref<ICefFrame> frame = EditFrame()) frame->Undo();
}
void TChromiumCore::ClipboardRedo() {
  if (Ref<ICefFrame> frame = EditFrame()) frame->Redo();
}
void TChromiumCore::ClipboardDel() {
  if (Ref<ICefFrame> frame = EditFrame()) frame->Del();
}
void TChromiumCore::SelectAll() {
  if (Ref<ICefFrame> frame = EditFrame()) frame->SelectAll();
}

// ---------------------------------------------------------------------------
// State

bool TChromiumCore::IsLoading() const {
  Ref<ICefBrowser> browser = LiveBrowser(*this);
  // False also stands for "no browser", here and in the yes-or-no queries below, so it does not
  // prove that a page has finished loading.
  return browser && browser->IsLoading();
}
bool TChromiumCore::HasDocument() const {
  Ref<ICefBrowser> browser = LiveBrowser(*this);
  return browser && browser->HasDocument();
}
bool TChromiumCore::CanGoBack() const {
  Ref<ICefBrowser> browser = LiveBrowser(*this);
  return browser && browser->CanGoBack();
}
bool TChromiumCore::CanGoForward() const {
  Ref<ICefBrowser> browser = LiveBrowser(*this);
  return browser && browser->CanGoForward();
}
bool TChromiumCore::IsPopUp() const {
  Ref<ICefBrowser> browser = LiveBrowser(*this);
  return browser && browser->IsPopup();
}
int TChromiumCore::FrameCount() const {
  Ref<ICefBrowser> browser = LiveBrowser(*this);
  // The engine counts in an unsigned size, which is narrowed to the int this method returns.
  return browser ? static_cast<int>(browser->GetFrameCount()) : 0;
}
bool TChromiumCore::HasView() const {
  Ref<ICefBrowserHost> host = Host();
  return host && host->HasView();
}
bool TChromiumCore::HasDevTools() const {
  Ref<ICefBrowserHost> host = Host();
  return host && host->HasDevTools();
}
TCefWindowHandle TChromiumCore::WindowHandle() const {
  Ref<ICefBrowserHost> host = Host();
  // 0 means that there is no host, or that the host itself reports no window.
  return host ? host->GetWindowHandle() : 0;
}
TCefWindowHandle TChromiumCore::OpenerWindowHandle() const {
  Ref<ICefBrowserHost> host = Host();
  return host ? host->GetOpenerWindowHandle() : 0;
}
Ref<ICefNavigationEntry> TChromiumCore::VisibleNavigationEntry() const {
  Ref<ICefBrowserHost> host = Host();
  return host ? host->GetVisibleNavigationEntry() : nullptr;
}
bool TChromiumCore::RequestContextIsGlobal() const {
  Ref<ICefBrowserHost> host = Host();
  Ref<ICefRequestContext> context = host ? host->GetRequestContext() : nullptr;
  // False covers a separate context as well as no host or no context.
  return context && context->IsGlobal();
}
std::string TChromiumCore::RequestContextCache() const {
  Ref<ICefBrowserHost> host = Host();
  // Before there is a browser the application's cache path is the answer, or an empty text without
  // an application object. Once a host exists only its own context is asked, and a missing context
  // gives an empty text and not the application's path.
  if (!host) return GlobalCEFApp != nullptr ? GlobalCEFApp->Cache() : std::string();
  Ref<ICefRequestContext> context = host->GetRequestContext();
  return context ? context->GetCachePath() : std::string();
}
int TChromiumCore::WindowlessFrameRate() const {
  Ref<ICefBrowserHost> host = Host();
  return host ? host->GetWindowlessFrameRate() : 0;
}
void TChromiumCore::SetWindowlessFrameRate(int aValue) {
  if (Ref<ICefBrowserHost> host = Host()) host->SetWindowlessFrameRate(aValue);
}
bool TChromiumCore::FrameIsFocused() const {
  Ref<ICefBrowser> browser = LiveBrowser(*this);
  // The frame's reference serves only as a yes or no; whether the frame is still valid is not
  // asked.
  return browser && browser->GetFocusedFrame();
}
bool TChromiumCore::HasValidMainFrame() const {
  // FrameByName makes the validity test, so any non-null result is already a valid main frame.
  return static_cast<bool>(FrameByName(""));
}
std::string TChromiumCore::DocumentURL() const {
  Ref<ICefFrame> frame = FrameByName("");
  return frame ? frame->GetUrl() : std::string();
}

// ---------------------------------------------------------------------------
// Audio

bool TChromiumCore::AudioMuted() const {
  Ref<ICefBrowserHost> host = Host();
  return host && host->IsAudioMuted();
}

void TChromiumCore::SetAudioMuted(bool aValue) {
  // On the UI thread the change is made at once. From another thread it is posted, so AudioMuted
  // read right after the call can still give the old value.
  if (CefCurrentlyOn(TID_UI)) {
    doSetAudioMuted(aValue);
  } else if (Initialized()) {
    PostBrowserTask(MakeRef<TCefSetAudioMutedTask>(this, aValue));
  }
}

void TChromiumCore::ToggleAudioMuted() {
  if (CefCurrentlyOn(TID_UI)) {
    // The switch is made directly, since this is already the UI thread. Elsewhere the whole read
    // and write is posted as one task, so the value is read when the task runs and not when the
    // caller asked.
    doToggleAudioMuted();
  } else if (Initialized()) {
    PostBrowserTask(MakeRef<TCefToggleAudioMutedTask>(this));
  }
}

void TChromiumCore::doSetAudioMuted(bool aValue) {
  if (Ref<ICefBrowserHost> host = Host()) host->SetAudioMuted(aValue);
}

void TChromiumCore::doToggleAudioMuted() {
  // On the UI thread SetAudioMuted takes its direct branch, so reading and setting happen in one
  // go. Without a host AudioMuted answers false, true is asked for, and doSetAudioMuted drops it.
  SetAudioMuted(!AudioMuted());
}

// ---------------------------------------------------------------------------
// DevTools

void TChromiumCore::ShowDevTools(TCefPoint aInspectElementAt, const TCefWindowInfo* aWindowInfo) {
  CefGuarded("TChromiumCore.ShowDevTools", [&] {
    Ref<ICefBrowserHost> host = Host();
    // Leaves the lambda only, which here also ends the method because nothing follows the guard.
    if (!host) return;
    // Starts from a fresh structure so that nothing from an earlier call carries over.
    FDevBrowserSettings = TCefBrowserSettings{};
    // The engine uses this field to tell which layout of the structure it was given. It must be
    // set after the reset above, which clears it.
    FDevBrowserSettings.size = sizeof(TCefBrowserSettings);
    FDevBrowserSettings.windowless_frame_rate = 30;
    if (aWindowInfo != nullptr) {
      FDevWindowInfo = *aWindowInfo;
    } else {
      // No parent, rectangle or title is given here; the pop-up branch of this method supplies its
      // own title and takes this browser's window as parent.
      DefaultInitializeDevToolsWindowInfo(0, TRect{}, "");
    }
    const Ref<ICefClient> client = MakeRef<TCustomClientHandler>(this, true);
    // Both coordinates must be real for a point to count: x = 10 with y left at the marker value
    // inspects nothing, while (0, 0) is a proper point.
    const bool inspect =
        aInspectElementAt.x != kNoInspectionPoint && aInspectElementAt.y != kNoInspectionPoint;
    // The window info and settings are members and outlive the call. The point is a parameter of
    // this method, so its address holds only during the call.
    host->ShowDevTools(&FDevWindowInfo, client, &FDevBrowserSettings, inspect ? &aInspectElementAt : nullptr);
  });
}

void TChromiumCore::DefaultInitializeDevToolsWindowInfo(TCefWindowHandle aDevToolsWnd,
                                                        const TRect& aClientRect,
                                                        const std::string& aWindowName) {
  // A usable parent handle makes DevTools a child inside aClientRect. Otherwise it opens as a
  // pop-up, and aClientRect and aWindowName are ignored.
  if (ValidCefWindowHandle(aDevToolsWnd)) {
    // The title is stored in a member before the window info is filled from it, so its text stays
    // alive as long as the component keeps the info. Filling the info first would use the previous
    // title.
    FDevWindowName = Utf8ToUtf16(aWindowName);
    WindowInfoAsChild(FDevWindowInfo, aDevToolsWnd, aClientRect, FDevWindowName, 0);
  } else {
    FDevWindowName = u"DevTools";
    // WindowHandle() gives 0 without a host, in which case the pop-up has no parent window.
    WindowInfoAsPopUp(FDevWindowInfo, WindowHandle(), FDevWindowName, 0);
  }
}

void TChromiumCore::CloseDevTools() {
  if (Ref<ICefBrowserHost> host = Host()) host->CloseDevTools();
}

bool TChromiumCore::SendDevToolsMessage(const std::string& aMessage) {
  Ref<ICefBrowserHost> host = Host();
  return host && host->SendDevToolsMessage(aMessage);
}

int TChromiumCore::ExecuteDevToolsMethod(int aMessageId, const std::string& aMethod,
                                         const Ref<ICefDictionaryValue>& aParams) {
  Ref<ICefBrowserHost> host = Host();
  // 0 without a host means that no command was sent.
  return host ? host->ExecuteDevToolsMethod(aMessageId, aMethod, aParams) : 0;
}

void TChromiumCore::ExecuteDevToolsMethodWithParams(const std::string& aMethod,
                                                    const Ref<ICefDictionaryValue>& aParams) {
  // Id 0 leaves the numbering to the engine. The id that comes back is dropped, so callers of this
  // method cannot match a reply to their command.
  ExecuteDevToolsMethod(0, aMethod, aParams);
}

void TChromiumCore::ClearCache() {
  // The command takes no parameters, hence the null dictionary.
  ExecuteDevToolsMethodWithParams("Network.clearBrowserCache", nullptr);
}

void TChromiumCore::SetOffline(bool aValue) {
  // Only a change is sent: a second SetOffline(true) in a row ends here.
  if (FOffline == aValue) return;
  FOffline = aValue;
  Ref<ICefDictionaryValue> params = TCefDictionaryValueRef::New();
  if (!params) return;
  params->SetBool("offline", aValue);
  // The protocol requires latency and both throughputs next to offline, so they are sent even
  // though only offline varies.
  params->SetDouble("latency", 0);
  params->SetDouble("downloadThroughput", 0);
  params->SetDouble("uploadThroughput", 0);
  ExecuteDevToolsMethodWithParams("Network.emulateNetworkConditions", params);
}

void TChromiumCore::SetUserAgentOverride(const std::string& aUserAgent, const std::string& aAcceptLanguage,
                                         const std::string& aPlatform) {
  Ref<ICefDictionaryValue> params = TCefDictionaryValueRef::New();
  if (!params) return;
  params->SetString("userAgent", aUserAgent);
  // The language and platform are optional in the protocol, so an empty one is left out instead of
  // being sent as an empty value. The user agent is required and is always put in.
  if (!aAcceptLanguage.empty()) params->SetString("acceptLanguage", aAcceptLanguage);
  if (!aPlatform.empty()) params->SetString("platform", aPlatform);
  ExecuteDevToolsMethodWithParams("Emulation.setUserAgentOverride", params);
}

void TChromiumCore::ClearDataForOrigin(const std::string& aOrigin, TCefClearDataStorageTypes aStorageTypes) {
  Ref<ICefDictionaryValue> params = TCefDictionaryValueRef::New();
  if (!params) return;
  params->SetString("origin", aOrigin);
  // The protocol takes a text here, and one call names either a single kind of storage or "all".
  // Clearing two kinds takes two calls.
  params->SetString("storageTypes", StorageTypesText(aStorageTypes));
  ExecuteDevToolsMethodWithParams("Storage.clearDataForOrigin", params);
}

void TChromiumCore::NotifyMoveOrResizeStarted() {
  if (Ref<ICefBrowserHost> host = Host()) host->NotifyMoveOrResizeStarted();
}

}  // namespace tmx
