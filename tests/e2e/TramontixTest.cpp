// The whole road of a message, from the program's start to a `registros` row
// and the answer the fake web client recorded: the real tramontix
// executable under the offscreen platform, the real browser (the engine
// library's Qt WebEngine back end), the fixture page and script, and the
// private MariaDB of the tests. Every wait is bounded.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "tests/app/AppDatabase.h"
#include "tests/support/FakeWhatsAppServer.h"
#include "tests/support/TestEnv.h"

namespace tmx::test {
namespace {

namespace fs = std::filesystem;

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "e2e_tests";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
  return *QCoreApplication::instance();
}

// The bounds below are what the program needs on an idle machine; a loaded
// 2-core machine runs the browser, the server and the program's random send
// delays several times slower. A passing run never waits for the bound, so
// each is stretched by this factor rather than tuned to the tightest case.
constexpr long long kSlowMachineFactor = 3;

// Runs the test's event loop (the fixture server lives in it) until `done`
// holds or `seconds` (stretched for a slow machine) have passed.
bool WaitFor(const std::function<bool()>& done, int seconds) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > seconds * kSlowMachineFactor * 1000LL) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  return true;
}

std::string CommandLine(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (char& c : text)
    if (c == '\0') c = ' ';
  return text;
}

// The direct children of a process.
std::vector<int> ChildPids(int parent) {
  std::vector<int> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) children.push_back(std::stoi(name));
  }
  return children;
}

// The renderer processes of the program: the processes its engine's zygotes
// forked (they keep the zygote's command line). The zygotes are the program's
// children (Qt WebEngine) or its child browser's (the Chromium back end).
std::vector<int> RendererPids(int program) {
  std::vector<int> found;
  for (int child : ChildPids(program)) {
    if (CommandLine(child).find("--type=zygote") == std::string::npos) {
      for (int renderer : RendererPids(child)) found.push_back(renderer);
      continue;
    }
    for (int renderer : ChildPids(child)) found.push_back(renderer);
  }
  return found;
}

class TramontixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(RequireMySql(server_));
    database_ = std::make_unique<ChatbotDatabase>(server_);
    database_->CreateSchema();
    database_->Fill(
        {"Pizzaria Bella", {{1, "Cardápio", "Pizzas e massas."}, {2, "Horário", "Abrimos às 18h"}}});
    ASSERT_TRUE(web_.Start());

    bin_ = fs::path(TMX_TRAMONTIX).parent_path();
    work_ = fs::temp_directory_path() / ("tramontix_e2e_" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_);
    attachment_ = work_ / "cardapio.png";
    std::ofstream(attachment_, std::ios::binary) << "\x89PNG\r\n\x1a\n fixture picture";
    WriteSettings();
  }

  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(10000);
    }
    if (!HasFailure()) fs::remove_all(work_);  // the console log stays for a failure
  }

  // "ERP.INI" beside the executable, for the test's database as `user`.
  void WriteErpIni(const std::string& user, const std::string& password) {
    std::ofstream erp(bin_ / "ERP.INI", std::ios::trunc);
    erp << "[TRAMONTIX]\nHOST=" << server_.host << "\nPORT=" << server_.port
        << "\nDATABASE=" << database_->cfg.DATABASE << "\nUSER=" << user << "\nPASSWORD=" << password
        << "\nARQUIVO=" << attachment_.string() << "\n";
  }

  // "ERP.INI", "ConfRAzaver.ini" and "js.abr" beside the executable; the
  // browser's cache and profile in the test's own folder.
  void WriteSettings() {
    WriteErpIni(server_.user, server_.password);
    std::ofstream conf(bin_ / "ConfRAzaver.ini", std::ios::trunc);
    conf << "[Path Defines]\nCache=" << (work_ / "cache").string()
         << "\nData User=" << (work_ / "profile").string()
         << "\nLog Console=" << (work_ / "log" / "x").string() << "\nLog Console Active=1\n";
    fs::copy_file(FixturesDir() + "/whatsapp/js.abr", bin_ / "js.abr", fs::copy_options::overwrite_existing);
  }

  // The program's environment: the fixture page and script, the service
  // started at once, and `extra` (name, value) on top.
  QProcessEnvironment ProgramEnvironment(const std::vector<std::pair<QString, QString>>& extra = {}) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TRAMONTIX_AUTOSTART", "1");
    env.insert("TRAMONTIX_WEB_URL", QString::fromStdString(web_.BaseUrl()));
    env.insert("TRAMONTIX_JS_URL", QString::fromStdString(web_.BaseUrl() + "js.abr"));
    // Qt WebEngine frees some of its own objects with a mismatched size; that
    // one check is off in the program (as in the engine's own tests), and
    // leaks of third-party code are suppressed by the tests' file.
    env.insert("ASAN_OPTIONS", "detect_leaks=1:new_delete_type_mismatch=0");
    env.insert("LSAN_OPTIONS", QString::fromStdString("suppressions=" + std::string(TMX_SOURCE_DIR) +
                                                      "/tests/lsan.supp:print_suppressions=0"));
    for (const auto& [name, value] : extra) env.insert(name, value);
    return env;
  }

  // Starts a copy of the program; its standard error (where every line of
  // "Log atendimentos" also goes) is shown and kept in `errors`.
  static void Launch(QProcess& process, const QProcessEnvironment& env, const fs::path& folder,
                     std::string& errors) {
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    QObject::connect(&process, &QProcess::readyReadStandardError, &process, [&process, &errors] {
      const QByteArray chunk = process.readAllStandardError();
      std::fwrite(chunk.constData(), 1, static_cast<std::size_t>(chunk.size()), stderr);
      errors.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
    });
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.start(TMX_TRAMONTIX, {});
  }

  void StartProgram(const std::vector<std::pair<QString, QString>>& extra = {}) {
    Launch(program_, ProgramEnvironment(extra), bin_, errors_);
    ASSERT_TRUE(program_.waitForStarted(10000));
  }

  // The lines of "Log atendimentos" the program wrote so far that hold `text`.
  int LogLinesWith(const std::string& text) const {
    static const std::regex stamped(R"(^tramontix: \d\d/\d\d/\d{4} \d\d:\d\d:\d\d - .*)");
    std::istringstream lines(errors_);
    int found = 0;
    for (std::string line; std::getline(lines, line);)
      if (std::regex_match(line, stamped) && line.find(text) != std::string::npos) ++found;
    return found;
  }

  // From start to the monitored session: the page shows the QR code, the
  // phone links, the script is injected and its monitor polls.
  void StartLinkedSession(const std::vector<std::pair<QString, QString>>& extra = {}) {
    StartProgram(extra);
    ASSERT_TRUE(
        WaitFor([&] { return web_.StatePolls() > 0 || program_.state() == QProcess::NotRunning; }, 120))
        << "the page never loaded";
    ASSERT_EQ(program_.state(), QProcess::Running);
    web_.Link();
    ASSERT_TRUE(WaitFor([&] { return web_.UnreadPolls() > 0; }, 90)) << "the monitor never started";
  }

  std::vector<std::string> TextsTo(const std::string& phone) const {
    std::vector<std::string> texts;
    for (const SentMessage& m : web_.SentTo(phone))
      if (m.kind == "text") texts.push_back(m.body);
    return texts;
  }
  int ImagesTo(const std::string& phone) const {
    int images = 0;
    for (const SentMessage& m : web_.SentTo(phone)) images += m.kind == "image" ? 1 : 0;
    return images;
  }
  int MenusTo(const std::string& phone) const {
    int menus = 0;
    for (const std::string& text : TextsTo(phone))
      if (text.find("Bem vindo") != std::string::npos) ++menus;
    return menus;
  }
  int Registros(const std::string& phone) {
    return static_cast<int>(database_
                                ->Rows("SELECT codigo FROM " + database_->Table("registros") +
                                       " WHERE telefone LIKE '%" + phone.substr(2) + "%'")
                                .size());
  }

  // A contact writes and waits for `count` menus in all.
  void ExpectMenu(const std::string& phone, const std::string& name, int count = 1) {
    web_.Write(phone, name, "oi");
    EXPECT_TRUE(WaitFor([&] { return MenusTo(phone) >= count; }, 60)) << phone << " got no menu";
  }

  // A few more monitor rounds answer nobody twice: each phone has one menu.
  void ExpectOneMenuEach(const std::vector<std::string>& phones) {
    const int polls = web_.UnreadPolls();
    WaitFor([&] { return web_.UnreadPolls() >= polls + 2; }, 30);
    for (const std::string& phone : phones) EXPECT_EQ(MenusTo(phone), 1) << phone;
  }

  void ShutDown() {
    ::kill(static_cast<pid_t>(program_.processId()), SIGTERM);
    EXPECT_TRUE(WaitFor([&] { return program_.state() == QProcess::NotRunning; }, 90))
        << "the program did not end";
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
  }

  ServerAddress server_;
  std::unique_ptr<ChatbotDatabase> database_;
  FakeWhatsAppServer web_{FixturesDir() + "/whatsapp"};
  fs::path bin_, work_, attachment_;
  QProcess program_;
  std::string errors_;
};

TEST_F(TramontixTest, MenuAnswerAttachmentAndTenContactsAtOnce) {
  StartLinkedSession();

  const std::string ana = "5511911110001";
  ExpectMenu(ana, "Ana");
  EXPECT_NE(TextsTo(ana).front().find("Pizzaria Bella"), std::string::npos);
  EXPECT_TRUE(WaitFor([&] { return Registros(ana) >= 1; }, 30)) << "no registros row for the menu";

  // Every reply carries the configured attachment after its text.
  ASSERT_TRUE(WaitFor([&] { return ImagesTo(ana) >= 1; }, 60)) << "no attachment with the menu";
  // The contact has the whole menu, read (the chat is marked seen), and picks option 1.
  ASSERT_TRUE(WaitFor([&] { return web_.Unread(ana) == 0; }, 30));
  web_.Write(ana, "Ana", "1");
  ASSERT_TRUE(WaitFor([&] { return TextsTo(ana).size() >= 2; }, 60))
      << "no answer; sent: " << web_.SentTo(ana).size() << ", unread: " << web_.Unread(ana);
  EXPECT_NE(TextsTo(ana)[1].find("Pizzas e massas."), std::string::npos);
  ASSERT_TRUE(WaitFor([&] { return ImagesTo(ana) >= 2; }, 60)) << "no attachment with the answer";
  for (const SentMessage& m : web_.SentTo(ana))
    if (m.kind == "image") EXPECT_EQ(m.fileName, "cardapio.png");
  EXPECT_TRUE(WaitFor([&] { return Registros(ana) >= 2; }, 30)) << "no registros row for the answer";

  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i) {
    ten.push_back("55119222200" + std::to_string(10 + i));
    web_.Write(ten.back(), "Contato " + std::to_string(i), "oi");
  }
  for (const std::string& phone : ten) {
    EXPECT_TRUE(WaitFor([&] { return MenusTo(phone) >= 1; }, 90)) << phone;
    EXPECT_TRUE(WaitFor([&] { return Registros(phone) >= 1; }, 30)) << phone;
  }
  // Nobody is answered twice: a few more monitor rounds change nothing.
  ten.push_back(ana);
  ExpectOneMenuEach(ten);
  ShutDown();
}

TEST_F(TramontixTest, AnswersAgainAfterThePageReloadsAndAfterItsRendererIsKilled) {
  StartLinkedSession();
  const std::string before = "5511933330001";
  ExpectMenu(before, "Antes");

  // The web client reloads itself mid-service; a contact writes meanwhile.
  const int loads = web_.PageLoads();
  web_.ReloadPage();
  const std::string during = "5511933330002";
  web_.Write(during, "Durante", "oi");
  ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() > loads; }, 60)) << "the page did not reload";
  EXPECT_TRUE(WaitFor([&] { return MenusTo(during) >= 1; }, 60)) << "deaf after the reload";
  const std::string after = "5511933330003";
  ExpectMenu(after, "Depois");

  // The renderer process is killed.
  const std::vector<int> renderers = RendererPids(static_cast<int>(program_.processId()));
  ASSERT_FALSE(renderers.empty()) << "no renderer process found";
  const int loadsBeforeKill = web_.PageLoads();
  for (int pid : renderers) ::kill(pid, SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() > loadsBeforeKill; }, 60)) << "the page was not reloaded";
  const std::string afterKill = "5511933330004";
  ExpectMenu(afterKill, "Depois do fim");

  ExpectOneMenuEach({before, during, after, afterKill});
  // The operator finds both recoveries in "Log atendimentos".
  EXPECT_GE(LogLinesWith("Página do WhatsApp recarregada"), 2) << errors_;
  EXPECT_EQ(LogLinesWith("O processo da página do WhatsApp terminou"), 1) << errors_;
  ShutDown();
}

// The phone unlinks: the web client reports the session dropped. The program
// closes that session's browser without ending, opens a new session by
// itself (the page with its QR code again), and once the phone links again a
// contact who wrote meanwhile is answered, once.
TEST_F(TramontixTest, OpensTheSessionAgainAfterItDropsAndAnswersWhoWroteMeanwhile) {
  StartLinkedSession();
  const std::string before = "5511944440001";
  ExpectMenu(before, "Antes");

  const int loads = web_.PageLoads();
  web_.Unlink();
  const std::string during = "5511944440002";
  web_.Write(during, "Durante", "oi");
  // The page drops its store and reloads (one load); the program sees the
  // session dropped, closes its browser and opens a new one (another load).
  EXPECT_TRUE(WaitFor([&] { return web_.PageLoads() >= loads + 2 || program_.state() == QProcess::NotRunning; },
                      120))
      << "the session was not opened again";
  // Long enough for a closed browser's remains to be used (the fault ended
  // the program a few seconds after the drop).
  const int polls = web_.StatePolls();
  WaitFor([&] { return program_.state() == QProcess::NotRunning; }, 8);
  ASSERT_EQ(program_.state(), QProcess::Running) << "the program ended after the session dropped";
  EXPECT_GT(web_.StatePolls(), polls) << "no page polls after the drop";
  EXPECT_EQ(MenusTo(during), 0) << "answered while the session was down";

  web_.Link();
  EXPECT_TRUE(WaitFor([&] { return MenusTo(during) >= 1; }, 90)) << "deaf after linking again";
  const std::string after = "5511944440003";
  ExpectMenu(after, "Depois");

  ExpectOneMenuEach({before, during, after});
  // The operator finds the drop and the recovery in "Log atendimentos", once each.
  EXPECT_EQ(LogLinesWith("A sessão do WhatsApp caiu"), 1) << errors_;
  EXPECT_EQ(LogLinesWith("Sessão do WhatsApp reaberta"), 1) << errors_;
  ShutDown();
}

// No automation script beside the program and its address not answering: the
// start is refused and logged (once, never in a box) and tried again until the
// script can be fetched; the session then opens as usual.
TEST_F(TramontixTest, AStartWithoutAScriptIsLoggedAndTriedAgainUntilTheScriptComes) {
  fs::remove(bin_ / "js.abr");
  web_.SetScriptServed(false);
  StartProgram();
  const auto running = [&] { return program_.state() == QProcess::Running; };
  ASSERT_TRUE(WaitFor([&] { return web_.ScriptRequests() >= 4 || !running(); }, 90))
      << "not tried again; requests: " << web_.ScriptRequests();
  ASSERT_TRUE(running());
  EXPECT_EQ(LogLinesWith("Console ainda não obteve os comandos de INJECT JS"), 1) << errors_;
  EXPECT_EQ(LogLinesWith("Não foi possível receber a atualização do JS.ABR"), 1) << errors_;
  EXPECT_EQ(web_.StatePolls(), 0);

  web_.SetScriptServed(true);
  ASSERT_TRUE(WaitFor([&] { return web_.StatePolls() > 0 || !running(); }, 120)) << "the session never opened";
  web_.Link();
  ASSERT_TRUE(WaitFor([&] { return web_.UnreadPolls() > 0; }, 90)) << "the monitor never started";
  ExpectMenu("5511955550001", "Enfim");
  EXPECT_TRUE(fs::exists(bin_ / "js.abr"));  // the fetched script is kept
  EXPECT_EQ(LogLinesWith("Sessão do WhatsApp aberta"), 1) << errors_;
  EXPECT_EQ(LogLinesWith("Erro Desconhecido"), 0) << errors_;
  ShutDown();
}

// Twenty contacts fill every place and a contact whose id is no phone number
// (no "@", under 10 digits) waits. When a conversation expires, the program
// serves that contact, whose send is refused: the program goes on, the
// contact is skipped and logged, and the service goes on answering.
TEST_F(TramontixTest, AContactThatCannotBeServedWhenAPlaceFreesIsSkippedAndLogged) {
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession({{"TRAMONTIX_INACTIVITY_MS", "20000"}}));
  std::vector<std::string> twenty;
  for (int i = 0; i < 20; ++i) {
    twenty.push_back("55119444400" + std::to_string(10 + i));
    web_.Write(twenty.back(), "Cliente " + std::to_string(i), "oi");
  }
  const std::string shortId = "12345";
  web_.WriteFromBareId(shortId, "Curto", "oi");
  for (const std::string& phone : twenty)
    ASSERT_TRUE(WaitFor([&] { return MenusTo(phone) >= 1; }, 90)) << phone;

  // The conversations expire 20 s after their menus; the waiting contact is
  // taken up, refused, logged and skipped.
  ASSERT_TRUE(WaitFor(
      [&] {
        return LogLinesWith("Contato " + shortId + " ignorado: ") >= 1 ||
               program_.state() == QProcess::NotRunning;
      },
      120));
  ASSERT_EQ(program_.state(), QProcess::Running) << "the program ended";
  EXPECT_EQ(LogLinesWith("Contato " + shortId + " ignorado: Número inválido"), 1);
  EXPECT_TRUE(web_.SentTo(shortId).empty());

  // The service goes on.
  const std::string after = "5511944449999";
  ExpectMenu(after, "Depois");
  EXPECT_EQ(program_.state(), QProcess::Running);
  ShutDown();
}

// A second copy started in the same folder says that one is running and
// ends, before it touches the browser profile; the first goes on alone.
TEST_F(TramontixTest, ASecondCopyTellsTheOperatorAndEndsWithoutTouchingTheFirst) {
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession());
  const std::string first = "5511955550001";
  ExpectMenu(first, "Primeiro");

  QProcess second;
  std::string secondErrors;
  Launch(second, ProgramEnvironment(), bin_, secondErrors);
  ASSERT_TRUE(second.waitForStarted(10000));
  EXPECT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 60))
      << "the second copy kept running";
  if (second.state() != QProcess::NotRunning) {
    second.kill();
    second.waitForFinished(10000);
  }
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 1);
  EXPECT_NE(secondErrors.find("O Tramontix já está em execução nesta pasta"), std::string::npos)
      << secondErrors;

  // Only the first answers: once each, one row each.
  const std::string next = "5511955550002";
  ExpectMenu(next, "Seguinte");
  const int polls = web_.UnreadPolls();
  WaitFor([&] { return web_.UnreadPolls() >= polls + 2; }, 30);
  EXPECT_EQ(MenusTo(first), 1);
  EXPECT_EQ(MenusTo(next), 1);
  EXPECT_TRUE(WaitFor([&] { return Registros(next) >= 1; }, 30));
  EXPECT_EQ(Registros(next), 1);
  ShutDown();
}

// The program's database account may read but not add rows (a read-only
// server, a privilege taken): contacts are answered, their rows wait and are
// written once the server accepts them, the refusal logged once.
TEST_F(TramontixTest, RowsAServerRefusesToWriteWaitAndAreWrittenOnceItAccepts) {
  ReadOnlyAccount account(*database_, "tmx_e2e_ro_" + std::to_string(::getpid()), "leitura");
  WriteErpIni(account.user, account.password);

  ASSERT_NO_FATAL_FAILURE(StartLinkedSession());
  const std::string ana = "5511966660001";
  ExpectMenu(ana, "Ana");
  EXPECT_NE(TextsTo(ana).front().find("Pizzaria Bella"), std::string::npos);
  ASSERT_TRUE(WaitFor([&] { return LogLinesWith("Registros de atendimento aguardando") >= 1; }, 30));
  EXPECT_EQ(Registros(ana), 0);

  account.GrantInsertOnRegistros();
  EXPECT_TRUE(WaitFor([&] { return Registros(ana) >= 1; }, 60)) << "the waiting row was not written";
  EXPECT_EQ(Registros(ana), 1);
  EXPECT_EQ(LogLinesWith("Registros de atendimento aguardando"), 1);
  EXPECT_TRUE(WaitFor([&] { return LogLinesWith("Banco de dados gravando novamente") >= 1; }, 10));
  ShutDown();
}

// A database that refuses the program at start (a wrong password): the
// program opens all the same, and the failure is in "Log atendimentos" with
// date and time, once.
TEST_F(TramontixTest, ADatabaseFailureAtStartIsLoggedWithDateAndTime) {
  WriteErpIni(server_.user, "not-the-password");
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession());
  EXPECT_EQ(LogLinesWith("Instale o MYSQL SERVER ou configure corretamente. "), 1) << errors_;
  EXPECT_EQ(program_.state(), QProcess::Running);
  ShutDown();
}

}  // namespace
}  // namespace tmx::test
