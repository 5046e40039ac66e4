// The DevTools pipe and client of the Chromium back end against a scripted peer standing in for the
// browser (DevToolsPeer.cpp): a browser that reads nothing holds neither the caller nor a call past its
// bound and is ended; a message that does not fit the protocol is logged once and dropped, its call
// ending by its bound (a reply that does not fit answering it at once), and the pipe goes on; each call
// is answered exactly once; a message nested too deep is dropped at receipt; what waits for the UI
// thread is bounded, the browser waiting meanwhile; a message over the bound is skipped without ending
// the browser; a browser silent while it owes an answer is asked whether it lives, and ended when it
// does not answer; a message that never ends is the browser's failure, a long one arrives whole; the
// browser's version is read within a bound, once per binary; a download's counts are range-checked.
#include <gtest/gtest.h>
#include <signal.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/EngineLog.h"
#include "platform/engine/capi/EngineTypes.h"
#include "platform/engine/chromium/ChromiumDownloadCounts.h"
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

  void Start(const std::vector<std::string>& steps, int stall_bound_ms = engine::chromium::kStallBoundMs,
             size_t backlog_bytes = engine::chromium::kBacklogBytes) {
    client_ = DevToolsClient::Make([this](std::function<void()> fn) { return ui_.Post(std::move(fn)); },
                                   [this](const std::string& method, const Json& params, const std::string&) {
                                     // Read as the back end reads its events: every field checked first.
                                     const std::string target = Field(params, "targetId", std::string());
                                     const size_t text = Field(params, "text", std::string()).size();
                                     engine::chromium::OneBased(params, "lineNumber");
                                     events_.push_back(method + ":" + target + std::to_string(text));
                                   },
                                   [this] { ++closed_; }, stall_bound_ms, backlog_bytes);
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

// The peer answers the second and third commands with `bad` and every other one properly. A reply
// that names its call answers it at once with an error; any other misfit leaves the call to its bound.
struct Misfit {
  const char* name;
  const char* bad;
  bool answers_at_once = false;
};

TEST_F(PipeTest, AMessageThatDoesNotFitIsLoggedOnceAndDroppedAndItsCallEndsByItsBound) {
  const Misfit cases[] = {
      {"an error's message that is no text", R"({"id":@ID@,"error":{"message":5}})", true},
      {"a result that is no object", R"({"id":@ID@,"result":7})", true},
      {"an id that is no number", R"({"id":"@ID@","result":{}})"},
      {"an id out of range", R"({"id":18446744073709551615,"result":{}})"},
      {"a crashed target named by a number", R"({"method":"Target.targetCrashed","params":{"targetId":5}})"},
      {"a console text that is no text", R"({"method":"Runtime.consoleAPICalled","params":{"text":7}})"},
      {"a console line past an int",
       R"({"method":"Runtime.consoleAPICalled","params":{"text":"x","lineNumber":2147483647}})"},
      {"params that are no object", R"({"method":"Target.targetCrashed","params":[1]})"},
      {"no JSON object", R"([1,2])"},
  };
  const std::string misfit = "the browser's answer does not fit: ";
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
    if (c.answers_at_once)
      EXPECT_EQ(error.rfind(misfit, 0), 0u) << error;
    else
      EXPECT_EQ(error, "no answer to Runtime.evaluate in time");
    // Answered on the UI thread: dropped there, the call ends by its bound (or at once, as above).
    std::string reply_error = "unanswered";
    client_->Call("Runtime.evaluate", Json::object(), {},
                  [&](const Json&, const std::string& e) { reply_error = e; }, 1000);
    EXPECT_TRUE(PumpUntil([&] { return reply_error != "unanswered"; }));
    if (c.answers_at_once)
      EXPECT_EQ(reply_error.rfind(misfit, 0), 0u) << reply_error;
    else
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

TEST_F(PipeTest, EachCallIsAnsweredExactlyOnceWhenItsReplyDoesNotFit) {
  // The second command's result holds a field its handler finds not to fit, after it has begun to act;
  // the third's error is no text, which the reply's reading finds.
  Start({"read", "send", R"({"id":@ID@,"result":{}})", "read", "send", R"({"id":@ID@,"result":{"sessionId":5}})",
         "read", "send", R"({"id":@ID@,"error":{"message":5}})", "answer-all"});
  Json result;
  std::string error;
  ASSERT_TRUE(client_->CallAndWait("Runtime.enable", Json::object(), {}, 30000, result, error)) << error;
  std::vector<std::string> handled, misread;
  client_->Call("Target.attachToTarget", Json::object(), {},
                [&](const Json& r, const std::string& e) {
                  handled.push_back(e.empty() ? "answered" : e);
                  Field(r, "sessionId", std::string());
                },
                1000);
  client_->Call("Runtime.evaluate", Json::object(), {},
                [&](const Json&, const std::string& e) { misread.push_back(e); }, 1000);
  ASSERT_TRUE(PumpUntil([&] { return !handled.empty() && !misread.empty(); }));
  // Past both calls' bounds: neither is answered again.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
  PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_EQ(handled, std::vector<std::string>{"answered"});
  ASSERT_EQ(misread.size(), 1u);
  EXPECT_EQ(misread[0].rfind("the browser's answer does not fit: ", 0), 0u) << misread[0];
  EXPECT_EQ(LogLines("was dropped"), 2);
  EXPECT_TRUE(client_->CallAndWait("Runtime.evaluate", Json::object(), {}, 5000, result, error)) << error;
}

TEST_F(PipeTest, AMessageNestedTooDeepIsDroppedAtReceiptAndThePipeGoesOn) {
  // An awaited reply and events nested past the bound (far past: deep enough to end a thread on its
  // stack were they parsed and copied), at the bound, and brackets inside a string, which do not nest.
  const std::string bound = std::to_string(engine::chromium::kMaxNesting);
  const std::string past = std::to_string(engine::chromium::kMaxNesting + 1);
  Start({"read", "send", R"({"id":@ID@,"result":{}})", "read", "nest-reply", "100000", "nest", "100000", "nest",
         past, "nest", bound, "brackets", "100000", "answer-all"});
  Json result;
  std::string error;
  ASSERT_TRUE(client_->CallAndWait("Runtime.enable", Json::object(), {}, 30000, result, error)) << error;
  EXPECT_FALSE(client_->CallAndWait("Runtime.evaluate", Json::object(), {}, 2000, result, error));
  EXPECT_EQ(error, "no answer to Runtime.evaluate in time");
  ASSERT_TRUE(PumpUntil([&] { return events_.size() == 2; }));
  EXPECT_EQ(events_, (std::vector<std::string>{"Runtime.consoleAPICalled:4", "Runtime.consoleAPICalled:100001"}));
  EXPECT_EQ(LogLines("nests deeper than " + bound), 3);
  EXPECT_TRUE(client_->CallAndWait("Runtime.evaluate", Json::object(), {}, 5000, result, error)) << error;
  EXPECT_EQ(closed_, 0);
}

TEST_F(PipeTest, NestingIsCountedOutsideStringsOnly) {
  using engine::chromium::NestsDeeperThan;
  EXPECT_FALSE(NestsDeeperThan(R"({"a":[[1]]})", 3));
  EXPECT_TRUE(NestsDeeperThan(R"({"a":[[[1]]]})", 3));
  EXPECT_FALSE(NestsDeeperThan(R"({"a":"[[[[{{{{"})", 1));
  // An escaped quote does not end the string; an escaped backslash before the quote does.
  EXPECT_FALSE(NestsDeeperThan(R"({"a":"\"[[[[","b":1})", 1));
  EXPECT_TRUE(NestsDeeperThan(R"({"a":"\\",[[1]]})", 2));
  // Levels closed do not count again.
  EXPECT_FALSE(NestsDeeperThan(R"([[],[],[[]]])", 3));
}

// Waits, without running the UI thread, until the reader waits for it; false after a minute.
bool ReaderHeld(DevToolsClient& client) {
  for (int i = 0; i < 6000 && !client.reader_waiting(); ++i) ::usleep(10000);
  return client.reader_waiting();
}

TEST_F(PipeTest, WhatWaitsForTheUiThreadIsBoundedAndTheBrowserWaitsMeanwhile) {
  // 20,000 events of 100 bytes of text while the UI thread is busy: the reader holds at most the bound
  // (and one message more), then reads nothing until the UI thread takes them, and none is lost.
  constexpr size_t kBound = 64 * 1024;
  constexpr size_t kEvents = 20000;
  Start({"console-many", std::to_string(kEvents), "100", "answer-all"}, engine::chromium::kStallBoundMs, kBound);
  ASSERT_TRUE(ReaderHeld(*client_));
  const size_t one = 200 + engine::chromium::kMessageOverhead;  // a message of the peer and its overhead
  EXPECT_GE(client_->backlog_bytes(), kBound);
  EXPECT_LE(client_->backlog_bytes(), kBound + one);
  EXPECT_TRUE(events_.empty());
  ASSERT_TRUE(PumpUntil([&] { return events_.size() == kEvents; }));
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "Runtime.consoleAPICalled:100"),
            static_cast<long>(kEvents));
  EXPECT_EQ(client_->backlog_bytes(), 0u);
  Json result;
  std::string error;
  EXPECT_TRUE(client_->CallAndWait("Runtime.evaluate", Json::object(), {}, 5000, result, error)) << error;
  EXPECT_EQ(closed_, 0);
}

TEST_F(PipeTest, ACallAwaitedBehindAFullBacklogEndsByItsBoundAndStoppingDoesNotWaitForTheUiThread) {
  // The answer comes behind more events than the UI thread may be owed, while it waits for the answer.
  constexpr size_t kBound = 64 * 1024;
  const std::vector<std::string> steps = {"read", "console-many", "20000", "100", "send",
                                          R"({"id":@ID@,"result":{}})", "answer-all"};
  for (const bool stop_at_once : {false, true}) {
    SCOPED_TRACE(stop_at_once ? "stopped while held" : "the UI thread catches up");
    events_.clear();
    Start(steps, engine::chromium::kStallBoundMs, kBound);
    Json result;
    std::string error;
    EXPECT_FALSE(client_->CallAndWait("Runtime.evaluate", Json::object(), {}, 1500, result, error));
    EXPECT_EQ(error, "no answer to Runtime.evaluate in time");
    ASSERT_TRUE(ReaderHeld(*client_));
    if (stop_at_once) {
      client_->Stop();  // returns: the reader gives up waiting
      EXPECT_FALSE(client_->running());
      ui_.Pump();
      EXPECT_TRUE(events_.empty());
      continue;
    }
    ASSERT_TRUE(PumpUntil([&] { return events_.size() == 20000; }));
    EXPECT_TRUE(client_->CallAndWait("Runtime.evaluate", Json::object(), {}, 5000, result, error)) << error;
    client_->Stop();
    ui_.Pump();
  }
}

TEST_F(PipeTest, ABrowserWaitingForTheUiThreadIsNotTakenForSilent) {
  // It owes an answer and says nothing for several stall bounds, because the UI thread has not taken
  // what it sent before: it is not asked whether it lives, nor ended.
  constexpr size_t kBound = 64 * 1024;
  Start({"read", "send", R"({"id":@ID@,"result":{}})", "read", "console-many", "20000", "100", "send",
         R"({"id":@ID@,"result":{}})", "answer-all"},
        500, kBound);
  Json result;
  std::string error;
  ASSERT_TRUE(client_->CallAndWait("Runtime.enable", Json::object(), {}, 30000, result, error)) << error;
  std::string answer = "unanswered";
  client_->Call("Page.navigate", Json::object(), {}, [&](const Json&, const std::string& e) { answer = e; }, 60000);
  ASSERT_TRUE(ReaderHeld(*client_));
  // The UI thread busy elsewhere, its timer alone running.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
  while (std::chrono::steady_clock::now() < until) {
    client_->ExpireOverdue();
    ::usleep(10000);
  }
  ASSERT_TRUE(PumpUntil([&] { return events_.size() == 20000 && answer != "unanswered"; }));
  EXPECT_EQ(answer, "");
  EXPECT_EQ(LogLines("answered nothing"), 0);
  EXPECT_EQ(closed_, 0);
}

TEST_F(PipeTest, AMessageOverTheBoundIsSkippedWithoutEndingTheBrowserAndItsCallEndsByItsBound) {
  // Just past the bound, its end in the read that crosses it; then a reply as long; then a short event.
  const std::string over = std::to_string(engine::chromium::kMaxMessageBytes + 1000);
  Start({"read", "send", R"({"id":@ID@,"result":{}})", "console", over, "read", "huge-reply", over, "console", "100",
         "answer-all"});
  Json result;
  std::string error;
  ASSERT_TRUE(client_->CallAndWait("Runtime.enable", Json::object(), {}, 30000, result, error)) << error;
  EXPECT_FALSE(client_->CallAndWait("Runtime.evaluate", Json::object(), {}, 5000, result, error));
  EXPECT_EQ(error, "no answer to Runtime.evaluate in time");
  ASSERT_TRUE(PumpUntil([&] { return !events_.empty(); }));
  EXPECT_EQ(events_, std::vector<std::string>{"Runtime.consoleAPICalled:100"});
  EXPECT_EQ(LogLines("was skipped"), 2);
  EXPECT_TRUE(client_->CallAndWait("Runtime.evaluate", Json::object(), {}, 5000, result, error)) << error;
  EXPECT_EQ(closed_, 0);
  EXPECT_TRUE(PeerAlive());
}

TEST_F(PipeTest, TheBrowsersVersionIsAskedOncePerBinary) {
  // A program that counts how often it is asked.
  const std::string program = folder_.filePath("chromium").toStdString();
  const std::string asked = folder_.filePath("asked").toStdString();
  const std::string cache = folder_.filePath("cache/chromium-version").toStdString();
  const auto write_program = [&](const std::string& answer) {
    QFile file(QString::fromStdString(program));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(("#!/bin/sh\necho x >> '" + asked + "'\n" + answer + "\n").c_str());
    file.close();
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  };
  const auto times_asked = [&] {
    QFile file(QString::fromStdString(asked));
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
  };
  using engine::chromium::ProgramVersion;
  write_program("echo 'Chromium 156.0.1.2 built on Debian'");
  EXPECT_EQ(ProgramVersion(program, cache, 5000), "156.0.1.2");
  EXPECT_EQ(ProgramVersion(program, cache, 5000), "156.0.1.2");
  EXPECT_EQ(times_asked(), 1);
  // Without a cache it is asked each time.
  EXPECT_EQ(ProgramVersion(program, "", 5000), "156.0.1.2");
  EXPECT_EQ(times_asked(), 2);
  // Another binary at the same path (updated: another time and size) is asked again.
  write_program("echo 'Chromium 157.0.0.1 built on Debian' # updated");
  timespec times[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, program.c_str(), times, 0), 0);
  EXPECT_EQ(ProgramVersion(program, cache, 5000), "157.0.0.1");
  EXPECT_EQ(ProgramVersion(program, cache, 5000), "157.0.0.1");
  EXPECT_EQ(times_asked(), 3);
  // One that tells no version is not kept: it is asked again next time.
  write_program("sleep 5");
  EXPECT_EQ(ProgramVersion(program, cache, 300), "");
  EXPECT_EQ(ProgramVersion(program, cache, 300), "");
  EXPECT_EQ(times_asked(), 5);
  EXPECT_EQ(ProgramVersion("/nonexistent/chromium", cache, 300), "");
}

TEST_F(PipeTest, ADownloadsByteCountsAreReadWithTheirRanges) {
  using engine::chromium::DownloadCountsOf;
  struct Case {
    const char* params;
    int64_t total, received;
    int percent;
  };
  const Case fit[] = {
      {R"({"totalBytes":1000,"receivedBytes":250})", 1000, 250, 25},
      {R"({"totalBytes":1000.0,"receivedBytes":999.9})", 1000, 999, 99},
      {R"({"totalBytes":0,"receivedBytes":4096})", -1, 4096, -1},
      {R"({})", -1, 0, -1},
      {R"({"totalBytes":100,"receivedBytes":150})", 100, 150, 100},
      {R"({"totalBytes":9007199254740992,"receivedBytes":9007199254740992})", 9007199254740992LL,
       9007199254740992LL, 100},
  };
  for (const Case& c : fit) {
    SCOPED_TRACE(c.params);
    const auto counts = DownloadCountsOf(Json::parse(c.params));
    EXPECT_EQ(counts.total, c.total);
    EXPECT_EQ(counts.received, c.received);
    EXPECT_EQ(counts.percent, c.percent);
  }
  const Json misfits[] = {
      Json::parse(R"({"totalBytes":1e300,"receivedBytes":1})"),
      Json::parse(R"({"totalBytes":100,"receivedBytes":18446744073709551615})"),
      Json::parse(R"({"totalBytes":100,"receivedBytes":9223372036854775807})"),
      Json::parse(R"({"totalBytes":-5,"receivedBytes":1})"),
      Json::parse(R"({"totalBytes":"100","receivedBytes":1})"),
      Json{{"totalBytes", std::numeric_limits<double>::infinity()}},
      Json{{"receivedBytes", std::numeric_limits<double>::quiet_NaN()}},
  };
  for (const Json& params : misfits) EXPECT_THROW(DownloadCountsOf(params), BadMessage) << params.dump();
}

}  // namespace
}  // namespace tmx::test
