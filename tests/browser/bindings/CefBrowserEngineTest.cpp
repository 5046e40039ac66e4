// A browser of the engine library's fake back end reached through the
// browser, host and frame wrappers: every wrapper gives its reference back
// and every text the engine returns is freed once.
#include <gtest/gtest.h>

#include <functional>

#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefTask.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/classes/Classes.h"
#include "tests/browser/bindings/FakeEngine.h"

namespace tmx {
namespace {

// Runs the engine library's fake back end for the whole test program and drives one windowless
// browser through its browser, frame and host wrappers. The fixture starts the engine and
// registers a page before each test, and shuts the engine down afterwards. The test creates the
// browser on the UI thread, queries the wrappers from its own thread and flushes the UI thread
// wherever it needs the engine to have caught up. It closes the browser and drops its references
// itself, so that none is left when TearDown stops the engine.
const ::testing::Environment* const kFakeEngine =
    ::testing::AddGlobalTestEnvironment(new test::FakeEngineEnvironment);

constexpr const char* kPage = "tmx://fixture/page.html";

// Runs a closure on the engine's UI thread.
using test::ClosureTask;

using test::FakeFunction;
using test::FlushUi;
using test::RunOnUi;

class CefBrowserEngineTest : public test::FakeEngineTest {
 protected:
  void SetUp() override {
    FakeEngineTest::SetUp();
    cef_settings_t settings{};
    settings.size = sizeof settings;
    // The engine runs its UI loop on a thread of its own, which is why the test needs RunOnUi and
    // FlushUi.
    settings.multi_threaded_message_loop = 1;
    cef_main_args_t args{};
    ASSERT_EQ(cef_initialize(&args, &settings, nullptr, nullptr), 1);
    const char* lines[] = {"0|page.html|1|ready"};
    FakeFunction<void (*)(const char*, const char*, const char* const*, size_t)>("tmx_fake_add_page")(
        kPage, "Fixture", lines, 1);
  }
  void TearDown() override {
    cef_shutdown();
    FakeEngineTest::TearDown();
  }
};

TEST_F(CefBrowserEngineTest, BrowserHostAndFrameWrappersBalanceTheirReferences) {
  Ref<ICefBrowser> browser;
  // Synchronous creation has to happen on the UI thread. RunOnUi returns after the closure has
  // run, so browser can be checked right below.
  RunOnUi([&] {
    const std::u16string name = u"test";
    TCefWindowInfo info{};
    WindowInfoAsWindowless(info, 0, name);
    const CefStringView url(kPage);
    browser = TCefBrowserRef::UnWrap(
        cef_browser_host_create_browser_sync(&info, nullptr, url, nullptr, nullptr, nullptr));
  });
  ASSERT_TRUE(browser);
  EXPECT_TRUE(browser->IsValid());
  EXPECT_GT(browser->GetIdentifier(), 0);

  Ref<ICefFrame> frame = browser->GetMainFrame();
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->IsMain());
  EXPECT_EQ(frame->GetUrl(), kPage);
  EXPECT_EQ(frame->GetName(), "");
  EXPECT_TRUE(frame->GetBrowser()->IsSame(browser));
  EXPECT_TRUE(frame->GetBrowser()->SameAs(Ref<ICefBaseRefCounted>(browser)));

  const auto scripts = FakeFunction<size_t (*)()>("tmx_fake_executed_script_count");
  // Compared as a difference, so scripts executed earlier do not matter; FlushUi lets the queued
  // one run first.
  const size_t before = scripts();
  frame->ExecuteJavaScript("console.log(\"ol\xC3\xA1\"); document.title = \"Novo\";", "", 0);
  FlushUi();
  EXPECT_EQ(scripts(), before + 1);

  EXPECT_GE(browser->GetFrameCount(), 1u);
  TStringList names;
  // The frame names must be appended after this line, not replace it.
  names.Add("old");
  EXPECT_TRUE(browser->GetFrameNames(&names));
  EXPECT_EQ(names.Strings(0), "old");
  std::size_t count = browser->GetFrameCount();
  TCefFrameIdentifierArray ids;
  EXPECT_TRUE(browser->GetFrameIdentifiers(count, ids));
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids[0], frame->GetIdentifier());

  Ref<ICefBrowserHost> host = browser->GetHost();
  ASSERT_TRUE(host);
  EXPECT_TRUE(host->GetBrowser()->IsSame(browser));
  EXPECT_FALSE(host->SendDevToolsMessage(""));
  host->SendDevToolsMessage("{\"id\":1,\"method\":\"Page.reload\"}");
  // The forced close is flushed through before the references go, and the browser's own is dropped
  // last, on the UI thread.
  host->CloseBrowser(true);
  FlushUi();

  host.reset();
  frame.reset();
  RunOnUi([&] { browser.reset(); });
}

}  // namespace
}  // namespace tmx
