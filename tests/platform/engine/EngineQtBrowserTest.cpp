// The engine library's real road through Qt WebEngine (label engine): a browser inside a host widget on
// a local page, JavaScript in its main frame, console lines and title changes in order on the GUI
// thread, printing to PDF, the navigation history, closing in the engine's order (also when the
// program closes its window itself), and a shut-down after which every reference and string of both
// sides is gone. Runs offscreen, without sandbox and GPU, in a process of its own.
#include <gtest/gtest.h>

#include <chrono>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QWidget>

#include "tests/platform/engine/EngineQtTest.h"
#include "tests/platform/engine/EngineTestClient.h"

namespace tmx::test {
namespace {

// Lines of `all` that are in `wanted`, in the order they came.
std::vector<std::string> InOrder(const std::vector<std::string>& all,
                                 const std::vector<std::string>& wanted) {
  std::vector<std::string> out;
  for (auto& line : all) {
    if (std::find(wanted.begin(), wanted.end(), line) != wanted.end()) out.push_back(line);
  }
  return out;
}

TEST(QtEngine, LocalPageScriptConsoleTitlesAndClosingInOrder) {
  QtEngineProcess process;
  QApplication app(process.argc, process.argv);
  ASSERT_STREQ(tmx_engine_backend(), "qt");
  EXPECT_EQ(cef_version_info(CEF_VERSION_INFO_CEF_MAJOR), 106);
  EXPECT_GT(cef_version_info(CEF_VERSION_INFO_CHROME_MAJOR), 0) << "the Chromium under Qt WebEngine";
  tmx_engine_stats_t before = EngineStats();

  ASSERT_TRUE(process.StartEngine());
  {
    auto* host = new QWidget;
    host->resize(640, 480);
    host->show();
    TestClient client;
    const std::string url = "file://" TMX_ENGINE_FIXTURES "/page.html";
    cef_browser_t* browser = CreateInHost(client, *host, url);
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(client.WaitFor("load_end:200", Pump));
    ASSERT_TRUE(client.WaitFor("console:" + std::to_string(LOGSEVERITY_WARNING) + ":second line", Pump));

    // The browser is a child of the host window.
    cef_browser_host_t* bhost = browser->get_host(browser);
    auto* view = reinterpret_cast<QWidget*>(bhost->get_window_handle(bhost));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), host);

    // Qt WebEngine carries no DevTools protocol here: the calls answer 0, a registration is refused,
    // and what was handed in is given back (counted at the end).
    const std::string message = R"({"id":1,"method":"Runtime.enable"})";
    EXPECT_EQ(bhost->send_dev_tools_message(bhost, message.data(), message.size()), 0);
    U16 method("Runtime.enable");
    cef_string_t method_v = method.View();
    EXPECT_EQ(bhost->execute_dev_tools_method(bhost, 0, &method_v, cef_dictionary_value_create()), 0);
    auto* observer = Counted<cef_dev_tools_message_observer_t>::Make(nullptr);
    EXPECT_EQ(bhost->add_dev_tools_message_observer(bhost, observer->Share()), nullptr);
    Release(&observer->api);

    cef_frame_t* frame = browser->get_main_frame(browser);
    U16 code("console.log('from test'); document.title = 'After script';");
    U16 script_url("about:blank");
    cef_string_t code_v = code.View(), url_v = script_url.View();
    frame->execute_java_script(frame, &code_v, &url_v, 0);
    ASSERT_TRUE(client.WaitFor("title:After script", Pump));
    ASSERT_TRUE(client.WaitFor("console:" + std::to_string(LOGSEVERITY_INFO) + ":from test", Pump));

    const std::string info = "console:" + std::to_string(LOGSEVERITY_INFO) + ":";
    const std::string warning = "console:" + std::to_string(LOGSEVERITY_WARNING) + ":";
    EXPECT_EQ(InOrder(client.Lines(), {info + "page ready", warning + "second line", info + "from test"}),
              (std::vector<std::string>{info + "page ready", warning + "second line", info + "from test"}));
    EXPECT_EQ(InOrder(client.Lines(), {"title:Engine test page", "title:After script"}),
              (std::vector<std::string>{"title:Engine test page", "title:After script"}));
    for (auto id : client.Threads())
      EXPECT_EQ(id, std::this_thread::get_id()) << "callbacks on the GUI thread";
    EXPECT_TRUE(client.AllOnUiThread());

    // A popup is put to the life-span handler first; the test's handler refuses it.
    U16 popup_code("window.open('about:blank#popup', '_blank');");
    cef_string_t popup_v = popup_code.View();
    frame->execute_java_script(frame, &popup_v, &url_v, 0);
    EXPECT_TRUE(client.WaitFor("popup:about:blank#popup", Pump));

    // A right click asks the context-menu handler; the emptied menu is never shown.
    client.SetMenuMode(TestClient::kClearMenu);
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QPoint at(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    EXPECT_TRUE(client.WaitFor("menu_dismissed", Pump));
    EXPECT_EQ(client.LinesStartingWith("before_menu:").size(), 1u);
    EXPECT_TRUE(client.LinesStartingWith("menu_command:").empty());

    // A download goes where the download handler says.
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    client.SetDownloadDir(downloads.path().toStdString() + "/");
    client.SetDownloadMode(TestClient::kContinueDownloads);
    U16 file_url(url);
    cef_string_t file_v = file_url.View();
    bhost->start_download(bhost, &file_v);
    const std::string saved = downloads.path().toStdString() + "/page.html";
    EXPECT_TRUE(client.WaitFor("download:100:1:" + saved, Pump));
    EXPECT_TRUE(client.Has("before_download:page.html"));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(saved)));

    // Printing to PDF writes the file and answers the callback once, on the GUI thread; the engine
    // then releases the callback.
    static std::atomic<int> pdf_answers{0};
    static std::atomic<int> pdf_ok{-1};
    auto* pdf = Counted<cef_pdf_print_callback_t>::Make(nullptr);
    pdf->api.on_pdf_print_finished = [](cef_pdf_print_callback_t*, const cef_string_t*, int ok) {
      pdf_answers.fetch_add(1);
      pdf_ok.store(ok);
    };
    const std::string pdf_path = downloads.path().toStdString() + "/page.pdf";
    U16 pdf_u(pdf_path);
    cef_string_t pdf_v = pdf_u.View();
    cef_pdf_print_settings_t pdf_settings{};
    bhost->print_to_pdf(bhost, &pdf_v, &pdf_settings, &pdf->api);
    const auto pdf_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (pdf_answers.load() == 0 && std::chrono::steady_clock::now() < pdf_deadline) Pump();
    Pump();
    EXPECT_EQ(pdf_answers.load(), 1);
    EXPECT_EQ(pdf_ok.load(), 1);
    EXPECT_GT(QFile(QString::fromStdString(pdf_path)).size(), 0);

    // The history holds the page, current; each entry is handed over with a reference the visitor
    // gives back.
    static std::vector<std::string> visited;
    auto* visitor = Counted<cef_navigation_entry_visitor_t>::Make(nullptr);
    visitor->api.visit = [](cef_navigation_entry_visitor_t*, cef_navigation_entry_t* entry, int current,
                            int index, int total) -> int {
      visited.push_back(TakeUserFree(entry->get_url(entry)) + "|" + std::to_string(current) + "|" +
                        std::to_string(index) + "/" + std::to_string(total));
      Release(entry);
      return 1;
    };
    bhost->get_navigation_entries(bhost, &visitor->api, 1);
    Pump();
    EXPECT_EQ(visited, (std::vector<std::string>{url + "|1|0/1"}));

    // Zoom goes to the page and is read back.
    bhost->set_zoom_level(bhost, 1.0);
    EXPECT_DOUBLE_EQ(bhost->get_zoom_level(bhost), 1.0);
    EXPECT_NEAR(reinterpret_cast<QWebEngineView*>(view)->zoomFactor(), 1.2, 1e-9);

    // Developer tools open in a window of their own and close again.
    cef_window_info_t dev_window{};
    bhost->show_dev_tools(bhost, &dev_window, nullptr, nullptr, nullptr);
    EXPECT_EQ(bhost->has_dev_tools(bhost), 1);
    Pump();
    bhost->close_dev_tools(bhost);
    EXPECT_EQ(bhost->has_dev_tools(bhost), 0);

    // A task of the program that throws on the GUI thread stops at the engine boundary: Qt's event
    // loop never sees the exception, and the task is released.
    static std::atomic<bool> task_ran{false};
    auto* failing = Counted<cef_task_t>::Make(nullptr);
    failing->api.execute = [](cef_task_t*) {
      task_ran.store(true);
      throw std::runtime_error("task failed");
    };
    ASSERT_EQ(cef_post_task(TID_UI, &failing->api), 1);
    EXPECT_NO_THROW({
      for (int i = 0; i < 200 && !task_ran.load(); ++i) Pump();
    });
    EXPECT_TRUE(task_ran.load());

    // A print still running when the browser closes is answered once all the same (whichever comes
    // first: its outcome or the failure of the closed page).
    static std::atomic<int> late_answers{0};
    auto* late = Counted<cef_pdf_print_callback_t>::Make(nullptr);
    late->api.on_pdf_print_finished = [](cef_pdf_print_callback_t*, const cef_string_t*, int) {
      late_answers.fetch_add(1);
    };
    bhost->print_to_pdf(bhost, &pdf_v, &pdf_settings, &late->api);

    // Closing in the engine's order.
    bhost->close_browser(bhost, 0);
    ASSERT_TRUE(client.WaitFor("before_close", Pump));
    // The closed browser's view, still printing or not, has left the program's window: deleting
    // the window (below) must not take a page in the middle of its print.
    Pump();
    EXPECT_TRUE(host->findChildren<QWebEngineView*>(Qt::FindDirectChildrenOnly).isEmpty());
    const auto late_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (late_answers.load() == 0 && std::chrono::steady_clock::now() < late_deadline) Pump();
    Pump();
    EXPECT_EQ(late_answers.load(), 1);
    auto closing = InOrder(client.Lines(), {"do_close", "valid_at_before_close", "before_close"});
    EXPECT_EQ(closing, (std::vector<std::string>{"do_close", "valid_at_before_close", "before_close"}));
    EXPECT_EQ(browser->is_valid(browser), 0);
    Release(frame);
    Release(bhost);
    Release(browser);

    // The program closes its window itself: on_before_close follows the window.
    TestClient delayed;
    delayed.DelayClose(true);
    cef_browser_t* second = CreateInHost(delayed, *host, url);
    ASSERT_TRUE(delayed.WaitFor("load_end:200", Pump));
    cef_browser_host_t* second_host = second->get_host(second);
    second_host->close_browser(second_host, 0);
    ASSERT_TRUE(delayed.WaitFor("do_close", Pump));
    Pump();
    EXPECT_FALSE(delayed.Has("before_close"));
    delete host;
    ASSERT_TRUE(delayed.WaitFor("before_close", Pump));
    Release(second_host);
    Release(second);
    cef_shutdown();
  }
  tmx_engine_stats_t after = EngineStats();
  EXPECT_EQ(after.live_objects, before.live_objects) << "engine structures left alive";
  EXPECT_EQ(after.live_userfree, before.live_userfree);
  EXPECT_EQ(after.bad_releases, before.bad_releases);
  EXPECT_EQ(after.bad_string_frees, before.bad_string_frees);
  EXPECT_EQ(LiveTestObjects().load(), 0);
}

// The program deletes its window from inside one of the page's callbacks and keeps events flowing
// there (a console line or a title that makes it end its session): the page outlives the callback,
// which the engine returns into, and the browser still closes in the engine's order. Through an
// overridden page function (the console) and a page signal (the title).
TEST(QtEngine, AWindowDeletedInsideAPageCallbackLeavesThePageUntilTheCallbackEnds) {
  QtEngineProcess process;
  QApplication app(process.argc, process.argv);
  tmx_engine_stats_t before = EngineStats();
  ASSERT_TRUE(process.StartEngine());
  for (const std::string& trigger :
       {"console:" + std::to_string(LOGSEVERITY_INFO) + ":end session", std::string("title:end session")}) {
    SCOPED_TRACE(trigger);
    QPointer<QWidget> host = new QWidget;
    host->resize(640, 480);
    host->show();
    TestClient client;
    bool deleted_inside = false;
    client.SetLineHook([&](const std::string& line) {
      if (line != trigger || !host) return;
      delete host.data();
      deleted_inside = true;
      // The program's wait: events flow (the engine's own tasks among them) before the callback returns.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
      while (std::chrono::steady_clock::now() < until) Pump();
    });
    cef_browser_t* browser = CreateInHost(client, *host, "file://" TMX_ENGINE_FIXTURES "/page.html");
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(client.WaitFor("load_end:200", Pump));
    cef_frame_t* frame = browser->get_main_frame(browser);
    U16 code(trigger.rfind("title:", 0) == 0 ? "document.title = 'end session';"
                                             : "console.log('end session');");
    U16 script_url("about:blank");
    cef_string_t code_v = code.View(), url_v = script_url.View();
    frame->execute_java_script(frame, &code_v, &url_v, 0);
    ASSERT_TRUE(client.WaitFor("before_close", Pump));
    EXPECT_TRUE(deleted_inside);
    // The engine's tasks after the callback, and the page's own deletion, run without fault.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) Pump();
    EXPECT_EQ(browser->is_valid(browser), 0);
    Release(frame);
    Release(browser);
  }
  cef_shutdown();
  tmx_engine_stats_t after = EngineStats();
  EXPECT_EQ(after.live_objects, before.live_objects) << "engine structures left alive";
  EXPECT_EQ(LiveTestObjects().load(), 0);
}

}  // namespace
}  // namespace tmx::test
