#include "automation/CEFConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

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

// Why `address` is not opened, and where the operator changes it.
std::string RefusedWebClientAddressText(const std::string& address) {
  return "O endereço do WhatsApp Web configurado em TRAMONTIX_WEB_URL foi recusado: " + address +
         ". Só um endereço HTTPS, ou HTTP neste computador (localhost, 127.0.0.1, [::1]), escrito na sua forma "
         "usual e sem usuário, é aceito; nenhuma página é aberta. Corrija TRAMONTIX_WEB_URL e inicie o programa "
         "de novo.";
}

// A DNS name the way every reader of an address takes it as a name: labels of
// letters, digits and hyphens, no empty label (so no trailing dot), and a
// last label that is not a number (one that is makes a browser read the
// whole host as an IPv4 address in one of its short or hexadecimal forms).
bool PlainHostName(const QString& host) {
  const QStringList labels = host.split('.');
  for (const QString& label : labels) {
    if (label.isEmpty() || label.size() > 63) return false;
    for (const QChar c : label)
      if (!(c.isDigit() || (c >= 'a' && c <= 'z') || c == '-')) return false;
  }
  const QString& last = labels.last();
  bool numeric = false;
  last.toULongLong(&numeric, 0);  // decimal, 0x hexadecimal or 0 octal
  return !numeric && !last.startsWith("0x");
}

// An IP address written in the one form every reader takes for that address:
// 127.0.0.1 and ::1 as their own printers write them (no 127.1, 2130706433 or
// 0x7f.1, no IPv4 in an IPv6 address).
bool CanonicalIpAddress(const QString& host) {
  const QHostAddress address(host);
  if (address.isNull()) return false;
  if (address.protocol() == QAbstractSocket::IPv6Protocol && host.contains('.')) return false;
  return address.toString() == host;
}

}  // namespace

// The host as the address writes it (an IPv6 address with its brackets),
// lower-cased; empty when the address has no "//" authority.
QString HostAsWritten(const QString& address) {
  const qsizetype start = address.indexOf("://");
  if (start < 0) return {};
  QString authority = address.mid(start + 3);
  const qsizetype end = authority.indexOf(QRegularExpression("[/?#]"));
  if (end >= 0) authority.truncate(end);
  authority = authority.mid(authority.lastIndexOf('@') + 1);
  if (authority.startsWith('[')) return authority.left(authority.indexOf(']') + 1).toLower();
  const qsizetype port = authority.lastIndexOf(':');
  return (port >= 0 ? authority.left(port) : authority).toLower();
}

std::string AdmittedWebClientAddress(const std::string& address) {
  const QString text = QString::fromStdString(address);
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return {};
  const QString scheme = url.scheme().toLower();
  if (scheme != "https" && scheme != "http") return {};
  // The host QUrl reads must be the host as written: a short, hexadecimal,
  // octal or signed number form that QUrl turns into an address may be a
  // name to another reader (the browser's).
  const QString host = url.host(QUrl::FullyEncoded);
  const bool ipv6 = host.contains(':');
  const QString written = HostAsWritten(text);
  if (written != (ipv6 ? "[" + host + "]" : host) && written != url.host().toLower()) return {};
  if (!PlainHostName(host) && !CanonicalIpAddress(host)) return {};
  if (scheme == "http") {
    const bool loopback = host == "localhost" || (CanonicalIpAddress(host) && QHostAddress(host).isLoopback());
    if (!loopback) return {};
  }
  return url.toString(QUrl::FullyEncoded).toStdString();
}

bool WebClientAddressAdmitted(const std::string& address) {
  return !AdmittedWebClientAddress(address).empty();
}

bool SameWebOrigin(const std::string& address, const std::string& admitted) {
  const QUrl a(QString::fromStdString(address)), b(QString::fromStdString(admitted));
  if (!a.isValid() || !b.isValid()) return false;
  const QString scheme = a.scheme().toLower();
  const int defaultPort = scheme == "https" ? 443 : scheme == "http" ? 80 : -1;
  return scheme == b.scheme().toLower() && !a.host().isEmpty() &&
         a.host(QUrl::FullyEncoded).compare(b.host(QUrl::FullyEncoded), Qt::CaseInsensitive) == 0 &&
         a.port(defaultPort) == b.port(defaultPort);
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

std::string TCEFConfig::ConfiguredWebClientAddress() {
  return Trim(EnvOr("TRAMONTIX_WEB_URL", kDefaultWebClientUrl));
}

std::string TCEFConfig::WebClientUrl() const {
  return AdmittedWebClientAddress(ConfiguredWebClientAddress());
}

std::string TCEFConfig::WebClientRefusal() const {
  const std::string address = ConfiguredWebClientAddress();
  return AdmittedWebClientAddress(address).empty() ? RefusedWebClientAddressText(address) : std::string();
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
