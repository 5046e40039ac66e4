#include "automation/ConsoleCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "AutomationFakes.h"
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

// A send asks the page to say when it has taken the message: only once the
// script's call has returned and its promise resolved, never for a call
// that fails or a page without the script.
TEST(ConfirmationTest, TheConfirmationComesOnlyOnceThePageHasTakenTheSend) {
  const std::string page = R"(
    var window = globalThis;
    window.WAPI = {
      later: function (id) { return new Promise(function (r) { setTimeout(function () { console.log("taken " + id); r(true); }, 5); }); },
      now: function (id) { console.log("taken " + id); },
      refused: function () { return Promise.reject(new Error("refused")); },
      raises: function () { throw new Error("store not ready"); },
    };
  )";
  struct Case {
    std::string call, tag;
    bool confirmed;
  };
  const Case cases[] = {
      {R"(window.WAPI.later("a"))", "1", true},
      {R"(window.WAPI.now("b");)", "2\"x", true},  // a template ending in ";", a tag with a quote
      {R"(window.WAPI.refused())", "3", false},
      {R"(window.WAPI.raises())", "4", false},
      {R"(window.WAPI.missing())", "5", false},
  };
  std::string script = page;
  for (const Case& c : cases) script += ConfirmedSendScript(c.call, c.tag) + "\n";
  const std::string out = RunJavaScript(script);
  for (const Case& c : cases) {
    const std::string line = nlohmann::json({{"name", "sendConfirmed"}, {"result", c.tag}}).dump();
    EXPECT_EQ(out.find(line) != std::string::npos, c.confirmed) << c.call << "\n" << out;
  }
  EXPECT_LT(out.find("taken a"), out.find(R"("result":"1")")) << out;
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
      [&] { window_.GetSentMessages(id, 1700000000, text); },
  };
  for (const auto& command : commands) command();
  ASSERT_EQ(window_.runs.size(), commands.size() + 1);  // ReadMessagesAndDelete runs two calls
  ExpectValidJavaScript(window_.Scripts());
  EXPECT_EQ(window_.runs[0].script.find("(\"5581900000000@c.us\""), 27u) << "arguments are trimmed";
  EXPECT_EQ(window_.runs[22].script, "startMonitor(intervalSeconds=3)");
}

// The question about a chat reports our messages from its second on, with
// what tells them apart and never a file's content; a script without the
// call reports that the page cannot tell.
TEST_F(CommandsTest, TheQuestionAboutAChatReportsOurMessagesSinceItsSecond) {
  const std::string id = "5581900000000@c.us";
  window_.GetSentMessages(" " + id + " ", 1000, "7");
  ASSERT_EQ(window_.runs.size(), 1u);
  EXPECT_TRUE(window_.runs[0].direct);
  const nlohmann::json clientShape = {
      {"id", {{"fromMe", true}, {"_serialized", "true_x_m"}}}, {"type", "chat"}, {"body", "modelo"}, {"t", 1002.0}};
  const nlohmann::json chat = nlohmann::json::array({ChatText("antiga", 999), ChatText("do contato", 1000, false),
                                                     ChatText("nova", 1000), ChatFile("a.png", "legenda", 1001),
                                                     clientShape});
  const nlohmann::json line = nlohmann::json::parse(AnswerSentMessages(window_, id, chat), nullptr, false);
  ASSERT_TRUE(line.is_object()) << line;
  EXPECT_EQ(line["name"], "chatSentMessages");
  TSentMessagesReport report;
  ASSERT_TRUE(ParseSentMessagesReport(line.value("result", ""), report)) << line;
  EXPECT_EQ(report.chat, id);
  EXPECT_EQ(report.check, "7");
  ASSERT_TRUE(report.messages.has_value());
  std::vector<std::string> seen;
  for (const TChatSentMessage& m : *report.messages)
    seen.push_back(std::to_string(m.t) + " " + m.type + " [" + m.body + "] [" + m.caption + "] [" + m.fileName + "]");
  EXPECT_EQ(seen, (std::vector<std::string>{"1000 chat [nova] [] []", "1001 image [] [legenda] [a.png]",
                                            "1002 chat [modelo] [] []"}));

  window_.GetSentMessages(id, 1000, "8");
  ASSERT_TRUE(ParseSentMessagesReport(
      nlohmann::json::parse(AnswerSentMessages(window_, id, nlohmann::json()), nullptr, false).value("result", ""),
      report));
  EXPECT_EQ(report.check, "8");
  EXPECT_FALSE(report.messages.has_value()) << "a page that cannot tell says so";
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
