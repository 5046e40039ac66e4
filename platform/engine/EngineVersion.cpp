// What the library says about its versions: the C API it implements (106.1.1), the Chromium under the
// back end, the API hashes, and the version marker that file checks read without loading the library.
#include "platform/engine/EngineRuntime.h"

#if defined(TMX_ENGINE_QT)
#include "platform/engine/BackendChoice.h"
#endif

#include <cstdlib>
#include <cstring>
#include <string>

// In its own section so that a reader of the ELF file finds it without loading the library.
extern "C" CEF_EXPORT const char tmx_engine_version_marker[];
__attribute__((section(TMX_ENGINE_VERSION_SECTION), used)) const char tmx_engine_version_marker[] =
    TMX_ENGINE_VERSION_MARKER;

namespace {

// The four numbers of the Chromium underneath (the child browser's or Qt WebEngine's), 0 for the fake.
int ChromeVersionPart(int index) {
#if defined(TMX_ENGINE_QT)
  const std::string version = tmx::engine::ChosenChromiumVersion();
  const char* text = version.c_str();
  for (int i = 0; text && *text; ++i) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (i == index) return static_cast<int>(value);
    if (!end || *end != '.') break;
    text = end + 1;
  }
#else
  (void)index;
#endif
  return 0;
}

}  // namespace

extern "C" {

// Hashes that identify this implementation of the API (the same for every entry asked).
CEF_EXPORT const char* cef_api_hash(int entry) {
  switch (entry) {
    case CEF_API_HASH_PLATFORM:
      return "tmx-engine-106-linux-x86_64";
    case CEF_API_HASH_UNIVERSAL:
      return "tmx-engine-106-universal";
    case CEF_API_HASH_COMMIT:
      return "tmx-engine-106.1.1";
    default:
      return nullptr;
  }
}

CEF_EXPORT int cef_version_info(int entry) {
  switch (entry) {
    case CEF_VERSION_INFO_CEF_MAJOR:
      return CEF_VERSION_MAJOR;
    case CEF_VERSION_INFO_CEF_MINOR:
      return CEF_VERSION_MINOR;
    case CEF_VERSION_INFO_CEF_PATCH:
      return CEF_VERSION_PATCH;
    case CEF_VERSION_INFO_CEF_COMMIT:
      return CEF_COMMIT_NUMBER;
    case CEF_VERSION_INFO_CHROME_MAJOR:
    case CEF_VERSION_INFO_CHROME_MINOR:
    case CEF_VERSION_INFO_CHROME_BUILD:
    case CEF_VERSION_INFO_CHROME_PATCH:
      return ChromeVersionPart(entry - CEF_VERSION_INFO_CHROME_MAJOR);
    default:
      return 0;
  }
}

}  // extern "C"
