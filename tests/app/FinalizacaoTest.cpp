// The program's own steps of its end: their work runs away from the GUI
// thread, so the wait window stays live while a step waits. Each step here is
// held by a latch the test controls, released only from the GUI thread once
// the window has answered: a step run on the GUI thread itself would wait for
// its latch's bound and fail, whatever the machine's speed.
#include "app/Finalizacao.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QEvent>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <algorithm>
#include <future>
#include <optional>
#include <thread>
#include <stdexcept>
#include <vector>

#include "automation/FrmShutDownWait.h"
#include "automation/LogAtendimentos.h"
#include "tests/support/QtTestApp.h"

namespace tmx::test {
namespace {

// Counts the paints of the widget it watches.
class Pinturas : public QObject {
 public:
  int vezes = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++vezes;
    return false;
  }
};

// The bound of a held step: far past anything a busy machine needs to answer.
constexpr auto kLimiteDaTrava = std::chrono::seconds(60);

TEST(FinalizacaoTest, WhileAStepWorksTheWaitWindowRepaintsAndPutsACloseToItsCheck) {
  QtTestApp();
  int perguntas = 0;
  TFrmShutDownWait janela("Aguarde.. Finalizando o serviço..", "Finalizando todas as threads com segurança",
                          [&](TObject*, bool& podeFechar) {
                            ++perguntas;
                            podeFechar = false;
                          });
  janela.show();
  Pinturas pinturas;
  janela.installEventFilter(&pinturas);

  std::promise<void> trava;
  std::future<void> liberada = trava.get_future();
  std::atomic<bool> trabalhoTerminou{false};
  bool trabalhoPresoQuandoRespondeu = false;
  bool solta = false;
  // From the GUI thread, while the step is held: a repaint, a close.
  QTimer sonda;
  QObject::connect(&sonda, &QTimer::timeout, [&] {
    if (solta) return;
    if (pinturas.vezes == 0) {
      janela.SetStep("Aguardando o banco de dados gravar os registros pendentes (até 3 s)");
      janela.update();
      return;
    }
    janela.close();
    trabalhoPresoQuandoRespondeu = !trabalhoTerminou.load();
    solta = true;
    trava.set_value();
  });
  sonda.start(10);
  pinturas.vezes = 0;

  bool liberadoAntesDoLimite = false;
  EsperarSemTravarAJanela([&] {
    liberadoAntesDoLimite = liberada.wait_for(kLimiteDaTrava) == std::future_status::ready;
    trabalhoTerminou.store(true);
  });
  sonda.stop();

  EXPECT_TRUE(liberadoAntesDoLimite) << "the window did not answer while the step worked";
  EXPECT_TRUE(trabalhoTerminou.load()) << "the wait returned before its work ended";
  EXPECT_TRUE(trabalhoPresoQuandoRespondeu);
  EXPECT_GT(pinturas.vezes, 0);
  EXPECT_EQ(perguntas, solta ? 1 : 0);
  EXPECT_TRUE(janela.isVisible()) << "closed while the program still ends";
}

// A step whose work raises does not end the program's end: the fault is in
// the log and the next step runs. A work that ends before the wait's loop
// runs does not keep the wait going.
TEST(FinalizacaoTest, AStepThatRaisesOrEndsAtOnceReturns) {
  QtTestApp();
  std::vector<std::string> log;
  SetLogAtendimentosDestino([&log](const std::string& linha) { log.push_back(linha); });
  EsperarSemTravarAJanela([] { throw std::runtime_error("o servidor sumiu"); });
  EsperarSemTravarAJanela([] {});
  QCoreApplication::processEvents();  // the log's lines reach their destination on the GUI thread
  SetLogAtendimentosDestino(nullptr);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("o servidor sumiu"), std::string::npos) << log[0];
}

// The engine waits on the GUI thread for browser processes that do not
// answer: the watch over the end's steps sees the GUI thread stop answering
// and ends the processes the program started, which lets the wait return.
// Here the GUI thread waits for a child of the test (standing for the
// browser) that would otherwise run for ten minutes.
TEST(FinalizacaoTest, AStepWhoseGuiThreadStopsAnsweringHasTheBrowsersProcessesEnded) {
  QtTestApp();
  std::vector<std::string> log;
  SetLogAtendimentosDestino([&log](const std::string& linha) { log.push_back(linha); });
  const pid_t navegador = ::fork();
  ASSERT_GE(navegador, 0);
  if (navegador == 0) {
    ::execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int estado = 0;
  {
    TPrazoDaFinalizacao prazo;
    // A bound far away: only the GUI thread's silence can end the child.
    prazo.Etapa("Aguardando o navegador do WhatsApp fechar (até 600 s)", 600000);
    const auto limite = std::chrono::steady_clock::now() + kLimiteDaTrava;
    pid_t terminou = 0;
    while ((terminou = ::waitpid(navegador, &estado, WNOHANG)) == 0 && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (terminou == 0) {
      ::kill(navegador, SIGKILL);
      ::waitpid(navegador, &estado, 0);
      ADD_FAILURE() << "the browser's processes were not ended while the GUI thread did not answer";
    }
  }
  QCoreApplication::processEvents();  // the log's lines reach their destination on the GUI thread
  SetLogAtendimentosDestino(nullptr);
  EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Finalizando: a janela não respondeu por 3 s (Aguardando o navegador do WhatsApp fechar "
                        "(até 600 s)); 1 processo do navegador encerrado"),
            std::string::npos)
      << log[0];
}


// The watch and a step's own end, ordered by a clock the test drives: the
// step's work waits for its bound itself, so it ends at the bound at the
// earliest when what it waits for does not answer. Such a step is never
// taken for a stall, whether the watch looks before or after it reports its
// end; one that has not ended by its bound and the grace is, and the
// browser's processes are ended for it once. Each outcome is logged.
TEST(FinalizacaoTest, AStepThatEndsByItsBoundIsNeverTakenForAStall) {
  QtTestApp();
  using Clock = TPrazoDaFinalizacao::Clock;
  using TDesfecho = TPrazoDaFinalizacao::TDesfecho;
  constexpr int kLimiteMs = 3000;
  constexpr auto kLimite = std::chrono::milliseconds(kLimiteMs);
  constexpr auto kFolga = std::chrono::milliseconds(TPrazoDaFinalizacao::kFolgaMs);
  constexpr auto kUm = std::chrono::milliseconds(1);
  struct Caso {
    const char* nome;
    // When the watch looks, from the step's start; when the step reports its
    // end (none: it never does).
    std::vector<Clock::duration> olhares;
    std::optional<Clock::duration> fim;
    TDesfecho desfecho;
    bool encerraNavegador;
    bool sai = false;  // the program is ended at the step's deadline
  };
  const std::vector<Caso> casos = {
      {"ends at its bound, the watch looking at the same instant first", {kLimite, kLimite}, kLimite,
       TDesfecho::NoLimite, false},
      {"ends at its bound, the watch looking a moment later", {kLimite + kUm}, kLimite, TDesfecho::NoLimite, false},
      {"returns from its bound just within the grace", {kLimite, kLimite + kFolga - kUm}, kLimite + kFolga - kUm,
       TDesfecho::NoLimite, false},
      {"ends past its grace before the watch looks again", {kLimite + kFolga - kUm}, kLimite + kFolga,
       TDesfecho::Parada, false},
      {"never ends", {kLimite, kLimite + kFolga, kLimite + kFolga + kUm}, std::nullopt, TDesfecho::Parada, true},
      {"never ends, watched up to its deadline",
       {kLimite + kFolga, kLimite + 2 * kFolga - kUm, kLimite + 2 * kFolga, kLimite + 3 * kFolga},
       std::nullopt,
       TDesfecho::Parada,
       true,
       true},
      {"ends past its grace, watched up to where its deadline was",
       {kLimite + kFolga, kLimite + 3 * kFolga},
       kLimite + kFolga + kUm,
       TDesfecho::Parada,
       true},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::vector<std::string> log;
    SetLogAtendimentosDestino([&log](const std::string& linha) { log.push_back(linha); });
    const Clock::time_point inicio = Clock::now();
    Clock::time_point agora = inicio;
    int encerramentos = 0, saidas = 0;
    {
      TPrazoDaFinalizacao prazo([&agora] { return agora; },
                                [&encerramentos] {
                                  ++encerramentos;
                                  return 1;
                                },
                                [&saidas] { ++saidas; });
      prazo.Etapa("Aguardando o banco de dados gravar os registros pendentes (até 3 s)", kLimiteMs);
      bool terminou = false;
      for (const Clock::duration olhar : caso.olhares) {
        if (caso.fim && !terminou && *caso.fim <= olhar) {
          agora = inicio + *caso.fim;
          prazo.Fim();
          terminou = true;
        }
        agora = inicio + olhar;
        prazo.Batida();  // the GUI thread answers throughout: only the bound is judged
        prazo.Olhar();
      }
      if (caso.fim && !terminou) {
        agora = inicio + *caso.fim;
        prazo.Fim();
      }
      EXPECT_EQ(prazo.Desfecho(), caso.desfecho);
    }
    QCoreApplication::processEvents();  // the log's lines reach their destination on the GUI thread
    SetLogAtendimentosDestino(nullptr);
    const bool parada = caso.desfecho == TDesfecho::Parada;
    EXPECT_EQ(encerramentos, caso.encerraNavegador ? 1 : 0);
    EXPECT_EQ(saidas, caso.sai ? 1 : 0);
    const auto linhas = [&log](const std::string& texto) {
      return std::count_if(log.begin(), log.end(),
                           [&texto](const std::string& linha) { return linha.find(texto) != std::string::npos; });
    };
    EXPECT_EQ(linhas("Finalizando: etapa concluída no limite (Aguardando o banco de dados"), parada ? 0 : 1);
    EXPECT_EQ(linhas("Finalizando: etapa tomada por parada, não terminou no limite (Aguardando o banco de dados"),
              parada ? 1 : 0);
  }
}

}  // namespace
}  // namespace tmx::test
