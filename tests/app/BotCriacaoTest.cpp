// The creation script on the real MariaDB.
#include <gtest/gtest.h>

#include "app/BotConfiguracao.h"
#include "datasets/ZSqlProcessor.h"
#include "tests/app/AppDatabase.h"

namespace tmx::test {
namespace {

class BotCriacaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here leaves db_ null, and the framework then skips the test body, which
    // dereferences it.
    ASSERT_TRUE(RequireMySql(server_));
    db_ = std::make_unique<ChatbotDatabase>(server_);
  }
  // Each call builds its own connection and processor, so a second call in one test stands for a
  // later start of the program.
  bool Criar(const TBotConfiguracao& cfg) {
    TZConnection semBanco(nullptr);
    TZSQLProcessor processor(nullptr);
    const bool criado =
        CriarBanco(processor, semBanco, cfg, [&](const std::string& l) { log_.push_back(l); });
    // Checked after success and failure alike: the connection must not stay open.
    EXPECT_FALSE(semBanco.Connected());
    return criado;
  }
  // Gives one "table|collation" entry per table, sorted by name so that whole lists can be
  // compared.
  std::vector<std::string> Charsets() {
    return db_->Rows(
        "SELECT TABLE_NAME, TABLE_COLLATION FROM information_schema.TABLES WHERE TABLE_SCHEMA = " +
        ChatbotDatabase::Quote(db_->cfg.DATABASE) + " ORDER BY TABLE_NAME");
  }

  ServerAddress server_;
  std::unique_ptr<ChatbotDatabase> db_;
  std::vector<std::string> log_;
};

TEST_F(BotCriacaoTest, FirstStartCreatesDatabaseAndTablesInUtf8mb4AndLaterStartsKeepThem) {
  ASSERT_TRUE(Criar(db_->cfg));
  const std::vector<std::string> utf8mb4 = {"catalogo|utf8mb4_unicode_ci", "configuracao|utf8mb4_unicode_ci",
                                            "filtros|utf8mb4_unicode_ci", "registros|utf8mb4_unicode_ci"};
  EXPECT_EQ(Charsets(), utf8mb4);
  // The emoji take four bytes in UTF-8, so they survive only in utf8mb4 columns. This row also
  // shows whether the second run keeps existing data.
  db_->Fill({"Café \U0001F600", {{1, "Opção", "Resposta \U0001F44D"}}});
  ASSERT_TRUE(Criar(db_->cfg));  // every later start
  EXPECT_EQ(db_->Rows("SELECT nome FROM " + db_->Table("configuracao")),
            std::vector<std::string>{"Café \U0001F600"});
  EXPECT_TRUE(log_.empty());
}

TEST_F(BotCriacaoTest, ExistingTablesAreLeftAsTheyAreAndTheMissingOnesCreated) {
  // With latin1 as the database default, the missing tables come out in utf8mb4 only if the script
  // names the character set for each table itself.
  db_->Exec("CREATE DATABASE `" + db_->cfg.DATABASE + "` CHARACTER SET latin1");
  db_->Exec("CREATE TABLE " + db_->Table("registros") +
            " (codigo int(11) NOT NULL AUTO_INCREMENT PRIMARY KEY, data date, hora time, id varchar(50), "
            "telefone varchar(50)) DEFAULT CHARSET=latin1");
  db_->Exec("INSERT INTO " + db_->Table("registros") + " (id) VALUES ('antigo')");
  ASSERT_TRUE(Criar(db_->cfg));
  // registros keeps latin1_swedish_ci, the server's default collation for latin1, which shows it
  // was neither converted nor recreated.
  EXPECT_EQ(Charsets(),
            (std::vector<std::string>{"catalogo|utf8mb4_unicode_ci", "configuracao|utf8mb4_unicode_ci",
                                      "filtros|utf8mb4_unicode_ci", "registros|latin1_swedish_ci"}));
  EXPECT_EQ(db_->Rows("SELECT id FROM " + db_->Table("registros")), std::vector<std::string>{"antigo"});
}

TEST_F(BotCriacaoTest, AFailingScriptIsReportedInTheLog) {
  // A copy, so db_ keeps the settings that work.
  TBotConfiguracao cfg = db_->cfg;
  cfg.PASSWORD = "wrong password";
  EXPECT_FALSE(Criar(cfg));
  // Fatal, because the next lines index log_[0].
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].rfind("Falha ao criar o banco de dados: ", 0), 0u) << log_[0];
  EXPECT_NE(log_[0].find("Access denied"), std::string::npos) << log_[0];
}

}  // namespace
}  // namespace tmx::test
