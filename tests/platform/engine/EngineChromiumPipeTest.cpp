// The DevTools pipe and client of the Chromium back end against a scripted peer standing in for the
// browser (DevToolsPeer.cpp): a browser that reads nothing holds neither the caller nor a call past its
// bound and is ended; a message that does not fit the protocol is logged once and dropped, its call
// ending by its bound, and the pipe goes on; a browser silent while it owes an answer is asked whether
// it lives, and ended when it does not answer; a message that never ends is the browser's failure, a long
// one arrives whole; the browser's version is read within a bound.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/EngineLog.h"
#include "platform/engine/capi/EngineTypes.h"
#include "platform/engine/chromium/DevToolsClient.h"
#include "platform/engine/chromium/DevToolsFields.h"

namespace tmx::test {
namespace {

using engine::chromium::BadMessage;
using engine::chromium::DevToolsClient;
using engine::chromium::Field;
using engine::chromium::Json;

// The engine's UI thread as the test plays it: closures queued from any thread, run by Pump.
class UiQueue {
 public:
  bool Post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
    return true;
  }
  void Pump() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard lock(mutex_);
      now.swap(queue_);
    }
    for (auto& fn : now) fn();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

// A client on a peer playing `steps`, with the engine's log in a file of the test.
class PipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    log_ = folder_.filePath("engine.log").toStdString();
    engine::ConfigureLog(LOGSEVERITY_INFO, log_);
  }
  void TearDown() override {
    if (client_) client_->Stop();
    engine::ConfigureLog(LOGSEVERITY_INFO, "");
  }

  void Start(const std::vector<std::string>& steps, int stall_bound_ms = engine::chromium::kStallBoundMs) {
    client_ = DevToolsClient::Make([this](std::function<void()> fn) { return ui_.Post(std::move(fn)); },
                                   [this](const std::string& method, const Json& params, const std::string&) {
                                     // Read as the back end reads its events: every field checked first.
                                     const std::string target = Field(params, "targetId", std::string());
                                     const size_t text = Field(params, "text", std::string()).size();
                                     engine::chromium::OneBased(params, "lineNumber");
                                     events_.push_back(method + ":" + target + std::to_string(text));
                                   },
                                   [this] { ++closed_; }, stall_bound_ms);
    std::string error;
    ASSERT_TRUE(client_->Start(TMX_DEVTOOLS_PEER, steps, "", error)) << error;
  }

  // Runs the UI thread (calls past their bound answered) until `done` holds, for at most a minute.
  bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 6000 && !done(); ++i) {
      ui_.Pump();
      client_->ExpireOverdue();
      ::usleep(10000);
    }
    return done();
  }

  // The lines of the engine's log holding `text`.
  int LogLines(const std::string& text) const {
    QFile file(QString::fromStdString(log_));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    int count = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
      if (line.contains(text.c_str())) ++count;
    return count;
  }

  bool PeerAlive() const { return ::kill(client_->pid(), 0) == 0; }

  QTemporaryDir folder_;
  std::string log_;
  UiQueue ui_;
  std::shared_ptr<DevToolsClient> client_;
  std::vector<std::string> events_;
  int closed_ = 0;
};

TEST_F(PipeTest, ABrowserThatReadsNothingHoldsNoCallerNorCallPastItsBoundAndIsEnded) {
  Start({"stall"}, 1500);
  const std::string script(300 * 1024, 'x');
  // Far more than the pipe holds: each call returns at once, and ends with an error by its bound.
  std::vector<std::string> errors;
  for (int k = 0; k < 4; ++k)
    client_->Call("Runtime.evaluate", {{"expression", script}}, {},
                  [&](const Json&, const std::string& error) { errors.push_back(error); }, 500);
  Json result;
  std::string error;
  EXPECT_FALSE(client_->CallAndWait("Runtime.evaluate", {{"expression", script}}, {}, 500, result, error));
  EXPECT_EQ(error, "no answer to Runtime.evaluate in time");
  ASSERT_TRUE(PumpUntil([&] { return errors.size() == 4; }));
  for (const auto& e : errors) EXPECT_FALSE(e.empty());
  // Reading nothing for the stall bound, the browser is taken for ended, as one that ended by itself.
  EXPECT_TRUE(PumpUntil([&] { return closed_ == 1; }));
  EXPECT_EQ(LogLines("read none of its commands"), 1);
  EXPECT_FALSE(client_->running());
}

TEST_F(PipeTest, ABrowserSilentWhileItOwesAnAnswerIsAskedWhetherItLivesAndEndedWhenItDoesNot) {
  // Small commands fit in the pipe whether the browser reads them or not: it is its silence, while it
  // owes an answer, that tells. The peer answers the first command, keeps the second unanswered, then
  // answers every other one (the questions among them), or reads nothing more.
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    bool ended;
  };
  const std::vector<std::string> answered = {"read", "send", R"({"id":@ID@,"result":{}})", "read"};
  std::vector<std::string> alive = answered, stopped = answered;
  alive.push_back("answer-all");
  stopped.push_back("stall");
  const Case cases[] = {{"alive", alive, false}, {"stopped", stopped, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    closed_ = 0;
    Start(c.steps, 500);
    Json result;
    std::string error;
    ASSERT_TRUE(client_->CallAndWait("Runtime.enable", Json::object(), {}, 30000, result, error)) << error;
    error = "unanswered";
    client_->Call("Page.navigate", Json::object(), {}, [&](const Json&, const std::string& e) { error = e; },
                  60000);
    // Several rounds of silence and questions.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    PumpUntil([&] { return closed_ > 0 || std::chrono::steady_clock::now() > until; });
    EXPECT_EQ(closed_, c.ended ? 1 : 0);
    EXPECT_EQ(error, c.ended ? "the browser process ended" : "unanswered");
    EXPECT_EQ(LogLines("answered nothing"), c.ended ? 1 : 0);
    client_->Stop();
    ui_.Pump();
  }
}

// The peer answers the second and third commands with `bad` and every other one properly.
struct Misfit {
  const char* name;
  const char* bad;
};

TEST_F(PipeTest, AMessageThatDoesNotFitIsLoggedOnceAndDroppedAndItsCallEndsByItsBound) {
  const Misfit cases[] = {
      {"an error's message that is no text", R"({"id":@ID@,"error":{"message":5}})"},
      {"a result that is no object", R"({"id":@ID@,"result":7})"},
      {"an id that is no number", R"({"id":"@ID@","result":{}})"},
      {"an id out of range", R"({"id":18446744073709551615,"result":{}})"},
      {"a crashed target named by a number", R"({"method":"Target.targetCrashed","params":{"targetId":5}})"},
      {"a console text that is no text", R"({"method":"Runtime.consoleAPICalled","params":{"text":7}})"},
      {"a console line past an int",
       R"({"method":"Runtime.consoleAPICalled","params":{"text":"x","lineNumber":2147483647}})"},
      {"params that are no object", R"({"method":"Target.targetCrashed","params":[1]})"},
      {"no JSON object", R"([1,2])"},
  };
  for (const Misfit& c : cases) {
    SCOPED_TRACE(c.name);
    const int dropped_before = LogLines("was dropped");
    // A first answer shows the peer running, so that the bounds below are not spent on its start.
    Start({"read", "send", R"({"id":@ID@,"result":{}})", "read", "send", c.bad, "read", "send", c.bad, "answer-all"});
    Json result;
    std::string error;
    ASSERT_TRUE(client_->CallAndWait("Runtime.enable", Json::object(), {}, 30000, result, error)) << error;
    // Awaited: the reader drops it; an event that would abort the wait is read with its types checked.
    const DevToolsClient::Abort abort = [](const std::string& method, const Json& params, const std::string&) {
      return method == "Target.targetCrashed" && Field(params, "targetId", std::string()) == "page" ? "crashed"
                                                                                                   : "";
    };
    EXPECT_FALSE(client_->CallAndWait("Runtime.evaluate", Json::object(), {}, 1000, result, error, abort));
    EXPECT_EQ(error, "no answer to Runtime.evaluate in time");
    // Answered on the UI thread: dropped there, the call ends by its bound.
    std::string reply_error = "unanswered";
    client_->Call("Runtime.evaluate", Json::object(), {},
                  [&](const Json&, const std::string& e) { reply_error = e; }, 1000);
    EXPECT_TRUE(PumpUntil([&] { return reply_error != "unanswered"; }));
    EXPECT_EQ(reply_error, "no answer in time");
    // Each was said once, and the pipe goes on.
    EXPECT_EQ(LogLines("was dropped") - dropped_before, 2);
    EXPECT_TRUE(client_->CallAndWait("Runtime.evaluate", Json::object(), {}, 5000, result, error)) << error;
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(closed_, 0);
    client_->Stop();
    ui_.Pump();
    events_.clear();
  }
}

TEST_F(PipeTest, FieldsAreReadWithTheirTypesAndRanges) {
  const Json message = Json::parse(R"({"s":"text","n":2147483647,"big":2147483648,"neg":-1,"d":1.5,
                                       "b":true,"o":{},"a":[],"null":null})");
  EXPECT_EQ(Field(message, "s", std::string()), "text");
  EXPECT_EQ(Field(message, "absent", std::string("fallback")), "fallback");
  EXPECT_EQ(Field(message, "null", 3), 3);
  EXPECT_EQ(Field(message, "n", 0), 2147483647);
  EXPECT_EQ(Field<int64_t>(message, "big", 0), 2147483648LL);
  EXPECT_EQ(Field(message, "d", 0.0), 1.5);
  EXPECT_EQ(Field(message, "n", 0.0), 2147483647.0);
  EXPECT_TRUE(Field(message, "o", Json::object()).is_object());
  EXPECT_TRUE(Field(message, "a", Json()).is_array());
  // A line counted from 1 must still be an int.
  EXPECT_EQ(engine::chromium::OneBased(Json::parse(R"({"lineNumber":41})"), "lineNumber"), 42);
  const std::vector<std::function<void()>> misfits = {
      [&] { Field(message, "n", std::string()); },
      [&] { Field(message, "big", 0); },
      [&] { Field<uint32_t>(message, "neg", 0); },
      [&] { Field(message, "d", 0); },
      [&] { Field(message, "s", false); },
      [&] { Field(message, "a", Json::object()); },
      [&] { Field(message, "o", Json::array()); },
      [&] { Field(message["a"], "s", std::string()); },
      [&] { engine::chromium::OneBased(message, "n"); },
      [&] { engine::chromium::OneBased(message, "neg"); },
  };
  for (size_t k = 0; k < misfits.size(); ++k) EXPECT_THROW(misfits[k](), BadMessage) << "case " << k;
}

TEST_F(PipeTest, AMessageThatNeverEndsIsTheBrowsersFailure) {
  Start({"flood"});
  EXPECT_TRUE(PumpUntil([&] { return closed_ == 1; }));
  EXPECT_EQ(LogLines("a message longer than"), 1);
  EXPECT_FALSE(client_->running());
}

TEST_F(PipeTest, ALongConsoleLineArrivesWholeAndThePipeGoesOn) {
  Start({"console", "16800000", "answer-all"});
  EXPECT_TRUE(PumpUntil([&] { return !events_.empty(); }));
  EXPECT_EQ(events_, std::vector<std::string>{"Runtime.consoleAPICalled:16800000"});
  Json result;
  std::string error;
  EXPECT_TRUE(client_->CallAndWait("Runtime.evaluate", Json::object(), {}, 5000, result, error)) << error;
}

TEST_F(PipeTest, TheBrowsersVersionIsReadWithinABound) {
  EXPECT_EQ(engine::chromium::FirstOutputLine(TMX_DEVTOOLS_PEER, {"print", "Chromium 156.0.1.2 built on Debian"}, 5000),
            "Chromium 156.0.1.2 built on Debian");
  // One that never answers is not waited for past the bound, and does not outlive the question.
  EXPECT_EQ(engine::chromium::FirstOutputLine(TMX_DEVTOOLS_PEER, {"stall"}, 300), "");
  EXPECT_EQ(engine::chromium::FirstOutputLine("/nonexistent/chromium", {"--version"}, 300), "");
}

}  // namespace
}  // namespace tmx::test
