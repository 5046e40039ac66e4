// TCEFConfig: the program's one application object of the browser engine
// host. Before the engine starts it reads and rewrites the component's
// settings file "ConfRAzaver.ini", applies the folders and switches found
// there, keeps the time of the last accepted script load and the folder of
// the console log. It is the engine configuration the automation component
// sees (IRAzaverEngineConfig).
//
// The page of the web client must keep its timers at full rate while its
// window is hidden or minimised (the unread-message monitor runs on them),
// so the engine is started with background timer throttling, renderer
// backgrounding and occluded-window backgrounding switched off.
#pragma once

#include <memory>
#include <string>

#include "automation/RAzaverEngineLink.h"
#include "browser/host/CefApplication.h"
#include "platform/classes/IniFiles.h"
#include "platform/classes/Types.h"

namespace tmx {

class TChromium;

// The web client's page gets the automation script and sends the program its
// commands: it is taken over HTTPS, or over plain HTTP only from this machine
// (a page the operator serves on a loopback address). Its host must read the
// same to every reader of an address: a name of letters, digits and hyphens
// whose last label is no number, or an IP address in its usual form (never
// 127.1, 0x7f.1, 2130706433, 127.0.0.+1, an IPv4 inside an IPv6 address or
// a trailing dot); no user before the host. The address admitted in its
// normal form (the one the browser is given), or empty when refused.
std::string AdmittedWebClientAddress(const std::string& address);
bool WebClientAddressAdmitted(const std::string& address);
// Whether `address` is on the same origin (scheme, host, port) as `admitted`.
bool SameWebOrigin(const std::string& address, const std::string& admitted);

class TCEFConfig : public TCefApplication, public IRAzaverEngineConfig {
 public:
  static constexpr const char* kIniName = "ConfRAzaver.ini";
  static constexpr const char* kDefaultWebClientUrl = "https://web.whatsapp.com/";

  TCEFConfig();
  ~TCEFConfig() override;

  // Reads and completes the settings file and starts the engine: true only
  // in the browser process with the engine initialised.
  bool StartMainProcess();

  void UpdateIniFile(const std::string& section, const std::string& key, const std::string& value) override;
  void UpdateDateIniFile() override;
  bool PathJsOverdue() const override;
  void SetError() override { FErrorInt = true; }
  bool ErrorInt() const override { return FErrorInt; }
  bool HasSettingsFile() const override { return FIniFIle != nullptr; }
  std::string LogConsole() const override { return FLogConsole; }
  bool LogConsoleActive() const override { return FLogConsoleActive; }
  std::string PathJS() const override { return FPathJS; }
  // The configuration values. The script's refresh address is the
  // environment's TRAMONTIX_JS_URL, set by the operator; there is none
  // otherwise (the local script serves, never refreshed). The web client's
  // address is TRAMONTIX_WEB_URL when set, else the web client's own, in
  // its normal form; an address AdmittedWebClientAddress refuses is answered
  // as empty (no page is opened from it) and WebClientRefusal says why.
  std::string ScriptUrl() const override;
  std::string WebClientUrl() const override;
  std::string WebClientRefusal() const override;
  void FreeEngine() override;

  void SetChromium(TChromium* chromium);
  TChromium* Chromium() const { return FChromium; }

  // Folder of the settings file; empty means the executable's folder.
  const std::string& DirIni() const { return FDirIni; }
  void SetDirIni(const std::string& folder) { FDirIni = folder; }
  TDateTime PathJsUpdate() const { return FPathJsUpdate; }
  bool Alterado() const { return Falterdo; }

  void SetPathFrameworkDirPath(const std::string& value);
  void SetPathResourcesDirPath(const std::string& value);
  void SetPathLocalesDirPath(const std::string& value);
  void SetPathCache(const std::string& value);
  void SetPathUserDataPath(const std::string& value);
  void SetPathLogFile(const std::string& value);
  void SetLogConsole(const std::string& value);
  void SetLogConsoleActive(bool value);

 private:
  static std::string ConfiguredWebClientAddress();
  void SetDefault();
  void ApplyToEngine();
  void WriteCurrentValues();
  // The common checks of the path setters; false when nothing changes.
  bool AcceptPath(const std::string& current, const std::string& value);

  TChromium* FChromium = nullptr;
  std::unique_ptr<TIniFile> FIniFIle;
  bool Falterdo = false;
  std::string FPathFrameworkDirPath, FPathResourcesDirPath, FPathLocalesDirPath, FPathCache,
      FPathUserDataPath, FPathLogFile;
  std::string FPathJS;
  unsigned FStartTimeOut = 5000;
  bool FErrorInt = false;
  TDateTime FPathJsUpdate = 0;
  std::string FLogConsole;
  bool FInDesigner = true;
  bool FLogConsoleActive = false;
  std::string FDirIni;
  bool SetEnableGPU = true;
  std::string SetDisableFeatures;
  bool SetLogSeverity = false;
};

// Parses "dd/mm/yy hh:nn:ss" (or with a four-digit year); false when the
// text is not such a date-time.
bool ParseIniDateTime(const std::string& text, TDateTime& out);

}  // namespace tmx
