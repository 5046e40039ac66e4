/*
 * Answers a web page's HTTP requests on the loopback interface from chats kept in memory, with the
 * page files read from a fixture directory. Each connection goes from Accept to Read, which
 * gathers one request, and then to Answer, which picks the route. The driving code writes contact
 * messages straight into the chats, while accepted sends from the page join the same chats and a
 * separate sent list. A chat's position in chats_ is its key in both the phone index and the
 * unread set, so chats are appended and never moved. Start has to succeed before the port and base
 * URL are usable.
 */
#include "tests/support/FakeWhatsAppServer.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tmx::test {
namespace {

using json = nlohmann::json;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so its route still answers 200, with an empty body.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sends one whole response and ends the connection, so a socket takes one reply. Any status but
// 200 gets the reason "Not Found". The no-store header keeps the browser from reusing a copy, so
// repeated loads reach the counters in Answer.
void Reply(QTcpSocket* socket, int status, const std::string& type, const std::string& body) {
  std::ostringstream head;
  head << "HTTP/1.1 " << status << (status == 200 ? " OK" : " Not Found") << "\r\n"
       << "Content-Type: " << type << "\r\nContent-Length: " << body.size()
       << "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  const std::string whole = head.str() + body;
  socket->write(whole.data(), static_cast<qint64>(whole.size()));
  // Qt closes the socket after the pending bytes are written; abort() here would throw the
  // response away.
  socket->disconnectFromHost();
}

// The false argument turns parse exceptions off: malformed text gives a discarded value, which is
// not an object and becomes {}. Callers can therefore use value(key, default) at once.
json ParseBody(const std::string& body) {
  const json parsed = json::parse(body, nullptr, false);
  return parsed.is_object() ? parsed : json::object();
}

}  // namespace

std::string ChatId(const std::string& phone) {
  return phone + "@c.us";
}

FakeWhatsAppServer::FakeWhatsAppServer(std::string fixtureDir)
    : fixtureDir_(std::move(fixtureDir)), server_(std::make_unique<QTcpServer>()) {}

FakeWhatsAppServer::~FakeWhatsAppServer() = default;

// Port 0 lets the system pick a free port, so several servers can run side by side. Returns false
// when listening fails.
bool FakeWhatsAppServer::Start() {
  QObject::connect(server_.get(), &QTcpServer::newConnection, this, [this] { Accept(); });
  return server_->listen(QHostAddress::LocalHost, 0);
}

unsigned FakeWhatsAppServer::Port() const {
  return server_->serverPort();
}

std::string FakeWhatsAppServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(Port()) + "/";
}

void FakeWhatsAppServer::Link() {
  linked_ = true;
}

void FakeWhatsAppServer::Unlink() {
  linked_ = false;
}

// A counter and not a flag: the page learns of it by polling /state, and two calls leave two
// distinct values to compare.
void FakeWhatsAppServer::ReloadPage() {
  ++reload_;
}

// Finds or creates the chat. The index entry is made with the size before the append, which is the
// place the new chat then takes: with two chats stored, a new phone maps to 2 and lands in
// chats_[2].
FakeWhatsAppServer::Chat& FakeWhatsAppServer::ChatOf(const std::string& phone) {
  const auto [at, added] = chatIndex_.try_emplace(phone, chats_.size());
  if (added) chats_.push_back(Chat{phone, {}, {}});
  return chats_[at->second];
}

const FakeWhatsAppServer::Chat* FakeWhatsAppServer::FindChat(const std::string& phone) const {
  const auto at = chatIndex_.find(phone);
  return at == chatIndex_.end() ? nullptr : &chats_[at->second];
}

// The place of the chat whose id (IdOf) is `chatId`, chats_.size() when
// none: the phone is the id itself for a bare id, the id without "@c.us"
// otherwise.
std::size_t FakeWhatsAppServer::PlaceOfId(const std::string& chatId) const {
  static const std::string suffix = "@c.us";
  std::string phone = chatId;
  if (bareIds_.count(chatId) == 0) {
    if (!chatId.ends_with(suffix)) return chats_.size();
    phone = chatId.substr(0, chatId.size() - suffix.size());
    if (bareIds_.count(phone) != 0) return chats_.size();
  }
  const auto at = chatIndex_.find(phone);
  return at == chatIndex_.end() ? chats_.size() : at->second;
}

// Adds an unread message from the contact, creating the chat at need; the latest name replaces the
// earlier one.
void FakeWhatsAppServer::Write(const std::string& phone, const std::string& name, const std::string& body) {
  Chat& chat = ChatOf(phone);
  chat.name = name;
  // Stamped by the contact's phone, on the machine's clock (the chat's clock
  // stamps what the page sends), strictly increasing.
  clock_ = std::max(clock_ + 1, static_cast<long long>(std::time(nullptr)));
  // The id is unique among written messages because the clock never repeats: two writes within
  // second 1000 get "m1000" and "m1001".
  std::string id(1, 'm');
  id += std::to_string(clock_);
  Message message;
  message.id = std::move(id);
  message.body = body;
  message.t = clock_;
  chat.messages.push_back(std::move(message));
  // Keeps the unread set in step with the read flags. ChatsJson(true) visits just these places, so
  // a chat left out here would not show up in /unread.
  unreadChats_.insert(chatIndex_.at(chat.phone));
}

// Puts a send from the page into its recipient's chat. Callers run this before appending to sent_,
// since the message id is taken from the size of that list: the first send is "s0".
void FakeWhatsAppServer::RecordSent(const SentMessage& sent) {
  const std::size_t place = PlaceOfId(sent.to);
  Chat* chat = place < chats_.size() ? &chats_[place] : nullptr;
  if (chat == nullptr) {
    const std::string suffix = "@c.us";
    // The size test keeps a lone "@c.us" from being cut down to an empty phone.
    const bool phone = sent.to.size() > suffix.size() && sent.to.ends_with(suffix);
    if (!phone) bareIds_.insert(sent.to);
    chat = &ChatOf(phone ? sent.to.substr(0, sent.to.size() - suffix.size()) : sent.to);
  }
  Message message;
  message.id = "s" + std::to_string(sent_.size());
  message.fromMe = true;
  // Sent messages start as read, so Unread counts what the contact wrote.
  message.read = true;
  message.t =
      static_cast<long long>(std::time(nullptr)) + chatClockSkew_;  // as the client stamps what it sends
  message.type = sent.kind == "text" ? "chat" : sent.kind;
  message.body = sent.body;
  message.caption = sent.caption;
  message.fileName = sent.fileName;
  chat->messages.push_back(std::move(message));
}

// Aborts the waiting sends without recording them. held_ is emptied first and the loop walks the
// list taken out, so changes to held_ meanwhile cannot upset it.
void FakeWhatsAppServer::DropHeld() {
  for (const HeldSend& held : std::exchange(held_, {})) held.socket->abort();
}

// Accepts the waiting sends in order of arrival. A send held anew while a callback runs lands in
// the emptied held_ and waits for the next release.
void FakeWhatsAppServer::ReleaseHeld() {
  for (const HeldSend& held : std::exchange(held_, {})) TakeSend(held.socket, held.message);
}

// The callback comes last, so it finds the message already in its chat and in sent_, with the
// reply written.
void FakeWhatsAppServer::TakeSend(QTcpSocket* socket, const SentMessage& message) {
  RecordSent(message);
  sent_.push_back(message);
  Reply(socket, 200, "application/json", "{}");
  if (onSent_) onSent_(sent_.back());
}

// The key is the id as it stands at this call. A bare id must be known by then, or the suffixed
// form is stored and MessagesJson, asked for the bare one, does not match it.
void FakeWhatsAppServer::SetHistoryShown(const std::string& phone, bool shown) {
  if (shown) {
    hiddenHistories_.erase(IdOf(phone));
  } else {
    hiddenHistories_.insert(IdOf(phone));
  }
}

// The id doubles as the chat's phone. The mark stays, so later plain Write calls with the same id
// reach this chat too.
void FakeWhatsAppServer::WriteFromBareId(const std::string& id, const std::string& name,
                                         const std::string& body) {
  bareIds_.insert(id);
  Write(id, name, body);
}

std::string FakeWhatsAppServer::IdOf(const std::string& phone) const {
  return bareIds_.count(phone) != 0 ? phone : ChatId(phone);
}

// Counts calls, not messages: a repeat on a chat already read still raises seenMarks. An unknown
// id changes nothing.
void FakeWhatsAppServer::MarkSeen(const std::string& chatId) {
  const std::size_t place = PlaceOfId(chatId);
  if (place >= chats_.size()) return;
  Chat& chat = chats_[place];
  ++chat.seenMarks;
  for (Message& message : chat.messages) message.read = true;
  unreadChats_.erase(place);
}

std::vector<SentMessage> FakeWhatsAppServer::SentTo(const std::string& phone) const {
  std::vector<SentMessage> out;
  const std::string id = IdOf(phone);
  for (const SentMessage& message : sent_)
    if (message.to == id) out.push_back(message);
  return out;
}

int FakeWhatsAppServer::Unread(const std::string& phone) const {
  int count = 0;
  if (const Chat* chat = FindChat(phone))
    for (const Message& message : chat->messages) count += message.read ? 0 : 1;
  return count;
}

int FakeWhatsAppServer::SeenMarks(const std::string& phone) const {
  const Chat* chat = FindChat(phone);
  return chat == nullptr ? 0 : chat->seenMarks;
}

int FakeWhatsAppServer::UnreadChats() const {
  return static_cast<int>(unreadChats_.size());
}

// The chats as the web client's store gives them: each with its contact and
// its (unread) messages, oldest first. The unread ones are looked up, not
// sought among every chat: the monitor asks several times a second, and the
// chats served so far grow all week.
std::string FakeWhatsAppServer::ChatsJson(bool unreadOnly) const {
  json chats = json::array();
  std::vector<std::size_t> listed;
  if (unreadOnly) {
    listed.assign(unreadChats_.begin(), unreadChats_.end());
  } else {
    for (std::size_t i = 0; i < chats_.size(); ++i) listed.push_back(i);
  }
  for (const std::size_t index : listed) {
    const Chat& chat = chats_[index];
    const std::string id = IdOf(chat.phone);
    const json sender = {{"id", id},       {"pushname", chat.name}, {"formattedName", "+" + chat.phone},
                         {"isUser", true}, {"isMyContact", false},  {"isWAContact", true}};
    json messages = json::array();
    // Counted before the filter below, so both lists report the same number: with three contact
    // messages, one of them read, /unread carries two and /chats three, each with unreadCount 2.
    int unread = 0;
    for (const Message& message : chat.messages) {
      if (message.fromMe) continue;  // the lists carry what the contact wrote
      if (!message.read) ++unread;
      if (unreadOnly && message.read) continue;
      messages.push_back({{"id", SerializedId(id, message)},
                          {"body", message.body},
                          {"type", "chat"},
                          {"t", message.t},
                          {"from", id},
                          {"to", "5511900000000@c.us"},
                          {"fromMe", false},
                          {"isNewMsg", true},
                          {"sender", sender}});
    }
    if (unreadOnly && unread == 0) continue;
    chats.push_back({{"id", id},
                     {"isGroup", false},
                     {"kind", "chat"},
                     {"unreadCount", unread},
                     {"contact", sender},
                     {"messages", messages}});
  }
  return chats.dump();
}

// A message's id as the web client serialises it, in its chat's messages
// and in the unread report alike.
std::string FakeWhatsAppServer::SerializedId(const std::string& chatId, const Message& message) {
  return std::string(message.fromMe ? "true_" : "false_") + chatId + "_" + message.id;
}

// Gives both directions, read or not. A hidden history and an unknown chat both come out as an
// empty array, so the page cannot tell them apart.
std::string FakeWhatsAppServer::MessagesJson(const std::string& chatId) const {
  json messages = json::array();
  if (hiddenHistories_.count(chatId) != 0) return messages.dump();
  if (const std::size_t place = PlaceOfId(chatId); place < chats_.size()) {
    const std::string& id = chatId;
    for (const Message& message : chats_[place].messages) {
      json item = {{"id",
                    {{"fromMe", message.fromMe},
                     {"remote", id},
                     {"id", message.id},
                     {"_serialized", SerializedId(id, message)}}},
                   {"body", message.body},
                   {"type", message.type},
                   {"t", message.t},
                   {"from", message.fromMe ? "5511900000000@c.us" : id},
                   {"to", message.fromMe ? id : "5511900000000@c.us"}};
      if (message.fromMe) item["ack"] = 1;  // the server has it
      if (message.type != "chat") {
        item["caption"] = message.caption;
        item["filename"] = message.fileName;
      }
      if (message.type == "location") {  // the client's model keeps its coordinates
        // A location's body is itself JSON text. If it is not an object the coordinates are left
        // out; a missing one becomes null.
        const json place = json::parse(message.body, nullptr, false);
        if (place.is_object()) {
          item["lat"] = place.value("lat", json());
          item["lng"] = place.value("lng", json());
        }
      }
      messages.push_back(std::move(item));
    }
  }
  return messages.dump();
}

// On false the socket is already aborted and the caller must return without replying. The flag is
// tested again after the callback because the callback may itself lose the page.
bool FakeWhatsAppServer::PageRequestTaken(QTcpSocket* socket, const std::string& route,
                                          const SentMessage& request) {
  if (!pageLost_ && onPageRequest_) onPageRequest_(route, request);
  if (!pageLost_) return true;
  socket->abort();
  return false;
}

void FakeWhatsAppServer::Accept() {
  // One signal can stand for several waiting connections, so the queue is drained.
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    socket->setParent(this);
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
    // A closed socket deletes itself, which also cancels its delayed reply and removes its entry
    // from held_.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

// Reads one request (head and body, by its Content-Length) and answers it.
void FakeWhatsAppServer::Read(QTcpSocket* socket) {
  // A request may arrive in pieces, so the bytes so far are kept on the socket, and each call
  // starts over from the joined buffer until head and body are complete.
  QByteArray buffer = socket->property("request").toByteArray() + socket->readAll();
  socket->setProperty("request", buffer);
  const int headEnd = buffer.indexOf("\r\n\r\n");
  if (headEnd < 0) return;
  const std::string head = buffer.left(headEnd).toStdString();
  // Stays 0 without a Content-Length header, and the request is then complete at the blank line.
  std::size_t length = 0;
  std::istringstream lines(head);
  std::string method, path, line;
  lines >> method >> path;
  while (std::getline(lines, line)) {
    if (line.size() > 15 &&
        QString::fromStdString(line.substr(0, 15)).compare("Content-Length:", Qt::CaseInsensitive) == 0)
      length = std::stoul(line.substr(15));
  }
  // The 4 is the blank line's "\r\n\r\n": with the head ending at 100 and a length of 20, 124
  // bytes are needed.
  if (static_cast<std::size_t>(buffer.size() - headEnd - 4) < length) return;
  const std::string body = buffer.mid(headEnd + 4, static_cast<qsizetype>(length)).toStdString();
  socket->setProperty("request", QByteArray());
  Answer(socket, method, path, body);
}

void FakeWhatsAppServer::Answer(QTcpSocket* socket, const std::string& method, const std::string& path,
                                const std::string& body) {
  const std::string route = path.substr(0, path.find('?'));
  if (method == "GET" && (route == "/" || route == "/index.html")) {
    ++pageLoads_;
    // Loading the page anew ends the lost state, so its requests are answered again.
    pageLost_ = false;
    const std::string page = ReadFile(fixtureDir_ + "/index.html");
    if (pageLoadDelayMs_ > 0) {
      // The socket is the timer's context: if it is deleted before the delay is over, the reply
      // does not run.
      QTimer::singleShot(pageLoadDelayMs_, socket,
                         [socket, page] { Reply(socket, 200, "text/html; charset=utf-8", page); });
    } else {
      Reply(socket, 200, "text/html; charset=utf-8", page);
    }
  } else if (method == "GET" && route == "/elsewhere") {
    ++elsewhereLoads_;
    Reply(socket, 200, "text/html; charset=utf-8", ReadFile(fixtureDir_ + "/elsewhere.html"));
  } else if (method == "GET" && route == "/elsewhere-script") {
    if (path.find("wapi=object") != std::string::npos) ++elsewhereScriptSeen_;
    Reply(socket, 200, "application/json", "{}");
  } else if (method == "GET" && route == "/js.abr" && !scriptServed_) {
    ++scriptRequests_;
    Reply(socket, 404, "text/plain", "not found");
  } else if (method == "GET" && route == "/js.abr") {
    ++scriptRequests_;
    ++scriptDownloads_;
    Reply(socket, 200, "application/javascript; charset=utf-8", ReadFile(fixtureDir_ + "/js.abr"));
  } else if (method == "GET" && route == "/state") {
    ++statePolls_;
    Reply(socket, 200, "application/json",
          json{{"linked", linked_},
               {"reload", reload_},
               {"goTo", goTo_},
               {"goToCount", goToCount_},
               {"monitorMs", monitorMs_},
               {"chatListId", chatListId_},
               {"storeDelayMs", storeDelayMs_},
               {"storeHeld", storeHeld_}}
              .dump());
  } else if (method == "GET" && route == "/unread") {
    ++unreadPolls_;
    // Taken when the request arrives, so a delayed answer shows the chats as they were then. The
    // delay applies just when some chat is unread.
    const std::string chats = ChatsJson(true);
    if (unreadDelayMs_ > 0 && UnreadChats() > 0) {
      QTimer::singleShot(unreadDelayMs_, socket, [socket, chats] { Reply(socket, 200, "application/json", chats); });
    } else {
      Reply(socket, 200, "application/json", chats);
    }
  } else if (method == "GET" && route == "/chats") {
    Reply(socket, 200, "application/json", ChatsJson(false));
  } else if (method == "POST" && route == "/messages") {
    const std::string chatId = ParseBody(body).value("chat", "");
    // Runs before the list is built, so a message written by the callback is already in this
    // answer.
    if (onChatAsked_) onChatAsked_(chatId);
    Reply(socket, 200, "application/json", MessagesJson(chatId));
  } else if (method == "POST" && route == "/chat") {
    const std::string chatId = ParseBody(body).value("id", "");
    if (!PageRequestTaken(socket, route, SentMessage{"find", chatId, {}, {}, {}, 0})) return;
    Reply(socket, 200, "application/json", json{{"id", chatId}}.dump());
  } else if (method == "POST" && route == "/link") {
    Link();
    Reply(socket, 200, "application/json", "{}");
  } else if (method == "POST" && route == "/seen") {
    const std::string chatId = ParseBody(body).value("id", "");
    // Checked before marking, so a lost page leaves the chat unread.
    if (!PageRequestTaken(socket, route, SentMessage{"seen", chatId, {}, {}, {}, 0})) return;
    MarkSeen(chatId);
    Reply(socket, 200, "application/json", "{}");
  } else if (method == "POST" && route == "/send") {
    const json sent = ParseBody(body);
    const SentMessage message{sent.value("kind", ""), sent.value("to", ""),      sent.value("body", ""),
                              sent.value("fileName", ""), sent.value("caption", ""), sent.value("size", 0LL)};
    if (!PageRequestTaken(socket, route, message)) return;
    // Keeps the longest time between the page queueing a send and its arrival here: queued at 1000
    // and read at 1250 gives 250. A missing or zero queuedAt is not measured.
    if (const long long queuedAt = sent.value("queuedAt", 0LL); queuedAt > 0)
      longestLeaveMs_ = std::max(longestLeaveMs_, QDateTime::currentMSecsSinceEpoch() - queuedAt);
    // Without a chooser each send is answered. Held and dropped sends are not recorded at this
    // point; the fate left over below is recorded but gets no reply.
    const SendFate fate = sendFate_ ? sendFate_(message) : SendFate::Answered;
    if (fate == SendFate::Held) {
      held_.push_back(HeldSend{socket, message});
      // If the page goes away first, its entry must leave held_, or a later release would use a
      // deleted socket.
      QObject::connect(socket, &QObject::destroyed, this, [this, socket] {
        std::erase_if(held_, [socket](const HeldSend& held) { return held.socket == socket; });
      });
      return;
    }
    if (fate == SendFate::Dropped) {
      ++droppedSends_;
      socket->abort();
      return;
    }
    if (fate == SendFate::Answered) {
      TakeSend(socket, message);
      return;
    }
    // The same steps in the same order as TakeSend, without the reply.
    RecordSent(message);
    sent_.push_back(message);
    ++takenUnanswered_;  // the request stays open until the page goes
    if (onSent_) onSent_(sent_.back());
  } else {
    Reply(socket, 404, "text/plain", "not found");
  }
}

}  // namespace tmx::test
