// The browser component over the engine library's fake back end: creation
// and the browser list, the close sequence, the handlers the client makes
// for the assigned events, and the operations on a created browser
// (script, zoom, custom header and referrer).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser/bindings/CefClientHandler.h"
#include "browser/bindings/CefMediaRouter.h"
#include "browser/bindings/CefProcessMessageRef.h"
#include "browser/bindings/CefSslRef.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/ChromiumCore.h"
#include "platform/engine/capi/EngineHandlerObjects.h"
#include "tests/browser/bindings/TestEngineObject.h"
#include "tests/browser/host/FakeEngineFunctions.h"

namespace tmx {
namespace {

using test::FakeFlush;
using test::FakeFunction;

// The engine runs once per test program: started here, shut down at the end.
class FakeEngineEnvironment : public ::testing::Environment {
 public:
  // The application stays in the local pointer until the start has succeeded and the fixture page
  // is known to the fake library. Only then does App() take it over. A fatal failure inside
  // StartFakeEngine returns only from that helper, hence the explicit check.
  void SetUp() override {
    std::unique_ptr<TCefApplicationCore> app;
    test::StartFakeEngine(app);
    if (::testing::Test::HasFatalFailure()) return;
    const char* lines[] = {"0|page.html|1|ready"};
    FakeFunction<void (*)(const char*, const char*, const char* const*, size_t)>("tmx_fake_add_page")(
        "tmx://fixture/page.html", "Fixture", lines, 1);
    App() = app.release();
  }
  // The engine is shut down while its application object still exists. The pointer is then cleared
  // so that App() does not keep a deleted object.
  void TearDown() override {
    App()->ShutDown();
    delete App();
    App() = nullptr;
  }
  // A static inside the function is made on first use, so it does not depend on the order of
  // static initialisation. Returning a reference lets SetUp and TearDown assign the pointer
  // through it.
  static TCefApplicationCore*& App() {
    static TCefApplicationCore* app = nullptr;
    return app;
  }
};

const ::testing::Environment* const kEngine = ::testing::AddGlobalTestEnvironment(new FakeEngineEnvironment);

class ChromiumCoreTest : public ::testing::Test {
 protected:
  // Each test gets a new component with two counting events already assigned. The blanks and the
  // newline around the default address are deliberate: the first test expects them to be trimmed
  // off.
  void SetUp() override {
    chromium_ = std::make_unique<TChromiumCore>(nullptr);
    chromium_->SetDefaultUrl("  tmx://fixture/page.html \n");
    chromium_->OnAfterCreated = [this](TObject*, const Ref<ICefBrowser>&) { ++created_; };
    chromium_->OnBeforeClose = [this](TObject*, const Ref<ICefBrowser>&) { ++closed_; };
  }
  // A browser that a test left open is closed here, before the component is destroyed. OnClose is
  // dropped first, because a test's handler could cancel or delay the close and may refer to
  // locals of a test body that has already ended. The flush lets the close finish before the count
  // is checked.
  void TearDown() override {
    if (chromium_->BrowserCount() > 0) {
      chromium_->OnClose = nullptr;
      chromium_->CloseAllBrowsers();
      FakeFlush();
    }
    EXPECT_EQ(chromium_->BrowserCount(), 0);
    chromium_.reset();
  }

  // A windowless browser (no host window in the fake engine), reported.
  void CreateBrowser() {
    // ASSERT in a helper returns only from the helper, so a failed creation is recorded as a
    // failure but the calling test still runs on.
    ASSERT_TRUE(chromium_->CreateBrowser(0, TRect{}));
    FakeFlush();
    ASSERT_TRUE(chromium_->Initialized());
  }

  void CloseBrowser() {
    chromium_->CloseBrowser(true);
    FakeFlush();
  }

  // Sends a subresource request through the fake engine for the current browser and returns the
  // fake's result. aRequest receives the request as it stood after the component's handlers. The
  // buffer is zeroed first, so it reads as empty text if the fake writes nothing.
  int FakeResourceRequest(const std::vector<const char*>& aHeaders, std::string& aRequest) {
    char buffer[4096] = {};
    using Fn = int (*)(int, const char*, int, const char* const*, size_t, char*, size_t);
    const int result = FakeFunction<Fn>("tmx_fake_resource_request")(
        chromium_->BrowserId(), "http://127.0.0.1/x", RT_SUB_RESOURCE, aHeaders.data(), aHeaders.size(),
        buffer, sizeof buffer);
    aRequest = buffer;
    return result;
  }

  std::unique_ptr<TChromiumCore> chromium_;
  // The counters are atomic because the application runs the engine with its own message loop
  // thread, so an event need not arrive on the test's thread.
  std::atomic<int> created_{0};
  std::atomic<int> closed_{0};
};

// Follows one component through two lives: create, refuse a second creation, close, create again.
// It shows that closing clears the identifier and the client, and that the same component can then
// be used again.
TEST_F(ChromiumCoreTest, CreatesOneBrowserAndAnotherOnlyAfterTheLastClosed) {
  EXPECT_EQ(chromium_->DefaultUrl(), "tmx://fixture/page.html");
  EXPECT_FALSE(chromium_->Initialized());
  CreateBrowser();
  EXPECT_EQ(created_, 1);
  EXPECT_TRUE(chromium_->IsOSR()) << "no parent window: windowless";
  EXPECT_EQ(chromium_->BrowserCount(), 1);
  EXPECT_NE(chromium_->BrowserId(), 0);
  EXPECT_EQ(chromium_->GetBrowserIdByIndex(0), chromium_->BrowserId());
  // An index on either side of the list gives 0, the same value BrowserId() has without a browser.
  // With one browser in the list, only index 0 is valid.
  EXPECT_EQ(chromium_->GetBrowserIdByIndex(-1), 0);
  EXPECT_EQ(chromium_->GetBrowserIdByIndex(1), 0);
  EXPECT_FALSE(chromium_->SelectBrowser(chromium_->BrowserId())) << "only in multi-browser mode";
  chromium_->SetMultiBrowserMode(true);
  EXPECT_FALSE(chromium_->MultiBrowserMode()) << "not while a browser is initialized";

  EXPECT_FALSE(chromium_->CreateBrowser(0, TRect{})) << "a browser is already selected";
  EXPECT_TRUE(chromium_->HasClientHandler());

  CloseBrowser();
  EXPECT_EQ(closed_, 1);
  EXPECT_FALSE(chromium_->Initialized());
  EXPECT_EQ(chromium_->BrowserId(), 0);
  EXPECT_FALSE(chromium_->HasClientHandler()) << "handlers go with the last browser";

  CreateBrowser();
  EXPECT_EQ(created_, 2);
}

TEST_F(ChromiumCoreTest, FailedCreationLeavesNoClientBehind) {
  // Without the multi-threaded loop the engine creates only on its own UI
  // thread: from here the creation fails.
  FakeEngineEnvironment::App()->SetMultiThreadedMessageLoop(false);
  const bool created = chromium_->CreateBrowser(0, TRect{});
  // The application is shared by every test in the program, so the setting is put back before
  // anything is checked. The creation below needs it as well.
  FakeEngineEnvironment::App()->SetMultiThreadedMessageLoop(true);
  EXPECT_FALSE(created);
  EXPECT_FALSE(chromium_->HasClientHandler());
  // A successful creation on the same component shows that the failed one left no state that
  // blocks it.
  CreateBrowser();
}

// A browser view that records what the component hands it and answers as told.
struct RecordingBrowserViewMaker : ICefBrowserViewMaker {
  // Keeps what it was given for the test to inspect. The encoding is copied by its length into a
  // string of its own, so it does not depend on the settings record after the call. A null text
  // pointer is recorded as empty.
  bool CreateBrowserView(const Ref<ICefClient>& client, const std::string& url, const TCefBrowserSettings& settings,
                         const Ref<ICefDictionaryValue>&, const Ref<ICefRequestContext>& request_context) override {
    ++Calls;
    Client = client;
    Url = url;
    Encoding = settings.default_encoding.str ? std::u16string(settings.default_encoding.str,
                                                               settings.default_encoding.length)
                                             : std::u16string();
    HadContext = static_cast<bool>(request_context);
    return Answer;
  }
  // The view refuses by default, which is the answer the test below relies on.
  bool Answer = false;
  int Calls = 0;
  Ref<ICefClient> Client;
  std::string Url;
  std::u16string Encoding;
  bool HadContext = false;
};

TEST_F(ChromiumCoreTest, ABrowserViewGetsTheComponentsClientAddressAndSettingsAndARefusalLeavesNoClient) {
  chromium_->SetDefaultEncoding("ISO-8859-1");
  RecordingBrowserViewMaker view;
  EXPECT_FALSE(chromium_->CreateBrowser(view));
  EXPECT_EQ(view.Calls, 1);
  EXPECT_TRUE(view.Client) << "the component's own client";
  EXPECT_EQ(view.Url, "tmx://fixture/page.html");
  EXPECT_EQ(view.Encoding, u"ISO-8859-1");
  EXPECT_TRUE(view.HadContext);
  EXPECT_FALSE(chromium_->HasClientHandler()) << "a refused creation leaves no client behind";
  // The view still holds the client of the refused creation. Letting it go here means the next
  // creation starts with no reference to the old client left in the test.
  view.Client = nullptr;
  CreateBrowser();  // and a later creation succeeds
}

TEST_F(ChromiumCoreTest, CloseActionDecidesWhetherTheBrowserStaysUsable) {
  struct Case {
    TCefCloseBrowserAction action;
    bool answer;
    bool initializedAfter;
  };
  // The order matters. Cancel leaves the browser initialized, so the delay case uses the same one.
  // After delay the component is no longer initialized, and the close case needs a new one.
  for (const Case c :
       {Case{cbaCancel, true, true}, Case{cbaDelay, true, false}, Case{cbaClose, false, false}}) {
    SCOPED_TRACE(c.action);
    if (!chromium_->Initialized()) {
      // The replacement has neither the default address nor the counting events that SetUp
      // assigned, so created_ and closed_ say nothing about it.
      chromium_ = std::make_unique<TChromiumCore>(nullptr);
      CreateBrowser();
    }
    // The action arrives preset to cbaClose, and the handler answers by overwriting it. A handler
    // that leaves it alone therefore lets the browser close.
    chromium_->OnClose = [&](TObject*, const Ref<ICefBrowser>&, TCefCloseBrowserAction& aAction) {
      EXPECT_EQ(aAction, cbaClose);
      aAction = c.action;
    };
    // The entry is called directly, without asking the engine to close, so only the component's
    // answer and state change and the browser stays in the list. True tells the engine not to go
    // on with the close by itself; only cbaClose gives false.
    EXPECT_EQ(chromium_->doOnClose(chromium_->Browser()), c.answer);
    EXPECT_EQ(chromium_->Initialized(), c.initializedAfter);
    EXPECT_EQ(chromium_->BrowserCount(), 1) << "the browser leaves the list only before it closes";
  }
}

// The client settles its set of handlers when the browser is created. The display handler comes
// from the two events assigned here. The request handler is present although no request event was
// assigned, and there is no load handler because nothing asked for one.
TEST_F(ChromiumCoreTest, ClientCreatesOnlyTheHandlersOfAssignedEvents) {
  chromium_->OnTitleChange = [](TObject*, const Ref<ICefBrowser>&, const std::string&) {};
  chromium_->OnConsoleMessage = [](TObject*, const Ref<ICefBrowser>&, std::uint32_t, const std::string&,
                                   const std::string&, int, bool&) {};
  CreateBrowser();
  Ref<ICefClient> client = chromium_->CefClient();
  ASSERT_TRUE(client);
  Ref<ICefDisplayHandler> display;
  Ref<ICefLoadHandler> load;
  Ref<ICefLifeSpanHandler> lifeSpan;
  Ref<ICefRequestHandler> request;
  client->GetDisplayHandler(display);
  client->GetLoadHandler(load);
  client->GetLifeSpanHandler(lifeSpan);
  client->GetRequestHandler(request);
  EXPECT_TRUE(display);
  EXPECT_FALSE(load);
  EXPECT_TRUE(lifeSpan);
  EXPECT_TRUE(request);
  EXPECT_FALSE(chromium_->ResourceRequestHandler());

  // Assigned later, an event has no handler.
  chromium_->OnLoadEnd = [](TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>&, int) {};
  // The client is the one made with the browser, so a late event does not change its answer.
  // Events that need a handler of their own must be assigned before CreateBrowser.
  client->GetLoadHandler(load);
  EXPECT_FALSE(load);
}

TEST_F(ChromiumCoreTest, ConsoleLinesAndTitlesReachTheEvents) {
  std::vector<std::string> lines;
  // The events may run on the engine's thread while the test goes on, so both handlers and the
  // final check take this lock before they touch lines.
  std::mutex lock;
  chromium_->OnConsoleMessage = [&](TObject* aSender, const Ref<ICefBrowser>&, std::uint32_t,
                                    const std::string& aText, const std::string&, int, bool& aResult) {
    EXPECT_EQ(aSender, chromium_.get());
    EXPECT_FALSE(aResult);
    std::lock_guard guard(lock);
    lines.push_back("console:" + aText);
  };
  chromium_->OnTitleChange = [&](TObject*, const Ref<ICefBrowser>&, const std::string& aTitle) {
    std::lock_guard guard(lock);
    lines.push_back("title:" + aTitle);
  };
  CreateBrowser();
  // The text carries quotes, braces and non-ASCII letters, so a wrong conversion between UTF-8 and
  // UTF-16 on the way to the event would show in the comparison below.
  ASSERT_EQ(FakeFunction<int (*)(int, int, const char*, const char*, int)>("tmx_fake_emit_console")(
                chromium_->BrowserId(), 0, "{\"name\":\"x\"} ção", "page.html", 3),
            1);
  ASSERT_EQ(FakeFunction<int (*)(int, const char*)>("tmx_fake_emit_title")(chromium_->BrowserId(), "Outro"),
            1);
  FakeFlush();
  std::lock_guard guard(lock);
  // Only the presence of the two lines is checked, so anything else the page reports while it
  // loads does no harm.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "console:{\"name\":\"x\"} ção"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "title:Outro"), lines.end());
}

TEST_F(ChromiumCoreTest, ScriptRunsOnlyInAnInitializedBrowser) {
  auto executed = FakeFunction<size_t (*)()>("tmx_fake_executed_script_count");
  // The count belongs to the fake library and carries over from earlier tests, so only the
  // difference from this value means anything.
  const size_t before = executed();
  chromium_->ExecuteJavaScript("console.log('early')", "about:blank");
  EXPECT_EQ(executed(), before);
  CreateBrowser();
  chromium_->ExecuteJavaScript("console.log('now')", "about:blank");
  // A frame name that is not found drops the script instead of falling back to another frame. Of
  // the three calls only the middle one runs, which is why the count rises by one.
  chromium_->ExecuteJavaScript("console.log('nowhere')", "about:blank", "no-such-frame");
  FakeFlush();
  EXPECT_EQ(executed(), before + 1);
}

// Percentages come back through a power of 1.2: every table entry must be
// found again, 110 % among them.
TEST_F(ChromiumCoreTest, ZoomPercentagesFindTheirTableStep) {
  std::vector<double> reported;
  chromium_->OnZoomPctAvailable = [&](TObject*, double aPct) { reported.push_back(aPct); };
  CreateBrowser();
  // The table has 16 entries, at steps 0 to 15. For 110 % the level is log 1.1 / log 1.2, about
  // 0.523, and raising 1.2 to it gives 110 only up to rounding. An exact comparison with the table
  // could therefore miss the step.
  for (std::uint8_t step = 0; step < 16; ++step) {
    SCOPED_TRACE(ZoomStepValues[step]);
    chromium_->SetZoomPct(ZoomStepValues[step]);
    FakeFlush();
    EXPECT_EQ(chromium_->ZoomStep(), step);
    EXPECT_NEAR(chromium_->ZoomPct(), ZoomStepValues[step], 1e-6);
  }
  // 600 and 20 both lie outside the accepted range and are ignored, not clamped. The step stays at
  // 15, where the loop above ended.
  chromium_->SetZoomPct(600);
  chromium_->SetZoomPct(20);
  FakeFlush();
  EXPECT_EQ(chromium_->ZoomStep(), 15) << "out of range: nothing changes";

  chromium_->SetZoomPct(80);
  FakeFlush();
  // 80 is accepted as a percentage but is no table entry, so the step is unknown. IncZoomStep
  // still works from there and lands on step 5, which is 90 %.
  EXPECT_EQ(chromium_->ZoomStep(), ZOOM_STEP_UNK);
  chromium_->IncZoomStep();
  FakeFlush();
  EXPECT_EQ(chromium_->ZoomStep(), 5);
  EXPECT_NEAR(chromium_->ZoomPct(), 90, 1e-6);
  chromium_->ResetZoomStep();
  // No flush separates the reset from the decrease, so the second request follows the first
  // directly and the step is read only after both. One step below the reset value is step 5 again.
  chromium_->DecZoomStep();
  FakeFlush();
  EXPECT_EQ(chromium_->ZoomStep(), 5);

  chromium_->ResetZoomStep();
  chromium_->IncZoomPct();
  FakeFlush();
  EXPECT_EQ(chromium_->ZoomStep(), ZOOM_STEP_UNK);
  // From the reset value of 100, IncZoomPct adds 5 points and does not move to the next table
  // entry. 105 is not in the table, hence the unknown step.
  EXPECT_NEAR(reported.back(), 105, 1e-6);
}

TEST_F(ChromiumCoreTest, CustomHeaderNeedsNoResourceEvent) {
  chromium_->SetCustomHeaderName("X-Tmx");
  // Both the name and the value must be set before the header counts. Once they are, the need for
  // the header alone makes the client provide a resource request handler, with no resource event
  // assigned.
  EXPECT_FALSE(chromium_->AddCustomHeader()) << "a name alone adds nothing";
  chromium_->SetCustomHeaderValue("sim");
  CreateBrowser();
  EXPECT_TRUE(chromium_->ResourceRequestHandler());
  std::string request;
  // The request already carries a header of the same name. The component adds its own line and
  // does not replace the first, so both values must appear in the result.
  ASSERT_EQ(FakeResourceRequest({"X-Tmx: antes", "Accept: */*"}, request), 1);
  EXPECT_NE(request.find("X-Tmx: antes\n"), std::string::npos) << request;
  EXPECT_NE(request.find("X-Tmx: sim\n"), std::string::npos) << "the request's own header stays: " << request;
  EXPECT_NE(request.find("Accept: */*\n"), std::string::npos) << request;
}

TEST_F(ChromiumCoreTest, ReferrerSettingAloneMakesTheResourceRequestHandler) {
  // Turning the referrer off is a change that must be made on each request, so this setting is
  // reason enough for the handler.
  chromium_->SetSendReferrer(false);
  CreateBrowser();
  EXPECT_TRUE(chromium_->ResourceRequestHandler());
}

TEST_F(ChromiumCoreTest, NoResourceRequestHandlerWithoutItsReasons) {
  CreateBrowser();
  EXPECT_FALSE(chromium_->ResourceRequestHandler());
  std::string request;
  ASSERT_EQ(FakeResourceRequest({"Accept: */*"}, request), 1);
  // The fake gives the address and then one header on each line. Comparing the whole text shows
  // that a component without those settings adds, removes and changes nothing.
  EXPECT_EQ(request, "http://127.0.0.1/x\nAccept: */*\n");
}

TEST_F(ChromiumCoreTest, PreferenceWritersKeepTheirRules) {
  // Setting 6 first tells a clamp from a refusal: had 100 been ignored, the value would still be
  // 6, not 32.
  chromium_->SetMaxConnectionsPerProxy(6);
  chromium_->SetMaxConnectionsPerProxy(100);
  EXPECT_EQ(chromium_->MaxConnectionsPerProxy(), 32);
  chromium_->SetMaxConnectionsPerProxy(7);
  EXPECT_EQ(chromium_->MaxConnectionsPerProxy(), 7);
  // Trimming leaves nothing of this address, and an empty default is replaced by about:blank.
  chromium_->SetDefaultUrl(" \t");
  EXPECT_EQ(chromium_->DefaultUrl(), "about:blank");

  int updated = 0;
  chromium_->OnPrefsUpdated = [&](TObject*) { ++updated; };
  CreateBrowser();
  EXPECT_EQ(updated, 1) << "preferences are written when the browser is created";
  chromium_->UpdatePreferences();
  FakeFlush();
  EXPECT_EQ(updated, 2);
}

TEST_F(ChromiumCoreTest, EntriesAnswerTheirPresetsWithoutEvents) {
  // A null browser and null objects are enough here, because without an assigned event the entries
  // return their presets: downloads, cookies and loads go ahead, and console lines are not held
  // back.
  Ref<ICefBrowser> none;
  EXPECT_TRUE(chromium_->doOnCanDownload(none, "http://x", "GET"));
  EXPECT_TRUE(chromium_->doCanSendCookie(none, nullptr, nullptr, nullptr));
  EXPECT_TRUE(chromium_->doCanSaveCookie(none, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(chromium_->doOnBeforeResourceLoad(none, nullptr, nullptr, nullptr), RV_CONTINUE);
  EXPECT_FALSE(chromium_->doOnConsoleMessage(none, 0, "x", "y", 1));
  bool suppress = false;
  bool raised = false;
  // The event is assigned on purpose. The dialog must be suppressed because the browser is not
  // initialized, not because nobody listens.
  chromium_->OnJsdialog = [&](TObject*, const Ref<ICefBrowser>&, const std::string&, TCefJsDialogType,
                              const std::string&, const std::string&, const Ref<ICefJsDialogCallback>&, bool&,
                              bool&) { raised = true; };
  EXPECT_FALSE(chromium_->doOnJsdialog(none, "x", JSDIALOGTYPE_ALERT, "m", "", nullptr, suppress));
  EXPECT_TRUE(suppress) << "no dialog for a browser that is not initialized";
  EXPECT_FALSE(raised);
}

// A fixed proxy's credentials are the component's own; a server's request
// goes to the event.
TEST_F(ChromiumCoreTest, FixedProxyCredentialsAreAnsweredByTheComponent) {
  // The callback is a plain C function pointer, so its lambda cannot capture anything and has to
  // leave the text in a static.
  static std::string given;
  test::TestEngineObject<cef_auth_callback_t> engineCallback;
  engineCallback.s.cont = [](cef_auth_callback_t*, const cef_string_t* aUser, const cef_string_t* aPassword) {
    given = CefString(aUser) + "/" + CefString(aPassword);
  };
  engineCallback.refs = 2;  // one for the test's storage, one the wrapper takes over
  Ref<ICefAuthCallback> callback = TCefAuthCallbackRef::UnWrap(&engineCallback.s);
  int raised = 0;
  chromium_->OnGetAuthCredentials = [&](TObject*, const Ref<ICefBrowser>&, const std::string&, bool,
                                        const std::string&, int, const std::string&, const std::string&,
                                        const Ref<ICefAuthCallback>&, bool& aResult) {
    ++raised;
    aResult = true;
  };
  // With proxy type 3 and a request that comes from a proxy, the component passes its own name and
  // password to the callback and returns true without raising the event. If either condition is
  // missing, as in the two later calls, the event is raised and decides the result.
  chromium_->SetProxyType(3);
  chromium_->SetProxyUsername("operador");
  chromium_->SetProxyPassword("segredo");
  EXPECT_TRUE(
      chromium_->doOnGetAuthCredentials(nullptr, "http://x", true, "proxy", 3128, "r", "basic", callback));
  EXPECT_EQ(given, "operador/segredo");
  EXPECT_EQ(raised, 0);
  EXPECT_TRUE(chromium_->doOnGetAuthCredentials(nullptr, "http://x", false, "x", 80, "r", "basic", callback));
  EXPECT_EQ(raised, 1) << "a server's request goes to the event";
  chromium_->SetProxyType(2);
  EXPECT_TRUE(
      chromium_->doOnGetAuthCredentials(nullptr, "http://x", true, "proxy", 3128, "r", "basic", callback));
  EXPECT_EQ(raised, 2) << "only a fixed proxy is answered by the component";
  // Dropping the wrapper gives back the one reference it took over. A count of 1 then shows that
  // the component kept no reference to the callback after answering.
  callback = nullptr;
  EXPECT_EQ(engineCallback.refs, 1);
}

// The raw event, when assigned, takes the bytes as they came; otherwise the
// parsed event gets a value, nil for bytes that are not JSON.
TEST_F(ChromiumCoreTest, DevToolsMessagesGoRawOrParsed) {
  const std::string json = R"({"id": 3, "result": {}})";
  int parsed = 0;
  int raw = 0;
  Ref<ICefValue> last;
  chromium_->OnDevToolsMessage = [&](TObject*, const Ref<ICefBrowser>&, const Ref<ICefValue>& aValue,
                                     bool& aHandled) {
    ++parsed;
    last = aValue;
    aHandled = true;
  };
  EXPECT_TRUE(chromium_->doOnDevToolsMessage(nullptr, json.data(), json.size()));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->GetDictionary()->GetInt("id"), 3);
  // Bytes that are not JSON still raise the event, with a null value, so a handler must check the
  // value before using it. The result stays true because it is the handler's own answer, not a
  // sign that the parse succeeded.
  EXPECT_TRUE(chromium_->doOnDevToolsMessage(nullptr, "{oops", 5));
  EXPECT_FALSE(last);
  last = nullptr;

  chromium_->OnDevToolsRawMessage = [&](TObject*, const Ref<ICefBrowser>&, const void* aBytes,
                                        std::size_t aSize, bool&) {
    ++raw;
    EXPECT_EQ(std::string(static_cast<const char*>(aBytes), aSize), json);
  };
  // This raw handler does not touch its result argument, so the entry returns the preset, false.
  // OnDevToolsMessage is still assigned, yet its count stays at 2.
  EXPECT_FALSE(chromium_->doOnDevToolsMessage(nullptr, json.data(), json.size()));
  EXPECT_EQ(raw, 1);
  EXPECT_EQ(parsed, 2) << "with the raw event assigned only it is raised";
}

// The preferences go to a UTF-8 JSON file on the engine's thread; the result
// comes back as OnPrefsAvailable on the thread that made the component.
TEST_F(ChromiumCoreTest, SavedPreferencesAreReportedOnTheComponentsThread) {
  static int argc = 1;
  static char program[] = "chromium-core-test";
  static char* argv[] = {program, nullptr};
  // Qt needs an application object to run an event loop. QCoreApplication keeps references to argc
  // and argv, so these are static and live as long as the application does.
  static QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.path().toStdString() + "/prefs.json";
  std::vector<bool> results;
  const auto creator = std::this_thread::get_id();
  chromium_->OnPrefsAvailable = [&](TObject*, bool aResultOK) {
    // The file is written on another thread, but the handler must run on the thread that made the
    // component. That is also why results needs no lock.
    EXPECT_EQ(std::this_thread::get_id(), creator);
    results.push_back(aResultOK);
  };
  chromium_->SavePreferences(file);
  EXPECT_TRUE(results.empty()) << "no browser: nothing is saved";
  CreateBrowser();
  chromium_->SetAcceptLanguageList("pt-BR,pt");
  // The language list has to reach the engine's preferences before the save is asked for, or the
  // file would not contain it.
  chromium_->UpdatePreferences();
  chromium_->SavePreferences(file);
  FakeFlush();
  // The report is delivered through this thread's event loop, so simply sleeping would never let
  // it in. Each round runs the loop for 5 ms, and 200 rounds give up after about a second.
  for (int i = 0; i < 200 && results.empty(); ++i) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  // Exactly one result is expected: the first save, asked without a browser, must not be reported
  // late either.
  ASSERT_EQ(results, std::vector<bool>{true});
  std::ifstream saved(file);
  const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("pt-BR,pt"), std::string::npos) << text;
}

// Cookies and the network state of the browser's request context: each outcome reaches its event once
// and says what really happened; what the engine cannot do is never reported done.
TEST_F(ChromiumCoreTest, CookieAndNetworkOutcomesReachTheirEventsOnce) {
  std::mutex lock;
  std::vector<std::string> outcomes;
  auto note = [&](const std::string& line) {
    std::lock_guard<std::mutex> guard(lock);
    outcomes.push_back(line);
  };
  // Hands out a copy made under the lock, so callers can look through the outcomes while the
  // engine's thread adds more.
  auto noted = [&] {
    std::lock_guard<std::mutex> guard(lock);
    return outcomes;
  };
  // Waits until at least count outcomes have been noted and says whether they came. It gives up
  // after 400 rounds with a 5 ms pause in each, so about two seconds or a little more.
  auto waitFor = [&](std::size_t count) {
    for (int i = 0; i < 400 && noted().size() < count; ++i) {
      FakeFlush();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return noted().size() >= count;
  };
  chromium_->OnCookieSet = [&](TObject*, bool ok, int id) {
    note("set " + std::to_string(ok) + " " + std::to_string(id));
  };
  chromium_->OnCookiesFlushed = [&](TObject*) { note("flushed"); };
  chromium_->OnCertificateExceptionsCleared = [&](TObject*) { note("certificates cleared"); };
  chromium_->OnHttpAuthCredentialsCleared = [&](TObject*) { note("logins cleared"); };
  chromium_->OnAllConnectionsClosed = [&](TObject*) { note("connections closed"); };
  chromium_->OnCookiesDeleted = [&](TObject*, int n) { note("deleted " + std::to_string(n)); };
  chromium_->OnResolvedHostAvailable = [&](TObject*, int result, TStrings* ips) {
    note("resolved " + std::to_string(result) + " " + (ips && ips->Count() > 0 ? ips->Strings(0) : ""));
  };
  EXPECT_FALSE(chromium_->SetCookie("https://web.test/", "a", "1", "", "/", false, false, false, 0, 0, 0,
                                    CEF_COOKIE_SAME_SITE_UNSPECIFIED, 0, false, 1))
      << "no browser: nothing is asked";
  EXPECT_FALSE(chromium_->FlushCookieStore(false));
  CreateBrowser();

  // From here on each request waits for its outcome before the next is made. That fixes the order
  // of the list compared at the end.
  ASSERT_TRUE(chromium_->SetCookie("https://web.test/", "a", "1", "", "/", true, false, false, 0, 0, 0,
                                   CEF_COOKIE_SAME_SITE_UNSPECIFIED, 0, false, 5));
  ASSERT_TRUE(waitFor(1));
  // The request is accepted, so the call returns true, but a secure cookie cannot be set from a
  // plain http address. The refusal arrives in the event as "set 0 6". The return value only says
  // that the engine was asked.
  ASSERT_TRUE(chromium_->SetCookie("http://web.test/", "b", "2", "", "/", true, false, false, 0, 0, 0,
                                   CEF_COOKIE_SAME_SITE_UNSPECIFIED, 0, false, 6));
  ASSERT_TRUE(waitFor(2));
  ASSERT_TRUE(chromium_->FlushCookieStore(false));
  ASSERT_TRUE(waitFor(3));
  ASSERT_TRUE(chromium_->DeleteCookies("https://web.test/", "a", false));
  ASSERT_TRUE(waitFor(4));
  chromium_->ResolveHost("");
  chromium_->ResolveHost("http://127.0.0.1:8080/");
  ASSERT_TRUE(waitFor(5));
  // These three calls return true because they were asked, yet the final list holds no line for
  // them: their events must not claim work that this engine did not report as done.
  EXPECT_TRUE(chromium_->ClearCertificateExceptions(false));
  EXPECT_TRUE(chromium_->ClearHttpAuthCredentials(false));
  EXPECT_TRUE(chromium_->CloseAllConnections(false));
  EXPECT_TRUE(chromium_->SetCookie("https://web.test/", "c", "3", "", "/", false, false, false, 0, 0, 0,
                                   CEF_COOKIE_SAME_SITE_UNSPECIFIED, 0, true, 7))
      << "immediate: asked, no event";
  // The result is ignored on purpose. No sixth outcome may come, so this runs to its time limit
  // and gives a wrong or repeated event the chance to appear before the lists are compared.
  waitFor(6);
  EXPECT_EQ(noted(),
            (std::vector<std::string>{"set 1 5", "set 0 6", "flushed", "deleted 1", "resolved 0 127.0.0.1"}));
}

// Process messages, URL requests and extension questions need a valid frame or context; this engine
// carries no URL requests and the program has no render-process handler here, and each gives back
// every reference it was handed.
TEST_F(ChromiumCoreTest, ProcessMessagesRequestsAndExtensionsNeedTheBrowserAndGiveBackTheirObjects) {
  Ref<ICefProcessMessage> message = TCefProcessMessageRef::New("ping");
  ASSERT_TRUE(message);
  TStringList ids;
  // Without a browser there is no frame to send to. The message must survive the call, since it is
  // sent again below.
  chromium_->SendProcessMessage(PID_RENDERER, message);
  EXPECT_EQ(chromium_->CreateUrlRequest(nullptr, nullptr), nullptr);
  EXPECT_FALSE(chromium_->HasExtension("x"));
  EXPECT_FALSE(chromium_->GetExtensions(&ids));
  CreateBrowser();
  // The three forms choose the frame differently: by default, by the identifier 0 and by a null
  // frame reference. None of them may keep the message, which the reference check at the end
  // confirms.
  chromium_->SendProcessMessage(PID_RENDERER, message);
  chromium_->SendProcessMessage(PID_RENDERER, message, std::int64_t{0});
  chromium_->SendProcessMessage(PID_RENDERER, message, Ref<ICefFrame>());
  FakeFlush();
  EXPECT_EQ(chromium_->CreateUrlRequest(nullptr, nullptr), nullptr);
  EXPECT_FALSE(chromium_->DidLoadExtension("x"));
  EXPECT_FALSE(chromium_->HasExtension("x"));
  EXPECT_TRUE(chromium_->GetExtensions(&ids)) << "the fake engine carries extensions: none loaded";
  EXPECT_EQ(ids.Count(), 0);
  // Without a list to fill, the answer is false even though the context is there.
  EXPECT_FALSE(chromium_->GetExtensions(nullptr));
  EXPECT_EQ(chromium_->GetExtension("x"), nullptr);
  EXPECT_TRUE(message->HasOneRef()) << "the engine gave the message back";
}

// A DevTools event makes the component's DevTools observer, offered to the browser host once the browser
// exists (this engine takes no observer: no registration) and let go with the last browser.
TEST_F(ChromiumCoreTest, ADevToolsEventMakesAnObserverThatGoesWithTheLastBrowser) {
  CreateBrowser();
  EXPECT_FALSE(chromium_->DevToolsMsgObserver()) << "no DevTools event, no observer";
  CloseBrowser();
  // The event is assigned between two browsers because the observer is made along with a browser.
  // Assigning it while the first one was open would come too late.
  chromium_->OnDevToolsEvent = [](TObject*, const Ref<ICefBrowser>&, const std::string&,
                                  const Ref<ICefValue>&) {};
  CreateBrowser();
  ASSERT_TRUE(chromium_->DevToolsMsgObserver());
  EXPECT_FALSE(chromium_->DevToolsMsgObserverReg()) << "the engine registers no observer";
  EXPECT_TRUE(chromium_->DevToolsMsgObserver()->HasOneRef()) << "the engine gave the observer back";
  CloseBrowser();
  EXPECT_FALSE(chromium_->DevToolsMsgObserver());
}


// A media event makes the component's media observer, registered with the fake engine's media router,
// and an extension event its extension handler, both let go with the last browser; a load is asked
// before the browser exists and never after (without a manifest it fails, told to the component).
TEST_F(ChromiumCoreTest, MediaAndExtensionEventsMakeTheirObserverAndHandler) {
  // This empty handler is there only so that the media observer is made with the browser. It is
  // replaced later by one that counts.
  chromium_->OnSinks = [](TObject*, const TCefMediaSinkArray&) {};
  int loadFailures = 0;
  chromium_->OnExtensionLoadFailed = [&](TObject*, int) { ++loadFailures; };
  // The first load comes before CreateBrowser, when the component still accepts it, and it is this
  // call that makes the extension handler.
  EXPECT_TRUE(chromium_->LoadExtension("/nowhere", nullptr)) << "asked of the global context";
  ASSERT_TRUE(chromium_->ExtensionHandler());
  EXPECT_TRUE(chromium_->ExtensionHandler()->HasOneRef()) << "the engine gave the handler back";
  CreateBrowser();
  ASSERT_TRUE(chromium_->MediaObserver());
  EXPECT_TRUE(chromium_->MediaObserverReg()) << "registered with the media router";
  EXPECT_TRUE(chromium_->MediaRouter());
  EXPECT_TRUE(chromium_->GetSource("dial:x"));
  int sinks = 0;
  // The observer looks up the event at the time of the call, so a new handler takes effect without
  // a new browser. Counting starts here, after the registration, and so covers only the report
  // asked for on the next line.
  chromium_->OnSinks = [&](TObject*, const TCefMediaSinkArray& aSinks) { sinks += static_cast<int>(aSinks.size()); };
  chromium_->NotifyCurrentSinks();
  EXPECT_EQ(sinks, 1) << "the fake's display, reported to the component";
  chromium_->CreateRoute(nullptr, nullptr);
  EXPECT_FALSE(chromium_->LoadExtension("/nowhere", nullptr)) << "not once the browser is initialized";
  // The load refused above raises no failure event, so the count still stands at one.
  EXPECT_EQ(loadFailures, 1) << "the one load asked, failed for want of a manifest";
  CloseBrowser();
  EXPECT_FALSE(chromium_->MediaObserver());
  EXPECT_FALSE(chromium_->MediaObserverReg());
  EXPECT_FALSE(chromium_->ExtensionHandler());
}

// A sink's device information reaches the component once, through a callback the sink is handed.
TEST_F(ChromiumCoreTest, ASinksDeviceInformationArrivesAsAnEvent) {
  static cef_media_sink_device_info_callback_t* asked = nullptr;
  test::TestEngineObject<cef_media_sink_t> sink;
  sink.s.get_device_info = [](cef_media_sink_t*, cef_media_sink_device_info_callback_t* callback) {
    asked = callback;
  };
  std::vector<std::string> infos;
  chromium_->OnMediaSinkDeviceInfo = [&](TObject*, const std::string& ip, int port, const std::string& model) {
    infos.push_back(ip + ":" + std::to_string(port) + " " + model);
  };
  // A null sink is ignored.
  chromium_->GetDeviceInfo(nullptr);
  {
    // The wrapper lives only in this block. When it ends, its reference to the sink is given back,
    // which the last check of the test depends on.
    const Ref<ICefMediaSink> wrapped = TCefMediaSinkRef::UnWrap(sink.HandOver());
    chromium_->GetDeviceInfo(wrapped);
  }
  ASSERT_NE(asked, nullptr) << "asked without a browser";
  // The strings are named variables so that their text is still alive during both calls that pass
  // the record.
  const std::u16string ip = u"192.0.2.1", model = u"TV";
  cef_media_sink_device_info_t record{CefString(ip), 8009, CefString(model)};
  asked->on_media_sink_device_info(asked, &record);
  // The second report on the same callback must be swallowed: infos ends up with one line, not
  // two.
  asked->on_media_sink_device_info(asked, &record);
  // Gives back the reference the sink was handed, as the engine would when it is done. The
  // callback must not be used after this.
  asked->base.release(&asked->base);
  EXPECT_EQ(infos, (std::vector<std::string>{"192.0.2.1:8009 TV"}));
  EXPECT_EQ(sink.refs, 1);
}

}  // namespace
}  // namespace tmx
