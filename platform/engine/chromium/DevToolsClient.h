// A DevTools protocol client over the child browser's pipe: numbered calls whose replies come back to
// a callback, and events, both delivered on the engine's UI thread in the order the browser sent them.
// No call waits without a bound: a reply that does not come in time answers the call with an error, and
// each call is answered exactly once. A message whose fields do not fit the protocol (DevToolsFields.h),
// or that nests deeper than kMaxNesting, is logged once and dropped; a reply that does not fit answers
// its call with an error at once, and one whose call was never made is dropped as it arrives.
//
// What the reader has parsed and the UI thread not yet taken is bounded (kBacklogBytes, counted in memory
// held, not in bytes of text): a message that would take it past the bound waits until the UI thread has
// taken enough (one larger than the bound, until it has taken everything), the reader reads nothing
// more meanwhile, and the browser waits to write. A large message is not even parsed before: the
// memory its parse would hold is told from its text first. A call awaited by CallAndWait whose answer
// comes behind such a backlog then ends by its bound.
//
// A page's drag (Input.dragIntercepted) is read on the reader thread into the program's drag data
// (ChromiumPageDrag.h) and delivered to its own callback, counted in the backlog as that data.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/chromium/ChromiumPageDrag.h"
#include "platform/engine/chromium/DevToolsPipe.h"
#include "platform/process/ProcessDemand.h"

namespace tmx::engine::chromium {

using Json = nlohmann::json;

// The deepest nesting of arrays and objects in a message that is read: copies of a parsed value recurse
// once per level, so a deeper one could end the program on a thread's stack (the browser itself refuses
// messages about as deep).
constexpr int kMaxNesting = 512;
// The most the UI thread may have to take, in bytes of memory the parsed messages hold (each counts
// kMessageOverhead more, for its delivery).
constexpr size_t kBacklogBytes = size_t{16} << 20;
constexpr size_t kMessageOverhead = 512;
// A message whose parse may hold more than this share of that bound is parsed only once it fits in.
constexpr size_t kLargeShare = 16;

// What a message's text tells before it is parsed: whether it nests arrays and objects deeper than a
// bound (brackets inside strings not counted), and, when it does not, the most memory its parse may hold
// as ParsedBytes counts it.
struct TextScan {
  bool too_deep = false;
  size_t parsed_bytes_at_most = 0;
};
TextScan ScanText(std::string_view text, int depth_bound);
inline bool NestsDeeperThan(std::string_view text, int bound) {
  return ScanText(text, bound).too_deep;
}
// The memory a parsed message holds, estimated from its values and the allocations behind them: several
// times its text for small values (a number of one digit is a value of 16 bytes in an array).
size_t ParsedBytes(const Json& value);

// Whether the browser, and the processes it started, work (platform/process/ProcessDemand.h).
using process::DemandMsSince;
using process::ProcessDemand;
using process::ProcessTreeDemand;

class Backlog;

class DevToolsClient : public std::enable_shared_from_this<DevToolsClient> {
 public:
  // `result` is the call's result; `error` empty on success, the browser's message otherwise.
  using Reply = std::function<void(const Json& result, const std::string& error)>;
  // The whole reply message as the browser sent it ("id", and "result" or "error"); a call that fails
  // on our side (no answer in time, the browser gone) gets an "error" object with our message.
  using RawReply = std::function<void(const Json& message)>;
  using Event = std::function<void(const std::string& method, const Json& params, const std::string& session)>;
  // Runs a closure on the UI thread; false when it no longer runs.
  using PostUi = std::function<bool(std::function<void()>)>;

  // `on_closed` runs once, on the UI thread, when the browser closed the pipe without our asking (or
  // failed: it read nothing for `stall_bound_ms`, or sent a message too large; see DevToolsPipe.h).
  static std::shared_ptr<DevToolsClient> Make(PostUi post_ui, Event on_event, std::function<void()> on_closed,
                                              int stall_bound_ms = kStallBoundMs,
                                              size_t backlog_bytes = kBacklogBytes);
  ~DevToolsClient();

  // A message too long to be read was skipped (DevToolsPipe.h): its method and its session, as far as
  // its ends tell them (empty: not told). Runs on the UI thread, in order with the other messages.
  using Skipped = std::function<void(const std::string& method, const std::string& session)>;
  // Before Start.
  void SetOnSkipped(Skipped on_skipped) { on_skipped_ = std::move(on_skipped); }
  // A page's drag, as the reader read it (its session in it). Runs on the UI thread, in order with the
  // other messages. Before Start; without it a page's drag is dropped.
  using PageDragEvent = std::function<void(PageDragStart drag)>;
  void SetOnPageDrag(PageDragEvent on_page_drag) { on_page_drag_ = std::move(on_page_drag); }
  // Whether the drags of the page of `session` are read so (the back end intercepts them there); on any
  // other session (the program's own DevTools session, say) a page's drag is an event as any other.
  void ReadPageDragsOf(const std::string& session, bool read);

  bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& log_file,
             std::string& error);
  // UI thread. `session` empty: the browser itself. `reply` may be empty.
  void Call(const std::string& method, Json params, const std::string& session = {}, Reply reply = {},
            int bound_ms = 30000);
  // The same with the reply message whole (the browser's error code and data kept).
  void CallRaw(const std::string& method, Json params, const std::string& session, RawReply reply,
               int bound_ms);
  // Tells, on the reader thread, why a call awaited by CallAndWait can no longer be answered (an event
  // such as the page's crash), or nothing. When the call's bound passes it is also asked, on the UI
  // thread, of the events read before the call that the UI thread has not yet taken: the browser may
  // have told of the page's end before the call was made.
  using Abort = std::function<std::string(const std::string& method, const Json& params, const std::string& session)>;
  // UI thread: a call whose reply is awaited here, within `bound_ms`. Only the pipe is read meanwhile:
  // the UI thread runs nothing else, and the events that come are delivered after it returns, in order.
  // False with the reason in `error` when the browser answers an error, `abort` names one, the pipe
  // closes or the bound passes (the reason `abort` names for an event read before the call, if any;
  // otherwise "no answer to <method> in time").
  bool CallAndWait(const std::string& method, Json params, const std::string& session, int bound_ms, Json& result,
                   std::string& error, const Abort& abort = {});
  // UI thread: answers the calls whose bound has passed with an error. A browser that has answered
  // before, owes an answer and has sent nothing for the stall bound (not waiting for the UI thread to
  // take what it sent, see above) is asked for its version, which a
  // live one answers at once; one that does not answer that either within the bound is ended
  // (on_closed follows).
  void ExpireOverdue();
  // Ends the browser; no event or reply is delivered afterwards, pending calls are answered with an error.
  // `while_waiting` and `deadline` as DevToolsPipe::Stop's.
  void Stop(const std::function<void()>& while_waiting = {},
            DevToolsPipe::Clock::time_point deadline = DevToolsPipe::Clock::time_point::max());
  bool running() const { return running_; }
  // What the UI thread has still to take, in bytes as counted above; whether the reader waits for it.
  size_t backlog_bytes() const;
  bool reader_waiting() const;
  pid_t pid() const { return pipe_ ? pipe_->pid() : -1; }

 private:
  DevToolsClient(PostUi post_ui, Event on_event, std::function<void()> on_closed, int stall_bound_ms,
                 size_t backlog_bytes);
  void Receive(std::string text);    // reader thread
  void Skip(const std::string& head, const std::string& tail);  // reader thread
  void ReceivePageDrag(const std::string& text);                // reader thread
  // Reader thread: whether the page's drags of the session a message's `tail` names are read so.
  bool ReadsPageDragsOf(const std::string& tail);
  // Reader thread: whether `text` is the reply CallAndWait awaits, as its start tells.
  bool AwaitedReply(const std::string& text);
  void Dispatch(const Json& message);  // UI thread
  void FailAll(const std::string& why);
  // Reader thread: true when `message` answered or ended the call awaited by CallAndWait; an event that
  // did not is noted as not yet delivered (delivered_ below).
  bool TakeAwaited(const std::shared_ptr<const Json>& message);
  // UI thread: `event` is taken (with any noted before it).
  void Delivered(const Json* event);
  // Under awaited_mutex_: the reason `abort` names for an event read and not yet delivered, or nothing.
  std::string EndedBeforeTheCall(const Abort& abort) const;
  void EndAwaited(const std::string& why);
  void ProbeWhenSilent();
  // After a question the browser did not answer in time: true when it is to be given more time (it is
  // writing, or it or a process it started ran or waited to run since `demand_before` and has not been
  // silent past the ceiling).
  bool BusyAndSilent(const ProcessDemand& demand_before);
  // A working browser is one that ran or waited to run for at least 1/kBusyShare of the time it was
  // asked, or waits to run when the question's bound passes; it is ended all the same once silent for
  // kBusyCeiling stall bounds.
  static constexpr int kBusyShare = 20;
  static constexpr int kBusyCeiling = 12;

  struct Pending {
    RawReply reply;
    std::string method;
    std::chrono::steady_clock::time_point deadline;
  };
  // Answers a call that failed on our side.
  static void Fail(const Pending& call, const std::string& why);

  PostUi post_ui_;
  Event on_event_;
  std::function<void()> on_closed_;
  Skipped on_skipped_;
  PageDragEvent on_page_drag_;
  std::mutex drag_sessions_mutex_;
  std::set<std::string> drag_sessions_;  // read by the reader thread
  const int stall_bound_ms_;
  const std::shared_ptr<Backlog> backlog_;
  // When the last message came (steady clock, ms; 0: none yet), written by the reader thread.
  std::atomic<int64_t> last_message_ms_{0};
  bool probing_ = false;  // a call asks whether the browser still answers
  // The reader reads a message (it reads nothing from the pipe meanwhile).
  std::atomic<bool> reader_busy_{false};
  // Whether the reader is held by our side: reading a message, or waiting for the UI thread.
  bool ReaderHeld() const;
  bool busy_said_ = false;  // the log said the browser is given more time (until it answers again)
  std::unique_ptr<DevToolsPipe> pipe_;
  std::map<int64_t, Pending> pending_;  // UI thread
  int64_t next_id_ = 1;                 // UI thread
  std::atomic<int64_t> last_issued_{0};  // read by the reader thread
  int64_t IssueId();
  // The call CallAndWait awaits (id 0: none), shared with the reader thread.
  struct Awaited {
    int64_t id = 0;
    std::string session;
    const Abort* abort = nullptr;
    bool done = false;
    Json result;
    std::string error;
  };
  std::mutex awaited_mutex_;
  std::condition_variable awaited_cv_;
  Awaited awaited_;
  // The events the reader posted to the UI thread and the UI thread has not yet taken, in order (held
  // by their delivery too), under awaited_mutex_: noted with the same lock as TakeAwaited's look, so
  // that an event is either seen by the awaited call or among these when the call begins.
  std::deque<std::shared_ptr<const Json>> undelivered_;
  bool running_ = false;
};

}  // namespace tmx::engine::chromium
