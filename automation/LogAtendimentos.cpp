#include "automation/LogAtendimentos.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>

#include "automation/RAzaverUtils.h"
#include "platform/classes/DateUtils.h"

namespace tmx {

namespace {

// Lines kept while no destination exists: enough for a start-up's faults,
// bounded for a program that never shows its window.
constexpr std::size_t kGuardadasMax = 200;

struct TLogAtendimentosEstado {
  std::mutex lock;
  TLogAtendimentosDestino destino;
  std::deque<std::string> guardadas;
  std::map<std::string, std::string, std::less<>> ultimaFalha;  // by place: the fault written last
};

TLogAtendimentosEstado& Estado() {
  static TLogAtendimentosEstado estado;
  return estado;
}

bool NaThreadDaJanela() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

// Shows one line on the GUI thread, or keeps it while there is no destination.
void Entregar(const std::string& linha) {
  TLogAtendimentosEstado& estado = Estado();
  TLogAtendimentosDestino destino;
  {
    std::lock_guard<std::mutex> guard(estado.lock);
    if (!estado.destino) {
      if (estado.guardadas.size() == kGuardadasMax) estado.guardadas.pop_front();
      estado.guardadas.push_back(linha);
      return;
    }
    destino = estado.destino;
  }
  if (NaThreadDaJanela()) {
    destino(linha);
    return;
  }
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  // The destination may be replaced meanwhile: the current one gets the line.
  QMetaObject::invokeMethod(
      app, [linha] { Entregar(linha); }, Qt::QueuedConnection);
}

// The place works again: its next fault is written again.
void EsquecerFalha(const char* onde) {
  TLogAtendimentosEstado& estado = Estado();
  std::lock_guard<std::mutex> guard(estado.lock);
  if (estado.ultimaFalha.empty()) return;
  const auto it = estado.ultimaFalha.find(std::string_view(onde));
  if (it != estado.ultimaFalha.end()) estado.ultimaFalha.erase(it);
}

}  // namespace

void LogAtendimentos(const std::string& texto) {
  try {
    const std::string linha = FormatDateTime("DD/MM/YYYY HH:NN:SS", Now()) + " - " + texto;
    std::fprintf(stderr, "tramontix: %s\n", linha.c_str());
    Entregar(linha);
  } catch (...) {
    // A line that cannot be shown must never disturb the caller.
  }
}

void SetLogAtendimentosDestino(TLogAtendimentosDestino destino) {
  TLogAtendimentosEstado& estado = Estado();
  std::deque<std::string> guardadas;
  {
    std::lock_guard<std::mutex> guard(estado.lock);
    estado.destino = std::move(destino);
    if (!estado.destino) return;
    guardadas.swap(estado.guardadas);
  }
  for (const std::string& linha : guardadas) Entregar(linha);
}

void Protegido(const char* onde, const std::function<void()>& work) noexcept {
  std::string falha;
  try {
    work();
    EsquecerFalha(onde);
    return;
  } catch (const std::exception& e) {
    falha = e.what();
  } catch (...) {
    falha = "erro desconhecido";
  }
  try {
    LogAdd(falha, std::string("ERROR ") + onde);
    TLogAtendimentosEstado& estado = Estado();
    {
      std::lock_guard<std::mutex> guard(estado.lock);
      std::string& ultima = estado.ultimaFalha[onde];
      if (ultima == falha) return;
      ultima = falha;
    }
    LogAtendimentos(std::string("Falha em ") + onde + ": " + falha);
  } catch (...) {
    // nothing more can be reported
  }
}

}  // namespace tmx
