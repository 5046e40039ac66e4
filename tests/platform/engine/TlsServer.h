// A loopback TLS server for the engine's tests (openssl s_server), and the tool runs that make its
// certificates at test time.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <chrono>
#include <string>

namespace tmx::test {

// Runs a tool to its end in `dir`; false (with its output) when it fails.
inline bool Tool(const QString& dir, const QString& program, const QStringList& arguments, std::string* output) {
  QProcess p;
  p.setWorkingDirectory(dir);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, arguments);
  const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  *output += (program + " " + arguments.join(' ') + ":\n").toStdString() + p.readAll().toStdString();
  return ok;
}

// openssl s_server on a free loopback port with the certificate server.pem (and server.key) of `dir`,
// answering each request with a page about the session; `options` add to its own (a client certificate
// it requires...). Its output is kept.
class TlsServer {
 public:
  explicit TlsServer(const QString& dir, const QStringList& options = {}) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    port_ = probe.serverPort();
    probe.close();
    process_.setWorkingDirectory(dir);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start("openssl", QStringList{"s_server", "-accept", "127.0.0.1:" + QString::number(port_), "-cert",
                                          "server.pem", "-key", "server.key", "-www"} +
                                  options);
  }
  ~TlsServer() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  bool Ready() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Output().contains("ACCEPT") && std::chrono::steady_clock::now() < deadline)
      process_.waitForReadyRead(100);
    return Output().contains("ACCEPT");
  }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }
  int Port() const { return port_; }
  const QByteArray& Output() {
    output_ += process_.readAll();
    return output_;
  }

 private:
  QProcess process_;
  int port_ = 0;
  QByteArray output_;
};

}  // namespace tmx::test
