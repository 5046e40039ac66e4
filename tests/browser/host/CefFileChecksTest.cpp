// File, version and path checks on real files in a scratch folder.
#include "browser/host/CefFileChecks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tmx {
namespace {
namespace fs = std::filesystem;

const std::string kStubDir = TMX_STUB_ENGINE_DIR;

// Gives each test a scratch folder of its own. The process id and test name in the path keep
// parallel runs apart, and SetUp clears leftovers of an earlier run that ended before TearDown.
class CefFileCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("tmx_file_checks_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Path(const std::string& aName) const { return (root_ / aName).string(); }
  // Creates parent folders as needed, replaces existing content and returns the full path. The
  // stream is a temporary, so the file is flushed and closed before the path is handed out.
  std::string Touch(const std::string& aName, const std::string& aContent = "x") const {
    fs::create_directories((root_ / aName).parent_path());
    std::ofstream(root_ / aName) << aContent;
    return Path(aName);
  }

  fs::path root_;
};

TEST_F(CefFileCheckTest, CheckFilesExistListsEveryMissingEntryInOrder) {
  const std::string present = Touch("a.pak");
  fs::create_directories(root_ / "folder");
  std::string missing = "old\r\n";
  // An empty name is skipped, while a folder does not count as an existing file. Names are
  // appended to the text already there, each followed by CRLF.
  EXPECT_FALSE(CheckFilesExist({Path("b.pak"), present, "", Path("folder"), Path("c.pak")}, missing));
  EXPECT_EQ(missing, "old\r\n" + Path("b.pak") + "\r\n" + Path("folder") + "\r\n" + Path("c.pak") + "\r\n");

  std::string untouched = "keep";
  EXPECT_TRUE(CheckFilesExist({present, ""}, untouched));
  EXPECT_EQ(untouched, "keep");
}

TEST_F(CefFileCheckTest, CheckDLLsOfAMissingFolderListsAllItsFilesAfterTheTrimmedText) {
  // The earlier text loses the white space at both ends, then gets one CRLF before the new entry.
  std::string missing = "  \r\nearlier\r\n ";
  EXPECT_FALSE(CheckDLLs(Path("absent"), missing));
  EXPECT_EQ(missing, "earlier\r\n" + Path("absent") + "/libcef.so\r\n");
}

TEST_F(CefFileCheckTest, CheckDLLsAndResourcesFindTheirFilesInAnExistingFolder) {
  Touch("libcef.so");
  std::string missing;
  EXPECT_TRUE(CheckDLLs(root_.string(), missing));
  EXPECT_EQ(missing, "");

  Touch("qtwebengine_resources.pak");
  // The text is still empty here because the successful check left it alone. One resource file
  // exists, so it must be absent from the list while its sibling is reported.
  EXPECT_FALSE(CheckResources(root_.string(), missing));
  EXPECT_EQ(missing.find(Path("qtwebengine_resources.pak")), std::string::npos);
  EXPECT_NE(missing.find(Path("qtwebengine_resources_100p.pak") + "\r\n"), std::string::npos);
}

TEST_F(CefFileCheckTest, CheckLocalesChecksTheRequiredLocalesOnly) {
  Touch("loc/en-US.pak");
  std::string missing;
  EXPECT_FALSE(CheckLocales(Path("loc"), missing, "en-US,pt-BR"));
  EXPECT_EQ(missing, Path("loc") + "/pt-BR.pak\r\n");

  Touch("loc/pt-BR.pak");
  missing.clear();
  // Blanks after a comma in the locale list are ignored.
  EXPECT_TRUE(CheckLocales(Path("loc"), missing, "en-US, pt-BR"));
}

TEST(CefLocalesTest, EmptyFolderMeansTheLocalesBesideTheExecutable) {
  const std::string folder = GetModulePath() + CEF_LOCALES_DIR + "/";
  // The expected lists assume that no locale folder lies beside the test program, so the test
  // stops if there is one.
  ASSERT_FALSE(std::filesystem::exists(folder));
  std::string missing;
  EXPECT_FALSE(CheckLocales("", missing, "en-US,pt-BR"));
  // With the whole folder absent, a CRLF precedes the entries even though the text started empty.
  EXPECT_EQ(missing, "\r\n" + folder + "en-US.pak\r\n" + folder + "pt-BR.pak\r\n");

  missing.clear();
  // Without a list of required locales the full built-in set is checked, hence names that were not
  // asked for above.
  EXPECT_FALSE(CheckLocales("", missing));
  EXPECT_NE(missing.find(folder + "zh-TW.pak\r\n"), std::string::npos);
  EXPECT_NE(missing.find(folder + "am.pak\r\n"), std::string::npos);
}

TEST(CefDllsTest, EmptyFolderMeansTheExecutablesFolderNotTheWorkingFolder) {
  std::string missing;
  // The return value is not examined; the path in the text shows which folder was searched.
  CheckDLLs("", missing);
  EXPECT_EQ(missing, GetModulePath() + "libcef.so\r\n");
}

// An empty path passes, as there is no separate helper to look for. Success leaves "x " as it is;
// failure trims it to "x", adds CRLF and then the bare file name with no line end after it.
TEST_F(CefFileCheckTest, CheckSubprocessPathReportsTheFileNameOnly) {
  std::string missing = "x ";
  EXPECT_TRUE(CheckSubprocessPath("", missing));
  EXPECT_TRUE(CheckSubprocessPath(Touch("helper"), missing));
  EXPECT_EQ(missing, "x ");
  EXPECT_FALSE(CheckSubprocessPath(Path("sub/helper-missing"), missing));
  EXPECT_EQ(missing, "x\r\nhelper-missing");
}

TEST_F(CefFileCheckTest, VersionsAreReadFromTheLibrarysMarker) {
  const std::string full = kStubDir + "/full/libcef.so";
  const std::string other = kStubDir + "/missing/libcef.so";
  TFileVersionInfo v;
  ASSERT_TRUE(GetDLLVersion(full, v));
  EXPECT_EQ(FileVersionInfoToString(v), "106.1.1.0");
  // The four numbers are packed into 16 bits each, major highest: 106 at bit 48, 1 at bit 32, 1 at
  // bit 16 and 0 at the bottom.
  EXPECT_EQ(GetExtendedFileVersion(full), (106ull << 48) | (1ull << 32) | (1ull << 16));
  EXPECT_TRUE(CheckDLLVersion(full, 106, 1, 1, 0));
  EXPECT_FALSE(CheckDLLVersion(other, 106, 1, 1, 0));  // carries 106.1.1.1
  EXPECT_TRUE(CheckDLLVersion(other, 106, 1, 1, 1));

  const std::string text = Touch("notes.txt", "no marker here");
  ::testing::internal::CaptureStderr();
  // A file without a marker reads as version 0. The surrounding stderr capture keeps the reports
  // of these expected failures out of the test output.
  EXPECT_EQ(GetExtendedFileVersion(text), 0u);
  EXPECT_FALSE(CheckDLLVersion(text, 106, 1, 1, 0));
  EXPECT_FALSE(GetDLLVersion(Path("absent.so"), v));
  ::testing::internal::GetCapturedStderr();
}

// The padding is cut so that the marker starts that many bytes before the 1 MiB boundary. The
// marker name is 19 characters long: 7 leaves "TMX-ENG" in the first chunk, 19 leaves the whole
// name, and 25 leaves the name plus "106.2.". A reader must therefore carry the tail over and wait
// for the rest of the number. The padding has to follow the reader's chunk size, or the boundary
// is no longer crossed.
TEST_F(CefFileCheckTest, MarkerStraddlingTheReadChunksIsFound) {
  // Bytes of the marker before the end of the first chunk: part of the marker, all of it with part
  // of the version, all of it with no version.
  for (size_t before : {7, 25, 19}) {
    std::string content(1 << 20, 'z');
    content.resize(content.size() - before);
    content += "TMX-ENGINE-VERSION=106.2.3.4";
    // The zero byte ends the version text; without it the filler would run straight on from the
    // last digit.
    content.push_back('\0');
    content += std::string(100, 'y');
    const std::string file = Touch("big.bin", content);
    TFileVersionInfo v;
    ASSERT_TRUE(GetDLLVersion(file, v)) << before;
    EXPECT_EQ(FileVersionInfoToString(v), "106.2.3.4");
  }
}

// An empty expected version means not found. Each number must fit 16 bits, so 70000 is refused,
// and the end of the file is as good an end as a zero byte. A marker without a version does not
// stop the search, so the last row finds 106.1.1.2. Its zero byte is added separately because a
// string built from a literal would end there.
TEST_F(CefFileCheckTest, MarkerTextMustHoldFourNumbers) {
  struct Case {
    std::string content;
    std::string version;
  } cases[] = {
      {"head TMX-ENGINE-VERSION=1.2.3.4", "1.2.3.4"},  // at the very end
      {"TMX-ENGINE-VERSION=106.1.1", ""},
      {"TMX-ENGINE-VERSION=106.1.1.70000", ""},
      {"TMX-ENGINE-VERSION=", ""},
      {"TMX-ENGINE-VERSION106.1.1.0", ""},
      // The marker's characters without a version (as in a program that carries these checks), then
      // the marker itself.
      {std::string("TMX-ENGINE-VERSION=") + '\0' + "x TMX-ENGINE-VERSION=106.1.1.2", "106.1.1.2"},
  };
  ::testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    TFileVersionInfo v;
    const bool found = GetDLLVersion(Touch("lib.so", c.content), v);
    EXPECT_EQ(found, !c.version.empty()) << c.content;
    if (found) {
      EXPECT_EQ(FileVersionInfoToString(v), c.version);
    }
  }
  ::testing::internal::GetCapturedStderr();
}

TEST(CefFileVersionTest, SplitsTheValueMostSignificantFirst) {
  TFileVersionInfo v;
  // Taken 16 bits at a time from the top, the value reads 0x006A = 106, then 1, 2 and 3.
  UInt64ToFileVersionInfo(0x006A000100020003ull, v);
  EXPECT_EQ(v.MajorVer, 106);
  EXPECT_EQ(v.MinorVer, 1);
  EXPECT_EQ(v.Release, 2);
  EXPECT_EQ(v.Build, 3);
}

TEST_F(CefFileCheckTest, HeaderMachineComesFromTheElfHeader) {
  // Starts at a value that is not a valid result here, so the checks prove that the function wrote
  // to it.
  std::uint16_t machine = 99;
  ASSERT_TRUE(GetDLLHeaderMachine(kStubDir + "/full/libcef.so", machine));
  EXPECT_EQ(machine, CEF_MACHINE_X86_64);
  // This is the running test program itself, which ties the expectation to an x86-64 build.
  ASSERT_TRUE(GetDLLHeaderMachine("/proc/self/exe", machine));
  EXPECT_EQ(machine, CEF_MACHINE_X86_64);

  // The second file has the ELF magic but ends before the machine field, so the magic alone must
  // not be enough. Its literal is split because E is a hex digit and would join the escape. A
  // failed read sets the machine to 0 and does not keep the old value.
  const std::string cases[] = {Touch("text.txt", "plain text, not a library"),
                               Touch("short.so",
                                     "\x7f"
                                     "ELF"),
                               Path("absent.so")};
  for (const auto& file : cases) {
    machine = 99;
    EXPECT_FALSE(GetDLLHeaderMachine(file, machine)) << file;
    EXPECT_EQ(machine, 0) << file;
  }
  EXPECT_FALSE(Is32BitProcess());
}

TEST(CefPathTest, RelativePathsAreTakenFromTheExecutablesFolder) {
  const std::string module = GetModulePath();
  ASSERT_FALSE(module.empty());
  EXPECT_EQ(module.back(), '/');
  // The module path ends in a slash, so the first parent_path removes just that slash and the
  // second goes up one folder.
  const std::string parent = std::filesystem::path(module).parent_path().parent_path().string();
  EXPECT_EQ(CustomAbsolutePath("cache"), module + "cache");
  EXPECT_EQ(CustomAbsolutePath("../cache"), parent + "/cache");
  EXPECT_EQ(CustomAbsolutePath("/a/./b/../c"), "/a/c");
  EXPECT_EQ(CustomAbsolutePath(""), "");
  // With the second argument true the path must exist, otherwise the result is empty. The same
  // name without that argument would be resolved like "cache" above.
  EXPECT_EQ(CustomAbsolutePath("surely-absent-folder", true), "");
  EXPECT_EQ(CustomAbsolutePath(".", true), module);
  EXPECT_TRUE(CustomPathIsRelative("cache"));
  EXPECT_FALSE(CustomPathIsRelative("/cache"));
  EXPECT_FALSE(CustomPathIsUNC("//server/share"));

  std::string result = "old";
  EXPECT_FALSE(CustomPathCanonicalize("", result));
  EXPECT_EQ(result, "");
  // 5000 characters are more than Linux's PATH_MAX of 4096, and the path is refused.
  EXPECT_FALSE(CustomPathCanonicalize(std::string(5000, 'a'), result));
}

TEST(CefPathTest, GetAbsoluteDirPathAddsTheDelimiterAndTellsWhetherTheFolderExists) {
  std::string result = "old";
  EXPECT_TRUE(GetAbsoluteDirPath("", result));
  EXPECT_EQ(result, "");
  EXPECT_TRUE(GetAbsoluteDirPath(".", result));
  EXPECT_EQ(result, GetModulePath());
  // The result is filled in even when the folder is absent, so a caller has to look at the return
  // value to learn whether it exists.
  EXPECT_FALSE(GetAbsoluteDirPath("surely-absent-folder", result));
  EXPECT_EQ(result, GetModulePath() + "surely-absent-folder/");
}

// A match needs two dashes, the exact name and the equals sign, so "--types=", "-type=" and a bare
// "--type" are passed over. An empty value still counts as found, which is why the return value
// and the text are separate.
TEST(CefCommandLineSwitchTest, TheLastMatchingSwitchWinsWithoutRegardToCase) {
  struct Case {
    std::vector<std::string> args;
    bool found;
    std::string value;
  } cases[] = {
      {{"--Type=gpu-process", "--type=renderer"}, true, "renderer"},
      {{"--type=renderer", "--TYPE=zygote", "other"}, true, "zygote"},
      {{"--type=", "x"}, true, ""},
      {{"--types=renderer", "-type=renderer", "--type"}, false, ""},
      {{}, false, ""},
  };
  for (const auto& c : cases) {
    std::string value = "unchanged";
    EXPECT_EQ(FindCommandLineSwitchValue(c.args, "type", value), c.found);
    if (c.found) {
      EXPECT_EQ(value, c.value);
    }
  }
  std::string value;
  // This form reads the test program's own command line, hence a name that nobody would pass.
  EXPECT_FALSE(GetCommandLineSwitchValue("surely-not-given", value));
}

TEST(CefConverterTest, DeviceToLogicalRoundsTowardsMinusInfinity) {
  EXPECT_EQ(DeviceToLogical(5, 1.5), 3);
  // -5 / 1.5 is -3.33, which floors to -4; plain truncation would give -3 and shift points left of
  // or above the origin.
  EXPECT_EQ(DeviceToLogical(-5, 1.5), -4);
  EXPECT_EQ(DeviceToLogical(6, 1.5), 4);
  TCefMouseEvent event{10, -3, 0};
  // The event form changes the coordinates in place: 10 becomes 5, and -3 becomes -1.5 and then
  // -2.
  DeviceToLogical(event, 2.0);
  EXPECT_EQ(event.x, 5);
  EXPECT_EQ(event.y, -2);
}

TEST(CefConverterTest, DropEffectsAndDragOperationsMapBothWays) {
  struct Case {
    std::uint32_t effect;
    std::uint32_t ops;
  } cases[] = {{DROPEFFECT_NONE, DRAG_OPERATION_NONE},
               {DROPEFFECT_COPY, DRAG_OPERATION_COPY},
               {DROPEFFECT_LINK, DRAG_OPERATION_LINK},
               {DROPEFFECT_MOVE, DRAG_OPERATION_MOVE},
               {DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                DRAG_OPERATION_COPY | DRAG_OPERATION_MOVE | DRAG_OPERATION_LINK}};
  for (const auto& c : cases) {
    // A nonzero start value shows that the output is overwritten and not merged with its old bits.
    std::uint32_t ops = 12345;
    DropEffectToDragOperation(c.effect, ops);
    EXPECT_EQ(ops, c.ops);
    std::uint32_t effect = 12345;
    DragOperationToDropEffect(c.ops, effect);
    EXPECT_EQ(effect, c.effect);
  }
  std::uint32_t ops = 0;
  // Bits with no counterpart are dropped, so the high bit vanishes and copy remains.
  DropEffectToDragOperation(0x80000000u | DROPEFFECT_COPY, ops);
  EXPECT_EQ(ops, static_cast<std::uint32_t>(DRAG_OPERATION_COPY));
  std::uint32_t effect = 0;
  // Generic and delete have no drop effect of their own, so the result is none and not an
  // approximation.
  DragOperationToDropEffect(DRAG_OPERATION_GENERIC | DRAG_OPERATION_DELETE, effect);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
}

TEST(CefConverterTest, MouseKeyFlagsBecomeEngineEventFlags) {
  EXPECT_EQ(GetCefMouseModifiers(0), static_cast<std::uint32_t>(EVENTFLAG_NONE));
  EXPECT_EQ(
      GetCefMouseModifiers(MK_SHIFT | MK_CONTROL | MK_LBUTTON | MK_MBUTTON | MK_RBUTTON),
      static_cast<std::uint32_t>(EVENTFLAG_SHIFT_DOWN | EVENTFLAG_CONTROL_DOWN | EVENTFLAG_LEFT_MOUSE_BUTTON |
                                 EVENTFLAG_MIDDLE_MOUSE_BUTTON | EVENTFLAG_RIGHT_MOUSE_BUTTON));
}

TEST(CefDisplayTest, WithoutAWindowSystemTheScreenHasTheDefaultDensity) {
  EXPECT_EQ(GetScreenDPI(), 96);
  EXPECT_FLOAT_EQ(GetDeviceScaleFactor(), 1.0f);
  // Starting at 7 shows that a failed query resets the value to 0, so the return value has to be
  // checked before dividing by it.
  std::uint32_t dpi = 7;
  EXPECT_FALSE(GetDPIForHandle(0, dpi));
  EXPECT_EQ(dpi, 0u);
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  EXPECT_TRUE(GetWindowsMajorMinorVersion(major, minor));
  // The minor number is not checked because 0 is a valid one.
  EXPECT_GT(major, 0u);
}

// The encoding is done by the library, so without it the header is still built and just the
// payload is empty. Empty input is different: it gives no URI at all. An empty charset leaves out
// the charset part, as the image row shows.
TEST(CefDataUriTest, WithoutTheLibraryThePayloadIsEmpty) {
  EXPECT_EQ(CefGetDataURI("abc", "text/plain"), "data:text/plain;charset=utf-8;base64,");
  EXPECT_EQ(CefGetDataURI("", "text/plain"), "");
  EXPECT_EQ(CefGetDataURI("ab", 2, "image/png", ""), "data:image/png;base64,");
  EXPECT_EQ(CefBase64Encode("abc", 3), "");
  EXPECT_EQ(CefUriEncode("a b", true), "");
}

}  // namespace
}  // namespace tmx
