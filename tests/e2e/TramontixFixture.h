// The whole program under test: the real tramontix executable under the
// offscreen platform, the real browser (the engine library's Qt WebEngine
// back end), the fixture page and script, and a MariaDB of the tests. Every
// wait is bounded. Shared by the end-to-end tests and the soak test.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <ctime>

#include "tests/app/AppDatabase.h"
#include "tests/support/FakeWhatsAppServer.h"
#include "tests/support/ProcessTree.h"
#include "tests/support/TestEnv.h"

namespace tmx::test {

namespace fs = std::filesystem;

// Sends `signal` to a running program only. A process that has already
// ended has no id (0), and kill(0) would signal the whole process group: the
// test runner and every test beside it.
inline void SignalProgram(const QProcess& process, int signal) {
  const qint64 pid = process.processId();
  if (pid > 0) ::kill(static_cast<pid_t>(pid), signal);
}

// Asks a program to end as the desktop does at log-out (SIGTERM).
inline void AskToEnd(const QProcess& process) {
  SignalProgram(process, SIGTERM);
}

inline QCoreApplication& App() {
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
inline bool WaitFor(const std::function<bool()>& done, int seconds) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > seconds * kSlowMachineFactor * 1000LL) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  return true;
}

inline std::string CommandLine(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (char& c : text)
    if (c == '\0') c = ' ';
  return text;
}

// Every process under a process: its children, theirs, and so on.
inline std::vector<int> DescendantPids(int parent) {
  std::vector<int> found;
  for (int child : ChildPids(parent)) {
    found.push_back(child);
    for (int below : DescendantPids(child)) found.push_back(below);
  }
  return found;
}

// Whether a process still runs (a zombie has ended: only its wait is left).
inline bool IsRunning(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// Processes held (SIGSTOP) for as long as this lives, then let go on.
class StoppedProcesses {
 public:
  explicit StoppedProcesses(std::vector<int> pids) : pids_(std::move(pids)) {
    for (int pid : pids_) ::kill(pid, SIGSTOP);
  }
  ~StoppedProcesses() { Resume(); }
  // Lets them go on (once).
  void Resume() {
    for (int pid : pids_) ::kill(pid, SIGCONT);
    pids_.clear();
  }
  StoppedProcesses(const StoppedProcesses&) = delete;
  StoppedProcesses& operator=(const StoppedProcesses&) = delete;
  bool Empty() const { return pids_.empty(); }

 private:
  std::vector<int> pids_;
};

// The renderer processes of the program: the processes its engine's zygotes
// forked (they keep the zygote's command line). The zygotes are the program's
// children (Qt WebEngine) or its child browser's (the Chromium back end).
inline std::vector<int> RendererPids(int program) {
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

// The program's folder for one test: every file beside the built executable
// (the program, the engine library, the browser's resources) hard-linked
// into `folder`, or copied where a link cannot be made, links and folders
// linked as they are. The program keeps its settings ("ERP.INI",
// "ConfRAzaver.ini", "js.abr") and its lock beside its executable, so each
// test running its own copy may run beside the others. Answers what it made.
inline std::vector<fs::path> MirrorProgramFolder(const fs::path& built, const fs::path& folder) {
  static const std::set<std::string> kSettings = {"ERP.INI", "ConfRAzaver.ini", "js.abr", "tramontix.lock",
                                                   "RegistrosPendentes.txt"};
  fs::create_directories(folder);
  std::vector<fs::path> made;
  for (const fs::directory_entry& entry : fs::directory_iterator(built)) {
    const fs::path name = entry.path().filename();
    if (kSettings.count(name.string()) != 0) continue;
    const fs::path target = folder / name;
    if (entry.is_symlink()) {
      fs::copy_symlink(entry.path(), target);
    } else if (entry.is_directory()) {
      fs::create_directory_symlink(entry.path(), target);
    } else {
      std::error_code error;
      fs::create_hard_link(entry.path(), target, error);
      if (error) fs::copy_file(entry.path(), target);
    }
    made.push_back(target);
  }
  return made;
}

// The browser back end the program runs, by its children: "chromium" (the
// Debian browser as a child process), "qt" (Qt WebEngine's helper), or "".
inline std::string RunningBackend(int program) {
  for (int child : ChildPids(program)) {
    const std::string line = CommandLine(child);
    if (line.find("QtWebEngineProcess") != std::string::npos) return "qt";
    if (line.find("chromium") != std::string::npos) return "chromium";
  }
  return {};
}

class TramontixFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(OpenServer(server_));
    database_ = std::make_unique<ChatbotDatabase>(server_);
    database_->CreateSchema();
    database_->Fill(
        {"Pizzaria Bella", {{1, "Cardápio", "Pizzas e massas."}, {2, "Horário", "Abrimos às 18h"}}});
    ASSERT_TRUE(web_.Start());

    work_ = fs::temp_directory_path() / ("tramontix_e2e_" + std::to_string(::getpid()));
    fs::remove_all(work_);
    bin_ = work_ / "bin";
    mirrored_ = MirrorProgramFolder(fs::path(TMX_TRAMONTIX).parent_path(), bin_);
    PlaceProgram(TMX_TRAMONTIX_TESTED);
    attachment_ = work_ / "cardapio.png";
    std::ofstream(attachment_, std::ios::binary) << "\x89PNG\r\n\x1a\n fixture picture";
    WriteSettings();
  }

  // The MariaDB the program is given: the tests' shared server.
  virtual bool OpenServer(ServerAddress& server) { return RequireMySql(server); }

  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(10000);
    }
    for (int pid : UnrelatedProcesses()) ::kill(pid, SIGKILL);
    // The console log and the settings stay for a failure; the program's copy goes.
    std::error_code error;
    for (const fs::path& made : mirrored_) fs::remove(made, error);
    if (!HasFailure()) fs::remove_all(work_, error);
  }

  // The executable the test runs from its folder, under the program's name:
  // the tests' copy of the program (which fetches the script from the
  // fixture server over plain HTTP on loopback) unless the test places
  // another, such as the program that ships (TMX_TRAMONTIX).
  void PlaceProgram(const fs::path& built) {
    const fs::path program = bin_ / fs::path(TMX_TRAMONTIX).filename();
    fs::remove(program);
    std::error_code error;
    fs::create_hard_link(built, program, error);
    if (error) fs::copy_file(built, program);
  }

  // "ERP.INI" beside the test's copy of the executable, for the test's
  // database as `user`.
  void WriteErpIni(const std::string& user, const std::string& password) {
    std::ofstream erp(bin_ / "ERP.INI", std::ios::trunc);
    erp << "[TRAMONTIX]\nHOST=" << server_.host << "\nPORT=" << server_.port
        << "\nDATABASE=" << database_->cfg.DATABASE << "\nUSER=" << user << "\nPASSWORD=" << password
        << "\nARQUIVO=" << attachment_.string() << "\n";
  }

  // "ERP.INI", "ConfRAzaver.ini" and "js.abr" beside the test's copy of the
  // executable; the browser's cache and profile in the test's own folder.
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
    // leaks of third-party code are suppressed by the tests' file. As in
    // scripts/test, the leak checker does not track dynamic thread storage:
    // unloaded libraries leave it stale and its thread walk then crashes.
    // It reads unaligned words too: a data module the program leaves to a
    // database thread still out at its end holds its rows' text through the
    // packed rows' unaligned pointers.
    env.insert("ASAN_OPTIONS", "detect_leaks=1:new_delete_type_mismatch=0:intercept_tls_get_addr=0");
    env.insert("LSAN_OPTIONS", QString::fromStdString("suppressions=" + std::string(TMX_SOURCE_DIR) +
                                                      "/tests/lsan.supp:print_suppressions=0:use_unaligned=1"));
    for (const auto& [name, value] : extra) env.insert(name, value);
    return env;
  }

  // Starts the program in `folder` (the test's copy of it); its standard
  // error (where every line of "Log atendimentos" also goes) is shown and
  // kept in `errors`.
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
    process.start(QString::fromStdString((folder / fs::path(TMX_TRAMONTIX).filename()).string()), {});
  }

  void StartProgram(const std::vector<std::pair<QString, QString>>& extra = {}) {
    Launch(program_, ProgramEnvironment(extra), bin_, errors_);
    ASSERT_TRUE(program_.waitForStarted(10000));
  }

  // Asks the tests' copy of the program to start two processes that are
  // none of its browser's (tests/support/UnrelatedProcesses.cpp): an extra
  // variable of StartProgram's.
  std::pair<QString, QString> UnrelatedProcessesAsked() const {
    return {"TRAMONTIX_TEST_ALHEIOS", QString::fromStdString((work_ / "alheios").string())};
  }
  // Their numbers, once the program has started them; none when not asked.
  std::vector<int> UnrelatedProcesses() const {
    std::vector<int> pids;
    std::ifstream in(work_ / "alheios");
    for (int pid = 0; in >> pid;)
      if (pid > 0) pids.push_back(pid);
    return pids;
  }
  // The processes under the program but those: its browser's.
  std::vector<int> BrowserPids() const {
    std::vector<int> browser = DescendantPids(static_cast<int>(program_.processId()));
    for (int pid : UnrelatedProcesses()) std::erase(browser, pid);
    return browser;
  }

  // The lines of "Log atendimentos" the program wrote so far that hold `text`.
  int LogLinesWith(const std::string& text) const { return static_cast<int>(LogStamps(text).size()); }

  // The lines of the WhatsApp component's console log so far that hold `text`.
  int ConsoleLogLinesWith(const std::string& text) const {
    int found = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work_ / "log", error)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) ++found;
    }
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
    // The run of a back end runs that one, not the default.
    const std::string asked = EnvOr("TRAMONTIX_BROWSER");
    if (!asked.empty()) {
      ASSERT_EQ(RunningBackend(static_cast<int>(program_.processId())), asked);
    }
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

  // The lines of the WhatsApp component's console log that say the page took a send.
  int Confirmations() const { return ConsoleLogLinesWith(R"({"name":"sendConfirmed")"); }

  // The page's renderer ends: what the page asks from now on went with it.
  void LoseTheRenderer() {
    web_.LoseThePage();
    for (int pid : RendererPids(static_cast<int>(program_.processId()))) ::kill(pid, SIGKILL);
  }

  // A contact greets and has the whole menu (text and picture), taken, read,
  // and the program knows that the page took it.
  void ExpectConfirmedMenu(const std::string& phone, const std::string& name) {
    const int confirmed = Confirmations();
    ExpectMenu(phone, name);
    ASSERT_TRUE(WaitFor([&] { return ImagesTo(phone) >= 1 && Confirmations() >= confirmed + 2; }, 60)) << name;
    ASSERT_TRUE(WaitFor([&] { return web_.Unread(phone) == 0; }, 30)) << name;
  }

  // The answers of option 1 the contact got.
  int AnswersTo(const std::string& phone) const {
    const std::vector<std::string> texts = TextsTo(phone);
    return static_cast<int>(std::count_if(texts.begin(), texts.end(), [](const std::string& text) {
      return text.find("Pizzas e massas.") != std::string::npos;
    }));
  }

  // A few more monitor rounds answer nobody twice: each phone has one menu.
  void ExpectOneMenuEach(const std::vector<std::string>& phones) {
    const int polls = web_.UnreadPolls();
    WaitFor([&] { return web_.UnreadPolls() >= polls + 2; }, 30);
    for (const std::string& phone : phones) EXPECT_EQ(MenusTo(phone), 1) << phone;
  }

  // The close said each of its steps once, with its bound, in "Log
  // atendimentos": the WhatsApp browser's close, the rows still waiting for
  // the database, the browser engine's end; and each came back within the
  // bound it announced, as the log's own timestamps measure it from the
  // step's start to its end (whole seconds: a step within a bound of N s
  // spans at most N of them), whatever the program judged. None was taken
  // for a stall.
  void ExpectEachStepOfTheCloseLogged() const {
    for (const char* etapa : {"Aguardando o navegador do WhatsApp fechar (até 10 s)",
                              "Aguardando o banco de dados gravar os registros pendentes (até 3 s)",
                              "Aguardando o navegador encerrar (até 8 s)"}) {
      SCOPED_TRACE(etapa);
      const std::vector<long long> inicio = LogStamps(std::string("Finalizando: ") + etapa);
      const std::vector<long long> fim = CloseStepEnds(etapa);
      ASSERT_EQ(inicio.size(), 1u) << errors_;
      ASSERT_EQ(fim.size(), 1u) << errors_;
      static const std::regex limite(R"(\(até (\d+) s\)$)");
      std::smatch m;
      const std::string texto = etapa;
      ASSERT_TRUE(std::regex_search(texto, m, limite));
      EXPECT_LE(fim[0] - inicio[0], std::stoll(m[1])) << "the step took longer than it announced\n" << errors_;
    }
    EXPECT_EQ(LogLinesWith("Finalizando: etapa tomada por parada"), 0) << errors_;
    ExpectTheBrowserEndedOnlyNearItsStepsBound();
  }

  // The stamps, in seconds, of the lines of "Log atendimentos" the program
  // wrote so far for which `holds` is true.
  std::vector<long long> LogStamps(const std::function<bool(const std::string&)>& holds) const {
    static const std::regex stamped(R"(^tramontix: (\d\d)/(\d\d)/(\d{4}) (\d\d):(\d\d):(\d\d) - .*)");
    std::vector<long long> stamps;
    std::istringstream lines(errors_);
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (!std::regex_match(line, m, stamped) || !holds(line)) continue;
      std::tm when{};
      when.tm_mday = std::stoi(m[1]);
      when.tm_mon = std::stoi(m[2]) - 1;
      when.tm_year = std::stoi(m[3]) - 1900;
      when.tm_hour = std::stoi(m[4]);
      when.tm_min = std::stoi(m[5]);
      when.tm_sec = std::stoi(m[6]);
      when.tm_isdst = -1;
      stamps.push_back(static_cast<long long>(std::mktime(&when)));
    }
    return stamps;
  }
  std::vector<long long> LogStamps(const std::string& text) const {
    return LogStamps([&text](const std::string& line) { return line.find(text) != std::string::npos; });
  }

  // The stamps of the lines that end the close's step `step`: its one
  // outcome, "etapa concluída em ... (step)", or, for the rows' step whose
  // database did not answer, "o banco de dados não respondeu em ... (step)".
  // Other lines name the step too.
  std::vector<long long> CloseStepEnds(const std::string& step) const {
    return LogStamps([&step](const std::string& line) {
      return (line.find("Finalizando: etapa concluída em ") != std::string::npos ||
              line.find("Finalizando: o banco de dados não respondeu em ") != std::string::npos) &&
             line.find(" (" + step) != std::string::npos;
    });
  }

  // None of `pids` runs (within a bounded wait: a process ended takes its
  // moment to go).
  static void ExpectNoneRunsOf(const std::vector<int>& pids) {
    const auto left = [&pids] {
      std::vector<int> running;
      for (int pid : pids)
        if (IsRunning(pid)) running.push_back(pid);
      return running;
    };
    EXPECT_TRUE(WaitFor([&] { return left().empty(); }, 10))
        << ::testing::PrintToString(left()) << " of " << ::testing::PrintToString(pids) << " still run";
  }

  // How many processes of the browser the log says were ended, in all of
  // its lines ("9 processos do navegador encerrados ...").
  int ProcessesLoggedEnded() const {
    static const std::regex ended(R"((\d+) processos? do navegador encerrados?)");
    int logged = 0;
    std::istringstream lines(errors_);
    for (std::string line; std::getline(lines, line);)
      if (std::smatch m; std::regex_search(line, m, ended)) logged += std::stoi(m[1]);
    return logged;
  }

  // The close's watch ends the browser's processes for a step only once no
  // more than the time kept for the step's return (2 s) is left of its bound,
  // however long the step held the GUI thread before: its line says when in
  // the step that came.
  void ExpectTheBrowserEndedOnlyNearItsStepsBound() const {
    static const std::regex encerrados(
        R"(\(até (\d+) s\)\); \d+ processos? do navegador encerrados? aos (\d+),(\d) s da etapa)");
    std::istringstream lines(errors_);
    for (std::string line; std::getline(lines, line);) {
      if (std::smatch m; std::regex_search(line, m, encerrados)) {
        EXPECT_GE(std::stoi(m[2]) * 10 + std::stoi(m[3]), (std::stoi(m[1]) - 2) * 10) << line;
      }
    }
  }

  // Asks the program to end as the desktop does; whether it ended within
  // `seconds` (stretched for a slow machine).
  bool EndsWithin(int seconds) {
    AskToEnd(program_);
    return WaitFor([&] { return program_.state() == QProcess::NotRunning; }, seconds);
  }

  void ShutDown() {
    EXPECT_TRUE(EndsWithin(90)) << "the program did not end";
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
  }

  ServerAddress server_;
  std::unique_ptr<ChatbotDatabase> database_;
  FakeWhatsAppServer web_{FixturesDir() + "/whatsapp"};
  fs::path bin_, work_, attachment_;
  std::vector<fs::path> mirrored_;  // the program's copy in bin_
  QProcess program_;
  std::string errors_;
};

}  // namespace tmx::test
