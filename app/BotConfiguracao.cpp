/*
 * Loads and saves the connection settings as text in an INI file, applies them to a connection
 * component, and builds and runs the SQL that creates the schema. Settings travel in a
 * TBotConfiguracao, and the port stays text until ConfigurarConexao converts it. That function
 * leaves the component disconnected, so a caller follows it with Connect or GarantirConexao before
 * running SQL. CriarBanco joins the pieces: it sets up the connection without a database, runs
 * ScriptCriacao's text and disconnects.
 */
#include "app/BotConfiguracao.h"

#include <QCoreApplication>
#include <charconv>

#include "datasets/ZConnection.h"
#include "datasets/ZSqlProcessor.h"
#include "platform/classes/Exception.h"
#include "platform/classes/IniFiles.h"

namespace tmx {

namespace {

constexpr const char* kSecao = "TRAMONTIX";

// A MySQL identifier between backquotes.
std::string Identificador(const std::string& nome) {
  // A backquote inside the name is doubled so that it cannot end the identifier early: a`b becomes
  // `a``b`.
  std::string out = "`";
  for (char c : nome) out += c == '`' ? std::string("``") : std::string(1, c);
  return out + "`";
}

}  // namespace

std::string ArquivoERPIni() {
  // applicationDirPath needs an application object; without one the path is relative to the
  // working directory, "./ERP.INI".
  const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(".");
  return folder.toStdString() + "/ERP.INI";
}

TBotConfiguracao LerERPIni(const std::string& arquivo) {
  TIniFile ini(arquivo);
  TBotConfiguracao cfg;
  // Each field is passed as its own fallback, so the defaults live only in the struct's
  // initialisers.
  cfg.HOST = ini.ReadString(kSecao, "HOST", cfg.HOST);
  cfg.PORT = ini.ReadString(kSecao, "PORT", cfg.PORT);
  cfg.DATABASE = ini.ReadString(kSecao, "DATABASE", cfg.DATABASE);
  cfg.USER = ini.ReadString(kSecao, "USER", cfg.USER);
  cfg.PASSWORD = ini.ReadString(kSecao, "PASSWORD", cfg.PASSWORD);
  cfg.ARQUIVO = ini.ReadString(kSecao, "ARQUIVO", cfg.ARQUIVO);
  return cfg;
}

void GravarERPIni(const std::string& arquivo, const TBotConfiguracao& cfg) {
  TIniFile ini(arquivo);
  ini.WriteString(kSecao, "HOST", cfg.HOST);
  ini.WriteString(kSecao, "PORT", cfg.PORT);
  ini.WriteString(kSecao, "DATABASE", cfg.DATABASE);
  ini.WriteString(kSecao, "USER", cfg.USER);
  ini.WriteString(kSecao, "PASSWORD", cfg.PASSWORD);
  ini.WriteString(kSecao, "ARQUIVO", cfg.ARQUIVO);
  ini.UpdateFile();
}

void GravarAnexoERPIni(const std::string& arquivo, const std::string& anexo) {
  TIniFile ini(arquivo);
  ini.WriteString(kSecao, "ARQUIVO", anexo);
  ini.UpdateFile();
}

// ARQUIVO is left out on purpose: a new attachment alone must not make AplicarConfiguracao drop
// the connections. Ports compare as text, so "3306" and "03306" count as different.
bool MesmaConexao(const TBotConfiguracao& a, const TBotConfiguracao& b) {
  return a.HOST == b.HOST && a.PORT == b.PORT && a.DATABASE == b.DATABASE && a.USER == b.USER &&
         a.PASSWORD == b.PASSWORD;
}

int PortaDaConfiguracao(const std::string& texto) {
  int porta = 0;
  const char* end = texto.data() + texto.size();
  // from_chars skips no blanks and stops at the first character that is not a digit, so "3306x"
  // leaves ptr short of end and is refused. "70000" parses whole and fails the range test instead.
  const auto [ptr, error] = std::from_chars(texto.data(), end, porta);
  // A TCP port is 0 (the client's default) to 65535.
  if (texto.empty() || error != std::errc() || ptr != end || porta < 0 || porta > 65535)
    throw Exception("'" + texto + "' não é um número de porta válido");
  return porta;
}

void ConfigurarConexao(TZConnection& con, const TBotConfiguracao& cfg, bool comBanco) {
  try {
    con.Disconnect();
  } catch (...) {
    // a session the server dropped is let go all the same
  }
  con.SetProtocol("mysql-5");
  con.SetControlsCodePage(cGET_ACP);
  con.Properties()->SetValue("controls_cp", "GET_ACP");
  con.Properties()->SetValue("AutoEncodeStrings", "ON");
  con.Properties()->SetValue("timeout", "10");
  con.Properties()->SetValue("MYSQL_OPT_READ_TIMEOUT", "30");
  con.Properties()->SetValue("MYSQL_OPT_WRITE_TIMEOUT", "30");
  con.SetClientCodepage("utf8mb4");
  con.SetDatabase(comBanco ? cfg.DATABASE : std::string());
  con.SetHostName(cfg.HOST);
  // Raises for a bad port when the old session is already closed, so the component stays
  // disconnected.
  con.SetPort(PortaDaConfiguracao(cfg.PORT));
  con.SetUser(cfg.USER);
  con.SetPassword(cfg.PASSWORD);
}

void GarantirConexao(TZConnection& con) {
  // A failed ping disconnects the component; then it connects anew.
  if (con.Connected()) con.PingServer();
  // Connected() is asked again rather than in an else, because the ping above may just have
  // changed the answer.
  if (!con.Connected()) con.Connect();
}

std::string ScriptCriacao(const std::string& banco) {
  // Every table name is qualified with the database, since the script runs on a connection that
  // has no default one.
  const std::string db = Identificador(banco);
  // The common tail of the four CREATE TABLE statements; its semicolon is the delimiter CriarBanco
  // sets on the processor.
  const std::string tabela =
      " ENGINE=InnoDB AUTO_INCREMENT=1 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;\n";
  return "CREATE DATABASE IF NOT EXISTS " + db + " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;\n" +
         "CREATE TABLE IF NOT EXISTS " + db +
         ".`catalogo` (\n"
         "  `codigo` int(11) NOT NULL AUTO_INCREMENT,\n"
         "  `data` date DEFAULT NULL,\n"
         "  `catalogo` longblob,\n"
         "  `ativo` char(1) DEFAULT 'S',\n"
         "  PRIMARY KEY (`codigo`)\n"
         ")" +
         tabela + "CREATE TABLE IF NOT EXISTS " + db +
         ".`configuracao` (\n"
         "  `codigo` int(11) NOT NULL AUTO_INCREMENT,\n"
         "  `filtros` varchar(3000) DEFAULT NULL,\n"
         "  `mensagem` blob,\n"
         "  `nome` varchar(200) DEFAULT NULL,\n"
         "  PRIMARY KEY (`codigo`)\n"
         ")" +
         tabela + "CREATE TABLE IF NOT EXISTS " + db +
         ".`registros` (\n"
         "  `codigo` int(11) NOT NULL AUTO_INCREMENT,\n"
         "  `data` date DEFAULT NULL,\n"
         "  `hora` time DEFAULT NULL,\n"
         "  `id` varchar(50) DEFAULT NULL,\n"
         "  `telefone` varchar(50) DEFAULT NULL,\n"
         "  PRIMARY KEY (`codigo`)\n"
         ")" +
         tabela + "CREATE TABLE IF NOT EXISTS " + db +
         ".`filtros` (\n"
         "  `codigo` INTEGER(11) NOT NULL AUTO_INCREMENT,\n"
         "  `filtro` VARCHAR(1000),\n"
         "  `resposta` VARCHAR(2000),\n"
         "  `numero` integer DEFAULT 0,\n"
         "  PRIMARY KEY (`codigo`)\n"
         ")" +
         tabela;
}

bool CriarBanco(TZSQLProcessor& Processor, TZConnection& conSemBanco, const TBotConfiguracao& cfg,
                const TBotLogLine& log) {
  bool criado = false;
  try {
    // Inside the try, so an invalid port is also logged and answered with false.
    ConfigurarConexao(conSemBanco, cfg, false);
    Processor.SetConnection(&conSemBanco);
    Processor.SetDelimiter(u";");
    Processor.Script()->Clear();
    Processor.Script()->SetText(ScriptCriacao(cfg.DATABASE));
    Processor.Execute();
    // Reached only when the whole script ran without raising.
    criado = true;
  } catch (const std::exception& e) {
    if (log) log(std::string("Falha ao criar o banco de dados: ") + e.what());
  }
  try {
    conSemBanco.Disconnect();
  } catch (...) {
    // the server went away; nothing is held open
  }
  return criado;
}

}  // namespace tmx
