// The program's own URL requests and its process messages through the real Qt WebEngine back end
// (label engine), against a loopback HTTP server of the test: a GET's status, headers and body in
// chunks, then one end; a POST of bytes and a file; a login answered by the request's client; a cancel
// in mid-transfer; cookies shared with the page's profile both ways, and none without the flag; a
// message sent to the render side reaching the application's render-process handler, and its answer
// reaching the client, with arguments of every type; a shared-memory message. Runs offscreen, without
// sandbox and GPU, in a process of its own; every reference and string balances at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "tests/platform/engine/EngineQtTest.h"
#include "tests/platform/engine/EngineTestClient.h"
#include "tests/platform/engine/LoopbackHttp.h"

namespace tmx::test {
namespace {

// The pages of a loopback HTTP server:
//   /hello         200, "X-Test: yes", body "part1-part2-part3" written in three pieces 150 ms apart
//   /agent         the User-Agent header it was sent
//   /echo          the method, the Content-Type and the body it was sent, one per line
//   /auth          401 with a Basic challenge (realm "tmx-site") until "user"/"pass" come, then "logged in"
//   /auth-other    401 with a Basic challenge (realm "tmx-other"), always
//   /stall         headers and a first piece of a long body, then nothing
//   /page          a page whose script sets the cookie "page=1"
//   /set-cookie    a response setting the cookie "program=2"
//   /cookies       the Cookie header it was sent
//   http://...     (asked as a proxy) "proxied " and the address; for http://tramontix.test/proxy-login
//                  a 407 with a Basic challenge (realm "tmx-proxy") until "user"/"pass" come
class HttpServer {
 public:
  std::string Url(const std::string& path) const { return http_.Url(path); }
  int Port() const { return http_.Port(); }

 private:
  // `extra` holds whole header lines, each ending in "\r\n" itself, or nothing: the Content-Type
  // line is put straight behind it, so a missing line end would run the two headers together.
  static void Answer(QTcpSocket* socket, const QByteArray& status, const QByteArray& extra, const QByteArray& body,
                     const QByteArray& type = "text/plain; charset=utf-8") {
    LoopbackHttp::Reply(socket, status, extra + "Content-Type: " + type + "\r\n", body);
  }

  static void Serve(const HttpRequest& request, QTcpSocket* socket) {
    const QByteArray& target = request.target;
    const auto header = [&request](const char* name) { return QByteArray::fromStdString(request.Header(name)); };
    if (target == "/hello") {
      // The length covers all three pieces: "part1" is 5 bytes, "-part2" and "-part3" are 6 each,
      // 17 together. A change to a piece needs a change here, or the client sees a body cut short
      // or waits for more.
      socket->write("HTTP/1.1 200 OK\r\nX-Test: yes\r\nContent-Type: text/plain; charset=utf-8\r\n"
                    "Content-Length: 17\r\nConnection: close\r\n\r\npart1");
      QPointer<QTcpSocket> s(socket);
      // The socket is the timer's context object, so a client that goes away early takes the
      // pending writes with it. The gaps between the writes let the client receive the body in
      // more than one chunk.
      QTimer::singleShot(150, socket, [s] { s->write("-part2"); });
      QTimer::singleShot(300, socket, [s] {
        s->write("-part3");
        s->disconnectFromHost();
      });
    } else if (target == "/agent") {
      Answer(socket, "200 OK", "", header("user-agent"));
    } else if (target == "/echo") {
      Answer(socket, "200 OK", "", request.method + "\n" + header("content-type") + "\n" + request.body);
    } else if (target == "/auth") {
      if (header("authorization") == "Basic " + QByteArray("user:pass").toBase64())
        Answer(socket, "200 OK", "", "logged in");
      else
        Answer(socket, "401 Unauthorized", "WWW-Authenticate: Basic realm=\"tmx-site\"\r\n", "who are you");
    } else if (target == "/auth-other") {
      Answer(socket, "401 Unauthorized", "WWW-Authenticate: Basic realm=\"tmx-other\"\r\n", "who are you");
    } else if (target == "/stall") {
      // 5 of the promised 1000000 bytes are written and the socket is left open, so the transfer
      // can't finish by itself. That holds a request in mid-transfer for the cancel and shutdown
      // cases.
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000000\r\n\r\nfirst");
    } else if (target == "/page") {
      Answer(socket, "200 OK", "",
             "<!DOCTYPE html><script>document.cookie = 'page=1; path=/'; console.log('cookie set');</script>",
             "text/html; charset=utf-8");
    } else if (target == "/set-cookie") {
      Answer(socket, "200 OK", "Set-Cookie: program=2; Path=/\r\n", "set");
    } else if (target == "/cookies") {
      Answer(socket, "200 OK", "", header("cookie"));
    } else if (target == "http://tramontix.test/proxy-login" &&
               header("proxy-authorization") != "Basic " + QByteArray("user:pass").toBase64()) {
      // Only a request without the right credentials gets here. The repeated one, with them, fails
      // the condition and falls to the next branch, which answers "proxied " and the address.
      Answer(socket, "407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"tmx-proxy\"\r\n",
             "who are you");
    } else if (target.startsWith("http://")) {  // asked as a proxy
      // A client names the whole address in its request line only when it talks to a proxy, so the
      // answer proves which way the request came.
      Answer(socket, "200 OK", "", "proxied " + target);
    } else {
      Answer(socket, "404 Not Found", "", "no such page");
    }
  }

  LoopbackHttp http_{&HttpServer::Serve};
};

// What a URL request's client saw.
struct Seen {
  std::string data;
  int chunks = 0;
  int completes = 0;
  int uploads = 0;
  int64 upload_total = 0;
  int downloads = 0;
  int logins = 0;
  std::string login;
  cef_urlrequest_status_t status = UR_UNKNOWN;
  cef_errorcode_t error = ERR_NONE;
  int http_status = 0;
  std::string x_test;
  std::string mime;
  // Starts true and is only ever cleared, by Note, so one callback on a wrong thread is enough to
  // fail the check at the end of a transfer.
  bool all_on_ui = true;
  bool cancel_on_data = false;
  bool answer_login = true;
  // Cancels the request (`self`) when asked for a login, and keeps the login callback unanswered.
  bool cancel_on_login = false;
  // The login callback isn't handed its request, so the test stores it here before events are
  // pumped; get_auth_credentials uses it without a null check when `cancel_on_login` is set.
  cef_urlrequest_t* self = nullptr;
  // Holds the reference that came with the callback; whoever sets `cancel_on_login` has to release
  // it.
  cef_auth_callback_t* kept_login = nullptr;
};

using ClientS = Counted<cef_urlrequest_client_t>;

// Works only for clients made by NewClient, whose owner pointer is a Seen. The Seen is not owned
// by the client, so it must live until the request has reported its end.
Seen& Of(cef_urlrequest_client_t* c) {
  return *static_cast<Seen*>(ClientS::Of(c)->owner);
}

// Called from the end, data and login-free paths that matter for order: on_request_complete and
// on_download_data. The progress and login callbacks don't check their thread.
void Note(Seen& seen) {
  if (!cef_currently_on(TID_UI)) seen.all_on_ui = false;
}

// Makes a client that writes all it is told into `seen`. The callbacks are plain C function
// pointers and can't capture, so each finds its Seen through `self`. The objects passed to a
// callback come with a reference of their own, which the callback releases, or the balance check
// at the end of the test fails. The returned reference is meant to be handed to the call that
// creates the request.
cef_urlrequest_client_t* NewClient(Seen& seen) {
  ClientS* c = ClientS::Make(&seen);
  c->api.on_request_complete = [](cef_urlrequest_client_t* self, cef_urlrequest_t* request) {
    Seen& seen = Of(self);
    Note(seen);
    // Counted rather than flagged, so that a second end shows up as 2.
    ++seen.completes;
    seen.status = request->get_request_status(request);
    seen.error = request->get_request_error(request);
    // A request that failed before any answer may have no response; `http_status` then stays 0 and
    // the two texts stay empty.
    if (cef_response_t* response = request->get_response(request)) {
      seen.http_status = response->get_status(response);
      U16 name("x-test");
      cef_string_t name_v = name.View();
      seen.x_test = TakeUserFree(response->get_header_by_name(response, &name_v));
      seen.mime = TakeUserFree(response->get_mime_type(response));
      Release(response);
    }
    Release(request);
  };
  c->api.on_upload_progress = [](cef_urlrequest_client_t* self, cef_urlrequest_t* request, int64, int64 total) {
    Seen& seen = Of(self);
    ++seen.uploads;
    seen.upload_total = total;
    Release(request);
  };
  c->api.on_download_progress = [](cef_urlrequest_client_t* self, cef_urlrequest_t* request, int64, int64) {
    ++Of(self).downloads;
    Release(request);
  };
  c->api.on_download_data = [](cef_urlrequest_client_t* self, cef_urlrequest_t* request, const void* data,
                               size_t size) {
    Seen& seen = Of(self);
    Note(seen);
    seen.data.append(static_cast<const char*>(data), size);
    ++seen.chunks;
    // The cancel comes from inside the data callback, after the chunk was recorded: for /stall
    // `data` is already "first" when the request ends cancelled.
    if (seen.cancel_on_data) request->cancel(request);
    Release(request);
  };
  c->api.get_auth_credentials = [](cef_urlrequest_client_t* self, int is_proxy, const cef_string_t* host, int port,
                                   const cef_string_t* realm, const cef_string_t* scheme,
                                   cef_auth_callback_t* callback) -> int {
    Seen& seen = Of(self);
    ++seen.logins;
    seen.login = std::to_string(is_proxy) + ":" + Utf8(host) + ":" + std::to_string(port) + ":" + Utf8(realm) +
                 ":" + Utf8(scheme);
    if (seen.cancel_on_login) {
      // Cancels while the engine is still inside its question to the client. The callback is kept,
      // not released, so that the test can answer it after the end; returning 1 says that an
      // answer will come through it.
      seen.self->cancel(seen.self);
      seen.kept_login = callback;
      return 1;
    }
    const bool answer = seen.answer_login;
    if (answer) {
      U16 user("user"), password("pass");
      cef_string_t user_v = user.View(), password_v = password.View();
      // The answer is given before the function returns, so the engine has to accept credentials
      // from inside its own question.
      callback->cont(callback, &user_v, &password_v);
    }
    Release(callback);
    // 0 means no credentials: the server's 401 then stands as the response instead of being asked
    // again.
    return answer ? 1 : 0;
  };
  return &c->api;
}

// Returns one reference, which the caller passes on to the call that creates the request. An empty
// `method` leaves the request's method unset, so the engine picks it: the upload to /echo names
// none and arrives as POST.
cef_request_t* NewRequest(const std::string& url, const std::string& method = "", int flags = 0) {
  cef_request_t* request = cef_request_create();
  U16 u(url), m(method);
  cef_string_t u_v = u.View(), m_v = m.View();
  request->set_url(request, &u_v);
  if (!method.empty()) request->set_method(request, &m_v);
  request->set_flags(request, flags);
  return request;
}

// Adds an element sending the contents of the file at `path`.
void AddFile(cef_post_data_t* post, const std::string& path) {
  cef_post_data_element_t* element = cef_post_data_element_create();
  U16 file(path);
  cef_string_t file_v = file.View();
  // A missing file goes unnoticed at this point; it fails the request later, when the body is
  // needed. The element isn't released here because add_element takes over the reference.
  element->set_to_file(element, &file_v);
  post->add_element(post, element);
}

// Runs the GUI thread's events for `span`, or until `done` says so.
void PumpFor(std::chrono::milliseconds span, const std::function<bool()>& done = [] { return false; }) {
  // `done` is asked before each round of events, so a condition that already holds returns at
  // once. With the default the whole span is pumped, which is how the tests show that nothing more
  // happens.
  const auto until = std::chrono::steady_clock::now() + span;
  while (!done() && std::chrono::steady_clock::now() < until) Pump();
}

// Waits for the end, then a little longer: a second end would show.
bool WaitForEnd(const Seen& seen) {
  // The wait is bounded, so a request that doesn't end fails the test instead of hanging it.
  PumpFor(std::chrono::seconds(60), [&] { return seen.completes > 0; });
  PumpFor(std::chrono::milliseconds(300));
  return seen.completes > 0;
}

// Runs a request of the program (no context: the global one) to its end.
void Transfer(cef_request_t* request, Seen& seen, cef_urlrequest_t** kept = nullptr) {
  // The references to the request and the new client go to the engine with this call, so neither
  // is released here. The one that comes back is the caller's: it goes to `kept` or is released at
  // the end.
  cef_urlrequest_t* url_request = cef_urlrequest_create(request, NewClient(seen), nullptr);
  ASSERT_NE(url_request, nullptr);
  // Callers rely on this: a client must not hear of its request before the creating call has
  // returned the pointer to it. It holds for requests that fail at once too, such as one with an
  // invalid address.
  EXPECT_EQ(seen.completes, 0) << "nothing is reported from inside the call";
  EXPECT_EQ(url_request->get_request_status(url_request), UR_IO_PENDING);
  ASSERT_TRUE(WaitForEnd(seen));
  // Checked after WaitForEnd has pumped its extra 300 ms, so a repeated end would have arrived.
  EXPECT_EQ(seen.completes, 1);
  EXPECT_TRUE(seen.all_on_ui);
  if (kept)
    *kept = url_request;
  else
    Release(url_request);
}

// Arguments of every type, nested containers included.
void FillEveryType(cef_list_value_t* args) {
  // Fills the places 0 to 8, which the receiver checks as a size of 9. The text has letters
  // outside ASCII, so a wrong conversion on the way would change it.
  U16 text("ação"), key("chave");
  cef_string_t text_v = text.View(), key_v = key.View();
  args->set_null(args, 0);
  args->set_bool(args, 1, 1);
  args->set_int(args, 2, -42);
  args->set_double(args, 3, 2.5);
  args->set_string(args, 4, &text_v);
  // The zero at the front and the 255 at the end catch a transfer that treats the bytes as a C
  // string or as text.
  const unsigned char raw[] = {0, 1, 2, 255};
  args->set_binary(args, 5, cef_binary_value_create(raw, sizeof raw));
  cef_dictionary_value_t* dict = cef_dictionary_value_create();
  dict->set_int(dict, &key_v, 7);
  // The list takes over the reference of the container it is given, here and in the calls around
  // it, so nothing is released in this function.
  args->set_dictionary(args, 6, dict);
  cef_list_value_t* inner = cef_list_value_create();
  inner->set_string(inner, 0, &text_v);
  args->set_list(args, 7, inner);
  cef_value_t* value = cef_value_create();
  value->set_double(value, -0.5);
  args->set_value(args, 8, value);
}

TEST(QtEngineUrlRequest, RequestsAndProcessMessagesReachTheirPeersOnce) {
  QtEngineProcess process;
  QApplication app(process.argc, process.argv);
  ASSERT_STREQ(tmx_engine_backend(), "qt");
  // The baseline is taken before the engine starts and compared after it has stopped, so
  // everything made in between has to be given back.
  tmx_engine_stats_t before = EngineStats();
  ASSERT_TRUE(process.StartEngine(RenderApp::Make()));
  // Declared outside the block below because its client still writes into it during cef_shutdown,
  // after that block's objects are gone.
  Seen pending;  // a request still running when the engine stops
  {
    HttpServer server;
    QTemporaryDir folder;

    {
      SCOPED_TRACE("GET: status, headers, the body in pieces, one end");
      Seen seen;
      cef_urlrequest_t* kept = nullptr;
      Transfer(NewRequest(server.Url("/hello")), seen, &kept);
      EXPECT_EQ(seen.status, UR_SUCCESS);
      EXPECT_EQ(seen.error, ERR_NONE);
      EXPECT_EQ(seen.http_status, 200);
      EXPECT_EQ(seen.x_test, "yes");
      EXPECT_EQ(seen.mime, "text/plain");
      EXPECT_EQ(seen.data, "part1-part2-part3");
      // Only a lower bound: three writes may arrive as two or three chunks, depending on timing. A
      // single chunk would mean that the body was collected first.
      EXPECT_GE(seen.chunks, 2) << "the body is handed over as it comes";
      EXPECT_GT(seen.downloads, 0);
      EXPECT_EQ(seen.uploads, 0) << "upload progress only when asked for";
      // get_request and get_client each hand out a further reference, released below.
      cef_request_t* sent = kept->get_request(kept);
      EXPECT_EQ(sent->is_read_only(sent), 1);
      EXPECT_EQ(TakeUserFree(sent->get_url(sent)), server.Url("/hello"));
      Release(sent);
      cef_urlrequest_client_t* client = kept->get_client(kept);
      // The same client object comes back, so its owner is still this Seen.
      EXPECT_EQ(&Of(client), &seen);
      Release(client);
      EXPECT_EQ(kept->response_was_cached(kept), 0);
      kept->cancel(kept);  // after the end: nothing more happens
      PumpFor(std::chrono::milliseconds(300));
      EXPECT_EQ(seen.completes, 1);
      EXPECT_EQ(kept->get_request_status(kept), UR_SUCCESS);
      Release(kept);
    }

    {
      SCOPED_TRACE("a request that asks for no body data gets none, and its end");
      Seen seen;
      // The address was fetched just before, so the cache is skipped to have the server answer
      // again.
      Transfer(NewRequest(server.Url("/hello"), "", UR_FLAG_NO_DOWNLOAD_DATA | UR_FLAG_SKIP_CACHE), seen);
      EXPECT_EQ(seen.status, UR_SUCCESS);
      EXPECT_EQ(seen.http_status, 200);
      EXPECT_EQ(seen.chunks, 0);
      EXPECT_GT(seen.downloads, 0) << "progress is still reported";
    }

    {
      SCOPED_TRACE("the profile's agent goes with a request that names none");
      Seen plain;
      Transfer(NewRequest(server.Url("/agent")), plain);
      // The default agent is to look like a plain Chrome: it names Chrome, and the embedding
      // engine's own token is absent.
      EXPECT_NE(plain.data.find("Chrome/"), std::string::npos) << plain.data;
      EXPECT_EQ(plain.data.find("QtWebEngine"), std::string::npos) << plain.data;
      cef_request_t* named = NewRequest(server.Url("/agent"));
      U16 agent("User-Agent"), program("TmxProgram/1");
      cef_string_t agent_v = agent.View(), program_v = program.View();
      // The last argument asks to overwrite a header that is already there.
      named->set_header_by_name(named, &agent_v, &program_v, 1);
      Seen own;
      Transfer(named, own);
      EXPECT_EQ(own.data, "TmxProgram/1");
    }

    {
      SCOPED_TRACE("POST of bytes and a file, with upload progress");
      const QString path = folder.filePath("upload.txt");
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("&file=contents");
      // Closed before the request is made, so that the contents are on disk when the engine reads
      // them.
      file.close();
      cef_request_t* request = NewRequest(server.Url("/echo"), "", UR_FLAG_REPORT_UPLOAD_PROGRESS);
      cef_post_data_t* post = cef_post_data_create();
      cef_post_data_element_t* bytes = cef_post_data_element_create();
      // 7 is the length of "field=1" without its closing zero, which must not be sent.
      bytes->set_to_bytes(bytes, 7, "field=1");
      post->add_element(post, bytes);
      AddFile(post, path.toStdString());
      request->set_post_data(request, post);
      Seen seen;
      Transfer(request, seen);
      EXPECT_EQ(seen.status, UR_SUCCESS);
      // The server echoes method, type and body on separate lines. Neither method nor type was set
      // above: both are defaults of a request with a body. The two elements arrive joined in the
      // order they were added.
      EXPECT_EQ(seen.data, "POST\napplication/x-www-form-urlencoded\nfield=1&file=contents");
      EXPECT_GT(seen.uploads, 0);
      // 7 bytes of "field=1" and 14 of "&file=contents" make 21: the total covers both elements.
      EXPECT_EQ(seen.upload_total, 21);
    }

    {
      SCOPED_TRACE("a file element that cannot be read fails the request");
      // The file is not created in the folder, so reading the element fails and that error is the
      // request's end.
      cef_request_t* request = NewRequest(server.Url("/echo"), "PUT");
      cef_post_data_t* post = cef_post_data_create();
      AddFile(post, folder.filePath("missing.txt").toStdString());
      request->set_post_data(request, post);
      Seen seen;
      Transfer(request, seen);
      EXPECT_EQ(seen.status, UR_FAILED);
      EXPECT_EQ(seen.error, ERR_FILE_NOT_FOUND);
    }

    {
      SCOPED_TRACE("a login through the client; refused, the 401 is the response");
      Seen seen;
      Transfer(NewRequest(server.Url("/auth")), seen);
      // One question is enough: the 401 leads to the client, its credentials go out with the
      // repeated request, and that one gets the 200.
      EXPECT_EQ(seen.logins, 1);
      EXPECT_EQ(seen.login, "0:127.0.0.1:" + std::to_string(server.Port()) + ":tmx-site:basic");
      EXPECT_EQ(seen.http_status, 200);
      EXPECT_EQ(seen.data, "logged in");
      // This address has a realm of its own, so the login accepted just above doesn't belong to it
      // and the client is asked anew.
      Seen refused;
      refused.answer_login = false;
      Transfer(NewRequest(server.Url("/auth-other")), refused);
      EXPECT_EQ(refused.logins, 1);
      // An HTTP error is still a finished transfer: the status tells how the transfer went, and
      // the 401 shows only in the response.
      EXPECT_EQ(refused.status, UR_SUCCESS);
      EXPECT_EQ(refused.http_status, 401);
    }

    {
      SCOPED_TRACE("a cancel in mid-transfer ends the request once, cancelled");
      Seen seen;
      seen.cancel_on_data = true;
      Transfer(NewRequest(server.Url("/stall")), seen);
      EXPECT_EQ(seen.data, "first");
      EXPECT_EQ(seen.status, UR_CANCELED);
      EXPECT_EQ(seen.error, ERR_ABORTED);
    }

    {
      SCOPED_TRACE("a cancel while the client is asked for a login ends the request cancelled, once");
      Seen seen;
      seen.cancel_on_login = true;
      // Not made through Transfer, because `self` has to be set before the login is asked for.
      // That question comes only while events are pumped, so the assignment is in time.
      seen.self = cef_urlrequest_create(NewRequest(server.Url("/auth-other")), NewClient(seen), nullptr);
      ASSERT_TRUE(WaitForEnd(seen));
      EXPECT_EQ(seen.completes, 1);
      EXPECT_EQ(seen.logins, 1);
      EXPECT_EQ(seen.status, UR_CANCELED);
      EXPECT_EQ(seen.error, ERR_ABORTED);
      ASSERT_NE(seen.kept_login, nullptr);
      U16 user("user"), password("pass");
      cef_string_t user_v = user.View(), password_v = password.View();
      seen.kept_login->cont(seen.kept_login, &user_v, &password_v);  // too late: nothing happens
      Release(seen.kept_login);
      PumpFor(std::chrono::milliseconds(300));
      EXPECT_EQ(seen.completes, 1);
      Release(seen.self);
    }

    {
      SCOPED_TRACE("transfers that fail name their error");
      QTcpServer closed;
      // Port 0 lets the system choose a free port. Its number is read while the server listens;
      // after the close nothing accepts there, so the connection is refused.
      closed.listen(QHostAddress::LocalHost, 0);
      const std::string refused_url = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/";
      closed.close();
      const std::pair<std::string, cef_errorcode_t> cases[] = {{"not a url", ERR_INVALID_URL},
                                                               {refused_url, ERR_CONNECTION_REFUSED}};
      for (const auto& [url, error] : cases) {
        SCOPED_TRACE(url);
        Seen seen;
        Transfer(NewRequest(url), seen);
        EXPECT_EQ(seen.status, UR_FAILED);
        EXPECT_EQ(seen.error, error);
      }
    }

    // A browser of the global context: its page's cookies, and its frame for messages.
    auto* host = new QWidget;
    host->resize(640, 480);
    host->show();
    TestClient client;
    cef_browser_t* browser = CreateInHost(client, *host, server.Url("/page"));
    ASSERT_NE(browser, nullptr);
    const std::string info = "console:" + std::to_string(LOGSEVERITY_INFO) + ":";
    ASSERT_TRUE(client.WaitFor(info + "cookie set", Pump));
    cef_frame_t* frame = browser->get_main_frame(browser);

    {
      SCOPED_TRACE("cookies: the page's reach the program's requests, and a response's reach the page");
      Seen with_cookies;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      // The profile reports a cookie the page set shortly after: asked again until it is there.
      while (with_cookies.data.find("page=1") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // Starts from an empty record, or the answers of several attempts would pile up in `data`.
        // The earlier request has ended by then, since Transfer waits for it.
        with_cookies = Seen{};
        Transfer(NewRequest(server.Url("/cookies"), "", UR_FLAG_ALLOW_STORED_CREDENTIALS), with_cookies);
      }
      // Compared whole, so any further cookie sent along fails as well.
      EXPECT_EQ(with_cookies.data, "page=1");
      Seen without;
      Transfer(NewRequest(server.Url("/cookies")), without);
      EXPECT_EQ(without.data, "") << "no cookies without UR_FLAG_ALLOW_STORED_CREDENTIALS";

      Seen setting;
      // Made through the page's frame and with the flag, so the cookie in the response is stored
      // in the profile that the page reads.
      cef_urlrequest_t* from_frame = frame->create_urlrequest(
          frame, NewRequest(server.Url("/set-cookie"), "", UR_FLAG_ALLOW_STORED_CREDENTIALS), NewClient(setting));
      ASSERT_NE(from_frame, nullptr);
      ASSERT_TRUE(WaitForEnd(setting));
      EXPECT_EQ(setting.completes, 1);
      EXPECT_EQ(setting.data, "set");
      Release(from_frame);
      const std::string both = info + "cookies page=1; program=2";
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      // The page is asked again in each round, as the new cookie may take a moment to reach it;
      // each answer is waited for up to 300 ms.
      while (!client.Has(both) && std::chrono::steady_clock::now() < until) {
        RunScript(browser, "console.log('cookies ' + document.cookie)");
        PumpFor(std::chrono::milliseconds(300), [&] { return client.Has(both); });
      }
      EXPECT_TRUE(client.Has(both))
          << ::testing::PrintToString(client.LinesStartingWith(info + "cookies"));
    }

    {
      SCOPED_TRACE("a message to the render side and its answer, with arguments of every type");
      U16 name("ping");
      cef_string_t name_v = name.View();
      cef_process_message_t* message = cef_process_message_create(&name_v);
      cef_list_value_t* args = message->get_argument_list(message);
      FillEveryType(args);
      // The copy is taken before sending, since the message and its arguments are handed over then
      // and can't be compared with the answer afterwards.
      cef_list_value_t* expected = args->copy(args);
      Release(args);
      // Sending takes one reference; this second one keeps the object alive so that its validity
      // can be asked for after the call.
      message->base.add_ref(&message->base);
      // Raised only for the length of the call, so that the render side can tell a delivery from
      // inside it. The line expected below says "later": the handler ran once the call had
      // returned.
      Render().sending = true;
      frame->send_process_message(frame, PID_RENDERER, message);
      Render().sending = false;
      EXPECT_EQ(message->is_valid(message), 0) << "a sent message is handed over";
      Release(message);
      ASSERT_TRUE(client.WaitFor("message:" + std::to_string(PID_RENDERER) + ":ping", Pump));
      EXPECT_EQ(Render().Lines().at(0),
                "render:" + std::to_string(PID_BROWSER) + ":ping:1:later:ui");
      cef_process_message_t* answer = client.TakeMessage();
      ASSERT_NE(answer, nullptr);
      EXPECT_EQ(answer->is_read_only(answer), 1);
      cef_list_value_t* got = answer->get_argument_list(answer);
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->get_size(got), 9u);
      expected->base.add_ref(&expected->base);  // is_equal takes a reference
      // Compares the contents, nested containers included, so one check covers the way to the
      // render side and back.
      EXPECT_EQ(got->is_equal(got, expected), 1);
      EXPECT_EQ(got->get_type(got, 0), VTYPE_NULL);
      EXPECT_EQ(got->get_int(got, 2), -42);
      EXPECT_EQ(TakeUserFree(got->get_string(got, 4)), "ação");
      EXPECT_EQ(got->set_int(got, 2, 1), 0) << "the receiver's arguments are read-only";
      Release(got);
      Release(expected);
      Release(answer);
    }

    {
      SCOPED_TRACE("a shared-memory message reaches the render side with its bytes");
      U16 name("bulk");
      cef_string_t name_v = name.View();
      constexpr size_t kSize = 1 << 20;
      cef_shared_process_message_builder_t* builder = cef_shared_process_message_builder_create(&name_v, kSize);
      auto* bytes = static_cast<unsigned char*>(builder->memory(builder));
      // 251 doesn't divide a power of two, so the pattern is out of step with memory pages: offset
      // 4096 holds 80, not 0 again. A misplaced page would show as wrong bytes.
      for (size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<unsigned char>(i % 251);
      // The built message goes straight to the frame, which takes its reference; the builder is
      // still the test's own and is released next.
      frame->send_process_message(frame, PID_RENDERER, builder->build(builder));
      Release(builder);
      // Three lines in all: the one from "ping" before, then this message's own line and the one
      // about its memory.
      PumpFor(std::chrono::seconds(30), [] { return Render().Lines().size() >= 3; });
      ASSERT_EQ(Render().Lines().size(), 3u);
      EXPECT_EQ(Render().Lines().at(1), "render:" + std::to_string(PID_BROWSER) + ":bulk:1:later:ui");
      EXPECT_EQ(Render().Lines().at(2), "shared:" + std::to_string(kSize) + ":0");
    }

    {
      SCOPED_TRACE("a request in a context of its own goes through that context's proxy, also when the "
                   "program lets go of the context while it runs");
      cef_request_context_settings_t context_settings{};
      context_settings.size = sizeof context_settings;
      cef_request_context_t* own = cef_request_context_create_context(&context_settings, nullptr);
      std::string error;
      // The proxy is set before the context carries its first request. The test's server plays the
      // proxy, and the .test host need not exist, because its name only travels in the request
      // line.
      ASSERT_TRUE(SetPreference(own, "proxy",
                                ProxyValue({{"mode", "fixed_servers"}, {"server", "127.0.0.1:" + std::to_string(server.Port())}}),
                                &error))
          << error;
      Seen seen;
      own->base.add_ref(&own->base);  // the request takes one
      cef_urlrequest_t* proxied = cef_urlrequest_create(NewRequest("http://tramontix.test/via-proxy"), NewClient(seen), own);
      ASSERT_NE(proxied, nullptr);
      // From here on only the request keeps the context alive; it has to hold it until the
      // transfer ends.
      Release(own);  // the program's last reference to the context
      ASSERT_TRUE(WaitForEnd(seen));
      EXPECT_EQ(seen.status, UR_SUCCESS);
      EXPECT_EQ(seen.data, "proxied http://tramontix.test/via-proxy");
      Release(proxied);
      // Qt's proxy is the whole process's: the proxy's login goes to the request's client.
      Seen login;
      Transfer(NewRequest("http://tramontix.test/proxy-login"), login);
      EXPECT_EQ(login.logins, 1);
      // The address in the challenge is the proxy's, not that of the site asked for, and the
      // leading 1 marks it as a proxy's login.
      EXPECT_EQ(login.login, "1:127.0.0.1:" + std::to_string(server.Port()) + ":tmx-proxy:basic");
      EXPECT_EQ(login.data, "proxied http://tramontix.test/proxy-login");
    }

    {
      SCOPED_TRACE("a request still running when the engine stops ends cancelled");
      // The test drops its reference at once: a running request has to live on without it, and its
      // client still gets the data.
      Release(cef_urlrequest_create(NewRequest(server.Url("/stall")), NewClient(pending), nullptr));
      // Waits for the first piece, so that the engine is stopped with a transfer under way and not
      // one that is still connecting.
      PumpFor(std::chrono::seconds(30), [&] { return !pending.data.empty(); });
      EXPECT_EQ(pending.data, "first");
    }

    // The frame's reference goes before the browser is closed, and the widget after it, since the
    // browser lives inside the widget.
    Release(frame);
    ASSERT_TRUE(CloseAndRelease(client, browser, Pump));
    delete host;
  }
  cef_shutdown();
  // No events are pumped after the shutdown, so the end must have been reported before
  // cef_shutdown returned.
  EXPECT_EQ(pending.completes, 1);
  EXPECT_EQ(pending.status, UR_CANCELED);
  EXPECT_EQ(pending.error, ERR_ABORTED);
  ExpectBalancedSince(before);
}

}  // namespace
}  // namespace tmx::test
