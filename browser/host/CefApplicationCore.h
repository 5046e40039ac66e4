// The engine host's application object: the one object per process that
// loads the engine library and holds the engine's state.
//
// This unit carries the state, the options and the library loading; the start
// of the engine (sub-process execution, initialisation, shut-down) builds on
// it.
#pragma once

#include <string>

#include "browser/host/CefEntryPoints.h"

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

class TCefApplicationCore {
 public:
  TCefApplicationCore();
  virtual ~TCefApplicationCore();

  TCefApplicationCore(const TCefApplicationCore&) = delete;
  TCefApplicationCore& operator=(const TCefApplicationCore&) = delete;

  // Loads the engine library and resolves every entry point, at most once
  // per process (per application object).
  virtual bool LoadCEFlibrary();
  // Reports a start error: debugger output and engine log; raises an
  // Exception with the text when MissingBinariesException is on.
  virtual void ShowErrorMessageDlg(const std::string& aError);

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

  // The engine's API hashes (empty unless the library is loaded).
  std::string ApiHashUniversal() const;
  std::string ApiHashPlatform() const;
  std::string ApiHashCommit() const;

  // Releases the library when MustFreeLibrary is on; afterwards the object
  // holds no handle and the status is asUnloaded.
  void FreeLibcefLibrary();

 protected:
  void SetStatus(TCefAplicationStatus aValue) { FStatus = aValue; }
  void SetLastErrorMessage(const std::string& aValue) { FLastErrorMessage = aValue; }

  // One step per C API header: resolves that header's entry points.
#define TMX_DECLARE_LOAD_STEP(header) bool Load_##header##_h();
  TMX_CEF_HEADERS(TMX_DECLARE_LOAD_STEP)
#undef TMX_DECLARE_LOAD_STEP

 private:
  bool LoadEntryPoints();
  std::string ApiHash(int aEntry) const;

  TCefAplicationStatus FStatus = asLoading;
  TCefProcessType FProcessType = ptBrowser;
  bool FLibLoaded = false;
  void* FLibHandle = nullptr;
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
