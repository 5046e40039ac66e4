/*
 * Runs queued pieces of work one at a time on a worker thread and posts each one's end to the
 * thread that owns FContexto. FLock guards the queue and its flags and is released while a piece
 * runs, so Enfileirar never waits for the work itself; FUso is held during the work instead.
 */
#include "app/BotFilaBanco.h"

#include <QObject>

namespace tmx {

TBotFilaBanco::TBotFilaBanco() : FContexto(std::make_unique<QObject>()) {
  FWorker = std::thread([this] { Executar(); });
}

TBotFilaBanco::~TBotFilaBanco() {
  std::deque<TPeca> restantes;
  {
    std::lock_guard<std::mutex> guard(FLock);
    FParar = true;
    // Taken out under FLock but destroyed at the end under FUso, because what the pieces hold may
    // need the connection.
    restantes.swap(FPecas);
  }
  FAcordar.notify_all();
  FWorker.join();
  FContexto.reset();  // no end is delivered after this point
  std::lock_guard<std::recursive_mutex> uso(FUso);
  restantes.clear();
}

void TBotFilaBanco::Enfileirar(TTrabalho trabalho, TFim fim) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FPecas.push_back({std::move(trabalho), std::move(fim)});
  }
  FAcordar.notify_all();
}

bool TBotFilaBanco::Ociosa() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FPecas.empty() && !FOcupada;
}

void TBotFilaBanco::PedirParada() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FParar = true;
  }
  FAcordar.notify_all();
}

bool TBotFilaBanco::Parou(std::chrono::steady_clock::time_point fim) {
  return FParou.Aguardar(fim);
}

void TBotFilaBanco::Executar() {
  std::unique_lock<std::mutex> guard(FLock);
  for (;;) {
    FAcordar.wait(guard, [this] { return FParar || !FPecas.empty(); });
    // Checked before the queue, so a stop leaves the waiting pieces unstarted.
    if (FParar) {
      guard.unlock();
      FParou.Terminou();
      return;
    }
    TPeca peca = std::move(FPecas.front());
    FPecas.pop_front();
    FOcupada = true;
    guard.unlock();
    Rodar(peca);
    guard.lock();
    FOcupada = false;
  }
}

void TBotFilaBanco::Rodar(TPeca& peca) {
  std::exception_ptr falha;
  {
    std::lock_guard<std::recursive_mutex> uso(FUso);
    try {
      peca.trabalho();
    } catch (...) {
      falha = std::current_exception();
    }
    peca.trabalho = nullptr;  // what it held goes with the connection held
  }
  // Posted after FUso is released; the end runs once the receiving thread's event loop gets to it,
  // and is discarded if FContexto is destroyed first.
  QMetaObject::invokeMethod(
      FContexto.get(),
      [fim = std::move(peca.fim), falha] {
        if (!fim) return;
        try {
          fim(falha);
        } catch (...) {
          // an end that fails has shown its failure itself; nothing leaves a queued call
        }
      },
      Qt::QueuedConnection);
}

}  // namespace tmx
