// The stand-in library's log call: it keeps the lines it receives so that a
// test can read them back through tmx_stub_log_lines.
#undef cef_log

#include <mutex>
#include <string>

#define TMX_STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::mutex lines_lock;
std::string lines;
}  // namespace

TMX_STUB_EXPORT void cef_log(const char* file, int line, int severity, const char* message) {
  std::lock_guard<std::mutex> guard(lines_lock);
  lines +=
      std::string(file) + "|" + std::to_string(line) + "|" + std::to_string(severity) + "|" + message + "\n";
}

// Every line so far, "file|line|severity|text" each, and forgets them.
TMX_STUB_EXPORT void tmx_stub_log_lines(std::string* out) {
  std::lock_guard<std::mutex> guard(lines_lock);
  *out = lines;
  lines.clear();
}

// The version marker the file checks read (no loading needed).
__attribute__((used, section(".tmx_engine_version"))) const char tmx_stub_version[] =
    "TMX-ENGINE-VERSION=" TMX_STUB_VERSION;
