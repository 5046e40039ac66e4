// Loading of the engine library: stand-in libraries that export every entry
// point, or all but one, and a folder without a library.
#include "browser/host/CefApplicationCore.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "browser/host/CefLibFunctions.h"
#include "platform/classes/Exception.h"

namespace tmx {
namespace {

// Runs TCefApplicationCore's loader against real shared objects and reads the outcome from its
// status, its last error text and the captured stderr. A test calls Make with a folder, then
// LoadCEFlibrary. GlobalCEFApp and the resolved entry points belong to the whole process, not to
// one object: the first object to exist takes the global place, and a load is refused while a
// library is loaded. The fixture therefore holds the object in a unique_ptr, so that the end of a
// test frees the place for the next.
const std::string kStubDir = TMX_STUB_ENGINE_DIR;

// An application object that shows nothing and reads its library from the
// given folder.
struct CefLoaderTest : ::testing::Test {
  void Make(const std::string& aFolder) {
    app = std::make_unique<TCefApplicationCore>();
    // With no dialog, an error text can be read from stderr, which the tests capture.
    app->SetShowMessageDlg(false);
    app->SetFrameworkDirPath(aFolder);
  }
  std::unique_ptr<TCefApplicationCore> app;
};

// Asks the stub library for its collected log lines. A library without this export gives an empty
// text; a read also clears the lines, which LogProcessInfoWritesOneInformationLine needs.
std::string StubLogLines(void* aHandle) {
  using Reader = void (*)(std::string*);
  auto read = reinterpret_cast<Reader>(::dlsym(aHandle, "tmx_stub_log_lines"));
  std::string lines;
  if (read != nullptr) read(&lines);
  return lines;
}

TEST_F(CefLoaderTest, CompleteLibraryLoadsAndResolvesEveryEntryPoint) {
  Make(kStubDir + "/full");
  EXPECT_EQ(GlobalCEFApp, app.get());
  EXPECT_EQ(app->LibCefPath(), kStubDir + "/full/libcef.so");
  ASSERT_TRUE(app->LoadCEFlibrary()) << app->LastErrorMessage();
  EXPECT_EQ(app->Status(), asLoaded);
  EXPECT_TRUE(app->LibLoaded());
  EXPECT_TRUE(CefLibLoaded());
  int missing = 0;
// Expanded once for each name in the table, adding 1 for a null pointer. The semicolon is part of
// the macro, so the table's entries need no separator.
#define TMX_COUNT_MISSING(name) missing += (name == nullptr);
  TMX_CEF_ALL_ENTRIES(TMX_COUNT_MISSING)
#undef TMX_COUNT_MISSING
  EXPECT_EQ(missing, 0);
  EXPECT_NE(cef_zip_reader_create, nullptr);
}

TEST_F(CefLoaderTest, LibraryMissingOneEntryPointIsRefusedAsUnsupportedVersion) {
  Make(kStubDir + "/missing");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(app->LoadCEFlibrary());
  const std::string output = ::testing::internal::GetCapturedStderr();
  // One absent name is enough to refuse the whole library, and it is reported apart from a library
  // that cannot be opened, which gives asErrorLoadingLibrary.
  EXPECT_EQ(app->Status(), asErrorDLLVersion);
  EXPECT_FALSE(app->LibLoaded());
  EXPECT_EQ(app->LastErrorMessage(),
            "Unsupported CEF version !\r\n\r\nUse only the CEF binaries specified in the README.md file");
  EXPECT_NE(output.find("Unsupported CEF version !"), std::string::npos);
  // The module stays loaded.
  EXPECT_NE(app->LibHandle(), nullptr);
}

TEST_F(CefLoaderTest, MissingLibraryGivesTheLoadErrorWithTheSystemCode) {
  Make(kStubDir);  // a folder that holds no libcef.so itself
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(app->LoadCEFlibrary());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(app->Status(), asErrorLoadingLibrary);
  const std::string expected = "Error loading libcef.so\r\n\r\nError code : 0x00000002\r\n";
  EXPECT_EQ(app->LastErrorMessage().substr(0, expected.size()), expected);
  EXPECT_NE(app->LastErrorMessage().find("libcef.so"), std::string::npos);
}

TEST_F(CefLoaderTest, SecondLoadIsRefusedAndKeepsTheStatus) {
  Make(kStubDir + "/full");
  ASSERT_TRUE(app->LoadCEFlibrary());
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(app->LoadCEFlibrary());
  const std::string output = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(app->LastErrorMessage(), "GlobalCEFApp can only be initialized once per process.");
  EXPECT_NE(output.find("GlobalCEFApp can only be initialized once per process."), std::string::npos);
  // Still loaded, so that whoever started the engine can shut it down.
  EXPECT_EQ(app->Status(), asLoaded);
  EXPECT_TRUE(app->LibLoaded());
}

TEST_F(CefLoaderTest, AnotherObjectCannotLoadOverTheLoadedLibrary) {
  Make(kStubDir + "/full");
  ASSERT_TRUE(app->LoadCEFlibrary());
  TCefApplicationCore second;
  second.SetShowMessageDlg(false);
  second.SetFrameworkDirPath(kStubDir + "/missing");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(second.LoadCEFlibrary());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(second.LastErrorMessage(), "GlobalCEFApp can only be initialized once per process.");
  // The refusal marks only the second object, which holds no module; the first keeps its status.
  EXPECT_EQ(second.Status(), asErrorLoadingLibrary);
  EXPECT_EQ(second.LibHandle(), nullptr);
  // The running engine's entry points are untouched.
  EXPECT_NE(cef_zip_reader_create, nullptr);
  EXPECT_EQ(app->Status(), asLoaded);
  EXPECT_TRUE(CefLibLoaded());
}

TEST_F(CefLoaderTest, MissingBinariesExceptionRaisesTheErrorText) {
  Make(kStubDir + "/missing");
  app->SetMissingBinariesException(true);
  ::testing::internal::CaptureStderr();
  try {
    app->LoadCEFlibrary();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    // The same text is both stored and thrown.
    EXPECT_EQ(e.Message(), app->LastErrorMessage());
  }
  ::testing::internal::GetCapturedStderr();
}

TEST_F(CefLoaderTest, LogProcessInfoWritesOneInformationLine) {
  // Lines of earlier tests in this process are dropped first.
  if (void* loaded = ::dlopen((kStubDir + "/full/libcef.so").c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    // RTLD_NOLOAD yields a handle only when the library is already in the process, and it adds a
    // reference, which the dlclose gives back. The text read is thrown away.
    StubLogLines(loaded);
    ::dlclose(loaded);
  }
  Make(kStubDir + "/full");
  app->SetLogProcessInfo(true);
  ASSERT_TRUE(app->LoadCEFlibrary());
  const std::string lines = StubLogLines(app->LibHandle());
  // Searching backwards from 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(lines.rfind("EngineHost|1|0|PID: ", 0), 0u) << lines;
  EXPECT_NE(lines.find(", PT: Browser - Process started\n"), std::string::npos) << lines;
  EXPECT_EQ(lines.find('\n'), lines.size() - 1) << "exactly one line";
}

TEST_F(CefLoaderTest, OnlyTheFirstObjectBecomesGlobalAndItsDestructionClearsIt) {
  Make(kStubDir + "/full");
  {
    // Its destruction at the end of the block must not clear a global that points to another
    // object.
    TCefApplicationCore second;
    EXPECT_EQ(GlobalCEFApp, app.get());
  }
  EXPECT_EQ(GlobalCEFApp, app.get());
  app.reset();
  EXPECT_EQ(GlobalCEFApp, nullptr);
  EXPECT_FALSE(CefLibLoaded());
}

TEST(CefProcessTypeTest, TestProcessIsTheBrowserProcess) {
  EXPECT_EQ(ParseProcessType(), ptBrowser);
}

}  // namespace
}  // namespace tmx
