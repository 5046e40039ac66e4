// The engine's log: lines of the library and of the program (cef_log) go to the log file chosen at
// initialisation, or to standard error when none was chosen, from the minimum severity on.
#pragma once

#include <string>

namespace tmx::engine {

// log_severity of the settings (cef_log_severity_t) and the log file; empty file: standard error.
void ConfigureLog(int settings_severity, const std::string& file);
// The lowest cef_log severity written (CEF_LOG_*); above CEF_LOG_FATAL nothing is written.
int MinLogLevel();
void WriteLog(int severity, const char* file, int line, const std::string& text);

}  // namespace tmx::engine
