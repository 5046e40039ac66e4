// The settings and report window of the whole program, used as the operator
// uses it: the real tramontix executable on an X server of the test's own
// (Xvfb), its windows found by their titles, clicked and typed into through
// the X server (xdotool), with the service online on the fixture page and the
// real MariaDB. Every wait is bounded.
#include <QDate>

#include "tests/e2e/TramontixFixture.h"
#include "tests/support/XServer.h"

namespace tmx::test {
namespace {

class ConfiguracaoTest : public TramontixFixture {
 protected:
  // What xdotool answers (its standard output, trimmed).
  std::string Xdo(const QStringList& arguments) { return x_->Run("xdotool", arguments); }
  // The program's visible windows whose titles match `title` (a regular
  // expression on the title as X gives it: Latin-1, without the program's
  // name that Qt shows after it).
  std::set<std::string> Windows(const std::string& title) {
    const auto lines = [](const std::string& text) {
      std::set<std::string> found;
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);)
        if (!line.empty()) found.insert(line);
      return found;
    };
    const std::set<std::string> named = lines(Xdo({"search", "--onlyvisible", "--name", QString::fromStdString(title)}));
    const std::set<std::string> ours = lines(Xdo({"search", "--onlyvisible", "--classname", "^tramontix$"}));
    std::set<std::string> both;
    for (const std::string& window : named)
      if (ours.count(window) != 0) both.insert(window);
    return both;
  }
  // One of them; empty when there is none.
  std::string Window(const std::string& title) {
    const std::set<std::string> found = Windows(title);
    return found.empty() ? std::string() : *found.begin();
  }
  std::string AwaitWindow(const std::string& title, int seconds = 20) {
    std::string window;
    WaitFor([&] { return !(window = Window(title)).empty() || !Running(); }, seconds);
    return window;
  }
  // A click at (x, y) of `window`.
  void Click(const std::string& window, int x, int y) {
    Xdo({"mousemove", "--window", QString::fromStdString(window), QString::number(x), QString::number(y), "click",
         "1"});
  }
  void Keys(const QStringList& keys) { Xdo(QStringList{"key", "--delay", "30"} + keys); }
  // A box answered with its default button: the keys go to the box itself
  // (on a busy machine the box may not have the focus yet when it shows).
  void Answer(const std::string& box) {
    Xdo({"windowfocus", "--sync", QString::fromStdString(box)});
    Keys({"Return"});
  }
  void Type(const std::string& text) { Xdo({"type", "--delay", "30", QString::fromStdString(text)}); }
  // Clicks `button` of `window` until `done` holds: a button of the window
  // stays disabled while its database work runs.
  bool ClickUntil(const std::string& window, int x, int y, const std::function<bool()>& done) {
    return WaitFor(
        [&] {
          if (!Running()) return false;
          Click(window, x, y);
          return WaitFor(done, 1);
        },
        30);
  }
  bool Running() const { return program_.state() == QProcess::Running; }
  // The screen as it is, kept with the test's folder when it fails.
  std::string Screenshot(const std::string& name) {
    const std::string file = (work_ / (name + ".png")).string();
    x_->Run("import", {"-window", "root", QString::fromStdString(file)});
    return "screen: " + file;
  }
  int Exported() const {
    int files = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(home_ / "Documents", error))
      files += entry.path().extension() == ".xlsx" ? 1 : 0;
    return files;
  }

  std::unique_ptr<XServer> x_;
  fs::path home_;
};

constexpr const char* kPrincipal = "^Chatbot Velquor";
constexpr const char* kConfiguracao = "^Relat.*rios / Configura";
constexpr const char* kExportada = "^Exportar$";
// A box without a title ("A data inicial é obrigatória.").
constexpr const char* kAviso = "^$";

// Within the window (its tab "Relatórios"): the period's two dates, "Filtrar",
// "Exportar" and "Fechar"; in the main window, its menu "Menu".
constexpr int kDataInicial[] = {110, 50}, kDataFinal[] = {255, 50}, kFiltrar[] = {395, 50},
              kExportar[] = {55, 462}, kFechar[] = {822, 462}, kMenu[] = {22, 10};

// The service online and a contact answered; then, twenty times over, as an
// operator would: Menu > Configuração, both dates, "Filtrar", then "Fechar"
// a moment later (while the report's work may still run) or "Exportar" with
// its box answered and "Fechar". The program neither ends nor reports a
// memory fault, and every export is written.
TEST_F(ConfiguracaoTest, TheSettingsWindowOpenedAndClosedTwentyTimesWhileServing) {
  x_ = std::make_unique<XServer>();
  ASSERT_FALSE(x_->Display().empty()) << "Xvfb did not start";
  // The spreadsheets go to the documents folder of a home of the test's own.
  home_ = work_ / "home";
  fs::create_directories(home_);
  std::vector<std::pair<QString, QString>> env = x_->ClientEnvironment();
  env.emplace_back("HOME", QString::fromStdString(home_.string()));
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession(env));
  ExpectMenu("5511988880001", "Cliente");
  ASSERT_TRUE(WaitFor([&] { return Registros("5511988880001") >= 1; }, 30));

  const std::string principal = AwaitWindow(kPrincipal);
  ASSERT_FALSE(principal.empty()) << "no main window";
  const QDate today = QDate::currentDate();
  const std::string from = today.addDays(-1).toString("ddMMyyyy").toStdString();
  const std::string to = today.addDays(1).toString("ddMMyyyy").toStdString();
  int exports = 0;
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds && Running(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    // The WhatsApp window may lie over the main window's menu.
    Xdo({"windowraise", QString::fromStdString(principal)});
    Click(principal, kMenu[0], kMenu[1]);
    Keys({"Down", "Return"});
    const std::string janela = AwaitWindow(kConfiguracao);
    ASSERT_FALSE(janela.empty()) << "the settings window did not open; " << Screenshot("abrir");
    // The window reads its tables first, its controls waiting meanwhile:
    // "Filtrar" without dates asks for them once the window takes clicks.
    std::string aviso;
    ASSERT_TRUE(ClickUntil(janela, kFiltrar[0], kFiltrar[1], [&] { return !(aviso = Window(kAviso)).empty(); }))
        << "the window never took a click; " << Screenshot("pronta");
    Answer(aviso);
    ASSERT_TRUE(WaitFor([&] { return Window(kAviso).empty(); }, 20)) << Screenshot("aviso");
    Click(janela, kDataInicial[0], kDataInicial[1]);
    Keys({"Home"});
    Type(from);
    Click(janela, kDataFinal[0], kDataFinal[1]);
    Keys({"Home"});
    Type(to);
    Click(janela, kFiltrar[0], kFiltrar[1]);
    if (round % 2 == 1) {
      // The report's rows are there once its box answers "Exportar".
      std::string box;
      ASSERT_TRUE(ClickUntil(janela, kExportar[0], kExportar[1], [&] { return !(box = Window(kExportada)).empty(); }))
          << "no export; " << Screenshot("exportar");
      Answer(box);
      ++exports;
    } else {
      // "Fechar" a moment after "Filtrar", differently each round.
      QThread::msleep(static_cast<unsigned long>(100 + (round * 37) % 150));
    }
    ASSERT_TRUE(ClickUntil(janela, kFechar[0], kFechar[1], [&] { return Window(kConfiguracao).empty(); }))
        << "the settings window did not close; " << Screenshot("fechar");
  }
  ASSERT_TRUE(Running()) << "the program ended\n" << errors_;
  EXPECT_EQ(errors_.find("AddressSanitizer"), std::string::npos) << errors_;
  EXPECT_EQ(errors_.find("runtime error"), std::string::npos) << errors_;
  EXPECT_EQ(Exported(), exports);
  // The service goes on.
  ExpectMenu("5511988880002", "Depois");
  ShutDown();
}

}  // namespace
}  // namespace tmx::test
