#include "app/Finalizacao.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>

#include "automation/LogAtendimentos.h"

namespace tmx {

void EsperarSemTravarAJanela(const std::function<void()>& trabalho, const std::function<void()>& aoTerminar) {
  QEventLoop laco;
  std::thread fio([&trabalho, &aoTerminar, &laco] {
    Protegido("Finalizando", trabalho);
    if (aoTerminar) Protegido("Finalizando", aoTerminar);
    // Queued: it reaches the loop once the loop runs, however early the
    // work ends.
    QMetaObject::invokeMethod(&laco, [&laco] { laco.quit(); }, Qt::QueuedConnection);
  });
  laco.exec();
  fio.join();
}

namespace {

// Tenths of a second, rounded up: "3,1" for 3001 ms, so that a step past its
// bound by a millisecond never reads as within it.
std::string Segundos(TPrazoDaFinalizacao::Clock::duration tempo) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tempo).count();
  const long long decimos = ms <= 0 ? 0 : (ms + 99) / 100;
  return std::to_string(decimos / 10) + "," + std::to_string(decimos % 10) + " s";
}

std::string ProcessosEncerrados(int quantos) {
  return std::to_string(quantos) +
         (quantos == 1 ? " processo do navegador encerrado" : " processos do navegador encerrados");
}

}  // namespace

TPrazoDaFinalizacao::TPrazoDaFinalizacao()
    : TPrazoDaFinalizacao([] { return Clock::now(); },
                          [this] {
                            std::lock_guard<std::mutex> guard(FLockDosProcessos);
                            return FProcessos.EndNew();
                          },
                          [] {
                            std::fflush(stderr);
                            ::_exit(0);
                          },
                          true) {}

TPrazoDaFinalizacao::TPrazoDaFinalizacao(std::function<Clock::time_point()> relogio, std::function<int()> encerrar,
                                         std::function<void()> sair)
    : TPrazoDaFinalizacao(std::move(relogio), std::move(encerrar), std::move(sair), false) {}

TPrazoDaFinalizacao::TPrazoDaFinalizacao(std::function<Clock::time_point()> relogio, std::function<int()> encerrar,
                                         std::function<void()> sair, bool vigiaPropria)
    : FRelogio(std::move(relogio)),
      FEncerrar(std::move(encerrar)),
      FSair(std::move(sair)),
      FVigiaPropria(vigiaPropria),
      FPulso(std::make_unique<QTimer>()) {
  FPulso->setInterval(100);
  QObject::connect(FPulso.get(), &QTimer::timeout, [this] { Batida(); });
}

TPrazoDaFinalizacao::~TPrazoDaFinalizacao() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FFim = true;
  }
  FMudou.notify_all();
  if (FVigia.joinable()) FVigia.join();
}

void TPrazoDaFinalizacao::Batida() {
  FBatida.store(FRelogio().time_since_epoch().count());
}

void TPrazoDaFinalizacao::Terminar(Clock::time_point agora, const std::string& desfecho) {
  if (FEtapa.empty() || FTerminada) return;
  FTerminada = true;
  const bool noLimite = agora <= FLimite;
  // One taken for a stall already stays so; it says when it came back all the same.
  if (FDesfecho == TDesfecho::EmCurso) FDesfecho = noLimite ? TDesfecho::NoLimite : TDesfecho::Atrasada;
  const std::string atraso = noLimite ? std::string() : ", " + Segundos(agora - FLimite) + " após o limite";
  LogAtendimentos("Finalizando: " + (desfecho.empty() ? "etapa concluída em " + Segundos(agora - FInicio) : desfecho) +
                  atraso + " (" + FEtapa + ")");
}

void TPrazoDaFinalizacao::EncerrarNavegador(const std::string& motivo, Clock::time_point agora) {
  FNavegadorEncerrado = true;
  const int encerrados = FEncerrar ? FEncerrar() : 0;
  if (encerrados == 0) return;
  // When, in the step: a step's processes are never ended before the time
  // kept for its return.
  LogAtendimentos("Finalizando: " + motivo + " (" + FEtapa + "); " + ProcessosEncerrados(encerrados) + " aos " +
                  Segundos(agora - FInicio) + " da etapa");
}

void TPrazoDaFinalizacao::Etapa(const std::string& etapa, int limiteMs, TEspera espera) {
  const Clock::time_point agora = FRelogio();
  Batida();
  if (!FPulso->isActive()) FPulso->start();
  {
    std::lock_guard<std::mutex> guard(FLock);
    Terminar(agora);
    FEtapa = etapa;
    FEspera = espera;
    FDesfecho = TDesfecho::EmCurso;
    FTerminada = false;
    FInicio = agora;
    FLimite = agora + std::chrono::milliseconds(limiteMs);
    FParada = FLimite + std::chrono::milliseconds(kTetoMs);
    FPrazo = FParada + std::chrono::milliseconds(kTetoMs);
    FNavegadorEncerrado = false;
    if (FVigiaPropria && !FVigia.joinable()) FVigia = std::thread([this] { Vigiar(); });
  }
  // The browser's processes as they are now, while its child browser still leads them.
  if (FVigiaPropria) {
    std::lock_guard<std::mutex> guard(FLockDosProcessos);
    FProcessos.Running();
  }
  FMudou.notify_all();
}

void TPrazoDaFinalizacao::Fim(const std::string& desfecho) {
  std::lock_guard<std::mutex> guard(FLock);
  Terminar(FRelogio(), desfecho);
}

void TPrazoDaFinalizacao::EncerrarProcessosRestantes(const std::function<void()>& entreOlhares, int retornoMs) {
  Clock::time_point limite;
  {
    std::lock_guard<std::mutex> guard(FLock);
    limite = FLimite - std::chrono::milliseconds(retornoMs);
    // Ended here, by `ate` at the latest: the watch, which would wait for this end's looks
    // holding the step's lock (and Fim behind it), leaves them to it.
    FNavegadorEncerrado = true;
  }
  const Clock::time_point ate = std::min(FRelogio() + std::chrono::milliseconds(kRestantesMs), limite);
  int encerrados = 0;
  {
    // Those the watch ended before in this close are not counted again, whether gone or not.
    std::lock_guard<std::mutex> guard(FLockDosProcessos);
    encerrados = FProcessos.End(ate, limite, entreOlhares);
  }
  std::lock_guard<std::mutex> guard(FLock);
  if (encerrados > 0)
    LogAtendimentos("Finalizando: o navegador encerrou deixando processos seus; " +
                    ProcessosEncerrados(encerrados) + " (" + FEtapa + ")");
}

void TPrazoDaFinalizacao::AntesDeSair(std::function<void()> trabalho) {
  std::lock_guard<std::mutex> guard(FLock);
  FAntesDeSair = std::move(trabalho);
}

int TPrazoDaFinalizacao::RestanteMs() const {
  std::lock_guard<std::mutex> guard(FLock);
  const auto restante = std::chrono::duration_cast<std::chrono::milliseconds>(FLimite - FRelogio()).count();
  return static_cast<int>(std::max<long long>(restante, 0));
}

TPrazoDaFinalizacao::TDesfecho TPrazoDaFinalizacao::Desfecho() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FDesfecho;
}

std::string TPrazoDaFinalizacao::MotivoParaEncerrarNavegador(Clock::time_point agora) const {
  // Up to the time kept for its return a step is its own: only one held
  // past it is helped.
  if (FNavegadorEncerrado || agora < FLimite - std::chrono::milliseconds(kRetornoMs)) return {};
  if (FDesfecho == TDesfecho::Parada) return "não terminou no limite";
  const std::string perto = "a " + std::to_string(kRetornoMs / 1000) + " s do limite";
  if (FEspera == TEspera::PeloNavegador) return "o navegador não encerrou " + perto;
  const Clock::time_point batida{Clock::duration(FBatida.load())};
  if (agora - batida >= std::chrono::milliseconds(kGuiParadaMs))
    return "chegou " + perto + " com a janela sem responder por " + std::to_string(kGuiParadaMs / 1000) + " s";
  return {};
}

void TPrazoDaFinalizacao::Olhar() {
  std::lock_guard<std::mutex> guard(FLock);
  // A step taken for a stall is still watched: if it never returns, the
  // program ends at its deadline.
  if (FTerminada) return;
  const Clock::time_point agora = FRelogio();
  if (FDesfecho == TDesfecho::EmCurso && agora >= FParada) {
    FDesfecho = TDesfecho::Parada;
    LogAtendimentos("Finalizando: etapa tomada por parada, não terminou em " + std::to_string(kTetoMs / 1000) +
                    " s após o limite (" + FEtapa + ")");
  }
  if (const std::string motivo = MotivoParaEncerrarNavegador(agora); !motivo.empty())
    EncerrarNavegador(motivo, agora);
  if (agora < FPrazo) return;
  LogAtendimentos("Finalizando: não terminou no prazo (" + FEtapa + "); o Tramontix termina sem esperar mais");
  FTerminada = true;  // looked at no more
  // What a step never reached would have done, within its own bound.
  if (FAntesDeSair) Protegido("Finalizando", FAntesDeSair);
  FSair();
}

void TPrazoDaFinalizacao::Vigiar() {
  // Looks often enough for a stalled GUI thread to be seen within a fraction
  // of its bound.
  constexpr auto kOlhar = std::chrono::milliseconds(250);
  std::unique_lock<std::mutex> guard(FLock);
  while (!FFim) {
    FMudou.wait_for(guard, kOlhar);
    if (FFim) break;
    guard.unlock();
    Olhar();
    guard.lock();
  }
}

}  // namespace tmx
