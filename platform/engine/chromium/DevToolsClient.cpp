#include "platform/engine/chromium/DevToolsClient.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/engine/EngineLog.h"
#include "platform/engine/chromium/DevToolsFields.h"
#include "platform/engine/capi/EngineTypes.h"

namespace tmx::engine::chromium {

namespace {

// Splits a reply message into its result or its error's message; false when it carries an error.
// Throws BadMessage when it does not fit.
bool ReadReplyFields(const Json& message, Json& result, std::string& error) {
  if (!message.contains("error")) {
    result = Field(message, "result", Json::object());
    return true;
  }
  // Never empty: an empty error would read as success.
  error = Field(Field(message, "error", Json::object()), "message", std::string());
  if (error.empty()) error = "error";
  return false;
}

// A message that does not fit the protocol is dropped whole, and said once.
void Dropped(const std::string& why) {
  WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "DevTools: a message of the browser that does not fit was dropped: " + why);
}

// The same, for a reply: one that does not fit answers its call with an error (and is said once).
bool ReadReply(const Json& message, Json& result, std::string& error) {
  try {
    return ReadReplyFields(message, result, error);
  } catch (const std::exception& e) {
    Dropped(e.what());
    result = Json::object();
    error = std::string("the browser's answer does not fit: ") + e.what();
    return false;
  }
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The error of a call that got no answer within its bound.
constexpr const char* kNoAnswer = "no answer in time";

std::chrono::steady_clock::time_point DeadlineIn(int bound_ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
}

Json CallMessage(int64_t id, const std::string& method, Json params, const std::string& session) {
  Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) message["sessionId"] = session;
  return message;
}

// A name or an identifier of the protocol: no character that a JSON string would escape.
bool IsPlainText(std::string_view text) {
  return !text.empty() && text.find_first_of("\"\\") == std::string_view::npos &&
         std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20; });
}

// The text of the string field `key` that opens the message whose start is `head` ({"key":"text",...);
// empty when it does not open with it.
std::string LeadingText(const std::string& head, const std::string& key) {
  const std::string opening = "{\"" + key + "\":\"";
  if (head.rfind(opening, 0) != 0) return {};
  const size_t end = head.find('"', opening.size());
  if (end == std::string::npos) return {};
  const std::string_view text(head.data() + opening.size(), end - opening.size());
  return IsPlainText(text) ? std::string(text) : std::string();
}

// The last kKeptEnds bytes of a message, where it names its session.
std::string Tail(const std::string& text) {
  return text.substr(text.size() - std::min(text.size(), kKeptEnds));
}

// The same for the field that closes the message whose end is `tail` (...,"key":"text"}). A quote of a
// string inside the message is escaped, so the unescaped quotes here belong to the message itself.
std::string TrailingText(const std::string& tail, const std::string& key) {
  const std::string opening = ",\"" + key + "\":\"";
  if (tail.size() < 2 || tail.compare(tail.size() - 2, 2, "\"}") != 0) return {};
  const size_t at = tail.rfind(opening);
  if (at == std::string::npos) return {};
  const size_t start = at + opening.size();
  const std::string_view text(tail.data() + start, tail.size() - 2 - start);
  return IsPlainText(text) ? std::string(text) : std::string();
}

// What the allocator keeps besides each block it hands out.
constexpr size_t kBlock = 16;
// A node of an object's map per member: its links, its key and its value.
constexpr size_t kNode = 4 * sizeof(void*) + sizeof(Json::object_t::value_type) + kBlock;

// A string's characters live in a block of their own past what fits in the string itself.
size_t TextBlock(size_t capacity) {
  return capacity > 15 ? capacity + 1 + kBlock : 0;
}

}  // namespace

TextScan ScanText(std::string_view text, int depth_bound) {
  // Each token is counted at the most its parse may hold: a string as either a member's key or a value
  // (its escapes not undone), every value once more for the room an array keeps ahead of its elements
  // (it doubles as it grows).
  constexpr size_t kValue = 2 * sizeof(Json);
  constexpr size_t kString = kValue + kNode + sizeof(std::string) + kBlock;
  TextScan scan;
  int depth = 0;
  bool in_scalar = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      const size_t start = i + 1;
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;  // the escaped character is no quote
      scan.parsed_bytes_at_most += kString + TextBlock(i - start);
      in_scalar = false;
    } else if (c == '[' || c == '{') {
      if (++depth > depth_bound) return {true, 0};
      scan.parsed_bytes_at_most +=
          kValue + (c == '[' ? sizeof(Json::array_t) + 2 * kBlock : sizeof(Json::object_t) + kBlock);
      in_scalar = false;
    } else if (c == ']' || c == '}') {
      --depth;
      in_scalar = false;
    } else if (c == ',' || c == ':' || c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      in_scalar = false;
    } else if (!in_scalar) {
      // A number, true, false or null.
      scan.parsed_bytes_at_most += kValue;
      in_scalar = true;
    }
  }
  return scan;
}

size_t ParsedBytes(const Json& value) {
  const auto text = [](const std::string& s) { return TextBlock(s.capacity()); };
  // Each value is one Json where it stands; strings, arrays and objects hold a block of their own.
  size_t bytes = sizeof(Json);
  switch (value.type()) {
    case Json::value_t::string:
      bytes += sizeof(std::string) + kBlock + text(value.get_ref<const std::string&>());
      break;
    case Json::value_t::binary:
      bytes += sizeof(Json::binary_t) + 2 * kBlock + value.get_ref<const Json::binary_t&>().capacity();
      break;
    case Json::value_t::array: {
      const auto& array = value.get_ref<const Json::array_t&>();
      bytes += sizeof(Json::array_t) + 2 * kBlock + (array.capacity() - array.size()) * sizeof(Json);
      for (const Json& element : array) bytes += ParsedBytes(element);
      break;
    }
    case Json::value_t::object: {
      bytes += sizeof(Json::object_t) + kBlock;
      for (const auto& [key, member] : value.get_ref<const Json::object_t&>())
        bytes += kNode - sizeof(Json) + text(key) + ParsedBytes(member);
      break;
    }
    default:
      break;
  }
  return bytes;
}

// The messages the reader has handed to the UI thread and the UI thread has not yet taken, in bytes.
// Each delivery holds a Share of it, which gives its bytes back when the delivery has run or was
// dropped (the UI thread no longer runs), so the count never keeps what nobody holds.
class Backlog {
 public:
  explicit Backlog(size_t bound) : bound_(bound) {}

  // Reader thread: waits until `bytes` more fit within the bound, or (more than the bound alone) until
  // the backlog is empty; false when it was closed.
  bool WaitForRoom(size_t bytes) {
    std::unique_lock lock(mutex_);
    const auto room = [this, bytes] { return bytes_ == 0 || bytes_ + bytes <= bound_ || closed_; };
    if (!room()) {
      waiting_ = true;
      room_.wait(lock, room);
      waiting_ = false;
    }
    return !closed_;
  }
  // Nobody waits for room any more: we stop.
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    room_.notify_all();
  }

  class Share {
   public:
    Share(std::shared_ptr<Backlog> backlog, size_t bytes) : backlog_(std::move(backlog)), bytes_(bytes) {
      std::lock_guard lock(backlog_->mutex_);
      backlog_->bytes_ += bytes_;
    }
    ~Share() {
      std::lock_guard lock(backlog_->mutex_);
      backlog_->bytes_ -= bytes_;
      backlog_->room_.notify_all();
    }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;

   private:
    std::shared_ptr<Backlog> backlog_;
    size_t bytes_;
  };

  size_t bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
  }
  size_t bound() const { return bound_; }
  bool waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  const size_t bound_;
  mutable std::mutex mutex_;
  std::condition_variable room_;
  size_t bytes_ = 0;
  bool waiting_ = false;
  bool closed_ = false;
};

std::shared_ptr<DevToolsClient> DevToolsClient::Make(PostUi post_ui, Event on_event,
                                                     std::function<void()> on_closed, int stall_bound_ms,
                                                     size_t backlog_bytes) {
  return std::shared_ptr<DevToolsClient>(new DevToolsClient(std::move(post_ui), std::move(on_event),
                                                            std::move(on_closed), stall_bound_ms, backlog_bytes));
}

DevToolsClient::DevToolsClient(PostUi post_ui, Event on_event, std::function<void()> on_closed,
                               int stall_bound_ms, size_t backlog_bytes)
    : post_ui_(std::move(post_ui)),
      on_event_(std::move(on_event)),
      on_closed_(std::move(on_closed)),
      stall_bound_ms_(stall_bound_ms),
      backlog_(std::make_shared<Backlog>(backlog_bytes)) {}

DevToolsClient::~DevToolsClient() {
  backlog_->Close();
  if (pipe_) pipe_->Stop();
}

size_t DevToolsClient::backlog_bytes() const {
  return backlog_->bytes();
}

bool DevToolsClient::reader_waiting() const {
  return backlog_->waiting();
}

bool DevToolsClient::Start(const std::string& program, const std::vector<std::string>& args,
                           const std::string& log_file, std::string& error) {
  std::weak_ptr<DevToolsClient> weak = weak_from_this();
  pipe_ = std::make_unique<DevToolsPipe>(
      [weak](std::string text) {
        if (auto self = weak.lock()) self->Receive(std::move(text));
      },
      [weak](const std::string& head, const std::string& tail) {
        if (auto self = weak.lock()) self->Skip(head, tail);
      },
      [weak, post = post_ui_] {
        if (auto self = weak.lock()) self->EndAwaited("the browser process ended");
        post([weak] {
          auto self = weak.lock();
          if (!self || !self->running_) return;
          self->running_ = false;
          self->FailAll("the browser process ended");
          if (self->on_closed_) self->on_closed_();
        });
      },
      stall_bound_ms_);
  running_ = pipe_->Start(program, args, log_file, error);
  return running_;
}

void DevToolsClient::Receive(std::string text) {
  // While the reader reads a message here (a page's drag of tens of megabytes takes it seconds on a busy
  // machine), or waits for the UI thread, the browser's silence is ours; it counts from when the reader
  // reads again.
  struct Reading {
    DevToolsClient& client;
    explicit Reading(DevToolsClient& c) : client(c) { client.reader_busy_ = true; }
    ~Reading() {
      client.last_message_ms_ = NowMs();
      client.reader_busy_ = false;
    }
  } reading(*this);
  last_message_ms_ = NowMs();
  // Parsed here, off the UI thread; a message that is no JSON object, nests too deep, or whose fields
  // read here do not fit, is logged and dropped: the call that waits for it ends by its bound.
  const TextScan scan = ScanText(text, kMaxNesting);
  if (scan.too_deep) {
    Dropped("it nests deeper than " + std::to_string(kMaxNesting) + " levels");
    return;
  }
  // The browser writes an event's method first and its session last.
  if (LeadingText(text.substr(0, kKeptEnds), "method") == kPageDragMethod && ReadsPageDragsOf(Tail(text)))
    return ReceivePageDrag(text);
  // A large message waits for room before its parse holds memory; a small one waits after it, once an
  // awaited call has seen it (an event may end the wait). The reply the UI thread awaits goes to it
  // directly and waits for nothing.
  if (scan.parsed_bytes_at_most > backlog_->bound() / kLargeShare && !AwaitedReply(text) &&
      !backlog_->WaitForRoom(scan.parsed_bytes_at_most + kMessageOverhead))
    return;
  std::shared_ptr<const Json> message = std::make_shared<Json>(Json::parse(text, nullptr, false));
  std::string().swap(text);
  if (message->is_discarded() || !message->is_object()) {
    Dropped("no JSON object");
    return;
  }
  try {
    // A reply is matched to its call on the UI thread, later: one whose call was never made would
    // answer the call that takes its number next.
    if (message->contains("id"))
      if (const int64_t id = Field<int64_t>(*message, "id", 0); id <= 0 || id > last_issued_)
        return Dropped("it answers no call made (id " + std::to_string(id) + ")");
    if (TakeAwaited(message)) return;
  } catch (const std::exception& e) {
    Dropped(e.what());
    return;
  }
  // The browser waits while the UI thread has enough to take; that silence is ours, not the browser's.
  const size_t bytes = ParsedBytes(*message) + kMessageOverhead;
  if (!backlog_->WaitForRoom(bytes)) return;
  auto share = std::make_shared<Backlog::Share>(backlog_, bytes);
  std::weak_ptr<DevToolsClient> weak = weak_from_this();
  post_ui_([weak, message, share] {
    auto self = weak.lock();
    if (!self) return;
    self->Delivered(message.get());
    if (self->running_) self->Dispatch(*message);
  });
}

void DevToolsClient::ReadPageDragsOf(const std::string& session, bool read) {
  std::lock_guard lock(drag_sessions_mutex_);
  if (read)
    drag_sessions_.insert(session);
  else
    drag_sessions_.erase(session);
}

bool DevToolsClient::ReadsPageDragsOf(const std::string& tail) {
  const std::string session = TrailingText(tail, "sessionId");
  std::lock_guard lock(drag_sessions_mutex_);
  return !session.empty() && drag_sessions_.count(session) > 0;
}

void DevToolsClient::ReceivePageDrag(const std::string& text) {
  // Read into the program's drag data here, which holds at most PageDragBytesAtMost of the text: that
  // data alone goes to the UI thread, and is what the backlog counts.
  if (!on_page_drag_ || !backlog_->WaitForRoom(PageDragBytesAtMost(text.size()) + kMessageOverhead))
    return;
  auto drag = std::make_shared<PageDragStart>(ReadPageDrag(text));
  // One that does not read to its end still names its page there.
  if (drag->session.empty()) drag->session = TrailingText(Tail(text), "sessionId");
  auto share = std::make_shared<Backlog::Share>(backlog_, drag->Bytes() + kMessageOverhead);
  std::weak_ptr<DevToolsClient> weak = weak_from_this();
  post_ui_([weak, drag, share] {
    if (auto self = weak.lock(); self && self->running_) self->on_page_drag_(std::move(*drag));
  });
}

bool DevToolsClient::AwaitedReply(const std::string& text) {
  // A reply starts with its call's number ({"id":12,...).
  constexpr std::string_view kOpening = "{\"id\":";
  if (text.compare(0, kOpening.size(), kOpening) != 0) return false;
  int64_t id = 0;
  for (size_t i = kOpening.size();
       i < text.size() && i < kOpening.size() + 18 && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    id = id * 10 + (text[i] - '0');
  std::lock_guard lock(awaited_mutex_);
  return id != 0 && awaited_.id == id && !awaited_.done;
}

void DevToolsClient::Skip(const std::string& head, const std::string& tail) {
  if (!on_skipped_) return;
  // The browser writes an event's method first and its session last.
  const std::string method = LeadingText(head, "method"), session = TrailingText(tail, "sessionId");
  if (method.empty()) return;
  std::weak_ptr<DevToolsClient> weak = weak_from_this();
  post_ui_([weak, method, session] {
    if (auto self = weak.lock(); self && self->running_) self->on_skipped_(method, session);
  });
}

void DevToolsClient::Dispatch(const Json& message) {
  // The one place where a message read on the UI thread is found not to fit: nothing more of it goes
  // on. A reply's call is taken out before its handler runs, so that it is answered exactly once
  // whatever the handler does (it may make calls, or find a field that does not fit).
  try {
    const std::string session = Field(message, "sessionId", std::string());
    if (message.contains("id")) {
      auto it = pending_.find(Field<int64_t>(message, "id", 0));
      if (it == pending_.end()) return;  // answered already (its bound passed)
      const RawReply reply = std::move(it->second.reply);
      pending_.erase(it);
      if (reply) reply(message);
      return;
    }
    const std::string method = Field(message, "method", std::string());
    if (!method.empty() && on_event_) on_event_(method, Field(message, "params", Json::object()), session);
  } catch (const BadMessage& e) {
    Dropped(e.what());
  } catch (const Json::exception& e) {
    Dropped(e.what());
  }
}

void DevToolsClient::Call(const std::string& method, Json params, const std::string& session, Reply reply,
                          int bound_ms) {
  RawReply raw;
  if (reply) {
    raw = [reply = std::move(reply)](const Json& message) {
      Json result = Json::object();
      std::string error;
      ReadReply(message, result, error);
      reply(result, error);
    };
  }
  CallRaw(method, std::move(params), session, std::move(raw), bound_ms);
}

void DevToolsClient::CallRaw(const std::string& method, Json params, const std::string& session,
                             RawReply reply, int bound_ms) {
  if (!running_) {
    Fail({std::move(reply), method, {}}, "the browser process is not running");
    return;
  }
  const int64_t id = IssueId();
  const Json message = CallMessage(id, method, std::move(params), session);
  const auto deadline = DeadlineIn(bound_ms);
  pending_[id] = {std::move(reply), method, deadline};
  if (!pipe_->Send(message.dump(-1, ' ', false, Json::error_handler_t::replace), deadline)) {
    Pending call = std::move(pending_[id]);
    pending_.erase(id);
    Fail(call, "the browser's pipe is closed");
  }
}

int64_t DevToolsClient::IssueId() {
  // Known to the reader before the browser can answer it: the browser learns it from the message sent
  // after this.
  last_issued_ = next_id_;
  return next_id_++;
}

void DevToolsClient::Fail(const Pending& call, const std::string& why) {
  // The protocol's code for a server error, so that the reply reads like the browser's own.
  if (call.reply) call.reply({{"error", {{"code", -32000}, {"message", why}}}});
}

bool DevToolsClient::CallAndWait(const std::string& method, Json params, const std::string& session, int bound_ms,
                                 Json& result, std::string& error, const Abort& abort) {
  if (!running_) {
    error = "the browser process is not running";
    return false;
  }
  const int64_t id = IssueId();
  const Json message = CallMessage(id, method, std::move(params), session);
  std::unique_lock lock(awaited_mutex_);
  awaited_ = Awaited{};
  awaited_.id = id;
  awaited_.session = session;
  awaited_.abort = abort ? &abort : nullptr;
  lock.unlock();
  const bool sent = pipe_->Send(message.dump(-1, ' ', false, Json::error_handler_t::replace), DeadlineIn(bound_ms));
  lock.lock();
  if (!sent) {
    awaited_.done = true;
    awaited_.error = "the browser's pipe is closed";
  }
  if (!awaited_cv_.wait_for(lock, std::chrono::milliseconds(bound_ms), [this] { return awaited_.done; })) {
    // The UI thread took nothing meanwhile: an event that ended the call's page before the call began
    // is still among these, and names the reason rather than the page's silence.
    awaited_.error = EndedBeforeTheCall(abort);
    if (awaited_.error.empty()) {
      awaited_.error = "no answer to " + method + " in time";
      WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "DevTools: " + awaited_.error);
    }
  }
  result = std::move(awaited_.result);
  error = std::move(awaited_.error);
  awaited_ = Awaited{};
  return error.empty();
}

std::string DevToolsClient::EndedBeforeTheCall(const Abort& abort) const {
  if (!abort) return {};
  for (const auto& event : undelivered_) {
    try {
      std::string why = abort(Field(*event, "method", std::string()), Field(*event, "params", Json::object()),
                              Field(*event, "sessionId", std::string()));
      if (!why.empty()) return why;
    } catch (const std::exception&) {
      // One whose fields do not fit is dropped as it is delivered (Dispatch): it tells nothing.
    }
  }
  return {};
}

void DevToolsClient::Delivered(const Json* event) {
  std::lock_guard lock(awaited_mutex_);
  const auto it = std::find_if(undelivered_.begin(), undelivered_.end(),
                               [event](const auto& noted) { return noted.get() == event; });
  if (it != undelivered_.end()) undelivered_.erase(undelivered_.begin(), it + 1);
}

bool DevToolsClient::TakeAwaited(const std::shared_ptr<const Json>& shared) {
  const Json& message = *shared;
  std::lock_guard lock(awaited_mutex_);
  if (!message.contains("id")) undelivered_.push_back(shared);
  if (awaited_.id == 0 || awaited_.done) return false;
  if (message.contains("id")) {
    if (Field<int64_t>(message, "id", 0) != awaited_.id) return false;
    // A reply that does not fit answers the call with an error.
    Json result;
    std::string error;
    ReadReply(message, result, error);
    awaited_.result = std::move(result);
    awaited_.error = std::move(error);
    awaited_.done = true;
    awaited_cv_.notify_all();
    return true;
  }
  // An event: delivered later as usual, but it may end the wait.
  const std::string method = Field(message, "method", std::string());
  if (awaited_.abort && !method.empty()) {
    std::string why = (*awaited_.abort)(method, Field(message, "params", Json::object()),
                                        Field(message, "sessionId", std::string()));
    if (!why.empty()) {
      awaited_.error = std::move(why);
      awaited_.done = true;
      awaited_cv_.notify_all();
    }
  }
  return false;
}

void DevToolsClient::EndAwaited(const std::string& why) {
  std::lock_guard lock(awaited_mutex_);
  if (awaited_.id == 0 || awaited_.done) return;
  awaited_.error = why;
  awaited_.done = true;
  awaited_cv_.notify_all();
}

void DevToolsClient::ExpireOverdue() {
  const auto now = std::chrono::steady_clock::now();
  std::vector<Pending> overdue;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.deadline <= now) {
      overdue.push_back(std::move(it->second));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& call : overdue) {
    WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "DevTools: no answer to " + call.method + " in time");
    Fail(call, kNoAnswer);
  }
  ProbeWhenSilent();
}

void DevToolsClient::ProbeWhenSilent() {
  // A browser still starting (it has said nothing yet) is not asked: its start may be slow. Nor is one
  // the reader does not read (it reads a long message, or waits for the UI thread): that silence is
  // ours (it waits to write). Nor is one still writing a long message (a page's drag of tens of
  // megabytes takes many seconds on a busy machine).
  const int64_t said = last_message_ms_;
  const int64_t last = said == 0 ? 0 : std::max<int64_t>(said, pipe_ ? pipe_->LastReadMs() : 0);
  if (probing_ || pending_.empty() || !running_ || last == 0 || NowMs() - last < stall_bound_ms_ ||
      ReaderHeld())
    return;
  probing_ = true;
  std::weak_ptr<DevToolsClient> weak = weak_from_this();
  ProcessDemand demand_before = ProcessTreeDemand(pid());
  CallRaw(
      "Browser.getVersion", Json::object(), {},
      [weak, demand_before = std::move(demand_before)](const Json& message) {
        auto self = weak.lock();
        if (!self) return;
        self->probing_ = false;
        if (Field(Field(message, "error", Json::object()), "message", std::string()) != kNoAnswer) {
          self->busy_said_ = false;
          return;
        }
        if (self->pipe_ && !self->BusyAndSilent(demand_before)) {
          const int64_t silent_ms = NowMs() - std::max<int64_t>(self->last_message_ms_, self->pipe_->LastReadMs());
          // What the reader took while the browser was judged speaks for it too.
          if (silent_ms >= self->stall_bound_ms_)
            self->pipe_->Kill("the browser answered nothing for " + std::to_string(silent_ms) + " ms");
        }
      },
      stall_bound_ms_);
}

bool DevToolsClient::ReaderHeld() const {
  return reader_busy_ || backlog_->waiting();
}

bool DevToolsClient::BusyAndSilent(const ProcessDemand& demand_before) {
  // The reader read nothing meanwhile (it reads a long message, or waits for the UI thread: the answer
  // may be behind), bytes wait in the pipe for a reader this busy machine has not run yet, or bytes
  // came while the question was out (its answer queued behind a long message): not silent.
  if (ReaderHeld() || pipe_->Unread()) return true;
  const int64_t heard = std::max<int64_t>(last_message_ms_, pipe_->LastReadMs());
  const int64_t silent_ms = NowMs() - heard;
  if (silent_ms < stall_bound_ms_) return true;
  // A browser that worked all along (it builds a message of tens of megabytes, which takes it tens of
  // seconds on a busy machine before the first byte) is given more time; a stopped or hung one neither
  // runs nor waits to run, and is ended. Waiting for a processor counts as work: on a busy machine a
  // working browser may be given next to none, and the scheduler counts a wait only once it ends, so a
  // process waiting to run now counts too. Up to a ceiling, so that one spinning for ever is ended too.
  const ProcessDemand demand_after = ProcessTreeDemand(pid());
  const bool working =
      DemandMsSince(demand_before, demand_after) >= stall_bound_ms_ / kBusyShare || demand_after.AnyRunnable();
  if (!working || silent_ms >= kBusyCeiling * int64_t{stall_bound_ms_}) return false;
  if (!busy_said_)
    WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__,
             "DevTools: the browser has said nothing for " + std::to_string(silent_ms) +
                 " ms but is working; it is given more time");
  busy_said_ = true;
  return true;
}

void DevToolsClient::FailAll(const std::string& why) {
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& [id, call] : pending) Fail(call, why);
}

void DevToolsClient::Stop(const std::function<void()>& while_waiting, DevToolsPipe::Clock::time_point deadline) {
  if (!pipe_) return;
  running_ = false;
  EndAwaited("the browser was stopped");
  {
    std::lock_guard lock(awaited_mutex_);
    undelivered_.clear();
  }
  backlog_->Close();  // a reader waiting for the UI thread gives up
  pipe_->Stop(while_waiting, deadline);
  FailAll("the browser was stopped");
}

}  // namespace tmx::engine::chromium
