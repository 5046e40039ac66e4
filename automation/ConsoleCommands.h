// Script commands: every operation on WhatsApp is one JavaScript call into the
// automation script, built from a template with "<#NAME#>" placeholders.
//
// Every value filled into a quoted placeholder becomes a proper JavaScript
// string literal, so no text can end the literal or run code; free texts
// first have their line breaks normalised (CR LF and the application's
// literal "\n" markers become line breaks, a bare line feed and "<br>",
// "<br />", "<br/>" become a blank and a line break, a literal "\r" goes).
// Placeholders are filled in one pass over the template: text that a value
// brings in is never taken for a placeholder.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "automation/ConsoleMessages.h"

namespace tmx {

// Fills every occurrence of one placeholder (named with or without its "<#"
// and "#>", matched without case) in `script` and returns the filled script.
std::string FrmConsole_JS_AlterVar(std::string& script, std::string name, const std::string& value);

// Free text for a double-quoted JavaScript string: the content of the
// literal, without its quotes (see the header comment).
std::string CaractersWeb(const std::string& text);

// The text that a free-text placeholder gives the page (its line breaks as
// CaractersWeb makes them, the blanks around it removed): what the message
// shows in its chat.
std::string PageText(const std::string& text);

// What a sent message shows in its chat, by which the chat's messages tell
// whether they hold it: the text of a text message; the caption and the
// file name (without its folders) of a file; the link and the text of a
// link; the coordinates of a location; the number of a shared contact.
struct TChatContent {
  enum TKind { Text, File, Link, Location, Contact };
  TKind kind = Text;
  std::string text;      // a text, a file's caption, the text beside a link
  std::string fileName;  // a file's name; a link; a contact's number
  std::string lat, lng;  // a location's coordinates
};
// As the messaging operations give them to the page.
TChatContent SentText(const std::string& vText);
TChatContent SentFile(const std::string& vFileName, const std::string& vText);
TChatContent SentLink(const std::string& vLink, const std::string& vText);
TChatContent SentLocation(const std::string& vLat, const std::string& vLng);
TChatContent SentContact(const std::string& vNum);

// One message we sent to a chat, as TConsoleCommands::GetSentMessages
// reports it.
struct TChatSentMessage {
  long long index = 0;  // its place among the chat's messages, oldest first
  std::string type;     // "chat" for a text
  std::string body, caption, fileName, lat, lng;
  int ack = 1;  // 0: the web client holds it pending; 1 or more: its server has it
};
// Whether the message shows `content` (blanks around the texts aside).
bool Shows(const TChatSentMessage& message, const TChatContent& content);

// The page's report of GetSentMessages: the chat, the check it answers, the
// place in the chat of each message asked about that the chat holds, and
// our messages after the first of them; no messages when the page could not
// tell.
struct TSentMessagesReport {
  std::string chat, check;
  std::map<std::string, long long> anchors;  // message id -> its place
  std::optional<std::vector<TChatSentMessage>> messages;
};
// False for a text that is no such report; entries that are no message are
// left out.
bool ParseSentMessagesReport(const std::string& text, TSentMessagesReport& report);

// The content of a double-quoted JavaScript string literal holding `value`.
std::string JsStringContent(const std::string& value);

// A JavaScript expression for a raw placeholder: a JSON array or object is
// written as it stands (re-serialised); any other text as a string literal.
std::string JsRawExpression(const std::string& value);

// One value to fill: a placeholder name and the text that replaces it.
using TTemplateValue = std::pair<std::string, std::string>;
// Fills the placeholders of a template in one pass.
std::string FillTemplate(const std::string& templ, std::initializer_list<TTemplateValue> values);

// The script `script` (one call of the automation script: a send, a chat
// marked read) made to say whether the page has taken it, and when it has
// left the page: once the call has returned, and the promise it may give
// has resolved,
// - to a message the web client holds pending (an object whose "ack" is 0:
//   in the page's own model, not yet on its server), the
//   page writes {"name":"sendConfirmed","result":"<tag> pending"} and then
//   watches that message (every kLeaveWatchMs, while the page lives); once
//   its ack is 1 or more it writes {"name":"sendLeft","result":tag}, once
//   it is -1 (the web client gave it up) {"name":"sendFailed","result":tag};
// - to anything else (true, an object without a numeric ack, an ack of 1
//   or more) it writes {"name":"sendConfirmed","result":tag}: taken and
//   gone, as far as the page can tell; no "sendLeft" follows.
// A call that fails (no script in a page that is loading, a refusal),
// answers false or gives a message the web client has given up (ack -1)
// writes {"name":"sendFailed","result":tag}: it was not taken.
std::string ConfirmedSendScript(const std::string& script, const std::string& tag);
// How often the page looks whether its pending messages have left.
inline constexpr int kLeaveWatchMs = 250;

// A question whether the page's web client is ready to send (its store is
// there): the page answers {"name":"webClientReady","result":"<tag> true"}
// (or false).
std::string WebClientReadyScript(const std::string& tag);
// Runs `call` (the script's report of unread chats) and then writes the
// console line {"name":"unreadReported","result":tag}: the page's report
// taken by this call has gone out before it (tag + " failed" when the call
// failed).
std::string UnreadReportScript(const std::string& call, const std::string& tag);

class TConsoleCommands : public TConsoleMessageDispatcher {
 public:
  // Runs a script in the page's main frame: nothing while the engine reports
  // an error; raises "Você não está conectado ao Servidor de serviço" when
  // not connected; direct runs at once, otherwise it is handed to the GUI
  // thread. Answers whether the script was dispatched.
  bool ExecuteJS(const std::string& script, bool direct, const std::string& url = "about:blank",
                 int startLine = 0);
  // Runs a script at once, without checks.
  void ExecuteJSDir(const std::string& script, const std::string& url, int startLine);

  // The contact query is answered: clears its flag and notifies Th_Initialized.
  void ReleaseConnection();

  void Send(const std::string& vNum, const std::string& vText);
  void SendBase64(const std::string& vBase64, const std::string& vNum, const std::string& vFileName,
                  const std::string& vText);
  void SendButtons(const std::string& phoneNumber, const std::string& titleText, const std::string& buttons,
                   const std::string& footerText, const std::string& etapa);
  void SendButtonList(const std::string& phoneNumber, const std::string& titleText1,
                      const std::string& titleText2, const std::string& titleButton,
                      const std::string& options, const std::string& etapa);
  void SendContact(const std::string& vNumDest, const std::string& vNum, const std::string& vNameContact);
  void SendLinkPreview(const std::string& vNum, const std::string& vLinkPreview, const std::string& vText);
  void SendLocation(const std::string& vNum, const std::string& vLat, const std::string& vLng,
                    const std::string& vName, const std::string& vAddress);
  void SendPool(const std::string& vGroupID, const std::string& vTitle, const std::string& vSurvey);
  void ReadMessages(const std::string& vID);
  // Asks the page where in the chat `vID` the messages `anchors` (ids of
  // the contact's messages) are, and for the messages we sent after the
  // first of them, oldest first, 100 at most. The page answers with the
  // console line {"name":"chatSentMessages","result":R}, R the JSON text of
  // {"chat":vID,"check":check,"anchors":{id:place},"messages":[{"i","type",
  // "body","caption","filename","lat","lng"}, ...]}, "messages" null when
  // the page could not tell. A file's or a location's body (its thumbnail)
  // is left out.
  void GetSentMessages(const std::string& vID, const std::vector<std::string>& anchors,
                       const std::string& check);
  // Asks the page for what the contact wrote in the chat `vID` after the
  // message `anchor`, oldest first (ours left out). A mark as read reads the
  // whole chat: what the contact wrote after the report the program took,
  // and before the mark reached the web client, was read with it, and no
  // report of unread chats will bring it. The page reports those messages
  // as an unread report of that one chat ({"name":"getUnreadMessages",...}),
  // each with its sender; nothing when there are none, when the chat does
  // not hold the anchor or when the page cannot tell.
  void GetMessagesReadWith(const std::string& vID, const std::string& anchor);
  // Asks whether the web client is ready (WebClientReadyScript).
  void AskWebClientReady(const std::string& tag);
  void DeleteMessages(const std::string& vID);
  void ReadMessagesAndDelete(const std::string& vID);
  void GetUnreadMessages();
  // A report of unread chats taken now, followed by its tag (UnreadReportScript).
  void AskUnreadReport(const std::string& tag);
  void GetAllChats();
  void GetAllContacts(bool PIgnorarLeitura1);
  void GetAllGroups(bool PIgnorarLeitura1);
  void GetBatteryLevel();
  void GetMyNumber();
  void GetProfilePicThumbURL(const std::string& AProfilePicThumbURL);
  void CheckIsValidNumber(const std::string& vNumber);
  void NewCheckIsValidNumber(const std::string& vNumber);
  void CheckDelivered();
  void CheckIsConnected();
  void ISLoggedin();
  void StartMonitor(int Seconds);
  void StopMonitor();
  void consoleClear();
  void Logout();
  void CreateGroup(const std::string& vGroupName, const std::string& PParticipantNumber);
  void GroupAddParticipant(const std::string& vIDGroup, const std::string& vNumber);
  void GroupRemoveParticipant(const std::string& vIDGroup, const std::string& vNumber);
  void GroupPromoteParticipant(const std::string& vIDGroup, const std::string& vNumber);
  void GroupDemoteParticipant(const std::string& vIDGroup, const std::string& vNumber);
  void GroupDelete(const std::string& vIDGroup);
  void GroupJoinViaLink(const std::string& vLinkGroup);
  void GroupLeave(const std::string& vIDGroup);
  void listGroupAdmins(const std::string& vIDGroup);
  void listGroupContacts(const std::string& vIDGroup);
  void getGroupInviteLink(const std::string& vIDGroup);
  void revokeGroupInviteLink(const std::string& vIDGroup);
  void setNewName(const std::string& newName);
  void setNewStatus(const std::string& newStatus);
  void fGetMe();
  void getStatus(const std::string& vTelefone);
  void CleanChat(const std::string& vTelefone);

  // The browser exists and is initialised (FConectado).
  virtual bool Conectado() const = 0;

  // While it lives, the first script run through `commands` (the send, or
  // the chat marked read) asks the page to confirm, under `tag`, that it has
  // taken it (ConfirmedSendScript).
  class TSendConfirmation {
   public:
    TSendConfirmation(TConsoleCommands& commands, std::string tag) : commands_(commands) {
      commands_.FSendTag = std::move(tag);
    }
    ~TSendConfirmation() { commands_.FSendTag.clear(); }
    // Whether a script asked for the confirmation: the page was handed the
    // send and tells whether it took it.
    bool Asked() const { return commands_.FSendTag.empty(); }
    TSendConfirmation(const TSendConfirmation&) = delete;
    TSendConfirmation& operator=(const TSendConfirmation&) = delete;

   private:
    TConsoleCommands& commands_;
  };

 protected:
  // The tag of the confirmation asked for the script run now (empty: none);
  // the scripts run after it ask for none.
  std::string TakeSendTag() { return std::exchange(FSendTag, std::string()); }

  // Runs the script in the browser's main frame, at once (direct) or handed
  // over to the GUI thread; answers false when there is no browser.
  virtual bool RunInMainFrame(const std::string& script, bool direct, const std::string& url,
                              int startLine) = 0;

 private:
  // Raises the not-connected exception unless connected (the commands that
  // test the connection themselves).
  void RequireConnected() const;
  void RunNow(const std::string& script);
  bool RunHandedOver(const std::string& script);

  std::string FSendTag;
};

}  // namespace tmx
