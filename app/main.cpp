// The tramontix executable: the browser process with the program's windows,
// and every sub-process the engine starts from the same executable.
//
// Order: the engine first (its configuration object reads the settings file
// and starts the engine; in a sub-process the call runs it to its end and the
// process ends), then the data module, then the main window.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/BotConfiguracao.h"
#include "app/BotDAO.h"
#include "app/Finalizacao.h"
#include "app/FrmPrincipal.h"
#include "app/TraducaoQt.h"
#include "automation/CEFConfig.h"
#include "automation/LogAtendimentos.h"
#include "automation/RAzaver.h"
#include "automation/RAzaverParts.h"
#include "automation/RAzaverUtils.h"
#include "controls/TmxMessageBox.h"
#include "drivers/mysql/ZDbcMySql.h"
#include "platform/dataset/DBHooks.h"

namespace {

bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0' && std::string(platform).rfind("xcb", 0) != 0) return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
}

int g_termPipe[2] = {-1, -1};

void OnTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_termPipe[1], &byte, 1);
}

void DuranteOFim(int) {}

// The dataset components' screen: their SQL-wait cursor is Qt's wait cursor.
class TQtDBScreen : public tmx::TDBScreen {
 public:
  tmx::TDBScreenCursor Cursor() const override { return cursor_; }
  void SetCursor(tmx::TDBScreenCursor value) override {
    if (IsWait(cursor_) && !IsWait(value)) QApplication::restoreOverrideCursor();
    if (!IsWait(cursor_) && IsWait(value)) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    cursor_ = value;
  }

 private:
  static bool IsWait(tmx::TDBScreenCursor c) { return c == tmx::dcrSQLWait || c == tmx::dcrHourGlass; }
  tmx::TDBScreenCursor cursor_ = tmx::dcrDefault;
};

bool IsSubProcess(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--type=", 0) == 0) return true;
  return false;
}

// One copy of the program per folder: two would answer every contact and
// log it twice. The lock file beside the executable is held for the
// process's life; the system lets go of it when the process ends, however it
// ends. The file also tells a copy started meanwhile whether the holder is
// running or finishing (its shut-down has begun): one line, "executando
// <pid>" or "finalizando <pid>".
int g_trava = -1;
constexpr const char* kFinalizando = "finalizando";

enum class TTrava : std::uint8_t { Tomada, OutraExecutando, OutraFinalizando };

std::string ArquivoDaTrava() {
  return tmx::ExecutableFolder() + "tramontix.lock";
}

void EscreverEstadoDaTrava(const char* estado) {
  if (g_trava < 0) return;
  const std::string texto = std::string(estado) + " " + std::to_string(::getpid()) + "\n";
  if (::ftruncate(g_trava, 0) != 0) return;
  [[maybe_unused]] const ssize_t escrito = ::pwrite(g_trava, texto.data(), texto.size(), 0);
}

// A lock that cannot be made (a read-only folder) does not stop the program.
TTrava TomarTravaDeCopiaUnica() {
  const std::string arquivo = ArquivoDaTrava();
  const int fd = ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "tramontix: %s cannot be created; a second copy would not be refused\n",
                 arquivo.c_str());
    return TTrava::Tomada;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    g_trava = fd;  // held until the process ends
    EscreverEstadoDaTrava("executando");
    return TTrava::Tomada;
  }
  char estado[64] = {};
  const ssize_t lido = ::pread(fd, estado, sizeof estado - 1, 0);
  ::close(fd);
  return lido > 0 && std::string(estado).rfind(kFinalizando, 0) == 0 ? TTrava::OutraFinalizando
                                                                     : TTrava::OutraExecutando;
}

// The copy that holds the lock is finishing: this one waits for it, at most
// kEsperaMs, with a window that says so, and answers whether it got the lock.
bool EsperarOutraCopiaFinalizar() {
  constexpr int kEsperaMs = 60000;
  constexpr const char* kTexto =
      "O Tramontix anterior ainda está finalizando nesta pasta. Esta cópia aguarda até 60 segundos que "
      "ele termine e então inicia.";
  std::fprintf(stderr, "tramontix: %s\n", kTexto);
  QMessageBox box(QMessageBox::Information, "Tramontix Velquor", QString::fromUtf8(kTexto),
                  QMessageBox::NoButton);
  tmx::FitToTitle(box);
  box.show();
  QElapsedTimer relogio;
  relogio.start();
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const TTrava trava = TomarTravaDeCopiaUnica();
    if (trava == TTrava::Tomada) return true;
    if (trava == TTrava::OutraExecutando || relogio.elapsed() >= kEsperaMs) return false;
    ::usleep(200 * 1000);
  }
}

// The second copy says why it ends; its box closes by itself, since nobody
// may be there to answer it.
void AvisarOutraCopia() {
  constexpr const char* kTexto =
      "O Tramontix já está em execução nesta pasta. Esta cópia termina; a que está aberta continua "
      "atendendo.";
  constexpr int kAvisoMs = 10000;
  std::fprintf(stderr, "tramontix: %s\n", kTexto);
  QMessageBox box(QMessageBox::Information, "Tramontix Velquor", QString::fromUtf8(kTexto), QMessageBox::Ok);
  tmx::FitToTitle(box);
  QTimer::singleShot(kAvisoMs, &box, &QMessageBox::accept);
  box.exec();
}

// Before the engine: a second copy must not touch the first one's browser
// profile and cache. Answers whether this copy runs.
bool SoEstaCopia() {
  const TTrava trava = TomarTravaDeCopiaUnica();
  if (trava == TTrava::Tomada) return true;
  if (trava == TTrava::OutraFinalizando && EsperarOutraCopiaFinalizar()) return true;
  AvisarOutraCopia();
  return false;
}

// The program's application object, made before the engine (which then uses
// it and leaves it to the program): the windows, the wait window of the
// shut-down among them, outlive the engine's shut-down.
// argc goes by reference down to the application object, which keeps that
// reference (its arguments are read again later, by the engine among others).
std::unique_ptr<QApplication> CriarAplicacao(int& argc, char** argv) {
  // The browser engine shares its graphics contexts; set before the
  // application object exists, as when the engine makes it.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return std::make_unique<QApplication>(argc, argv);
}

// The wait window says what the shut-down waits for now; the last resort
// watches the same step.
void EtapaDaFinalizacao(tmx::IRAzaverDialogs& dialogs, tmx::TPrazoDaFinalizacao& prazo, const std::string& oQue,
                        int limiteMs,
                        tmx::TPrazoDaFinalizacao::TEspera espera = tmx::TPrazoDaFinalizacao::TEspera::Propria) {
  const std::string texto = tmx::ShutDownStepText(oQue, limiteMs);
  prazo.Etapa(texto, limiteMs, espera);
  dialogs.WaitWindowStep(texto);
}

// The engine's shut-down ends the browser; its child browser that does not
// end within 5 s of being asked is killed.
constexpr int kEncerrarNavegadorMs = 8000;

// What a wait that ends by its own clock takes to come back to its step.
constexpr int kRetornoDaEsperaMs = 500;

}  // namespace

int main(int argc, char** argv) {
  using namespace tmx;
  if (!IsSubProcess(argc, argv) && !HasDisplay()) {
    std::fprintf(stderr,
                 "tramontix: no display to show its windows on (DISPLAY is not set); start it on a desktop, "
                 "or under Xvfb, or with QT_QPA_PLATFORM=offscreen\n");
    return 2;
  }
  // The browser's helpers whose parent ends come back to the program, from
  // its start, where the close and the engine find and reap them.
  if (!IsSubProcess(argc, argv)) process::AdoptOrphans();
  // An engine sub-process makes none: the engine runs it to its end.
  std::unique_ptr<QApplication> app;
  if (!IsSubProcess(argc, argv)) {
    app = CriarAplicacao(argc, argv);
    if (!SoEstaCopia()) return 1;
  }

  auto* engine = new TCEFConfig();  // the engine's application object (GlobalCEFApp)
  bool started = false;
  try {
    started = engine->StartMainProcess();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tramontix: %s\n", e.what());
  }
  if (!started) {
    const int code = engine->ProcessExitCode();
    delete engine;
    return code >= 0 ? code : 1;
  }

  if (!app) app = CriarAplicacao(argc, argv);

  int code = 0;
  TPrazoDaFinalizacao prazo;
  {
    QApplication::setApplicationDisplayName("Tramontix Velquor");
    if (!InstalarTraducoesQt(*app))
      std::fprintf(stderr,
                   "tramontix: Qt's Brazilian Portuguese texts are missing (qt6-translations-l10n)\n");
    // The shut-down has begun: a copy started meanwhile waits for this one
    // instead of ending, and the first step (the WhatsApp browser's close,
    // the component's own bounded wait) is watched.
    std::unique_ptr<IRAzaverDialogs> dialogs = CreateQtDialogs([&prazo] {
      EscreverEstadoDaTrava(kFinalizando);
      const int limite = AutomationIntervals().DisconnectBoundMs;
      prazo.Etapa(ShutDownStepText("o navegador do WhatsApp fechar", limite), limite);
    });
    SetRAzaverDialogs(dialogs.get());
    InstallRAzaverParts();
    RegisterMySQLDriver();
    TQtDBScreen dbScreen;
    SetDBScreen(&dbScreen);

    // Its faults wait for the main window's log, which shows them once it exists.
    auto dao = std::make_unique<TBotDAO>(nullptr, ArquivoERPIni(),
                                         [](const std::string& line) { LogAtendimentos(line); });
    // A close whose first step never returns still gives the rows waiting
    // for the database their bounded wait before the program ends.
    prazo.AntesDeSair([&dao] {
      if (dao) dao->Canal().AguardarFim();
    });
    {
      TfrmPrincipal window(*dao);
      window.show();
      // SIGTERM (a service manager, the session's end) shuts down in order,
      // without the question.
      std::unique_ptr<QSocketNotifier> termNotifier;
      if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_termPipe) == 0) {
        termNotifier = std::make_unique<QSocketNotifier>(g_termPipe[0], QSocketNotifier::Read);
        QObject::connect(termNotifier.get(), &QSocketNotifier::activated, &window, [&window, &termNotifier] {
          Protegido("SIGTERM", [&window, &termNotifier] {
            char byte = 0;
            [[maybe_unused]] const ssize_t got = ::read(g_termPipe[0], &byte, 1);
            termNotifier->setEnabled(false);
            window.FinalizarSemPergunta();
          });
        });
        std::signal(SIGTERM, OnTerminate);
      }
      // TRAMONTIX_AUTOSTART=1: the service starts with the program (an
      // unattended machine that restarts), as if "Iniciar serviço" were pressed.
      if (const char* autostart = std::getenv("TRAMONTIX_AUTOSTART");
          autostart != nullptr && std::string(autostart) == "1")
        QTimer::singleShot(0, &window, [&window] {
          Protegido("Iniciar serviço", [&window] {
            try {
              window.SpeedButton1Click();
            } catch (const ELastingRefusal&) {
              // Already in "Log atendimentos"; nobody waits for a box.
            }
          });
        });
      code = app->exec();
      // The close is under way: a SIGTERM now asks for what already
      // happens and must not cut it short (a window manager sends one to a
      // window that missed its ping while a step held the GUI thread, and
      // the default action would end the program mid-close, its wait
      // window gone and the steps after it skipped).
      std::signal(SIGTERM, DuranteOFim);
    }
    SetRAzaverDialogs(nullptr);
    SetDBScreen(nullptr);
    // The rows still waiting for the database get their bounded wait (the
    // rest stay in the journal), and work of the settings window still on
    // the database the same wait; then the engine ends the browser. The wait
    // window says which, up to the end, and stays live meanwhile.
    // That wait ends by its own clock, and its return reaches the step a
    // moment later: the wait is kept that moment short of the bound the
    // step announces (and of the step's time already spent), and its
    // outcome names the step's bound, the one the operator read.
    const int limiteDosRegistros = dao->Canal().EsperaFim();
    EtapaDaFinalizacao(*dialogs, prazo, "o banco de dados gravar os registros pendentes", limiteDosRegistros);
    dao->Canal().SetEsperaFim(std::max(prazo.RestanteMs() - kRetornoDaEsperaMs, 0), limiteDosRegistros);
    prazo.AntesDeSair({});  // this step does it
    // The step ends when its wait does, on the waiting thread: however late
    // the GUI thread hears of it; its one outcome is the wait's.
    EncerrarDAO(std::move(dao), [&prazo](const std::function<std::string()>& espera) {
      std::string desfecho;
      EsperarSemTravarAJanela([&espera, &desfecho] { desfecho = espera(); },
                              [&prazo, &desfecho] { prazo.Fim(desfecho); });
    });
    // The engine goes after the windows and before the toolkit's
    // application object, which its browser objects need to the end.
    if (GlobalCEFApp != nullptr) {
      EtapaDaFinalizacao(*dialogs, prazo, "o navegador encerrar", kEncerrarNavegadorMs,
                         TPrazoDaFinalizacao::TEspera::PeloNavegador);
      // While the engine waits on this thread for the browser's processes
      // to end (where it lets the program in), the wait window paints and
      // answers its window manager; nothing the operator does reaches the
      // program (the window refuses a close, a SIGTERM is ignored by now),
      // and nothing here calls the engine.
      const auto eventos = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
      // Its wait ends by its own clock, that moment short of the step's bound.
      GlobalCEFApp->ShutDown(eventos, std::max(prazo.RestanteMs() - kRetornoDaEsperaMs, 0));
      delete GlobalCEFApp;
      // The engine ends its browser, not always every process the browser
      // started (a browser ended while its helpers were stopped leaves them
      // behind): what is left is ended within the same step, its wait too
      // that moment short of the step's bound.
      prazo.EncerrarProcessosRestantes(eventos, kRetornoDaEsperaMs);
    }
    prazo.Fim();
    dialogs.reset();
  }
  return code;
}
