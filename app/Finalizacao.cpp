#include "app/Finalizacao.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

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

namespace fs = std::filesystem;

int PaiDe(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string linha;
  std::getline(stat, linha);
  // "pid (comm) state ppid ...": the name may hold blanks and parentheses.
  const std::size_t fecha = linha.rfind(')');
  if (fecha == std::string::npos) return -1;
  std::istringstream resto(linha.substr(fecha + 1));
  char estado = 0;
  int pai = -1;
  resto >> estado >> pai;
  return pai;
}

// The processes under `raiz`, children before theirs.
std::vector<int> Descendentes(int raiz) {
  std::vector<std::pair<int, int>> todos;  // pid, parent
  std::error_code erro;
  for (const fs::directory_entry& entrada : fs::directory_iterator("/proc", erro)) {
    const std::string nome = entrada.path().filename().string();
    if (nome.empty() || nome.find_first_not_of("0123456789") != std::string::npos) continue;
    const int pid = std::stoi(nome);
    todos.emplace_back(pid, PaiDe(pid));
  }
  std::vector<int> achados{raiz};
  for (std::size_t i = 0; i < achados.size(); ++i)
    for (const auto& [pid, pai] : todos)
      if (pai == achados[i]) achados.push_back(pid);
  achados.erase(achados.begin());
  return achados;
}

}  // namespace

int EncerrarProcessosDoNavegador() {
  // Stopped processes are ended too: SIGKILL needs no answer.
  const std::vector<int> processos = Descendentes(::getpid());
  for (int pid : processos) ::kill(pid, SIGKILL);
  return static_cast<int>(processos.size());
}

TPrazoDaFinalizacao::TPrazoDaFinalizacao()
    : TPrazoDaFinalizacao([] { return Clock::now(); }, EncerrarProcessosDoNavegador,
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

void TPrazoDaFinalizacao::Terminar() {
  if (FEtapa.empty() || FTerminada) return;
  FTerminada = true;
  if (FDesfecho != TDesfecho::EmCurso) return;  // the watch took it for a stall already
  // It returned from its own bounded wait, or once the browser's processes
  // that held it at its bound were gone: its bound was kept.
  FDesfecho = TDesfecho::NoLimite;
  LogAtendimentos("Finalizando: etapa concluída no limite (" + FEtapa + ")");
}

void TPrazoDaFinalizacao::EncerrarNavegador(const std::string& motivo, Clock::time_point agora) {
  FNavegadorEncerrado = true;
  const int encerrados = FEncerrar ? FEncerrar() : 0;
  if (encerrados == 0) return;
  // When, in the step: a step's processes are never ended before its bound.
  const auto decimos = std::chrono::duration_cast<std::chrono::milliseconds>(agora - FInicio).count() / 100;
  LogAtendimentos("Finalizando: " + motivo + " (" + FEtapa + "); " + std::to_string(encerrados) +
                  (encerrados == 1 ? " processo do navegador encerrado" : " processos do navegador encerrados") +
                  " aos " + std::to_string(decimos / 10) + "," + std::to_string(decimos % 10) + " s da etapa");
}

void TPrazoDaFinalizacao::Etapa(const std::string& etapa, int limiteMs, TEspera espera) {
  const Clock::time_point agora = FRelogio();
  Batida();
  if (!FPulso->isActive()) FPulso->start();
  {
    std::lock_guard<std::mutex> guard(FLock);
    Terminar();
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
  FMudou.notify_all();
}

void TPrazoDaFinalizacao::Fim() {
  std::lock_guard<std::mutex> guard(FLock);
  Terminar();
}

void TPrazoDaFinalizacao::AntesDeSair(std::function<void()> trabalho) {
  std::lock_guard<std::mutex> guard(FLock);
  FAntesDeSair = std::move(trabalho);
}

TPrazoDaFinalizacao::TDesfecho TPrazoDaFinalizacao::Desfecho() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FDesfecho;
}

std::string TPrazoDaFinalizacao::MotivoParaEncerrarNavegador(Clock::time_point agora) const {
  // Within its bound a step is its own: only one held past it is helped.
  if (FNavegadorEncerrado || agora < FLimite) return {};
  if (FDesfecho == TDesfecho::Parada) return "não terminou no limite";
  if (FEspera == TEspera::PeloNavegador) return "o navegador não encerrou no limite";
  const Clock::time_point batida{Clock::duration(FBatida.load())};
  if (agora - batida >= std::chrono::milliseconds(kGuiParadaMs))
    return "chegou ao limite com a janela sem responder por " + std::to_string(kGuiParadaMs / 1000) + " s";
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
