#include "automation/CEFConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AutomationFakes.h"
#include "automation/LogAtendimentos.h"
#include "automation/RAzaverUtils.h"
#include "platform/classes/Classes.h"
#include "platform/classes/DateUtils.h"
#include "platform/classes/IniFiles.h"

namespace tmx::test {
namespace {

namespace fs = std::filesystem;

// The configuration object over a settings folder of its own. The engine
// library is not beside the test program, so the engine's own start fails:
// what is tested is everything the object does before it.
class CEFConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    dir_ = FreshTestFolder("cefconfig");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Ini() const { return (dir_ / TCEFConfig::kIniName).string(); }

  // Starts a configuration object and keeps it for the checks.
  TCEFConfig& Start() {
    config_.reset();
    config_ = std::make_unique<TCEFConfig>();
    config_->SetDirIni(dir_.string());
    config_->SetShowMessageDlg(false);
    config_->SetCheckCEFFiles(false);
    EXPECT_FALSE(config_->StartMainProcess());
    return *config_;
  }

  void WriteStampMinutesAgo(double minutes) {
    TIniFile ini(Ini());
    ini.WriteString("Razaver Comp", "Ultima interação",
                    FormatDateTime("dd/mm/yy hh:nn:ss", Now() - minutes / (24.0 * 60.0)));
  }

  fs::path dir_;
  std::unique_ptr<TCEFConfig> config_;
};

TEST_F(CEFConfigTest, FirstStartWritesEveryKeyAndStampsTheFile) {
  TCEFConfig& config = Start();
  EXPECT_TRUE(config.Alterado());
  TIniFile ini(Ini());
  const char* pathKeys[] = {"FrameWork", "Binary",      "Locales", "Cache",        "Data User",
                            "Log File",  "Log Console", "GPU",     "Log Severity", "Log Console Active"};
  for (const char* key : pathKeys) EXPECT_TRUE(ini.ValueExists("Path Defines", key)) << key;
  const char* compKeys[] = {"Ultima interação", "RAzaver Versão", "Caminho JS",
                            "CEF Versão",       "CHROME Versão",  "Dlls"};
  for (const char* key : compKeys) EXPECT_TRUE(ini.ValueExists("Razaver Comp", key)) << key;
  EXPECT_EQ(ini.ReadString("Razaver Comp", "RAzaver Versão", ""), "4.0.2.0");
  EXPECT_EQ(ini.ReadString("Razaver Comp", "CHROME Versão", ""), "106.0.5249.119");
  EXPECT_EQ(ini.ReadString("Path Defines", "GPU", ""), "1");
  EXPECT_TRUE(ini.ValueExists("Informacao", "Aplicativo vinculado"));
  EXPECT_LT((Now() - config.PathJsUpdate()) * 24 * 60, 1.0);  // stamped now
  EXPECT_FALSE(config.PathJsOverdue());
  EXPECT_TRUE(fs::is_directory(ExecutableFolder() + "LogRazaver"));
  EXPECT_EQ(config.LogConsole(), ExecutableFolder() + "LogRazaver/");
  EXPECT_EQ(config.PathJS(), ExecutableFolder() + "js.abr");
}

// No address is built in: the script is refreshed from the operator's
// TRAMONTIX_JS_URL, which the settings file records, or from nowhere.
TEST_F(CEFConfigTest, TheScriptAddressIsOnlyTheOneTheOperatorConfigured) {
  const char* before = std::getenv("TRAMONTIX_JS_URL");
  const std::string kept = before != nullptr ? before : "";
  const struct {
    const char* set;  // null: not set
    const char* address;
  } cases[] = {{nullptr, ""}, {"", ""}, {" https://scripts.example.com/js.abr ", "https://scripts.example.com/js.abr"}};
  for (const auto& c : cases) {
    if (c.set != nullptr)
      ::setenv("TRAMONTIX_JS_URL", c.set, 1);
    else
      ::unsetenv("TRAMONTIX_JS_URL");
    EXPECT_EQ(Start().ScriptUrl(), c.address) << (c.set ? c.set : "not set");
    TIniFile ini(Ini());
    EXPECT_TRUE(ini.ValueExists("Razaver Comp", "Caminho JS"));
    EXPECT_EQ(ini.ReadString("Razaver Comp", "Caminho JS", "?"), c.address);
  }
  if (before != nullptr)
    ::setenv("TRAMONTIX_JS_URL", kept.c_str(), 1);
  else
    ::unsetenv("TRAMONTIX_JS_URL");
}

// The web client's page gets the automation script and sends the program its
// commands: only HTTPS, or plain HTTP from this machine, is opened, and the
// browser is given the address as the check read it, in its normal form. A
// host that one reader of addresses takes as a number and another as a name
// (the browser's reader takes "127.0.0.+1" as a name to look up, Qt's as
// 127.0.0.1), or written in any form but its usual one, is refused. A refused
// address opens nothing, and the refusal says what was refused and where it
// is changed.
TEST_F(CEFConfigTest, TheWebClientIsTakenOverHttpsOrFromThisMachineOnlyInItsNormalForm) {
  const char* before = std::getenv("TRAMONTIX_WEB_URL");
  const std::string kept = before != nullptr ? before : "";
  const struct {
    const char* set;     // null: not set
    const char* opened;  // the address the browser is given; null: refused
  } cases[] = {
      {nullptr, "https://web.whatsapp.com/"},  // the web client's own address
      {"https://web.example.com/", "https://web.example.com/"},
      {"HTTPS://WEB.Example.COM:8443/app?x=1", "https://web.example.com:8443/app?x=1"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
      {"http://127.1.2.3/", "http://127.1.2.3/"},  // all of 127.0.0.0/8 is this machine
      {"http://localhost:9000/web", "http://localhost:9000/web"},
      {"http://LOCALHOST/", "http://localhost/"},
      {"http://[::1]:9000/", "http://[::1]:9000/"},
      {"http://web.example.com/", nullptr},
      {"http://10.0.0.1/", nullptr},
      {"http://192.168.1.10:8080/", nullptr},
      {"http://127.0.0.1.example.com/", nullptr},  // a name that only starts like loopback
      {"http://localhost.example.com/", nullptr},
      {"http://[::ffff:10.0.0.1]/", nullptr},
      {"ftp://127.0.0.1/", nullptr},
      {"file:///tmp/web.html", nullptr},
      {"javascript:alert(1)", nullptr},
      {"web.example.com", nullptr},  // no scheme
      {"https://", nullptr},         // no host
      // Forms of 127.0.0.1 other than its usual one.
      {"http://127.0.0.+1/", nullptr},
      {"http://0x7f.1/", nullptr},
      {"http://127.1/", nullptr},
      {"http://2130706433/", nullptr},
      {"http://0177.0.0.1/", nullptr},
      {"http://127.000.000.001/", nullptr},
      {"http://[::ffff:127.0.0.1]/", nullptr},
      {"http://[0:0:0:0:0:0:0:1]/", nullptr},
      {"https://0x7f.1/", nullptr},
      {"https://web.example.1/", nullptr},  // a last label that is a number
      // A trailing dot, a user before the host.
      {"http://localhost./", nullptr},
      {"http://127.0.0.1./", nullptr},
      {"https://web.example.com./", nullptr},
      {"http://user@127.0.0.1/", nullptr},
      {"http://web.example.com@127.0.0.1/", nullptr},
      {"https://user:senha@web.example.com/", nullptr},
  };
  for (const auto& c : cases) {
    if (c.set != nullptr)
      ::setenv("TRAMONTIX_WEB_URL", c.set, 1);
    else
      ::unsetenv("TRAMONTIX_WEB_URL");
    const std::string label = c.set != nullptr ? c.set : "not set";
    TCEFConfig& config = Start();
    EXPECT_EQ(config.WebClientUrl(), c.opened != nullptr ? c.opened : "") << label;
    const std::string refusal = config.WebClientRefusal();
    if (c.opened != nullptr) {
      EXPECT_EQ(refusal, "") << label;
    } else {
      EXPECT_NE(refusal.find(std::string("foi recusado: ") + c.set + "."), std::string::npos) << refusal;
      EXPECT_NE(refusal.find("Corrija TRAMONTIX_WEB_URL"), std::string::npos) << refusal;
    }
  }
  if (before != nullptr)
    ::setenv("TRAMONTIX_WEB_URL", kept.c_str(), 1);
  else
    ::unsetenv("TRAMONTIX_WEB_URL");
}

TEST_F(CEFConfigTest, ASecondStartWithAnUnchangedFileKeepsTheStamp) {
  Start();
  WriteStampMinutesAgo(120);
  TCEFConfig& config = Start();
  EXPECT_FALSE(config.Alterado());
  EXPECT_TRUE(config.PathJsOverdue());
}

TEST_F(CEFConfigTest, OverdueAfterMoreThanFiftyWholeMinutes) {
  const struct {
    double minutesAgo;
    bool overdue;
  } cases[] = {{50.2, false}, {51.2, true}, {0, false}};
  Start();
  for (const auto& c : cases) {
    WriteStampMinutesAgo(c.minutesAgo);
    EXPECT_EQ(Start().PathJsOverdue(), c.overdue) << c.minutesAgo;
  }
}

TEST_F(CEFConfigTest, LogConsoleKeepsOnlyTheFolderPart) {
  {
    TIniFile ini(Ini());
    ini.WriteString("Path Defines", "Log Console", (dir_ / "logs" / "console").string());
  }
  EXPECT_EQ(Start().LogConsole(), (dir_ / "logs").string() + "/");
  EXPECT_TRUE(fs::is_directory(dir_ / "logs"));
}

TEST_F(CEFConfigTest, AFolderThatDoesNotExistIsRefused) {
  {
    TIniFile ini(Ini());
    ini.WriteString("Path Defines", "FrameWork", (dir_ / "missing" / "engine").string());
  }
  config_ = std::make_unique<TCEFConfig>();
  config_->SetDirIni(dir_.string());
  try {
    config_->StartMainProcess();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "O caminho " + (dir_ / "missing").string() + " é inválido");
  }
}

// The page's timers keep their rate while the console window is hidden or
// minimised: the engine gets the three switches that stop the throttling.
TEST_F(CEFConfigTest, TheEngineKeepsHiddenPagesAtFullRate) {
  TCEFConfig& config = Start();
  TStringList keys, values;
  config.AddCustomCommandLineSwitches(keys, values);
  for (const char* name : {"--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                           "--disable-backgrounding-occluded-windows"})
    EXPECT_GE(keys.IndexOf(name), 0) << name;
}

}  // namespace
}  // namespace tmx::test
