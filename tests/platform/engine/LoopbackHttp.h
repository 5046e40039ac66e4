// A loopback HTTP server on the GUI thread for the engine's browser tests: it reads each request's
// head and body and hands them, with its socket, to the test's handler, which answers through Reply (or writes
// the socket itself, to stream an answer).
#pragma once

#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tmx::test {

struct HttpRequest {
  QByteArray line;    // "GET /path HTTP/1.1"
  QByteArray method;  // "GET"
  QByteArray target;  // "/path" (or the whole address, asked of a proxy)
  std::vector<std::pair<std::string, std::string>> headers;
  QByteArray body;    // Content-Length bytes after the head

  // The value of `name` (compared without case), empty when absent.
  std::string Header(const std::string& name) const {
    for (const auto& [key, value] : headers)
      if (QString::fromStdString(key).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
        return value;
    return {};
  }
};

class LoopbackHttp {
 public:
  using Handler = std::function<void(const HttpRequest&, QTcpSocket*)>;

  explicit LoopbackHttp(Handler handler) : handler_(std::move(handler)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
          buffers_.erase(socket);
          socket->deleteLater();
        });
      }
    });
  }
  int Port() const { return server_.serverPort(); }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + path;
  }

  // A whole answer; the connection closes after it.
  static void Reply(QTcpSocket* socket, const QByteArray& status, const QByteArray& headers,
                    const QByteArray& body) {
    socket->write("HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
  }

 private:
  void Read(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    HttpRequest request;
    request.line = lines.value(0).trimmed();
    request.method = request.line.split(' ').value(0);
    request.target = request.line.split(' ').value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      const qsizetype colon = line.indexOf(':');
      if (colon > 0)
        request.headers.emplace_back(line.left(colon).toStdString(),
                                     line.mid(colon + 1).trimmed().toStdString());
    }
    const qsizetype length = std::atoll(request.Header("Content-Length").c_str());
    if (buffer.size() < end + 4 + length) return;  // the body is still coming
    request.body = buffer.mid(end + 4, length);
    buffers_.erase(socket);
    handler_(request, socket);
  }

  Handler handler_;
  QTcpServer server_;
  std::map<QTcpSocket*, QByteArray> buffers_;
};

}  // namespace tmx::test
