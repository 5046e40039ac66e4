/*
 * Runs timed checks on one worker thread that shares settings, deadline and flags with its callers
 * under FLock. Callers change that state and signal FAcordar when the worker must react at once;
 * the loop then decides afresh from what it finds. FFim records the loop's end, so a stop can be
 * awaited with a bound.
 */
#include "app/BotSonda.h"

#include <algorithm>

#include "datasets/ZConnection.h"

namespace tmx {

TBotSonda::TBotSonda(const TBotConfiguracao& cfg, TResultado resultado)
    : FResultado(std::move(resultado)), FConfiguracao(cfg), FUltimaResposta(Clock::now()) {
  FWorker = std::thread([this] { Executar(); });
}

void TFimDoTrabalho::Terminou() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FTerminou = true;
  }
  FMudou.notify_all();
}

bool TFimDoTrabalho::Aguardar(std::chrono::steady_clock::time_point ate) {
  std::unique_lock<std::mutex> guard(FLock);
  return FMudou.wait_until(guard, ate, [this] { return FTerminou; });
}

TBotSonda::~TBotSonda() {
  Parar(Clock::now());
  FWorker.join();
}

bool TBotSonda::Parar(Clock::time_point ate) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FParar = true;
  }
  FAcordar.notify_all();
  return FFim.Aguardar(ate);
}

void TBotSonda::Configurar(const TBotConfiguracao& cfg) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FConfiguracao = cfg;
  }
  Verificar();
}

void TBotSonda::Verificar() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FAgora = true;
  }
  FAcordar.notify_all();
}

// The worker is not woken: it sleeps to the old deadline, finds a later one and sleeps again. With
// an interval of 5000 ms and an answer noted at 4000, it wakes at 5000 and waits until 9000.
void TBotSonda::Atividade() {
  std::lock_guard<std::mutex> guard(FLock);
  FUltimaResposta = Clock::now();
}

int TBotSonda::Intervalo() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FIntervalo;
}

void TBotSonda::SetIntervalo(int ms) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FIntervalo = std::max(ms, 1);
  }
  FAcordar.notify_all();
}

void TBotSonda::Executar() {
  std::unique_lock<std::mutex> guard(FLock);
  while (!FParar) {
    const Clock::time_point hora = FUltimaResposta + std::chrono::milliseconds(FIntervalo);
    if (!FAgora && Clock::now() < hora) {
      FAcordar.wait_until(guard, hora);
      continue;
    }
    // Cleared before the lock is released, so a Verificar arriving during the check stays set and
    // brings another check right after.
    FAgora = false;
    const TBotConfiguracao cfg = FConfiguracao;
    // Check and callback run unlocked on a copy of the settings; otherwise callers would block
    // meanwhile, and a callback calling Atividade would lock FLock twice.
    guard.unlock();
    std::string erro;
    const bool responde = Checar(cfg, erro);
    if (FResultado) FResultado(responde, erro);
    guard.lock();
    // A failed check counts as an answer too: the next one waits its interval.
    FUltimaResposta = Clock::now();
  }
  guard.unlock();
  FFim.Terminou();
}

// A session opened and closed: the server listens, answers its handshake
// and takes the program's account on its database.
bool TBotSonda::Checar(const TBotConfiguracao& cfg, std::string& erro) {
  try {
    TZConnection con(nullptr);
    con.SetSQLHourGlass(false);  // the GUI's cursor is not this thread's
    ConfigurarConexao(con, cfg, true);
    const std::string limite = std::to_string(kLimite);
    con.Properties()->SetValue("MYSQL_OPT_CONNECT_TIMEOUT", limite);
    con.Properties()->SetValue("MYSQL_OPT_READ_TIMEOUT", limite);
    con.Properties()->SetValue("MYSQL_OPT_WRITE_TIMEOUT", limite);
    con.Connect();
    con.Disconnect();
    return true;
  } catch (const std::exception& e) {
    erro = e.what();
  } catch (...) {
    erro = "erro desconhecido";
  }
  return false;
}

}  // namespace tmx
