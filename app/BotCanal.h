// The dialogue's own road to the database: a connection of its own (so that
// it never closes what the settings window holds open) on which the menu is
// read and every menu and answer sent is recorded in `registros`.
//
// The connection lives on a worker thread of its own, so that a server that
// stalls or a host that drops packets never holds up an answer or the
// window: the menu is read there while the caller waits at most
// EsperaMenu ms (then, until the worker is back, and whenever the server is
// known to be away, the menu last read answers at once), and the rows are
// written there while the caller goes on. The program serves for days: before each use a lost connection (the
// server's idle timeout, a restart) is noticed by a ping and opened again.
// While the server stays away, or refuses to write (read-only, disk full,
// a lock wait), the failure is written to the log once and the rows wait, in
// order; the worker tries again after a pause that doubles from
// PrimeiraRetentativa up to IntervaloRetentativa ms, so that the state it
// reports follows a server that came back within that bound. Only a row the server
// refuses for its own content (a value too long) is dropped, and logged.
//
// Every row is first written to a journal file (TDiarioRegistros) and only
// then counts as logged; the rows a journal holds at start (an earlier run
// ended before the server took them) are written first. The end waits at
// most EsperaFim ms for the rows still waiting, and leaves the rest in the
// journal; a road still held up then by a server that does not answer is
// left to the process's end (EncerrarCanal).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/BotConfiguracao.h"
#include "app/BotDados.h"
#include "app/BotDiario.h"
#include "app/BotSonda.h"
#include "platform/classes/Types.h"

class QObject;

namespace tmx {

class TZConnection;

// What the dialogue's road knows of the database.
enum class TEstadoBanco : std::uint8_t {
  Conectado,        // the last use succeeded
  Indisponivel,     // the server cannot be reached or refused the session
  GravacaoRecusada  // the server answers but refuses to write the rows (they wait)
};

class TBotCanal : public IBotDados {
 public:
  using TOnEstadoBanco = std::function<void(TEstadoBanco estado)>;

  // Connects at first use; settings that cannot be used (a port that is no
  // number) are reported as a failure there. `log` and OnEstado are called on
  // the thread that creates the object. `diario` names the journal file of
  // the waiting rows (none when empty); the rows it holds are taken up.
  TBotCanal(const TBotConfiguracao& cfg, TBotLogLine log, const std::string& diario = std::string());
  // Finalizar, then waits for the worker and the check to leave (a step
  // still held up by the server ends within the connection's timeouts).
  ~TBotCanal() override;

  // The end: the worker writes the waiting rows for at most EsperaFim ms,
  // measured from the first call; the rest stay in the journal. Answers
  // whether the worker and the server's check have left by then. When they
  // have not (the server does not answer), that is logged and the road is
  // cut off from the program: no line, state or menu of it is delivered
  // any more.
  bool Finalizar();
  // Finalizar in two moves, for an end whose wait runs away from the thread
  // that created the road: AguardarFim (on any thread) asks the end and
  // waits within its bound, answering whether the worker and the check have
  // left; ConcluirFim (on the creating thread, with that answer) logs and
  // cuts off a road that has not. `dito`: the caller has logged the end's
  // outcome (DesfechoDoFim) itself, as its own.
  bool AguardarFim();
  bool ConcluirFim(bool saiu, bool dito = false);
  // What an end that has not left says ("o banco de dados não respondeu em
  // 3 s; 1 registro de atendimento fica no diário para a próxima execução");
  // empty for one that has. On any thread.
  std::string DesfechoDoFim(bool saiu) const;

  TBotMenu LerMenu() override;
  // The worker reads the menu at once; nobody waits for it.
  void PrepararMenu() override;
  void RegistrarAtendimento(const std::string& Id, const std::string& Telefone) override;
  std::string Arquivo() const override { return FArquivo; }
  void SetArquivo(const std::string& arquivo) { FArquivo = arquivo; }
  // Until a menu has been read, the worker reads it at each step it makes
  // (the first contact's request, each attempt while the server is away).
  void SetOnMenuLido(std::function<void()> aviso) override;
  // Settings for the next use of the connection (the operator corrected
  // them): the worker closes the connection in use and opens it anew with
  // them at its next step, which comes at once.
  void Configurar(const TBotConfiguracao& cfg);

  // Another connection to the same server failed or succeeded: the server
  // is checked at once (TBotSonda), so that Estado follows whatever the
  // program last met.
  void Verificar();
  // Another connection to the same server has just been answered.
  void ServidorRespondeu();
  // While nothing uses the server, it is checked every IntervaloSonda ms
  // (TBotSonda): a server that stops answering, or stops, is shown within
  // that interval and the check's bounds; one that answers again wakes the
  // worker, which says so once it is back.
  int IntervaloSonda() const { return FSonda->Intervalo(); }
  void SetIntervaloSonda(int ms) { FSonda->SetIntervalo(ms); }
  // The server could not be reached before the worker's first use (at
  // start): Estado says so from now on, without a line of its own (the
  // caller has logged it), and the worker checks the server at once.
  void InformarFalha();

  // Rows waiting for the server (the one being written included).
  std::size_t Pendentes() const;
  // The worker is in a step (using the server).
  bool Ocupado() const;
  // The server is taken as unreachable (the failure has been logged).
  bool Fora() const;
  TEstadoBanco Estado() const;
  // Raised on a change of Estado.
  TOnEstadoBanco OnEstado;

  int PrimeiraRetentativa() const;
  void SetPrimeiraRetentativa(int ms);
  int IntervaloRetentativa() const;
  void SetIntervaloRetentativa(int ms);
  int EsperaMenu() const;
  void SetEsperaMenu(int ms);
  int EsperaFim() const;
  void SetEsperaFim(int ms);
  // The end's wait, and the bound its message names when the wait is
  // shorter: the close gives the wait what is left of the step it announced
  // (the step's own time already spent taken off), and the operator read
  // the step's bound.
  void SetEsperaFim(int ms, int anunciadaMs);

  // Waits, handling the calling thread's events, until no row waits and the
  // worker is idle, or `ms` have passed; answers whether it got there.
  bool AguardarOciosidade(int ms);
  // The worker's connection; only for use while the worker is idle.
  TZConnection& Conexao() { return *FConexao; }

 private:
  using Clock = std::chrono::steady_clock;
  struct TRegistro {
    unsigned long long numero = 0;  // in the journal
    std::string id;
    std::string telefone;
    TDateTime quando;
    // The highest row code of the table before the first attempt to write
    // this row. An attempt may fail after the server wrote the row (the
    // connection lost with the answer): the next attempt looks for it among
    // the rows after this code before writing it again.
    std::optional<long long> codigoAntes;
  };
  // Deixado: the end gave up on this road before the row went to the server.
  enum class TResultadoGravacao { Gravado, Descartado, Recusado, Deixado };

  // The bound the end's message names.
  int EsperaFimAnunciada() const;

  // ---- worker thread ----
  void Executar();
  void Trabalhar(bool lerMenu);
  // Connected and answering: a ping, and a new connection when it fails.
  void GarantirConexao();
  // Sets the connection up from `cfg`; unusable settings are kept as the
  // failure of the next use.
  void AplicarConfiguracao(const TBotConfiguracao& cfg);
  // The server and database the rows go to.
  std::string Destino() const;
  TBotMenu LerMenuDoBanco();
  // Reads the menu when a read waits for it (always with `sempre`) and answers the read.
  void LerMenuPedido(bool sempre);
  // Writes the waiting rows first to last; stops at the first row the server
  // refuses to write. Raises when the server is away.
  void GravarPendentes();
  TResultadoGravacao GravarOuDescartar(TRegistro& registro);
  // Writes the row unless the end gave up on this road first (answers
  // false: the row waits in the journal for the next start).
  bool Gravar(TRegistro& registro);
  // The server's lock of the rows' writer, held by this connection from the
  // look at the table to the row's insert: a road the end left behind may
  // still have an insert in flight, and the next writer decides only once
  // the server has run it (or dropped that connection). Raises when it
  // stays taken past its bound.
  void TomarVez();
  void DevolverVez();
  // Whether an earlier attempt wrote the row after all.
  bool JaGravado(const TRegistro& registro);
  long long MaiorCodigo();
  // Keeps what an attempt learnt with the row, for its next attempt.
  void GuardarTentativa(const TRegistro& registro);
  void Falhou(const std::exception& e);
  // Every row is written: the database is well again (said once).
  void Normalizou();
  void MudarEstado(TEstadoBanco estado, const std::string& linha);
  // A pause before the next attempt, twice the last one (within the bounds).
  void AdiarTentativa();
  // The light check's result (on its thread).
  void Sondado(bool responde, const std::string& erro);
  // Hands a log line or a change of state to the creating thread.
  void Avisar(const std::string& linha, bool estadoMudou);
  // Keeps a menu just read; the first one is announced (OnMenuLido).
  void GuardarMenu(TBotMenu menu);
  // The rows an earlier run left in the journal join the queue.
  void RetomarDiario();
  // The row left the queue (written or dropped); an empty queue empties the
  // journal. Called with FLock held.
  void SaiuDaFila(const TRegistro& registro);
  // A journal that cannot be written is said once; the rows then wait in
  // memory only.
  void DiarioFalhou(const std::exception& e);
  // The end came and its wait is over.
  bool FimChegou() const;

  std::unique_ptr<TZConnection> FConexao;
  std::string FErroConfiguracao;
  TBotLogLine FLog;
  std::string FArquivo;
  std::unique_ptr<QObject> FContexto;  // receiver on the creating thread
  TDiarioRegistros FDiario;
  std::atomic<bool> FDiarioFalhou{false};

  mutable std::mutex FLock;
  std::condition_variable FAcordar;
  std::condition_variable FMenuPronto;
  TBotMenu FMenu{{}, {}, false};  // as last read
  std::function<void()> FOnMenuLido;  // used on the creating thread only
  std::deque<TRegistro> FPendentes;
  std::optional<TBotConfiguracao> FNovaConfiguracao;  // for the worker to take
  bool FTentandoNova = false;  // the worker took FNovaConfiguracao and its round has not ended
  TEstadoBanco FEstado = TEstadoBanco::Conectado;
  unsigned long long FMenuPedido = 0;
  unsigned long long FMenuLido = 0;
  bool FOcupado = false;
  bool FVerificar = false;  // a check of the server was asked for
  bool FRetido = false;  // a read of the menu outlasted EsperaMenu; the worker has not come back since
  bool FParar = false;
  Clock::time_point FFim{};        // with FParar: the end of the wait for the rows
  unsigned long long FNumero = 0;  // the last row's number in the journal
  Clock::time_point FProximaTentativa{};
  int FPausa = 0;  // the last pause between attempts, ms
  int FPrimeiraRetentativa = 1000;
  int FIntervaloRetentativa = 5000;
  int FEsperaMenu = 3000;
  int FEsperaFim = 3000;
  // The bound the end's message names; -1: FEsperaFim.
  int FEsperaFimAnunciada = -1;
  TFimDoTrabalho FFimDoTrabalhador;
  std::thread FWorker;
  std::unique_ptr<TBotSonda> FSonda;  // stopped after the worker
};

// Ends the road within its bound (Finalizar). One still held up by a server
// that does not answer does not hold up the program's end: it is kept, cut
// off, until the process ends, its rows in the journal for the next start.
// Called on the thread that created the road.
void EncerrarCanal(std::unique_ptr<TBotCanal> canal);

}  // namespace tmx
