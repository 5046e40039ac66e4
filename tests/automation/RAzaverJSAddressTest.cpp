// The script holder's refresh address as the program answers it: this test
// links the program's own answer (automation/RAzaverJSPlainAddress.cpp), not
// the tests' opening for their loopback fixture server, so what it sees is
// what the shipped program does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AutomationFakes.h"
#include "automation/RAzaverJS.h"
#include "tests/support/FakeWhatsAppServer.h"
#include "tests/support/TestEnv.h"

namespace tmx::test {
namespace {

namespace fs = std::filesystem;

// The script runs inside the operator's WhatsApp session: it is fetched only
// over HTTPS from a named host, loopback included.
TEST(ScriptAddress, OnlyAnHttpsAddressWithAHostIsUsed) {
  using A = TScriptAddress;
  const struct {
    const char* url;
    A expected;
  } cases[] = {
      {"", A::Missing},
      {"  ", A::Missing},
      {"https://scripts.example.com/js.abr", A::Usable},
      {"HTTPS://Scripts.Example.com/js.abr", A::Usable},
      {" https://scripts.example.com:8443/x/js.abr ", A::Usable},
      {"https://127.0.0.1/js.abr", A::Usable},
      {"http://scripts.example.com/js.abr", A::Refused},
      {"http://127.0.0.1:8080/js.abr", A::Refused},
      {"HTTP://127.0.0.1/js.abr", A::Refused},
      {"http://localhost:8080/js.abr", A::Refused},
      {"ftp://scripts.example.com/js.abr", A::Refused},
      {"file:///tmp/js.abr", A::Refused},
      {"scripts.example.com/js.abr", A::Refused},
      {"https:///js.abr", A::Refused},
      {"https://scripts example.com/js.abr", A::Refused},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyScriptAddress(c.url), c.expected) << "'" << c.url << "'";
}

// A server that serves the script over plain HTTP on 127.0.0.1 (the tests'
// fixture server) is never asked: the local script stays in force and the
// refusal is said once over several due refreshes.
TEST(ScriptAddress, APlainLoopbackServerIsNeverAskedForTheScript) {
  App();
  const fs::path dir = FreshTestFolder("razaverjs_address");
  ScopedEngine engine;
  FakeDialogs dialogs;
  SetRAzaverDialogs(&dialogs);
  FakeWhatsAppServer server{FixturesDir() + "/whatsapp"};
  ASSERT_TRUE(server.Start());
  engine.config.pathJS = (dir / "js.abr").string();
  fs::copy_file(FixturesDir() + "/whatsapp/js.abr", engine.config.pathJS);
  engine.config.overdue = true;
  engine.config.scriptUrl = server.BaseUrl() + "js.abr";
  ASSERT_EQ(engine.config.scriptUrl.rfind("http://127.0.0.1:", 0), 0u) << engine.config.scriptUrl;
  std::vector<std::string> reports;
  {
    RAzaverJS holder;
    holder.FOnErrorInternal = [&reports](TObject*, const std::string& error, const std::string& info) {
      reports.push_back(error + " " + info);
    };
    for (int start = 0; start < 3; ++start) EXPECT_TRUE(holder.AtualizarAgora());
    EXPECT_EQ(holder.JSVersion(), "4.9.0");
  }
  EXPECT_EQ(server.ScriptRequests(), 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("o endereço de atualização configurado foi recusado, só um endereço HTTPS é aceito " +
                            engine.config.scriptUrl + ": o JS.ABR local continua em uso"),
            std::string::npos)
      << reports[0];
  EXPECT_TRUE(dialogs.shown.empty());
  SetRAzaverDialogs(nullptr);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tmx::test
