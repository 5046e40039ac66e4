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
#include <vector>

#include "platform/process/BrowserProcesses.h"

namespace tmx {

// Runs `trabalho` on a thread of its own while the GUI thread goes on with
// its events, and returns once it has ended. An exception of the work is
// logged, never let out. `aoTerminar` is called on that thread once the work
// has ended, however it ended, before the GUI thread hears of it.
void EsperarSemTravarAJanela(const std::function<void()>& trabalho, const std::function<void()>& aoTerminar = {});

// The watch over the end's steps. Each step ends by its own bounded wait,
// and until kRetornoMs before that bound it is left alone, even one that
// holds the GUI thread (a healthy browser may take seconds to end there, and
// its processes ended mid-way lose what it was saving). The last kRetornoMs
// of the bound are the step's own call's to come back in once the browser's
// processes are gone, so that the step keeps the bound it announced. A step
// still running then whose GUI thread has not answered for kGuiParadaMs is
// held up by the
// browser's processes above all (the engine calls into them on the GUI
// thread and waits), and so is one that waits for their end itself (the
// engine's end, TEspera::PeloNavegador, though the GUI thread answers
// meanwhile): they are ended then, and the step is waited for, its
// return being what ends the wait: the engine's call comes back once its
// processes are gone, however long a busy machine takes to run it, and the
// steps after it run. A step that has not returned kTetoMs past its bound
// (the GUI thread answering or not) is taken for a stall: the browser's
// processes are ended for it if they were not. One that has not returned
// kTetoMs after that (a call that never returns) does not keep the program
// alive: what was waited for is logged, the work left for that case
// (AntesDeSair: the rows still waiting get their own bounded wait) is done
// on the watch's thread, and the program ends with the closing's status.
// Every judgement and the step's end are taken under one lock, so whichever
// thread comes first, a step is judged on what it did. Each step's outcome
// goes to the log as it was: how long the step took, and, for one that came
// back past its bound, by how much.
class TPrazoDaFinalizacao {
 public:
  using Clock = std::chrono::steady_clock;
  // Under the few seconds after which a window manager calls a window not
  // responding.
  static constexpr int kGuiParadaMs = 3000;
  // What a call held by the browser's processes takes to come back once
  // they are ended (Qt WebEngine's read from its helper, on a busy machine).
  static constexpr int kRetornoMs = 2000;
  // Only a call that does not return: far past what a busy machine takes
  // to come back from one whose processes have been ended.
  static constexpr int kTetoMs = 20000;

  // NoLimite: came back within the bound it announced; Atrasada: came back
  // past it (before it was taken for a stall); Parada: taken for a stall.
  enum class TDesfecho : std::uint8_t { EmCurso, NoLimite, Atrasada, Parada };
  // What holds a step: its own bounded wait, or the browser's processes
  // themselves, whose end it waits for (the engine's end, which keeps the
  // GUI thread answering meanwhile where the engine allows it): kRetornoMs
  // before its bound such a step has them ended, whether the GUI thread
  // answers or not.
  enum class TEspera : std::uint8_t { Propria, PeloNavegador };

  // The steady clock, and a watch on a thread of its own.
  TPrazoDaFinalizacao();
  // A clock of the caller's, and no thread: the caller looks (Olhar); the
  // browser's processes are ended by `encerrar`, and `sair` ends the program.
  TPrazoDaFinalizacao(std::function<Clock::time_point()> relogio, std::function<int()> encerrar,
                      std::function<void()> sair);
  ~TPrazoDaFinalizacao();

  // The step `etapa` began (on the GUI thread); it has `limiteMs`. The step
  // before it has ended.
  void Etapa(const std::string& etapa, int limiteMs, TEspera espera = TEspera::Propria);
  // The step under watch has ended: on the GUI thread, or on the thread of
  // a step whose work runs away from it. Its one line in the log says how:
  // `desfecho` when given (what the step's own wait did not get done),
  // else "etapa concluída em ..."; either way with how far past its bound
  // it came back, when it did.
  void Fim(const std::string& desfecho = {});
  // The GUI thread answers (a timer of its own says so while it runs).
  void Batida();
  // One look of the watch at the clock's time.
  void Olhar();
  // How the step begun last stands.
  TDesfecho Desfecho() const;
  // What is left, in ms, of the bound of the step begun last (none: 0). A wait of the step is
  // given what is left of it, not its whole bound: the step's start may have taken some of it.
  int RestanteMs() const;
  // Work that a step to come does, done on the watch's thread before it ends
  // the program if that step is never reached; bounded by itself. Cleared
  // (empty) when that step begins.
  void AntesDeSair(std::function<void()> trabalho);
  // The browser's end came back: what is left of its processes (stopped
  // ones, or those whose parent, the browser, was ended and left them to
  // this process) is given kRestantesMs to end by itself, within the step's
  // bound, and is then ended and reaped, the log saying how many (those the
  // watch ended before in this close are not counted again). `entreOlhares`
  // runs between looks (the GUI thread's events). Its wait ends `retornoMs`
  // short of the step's bound: what the step still does after it (its log
  // line, its end) has that moment. Processes still running when the last
  // step ends would outlive the program, holding its browser profile. Only
  // the browser's processes: platform/process/BrowserProcesses.h.
  void EncerrarProcessosRestantes(const std::function<void()>& entreOlhares, int retornoMs);
  static constexpr int kRestantesMs = 1000;

 private:
  TPrazoDaFinalizacao(std::function<Clock::time_point()> relogio, std::function<int()> encerrar,
                      std::function<void()> sair, bool vigiaPropria);
  void Vigiar();
  // Under FLock; the step came back at `agora`, as `desfecho` says (Fim).
  void Terminar(Clock::time_point agora, const std::string& desfecho = {});
  void EncerrarNavegador(const std::string& motivo, Clock::time_point agora);
  // Why the browser's processes are to be ended for the step under watch
  // now; empty while they are not.
  std::string MotivoParaEncerrarNavegador(Clock::time_point agora) const;

  const std::function<Clock::time_point()> FRelogio;
  const std::function<int()> FEncerrar;
  const std::function<void()> FSair;
  const bool FVigiaPropria;
  mutable std::mutex FLock;
  std::condition_variable FMudou;
  bool FFim = false;
  std::string FEtapa;
  TEspera FEspera = TEspera::Propria;
  TDesfecho FDesfecho = TDesfecho::NoLimite;
  // The step under watch has returned: taken for a stall or not, only one
  // that has not returned ends the program.
  bool FTerminada = true;
  Clock::time_point FInicio;
  Clock::time_point FLimite;  // the bound the step announced
  Clock::time_point FParada;  // the step is taken for a stall if it has not returned by then
  Clock::time_point FPrazo;   // and the program ends if it has not returned by then
  bool FNavegadorEncerrado = false;  // for the step under watch
  std::function<void()> FAntesDeSair;
  // The GUI thread's last answer, stamped by a timer of its own.
  std::atomic<Clock::rep> FBatida{0};
  std::unique_ptr<QTimer> FPulso;
  // The browser's processes, each counted once by every end of this close
  // (the watch's and the last step's); taken at each step's start.
  std::mutex FLockDosProcessos;
  process::BrowserProcesses FProcessos;
  std::thread FVigia;
};

}  // namespace tmx
