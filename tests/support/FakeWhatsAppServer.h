// The fixture server that stands in for WhatsApp in the tests: a loopback
// HTTP server that serves the fake web client page (tests/fixtures/whatsapp)
// and its automation script, and keeps the account's state outside the
// browser so that it survives a reload of the page or the end of its
// renderer: whether the phone is linked, the chats with their messages (the
// contacts' and ours), and every message the page was asked to send.
//
// It runs in the test's Qt event loop; a test drives it directly (Link,
// Write, ReloadPage) and reads what was sent (Sent).
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace tmx::test {

// One message the page was asked to send.
struct SentMessage {
  std::string kind;  // "text", "image", "buttons", ...
  std::string to;    // chat id, "5511...@c.us"
  std::string body;  // text, or the detail of other kinds
  std::string fileName, caption;
  long long size = 0;  // base64 length of an image
};

class FakeWhatsAppServer : public QObject {
 public:
  // Serves the files of `fixtureDir` (index.html and js.abr).
  explicit FakeWhatsAppServer(std::string fixtureDir);
  ~FakeWhatsAppServer() override;

  // Listens on 127.0.0.1 at a free port; false when it cannot.
  bool Start();
  unsigned Port() const;
  std::string BaseUrl() const;  // "http://127.0.0.1:<port>/"

  // The phone scans the QR code: the page opens the linked session.
  void Link();
  // The phone unlinks the session (or its link is lost): the page drops its
  // store and shows a new QR code until the phone links again.
  void Unlink();
  bool Linked() const { return linked_; }
  // A contact writes: one unread message in the contact's chat.
  void Write(const std::string& phone, const std::string& name, const std::string& body);
  // A sender whose chat id is `id` as it stands (no "@c.us" added): an id the
  // web client may report that is no phone number.
  void WriteFromBareId(const std::string& id, const std::string& name, const std::string& body);
  // The page reloads itself at its next poll (as the web client does on a
  // new version or a network drop).
  void ReloadPage();
  // The page sends its tab to `url` at its next poll (a page that takes the
  // browser elsewhere), and goes on polling if it stays.
  void SendTabTo(const std::string& url) {
    goTo_ = url;
    ++goToCount_;
  }
  // The page "/elsewhere" (another address for SendTabTo): it writes a
  // contact's unread message on the console, as the script would, and tells
  // whether the automation script is in it. How often it was loaded, and
  // how often it found the script in it.
  int ElsewhereLoads() const { return elsewhereLoads_; }
  int ElsewhereScriptSeen() const { return elsewhereScriptSeen_; }
  // The page's monitor asks for unread chats every `ms` milliseconds instead
  // of the program's interval (0: the program's).
  void SetMonitorInterval(int ms) { monitorMs_ = ms; }
  // Number of requests the page made for its state (to see that it lives).
  int StatePolls() const { return statePolls_; }
  // Number of times the page was loaded, and the monitor asked for unread chats.
  int PageLoads() const { return pageLoads_; }
  int UnreadPolls() const { return unreadPolls_; }
  // Number of times the script was downloaded, and asked for (also while
  // it is not served).
  int ScriptDownloads() const { return scriptDownloads_; }
  int ScriptRequests() const { return scriptRequests_; }
  // While false, the script's address answers "not found".
  void SetScriptServed(bool served) { scriptServed_ = served; }
  // The id of the linked page's chat list ("pane-side", by which the program
  // knows the account is logged in). Another id stands for a new version of
  // the web client that renamed it: once linked, the page then shows neither
  // its QR code nor a chat list the program knows.
  void SetChatListId(const std::string& id) { chatListId_ = id; }

  // Called with each message the page sends, once it is recorded: a
  // contact may write at that moment, while the rest of a reply is coming.
  void SetOnSent(std::function<void(const SentMessage&)> onSent) { onSent_ = std::move(onSent); }
  // Called when the page asks to mark a chat read ("/seen", the chat id), to
  // find a chat before it takes a message for it ("/chat", the chat id as
  // "to"), or sends a message out ("/send", with its kind, "to" and "body"),
  // before the request is taken: the page may go away at that moment
  // (LoseThePage).
  void SetOnPageRequest(std::function<void(const std::string& route, const SentMessage& request)> hook) {
    onPageRequest_ = std::move(hook);
  }
  // Called when the page asks for a chat's messages (the chat id), before
  // they are answered: what the chat shows the page at that moment.
  void SetOnChatAsked(std::function<void(const std::string& chatId)> hook) { onChatAsked_ = std::move(hook); }
  // The page's renderer has ended: what the page asks from now on (the
  // request being handled included) went away with it and is not taken,
  // until the page is loaded again.
  void LoseThePage() { pageLost_ = true; }

  // What becomes of one message the page sends out: taken and answered (the
  // default); taken, its message in the chat, but never answered (the page
  // never learns that the send went through, as when it dies at that
  // moment); dropped untaken (it went away with the page); or held on its
  // way, neither taken nor answered, until DropHeld or ReleaseHeld (a page
  // that goes away meanwhile takes it along).
  enum class SendFate { Answered, TakenUnanswered, Dropped, Held };
  void SetSendFate(std::function<SendFate(const SentMessage&)> fate) { sendFate_ = std::move(fate); }
  int TakenUnanswered() const { return takenUnanswered_; }
  int DroppedSends() const { return droppedSends_; }
  int HeldSends() const { return static_cast<int>(held_.size()); }
  void DropHeld();
  // The held sends go on their way, in the order they came: taken and
  // answered.
  void ReleaseHeld();
  // The chat of `phone` as a page loaded anew shows it: its history, or
  // empty (not loaded yet).
  void SetHistoryShown(const std::string& phone, bool shown);
  // The chat stamps what the page sends with a clock `seconds` off the
  // machine's.
  void SetChatClockSkew(long long seconds) { chatClockSkew_ = seconds; }
  // A page loaded from now on has its store (what the script works on)
  // `ms` after its chat list.
  void SetStoreDelayMs(int ms) { storeDelayMs_ = ms; }
  // While held, a page loaded shows its chat list and no store, however
  // long that takes (a web client slower than any wait of the program);
  // once let go, the page has its store at its next poll.
  void HoldStore(bool held) { storeHeld_ = held; }
  // A page loaded from now on comes `ms` after it is asked for (a reload
  // whose new page ends loading late).
  void SetPageLoadDelayMs(int ms) { pageLoadDelayMs_ = ms; }
  // The page's requests for unread chats that find some are answered `ms`
  // after they are asked, with the chats as they stood when asked (a report
  // taken in time that reaches the program late).
  void SetUnreadDelayMs(int ms) { unreadDelayMs_ = ms; }
  // The longest a message took to leave the page once the page had taken
  // it (its send resolved), in milliseconds.
  long long LongestLeaveMs() const { return longestLeaveMs_; }

  const std::vector<SentMessage>& Sent() const { return sent_; }
  std::vector<SentMessage> SentTo(const std::string& phone) const;
  int UnreadChats() const;
  // Unread messages in a contact's chat.
  int Unread(const std::string& phone) const;
  // Times the page marked a contact's chat read.
  int SeenMarks(const std::string& phone) const;

 private:
  // A chat's message as the web client keeps it: the contact's, or one we
  // sent (read, stamped with the time it was taken, a file with its caption
  // and name).
  struct Message {
    std::string id, body;
    long long t = 0;
    bool read = false;
    bool fromMe = false;
    std::string type = "chat";
    std::string caption, fileName;
  };
  struct Chat {
    std::string phone, name;
    std::vector<Message> messages;
    int seenMarks = 0;
  };

  void Accept();
  void Read(QTcpSocket* socket);
  void Answer(QTcpSocket* socket, const std::string& method, const std::string& path,
              const std::string& body);
  std::string ChatsJson(bool unreadOnly) const;
  // Every message of the chat `chatId`, ours too, oldest first, in the web
  // client's shape.
  std::string MessagesJson(const std::string& chatId) const;
  Chat& ChatOf(const std::string& phone);
  const Chat* FindChat(const std::string& phone) const;
  std::size_t PlaceOfId(const std::string& chatId) const;
  static std::string SerializedId(const std::string& chatId, const Message& message);
  // A message the page sent goes into its chat.
  void RecordSent(const SentMessage& message);
  std::string IdOf(const std::string& phone) const;
  void MarkSeen(const std::string& chatId);
  // Offers a request of the page to the test's hook; false when the page
  // is gone (the request is dropped unanswered).
  bool PageRequestTaken(QTcpSocket* socket, const std::string& route, const SentMessage& request);

  std::string fixtureDir_;
  std::unique_ptr<QTcpServer> server_;
  bool linked_ = false;
  int reload_ = 0;
  std::string goTo_;
  int goToCount_ = 0;
  int elsewhereLoads_ = 0;
  int elsewhereScriptSeen_ = 0;
  int monitorMs_ = 0;
  int statePolls_ = 0;
  int scriptDownloads_ = 0;
  int scriptRequests_ = 0;
  bool scriptServed_ = true;
  std::string chatListId_ = "pane-side";
  int pageLoads_ = 0;
  int unreadPolls_ = 0;
  long long clock_ = 0;  // the contacts' message timestamps, strictly increasing
  std::vector<Chat> chats_;
  std::map<std::string, std::size_t> chatIndex_;  // phone -> its place in chats_
  std::set<std::size_t> unreadChats_;             // places of the chats with an unread message
  std::vector<SentMessage> sent_;
  std::function<void(const SentMessage&)> onSent_;
  std::function<void(const std::string&, const SentMessage&)> onPageRequest_;
  std::function<void(const std::string&)> onChatAsked_;
  bool pageLost_ = false;
  std::function<SendFate(const SentMessage&)> sendFate_;
  int takenUnanswered_ = 0;
  int droppedSends_ = 0;
  struct HeldSend {
    QTcpSocket* socket;
    SentMessage message;
  };
  std::vector<HeldSend> held_;
  // The send is taken: its message goes into its chat and the page is answered.
  void TakeSend(QTcpSocket* socket, const SentMessage& message);
  std::set<std::string> hiddenHistories_;  // chat ids
  long long chatClockSkew_ = 0;
  int storeDelayMs_ = 0;
  bool storeHeld_ = false;
  int unreadDelayMs_ = 0;
  int pageLoadDelayMs_ = 0;
  long long longestLeaveMs_ = 0;
  std::set<std::string> bareIds_;
};

// Chat id of a phone number: "<digits>@c.us".
std::string ChatId(const std::string& phone);

}  // namespace tmx::test
