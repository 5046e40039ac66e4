// The browser component's construction, browser creation, browser list and
// close sequence.
#include "browser/host/ChromiumCore.h"

#include <QObject>
#include <algorithm>
#include <cctype>

#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefClientHandler.h"
#include "browser/bindings/CefCookieAccessFilter.h"
#include "browser/bindings/CefDevToolsMessageObserver.h"
#include "browser/bindings/CefExtension.h"
#include "browser/bindings/CefMediaRouter.h"
#include "browser/bindings/CefRequestContext.h"
#include "browser/bindings/CefRequestHandler.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefErrorReporting.h"
#include "browser/host/CefLibFunctions.h"

namespace tmx {

namespace {

// Runs the life of the browser component. The constructor prepares options, locks, the browser
// list and the request context handler; CreateBrowserWith makes the client and asks the engine for
// a browser; doOnAfterCreated enters it in the list; doOnClose marks it and doOnBeforeClose
// removes it. Removing the last one releases the client, without which step no new creation is
// accepted. The list and the current identifier are shared under FBrowsersCS, and the list methods
// answer false, 0, -1 or null when that lock does not exist.
void InitializeSettings(TCefBrowserSettings& aSettings) {
  aSettings = TCefBrowserSettings{};
  aSettings.size = sizeof(TCefBrowserSettings);
  aSettings.windowless_frame_rate = 30;
}

// Leading and trailing blanks and control characters removed.
std::string TrimText(const std::string& aText) {
  // The unsigned parameter matters: bytes from 0x80 up, as in UTF-8 letters, would compare as
  // negative with a signed char and be cut off.
  const auto blank = [](unsigned char c) { return c <= ' '; };
  auto first = std::find_if_not(aText.begin(), aText.end(), blank);
  auto last = std::find_if_not(aText.rbegin(), aText.rend(), blank).base();
  // For text of blanks only, first is the end and last the beginning, so the test avoids an
  // inverted range. For "  a b " the positions are 2 and 5, giving "a b".
  return first < last ? std::string(first, last) : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------
// Browser list

TBrowserInfo::TBrowserInfo(const Ref<ICefBrowser>& aBrowser) : FBrowser(aBrowser) {
  // The identifier is read once and kept, so searches need not ask the browser again.
  if (FBrowser) FID = FBrowser->GetIdentifier();
}

bool TBrowserInfo::IsValid() const {
  // A browser marked as closing counts as invalid even while the engine still calls it valid.
  return !FIsClosing && FBrowser && FBrowser->IsValid();
}

bool TBrowserInfoList::AddBrowser(const Ref<ICefBrowser>& aBrowser) {
  // The identifier decides what a duplicate is: a second reference to a listed browser is refused.
  if (!aBrowser || SearchBrowser(aBrowser->GetIdentifier()) >= 0) return false;
  FItems.push_back(std::make_unique<TBrowserInfo>(aBrowser));
  return true;
}

bool TBrowserInfoList::RemoveBrowser(const Ref<ICefBrowser>& aBrowser) {
  if (!aBrowser) return false;
  const int index = SearchBrowser(aBrowser->GetIdentifier());
  if (index < 0) return false;
  // Erasing keeps the order of the others, so the front item stays the one added earliest.
  FItems.erase(FItems.begin() + index);
  return true;
}

int TBrowserInfoList::SearchBrowser(int aID) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i]->ID() == aID) return static_cast<int>(i);
  return -1;
}

bool TBrowserInfoList::SetBrowserIsClosing(int aID, bool aValue) {
  const int index = SearchBrowser(aID);
  if (index < 0) return false;
  FItems[index]->SetIsClosing(aValue);
  return true;
}

bool TBrowserInfoList::GetBrowserIsClosing(int aID) const {
  const int index = SearchBrowser(aID);
  // An unknown identifier reads as not closing, and GetBrowserIsValid also reads it as not valid,
  // so the two answers are not opposites.
  return index >= 0 && FItems[index]->IsClosing();
}

bool TBrowserInfoList::GetBrowserIsValid(int aID) const {
  const int index = SearchBrowser(aID);
  return index >= 0 && FItems[index]->IsValid();
}

Ref<ICefBrowser> TBrowserInfoList::GetBrowser(int aID) const {
  const int index = SearchBrowser(aID);
  return index >= 0 ? FItems[index]->Browser() : nullptr;
}

Ref<ICefBrowser> TBrowserInfoList::FirstBrowser() const {
  return FItems.empty() ? nullptr : FItems.front()->Browser();
}

int TBrowserInfoList::FirstID() const {
  // 0 stands for "no browser" here and in FBrowserId.
  return FItems.empty() ? 0 : FItems.front()->ID();
}

void TBrowserInfoList::FreeAndClearAllItems() {
  while (!FItems.empty()) FItems.pop_back();
}

void TBrowserInfoList::CloseAllBrowsers() {
  CefGuarded("TBrowserInfoList.CloseAllBrowsers", [&] {
    // Closing may answer on this thread and remove the item: walk a copy.
    std::vector<Ref<ICefBrowser>> browsers;
    for (const auto& item : FItems) browsers.push_back(item->Browser());
    // The newest browser is closed first. The references in the copy keep each browser alive
    // although its item may be gone by then.
    for (auto it = browsers.rbegin(); it != browsers.rend(); ++it) {
      if (!*it) continue;
      if (Ref<ICefBrowserHost> host = (*it)->GetHost()) host->CloseBrowser(true);
    }
  });
}

// ---------------------------------------------------------------------------
// Construction and destruction

TChromiumCore::TChromiumCore(TComponent* AOwner) : TComponent(AOwner) {
  // Without an application object, hyperlink auditing starts switched on.
  FHyperlinkAuditing = GlobalCEFApp != nullptr ? GlobalCEFApp->HyperlinkAuditing() : true;
  InitializeSettings(FBrowserSettings);
  InitializeSettings(FDevBrowserSettings);
  // What a form's AfterConstruction would do; the component's own versions
  // run, as nothing derived exists yet.
  CreateOptionsClasses();
  CreateSyncObjects();
  CreateWindowWithWndProc();
  CreateBrowserInfoList();
  // This handler gets a plain pointer to the component, so it must be cut off before the component
  // goes; DestroyAllHandlersAndObservers does that.
  CreateRequestContextHandler();
}

TChromiumCore::~TChromiumCore() {
  try {
    // Late reports of callbacks and visitors reach nothing from here on.
    if (FEventsHandle) FEventsHandle->Invalidate();
    // Handlers are cut off while the lock, the list and the options still exist, so a call
    // arriving during this step finds them whole.
    DestroyAllHandlersAndObservers();
    RestoreOldCompWndProc();
    // The window's drop target reaches the manager: it goes first.
    ShutdownDragAndDrop();
    FDragDropManager.reset();
    // Deleting the QObject also drops calls queued by SendCompMessage, whose lambdas hold a
    // pointer to this component.
    FCompHandle.reset();
    // This step takes FBrowsersCS, so the lock may only be reset after it.
    DestroyAllBrowsers();
    FFontOptions.reset();
    FOptions.reset();
    FPDFPrintOptions.reset();
    FZoomStepCS.reset();
    FBrowsersCS.reset();
  } catch (const std::exception& e) {
    // An exception that left a destructor would end the program, so it is reported and stops here.
    ReportAtEngineBoundary("TChromiumCore.Destroy", e.what());
  }
}

void TChromiumCore::CreateOptionsClasses() {
  // At design time the option objects stay null, which is why GetSettings tests for them.
  if (Designing()) return;
  FOptions = std::make_unique<TChromiumOptions>();
  FFontOptions = std::make_unique<TChromiumFontOptions>();
  FPDFPrintOptions = std::make_unique<TPDFPrintOptions>();
}

void TChromiumCore::CreateSyncObjects() {
  if (Designing()) return;
  FZoomStepCS = std::make_unique<std::recursive_mutex>();
  // The lock must be recursive: CloseAllBrowsers holds it while the engine may answer on the same
  // thread, and that answer enters RemoveBrowser, which locks again.
  FBrowsersCS = std::make_unique<std::recursive_mutex>();
}

void TChromiumCore::CreateWindowWithWndProc() {
  if (Designing()) return;
  // A bare QObject is enough as the receiver of queued calls. They run in the thread it belongs
  // to, the one that constructs the component.
  FCompHandle = std::make_unique<QObject>();
}

void TChromiumCore::CreateBrowserInfoList() {
  if (Designing()) return;
  FBrowsers = std::make_unique<TBrowserInfoList>();
}

void TChromiumCore::CreateRequestContextHandler() {
  if (Designing()) return;
  FReqContextHandler = MakeRef<TCustomRequestContextHandler>(this);
}

void TChromiumCore::DestroyAllBrowsers() {
  if (!FBrowsersCS) return;
  std::lock_guard lock(*FBrowsersCS);
  // Resetting under the lock lets a list method running in another thread finish first; later ones
  // find a null list and give their empty answer.
  FBrowsers.reset();
}

Ref<TChromiumEventsHandle> TChromiumCore::EventsHandle() {
  // Made on first request and shared from then on, so the destructor has a single handle to
  // invalidate.
  if (!FEventsHandle) FEventsHandle = MakeRef<TChromiumEventsHandle>(this);
  return FEventsHandle;
}

// Each handler is first cut off the component, then released.
void TChromiumCore::DestroyAllHandlersAndObservers() {
  DestroyExtensionHandler();
  DestroyDevToolsMsgObserver();
  DestroyMediaObserver();
  DestroyResourceRequestHandler();
  CefGuarded("TChromiumCore.DestroyReqContextHandler", [&] {
    // Dropping our reference alone may not end the handler, since others can hold it too; it first
    // has to forget the component.
    if (FReqContextHandler) FReqContextHandler->RemoveReferences();
    FReqContextHandler = nullptr;
  });
  DestroyClientHandler();
}

void TChromiumCore::DestroyResourceRequestHandler() {
  CefGuarded("TChromiumCore.DestroyResourceRequestHandler", [&] {
    if (FResourceRequestHandler) FResourceRequestHandler->RemoveReferences();
    FResourceRequestHandler = nullptr;
  });
}

// The registration goes first: the engine stops reporting, then lets go of the observer.
void TChromiumCore::DestroyDevToolsMsgObserver() {
  FDevToolsMsgObserverReg = nullptr;
  FDevToolsMsgObserver = nullptr;
}

void TChromiumCore::DestroyMediaObserver() {
  // The registration is released before the observer, as with the DevTools observer.
  FMediaObserverReg = nullptr;
  FMediaObserver = nullptr;
}

void TChromiumCore::DestroyExtensionHandler() {
  CefGuarded("TChromiumCore.DestroyExtensionHandler", [&] {
    if (FExtensionHandler) FExtensionHandler->RemoveReferences();
    FExtensionHandler = nullptr;
  });
}

void TChromiumCore::DestroyClientHandler() {
  CefGuarded("TChromiumCore.DestroyClientHandler", [&] {
    if (FHandler) FHandler->RemoveReferences();
    FHandler = nullptr;
  });
}

// ---------------------------------------------------------------------------
// Creation

bool TChromiumCore::CreateClientHandler(bool aIsOSR) {
  // One client at a time. It stays until DropRefusedCreation or DestroyAllHandlersAndObservers
  // clears it, and until then further creations are refused.
  if (FHandler) return false;
  bool created = false;
  CefGuarded("TChromiumCore.CreateClientHandler", [&] {
    // InitializeWindowInfo later reads FIsOSR to choose the kind of window, so the client has to
    // be made before the window info.
    FIsOSR = aIsOSR;
    FHandler = MakeRef<TCustomClientHandler>(this, false);
    // Set last, so that a failure while making the client is answered with false.
    created = true;
  });
  return created;
}

bool TChromiumCore::CreateClientHandler(Ref<ICefClient>& aClient, bool aIsOSR) {
  // This overload hands out a client with its handlers ready but asks the engine for no browser.
  // On failure aClient is left as it was.
  if (!CreateClientHandler(aIsOSR)) return false;
  CreateHandlersAndObservers();
  aClient = FHandler;
  return true;
}

void TChromiumCore::CreateResourceRequestHandler() {
  // Made only when wanted and not there yet, so repeated calls keep the existing handler. The
  // three methods below follow the same rule.
  if (MustCreateResourceRequestHandler() && !FResourceRequestHandler)
    FResourceRequestHandler = MakeRef<TCustomResourceRequestHandler>(this);
}

void TChromiumCore::CreateMediaObserver() {
  if (MustCreateMediaObserver() && !FMediaObserver) FMediaObserver = MakeRef<TCustomMediaObserver>(this);
}

void TChromiumCore::CreateDevToolsMsgObserver() {
  if (MustCreateDevToolsMessageObserver() && !FDevToolsMsgObserver)
    FDevToolsMsgObserver = MakeRef<TCustomDevToolsMessageObserver>(this);
}

void TChromiumCore::CreateExtensionHandler() {
  if (MustCreateExtensionHandler() && !FExtensionHandler)
    FExtensionHandler = MakeRef<TCustomExtensionHandler>(this);
}

void TChromiumCore::CreateHandlersAndObservers() {
  // The two observers are only made here; doOnAfterCreated registers them, since the DevTools one
  // needs the host of an existing browser.
  CreateResourceRequestHandler();
  CreateMediaObserver();
  CreateDevToolsMsgObserver();
  CreateExtensionHandler();
}

bool TChromiumCore::ShareRequestContext(Ref<ICefRequestContext>& aContext,
                                        const Ref<ICefRequestContextHandler>& aHandler) {
  // Cleared first, so a caller never mistakes an old context for the result of a failed call.
  aContext = nullptr;
  if (!Initialized()) return false;
  Ref<ICefBrowserHost> host = Host();
  if (!host) return false;
  aContext = TCefRequestContextRef::Shared(host->GetRequestContext(), aHandler);
  return static_cast<bool>(aContext);
}

TCefWindowHandle TChromiumCore::GetParentFormHandle() const {
  // The core knows no widgets and answers 0; TChromium has its own version, which looks for a
  // form.
  return 0;
}

void TChromiumCore::InitializeWindowInfo(TCefWindowHandle aParentHandle, const TRect& aParentRect,
                                         const std::string& aWindowName) {
  FWindowName = Utf8ToUtf16(aWindowName);
  // An off-screen browser has no place in a parent widget, so aParentHandle and aParentRect are
  // used only in the other branch.
  if (FIsOSR) {
    WindowInfoAsWindowless(FWindowInfo, GetParentFormHandle(), FWindowName, 0);
  } else {
    WindowInfoAsChild(FWindowInfo, aParentHandle, aParentRect, FWindowName, FDefaultWindowInfoExStyle);
  }
}

void TChromiumCore::GetSettings(TCefBrowserSettings& aSettings) {
  if (!FOptions || !FFontOptions) return;
  // The record points at texts the component keeps until the next call.
  FSettingsTexts.clear();
  // Eight texts are added below: six font families, the encoding and the language list. Within the
  // reserved capacity push_back moves no string, so the pointers already in the record stay valid.
  // Short strings keep their characters inside the string object, so a move would break them. A
  // ninth text needs a larger number here.
  FSettingsTexts.reserve(8);
  const auto text = [this](const std::string& aText) {
    FSettingsTexts.push_back(Utf8ToUtf16(aText));
    // The view must be taken from the stored string, not from the converted temporary, which is
    // gone after the previous statement.
    return CefString(FSettingsTexts.back());
  };
  const TChromiumFontOptions& fonts = *FFontOptions;
  const TChromiumOptions& options = *FOptions;
  aSettings.size = sizeof(TCefBrowserSettings);
  // Replaces the 30 set by InitializeSettings with the configured rate.
  aSettings.windowless_frame_rate = options.WindowlessFrameRate();
  aSettings.standard_font_family = text(fonts.StandardFontFamily());
  aSettings.fixed_font_family = text(fonts.FixedFontFamily());
  aSettings.serif_font_family = text(fonts.SerifFontFamily());
  aSettings.sans_serif_font_family = text(fonts.SansSerifFontFamily());
  aSettings.cursive_font_family = text(fonts.CursiveFontFamily());
  aSettings.fantasy_font_family = text(fonts.FantasyFontFamily());
  aSettings.default_font_size = fonts.DefaultFontSize();
  aSettings.default_fixed_font_size = fonts.DefaultFixedFontSize();
  aSettings.minimum_font_size = fonts.MinimumFontSize();
  aSettings.minimum_logical_font_size = fonts.MinimumLogicalFontSize();
  aSettings.remote_fonts = fonts.RemoteFonts();
  aSettings.default_encoding = text(FDefaultEncoding);
  aSettings.javascript = options.Javascript();
  aSettings.javascript_close_windows = options.JavascriptCloseWindows();
  aSettings.javascript_access_clipboard = options.JavascriptAccessClipboard();
  aSettings.javascript_dom_paste = options.JavascriptDomPaste();
  aSettings.image_loading = options.ImageLoading();
  aSettings.image_shrink_standalone_to_fit = options.ImageShrinkStandaloneToFit();
  aSettings.text_area_resize = options.TextAreaResize();
  aSettings.tab_to_links = options.TabToLinks();
  aSettings.local_storage = options.LocalStorage();
  aSettings.databases = options.Databases();
  aSettings.webgl = options.Webgl();
  aSettings.background_color = options.BackgroundColor();
  aSettings.accept_language_list = text(options.AcceptLanguageList());
  aSettings.chrome_status_bubble = options.ChromeStatusBubble();
}

bool TChromiumCore::CreateBrowser(TCefWindowHandle aParentHandle, const TRect& aParentRect,
                                  const std::string& aWindowName, const Ref<ICefRequestContext>& aContext,
                                  const Ref<ICefDictionaryValue>& aExtraInfo, bool aForceAsPopup) {
  // The absence of a valid parent handle is what selects off-screen rendering.
  return CreateBrowserWith(!ValidCefWindowHandle(aParentHandle), aContext, [&](const Ref<ICefRequestContext>& context) {
    // The popup branch bypasses InitializeWindowInfo, so FIsOSR has no say in the kind of window
    // it describes.
    if (aForceAsPopup) {
      FWindowName = Utf8ToUtf16(aWindowName);
      WindowInfoAsPopUp(FWindowInfo, aParentHandle, FWindowName, 0);
    } else {
      InitializeWindowInfo(aParentHandle, aParentRect, aWindowName);
    }
    const CefStringView url(FDefaultUrl);
    auto* client = static_cast<cef_client_t*>(CefGetData(FHandler));
    auto* extra = static_cast<cef_dictionary_value_t*>(CefGetData(aExtraInfo));
    auto* ctx = static_cast<cef_request_context_t*>(CefGetData(context));
    // The engine's synchronous call is only allowed on its UI thread. With a multi-threaded
    // message loop that is a separate thread, so the request is only queued: true then means
    // accepted, and the browser itself arrives in doOnAfterCreated.
    if (MultithreadApp())
      return cef_browser_host_create_browser(&FWindowInfo, client, url, &FBrowserSettings, extra, ctx) != 0;
    // Only whether a browser came back matters here; the reference is dropped at once, as the list
    // gets its own in doOnAfterCreated.
    return static_cast<bool>(TCefBrowserRef::UnWrap(
        cef_browser_host_create_browser_sync(&FWindowInfo, client, url, &FBrowserSettings, extra, ctx)));
  });
}

bool TChromiumCore::CreateBrowser(ICefBrowserViewMaker& aBrowserView, const Ref<ICefRequestContext>& aContext,
                                  const Ref<ICefDictionaryValue>& aExtraInfo) {
  // A browser made through a view is never treated as off-screen, hence the fixed false.
  return CreateBrowserWith(false, aContext, [&](const Ref<ICefRequestContext>& context) {
    return aBrowserView.CreateBrowserView(FHandler, FDefaultUrl, FBrowserSettings, aExtraInfo, context);
  });
}

// One browser per component: with the engine up, a client, the settings, the handlers and the
// request context made, aCreate asks the engine for the browser.
bool TChromiumCore::CreateBrowserWith(bool aIsOSR, const Ref<ICefRequestContext>& aContext,
                                      const std::function<bool(const Ref<ICefRequestContext>&)>& aCreate) {
  if (Designing()) return false;
  bool result = false;
  bool handlerMade = false;
  CefGuarded("TChromiumCore.CreateBrowser", [&] {
    // A component that already has a current browser refuses another creation. Leaving here keeps
    // handlerMade false, so the handlers of the running browser are not torn down below.
    if (BrowserId() != 0 || GlobalCEFApp == nullptr || !GlobalCEFApp->GlobalContextInitialized() ||
        !CefLibLoaded())
      return;
    if (!CreateClientHandler(aIsOSR)) return;
    // From here on a failure has something to undo, namely the client just made.
    handlerMade = true;
    // Must come before aCreate, which passes FBrowserSettings to the engine.
    GetSettings(FBrowserSettings);
    CreateHandlersAndObservers();
    // Without a context from the caller the global one is the base. Either way the browser gets a
    // context derived from it that carries the component's own handler.
    const Ref<ICefRequestContext> base = aContext ? aContext : TCefRequestContextRef::Global();
    result = aCreate(TCefRequestContextRef::Shared(base, FReqContextHandler));
  });
  if (handlerMade && !result) DropRefusedCreation();
  return result;
}

// A creation the engine refused leaves no client behind, so that a later attempt can succeed.
void TChromiumCore::DropRefusedCreation() {
  // A browser that did reach the list still needs its handlers, so nothing is dropped then.
  if (BrowserCount() != 0) return;
  DestroyExtensionHandler();
  DestroyDevToolsMsgObserver();
  DestroyMediaObserver();
  DestroyResourceRequestHandler();
  // Clearing FHandler is what lets CreateClientHandler accept the next attempt. The request
  // context handler is kept, because only the constructor makes one.
  DestroyClientHandler();
}

// ---------------------------------------------------------------------------
// Browser list of the component

bool TChromiumCore::AddBrowser(const Ref<ICefBrowser>& aBrowser) {
  if (!FBrowsersCS) return false;
  std::lock_guard lock(*FBrowsersCS);
  if (!FBrowsers || !FBrowsers->AddBrowser(aBrowser)) return false;
  // The first browser becomes the current one and later ones do not displace it: after 5 and then
  // 9 are added, FBrowserId is still 5.
  if (FBrowserId == 0) FBrowserId = aBrowser->GetIdentifier();
  return true;
}

bool TChromiumCore::RemoveBrowser(const Ref<ICefBrowser>& aBrowser) {
  if (!FBrowsersCS) return false;
  std::lock_guard lock(*FBrowsersCS);
  if (!FBrowsers || !aBrowser) return false;
  const int id = aBrowser->GetIdentifier();
  if (!FBrowsers->RemoveBrowser(aBrowser)) return false;
  // Only the loss of the current browser changes the choice: with 5 and 9 listed, removing 5 makes
  // 9 current, and removing 9 as well gives 0.
  if (id == FBrowserId) FBrowserId = FBrowsers->FirstID();
  return true;
}

bool TChromiumCore::SelectBrowser(int aID) {
  if (!FBrowsersCS) return false;
  std::lock_guard lock(*FBrowsersCS);
  // Selecting needs multi-browser mode and a listed identifier; otherwise the current browser
  // stays.
  if (!FMultiBrowserMode || !FBrowsers || FBrowsers->SearchBrowser(aID) < 0) return false;
  FBrowserId = aID;
  return true;
}

int TChromiumCore::IndexOfBrowserID(int aID) const {
  if (!FBrowsersCS) return -1;
  std::lock_guard lock(*FBrowsersCS);
  return FBrowsers ? FBrowsers->SearchBrowser(aID) : -1;
}

int TChromiumCore::GetBrowserIdByIndex(int aIndex) const {
  if (!FBrowsersCS) return 0;
  std::lock_guard lock(*FBrowsersCS);
  // An index out of range gives 0, the same value as "no browser".
  if (!FBrowsers || aIndex < 0 || aIndex >= FBrowsers->Count()) return 0;
  return FBrowsers->Items(aIndex).ID();
}

Ref<ICefBrowser> TChromiumCore::GetBrowserById(int aID) const {
  if (!FBrowsersCS) return nullptr;
  std::lock_guard lock(*FBrowsersCS);
  return FBrowsers ? FBrowsers->GetBrowser(aID) : nullptr;
}

bool TChromiumCore::SetBrowserIsClosing(int aID) {
  if (!FBrowsersCS) return false;
  std::lock_guard lock(*FBrowsersCS);
  return FBrowsers && FBrowsers->SetBrowserIsClosing(aID, true);
}

int TChromiumCore::BrowserId() const {
  if (!FBrowsersCS) return 0;
  std::lock_guard lock(*FBrowsersCS);
  return FBrowserId;
}

int TChromiumCore::BrowserCount() const {
  if (!FBrowsersCS) return 0;
  std::lock_guard lock(*FBrowsersCS);
  return FBrowsers ? FBrowsers->Count() : 0;
}

Ref<ICefBrowser> TChromiumCore::Browser() const {
  if (!FBrowsersCS) return nullptr;
  std::lock_guard lock(*FBrowsersCS);
  if (!FBrowsers) return nullptr;
  // In single mode the earliest listed browser answers, whatever FBrowserId holds; in
  // multi-browser mode the selected one does.
  return FMultiBrowserMode ? FBrowsers->GetBrowser(FBrowserId) : FBrowsers->FirstBrowser();
}

bool TChromiumCore::Initialized() const {
  if (!FBrowsersCS) return false;
  std::lock_guard lock(*FBrowsersCS);
  // False as soon as doOnClose has marked the current browser, although it stays in the list until
  // doOnBeforeClose.
  return FBrowserId != 0 && FBrowsers && FBrowsers->GetBrowserIsValid(FBrowserId);
}

bool TChromiumCore::MultithreadApp() const {
  return GlobalCEFApp != nullptr && GlobalCEFApp->MultiThreadedMessageLoop();
}

void TChromiumCore::SetMultiBrowserMode(bool aValue) {
  // The mode decides which browser Browser() returns, so it is fixed while the current browser is
  // usable.
  if (!Initialized()) FMultiBrowserMode = aValue;
}

void TChromiumCore::SetDefaultUrl(const std::string& aValue) {
  FDefaultUrl = TrimText(aValue);
  // The address is never left empty: "" and "  " both become about:blank.
  if (FDefaultUrl.empty()) FDefaultUrl = "about:blank";
}

// ---------------------------------------------------------------------------
// Closing

void TChromiumCore::CloseBrowser(bool aForceClose) {
  if (Ref<ICefBrowserHost> host = Host()) host->CloseBrowser(aForceClose);
}

bool TChromiumCore::TryCloseBrowser() {
  Ref<ICefBrowserHost> host = Host();
  // Without a host there is nothing to wait for, so the caller hears that closing may go on.
  return host ? host->TryCloseBrowser() : true;
}

void TChromiumCore::CloseAllBrowsers() {
  if (!FBrowsersCS) return;
  std::lock_guard lock(*FBrowsersCS);
  if (FBrowsers) FBrowsers->CloseAllBrowsers();
}

void TChromiumCore::doOnAfterCreated(const Ref<ICefBrowser>& browser) {
  // Comes first so that the steps below and the OnAfterCreated event already find the browser in
  // the list.
  AddBrowser(browser);
  // The engine's windows exist from here on; this platform's engine may not
  // report a render view of its own.
  LocateEngineWindows(browser);
  doUpdatePreferences(browser);
  // The kept registration makes this happen once: a second browser of the component adds no second
  // observer.
  if (FMediaObserver && !FMediaObserverReg) {
    CefGuarded("TChromiumCore.AddMediaObserver", [&] { FMediaObserverReg = AddObserver(FMediaObserver); });
  }
  if (FDevToolsMsgObserver && !FDevToolsMsgObserverReg) {
    CefGuarded("TChromiumCore.AddDevToolsMessageObserver", [&] {
      // The observer is attached to the host of the browser reported here, so it follows that
      // browser and not ones added later.
      if (Ref<ICefBrowserHost> host = browser ? browser->GetHost() : nullptr)
        FDevToolsMsgObserverReg = host->AddDevToolsMessageObserver(FDevToolsMsgObserver);
    });
  }
  // Raised last, so the event's code finds preferences and observers already handled.
  if (OnAfterCreated) OnAfterCreated(this, browser);
}

bool TChromiumCore::doOnClose(const Ref<ICefBrowser>& browser) {
  const int id = browser ? browser->GetIdentifier() : 0;
  // Without an OnClose event the close goes ahead.
  TCefCloseBrowserAction action = cbaClose;
  if (OnClose) OnClose(this, browser, action);
  switch (action) {
    case cbaCancel:
      // True tells the engine not to go on with closing. The browser is not marked, so it remains
      // usable.
      return true;
    case cbaDelay:
      // Delay also holds the engine back, but the mark already makes Initialized answer false for
      // the current browser; the close has to be completed later.
      SetBrowserIsClosing(id);
      return true;
    default:
      SetBrowserIsClosing(id);
      return false;
  }
}

void TChromiumCore::doOnBeforeClose(const Ref<ICefBrowser>& browser) {
  RemoveBrowser(browser);
  // All browsers of the component share the handlers, so these go only with the last one.
  // RemoveBrowser has to run before the count is read.
  if (BrowserCount() == 0) DestroyAllHandlersAndObservers();
  if (OnBeforeClose) OnBeforeClose(this, browser);
}

// ---------------------------------------------------------------------------
// The component's message target

bool TChromiumCore::SendCompMessage(unsigned aMsg, std::uintptr_t aWParam, std::intptr_t aLParam) {
  if (!FCompHandle) return false;
  // The call is queued, so an engine thread can post without waiting and WndProc runs later from
  // the event loop of FCompHandle's thread. True means queued, not handled.
  return QMetaObject::invokeMethod(
      FCompHandle.get(), [this, aMsg, aWParam, aLParam] { WndProc(aMsg, aWParam, aLParam); },
      Qt::QueuedConnection);
}

void TChromiumCore::WndProc(unsigned aMsg, std::uintptr_t aWParam, std::intptr_t) {
  // For this message any nonzero aWParam means that saving succeeded. Messages other than these
  // two are ignored.
  if (aMsg == CEF_PREFERENCES_SAVED) PrefsAvailableMsg(aWParam != 0);
  if (aMsg == CEF_STARTDRAGGING) DelayedDragging();
}

void TChromiumCore::PrefsAvailableMsg(bool aResultOK) {
  if (OnPrefsAvailable) OnPrefsAvailable(this, aResultOK);
}

}  // namespace tmx
