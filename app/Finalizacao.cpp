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

void EsperarSemTravarAJanela(const std::function<void()>& trabalho) {
  QEventLoop laco;
  std::thread fio([&trabalho, &laco] {
    Protegido("Finalizando", trabalho);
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
  if (FEtapa.empty()) return;
  FTerminada = true;
  if (FDesfecho != TDesfecho::EmCurso) return;  // the watch took it for a stall already
  // The watch's own criterion: a step that ends past its grace had overrun,
  // whether or not the watch looked in time.
  if (FRelogio() >= FParada) {
    TomarPorParada();
    return;
  }
  FDesfecho = TDesfecho::NoLimite;
  LogAtendimentos("Finalizando: etapa concluída no limite (" + FEtapa + ")");
}

void TPrazoDaFinalizacao::TomarPorParada() {
  FDesfecho = TDesfecho::Parada;
  LogAtendimentos("Finalizando: etapa tomada por parada, não terminou no limite (" + FEtapa + ")");
}

void TPrazoDaFinalizacao::Etapa(const std::string& etapa, int limiteMs) {
  const Clock::time_point agora = FRelogio();
  Batida();
  if (!FPulso->isActive()) FPulso->start();
  {
    std::lock_guard<std::mutex> guard(FLock);
    Terminar();
    FEtapa = etapa;
    FDesfecho = TDesfecho::EmCurso;
    FTerminada = false;
    FParada = agora + std::chrono::milliseconds(limiteMs) + std::chrono::milliseconds(kFolgaMs);
    FPrazo = FParada + std::chrono::milliseconds(kFolgaMs);
    FNavegadorEncerrado = false;
    if (FVigiaPropria && !FVigia.joinable()) FVigia = std::thread([this] { Vigiar(); });
  }
  FMudou.notify_all();
}

void TPrazoDaFinalizacao::Fim() {
  std::lock_guard<std::mutex> guard(FLock);
  Terminar();
}

TPrazoDaFinalizacao::TDesfecho TPrazoDaFinalizacao::Desfecho() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FDesfecho;
}

std::string TPrazoDaFinalizacao::MotivoParaEncerrarNavegador(Clock::time_point agora) const {
  if (FNavegadorEncerrado) return {};
  if (FDesfecho == TDesfecho::Parada) return "não terminou no limite";
  const Clock::time_point batida{Clock::duration(FBatida.load())};
  if (agora - batida >= std::chrono::milliseconds(kGuiParadaMs))
    return "a janela não respondeu por " + std::to_string(kGuiParadaMs / 1000) + " s";
  return {};
}

void TPrazoDaFinalizacao::Olhar() {
  std::lock_guard<std::mutex> guard(FLock);
  // A step taken for a stall is still watched: if it never returns, the
  // program ends at its deadline.
  if (FTerminada) return;
  const Clock::time_point agora = FRelogio();
  if (FDesfecho == TDesfecho::EmCurso && agora >= FParada) TomarPorParada();
  if (const std::string motivo = MotivoParaEncerrarNavegador(agora); !motivo.empty()) {
    FNavegadorEncerrado = true;
    if (const int encerrados = FEncerrar ? FEncerrar() : 0; encerrados > 0)
      LogAtendimentos("Finalizando: " + motivo + " (" + FEtapa + "); " + std::to_string(encerrados) +
                      (encerrados == 1 ? " processo do navegador encerrado" : " processos do navegador encerrados"));
  }
  if (agora < FPrazo) return;
  LogAtendimentos("Finalizando: não terminou no prazo (" + FEtapa + "); o Tramontix termina sem esperar mais");
  FTerminada = true;  // looked at no more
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
