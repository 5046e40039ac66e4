// The application's database access object (data module): the connection
// and datasets of the menu and settings that the settings window edits, the
// settings file "ERP.INI", the creation script, one-off SQL for the rest of
// the application, the catalogue picture, and the dialogue's own road to the
// database (TBotCanal), which it hands out as the dialogue's data.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/BotCanal.h"
#include "app/BotConfiguracao.h"
#include "app/BotDados.h"
#include "app/BotFilaBanco.h"
#include "platform/classes/Component.h"

namespace tmx {

class TMemoryStream;
class TZConnection;
class TZQuery;
class TZSQLProcessor;

// The journal of the rows waiting for the database: "RegistrosPendentes.txt"
// beside the settings file (the program's folder).
std::string DiarioRegistros(const std::string& arquivoIni);

// Runs the wait of the program's end (EncerrarDAO) and returns once it has
// ended. The wait answers how the end went: empty when the database took
// what it had to, else what it did not (TBotCanal::DesfechoDoFim), which is
// then the runner's to log, once, as the outcome of its step.
using TEsperaDoFim = std::function<void(const std::function<std::string()>& espera)>;

class TBotDAO : public TComponent, public IBotDados {
 public:
  // Reads `arquivoIni`, creates the database when missing and connects (see
  // DataModuleCreate). `log` receives the start-up message and the failures
  // of the database road.
  TBotDAO(TComponent* owner, const std::string& arquivoIni, TBotLogLine log);
  ~TBotDAO() override;

  void DataModuleCreate();
  // Runs the creation script on a connection without a default database; a
  // failure goes to the log. Answers whether it ran to its end.
  bool CriarBanco();
  // Runs one SQL text on `qaux`: with Tipo "E" as a statement ("OK"), else as
  // a query (the first field of the first row as text). Raises the framed
  // "Erro na execução do SQL: ..." on failure. Datasets open on `con` stay
  // open.
  std::string RetornaValor(const std::string& SQL, const std::string& Tipo);
  // The attachment saved by the settings window, at once for the next
  // answer (on the thread of the dialogue).
  void AplicarArquivo(const std::string& arquivo);
  // Takes the connection settings saved by the settings window: when they
  // differ from those in force, the new ones for the next use of this
  // connection and of the dialogue's (both are disconnected here). Runs as
  // work on `con` (Executar). Answers whether they changed.
  bool AplicarConfiguracao(const TBotConfiguracao& cfg);
  // Sets `con` alone up with `cfg` (disconnected), to try settings before
  // they are put in force; the dialogue's connection keeps those in force.
  // Runs as work on `con`; raises for an unusable port.
  void ExperimentarConfiguracao(const TBotConfiguracao& cfg);
  // Sets `con` up again with the settings in force (disconnected), after a
  // trial that failed.
  void RestaurarConfiguracao();
  // Stores the picture file as the only active catalogue entry.
  void RegistrarCatalogo(const std::string& Arquivo);
  // The active catalogue picture, positioned at its start.
  std::unique_ptr<TMemoryStream> MostrarCatalogo();

  // The dialogue's data: menu and log through the dialogue's own connection.
  TBotMenu LerMenu() override { return FCanal->LerMenu(); }
  void PrepararMenu() override { FCanal->PrepararMenu(); }
  void RegistrarAtendimento(const std::string& Id, const std::string& Telefone) override {
    FCanal->RegistrarAtendimento(Id, Telefone);
  }
  std::string Arquivo() const override { return _ARQUIVO; }
  void SetOnMenuLido(std::function<void()> aviso) override { FCanal->SetOnMenuLido(std::move(aviso)); }

  // Runs database work on `con` off the calling (GUI) thread, after the
  // work asked for before it; `fim` follows on the calling thread unless
  // `dono` has gone by then (a window that stopped waiting). Every end tells
  // the database state: a failure on this connection, or a success while the
  // server is taken as away, has the server checked at once.
  void Executar(TBotFilaBanco::TTrabalho trabalho, TBotFilaBanco::TFim fim, std::weak_ptr<void> dono);
  // No work on `con` runs or waits.
  bool Ocioso() const { return FFila->Ociosa(); }

  // What the program knows of the database (the status bar shows it), and
  // its changes to every one listening; a listener is removed by its number.
  TEstadoBanco EstadoBanco() const { return FCanal->Estado(); }
  int OuvirEstadoBanco(std::function<void(TEstadoBanco)> ouvinte);
  void DeixarDeOuvirEstadoBanco(int numero);

  const TBotConfiguracao& Configuracao() const { return FConfiguracao; }
  TBotCanal& Canal() { return *FCanal; }
  // The start-up message ("Instale o MYSQL SERVER ..."), empty when the
  // connection succeeded.
  const std::string& MensagemInicial() const { return FMensagemInicial; }
  // The settings file it was started with ("ERP.INI").
  const std::string& ArquivoIni() const { return FArquivoIni; }

  TZConnection* con = nullptr;
  TZQuery* qaux = nullptr;
  TZQuery* qconfiguracao = nullptr;
  TZQuery* filtros = nullptr;
  TZSQLProcessor* Processor = nullptr;
  TZConnection* conScript = nullptr;  // the creation script's, without a default database

  std::string _ARQUIVO;
  std::string _filtros;
  std::string _mensagem;

 private:
  friend void EncerrarDAO(std::unique_ptr<TBotDAO> dao, const TEsperaDoFim& esperar);
  void Avisar(const std::string& texto);

  std::string FArquivoIni;
  TBotLogLine FLog;
  TBotConfiguracao FConfiguracao;
  std::unique_ptr<TBotCanal> FCanal;
  std::unique_ptr<TBotFilaBanco> FFila;
  std::map<int, std::function<void(TEstadoBanco)>> FOuvintes;
  int FUltimoOuvinte = 0;
  std::string FMensagemInicial;
  std::string FUltimaFalhaCriacao;
};

// The program's end: the rows still waiting for the database and the work
// on `con` get one wait together, the road's EsperaFim. A module whose work
// on `con` is still held up by a server that does not answer is kept, cut
// off, until the process ends (freeing it would wait for the server, or
// free the connection under that work). Called on the thread that created it;
// `esperar`, when given, runs the wait itself (on another thread, the caller's
// events going on meanwhile) and returns once it has ended.
void EncerrarDAO(std::unique_ptr<TBotDAO> dao, const TEsperaDoFim& esperar = {});

}  // namespace tmx
