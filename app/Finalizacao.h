// The program's own steps of its end, after the main window's event loop:
// each step's work runs away from the GUI thread, so that the wait window
// repaints and answers a close meanwhile; and a watch over every step's bound.
#pragma once

#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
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
// for kGuiParadaMs, or that still runs at its bound, is held up by the
// browser's processes above all (the engine calls into them on the GUI
// thread and waits): they are ended then, so that the step returns, the wait
// window answers again and the steps after it still run. A step that has not
// ended kFolgaMs past its bound (a library call that never returns) does not
// keep the program alive: what was waited for is logged and the program ends
// with the closing's status. Nothing is lost: the rows still waiting for the
// database are in their journal already.
class TPrazoDaFinalizacao {
 public:
  static constexpr int kFolgaMs = 2000;
  // Under the few seconds after which a window manager calls a window not
  // responding.
  static constexpr int kGuiParadaMs = 3000;

  TPrazoDaFinalizacao();
  ~TPrazoDaFinalizacao();

  // The step `etapa` began (on the GUI thread); it has `limiteMs` (and the
  // grace).
  void Etapa(const std::string& etapa, int limiteMs);

 private:
  using Clock = std::chrono::steady_clock;

  void Vigiar();
  // Why the step under watch is held up, when the browser's processes are
  // to be ended for it; empty while it is not.
  std::string MotivoParaEncerrarNavegador(Clock::time_point agora) const;

  std::mutex FLock;
  std::condition_variable FMudou;
  bool FFim = false;
  std::string FEtapa;
  Clock::time_point FLimite;
  Clock::time_point FPrazo;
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
