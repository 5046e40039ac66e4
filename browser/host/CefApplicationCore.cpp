#include "browser/host/CefApplicationCore.h"

#include <dlfcn.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "browser/host/CefErrorReporting.h"
#include "browser/host/CefFileChecks.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/classes/Exception.h"

namespace tmx {
namespace {

std::string LowerCase(std::string aText) {
  for (char& c : aText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return aText;
}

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
  aSlot = reinterpret_cast<F>(address);
  return address != nullptr;
}

}  // namespace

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

TCefApplicationCore::TCefApplicationCore() {
  if (GlobalCEFApp == nullptr) GlobalCEFApp = this;
  FProcessType = ParseProcessType();
  FStatus = asLoading;
}

TCefApplicationCore::~TCefApplicationCore() {
  if (GlobalCEFApp == this) GlobalCEFApp = nullptr;
  FreeLibcefLibrary();
}

void TCefApplicationCore::SetFrameworkDirPath(const std::string& aValue) {
  FFrameworkDirPath = CustomAbsolutePath(aValue, true);
}

std::string TCefApplicationCore::LibCefPath() const {
  const std::string folder = FFrameworkDirPath.empty() ? GetModulePath() : FFrameworkDirPath;
  if (folder.empty()) return LIBCEF_DLL;
  return folder.back() == '/' ? folder + LIBCEF_DLL : folder + '/' + LIBCEF_DLL;
}

void TCefApplicationCore::ShowErrorMessageDlg(const std::string& aError) {
  OutputDebugMessage(aError);
  if (FMissingBinariesException) throw Exception(aError);
}

bool TCefApplicationCore::LoadCEFlibrary() {
  // Another application object of the process has the library loaded:
  // loading again would overwrite the entry points under the running engine.
  const bool loadedByAnother = GlobalCEFApp != this && CefLibLoaded();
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
  FLibHandle = ::dlopen(LibCefPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (FLibHandle == nullptr) {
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

  FStatus = asLoaded;
  FLibLoaded = true;
  if (FLogProcessInfo) CefDebugLog("Process started", CEF_LOG_SEVERITY_INFO);
  if (FEnableHighDPISupport) cef_enable_highdpi_support();
  return true;
}

// clang-format off
#define TMX_RESOLVE_ENTRY_POINT(name) found = ResolveEntryPoint(FLibHandle, #name, name) && found;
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
  return true TMX_CEF_HEADERS(TMX_CALL_LOAD_STEP);
#undef TMX_CALL_LOAD_STEP
}

std::string TCefApplicationCore::ApiHash(int aEntry) const {
  if (!FLibLoaded || cef_api_hash == nullptr) return {};
  const char* hash = cef_api_hash(aEntry);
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

void TCefApplicationCore::FreeLibcefLibrary() {
  if (FMustFreeLibrary && FLibHandle != nullptr) ::dlclose(FLibHandle);
  FLibHandle = nullptr;
  FLibLoaded = false;
  FStatus = asUnloaded;
}

}  // namespace tmx
