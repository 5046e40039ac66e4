#include "app/Finalizacao.h"

#include <signal.h>
#include <sys/prctl.h>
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

struct TProcesso {
  int pid = -1;
  int pai = -1;
  bool vivo = false;  // neither a zombie nor gone
};

TProcesso ProcessoDe(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string linha;
  std::getline(stat, linha);
  // "pid (comm) state ppid ...": the name may hold blanks and parentheses.
  const std::size_t fecha = linha.rfind(')');
  if (fecha == std::string::npos) return {};
  std::istringstream resto(linha.substr(fecha + 1));
  char estado = 0;
  int pai = -1;
  resto >> estado >> pai;
  // A zombie has ended already: only its parent's wait is left.
  return {pid, pai, estado != 'Z' && estado != 'X'};
}

// The live processes under `raiz`, children before theirs.
std::vector<int> Descendentes(int raiz) {
  std::vector<TProcesso> todos;
  std::error_code erro;
  for (const fs::directory_entry& entrada : fs::directory_iterator("/proc", erro)) {
    const std::string nome = entrada.path().filename().string();
    if (nome.empty() || nome.find_first_not_of("0123456789") != std::string::npos) continue;
    todos.push_back(ProcessoDe(std::stoi(nome)));
  }
  std::vector<int> achados{raiz};
  for (std::size_t i = 0; i < achados.size(); ++i)
    for (const TProcesso& processo : todos)
      if (processo.pai == achados[i] && processo.vivo) achados.push_back(processo.pid);
  achados.erase(achados.begin());
  return achados;
}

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

std::vector<int> ProcessosDoNavegador() {
  return Descendentes(::getpid());
}

int EncerrarProcessosDoNavegador() {
  // Stopped processes are ended too: SIGKILL needs no answer.
  const std::vector<int> processos = ProcessosDoNavegador();
  for (int pid : processos) ::kill(pid, SIGKILL);
  return static_cast<int>(processos.size());
}

void AdotarProcessosDoNavegador() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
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

void TPrazoDaFinalizacao::Terminar(Clock::time_point agora) {
  if (FEtapa.empty() || FTerminada) return;
  FTerminada = true;
  const bool noLimite = agora <= FLimite;
  // One taken for a stall already stays so; it says when it came back all the same.
  if (FDesfecho == TDesfecho::EmCurso) FDesfecho = noLimite ? TDesfecho::NoLimite : TDesfecho::Atrasada;
  LogAtendimentos("Finalizando: etapa concluída em " + Segundos(agora - FInicio) +
                  (noLimite ? std::string() : ", " + Segundos(agora - FLimite) + " após o limite") + " (" + FEtapa +
                  ")");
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
    if (FVigiaPropria) AdotarProcessosDoNavegador();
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
  Terminar(FRelogio());
}

void TPrazoDaFinalizacao::EncerrarProcessosRestantes(const std::function<void()>& entreOlhares) {
  Clock::time_point ate;
  {
    std::lock_guard<std::mutex> guard(FLock);
    ate = std::min(FRelogio() + std::chrono::milliseconds(kRestantesMs), FLimite);
  }
  while (!ProcessosDoNavegador().empty() && FRelogio() < ate) {
    if (entreOlhares) entreOlhares();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::lock_guard<std::mutex> guard(FLock);
  const int encerrados = FEncerrar ? FEncerrar() : 0;
  if (encerrados > 0)
    LogAtendimentos("Finalizando: o navegador encerrou deixando processos seus; " +
                    ProcessosEncerrados(encerrados) + " (" + FEtapa + ")");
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
