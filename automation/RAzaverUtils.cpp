/*
 * Gives the component its process-wide services: logging, waits that keep events flowing, small
 * text conversions, and access to the configuration and dialogs that the application installs.
 * Those two are held as bare pointers in atomics, loaded at each use, and null means that the
 * service is absent. A log call first asks LogConsoleFile for a path; only when there is one is
 * the entry formatted, reduced to ASCII and appended.
 */
#include "automation/RAzaverUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

#include "automation/RAzaverEngineLink.h"
#include "automation/RAzaverTranslator.h"
#include "platform/classes/DateUtils.h"
#include "platform/classes/Exception.h"

namespace tmx {
namespace {

// These pointers are not owned. The atomics make the exchange of a pointer thread-safe, not the
// object behind it, so an installed object must outlive its last user.
std::atomic<IRAzaverEngineConfig*> g_engineConfig{nullptr};
std::atomic<IRAzaverDialogs*> g_dialogs{nullptr};
std::atomic<bool> g_terminating{false};

// UTF-8 to ASCII: every character outside ASCII becomes one "?".
std::string ToAsciiLog(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // For example, "até" arrives as 61 74 C3 A9: C3 yields the "?", and the continuation byte A9
    // matches neither branch and is dropped, giving "at?".
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if ((c & 0xC0) != 0x80) {  // lead byte of a multi-byte character (or a stray byte)
      out.push_back('?');
    }
  }
  return out;
}

std::string LogEntry(const std::string& text, const std::string& caption) {
  const std::string time = FormatDateTime("dd/mm/yy hh:nn:ss", Now());
  std::string entry;
  // Line breaks come before an entry, not after it, so the file does not end in one. A "CONSOLE"
  // entry gets an additional blank line ahead of it.
  if (caption == "CONSOLE") entry += "\r\n";
  entry += "\r\n";
  if (caption.empty()) {
    entry += "[" + time + "]  ";
  } else {
    entry += "[" + time + " - " + caption + "]  \r\n";
  }
  entry += text;
  return ToAsciiLog(entry);
}

// One write() on a descriptor opened for appending: concurrent writers and a
// crash never leave part of an entry behind.
void AppendWhole(const std::string& path, const std::string& data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const ssize_t written = ::write(fd, data.data(), data.size());
  (void)written;  // a short or failed write loses the entry, as any other log error
  ::close(fd);
}

void ProcessPendingEvents() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

}  // namespace

TAutomationIntervals& AutomationIntervals() {
  // Callers share this one object by reference, so a change reaches every later reader. The fields
  // are plain integers without locking; change them before other threads read them.
  static TAutomationIntervals intervals;
  return intervals;
}

int NextReopenWaitMs(int lastWaitMs) {
  const TAutomationIntervals& intervals = AutomationIntervals();
  if (lastWaitMs <= 0) return intervals.ReopenFirstMs;
  const int bound = std::max(intervals.ReopenMaxMs, 1);
  // Comparing with half the bound before doubling keeps the product from overflowing. With the
  // defaults the waits run 5000, 10000, 20000, 40000, 80000, 160000, and then 300000, because
  // 160000 is not below 150000.
  return lastWaitMs >= bound / 2 ? bound : lastWaitMs * 2;
}

IRAzaverEngineConfig* EngineConfig() {
  return g_engineConfig.load();
}
void SetEngineConfig(IRAzaverEngineConfig* config) {
  g_engineConfig.store(config);
}

IRAzaverDialogs* RAzaverDialogs() {
  return g_dialogs.load();
}
void SetRAzaverDialogs(IRAzaverDialogs* dialogs) {
  g_dialogs.store(dialogs);
}

std::string LogConsoleFile() {
  IRAzaverEngineConfig* config = EngineConfig();
  if (config == nullptr) return {};
  const std::string folder = config->LogConsole();
  if (!config->LogConsoleActive() || folder.empty()) return {};
  std::string path = folder;
  if (path.back() != '/') path += '/';
  // The name is worked out anew at each call, so entries move to a new file when the hour changes
  // without any handle to reopen. The folder must already exist, as AppendWhole creates only the
  // file.
  return path + "ConsoleMessage" + FormatDateTime("yymmdd_HH", Now()) + ".log";
}

void LogAdd(const std::string& text, const std::string& caption) {
  try {
    const std::string path = LogConsoleFile();
    if (!path.empty()) AppendWhole(path, LogEntry(text, caption));
  } catch (...) {
    // A lost log entry must never disturb the caller.
  }
}

int WholeSecondsUp(int ms) {
  // 1000 gives 1 and 1001 gives 2. Testing the remainder instead of adding 999 first avoids
  // overflow for very large values.
  return ms <= 0 ? 0 : ms / 1000 + (ms % 1000 != 0 ? 1 : 0);
}

std::string ShutDownStepText(const std::string& what, int boundMs) {
  return "Aguardando " + what + " (até " + std::to_string(WholeSecondsUp(boundMs)) + " s)";
}

void SleepNoFreeze(int ms) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto wait = std::chrono::milliseconds(ms < 0 ? 0 : ms);
  // Event handlers run inside this call, here and in the loop, so the caller's state may have
  // changed by the time it returns.
  ProcessPendingEvents();
  int counter = 0;
  do {
    // Events are processed on every 11th pass, each pass sleeping at least 1 ms. The loop tests
    // its condition last, so a zero or negative wait still sleeps once.
    if (++counter > 10) {
      counter = 0;
      ProcessPendingEvents();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (Clock::now() - start < wait);
}

std::string PrettyJSON(const std::string& json) {
  // The false argument turns off the parser's exceptions, so malformed text and valid JSON of
  // another type, such as an array, both end in the Exception below.
  const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw Exception("Texto JSON inválido");
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TrazApenasNumeros(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits.push_back(c);
  return digits;
}

std::string StrExtFile_Base64Type(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  const std::size_t dot = fileName.find_last_of('.');
  std::string ext;
  // The dot must follow the last slash; otherwise "dir.d/file" would take its extension from the
  // folder name.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = fileName.substr(dot + 1);
  if (ext.size() > 50) ext.resize(50);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  // These extensions have fixed prefixes and return before the general rule below, which turns
  // "foto.PNG" into "data:image/png;base64," and "a.pdf" into "data:application/pdf;base64,".
  if (ext == "mp4") return "data:application/mp4;base64,";
  if (ext == "mp3") return "data:audio/mp3;base64,";
  if (ext == "ogg") return "data:audio/ogg;base64,";
  if (ext == "avi") return "data:video/avi;base64,";
  if (ext == "mpeg") return "data:video/mpeg;base64,";

  static constexpr std::array<const char*, 7> kImageTypes = {"f_jpg", "f_jpeg", "f_tif", "f_ico",
                                                             "f_bmp", "f_png",  "f_raw"};
  std::string type = "application";
  // An empty string is found in every list entry, so without this check a name without an
  // extension would be typed as an image.
  if (!ext.empty()) {
    bool image = false;
    for (const char* name : kImageTypes) image = image || std::string(name).find(ext) != std::string::npos;
    if (image) {
      type = "image";
    } else if (std::string("f_mp3").find(ext) != std::string::npos) {
      type = "audio";
    }
  }
  return "data:" + type + "/" + ext + ";base64,";
}

bool ApplicationTerminating() {
  return g_terminating.load() || QCoreApplication::closingDown();
}
void SetApplicationTerminating(bool terminating) {
  g_terminating.store(terminating);
}

std::string ExecutableFolder() {
  std::array<char, 4096> buffer{};
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  // readlink adds no terminating zero, so the path is built from the returned length. The fallback
  // ends in a slash like the normal result, and callers can append a file name to either.
  if (n <= 0) return "./";
  std::string path(buffer.data(), static_cast<std::size_t>(n));
  return path.substr(0, path.find_last_of('/') + 1);
}

void WarningDesenv(const std::string& text) {
  // The pointer is loaded once, so the null check and the call use the same object.
  if (IRAzaverDialogs* dialogs = RAzaverDialogs())
    dialogs->Warning(MsgText(MSG_DeveloperWarning) + "\r" + text);
}

}  // namespace tmx
