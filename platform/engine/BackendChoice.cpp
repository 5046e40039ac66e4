// Which back end the product library runs: the environment's TRAMONTIX_BROWSER ("chromium" or "qt")
// chooses; without it, a current Chromium when one is installed (newer than the one under Qt
// WebEngine), else Qt WebEngine.
#include "platform/engine/BackendChoice.h"

#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <cstdlib>
#include <cstring>

#include "platform/engine/EngineLog.h"
#include "platform/engine/EngineRuntime.h"
#include "platform/engine/chromium/ChromiumBackend.h"

namespace tmx::engine {

std::unique_ptr<Backend> MakeQtBackend();

namespace {

int MajorOf(const std::string& version) {
  return std::atoi(version.c_str());
}

const char* Choose() {
  const char* asked = std::getenv("TRAMONTIX_BROWSER");
  if (asked && std::strcmp(asked, "chromium") == 0) return "chromium";
  if (asked && std::strcmp(asked, "qt") == 0) return "qt";
  if (asked && *asked)
    WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__,
             std::string("TRAMONTIX_BROWSER=") + asked + " is neither chromium nor qt; the default holds");
  const int installed = MajorOf(chromium::InstalledVersion());
  return installed > MajorOf(qWebEngineChromiumVersion()) ? "chromium" : "qt";
}

}  // namespace

const char* ChosenBackend() {
  static const char* const chosen = Choose();
  return chosen;
}

std::string ChosenChromiumVersion() {
  return std::strcmp(ChosenBackend(), "chromium") == 0 ? chromium::InstalledVersion()
                                                        : std::string(qWebEngineChromiumVersion());
}

std::unique_ptr<Backend> MakeBackend() {
  return std::strcmp(ChosenBackend(), "chromium") == 0 ? chromium::MakeBackend() : MakeQtBackend();
}

}  // namespace tmx::engine
