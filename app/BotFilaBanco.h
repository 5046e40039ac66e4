// The data module's connection works on a thread of its own: each piece of
// database work the settings window asks for runs there, one after the
// other, so that a server that stalls (its waits are bounded by the
// connection's timeouts) never holds the GUI thread. The end of each piece
// is handed back to the thread that created the queue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/BotSonda.h"

class QObject;

namespace tmx {

class TBotFilaBanco {
 public:
  using TTrabalho = std::function<void()>;
  // Called with the failure of the work, or null when it ran to its end.
  using TFim = std::function<void(std::exception_ptr falha)>;

  TBotFilaBanco();
  // Waits for the piece running (bounded by the connection's timeouts); the
  // pieces not started are dropped, and no end is delivered after this.
  ~TBotFilaBanco();
  TBotFilaBanco(const TBotFilaBanco&) = delete;
  TBotFilaBanco& operator=(const TBotFilaBanco&) = delete;

  // Runs `trabalho` on the queue's thread after the pieces before it, then
  // `fim` on the creating thread. What `trabalho` holds is let go on the
  // queue's thread, with the connection held.
  void Enfileirar(TTrabalho trabalho, TFim fim);
  // Held while a piece runs: whoever else uses the connection takes it.
  std::recursive_mutex& Uso() { return FUso; }
  // Nothing runs or waits.
  bool Ociosa() const;
  // The end of the program, in two steps so that it can share its wait with
  // other work: PedirParada lets the piece running end and starts no other;
  // Parou waits until `fim` for the queue's thread to be done, and says
  // whether it is (then the queue can go without waiting for the server).
  void PedirParada();
  bool Parou(std::chrono::steady_clock::time_point fim);

 private:
  struct TPeca {
    TTrabalho trabalho;
    TFim fim;
  };
  void Executar();
  void Rodar(TPeca& peca);

  std::recursive_mutex FUso;
  mutable std::mutex FLock;
  std::condition_variable FAcordar;
  std::deque<TPeca> FPecas;
  bool FOcupada = false;
  bool FParar = false;
  TFimDoTrabalho FParou;  // the queue's thread is done
  std::unique_ptr<QObject> FContexto;  // receiver on the creating thread
  std::thread FWorker;
};

}  // namespace tmx
