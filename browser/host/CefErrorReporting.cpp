/*
 * Turns failures into single lines of text for standard error and, once the library is loaded, for
 * the engine's log. Guarded operations arrive through CustomExceptionHandler, which reports first
 * and then answers whether to rethrow; exceptions stopped at a C callback arrive through
 * ReportAtEngineBoundary. Both go on to OutputDebugMessage, which writes to standard error first,
 * so that a report does not depend on the engine.
 */
#include "browser/host/CefErrorReporting.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefLibFunctions.h"

namespace tmx {
namespace {

void WriteDebuggerLine(const std::string& aText) noexcept {
  std::string line = aText;
  line += '\n';
  // One write per line, so lines of different threads do not mix.
  const char* p = line.data();
  size_t left = line.size();
  // A write may take only part of the line, so the loop goes on behind the bytes taken. A signal
  // (EINTR) causes a retry; other errors drop the rest.
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

const char* ProcessTypePart(TCefProcessType aType) {
  switch (aType) {
    case ptBrowser:
      return ", PT: Browser";
    case ptRenderer:
      return ", PT: Renderer";
    case ptZygote:
      return ", PT: Zygote";
    case ptGPU:
      return ", PT: GPU";
    case ptUtility:
      return ", PT: Utility";
    case ptOther:
      return ", PT: Other";
    case ptBroker:
    case ptCrashpad:
      break;
  }
  // Reached by the two types that break out of the switch; their log lines carry no PT part.
  return "";
}

}  // namespace

bool CustomExceptionHandler(const std::string& aName, const std::exception& aException) {
  OutputDebugMessage(aName + " error : " + aException.what());
  return GlobalCEFApp != nullptr && GlobalCEFApp->ReRaiseExceptions();
}

void OutputDebugMessage(const std::string& aMessage) {
  WriteDebuggerLine(aMessage);
  if (CefLibLoaded()) CefLog(CEF_LOG_SOURCE, CEF_LOG_LINE, CEF_LOG_SEVERITY_ERROR, aMessage);
}

void CefDebugLog(const std::string& aMessage, int aSeverity) {
  if (!CefLibLoaded()) return;
  std::string line = "PID: " + std::to_string(::getpid()) +
                     ", TID: " + std::to_string(static_cast<long>(::syscall(SYS_gettid))) +
                     ProcessTypePart(GlobalCEFApp->ProcessType()) + " - " + aMessage;
  CefLog(CEF_LOG_SOURCE, CEF_LOG_LINE, aSeverity, line);
}

void CefLog(const std::string& aFile, int aLine, int aSeverity, const std::string& aMessage) {
  // The system code page is UTF-8 here, so the program's text goes as it is.
  if (aFile.empty() || aMessage.empty() || cef_log == nullptr) return;
  cef_log(aFile.c_str(), aLine, aSeverity, aMessage.c_str());
}

void OutputLastErrorMessage() {
  // Copied first, because later calls may overwrite errno.
  const int code = errno;
  WriteDebuggerLine(std::strerror(code));
}

void ReportAtEngineBoundary(const char* aName, const char* aMessage) noexcept {
  // Building the text can throw, and leaving a noexcept function that way would end the program.
  try {
    OutputDebugMessage(std::string(aName) + " error : " + aMessage + " (stopped at the engine boundary)");
  } catch (...) {
    WriteDebuggerLine(aName);
  }
}

}  // namespace tmx
