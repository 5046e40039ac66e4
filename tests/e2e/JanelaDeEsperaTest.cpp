// The wait window of the program's close, as the window manager sees it: the
// real tramontix executable on an X server of the test's own (Xvfb) with a
// window manager (Openbox), the real browser (the back end named by
// TRAMONTIX_BROWSER), a MariaDB of the test's own. The window is watched
// through the X server's own events, so an unmapping between two looks is
// not missed; what the window manager was given for it (its type, its owner,
// its title) and where it keeps it are read as the close begins and at the
// start of every step, when it is also asked to close: through the window
// manager's close key, and as a close box asks it.
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>

#include "app/Finalizacao.h"
#include "automation/FrmShutDownWait.h"
#include "tests/e2e/OwnServerFixture.h"
#include "tests/support/XServer.h"
#include "tests/support/XWindowWatch.h"

namespace tmx::test {
namespace {

constexpr const char* kJanelaDeEspera = "Aguarde.. Finalizando o serviço..";
// Each step of the close says it begins, and then how it ended.
constexpr const char* kInicioDeEtapa = "Finalizando: Aguardando ";
constexpr const char* kUltimaEtapa = "Aguardando o navegador encerrar";
// Where the operator drags the wait window's frame: its top left corner, this
// far from the screen's.
constexpr int kCantoPosto = 30;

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
  // The program on the test's X server, under its window manager, with a
  // linked session.
  void StartUnderTheWindowManager() {
    ASSERT_FALSE(x_.Display().empty()) << "Xvfb did not start";
    ASSERT_TRUE(x_.StartWindowManager()) << "the window manager did not start: " << x_.WindowManagerFailure();
    ASSERT_NO_FATAL_FAILURE(StartLinkedSession(x_.ClientEnvironment()));
  }

  // The wait window is a top-level window of its own that the window manager
  // keeps up with its title, whole on the screen: not a dialog, nor a
  // transient of a window that goes away (the main window and the browser's
  // go at the first step, and a window manager may hide the windows that
  // were theirs).
  void ExpectKeptUp(const ManagedWindow& janela, const std::string& quando) {
    SCOPED_TRACE(quando);
    ASSERT_TRUE(janela.found) << "the wait window is gone";
    EXPECT_EQ(janela.transientFor, 0u) << "a transient of another window";
    EXPECT_EQ(janela.types, std::vector<std::string>{"_NET_WM_WINDOW_TYPE_NORMAL"});
    EXPECT_EQ(janela.title.rfind(kJanelaDeEspera, 0), 0u) << janela.title;
    // What a window manager that reads no UTF-8 title shows: the window's
    // own title, without the program's name.
    EXPECT_EQ(janela.name.rfind(kJanelaDeEspera, 0), 0u) << janela.name;
    EXPECT_EQ(janela.state, 1) << "not in the window manager's normal state";
    EXPECT_TRUE(janela.framed) << "not framed by the window manager";
    EXPECT_GE(janela.width, TFrmShutDownWait::kMinWidth);
    EXPECT_GE(janela.height, TFrmShutDownWait::kMinHeight);
    EXPECT_GT(janela.frameTop, 0) << "no title bar";
    EXPECT_GE(janela.x - janela.frameLeft, 0);
    EXPECT_GE(janela.y - janela.frameTop, 0);
    EXPECT_LE(janela.x + janela.width + janela.frameRight, janela.screenWidth);
    EXPECT_LE(janela.y + janela.height + janela.frameBottom, janela.screenHeight);
  }

  // Asks the program to end and follows its close to the end: as each step
  // begins, the wait window is looked at and asked to close (the window
  // manager's close key, and the close box's message straight to it), and
  // the program asked to end again (what a window manager does to a window
  // that missed its ping). Whether the window stayed up until the last step
  // had ended.
  // `aCadaVolta` is called at each look, from the close's beginning.
  bool TheWaitWindowStaysUpToTheEnd(const std::function<void()>& aCadaVolta = {}) {
    AskToEnd(program_);
    XWindowWatch janela(x_.Display());
    // The close waits on a frozen server or browser for seconds: a program
    // that ended before its window was seen never showed it.
    bool vista = false;
    WaitFor([&] { return (vista = janela.Watch(kJanelaDeEspera)) || program_.state() != QProcess::Running; }, 30);
    EXPECT_TRUE(vista) << "the wait window never showed";
    // The operator drags it aside by its title bar: it stays where he put it
    // from then on, through every step.
    std::optional<ManagedWindow> posta;
    if (vista) {
      const ManagedWindow mostrada = janela.Managed();
      ExpectKeptUp(mostrada, "as the close began");
      const int pegaX = mostrada.x + mostrada.width / 2, pegaY = mostrada.y - mostrada.frameTop / 2;
      // Judged once the window manager has dealt with the drag.
      EXPECT_TRUE(x_.DragWithTheMouse(pegaX, pegaY, pegaX - (mostrada.x - mostrada.frameLeft) + kCantoPosto,
                                      pegaY - (mostrada.y - mostrada.frameTop) + kCantoPosto,
                                      [&] { return janela.WindowManagerAnswered(); }))
          << "the window manager did not answer";
      if (const ManagedWindow agora = janela.Managed(); agora.found && !janela.Gone()) {
        // Every place X gave the frame since it showed tells a drag that did
        // not take from one the window was taken back from.
        std::string lugares;
        for (const auto& [x, y] : janela.FramePlaces())
          lugares += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        EXPECT_EQ(agora.x - agora.frameLeft, kCantoPosto)
            << "the drag did not move the window from (" << mostrada.x - mostrada.frameLeft << ", "
            << mostrada.y - mostrada.frameTop << "); the frame's places since it showed:" << lugares;
        posta = agora;
      }
      janela.FramePlaces();
    }
    int etapasVistas = 0;
    bool cedo = false, movida = false;
    const bool terminou = WaitFor(
        [&] {
          if (aCadaVolta) aCadaVolta();
          // Every place the window manager gave its frame, as X told them (a
          // jump elsewhere and back between two looks is told too): a step
          // shown moves it nowhere.
          if (posta && !movida) {
            for (const auto& [x, y] : janela.FramePlaces()) {
              if (movida || (x == posta->x - posta->frameLeft && y == posta->y - posta->frameTop)) continue;
              movida = true;
              ADD_FAILURE() << "moved from where the operator put it (" << posta->x - posta->frameLeft << ", "
                            << posta->y - posta->frameTop << ") to (" << x << ", " << y << ") after "
                            << etapasVistas << " step(s) had begun";
            }
          }
          if (const int etapas = LogLinesWith(kInicioDeEtapa); etapas > etapasVistas) {
            etapasVistas = etapas;
            // The last step may be over by now, the window gone with the
            // program: that is judged below, by what was logged before.
            if (const ManagedWindow vista = janela.Managed(); vista.found && !janela.Gone())
              ExpectKeptUp(vista, "step " + std::to_string(etapas) + " began");
            x_.Run("xdotool", {"key", "alt+F4"});
            janela.AskToClose();
            AskToEnd(program_);
          }
          if (janela.Gone() && !cedo) {
            // What the program logged before its window went is in the pipe
            // already: read before judging.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            cedo = CloseStepEnds(kUltimaEtapa).empty();
            if (cedo) ADD_FAILURE() << "the wait window went after " << etapasVistas << " step(s) had begun";
          }
          return program_.state() == QProcess::NotRunning;
        },
        90);
    EXPECT_TRUE(terminou) << "the program did not end; " << errors_;
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_EQ(etapasVistas, 3) << errors_;
    ExpectTheBrowserEndedOnlyNearItsStepsBound();
    return terminou && !cedo;
  }

  XServer x_;
};

// Which of its spokes the wait window's spinner shows darkest now (the one
// most unlike the window's background, looked at along each spoke from the
// ring's centre); none when the spinner is not seen whole. Where the spinner
// stands in its turn, whatever the window's size and place.
std::optional<int> SpinnerPhase(XWindowWatch& janela) {
  constexpr int kRaios = 12;
  const WindowPixels painel = janela.Pixels(0, 0, TFrmShutDownWait::kPanelWidth, 4096);
  if (painel.rgb.empty()) return std::nullopt;
  const unsigned long fundo = painel.At(0, 0);
  int esquerda = painel.width, direita = -1, topo = painel.height, base = -1;
  for (int y = 0; y < painel.height; ++y)
    for (int x = 0; x < painel.width; ++x)
      if (painel.At(x, y) != fundo) {
        esquerda = std::min(esquerda, x);
        direita = std::max(direita, x);
        topo = std::min(topo, y);
        base = std::max(base, y);
      }
  const int largura = direita - esquerda + 1, altura = base - topo + 1;
  // The ring is 46 pixels across, its spokes 9 long from 12 off its centre.
  if (largura < 40 || std::abs(largura - altura) > 2) return std::nullopt;
  const double cx = (esquerda + direita) / 2.0, cy = (topo + base) / 2.0;
  const auto distancia = [fundo](unsigned long cor) {
    int soma = 0;
    for (int canal = 0; canal < 24; canal += 8)
      soma += std::abs(static_cast<int>((cor >> canal) & 0xFF) - static_cast<int>((fundo >> canal) & 0xFF));
    return soma;
  };
  int fase = 0, maior = -1;
  for (int raio = 0; raio < kRaios; ++raio) {
    const double angulo = raio * 2 * 3.14159265358979 / kRaios;
    int tinta = 0;
    for (int r = 13; r <= 20; ++r)
      tinta += distancia(painel.At(static_cast<int>(std::lround(cx + r * std::sin(angulo))),
                                   static_cast<int>(std::lround(cy - r * std::cos(angulo)))));
    if (tinta > maior) {
      maior = tinta;
      fase = raio;
    }
  }
  return fase;
}

// The database frozen (SIGSTOP): a contact's row waits for it, and the rows
// step keeps the whole of its bound.
TEST_F(JanelaDeEsperaTest, WithTheDatabaseFrozenTheWaitWindowStaysUpThroughEveryStep) {
  ASSERT_NO_FATAL_FAILURE(StartUnderTheWindowManager());
  ExpectMenu("5511955550001", "Ana");
  ASSERT_TRUE(WaitFor([&] { return Registros("5511955550001") >= 1; }, 30)) << "the database does not take rows";
  const StoppedProcesses frozen({PrivateMariaDbPid()});
  ExpectMenu("5511955550002", "Bia");
  EXPECT_TRUE(TheWaitWindowStaysUpToTheEnd()) << errors_;
}

// Every browser process frozen: the browser's own end waits on the GUI
// thread (the first step on Qt WebEngine, the last on the Chromium back end)
// for longer than the window's few seconds of silence. The watch leaves the
// step alone within its bound: on the Chromium back end the step ends by its
// own bound (the back end ends its child browser itself); on Qt WebEngine the
// watch ends the browser's processes 2 s before the bound (the time kept for
// the step to come back), and the steps after it still run, however long the
// GUI thread takes to come back.
TEST_F(JanelaDeEsperaTest, WithTheBrowserFrozenTheWaitWindowStaysUpThroughEveryStep) {
  ASSERT_NO_FATAL_FAILURE(StartUnderTheWindowManager());
  ExpectMenu("5511955550001", "Ana");
  const StoppedProcesses frozen(DescendantPids(static_cast<int>(program_.processId())));
  ASSERT_FALSE(frozen.Empty()) << "no browser process found";
  EXPECT_TRUE(TheWaitWindowStaysUpToTheEnd()) << errors_;
  // Qt WebEngine's read from its frozen helper never returns by itself.
  if (EnvOr("TRAMONTIX_BROWSER") != "chromium") {
    EXPECT_EQ(LogLinesWith("Finalizando: chegou a 2 s do limite com a janela sem responder por 3 s (Aguardando o navegador "
                           "do WhatsApp fechar (até 10 s))"),
              1)
        << errors_;
  }
  EXPECT_EQ(LogLinesWith("não terminou no prazo"), 0) << errors_;
}

// Every browser process frozen while its end holds the GUI thread for longer
// than the window's few seconds of silence, and then let go within the
// step's bound: the browser closes by itself. The watch ends none of its
// processes before the time kept for the step's return (a machine too busy
// to finish the close by then sees them ended then), and every step runs.
TEST_F(JanelaDeEsperaTest, WithTheBrowserFrozenAndLetGoWithinItsStepsBoundTheBrowserIsLeftToClose) {
  ASSERT_NO_FATAL_FAILURE(StartUnderTheWindowManager());
  ExpectMenu("5511955550001", "Ana");
  StoppedProcesses frozen(DescendantPids(static_cast<int>(program_.processId())));
  ASSERT_FALSE(frozen.Empty()) << "no browser process found";
  const std::string etapaQuePrende = EnvOr("TRAMONTIX_BROWSER") == "chromium"
                                         ? "Finalizando: Aguardando o navegador encerrar"
                                         : "Finalizando: Aguardando o navegador do WhatsApp fechar";
  // Held past the window's silence as the program sees it: counted from
  // when the test reads the step's line, which the program wrote before.
  const auto preso = std::chrono::milliseconds(TPrazoDaFinalizacao::kGuiParadaMs + 2000);
  std::optional<std::chrono::steady_clock::time_point> inicio;
  EXPECT_TRUE(TheWaitWindowStaysUpToTheEnd([&] {
    if (!inicio && LogLinesWith(etapaQuePrende) > 0) inicio = std::chrono::steady_clock::now();
    if (inicio && std::chrono::steady_clock::now() - *inicio >= preso) frozen.Resume();
  })) << errors_;
  EXPECT_TRUE(inicio.has_value()) << errors_;
  EXPECT_EQ(LogLinesWith("Finalizando: etapa tomada por parada"), 0) << errors_;
  EXPECT_EQ(LogLinesWith("não terminou no prazo"), 0) << errors_;
}

// Every browser process frozen: the browser's own end waits on the GUI
// thread for the engine's own bound, and the Chromium back end then ends its
// child itself. The engine lets the program in while it waits: the wait
// window keeps painting, its spinner turning, and still refuses the closes it
// is asked for. Qt WebEngine ends its browser inside its own library, holding
// the GUI thread, and lets nothing in (the README says so).
TEST_F(JanelaDeEsperaTest, WithTheBrowserFrozenTheSpinnerTurnsWhileTheBrowserEnds) {
  if (EnvOr("TRAMONTIX_BROWSER") != "chromium")
    GTEST_SKIP() << "Qt WebEngine holds the GUI thread while it ends its browser";
  ASSERT_NO_FATAL_FAILURE(StartUnderTheWindowManager());
  ExpectMenu("5511955550001", "Ana");
  const StoppedProcesses frozen(DescendantPids(static_cast<int>(program_.processId())));
  ASSERT_FALSE(frozen.Empty()) << "no browser process found";
  XWindowWatch espiada(x_.Display());
  bool espiando = false, acabou = false;
  std::set<int> fases;  // the spinner's positions seen while the browser ended
  EXPECT_TRUE(TheWaitWindowStaysUpToTheEnd([&] {
    // Looked at from the step's beginning (the program logs it before it
    // shows it) until it is logged as ended: nothing paints after that.
    if (acabou || LogLinesWith("Finalizando: Aguardando o navegador encerrar") == 0) return;
    if ((acabou = !CloseStepEnds(kUltimaEtapa).empty())) return;
    if (!espiando) espiando = espiada.Watch(kJanelaDeEspera);
    if (const std::optional<int> fase = SpinnerPhase(espiada)) fases.insert(*fase);
  })) << errors_;
  // A window left standing shows one position, and perhaps the next where
  // the step's own text was shown.
  EXPECT_GE(fases.size(), 3u) << "the spinner stood still while the browser ended";
  EXPECT_EQ(LogLinesWith("não terminou no prazo"), 0) << errors_;
}

}  // namespace
}  // namespace tmx::test
