// A light check of the database server, so that what the program shows of
// the database follows the server while nothing else uses it: whenever the
// server has not answered anyone for Intervalo ms (the program is idle, or
// its work hangs on a server that stopped answering), a thread of its own
// opens a connection of its own with short bounds on every wait (connect,
// handshake, read, write: Limite s), and closes it again. A check can also be
// asked for at once (another connection met a failure).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "app/BotConfiguracao.h"

namespace tmx {

// The end of a worker thread, that another thread awaits up to a moment of
// its own clock (the program's end gives every part a bound).
class TFimDoTrabalho {
 public:
  // Called by the worker as it leaves.
  void Terminou();
  // Whether the worker has left by `ate`.
  bool Aguardar(std::chrono::steady_clock::time_point ate);

 private:
  std::mutex FLock;
  std::condition_variable FMudou;
  bool FTerminou = false;
};

class TBotSonda {
 public:
  // Called on the check's thread after each check: whether the server took
  // a session and, when not, why.
  using TResultado = std::function<void(bool responde, const std::string& erro)>;

  // The seconds each wait of a check may last.
  static constexpr int kLimite = 3;

  TBotSonda(const TBotConfiguracao& cfg, TResultado resultado);
  // Waits for a check in flight (bounded by kLimite per wait).
  ~TBotSonda();
  // Stops the checks and waits for the one in flight until `ate`; false
  // when it still waits on the server then (the destructor waits for it).
  bool Parar(std::chrono::steady_clock::time_point ate);
  TBotSonda(const TBotSonda&) = delete;
  TBotSonda& operator=(const TBotSonda&) = delete;

  // The settings of the next check.
  void Configurar(const TBotConfiguracao& cfg);
  // A check now.
  void Verificar();
  // The server has just answered someone else: the next check waits a whole
  // interval from now.
  void Atividade();

  int Intervalo() const;
  void SetIntervalo(int ms);

 private:
  using Clock = std::chrono::steady_clock;
  void Executar();
  static bool Checar(const TBotConfiguracao& cfg, std::string& erro);

  TResultado FResultado;
  mutable std::mutex FLock;
  std::condition_variable FAcordar;
  TBotConfiguracao FConfiguracao;
  Clock::time_point FUltimaResposta;
  int FIntervalo = 5000;
  bool FAgora = false;
  bool FParar = false;
  TFimDoTrabalho FFim;
  std::thread FWorker;
};

}  // namespace tmx
