/*
 * Checks the settings code without a database server: reading ERP.INI, turning the port text into
 * a number and building the creation script. The reading test uses one temporary path twice, first
 * with no file there and then with one written, so defaults and overrides come from the same call.
 */
#include "app/BotConfiguracao.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/classes/Exception.h"
#include "tests/automation/AutomationFakes.h"

namespace tmx::test {
namespace {

TEST(BotConfiguracaoTest, SettingsFileGivesEachKeyOrItsDefault) {
  TempDir dir;
  const TBotConfiguracao defaults = LerERPIni(dir.File("ERP.INI"));  // no file at all
  EXPECT_EQ(defaults.HOST, "LOCALHOST");
  EXPECT_EQ(defaults.PORT, "3306");
  EXPECT_EQ(defaults.DATABASE, "tramontix");
  EXPECT_EQ(defaults.USER, "zelta");
  EXPECT_EQ(defaults.PASSWORD, "847126");
  EXPECT_EQ(defaults.ARQUIVO, "");

  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // read. HOST under [OUTRA] must be ignored, while "host" and "Database" show that key case does
  // not matter.
  std::ofstream(dir.File("ERP.INI")) << "[OUTRA]\nHOST=outro\n[tramontix]\nhost=db.local\nPORT=3307\n"
                                        "Database=loja\nARQUIVO=/srv/cardápio.pdf\n";
  const TBotConfiguracao cfg = LerERPIni(dir.File("ERP.INI"));
  EXPECT_EQ(cfg.HOST, "db.local");
  EXPECT_EQ(cfg.PORT, "3307");
  EXPECT_EQ(cfg.DATABASE, "loja");
  EXPECT_EQ(cfg.USER, "zelta");
  EXPECT_EQ(cfg.ARQUIVO, "/srv/cardápio.pdf");
}

TEST(BotConfiguracaoTest, PortMustBeADecimalNumber) {
  EXPECT_EQ(PortaDaConfiguracao("3306"), 3306);
  EXPECT_EQ(PortaDaConfiguracao("65535"), 65535);
  // 65536 is one past the highest port, and 99999999999 does not even fit 32 bits.
  for (const char* bad : {"abc", "", "33 06", "3306x", "99999999999", "-1", "65536", "70000"}) {
    try {
      PortaDaConfiguracao(bad);
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), std::string("'") + bad + "' não é um número de porta válido");
    }
  }
}

TEST(BotConfiguracaoTest, CreationScriptCreatesOnlyWhatIsMissingInUtf8mb4) {
  const std::string script = ScriptCriacao("lo`ja");
  // A backtick inside the quoted name is doubled, so lo`ja stays one identifier.
  EXPECT_EQ(script.rfind("CREATE DATABASE IF NOT EXISTS `lo``ja` CHARACTER SET utf8mb4", 0), 0u);
  for (const char* table : {"catalogo", "configuracao", "registros", "filtros"})
    EXPECT_NE(script.find(std::string("CREATE TABLE IF NOT EXISTS `lo``ja`.`") + table + "`"),
              std::string::npos)
        << table;
  EXPECT_EQ(script.find("latin1"), std::string::npos);
}

}  // namespace
}  // namespace tmx::test
