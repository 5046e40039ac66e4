#include "automation/CEFConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "automation/LogAtendimentos.h"
#include "automation/RAzaverTranslator.h"
#include "automation/RAzaverUtils.h"
#include "browser/host/ChromiumCore.h"
#include "platform/classes/DateUtils.h"
#include "platform/classes/Exception.h"
#include "platform/classes/SysUtils.h"

namespace tmx {
namespace {

constexpr const char* kInformacao = "Informacao";
constexpr const char* kPathDefines = "Path Defines";
constexpr const char* kRazaverComp = "Razaver Comp";
constexpr const char* kUltimaInteracao = "Ultima interação";
constexpr const char* kDefaultStamp = "01/01/1500 05:00:00";

std::string BoolText(bool value) {
  return value ? "1" : "0";
}

// The folder part of a path, without its trailing separator.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

std::string FormatStamp(TDateTime value) {
  return FormatDateTime("dd/mm/yy hh:nn:ss", value);
}

// Said once per refused address, however many windows ask for it.
void ReportRefusedWebClientAddress(const std::string& address) {
  static std::string lastRefused;
  if (address == lastRefused) return;
  lastRefused = address;
  LogAtendimentos(
      "O endereço do WhatsApp Web configurado (TRAMONTIX_WEB_URL) foi recusado: só um endereço HTTPS, "
      "ou HTTP neste computador (localhost, 127.0.0.1, [::1]), é aceito; nenhuma página é aberta: " +
      address);
}

}  // namespace

bool WebClientAddressAdmitted(const std::string& address) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == "https") return true;
  if (scheme != "http") return false;
  if (url.host().compare("localhost", Qt::CaseInsensitive) == 0) return true;
  const QHostAddress host(url.host());
  return !host.isNull() && host.isLoopback();
}

bool ParseIniDateTime(const std::string& text, TDateTime& out) {
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  char tail = 0;
  const int read =
      std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d%c", &day, &month, &year, &hour, &minute, &second, &tail);
  if (read != 6) return false;
  if (year < 100) year += 2000;
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time)) return false;
  out = date + time;
  return true;
}

TCEFConfig::TCEFConfig() {
  FInDesigner = true;
  FDirIni.clear();
  SetEngineConfig(this);
}

TCEFConfig::~TCEFConfig() {
  if (EngineConfig() == this) SetEngineConfig(nullptr);
}

std::string TCEFConfig::ScriptUrl() const {
  return Trim(EnvOr("TRAMONTIX_JS_URL", ""));
}

std::string TCEFConfig::WebClientUrl() const {
  const std::string address = Trim(EnvOr("TRAMONTIX_WEB_URL", kDefaultWebClientUrl));
  if (WebClientAddressAdmitted(address)) return address;
  ReportRefusedWebClientAddress(address);
  return std::string();
}

// The component's shut-down lets the engine go: the automation component no
// longer reaches it. The engine itself is shut down and freed by the entry
// point once the window message loop has ended: tearing it down from inside
// the nested waits of the shut-down would pull the browser's objects from
// under the events still being dispatched.
void TCEFConfig::FreeEngine() {
  if (EngineConfig() == this) SetEngineConfig(nullptr);
}

bool TCEFConfig::StartMainProcess() {
  if (Status() == asInitialized) return true;
  FInDesigner = false;
  if (FDirIni.empty()) FDirIni = ExecutableFolder();
  if (!FDirIni.empty() && FDirIni.back() != '/') FDirIni += '/';
  FIniFIle = std::make_unique<TIniFile>(FDirIni + kIniName);

  const std::string stamp = FIniFIle->ReadString(kRazaverComp, kUltimaInteracao, kDefaultStamp);
  FPathJS = ExecutableFolder() + "js.abr";
  FErrorInt = false;
  FStartTimeOut = 5000;
  if (!ParseIniDateTime(stamp, FPathJsUpdate)) FPathJsUpdate = EncodeDate(1500, 1, 1);

  SetDefault();
  ApplyToEngine();
  WriteCurrentValues();
  if (Falterdo) UpdateDateIniFile();
  return TCefApplication::StartMainProcess() && Status() == asInitialized;
}

void TCEFConfig::SetDefault() {
  if (FInDesigner) return;
  FIniFIle->WriteString(kInformacao, "Aplicativo vinculado", ExecutableFolder() + "tramontix");
  FIniFIle->WriteBool(kInformacao, "Valor True", true);
  FIniFIle->WriteBool(kInformacao, "Valor False", false);
  SetDisableFeatures = "NetworkService,OutOfBlinkCors";
  SetEnableGPU = FIniFIle->ReadBool(kPathDefines, "GPU", true);
  SetLogSeverity = FIniFIle->ReadBool(kPathDefines, "Log Severity", false);
  SetLogConsoleActive(FIniFIle->ReadBool(kPathDefines, "Log Console Active", false));
  SetPathFrameworkDirPath(FIniFIle->ReadString(kPathDefines, "FrameWork", ""));
  SetPathResourcesDirPath(FIniFIle->ReadString(kPathDefines, "Binary", ""));
  SetPathLocalesDirPath(FIniFIle->ReadString(kPathDefines, "Locales", ""));
  SetPathCache(FIniFIle->ReadString(kPathDefines, "Cache", ""));
  SetPathUserDataPath(FIniFIle->ReadString(kPathDefines, "Data User", ""));
  SetPathLogFile(FIniFIle->ReadString(kPathDefines, "Log File", ""));
  SetLogConsole(FIniFIle->ReadString(kPathDefines, "Log Console", ""));
  if (FLogConsole.empty()) SetLogConsole(ExecutableFolder() + "LogRazaver/");
}

void TCEFConfig::ApplyToEngine() {
  SetFrameworkDirPath("");
  SetResourcesDirPath("");
  SetLocalesDirPath(ExecutableFolder() + "locales");
  SetCache(ExecutableFolder() + "cache");
  SetUserDataPath(ExecutableFolder() + "User Data");

  TCefApplication::SetEnableGPU(SetEnableGPU);
  TCefApplication::SetDisableFeatures(SetDisableFeatures);
  if (!FPathFrameworkDirPath.empty()) SetFrameworkDirPath(FPathFrameworkDirPath);
  if (!FPathResourcesDirPath.empty()) SetResourcesDirPath(FPathResourcesDirPath);
  if (!FPathLocalesDirPath.empty()) SetLocalesDirPath(FPathLocalesDirPath);
  if (!FPathCache.empty()) SetCache(FPathCache);
  if (!FPathUserDataPath.empty()) SetUserDataPath(FPathUserDataPath);
  if (!FPathLogFile.empty()) SetLogFile(FPathLogFile);
  if (SetLogSeverity) TCefApplication::SetLogSeverity(2);
  SetDestroyApplicationObject(true);
  // The web client's monitor runs on page timers: they keep their rate
  // while the console window is hidden or minimised.
  AddCustomCommandLine("--disable-background-timer-throttling");
  AddCustomCommandLine("--disable-renderer-backgrounding");
  AddCustomCommandLine("--disable-backgrounding-occluded-windows");
}

void TCEFConfig::WriteCurrentValues() {
  UpdateIniFile(kPathDefines, "FrameWork", FrameworkDirPath());
  UpdateIniFile(kPathDefines, "Binary", ResourcesDirPath());
  UpdateIniFile(kPathDefines, "Locales", LocalesDirPath());
  UpdateIniFile(kPathDefines, "Cache", Cache());
  UpdateIniFile(kPathDefines, "Data User", UserDataPath());
  UpdateIniFile(kPathDefines, "Log File", LogFile());
  UpdateIniFile(kPathDefines, "Log Console", FLogConsole);
  FIniFIle->WriteString(kPathDefines, "GPU", BoolText(SetEnableGPU));
  FIniFIle->WriteString(kPathDefines, "Log Severity", BoolText(SetLogSeverity));
  FIniFIle->WriteString(kPathDefines, "Log Console Active", BoolText(FLogConsoleActive));
  UpdateIniFile(kRazaverComp, "RAzaver Versão", "4.0.2.0");
  UpdateIniFile(kRazaverComp, "Caminho JS", ScriptUrl());
  UpdateIniFile(kRazaverComp, "CEF Versão", "106.1.1.0");
  UpdateIniFile(kRazaverComp, "CHROME Versão", "106.0.5249.119");
  UpdateIniFile(kRazaverComp, "Dlls", "libcef.so");
}

void TCEFConfig::UpdateIniFile(const std::string& section, const std::string& key, const std::string& value) {
  if (FInDesigner || !FIniFIle) return;
  if (FIniFIle->ValueExists(section, key) && SameText(FIniFIle->ReadString(section, key, ""), value)) return;
  FIniFIle->WriteString(section, key, value);
  Falterdo = true;
}

void TCEFConfig::UpdateDateIniFile() {
  FPathJsUpdate = Now();
  UpdateIniFile(kRazaverComp, kUltimaInteracao, FormatStamp(FPathJsUpdate));
}

bool TCEFConfig::PathJsOverdue() const {
  const double minutes = (Now() - FPathJsUpdate) * 24.0 * 60.0;
  return static_cast<long long>(minutes) > 50;
}

void TCEFConfig::SetChromium(TChromium* chromium) {
  FChromium = chromium;
}

bool TCEFConfig::AcceptPath(const std::string& current, const std::string& value) {
  if (SameText(current, value)) return false;
  if (Status() == asInitialized) throw Exception(MsgText(MSG_ExceptAfterInitialized));
  const std::string folder = FolderOf(value);
  if (!value.empty() && !folder.empty() && !QFileInfo(QString::fromStdString(folder)).isDir()) {
    std::string text = MsgText(MSG_ExceptPathInvalid);
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, folder);
    throw Exception(text);
  }
  return true;
}

void TCEFConfig::SetPathFrameworkDirPath(const std::string& value) {
  if (AcceptPath(FPathFrameworkDirPath, value)) FPathFrameworkDirPath = value;
}

void TCEFConfig::SetPathResourcesDirPath(const std::string& value) {
  if (AcceptPath(FPathResourcesDirPath, value)) FPathResourcesDirPath = value;
}

void TCEFConfig::SetPathLocalesDirPath(const std::string& value) {
  if (AcceptPath(FPathLocalesDirPath, value)) FPathLocalesDirPath = value;
}

void TCEFConfig::SetPathCache(const std::string& value) {
  if (!SameText(FPathCache, value) && !FolderOf(value).empty())
    QDir().mkpath(QString::fromStdString(FolderOf(value)));
  if (AcceptPath(FPathCache, value)) FPathCache = value;
}

void TCEFConfig::SetPathUserDataPath(const std::string& value) {
  if (AcceptPath(FPathUserDataPath, value)) FPathUserDataPath = value;
}

void TCEFConfig::SetPathLogFile(const std::string& value) {
  if (AcceptPath(FPathLogFile, value)) FPathLogFile = value;
}

void TCEFConfig::SetLogConsole(const std::string& value) {
  if (value.empty()) {
    FLogConsole.clear();
    return;
  }
  FLogConsole = FolderOf(value) + "/";
  QDir().mkpath(QString::fromStdString(FLogConsole));
}

void TCEFConfig::SetLogConsoleActive(bool value) {
  FLogConsoleActive = value;
  if (value && !FLogConsole.empty()) QDir().mkpath(QString::fromStdString(FLogConsole));
}

}  // namespace tmx
