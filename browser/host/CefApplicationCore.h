// The engine host's application object: the one object per process that
// loads the engine library, runs the engine's sub-processes or initialises
// the engine in the browser process, and holds the process-wide engine
// options, the application-level events and the rules that decide which
// application-level handlers exist.
//
// The engine options are split in two groups: those of the engine's settings
// record (InitializeSettings) and those that become switches of the browser
// process's command line (AddCustomCommandLineSwitches,
// CefApplicationSwitches.cpp). The cache clean-up and the counting of the
// engine's sub-processes live in CefApplicationCache.cpp.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/bindings/CefInterfaces.h"
#include "browser/host/CefEntryPoints.h"
#include "browser/host/CefProperty.h"
#include "platform/engine/capi/EngineTypes.h"

namespace tmx {

enum TCefAplicationStatus {
  asLoading = 0,
  asLoaded = 1,
  asInitialized = 2,
  asShuttingDown = 3,
  asUnloaded = 4,
  asErrorMissingFiles = 5,
  asErrorDLLVersion = 6,
  asErrorLoadingLibrary = 7,
  asErrorInitializingLibrary = 8,
  asErrorExecutingProcess = 9
};

enum TCefProcessType {
  ptBrowser = 0,
  ptRenderer = 1,
  ptZygote = 2,
  ptGPU = 3,
  ptUtility = 4,
  ptBroker = 5,
  ptCrashpad = 6,
  ptOther = 7
};

// File name of the engine library.
inline constexpr const char* LIBCEF_DLL = "libcef.so";

// Texts of the library-loading errors.
inline constexpr const char* kOncePerProcessMessage =
    "GlobalCEFApp can only be initialized once per process.";
inline constexpr const char* kUnsupportedVersionMessage =
    "Unsupported CEF version !\r\n\r\nUse only the CEF binaries specified in the README.md file";

// Texts of the start errors.
inline constexpr const char* kMissingFilesMessage = "CEF binaries missing !";
inline constexpr const char* kMissingFilesListHeader = "The missing files are :";
inline constexpr const char* kWrong64BitMessage =
    "Wrong CEF binaries !\r\n\r\nUse the 64 bit CEF binaries with 64 bits applications only.";
inline constexpr const char* kWrong32BitMessage =
    "Wrong CEF binaries !\r\n\r\nUse the 32 bit CEF binaries with 32 bits applications only.";
inline constexpr const char* kUnknownBinariesMessage =
    "Unknown CEF binaries !\r\n\r\nUse only the CEF binaries specified in the README.md file";

// The supported engine library version.
inline constexpr std::uint16_t CEF_SUPPORTED_VERSION_MAJOR = 106;
inline constexpr std::uint16_t CEF_SUPPORTED_VERSION_MINOR = 1;
inline constexpr std::uint16_t CEF_SUPPORTED_VERSION_RELEASE = 1;
inline constexpr std::uint16_t CEF_SUPPORTED_VERSION_BUILD = 0;

// Size of the engine's settings record.
inline constexpr std::size_t CEF_SETTINGS_SIZE = sizeof(cef_settings_t);

using TCefSettings = cef_settings_t;
using TCefScaleFactor = cef_scale_factor_t;

enum TCefAutoplayPolicy {
  appDefault = 0,
  appDocumentUserActivationRequired = 1,
  appNoUserGestureRequired = 2,
  appUserGestureRequired = 3
};

class TStringList;
class TCefSchemeRegistrarRef;
struct TEngineFiles;
class ICefApp;

// The application-level events (raised on the engine thread that made the
// callback; see the handler-creation rules below).
using TOnRegisterCustomSchemesEvent = std::function<void(TCefSchemeRegistrarRef* aRegistrar)>;
using TOnContextInitializedEvent = std::function<void()>;
using TOnBeforeChildProcessLaunchEvent = std::function<void(const Ref<ICefCommandLine>& aCommandLine)>;
using TOnScheduleMessagePumpWorkEvent = std::function<void(std::int64_t aDelayMs)>;
using TOnGetDefaultClientEvent = std::function<void(Ref<ICefClient>& aClient)>;
using TOnGetLocalizedStringEvent = std::function<void(int aStringId, std::string& aStringVal, bool& aResult)>;
using TOnGetDataResourceEvent =
    std::function<void(int aResourceId, void*& aData, std::size_t& aDataSize, bool& aResult)>;
using TOnGetDataResourceForScaleEvent = std::function<void(
    int aResourceId, TCefScaleFactor aScaleFactor, void*& aData, std::size_t& aDataSize, bool& aResult)>;
using TOnWebKitInitializedEvent = std::function<void()>;
using TOnBrowserCreatedEvent =
    std::function<void(const Ref<ICefBrowser>& aBrowser, const Ref<ICefDictionaryValue>& aExtraInfo)>;
using TOnBrowserDestroyedEvent = std::function<void(const Ref<ICefBrowser>& aBrowser)>;
using TOnContextCreatedEvent = std::function<void(
    const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, const Ref<ICefv8Context>& aContext)>;
using TOnContextReleasedEvent = TOnContextCreatedEvent;
using TOnUncaughtExceptionEvent = std::function<void(
    const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, const Ref<ICefv8Context>& aContext,
    const Ref<ICefV8Exception>& aException, const Ref<ICefV8StackTrace>& aStackTrace)>;
using TOnFocusedNodeChangedEvent = std::function<void(
    const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, const Ref<ICefDomNode>& aNode)>;
using TOnProcessMessageReceivedEvent = std::function<void(
    const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, TCefProcessId aSourceProcess,
    const Ref<ICefProcessMessage>& aMessage, bool& aHandled)>;
using TOnRenderLoadingStateChange = std::function<void(const Ref<ICefBrowser>& aBrowser, bool aIsLoading,
                                                       bool aCanGoBack, bool aCanGoForward)>;
using TOnRenderLoadStart = std::function<void(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                              std::uint32_t aTransitionType)>;
using TOnRenderLoadEnd =
    std::function<void(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, int aHttpStatusCode)>;
using TOnRenderLoadError =
    std::function<void(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, int aErrorCode,
                       const std::string& aErrorText, const std::string& aFailedUrl)>;

class TCefApplicationCore {
 public:
  TCefApplicationCore();
  virtual ~TCefApplicationCore();

  TCefApplicationCore(const TCefApplicationCore&) = delete;
  TCefApplicationCore& operator=(const TCefApplicationCore&) = delete;

  // --- Start and end of the engine.

  // The entry of every process: true only in a browser process whose engine
  // is initialised; false in a sub-process after the engine has run it (the
  // caller then ends the process with ProcessExitCode) and after a failed
  // start.
  bool StartMainProcess();
  // Entry of a separate sub-process executable: true when the engine ran it.
  bool StartSubProcess();
  // The engine's execute-process call with the handler; -1 when it was not
  // made, and in the browser process.
  int ExecuteProcess(const Ref<ICefApp>& aApp);
  // Cache clean-up, settings record and the engine's initialise call.
  bool InitializeLibrary(const Ref<ICefApp>& aApp);
  // The engine's shut-down call, once, after a successful initialisation.
  // `aWhileWaiting` (when set) is called on this thread, every few
  // milliseconds, while the engine waits there for the browser's processes
  // to end, where the engine library allows it (ours, on its Chromium back
  // end): the program keeps its windows painted meanwhile. It must not call
  // the engine; an exception of it is reported and goes no further. Where
  // the engine library allows it (ours), the call waits for those processes
  // no longer than `aLimiteMs` (negative: the engine's own bounds).
  void ShutDown(const std::function<void()>& aWhileWaiting = {}, int aLimiteMs = -1);
  void DoMessageLoopWork();
  void RunMessageLoop();
  void QuitMessageLoop();
  void SetOsmodalLoop(bool aOsModalLoop);
  // The exit code the engine gave the sub-process it ran; -1 when none ran.
  int ProcessExitCode() const { return FProcessExitCode; }

  // Loads the engine library and resolves every entry point, at most once
  // per process (per application object).
  virtual bool LoadCEFlibrary();
  // Called in a sub-process before the engine runs it.
  virtual void BeforeInitSubProcess() {}
  virtual bool CheckCEFResources();
  // What the engine library's back end reads beside it (asked of the library).
  TEngineFiles EngineFiles();
  virtual bool CheckCEFDLL();
  // Reports a start error: debugger output and engine log; raises an
  // Exception with the text when MissingBinariesException is on.
  virtual void ShowErrorMessageDlg(const std::string& aError);
  // Applies the switch table and then the custom switches to the two lists
  // (names and values in parallel).
  virtual void AddCustomCommandLineSwitches(TStringList& aKeys, TStringList& aValues);
  virtual void UpdateDeviceScaleFactor();

  // --- Settings record and command line (CefApplicationSwitches.cpp).

  // Fills the record from the options; its texts are views of texts the
  // object keeps until the next call.
  void InitializeSettings(TCefSettings& aSettings);
  void AddCustomCommandLine(const std::string& aCommandLine, const std::string& aValue = "");
  // The merge of the options into the browser process's command line; the
  // engine's own switches keep their order and its positional arguments stay.
  void Internal_OnBeforeCommandLineProcessing(const std::string& aProcessType,
                                              const Ref<ICefCommandLine>& aCommandLine);
  const TCefSettings& Settings() const { return FAppSettings; }

  // --- Cache and sub-processes (CefApplicationCache.cpp).

  void RenameAndDeleteDir(const std::string& aDirectory, bool aKeepCookies = false);
  void DeleteCacheContents(const std::string& aDirectory);
  void DeleteCookiesDB(const std::string& aDirectory);
  void MoveCookiesDB(const std::string& aSrcDirectory, const std::string& aDstDirectory);
  // Direct child processes that run this executable (or the sub-process
  // executable), and the resident memory of this process and those children.
  int ChildProcessesCount() const;
  std::uint64_t UsedMemory() const;
  std::uint64_t TotalSystemMemory() const;
  std::uint64_t AvailableSystemMemory() const;
  std::uint32_t SystemMemoryLoad() const;

  // --- Application-level events and handler-creation rules.

  virtual bool GetMustCreateResourceBundleHandler() const;
  virtual bool GetMustCreateBrowserProcessHandler() const;
  virtual bool GetMustCreateRenderProcessHandler() const;
  virtual bool GetMustCreateLoadHandler() const;
  bool GlobalContextInitialized() const;

  virtual void Internal_OnContextInitialized();
  void Internal_OnBeforeChildProcessLaunch(const Ref<ICefCommandLine>& aCommandLine);
  void Internal_OnScheduleMessagePumpWork(std::int64_t aDelayMs);
  void Internal_GetDefaultClient(Ref<ICefClient>& aClient);
  bool Internal_GetLocalizedString(int aStringId, std::string& aStringVal);
  bool Internal_GetDataResource(int aResourceId, void*& aData, std::size_t& aDataSize);
  bool Internal_GetDataResourceForScale(int aResourceId, TCefScaleFactor aScaleFactor, void*& aData,
                                        std::size_t& aDataSize);
  void Internal_OnWebKitInitialized();
  void Internal_OnBrowserCreated(const Ref<ICefBrowser>& aBrowser,
                                 const Ref<ICefDictionaryValue>& aExtraInfo);
  void Internal_OnBrowserDestroyed(const Ref<ICefBrowser>& aBrowser);
  void Internal_OnContextCreated(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                 const Ref<ICefv8Context>& aContext);
  void Internal_OnContextReleased(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                  const Ref<ICefv8Context>& aContext);
  void Internal_OnUncaughtException(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                    const Ref<ICefv8Context>& aContext,
                                    const Ref<ICefV8Exception>& aException,
                                    const Ref<ICefV8StackTrace>& aStackTrace);
  void Internal_OnFocusedNodeChanged(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                     const Ref<ICefDomNode>& aNode);
  void Internal_OnProcessMessageReceived(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                         TCefProcessId aSourceProcess,
                                         const Ref<ICefProcessMessage>& aMessage, bool& aHandled);
  void Internal_OnLoadingStateChange(const Ref<ICefBrowser>& aBrowser, bool aIsLoading, bool aCanGoBack,
                                     bool aCanGoForward);
  void Internal_OnLoadStart(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                            std::uint32_t aTransitionType);
  void Internal_OnLoadEnd(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                          int aHttpStatusCode);
  void Internal_OnLoadError(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, int aErrorCode,
                            const std::string& aErrorText, const std::string& aFailedUrl);
  void Internal_OnRegisterCustomSchemes(TCefSchemeRegistrarRef* aRegistrar);

  TOnRegisterCustomSchemesEvent OnRegisterCustomSchemes;
  TOnContextInitializedEvent OnContextInitialized;
  TOnBeforeChildProcessLaunchEvent OnBeforeChildProcessLaunch;
  TOnScheduleMessagePumpWorkEvent OnScheduleMessagePumpWork;
  TOnGetDefaultClientEvent OnGetDefaultClient;
  TOnGetLocalizedStringEvent OnGetLocalizedString;
  TOnGetDataResourceEvent OnGetDataResource;
  TOnGetDataResourceForScaleEvent OnGetDataResourceForScale;
  TOnWebKitInitializedEvent OnWebKitInitialized;
  TOnBrowserCreatedEvent OnBrowserCreated;
  TOnBrowserDestroyedEvent OnBrowserDestroyed;
  TOnContextCreatedEvent OnContextCreated;
  TOnContextReleasedEvent OnContextReleased;
  TOnUncaughtExceptionEvent OnUncaughtException;
  TOnFocusedNodeChangedEvent OnFocusedNodeChanged;
  TOnProcessMessageReceivedEvent OnProcessMessageReceived;
  TOnRenderLoadingStateChange OnLoadingStateChange;
  TOnRenderLoadStart OnLoadStart;
  TOnRenderLoadEnd OnLoadEnd;
  TOnRenderLoadError OnLoadError;

  TCefAplicationStatus Status() const { return FStatus; }
  TCefProcessType ProcessType() const { return FProcessType; }
  bool LibLoaded() const { return FLibLoaded; }
  void* LibHandle() const { return FLibHandle; }
  const std::string& LastErrorMessage() const { return FLastErrorMessage; }

  // Folder of the engine library; empty means the executable's folder.
  const std::string& FrameworkDirPath() const { return FFrameworkDirPath; }
  void SetFrameworkDirPath(const std::string& aValue);
  // Full path of the engine library: the framework folder (or the
  // executable's folder) followed by LIBCEF_DLL.
  std::string LibCefPath() const;
  // Resource and locale folders: the stored value (absolute, empty unless
  // the folder exists), or the framework folder when it holds the files.
  std::string ResourcesDirPath() const;
  void SetResourcesDirPath(const std::string& aValue);
  std::string LocalesDirPath() const;
  void SetLocalesDirPath(const std::string& aValue);
  // Absolute paths; the folder need not exist. The cache path also decides
  // whether the GPU shader cache is disabled (exactly when it is empty).
  const std::string& Cache() const { return FCache; }
  void SetCache(const std::string& aValue);
  const std::string& RootCache() const { return FRootCache; }
  void SetRootCache(const std::string& aValue);
  const std::string& UserDataPath() const { return FUserDataPath; }
  void SetUserDataPath(const std::string& aValue);
  const std::string& BrowserSubprocessPath() const { return FBrowserSubprocessPath; }
  void SetBrowserSubprocessPath(const std::string& aValue);
  const std::string& MissingLibFiles() const { return FMissingLibFiles; }
  std::string LibCefVersion() const;
  // The Chromium version under the engine, four numbers joined by ".":
  // 106.0.5249.119 until the browser process has loaded the library, then
  // the one the library reports.
  std::string ChromeVersion() const;
  float DeviceScaleFactor() const { return FDeviceScaleFactor; }
  bool KioskPrinting() const { return FKioskPrinting; }
  void SetKioskPrinting(bool aValue);

  bool ReRaiseExceptions() const { return FReRaiseExceptions; }
  void SetReRaiseExceptions(bool aValue) { FReRaiseExceptions = aValue; }
  bool LogProcessInfo() const { return FLogProcessInfo; }
  void SetLogProcessInfo(bool aValue) { FLogProcessInfo = aValue; }
  bool EnableHighDPISupport() const { return FEnableHighDPISupport; }
  void SetEnableHighDPISupport(bool aValue) { FEnableHighDPISupport = aValue; }
  bool ShowMessageDlg() const { return FShowMessageDlg; }
  void SetShowMessageDlg(bool aValue) { FShowMessageDlg = aValue; }
  bool MissingBinariesException() const { return FMissingBinariesException; }
  void SetMissingBinariesException(bool aValue) { FMissingBinariesException = aValue; }
  bool MustFreeLibrary() const { return FMustFreeLibrary; }
  void SetMustFreeLibrary(bool aValue) { FMustFreeLibrary = aValue; }
  const std::string& LogFile() const { return FLogFile; }
  void SetLogFile(const std::string& aValue) { FLogFile = aValue; }
  int LogSeverity() const { return FLogSeverity; }
  void SetLogSeverity(int aValue) { FLogSeverity = aValue; }

  // Start options.
  TMX_CEF_PROPERTY(bool, CheckCEFFiles, true)
  TMX_CEF_PROPERTY(bool, SetCurrentDir, false)
  TMX_CEF_PROPERTY(std::string, LocalesRequired, {})
  TMX_CEF_PROPERTY(bool, DeleteCache, false)
  TMX_CEF_PROPERTY(bool, DeleteCookies, false)
  TMX_CEF_PROPERTY(void*, WindowsSandboxInfo, nullptr)
  // Options of the settings record.
  TMX_CEF_PROPERTY(bool, NoSandbox, true)
  TMX_CEF_PROPERTY(std::string, MainBundlePath, {})
  TMX_CEF_PROPERTY(bool, ChromeRuntime, false)
  TMX_CEF_PROPERTY(bool, MultiThreadedMessageLoop, true)
  TMX_CEF_PROPERTY(bool, ExternalMessagePump, false)
  TMX_CEF_PROPERTY(bool, WindowlessRenderingEnabled, false)
  TMX_CEF_PROPERTY(bool, CommandLineArgsDisabled, false)
  TMX_CEF_PROPERTY(bool, PersistSessionCookies, false)
  TMX_CEF_PROPERTY(bool, PersistUserPreferences, false)
  TMX_CEF_PROPERTY(std::string, UserAgent, {})
  TMX_CEF_PROPERTY(std::string, UserAgentProduct, {})
  TMX_CEF_PROPERTY(std::string, Locale, {})
  TMX_CEF_PROPERTY(std::string, JavaScriptFlags, {})
  TMX_CEF_PROPERTY(bool, PackLoadingDisabled, false)
  TMX_CEF_PROPERTY(int, RemoteDebuggingPort, 0)
  TMX_CEF_PROPERTY(int, UncaughtExceptionStackSize, 0)
  TMX_CEF_PROPERTY(std::uint32_t, BackgroundColor, 0)
  TMX_CEF_PROPERTY(std::string, AcceptLanguageList, {})
  TMX_CEF_PROPERTY(std::string, CookieableSchemesList, {})
  TMX_CEF_PROPERTY(bool, CookieableSchemesExcludeDefaults, false)
  // Options that become command-line switches of the browser process.
  TMX_CEF_PROPERTY(bool, SingleProcess, false)
  TMX_CEF_PROPERTY(bool, EnableMediaStream, false)
  TMX_CEF_PROPERTY(bool, EnableSpeechInput, false)
  TMX_CEF_PROPERTY(bool, UseFakeUIForMediaStream, false)
  TMX_CEF_PROPERTY(bool, EnableUsermediaScreenCapturing, false)
  TMX_CEF_PROPERTY(bool, EnableGPU, false)
  TMX_CEF_PROPERTY(std::string, EnableFeatures, {})
  TMX_CEF_PROPERTY(std::string, DisableFeatures, {})
  TMX_CEF_PROPERTY(std::string, EnableBlinkFeatures, {})
  TMX_CEF_PROPERTY(std::string, DisableBlinkFeatures, {})
  TMX_CEF_PROPERTY(std::string, BlinkSettings, {})
  TMX_CEF_PROPERTY(std::string, ForceFieldTrials, {})
  TMX_CEF_PROPERTY(std::string, ForceFieldTrialParams, {})
  TMX_CEF_PROPERTY(TCefState, SmoothScrolling, STATE_DEFAULT)
  TMX_CEF_PROPERTY(bool, FastUnload, false)
  TMX_CEF_PROPERTY(bool, DisableSafeBrowsing, false)
  TMX_CEF_PROPERTY(bool, MuteAudio, false)
  TMX_CEF_PROPERTY(bool, SitePerProcess, false)
  TMX_CEF_PROPERTY(bool, DisableWebSecurity, false)
  TMX_CEF_PROPERTY(bool, DisablePDFExtension, false)
  TMX_CEF_PROPERTY(bool, DisableSiteIsolationTrials, false)
  TMX_CEF_PROPERTY(bool, DisableChromeLoginPrompt, false)
  TMX_CEF_PROPERTY(bool, DisableExtensions, false)
  TMX_CEF_PROPERTY(TCefAutoplayPolicy, AutoplayPolicy, appDefault)
  TMX_CEF_PROPERTY(bool, DisableBackgroundNetworking, false)
  TMX_CEF_PROPERTY(bool, MetricsRecordingOnly, false)
  TMX_CEF_PROPERTY(bool, AllowFileAccessFromFiles, false)
  TMX_CEF_PROPERTY(bool, AllowRunningInsecureContent, false)
  TMX_CEF_PROPERTY(bool, EnablePrintPreview, false)
  TMX_CEF_PROPERTY(std::string, DefaultEncoding, {})
  TMX_CEF_PROPERTY(bool, DisableJavascript, false)
  TMX_CEF_PROPERTY(bool, DisableJavascriptCloseWindows, false)
  TMX_CEF_PROPERTY(bool, DisableJavascriptAccessClipboard, false)
  TMX_CEF_PROPERTY(bool, DisableJavascriptDomPaste, false)
  TMX_CEF_PROPERTY(bool, AllowUniversalAccessFromFileUrls, false)
  TMX_CEF_PROPERTY(bool, DisableImageLoading, false)
  TMX_CEF_PROPERTY(bool, ImageShrinkStandaloneToFit, false)
  TMX_CEF_PROPERTY(bool, DisableTextAreaResize, false)
  TMX_CEF_PROPERTY(bool, DisableTabToLinks, false)
  TMX_CEF_PROPERTY(bool, EnableProfanityFilter, false)
  TMX_CEF_PROPERTY(bool, DisableSpellChecking, false)
  TMX_CEF_PROPERTY(std::string, OverrideSpellCheckLang, {})
  TMX_CEF_PROPERTY(TCefState, TouchEvents, STATE_DEFAULT)
  TMX_CEF_PROPERTY(bool, DisableReadingFromCanvas, false)
  TMX_CEF_PROPERTY(bool, HyperlinkAuditing, true)
  TMX_CEF_PROPERTY(bool, DisableNewBrowserInfoTimeout, false)
  TMX_CEF_PROPERTY(std::string, DevToolsProtocolLogFile, {})
  TMX_CEF_PROPERTY(float, ForcedDeviceScaleFactor, 0.0f)
  TMX_CEF_PROPERTY(bool, DisableZygote, false)
  TMX_CEF_PROPERTY(bool, UseMockKeyChain, false)
  TMX_CEF_PROPERTY(bool, DisableRequestHandlingForTesting, false)
  TMX_CEF_PROPERTY(bool, DisablePopupBlocking, false)
  TMX_CEF_PROPERTY(bool, DisableBackForwardCache, false)
  TMX_CEF_PROPERTY(bool, DisableComponentUpdate, false)
  TMX_CEF_PROPERTY(bool, AllowInsecureLocalhost, false)
  TMX_CEF_PROPERTY(std::string, TreatInsecureOriginAsSecure, {})
  TMX_CEF_PROPERTY(bool, IgnoreCertificateErrors, false)
  TMX_CEF_PROPERTY(bool, DisableGPUCache, true)
  // Handler-creation switches.
  TMX_CEF_PROPERTY(bool, MustCreateBrowserProcessHandler, true)
  TMX_CEF_PROPERTY(bool, MustCreateRenderProcessHandler, true)
  TMX_CEF_PROPERTY(bool, MustCreateResourceBundleHandler, false)
  TMX_CEF_PROPERTY(bool, MustCreateLoadHandler, false)

 public:
  // The engine's API hashes (empty unless the library is loaded).
  std::string ApiHashUniversal() const;
  std::string ApiHashPlatform() const;
  std::string ApiHashCommit() const;

  // Releases the library when MustFreeLibrary is on; afterwards the object
  // holds no handle and the status is asUnloaded.
  void FreeLibcefLibrary();

 protected:
  void SetStatus(TCefAplicationStatus aValue) { FStatus = aValue; }
  void SetDeviceScaleFactor(float aValue) { FDeviceScaleFactor = aValue; }
  // For an object that stands for another kind of process than the one its
  // command line names (a test of the per-process rules).
  void SetProcessType(TCefProcessType aValue) { FProcessType = aValue; }
  // The engine application handler over this object.
  virtual Ref<ICefApp> CreateAppHandler();
  void SetLastErrorMessage(const std::string& aValue) { FLastErrorMessage = aValue; }

  // One step per C API header: resolves that header's entry points.
#define TMX_DECLARE_LOAD_STEP(header) bool Load_##header##_h();
  TMX_CEF_HEADERS(TMX_DECLARE_LOAD_STEP)
#undef TMX_DECLARE_LOAD_STEP

 private:
  bool LoadEntryPoints();
  std::string ApiHash(int aEntry) const;
  bool CheckCEFLibrary();
  bool SingleExeProcessing();
  bool MultiExeProcessing();
  void DeleteCacheBeforeStart();
  void ReleaseAppHandler(const Ref<ICefApp>& aApp);
  cef_main_args_t& MainArgs();
  void ReadChromeVersion();

  TCefAplicationStatus FStatus = asLoading;
  TCefProcessType FProcessType = ptBrowser;
  bool FLibLoaded = false;
  void* FLibHandle = nullptr;
  void* FLibProbe = nullptr;  // the library opened to ask what its back end needs, before the load
  std::string FLastErrorMessage;
  std::string FFrameworkDirPath;
  bool FReRaiseExceptions = false;
  bool FLogProcessInfo = false;
  bool FEnableHighDPISupport = false;
  bool FShowMessageDlg = true;
  bool FMissingBinariesException = false;
  bool FMustFreeLibrary = false;
  std::string FLogFile;
  int FLogSeverity = 99;  // LOGSEVERITY_DISABLE
  std::string FResourcesDirPath;
  std::string FLocalesDirPath;
  std::string FCache;
  std::string FRootCache;
  std::string FUserDataPath;
  std::string FBrowserSubprocessPath;
  std::string FMissingLibFiles;
  float FDeviceScaleFactor = 1.0f;
  std::array<std::uint16_t, 4> FChromeVersion = {106, 0, 5249, 119};
  bool FKioskPrinting = false;
  // Written once on the engine's UI thread, read on the main thread.
  std::atomic<bool> FGlobalContextInitialized{false};
  int FProcessExitCode = -1;
  TCefSettings FAppSettings{};
  // The texts the settings record points at (views), kept until the engine
  // has read them.
  std::array<std::u16string, 18> FSettingsTexts;
  std::unique_ptr<TStringList> FCustomCommandLines;
  std::unique_ptr<TStringList> FCustomCommandLineValues;
  // The process's arguments as the engine's main-arguments record sees them.
  std::vector<std::string> FArguments;
  std::vector<char*> FArgv;
  cef_main_args_t FMainArgs{};
};

// The process's application object, or null. Set by the first object that is
// constructed and cleared by its destructor.
inline TCefApplicationCore* GlobalCEFApp = nullptr;

// True when the application object exists and has the library loaded: the
// condition for every call into the engine.
inline bool CefLibLoaded() {
  return GlobalCEFApp != nullptr && GlobalCEFApp->LibLoaded();
}

// The process type from the program's "type" switch.
TCefProcessType ParseProcessType();

}  // namespace tmx
