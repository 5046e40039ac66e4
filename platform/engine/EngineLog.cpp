/*
 * Filters log lines by severity and appends the ones that pass to a file or to standard error. The
 * minimum level and the file name live in one process-wide state behind a mutex, which
 * configuring, querying and writing all take. Until ConfigureLog runs, lines from CEF_LOG_INFO up
 * go to standard error.
 */
#include "platform/engine/EngineLog.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/engine/EngineObject.h"

namespace tmx::engine {

namespace {

struct LogState {
  std::mutex mutex;
  int min_level = CEF_LOG_INFO;
  std::string file;
};

LogState& State() {
  static LogState state;
  return state;
}

// The default covers CEF_LOG_FATAL and anything above it; severities below CEF_LOG_INFO are
// filtered out before a name is needed, since no setting lowers the minimum that far.
const char* SeverityName(int severity) {
  switch (severity) {
    case CEF_LOG_INFO:
      return "INFO";
    case CEF_LOG_WARNING:
      return "WARNING";
    case CEF_LOG_ERROR:
      return "ERROR";
    default:
      return "FATAL";
  }
}

// Settings severities (LOGSEVERITY_*) to the cef_log scale.
int MinLevelFromSettings(int settings_severity) {
  switch (settings_severity) {
    case LOGSEVERITY_DISABLE:
      // One above the highest severity, so the comparison in WriteLog rejects fatal lines too.
      return CEF_LOG_FATAL + 1;
    case LOGSEVERITY_WARNING:
      return CEF_LOG_WARNING;
    case LOGSEVERITY_ERROR:
      return CEF_LOG_ERROR;
    case LOGSEVERITY_FATAL:
      return CEF_LOG_FATAL;
    default:
      return CEF_LOG_INFO;
  }
}

}  // namespace

void ConfigureLog(int settings_severity, const std::string& file) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.min_level = MinLevelFromSettings(settings_severity);
  s.file = file;
}

int MinLogLevel() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.min_level;
}

void WriteLog(int severity, const char* file, int line, const std::string& text) {
  auto& s = State();
  // Held until the line is written, so lines from several threads do not mix.
  std::lock_guard lock(s.mutex);
  if (severity < s.min_level) return;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%m%d/%H%M%S", &tm);
  // Opened and closed again for each line; if opening fails, the line is dropped.
  FILE* out = s.file.empty() ? stderr : std::fopen(s.file.c_str(), "a");
  if (!out) return;
  std::fprintf(out, "[%d:%s:%s:%s(%d)] %s\n", static_cast<int>(getpid()), stamp, SeverityName(severity),
               file ? file : "", line, text.c_str());
  if (out != stderr) std::fclose(out);
}

}  // namespace tmx::engine

using namespace tmx::engine;

extern "C" {

CEF_EXPORT int cef_get_min_log_level(void) {
  return MinLogLevel();
}

// Verbose logging is never enabled.
CEF_EXPORT int cef_get_vlog_level(const char*, size_t) {
  return 0;
}

CEF_EXPORT void cef_log(const char* file, int line, int severity, const char* message) {
  GuardedVoid("cef_log", [&] { WriteLog(severity, file, line, message ? message : ""); });
}

}  // extern "C"
