// The cache clean-up before the engine starts, in a temporary folder: the
// folder is moved aside and deleted in the background, with or without the
// cookie database; and the counting of the engine's sub-processes.
#include "browser/host/CefApplicationCache.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "browser/bindings/CefApp.h"
#include "browser/host/CefApplicationCore.h"

namespace tmx {
namespace {

namespace fs = std::filesystem;

class CefCacheCleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::path(::testing::TempDir()) / ("tmx_cache_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    cache_ = (root_ / "cache").string();
    app_.SetShowMessageDlg(false);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  static void Write(const fs::path& aFile) {
    fs::create_directories(aFile.parent_path());
    std::ofstream(aFile) << "x";
  }
  // A cache with pages, a sub-folder and the cookie files.
  void MakeCache() {
    Write(fs::path(cache_) / "index");
    Write(fs::path(cache_) / "Cache" / "data_1");
    Write(fs::path(cache_) / "LocalPrefs.json");
    Write(fs::path(cache_) / "Network" / "Cookies");
    Write(fs::path(cache_) / "Network" / "Cookies-journal");
    Write(fs::path(cache_) / "Network" / "TransportSecurity");
  }
  // The background deletion ends on its own: wait for it, with a bound.
  static bool WaitGone(const fs::path& aPath) {
    for (int i = 0; i < 1000 && fs::exists(aPath); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !fs::exists(aPath);
  }

  fs::path root_;
  std::string cache_;
  TCefApplicationCore app_;
};

TEST_F(CefCacheCleanupTest, CacheIsMovedToTheFirstFreeNameAndDeletedInTheBackground) {
  MakeCache();
  fs::create_directory(root_ / "cache_1");
  app_.RenameAndDeleteDir(cache_, false);
  EXPECT_FALSE(fs::exists(cache_));
  EXPECT_TRUE(fs::exists(root_ / "cache_1")) << "an existing folder is left alone";
  EXPECT_TRUE(WaitGone(root_ / "cache_2"));
}

TEST_F(CefCacheCleanupTest, KeptCookiesComeBackIntoTheFreshCacheFolder) {
  MakeCache();
  app_.RenameAndDeleteDir(cache_, true);
  EXPECT_TRUE(fs::exists(fs::path(cache_) / "Network" / "Cookies"));
  EXPECT_TRUE(fs::exists(fs::path(cache_) / "Network" / "Cookies-journal"));
  EXPECT_TRUE(fs::exists(fs::path(cache_) / "LocalPrefs.json"));
  EXPECT_FALSE(fs::exists(fs::path(cache_) / "index"));
  EXPECT_FALSE(fs::exists(fs::path(cache_) / "Network" / "TransportSecurity"));
  EXPECT_TRUE(WaitGone(root_ / "cache_1"));
}

TEST_F(CefCacheCleanupTest, BackgroundDeletionCanKeepTheCookies) {
  // What happens to a moved-aside cache whose cookies could not be moved back.
  MakeCache();
  TCEFDirectoryDeleterThread::Start(cache_, true);
  EXPECT_TRUE(WaitGone(fs::path(cache_) / "Cache"));
  EXPECT_TRUE(WaitGone(fs::path(cache_) / "index"));
  EXPECT_TRUE(WaitGone(fs::path(cache_) / "Network" / "TransportSecurity"));
  EXPECT_TRUE(fs::exists(fs::path(cache_) / "Network" / "Cookies"));
  EXPECT_TRUE(fs::exists(fs::path(cache_) / "Network" / "Cookies-journal"));
  EXPECT_TRUE(fs::exists(fs::path(cache_) / "LocalPrefs.json"));
}

TEST_F(CefCacheCleanupTest, DeleteCookiesWithoutACacheFolderTouchesNothing) {
  app_.SetDeleteCookies(true);
  // With no cache folder the start deletes nothing anywhere; the working
  // folder holds a cookie database that must survive.
  Write(root_ / "Network" / "Cookies");
  const fs::path previous = fs::current_path();
  fs::current_path(root_);
  // The library is not loaded: the clean-up runs, the engine's call does not.
  EXPECT_FALSE(app_.InitializeLibrary(MakeRef<TCustomCefApp>(&app_)));
  fs::current_path(previous);
  EXPECT_TRUE(fs::exists(root_ / "Network" / "Cookies"));
}

TEST_F(CefCacheCleanupTest, DeleteCookiesDatabaseNeedsBothFiles) {
  Write(fs::path(cache_) / "Network" / "Cookies");
  app_.DeleteCookiesDB(cache_ + "/Network");
  EXPECT_FALSE(fs::exists(fs::path(cache_) / "Network" / "Cookies"));
  EXPECT_FALSE(DeleteFileList({cache_ + "/Network/Cookies", cache_ + "/Network/Cookies-journal"}));
}

TEST_F(CefCacheCleanupTest, ContentsAreDeletedKeepingCookieFilesAndNetworkFolders) {
  Write(fs::path(cache_) / "a" / "cookies");
  Write(fs::path(cache_) / "a" / "other");
  Write(fs::path(cache_) / "Network" / "x");
  Write(fs::path(cache_) / "network" / "y");
  const std::vector<std::string> keep = {"Cookies"};
  EXPECT_TRUE(DeleteDirContents(cache_, &keep));
  EXPECT_TRUE(fs::exists(fs::path(cache_) / "a" / "cookies")) << "names compare without case";
  EXPECT_FALSE(fs::exists(fs::path(cache_) / "a" / "other"));
  EXPECT_TRUE(fs::is_directory(fs::path(cache_) / "Network"));
  EXPECT_FALSE(fs::exists(fs::path(cache_) / "Network" / "x"));
  EXPECT_FALSE(fs::exists(fs::path(cache_) / "network"));
  EXPECT_TRUE(fs::is_directory(cache_)) << "the folder itself stays";
}

TEST_F(CefCacheCleanupTest, MoveFileListNeedsEveryName) {
  Write(fs::path(cache_) / "one");
  const std::string target = (root_ / "target").string();
  EXPECT_FALSE(MoveFileList({"one", "two"}, cache_, target));
  EXPECT_TRUE(fs::exists(root_ / "target" / "one"));
  EXPECT_FALSE(MoveFileList({"one"}, (root_ / "missing").string(), target));
}

// A read error (a process that ends while its /proc file is read gives ESRCH;
// a folder gives EISDIR) is an empty text, not an exception that would cross
// the sentinel's timer or an engine callback.
TEST(CefChildProcessesTest, AFileThatFailsUnderTheReadIsEmptyAndNeverThrows) {
  std::string text = "unread";
  EXPECT_NO_THROW(text = ReadProcFile("/proc"));
  EXPECT_EQ(text, "");
  EXPECT_EQ(ReadProcFile("/proc/no-such-entry/stat"), "");
  EXPECT_EQ(ReadProcFile("/proc/self/stat").rfind(std::to_string(::getpid()) + " (", 0), 0u);
}

TEST(CefChildProcessesTest, OnlyDirectChildrenRunningThisExecutableCount) {
  TCefApplicationCore app;
  const int before = app.ChildProcessesCount();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A child of this executable that starts a grandchild of it.
    ::close(ready[0]);
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::pause();
      ::_exit(0);
    }
    [[maybe_unused]] auto n = ::write(ready[1], &grandchild, sizeof grandchild);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  pid_t grandchild = 0;
  ASSERT_EQ(::read(ready[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
  ::close(ready[0]);
  EXPECT_EQ(app.ChildProcessesCount(), before + 1);
  EXPECT_GT(app.UsedMemory(), 0u);
  ::kill(grandchild, SIGKILL);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(app.ChildProcessesCount(), before);
  EXPECT_GT(app.TotalSystemMemory(), 0u);
  EXPECT_LE(app.SystemMemoryLoad(), 100u);
}

}  // namespace
}  // namespace tmx
