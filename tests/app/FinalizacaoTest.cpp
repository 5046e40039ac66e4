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
#include <mutex>
#include <optional>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include "automation/FrmShutDownWait.h"
#include "automation/LogAtendimentos.h"
#include "tests/support/QtTestApp.h"

extern char** environ;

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

// A child browser as the engine starts one: leading a process group of its
// own, with the browser's mark in its environment; it runs `roteiro` (a
// shell's), reading from `entrada` and writing to `saida` when given.
pid_t IniciarNavegador(const std::string& roteiro, int entrada = -1, int saida = -1) {
  std::vector<std::string> ambiente;
  for (char** entrada_ = environ; *entrada_ != nullptr; ++entrada_) ambiente.emplace_back(*entrada_);
  ambiente.push_back(process::NewBrowserMark());
  std::vector<char*> envp;
  for (std::string& item : ambiente) envp.push_back(item.data());
  envp.push_back(nullptr);
  std::string sh = "sh", c = "-c", texto = roteiro;
  char* argv[] = {sh.data(), c.data(), texto.data(), nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    if (entrada >= 0) ::dup2(entrada, 0);
    if (saida >= 0) ::dup2(saida, 1);
    ::execve("/bin/sh", argv, envp.data());
    ::_exit(127);
  }
  return pid;
}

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

using Clock = TPrazoDaFinalizacao::Clock;
using TDesfecho = TPrazoDaFinalizacao::TDesfecho;
constexpr auto kUm = std::chrono::milliseconds(1);
constexpr auto kSilencio = std::chrono::milliseconds(TPrazoDaFinalizacao::kGuiParadaMs);
constexpr auto kTeto = std::chrono::milliseconds(TPrazoDaFinalizacao::kTetoMs);
constexpr auto kRetorno = std::chrono::milliseconds(TPrazoDaFinalizacao::kRetornoMs);

// How many lines of the log hold `texto`.
std::ptrdiff_t LinhasCom(const std::vector<std::string>& log, const std::string& texto) {
  return std::count_if(log.begin(), log.end(),
                       [&texto](const std::string& linha) { return linha.find(texto) != std::string::npos; });
}

// The engine waits on the GUI thread for browser processes that do not
// answer: past the step's bound the watch over the end's steps sees the GUI
// thread held and ends the processes the program started, which lets the
// wait return. Here the GUI thread waits for a child of the test (standing
// for the browser) that would otherwise run for ten minutes.
TEST(FinalizacaoTest, AStepThatHoldsTheGuiThreadPastItsBoundHasTheBrowsersProcessesEnded) {
  QtTestApp();
  std::vector<std::string> log;
  SetLogAtendimentosDestino([&log](const std::string& linha) { log.push_back(linha); });
  const pid_t navegador = IniciarNavegador("exec sleep 600");
  ASSERT_GE(navegador, 0);
  int estado = 0;
  {
    TPrazoDaFinalizacao prazo;
    prazo.Etapa("Aguardando o navegador encerrar (até 3 s)", 3000);
    const auto limite = std::chrono::steady_clock::now() + kLimiteDaTrava;
    pid_t terminou = 0;
    while ((terminou = ::waitpid(navegador, &estado, WNOHANG)) == 0 && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (terminou == 0) {
      ::kill(navegador, SIGKILL);
      ::waitpid(navegador, &estado, 0);
      ADD_FAILURE() << "the browser's processes were not ended while the GUI thread was held past the bound";
    }
    prazo.Fim();
    // Ended at the bound, the processes' end takes its time: it came back past it.
    EXPECT_EQ(prazo.Desfecho(), TDesfecho::Atrasada);
  }
  QCoreApplication::processEvents();  // the log's lines reach their destination on the GUI thread
  SetLogAtendimentosDestino(nullptr);
  EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL);
  EXPECT_EQ(LinhasCom(log, "Finalizando: chegou a 2 s do limite com a janela sem responder por 3 s (Aguardando o "
                           "navegador encerrar (até 3 s)); 1 processo do navegador encerrado aos "),
            1)
      << ::testing::PrintToString(log);
  EXPECT_EQ(LinhasCom(log, " após o limite (Aguardando o navegador encerrar (até 3 s))"), 1)
      << ::testing::PrintToString(log);
}

// The browser's own end runs on the GUI thread (the engine ends its browser
// there and waits). A healthy browser may hold it longer than the window's
// few seconds of silence and still end within the bound the step announced:
// its processes are left to end by themselves. One still held when only the
// time kept for its return is left of its bound has them ended, and comes
// back within its bound; the engine's call may come back only when a busy
// machine gets to it (the log says how late), and the close goes on with its
// next step. One that never comes back
// is left behind at its deadline, once the rows waiting have had their own
// wait. The GUI thread is really held here, on a pipe that only the test's
// other thread (standing for the browser's processes and the machine)
// writes to, after the watch has looked at the times the case names; the
// clock is the test's.
TEST(FinalizacaoTest, AStepThatHoldsTheGuiThreadIsLeftToItsBoundAndWaitedForAfterIt) {
  QtTestApp();
  constexpr int kLimiteMs = 10000;
  constexpr auto kLimite = std::chrono::milliseconds(kLimiteMs);
  const std::string etapa = "Aguardando o navegador do WhatsApp fechar (até 10 s)";
  const std::string proxima = "Aguardando o banco de dados gravar os registros pendentes (até 3 s)";
  struct Caso {
    const char* nome;
    std::vector<Clock::duration> olhares;  // the watch's looks while the GUI thread is held
    bool encerraNavegador;
    bool volta;  // the GUI thread comes back after the last look
    TDesfecho desfecho;
    std::string fim;  // how the log says it came back (nothing when it never did)
    const char* aos;  // when in the step its processes were ended
  };
  const std::vector<Caso> casos = {
      {"held past the window's silence, ends just before the time kept for its return",
       {kSilencio + kUm, kLimite - kRetorno - kUm}, false, true, TDesfecho::NoLimite,
       "Finalizando: etapa concluída em 8,0 s (" + etapa + ")", nullptr},
      {"held up to the time kept for its return, comes back within its bound once its processes were ended",
       {kSilencio + kUm, kLimite - kRetorno, kLimite - kUm}, true, true, TDesfecho::NoLimite,
       "Finalizando: etapa concluída em 10,0 s (" + etapa + ")", "8,0"},
      {"held past its bound, comes back long after its processes were ended",
       {kSilencio + kUm, kLimite - kRetorno, kLimite + kTeto - kUm}, true, true, TDesfecho::Atrasada,
       "Finalizando: etapa concluída em 30,0 s, 20,0 s após o limite (" + etapa + ")", "8,0"},
      {"held at its bound, never comes back", {kLimite, kLimite + kTeto, kLimite + 2 * kTeto}, true, false,
       TDesfecho::Parada, "", "10,0"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::vector<std::string> log;
    SetLogAtendimentosDestino([&log](const std::string& linha) { log.push_back(linha); });
    int fios[2] = {-1, -1};
    ASSERT_EQ(::pipe(fios), 0);
    const Clock::time_point inicio = Clock::now();
    std::atomic<Clock::rep> agora{inicio.time_since_epoch().count()};
    std::mutex ordemLock;
    std::vector<std::string> ordem;  // what the watch did, in order
    const auto fez = [&](const std::string& o) {
      std::lock_guard<std::mutex> guard(ordemLock);
      ordem.push_back(o);
    };
    {
      TPrazoDaFinalizacao prazo([&agora] { return Clock::time_point(Clock::duration(agora.load())); },
                                [&] {
                                  fez("encerrar");
                                  return 1;
                                },
                                [&] { fez("sair"); });
      prazo.AntesDeSair([&] { fez("registros"); });
      prazo.Etapa(etapa, kLimiteMs);
      std::thread maquina([&] {
        for (const Clock::duration olhar : caso.olhares) {
          agora.store((inicio + olhar).time_since_epoch().count());
          prazo.Olhar();
        }
        // The browser's call returns (or, never returning, the test lets
        // the GUI thread go once the watch has ended the program).
        const char byte = 1;
        EXPECT_EQ(::write(fios[1], &byte, 1), 1);
      });
      // The step: the GUI thread waits for the browser, answering nothing.
      char byte = 0;
      EXPECT_EQ(::read(fios[0], &byte, 1), 1);
      maquina.join();
      EXPECT_EQ(prazo.Desfecho(), caso.volta ? TDesfecho::EmCurso : caso.desfecho);
      if (caso.volta) {
        // The close goes on: its next step is watched and ends by itself.
        prazo.Fim();
        EXPECT_EQ(prazo.Desfecho(), caso.desfecho);
        prazo.Etapa(proxima, 3000);
        prazo.AntesDeSair({});
        prazo.Fim();
        EXPECT_EQ(prazo.Desfecho(), TDesfecho::NoLimite);
      }
    }
    ::close(fios[0]);
    ::close(fios[1]);
    QCoreApplication::processEvents();  // the log's lines reach their destination on the GUI thread
    SetLogAtendimentosDestino(nullptr);
    std::vector<std::string> esperado;
    if (caso.encerraNavegador) esperado.push_back("encerrar");
    if (!caso.volta) esperado.insert(esperado.end(), {"registros", "sair"});
    EXPECT_EQ(ordem, esperado) << ::testing::PrintToString(log);
    const bool parada = caso.desfecho == TDesfecho::Parada;
    EXPECT_EQ(LinhasCom(log, "Finalizando: etapa concluída"), caso.volta ? 2 : 0) << ::testing::PrintToString(log);
    if (!caso.fim.empty()) {
      EXPECT_EQ(LinhasCom(log, caso.fim), 1) << ::testing::PrintToString(log);
    }
    EXPECT_EQ(LinhasCom(log, "Finalizando: etapa concluída em 0,0 s (" + proxima + ")"), caso.volta ? 1 : 0);
    EXPECT_EQ(LinhasCom(log, "Finalizando: etapa tomada por parada, não terminou em 20 s após o limite (" + etapa +
                                 ")"),
              parada ? 1 : 0);
    EXPECT_EQ(LinhasCom(log, "Finalizando: chegou a 2 s do limite com a janela sem responder por 3 s (" + etapa +
                                 "); 1 processo do navegador encerrado aos "),
              caso.encerraNavegador ? 1 : 0)
        << ::testing::PrintToString(log);
    if (caso.aos != nullptr) {
      EXPECT_EQ(LinhasCom(log, std::string(" encerrado aos ") + caso.aos + " s da etapa"), 1)
          << ::testing::PrintToString(log);
    }
  }
}

// The watch and a step's own end, ordered by a clock the test drives, the
// GUI thread answering throughout (the step's work runs away from it): the
// step's work waits for its bound itself, so it ends at the bound at the
// earliest when what it waits for does not answer, and its return may reach
// the watch late on a busy machine. Such a step is never taken for a stall,
// nor are the browser's processes ended for it; one that has not returned
// long past its bound is, and they are ended for it once; one that never
// returns is left behind at its deadline. Each outcome is logged. The
// browser's end also keeps the GUI thread answering while the engine waits
// for the browser's processes (the window paints meanwhile): its answers say
// nothing of the browser then, and once only the time kept for its return
// is left of the step's bound its processes are ended all the same; before
// that they are left alone.
TEST(FinalizacaoTest, AStepThatEndsByItsBoundIsNeverTakenForAStall) {
  QtTestApp();
  using TEspera = TPrazoDaFinalizacao::TEspera;
  constexpr int kLimiteMs = 3000;
  constexpr auto kLimite = std::chrono::milliseconds(kLimiteMs);
  struct Caso {
    const char* nome;
    // When the watch looks, from the step's start; when the step reports its
    // end (none: it never does).
    std::vector<Clock::duration> olhares;
    std::optional<Clock::duration> fim;
    TDesfecho desfecho;
    bool encerraNavegador;
    // How the log says it came back, after "etapa concluída em " (nothing
    // when it never did).
    std::string logado;
    bool sai = false;  // the program is ended at the step's deadline
    TEspera espera = TEspera::Propria;
    const char* aos = "";  // when in the step the browser's end had its processes ended
  };
  const std::vector<Caso> casos = {
      {"ends at its bound, the watch looking at the same instant first", {kLimite, kLimite}, kLimite,
       TDesfecho::NoLimite, false, "3,0 s"},
      {"ends at its bound, the watch looking a moment later", {kLimite + kUm}, kLimite, TDesfecho::NoLimite, false,
       "3,0 s"},
      {"its return reaches the watch long after its bound", {kLimite, kLimite + 2 * kSilencio, kLimite + kTeto - kUm},
       kLimite + kTeto - kUm, TDesfecho::Atrasada, false, "23,0 s, 20,0 s após o limite"},
      {"ends past its ceiling before the watch looks again", {kLimite + kTeto - kUm}, kLimite + kTeto,
       TDesfecho::Atrasada, false, "23,0 s, 20,0 s após o limite"},
      {"never ends", {kLimite, kLimite + kTeto, kLimite + kTeto + kUm}, std::nullopt, TDesfecho::Parada, true, ""},
      {"never ends, watched up to its deadline",
       {kLimite + kTeto, kLimite + 2 * kTeto - kUm, kLimite + 2 * kTeto, kLimite + 3 * kTeto},
       std::nullopt,
       TDesfecho::Parada,
       true,
       "",
       true},
      {"ends past its ceiling, watched up to where its deadline was",
       {kLimite + kTeto, kLimite + 3 * kTeto},
       kLimite + kTeto + kUm,
       TDesfecho::Parada,
       true,
       "23,1 s, 20,1 s após o limite"},
      {"ends within its bound", {kUm}, 400 * kUm, TDesfecho::NoLimite, false, "0,4 s"},
      {"the browser's end, before the time kept for its return", {kLimite - kRetorno - kUm},
       kLimite - kRetorno - kUm, TDesfecho::NoLimite, false, "1,0 s", false, TEspera::PeloNavegador},
      {"the browser's end, held into the time kept for its return", {kLimite - kRetorno, kLimite - kUm},
       kLimite - kUm, TDesfecho::NoLimite, true, "3,0 s", false, TEspera::PeloNavegador, "1,0"},
      {"the browser's end, past its bound", {kLimite, kLimite + kUm}, kLimite + kUm, TDesfecho::Atrasada, true,
       "3,1 s, 0,1 s após o limite", false, TEspera::PeloNavegador, "3,0"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::vector<std::string> log;
    SetLogAtendimentosDestino([&log](const std::string& linha) { log.push_back(linha); });
    const Clock::time_point inicio = Clock::now();
    Clock::time_point agora = inicio;
    int encerramentos = 0, saidas = 0, registros = 0;
    const std::string etapa = caso.espera == TEspera::PeloNavegador
                                  ? "Aguardando o navegador encerrar (até 3 s)"
                                  : "Aguardando o banco de dados gravar os registros pendentes (até 3 s)";
    {
      TPrazoDaFinalizacao prazo([&agora] { return agora; },
                                [&encerramentos] {
                                  ++encerramentos;
                                  return 1;
                                },
                                [&saidas] { ++saidas; });
      prazo.AntesDeSair([&] { registros += saidas == 0 ? 1 : 100; });
      prazo.Etapa(etapa, kLimiteMs, caso.espera);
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
    EXPECT_EQ(registros, caso.sai ? 1 : 0) << "the rows' wait before the program ends";
    EXPECT_EQ(LinhasCom(log, "Finalizando: etapa concluída"), caso.logado.empty() ? 0 : 1)
        << ::testing::PrintToString(log);
    if (!caso.logado.empty()) {
      EXPECT_EQ(LinhasCom(log, "Finalizando: etapa concluída em " + caso.logado + " (" + etapa + ")"), 1)
          << ::testing::PrintToString(log);
    }
    EXPECT_EQ(LinhasCom(log, "Finalizando: etapa tomada por parada, não terminou em 20 s após o limite (" + etapa + ")"),
              parada ? 1 : 0);
    EXPECT_EQ(LinhasCom(log, "Finalizando: o navegador não encerrou a 2 s do limite (" + etapa +
                                 "); 1 processo do navegador encerrado aos " + caso.aos + " s da etapa"),
              caso.espera == TEspera::PeloNavegador && caso.encerraNavegador ? 1 : 0)
        << ::testing::PrintToString(log);
  }
}

// The engine ended its browser, whose helpers it left behind: stopped, and
// under this process once their parent was gone (the engine kills its child
// browser only). At the last step they are given their moment to end, within
// the step's bound, and then ended and reaped, the log saying how many; one
// that ends by itself meanwhile is left to do so, and reaped. A child of
// this process that is none of the browser's is left alone.
TEST(FinalizacaoTest, WhatTheBrowserLeavesBehindIsEndedWithinTheLastStep) {
  QtTestApp();
  process::AdoptOrphans();  // as the program does at its start
  struct Caso {
    const char* nome;
    bool parado;  // the helper is stopped (SIGSTOP) and never ends by itself
    const char* linha;  // the log's line; none when nothing was ended
  };
  const std::vector<Caso> casos = {
      {"a stopped helper left by its browser", true,
       "Finalizando: o navegador encerrou deixando processos seus; 1 processo do navegador encerrado (Aguardando o "
       "navegador encerrar (até 8 s))"},
      {"a helper that ends by itself", false, nullptr},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::vector<std::string> log;
    SetLogAtendimentosDestino([&log](const std::string& linha) { log.push_back(linha); });
    const pid_t alheio = ::fork();
    ASSERT_GE(alheio, 0);
    if (alheio == 0) {
      ::execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    {
      // The browser starts its helper, says its number, and ends when told.
      int pronto[2], fim[2];
      ASSERT_EQ(::pipe(pronto), 0);
      ASSERT_EQ(::pipe(fim), 0);
      const pid_t navegador =
          IniciarNavegador(std::string("sleep ") + (caso.parado ? "600" : "0.2") +
                               " </dev/null >/dev/null & echo $!; read x",
                           fim[0], pronto[1]);
      ASSERT_GE(navegador, 0);
      ::close(pronto[1]);
      ::close(fim[0]);
      char numero[32] = {};
      ASSERT_GT(::read(pronto[0], numero, sizeof numero - 1), 0);
      ::close(pronto[0]);
      const pid_t ajudante = static_cast<pid_t>(std::atoi(numero));
      if (caso.parado) ::kill(ajudante, SIGSTOP);
      TPrazoDaFinalizacao prazo;
      prazo.Etapa("Aguardando o navegador encerrar (até 8 s)", 8000, TPrazoDaFinalizacao::TEspera::PeloNavegador);
      // The browser ends; its helper is then this process's.
      ASSERT_EQ(::write(fim[1], "\n", 1), 1);
      ::close(fim[1]);
      ASSERT_EQ(::waitpid(navegador, nullptr, 0), navegador);
      if (caso.parado) {
        ASSERT_EQ(process::BrowserProcesses(navegador, {}).Running(), std::vector<pid_t>{ajudante})
            << "the helper was not adopted";
      }

      prazo.EncerrarProcessosRestantes([] { QCoreApplication::processEvents(); }, 500);
      EXPECT_TRUE(process::BrowserProcesses(navegador, {}).Running().empty());
      EXPECT_EQ(::kill(ajudante, 0), -1) << "the helper was not reaped";
      prazo.Fim();
      EXPECT_EQ(prazo.Desfecho(), TDesfecho::NoLimite);
    }
    QCoreApplication::processEvents();  // the log's lines reach their destination on the GUI thread
    SetLogAtendimentosDestino(nullptr);
    EXPECT_EQ(::waitpid(alheio, nullptr, WNOHANG), 0) << "a process none of the browser's was ended";
    ::kill(alheio, SIGKILL);
    ::waitpid(alheio, nullptr, 0);
    EXPECT_EQ(LinhasCom(log, "processo"), caso.linha != nullptr ? 1 : 0) << ::testing::PrintToString(log);
    if (caso.linha != nullptr) {
      EXPECT_EQ(LinhasCom(log, caso.linha), 1) << ::testing::PrintToString(log);
    }
  }
}

}  // namespace
}  // namespace tmx::test
