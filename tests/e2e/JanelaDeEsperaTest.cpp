// The wait window of the program's close, as the window manager sees it: the
// real tramontix executable on an X server of the test's own (Xvfb), the real
// browser (the back end named by TRAMONTIX_BROWSER), a MariaDB of the test's
// own. The window is watched through the X server's own events, so an
// unmapping between two looks is not missed, and its close box is clicked at
// the start of every step of the close.
#include <signal.h>
#include <stdlib.h>

#include "tests/e2e/OwnServerFixture.h"
#include "tests/support/XServer.h"
#include "tests/support/XWindowWatch.h"

namespace tmx::test {
namespace {

constexpr const char* kJanelaDeEspera = "Aguarde.. Finalizando o serviço..";
// Each step of the close says it begins, and then how it ended.
constexpr const char* kInicioDeEtapa = "Finalizando: Aguardando ";
constexpr const char* kFimDaUltimaEtapa = "Finalizando: etapa concluída no limite (Aguardando o navegador encerrar";

class JanelaDeEsperaTest : public OwnServerFixture {
 protected:
  bool OpenServer(ServerAddress& server) override {
    // A server for each test and back end: the runs go side by side.
    const std::string nome = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ::setenv("TMX_APP_SERVICES_DIR",
             (std::string(TMX_APP_SERVICES_DIR) + "-" + nome + "-" + EnvOr("TRAMONTIX_BROWSER", "default")).c_str(),
             1);
    return OwnServerFixture::OpenServer(server);
  }
  // What this test watches is the window; the program's leaks are the other
  // end-to-end tests' to find. On an X server Qt WebEngine's run leaves two
  // blocks allocated by a module unloaded before the leak report (nothing of
  // the program's own image), and the report would set the exit status.
  std::vector<std::pair<QString, QString>> OnTheXServer() const {
    return {{"QT_QPA_PLATFORM", "xcb"},
            {"DISPLAY", QString::fromStdString(x_.Display())},
            {"ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0:intercept_tls_get_addr=0"}};
  }

  // Asks the program to end and follows its close to the end: as each step
  // begins, the wait window's close box is clicked and the program asked to
  // end again (what a window manager does to a window that missed its ping).
  // Whether the window stayed up until the last step had ended.
  bool TheWaitWindowStaysUpToTheEnd() {
    AskToEnd(program_);
    XWindowWatch janela(x_.Display());
    // The close waits on a frozen server or browser for seconds: a program
    // that ended before its window was seen never showed it.
    bool vista = false;
    WaitFor([&] { return (vista = janela.Watch(kJanelaDeEspera)) || program_.state() != QProcess::Running; }, 30);
    EXPECT_TRUE(vista) << "the wait window never showed";
    int etapasVistas = 0;
    bool cedo = false;
    const bool terminou = WaitFor(
        [&] {
          if (const int etapas = LogLinesWith(kInicioDeEtapa); etapas > etapasVistas) {
            etapasVistas = etapas;
            janela.AskToClose();
            AskToEnd(program_);
          }
          if (janela.Gone() && !cedo) {
            // What the program logged before its window went is in the pipe
            // already: read before judging.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            cedo = LogLinesWith(kFimDaUltimaEtapa) == 0;
            if (cedo) ADD_FAILURE() << "the wait window went after " << etapasVistas << " step(s) had begun";
          }
          return program_.state() == QProcess::NotRunning;
        },
        90);
    EXPECT_TRUE(terminou) << "the program did not end; " << errors_;
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_EQ(etapasVistas, 3) << errors_;
    return terminou && !cedo;
  }

  XServer x_;
};

// The database frozen (SIGSTOP): a contact's row waits for it, and the rows
// step keeps the whole of its bound.
TEST_F(JanelaDeEsperaTest, WithTheDatabaseFrozenTheWaitWindowStaysUpThroughEveryStep) {
  ASSERT_FALSE(x_.Display().empty()) << "Xvfb did not start";
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession(OnTheXServer()));
  ExpectMenu("5511955550001", "Ana");
  ASSERT_TRUE(WaitFor([&] { return Registros("5511955550001") >= 1; }, 30)) << "the database does not take rows";
  const StoppedProcesses frozen({PrivateMariaDbPid()});
  ExpectMenu("5511955550002", "Bia");
  EXPECT_TRUE(TheWaitWindowStaysUpToTheEnd()) << errors_;
}

// Every browser process frozen: the browser's own end waits on the GUI
// thread until the watch ends them.
TEST_F(JanelaDeEsperaTest, WithTheBrowserFrozenTheWaitWindowStaysUpThroughEveryStep) {
  ASSERT_FALSE(x_.Display().empty()) << "Xvfb did not start";
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession(OnTheXServer()));
  ExpectMenu("5511955550001", "Ana");
  const StoppedProcesses frozen(DescendantPids(static_cast<int>(program_.processId())));
  ASSERT_FALSE(frozen.Empty()) << "no browser process found";
  EXPECT_TRUE(TheWaitWindowStaysUpToTheEnd()) << errors_;
}

}  // namespace
}  // namespace tmx::test
