// The chatbot's database settings: the settings file "ERP.INI" beside the
// executable, how a connection component is set up from it, and the script
// that creates the database and its four tables.
#pragma once

#include <functional>
#include <string>

namespace tmx {

class TZConnection;
class TZSQLProcessor;

// Section "TRAMONTIX" of "ERP.INI", with the defaults of a missing key.
struct TBotConfiguracao {
  std::string HOST = "LOCALHOST";
  std::string PORT = "3306";  // decimal text, converted when a connection is set up
  std::string DATABASE = "tramontix";
  std::string USER = "zelta";
  std::string PASSWORD = "847126";
  std::string ARQUIVO;  // the file attached to every answer; empty for none
};

using TBotLogLine = std::function<void(const std::string& linha)>;

// "ERP.INI" in the executable's folder.
std::string ArquivoERPIni();
// Reads the section "TRAMONTIX" of the file (the defaults where a key or the
// whole file is missing).
TBotConfiguracao LerERPIni(const std::string& arquivo);

// Writes the six keys of the section "TRAMONTIX" (the file is written at
// once).
void GravarERPIni(const std::string& arquivo, const TBotConfiguracao& cfg);

// Writes the key "ARQUIVO" alone (the file is written at once): the
// attachment is saved whatever becomes of the database settings.
void GravarAnexoERPIni(const std::string& arquivo, const std::string& anexo);

// Both lead to the same server, database and user with the same password.
bool MesmaConexao(const TBotConfiguracao& a, const TBotConfiguracao& b);

// The decimal port; raises "'abc' não é um número de porta válido" otherwise.
int PortaDaConfiguracao(const std::string& texto);

// Sets up a disconnected connection component for the chatbot's MySQL
// server: protocol, host, port, user and password, the client character set
// utf8mb4 (so emoji and every script survive), and the database when
// `comBanco` (without one for the creation script). Every wait on the server
// is bounded (connect, read, write), so that a server that stops answering
// never holds a contact or a window for long. Raises for a bad port.
void ConfigurarConexao(TZConnection& con, const TBotConfiguracao& cfg, bool comBanco);

// Connects `con` when it is not, or no longer, connected: a session the
// server dropped (idle timeout, restart) is noticed by a ping and opened
// again.
void GarantirConexao(TZConnection& con);

// The creation script: the database and each table only when missing, new
// ones in utf8mb4; existing tables are left as they are.
std::string ScriptCriacao(const std::string& banco);

// Runs the creation script with `Processor` on `conSemBanco`, which is set up
// here without a default database (the one the script creates) and
// disconnected at the end. A failure is written to `log` and answered with
// false.
bool CriarBanco(TZSQLProcessor& Processor, TZConnection& conSemBanco, const TBotConfiguracao& cfg,
                const TBotLogLine& log);

}  // namespace tmx
