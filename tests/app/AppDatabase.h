// A database of the chatbot on the private MariaDB of the tests: created
// fresh for each test (schema, business name and menu), read back by SQL and
// dropped at the end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/BotConfiguracao.h"
#include "app/BotDados.h"
#include "datasets/ZConnection.h"
#include "datasets/ZSqlProcessor.h"
#include "src/dbc/ZDbcIntfs.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {

class ChatbotDatabase {
 public:
  // `server` comes from RequireMySql (or a private server of the test).
  explicit ChatbotDatabase(const ServerAddress& server) {
    RegisterMySQLDriver();
    static int counter = 0;
    cfg.HOST = server.host;
    cfg.PORT = std::to_string(server.port);
    cfg.USER = server.user;
    cfg.PASSWORD = server.password;
    cfg.DATABASE = "tmx_chatbot_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    admin_ = std::make_unique<TZConnection>(nullptr);
    ConfigurarConexao(*admin_, cfg, false);
    admin_->Connect();
    Exec("DROP DATABASE IF EXISTS `" + cfg.DATABASE + "`");
  }
  ~ChatbotDatabase() {
    try {
      Exec("DROP DATABASE IF EXISTS `" + cfg.DATABASE + "`");
      admin_->Disconnect();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "dropping the test database: " << e.what();
    }
  }

  // Runs one statement on the administration connection (no default
  // database: tables are named with their database).
  void Exec(const std::string& sql) {
    Ready();
    admin_->ExecuteDirect(sql);
  }
  std::string Table(const std::string& name) const { return "`" + cfg.DATABASE + "`.`" + name + "`"; }

  // The database and its tables, by the creation script.
  void CreateSchema() {
    TZConnection semBanco(nullptr);
    TZSQLProcessor processor(nullptr);
    std::string failure;
    ASSERT_TRUE(CriarBanco(processor, semBanco, cfg, [&](const std::string& l) { failure = l; })) << failure;
  }

  // The business name and the menu rows.
  void Fill(const TBotMenu& menu) {
    Exec("INSERT INTO " + Table("configuracao") + " (nome, filtros) VALUES (" + Quote(menu.nome) + ", 'x')");
    for (const TBotOpcao& opcao : menu.opcoes)
      Exec("INSERT INTO " + Table("filtros") + " (numero, filtro, resposta) VALUES (" +
           (opcao.numero ? std::to_string(*opcao.numero) : std::string("NULL")) + ", " + Quote(opcao.filtro) +
           ", " + Quote(opcao.resposta) + ")");
  }

  // The rows of a query, columns joined by "|".
  std::vector<std::string> Rows(const std::string& sql) {
    Ready();
    Ref<IZStatement> statement = admin_->DbcConnection()->CreateStatement();
    Ref<IZResultSet> rs = statement->ExecuteQuery(U16(sql));
    std::vector<std::string> rows;
    const int columns = rs->GetMetaData()->GetColumnCount();
    while (rs->Next()) {
      std::string row;
      for (int c = 1; c <= columns; ++c) {
        if (c > 1) row += '|';
        row += U8(rs->GetString(c));
      }
      rows.push_back(row);
    }
    rs->Close();
    statement->Close();
    return rows;
  }
  // The logged contacts in order: "id|telefone".
  std::vector<std::string> Registros() {
    return Rows("SELECT id, telefone FROM " + Table("registros") + " ORDER BY codigo");
  }

  static std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
      if (c == '\'' || c == '\\') out += c;
      out += c;
    }
    return out + "'";
  }

  TBotConfiguracao cfg;

 private:
  // Connected, also after the server was restarted.
  void Ready() {
    if (admin_->Connected()) admin_->PingServer();
    if (!admin_->Connected()) admin_->Connect();
  }

  std::unique_ptr<TZConnection> admin_;
};

// An account of the server (from loopback) that may read the chatbot's
// database but not add rows to it, as a read-only server or a privilege taken
// would leave the program; dropped with the object.
class ReadOnlyAccount {
 public:
  ReadOnlyAccount(ChatbotDatabase& db, const std::string& user, const std::string& password)
      : user(user), password(password), db_(db) {
    for (const std::string& account : Accounts()) {
      db_.Exec("DROP USER IF EXISTS " + account);
      db_.Exec("CREATE USER " + account + " IDENTIFIED BY " + ChatbotDatabase::Quote(password));
      db_.Exec("GRANT SELECT ON `" + db_.cfg.DATABASE + "`.* TO " + account);
    }
  }
  ~ReadOnlyAccount() {
    for (const std::string& account : Accounts()) db_.Exec("DROP USER IF EXISTS " + account);
  }
  ReadOnlyAccount(const ReadOnlyAccount&) = delete;
  ReadOnlyAccount& operator=(const ReadOnlyAccount&) = delete;

  // The server writes again: the right to add rows to `registros` (a
  // table's right counts from the session's next statement).
  void GrantInsertOnRegistros() {
    for (const std::string& account : Accounts())
      db_.Exec("GRANT INSERT ON " + db_.Table("registros") + " TO " + account);
  }

  const std::string user;
  const std::string password;

 private:
  std::vector<std::string> Accounts() const {
    return {"'" + user + "'@'127.0.0.1'", "'" + user + "'@'localhost'"};
  }

  ChatbotDatabase& db_;
};

// An "ERP.INI" pointing at the database of `cfg`.
inline void WriteErpIni(const std::string& file, const TBotConfiguracao& cfg) {
  std::ofstream(file, std::ios::trunc)
      << "[TRAMONTIX]\nHOST=" << cfg.HOST << "\nPORT=" << cfg.PORT << "\nDATABASE=" << cfg.DATABASE
      << "\nUSER=" << cfg.USER << "\nPASSWORD=" << cfg.PASSWORD << "\nARQUIVO=" << cfg.ARQUIVO << "\n";
}

}  // namespace tmx::test
