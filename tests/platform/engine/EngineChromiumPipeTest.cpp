// The DevTools pipe and client of the Chromium back end against a scripted peer standing in for the
// browser (DevToolsPeer.cpp): a browser that reads nothing holds neither the caller nor a call past its
// bound and is ended; a message that does not fit the protocol is logged once and dropped, its call
// ending by its bound (a reply that does not fit answering it at once), and the pipe goes on; each call
// is answered exactly once; a message nested too deep is dropped at receipt; what waits for the UI
// thread is bounded, a single large message counted too, the browser waiting meanwhile; a page's drag is
// read by the reader, its items bounded, and cancelled without its data; a message over the bound is
// skipped without ending the browser; a browser silent while it owes an answer is asked whether it
// lives, and ended when it does not answer (one that works, or whose child works, is given more time);
// a message that never ends is the browser's failure, a long one arrives whole; the browser's version is
// read within a bound, once per binary; a download's counts are range-checked.
#include <gtest/gtest.h>
#include <signal.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QPointF>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/EngineLog.h"
#include "platform/engine/capi/EngineTypes.h"
#include "platform/engine/chromium/ChromiumDownloadCounts.h"
#include "platform/engine/chromium/ChromiumPageDrag.h"
#include "platform/engine/chromium/DevToolsClient.h"
#include "platform/engine/chromium/DevToolsFields.h"
#include "tests/platform/engine/EngineLogFile.h"
#include "tests/platform/engine/WatchedPageDrag.h"
#include "tests/platform/engine/WorkWatch.h"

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
    for (auto& fn : now) {
      const auto start = std::chrono::steady_clock::now();
      fn();
      longest = std::max(longest, std::chrono::steady_clock::now() - start);
    }
  }
  // The longest a closure held the UI thread.
  std::chrono::steady_clock::duration longest{};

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
                                     if (also_) also_(method, params);
                                     // Read as the back end reads its events: every field checked first.
                                     const std::string target = Field(params, "targetId", std::string());
                                     const size_t text = Field(params, "text", std::string()).size();
                                     engine::chromium::OneBased(params, "lineNumber");
                                     events_.push_back(method + ":" + target + std::to_string(text));
                                   },
                                   [this] { ++closed_; }, stall_bound_ms, backlog_bytes);
    client_->SetOnSkipped([this](const std::string& method, const std::string& session) {
      skipped_.push_back(method + ":" + session);
      if (also_skipped_) also_skipped_(method, session);
    });
    client_->ReadPageDragsOf("S1", true);
    client_->SetOnPageDrag([this](engine::chromium::PageDragStart drag) {
      drags_.push_back(drag.session + ":" + (drag.misfit.empty() ? "fits" : drag.misfit));
      if (also_drag_) also_drag_(std::move(drag));
    });
    std::string error;
    ASSERT_TRUE(client_->Start(TMX_DEVTOOLS_PEER, steps, "", error)) << error;
  }

  // Runs the UI thread (calls past their bound answered) until `done` holds. A large message takes its
  // reader, and the peer that writes it, many seconds of processor time, and a busy machine gives them
  // little of it: the wait goes on as long as they work (WorkWatch.h).
  bool PumpUntil(const std::function<bool()>& done) {
    WorkWatch watch;
    while (!done()) {
      ui_.Pump();
      client_->ExpireOverdue();
      ::usleep(10000);
      if (!watch.StillWorking()) break;
    }
    return done();
  }

  // The lines of the engine's log holding `text`.
  int LogLines(const std::string& text) const {
    return LogLinesHolding(log_, text);
  }

  bool PeerAlive() const { return ::kill(client_->pid(), 0) == 0; }

  QTemporaryDir folder_;
  std::string log_;
  UiQueue ui_;
  std::shared_ptr<DevToolsClient> client_;
  std::vector<std::string> events_;
  std::vector<std::string> skipped_;  // method:session of each message skipped
  std::vector<std::string> drags_;    // session:misfit (or "fits") of each page's drag
  int closed_ = 0;
  // What the back end would do besides with an event, or a message skipped.
  std::function<void(const std::string& method, const Json& params)> also_;
  std::function<void(const std::string& method, const std::string& session)> also_skipped_;
  std::function<void(engine::chromium::PageDragStart drag)> also_drag_;
};

TEST_F(PipeTest, ABrowserThatReadsNothingHoldsNoCallerNorCallPastItsBoundAndIsEnded) {
  Start({"stall"}, 1500);
  // Awaited while the pipe still takes what is written: the call ends by its bound. Nothing waits to be
  // written yet, so the browser's stall cannot end it first.
  Json result;
  std::string error;
  EXPECT_FALSE(client_->CallAndWait("Runtime.evaluate", {{"expression", "1"}}, {}, 500, result, error));
  EXPECT_EQ(error, "no answer to Runtime.evaluate in time");
  // Far more than the pipe holds: each call returns at once, and ends with an error, by its bound or
  // when the browser is ended for reading nothing, whichever comes first. A call whose bound passes
  // before the writer begins it is dropped unwritten, as a busy machine may make every one of them: the
  // first has no bound that can pass first, so that it is written and fills the pipe.
  const std::string script(300 * 1024, 'x');
  std::vector<std::string> errors;
  for (int k = 0; k < 4; ++k)
    client_->Call("Runtime.evaluate", {{"expression", script}}, {},
                  [&](const Json&, const std::string& e) { errors.push_back(e); },
                  k == 0 ? std::numeric_limits<int>::max() : 500);
  ASSERT_TRUE(PumpUntil([&] { return errors.size() == 4; }));
  for (const auto& e : errors) EXPECT_FALSE(e.empty());
  // Reading nothing for the stall bound, the browser is taken for ended, as one that ended by itself.
  EXPECT_TRUE(PumpUntil([&] { return closed_ == 1; }));
  EXPECT_EQ(LogLines("read none of its commands"), 1);
  EXPECT_FALSE(client_->running());
}

// Whether process `pid`, a child of this one, ended by SIGKILL; waits a minute at most. It is left for
// its parent's own wait to reap.
bool EndedByKill(pid_t pid) {
  for (int i = 0; i < 6000; ++i) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    if (info.si_pid == pid) return info.si_code == CLD_KILLED && info.si_status == SIGKILL;
    ::usleep(10000);
  }
  return false;
}

// Bytes the browser wrote that a reader held up has not taken are told (the browser spoke; our reader
// is behind), and no longer once it has taken them; nothing is told of a pipe stopped.
TEST(DevToolsPipeTest, TellsOfBytesThatWaitForItsReader) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> messages{0};
  engine::chromium::DevToolsPipe pipe(
      [&](std::string) {
        if (++messages == 1) released.wait();  // the reader is held at the first message
      },
      {}, {}, 30000);
  std::string error;
  // The peer writes its second message once it has a command, sent when the reader is held.
  ASSERT_TRUE(pipe.Start(TMX_DEVTOOLS_PEER, {"console", "10", "read", "console", "10"}, "", error)) << error;
  const auto wait = [](const std::function<bool()>& done) {
    for (int tries = 0; tries < 3000 && !done(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  EXPECT_TRUE(wait([&] { return messages == 1; }));
  EXPECT_FALSE(pipe.Unread());
  EXPECT_TRUE(pipe.Send(R"({"id":1,"method":"Runtime.enable"})",
                        engine::chromium::DevToolsPipe::Clock::time_point::max()));
  // The second message waits in the pipe while the reader is held at the first.
  EXPECT_TRUE(wait([&] { return pipe.Unread(); })) << "the second message was not told as unread";
  EXPECT_EQ(messages, 1);
  release.set_value();
  EXPECT_TRUE(wait([&] { return messages == 2; }));
  EXPECT_FALSE(pipe.Unread());
  pipe.Stop();
  EXPECT_FALSE(pipe.Unread());
}

TEST_F(PipeTest, ABrowserThatClosesItsPipeButLivesOnIsEndedAtOnce) {
  Start({"close-replies", "stall"});
  ASSERT_TRUE(PumpUntil([&] { return closed_ == 1; }));
  EXPECT_FALSE(client_->running());
  // Ended already, before anything stops it: stopping it does not wait for it to end by itself.
  EXPECT_TRUE(EndedByKill(client_->pid()));
}

// The caller's bound ends the stop's waits (the program's close has its step's): a browser that has not
// ended by then is killed all the same, and not waited for to reap it. One stopped with its deadline
// already passed shows it without a clock: it is killed, and still there for its parent to reap.
TEST_F(PipeTest, StoppingWaitsForTheBrowserNoLaterThanTheCallersDeadline) {
  Start({"stall"});
  const pid_t pid = client_->pid();
  client_->Stop({}, std::chrono::steady_clock::now());
  EXPECT_FALSE(client_->running());
  EXPECT_TRUE(EndedByKill(pid)) << "the stop waited past its deadline, or did not kill the browser";
  ::waitpid(pid, nullptr, 0);
}

TEST_F(PipeTest, ABrowserSilentWhileItOwesAnAnswerIsAskedWhetherItLivesAndEndedWhenItDoesNot) {
  // Small commands fit in the pipe whether the browser reads them or not: it is its silence, while it
  // owes an answer, that tells. The peer answers the first command, keeps the second unanswered, then
  // answers every other one (the questions among them), or reads nothing more, or works without a word
  // for several times the bound, itself or in a child process (as a browser, or its renderer, building
  // a message of tens of megabytes on a busy machine; the child even when it is given next to no
  // processor time) and then answers, or sends a message that takes our reader longer than the bound to
  // read (it reads nothing meanwhile: the answers wait behind). Whatever the machine's load, a working
  // peer or child runs or waits to run all the time it works, which is what tells it from a stopped one.
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    bool ended;
  };
  const std::vector<std::string> answered = {"read", "send", R"({"id":@ID@,"result":{}})", "read"};
  std::vector<std::string> alive = answered, stopped = answered, working = answered, child_working = answered,
                           child_starved = answered, long_read = answered;
  alive.push_back("answer-all");
  stopped.push_back("stall");
  working.insert(working.end(), {"busy", "3500", "answer-all"});
  child_working.insert(child_working.end(), {"busy-child", "3500", "answer-all"});
  child_starved.insert(child_starved.end(), {"starved-child", "3500", "answer-all"});
  long_read.insert(long_read.end(), {"huge-drag", "60000000", "answer-all"});
  const Case cases[] = {{"alive", alive, false},
                        {"working", working, false},
                        {"its child working", child_working, false},
                        {"its child working, given next to no processor time", child_starved, false},
                        {"our reader reading a long message", long_read, false},
                        {"stopped", stopped, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    closed_ = 0;
    const int working_said = LogLines("but is working"), ended_said = LogLines("answered nothing");
    Start(c.steps, 500);
    Json result;
    std::string error;
    ASSERT_TRUE(client_->CallAndWait("Runtime.enable", Json::object(), {}, 30000, result, error)) << error;
    error = "unanswered";
    client_->Call("Page.navigate", Json::object(), {}, [&](const Json&, const std::string& e) { error = e; },
                  60000);
    // One that is ended is waited for; any other is given several rounds of silence and questions.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    PumpUntil([&] { return closed_ > 0 || (!c.ended && std::chrono::steady_clock::now() > until); });
    EXPECT_EQ(closed_, c.ended ? 1 : 0);
    EXPECT_EQ(error, c.ended ? "the browser process ended" : "unanswered");
    EXPECT_EQ(LogLines("answered nothing") - ended_said, c.ended ? 1 : 0);
    EXPECT_LE(LogLines("but is working") - working_said, 1);  // said once however long it works
    client_->Stop();
    ui_.Pump();
  }
}

// The peer answers the second and third commands with `bad` and every other one properly. A reply
// that names its call answers it at once with an error; any other misfit leaves the call to its bound.
// A call the peer answers gets a bound it never meets (a busy machine may run the peer late): only
// the calls left to their bound get a short one, and the drops they leave behind are waited for.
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
  constexpr int kAnswered = 30000, kLeftToItsBound = 1000;
  for (const Misfit& c : cases) {
    SCOPED_TRACE(c.name);
    const int dropped_before = LogLines("was dropped");
    // A first answer shows the peer running, so that the bounds below are not spent on its start.
    Start({"read", "send", R"({"id":@ID@,"result":{}})", "read", "send", c.bad, "read", "send", c.bad, "answer-all"});
    Json result;
    std::string error;
    ASSERT_TRUE(client_->CallAndWait("Runtime.enable", Json::object(), {}, kAnswered, result, error)) << error;
    const int bound = c.answers_at_once ? kAnswered : kLeftToItsBound;
    // Awaited: the reader drops it; an event that would abort the wait is read with its types checked.
    const DevToolsClient::Abort abort = [](const std::string& method, const Json& params, const std::string&) {
      return method == "Target.targetCrashed" && Field(params, "targetId", std::string()) == "page" ? "crashed"
                                                                                                   : "";
    };
    EXPECT_FALSE(client_->CallAndWait("Runtime.evaluate", Json::object(), {}, bound, result, error, abort));
    if (c.answers_at_once)
      EXPECT_EQ(error.rfind(misfit, 0), 0u) << error;
    else
      EXPECT_EQ(error, "no answer to Runtime.evaluate in time");
    // Answered on the UI thread: dropped there, the call ends by its bound (or at once, as above).
    std::string reply_error = "unanswered";
    client_->Call("Runtime.evaluate", Json::object(), {},
                  [&](const Json&, const std::string& e) { reply_error = e; }, bound);
    EXPECT_TRUE(PumpUntil([&] { return reply_error != "unanswered"; }));
    if (c.answers_at_once)
      EXPECT_EQ(reply_error.rfind(misfit, 0), 0u) << reply_error;
    else
      EXPECT_EQ(reply_error, "no answer in time");
    // Each was said once, and the pipe goes on. A misfit may come after the bound it was left to.
    EXPECT_TRUE(PumpUntil([&] { return LogLines("was dropped") - dropped_before >= 2; }));
    EXPECT_EQ(LogLines("was dropped") - dropped_before, 2);
    EXPECT_TRUE(client_->CallAndWait("Runtime.evaluate", Json::object(), {}, kAnswered, result, error)) << error;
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

// Whether the page's drags read since the last call were read once each, none of them on the UI thread
// (the test's own, which pumps the UI queue).
::testing::AssertionResult ReadOffTheUiThread(size_t drags) {
  const std::vector<std::thread::id> threads = TakePageDragReadThreads();
  if (threads.size() != drags)
    return ::testing::AssertionFailure() << threads.size() << " readings of " << drags << " drags";
  for (const std::thread::id thread : threads)
    if (thread == std::this_thread::get_id()) return ::testing::AssertionFailure() << "read on the UI thread";
  return ::testing::AssertionSuccess();
}

TEST_F(PipeTest, APageDragThatCannotBeTakenIsEndedWithoutItsDataAndSaidOnce) {
  // Drags of the page whose messages do not fit, one too long to be read, then one that fits, which the
  // program refuses. Each ends for the page with a cancel that carries no data (the page knows its own
  // drag); only the four it cannot take are said. A drag on a session whose drags the back end does not
  // read (the program's own) is an event as any other.
  const auto drag = [](const std::string& data, const std::string& session = "S1") {
    return R"({"method":"Input.dragIntercepted","params":{"data":)" + data + R"(},"sessionId":")" + session +
           R"("})";
  };
  const std::string over = std::to_string(engine::chromium::kMaxMessageBytes + 1000);
  TakePageDragReadThreads();
  Start({"send", drag(R"({"items":[],"dragOperationsMask":"every"})"),
         "send", drag(R"({"items":[{"mimeType":5,"data":"x"}],"dragOperationsMask":1})"),
         "send", drag(R"({"items":[],"files":[5],"dragOperationsMask":1})"),
         "huge-drag", over,
         "send", drag(R"({"items":[{"mimeType":"text/plain","data":"levado"}],"dragOperationsMask":-1})"),
         "send", drag(R"({"items":[],"dragOperationsMask":1})", "P1"),
         "answer-all"});
  std::vector<Json> sent;  // the page's drag events
  std::vector<std::string> offered;
  engine::chromium::PageDrag page_drag([&](Json params) { sent.push_back(std::move(params)); });
  const QPointF at(5, 6);
  also_drag_ = [&](engine::chromium::PageDragStart start) {
    page_drag.Started(std::move(start), at, [&](engine::DragContents contents, uint32 allowed) {
      offered.push_back(QString::fromStdU16String(contents.fragment_text).toStdString() + ":" +
                        std::to_string(allowed));
      return false;
    });
  };
  also_skipped_ = [&](const std::string& method, const std::string& session) {
    if (method == "Input.dragIntercepted" && session == "S1") page_drag.Cancel("too long", at);
  };
  ASSERT_TRUE(PumpUntil([&] { return sent.size() == 5 && !events_.empty(); }));
  EXPECT_EQ(events_, std::vector<std::string>{"Input.dragIntercepted:0"});
  EXPECT_EQ(drags_.size(), 4u);
  EXPECT_TRUE(ReadOffTheUiThread(4));
  EXPECT_EQ(skipped_, std::vector<std::string>{"Input.dragIntercepted:S1"});
  EXPECT_EQ(offered, std::vector<std::string>{"levado:4294967295"});
  const Json nothing = {{"items", Json::array()}, {"dragOperationsMask", 0}};
  for (size_t k = 0; k < sent.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(sent[k].value("type", ""), "dragCancel");
    EXPECT_EQ(sent[k].value("x", 0.0), 5.0);
    EXPECT_EQ(sent[k].value("y", 0.0), 6.0);
    EXPECT_EQ(sent[k]["data"], nothing);
  }
  EXPECT_EQ(LogLines("a drag the page started was ended"), 4);
  EXPECT_EQ(LogLines("was dropped"), 0);
  EXPECT_EQ(closed_, 0);
}

TEST_F(PipeTest, APageDragIsReadWithItsFieldsCheckedAndItsItemsBounded) {
  using engine::chromium::kMaxDragEntries;
  using engine::chromium::ReadPageDrag;
  const auto message = [](const std::string& data, const std::string& before = "") {
    return R"({"method":"Input.dragIntercepted",)" + before + R"("params":{"data":)" + data +
           R"(},"sessionId":"S9"})";
  };
  const auto entries = [](size_t count, const std::string& entry) {
    std::string list;
    for (size_t n = 0; n < count; ++n) list += (n ? "," : "") + entry;
    return list;
  };
  const std::string plain = R"({"mimeType":"text/plain","data":"t"})";
  struct Case {
    const char* name;
    std::string text;
    std::string misfit;         // empty: it fits
    std::string contents = {};  // text|html|base|link|title|files, when it fits
    uint32 allowed = 0;
  };
  const Case cases[] = {
      {"each kind's first item, fields in any order, a link's first line",
       message(R"({"items":[{"data":"","mimeType":"text/plain"},{"data":"um","mimeType":"text/plain"},
                  {"mimeType":"text/plain","data":"dois"},{"baseURL":"http://b/","data":"<b>h</b>","mimeType":"text/html"},
                  {"mimeType":"text/uri-list","data":"http://l/\r\nhttp://m/","title":"T"},
                  {"mimeType":"application/x-other","data":"o","extra":{"deep":[1,[2]]}}],
                  "files":["/tmp/a.txt","b"],"dragOperationsMask":-1,"more":[{"items":5}]})"),
       "", "um|<b>h</b>|http://b/|http://l/|T|/tmp/a.txt=a.txt,b=b", 4294967295u},
      {"null fields and lists are absent",
       message(R"({"items":null,"files":null,"dragOperationsMask":null})"), "", "|||||", 0},
      {"no params", R"({"method":"Input.dragIntercepted","sessionId":"S9"})", "", "|||||", 0},
      {"the items' bound",
       message("{\"items\":[" + entries(kMaxDragEntries, plain) + "],\"files\":[" +
               entries(kMaxDragEntries, "\"f\"") + "],\"dragOperationsMask\":1}"),
       "", "t|||||" + entries(kMaxDragEntries, "f=f"), 1},
      {"one item past it", message("{\"items\":[" + entries(kMaxDragEntries + 1, plain) + "]}"),
       "it carries more than 1000 items"},
      {"one file past it", message("{\"files\":[" + entries(kMaxDragEntries + 1, "\"f\"") + "]}"),
       "it carries more than 1000 files"},
      {"a mask as text", message(R"({"dragOperationsMask":"every"})"),
       "its message does not fit: \"dragOperationsMask\" is no integer"},
      {"a mask past 32 bits", message(R"({"dragOperationsMask":4294967296})"),
       "its message does not fit: \"dragOperationsMask\" is out of range"},
      {"a mask below an int", message(R"({"dragOperationsMask":-2147483649})"),
       "its message does not fit: \"dragOperationsMask\" is out of range"},
      {"a type that is no text", message(R"({"items":[{"mimeType":5,"data":"x"}]})"),
       "its message does not fit: \"mimeType\" is no string"},
      {"an item that is no object", message(R"({"items":["text/plain"]})"),
       "its message does not fit: an item is no object"},
      {"a file that is no text", message(R"({"files":[{"path":"a"}]})"),
       "its message does not fit: a file is no string"},
      {"items that are no list", message(R"({"items":{"mimeType":"text/plain"}})"),
       "its message does not fit: \"items\" is no array"},
      {"data that are no object", message(R"([1])"), "its message does not fit: \"data\" is no object"},
      {"another method", R"({"method":"Input.other","sessionId":"S9"})",
       "its message does not fit: it is no page's drag"},
      {"no JSON", R"({"method":"Input.dragIntercepted","params":{"data":{)",
       "its message does not fit: no JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::chromium::PageDragStart drag = ReadPageDrag(c.text);
    EXPECT_EQ(drag.misfit, c.misfit);
    if (c.text.back() == '}') {
      EXPECT_EQ(drag.session, "S9") << "the session is read after a misfit too";
    }
    if (!c.misfit.empty()) continue;
    const engine::DragContents& d = drag.contents;
    const auto utf8 = [](const std::u16string& text) {
      return QString::fromStdU16String(text).toStdString();
    };
    std::string files;
    for (const auto& [path, name] : d.files)
      files += (files.empty() ? "" : ",") + utf8(path) + "=" + utf8(name);
    EXPECT_EQ(utf8(d.fragment_text) + "|" + utf8(d.fragment_html) + "|" + utf8(d.fragment_base_url) + "|" +
                  utf8(d.link_url) + "|" + utf8(d.link_title) + "|" + files,
              c.contents);
    EXPECT_EQ(drag.allowed_ops, c.allowed);
  }
}

// The most memory this process has held so far (its peak resident set), in bytes.
size_t PeakMemory() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toULongLong() * 1024;
  return 0;
}

// The UI thread's longest hold so far, in milliseconds, and starts counting again.
long long LongestHoldMs(UiQueue& ui) {
  const auto longest = std::chrono::duration_cast<std::chrono::milliseconds>(ui.longest).count();
  ui.longest = {};
  return static_cast<long long>(longest);
}

TEST_F(PipeTest, APageDragNearItsBoundIsReadOffTheUiThreadAndOfferedWhole) {
  // A drag of one text just under what a message may carry: it is read on the pipe's reader thread, and
  // the UI thread only offers what the reader read, and cancels it without its data. Its longest hold
  // and the memory the process took are printed.
  const size_t text = engine::chromium::kMaxMessageBytes - 4096;
  TakePageDragReadThreads();
  Start({"huge-drag", std::to_string(text), "answer-all"});
  std::vector<size_t> offered;
  std::vector<Json> sent;
  engine::chromium::PageDrag page_drag([&](Json params) { sent.push_back(std::move(params)); });
  also_drag_ = [&](engine::chromium::PageDragStart start) {
    page_drag.Started(std::move(start), QPointF(1, 2), [&](engine::DragContents contents, uint32) {
      offered.push_back(contents.fragment_text.size());
      return false;
    });
  };
  const size_t peak_before = PeakMemory();
  ASSERT_TRUE(PumpUntil([&] { return sent.size() == 1; }));
  std::printf(
      "[ figure ] a page's drag of %zu MB: the UI thread's longest hold %lld ms, peak memory %zu MB more\n",
      text >> 20, LongestHoldMs(ui_), (PeakMemory() - peak_before) >> 20);
  EXPECT_TRUE(ReadOffTheUiThread(1));
  EXPECT_EQ(offered, std::vector<size_t>{text});
  EXPECT_EQ(drags_, std::vector<std::string>{"S1:fits"});
  EXPECT_EQ(sent[0]["data"]["items"], Json::array());
  EXPECT_EQ(client_->backlog_bytes(), 0u);
  EXPECT_EQ(closed_, 0);
}

TEST_F(PipeTest, APageDragOfMillionsOfItemsIsCancelledWithinItsMemory) {
  // A drag of a million and a half items (a page makes none such), 54 MB of text: it is not parsed
  // whole, and it is cancelled once. The memory this process takes for it stays within a bound far
  // below what the items parsed whole would take (ten times their text), whatever the machine's speed;
  // the reading is the reader thread's.
  TakePageDragReadThreads();
  Start({"items-drag", "1500000", "answer-all"});
  std::vector<Json> sent;
  engine::chromium::PageDrag page_drag([&](Json params) { sent.push_back(std::move(params)); });
  also_drag_ = [&](engine::chromium::PageDragStart start) {
    page_drag.Started(std::move(start), QPointF(1, 2), [](engine::DragContents, uint32) { return true; });
  };
  const size_t peak_before = PeakMemory();
  ASSERT_TRUE(PumpUntil([&] { return sent.size() == 1; }));
  const size_t taken = PeakMemory() - peak_before;
  std::printf(
      "[ figure ] a page's drag of 1,500,000 items: the UI thread's longest hold %lld ms, peak memory %zu MB "
      "more\n",
      LongestHoldMs(ui_), taken >> 20);
  EXPECT_TRUE(ReadOffTheUiThread(1));
  EXPECT_EQ(drags_, std::vector<std::string>{"S1:it carries more than 1000 items"});
  EXPECT_EQ(LogLines("a drag the page started was ended: it carries more than 1000 items"), 1);
  EXPECT_EQ(sent[0]["data"]["items"], Json::array());
  EXPECT_LT(taken, size_t{512} << 20);
  EXPECT_EQ(client_->backlog_bytes(), 0u);
  EXPECT_EQ(closed_, 0);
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

TEST_F(PipeTest, AReplyWhoseCallWasNeverMadeIsDroppedAsItArrives) {
  // Before the answer of the first call, a reply to the third, not yet made.
  Start({"read", "send", R"({"id":3,"result":{"early":true}})", "send", R"({"id":@ID@,"result":{}})",
         "answer-all"});
  Json result;
  std::string error;
  ASSERT_TRUE(client_->CallAndWait("Runtime.enable", Json::object(), {}, 30000, result, error)) << error;
  // The early reply was read before that answer; the UI thread has taken nothing since. The third call
  // gets its own answer, not the early one.
  std::vector<Json> results;
  for (int k = 0; k < 2; ++k)
    client_->Call("Runtime.evaluate", Json::object(), {},
                  [&](const Json& r, const std::string& e) { results.push_back(e.empty() ? r : Json(e)); }, 30000);
  ASSERT_TRUE(PumpUntil([&] { return results.size() == 2; }));
  EXPECT_EQ(results, (std::vector<Json>{Json::object(), Json::object()}));
  EXPECT_EQ(LogLines("it answers no call made (id 3)"), 1);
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
  // 20,000 events of 100 bytes of text while the UI thread is busy: the reader holds what fits within
  // the bound, then reads nothing until the UI thread takes them, and none is lost.
  constexpr size_t kBound = 64 * 1024;
  constexpr size_t kEvents = 20000;
  Start({"console-many", std::to_string(kEvents), "100", "answer-all"}, engine::chromium::kStallBoundMs, kBound);
  ASSERT_TRUE(ReaderHeld(*client_));
  // A message of the peer as it is held, and its overhead.
  const size_t one = engine::chromium::ParsedBytes(Json::parse(
                         R"({"method":"Runtime.consoleAPICalled","params":{"text":")" + std::string(100, 'c') +
                         R"("}})")) +
                     engine::chromium::kMessageOverhead;
  EXPECT_GT(client_->backlog_bytes(), kBound - one);
  EXPECT_LE(client_->backlog_bytes(), kBound);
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

TEST_F(PipeTest, WhatWaitsForTheUiThreadIsCountedInMemoryHeldNotInText) {
  // Events of 1,000 numbers of one digit: 2 bytes of text each, and at least a value's size parsed.
  constexpr size_t kBound = 64 * 1024;
  constexpr size_t kValues = 1000;
  constexpr size_t kEvents = 100;
  Start({"values-many", std::to_string(kEvents), std::to_string(kValues), "answer-all"},
        engine::chromium::kStallBoundMs, kBound);
  ASSERT_TRUE(ReaderHeld(*client_));
  const size_t counted = client_->backlog_bytes();
  ui_.Pump();  // runs what is held, no more: the reader waits until it has been taken
  const size_t held = events_.size();
  ASSERT_GT(held, 0u);
  // The count is no less than what the parsed values take, and within the bound.
  EXPECT_GE(counted, held * kValues * sizeof(Json));
  EXPECT_LE(counted, kBound);
  ASSERT_TRUE(PumpUntil([&] { return events_.size() == kEvents; }));
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "Runtime.consoleAPICalled:1"), static_cast<long>(kEvents));
  EXPECT_EQ(client_->backlog_bytes(), 0u);
}

TEST_F(PipeTest, ASingleLargeMessageIsCountedInTheHoldAndParsedOnlyOnceItFits) {
  // An event of 40 KB of text, then one of 10,000 numbers, which parsed holds more than the whole bound:
  // it waits, unparsed, until the UI thread has taken the first, and is then held alone.
  constexpr size_t kBound = 64 * 1024;
  constexpr size_t kValues = 10000;
  Start({"console", "40000", "values-many", "1", std::to_string(kValues), "answer-all"},
        engine::chromium::kStallBoundMs, kBound);
  ASSERT_TRUE(ReaderHeld(*client_));
  EXPECT_LE(client_->backlog_bytes(), kBound);
  ui_.Pump();
  EXPECT_EQ(events_, std::vector<std::string>{"Runtime.consoleAPICalled:40000"});
  for (int i = 0; i < 6000 && client_->backlog_bytes() <= kBound; ++i) ::usleep(10000);
  // Held alone: no less than its values, no more than its text tells at most.
  std::string values(2 * kValues - 1, ',');
  for (size_t at = 0; at < values.size(); at += 2) values[at] = '0';
  const std::string big =
      R"({"method":"Runtime.consoleAPICalled","params":{"text":"v","args":[)" + values + "]}}";
  EXPECT_GE(client_->backlog_bytes(), kValues * sizeof(Json));
  EXPECT_LE(client_->backlog_bytes(),
            engine::chromium::ScanText(big, engine::chromium::kMaxNesting).parsed_bytes_at_most +
                engine::chromium::kMessageOverhead);
  ASSERT_TRUE(PumpUntil([&] { return events_.size() == 2; }));
  EXPECT_EQ(client_->backlog_bytes(), 0u);
}

TEST_F(PipeTest, WhatAParseHoldsIsToldFromTheTextAtMostAndNotFarAbove) {
  // The estimate from the text is never below what the parse holds as counted, nor far above it.
  const std::string escapes = R"("\"\\\u00e9\ud83d\ude00\n")";
  std::string digits = "[", objects = "[", strings = "{";
  for (int n = 0; n < 1000; ++n) {
    digits += std::string(n ? "," : "") + "7";
    objects += std::string(n ? "," : "") + R"({"a":1,"bb":true,"c":null,"d":-1.5e3})";
    strings += std::string(n ? "," : "") + "\"key number " + std::to_string(n) + "\":\"" +
               std::string(n % 40, 'x') + "\"";
  }
  digits += "]", objects += "]", strings += "}";
  const std::string texts[] = {"{}",
                               "[]",
                               R"({"a":[]})",
                               R"({"method":"x","params":{"text":")" + std::string(100000, 'y') + R"("}})",
                               "[" + escapes + "," + escapes + "]",
                               R"({ "spaced" : [ 1 , 2 , { "x" : "y" } ] })",
                               digits,
                               objects,
                               strings,
                               R"([[[[[[[[[[1]]]]]]]]]])",
                               R"({"long key past the string's own room":"and a long value past it too"})"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    const size_t held = engine::chromium::ParsedBytes(Json::parse(text));
    const size_t most = engine::chromium::ScanText(text, engine::chromium::kMaxNesting).parsed_bytes_at_most;
    EXPECT_GE(most, held);
    EXPECT_LE(most, 4 * held);
  }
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

// A program standing in for the browser's, which counts how often it is asked its version.
class VersionTest : public PipeTest {
 protected:
  void WriteProgram(const std::string& answer) {
    QFile file(QString::fromStdString(program_));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(("#!/bin/sh\necho x >> '" + asked_ + "'\n" + answer + "\n").c_str());
    file.close();
    ASSERT_EQ(::chmod(program_.c_str(), 0755), 0);
  }
  int TimesAsked() const {
    QFile file(QString::fromStdString(asked_));
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
  }
  std::string Version(const std::string& cache) const {
    return engine::chromium::ProgramVersion(program_, cache, 5000);
  }

  const std::string program_ = folder_.filePath("chromium").toStdString();
  const std::string asked_ = folder_.filePath("asked").toStdString();
  const std::string cache_ = folder_.filePath("cache/chromium-version").toStdString();
};

TEST_F(VersionTest, TheBrowsersVersionIsAskedOncePerBinary) {
  WriteProgram("echo 'Chromium 156.0.1.2 built on Debian'");
  EXPECT_EQ(Version(cache_), "156.0.1.2");
  EXPECT_EQ(Version(cache_), "156.0.1.2");
  EXPECT_EQ(TimesAsked(), 1);
  // Without a cache it is asked each time.
  EXPECT_EQ(Version(""), "156.0.1.2");
  EXPECT_EQ(TimesAsked(), 2);
  // Another binary at the same path (updated: another time and size) is asked again.
  WriteProgram("echo 'Chromium 157.0.0.1 built on Debian' # updated");
  timespec times[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, program_.c_str(), times, 0), 0);
  EXPECT_EQ(Version(cache_), "157.0.0.1");
  EXPECT_EQ(Version(cache_), "157.0.0.1");
  EXPECT_EQ(TimesAsked(), 3);
  // One that tells no version is not kept: it is asked again next time.
  WriteProgram("echo 'Chromium built on Debian'");
  EXPECT_EQ(Version(cache_), "");
  EXPECT_EQ(Version(cache_), "");
  EXPECT_EQ(TimesAsked(), 5);
  EXPECT_EQ(engine::chromium::ProgramVersion("/nonexistent/chromium", cache_, 300), "");
}

TEST_F(VersionTest, TheCacheIsBelievedOnlyAsASmallRegularFileHoldingAVersion) {
  WriteProgram("echo 'Chromium 156.0.1.2 built on Debian'");
  struct stat st {};
  ASSERT_EQ(::stat(program_.c_str(), &st), 0);
  // The program's line, as the cache keeps it, with the version given.
  const auto line = [&](const std::string& version) {
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
           std::to_string(st.st_size) + " " + version + " " + program_ + "\n";
  };
  const auto write_cache = [&](const std::string& text) {
    QFile file(QString::fromStdString(cache_));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.c_str(), static_cast<qint64>(text.size()));
  };
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"garbage", [&] { write_cache(line("garbage")); }},
      {"a version and more", [&] { write_cache(line("156.0.1.2;x")); }},
      {"five numbers", [&] { write_cache(line("1.2.3.4.5")); }},
      {"a number too long", [&] { write_cache(line("12345678901234567890.0")); }},
      {"a file past a few KB", [&] { write_cache(line("155.0.0.1") + std::string(8192, '\n')); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(cache_.c_str(), 0644), 0); }},
  };
  ASSERT_TRUE(QDir().mkpath(folder_.filePath("cache")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(QString::fromStdString(cache_));
    c.make();
    const int before = TimesAsked();
    // Asked aside, so that a read that blocks fails the test instead of holding it.
    auto version = std::async(std::launch::async, [&] { return Version(cache_); });
    if (version.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
      ADD_FAILURE() << "the cache's reading blocks";
      ::close(::open(cache_.c_str(), O_WRONLY));  // a writer lets a FIFO's reader go
    }
    EXPECT_EQ(version.get(), "156.0.1.2");
    EXPECT_EQ(TimesAsked(), before + 1);
    // The cache is written anew, and believed next time.
    EXPECT_EQ(Version(cache_), "156.0.1.2");
    EXPECT_EQ(TimesAsked(), before + 1);
  }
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
      // Whole numbers past what a double holds exactly are read exactly, up to the bound.
      {R"({"totalBytes":9007199254740994,"receivedBytes":9007199254740993})", 9007199254740994LL,
       9007199254740993LL, 99},
      {R"({"totalBytes":92233720368547758,"receivedBytes":92233720368547757})", 92233720368547758LL,
       92233720368547757LL, 99},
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
      Json::parse(R"({"totalBytes":92233720368547759,"receivedBytes":1})"),
      // A fraction past 2^53: the whole number meant is not known.
      Json::parse(R"({"totalBytes":9007199254740993.0,"receivedBytes":1})"),
      Json::parse(R"({"totalBytes":-5,"receivedBytes":1})"),
      Json::parse(R"({"totalBytes":"100","receivedBytes":1})"),
      Json{{"totalBytes", std::numeric_limits<double>::infinity()}},
      Json{{"receivedBytes", std::numeric_limits<double>::quiet_NaN()}},
  };
  for (const Json& params : misfits) EXPECT_THROW(DownloadCountsOf(params), BadMessage) << params.dump();
}

}  // namespace
}  // namespace tmx::test
