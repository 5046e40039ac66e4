#include "app/BotManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <map>
#include <utility>

#include "automation/LogAtendimentos.h"
#include "platform/classes/Exception.h"
#include "tests/app/AppFakes.h"

namespace tmx::test {
namespace {

class BotManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = std::make_unique<TBotManager>(nullptr);
    manager_->FSimultaneos = 20;
    manager_->FSenhaADM = "59130472";
    manager_->FTempoInatividade = 300000;
    manager_->OnInteracao = [this](TBotConversa* c) {
      seen_.push_back(c->FID + " " + std::string(SituacaoConversaName(c->Situacao())) + " " + c->FResposta);
      if (onInteracao_) onInteracao_(c);
    };
    session_.razaver->OnGetUnReadMessages = [this](const TChatList& chats) {
      manager_->AdministrarChatList(*session_.razaver, chats);
    };
  }
  void TearDown() override { manager_.reset(); }

  // Contacts 1..n write `body` (timestamp 1) in one report.
  void Fill(int n, const std::string& body = "oi") {
    std::vector<ChatSpec> chats;
    for (int i = 1; i <= n; ++i) chats.push_back({ContactId(i), body});
    session_.Report(chats);
  }
  TSituacaoConversa StateOf(const std::string& id) const {
    TBotConversa* c = manager_->BuscarConversa(id);
    return c ? c->Situacao() : saFinalizada;  // saFinalizada: not in the list
  }

  // A new manager for one row of a table that drives the interval's ends by
  // hand, with a long wait for a late report; the log goes to `logged`.
  void NewRow(std::vector<std::string>& logged) {
    TearDown();
    session_.Restart();
    SetUp();
    seen_.clear();
    SetLogAtendimentosDestino([&logged](const std::string& l) { logged.push_back(l); });
    manager_->FEsperaRelato = 60000;
  }
  // Conversations logged as closed without their page's confirmation or report.
  static long ClosedWithoutThePage(const std::vector<std::string>& logged) {
    return std::count_if(logged.begin(), logged.end(), [](const std::string& l) {
      return l.find("sem que a página do WhatsApp confirmasse a última resposta ou relatasse as mensagens do "
                    "contato") != std::string::npos;
    });
  }

  AutomationSession session_;
  std::unique_ptr<TBotManager> manager_;
  std::vector<std::string> seen_;
  std::function<void(TBotConversa*)> onInteracao_;
};

TEST_F(BotManagerTest, NewConversationsGetTheirStateFromThePlaceCheckAndThePassPhrase) {
  struct Row {
    int existing;  // conversations already held (limit 20)
    std::string body;
    TSituacaoConversa state;
    TTipoUsuario type;
  };
  const Row rows[] = {
      {0, "oi", saNova, tpCliente},
      {19, "oi", saNova, tpCliente},
      {20, "oi", saEmEspera, tpCliente},
      {25, "oi", saEmEspera, tpCliente},
      {20, "59130472", saNova, tpAdm},
      {20, " 59130472", saEmEspera, tpCliente},
      {20, "59130472 ", saEmEspera, tpCliente},
  };
  for (const Row& row : rows) {
    TearDown();
    SetUp();
    Fill(row.existing);
    seen_.clear();
    session_.Report({{"5511999999999@c.us", row.body}});
    TBotConversa* c = manager_->BuscarConversa("5511999999999@c.us");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Situacao(), row.state) << row.existing << " '" << row.body << "'";
    EXPECT_EQ(c->FTipoUsuario, row.type) << row.existing << " '" << row.body << "'";
    EXPECT_EQ(manager_->Count(), row.existing + 1);
    EXPECT_EQ(seen_.size(), 1u) << "every accepted message reaches the dialogue once";
    EXPECT_EQ(c->TimerAtivo(), row.state == saNova) << "a waiting conversation's timer does not run";
  }
}

TEST_F(BotManagerTest, StateChangesDriveTheTimerAndOnlyClosingStatesReachTheManager) {
  session_.Report({{ContactId(1), "oi"}});
  TBotConversa* c = manager_->BuscarConversa(ContactId(1));
  ASSERT_NE(c, nullptr);
  struct Step {
    TSituacaoConversa to;
    bool timer;
    bool inList;
  };
  const Step steps[] = {{saEmAtendimento, true, true}, {saEmEspera, false, true},
                        {saNova, false, true},         {saEmAtendimento, true, true},
                        {saEmAtendimento, true, true}, {saFinalizada, false, false}};
  for (const Step& step : steps) {
    std::vector<TSituacaoConversa> raised;
    c->OnSituacaoAlterada = [&](TBotConversa* x) {
      raised.push_back(x->Situacao());
      manager_->ConversaSituacaoAlterada(x);
    };
    const TSituacaoConversa before = c->Situacao();
    c->SetSituacao(step.to);
    EXPECT_EQ(raised.size(), before == step.to ? 0u : 1u) << SituacaoConversaName(step.to);
    EXPECT_EQ(manager_->BuscarConversa(ContactId(1)) != nullptr, step.inList)
        << SituacaoConversaName(step.to);
    if (step.inList) {
      EXPECT_EQ(c->TimerAtivo(), step.timer) << SituacaoConversaName(step.to);
    }
  }
  EXPECT_EQ(seen_.back(), ContactId(1) + " saFinalizada oi");
}

TEST_F(BotManagerTest, ReportFiltersGroupsSavedContactsAndIncompleteChats) {
  ChatSpec group{"120363@g.us", "oi"};
  group.isGroup = true;
  ChatSpec saved{ContactId(2), "oi"};
  saved.isMyContact = true;
  ChatSpec empty{ContactId(3), ""};
  empty.noMessages = true;
  ChatSpec anonymous{ContactId(4), "oi"};
  anonymous.noSender = true;
  session_.Report({group, saved, empty, anonymous, {ContactId(5), "oi"}});
  EXPECT_EQ(seen_, std::vector<std::string>{ContactId(5) + " saNova oi"});
  EXPECT_EQ(manager_->Count(), 1);
  // Flagged as seen: everything but the group.
  EXPECT_EQ(session_.ScriptsWith("sendSeen"),
            (std::vector<std::string>{"window.WAPI.sendSeen(\"" + ContactId(2) + "\")",
                                      "window.WAPI.sendSeen(\"" + ContactId(3) + "\")",
                                      "window.WAPI.sendSeen(\"" + ContactId(4) + "\")",
                                      "window.WAPI.sendSeen(\"" + ContactId(5) + "\")"}));
}

TEST_F(BotManagerTest, RepeatedMessagesAreDroppedAndNewOnesUpdateTheConversation) {
  ChatSpec first{ContactId(1), "oi", 100};
  first.pushname = "";
  first.formattedName = "+55 81 9000-0001";
  first.lat = -8.05;
  first.lng = -34.9;
  session_.Report({first});
  session_.Report({first});
  TBotConversa* c = manager_->BuscarConversa(ContactId(1));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(seen_.size(), 1u);
  EXPECT_EQ(c->FNome, "+55 81 9000-0001");
  EXPECT_EQ(c->FTelefone, "5581900000001");
  EXPECT_EQ(c->FIDMensagem, 100);
  EXPECT_DOUBLE_EQ(static_cast<double>(c->FLat), -8.05);

  ChatSpec second{ContactId(1), "2", 101};
  second.lat = 0;
  second.lng = 5;  // one coordinate zero: the old place stays
  session_.Report({second});
  EXPECT_EQ(seen_.size(), 2u);
  EXPECT_EQ(c->FResposta, "2");
  EXPECT_DOUBLE_EQ(static_cast<double>(c->FLng), -34.9);

  ChatSpec noAt{"semarroba", "oi"};
  session_.Report({noAt});
  ASSERT_NE(manager_->BuscarConversa("semarroba"), nullptr);
  EXPECT_EQ(manager_->BuscarConversa("semarroba")->FTelefone, "");
}

// The monitor's rounds overlap: a round made before the chat was read
// reports the greeting again after the contact already wrote the next
// message, or even after that message was taken (the rounds' answers came
// out of order). The repeat is not answered again and marks nothing read, or
// the next message would be swallowed unanswered.
TEST_F(BotManagerTest, ARepeatedReportDoesNotMarkTheChatReadAgain) {
  const ChatSpec greeting{ContactId(1), "oi", 100};
  session_.Report({greeting});
  ASSERT_EQ(session_.ScriptsWith("sendSeen").size(), 1u);
  session_.Report({greeting, {ContactId(2), "oi", 100}});
  EXPECT_EQ(session_.ScriptsWith("sendSeen").size(), 2u) << "only the new contact's chat is read";
  EXPECT_EQ(session_.ScriptsWith("sendSeen").back(), "window.WAPI.sendSeen(\"" + ContactId(2) + "\")");
  session_.Report({{ContactId(1), "1", 101}});
  EXPECT_EQ(session_.ScriptsWith("sendSeen").size(), 3u);
  session_.Report({greeting});  // late: older than the option taken
  EXPECT_EQ(session_.ScriptsWith("sendSeen").size(), 3u);
  EXPECT_EQ(seen_, (std::vector<std::string>{ContactId(1) + " saNova oi", ContactId(2) + " saNova oi",
                                             ContactId(1) + " saNova 1"}));
}

// A greeting written twice reaches the program in one report; the chat is
// marked read with the first one answered. A round made before the mark took
// effect reports both again: neither is new, whether they share a second or
// not; what the contact writes next is.
TEST_F(BotManagerTest, MessagesReportedWithTheOneAnsweredAreNotTakenForNewOnesWhenReportedAgain) {
  struct Case {
    const char* name;
    double second;
  } cases[] = {{"within the first one's second", 100}, {"a second later", 101}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen_.clear();
    const std::string id = ContactId(c.second == 100 ? 1 : 2);
    ChatSpec twice{id, "oi", 100, "g1"};
    twice.later = {{"oi", c.second, "g2"}};
    session_.Report({twice});
    session_.Report({twice});
    EXPECT_EQ(seen_, std::vector<std::string>{id + " saNova oi"});
    ChatSpec option = twice;
    option.later.push_back({"1", c.second + 1, "o1"});
    session_.Report({option});
    EXPECT_EQ(seen_, (std::vector<std::string>{id + " saNova oi", id + " saNova 1"}));
  }
}

TEST_F(BotManagerTest, AnotherMessageOfTheSameSecondIsTakenAndARepeatOfItIsNot) {
  ChatSpec greeting{ContactId(1), "oi", 100};
  greeting.messageId = "m1";
  ChatSpec option{ContactId(1), "1", 100};
  option.messageId = "m2";
  session_.Report({greeting});
  session_.Report({option});  // written within the greeting's second
  session_.Report({option});
  session_.Report({greeting});
  EXPECT_EQ(session_.ScriptsWith("sendSeen").size(), 2u);
  EXPECT_EQ(seen_, (std::vector<std::string>{ContactId(1) + " saNova oi", ContactId(1) + " saNova 1"}));
}

TEST_F(BotManagerTest, FirstMessageWithoutTimestampStillOpensAServedConversation) {
  session_.Report({{ContactId(1), "oi", 0}});
  ASSERT_EQ(seen_.size(), 1u) << "the opening message must not be taken for a repeat";
  EXPECT_TRUE(manager_->BuscarConversa(ContactId(1))->TimerAtivo());
}

TEST_F(BotManagerTest, WaitingConversationKeepsItsLatestMessageAndIsServedWhenAPlaceFrees) {
  Fill(20);
  session_.Report({{ContactId(21), "bom dia", 2}});
  session_.Report({{ContactId(21), "oi", 3}});
  EXPECT_EQ(StateOf(ContactId(21)), saEmEspera);
  EXPECT_EQ(seen_.back(), ContactId(21) + " saEmEspera oi");
  seen_.clear();
  manager_->BuscarConversa(ContactId(5))->TimerSleepExecute(nullptr);
  EXPECT_EQ(seen_, (std::vector<std::string>{ContactId(5) + " saInativa oi", ContactId(21) + " saNova oi"}));
  EXPECT_EQ(StateOf(ContactId(21)), saNova);
  EXPECT_TRUE(manager_->BuscarConversa(ContactId(21))->TimerAtivo());
  EXPECT_EQ(manager_->Count(), 20);
}

TEST_F(BotManagerTest, ClosingServesTheFirstWaitingOneAndNewcomersStillWait) {
  Fill(25);
  manager_->BuscarConversa(ContactId(3))->TimerSleepExecute(nullptr);
  EXPECT_EQ(StateOf(ContactId(21)), saNova);
  EXPECT_EQ(StateOf(ContactId(22)), saEmEspera);
  session_.Report({{ContactId(26), "oi"}});
  EXPECT_EQ(StateOf(ContactId(26)), saEmEspera);
  EXPECT_EQ(manager_->Count(), 25);
}

TEST_F(BotManagerTest, InactivityClosesTheConversationAndFreesItOnlyAfterItsExpiryHandlingReturned) {
  manager_->FSimultaneos = 1;
  bool closedSeen = false;
  onInteracao_ = [&](TBotConversa* c) {
    if (c->Situacao() == saInativa && c->FID == ContactId(1)) closedSeen = true;
    // Serving the waiting contact runs inside the closed one's expiry
    // handling; events keep flowing here (a nested loop), and the closed
    // conversation must survive it.
    if (c->Situacao() == saNova && c->FID == ContactId(2)) SleepNoFreeze(20);
  };
  // Both contacts are in before any interval can end (the report keeps
  // events flowing); then the intervals shrink to a few milliseconds.
  session_.Report({{ContactId(1), "oi"}, {ContactId(2), "oi"}});
  EXPECT_EQ(StateOf(ContactId(2)), saEmEspera);
  for (int i = 0; i < manager_->Count(); ++i) manager_->Conversas(i)->SetTempoInatividade(5);
  manager_->BuscarConversa(ContactId(1))->ReiniciarTimer();
  ASSERT_TRUE(PumpUntil([&] { return manager_->Count() == 0; }));
  EXPECT_TRUE(closedSeen);
  EXPECT_EQ(seen_, (std::vector<std::string>{ContactId(1) + " saNova oi", ContactId(2) + " saEmEspera oi",
                                             ContactId(1) + " saInativa oi", ContactId(2) + " saNova oi",
                                             ContactId(2) + " saInativa oi"}));
  // A later message opens a new conversation.
  session_.Report({{ContactId(1), "oi", 2}});
  EXPECT_EQ(StateOf(ContactId(1)), saNova);
}

// The renderer of the page may end just after the page reported a contact's
// option and around the taking of its answer: the answer went to a page that
// was gone, the page died before its send was done, or after it confirmed
// the send while the message had not left it yet. The new page reports the
// option again when the old one never marked the chat read. Either way the
// answer is sent again once the page is back (and the chat marked read),
// unless the contact's chat shows it after the option: nobody is answered
// twice where the chat can tell, nobody goes without.
TEST_F(BotManagerTest, WhatThePageWentAwayWithIsDoneAgainOnceThePageIsBack) {
  struct Case {
    const char* what;
    bool seenTaken;     // the page marked the chat read before it went away
    bool answerTaken;   // ... and confirmed the answer
    bool answerInChat;  // the answer had left the page: the chat shows it
    bool markLeft;      // the mark as read had left the page: the chat is read
  };
  const Case cases[] = {
      {"gone before it read the chat", false, false, false, false},
      {"gone after it read the chat", true, false, false, true},
      {"gone after it confirmed the answer, which had left", true, true, true, true},
      {"gone after it confirmed the answer, which had not left", true, true, false, true},
      {"gone after it confirmed the mark and the answer, neither had left", true, true, false, false},
  };
  int contact = 0;
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    seen_.clear();
    onInteracao_ = [this](TBotConversa* conversa) {
      session_.razaver->Send(conversa->FID, "resposta " + conversa->FResposta, "");
      if (conversa->Situacao() == saNova) conversa->SetSituacao(saEmAtendimento);
    };
    // The session outlives the manager: each case has a contact of its own.
    const std::string id = ContactId(++contact);
    const std::string seen = "sendSeen(\"" + id + "\")";
    const auto answer = [&](const std::string& body) {
      return "sendMessageToID(\"" + id + "\",\"resposta " + body + "\")";
    };
    FakeConsoleWindow& page = *session_.console;
    const auto runs = [&](const std::string& needle) { return session_.ScriptsWith(needle).size(); };
    // The page takes the last script run that holds `needle`.
    const auto take = [&](const std::string& needle) {
      for (auto run = page.runs.rbegin(); run != page.runs.rend(); ++run)
        if (run->script.find(needle) != std::string::npos) {
          ASSERT_FALSE(run->sendTag.empty()) << c.what << ": the page is not asked to confirm " << needle;
          page.ConfirmSend(*run);
          return;
        }
      FAIL() << c.what << ": nothing ran with " << needle;
    };
    // The chat as the new page shows it: the contact's messages and our
    // answers that left the old page.
    const auto message = [](const std::string& messageId, bool fromMe, const std::string& body) {
      return nlohmann::json{
          {"id", messageId}, {"fromMe", fromMe}, {"type", "chat"}, {"body", body}, {"t", 1}, {"ack", 1}};
    };
    nlohmann::json chat = nlohmann::json::array(
        {message("m1", false, "oi"), message("s1", true, "resposta oi"), message("m2", false, "1")});
    session_.Report({{id, "oi", 1, "m1"}});
    ASSERT_TRUE(PumpUntil([&] { return runs(answer("oi")) == 1; })) << c.what;
    take(seen);
    take(answer("oi"));
    const ChatSpec option{id, "1", 2, "m2"};
    session_.Report({option});
    ASSERT_TRUE(PumpUntil([&] { return runs(answer("1")) == 1; })) << c.what;
    if (c.seenTaken) take(seen);
    if (c.answerTaken) take(answer("1"));
    if (c.answerInChat) chat.push_back(message("s2", true, "resposta 1"));

    session_.razaver->PageLost(TAnswersInDoubt::TLossKind::Crash);
    session_.razaver->ResendUnconfirmed();  // the page is back, its script injected
    AnswerWebClientReady(page);
    AnswerSentMessages(page, id, chat);
    if (!c.markLeft) session_.Report({option});  // the new page finds the chat unread
    SleepNoFreeze(5);
    EXPECT_EQ(runs(answer("1")), c.answerInChat ? 1u : 2u) << c.what;
    EXPECT_EQ(runs(answer("oi")), 1u) << c.what << ": an answer the chat shows was sent again";
    EXPECT_EQ(runs(seen), c.markLeft ? 2u : 3u) << c.what << ": the chat is marked read again";
    EXPECT_EQ(std::count(seen_.begin(), seen_.end(), id + " saEmAtendimento 1"), 1) << c.what;

    // The new page takes all and its chat shows it: nothing more goes to a later page.
    take(seen);
    if (!c.answerInChat) take(answer("1"));
    EXPECT_EQ(session_.razaver->UnconfirmedSends(id), 0) << c.what;
    if (!c.answerInChat) chat.push_back(message("s3", true, "resposta 1"));
    const std::size_t answers = runs("sendMessageToID");
    session_.razaver->PageLost(TAnswersInDoubt::TLossKind::Crash);
    session_.razaver->ResendUnconfirmed();
    // Asked only when an answer is in doubt: one sent again just now.
    if (std::any_of(page.runs.begin(), page.runs.end(), AsksWebClientReady)) {
      AnswerWebClientReady(page);
      AnswerSentMessages(page, id, chat);
    }
    session_.Report({option});
    SleepNoFreeze(5);
    EXPECT_EQ(runs("sendMessageToID"), answers) << c.what;
  }
}

// A chat the old page never marked read keeps the option, taken already, as
// its first unread message: the contact's next message comes after it and
// must still be taken, and the chat read then.
TEST_F(BotManagerTest, AChatLeftUnreadWithATakenMessageStillBringsTheNextOne) {
  const ChatSpec option{ContactId(1), "1", 2, "m2"};
  session_.Report({option});
  ChatSpec stale = option;
  session_.Report({stale});
  EXPECT_EQ(session_.ScriptsWith("sendSeen").size(), 1u) << "a repeat alone leaves the chat alone";
  stale.later = {{"2", 3, "m3"}};
  session_.Report({stale});
  session_.Report({stale});
  EXPECT_EQ(seen_, (std::vector<std::string>{ContactId(1) + " saNova 1", ContactId(1) + " saNova 2"}));
  EXPECT_EQ(session_.ScriptsWith("sendSeen").size(), 2u);
}

// The end of an interval starts a short wait: a message the contact wrote in
// time reaches the program with a later report, which may come after the
// interval (a page that reports late, a program held up by a loaded machine).
TEST_F(BotManagerTest, AMessageWrittenInTimeButReportedAfterTheIntervalKeepsTheConversation) {
  struct Case {
    const char* what;
    int ends;  // ends of the timer before the report
    bool open;  // the conversation goes on
  };
  const Case cases[] = {
      {"the option came within the wait", 1, true},
      {"the option came after the wait", 2, false},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    seen_.clear();
    manager_->FEsperaRelato = 60000;
    onInteracao_ = [](TBotConversa* conversa) {
      if (conversa->Situacao() == saNova) conversa->SetSituacao(saEmAtendimento);  // the menu went out
    };
    session_.Report({{ContactId(1), "oi", 1}});
    TBotConversa* conversa = manager_->BuscarConversa(ContactId(1));
    ASSERT_NE(conversa, nullptr);
    conversa->IntervaloEsgotado();
    EXPECT_EQ(StateOf(ContactId(1)), saEmAtendimento) << c.what << ": closed without the wait";
    EXPECT_TRUE(conversa->TimerAtivo()) << c.what << ": the wait has no end";
    session_.Report({{ContactId(2), "oi", 2}});  // another contact's report changes nothing
    EXPECT_EQ(StateOf(ContactId(1)), saEmAtendimento) << c.what;
    if (c.ends == 2) conversa->IntervaloEsgotado();
    session_.Report({{ContactId(1), "1", 2}});
    const auto saw = [&](const std::string& line) { return std::count(seen_.begin(), seen_.end(), line); };
    EXPECT_EQ(saw(ContactId(1) + " saEmAtendimento 1"), c.open ? 1 : 0) << c.what;
    EXPECT_EQ(saw(ContactId(1) + " saInativa oi"), c.open ? 0 : 1) << c.what;
    if (c.open) {
      EXPECT_EQ(manager_->BuscarConversa(ContactId(1)), conversa) << c.what;
      EXPECT_FALSE(conversa->InatividadeVencida()) << c.what << ": a full interval starts again";
      EXPECT_TRUE(conversa->TimerAtivo()) << c.what;
    }
  }
}

// The end of an interval asks the page for a report of unread chats of its
// own; the conversation closes once that report has been handled and the
// wait for a late report has passed, whichever comes last. An option the
// page reports before that, however late, is taken and answered; a page
// that never sends the report lets the conversation close after a bounded
// number of intervals, logged once.
TEST_F(BotManagerTest, AConversationClosesOnlyOnceThePageReportedWhatItsContactWroteBeforeTheIntervalEnded) {
  struct Case {
    const char* what;
    bool reportWithinWait;  // the asked report is handled before the wait for a late report ends
    bool option;            // after the wait, the option comes before the asked report
    bool report;            // the page sends the asked report (after the wait, when not within it)
    bool tagWhileHandled = false;  // the asked report's tag comes while the option's report is handled
    bool tagWhileRead = false;     // ... while the option's report is being read, before it is handled
  };
  const Case cases[] = {
      {"the option reported long after the wait", false, true, true},
      {"the asked report's tag comes while the option's report is handled", false, true, true, true},
      {"the asked report's tag comes while the option's report is read", false, true, true, false, true},
      {"the asked report shows no message", false, false, true},
      {"the asked report came within the wait", true, false, true},
      {"the page never sends the asked report", false, false, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> logged;
    NewRow(logged);
    std::vector<unsigned long long> asked;
    manager_->OnPedirRelato = [&] {
      asked.push_back(session_.razaver->AskUnreadReport());
      return asked.back();
    };
    session_.razaver->OnUnreadReported = [&](unsigned long long tag) { manager_->RelatoEntregue(tag); };
    const auto reported = [&](unsigned long long tag) {  // the page's line after the asked report
      session_.console->ConsoleMessage(
          nlohmann::json({{"name", "unreadReported"}, {"result", std::to_string(tag)}}).dump());
    };
    onInteracao_ = [](TBotConversa* conversa) {
      if (conversa->Situacao() == saNova) conversa->SetSituacao(saEmAtendimento);  // the menu went out
    };
    const auto saw = [&](const std::string& line) { return std::count(seen_.begin(), seen_.end(), line); };
    session_.Report({{ContactId(1), "oi", 1}});
    TBotConversa* conversa = manager_->BuscarConversa(ContactId(1));
    ASSERT_NE(conversa, nullptr);

    const std::size_t scripts = session_.ScriptsWith("unreadReported").size();
    conversa->IntervaloEsgotado();  // the interval ends
    ASSERT_EQ(asked.size(), 1u) << c.what << ": the page was not asked";
    ASSERT_NE(asked[0], 0u) << c.what;
    EXPECT_EQ(session_.ScriptsWith("unreadReported").size(), scripts + 1) << c.what;
    session_.Report({{ContactId(2), "oi", 2}});  // a monitor round taken before: nothing of this contact
    if (c.reportWithinWait) reported(asked[0]);
    ASSERT_EQ(StateOf(ContactId(1)), saEmAtendimento) << c.what << ": closed within the wait";

    conversa->IntervaloEsgotado();  // the wait for a late report ends
    if (c.reportWithinWait) {
      EXPECT_EQ(StateOf(ContactId(1)), saFinalizada) << c.what << ": still open";
      EXPECT_EQ(saw(ContactId(1) + " saInativa oi"), 1) << c.what;
      SetLogAtendimentosDestino(nullptr);
      continue;
    }
    if (StateOf(ContactId(1)) != saEmAtendimento) {
      ADD_FAILURE() << c.what << ": closed before the page reported";
      SetLogAtendimentosDestino(nullptr);
      continue;
    }
    if (c.option) {
      if (c.tagWhileHandled) {
        // Handling a report lets the page's next lines in (marking the chat
        // read runs the page's script): the tag that followed it comes then.
        session_.razaver->OnGetUnReadMessages = [&, first = true](const TChatList& chats) mutable {
          if (std::exchange(first, false)) reported(asked[0]);
          manager_->AdministrarChatList(*session_.razaver, chats);
        };
      }
      if (c.tagWhileRead) {
        // Reading a report pauses and lets the page's next lines in: the
        // tag that followed it comes then.
        AutomationIntervals().ResultObjectPauseMs = 5;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { reported(asked[0]); }, Qt::QueuedConnection);
      }
      session_.Report({{ContactId(1), "1", 2}});
      AutomationIntervals().ResultObjectPauseMs = 0;
      EXPECT_EQ(saw(ContactId(1) + " saEmAtendimento 1"), 1) << c.what << ": the option was not answered";
      EXPECT_EQ(manager_->BuscarConversa(ContactId(1)), conversa) << c.what;
      EXPECT_FALSE(conversa->InatividadeVencida()) << c.what << ": a full interval starts again";
      reported(asked[0]);
      EXPECT_EQ(StateOf(ContactId(1)), saEmAtendimento) << c.what << ": closed within its new interval";
      EXPECT_EQ(saw(ContactId(1) + " saInativa 1"), 0) << c.what;
    } else if (c.report) {
      reported(asked[0]);
      EXPECT_EQ(StateOf(ContactId(1)), saFinalizada) << c.what << ": still open";
      EXPECT_EQ(saw(ContactId(1) + " saInativa oi"), 1) << c.what;
    } else {
      // Each interval waited past the wait asks again (a page may have come meanwhile).
      for (int end = 1; end < TBotConversa::kEsperasPelaResposta; ++end) {
        conversa->IntervaloEsgotado();
        ASSERT_EQ(StateOf(ContactId(1)), saEmAtendimento) << c.what << ": closed at end " << end;
      }
      EXPECT_EQ(asked.size(), 1u + TBotConversa::kEsperasPelaResposta) << c.what << ": not asked again";
      conversa->IntervaloEsgotado();
      EXPECT_EQ(StateOf(ContactId(1)), saFinalizada) << c.what << ": still open";
      EXPECT_EQ(saw(ContactId(1) + " saInativa oi"), 1) << c.what;
    }
    EXPECT_EQ(ClosedWithoutThePage(logged), c.report ? 0 : 1) << c.what;
    SetLogAtendimentosDestino(nullptr);
  }
}

// An answer handed to the component but not yet confirmed by its page keeps
// the conversation past the interval's end; its confirmation starts a full
// interval. An answer never confirmed (the page gone for good) lets the
// conversation close after a bounded number of intervals, logged once; with
// nothing on its way the ordinary close (interval, then the wait for a late
// report) still happens.
TEST_F(BotManagerTest, AConversationWaitsForItsAnswerToBeConfirmedWithinABound) {
  struct Case {
    const char* what;
    int confirmedAfter;  // interval ends before the page confirms (or comes back); -1: never
    int endsToClose;     // interval ends (the wait for a late report counted) that close it afterwards
    bool pageAway;       // no answer on its way: the page is away, and comes back instead of confirming
  };
  const Case cases[] = {
      {"nothing on its way", 0, 2, false},
      {"confirmed after two interval ends", 2, 2, false},
      {"never confirmed", -1, TBotConversa::kEsperasPelaResposta + 2, false},
      {"the page away for two interval ends", 2, 2, true},
      // A message written while no page is there comes with the next page:
      // however long that takes, the conversation waits for it.
      {"the page away far past the bound", 4 * TBotConversa::kEsperasPelaResposta, 2, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> logged;
    NewRow(logged);
    int onItsWay = 0;
    manager_->OnRespostasACaminho = [&](const std::string& id) {
      return !c.pageAway && id == ContactId(1) ? onItsWay : 0;
    };
    manager_->OnPaginaAusente = [&] { return c.pageAway && onItsWay > 0; };
    onInteracao_ = [&](TBotConversa* conversa) {
      if (conversa->Situacao() != saNova) return;
      conversa->SetSituacao(saEmAtendimento);  // the menu went to the component
      onItsWay = c.confirmedAfter == 0 ? 0 : 1;
    };
    session_.Report({{ContactId(1), "oi", 1}});
    TBotConversa* conversa = manager_->BuscarConversa(ContactId(1));
    ASSERT_NE(conversa, nullptr);
    for (int end = 0; end < c.confirmedAfter; ++end) {
      conversa->IntervaloEsgotado();
      ASSERT_EQ(StateOf(ContactId(1)), saEmAtendimento) << c.what << ": closed with its answer on its way";
      EXPECT_FALSE(conversa->InatividadeVencida()) << c.what << ": a full interval is waited again";
    }
    if (c.confirmedAfter > 0) {
      onItsWay = 0;
      if (!c.pageAway) manager_->RespostaConfirmada(ContactId(1));
      EXPECT_TRUE(conversa->TimerAtivo()) << c.what;
    }
    for (int end = 1; end < c.endsToClose; ++end) {
      conversa->IntervaloEsgotado();
      ASSERT_EQ(StateOf(ContactId(1)), saEmAtendimento) << c.what << ": closed at end " << end;
    }
    conversa->IntervaloEsgotado();
    EXPECT_EQ(StateOf(ContactId(1)), saFinalizada) << c.what << ": still open";
    EXPECT_EQ(std::count(seen_.begin(), seen_.end(), ContactId(1) + " saInativa oi"), 1) << c.what;
    EXPECT_EQ(ClosedWithoutThePage(logged), c.confirmedAfter < 0 ? 1 : 0) << c.what;
    SetLogAtendimentosDestino(nullptr);
  }
}

// The bound of the waits for an answer on its way counts only intervals in
// which a page was there and sent nothing at all: a page that keeps
// reporting (a loaded machine makes it slow, not silent) keeps the
// conversation open for as many intervals as it needs for the answer's
// confirmation; once it falls silent, the bound counts from there. The
// report asked at an interval's end is waited for the same bound whatever
// else the page sends (other chats' reports, answers to whether it is
// there): a page that never sends it must not hold a place for good. The
// page's reports are counted by the component.
TEST_F(BotManagerTest, OnlyIntervalsInWhichThePageSentNothingCountTowardsTheBound) {
  constexpr int kSlow = 4 * TBotConversa::kEsperasPelaResposta;  // interval ends with the page alive
  struct Case {
    const char* what;
    bool answerOnItsWay;  // else: the interval is over, the report asked at its end is awaited
    bool arrives;         // what is awaited comes after the slow ends (else the page falls silent)
  };
  const Case cases[] = {
      {"an answer confirmed after many intervals of other reports", true, true},
      {"an asked report that comes within the bound, amid other reports", false, true},
      {"an answer never confirmed, the page silent after a while", true, false},
      {"an asked report that never comes, the page answering whether it is there", false, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> logged;
    NewRow(logged);
    manager_->OnRelatosDaPagina = [&] { return session_.razaver->PageReports(); };
    std::vector<unsigned long long> asked;
    manager_->OnPedirRelato = [&] {
      asked.push_back(session_.razaver->AskUnreadReport());
      return asked.back();
    };
    session_.razaver->OnUnreadReported = [&](unsigned long long tag) { manager_->RelatoEntregue(tag); };
    int onItsWay = 0;
    manager_->OnRespostasACaminho = [&](const std::string& id) { return id == ContactId(1) ? onItsWay : 0; };
    onInteracao_ = [&](TBotConversa* conversa) {
      if (conversa->Situacao() != saNova) return;
      conversa->SetSituacao(saEmAtendimento);  // the menu went to the component
      if (conversa->FID == ContactId(1) && c.answerOnItsWay) onItsWay = 1;
    };
    const auto reported = [&](unsigned long long tag) {  // the page's line after the asked report
      session_.console->ConsoleMessage(
          nlohmann::json({{"name", "unreadReported"}, {"result", std::to_string(tag)}}).dump());
    };
    const auto alive = [&] {  // the page answers whether it is there
      session_.console->ConsoleMessage(R"({"name":"webClientReady","result":"alive true"})");
    };
    session_.Report({{ContactId(1), "oi", 1}});
    TBotConversa* conversa = manager_->BuscarConversa(ContactId(1));
    ASSERT_NE(conversa, nullptr);
    if (!c.answerOnItsWay) {
      conversa->IntervaloEsgotado();  // the interval ends: the page is asked
      ASSERT_EQ(asked.size(), 1u) << c.what;
      session_.Report({{ContactId(99), "oi", 1}});
      conversa->IntervaloEsgotado();  // the wait for a late report ends, the asked report has not come
      // Each wait asks again and the page answers that it is there, and
      // reports other chats: the waits count all the same.
      for (int end = 1; end <= TBotConversa::kEsperasPelaResposta; ++end) {
        ASSERT_EQ(StateOf(ContactId(1)), saEmAtendimento) << c.what << ": closed at wait " << end;
        alive();
        session_.Report({{ContactId(100 + end), "oi", 1}});
        if (c.arrives && end == TBotConversa::kEsperasPelaResposta) break;
        conversa->IntervaloEsgotado();
      }
      EXPECT_EQ(asked.size(), 1u + TBotConversa::kEsperasPelaResposta) << c.what << ": not asked at each wait";
      if (c.arrives) {
        ASSERT_EQ(StateOf(ContactId(1)), saEmAtendimento) << c.what;
        reported(asked[0]);
      }
      EXPECT_EQ(StateOf(ContactId(1)), saFinalizada) << c.what << ": still open";
      EXPECT_EQ(std::count(seen_.begin(), seen_.end(), ContactId(1) + " saInativa oi"), 1) << c.what;
      EXPECT_EQ(ClosedWithoutThePage(logged), c.arrives ? 0 : 1) << c.what;
      SetLogAtendimentosDestino(nullptr);
      continue;
    }
    // Each interval the page reports another contact's chat, as a page that
    // is there does, slowly.
    for (int end = 1; end <= kSlow; ++end) {
      session_.Report({{ContactId(100 + end), "oi", 1}});
      conversa->IntervaloEsgotado();
      ASSERT_EQ(StateOf(ContactId(1)), saEmAtendimento) << c.what << ": closed at end " << end
                                                        << " though the page kept reporting";
    }
    EXPECT_EQ(ClosedWithoutThePage(logged), 0) << c.what;
    if (c.arrives) {
      onItsWay = 0;
      manager_->RespostaConfirmada(ContactId(1));
      conversa->IntervaloEsgotado();  // a full interval: the page is asked
      ASSERT_FALSE(asked.empty()) << c.what;
      reported(asked.back());
      conversa->IntervaloEsgotado();  // the wait for a late report
    } else {
      // The page falls silent: the bound counts from here (an answer never
      // confirmed still has its interval's end and the wait for a late
      // report to go).
      for (int end = 1; end <= TBotConversa::kEsperasPelaResposta + 1; ++end) {
        conversa->IntervaloEsgotado();
        ASSERT_EQ(StateOf(ContactId(1)), saEmAtendimento) << c.what << ": closed at silent end " << end;
      }
      conversa->IntervaloEsgotado();
    }
    EXPECT_EQ(StateOf(ContactId(1)), saFinalizada) << c.what << ": still open";
    EXPECT_EQ(std::count(seen_.begin(), seen_.end(), ContactId(1) + " saInativa oi"), 1) << c.what;
    EXPECT_EQ(ClosedWithoutThePage(logged), c.arrives ? 0 : 1) << c.what;
    SetLogAtendimentosDestino(nullptr);
  }
}

// A page back after a loss starts every open conversation's interval again:
// a contact whose interval was nearly over when the page went has a whole
// interval for the option the new page reports.
TEST_F(BotManagerTest, APageBackStartsEveryOpenConversationsIntervalAgain) {
  manager_->FEsperaRelato = 60000;
  session_.Report({{ContactId(1), "oi", 1}});
  TBotConversa* conversa = manager_->BuscarConversa(ContactId(1));
  ASSERT_NE(conversa, nullptr);
  conversa->IntervaloEsgotado();  // the interval is over; the wait for a late report runs
  ASSERT_TRUE(conversa->InatividadeVencida());
  manager_->PaginaDeVolta();
  EXPECT_FALSE(conversa->InatividadeVencida());
  EXPECT_TRUE(conversa->TimerAtivo());
  conversa->IntervaloEsgotado();  // a whole interval since the page came back
  EXPECT_NE(StateOf(ContactId(1)), saInativa) << "closed at the end of the interval the page was away in";
}

// A waiting contact that cannot be served when a place frees (its send
// raises, as for an id that is no phone number): the expiry's timer lets
// nothing out, the contact is logged and closed, and its place goes to the
// next one waiting.
TEST_F(BotManagerTest, AWaitingContactThatCannotBeServedIsLoggedAndTheNextOneIsServed) {
  std::vector<std::string> log;
  SetLogAtendimentosDestino([&](const std::string& linha) { log.push_back(linha); });
  manager_->FSimultaneos = 1;
  manager_->FTempoInatividade = 5;
  onInteracao_ = [&](TBotConversa* c) {
    if (c->Situacao() == saNova && c->FID == ContactId(2)) throw Exception("Número inválido");
  };
  session_.Report({{ContactId(1), "oi"}, {ContactId(2), "oi"}, {ContactId(3), "oi"}});
  const bool emptied = PumpUntil([&] { return manager_->Count() == 0; });
  SetLogAtendimentosDestino(nullptr);
  ASSERT_TRUE(emptied);
  EXPECT_EQ(seen_, (std::vector<std::string>{ContactId(1) + " saNova oi", ContactId(2) + " saEmEspera oi",
                                             ContactId(3) + " saEmEspera oi", ContactId(1) + " saInativa oi",
                                             ContactId(2) + " saNova oi", ContactId(2) + " saFinalizada oi",
                                             ContactId(3) + " saNova oi", ContactId(3) + " saInativa oi"}));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(" - Contato " + ContactId(2) + " ignorado: Número inválido"), std::string::npos)
      << log[0];
}

TEST_F(BotManagerTest, DestroyingTheManagerWithRetiredConversationsPendingLeaksNothing) {
  Fill(3);
  manager_->BuscarConversa(ContactId(2))->TimerSleepExecute(nullptr);
  manager_.reset();  // the deferred free never runs; the manager frees it
  SleepNoFreeze(5);
}

// 100 contacts write at once: 20 are served, 80 wait and are served in
// arrival order as places free up; every contact is greeted exactly once, and
// repeated reports of the same messages change nothing.
TEST_F(BotManagerTest, LoadOfAHundredContactsIsServedTwentyAtATimeInArrivalOrder) {
  std::vector<std::string> greeted;
  std::map<std::string, int> closed;
  onInteracao_ = [&](TBotConversa* c) {
    if (c->Situacao() == saNova) {
      greeted.push_back(c->FID);
      c->SetSituacao(saEmAtendimento);  // the dialogue sends its menu
    } else if (c->Situacao() == saInativa) {
      ++closed[c->FID];
    }
  };
  Fill(100);
  int served = 0, waiting = 0;
  for (int i = 0; i < manager_->Count(); ++i)
    (manager_->Conversas(i)->Situacao() == saEmEspera ? waiting : served) += 1;
  EXPECT_EQ(served, 20);
  EXPECT_EQ(waiting, 80);
  ASSERT_EQ(greeted.size(), 20u);

  // The same report again, for served and waiting contacts: nothing new.
  const std::size_t before = seen_.size();
  Fill(100);
  EXPECT_EQ(seen_.size(), before);

  for (int i = 0; i < manager_->Count(); ++i) manager_->Conversas(i)->SetTempoInatividade(2);
  manager_->FTempoInatividade = 2;
  for (int i = 0; i < manager_->Count(); ++i) manager_->Conversas(i)->ReiniciarTimer();
  ASSERT_TRUE(PumpUntil([&] { return manager_->Count() == 0; }, 20000));
  std::vector<std::string> arrival;
  for (int i = 1; i <= 100; ++i) arrival.push_back(ContactId(i));
  EXPECT_EQ(greeted, arrival);
  EXPECT_EQ(closed.size(), 100u);
  EXPECT_TRUE(std::all_of(closed.begin(), closed.end(), [](const auto& kv) { return kv.second == 1; }));
}

}  // namespace
}  // namespace tmx::test
