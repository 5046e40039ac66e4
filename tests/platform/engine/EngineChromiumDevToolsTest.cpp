// The Chromium back end's DevTools protocol and windowless browsers through the engine's C API (label
// engine), against the real child browser: the program's calls are answered through its observers
// under its own ids, the events of the domains it enabled reach them and nothing of the back end's
// own traffic does, a bad method reports the browser's error, a released registration gets no more
// calls, and the session ends with a killed child browser and opens again in the next; a windowless browser
// paints the page's pixels into the render handler at the size it gives, and the keys and clicks the program
// sends reach the page. Every structure and string is given back at the end. Runs offscreen, one test per
// process.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/platform/engine/EngineChromiumFixture.h"
#include "tests/platform/engine/EngineFrameSink.h"
#include "tests/platform/engine/WorkWatch.h"

namespace tmx::test {
namespace {

// A DevTools observer of the test: records each call as a line; `handles` answers every whole
// message as handled, so that no split call follows.
class Observer {
 public:
  using S = Counted<cef_dev_tools_message_observer_t>;

  explicit Observer(bool handles) : handles_(handles) {
    auto& a = observer_->api;
    a.on_dev_tools_message = [](cef_dev_tools_message_observer_t* self, cef_browser_t* browser,
                                const void* message, size_t size) -> int {
      Observer* me = Me(self);
      me->Record(browser, "message:" + std::string(static_cast<const char*>(message), size));
      return me->handles_ ? 1 : 0;
    };
    a.on_dev_tools_method_result = [](cef_dev_tools_message_observer_t* self, cef_browser_t* browser, int id,
                                      int success, const void* result, size_t size) {
      Me(self)->Record(browser, "result:" + std::to_string(id) + ":" + std::to_string(success) + ":" +
                                    std::string(static_cast<const char*>(result), size));
    };
    a.on_dev_tools_event = [](cef_dev_tools_message_observer_t* self, cef_browser_t* browser,
                              const cef_string_t* method, const void* params, size_t size) {
      Me(self)->Record(browser,
                       "event:" + Utf8(method) + ":" + std::string(static_cast<const char*>(params), size));
    };
    a.on_dev_tools_agent_attached = [](cef_dev_tools_message_observer_t* self, cef_browser_t* browser) {
      Me(self)->Record(browser, "attached");
    };
    a.on_dev_tools_agent_detached = [](cef_dev_tools_message_observer_t* self, cef_browser_t* browser) {
      Me(self)->Record(browser, "detached");
    };
  }
  ~Observer() { Release(&observer_->api); }

  // The observer with one reference for the engine.
  cef_dev_tools_message_observer_t* Share() { return observer_->Share(); }

  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The first line that starts with `prefix` and holds `part`; empty when none does.
  std::string Find(const std::string& prefix, const std::string& part = "") {
    for (const auto& line : Lines())
      if (line.rfind(prefix, 0) == 0 && line.find(part) != std::string::npos) return line;
    return {};
  }
  bool WaitFor(const std::string& prefix, const std::string& part = "") {
    return PumpUntil([&] { return !Find(prefix, part).empty(); });
  }
  size_t Count(const std::string& prefix) {
    size_t n = 0;
    for (const auto& line : Lines()) n += line.rfind(prefix, 0) == 0;
    return n;
  }

 private:
  static Observer* Me(cef_dev_tools_message_observer_t* self) {
    return static_cast<Observer*>(S::Of(self)->owner);
  }
  void Record(cef_browser_t* browser, const std::string& line) {
    if (cef_currently_on(TID_UI) == 0) off_ui_thread = true;
    Release(browser);
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  }

 public:
  bool off_ui_thread = false;

 private:
  S* observer_ = S::Make(this);
  const bool handles_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

class ChromiumProtocol : public ChromiumFixture {
 protected:
  static int Send(cef_browser_host_t* host, const std::string& message) {
    return host->send_dev_tools_message(host, message.data(), message.size());
  }

  // A windowless browser of `client` painting into `sink`, on a page of `html` that logs "ready" once
  // loaded; null when it never did.
  cef_browser_t* OpenWindowless(TestClient& client, FrameSink& sink, const char* html) {
    QFile page(cache_.filePath("page.html"));
    EXPECT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(html);
    page.close();
    client.SetRenderHandler(&sink.handler->api);
    cef_browser_t* browser = Open(client, "file://" + page.fileName().toStdString(), true);
    if (browser && !client.WaitFor(info_ + "ready", Pump)) {
      EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
      return nullptr;
    }
    return browser;
  }
};

TEST_F(ChromiumProtocol, CallsAndEventsOfTheProgramReachItsObserversOnly) {
  {
    TestClient client;
    cef_browser_t* browser = Open(client, page_);
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(client.WaitFor(info_ + "page ready", Pump));
    cef_browser_host_t* bhost = browser->get_host(browser);
    Observer watching(false), handling(true);
    cef_registration_t* watching_reg = bhost->add_dev_tools_message_observer(bhost, watching.Share());
    cef_registration_t* handling_reg = bhost->add_dev_tools_message_observer(bhost, handling.Share());
    ASSERT_NE(watching_reg, nullptr);
    ASSERT_NE(handling_reg, nullptr);

    // A method with its parameters: answered under the id it was given, after the agent attached.
    cef_dictionary_value_t* params = cef_dictionary_value_create();
    U16 expression_key("expression"), expression("6 * 7"), by_value("returnByValue"),
        method("Runtime.evaluate");
    cef_string_t ek = expression_key.View(), ev = expression.View(), bv = by_value.View(), m = method.View();
    params->set_string(params, &ek, &ev);
    params->set_bool(params, &bv, 1);
    const int id = bhost->execute_dev_tools_method(bhost, 0, &m, params);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(watching.WaitFor("result:" + std::to_string(id) + ":1:", "\"value\":42"))
        << ::testing::PrintToString(watching.Lines());
    EXPECT_EQ(watching.Lines().front(), "attached");
    EXPECT_FALSE(watching.Find("message:", "\"id\":" + std::to_string(id)).empty());
    // The next call without an id of its own gets the next one; one with an id keeps it.
    cef_dictionary_value_t* again = cef_dictionary_value_create();
    again->set_string(again, &ek, &ev);
    EXPECT_EQ(bhost->execute_dev_tools_method(bhost, 0, &m, again), id + 1);
    EXPECT_EQ(bhost->execute_dev_tools_method(bhost, 7000, &m, nullptr), 7000);
    ASSERT_TRUE(watching.WaitFor("result:7000:0:", "\"code\""));
    // A message keeps the id written in it, even 0; the next call without one follows the highest.
    EXPECT_EQ(Send(bhost, R"({"id":0,"method":"Runtime.evaluate","params":{"expression":"5"}})"), 1);
    ASSERT_TRUE(watching.WaitFor("result:0:1:", "\"value\":5"));
    EXPECT_EQ(bhost->execute_dev_tools_method(bhost, 0, &m, nullptr), 7001);

    // The observer that handles the whole message gets no split calls.
    EXPECT_TRUE(handling.WaitFor("message:", "\"id\":" + std::to_string(id)));
    EXPECT_EQ(handling.Count("result:"), 0u);

    // Messages that are no call are refused at once; a method the browser lacks reports its error.
    EXPECT_EQ(Send(bhost, "not json"), 0);
    EXPECT_EQ(Send(bhost, R"({"method":"Runtime.enable"})"), 0);
    EXPECT_EQ(Send(bhost, R"({"id":1,"method":"Runtime.enable","params":[]})"), 0);
    EXPECT_EQ(Send(bhost, R"({"id":501,"method":"Nothing.here"})"), 1);
    ASSERT_TRUE(watching.WaitFor("result:501:0:", "Nothing.here"));
    EXPECT_NE(watching.Find("result:501:0:").find("\"code\":-32601"), std::string::npos)
        << watching.Find("result:501");

    // The page's console is the back end's until the program enables the runtime itself; then its
    // events reach the program, and its disabling them leaves the back end's console lines alone.
    RunScript(browser, "console.log('before enabling')");
    ASSERT_TRUE(client.WaitFor(info_ + "before enabling", Pump));
    for (int i = 0; i < 20; ++i) Pump();
    EXPECT_EQ(watching.Count("event:"), 0u);
    EXPECT_EQ(Send(bhost, R"({"id":502,"method":"Runtime.enable"})"), 1);
    ASSERT_TRUE(watching.WaitFor("result:502:1:"));
    RunScript(browser, "console.log('after enabling')");
    ASSERT_TRUE(watching.WaitFor("event:Runtime.consoleAPICalled:", "after enabling"));
    EXPECT_EQ(Send(bhost, R"({"id":503,"method":"Runtime.disable"})"), 1);
    ASSERT_TRUE(watching.WaitFor("result:503:1:"));
    RunScript(browser, "console.log('after disabling')");
    ASSERT_TRUE(client.WaitFor(info_ + "after disabling", Pump));
    EXPECT_TRUE(watching.Find("event:", "after disabling").empty());
    // Nothing of the back end's own calls and events came through: exactly one answer to each of the
    // program's calls, under its id, and only events of the runtime it enabled.
    ASSERT_TRUE(watching.WaitFor("result:7001:"));
    std::multiset<std::string> answered;
    for (const auto& line : watching.Lines())
      if (line.rfind("result:", 0) == 0) answered.insert(line.substr(7, line.find(':', 7) - 7));
    const std::multiset<std::string> asked = {
        std::to_string(id), std::to_string(id + 1), "7000", "0", "7001", "501", "502", "503"};
    EXPECT_EQ(answered, asked);
    EXPECT_EQ(watching.Count("event:"), watching.Count("event:Runtime."));
    EXPECT_TRUE(watching.Find("event:Page.").empty());

    // A released registration gets nothing more; the other observer still does.
    Release(watching_reg);
    const size_t seen = watching.Lines().size();
    EXPECT_EQ(Send(bhost, R"({"id":504,"method":"Runtime.evaluate","params":{"expression":"1"}})"), 1);
    ASSERT_TRUE(handling.WaitFor("message:", "\"id\":504"));
    EXPECT_EQ(watching.Lines().size(), seen);
    EXPECT_FALSE(watching.off_ui_thread || handling.off_ui_thread) << "observers are called on the UI thread";

    Release(bhost);
    ASSERT_TRUE(CloseAndRelease(client, browser, Pump));
    Release(handling_reg);
  }
}

TEST_F(ChromiumProtocol, SessionEndsWithTheChildBrowserAndTheNextCallOpensAnother) {
  TestClient client;
  cef_browser_t* browser = OpenWatched(client);
  ASSERT_NE(browser, nullptr);
  cef_browser_host_t* bhost = browser->get_host(browser);
  Observer watching(false);
  cef_registration_t* registration = bhost->add_dev_tools_message_observer(bhost, watching.Share());
  EXPECT_EQ(Send(bhost, R"({"id":1,"method":"Runtime.evaluate","params":{"expression":"1 + 1"}})"), 1);
  ASSERT_TRUE(watching.WaitFor("result:1:1:", "\"value\":2"));

  // The child browser is killed: the session is reported gone; the next call, made while the new
  // browser starts, opens a session there and is answered.
  const std::vector<pid_t> children = ChildBrowsers();
  ASSERT_EQ(children.size(), 1u);
  ::kill(children.front(), SIGKILL);
  ASSERT_TRUE(watching.WaitFor("detached"));
  EXPECT_EQ(Send(bhost, R"({"id":2,"method":"Runtime.evaluate","params":{"expression":"2 + 2"}})"), 1);
  ASSERT_TRUE(watching.WaitFor("result:2:1:", "\"value\":4")) << ::testing::PrintToString(watching.Lines());
  EXPECT_EQ(watching.Lines(),
            (std::vector<std::string>{"attached", watching.Find("message:", "\"id\":1"),
                                      watching.Find("result:1:"), "detached", "attached",
                                      watching.Find("message:", "\"id\":2"), watching.Find("result:2:")}));

  Release(registration);
  Release(bhost);
  EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
}

TEST_F(ChromiumProtocol, WindowlessBrowserPaintsThePageAndTakesTheProgramsInput) {
  {
    FrameSink sink(320, 240);
    TestClient client;
    cef_browser_t* browser = OpenWindowless(
        client, sink,
        "<!DOCTYPE html><html><body style='margin:0;background:#00ff00'>"
        "<input id='field' style='position:absolute;left:10px;top:10px;width:120px;height:20px'>"
        "<div style='position:absolute;left:0;top:100px;width:100%;height:50px;background:#0000ff'></div>"
        "<div style='height:3000px'></div><script>console.log('ready');</script></body></html>");
    ASSERT_NE(browser, nullptr);
    cef_browser_host_t* host = browser->get_host(browser);
    EXPECT_EQ(host->is_window_rendering_disabled(host), 1);
    EXPECT_EQ(host->get_window_handle(host), 0u);

    // Frames of the render handler's size with the page's colours where the page has them (B, G, R, A).
    const std::vector<int> green{0, 255, 0, 255}, blue{255, 0, 0, 255};
    ASSERT_TRUE(PumpUntil([&] { return sink.Pixel(300, 220) == green && sink.Pixel(160, 120) == blue; }))
        << sink.frames << " frames of " << sink.width << "x" << sink.height;
    EXPECT_EQ(sink.width, 320);
    EXPECT_EQ(sink.height, 240);

    // A click in the field and typed keys, accents included, reach the page.
    cef_mouse_event_t at{30, 20, 0};
    host->send_mouse_move_event(host, &at, 0);
    host->send_mouse_click_event(host, &at, MBT_LEFT, 0, 1);
    host->send_mouse_click_event(host, &at, MBT_LEFT, 1, 1);
    Type(host, "hi there");
    Key(host, KEYEVENT_CHAR, 0, u'ç');  // a character the keyboard composed, with no key of its own
    EXPECT_TRUE(PumpUntil([&] {
      RunScript(browser, "console.log('typed=' + document.getElementById('field').value)");
      for (int i = 0; i < 10; ++i) Pump();
      return client.Has(info_ + "typed=hi thereç");
    })) << ::testing::PrintToString(client.LinesStartingWith(info_ + "typed="));

    // A new size: the page is laid out again at it and painted at it.
    sink.view_width = 200;
    sink.view_height = 300;
    host->was_resized(host);
    ASSERT_TRUE(PumpUntil([&] { return sink.width == 200 && sink.height == 300; }));
    EXPECT_TRUE(PumpUntil([&] { return sink.Pixel(100, 125) == blue && sink.Pixel(190, 290) == green; }));

    // Invalidating paints the view again.
    const int painted = sink.frames;
    host->invalidate(host, PET_VIEW);
    EXPECT_TRUE(PumpUntil([&] { return sink.frames > painted; }));

    // A wheel turned towards the user scrolls the page down.
    cef_mouse_event_t middle{100, 150, 0};
    host->send_mouse_wheel_event(host, &middle, 0, -240);
    EXPECT_TRUE(PumpUntil([&] {
      RunScript(browser, "console.log('scrolled=' + (window.scrollY > 0))");
      for (int i = 0; i < 10; ++i) Pump();
      return client.Has(info_ + "scrolled=true");
    }));

    Release(host);
    ASSERT_TRUE(CloseAndRelease(client, browser, Pump));
  }
}

// The GUI thread's longest stall while it runs: the longest gap between two ticks of a timer of 5 ms.
class GuiStallMeter {
 public:
  GuiStallMeter() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout,
                     [this] { longest_ms_ = std::max(longest_ms_, since_.restart()); });
    since_.start();
    timer_.start();
  }
  qint64 longest_ms() const { return longest_ms_; }

 private:
  QTimer timer_;
  QElapsedTimer since_;
  qint64 longest_ms_ = 0;
};

// A page's drag of tens of megabytes, one size per test: each passes the pipe whole, which takes
// minutes on a busy machine.
struct PageDrag {
  const char* name;
  size_t bytes;
  bool offered;
};

class ChromiumPageDrag : public ChromiumProtocol, public ::testing::WithParamInterface<PageDrag> {};

TEST_P(ChromiumPageDrag, NearAndOverItsBoundEndsAndThePageTakesClicksAgain) {
  // A page's drag of tens of megabytes: just under what a message of the browser may carry it is
  // offered to the program whole (which refuses it), past it its message is skipped and it is never
  // offered; either way the page, which takes no mouse input while its drag lasts, gets it back. The
  // GUI thread's longest stall from the press to the drag's end is printed as a figure only: that the
  // drag is read off the GUI thread is asserted where the reading's thread can be told, in the DevTools
  // client's own test (EngineChromiumPipeTest.cpp), which builds the same client and reader.
  const PageDrag& c = GetParam();
  const int ended_before = LogLines("a drag the page started was ended");
  FrameSink sink(320, 240);
  TestClient client;
  cef_browser_t* browser = OpenWindowless(
      client, sink,
      ("<!DOCTYPE html><html><body style='margin:0'>"
       "<div id='source' draggable='true' "
       "style='position:absolute;left:0;top:0;width:100px;height:100px'>x</div>"
       "<script>"
       "source.addEventListener('mousedown', () => console.log('pressed'));"
       "source.addEventListener('dragstart', e => {"
       "  console.log('drag started');"
       "  e.dataTransfer.setData('text/plain', 'y'.repeat(" +
       std::to_string(c.bytes) +
       "));"
       "});"
       "source.addEventListener('dragend', e => console.log('drag ended=' + e.dataTransfer.dropEffect));"
       "document.addEventListener('click', e => console.log('click=' + e.clientX + ',' + e.clientY));"
       "console.log('ready');</script></body></html>")
          .c_str());
  ASSERT_NE(browser, nullptr);
  cef_browser_host_t* host = browser->get_host(browser);
  // The browser drops input that comes before the page's first frame: on a busy machine "ready" is
  // logged well before it.
  ASSERT_TRUE(PumpUntil([&] { return sink.frames > 0; })) << "the page was never painted";
  GuiStallMeter stalls;
  // Pressed on the text to drag and moved away with the button held.
  cef_mouse_event_t at{50, 50, 0};
  host->send_mouse_move_event(host, &at, 0);
  host->send_mouse_click_event(host, &at, MBT_LEFT, 0, 1);
  ASSERT_TRUE(client.WaitFor(info_ + "pressed", Pump)) << "the press never reached the page";
  // The browser coalesces moves that queue up: on a busy machine a burst of them may not carry the
  // pointer past the drag's threshold. The pointer goes on moving until the page's drag starts.
  at.modifiers = EVENTFLAG_LEFT_MOUSE_BUTTON;
  int step = 0;
  ASSERT_TRUE(PumpUntil([&] {
    if (client.Has(info_ + "drag started")) return true;
    if (step < 40) {
      ++step;
      at.x = at.y = 50 + 4 * step;
      host->send_mouse_move_event(host, &at, 0);
    }
    return false;
  })) << "the page's drag never started; the engine's log:\n" << EngineLog();
  // Tens of megabytes pass the pipe, which takes minutes on a busy machine: waited for as long as the
  // engine and the browser work (WorkWatch.h), not for a time of the test's own.
  const std::string drag_ended = info_ + "drag ended=none";
  WorkWatch watch;
  while (!client.Has(drag_ended) && watch.StillWorking()) Pump();
  const bool ended = client.Has(drag_ended);
  std::printf("[ figure ] a page's drag of %zu MB %s: the GUI thread's longest stall %lld ms\n",
              c.bytes >> 20, c.name, static_cast<long long>(stalls.longest_ms()));
  // A page whose drag was never ended takes no mouse input: the case ends here rather than wait out
  // the bounds of what cannot come, so that the test ends by its own bounds with this message, and
  // gives back what it holds.
  if (!ended) {
    ADD_FAILURE() << "the page's drag was never ended; the engine's log:\n" << EngineLog()
                  << "\nthe page's lines: " << ::testing::PrintToString(client.LinesStartingWith(info_));
    Release(host);
    EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
    return;
  }
  at.modifiers = 0;
  host->send_mouse_click_event(host, &at, MBT_LEFT, 1, 1);
  const cef_mouse_event_t elsewhere{200, 150, 0};
  host->send_mouse_move_event(host, &elsewhere, 0);
  host->send_mouse_click_event(host, &elsewhere, MBT_LEFT, 0, 1);
  host->send_mouse_click_event(host, &elsewhere, MBT_LEFT, 1, 1);
  EXPECT_TRUE(client.WaitFor(info_ + "click=200,150", Pump)) << "the page takes no clicks";
  EXPECT_EQ(sink.drags_offered, c.offered ? 1 : 0);
  if (c.offered) {
    EXPECT_EQ(sink.offered_text_length, c.bytes);
  }
  EXPECT_EQ(LogLines("a drag the page started was ended") - ended_before, c.offered ? 0 : 1);
  Release(host);
  ASSERT_TRUE(CloseAndRelease(client, browser, Pump));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChromiumPageDrag,
                         ::testing::Values(PageDrag{"NearTheBound", size_t{63} << 20, true},
                                           PageDrag{"OverTheBound", size_t{65} << 20, false}),
                         [](const ::testing::TestParamInfo<PageDrag>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tmx::test
