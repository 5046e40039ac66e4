// The browser component: owns one engine browser (or several in multi-browser
// mode) with the client handler, settings, window record and request context
// the engine needs to create it; keeps the list of its browsers; runs the
// operations on the selected browser (navigation, script, zoom, preferences,
// DevTools); and turns every engine callback into its own event, raised on
// the engine thread that delivered it. TChromium adds what needs widgets:
// creation inside a host widget and the parent form's helpers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QPointer>

#include "browser/bindings/CefChromiumEvents.h"
#include "browser/bindings/CefInterfaces.h"
#include "browser/host/CEFDragAndDropMgr.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefChromiumOptions.h"
#include "platform/classes/Classes.h"
#include "platform/classes/Component.h"
#include "platform/classes/Streams.h"

class QEvent;
class QObject;
class QPixmap;
class QWidget;

namespace tmx {

// Unscoped enumerators land directly in the namespace, so the short prefixes keep names such as
// cpDefault and hpDefault apart. A value added to one of these enumerations needs a prefix of its
// own kind for the same reason.
enum TCefProxyScheme { psHTTP, psSOCKS4, psSOCKS5 };
enum TCefCookiePref { cpDefault, cpAllow, cpBlock };
// The two related settings, multiple routes and non-proxied UDP, are separate TCefState
// properties. Choosing a policy here leaves them as they are, and they start at STATE_DEFAULT
// while the policy starts at hpDefault.
enum TCefWebRTCHandlingPolicy {
  hpDefault,
  hpDefaultPublicAndPrivateInterfaces,
  hpDefaultPublicInterfaceOnly,
  hpDisableNonProxiedUDP
};
// Plain consecutive values, not bit flags, so kinds cannot be combined with the or operator:
// cdstCookies is 1 and cdstFileSystems is 2, and 1 | 2 gives 3, which is cdstIndexeddb. To clear
// two kinds, call ClearDataForOrigin twice, or pass cdstAll, its default.
enum TCefClearDataStorageTypes {
  cdstAppCache,
  cdstCookies,
  cdstFileSystems,
  cdstIndexeddb,
  cdstLocalStorage,
  cdstShaderCache,
  cdstWebsql,
  cdstServiceWorkers,
  cdstCacheStorage,
  cdstAll
};

// Messages of the component's own message target.
inline constexpr unsigned CEF_PREFERENCES_SAVED = 0x8000 + 0xA00;
// The two message numbers work out as 0x8A00 and 0x8A02. They share one target and are told apart
// by value in WndProc, so another message needs a number that differs from both.
inline constexpr unsigned CEF_STARTDRAGGING = 0x8000 + 0xA02;

// The zoom table: percentages; step 6 is 100 %, step 16 means "between".
inline constexpr double ZoomStepValues[16] = {25,  33,  50,  67,  75,  90,  100, 110,
                                              125, 150, 175, 200, 250, 300, 400, 500};
// An index into ZoomStepValues, not a percentage: ZoomStepValues[6] is 100. Inserting an entry in
// the table below 100 moves that position, and this constant has to move with it, or the reset
// methods would go to another zoom.
inline constexpr std::uint8_t ZOOM_STEP_DEF = 6;
// One past the last valid index, 15, so test for it before using a step as an index. For example
// 120 % lies between the entries 110 (step 7) and 125 (step 8) and has no step of its own, while
// 110 % returned as 109.9999 has to be recognised as step 7. That is why the lookup cannot compare
// for exact equality.
inline constexpr std::uint8_t ZOOM_STEP_UNK = 16;
// The table entry a percentage stands for, or ZOOM_STEP_UNK. Percentages
// come back from the engine through a power of 1.2 and are never exact.
std::uint8_t ZoomStepOfPct(double aPct);

// One entry of the browser list: a counted reference that keeps the engine's browser object alive
// while the entry exists, its identifier, and a mark that closing has begun. The identifier is
// stored beside the reference, so a search by ID needs no call into the engine.
class TBrowserInfo {
 public:
  explicit TBrowserInfo(const Ref<ICefBrowser>& aBrowser);
  const Ref<ICefBrowser>& Browser() const { return FBrowser; }
  int ID() const { return FID; }
  // A mark kept by the program and changed through SetIsClosing. It is separate from IsValid, so a
  // browser can be marked as closing while its object still exists and answers calls.
  bool IsClosing() const { return FIsClosing; }
  void SetIsClosing(bool aValue) { FIsClosing = aValue; }
  bool IsValid() const;

 private:
  Ref<ICefBrowser> FBrowser;
  bool FIsClosing = false;
  int FID = 0;
};

// Owns its entries and finds them by browser identifier. It holds no lock of its own, so when
// engine threads and the GUI thread both use the list, the owner has to serialise the calls. An
// index is a position in the vector and can change when another browser is removed; the identifier
// stays the same.
class TBrowserInfoList {
 public:
  TBrowserInfoList() = default;
  // The entries are uniquely owned, so a copy of the list could not share them. The deleted copy
  // operations make that rule visible at the declaration.
  TBrowserInfoList(const TBrowserInfoList&) = delete;
  TBrowserInfoList& operator=(const TBrowserInfoList&) = delete;
  ~TBrowserInfoList() { FreeAndClearAllItems(); }

  bool AddBrowser(const Ref<ICefBrowser>& aBrowser);
  bool RemoveBrowser(const Ref<ICefBrowser>& aBrowser);
  int SearchBrowser(int aID) const;
  // Takes the value, so at this level the mark can be set and taken back. The component's method
  // of the same name takes just the ID.
  bool SetBrowserIsClosing(int aID, bool aValue);
  bool GetBrowserIsClosing(int aID) const;
  bool GetBrowserIsValid(int aID) const;
  // The result is a counted reference of the caller's own, so the browser object stays alive for
  // the caller even if its entry is removed from the list right afterwards.
  Ref<ICefBrowser> GetBrowser(int aID) const;
  Ref<ICefBrowser> FirstBrowser() const;
  int FirstID() const;
  int Count() const { return static_cast<int>(FItems.size()); }
  // No range check: aIndex has to be from 0 to Count() - 1, so 0 to 2 with three browsers. The
  // returned reference stays good when the vector grows, because the entry itself lives on the
  // heap, but ends when that entry is removed.
  const TBrowserInfo& Items(int aIndex) const { return *FItems[aIndex]; }
  // Releases the list's references without asking the browsers to close. In CEF, letting go of a
  // reference does not close a browser; that is what CloseAllBrowsers is for, so call it first
  // when the browsers should go away.
  void FreeAndClearAllItems();
  // Starts the closing. In CEF a browser's end is reported later through the life span handler, so
  // entries are still to be expected in the list when this returns.
  void CloseAllBrowsers();

 private:
  // Held through pointers, so growing the vector moves the pointers and leaves the entries in
  // place. Storing the entries by value would break references handed out by Items.
  std::vector<std::unique_ptr<TBrowserInfo>> FItems;
};

// A view of the engine's views toolkit that makes a browser inside itself from a client, an address,
// settings, extra information and a request context: the browser view component of browser/views,
// which the browser component reaches through this without depending on the views library.
class ICefBrowserViewMaker {
 public:
  // Answers whether the view took the request. The arguments are the ones the engine needs for a
  // browser in a window, with the view itself standing in for the window record.
  virtual bool CreateBrowserView(const Ref<ICefClient>& client, const std::string& url,
                                 const TCefBrowserSettings& settings, const Ref<ICefDictionaryValue>& extra_info,
                                 const Ref<ICefRequestContext>& request_context) = 0;

 protected:
  // Protected and not virtual: nobody can delete a view through this interface. The view belongs
  // to whoever made it, and the component just borrows it for the call.
  ~ICefBrowserViewMaker() = default;
};

// Acts in both directions. Calls from the program go to the selected browser, its host or one of
// its frames; callbacks from the engine come in through the IChromiumEvents overrides, which raise
// the matching std::function members. The handlers are made for a creation according to the events
// assigned by then, so assign events before calling CreateBrowser. Engine threads and the GUI
// thread both enter this class, which is why some of its state is atomic or has a mutex beside it.
class TChromiumCore : public TComponent, public IChromiumEvents {
 public:
  explicit TChromiumCore(TComponent* AOwner);
  ~TChromiumCore() override;

  // Creation.
  virtual bool CreateBrowser(TCefWindowHandle aParentHandle, const TRect& aParentRect,
                             const std::string& aWindowName = "",
                             const Ref<ICefRequestContext>& aContext = nullptr,
                             const Ref<ICefDictionaryValue>& aExtraInfo = nullptr,
                             bool aForceAsPopup = false);
  // The browser inside a browser view of the engine's views toolkit, with this component's client,
  // default address and settings (on the engine's UI thread, as the views toolkit is used).
  virtual bool CreateBrowser(ICefBrowserViewMaker& aBrowserView, const Ref<ICefRequestContext>& aContext = nullptr,
                             const Ref<ICefDictionaryValue>& aExtraInfo = nullptr);
  // Must run before the browser is created, since the engine is given the client at creation.
  // aIsOSR matters here because MustCreateRenderHandler answers from FIsOSR, and a windowless
  // browser without a render handler would have nowhere to paint.
  bool CreateClientHandler(bool aIsOSR);
  // Hands the client back through aClient instead of leaving the caller to fetch it, for code that
  // fills in the client of a browser it did not create through CreateBrowser, such as a popup in
  // OnBeforePopup.
  bool CreateClientHandler(Ref<ICefClient>& aClient, bool aIsOSR);
  // The context comes back through aContext, so the result has to be tested before aContext is
  // used. aHandler receives the callbacks of that context.
  bool ShareRequestContext(Ref<ICefRequestContext>& aContext, const Ref<ICefRequestContextHandler>& aHandler);
  // Virtual, so a descendant can change the window record before the engine sees it. The name is
  // kept as UTF-16 in FWindowName because the record holds a pointer to the text, not the text
  // itself.
  virtual void InitializeWindowInfo(TCefWindowHandle aParentHandle, const TRect& aParentRect,
                                    const std::string& aWindowName);
  virtual TCefWindowHandle GetParentFormHandle() const;

  // Browser list.
  bool AddBrowser(const Ref<ICefBrowser>& aBrowser);
  // The list can hold several browsers, but operations go to the one selected by FBrowserId.
  // Removing that one leaves the selection in need of another browser, which is what the list's
  // FirstID can supply.
  bool RemoveBrowser(const Ref<ICefBrowser>& aBrowser);
  // Changes which browser the later calls act on; it neither creates nor shows one. Callbacks are
  // not filtered by the selection: the browser they concern is passed as an argument, so handlers
  // in multi-browser mode should use that argument rather than Browser().
  bool SelectBrowser(int aID);
  int IndexOfBrowserID(int aID) const;
  // Converts a position into an identifier. Keep the identifier, not the index, across calls,
  // since a browser that closes in between can shift the positions.
  int GetBrowserIdByIndex(int aIndex) const;
  Ref<ICefBrowser> GetBrowserById(int aID) const;
  // Takes no value, so from outside a browser can be marked as closing but the mark cannot be
  // taken back here.
  bool SetBrowserIsClosing(int aID);
  int BrowserId() const;
  int BrowserCount() const;
  Ref<ICefBrowser> Browser() const;
  bool Initialized() const;
  // Fetches a counted reference through Browser() to find out, and the answer can be out of date
  // by the next call. Code that needs the browser should call Browser() once, keep the reference
  // and test that.
  bool HasBrowser() const { return static_cast<bool>(Browser()); }
  // Can be true while HasBrowser is false, because the client is made before the engine's browser
  // exists.
  bool HasClientHandler() const { return static_cast<bool>(FHandler); }
  bool MultithreadApp() const;
  bool MultiBrowserMode() const { return FMultiBrowserMode; }
  void SetMultiBrowserMode(bool aValue);

  // Closing.
  void CloseBrowser(bool aForceClose);
  // In CEF this is the form for a window's close request: true means the window may go now, false
  // means that closing is still under way and the window has to wait for it.
  bool TryCloseBrowser();
  // Closing is not finished when this returns. Wait for OnBeforeClose of the browsers before
  // destroying what they use, such as the host widget or this component.
  void CloseAllBrowsers();

  // Navigation and script. An empty frame name or identifier 0 is the main
  // frame; a frame that does not exist or is not valid is left alone.
  void LoadURL(const std::string& aURL, const std::string& aFrameName = "");
  // With a literal 0 as second argument the identifier overload is chosen, not this one, since
  // converting an int to a 64-bit integer is preferred to building a string or a reference. With
  // no second argument the overload taking a name is chosen, because it alone has a default.
  void LoadURL(const std::string& aURL, const Ref<ICefFrame>& aFrame);
  void LoadURL(const std::string& aURL, std::int64_t aFrameIdentifier);
  // The markup is given directly and no address comes with it, unlike LoadResource, which also
  // takes a media type and a character set for the bytes of its stream.
  void LoadString(const std::string& aHTML, const std::string& aFrameName = "");
  void LoadRequest(const Ref<ICefRequest>& aRequest);
  void GoBack();
  void GoForward();
  void Reload();
  void ReloadIgnoreCache();
  void StopLoad();
  // Has no result: the script runs in the page's process and its value does not come back here. A
  // page that has to answer can do so with a process message, which arrives in
  // OnProcessMessageReceived. aScriptURL and aStartLine just label the code in error reports.
  void ExecuteJavaScript(const std::string& aCode, const std::string& aScriptURL,
                         const std::string& aFrameName = "", int aStartLine = 0);
  void ExecuteJavaScript(const std::string& aCode, const std::string& aScriptURL,
                         const Ref<ICefFrame>& aFrame, int aStartLine = 0);
  void ExecuteJavaScript(const std::string& aCode, const std::string& aScriptURL,
                         std::int64_t aFrameIdentifier, int aStartLine = 0);
  // Returns at once; the text arrives later in OnTextResultAvailable. That event carries the text
  // alone, and RetrieveText answers through the same one, so wait for one answer before asking
  // again if you must know which request it belongs to.
  void RetrieveHTML(const std::string& aFrameName = "");
  void RetrieveText(const std::string& aFrameName = "");
  void StartDownload(const std::string& aURL);
  // The stream stays the caller's object; the parameter is a plain pointer and takes no ownership.
  void LoadResource(TCustomMemoryStream* aStream, const std::string& aMimeType, const std::string& aCharset,
                    const std::string& aFrameName = "");
  // The outcome comes as OnDownloadImageFinished, which repeats the address. With several
  // downloads running, the address is what tells the answers apart.
  void DownloadImage(const std::string& imageUrl, bool isFavicon, std::uint32_t maxImageSize,
                     bool bypassCache);
  void Print();
  // Runs in the background and reports with OnPdfPrintFinished, whose single flag does not name
  // the file. Start one print at a time when the file has to be known.
  void PrintToPDF(const std::string& aFilePath, const std::string& aTitle, const std::string& aURL);
  // The matches are reported through OnFindResult, which can come several times for one search.
  // Pass aFindNext as true to go on to the next match of the same text and false to begin a new
  // search.
  void Find(const std::string& aSearchText, bool aForward, bool aMatchCase, bool aFindNext);
  void StopFinding(bool aClearSelection);
  void ReplaceMisspelling(const std::string& aWord);
  void AddWordToDictionary(const std::string& aWord);
  // The entries arrive one at a time in OnNavigationVisitorResultAvailable, with their index and
  // the total. With currentOnly there is a single entry to report.
  void GetNavigationEntries(bool currentOnly);
  // Fills the caller's list, which has to exist; the result tells whether the names could be read.
  // Names can be empty, and different frames need not have different names, so use the identifiers
  // to address a frame exactly.
  bool GetFrameNames(TStrings* aFrameNames);
  bool GetFrameIdentifiers(std::size_t& aFrameCount, TCefFrameIdentifierArray& aFrameIdentifierArray);
  // The observer stays attached as long as the returned registration is referenced, so keep it.
  // Dropping the result at once would detach the observer again.
  Ref<ICefRegistration> AddDevToolsMessageObserver(const Ref<ICefDevToolsMessageObserver>& aObserver);
  void Invalidate(TCefPaintElementType aType = PET_VIEW);
  // Runs nothing by itself: it posts a task that raises OnExecuteTaskOnCefThread with aTaskID on
  // the chosen engine thread. The ID is the one thing that tells tasks apart, and the handler must
  // not touch widgets, because it does not run on the GUI thread.
  bool ExecuteTaskOnCefThread(TCefThreadId aCefThreadId, std::uint32_t aTaskID, std::int64_t aDelayMs = 0);
  bool IsSameBrowser(const Ref<ICefBrowser>& aBrowser) const;
  // Moves the browser's view into another host widget.
  bool SetNewBrowserParent(TCefWindowHandle aNewParentHwnd);

  // Edit commands on the focused frame, or the main frame.
  void ClipboardCopy();
  void ClipboardPaste();
  void ClipboardCut();
  void ClipboardUndo();
  void ClipboardRedo();
  void ClipboardDel();
  void SelectAll();

  // Read-only state.
  bool IsLoading() const;
  bool HasDocument() const;
  bool CanGoBack() const;
  bool CanGoForward() const;
  bool IsPopUp() const;
  bool HasView() const;
  bool HasDevTools() const;
  TCefWindowHandle WindowHandle() const;
  TCefWindowHandle OpenerWindowHandle() const;
  Ref<ICefNavigationEntry> VisibleNavigationEntry() const;
  bool RequestContextIsGlobal() const;

  // The request context of the selected browser (nil when not initialized), and the cookies and
  // network state it holds. Each starts the engine's work and answers whether the engine took the
  // request; unless immediate, the outcome comes later as the matching event, once.
  Ref<ICefRequestContext> RequestContext() const;
  // The flag aDeleteImmediately decides how the end is learned: without it, OnCookiesDeleted
  // brings the number of deleted cookies, and the result here says just whether the request was
  // accepted.
  bool DeleteCookies(const std::string& url, const std::string& cookieName, bool aDeleteImmediately);
  // aID is the caller's own number. It comes back in OnCookiesVisited and
  // OnCookieVisitorDestroyed, so two visits running at once can be told apart if their numbers
  // differ.
  bool VisitAllCookies(int aID);
  bool VisitURLCookies(const std::string& url, bool includeHttpOnly, int aID);
  // hasExpires decides whether expires counts; without it the cookie is a session cookie and the
  // date is ignored. aID comes back in OnCookieSet together with the success flag.
  bool SetCookie(const std::string& url, const std::string& name_, const std::string& value,
                 const std::string& domain, const std::string& path, bool secure, bool httponly,
                 bool hasExpires, TDateTime creation, TDateTime lastAccess, TDateTime expires,
                 TCefCookieSameSite same_site, int priority, bool aSetImmediately, int aID);
  bool FlushCookieStore(bool aFlushImmediately);
  bool ClearCertificateExceptions(bool aClearImmediately);
  bool ClearHttpAuthCredentials(bool aClearImmediately);
  bool CloseAllConnections(bool aCloseImmediately);
  // The host of aURL resolved; the outcome comes as OnResolvedHostAvailable.
  void ResolveHost(const std::string& aURL);

  // URL requests and process messages through a valid frame of the selected browser (by name, empty for
  // the main frame; the frame itself; or its identifier, 0 for the main frame). A request's progress
  // and data go to its client; nil when there is no valid frame.
  Ref<ICefUrlRequest> CreateUrlRequest(const Ref<ICefRequest>& aRequest,
                                       const Ref<ICefUrlrequestClient>& aClient,
                                       const std::string& aFrameName = "");
  Ref<ICefUrlRequest> CreateUrlRequest(const Ref<ICefRequest>& aRequest,
                                       const Ref<ICefUrlrequestClient>& aClient,
                                       const Ref<ICefFrame>& aFrame);
  Ref<ICefUrlRequest> CreateUrlRequest(const Ref<ICefRequest>& aRequest,
                                       const Ref<ICefUrlrequestClient>& aClient,
                                       std::int64_t aFrameIdentifier);
  void SendProcessMessage(TCefProcessId aTargetProcess, const Ref<ICefProcessMessage>& aProcMessage,
                          const std::string& aFrameName = "");
  void SendProcessMessage(TCefProcessId aTargetProcess, const Ref<ICefProcessMessage>& aProcMessage,
                          const Ref<ICefFrame>& aFrame);
  void SendProcessMessage(TCefProcessId aTargetProcess, const Ref<ICefProcessMessage>& aProcMessage,
                          std::int64_t aFrameIdentifier);

  // The extensions of the request context, when initialized; false or nil otherwise.
  bool DidLoadExtension(const std::string& extension_id);
  bool HasExtension(const std::string& extension_id);
  bool GetExtensions(TStringList* extension_ids);
  Ref<ICefExtension> GetExtension(const std::string& extension_id);
  // Loads an extension into aRequestContext (the global context when nil) with aHandler (the
  // component's own handler when nil); only before the browser is initialized. True once asked.
  bool LoadExtension(const std::string& root_directory, const Ref<ICefDictionaryValue>& manifest,
                     const Ref<ICefExtensionHandler>& handler = nullptr,
                     const Ref<ICefRequestContext>& requestContext = nullptr);

  // The request context's media router, nil without one; its operations do nothing or answer nil
  // without a router. The outcome of CreateRoute and GetDeviceInfo arrives as an event.
  Ref<ICefMediaRouter> MediaRouter() const;
  // As with the DevTools observer, the registration has to be kept for as long as the observer is
  // to be told of changes.
  Ref<ICefRegistration> AddObserver(const Ref<ICefMediaObserver>& observer);
  Ref<ICefMediaSource> GetSource(const std::string& urn);
  // Answers nothing itself. The lists arrive in OnSinks and OnRoutes, so without a registered
  // media observer the request has no visible effect.
  void NotifyCurrentSinks();
  void NotifyCurrentRoutes();
  void CreateRoute(const Ref<ICefMediaSource>& source, const Ref<ICefMediaSink>& sink);
  void GetDeviceInfo(const Ref<ICefMediaSink>& aMediaSink);
  std::string RequestContextCache() const;
  int WindowlessFrameRate() const;
  void SetWindowlessFrameRate(int aValue);
  bool FrameIsFocused() const;
  bool HasValidMainFrame() const;
  std::string DocumentURL() const;
  int FrameCount() const;

  // Audio.
  bool AudioMuted() const;
  void SetAudioMuted(bool aValue);
  void ToggleAudioMuted();

  // DevTools.
  void ShowDevTools(TCefPoint aInspectElementAt, const TCefWindowInfo* aWindowInfo);
  // Prepares FDevWindowInfo, which is separate from FWindowInfo, so setting up the DevTools window
  // does not overwrite the record of the browser's own window. It has to run before ShowDevTools
  // is given that record.
  void DefaultInitializeDevToolsWindowInfo(TCefWindowHandle aDevToolsWnd, const TRect& aClientRect,
                                           const std::string& aWindowName);
  void CloseDevTools();
  // Sends a message that is already complete protocol text, with its own message ID inside.
  // ExecuteDevToolsMethod builds the message from a method name and parameters instead.
  bool SendDevToolsMessage(const std::string& aMessage);
  // aMessageId is how an answer is matched: the same number comes back in OnDevToolsMethodResult.
  // The return value tells whether the call was sent, not whether the method succeeded in the
  // page.
  int ExecuteDevToolsMethod(int aMessageId, const std::string& aMethod,
                            const Ref<ICefDictionaryValue>& aParams);
  void ClearCache();
  void SetUserAgentOverride(const std::string& aUserAgent, const std::string& aAcceptLanguage = "",
                            const std::string& aPlatform = "");
  void ClearDataForOrigin(const std::string& aOrigin, TCefClearDataStorageTypes aStorageTypes = cdstAll);
  // Answers the value kept in FOffline and does not ask the engine, so a change made by other
  // means, such as the DevTools window, is not seen here.
  bool Offline() const { return FOffline; }
  void SetOffline(bool aValue);

  // Zoom.
  double ZoomLevel() const;
  void SetZoomLevel(double aValue);
  double ZoomPct() const;
  // Has to be turned into a level for the engine, with level = ln(pct / 100) / ln(1.2). For 110
  // that is about 0.523. The value must be above zero, since the logarithm is not defined
  // otherwise.
  void SetZoomPct(double aValue);
  // Can be ZOOM_STEP_UNK, for instance after SetZoomPct(120), so check the answer before indexing
  // ZoomStepValues with it.
  std::uint8_t ZoomStep() const;
  void SetZoomStep(std::uint8_t aValue);
  // Moves along the table: from step 6 (100 %) the next one up is step 7 (110 %). At step 15 (500
  // %) there is no higher entry, and at step 0 (25 %) no lower one for DecZoomStep.
  void IncZoomStep();
  void DecZoomStep();
  void IncZoomPct();
  void DecZoomPct();
  // The three resets aim at the same zoom through different units: step 6, level 0 and 100 %
  // agree, because 1.2 ^ 0 is 1 and ZoomStepValues[6] is 100.
  void ResetZoomStep() { SetZoomStep(ZOOM_STEP_DEF); }
  void ResetZoomLevel() { SetZoomLevel(0); }
  void ResetZoomPct() { SetZoomPct(ZoomStepValues[ZOOM_STEP_DEF]); }
  // Needed because the zoom is read on the engine's UI thread. The answer comes as
  // OnZoomPctAvailable, which spares the caller from waiting for that thread.
  void ReadZoom();

  // Preferences.
  void UpdatePreferences();
  // Returns before the file is written. The writing happens in doSavePreferences, which then
  // reports through CEF_PREFERENCES_SAVED, and PrefsAvailableMsg raises OnPrefsAvailable with the
  // success flag.
  void SavePreferences(const std::string& aFileName);
  // A literal text as aValue would choose this bool overload, because a pointer converts to bool
  // more readily than to std::string. Pass a std::string when the preference is a text.
  bool UpdatePreference(const Ref<ICefBrowser>& aBrowser, const std::string& aName, bool aValue);
  bool UpdatePreference(const Ref<ICefBrowser>& aBrowser, const std::string& aName, int aValue);
  bool UpdatePreference(const Ref<ICefBrowser>& aBrowser, const std::string& aName,
                        const std::string& aValue);
  bool UpdatePreference(const Ref<ICefBrowser>& aBrowser, const std::string& aName, TStrings* aValue);
  // Takes a list written as one string and stores it as a list preference. That is a different
  // kind of value from the std::string overload of UpdatePreference, which stores the text as it
  // is, and a preference accepts just its own kind.
  bool UpdateStringListPref(const Ref<ICefBrowser>& aBrowser, const std::string& aName,
                            const std::string& aValue);
  void UpdateProxyPrefs(const Ref<ICefBrowser>& aBrowser);
  // The bridge from engine threads to the GUI thread: the message is handled in WndProc, where
  // widgets may be used. The result tells whether it could be sent, which needs the target made by
  // CreateWindowWithWndProc.
  bool SendCompMessage(unsigned aMsg, std::uintptr_t aWParam = 0, std::intptr_t aLParam = 0);
  void NotifyMoveOrResizeStarted();

  // A windowless browser takes its size, visibility, focus and input from the program: each of these
  // passes its arguments on to the selected browser's host, and does nothing until Initialized.
  void WasResized();
  void WasHidden(bool hidden);
  void NotifyScreenInfoChanged();
  void SendExternalBeginFrame();
  // The event record is passed by pointer and has to exist just until the call returns. A typed
  // character takes several events in CEF: a raw key down, a char event and a key up.
  void SendKeyEvent(const TCefKeyEvent* event);
  void SendMouseClickEvent(const TCefMouseEvent* event, TCefMouseButtonType type, bool mouseUp, int clickCount);
  void SendMouseMoveEvent(const TCefMouseEvent* event, bool mouseLeave);
  void SendMouseWheelEvent(const TCefMouseEvent* event, int deltaX, int deltaY);
  void SendTouchEvent(const TCefTouchEvent* event);
  void SendCaptureLostEvent();
  void SetFocus(bool focus);
  void SetAccessibilityState(TCefState accessibilityState);
  // The replacement and selection ranges are passed by pointer; they belong to the caller and have
  // to exist for the length of the call. The composition stays open until IMECommitText,
  // IMEFinishComposingText or IMECancelComposition ends it.
  void IMESetComposition(const std::string& text, const std::vector<TCefCompositionUnderline>& underlines,
                         const TCefRange* replacement_range, const TCefRange* selection_range);
  void IMECommitText(const std::string& text, const TCefRange* replacement_range, int relative_cursor_pos);
  void IMEFinishComposingText(bool keep_selection);
  void IMECancelComposition();
  // For one drag the engine expects an enter, then DragTargetDragOver calls, then either a leave
  // or a drop. Without the enter it has no drag data for the calls that follow.
  void DragTargetDragEnter(const Ref<ICefDragData>& dragData, const TCefMouseEvent* event,
                           std::uint32_t allowedOps);
  void DragTargetDragOver(const TCefMouseEvent* event, std::uint32_t allowedOps);
  void DragTargetDragLeave();
  void DragTargetDrop(const TCefMouseEvent* event);
  // Ends a drag that began in the page, with the operation that was carried out. It has to be
  // followed by DragSourceSystemDragEnded, so that the page gets out of its dragging state even
  // when the drop was refused.
  void DragSourceEndedAt(int x, int y, std::uint32_t op);
  void DragSourceSystemDragEnded();
  // A wheel turn at the view's origin, without modifiers.
  void SimulateMouseWheel(int aDeltaX, int aDeltaY);

  // Drag and drop of a windowless browser over the program's window aDropTargetWnd: drags of the
  // system over the window reach the page, and a drag the page starts runs the system's drag loop.
  // Once only: a shut-down bridge is not made again while its manager exists.
  void InitializeDragAndDrop(TCefWindowHandle aDropTargetWnd);
  // Takes the window's drop-target registration off; the manager stays until destruction.
  void ShutdownDragAndDrop();
  // Can be read on both threads because the flag is atomic. It says that a bridge is registered
  // now; after ShutdownDragAndDrop it is the manager's existence, not this flag, that prevents a
  // second set-up.
  bool DragAndDropInitialized() const { return FDragAndDropInitialized; }
  // The drag operation the page last reported for the cursor (DRAG_OPERATION_*; 0 none).
  std::uint32_t DragOperations() const { return FDragOperations; }
  void SetDragOperations(std::uint32_t aValue) { FDragOperations = aValue; }
  // The engine's windows of the selected browser: its view (browser) and the
  // view's input widget (widget); this platform has no separate render
  // window, so RenderHandle stays 0.
  TCefWindowHandle BrowserHandle() const { return FBrowserCompHWND; }
  // Copies of handles found by LocateEngineWindows, and 0 until then. They belong to the selected
  // browser, so fetch them again after SelectBrowser instead of keeping them.
  TCefWindowHandle WidgetHandle() const { return FWidgetCompHWND; }
  TCefWindowHandle RenderHandle() const { return FRenderCompHWND; }

// Makes a getter and a setter over the field F plus the name, so a new preference also needs such
// a field with its default below. The setter calls nothing in the engine: it stores the value and
// raises FUpdatePreferences. An equal value returns first and raises nothing: SetProxyPort(80) on
// a new component changes nothing, since FProxyPort starts at 80, while SetProxyPort(8080) stores
// the value and raises the flag. The getter returns a copy.
#define TMX_CHROMIUM_PREF(type, name)  \
  type name() const {                  \
    return F##name;                    \
  }                                    \
  void Set##name(const type& aValue) { \
    if (F##name == aValue) return;     \
    F##name = aValue;                  \
    FUpdatePreferences = true;         \
  }
  // The proxy settings work as a group, but the setters take them one by one. Set them together
  // before asking for an update, so that no half-changed proxy is written.
  TMX_CHROMIUM_PREF(int, ProxyType)
  TMX_CHROMIUM_PREF(TCefProxyScheme, ProxyScheme)
  TMX_CHROMIUM_PREF(std::string, ProxyServer)
  TMX_CHROMIUM_PREF(int, ProxyPort)
  TMX_CHROMIUM_PREF(std::string, ProxyUsername)
  TMX_CHROMIUM_PREF(std::string, ProxyPassword)
  TMX_CHROMIUM_PREF(std::string, ProxyScriptURL)
  TMX_CHROMIUM_PREF(std::string, ProxyByPassList)
  TMX_CHROMIUM_PREF(bool, DoNotTrack)
  TMX_CHROMIUM_PREF(bool, SendReferrer)
  TMX_CHROMIUM_PREF(bool, HyperlinkAuditing)
  TMX_CHROMIUM_PREF(bool, AllowOutdatedPlugins)
  TMX_CHROMIUM_PREF(bool, AlwaysAuthorizePlugins)
  TMX_CHROMIUM_PREF(bool, AlwaysOpenPDFExternally)
  TMX_CHROMIUM_PREF(bool, SpellChecking)
  TMX_CHROMIUM_PREF(std::string, SpellCheckerDicts)
  TMX_CHROMIUM_PREF(bool, SafeSearch)
  TMX_CHROMIUM_PREF(int, YouTubeRestrict)
  TMX_CHROMIUM_PREF(bool, PrintingEnabled)
  TMX_CHROMIUM_PREF(std::string, AcceptLanguageList)
  TMX_CHROMIUM_PREF(TCefCookiePref, AcceptCookies)
  TMX_CHROMIUM_PREF(bool, Block3rdPartyCookies)
  TMX_CHROMIUM_PREF(TCefWebRTCHandlingPolicy, WebRTCIPHandlingPolicy)
  TMX_CHROMIUM_PREF(TCefState, WebRTCMultipleRoutes)
  TMX_CHROMIUM_PREF(TCefState, WebRTCNonproxiedUDP)
  TMX_CHROMIUM_PREF(bool, QuicAllowed)
  TMX_CHROMIUM_PREF(bool, JavascriptEnabled)
  TMX_CHROMIUM_PREF(bool, LoadImagesAutomatically)
#undef TMX_CHROMIUM_PREF
  int MaxConnectionsPerProxy() const {
    return FMaxConnectionsPerProxy;
  }
  // Not made by the macro, so its rule for accepting a value is its own; do not assume that a
  // number is stored unchanged. The field starts at 32.
  void SetMaxConnectionsPerProxy(int aValue);
  const std::string& CustomHeaderName() const {
    return FCustomHeaderName;
  }
  void SetCustomHeaderName(const std::string& aValue);
  const std::string& CustomHeaderValue() const {
    return FCustomHeaderValue;
  }
  void SetCustomHeaderValue(const std::string& aValue);
  // Has no public setter: it is derived state that goes with the header name and value. Change
  // those two through their setters so that the flag keeps up with them.
  bool AddCustomHeader() const {
    return FAddCustomHeader;
  }

  // Other properties.
  const std::string& DefaultUrl() const {
    return FDefaultUrl;
  }
  void SetDefaultUrl(const std::string& aValue);
  const std::string& DefaultEncoding() const {
    return FDefaultEncoding;
  }
  // Stores the text and nothing more; unlike the preference setters it does not raise
  // FUpdatePreferences. The encoding belongs to the browser settings, which the engine takes at
  // creation, so set it before that.
  void SetDefaultEncoding(const std::string& aValue) {
    FDefaultEncoding = aValue;
  }
  // The component owns the object, and the pointer is good for the component's lifetime. Change
  // options through it, but do not delete it or keep it longer than the component.
  TChromiumOptions* Options() const {
    return FOptions.get();
  }
  TChromiumFontOptions* FontOptions() const {
    return FFontOptions.get();
  }
  TPDFPrintOptions* PDFPrintOptions() const {
    return FPDFPrintOptions.get();
  }
  // A reference to the member itself, not a copy, so it becomes empty when the client handler is
  // destroyed. Copy it into a Ref of your own to keep the client alive.
  const Ref<ICefClient>& CefClient() const {
    return FHandler;
  }
  const Ref<ICefMediaObserver>& MediaObserver() const {
    return FMediaObserver;
  }
  // The registration keeps the observer attached. It can be empty while MediaObserver is not,
  // because the observer is made before the browser and registered after the browser exists.
  const Ref<ICefRegistration>& MediaObserverReg() const {
    return FMediaObserverReg;
  }
  const Ref<ICefExtensionHandler>& ExtensionHandler() const {
    return FExtensionHandler;
  }
  const Ref<ICefDevToolsMessageObserver>& DevToolsMsgObserver() const {
    return FDevToolsMsgObserver;
  }
  const Ref<ICefRegistration>& DevToolsMsgObserverReg() const {
    return FDevToolsMsgObserverReg;
  }
  const Ref<ICefRequestContextHandler>& ReqContextHandler() const {
    return FReqContextHandler;
  }
  const Ref<ICefResourceRequestHandler>& ResourceRequestHandler() const {
    return FResourceRequestHandler;
  }
  const TCefWindowInfo& CefWindowInfo() const {
    return FWindowInfo;
  }
  const TCefWindowInfo& CefDevWindowInfo() const {
    return FDevWindowInfo;
  }
  // Decided at creation. A windowless browser has no view of its own, so the paint, view rectangle
  // and cursor events have to be handled by the program.
  bool IsOSR() const {
    return FIsOSR;
  }
  std::uint32_t DefaultWindowInfoExStyle() const {
    return FDefaultWindowInfoExStyle;
  }
  void SetDefaultWindowInfoExStyle(std::uint32_t aValue) {
    FDefaultWindowInfoExStyle = aValue;
  }

  // Events (sender first), raised only when assigned.
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, TCefProcessId,
                     const Ref<ICefProcessMessage>&, bool&)>
      OnProcessMessageReceived;
  // The three flags are, in order: loading now, can go back, can go forward. They share one type,
  // so swapping them in a handler compiles without complaint.
  std::function<void(TObject*, const Ref<ICefBrowser>&, bool, bool, bool)> OnLoadingStateChange;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, std::uint32_t)> OnLoadStart;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, int)> OnLoadEnd;
  // After the error code come the error text and then the address that failed.
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, int, const std::string&,
                     const std::string&)>
      OnLoadError;
  std::function<void(TObject*, const Ref<ICefBrowser>&, bool)> OnTakeFocus;
  // The trailing bool& becomes the return value of doOnSetFocus; true keeps the focus from the
  // browser. The events below follow the same pattern: where a callback answers a bool, the last
  // bool& carries it.
  std::function<void(TObject*, const Ref<ICefBrowser>&, TCefFocusSource, bool&)> OnSetFocus;
  std::function<void(TObject*, const Ref<ICefBrowser>&)> OnGotFocus;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                     const Ref<ICefContextMenuParams>&, const Ref<ICefMenuModel>&)>
      OnBeforeContextMenu;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                     const Ref<ICefContextMenuParams>&, const Ref<ICefMenuModel>&,
                     const Ref<ICefRunContextMenuCallback>&, bool&)>
      OnRunContextMenu;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                     const Ref<ICefContextMenuParams>&, int, std::uint32_t, bool&)>
      OnContextMenuCommand;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&)> OnContextMenuDismissed;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, TCefPoint, TCefSize,
                     TCefQuickMenuEditStateFlags, const Ref<ICefRunQuickMenuCallback>&, bool&)>
      OnRunQuickMenu;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, int, std::uint32_t, bool&)>
      OnQuickMenuCommand;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&)> OnQuickMenuDismissed;
  // Two flags of one type: the first says that the key is a keyboard shortcut, the second is the
  // callback's result, true when the event is handled and should go no further.
  std::function<void(TObject*, const Ref<ICefBrowser>&, PCefKeyEvent, TCefEventHandle, bool&, bool&)>
      OnPreKeyEvent;
  std::function<void(TObject*, const Ref<ICefBrowser>&, PCefKeyEvent, TCefEventHandle, bool&)> OnKeyEvent;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const std::string&)>
      OnAddressChange;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const std::string&)> OnTitleChange;
  std::function<void(TObject*, const Ref<ICefBrowser>&, TStrings*)> OnFavIconUrlChange;
  std::function<void(TObject*, const Ref<ICefBrowser>&, bool)> OnFullScreenModeChange;
  std::function<void(TObject*, const Ref<ICefBrowser>&, std::string&, bool&)> OnTooltip;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const std::string&)> OnStatusMessage;
  // After the level come the message, the source and the line in that source. Setting the flag
  // keeps the message from the engine's own console output.
  std::function<void(TObject*, const Ref<ICefBrowser>&, std::uint32_t, const std::string&, const std::string&,
                     int, bool&)>
      OnConsoleMessage;
  std::function<void(TObject*, const Ref<ICefBrowser>&, PCefSize, bool&)> OnAutoResize;
  std::function<void(TObject*, const Ref<ICefBrowser>&, double)> OnLoadingProgressChange;
  std::function<void(TObject*, const Ref<ICefBrowser>&, TCefCursorHandle, TCefCursorType, PCefCursorInfo,
                     bool&)>
      OnCursorChange;
  // The first flag is video, the second audio.
  std::function<void(TObject*, const Ref<ICefBrowser>&, bool, bool)> OnMediaAccessChange;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const std::string&, const std::string&, bool&)>
      OnCanDownload;
  // The download waits for the callback: the handler continues it with a file path, at once or
  // later, if it keeps a reference to the callback.
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefDownloadItem>&, const std::string&,
                     const Ref<ICefBeforeDownloadCallback>&)>
      OnBeforeDownload;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefDownloadItem>&,
                     const Ref<ICefDownloadItemCallback>&)>
      OnDownloadUpdated;
  // The two flags differ in meaning: the first suppresses the message without showing it, the
  // second says that the handler runs its own dialog and will answer through the callback.
  std::function<void(TObject*, const Ref<ICefBrowser>&, const std::string&, TCefJsDialogType,
                     const std::string&, const std::string&, const Ref<ICefJsDialogCallback>&, bool&, bool&)>
      OnJsdialog;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const std::string&, bool,
                     const Ref<ICefJsDialogCallback>&, bool&)>
      OnBeforeUnloadDialog;
  std::function<void(TObject*, const Ref<ICefBrowser>&)> OnResetDialogState;
  std::function<void(TObject*, const Ref<ICefBrowser>&)> OnDialogClosed;
  // The window record, client, settings and extra information are passed by reference, so the
  // handler can replace them before the popup is made. The first flag denies the popup script
  // access to its opener; the second, the result, cancels the popup.
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const std::string&,
                     const std::string&, TCefWindowOpenDisposition, bool, const TCefPopupFeatures&,
                     TCefWindowInfo&, Ref<ICefClient>&, TCefBrowserSettings&, Ref<ICefDictionaryValue>&,
                     bool&, bool&)>
      OnBeforePopup;
  std::function<void(TObject*, const Ref<ICefBrowser>&)> OnAfterCreated;
  // The last callback a browser gets. References to it have to be let go here, since the engine
  // cannot finish shutting down while they are held.
  std::function<void(TObject*, const Ref<ICefBrowser>&)> OnBeforeClose;
  // The handler chooses an action instead of a bare bool; doOnClose turns it into the answer the
  // engine expects. The end of the browser follows with OnBeforeClose.
  std::function<void(TObject*, const Ref<ICefBrowser>&, TCefCloseBrowserAction&)> OnClose;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const Ref<ICefRequest>&, bool,
                     bool, bool&)>
      OnBeforeBrowse;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const std::string&,
                     TCefWindowOpenDisposition, bool, bool&)>
      OnOpenUrlFromTab;
  // There are two events of this shape: this one for the client's request handler, the one ending
  // in ReqCtxHdlr for the request context's handler. The flags are navigation, then download, then
  // the writable one that disables default handling. In CEF this runs on the engine's IO thread,
  // so widgets must not be touched.
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const Ref<ICefRequest>&, bool,
                     bool, const std::string&, bool&, Ref<ICefResourceRequestHandler>&)>
      OnGetResourceRequestHandler_ReqHdlr;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const std::string&, bool, const std::string&, int,
                     const std::string&, const std::string&, const Ref<ICefAuthCallback>&, bool&)>
      OnGetAuthCredentials;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const std::string&, std::int64_t,
                     const Ref<ICefCallback>&, bool&)>
      OnQuotaRequest;
  // With the result set to true, the request waits until the callback is continued or cancelled,
  // so a handler that takes the decision has to use the callback at some point.
  std::function<void(TObject*, const Ref<ICefBrowser>&, int, const std::string&, const Ref<ICefSslInfo>&,
                     const Ref<ICefCallback>&, bool&)>
      OnCertificateError;
  std::function<void(TObject*, const Ref<ICefBrowser>&, bool, const std::string&, int, std::size_t,
                     const TCefX509CertificateArray&, const Ref<ICefSelectClientCertificateCallback>&, bool&)>
      OnSelectClientCertificate;
  std::function<void(TObject*, const Ref<ICefBrowser>&)> OnRenderViewReady;
  std::function<void(TObject*, const Ref<ICefBrowser>&, TCefTerminationStatus)> OnRenderProcessTerminated;
  std::function<void(TObject*, const Ref<ICefBrowser>&)> OnDocumentAvailableInMainFrame;
  // Called on the engine's IO thread before the request goes out, so changes to the request take
  // effect here. The return value can also put the request on hold until the callback is used.
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const Ref<ICefRequest>&,
                     const Ref<ICefCallback>&, TCefReturnValue&)>
      OnBeforeResourceLoad;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const Ref<ICefRequest>&,
                     Ref<ICefResourceHandler>&)>
      OnGetResourceHandler;
  // The last text is the new address and can be changed by the handler to send the request
  // elsewhere.
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const Ref<ICefRequest>&,
                     const Ref<ICefResponse>&, std::string&)>
      OnResourceRedirect;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const Ref<ICefRequest>&,
                     const Ref<ICefResponse>&, bool&)>
      OnResourceResponse;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const Ref<ICefRequest>&,
                     const Ref<ICefResponse>&, Ref<ICefResponseFilter>&)>
      OnGetResourceResponseFilter;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const Ref<ICefRequest>&,
                     const Ref<ICefResponse>&, TCefUrlRequestStatus, std::int64_t)>
      OnResourceLoadComplete;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const Ref<ICefRequest>&,
                     bool&)>
      OnProtocolExecution;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const Ref<ICefRequest>&,
                     PCefCookie, bool&)>
      OnCanSendCookie;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const Ref<ICefRequest>&,
                     const Ref<ICefResponse>&, PCefCookie, bool&)>
      OnCanSaveCookie;
  std::function<void(TObject*, const Ref<ICefBrowser>&, std::uint32_t, const std::string&, const std::string&,
                     TStrings*, const Ref<ICefFileDialogCallback>&, bool&)>
      OnFileDialog;
  std::function<void(TObject*, Ref<ICefAccessibilityHandler>&)> OnGetAccessibilityHandler;
  // The flag tells whether the rectangle was filled in. Without it the engine falls back on the
  // rectangle from OnGetViewRect.
  std::function<void(TObject*, const Ref<ICefBrowser>&, TCefRect&, bool&)> OnGetRootScreenRect;
  // Has no flag, since a windowless browser cannot work without a view rectangle. Give it a width
  // and height of at least 1.
  std::function<void(TObject*, const Ref<ICefBrowser>&, TCefRect&)> OnGetViewRect;
  std::function<void(TObject*, const Ref<ICefBrowser>&, int, int, int&, int&, bool&)> OnGetScreenPoint;
  std::function<void(TObject*, const Ref<ICefBrowser>&, TCefScreenInfo&, bool&)> OnGetScreenInfo;
  std::function<void(TObject*, const Ref<ICefBrowser>&, bool)> OnPopupShow;
  std::function<void(TObject*, const Ref<ICefBrowser>&, PCefRect)> OnPopupSize;
  // The buffer holds width * height pixels of four bytes in BGRA order, so 800 by 600 is 1,920,000
  // bytes. It is good just until the handler returns; copy what is to be painted later on the GUI
  // thread.
  std::function<void(TObject*, const Ref<ICefBrowser>&, TCefPaintElementType, std::size_t, PCefRectArray,
                     const void*, int, int)>
      OnPaint;
  std::function<void(TObject*, const Ref<ICefBrowser>&, TCefPaintElementType, std::size_t, PCefRectArray,
                     void*)>
      OnAcceleratedPaint;
  std::function<void(TObject*, const Ref<ICefBrowser>&, TCefHorizontalAlignment, TCefSize&)>
      OnGetTouchHandleSize;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const TCefTouchHandleState&)>
      OnTouchHandleStateChanged;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefDragData>&, std::uint32_t, int, int,
                     bool&)>
      OnStartDragging;
  std::function<void(TObject*, const Ref<ICefBrowser>&, std::uint32_t)> OnUpdateDragCursor;
  std::function<void(TObject*, const Ref<ICefBrowser>&, double, double)> OnScrollOffsetChanged;
  // The count tells how many rectangles the pointer leads to: it is the start of an array with the
  // bounds of the characters, not a single rectangle.
  std::function<void(TObject*, const Ref<ICefBrowser>&, PCefRange, std::size_t, PCefRect)>
      OnIMECompositionRangeChanged;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const std::string&, PCefRange)>
      OnTextSelectionChanged;
  std::function<void(TObject*, const Ref<ICefBrowser>&, TCefTextInpuMode)> OnVirtualKeyboardRequested;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefDragData>&, std::uint32_t, bool&)>
      OnDragEnter;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, std::size_t,
                     PCefDraggableRegionArray)>
      OnDraggableRegionsChanged;
  // The numbers before the rectangle are the search identifier and the match count; the one after
  // it is the position of the active match. While the last flag is false the count can still grow.
  std::function<void(TObject*, const Ref<ICefBrowser>&, int, int, PCefRect, int, bool)> OnFindResult;
  std::function<void(TObject*, const Ref<ICefRequestContext>&)> OnRequestContextInitialized;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const Ref<ICefRequest>&, bool,
                     bool, const std::string&, bool&, Ref<ICefResourceRequestHandler>&)>
      OnGetResourceRequestHandler_ReqCtxHdlr;
  std::function<void(TObject*, const TCefMediaSinkArray&)> OnSinks;
  std::function<void(TObject*, const TCefMediaRouteArray&)> OnRoutes;
  std::function<void(TObject*, const Ref<ICefMediaRoute>&, TCefMediaRouteConnectionState)>
      OnRouteStateChanged;
  std::function<void(TObject*, const Ref<ICefMediaRoute>&, const std::string&)> OnRouteMessageReceived;
  std::function<void(TObject*, const Ref<ICefBrowser>&, TCefAudioParameters&, bool&)> OnGetAudioParameters;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const TCefAudioParameters&, int)>
      OnAudioStreamStarted;
  // The data is an array of pointers, one for each channel, and each channel has as many float
  // samples as the frame count. The number of channels is not repeated here, so keep it from
  // OnAudioStreamStarted.
  std::function<void(TObject*, const Ref<ICefBrowser>&, PPSingle, int, std::int64_t)> OnAudioStreamPacket;
  std::function<void(TObject*, const Ref<ICefBrowser>&)> OnAudioStreamStopped;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const std::string&)> OnAudioStreamError;
  std::function<void(TObject*, const Ref<ICefBrowser>&)> OnDevToolsAgentAttached;
  std::function<void(TObject*, const Ref<ICefBrowser>&)> OnDevToolsAgentDetached;
  std::function<void(TObject*, int)> OnExtensionLoadFailed;
  std::function<void(TObject*, const Ref<ICefExtension>&)> OnExtensionLoaded;
  std::function<void(TObject*, const Ref<ICefExtension>&)> OnExtensionUnloaded;
  std::function<void(TObject*, const Ref<ICefExtension>&, const std::string&, Ref<ICefClient>&,
                     TCefBrowserSettings&, bool&)>
      OnExtensionBeforeBackgroundBrowser;
  std::function<void(TObject*, const Ref<ICefExtension>&, const Ref<ICefBrowser>&, const Ref<ICefBrowser>&,
                     int, const std::string&, bool, TCefWindowInfo&, Ref<ICefClient>&, TCefBrowserSettings&,
                     bool&)>
      OnExtensionBeforeBrowser;
  std::function<void(TObject*, const Ref<ICefExtension>&, const Ref<ICefBrowser>&, bool, Ref<ICefBrowser>&)>
      OnExtensionGetActiveBrowser;
  std::function<void(TObject*, const Ref<ICefExtension>&, const Ref<ICefBrowser>&, bool,
                     const Ref<ICefBrowser>&, bool&)>
      OnExtensionCanAccessBrowser;
  std::function<void(TObject*, const Ref<ICefExtension>&, const Ref<ICefBrowser>&, const std::string&,
                     const Ref<ICefGetExtensionResourceCallback>&, bool&)>
      OnExtensionGetExtensionResource;
  std::function<void(TObject*, const Ref<ICefBrowser>&)> OnPrintStart;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefPrintSettings>&, bool)> OnPrintSettings;
  std::function<void(TObject*, const Ref<ICefBrowser>&, bool, const Ref<ICefPrintDialogCallback>&, bool&)>
      OnPrintDialog;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const std::string&, const std::string&,
                     const Ref<ICefPrintJobCallback>&, bool&)>
      OnPrintJob;
  std::function<void(TObject*, const Ref<ICefBrowser>&)> OnPrintReset;
  // The size the handler leaves in the reference is the return value of doOnGetPDFPaperSize. It is
  // measured in device units, with the number of units per inch given before it.
  std::function<void(TObject*, const Ref<ICefBrowser>&, int, TCefSize&)> OnGetPDFPaperSize;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&)> OnFrameCreated;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, bool)> OnFrameAttached;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&)> OnFrameDetached;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const Ref<ICefFrame>&)>
      OnMainFrameChanged;
  std::function<void(TObject*, const Ref<ICefBrowser>&, int, TCefWindowOpenDisposition, bool&)>
      OnChromeCommand;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const std::string&,
                     std::uint32_t, const Ref<ICefMediaAccessCallback>&, bool&)>
      OnRequestMediaAccessPermission;
  // The 64-bit number identifies the prompt, and OnDismissPermissionPrompt brings the same one.
  // Use it to take down the right prompt when several are open.
  std::function<void(TObject*, const Ref<ICefBrowser>&, std::uint64_t, const std::string&, std::uint32_t,
                     const Ref<ICefPermissionPromptCallback>&, bool&)>
      OnShowPermissionPrompt;
  std::function<void(TObject*, const Ref<ICefBrowser>&, std::uint64_t, TCefPermissionRequestResult)>
      OnDismissPermissionPrompt;
  std::function<void(TObject*, int)> OnCookiesDeleted;
  std::function<void(TObject*, bool)> OnPdfPrintFinished;
  std::function<void(TObject*, const std::string&)> OnTextResultAvailable;
  std::function<void(TObject*, int, TStrings*)> OnResolvedHostAvailable;
  // After the entry come the current-entry flag, the index and the total. The last flag is the
  // callback's result: true goes on to the next entry, false ends the visit.
  std::function<void(TObject*, const Ref<ICefNavigationEntry>&, bool, int, int, bool&)>
      OnNavigationVisitorResultAvailable;
  std::function<void(TObject*, const std::string&, int, const Ref<ICefImage>&)> OnDownloadImageFinished;
  std::function<void(TObject*)> OnCookiesFlushed;
  std::function<void(TObject*)> OnCertificateExceptionsCleared;
  std::function<void(TObject*)> OnHttpAuthCredentialsCleared;
  std::function<void(TObject*)> OnAllConnectionsClosed;
  std::function<void(TObject*, std::uint32_t)> OnExecuteTaskOnCefThread;
  // The texts are name, value, domain and path; the flags secure, http-only and has-expiry; the
  // dates creation, last access and expiry; the numbers count, total and the caller's ID. Of the
  // two writable flags, the first deletes this cookie and the second goes on to the next one.
  std::function<void(TObject*, const std::string&, const std::string&, const std::string&, const std::string&,
                     bool, bool, bool, TDateTime, TDateTime, TDateTime, int, int, int, TCefCookieSameSite,
                     int, bool&, bool&)>
      OnCookiesVisited;
  // Marks the end of a visit. It is also the one sign of an end when there are no cookies, because
  // OnCookiesVisited is then not raised at all.
  std::function<void(TObject*, int)> OnCookieVisitorDestroyed;
  std::function<void(TObject*, bool, int)> OnCookieSet;
  std::function<void(TObject*, int, const std::string&, const Ref<ICefMediaRoute>&)>
      OnMediaRouteCreateFinished;
  std::function<void(TObject*, const std::string&, int, const std::string&)> OnMediaSinkDeviceInfo;
  // DevTools traffic comes in two forms: this event has the message as a parsed value, the raw one
  // has the bytes and their number. The bytes are not terminated and are good just during the
  // event, so copy them by their size.
  std::function<void(TObject*, const Ref<ICefBrowser>&, const Ref<ICefValue>&, bool&)> OnDevToolsMessage;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const void*, std::size_t, bool&)>
      OnDevToolsRawMessage;
  std::function<void(TObject*, const Ref<ICefBrowser>&, int, bool, const Ref<ICefValue>&)>
      OnDevToolsMethodResult;
  std::function<void(TObject*, const Ref<ICefBrowser>&, int, bool, const void*, std::size_t)>
      OnDevToolsMethodRawResult;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const std::string&, const Ref<ICefValue>&)>
      OnDevToolsEvent;
  std::function<void(TObject*, const Ref<ICefBrowser>&, const std::string&, const void*, std::size_t)>
      OnDevToolsRawEvent;
  TNotifyEvent OnPrefsUpdated;
  // The flag tells whether the preferences were saved. It arrives through the component's message
  // target, unlike the events raised directly on an engine thread.
  std::function<void(TObject*, bool)> OnPrefsAvailable;
  std::function<void(TObject*, double)> OnZoomPctAvailable;
  // The Qt events of the engine's windows, before the window sees them; a
  // handler that sets aHandled keeps the event from the window.
  std::function<void(TObject*, QEvent*, bool&)> OnBrowserCompMsg;
  std::function<void(TObject*, QEvent*, bool&)> OnWidgetCompMsg;
  std::function<void(TObject*, QEvent*, bool&)> OnRenderCompMsg;

  // IChromiumEvents.
  void GetSettings(TCefBrowserSettings& aSettings) override;
  // The answer comes from the event's bool&. True tells the engine that the message was handled.
  // sourceProcess tells which process sent it.
  bool doOnProcessMessageReceived(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                  TCefProcessId sourceProcess,
                                  const Ref<ICefProcessMessage>& message) override;
  void doOnLoadingStateChange(const Ref<ICefBrowser>& browser, bool isLoading, bool canGoBack,
                              bool canGoForward) override;
  void doOnLoadStart(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                     std::uint32_t transitionType) override;
  void doOnLoadEnd(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame, int httpStatusCode) override;
  void doOnLoadError(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame, int errorCode,
                     const std::string& errorText, const std::string& failedUrl) override;
  void doOnTakeFocus(const Ref<ICefBrowser>& browser, bool next) override;
  bool doOnSetFocus(const Ref<ICefBrowser>& browser, TCefFocusSource source) override;
  void doOnGotFocus(const Ref<ICefBrowser>& browser) override;
  void doOnBeforeContextMenu(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                             const Ref<ICefContextMenuParams>& params,
                             const Ref<ICefMenuModel>& model) override;
  bool doRunContextMenu(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                        const Ref<ICefContextMenuParams>& params, const Ref<ICefMenuModel>& model,
                        const Ref<ICefRunContextMenuCallback>& callback) override;
  bool doOnContextMenuCommand(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                              const Ref<ICefContextMenuParams>& params, int commandId,
                              std::uint32_t eventFlags) override;
  void doOnContextMenuDismissed(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame) override;
  bool doRunQuickMenu(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame, TCefPoint location,
                      TCefSize size, TCefQuickMenuEditStateFlags edit_state_flags,
                      const Ref<ICefRunQuickMenuCallback>& callback) override;
  bool doOnQuickMenuCommand(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame, int command_id,
                            std::uint32_t event_flags) override;
  void doOnQuickMenuDismissed(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame) override;
  bool doOnPreKeyEvent(const Ref<ICefBrowser>& browser, PCefKeyEvent event, TCefEventHandle osEvent,
                       bool& isKeyboardShortcut) override;
  bool doOnKeyEvent(const Ref<ICefBrowser>& browser, PCefKeyEvent event, TCefEventHandle osEvent) override;
  void doOnAddressChange(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                         const std::string& url) override;
  void doOnTitleChange(const Ref<ICefBrowser>& browser, const std::string& title) override;
  void doOnFaviconUrlChange(const Ref<ICefBrowser>& browser, TStrings* iconUrls) override;
  void doOnFullScreenModeChange(const Ref<ICefBrowser>& browser, bool fullscreen) override;
  bool doOnTooltip(const Ref<ICefBrowser>& browser, std::string& text) override;
  void doOnStatusMessage(const Ref<ICefBrowser>& browser, const std::string& value) override;
  bool doOnConsoleMessage(const Ref<ICefBrowser>& browser, std::uint32_t level, const std::string& message,
                          const std::string& source, int line) override;
  bool doOnAutoResize(const Ref<ICefBrowser>& browser, PCefSize new_size) override;
  void doOnLoadingProgressChange(const Ref<ICefBrowser>& browser, double progress) override;
  void doOnCursorChange(const Ref<ICefBrowser>& browser, TCefCursorHandle cursor, TCefCursorType cursorType,
                        PCefCursorInfo customCursorInfo, bool& aResult) override;
  void doOnMediaAccessChange(const Ref<ICefBrowser>& browser, bool has_video_access,
                             bool has_audio_access) override;
  bool doOnCanDownload(const Ref<ICefBrowser>& browser, const std::string& url,
                       const std::string& request_method) override;
  void doOnBeforeDownload(const Ref<ICefBrowser>& browser, const Ref<ICefDownloadItem>& downloadItem,
                          const std::string& suggestedName,
                          const Ref<ICefBeforeDownloadCallback>& callback) override;
  void doOnDownloadUpdated(const Ref<ICefBrowser>& browser, const Ref<ICefDownloadItem>& downloadItem,
                           const Ref<ICefDownloadItemCallback>& callback) override;
  bool doOnBeforeUnloadDialog(const Ref<ICefBrowser>& browser, const std::string& messageText, bool isReload,
                              const Ref<ICefJsDialogCallback>& callback) override;
  void doOnResetDialogState(const Ref<ICefBrowser>& browser) override;
  void doOnDialogClosed(const Ref<ICefBrowser>& browser) override;
  bool doOnBeforePopup(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                       const std::string& targetUrl, const std::string& targetFrameName,
                       TCefWindowOpenDisposition targetDisposition, bool userGesture,
                       const TCefPopupFeatures& popupFeatures, TCefWindowInfo& windowInfo,
                       Ref<ICefClient>& client, TCefBrowserSettings& settings,
                       Ref<ICefDictionaryValue>& extra_info, bool& noJavascriptAccess) override;
  bool doOnOpenUrlFromTab(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                          const std::string& targetUrl, TCefWindowOpenDisposition targetDisposition,
                          bool userGesture) override;
  bool doOnQuotaRequest(const Ref<ICefBrowser>& browser, const std::string& originUrl, std::int64_t newSize,
                        const Ref<ICefCallback>& callback) override;
  bool doOnCertificateError(const Ref<ICefBrowser>& browser, int certError, const std::string& requestUrl,
                            const Ref<ICefSslInfo>& sslInfo, const Ref<ICefCallback>& callback) override;
  bool doOnSelectClientCertificate(const Ref<ICefBrowser>& browser, bool isProxy, const std::string& host,
                                   int port, std::size_t certificatesCount,
                                   const TCefX509CertificateArray& certificates,
                                   const Ref<ICefSelectClientCertificateCallback>& callback) override;
  void doOnRenderProcessTerminated(const Ref<ICefBrowser>& browser, TCefTerminationStatus status) override;
  void doOnDocumentAvailableInMainFrame(const Ref<ICefBrowser>& browser) override;
  void doOnGetResourceHandler(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                              const Ref<ICefRequest>& request,
                              Ref<ICefResourceHandler>& aResourceHandler) override;
  void doOnResourceRedirect(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                            const Ref<ICefRequest>& request, const Ref<ICefResponse>& response,
                            std::string& newUrl) override;
  bool doOnResourceResponse(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                            const Ref<ICefRequest>& request, const Ref<ICefResponse>& response) override;
  void doOnGetResourceResponseFilter(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                     const Ref<ICefRequest>& request, const Ref<ICefResponse>& response,
                                     Ref<ICefResponseFilter>& aResponseFilter) override;
  void doOnResourceLoadComplete(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                const Ref<ICefRequest>& request, const Ref<ICefResponse>& response,
                                TCefUrlRequestStatus status, std::int64_t receivedContentLength) override;
  void doOnProtocolExecution(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                             const Ref<ICefRequest>& request, bool& allowOsExecution) override;
  bool doCanSendCookie(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                       const Ref<ICefRequest>& request, PCefCookie cookie) override;
  bool doCanSaveCookie(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                       const Ref<ICefRequest>& request, const Ref<ICefResponse>& response,
                       PCefCookie cookie) override;
  bool doOnFileDialog(const Ref<ICefBrowser>& browser, std::uint32_t mode, const std::string& title,
                      const std::string& defaultFilePath, TStrings* acceptFilters,
                      const Ref<ICefFileDialogCallback>& callback) override;
  void doOnGetAccessibilityHandler(Ref<ICefAccessibilityHandler>& aAccessibilityHandler) override;
  bool doOnGetRootScreenRect(const Ref<ICefBrowser>& browser, TCefRect& rect) override;
  void doOnGetViewRect(const Ref<ICefBrowser>& browser, TCefRect& rect) override;
  bool doOnGetScreenPoint(const Ref<ICefBrowser>& browser, int viewX, int viewY, int& screenX,
                          int& screenY) override;
  bool doOnGetScreenInfo(const Ref<ICefBrowser>& browser, TCefScreenInfo& screenInfo) override;
  void doOnPopupShow(const Ref<ICefBrowser>& browser, bool show) override;
  void doOnPopupSize(const Ref<ICefBrowser>& browser, PCefRect rect) override;
  void doOnPaint(const Ref<ICefBrowser>& browser, TCefPaintElementType type_, std::size_t dirtyRectsCount,
                 PCefRectArray dirtyRects, const void* buffer, int width, int height) override;
  void doOnAcceleratedPaint(const Ref<ICefBrowser>& browser, TCefPaintElementType type_,
                            std::size_t dirtyRectsCount, PCefRectArray dirtyRects,
                            void* shared_handle) override;
  void doGetTouchHandleSize(const Ref<ICefBrowser>& browser, TCefHorizontalAlignment orientation,
                            TCefSize& size) override;
  void doOnTouchHandleStateChanged(const Ref<ICefBrowser>& browser,
                                   const TCefTouchHandleState& state) override;
  // Called on the engine's UI thread, where the system's drag loop must not run. The drag is
  // therefore passed on with CEF_STARTDRAGGING, and DelayedDragging carries it out on the GUI
  // thread.
  bool doOnStartDragging(const Ref<ICefBrowser>& browser, const Ref<ICefDragData>& dragData,
                         std::uint32_t allowedOps, int x, int y) override;
  // Records the operation in FDragOperations, from where AnswerDropEffect can read it on the GUI
  // thread.
  void doOnUpdateDragCursor(const Ref<ICefBrowser>& browser, std::uint32_t operation) override;
  void doOnScrollOffsetChanged(const Ref<ICefBrowser>& browser, double x, double y) override;
  void doOnIMECompositionRangeChanged(const Ref<ICefBrowser>& browser, PCefRange selected_range,
                                      std::size_t character_boundsCount, PCefRect character_bounds) override;
  void doOnTextSelectionChanged(const Ref<ICefBrowser>& browser, const std::string& selected_text,
                                PCefRange selected_range) override;
  void doOnVirtualKeyboardRequested(const Ref<ICefBrowser>& browser, TCefTextInpuMode input_mode) override;
  bool doOnDragEnter(const Ref<ICefBrowser>& browser, const Ref<ICefDragData>& dragData,
                     std::uint32_t mask) override;
  void doOnDraggableRegionsChanged(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                   std::size_t regionsCount, PCefDraggableRegionArray regions) override;
  void doOnFindResult(const Ref<ICefBrowser>& browser, int identifier, int count, PCefRect selectionRect,
                      int activeMatchOrdinal, bool finalUpdate) override;
  void doOnRequestContextInitialized(const Ref<ICefRequestContext>& request_context) override;
  void doGetResourceRequestHandler_ReqCtxHdlr(
      const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame, const Ref<ICefRequest>& request,
      bool is_navigation, bool is_download, const std::string& request_initiator,
      bool& disable_default_handling, Ref<ICefResourceRequestHandler>& aResourceRequestHandler) override;
  void doOnSinks(const TCefMediaSinkArray& sinks) override;
  void doOnRoutes(const TCefMediaRouteArray& routes) override;
  void doOnRouteStateChanged(const Ref<ICefMediaRoute>& route, TCefMediaRouteConnectionState state) override;
  void doOnRouteMessageReceived(const Ref<ICefMediaRoute>& route, const std::string& message_) override;
  bool doOnGetAudioParameters(const Ref<ICefBrowser>& browser, TCefAudioParameters& params) override;
  void doOnAudioStreamStarted(const Ref<ICefBrowser>& browser, const TCefAudioParameters& params,
                              int channels) override;
  void doOnAudioStreamPacket(const Ref<ICefBrowser>& browser, PPSingle data, int frames,
                             std::int64_t pts) override;
  void doOnAudioStreamStopped(const Ref<ICefBrowser>& browser) override;
  void doOnAudioStreamError(const Ref<ICefBrowser>& browser, const std::string& message) override;
  void doOnDevToolsAgentAttached(const Ref<ICefBrowser>& browser) override;
  void doOnDevToolsAgentDetached(const Ref<ICefBrowser>& browser) override;
  void doOnExtensionLoadFailed(int result) override;
  void doOnExtensionLoaded(const Ref<ICefExtension>& extension) override;
  void doOnExtensionUnloaded(const Ref<ICefExtension>& extension) override;
  bool doOnExtensionBeforeBackgroundBrowser(const Ref<ICefExtension>& extension, const std::string& url,
                                            Ref<ICefClient>& client, TCefBrowserSettings& settings) override;
  bool doOnExtensionBeforeBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                                  const Ref<ICefBrowser>& active_browser, int index, const std::string& url,
                                  bool active, TCefWindowInfo& windowInfo, Ref<ICefClient>& client,
                                  TCefBrowserSettings& settings) override;
  void doOnExtensionGetActiveBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                                     bool include_incognito, Ref<ICefBrowser>& aRsltBrowser) override;
  bool doOnExtensionCanAccessBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                                     bool include_incognito, const Ref<ICefBrowser>& target_browser) override;
  bool doOnExtensionGetExtensionResource(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                                         const std::string& file_,
                                         const Ref<ICefGetExtensionResourceCallback>& callback) override;
  void doOnPrintStart(const Ref<ICefBrowser>& browser) override;
  void doOnPrintSettings(const Ref<ICefBrowser>& browser, const Ref<ICefPrintSettings>& settings,
                         bool getDefaults) override;
  bool doOnPrintDialog(const Ref<ICefBrowser>& browser, bool hasSelection,
                       const Ref<ICefPrintDialogCallback>& callback) override;
  bool doOnPrintJob(const Ref<ICefBrowser>& browser, const std::string& documentName,
                    const std::string& PDFFilePath, const Ref<ICefPrintJobCallback>& callback) override;
  void doOnPrintReset(const Ref<ICefBrowser>& browser) override;
  TCefSize doOnGetPDFPaperSize(const Ref<ICefBrowser>& browser, int deviceUnitsPerInch) override;
  void doOnFrameCreated(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame) override;
  void doOnFrameAttached(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                         bool reattached) override;
  void doOnFrameDetached(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame) override;
  void doOnMainFrameChanged(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& old_frame,
                            const Ref<ICefFrame>& new_frame) override;
  bool doOnChromeCommand(const Ref<ICefBrowser>& browser, int command_id,
                         TCefWindowOpenDisposition disposition) override;
  bool doOnRequestMediaAccessPermission(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                        const std::string& requesting_origin,
                                        std::uint32_t requested_permissions,
                                        const Ref<ICefMediaAccessCallback>& callback) override;
  bool doOnShowPermissionPrompt(const Ref<ICefBrowser>& browser, std::uint64_t prompt_id,
                                const std::string& requesting_origin, std::uint32_t requested_permissions,
                                const Ref<ICefPermissionPromptCallback>& callback) override;
  void doOnDismissPermissionPrompt(const Ref<ICefBrowser>& browser, std::uint64_t prompt_id,
                                   TCefPermissionRequestResult result) override;
  void doCookiesDeleted(int numDeleted) override;
  void doPdfPrintFinished(bool aResultOK) override;
  void doTextResultAvailable(const std::string& aText) override;
  void doResolvedHostAvailable(int result, TStrings* resolvedIps) override;
  bool doNavigationVisitorResultAvailable(const Ref<ICefNavigationEntry>& entry, bool current, int index,
                                          int total) override;
  void doDownloadImageFinished(const std::string& imageUrl, int httpStatusCode,
                               const Ref<ICefImage>& image) override;
  void doOnCookiesStoreFlushed() override;
  void doCertificateExceptionsCleared() override;
  void doHttpAuthCredentialsCleared() override;
  void doAllConnectionsClosed() override;
  void doOnExecuteTaskOnCefThread(std::uint32_t aTaskID) override;
  bool doOnCookiesVisited(const std::string& name_, const std::string& value, const std::string& domain,
                          const std::string& path, bool secure, bool httponly, bool hasExpires,
                          TDateTime creation, TDateTime lastAccess, TDateTime expires, int count, int total,
                          int aID, TCefCookieSameSite same_site, int priority, bool& aDeleteCookie) override;
  void doOnCookieVisitorDestroyed(int aID) override;
  void doOnCookieSet(bool aSuccess, int aID) override;
  void doMediaRouteCreateFinished(int result, const std::string& error,
                                  const Ref<ICefMediaRoute>& route) override;
  void doOnMediaSinkDeviceInfo(const std::string& ip_address, int port,
                               const std::string& model_name) override;
  // The point at which the component first learns the engine's browser: entering it in the list,
  // registering the observers and finding the engine's windows all depend on it and cannot happen
  // sooner.
  void doOnAfterCreated(const Ref<ICefBrowser>& browser) override;
  // The counterpart of doOnAfterCreated: the browser leaves the list here. Handlers and observers
  // are shared by the component's browsers, so they have to stay until the last one has gone.
  void doOnBeforeClose(const Ref<ICefBrowser>& browser) override;
  bool doOnClose(const Ref<ICefBrowser>& browser) override;
  bool doOnJsdialog(const Ref<ICefBrowser>& browser, const std::string& originUrl,
                    TCefJsDialogType dialogType, const std::string& messageText,
                    const std::string& defaultPromptText, const Ref<ICefJsDialogCallback>& callback,
                    bool& suppressMessage) override;
  bool doOnBeforeBrowse(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                        const Ref<ICefRequest>& request, bool user_gesture, bool isRedirect) override;
  void doGetResourceRequestHandler_ReqHdlr(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                           const Ref<ICefRequest>& request, bool is_navigation,
                                           bool is_download, const std::string& request_initiator,
                                           bool& disable_default_handling,
                                           Ref<ICefResourceRequestHandler>& aResourceRequestHandler) override;
  bool doOnGetAuthCredentials(const Ref<ICefBrowser>& browser, const std::string& originUrl, bool isProxy,
                              const std::string& host, int port, const std::string& realm,
                              const std::string& scheme, const Ref<ICefAuthCallback>& callback) override;
  void doOnRenderViewReady(const Ref<ICefBrowser>& browser) override;
  TCefReturnValue doOnBeforeResourceLoad(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                                         const Ref<ICefRequest>& request,
                                         const Ref<ICefCallback>& callback) override;
  // Receives raw bytes and serves both OnDevToolsRawMessage and OnDevToolsMessage, the latter
  // after parsing. True tells the engine that the message was handled, so that the method-result
  // and event callbacks are not made for it.
  bool doOnDevToolsMessage(const Ref<ICefBrowser>& browser, const void* message_,
                           std::size_t message_size) override;
  void doOnDevToolsMethodResult(const Ref<ICefBrowser>& browser, int message_id, bool success,
                                const void* result, std::size_t result_size) override;
  void doOnDevToolsEvent(const Ref<ICefBrowser>& browser, const std::string& method, const void* params,
                         std::size_t params_size) override;
  // The do methods from here on are the second half of calls made by the program: a posted task
  // comes back through them on the engine's UI thread, where preferences and zoom may be changed.
  // Call the public methods from the program, not these.
  void doUpdatePreferences(const Ref<ICefBrowser>& aBrowser) override;
  void doUpdateOwnPreferences() override;
  // Takes no argument, so the file name has to wait in FPrefsFileName between the request and this
  // call.
  bool doSavePreferences() override;
  // One method for both directions: true moves a step up, false a step down.
  void doUpdateZoomStep(bool aInc) override;
  void doUpdateZoomPct(bool aInc) override;
  void doReadZoom() override;
  void doSetZoomLevel(double aValue) override;
  void doSetZoomPct(double aValue) override;
  void doSetZoomStep(std::uint8_t aValue) override;
  void doBrowserNavigation(TCefBrowserNavigation aTask) override;
  void doSetAudioMuted(bool aValue) override;
  void doToggleAudioMuted() override;

  // The MustCreate methods tell the client handler which sub-handlers to make. A sub-handler that
  // is not made costs no callbacks, but events assigned after that point would have nobody to
  // raise them.
  bool MustCreateAudioHandler() override;
  bool MustCreateCommandHandler() override;
  bool MustCreateLoadHandler() override;
  bool MustCreateFocusHandler() override;
  bool MustCreateContextMenuHandler() override;
  bool MustCreateDialogHandler() override;
  bool MustCreateKeyboardHandler() override;
  bool MustCreateDisplayHandler() override;
  bool MustCreateDownloadHandler() override;
  bool MustCreateJsDialogHandler() override;
  // Needed even when no event is assigned: the component learns through this handler that a
  // browser was created or is closing, and the browser list depends on both.
  bool MustCreateLifeSpanHandler() override {
    return true;
  }
  // Follows the browser's kind rather than the assigned events: the engine paints a windowless
  // browser through this handler, while a windowed one draws itself.
  bool MustCreateRenderHandler() override {
    return FIsOSR;
  }
  // Made unconditionally, so navigation, authentication and resource callbacks reach the component
  // whether or not their events are assigned.
  bool MustCreateRequestHandler() override {
    return true;
  }
  bool MustCreateDragHandler() override;
  bool MustCreateFindHandler() override;
  bool MustCreateResourceRequestHandler() override;
  bool MustCreateCookieAccessFilter() override;
  bool MustCreateMediaObserver() override;
  bool MustCreatePrintHandler() override;
  bool MustCreateFrameHandler() override;
  bool MustCreatePermissionHandler() override;
  virtual bool MustCreateDevToolsMessageObserver();
  virtual bool MustCreateExtensionHandler();

  // A counted object, so a task or handler holding it can keep it longer than the component lives.
  // Code that goes through it has to allow for a component that is already gone.
  Ref<TChromiumEventsHandle> EventsHandle() override;

 protected:
  virtual void CreateResourceRequestHandler();
  // The media observer, when a media event is assigned; registered with the media router once the
  // browser exists, and let go with the last browser.
  virtual void CreateMediaObserver();
  // The DevTools message observer, when a DevTools event is assigned; registered with the browser host
  // once the browser exists, and let go with the last browser.
  virtual void CreateDevToolsMsgObserver();
  // The extension handler, when an extension event is assigned; handed to the engine by LoadExtension.
  virtual void CreateExtensionHandler();
  virtual void CreateRequestContextHandler();
  virtual void CreateOptionsClasses();
  virtual void CreateSyncObjects();
  virtual void CreateBrowserInfoList();
  // The common part of both CreateBrowser forms. What differs, asking the engine for a window or a
  // view, is passed as aCreate, which gets the request context and answers whether the engine
  // accepted.
  bool CreateBrowserWith(bool aIsOSR, const Ref<ICefRequestContext>& aContext,
                         const std::function<bool(const Ref<ICefRequestContext>&)>& aCreate);
  // For a creation that the engine turned down. No browser exists then and no OnBeforeClose will
  // come, so what was prepared for it has to be let go here.
  void DropRefusedCreation();
  virtual void CreateWindowWithWndProc();
  // Runs on the GUI thread. CEF_PREFERENCES_SAVED leads to PrefsAvailableMsg and CEF_STARTDRAGGING
  // to DelayedDragging.
  virtual void WndProc(unsigned aMsg, std::uintptr_t aWParam, std::intptr_t aLParam);
  void PrefsAvailableMsg(bool aResultOK);
  void DestroyAllHandlersAndObservers();
  // Finds the engine's windows of the selected browser and hooks those whose
  // event is assigned; RestoreOldCompWndProc takes every hook off.
  void LocateEngineWindows(const Ref<ICefBrowser>& aBrowser);
  // Has to run before the engine's windows go away or another browser's windows are hooked, or
  // events of the wrong window would reach the handlers.
  void RestoreOldCompWndProc();
  static QWidget* WidgetOfHandle(TCefWindowHandle aHandle);
  void DestroyClientHandler();
  void DestroyResourceRequestHandler();
  void DestroyDevToolsMsgObserver();
  void DestroyMediaObserver();
  void DestroyExtensionHandler();
  // Every observer and handler made for a browser creation.
  void CreateHandlersAndObservers();
  void DestroyAllBrowsers();

  // The frame an operation acts on, or nil when it does not exist or is not
  // valid (and always nil while not Initialized).
  Ref<ICefFrame> FrameByName(const std::string& aFrameName) const;
  Ref<ICefFrame> FrameByIdentifier(std::int64_t aFrameIdentifier) const;
  Ref<ICefFrame> EditFrame() const;
  Ref<ICefBrowserHost> Host() const;
  // Tests both that the reference is set and that the frame is still valid, since a frame object
  // can be referenced longer than its frame exists in the page.
  static bool UsableFrame(const Ref<ICefFrame>& aFrame);

 private:
  void PostBrowserTask(const Ref<ICefTask>& aTask);
  // Takes the same work twice: as a function for a direct call when the caller is already on the
  // right thread, and as a task to post when it is not.
  bool RunOrPostZoomTask(const std::function<void()>& aWorker, const Ref<ICefTask>& aTask);
  void ApplyCustomHeader(const Ref<ICefRequest>& aRequest);
  void RaiseZoomPct(double aPct);
  double HostZoomPct() const;
  // The Host methods do the work on the engine's UI thread. The kept step has to follow a change
  // of level or percentage, which is the purpose of SetStepForHostPct: 125 gives step 8, 120 gives
  // ZOOM_STEP_UNK.
  void UpdateHostZoomLevel(double aValue);
  void UpdateHostZoomPct(double aValue);
  void SetStepForHostPct();
  void WritePreferences(const Ref<ICefBrowser>& aBrowser);
  std::string AcceptLanguagesToSend() const;
  // aErrorPrefix begins the message written when the engine refuses the value, so that the log
  // shows which kind of preference failed.
  bool SetContextPreference(const Ref<ICefBrowser>& aBrowser, const std::string& aName,
                            const Ref<ICefValue>& aValue, const char* aErrorPrefix);
  void ExecuteDevToolsMethodWithParams(const std::string& aMethod, const Ref<ICefDictionaryValue>& aParams);
  // The drop target's notifications (GUI thread, inside the system's drag loop): passed on to the page,
  // each answering the drop effect of the operation the page last reported.
  void DragDropManager_OnDragEnter(const Ref<ICefDragData>& aDragData, int aKeyState, TPointL aPt,
                                   std::uint32_t& aEffect);
  // aEffect works both ways: it comes in with the effects the drag source allows and goes out with
  // the one the page chose. It has to be read before it is overwritten.
  void DragDropManager_OnDragOver(int aKeyState, TPointL aPt, std::uint32_t& aEffect);
  void DragDropManager_OnDragLeave();
  void DragDropManager_OnDrop(int aKeyState, TPointL aPt, std::uint32_t& aEffect);
  // The page's mouse event and allowed operations of a system drag at screen point aPt.
  void DropTargetEvent(int aKeyState, TPointL aPt, std::uint32_t aEffect, TCefMouseEvent& aEvent,
                       std::uint32_t& aAllowedOps) const;
  // Reads FDragOperations, which the page updates on another thread. The answer can therefore be
  // one report behind the mouse, and the next drag-over brings it up to date.
  void AnswerDropEffect(std::uint32_t& aEffect) const;
  // Without the application object nothing; else the page's event of the system's drag to aSend, and
  // the system answered.
  void ToPage(int aKeyState, TPointL aPt, std::uint32_t& aEffect,
              const std::function<void(const TCefMouseEvent*, std::uint32_t)>& aSend);
  // The drag the page started, run on the GUI thread (the start-dragging message).
  void DelayedDragging();
  QWidget* DropTargetWidget() const;

  std::unique_ptr<QObject> FCompHandle;
  Ref<ICefClient> FHandler;
  // Declared before the list, so it is destroyed after it: members go in reverse order. Recursive,
  // so a method that holds it may call another that locks it again on the same thread.
  std::unique_ptr<std::recursive_mutex> FBrowsersCS;
  std::unique_ptr<TBrowserInfoList> FBrowsers;
  // The identifier that Browser() and the operations go by. It starts at 0, before a browser is
  // selected.
  int FBrowserId = 0;
  bool FMultiBrowserMode = false;
  Ref<ICefRequestContextHandler> FReqContextHandler;
  Ref<ICefResourceRequestHandler> FResourceRequestHandler;
  Ref<ICefDevToolsMessageObserver> FDevToolsMsgObserver;
  Ref<ICefRegistration> FDevToolsMsgObserverReg;
  Ref<ICefMediaObserver> FMediaObserver;
  Ref<ICefRegistration> FMediaObserverReg;
  Ref<ICefExtensionHandler> FExtensionHandler;
  Ref<TChromiumEventsHandle> FEventsHandle;
  std::string FDefaultUrl = "about:blank";
  std::unique_ptr<TChromiumOptions> FOptions;
  std::unique_ptr<TChromiumFontOptions> FFontOptions;
  std::unique_ptr<TPDFPrintOptions> FPDFPrintOptions;
  std::string FDefaultEncoding;
  int FProxyType = 2;
  TCefProxyScheme FProxyScheme = psHTTP;
  std::string FProxyServer;
  int FProxyPort = 80;
  std::string FProxyUsername;
  std::string FProxyPassword;
  std::string FProxyScriptURL;
  std::string FProxyByPassList;
  int FMaxConnectionsPerProxy = 32;
  // Raised by the preference setters when a value really changes. It starts as false because the
  // fields already hold their defaults.
  bool FUpdatePreferences = false;
  std::string FCustomHeaderName;
  std::string FCustomHeaderValue;
  bool FAddCustomHeader = false;
  bool FDoNotTrack = true;
  bool FSendReferrer = true;
  bool FHyperlinkAuditing = true;
  bool FAllowOutdatedPlugins = false;
  bool FAlwaysAuthorizePlugins = false;
  bool FAlwaysOpenPDFExternally = false;
  bool FSpellChecking = true;
  std::string FSpellCheckerDicts;
  std::uint8_t FZoomStep = ZOOM_STEP_DEF;
  // Protects FZoomStep, which is changed on the engine's UI thread and read by the program.
  // Recursive for the same reason as FBrowsersCS.
  std::unique_ptr<std::recursive_mutex> FZoomStepCS;
  std::string FPrefsFileName;
  bool FIsOSR = false;
  bool FSafeSearch = false;
  bool FOffline = false;
  int FYouTubeRestrict = 0;
  bool FPrintingEnabled = true;
  // Value-initialised, so fields that nobody fills in are zero or null rather than leftovers. This
  // holds for the four records here.
  TCefWindowInfo FWindowInfo{};
  TCefBrowserSettings FBrowserSettings{};
  TCefWindowInfo FDevWindowInfo{};
  TCefBrowserSettings FDevBrowserSettings{};
  // A record keeps the address of the characters, so after the text is assigned again the record
  // has to be pointed at it anew.
  std::u16string FWindowName;  // the window records point at these
  std::u16string FDevWindowName;
  // Adding an element can move the strings, and a short string moves its characters with it. Take
  // the pointers for the settings record after the last text is added, and keep the vector
  // unchanged while the record is in use.
  std::vector<std::u16string> FSettingsTexts;  // the settings record points at these
  TCefWebRTCHandlingPolicy FWebRTCIPHandlingPolicy = hpDefault;
  TCefState FWebRTCMultipleRoutes = STATE_DEFAULT;
  TCefState FWebRTCNonproxiedUDP = STATE_DEFAULT;
  std::string FAcceptLanguageList;
  TCefCookiePref FAcceptCookies = cpAllow;
  bool FBlock3rdPartyCookies = false;
  std::uint32_t FDefaultWindowInfoExStyle = 0;
  bool FQuicAllowed = true;
  bool FJavascriptEnabled = true;
  bool FLoadImagesAutomatically = true;
  TCefWindowHandle FBrowserCompHWND = 0;
  TCefWindowHandle FWidgetCompHWND = 0;
  TCefWindowHandle FRenderCompHWND = 0;
  // Destroying a filter object also removes it from the window it watches, as Qt does for event
  // filters, so clearing these pointers is enough to unhook.
  std::unique_ptr<QObject> FBrowserCompStub;  // event filters on the engine's windows
  std::unique_ptr<QObject> FWidgetCompStub;
  // Written on the engine's UI thread (the page's cursor reports), read on the GUI thread.
  std::atomic<std::uint32_t> FDragOperations{0};
  // Its existence is what blocks a second set-up, so it is not cleared by ShutdownDragAndDrop.
  std::unique_ptr<TCEFDragAndDropMgr> FDragDropManager;
  TCefWindowHandle FDropTargetWnd = 0;
  QPointer<QWidget> FDropTargetWidget;  // the same window, cleared when it goes
  std::atomic<bool> FDragAndDropInitialized{false};  // read on the engine's UI thread too
};

// The component with the parts that need widgets: creation inside a host
// widget and the helpers that move and size the form that owns it.
class TChromium : public TChromiumCore {
 public:
  // The owner can be nil; the component then has no owner to free it, and GetParentForm can find a
  // form just through SetParentForm.
  explicit TChromium(TComponent* AOwner = nullptr);

  // Gives the base class the window of GetParentForm, which the base, knowing no widgets, cannot
  // find for itself.
  TCefWindowHandle GetParentFormHandle() const override;
  // With a host widget, a browser inside it; without one, a windowless one.
  virtual bool CreateBrowser(QWidget* aBrowserParent, const std::string& aWindowName = "",
                             const Ref<ICefRequestContext>& aContext = nullptr,
                             const Ref<ICefDictionaryValue>& aExtraInfo = nullptr);
  using TChromiumCore::CreateBrowser;
  virtual void InitializeDevToolsWindowInfo(QWidget* aDevTools);
  // Hides the base method that takes a window record, and that one is not brought back with a
  // using declaration as CreateBrowser and CloseDevTools are. To pass a record, call
  // TChromiumCore::ShowDevTools by its full name.
  void ShowDevTools(TCefPoint aInspectElementAt, QWidget* aDevTools = nullptr);
  void CloseDevTools(QWidget* aDevTools);
  using TChromiumCore::CloseDevTools;
  // Drag and drop over aDropTargetCtrl's window; nothing without a control.
  void InitializeDragAndDrop(QWidget* aDropTargetCtrl);
  using TChromiumCore::InitializeDragAndDrop;

  // The form the component belongs to: the first owner that is a widget's
  // window, else the form set with SetParentForm.
  QWidget* GetParentForm() const;
  // The second choice after the owners, so it has no effect when an owner already leads to a form.
  // The form is not owned here.
  void SetParentForm(QWidget* aForm);
  // These helpers move a widget and therefore have to run on the GUI thread. Engine events arrive
  // on other threads, so pass the request over before calling them from a handler.
  void MoveFormTo(int x, int y);
  void MoveFormBy(int dx, int dy);
  void SetFormLeftTo(int x);
  void SetFormTopTo(int y);
  // The argument is a width here, and a height in the next method, despite the names x and y.
  void ResizeFormWidthTo(int x);
  void ResizeFormHeightTo(int y);
  // A copy of the browser's view; false for a windowless browser or without one.
  bool TakeSnapshot(QPixmap* aBitmap) const;
  // The view as a Windows bitmap file (32 bits, bottom-up) from the stream's
  // start; false without a windowed browser or a stream.
  bool SaveAsBitmapStream(TStream* aStream) const;

 private:
  // Nil for a windowless browser, which has no view; the snapshot methods depend on that to answer
  // false.
  QWidget* BrowserWidget() const;
  // Becomes null by itself when the form is destroyed, so a form that closes before the component
  // leaves no dangling pointer.
  QPointer<QWidget> FParentForm;
};

}  // namespace tmx
