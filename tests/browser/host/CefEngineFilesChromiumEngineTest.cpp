// The product library over Debian's Chromium (label engine) reads none of Qt WebEngine's resource and
// locale files: the program's file check asks the library and demands none.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "browser/host/CefFileChecks.h"

namespace tmx::test {
namespace {

TEST(CefEngineFilesChromium, TheChromiumBackEndNeedsNoQtWebEngineFiles) {
  void* library = ::dlopen((std::string(TMX_ENGINE_DIR) + "/libcef.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  const TEngineFiles needs = EngineFilesOf(library);
  EXPECT_TRUE(needs.ResourceFiles.empty()) << needs.ResourceFiles.front();
  EXPECT_EQ(needs.LocalesFolder, "");
  std::string missing;
  EXPECT_TRUE(CheckResources("/nonexistent", missing, needs.ResourceFiles));
  EXPECT_EQ(missing, "");
}

}  // namespace
}  // namespace tmx::test
