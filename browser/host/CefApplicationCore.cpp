/*
 * Carries one process from its "type" switch to a loaded engine library, a run or initialised
 * engine, and the release of that library. A start checks the files and the library's version,
 * opens the library, resolves its entry points, makes the application handler and hands it to the
 * engine's execute or initialise call. FStatus is the thread through it all: a start needs
 * asLoading, initialisation in a shared executable needs asLoaded, and shut-down needs
 * asInitialized, so calls out of order are refused. Failures leave an error status and, for
 * missing files or a bad library, a text in FLastErrorMessage. The entry points are process-wide
 * variables, so one object at a time may hold the library.
 */
#include "browser/host/CefApplicationCore.h"

#include <dlfcn.h>

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "browser/bindings/CefApp.h"
#include "browser/host/CefErrorReporting.h"
#include "browser/host/CefFileChecks.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/classes/Classes.h"
#include "platform/classes/Exception.h"

namespace tmx {
namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char holds for bytes above 127.
std::string LowerCase(std::string aText) {
  for (char& c : aText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return aText;
}

// The code is padded to eight hex digits, so ENOENT (2) reads 0x00000002. A null system text adds
// nothing after the code.
std::string LoadErrorMessage(int aCode, const char* aSystemText) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(aCode));
  return std::string("Error loading ") + LIBCEF_DLL + "\r\n\r\nError code : 0x" + hex + "\r\n" +
         (aSystemText != nullptr ? aSystemText : "");
}

// Looks one name up and stores its address (or null) in the variable.
template <class F>
bool ResolveEntryPoint(void* aHandle, const char* aName, F& aSlot) {
  void* address = ::dlsym(aHandle, aName);
  // The slot is written even when the lookup fails, so a missing name leaves null there, which
  // callers such as ApiHash can test.
  aSlot = reinterpret_cast<F>(address);
  return address != nullptr;
}

}  // namespace

// No switch at all means the browser process. A type that is not listed gives ptOther rather than
// ptBrowser, which keeps such a process from going on to initialise an engine of its own in
// SingleExeProcessing.
TCefProcessType ParseProcessType() {
  std::string value;
  if (!GetCommandLineSwitchValue("type", value)) return ptBrowser;
  value = LowerCase(value);
  if (value == "renderer") return ptRenderer;
  if (value == "zygote") return ptZygote;
  if (value == "gpu-process") return ptGPU;
  if (value == "utility") return ptUtility;
  if (value == "broker") return ptBroker;
  if (value == "crashpad-handler") return ptCrashpad;
  return ptOther;
}

TCefApplicationCore::TCefApplicationCore()
    : FCustomCommandLines(std::make_unique<TStringList>()),
      FCustomCommandLineValues(std::make_unique<TStringList>()) {
  // Only the first object registers itself; a later one leaves the pointer alone, and
  // LoadCEFlibrary compares against it to refuse a second load.
  if (GlobalCEFApp == nullptr) GlobalCEFApp = this;
  // A derived class's own computation runs once it is constructed (see
  // UpdateDeviceScaleFactor's callers); here the base value.
  TCefApplicationCore::UpdateDeviceScaleFactor();
  FProcessType = ParseProcessType();
  FStatus = asLoading;
  // The engine's C records carry their own size, by which the library can tell the layout the
  // caller was compiled with.
  FAppSettings.size = CEF_SETTINGS_SIZE;
}

// The order matters: the scheme factories are cleared while the library is loaded, the engine is
// shut down next, and the library is released last because the shut-down runs code inside it.
TCefApplicationCore::~TCefApplicationCore() {
  if (FLibLoaded && cef_clear_scheme_handler_factories != nullptr) {
    try {
      cef_clear_scheme_handler_factories();
    } catch (const std::exception& e) {
      CustomExceptionHandler("TCefApplicationCore.ClearSchemeHandlerFactories", e);
    }
  }
  // From here CefLibLoaded() is false, so code guarded by it makes no engine calls during the
  // shut-down. ShutDown itself goes by FStatus and still works.
  if (GlobalCEFApp == this) GlobalCEFApp = nullptr;
  if (FProcessType == ptBrowser) {
    try {
      ShutDown();
    } catch (...) {
      // A destructor raises nothing; ShutDown has reported it.
    }
  }
  FreeLibcefLibrary();
}

// When the stored result is empty, LibCefPath falls back to the executable's folder.
void TCefApplicationCore::SetFrameworkDirPath(const std::string& aValue) {
  FFrameworkDirPath = CustomAbsolutePath(aValue, true);
}

namespace {

// The callers rule out an empty folder first, since it would become "/", the file system root.
std::string WithDelimiter(const std::string& aFolder) {
  return !aFolder.empty() && aFolder.back() == '/' ? aFolder : aFolder + '/';
}

// Accepts anything that exists and is not a directory. The error_code overloads keep it from
// throwing, so a path that cannot be examined counts as absent.
bool FileExists(const std::string& aPath) {
  std::error_code ec;
  return std::filesystem::is_regular_file(aPath, ec) ||
         (std::filesystem::exists(aPath, ec) && !std::filesystem::is_directory(aPath, ec));
}

}  // namespace

// A stored folder wins without a look at the disk. Otherwise the first name in CEF_RESOURCE_FILES
// stands for the whole set: if it lies in the framework folder, that folder is returned, else an
// empty text.
std::string TCefApplicationCore::ResourcesDirPath() const {
  if (!FResourcesDirPath.empty() || FFrameworkDirPath.empty()) return FResourcesDirPath;
  const std::string folder = WithDelimiter(FFrameworkDirPath);
  return FileExists(folder + CEF_RESOURCE_FILES[0]) ? FFrameworkDirPath : std::string();
}

void TCefApplicationCore::SetResourcesDirPath(const std::string& aValue) {
  FResourcesDirPath = CustomAbsolutePath(aValue, true);
}

// Works like ResourcesDirPath, with en-US.pak as the probe: a framework folder "/opt/cef" gives
// "/opt/cef/" plus CEF_LOCALES_DIR, provided that file is in it.
std::string TCefApplicationCore::LocalesDirPath() const {
  if (!FLocalesDirPath.empty() || FFrameworkDirPath.empty()) return FLocalesDirPath;
  const std::string folder = WithDelimiter(FFrameworkDirPath) + CEF_LOCALES_DIR;
  return FileExists(folder + "/en-US.pak") ? folder : std::string();
}

void TCefApplicationCore::SetLocalesDirPath(const std::string& aValue) {
  FLocalesDirPath = CustomAbsolutePath(aValue, true);
}

void TCefApplicationCore::SetCache(const std::string& aValue) {
  FCache = aValue.empty() ? std::string() : CustomAbsolutePath(aValue);
  // Recomputed on each call, so a DisableGPUCache value chosen earlier is overwritten; set that
  // option after the cache path.
  FDisableGPUCache = FCache.empty();
}

void TCefApplicationCore::SetRootCache(const std::string& aValue) {
  FRootCache = aValue.empty() ? std::string() : CustomAbsolutePath(aValue);
}

void TCefApplicationCore::SetUserDataPath(const std::string& aValue) {
  FUserDataPath = aValue.empty() ? std::string() : CustomAbsolutePath(aValue);
}

void TCefApplicationCore::SetBrowserSubprocessPath(const std::string& aValue) {
  FBrowserSubprocessPath = aValue.empty() ? std::string() : CustomAbsolutePath(aValue);
}

// This is the version the program was built for, not that of the library on disk; CheckCEFDLL
// prints it as the expected one.
std::string TCefApplicationCore::LibCefVersion() const {
  TFileVersionInfo version;
  version.MajorVer = CEF_SUPPORTED_VERSION_MAJOR;
  version.MinorVer = CEF_SUPPORTED_VERSION_MINOR;
  version.Release = CEF_SUPPORTED_VERSION_RELEASE;
  version.Build = CEF_SUPPORTED_VERSION_BUILD;
  return FileVersionInfoToString(version);
}

// The library's own report of its Chromium version (not one of the entry
// points the program needs; a library without it keeps the default).
void TCefApplicationCore::ReadChromeVersion() {
  // decltype takes only the function's type from the C header, so the program needs no link-time
  // reference to the symbol.
  auto versionInfo = reinterpret_cast<decltype(&::cef_version_info)>(::dlsym(FLibHandle, "cef_version_info"));
  if (versionInfo == nullptr || versionInfo(CEF_VERSION_INFO_CHROME_MAJOR) <= 0) return;
  // Relies on the four Chromium numbers having consecutive indexes that start at
  // CEF_VERSION_INFO_CHROME_MAJOR.
  for (int i = 0; i < 4; ++i)
    FChromeVersion[i] = static_cast<std::uint16_t>(versionInfo(CEF_VERSION_INFO_CHROME_MAJOR + i));
}

std::string TCefApplicationCore::ChromeVersion() const {
  TFileVersionInfo version;
  version.MajorVer = FChromeVersion[0];
  version.MinorVer = FChromeVersion[1];
  version.Release = FChromeVersion[2];
  version.Build = FChromeVersion[3];
  return FileVersionInfoToString(version);
}

// Turning kiosk printing on also turns print preview on, but turning it off leaves the preview on.
// Setting the value it already has changes nothing, so a preview switched off in between stays
// off.
void TCefApplicationCore::SetKioskPrinting(bool aValue) {
  if (FKioskPrinting == aValue) return;
  FKioskPrinting = aValue;
  if (aValue) FEnablePrintPreview = true;
}

// A forced factor of 0 means "not forced" and the system's value is taken; a forced 1.5 is used as
// it is. A factor forced later takes effect only when this runs again.
void TCefApplicationCore::UpdateDeviceScaleFactor() {
  FDeviceScaleFactor = FForcedDeviceScaleFactor != 0.0f ? FForcedDeviceScaleFactor : GetDeviceScaleFactor();
}

// ---- Start ----

bool TCefApplicationCore::StartMainProcess() {
  if (FStatus != asLoading) return false;
  // A separate sub-process executable means this one serves only as the browser. In single-process
  // mode the path is ignored, as there are no sub-processes to start from it.
  if (!FSingleProcess && !FBrowserSubprocessPath.empty()) return MultiExeProcessing();
  return SingleExeProcessing();
}

bool TCefApplicationCore::MultiExeProcessing() {
  try {
    // The order of the tests keeps the library unloaded in a process of the wrong type or after a
    // failed check. The execute call is left out here because the sub-processes enter through
    // StartSubProcess in their own executable.
    if (FProcessType != ptBrowser || !CheckCEFLibrary() || !LoadCEFlibrary()) return false;
    const Ref<ICefApp> app = CreateAppHandler();
    // After a successful start the handler is not released, since the engine goes on using it.
    if (InitializeLibrary(app)) return true;
    ReleaseAppHandler(app);
  } catch (const std::exception& e) {
    if (CustomExceptionHandler("TCefApplicationCore.MultiExeProcessing", e)) throw;
  }
  return false;
}

// Browser and sub-processes share this path, and the execute call tells them apart. A renderer
// that ends with code 0 stores 0 and returns false, so the caller ends the process; the browser
// gets -1 and goes on to InitializeLibrary.
bool TCefApplicationCore::SingleExeProcessing() {
  // Declared outside the try block so that the handler can also be released after an exception; it
  // is still null if the failure came before CreateAppHandler.
  Ref<ICefApp> app;
  try {
    if (!CheckCEFLibrary() || !LoadCEFlibrary()) return false;
    if (FProcessType != ptBrowser) BeforeInitSubProcess();
    app = CreateAppHandler();
    const int exitCode = ExecuteProcess(app);
    // Only the browser process, with the library loaded and nothing failed
    // on the way, goes on to initialise the engine: a sub-process whose run
    // raised must end, not become a second browser process.
    if (exitCode < 0 && FProcessType == ptBrowser && FStatus == asLoaded) {
      if (InitializeLibrary(app)) return true;
    } else if (exitCode >= 0) {
      FProcessExitCode = exitCode;
    }
  } catch (const std::exception& e) {
    ReleaseAppHandler(app);
    if (CustomExceptionHandler("TCefApplicationCore.SingleExeProcessing", e)) throw;
    return false;
  }
  ReleaseAppHandler(app);
  return false;
}

// Does not run CheckCEFLibrary, and refuses before loading anything in single-process mode or in a
// browser process. A negative result means the engine ran nothing, so the handler is released and
// the caller gets false.
bool TCefApplicationCore::StartSubProcess() {
  try {
    if (FSingleProcess || FProcessType == ptBrowser || !LoadCEFlibrary()) return false;
    const Ref<ICefApp> app = CreateAppHandler();
    const int exitCode = ExecuteProcess(app);
    if (exitCode >= 0) {
      FProcessExitCode = exitCode;
      return true;
    }
    ReleaseAppHandler(app);
  } catch (const std::exception& e) {
    if (CustomExceptionHandler("TCefApplicationCore.StartSubProcess", e)) throw;
  }
  return false;
}

Ref<ICefApp> TCefApplicationCore::CreateAppHandler() {
  return MakeRef<TCustomCefApp>(this);
}

void TCefApplicationCore::ReleaseAppHandler(const Ref<ICefApp>& aApp) {
  if (aApp) aApp->RemoveReferences();
}

namespace {

// Works in another folder for its lifetime and then returns to the one before, also when the work
// raised. A folder that cannot be entered raises (an input/output error of the caller's).
class WorkingFolder {
 public:
  WorkingFolder(bool aChange, const std::string& aFolder) {
    if (!aChange) return;
    // The old folder is saved before the change, and FChanged is set only once the change has
    // succeeded, so the destructor restores only what was really altered. The working folder
    // belongs to the whole process, so other threads see the change too.
    FPrevious = std::filesystem::current_path();
    std::filesystem::current_path(aFolder);
    FChanged = true;
  }
  ~WorkingFolder() {
    // The error_code overload is used because an exception leaving a destructor would end the
    // program.
    std::error_code ec;
    if (FChanged) std::filesystem::current_path(FPrevious, ec);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path FPrevious;
  bool FChanged = false;
};

}  // namespace

bool TCefApplicationCore::CheckCEFLibrary() {
  if (!FCheckCEFFiles || FProcessType != ptBrowser) return true;
  // Lives until both checks have returned, so relative paths in them resolve against the
  // executable's folder. The library check is skipped when files are missing.
  const WorkingFolder folder(FSetCurrentDir, GetModulePath());
  return CheckCEFResources() && CheckCEFDLL();
}

bool TCefApplicationCore::CheckCEFResources() {
  // All four checks run, so that every missing file is listed.
  bool ok = CheckSubprocessPath(FBrowserSubprocessPath, FMissingLibFiles);
  // The call stands to the left of && on purpose: with ok first, one failure would skip the
  // remaining checks and shorten the list of missing files.
  ok = CheckDLLs(FFrameworkDirPath, FMissingLibFiles) && ok;
  // The resource and locale files are the ones the library's back end reads.
  const TEngineFiles needs = EngineFiles();
  ok = CheckResources(ResourcesDirPath(), FMissingLibFiles, needs.ResourceFiles) && ok;
  // An empty LocalesFolder means the back end reads no locale files, so none are demanded.
  if (!needs.LocalesFolder.empty())
    ok = CheckLocales(LocalesDirPath(), FMissingLibFiles, FLocalesRequired, needs.LocalesFolder) && ok;
  if (ok) return true;
  FStatus = asErrorMissingFiles;
  FLastErrorMessage = kMissingFilesMessage;
  const std::string missing = TrimText(FMissingLibFiles);
  if (!missing.empty())
    FLastErrorMessage += std::string("\r\n\r\n") + kMissingFilesListHeader + "\r\n" + missing;
  ShowErrorMessageDlg(FLastErrorMessage);
  return false;
}

// Tests the version first and the processor type second; both failures end in asErrorDLLVersion
// and differ only in their text. The found version is added to the message only when it can be
// read.
bool TCefApplicationCore::CheckCEFDLL() {
  const std::string path = LibCefPath();
  if (!CheckDLLVersion(path, CEF_SUPPORTED_VERSION_MAJOR, CEF_SUPPORTED_VERSION_MINOR,
                       CEF_SUPPORTED_VERSION_RELEASE, CEF_SUPPORTED_VERSION_BUILD)) {
    FStatus = asErrorDLLVersion;
    FLastErrorMessage = kUnsupportedVersionMessage;
    TFileVersionInfo found;
    if (GetDLLVersion(path, found)) {
      FLastErrorMessage += std::string("\r\n\r\nExpected ") + LIBCEF_DLL + " version : " + LibCefVersion() +
                           "\r\nFound " + LIBCEF_DLL + " version : " + FileVersionInfoToString(found);
    }
    ShowErrorMessageDlg(FLastErrorMessage);
    return false;
  }
  std::uint16_t machine = 0;
  // A header that cannot be read is not a failure here; the dlopen in LoadCEFlibrary then decides.
  if (!GetDLLHeaderMachine(path, machine)) return true;
  const std::uint16_t own = Is32BitProcess() ? CEF_MACHINE_I386 : CEF_MACHINE_X86_64;
  if (machine == own) return true;
  // The text follows the library's type, not the program's: a 64-bit library in a 32-bit process
  // gives kWrong64BitMessage.
  if (machine == CEF_MACHINE_X86_64)
    FLastErrorMessage = kWrong64BitMessage;
  else if (machine == CEF_MACHINE_I386)
    FLastErrorMessage = kWrong32BitMessage;
  else
    FLastErrorMessage = kUnknownBinariesMessage;
  FStatus = asErrorDLLVersion;
  ShowErrorMessageDlg(FLastErrorMessage);
  return false;
}

// Built on the first call and kept, because the record points into FArgv and FArgv points into the
// strings of FArguments. Neither vector may change afterwards, or the engine would be left with
// dangling pointers.
cef_main_args_t& TCefApplicationCore::MainArgs() {
  if (FArgv.empty()) {
    // The engine's command line starts with the program, as the process's own does.
    std::error_code ec;
    // The link names the running executable however it was started; if it cannot be read, a fixed
    // name takes its place.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    FArguments = ProgramArguments();
    FArguments.insert(FArguments.begin(), ec ? std::string("tramontix") : exe.string());
    for (std::string& argument : FArguments) FArgv.push_back(argument.data());
    // C programs expect a null after the last argument, and argc does not count it: two arguments
    // plus the program give argc 3 and four entries in FArgv. The record is filled after this last
    // push_back, which may move the array.
    FArgv.push_back(nullptr);
    FMainArgs.argc = static_cast<int>(FArguments.size());
    FMainArgs.argv = FArgv.data();
  }
  return FMainArgs;
}

int TCefApplicationCore::ExecuteProcess(const Ref<ICefApp>& aApp) {
  if (!aApp) return -1;
  try {
    return cef_execute_process(&MainArgs(), static_cast<cef_app_t*>(aApp->Wrap()), FWindowsSandboxInfo);
  } catch (const std::exception& e) {
    // This status is what stops SingleExeProcessing from taking the -1 below for the normal
    // browser result.
    FStatus = asErrorExecutingProcess;
    if (CustomExceptionHandler("TCefApplicationCore.ExecuteProcess", e)) throw;
  }
  return -1;
}

bool TCefApplicationCore::InitializeLibrary(const Ref<ICefApp>& aApp) {
  try {
    if (aApp) {
      // The clean-up has to come before cef_initialize, after which the engine may have the cache
      // files open.
      DeleteCacheBeforeStart();
      InitializeSettings(FAppSettings);
      if (FLibLoaded && cef_initialize(&MainArgs(), &FAppSettings, static_cast<cef_app_t*>(aApp->Wrap()),
                                       FWindowsSandboxInfo) != 0) {
        FStatus = asInitialized;
        return true;
      }
    }
  } catch (const std::exception& e) {
    FStatus = asErrorInitializingLibrary;
    if (CustomExceptionHandler("TCefApplicationCore.InitializeLibrary", e)) throw;
    return false;
  }
  // Reached with a null handler, with no library loaded, or when cef_initialize returns 0.
  FStatus = asErrorInitializingLibrary;
  return false;
}

namespace {

// The engine calls this, through C, while it waits at its shut-down.
void CallWhileWaiting(void* aWhileWaiting) {
  // No exception may unwind through the engine's C frames, so all of them end here. The result of
  // CustomExceptionHandler is ignored, which means nothing is rethrown even where the other
  // methods would.
  try {
    (*static_cast<const std::function<void()>*>(aWhileWaiting))();
  } catch (const std::exception& e) {
    CustomExceptionHandler("TCefApplicationCore.ShutDown", e);
  } catch (...) {
    CustomExceptionHandler("TCefApplicationCore.ShutDown", std::runtime_error("unknown exception"));
  }
}

}  // namespace

void TCefApplicationCore::ShutDown(const std::function<void()>& aWhileWaiting, int aLimiteMs) {
  // Makes a second call harmless: after an explicit ShutDown the status is no longer
  // asInitialized, so the destructor's call returns at once.
  if (FStatus != asInitialized) return;
  // Our engine library's own addition: another engine library lacks it, and
  // its shut-down just waits.
  const auto setPump = reinterpret_cast<decltype(&::tmx_engine_set_shutdown_pump)>(
      FLibHandle != nullptr ? ::dlsym(FLibHandle, "tmx_engine_set_shutdown_pump") : nullptr);
  const auto setBound = reinterpret_cast<decltype(&::tmx_engine_set_shutdown_bound)>(
      FLibHandle != nullptr ? ::dlsym(FLibHandle, "tmx_engine_set_shutdown_bound") : nullptr);
  if (setBound != nullptr) setBound(aLimiteMs);
  try {
    // Set before the blocking call, so that a ShutDown or SetOsmodalLoop arriving meanwhile does
    // nothing.
    FStatus = asShuttingDown;
    // The engine receives a bare pointer to the caller's function object, valid only during this
    // call, so both ways out reset it. The const_cast only fits the C signature; CallWhileWaiting
    // casts back to const.
    if (setPump != nullptr && aWhileWaiting)
      setPump(&CallWhileWaiting, const_cast<std::function<void()>*>(&aWhileWaiting));
    cef_shutdown();
  } catch (const std::exception& e) {
    if (setPump != nullptr) setPump(nullptr, nullptr);
    if (CustomExceptionHandler("TCefApplicationCore.ShutDown", e)) throw;
    return;
  }
  // The call is gone with this frame.
  if (setPump != nullptr) setPump(nullptr, nullptr);
}

// The two loop options decide which calls act: with an external pump only this one does, without
// it only RunMessageLoop and QuitMessageLoop do. With the multi-threaded loop, the default, all
// three do nothing.
void TCefApplicationCore::DoMessageLoopWork() {
  if (FLibLoaded && !FMultiThreadedMessageLoop && FExternalMessagePump) cef_do_message_loop_work();
}

void TCefApplicationCore::RunMessageLoop() {
  if (FLibLoaded && !FMultiThreadedMessageLoop && !FExternalMessagePump) cef_run_message_loop();
}

void TCefApplicationCore::QuitMessageLoop() {
  if (FLibLoaded && !FMultiThreadedMessageLoop && !FExternalMessagePump) cef_quit_message_loop();
}

void TCefApplicationCore::SetOsmodalLoop(bool aOsModalLoop) {
  if (FStatus == asInitialized) cef_set_osmodal_loop(aOsModalLoop ? 1 : 0);
}

// "/opt/cef" and "/opt/cef/" both give "/opt/cef/libcef.so". Without any folder the bare name is
// returned, which dlopen looks for in the system's library paths.
std::string TCefApplicationCore::LibCefPath() const {
  const std::string folder = FFrameworkDirPath.empty() ? GetModulePath() : FFrameworkDirPath;
  if (folder.empty()) return LIBCEF_DLL;
  return folder.back() == '/' ? folder + LIBCEF_DLL : folder + '/' + LIBCEF_DLL;
}

// May not return to its caller, so the callers store FLastErrorMessage, and any new status, before
// calling it.
void TCefApplicationCore::ShowErrorMessageDlg(const std::string& aError) {
  OutputDebugMessage(aError);
  if (FMissingBinariesException) throw Exception(aError);
}

bool TCefApplicationCore::LoadCEFlibrary() {
  // Another application object of the process has the library loaded:
  // loading again would overwrite the entry points under the running engine.
  const bool loadedByAnother = GlobalCEFApp != this && CefLibLoaded();
  // Anything but a first attempt is refused, including a retry after a failed load, because the
  // status has then left asLoading.
  if (FStatus != asLoading || FLibLoaded || FLibHandle != nullptr || loadedByAnother) {
    // The status of the object that holds the library stays as it is: an
    // initialised engine must still be shut down by its owner.
    if (!FLibLoaded) FStatus = asErrorLoadingLibrary;
    FLastErrorMessage = kOncePerProcessMessage;
    ShowErrorMessageDlg(FLastErrorMessage);
    return false;
  }

  // Loaded by its full path; the working folder is never changed.
  errno = 0;
  // RTLD_NOW binds all function symbols at once, so an unresolved one fails here and not in the
  // middle of a later call. RTLD_LOCAL keeps the library's symbols out of the lookup of other
  // modules; the entry points are found through the handle instead.
  FLibHandle = ::dlopen(LibCefPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (FLibHandle == nullptr) {
    // dlopen reports failures through dlerror and need not set errno, so ENOENT stands in when
    // errno is still 0.
    const int code = errno != 0 ? errno : ENOENT;
    FStatus = asErrorLoadingLibrary;
    FLastErrorMessage = LoadErrorMessage(code, ::dlerror());
    ShowErrorMessageDlg(FLastErrorMessage);
    return false;
  }

  if (!LoadEntryPoints()) {
    // The module stays loaded.
    FStatus = asErrorDLLVersion;
    FLastErrorMessage = kUnsupportedVersionMessage;
    ShowErrorMessageDlg(FLastErrorMessage);
    return false;
  }

  // Marked as loaded only after all entry points are resolved, since the engine calls below go
  // through them.
  FStatus = asLoaded;
  FLibLoaded = true;
  if (FProcessType == ptBrowser) ReadChromeVersion();
  if (FLogProcessInfo) CefDebugLog("Process started", CEF_LOG_SEVERITY_INFO);
  if (FEnableHighDPISupport) cef_enable_highdpi_support();
  return true;
}

// clang-format off
#define TMX_RESOLVE_ENTRY_POINT(name) found = ResolveEntryPoint(FLibHandle, #name, name) && found;
// Generates one method per C API header. The lookup stands to the left of && in the resolving
// macro, so a missing name does not stop the rest of that header from being resolved.
#define TMX_DEFINE_LOAD_STEP(header)                  \
  bool TCefApplicationCore::Load_##header##_h() {     \
    bool found = true;                                \
    TMX_CEF_ENTRIES_##header(TMX_RESOLVE_ENTRY_POINT) \
    return found;                                     \
  }
// clang-format on
TMX_CEF_HEADERS(TMX_DEFINE_LOAD_STEP)
#undef TMX_DEFINE_LOAD_STEP
#undef TMX_RESOLVE_ENTRY_POINT

bool TCefApplicationCore::LoadEntryPoints() {
#define TMX_CALL_LOAD_STEP(header) &&Load_##header##_h()
  // Expands to "true && Load_..._h() && ..." with one term per header; the leading true gives the
  // first && its left operand. The chain stops at the first header with a missing name, and later
  // headers are not resolved.
  return true TMX_CEF_HEADERS(TMX_CALL_LOAD_STEP);
#undef TMX_CALL_LOAD_STEP
}

std::string TCefApplicationCore::ApiHash(int aEntry) const {
  if (!FLibLoaded || cef_api_hash == nullptr) return {};
  const char* hash = cef_api_hash(aEntry);
  // A std::string must not be built from a null pointer, so null becomes an empty text.
  return hash != nullptr ? hash : "";
}

std::string TCefApplicationCore::ApiHashUniversal() const {
  return ApiHash(CEF_API_HASH_UNIVERSAL);
}
std::string TCefApplicationCore::ApiHashPlatform() const {
  return ApiHash(CEF_API_HASH_PLATFORM);
}
std::string TCefApplicationCore::ApiHashCommit() const {
  return ApiHash(CEF_API_HASH_COMMIT);
}

TEngineFiles TCefApplicationCore::EngineFiles() {
  // Opened as the load opens it; it stays loaded like the library itself.
  if (FLibProbe == nullptr && FileExists(LibCefPath()))
    FLibProbe = ::dlopen(LibCefPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  // The probe is opened once and reused by later calls. It is null when the file is absent or
  // cannot be opened.
  return EngineFilesOf(FLibProbe);
}

// The probe and the load each opened the library and dlopen counts its openings, so both handles
// must be closed before it can be unmapped. Call this only after ShutDown. The entry-point
// variables keep their old addresses, so FLibLoaded is what callers must test, and the final
// status keeps this object from starting again.
void TCefApplicationCore::FreeLibcefLibrary() {
  if (FMustFreeLibrary && FLibProbe != nullptr) ::dlclose(FLibProbe);
  FLibProbe = nullptr;
  if (FMustFreeLibrary && FLibHandle != nullptr) ::dlclose(FLibHandle);
  FLibHandle = nullptr;
  FLibLoaded = false;
  FStatus = asUnloaded;
}

}  // namespace tmx
