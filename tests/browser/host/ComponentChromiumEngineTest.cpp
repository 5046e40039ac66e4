// The browser component on the engine's Chromium back end (label engine). A TChromium in a
// TCEFWindowParent registers its DevTools observer when its browser is made; a method it executes
// comes back through OnDevToolsMethodResult with the parsed result, a bad method with the browser's
// error, the events of a domain it enabled through OnDevToolsEvent, and its own helpers that go through
// the protocol (the user-agent override) act on the page. A windowless TChromium paints the page
// through OnPaint at the size OnGetViewRect gives, and the keys and clicks sent through its browser
// host reach the page. Offscreen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "browser/bindings/CefValueRef.h"
#include "browser/host/CEFWinControl.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/ChromiumCore.h"
#include "tests/browser/host/EngineTestSupport.h"

namespace tmx {
namespace {

using test::PumpUntil;

// One answer to a protocol call, kept for checks after the callback has returned; Value is a Ref,
// so a kept entry goes on holding the parsed value until the list is emptied.
struct TResult {
  int Id;
  bool Success;
  Ref<ICefValue> Value;
};

// Starts the engine on the Chromium back end, offscreen.
void StartChromium(TCefApplicationCore& aApp, const QTemporaryDir& aCache) {
  // GTEST_FAIL returns from this helper only, so each test asks HasFatalFailure afterwards and
  // stops itself.
  if (::access("/usr/lib/chromium/chromium", X_OK) != 0) GTEST_FAIL() << "Debian's chromium is not installed";
  // Both variables are set before StartEngine, which brings the toolkit's application object; a
  // platform the caller has already chosen is kept.
  qputenv("TRAMONTIX_BROWSER", "chromium");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  StartEngine(aApp, aCache);
}

TEST(ChromiumComponent, ExecutesDevToolsMethodsAndReceivesTheirResultsAndEvents) {
  QTemporaryDir cache;
  TCefApplicationCore app;
  StartChromium(app, cache);
  if (HasFatalFailure()) return;

  std::vector<TResult> results;
  // These lists and the flags below are captured by reference in the callbacks, so they are
  // declared outside the block and outlive the component.
  std::vector<std::string> events, console;
  int attached = 0;
  bool created = false, closed = false;
  {
    // The inner block destroys the component and its window before the engine is shut down.
    QWidget form;
    form.resize(640, 480);
    auto* parent = new TCEFWindowParent(&form);
    parent->setGeometry(0, 0, 640, 480);
    form.show();

    TChromium chromium(nullptr);
    chromium.SetDefaultUrl("data:text/html,<title>Protocol page</title><p>protocol");
    chromium.OnAfterCreated = [&](TObject*, const Ref<ICefBrowser>&) { created = true; };
    chromium.OnBeforeClose = [&](TObject*, const Ref<ICefBrowser>&) { closed = true; };
    chromium.OnConsoleMessage = [&](TObject*, const Ref<ICefBrowser>&, std::uint32_t,
                                    const std::string& aText, const std::string&, int,
                                    bool&) { console.push_back(aText); };
    chromium.OnDevToolsAgentAttached = [&](TObject*, const Ref<ICefBrowser>&) { ++attached; };
    chromium.OnDevToolsMethodResult = [&](TObject*, const Ref<ICefBrowser>&, int aId, bool aSuccess,
                                          const Ref<ICefValue>& aResult) {
      results.push_back({aId, aSuccess, aResult});
    };
    chromium.OnDevToolsEvent = [&](TObject*, const Ref<ICefBrowser>&, const std::string& aMethod,
                                   const Ref<ICefValue>& aParams) {
      // Other events and those without parameters are ignored. Of a console call only the first
      // argument is kept, so console.log('x') is recorded as "Runtime.consoleAPICalled:x".
      if (aMethod != "Runtime.consoleAPICalled" || !aParams) return;
      Ref<ICefListValue> args = aParams->GetDictionary()->GetList("args");
      if (args && args->GetSize() > 0)
        events.push_back(aMethod + ":" + args->GetDictionary(0)->GetString("value"));
    };
    // The pointer leads into the results vector, which a later answer may reallocate; each check
    // therefore looks its id up again instead of keeping the pointer.
    const auto result_of = [&](int aId) -> const TResult* {
      for (const auto& r : results)
        if (r.Id == aId) return &r;
      return nullptr;
    };

    ASSERT_TRUE(chromium.CreateBrowser(parent));
    ASSERT_TRUE(PumpUntil([&] { return created && chromium.Initialized(); }));
    ASSERT_NE(chromium.DevToolsMsgObserverReg(), nullptr) << "the observer is registered with the browser";

    Ref<ICefDictionaryValue> params = TCefDictionaryValueRef::New();
    // The expression joins non-ASCII letters with a computed number, so "ção 42" shows both that
    // the text survives the way there and back and that the page really evaluated it.
    params->SetString("expression", "'ção ' + (6 * 7)");
    params->SetBool("returnByValue", true);
    // Given 0 as the id, the call returns a positive one, and the answer is matched by that.
    const int id = chromium.ExecuteDevToolsMethod(0, "Runtime.evaluate", params);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(PumpUntil([&] { return result_of(id) != nullptr; }));
    EXPECT_TRUE(result_of(id)->Success);
    ASSERT_TRUE(result_of(id)->Value);
    // The reply of Runtime.evaluate wraps the value in an object named "result", hence the two
    // dictionary steps.
    EXPECT_EQ(result_of(id)->Value->GetDictionary()->GetDictionary("result")->GetString("value"), "ção 42");
    EXPECT_EQ(attached, 1);

    // A raw message carries its own id, and its answer must come back under the same 900.
    ASSERT_TRUE(chromium.SendDevToolsMessage(R"({"id":900,"method":"Nothing.here"})"));
    ASSERT_TRUE(PumpUntil([&] { return result_of(900) != nullptr; }));
    EXPECT_FALSE(result_of(900)->Success);
    // -32601 is JSON-RPC's code for a method not found.
    EXPECT_EQ(result_of(900)->Value->GetDictionary()->GetInt("code"), -32601);

    ASSERT_TRUE(chromium.SendDevToolsMessage(R"({"id":901,"method":"Runtime.enable"})"));
    // The answer to the enabling is awaited before the page logs, so that the domain is already on
    // when the message is written.
    ASSERT_TRUE(PumpUntil([&] { return result_of(901) != nullptr; }));
    chromium.ExecuteJavaScript("console.log('seen by the component')", "about:blank");
    EXPECT_TRUE(PumpUntil([&] {
      return std::find(events.begin(), events.end(), "Runtime.consoleAPICalled:seen by the component") !=
             events.end();
    }));

    // The component's own protocol helper acts on the page the program sees.
    chromium.SetUserAgentOverride("TmxAgent/1.0");
    // Three answers are in by now: the evaluation, 900 and 901. The fourth shows that the override
    // was handled before the script below, sent just once, reads the user agent. A timeout is not
    // checked here; the next expectation would show it.
    PumpUntil([&] { return results.size() >= 4; });
    chromium.ExecuteJavaScript("console.log('agent=' + navigator.userAgent)", "about:blank");
    EXPECT_TRUE(PumpUntil(
        [&] { return std::find(console.begin(), console.end(), "agent=TmxAgent/1.0") != console.end(); }));

    chromium.CloseBrowser(true);
    // The close is awaited inside the block, while the component, its window and its handlers
    // still exist.
    ASSERT_TRUE(PumpUntil([&] { return closed; }));
  }
  // The kept values are let go before the engine shuts down.
  results.clear();
  app.ShutDown();
}

TEST(ChromiumComponent, WindowlessBrowserPaintsThroughItsEventsAndTakesKeys) {
  QTemporaryDir cache;
  TCefApplicationCore app;
  StartChromium(app, cache);
  if (HasFatalFailure()) return;

  std::vector<std::string> console;
  std::vector<unsigned char> pixels;
  int width = 0, height = 0;
  bool created = false, closed = false;
  {
    TChromium chromium(nullptr);
    chromium.SetDefaultUrl(
        "data:text/html,<body style='margin:0;background:rgb(255,0,0)'>"
        "<input id='field' style='position:absolute;left:10px;top:10px;width:100px'></body>");
    chromium.OnAfterCreated = [&](TObject*, const Ref<ICefBrowser>&) { created = true; };
    chromium.OnBeforeClose = [&](TObject*, const Ref<ICefBrowser>&) { closed = true; };
    chromium.OnConsoleMessage = [&](TObject*, const Ref<ICefBrowser>&, std::uint32_t,
                                    const std::string& aText, const std::string&, int,
                                    bool&) { console.push_back(aText); };
    // With no window to measure, the browser takes its view size from this answer.
    chromium.OnGetViewRect = [](TObject*, const Ref<ICefBrowser>&, TCefRect& aRect) {
      aRect = {0, 0, 300, 200};
    };
    chromium.OnPaint = [&](TObject*, const Ref<ICefBrowser>&, TCefPaintElementType, std::size_t,
                           PCefRectArray, const void* aBuffer, int aWidth, int aHeight) {
      width = aWidth;
      height = aHeight;
      const auto* bytes = static_cast<const unsigned char*>(aBuffer);
      // The buffer belongs to the caller of the event, so the frame is copied here: four bytes a
      // pixel, 300 * 200 * 4 = 240000 bytes for a full one.
      pixels.assign(bytes, bytes + static_cast<std::size_t>(aWidth) * aHeight * 4);
    };
    // No parent and an empty rectangle ask for a windowless browser.
    ASSERT_TRUE(chromium.CreateBrowser(0, TRect{}));
    ASSERT_TRUE(PumpUntil([&] { return created && chromium.Initialized(); }));
    EXPECT_TRUE(chromium.IsOSR());

    // The page's red, as B, G, R, A, in a frame of the size the event gave.
    const auto red_at = [&](int x, int y) {
      // Rows follow each other without padding: (250, 150) at width 300 starts at byte (150 * 300
      // + 250) * 4 = 181000. The size check also covers the time before the first frame, when
      // pixels is empty.
      const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
      return pixels.size() > at + 3 && pixels[at] == 0 && pixels[at + 1] == 0 && pixels[at + 2] == 255;
    };
    // Polled, since earlier frames may not show the page yet; the size is compared first, and the
    // point lies clear of the input field.
    ASSERT_TRUE(PumpUntil([&] { return width == 300 && height == 200 && red_at(250, 150); }));

    Ref<ICefBrowserHost> host = chromium.Browser()->GetHost();
    // The point falls in the field, whose left edge is at 10 and width 100, so the click gives it
    // the focus the characters need.
    TCefMouseEvent at{40, 20, 0};
    // The press comes first and its release second, as one single click.
    host->SendMouseClickEvent(&at, MBT_LEFT, false, 1);
    host->SendMouseClickEvent(&at, MBT_LEFT, true, 1);
    // One character event for each UTF-16 unit, three here since á is a single unit.
    for (char16_t c : std::u16string(u"olá")) {
      TCefKeyEvent key{};
      key.type = KEYEVENT_CHAR;
      key.character = c;
      host->SendKeyEvent(&key);
    }
    // The characters arrive asynchronously, so one question could be answered too early. Starting
    // at 0 asks on the first pass, and answers to a half-typed field are passed over.
    int tries = 0;
    EXPECT_TRUE(PumpUntil([&] {
      if (tries++ % 20 == 0)  // asked again twice a second
        chromium.ExecuteJavaScript("console.log('typed=' + document.getElementById('field').value)",
                                   "about:blank");
      return std::find(console.begin(), console.end(), "typed=olá") != console.end();
    }));

    // The test's reference to the host is dropped before the browser closes.
    host = nullptr;
    chromium.CloseBrowser(true);
    ASSERT_TRUE(PumpUntil([&] { return closed; }));
  }
  app.ShutDown();
}

}  // namespace
}  // namespace tmx
