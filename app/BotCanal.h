// The dialogue's own road to the database: a connection of its own (so that
// it never closes what the settings window holds open) on which the menu is
// read and every menu and answer sent is recorded in `registros`.
//
// The program serves for days: before each use a lost connection (the
// server's idle timeout, a restart) is noticed by a ping and opened again.
// While the server stays away the menu last read keeps answering contacts,
// the failure is written to the log once, and the rows that could not be
// written wait, in order, until the server is back (tried again at each use
// and every IntervaloRetentativa ms).
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "app/BotConfiguracao.h"
#include "app/BotDados.h"
#include "platform/classes/Types.h"

class QObject;
class QTimer;

namespace tmx {

class TZConnection;

class TBotCanal : public IBotDados {
 public:
  // Connects at first use; settings that cannot be used (a port that is no
  // number) are reported as a failure there.
  TBotCanal(const TBotConfiguracao& cfg, TBotLogLine log);
  ~TBotCanal() override;

  TBotMenu LerMenu() override;
  void RegistrarAtendimento(const std::string& Id, const std::string& Telefone) override;
  std::string Arquivo() const override { return FArquivo; }
  void SetArquivo(const std::string& arquivo) { FArquivo = arquivo; }
  // Settings for the next connection (the operator corrected them); the
  // connection in use is closed.
  void Configurar(const TBotConfiguracao& cfg);

  // Rows waiting for the server.
  std::size_t Pendentes() const { return FPendentes.size(); }
  // The server is taken as unreachable (the failure has been logged).
  bool Fora() const { return FFora; }
  int IntervaloRetentativa() const;
  void SetIntervaloRetentativa(int ms);
  TZConnection& Conexao() { return *FConexao; }

 private:
  struct TRegistro {
    std::string id;
    std::string telefone;
    TDateTime quando;
  };

  // Connected and answering: a ping, and a new connection when it fails.
  void GarantirConexao();
  TBotMenu LerMenuDoBanco();
  // Writes the waiting rows first to last; stops at the first failure.
  void GravarPendentes();
  // Writes one row; a row the server refuses while it answers is written to
  // the log and dropped. Raises when the server is away.
  void GravarOuDescartar(const TRegistro& registro);
  void Gravar(const TRegistro& registro);
  void Falhou(const std::exception& e);
  void Voltou();

  std::unique_ptr<TZConnection> FConexao;
  std::string FErroConfiguracao;
  TBotLogLine FLog;
  std::string FArquivo;
  TBotMenu FMenu;  // as last read
  std::deque<TRegistro> FPendentes;
  bool FFora = false;
  std::unique_ptr<QTimer> FRetentativa;
};

}  // namespace tmx
