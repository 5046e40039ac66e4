// What the automation component needs of the engine configuration object
// (the program's one browser-engine application object): its settings file,
// its error state, the console-log folder and the hook that frees it at
// shut-down. The configuration object registers itself here when it is
// created and unregisters when it goes. While none is registered the
// component has no settings file, local script or addresses, records no
// script error, and refuses to bind a console window.
#pragma once

#include <string>

namespace tmx {

class IRAzaverEngineConfig {
 public:
  virtual ~IRAzaverEngineConfig() = default;

  // The settings file "ConfRAzaver.ini" has been opened.
  virtual bool HasSettingsFile() const = 0;
  // An incompatible script was found: connecting and script commands are refused.
  virtual bool ErrorInt() const = 0;
  // Folder of the console log files, with a trailing separator.
  virtual std::string LogConsole() const = 0;
  virtual bool LogConsoleActive() const = 0;
  // Writes one value to the settings file at once.
  virtual void UpdateIniFile(const std::string& section, const std::string& key,
                             const std::string& value) = 0;
  // The local automation script: "js.abr" beside the executable.
  virtual std::string PathJS() const = 0;
  // The address the script is refreshed from, and the web client's address.
  virtual std::string ScriptUrl() const = 0;
  virtual std::string WebClientUrl() const = 0;
  // Why the configured web client address is refused and where it is
  // changed, in the operator's words; empty when it is admitted.
  virtual std::string WebClientRefusal() const { return {}; }
  // More than 50 whole minutes since the last accepted script load.
  virtual bool PathJsOverdue() const = 0;
  // Stamps the last accepted script load with now.
  virtual void UpdateDateIniFile() = 0;
  // Records that an incompatible script was found.
  virtual void SetError() = 0;
  // Frees the engine configuration object (the component's shut-down); it
  // unregisters itself from here.
  virtual void FreeEngine() = 0;
};

// The registered configuration object, or null.
IRAzaverEngineConfig* EngineConfig();
void SetEngineConfig(IRAzaverEngineConfig* config);

}  // namespace tmx
