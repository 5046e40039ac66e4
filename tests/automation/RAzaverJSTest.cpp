#include "automation/RAzaverJS.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "AutomationFakes.h"
#include "tests/support/FakeWhatsAppServer.h"
#include "tests/support/TestEnv.h"

namespace tmx::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> FixtureScript() {
  std::vector<std::string> lines;
  EXPECT_TRUE(ReadTextLines(FixturesDir() + "/whatsapp/js.abr", lines));
  return lines;
}

void WriteLines(const fs::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << "\n";
}

struct VersionCase {
  const char* required;
  const char* local;
  bool accepted;
};

TEST(VersionComparison, ComparesPartByPartAsNumbers) {
  const VersionCase cases[] = {
      {"4.0.2.0", "4.0.2.0", true},  {"4.1", "4.0.2.0", false},  // padding on the right made this pass
      {"4,0,3,0", "4.0.2.0", false}, {"4.0.0.0", "4.0.2.0", true},    {"4.0.2", "4.0.2.0", true},
      {"4.0.10", "4.0.9", false},    {"4.0.9", "4.0.10", true},       {"78.0.0", "78.3.0", true},
      {"79", "78.3.0", false},       {"106.0.5249", "78.3.0", false}, {"", "4.0.2.0", true},
      {"x.1", "0.1", true},  // a part that is no number counts as 0
  };
  for (const VersionCase& c : cases)
    EXPECT_EQ(VerificaCompatibilidadeVersao(c.required, c.local), c.accepted)
        << c.required << " against " << c.local;
}

TEST(CsvImport, ReadsHeaderAndKeepsEmptyValues) {
  TCSVImport csv;
  ASSERT_TRUE(csv.ImportarCSV_viaTexto("a; b;c\r\n1;;3\r\n'x;y';2"));
  ASSERT_EQ(csv.RecordCount(), 2u);
  EXPECT_EQ(csv.Valor(0, "a"), "1");
  EXPECT_EQ(csv.Valor(0, "b"), "");
  EXPECT_EQ(csv.Valor(0, "c"), "3");
  EXPECT_EQ(csv.Valor(1, "A"), "x;y");
  EXPECT_EQ(csv.Valor(1, "b"), "2");
  EXPECT_FALSE(csv.ImportarCSV_viaTexto(""));
}

class ScriptFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    dir_ = FreshTestFolder("razaverjs");
    engine_.config.pathJS = (dir_ / "js.abr").string();
    engine_.config.overdue = false;
    SetRAzaverDialogs(&dialogs_);
  }
  void TearDown() override {
    SetRAzaverDialogs(nullptr);
    fs::remove_all(dir_);
  }

  fs::path dir_;
  ScopedEngine engine_;
  FakeDialogs dialogs_;
};

struct ScriptCase {
  const char* name;
  std::function<void(std::vector<std::string>&)> change;
  bool accepted;
  bool engineError;  // the engine configuration records an incompatible script
};

TEST_F(ScriptFileTest, ChecksEveryRuleOfAScript) {
  const ScriptCase cases[] = {
      {"the fixture script", [](auto&) {}, true, false},
      {"1399 lines", [](auto& l) { l.resize(1399); }, false, false},
      {"1400 lines", [](auto& l) { l.resize(1400); }, true, false},
      {"header without separator", [](auto& l) { l[0] = "//Version_JS"; }, false, false},
      {"no values line", [](auto& l) { l[1] = "//"; }, false, false},
      {"no !window.Store",
       [](auto& l) {
         for (auto& s : l)
           if (s.find("!window.Store") != std::string::npos) s = "//";
       },
       false, false},
      {"no window.Store.Chat.",
       [](auto& l) {
         for (auto& s : l)
           if (s.find("window.Store.Chat.") != std::string::npos) s = "//";
       },
       false, false},
      {"markers in other case", [](auto& l) { l.push_back("// WINDOW.WAPI"); }, true, false},
      {"needs a newer component", [](auto& l) { l[1] = "//4.9.0;4.1;78.0.0"; }, false, true},
      {"needs a newer engine", [](auto& l) { l[1] = "//4.9.0;4.0.0.0;78.3.1"; }, false, true},
      {"no script version", [](auto& l) { l[1] = "//;4.0.0.0;78.0.0"; }, false, false},
  };
  for (const ScriptCase& c : cases) {
    engine_.config.errorInt = false;
    std::vector<std::string> lines = FixtureScript();
    c.change(lines);
    WriteLines(engine_.config.pathJS, lines);
    RAzaverJS holder;
    holder.SetAutoUpdate(false);
    EXPECT_EQ(holder.AtualizarAgora(), c.accepted) << c.name;
    EXPECT_EQ(holder.Ready(), c.accepted) << c.name;
    EXPECT_EQ(holder.JSScript().empty(), !c.accepted) << c.name;
    EXPECT_EQ(engine_.config.errorInt, c.engineError) << c.name;
  }
}

TEST_F(ScriptFileTest, HeaderGivesTheThreeVersions) {
  WriteLines(engine_.config.pathJS, FixtureScript());
  RAzaverJS holder;
  EXPECT_TRUE(holder.Ready());
  EXPECT_EQ(holder.InjectJSDefine().FVersion_JS, "4.9.0");
  EXPECT_EQ(holder.InjectJSDefine().FVersion_RAzaverMin, "4.0.0.0");
  EXPECT_EQ(holder.InjectJSDefine().FVersion_CEFMin, "78.0.0");
  EXPECT_EQ(holder.JSVersion(), "4.9.0");
  EXPECT_EQ(engine_.config.stamps, 1);  // an accepted load stamps the settings file
}

TEST_F(ScriptFileTest, AScriptSavedWithAByteOrderMarkIsRead) {
  std::vector<std::string> lines = FixtureScript();
  lines[0] = "\xEF\xBB\xBF" + lines[0];
  WriteLines(engine_.config.pathJS, lines);
  RAzaverJS holder;
  ASSERT_TRUE(holder.Ready());
  EXPECT_EQ(holder.JSVersion(), "4.9.0");
  EXPECT_EQ(holder.InjectJSDefine().FVersion_RAzaverMin, "4.0.0.0");
  EXPECT_EQ(holder.JSScript().front(), FixtureScript().front());
}

// An incompatible local script stops the engine; it is reported through the
// internal-error event (the one met at construction once the event is
// bound), once however often it is loaded again, and never in a box.
TEST_F(ScriptFileTest, AnIncompatibleLocalScriptIsReportedOnceAndNeverInABox) {
  std::vector<std::string> lines = FixtureScript();
  lines[1] = "//4.9.0;4.1;78.0.0";
  WriteLines(engine_.config.pathJS, lines);
  RAzaverJS holder;  // the construction-time load has no handler yet
  EXPECT_TRUE(engine_.config.errorInt);
  std::vector<std::string> reports;
  holder.FOnErrorInternal = [&reports](TObject*, const std::string& error, const std::string&) {
    reports.push_back(error);
  };
  holder.SetAutoUpdate(false);
  for (int i = 0; i < 3; ++i) {
    engine_.config.errorInt = false;
    EXPECT_FALSE(holder.AtualizarAgora());
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("não é compatível com o novo JavaScript"), std::string::npos);
  EXPECT_TRUE(dialogs_.shown.empty());
  // Why no script is ready, for the start that is refused: what was refused
  // and where it is changed, in correct Portuguese.
  EXPECT_EQ(holder.Refusal(),
            "Sua versão do componente RAzaver não é compatível com o novo JavaScript; por favor, atualize suas "
            "bibliotecas instalando uma versão mais nova do Tramontix (o " +
                engine_.config.pathJS +
                " pede o RAzaver 4.1 ou mais novo, e este Tramontix traz o 4.0.2.0: instale uma versão mais nova "
                "do Tramontix, ou ponha no lugar desse arquivo um JS.ABR feito para esta versão, e inicie o "
                "programa de novo)");
}

class ScriptRefreshTest : public ScriptFileTest {
 protected:
  void SetUp() override {
    ScriptFileTest::SetUp();
    ASSERT_TRUE(server_.Start());
    engine_.config.overdue = true;
    engine_.config.scriptUrl = server_.BaseUrl() + "js.abr";
  }
  FakeWhatsAppServer server_{FixturesDir() + "/whatsapp"};
};

// The temporary folder of the process, for the scope of the object.
class ScopedTempFolder {
 public:
  explicit ScopedTempFolder(const fs::path& folder) {
    const char* before = std::getenv("TMPDIR");
    had_ = before != nullptr;
    kept_ = had_ ? before : "";
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~ScopedTempFolder() {
    if (had_)
      ::setenv("TMPDIR", kept_.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

 private:
  bool had_ = false;
  std::string kept_;
};

// A due refresh replaces the local script. The download is checked in
// memory and written beside the script through a file only the program
// opened, renamed into place: nothing passes through a name in the shared
// temporary folder, which another local user could hold (here a "folder" in
// which no name can be made at all, whoever runs the test: a file).
TEST_F(ScriptRefreshTest, ADueRefreshReplacesTheLocalScriptThroughNoSharedNameAndReportsOnlyANewOne) {
  const fs::path shared = dir_ / "shared-tmp";
  std::ofstream(shared) << "held";
  std::vector<std::string> old = FixtureScript();
  old[1] = "//4.8.0;4.0.0.0;78.0.0";
  WriteLines(engine_.config.pathJS, old);
  std::optional<ScopedTempFolder> sharedTemp(std::in_place, shared);
  RAzaverJS holder;
  sharedTemp.reset();
  EXPECT_EQ(server_.ScriptDownloads(), 1);
  EXPECT_EQ(holder.JSVersion(), "4.9.0");
  std::vector<std::string> onDisk;
  ASSERT_TRUE(ReadTextLines(engine_.config.pathJS, onDisk));
  EXPECT_EQ(onDisk, FixtureScript());
  std::set<std::string> beside;  // nothing is left beside the script
  for (const auto& entry : fs::directory_iterator(dir_)) beside.insert(entry.path().filename().string());
  EXPECT_EQ(beside, (std::set<std::string>{"js.abr", "shared-tmp"}));

  int updates = 0;
  holder.FOnUpdateJS = [&updates](TObject*) { ++updates; };
  EXPECT_TRUE(holder.AtualizarAgora());  // the same script again: no update
  EXPECT_EQ(server_.ScriptDownloads(), 2);
  EXPECT_EQ(updates, 0);

  WriteLines(engine_.config.pathJS, old);
  engine_.config.overdue = false;
  EXPECT_TRUE(holder.AtualizarAgora());  // a different local script is new
  EXPECT_EQ(holder.JSVersion(), "4.8.0");
  EXPECT_EQ(updates, 1);
}

TEST_F(ScriptRefreshTest, AFailedOrRejectedDownloadKeepsTheLocalScript) {
  std::vector<std::string> local = FixtureScript();
  local[1] = "//4.8.0;4.0.0.0;78.0.0";
  WriteLines(engine_.config.pathJS, local);
  const char* addresses[] = {"missing.abr", "index.html"};  // not found, and not a script
  for (const char* address : addresses) {
    engine_.config.scriptUrl = server_.BaseUrl() + address;
    RAzaverJS holder;
    EXPECT_TRUE(holder.Ready()) << address;
    EXPECT_EQ(holder.JSVersion(), "4.8.0") << address;
    std::vector<std::string> onDisk;
    ASSERT_TRUE(ReadTextLines(engine_.config.pathJS, onDisk));
    EXPECT_EQ(onDisk, local) << address;
  }
}

// A refresh that brings a script the component cannot use, or none at all,
// is refused: the good local script stays in force (the engine is not
// stopped), the refusal is reported once over several starts, and no box
// opens.
TEST_F(ScriptRefreshTest, ARefusedDownloadKeepsTheLocalScriptInForceAndIsReportedOnce) {
  const fs::path served = dir_ / "served";
  fs::create_directories(served);
  FakeWhatsAppServer refreshes(served.string());
  ASSERT_TRUE(refreshes.Start());
  std::vector<std::string> local = FixtureScript();
  local[1] = "//4.8.0;4.0.0.0;78.0.0";
  struct Case {
    const char* name;
    std::function<void(std::vector<std::string>&)> served;  // null: nothing is served
    const char* report;
  };
  const Case cases[] = {
      {"needs a newer component", [](auto& l) { l[1] = "//5.0.0;4.1;78.0.0"; }, "não é compatível"},
      {"needs a newer engine", [](auto& l) { l[1] = "//5.0.0;4.0.0.0;79.0.0"; }, "79.0.0"},
      {"not a script", [](auto& l) { l.resize(10); }, "JS.ABR"},
      {"not found", nullptr, "JS.ABR"},
  };
  for (const Case& c : cases) {
    WriteLines(engine_.config.pathJS, local);
    fs::remove(served / "js.abr");
    if (c.served) {
      std::vector<std::string> newer = FixtureScript();
      c.served(newer);
      WriteLines(served / "js.abr", newer);
    }
    engine_.config.scriptUrl = refreshes.BaseUrl() + "js.abr";
    engine_.config.errorInt = false;
    std::vector<std::string> reports;
    {
      RAzaverJS holder;
      holder.FOnErrorInternal = [&reports](TObject*, const std::string& error, const std::string& info) {
        reports.push_back(error + " " + info);
      };
      for (int start = 0; start < 3; ++start) {
        EXPECT_TRUE(holder.AtualizarAgora()) << c.name;
        EXPECT_TRUE(holder.Ready()) << c.name;
        EXPECT_EQ(holder.JSVersion(), "4.8.0") << c.name;
      }
    }
    EXPECT_FALSE(engine_.config.errorInt) << c.name << ": the local script was refused too";
    ASSERT_EQ(reports.size(), 1u) << c.name;
    EXPECT_NE(reports[0].find(c.report), std::string::npos) << c.name << ": " << reports[0];
    std::vector<std::string> onDisk;
    ASSERT_TRUE(ReadTextLines(engine_.config.pathJS, onDisk));
    EXPECT_EQ(onDisk, local) << c.name;
  }
  EXPECT_TRUE(dialogs_.shown.empty());
}

// Without a refresh address, or with one that is not HTTPS, nothing is
// fetched: the local script serves (the served one is newer) and the reason
// is reported once over several due refreshes, with what the local script
// does.
TEST_F(ScriptRefreshTest, WithoutAnHttpsAddressNothingIsFetchedAndTheReasonIsToldOnce) {
  std::vector<std::string> local = FixtureScript();
  local[1] = "//4.8.0;4.0.0.0;78.0.0";
  const std::string port = std::to_string(server_.Port());
  const std::string served = FixturesDir() + "/whatsapp/js.abr";
  const struct {
    std::string url;
    bool localScript;
    std::string report;
  } cases[] = {
      {"", true, "nenhum endereço de atualização foi configurado (TRAMONTIX_JS_URL) o JS.ABR local continua em uso"},
      {"", false, "nenhum endereço de atualização foi configurado (TRAMONTIX_JS_URL) não há JS.ABR local"},
      {"http://localhost:" + port + "/js.abr", true,
       "só um endereço HTTPS é aceito http://localhost:" + port + "/js.abr: o JS.ABR local continua em uso"},
      {"file://" + served, true, "só um endereço HTTPS é aceito file://"},
      {"ftp://127.0.0.1:" + port + "/js.abr", true, "só um endereço HTTPS é aceito ftp://"},
  };
  for (const auto& c : cases) {
    fs::remove(engine_.config.pathJS);
    if (c.localScript) WriteLines(engine_.config.pathJS, local);
    engine_.config.scriptUrl = c.url;
    std::vector<std::string> reports;
    {
      RAzaverJS holder;  // the construction-time load has no handler yet
      holder.FOnErrorInternal = [&reports](TObject*, const std::string& error, const std::string& info) {
        reports.push_back(error + " " + info);
      };
      for (int start = 0; start < 3; ++start) {
        EXPECT_EQ(holder.AtualizarAgora(), c.localScript) << c.url;
        EXPECT_EQ(holder.JSVersion(), c.localScript ? "4.8.0" : "") << c.url;
      }
    }
    EXPECT_EQ(server_.ScriptRequests(), 0) << c.url;
    ASSERT_EQ(reports.size(), 1u) << c.url;
    EXPECT_NE(reports[0].find(c.report), std::string::npos) << c.url << ": " << reports[0];
  }
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(ScriptRefreshTest, ADownloadThatNeverAnswersIsBoundedByTheTimeOut) {
  WriteLines(engine_.config.pathJS, FixtureScript());
  QTcpServer silent;  // accepts the connection and never answers
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  engine_.config.scriptUrl = "http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/js.abr";
  engine_.config.overdue = false;
  RAzaverJS holder;
  engine_.config.overdue = true;
  holder.SetAutoUpdateTimeOut(1);
  EXPECT_TRUE(holder.AtualizarAgora());  // falls back to the local script
  EXPECT_TRUE(holder.Ready());
}

TEST_F(ScriptRefreshTest, WithoutAutomaticRefreshOnlyTheLocalFileIsRead) {
  WriteLines(engine_.config.pathJS, FixtureScript());
  engine_.config.overdue = false;
  RAzaverJS holder;
  engine_.config.overdue = true;
  holder.SetAutoUpdate(false);
  const int stamps = engine_.config.stamps;
  EXPECT_TRUE(holder.AtualizarAgora());
  EXPECT_EQ(server_.ScriptDownloads(), 0);
  EXPECT_EQ(engine_.config.stamps, stamps + 1);
}

}  // namespace
}  // namespace tmx::test
