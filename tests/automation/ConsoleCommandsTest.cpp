#include "automation/ConsoleCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <nlohmann/json.hpp>

#include "AutomationFakes.h"
#include "automation/RAzaverClasses.h"
#include "platform/classes/Exception.h"

namespace tmx::test {
namespace {

// A page stand-in: every function the calls use prints its name and arguments
// as JSON, so a test sees the values the generated call really passes.
constexpr const char* kPageStub = R"JS(
const record = (name) => (...args) => {
  console.log(JSON.stringify([name, ...args]));
  return { then: () => ({ catch: () => {} }) };
};
var window = { WAPI: new Proxy({}, { get: (_, name) => record(name) }) };
var WAPI = window.WAPI;
var startMonitor = record("startMonitor"), stopMonitor = record("stopMonitor"), getMyNumber = record("getMyNumber");
var SetConsoleMessage = record("SetConsoleMessage");
var localStorage = { clear: record("localStorage.clear") }, location = { reload: record("location.reload") };
var intervalSeconds;
)JS";

// The arguments of the first call a script makes, as JSON.
nlohmann::json FirstCall(const std::string& script) {
  const std::string out = RunJavaScript(std::string(kPageStub) + script);
  const std::string firstLine = out.substr(0, out.find('\n'));
  const nlohmann::json call = nlohmann::json::parse(firstLine, nullptr, false);
  EXPECT_FALSE(call.is_discarded()) << script << "\n" << out;
  return call;
}

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { App(); }
  FakeConsoleWindow window_;
  ScopedEngine engine_;
};

TEST(EscapingTest, LineBreaksQuotesAndHtmlBreaks) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\r\nb", "a\\nb"},
      {"a\nb", "a \\nb"},
      {"a<br>b<br />c<br/>d", "a \\nb \\nc \\nd"},
      {"x\\ry", "xy"},
      {"1 - Menu\\n2 - Sair", "1 - Menu\\n2 - Sair"},
      {"diz \"oi\"", "diz \\\"oi\\\""},
      {"barra \\ sozinha", "barra \\\\ sozinha"},
      {"tab\there\x01", "tab\\there\\u0001"},
      {"a\rb", "ab"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(CaractersWeb(text), escaped) << text;
}

TEST(EscapingTest, ATrailingBackslashCanNoLongerEndTheLiteral) {
  // Left unescaped, "fim \" used to give a call that does not parse.
  EXPECT_FALSE(IsValidJavaScript(R"(window.WAPI.sendMessageToID("1","fim \"))"));
  EXPECT_TRUE(IsValidJavaScript(FillTemplate(R"(window.WAPI.sendMessageToID("1","<#MSG_CORPO#>"))",
                                             {{"MSG_CORPO", CaractersWeb("fim \\")}})));
}

TEST(TemplateTest, AlterVarFillsEveryOccurrenceWithoutCase) {
  std::string script = R"(f("<#MSG_PHONE#>", "<#msg_phone#>", "<#GROUP_ID#>"))";
  EXPECT_EQ(FrmConsole_JS_AlterVar(script, "msg_phone", "1"), R"(f("1", "1", "<#GROUP_ID#>"))");
  EXPECT_EQ(FrmConsole_JS_AlterVar(script, "#GROUP_ID#", "g"), R"(f("1", "1", "g"))");
  EXPECT_EQ(FrmConsole_JS_AlterVar(script, "", "x"), R"(f("1", "1", "g"))");
}

TEST(TemplateTest, PlaceholdersAreFilledInOnePass) {
  EXPECT_EQ(FillTemplate("<#A#>-<#B#>-<#C#>", {{"A", "<#B#>"}, {"B", "b"}}), "<#B#>-b-<#C#>");
}

// A send asks the page to say whether it has taken the message: taken only
// once the script's call has returned and its promise resolved with
// anything but false; refused for a call that fails, answers false or a
// page without the script. A message the web client gives back pending (an
// ack of 0) is confirmed as pending and said to have left once its ack
// reaches 1, never before; one that never gets there never leaves; one the
// web client gives up (its ack -1), at once or after it was pending, is
// refused. Anything else (true, no ack, an ack of 1 or more) is confirmed as
// gone, with no leave to wait for.
TEST(ConfirmationTest, TheConfirmationComesOnlyOnceThePageHasTakenTheSendAndTheLeaveOnceItHasLeft) {
  const std::string page = R"(
    var window = globalThis;
    // A message model of the web client, pending; its ack becomes `to`
    // (1 unless given) after `ms` (never when negative).
    var acks = 0;
    var model = function (id, ack, ms, to) {
      var m = {id: {fromMe: true, _serialized: "true_x_" + id}, ack: ack};
      if (ms >= 0) setTimeout(function () { console.log("acked " + id); m.ack = to === undefined ? 1 : to; ++acks; }, ms);
      return m;
    };
    window.WAPI = {
      later: function (id) { return new Promise(function (r) { setTimeout(function () { console.log("taken " + id); r(true); }, 5); }); },
      now: function (id) { console.log("taken " + id); },
      refused: function () { return Promise.reject(new Error("refused")); },
      raises: function () { throw new Error("store not ready"); },
      no: function () { return false; },
      laterNo: function () { return Promise.resolve(false); },
      message: function () { return Promise.resolve({id: "true_x_1"}); },
      pending: function (id, ms) { return Promise.resolve(model(id, 0, ms)); },
      pendingNow: function (id, ms) { return model(id, 0, ms); },
      failedInTheClient: function (id) { return Promise.resolve(model(id, -1, -1)); },
      failedLater: function (id, ms) { return Promise.resolve(model(id, 0, ms, -1)); },
      sent: function (id) { return Promise.resolve(model(id, 1, -1)); },
      read: function (id) { return Promise.resolve(model(id, 3, -1)); },
      textAck: function (id) { return Promise.resolve({id: id, ack: "0"}); },
      nothing: function () { return Promise.resolve(null); },
    };
  )";
  enum Outcome { Confirmed, Pending, PendingLeft, Failed, PendingFailed };
  struct Case {
    std::string call, tag;
    Outcome outcome;
  };
  const Case cases[] = {
      {R"(window.WAPI.later("a"))", "1", Confirmed},
      {R"(window.WAPI.now("b");)", "2\"x", Confirmed},  // a template ending in ";", a tag with a quote
      {R"(window.WAPI.refused())", "3", Failed},
      {R"(window.WAPI.raises())", "4", Failed},
      {R"(window.WAPI.missing())", "5", Failed},
      {R"(window.WAPI.no())", "6", Failed},
      {R"(window.WAPI.laterNo())", "7", Failed},
      {R"(window.WAPI.message())", "8", Confirmed},
      {R"(window.WAPI.pending("p", 20))", "9.1", PendingLeft},
      {R"(window.WAPI.pendingNow("q", 600);)", "9.2", PendingLeft},  // watched over several looks
      {R"(window.WAPI.pending("r", -1))", "9.3", Pending},
      {R"(window.WAPI.failedInTheClient("s"))", "9.4", Failed},  // given up by the web client
      {R"(window.WAPI.failedLater("w", 30))", "9.9", PendingFailed},  // pending, then given up
      {R"(window.WAPI.sent("t"))", "9.5", Confirmed},
      {R"(window.WAPI.read("u"))", "9.6", Confirmed},
      {R"(window.WAPI.textAck("v"))", "9.7", Confirmed},
      {R"(window.WAPI.nothing())", "9.8", Confirmed},
  };
  std::string script = page;
  for (const Case& c : cases) script += ConfirmedSendScript(c.call, c.tag) + "\n";
  // The page lives until the three messages whose ack moves have been
  // watched to it and taken off the watch (a minute at most).
  script += R"(var looks = 0, done = setInterval(function () {
    var w = window.__tmxLeaving, watched = w ? w.list.length : -1;
    if ((acks === 3 && watched === 1) || ++looks > 1200) {
      console.log("watching " + watched);
      process.exit(0);
    }
  }, 50);)";
  const std::string out = RunJavaScript(script);
  const auto line = [](const char* name, const std::string& result) {
    return nlohmann::json({{"name", name}, {"result", result}}).dump();
  };
  for (const Case& c : cases) {
    const bool pending = c.outcome == Pending || c.outcome == PendingLeft || c.outcome == PendingFailed;
    EXPECT_EQ(out.find(line("sendConfirmed", c.tag)) != std::string::npos, c.outcome == Confirmed)
        << c.call << "\n" << out;
    EXPECT_EQ(out.find(line("sendConfirmed", c.tag + " pending")) != std::string::npos, pending)
        << c.call << "\n" << out;
    EXPECT_EQ(out.find(line("sendLeft", c.tag)) != std::string::npos, c.outcome == PendingLeft)
        << c.call << "\n" << out;
    EXPECT_EQ(out.find(line("sendFailed", c.tag)) != std::string::npos,
              c.outcome == Failed || c.outcome == PendingFailed)
        << c.call << "\n" << out;
  }
  EXPECT_LT(out.find("taken a"), out.find(R"("result":"1")")) << out;
  for (const auto& [id, tag] : {std::pair<const char*, const char*>{"p", "9.1"}, {"q", "9.2"}}) {
    const std::size_t acked = out.find(std::string("acked ") + id);
    ASSERT_NE(acked, std::string::npos) << out;
    EXPECT_LT(out.find(line("sendConfirmed", std::string(tag) + " pending")), acked) << out;
    EXPECT_GT(out.find(line("sendLeft", tag)), acked) << "left before its ack reached 1\n" << out;
  }
  const std::size_t givenUp = out.find("acked w");
  ASSERT_NE(givenUp, std::string::npos) << out;
  EXPECT_GT(out.find(line("sendFailed", "9.9")), givenUp) << "refused before the web client gave it up\n" << out;
  EXPECT_NE(out.find("watching 1"), std::string::npos) << "the one that never leaves is watched\n" << out;
}

// The question whether the web client is ready answers with its tag, true
// only once the script and the client's store are in the page.
TEST(WebClientReadyTest, ThePageSaysWhetherItsStoreIsThere) {
  const struct {
    const char* page;
    const char* answer;
  } cases[] = {
      {"var window = {};", "9 false"},
      {"var window = {WAPI: {}};", "9 false"},
      {"var window = {WAPI: {}, Store: {}};", "9 false"},
      {"var window = {WAPI: {}, Store: {Chat: {}}};", "9 true"},
  };
  for (const auto& c : cases) {
    std::string out = RunJavaScript(std::string(c.page) + "\n" + WebClientReadyScript("9"));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    EXPECT_EQ(out, nlohmann::json({{"name", "webClientReady"}, {"result", c.answer}}).dump()) << c.page;
  }
}

// What an answer shows in its chat, by kind: the chat's message must be of
// the kind and carry what the answer gave the page.
TEST(ChatContentTest, AMessageShowsAnAnswerOfItsKindWithItsContent) {
  const auto message = [](std::string type, std::string body, std::string caption = {}, std::string file = {},
                          std::string lat = {}, std::string lng = {}) {
    return TChatSentMessage{1,
                            std::move(type),
                            std::move(body),
                            std::move(caption),
                            std::move(file),
                            std::move(lat),
                            std::move(lng)};
  };
  const struct {
    const char* what;
    TChatContent content;
    TChatSentMessage message;
    bool shows;
  } cases[] = {
      {"a text", SentText(" Cardápio\r\n2 "), message("chat", "Cardápio\n2"), true},
      {"another text", SentText("Cardápio"), message("chat", "Horário"), false},
      {"a caption is no text", SentText("Cardápio"), message("image", "", "Cardápio"), false},
      {"a file", SentFile("/tmp/a.png", "Cardápio"), message("image", "", "Cardápio", "a.png"), true},
      {"a file the client renamed", SentFile("/tmp/a.png", "Cardápio"), message("document", "", "Cardápio"),
       true},
      {"a file of another name", SentFile("/tmp/a.png", "Cardápio"),
       message("image", "", "Cardápio", "b.png"), false},
      {"a location is no file", SentFile("/tmp/a.png", ""), message("location", "", "", "", "-8", "-34"),
       false},
      {"a link in its text", SentLink(" https://x.y/v ", "veja"), message("chat", "https://x.y/v veja"),
       true},
      {"a link the fixture keeps apart", SentLink("https://x.y/v", "veja"),
       message("link", "https://x.y/v veja"), true},
      {"another link", SentLink("https://x.y/v", "veja"), message("chat", "https://x.y/w veja"), false},
      {"a location", SentLocation("-8.05", "-34.9"), message("location", "", "", "", "-8.050", "-34.90"),
       true},
      {"another location", SentLocation("-8.05", "-34.9"), message("location", "", "", "", "-8.05", "-34.8"),
       false},
      {"a location without coordinates", SentLocation("-8.05", "-34.9"), message("location", "{}"), false},
      {"a contact's card", SentContact("5581911111111@c.us"),
       message("vcard", "BEGIN:VCARD\nTEL;waid=5581911111111:+55 81 91111-1111\nEND:VCARD"), true},
      {"another contact", SentContact("5581911111111@c.us"), message("vcard", "TEL;waid=5581922222222"),
       false},
      {"a text holding the number", SentContact("5581911111111@c.us"), message("chat", "5581911111111"),
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(Shows(c.message, c.content), c.shows) << c.what;
}

TEST_F(CommandsTest, SendJoinsCrLfLinesWithoutBlank) {
  window_.Send("123", "a\r\nb");
  ASSERT_EQ(window_.runs.size(), 1u);
  EXPECT_EQ(window_.runs[0].script, R"(window.WAPI.sendMessageToID("123","a\nb"))");
  EXPECT_TRUE(window_.runs[0].direct);
}

TEST_F(CommandsTest, NoTextCanEndTheLiteralOrRunCode) {
  const std::string hostile = "\");window.hacked=1;//\\\" '</script>\xE2\x80\xA8 fim";
  window_.Send("5581900000000@c.us", hostile);
  window_.SendBase64("QUJD\r\nREVG", "5581900000000@c.us", "/tmp/pasta/a\"b.png", "<#MSG_BASE64#>");
  window_.SendLocation("1@c.us", "-8.05\"", "-34.9", hostile, "Rua \\ 1");
  window_.SendButtons("1@c.us", hostile, "[{\"id\":\"1\",\"text\":\"Sim\"}]", hostile, "");
  window_.SendPool("g@g.us", "Enquete", "alert(1)");
  ASSERT_EQ(window_.runs.size(), 5u);
  ExpectValidJavaScript(window_.Scripts());
  EXPECT_EQ(FirstCall(window_.runs[0].script),
            nlohmann::json({"sendMessageToID", "5581900000000@c.us", hostile}));
  EXPECT_EQ(FirstCall(window_.runs[1].script),
            nlohmann::json({"sendImage", "QUJDREVG", "5581900000000@c.us", "a\"b.png", "<#MSG_BASE64#>"}));
  const nlohmann::json location = FirstCall(window_.runs[2].script);
  EXPECT_EQ(location[2]["lat"], "-8.05\"");
  EXPECT_EQ(location[2]["address"], "Rua \\ 1");
  EXPECT_EQ(FirstCall(window_.runs[3].script)[3], nlohmann::json::parse(R"([{"id":"1","text":"Sim"}])"));
  EXPECT_EQ(FirstCall(window_.runs[4].script)[3], "alert(1)");  // not an array or object: passed as text
}

TEST_F(CommandsTest, EveryCommandBuildsValidJavaScript) {
  const std::string text = "Olá \"x\"\r\nlinha\\n<br>fim \\ ' `${x}`";
  const std::string id = " 5581900000000@c.us ";
  const std::vector<std::function<void()>> commands = {
      [&] { window_.Send(id, text); },
      [&] { window_.SendBase64("QUJD", id, "dir/f.pdf", text); },
      [&] { window_.SendButtons(id, text, "[]", text, "1"); },
      [&] { window_.SendButtonList(id, text, text, text, "{\"a\":[1]}", "1"); },
      [&] { window_.SendContact(id, text, text); },
      [&] { window_.SendLinkPreview(id, "https://x.y/?a=\"1\"", text); },
      [&] { window_.SendLocation(id, "-8", "-34", text, text); },
      [&] { window_.SendPool(id, text, "[\"a\",\"b\"]"); },
      [&] { window_.ReadMessagesAndDelete(id); },
      [&] { window_.GetUnreadMessages(); },
      [&] { window_.GetAllChats(); },
      [&] { window_.GetAllContacts(false); },
      [&] { window_.GetAllGroups(false); },
      [&] { window_.GetBatteryLevel(); },
      [&] { window_.GetMyNumber(); },
      [&] { window_.GetProfilePicThumbURL(text); },
      [&] { window_.CheckIsValidNumber(text); },
      [&] { window_.NewCheckIsValidNumber(text); },
      [&] { window_.CheckDelivered(); },
      [&] { window_.CheckIsConnected(); },
      [&] { window_.ISLoggedin(); },
      [&] { window_.StartMonitor(3); },
      [&] { window_.StopMonitor(); },
      [&] { window_.consoleClear(); },
      [&] { window_.Logout(); },
      [&] { window_.CreateGroup(text, id); },
      [&] { window_.GroupAddParticipant(text, id); },
      [&] { window_.GroupRemoveParticipant(text, id); },
      [&] { window_.GroupPromoteParticipant(text, id); },
      [&] { window_.GroupDemoteParticipant(text, id); },
      [&] { window_.GroupDelete(text); },
      [&] { window_.GroupJoinViaLink(text); },
      [&] { window_.GroupLeave(text); },
      [&] { window_.listGroupAdmins(text); },
      [&] { window_.listGroupContacts(text); },
      [&] { window_.getGroupInviteLink(text); },
      [&] { window_.revokeGroupInviteLink(text); },
      [&] { window_.setNewName(text); },
      [&] { window_.setNewStatus(text); },
      [&] { window_.fGetMe(); },
      [&] { window_.getStatus(id); },
      [&] { window_.CleanChat(id); },
      [&] {
        window_.GetSentMessages(id, {text, "false_x_1"}, text);
      },
      [&] { window_.AskWebClientReady(text); },
  };
  for (const auto& command : commands) command();
  ASSERT_EQ(window_.runs.size(), commands.size() + 1);  // ReadMessagesAndDelete runs two calls
  ExpectValidJavaScript(window_.Scripts());
  EXPECT_EQ(window_.runs[0].script.find("(\"5581900000000@c.us\""), 27u) << "arguments are trimmed";
  EXPECT_EQ(window_.runs[22].script, "startMonitor(intervalSeconds=3)");
}

// The question about a chat reports where the contact's messages asked
// about are and our messages after the first of them, in the chat's order
// (whatever their times say), with what tells them apart and never a file's
// content; a chat without those messages reports nothing after them, and a
// script without the call reports that the page cannot tell.
TEST_F(CommandsTest, TheQuestionAboutAChatReportsOurMessagesAfterTheContactsMessage) {
  const std::string id = "5581900000000@c.us";
  window_.GetSentMessages(" " + id + " ", {"false_x_1000", "false_x_1003"}, "7");
  ASSERT_EQ(window_.runs.size(), 1u);
  EXPECT_TRUE(window_.runs[0].direct);
  const nlohmann::json clientShape = {{"id", {{"fromMe", true}, {"_serialized", "true_x_m"}}},
                                      {"type", "chat"},
                                      {"body", "modelo"},
                                      {"t", 2.0},
                                      {"ack", 1}};
  const nlohmann::json location = {
      {"id", "true_x_l"}, {"fromMe", true}, {"type", "location"}, {"body", "/9j/mapa"}, {"lat", -8.05},
      {"lng", "-34.9"},   {"t", 3},         {"ack", 2}};
  const nlohmann::json chat = nlohmann::json::array(
      {ChatText("antiga", 999), ChatText("do contato", 1000, false), ChatText("nova", 5),
       ChatFile("a.png", "legenda", 1001), clientShape, location, ChatText("outra", 1003, false)});
  const nlohmann::json line = nlohmann::json::parse(AnswerSentMessages(window_, id, chat), nullptr, false);
  ASSERT_TRUE(line.is_object()) << line;
  EXPECT_EQ(line["name"], "chatSentMessages");
  TSentMessagesReport report;
  ASSERT_TRUE(ParseSentMessagesReport(line.value("result", ""), report)) << line;
  EXPECT_EQ(report.chat, id);
  EXPECT_EQ(report.check, "7");
  EXPECT_EQ(report.anchors, (std::map<std::string, long long>{{"false_x_1000", 1}, {"false_x_1003", 6}}));
  ASSERT_TRUE(report.messages.has_value());
  std::vector<std::string> seen;
  for (const TChatSentMessage& m : *report.messages)
    seen.push_back(std::to_string(m.index) + " " + m.type + " [" + m.body + "] [" + m.caption + "] [" +
                   m.fileName + "] [" + m.lat + " " + m.lng + "]");
  EXPECT_EQ(seen,
            (std::vector<std::string>{"2 chat [nova] [] [] [ ]", "3 image [] [legenda] [a.png] [ ]",
                                      "4 chat [modelo] [] [] [ ]", "5 location [] [] [] [-8.05 -34.9]"}));

  window_.GetSentMessages(id, {"false_x_1"}, "8");
  ASSERT_TRUE(ParseSentMessagesReport(
      nlohmann::json::parse(AnswerSentMessages(window_, id, chat), nullptr, false).value("result", ""),
      report));
  EXPECT_TRUE(report.anchors.empty()) << "the chat does not hold the message";
  ASSERT_TRUE(report.messages.has_value());
  EXPECT_TRUE(report.messages->empty()) << "nothing is after a message the chat does not hold";

  window_.GetSentMessages(id, {"false_x_1000"}, "9");
  ASSERT_TRUE(ParseSentMessagesReport(
      nlohmann::json::parse(AnswerSentMessages(window_, id, nlohmann::json()), nullptr, false).value("result", ""),
      report));
  EXPECT_EQ(report.check, "9");
  EXPECT_FALSE(report.messages.has_value()) << "a page that cannot tell says so";
}

// What a mark as read took with it: the contact's messages after the one
// the program took last, oldest first and never ours, come as an unread
// report of that one chat, each with its sender (the client's own, or the
// chat's contact); a chat with none after it, a chat that does not hold it
// and a page that cannot tell report nothing.
TEST_F(CommandsTest, TheQuestionAfterAMarkReportsWhatTheContactWroteAfterTheMessageTaken) {
  const std::string id = "5581900000000@c.us";
  nlohmann::json withSender = ChatText("2", 1004, false);
  withSender["sender"] = {{"id", id}, {"pushname", "Bia"}};
  withSender["id"] = {{"fromMe", false}, {"_serialized", "false_x_1004"}};
  const nlohmann::json chat = nlohmann::json::array(
      {ChatText("oi", 1000, false), ChatText("menu", 1001), ChatText("obrigado", 1002, false),
       ChatText("1", 1003, false), ChatText("resposta", 1005), withSender});
  struct Case {
    std::string anchor;
    nlohmann::json messages;  // null: the script has no such call
    std::vector<std::string> reported;  // "id body sender", oldest first
  };
  const std::vector<Case> cases = {
      {"false_x_1002", chat, {"false_x_1003 1 " + id, "false_x_1004 2 " + id}},
      {"false_x_1000", chat, {"false_x_1002 obrigado " + id, "false_x_1003 1 " + id, "false_x_1004 2 " + id}},
      {"false_x_1004", chat, {}},
      {"false_x_9", chat, {}},
      {"false_x_1002", nlohmann::json(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("after " + c.anchor);
    window_.runs.clear();
    window_.GetMessagesReadWith(" " + id + " ", c.anchor);
    ASSERT_EQ(window_.runs.size(), 1u);
    EXPECT_TRUE(window_.runs[0].direct);
    ExpectValidJavaScript(window_.Scripts());
    const std::string script =
        "var window = {WAPI: {getAllMessagesInChat: function (id, includeMe) { " +
        (c.messages.is_null() ? std::string("throw new Error('missing');")
                              : "if (id !== '" + id + "' || includeMe) return Promise.resolve([]); return Promise.resolve(" +
                                    c.messages.dump() + ");") +
        " }}};\n" + window_.runs[0].script;
    std::string line = RunJavaScript(script);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (c.reported.empty()) {
      EXPECT_EQ(line, "");
      continue;
    }
    const nlohmann::json envelope = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(envelope.is_object()) << line;
    EXPECT_EQ(envelope["name"], "getUnreadMessages");
    // Read as the program reads an unread report.
    const TChatList chats(envelope.value("result", ""));
    ASSERT_EQ(chats.FResult.size(), 1u) << line;
    const TChatClass& reported = *chats.FResult[0];
    EXPECT_EQ(reported.FId, id);
    EXPECT_FALSE(reported.FIsGroup);
    std::vector<std::string> seen;
    for (const auto& m : reported.FMessages)
      seen.push_back(m->FId + " " + m->FBody + " " + (m->FSender ? m->FSender->FId : std::string("-")));
    EXPECT_EQ(seen, c.reported);
  }
}

// Our messages come with the web client's mark: one it sent (its ack 1 or
// more: its server has it) and one it holds pending (0, a copy that may yet
// go) are reported with their ack; one that failed (-1) or one with no mark
// is left out. Each message asked
// about brings up to 100 of ours after it: a chat with more after an
// earlier one still shows what followed a later one.
TEST_F(CommandsTest, TheQuestionAboutAChatReportsOnlyWhatTheWebClientSentAndEachAnchorsFollowers) {
  const std::string id = "5581900000000@c.us";
  const auto report = [&](const std::vector<std::string>& anchors, const nlohmann::json& chat) {
    window_.GetSentMessages(id, anchors, "1");
    TSentMessagesReport read;
    EXPECT_TRUE(ParseSentMessagesReport(
        nlohmann::json::parse(AnswerSentMessages(window_, id, chat), nullptr, false).value("result", ""), read));
    std::vector<long long> places;
    if (read.messages)
      for (const TChatSentMessage& m : *read.messages) places.push_back(m.index);
    return places;
  };
  nlohmann::json unacked = ChatText("sem marca", 6);
  unacked.erase("ack");
  const nlohmann::json marks = nlohmann::json::array(
      {ChatText("1", 1, false), ChatText("pendente", 2, true, 0), ChatText("falhou", 3, true, -1),
       ChatText("no servidor", 4, true, 1), ChatText("lida", 5, true, 3), unacked});
  EXPECT_EQ(report({"false_x_1"}, marks), (std::vector<long long>{1, 3, 4}));
  TSentMessagesReport read;
  ASSERT_TRUE(ParseSentMessagesReport(
      nlohmann::json::parse(AnswerSentMessages(window_, id, marks), nullptr, false).value("result", ""), read));
  ASSERT_TRUE(read.messages.has_value());
  std::vector<int> acks;
  for (const TChatSentMessage& m : *read.messages) acks.push_back(m.ack);
  EXPECT_EQ(acks, (std::vector<int>{0, 1, 3}));

  nlohmann::json longChat = nlohmann::json::array({ChatText("A", 1, false)});
  for (int i = 0; i < 150; ++i) longChat.push_back(ChatText("resposta " + std::to_string(i), 10 + i));
  longChat.push_back(ChatText("B", 2, false));
  longChat.push_back(ChatText("depois de B", 500));
  const std::vector<long long> places = report({"false_x_1", "false_x_2"}, longChat);
  ASSERT_EQ(places.size(), 101u);
  EXPECT_EQ(places.front(), 1);
  EXPECT_EQ(places[99], 100) << "the first 100 after the earlier message";
  EXPECT_EQ(places.back(), 152) << "what followed the later message is there";
}

// A place is a whole number from 0 to 2^63-1. One the report cannot hold
// (past it, negative, a fraction, a text) is no place: the anchor or the
// message is left out, never read wrapped to a place before the anchor.
TEST(SentMessagesReportTest, APlaceThatIsNoPlaceInTheChatIsLeftOut) {
  struct Case {
    const char* place;  // as the page writes it
    std::optional<long long> read;
  };
  const Case cases[] = {
      {"0", 0LL},
      {"9223372036854775807", 9223372036854775807LL},
      {"9223372036854775808", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"-1", std::nullopt},
      {"2.5", std::nullopt},
      {"\"3\"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(R"({"chat":"a@c.us","check":"1","anchors":{"m":)") + c.place +
                             R"(},"messages":[{"i":)" + c.place + R"(,"type":"chat","body":"x"}]})";
    TSentMessagesReport report;
    ASSERT_TRUE(ParseSentMessagesReport(text, report)) << c.place;
    ASSERT_TRUE(report.messages.has_value()) << c.place;
    if (c.read) {
      EXPECT_EQ(report.anchors, (std::map<std::string, long long>{{"m", *c.read}})) << c.place;
      ASSERT_EQ(report.messages->size(), 1u) << c.place;
      EXPECT_EQ(report.messages->front().index, *c.read) << c.place;
    } else {
      EXPECT_TRUE(report.anchors.empty()) << c.place;
      EXPECT_TRUE(report.messages->empty()) << c.place;
    }
  }
}

TEST_F(CommandsTest, CommandsRunNowOrHandedOverAsTheirTableSays) {
  window_.Send("1@c.us", "x");
  window_.ReadMessages("1@c.us");
  window_.GetMyNumber();
  window_.listGroupAdmins("g@g.us");
  ASSERT_EQ(window_.runs.size(), 4u);
  EXPECT_TRUE(window_.runs[0].direct);
  EXPECT_FALSE(window_.runs[1].direct);
  EXPECT_FALSE(window_.runs[2].direct);
  EXPECT_TRUE(window_.runs[3].direct);
}

TEST_F(CommandsTest, QueryFlagsAreSetOnlyWhenDispatchedAndClearedOnFailure) {
  window_.connected = false;
  EXPECT_THROW(window_.GetAllChats(), Exception);
  EXPECT_THROW(window_.GetAllContacts(false), Exception);
  EXPECT_FALSE(window_.FgettingChats);
  EXPECT_FALSE(window_.FgettingContact);

  window_.connected = true;
  engine_.config.errorInt = true;  // the engine refuses scripts: nothing is dispatched
  window_.GetAllChats();
  window_.GetAllContacts(false);
  EXPECT_FALSE(window_.FgettingChats);
  EXPECT_FALSE(window_.FgettingContact);
  EXPECT_TRUE(window_.runs.empty());

  engine_.config.errorInt = false;
  window_.GetAllChats();
  window_.GetAllChats();
  window_.GetAllContacts(false);
  window_.GetAllContacts(false);
  EXPECT_EQ(window_.Scripts(),
            (std::vector<std::string>{"window.WAPI.getAllChats();", "window.WAPI.getAllContacts();"}));
  EXPECT_TRUE(window_.FgettingChats);
  EXPECT_TRUE(window_.FgettingContact);

  std::vector<TTypeHeader> notified;
  window_.FOnNotificationCenter = [&](TTypeHeader kind, const std::string&, TRAzaverObject*) {
    notified.push_back(kind);
  };
  window_.GetAllContacts(true);  // only releases the connection
  EXPECT_FALSE(window_.FgettingContact);
  EXPECT_EQ(notified, std::vector<TTypeHeader>{Th_Initialized});
  window_.GetAllContacts(false);
  EXPECT_EQ(window_.runs.size(), 3u);
}

TEST_F(CommandsTest, NotConnectedRaisesAndEngineErrorSilencesOnlyTheUncheckedCommands) {
  window_.connected = false;
  EXPECT_THROW(window_.GetMyNumber(), Exception);
  EXPECT_THROW(window_.Send("1@c.us", "x"), Exception);
  engine_.config.errorInt = true;
  EXPECT_NO_THROW(window_.GetMyNumber());
  try {
    window_.Send("1@c.us", "x");
    ADD_FAILURE() << "Send must test the connection itself";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Você não está conectado ao Servidor de serviço");
  }
  window_.StartMonitor(5);  // no checks
  EXPECT_EQ(window_.Scripts(), std::vector<std::string>{"startMonitor(intervalSeconds=5)"});
}

}  // namespace
}  // namespace tmx::test
