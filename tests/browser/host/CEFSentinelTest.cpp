// The shutdown sentinel's states: one start, the first wait, the later
// checks bounded by MaxCheckCount, and one OnClose on the creating thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <thread>

#include "browser/host/CEFSentinel.h"
#include "browser/host/CefApplicationCore.h"

namespace tmx {
namespace {

QCoreApplication& App() {
  static int argc = 1;
  static char program[] = "sentinel-test";
  static char* argv[] = {program, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

bool PumpUntil(const std::function<bool()>& aDone, int aRounds = 2000) {
  for (int i = 0; i < aRounds && !aDone(); ++i) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return aDone();
}

// Sub-processes that never end; counts the checks.
class TStubbornSentinel : public TCEFSentinel {
 public:
  using TCEFSentinel::TCEFSentinel;
  int ChildProcCount() const override { return FChildren; }
  int FChildren = 0;
  int FChecks = 0;

 protected:
  bool CanClose() override {
    ++FChecks;
    return TCEFSentinel::CanClose();
  }
};

class CEFSentinelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    sentinel_.SetMinInitDelayMs(5);
    sentinel_.SetFinalDelayMs(1);
    sentinel_.OnClose = [this](TObject* aSender) {
      EXPECT_EQ(aSender, &sentinel_);
      EXPECT_EQ(std::this_thread::get_id(), creator_);
      ++closes_;
    };
  }
  TStubbornSentinel sentinel_{nullptr};
  std::thread::id creator_ = std::this_thread::get_id();
  int closes_ = 0;
};

TEST_F(CEFSentinelTest, DefaultsAndIdleState) {
  TCEFSentinel fresh(nullptr);
  EXPECT_EQ(fresh.Status(), ssIdle);
  EXPECT_EQ(fresh.DelayPerProcMs(), 200u);
  EXPECT_EQ(fresh.MinInitDelayMs(), 1500u);
  EXPECT_EQ(fresh.FinalDelayMs(), 100u);
  EXPECT_EQ(fresh.MinChildProcs(), 2);
  EXPECT_EQ(fresh.MaxCheckCount(), 10);
  EXPECT_EQ(fresh.ChildProcCount(), 0) << "no application object";
}

TEST_F(CEFSentinelTest, StartsOnceAndClosesOnce) {
  sentinel_.Start();
  sentinel_.Start();
  EXPECT_EQ(sentinel_.Status(), ssInitialDelay);
  ASSERT_TRUE(PumpUntil([&] { return closes_ > 0; }));
  EXPECT_EQ(sentinel_.Status(), ssClosing);
  EXPECT_EQ(sentinel_.FChecks, 1) << "nothing to wait for: closes at the first check";
  sentinel_.Start();
  PumpUntil([] { return false; }, 20);  // gives a late start the time to run
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(sentinel_.Status(), ssClosing);
}

TEST_F(CEFSentinelTest, StartFromAnotherThreadClosesOnTheCreatingThread) {
  std::thread([&] { sentinel_.Start(); }).join();
  ASSERT_TRUE(PumpUntil([&] { return closes_ > 0; }));
  EXPECT_EQ(closes_, 1);
}

TEST_F(CEFSentinelTest, SubProcessesThatNeverEndAreWaitedForABoundedNumberOfChecks) {
  struct Case {
    int children;
    int checks;
  };
  // Two remaining are allowed; three are waited for: the first check, then
  // MaxCheckCount + 1 later ones.
  TCefApplicationCore app;  // with no application object there is nothing to wait for
  ASSERT_EQ(GlobalCEFApp, &app);
  for (const Case c : {Case{2, 1}, Case{3, 12}, Case{10, 12}}) {
    SCOPED_TRACE(c.children);
    TStubbornSentinel sentinel(nullptr);
    sentinel.SetMinInitDelayMs(1);
    sentinel.SetDelayPerProcMs(1);
    sentinel.SetFinalDelayMs(1);
    sentinel.FChildren = c.children;
    int closes = 0;
    sentinel.OnClose = [&](TObject*) { ++closes; };
    sentinel.Start();
    ASSERT_TRUE(PumpUntil([&] { return closes > 0; }));
    EXPECT_EQ(sentinel.FChecks, c.checks);
    EXPECT_EQ(closes, 1);
  }
}

}  // namespace
}  // namespace tmx
