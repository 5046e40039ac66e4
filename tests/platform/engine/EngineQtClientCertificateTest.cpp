// Client certificates through the real Qt WebEngine back end (label engine): a loopback TLS server
// (openssl s_server) that requires a client certificate; the certificate, made at test time, is in the
// NSS database of the process's home folder, where Chromium finds it. The request handler sees it
// described in full and chooses it (the server verifies it), declines (the load fails), or leaves the
// choice to the engine (the first is sent). Runs offscreen, without sandbox and GPU, in a process of
// its own; every reference and string balances at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include "tests/platform/engine/EngineQtTest.h"
#include "tests/platform/engine/EngineTestClient.h"
#include "tests/platform/engine/TlsServer.h"

namespace tmx::test {
namespace {

// A certificate authority, a server certificate, and a client certificate signed by the authority,
// the last imported with its key into an NSS database at <dir>/home/.pki/nssdb.
bool MakeCertificates(const QString& dir, std::string* output) {
  const QString nssdb = "sql:" + dir + "/home/.pki/nssdb";
  const QList<std::pair<QString, QStringList>> steps = {
      {"openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days",
                   "2", "-subj", "/CN=Tmx Test CA/O=Tramontix"}},
      {"openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.pem",
                   "-days", "2", "-subj", "/CN=127.0.0.1"}},
      {"openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "client.key", "-out", "client.csr", "-subj",
                   "/CN=Tmx Client/O=Tramontix/OU=Atendimento/C=BR/L=Recife/ST=PE"}},
      {"openssl", {"x509", "-req", "-in", "client.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial",
                   "4660", "-out", "client.pem", "-days", "2"}},
      {"openssl", {"pkcs12", "-export", "-in", "client.pem", "-inkey", "client.key", "-out", "client.p12",
                   "-passout", "pass:", "-name", "tmxclient"}},
      {"mkdir", {"-p", dir + "/home/.pki/nssdb"}},
      {"certutil", {"-N", "-d", nssdb, "--empty-password"}},
      {"pk12util", {"-i", "client.p12", "-d", nssdb, "-W", ""}},
  };
  for (const auto& [program, arguments] : steps)
    if (!Tool(dir, program, arguments, output)) return false;
  return true;
}

TEST(QtEngineClientCertificate, TheRequestHandlerChoosesTheClientCertificate) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::string tools;
  ASSERT_TRUE(MakeCertificates(dir.path(), &tools)) << tools;
  // Chromium reads the user's certificates from the home folder's NSS database.
  qputenv("HOME", QFile::encodeName(dir.path() + "/home"));

  QtEngineProcess process;
  QApplication app(process.argc, process.argv);
  ASSERT_STREQ(tmx_engine_backend(), "qt");
  tmx_engine_stats_t before = EngineStats();
  ASSERT_TRUE(process.StartEngine());
  {
    auto* host = new QWidget;
    host->resize(640, 480);
    host->show();
    TestClient client;
    client.SetRequestMode(TestClient::kWatchRequests);
    cef_browser_t* browser = CreateInHost(client, *host, "about:blank");
    ASSERT_NE(browser, nullptr);

    // Each server once (Chromium keeps a choice per server): the description the handler saw, and
    // whether the server verified the client.
    const std::string described = "Tmx Client|Tmx Test CA|Tramontix;|2|span|der|-----BEGIN CERTIFICATE-----";
    struct Case {
      const char* name;
      TestClient::CertificateMode mode;
      bool verified;
    };
    const Case cases[] = {{"chosen", TestClient::kChooseClientCertificate, true},
                          {"declined", TestClient::kChooseNoClientCertificate, false},
                          {"left to the engine", TestClient::kLeaveClientCertificateToEngine, true}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      TlsServer server(dir.path(), {"-CAfile", "ca.pem", "-Verify", "1"});
      ASSERT_TRUE(server.Ready()) << server.Output().toStdString();
      client.SetCertificateMode(c.mode);
      const std::string asked = "client_certificate:0:127.0.0.1:" + std::to_string(server.Port()) + ":1:" + described;
      const size_t loads = client.LinesStartingWith("load_").size();
      Load(browser, server.Url());
      ASSERT_TRUE(client.WaitFor(asked, Pump)) << ::testing::PrintToString(client.LinesStartingWith("client_"));
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (client.LinesStartingWith("load_").size() == loads && std::chrono::steady_clock::now() < deadline) Pump();
      const auto ends = client.LinesStartingWith("load_");
      ASSERT_GT(ends.size(), loads);
      EXPECT_EQ(ends.back().rfind(c.verified ? "load_end:200" : "load_error:", 0), 0u) << ends.back();
      EXPECT_EQ(server.Output().contains("CN = Tmx Client"), c.verified) << server.Output().toStdString();
    }

    ASSERT_TRUE(CloseAndRelease(client, browser, Pump));
    delete host;
  }
  cef_shutdown();
  ExpectBalancedSince(before);
}

}  // namespace
}  // namespace tmx::test
