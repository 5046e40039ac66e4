// Error reporting of the engine binding and lines for the engine's log.
//
// A guarded operation catches an Exception, reports it with
// CustomExceptionHandler and rethrows only when the application object asks
// for it. Functions that the engine calls (C callbacks) go one step further:
// nothing may unwind through the engine's C frames, so they run their body in
// GuardEngineCallback, which reports whatever reaches it and returns the
// callback's failure value.
#pragma once

#include <exception>
#include <string>

#include "platform/classes/Exception.h"

namespace tmx {

// Source tag of every line the binding writes to the engine log.
inline constexpr const char* CEF_LOG_SOURCE = "EngineHost";
inline constexpr int CEF_LOG_LINE = 1;
// Severities the binding passes to the engine log.
inline constexpr int CEF_LOG_SEVERITY_INFO = 0;
inline constexpr int CEF_LOG_SEVERITY_ERROR = 2;

// Reports aName + " error : " + the message; true when the application
// object exists and asks for the exception to be raised again.
bool CustomExceptionHandler(const std::string& aName, const std::exception& aException);

// Writes the text to the debugger output (standard error) and, when the
// library is loaded, to the engine log with the error severity.
void OutputDebugMessage(const std::string& aMessage);

// Writes "PID: <pid>, TID: <tid><process type> - <text>" to the engine log when
// the library is loaded.
void CefDebugLog(const std::string& aMessage, int aSeverity);

// Passes one line to the engine's log call when tag and text are not empty.
// The caller makes sure the library is loaded.
void CefLog(const std::string& aFile, int aLine, int aSeverity, const std::string& aMessage);

// Writes the system's text for the calling thread's last error (errno) to
// the debugger output.
void OutputLastErrorMessage();

// Reports an exception that reached the engine boundary, where it must stop.
void ReportAtEngineBoundary(const char* aName, const char* aMessage) noexcept;

// Runs a guarded operation: an Exception is reported as aName + " error : "
// + its message and raised again only when CustomExceptionHandler asks for
// it; otherwise the operation ends there (its answer stays as it was).
template <class Body>
void CefGuarded(const char* aName, Body&& aBody) {
  try {
    aBody();
  } catch (const Exception& e) {
    if (CustomExceptionHandler(aName, e)) throw;
  }
}

// Runs the body of a function the engine calls. An exception that leaves the
// body (also one that CustomExceptionHandler asked to raise again) is
// reported and ends in aFailure; it never reaches the engine.
template <class R, class Body>
R GuardEngineCallback(const char* aName, R aFailure, Body&& aBody) noexcept {
  try {
    return aBody();
  } catch (const std::exception& e) {
    ReportAtEngineBoundary(aName, e.what());
  } catch (...) {
    ReportAtEngineBoundary(aName, "unknown exception");
  }
  return aFailure;
}

template <class Body>
void GuardEngineCallback(const char* aName, Body&& aBody) noexcept {
  try {
    aBody();
  } catch (const std::exception& e) {
    ReportAtEngineBoundary(aName, e.what());
  } catch (...) {
    ReportAtEngineBoundary(aName, "unknown exception");
  }
}

}  // namespace tmx
