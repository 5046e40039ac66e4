#include "platform/engine/qt/QtEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "platform/engine/EngineCommandLine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/qt/QtSupport.h"

namespace tmx::engine {

namespace {

// One switch as Qt WebEngine reads it from its environment: the flags are split at blanks outside
// double quotes, so a value holding a blank is quoted. A value holding a quote cannot be passed and is
// left out (logged); so is a switch without a name.
std::optional<QString> ChromiumFlag(const std::string& name, const std::string& value) {
  QString bare = QString::fromStdString(name);
  while (bare.startsWith('-')) bare.remove(0, 1);
  if (bare.isEmpty()) return std::nullopt;
  if (value.find('"') != std::string::npos || bare.contains('"') || bare.contains(' ')) {
    WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__,
             "switch --" + name + " cannot be passed to Chromium (a quote or blank where none may be)");
    return std::nullopt;
  }
  const QString flag = "--" + bare;
  if (value.empty()) return flag;
  const QString text = QString::fromStdString(value);
  return flag + "=" + (text.contains(' ') ? '"' + text + '"' : text);
}

}  // namespace

// Appends our switches to what the environment already asks of Chromium.
void PrepareChromiumEnvironment(const cef_settings_t& settings) {
  QStringList flags =
      QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")).split(' ', Qt::SkipEmptyParts);
  auto add = [&flags](const QString& flag) {
    if (!flags.contains(flag)) flags << flag;
  };
  add("--no-sandbox");
  add("--disable-gpu");
  add("--disable-gpu-compositing");
  if (settings.remote_debugging_port > 0)
    add("--remote-debugging-port=" + QString::number(settings.remote_debugging_port));
  QString locale = SettingText(settings.locale);
  if (!locale.isEmpty()) add("--lang=" + locale);
  // The engine's command line, as the program completed it before initialisation, reaches Chromium as a
  // real engine would pass it (e.g. keeping a hidden page's timers at full rate).
  for (const auto& [name, value] : GlobalSwitches()) {
    if (auto flag = ChromiumFlag(name, value)) add(*flag);
  }
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(' ').toLocal8Bit());
  // Resource and locale folders the program names are used when they hold Qt WebEngine's files.
  QString resources = SettingText(settings.resources_dir_path);
  if (!resources.isEmpty() && QFileInfo::exists(resources + "/qtwebengine_resources.pak")) {
    qputenv("QTWEBENGINE_RESOURCES_PATH", QFile::encodeName(resources));
  }
  QString locales = SettingText(settings.locales_dir_path);
  if (!locales.isEmpty() && QFileInfo(locales).isDir())
    qputenv("QTWEBENGINE_LOCALES_PATH", QFile::encodeName(locales));
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace tmx::engine
