// The program's own steps of its end, after the main window's event loop:
// each step's work runs away from the GUI thread, so that the wait window
// repaints and answers a close meanwhile; and a watch over every step's bound.
#pragma once

#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tmx {

// Runs `trabalho` on a thread of its own while the GUI thread goes on with
// its events, and returns once it has ended. An exception of the work is
// logged, never let out.
void EsperarSemTravarAJanela(const std::function<void()>& trabalho);

// The watch over the end's steps. A step whose GUI thread stops answering
// for kGuiParadaMs is held up by the browser's processes above all (the
// engine calls into them on the GUI thread and waits): they are ended then,
// so that the step returns and the wait window answers again. Each step ends
// by its own bounded wait; it is given kFolgaMs past its bound to return.
// One that has not ended by then is taken for a stall: the browser's
// processes are ended for it too. That judgement and the step's end are
// taken under one lock, so a step that ends in time is never taken for a
// stall, whichever thread comes first. A step that has not ended kFolgaMs
// after that (a library call that never returns) does not keep the program
// alive: what was waited for is logged and the program ends with the
// closing's status. Nothing is lost: the rows still waiting for the database
// are in their journal already. Each step's outcome goes to the log.
class TPrazoDaFinalizacao {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kFolgaMs = 2000;
  // Under the few seconds after which a window manager calls a window not
  // responding.
  static constexpr int kGuiParadaMs = 3000;

  enum class TDesfecho : std::uint8_t { EmCurso, NoLimite, Parada };

  // The steady clock, and a watch on a thread of its own.
  TPrazoDaFinalizacao();
  // A clock of the caller's, and no thread: the caller looks (Olhar); the
  // browser's processes are ended by `encerrar`, and `sair` ends the program.
  TPrazoDaFinalizacao(std::function<Clock::time_point()> relogio, std::function<int()> encerrar,
                      std::function<void()> sair);
  ~TPrazoDaFinalizacao();

  // The step `etapa` began (on the GUI thread); it has `limiteMs` (and the
  // grace). The step before it has ended.
  void Etapa(const std::string& etapa, int limiteMs);
  // The last step has ended.
  void Fim();
  // The GUI thread answers (a timer of its own says so while it runs).
  void Batida();
  // One look of the watch at the clock's time.
  void Olhar();
  // How the step begun last stands.
  TDesfecho Desfecho() const;

 private:
  TPrazoDaFinalizacao(std::function<Clock::time_point()> relogio, std::function<int()> encerrar,
                      std::function<void()> sair, bool vigiaPropria);
  void Vigiar();
  // Under FLock.
  void Terminar();
  void TomarPorParada();
  // Why the step under watch is held up, when the browser's processes are
  // to be ended for it; empty while it is not.
  std::string MotivoParaEncerrarNavegador(Clock::time_point agora) const;

  const std::function<Clock::time_point()> FRelogio;
  const std::function<int()> FEncerrar;
  const std::function<void()> FSair;
  const bool FVigiaPropria;
  mutable std::mutex FLock;
  std::condition_variable FMudou;
  bool FFim = false;
  std::string FEtapa;
  TDesfecho FDesfecho = TDesfecho::NoLimite;
  // The step under watch has returned (in its bound or not): taken for a
  // stall or not, only one that has not returned ends the program.
  bool FTerminada = true;
  Clock::time_point FParada;  // the step is taken for a stall if it has not ended by then
  Clock::time_point FPrazo;   // and the program ends if it has not ended by then
  bool FNavegadorEncerrado = false;  // for the step under watch
  // The GUI thread's last answer, stamped by a timer of its own.
  std::atomic<Clock::rep> FBatida{0};
  std::unique_ptr<QTimer> FPulso;
  std::thread FVigia;
};

// Ends (SIGKILL) every process this one started that still runs, with the
// processes those started: at the end of the program these are the
// browser's. Answers how many were ended.
int EncerrarProcessosDoNavegador();

}  // namespace tmx
