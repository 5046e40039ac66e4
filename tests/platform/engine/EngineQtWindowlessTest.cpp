// A windowless browser through the real Qt WebEngine back end (label engine): the page is rendered off
// screen at the size the render handler gives, its frames reach on_paint as BGRA pixels that show
// the page, keys and clicks the program sends reach the page, text it drags in is dropped there, and
// the page's icon and tooltips are reported. Runs
// offscreen, without sandbox and GPU, in a process of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include "tests/platform/engine/EngineFrameSink.h"
#include "tests/platform/engine/EngineQtTest.h"
#include "tests/platform/engine/EngineTestClient.h"

namespace tmx::test {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < deadline) Pump();
  return done();
}

TEST(QtEngineWindowless, FramesShowThePageAndTypedTextReachesIt) {
  QtEngineProcess process;
  QApplication app(process.argc, process.argv);
  ASSERT_STREQ(tmx_engine_backend(), "qt");
  tmx_engine_stats_t before = EngineStats();
  ASSERT_TRUE(process.StartEngine());
  {
    QTemporaryDir folder;
    QFile page(folder.filePath("page.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    ASSERT_TRUE(icon.save(folder.filePath("icon.png")));
    page.write(
        "<!DOCTYPE html><html><head><link rel='icon' href='icon.png'></head>"
        "<body style='margin:0;background:#ff0000'>"
        "<input id='field' style='position:absolute;left:10px;top:10px;width:120px'>"
        "<div title='a page tip' style='position:absolute;left:250px;top:100px;width:60px;height:60px'></div>"
        "<textarea id='target' style='position:absolute;left:10px;top:100px;width:200px;height:80px'>"
        "</textarea>"
        "<script>console.log('ready');</script></body></html>");
    page.close();

    FrameSink sink(kWidth, kHeight);
    TestClient client;
    client.SetRenderHandler(&sink.handler->api);
    cef_window_info_t window{};
    window.windowless_rendering_enabled = 1;
    U16 address(QUrl::fromLocalFile(page.fileName()).toString().toStdString());
    cef_string_t address_v = address.View();
    ASSERT_EQ(cef_browser_host_create_browser(&window, client.Share(), &address_v, nullptr, nullptr, nullptr),
              1);
    const std::string info = "console:" + std::to_string(LOGSEVERITY_INFO) + ":";
    ASSERT_TRUE(client.WaitFor(info + "ready", Pump));
    cef_browser_t* browser = client.TakeBrowser();
    cef_browser_host_t* host = browser->get_host(browser);
    EXPECT_EQ(host->is_window_rendering_disabled(host), 1);

    // The page's icon is reported to the display handler.
    const std::string icon_url = QUrl::fromLocalFile(folder.filePath("icon.png")).toString().toStdString();
    EXPECT_TRUE(client.WaitFor("favicon:" + icon_url + ";", Pump))
        << ::testing::PrintToString(client.LinesStartingWith("favicon:"));

    // The frames are the render handler's size and show the page's red (B, G, R, A).
    const std::vector<int> red{0, 0, 255, 255};
    ASSERT_TRUE(WaitUntil([&] { return sink.Pixel(kWidth - 10, kHeight - 10) == red; }))
        << sink.frames << " frames of " << sink.width << "x" << sink.height;
    EXPECT_EQ(sink.width, kWidth);
    EXPECT_EQ(sink.height, kHeight);

    // A click in the field and typed keys reach the page.
    cef_mouse_event_t at{30, 20, 0};
    host->send_mouse_move_event(host, &at, 0);
    host->send_mouse_click_event(host, &at, MBT_LEFT, 0, 1);
    host->send_mouse_click_event(host, &at, MBT_LEFT, 1, 1);
    Type(host, "hi");
    cef_frame_t* frame = browser->get_main_frame(browser);
    U16 code("console.log('typed=' + document.getElementById('field').value)"), blank("about:blank");
    cef_string_t code_v = code.View(), blank_v = blank.View();
    EXPECT_TRUE(WaitUntil([&] {
      frame->execute_java_script(frame, &code_v, &blank_v, 1);
      for (int i = 0; i < 10; ++i) Pump();
      return client.Has(info + "typed=hi");
    })) << ::testing::PrintToString(client.LinesStartingWith(info + "typed="));
    Release(frame);
    const int painted = sink.frames;
    EXPECT_TRUE(WaitUntil([&] { return sink.frames > painted; })) << "the typed text changed the frame";

    // The tooltip of what the mouse rests on reaches the display handler.
    cef_mouse_event_t on_tip{280, 130, 0};
    EXPECT_TRUE(WaitUntil([&] {
      host->send_mouse_move_event(host, &on_tip, 0);
      for (int i = 0; i < 10; ++i) Pump();
      return client.Has("tooltip:a page tip");
    })) << ::testing::PrintToString(client.LinesStartingWith("tooltip:"));

    // Text the program drags over the page and drops in the text area lands there.
    cef_drag_data_t* drag = cef_drag_data_create();
    ASSERT_NE(drag, nullptr);
    U16 dragged("dragged words");
    cef_string_t dragged_v = dragged.View();
    drag->set_fragment_text(drag, &dragged_v);
    EXPECT_EQ(drag->is_fragment(drag), 1);
    EXPECT_EQ(TakeUserFree(drag->get_fragment_text(drag)), "dragged words");
    cef_mouse_event_t outside{250, 20, 0}, over{60, 140, 0};
    host->drag_target_drag_enter(host, drag, &outside, DRAG_OPERATION_COPY);  // takes over `drag`
    host->drag_target_drag_over(host, &over, DRAG_OPERATION_COPY);
    for (int i = 0; i < 10; ++i) Pump();
    host->drag_target_drop(host, &over);
    U16 read_target("console.log('dropped=' + document.getElementById('target').value)");
    cef_string_t read_target_v = read_target.View();
    cef_frame_t* main = browser->get_main_frame(browser);
    EXPECT_TRUE(WaitUntil([&] {
      main->execute_java_script(main, &read_target_v, &blank_v, 1);
      for (int i = 0; i < 10; ++i) Pump();
      return client.Has(info + "dropped=dragged words");
    })) << ::testing::PrintToString(client.LinesStartingWith(info + "dropped="));
    Release(main);

    Release(host);
    ASSERT_TRUE(CloseAndRelease(client, browser, Pump));
  }
  cef_shutdown();
  ExpectBalancedSince(before);
}

}  // namespace
}  // namespace tmx::test
