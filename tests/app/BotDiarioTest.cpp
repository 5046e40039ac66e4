// The journal of the rows waiting for the database, as a file: what a start
// takes up from what an earlier run left, however that run ended.
#include "app/BotDiario.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/automation/AutomationFakes.h"

namespace tmx::test {
namespace {

std::string Conteudo(const std::string& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  std::stringstream texto;
  texto << in.rdbuf();
  return texto.str();
}

TEST(BotDiarioTest, AStartTakesUpTheRowsNotWrittenWithTheirAttemptsInOrder) {
  TempDir dir;
  const std::string arquivo = dir.File("RegistrosPendentes.txt");
  {
    TDiarioRegistros diario(arquivo);
    EXPECT_TRUE(diario.Recuperar().empty()) << "no file yet";
    // Fields with the journal's own separators survive.
    diario.Acrescentar({1, "1@c.us", "11", 46000.5, std::nullopt, ""});
    diario.Acrescentar({2, "tab\there\\and\nline", "22", 46000.25 + 1e-9, std::nullopt, ""});
    diario.Acrescentar({3, "3@c.us", "33", 46001, std::nullopt, ""});
    diario.Tentativa(1, 40, "h:1/db");
    diario.Gravado(1);
    diario.Tentativa(2, 41, "h:1/db\tx");
  }
  // The program ended in the middle of a line.
  std::ofstream(arquivo, std::ios::app) << "R\t4\t46002\t4@c.us";

  {
    TDiarioRegistros diario(arquivo);
    const std::vector<TDiarioRegistros::TLinha> linhas = diario.Recuperar();
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0].numero, 2u);
    EXPECT_EQ(linhas[0].id, "tab\there\\and\nline");
    EXPECT_EQ(linhas[0].telefone, "22");
    EXPECT_EQ(linhas[0].quando, 46000.25 + 1e-9);
    ASSERT_TRUE(linhas[0].codigoAntes.has_value());
    EXPECT_EQ(*linhas[0].codigoAntes, 41);
    EXPECT_EQ(linhas[0].destino, "h:1/db\tx");
    EXPECT_EQ(linhas[1].numero, 3u);
    EXPECT_FALSE(linhas[1].codigoAntes.has_value());
    // The file now holds only those two, whole; a new row follows them.
    EXPECT_EQ(Conteudo(arquivo).find("4@c.us"), std::string::npos);
    diario.Acrescentar({5, "5@c.us", "55", 46003, std::nullopt, ""});
  }
  // A later start sees all three; once they are written the journal is empty.
  TDiarioRegistros diario(arquivo);
  EXPECT_EQ(diario.Recuperar().size(), 3u);
  diario.Limpar();
  EXPECT_EQ(Conteudo(arquivo), "");
  EXPECT_TRUE(TDiarioRegistros(arquivo).Recuperar().empty());
}

TEST(BotDiarioTest, AJournalThatCannotBeWrittenRaisesItsName) {
  TDiarioRegistros diario("/proc/nao-existe/RegistrosPendentes.txt");
  try {
    diario.Acrescentar({1, "1@c.us", "11", 46000, std::nullopt, ""});
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(
        std::string(e.what()).find("Diário de registros pendentes /proc/nao-existe/RegistrosPendentes.txt"),
        std::string::npos)
        << e.what();
  }
  // Without a file name no journal is kept.
  TDiarioRegistros nenhum{std::string()};
  EXPECT_NO_THROW(nenhum.Acrescentar({1, "1@c.us", "11", 46000, std::nullopt, ""}));
  EXPECT_TRUE(nenhum.Recuperar().empty());
}

}  // namespace
}  // namespace tmx::test
