// The engine's browser road on the fake back end: creation, scripted pages, JavaScript, console lines
// and titles in order, closing in the engine's order, tasks on the named threads, and reference counts
// and strings that balance on both sides once the engine is shut down.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/engine/capi/EngineExtensionObjects.h"
#include "platform/engine/capi/EngineHandlerObjects.h"
#include "platform/engine/capi/EngineMediaObjects.h"
#include "tests/platform/engine/EngineTestClient.h"

// Locals of a finished call stay poisoned, so that a continuation that writes into the frame of a
// call that has returned is caught.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
  // The ASan runtime looks this function up by its C name at start-up and takes the string as
  // default flags, so the check is on without setting ASAN_OPTIONS; that variable still overrides
  // what is given here.
  return "detect_stack_use_after_return=1";
}
#endif

namespace tmx::test {
namespace {

// The one page SetUp registers with the back end: a browser opened on it gets a title, three
// console lines and load_end:200. An https address that is not registered ends in
// ERR_NAME_NOT_RESOLVED instead.
constexpr char kStartUrl[] = "https://web.test/start";

// A task of the test side: counts its runs and the threads they were on.
struct TestTask {
  using S = Counted<cef_task_t>;
  // Returns the task with one reference, which passes to the engine with the post call: no test
  // releases a task itself. A call that refuses the task must therefore let go of it too, or
  // TearDown finds it still alive.
  static cef_task_t* Make(std::atomic<int>* runs, std::atomic<bool>* on_ui) {
    S* t = S::Make(nullptr);
    // The owner slot is a single pointer, and a C function pointer cannot be made from a capturing
    // lambda, so both counters travel in a small heap record that is freed with the task.
    t->owner = new Context{runs, on_ui};
    t->api.execute = [](cef_task_t* self) {
      auto* ctx = static_cast<Context*>(S::Of(self)->owner);
      if (ctx->on_ui) ctx->on_ui->store(cef_currently_on(TID_UI) != 0);
      // Counted last: the test polls the run count and reads the thread flag only afterwards, so a
      // flag stored after the count could still hold its starting value when it is read.
      ctx->runs->fetch_add(1);
    };
    // The context goes with the task: wrap release.
    t->api.base.release = [](cef_base_ref_counted_t* b) -> int {
      S* me = S::Of(b);
      // fetch_sub gives the value before the subtraction: with two references held it returns 2
      // and left is 1; with the last one it returns 1, left is 0, and the thread that sees 0 is
      // the one that deletes.
      int left = me->refs.fetch_sub(1) - 1;
      if (left == 0) {
        // Freed before the task itself, because the pointer to it is stored in the task.
        delete static_cast<Context*>(me->owner);
        delete me;
      }
      return left;
    };
    return &t->api;
  }
  struct Context {
    // Borrowed from the test's stack and not owned. A task still queued when the test body ends is
    // dropped by the shutdown in TearDown; its release deletes the Context alone and does not
    // touch the counters, which are gone by then.
    std::atomic<int>* runs;
    // May be null, for tasks that are not expected to run; the thread is then not recorded. With
    // several tasks sharing one flag it holds the answer of the latest run.
    std::atomic<bool>* on_ui;
  };
};

// Starts the engine before each test and checks after it that nothing leaked on either side. A
// test may shut the engine down itself, and start it again or not: TearDown calls cef_shutdown in
// either case, so a shutdown with nothing running has to be harmless.
class FakeEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expectations below rest on the fake's scripted pages, so a build linked to another back
    // end stops here. After a fatal failure in SetUp gtest skips the test body but still runs
    // TearDown.
    ASSERT_STREQ(tmx_engine_backend(), "fake");
    // Taken before the engine starts, as the baseline for TearDown: the counters are compared with
    // these values and not with zero, so what earlier tests of the same process left behind is not
    // charged to this one.
    before_ = EngineStats();
    const char* lines[] = {"1|https://web.test/app.js|10|script loaded",
                           "3|https://web.test/app.js|20|qr missing", "plain line"};
    // The 3 is the number of entries in `lines`; it has to change along with the array. The page
    // is registered before cef_initialize, and tests that shut the engine down and start it again
    // still load it.
    tmx_fake_add_page(kStartUrl, "Start", lines, 3);
    // A writable array, since argv is a char** and a string literal cannot serve as one; static,
    // so that the pointers stay good after SetUp returns, however long the engine holds them.
    static char program[] = "engine-test";
    static char* argv[] = {program, nullptr};
    cef_main_args_t args{1, argv};
    cef_settings_t settings = TestSettings();
    ASSERT_EQ(cef_initialize(&args, &settings, nullptr, nullptr), 1);
  }

  void TearDown() override {
    // Has to come before the counters are read: open browsers and queued tasks hold references
    // that are given back only by the shutdown. The test body's locals, its TestClient among them,
    // are already destroyed at this point.
    cef_shutdown();
    tmx_engine_stats_t after = EngineStats();
    EXPECT_EQ(after.live_objects, before_.live_objects) << "engine structures left alive";
    EXPECT_EQ(after.live_userfree, before_.live_userfree) << "engine strings not freed";
    EXPECT_EQ(after.live_collections, before_.live_collections);
    EXPECT_EQ(after.bad_releases, before_.bad_releases) << "a structure was released once too often";
    EXPECT_EQ(after.bad_string_frees, before_.bad_string_frees) << "a string was freed twice";
    // Compared with zero and not with a baseline, so a test must release every counted object it
    // made. One reference too few given back leaves an object alive here.
    EXPECT_EQ(LiveTestObjects().load(), 0) << "the engine kept or lost a reference of the program's";
  }

  // Creates a browser on `url` and waits for on_after_created.
  void Create(TestClient& client, const std::string& url) {
    cef_window_info_t window{};
    U16 address(url);
    cef_string_t view = address.View();
    // Share hands the engine a reference of its own to the client. The 1 says only that the
    // creation was accepted: the browser itself is announced later from the engine's thread, which
    // is why the next line waits.
    ASSERT_EQ(cef_browser_host_create_browser(&window, client.Share(), &view, nullptr, nullptr, nullptr), 1);
    // The fatal assertion needs a function returning void, so the browser is not returned from
    // here; a test that wants it calls TakeBrowser and then owes a Release.
    ASSERT_TRUE(client.WaitFor("after_created"));
  }

  tmx_engine_stats_t before_{};
};

// Follows one page through its whole life: load, a script run from outside, and an unforced close.
// The callbacks are recorded by the client on the engine's thread, and the test's thread reads the
// record once a wait or a flush says it is complete.
TEST_F(FakeEngine, PageConsoleAndTitlesArriveInOrderOnTheEngineThread) {
  TestClient client;
  Create(client, kStartUrl);
  // The title and the console lines are checked right after this without a wait of their own, so
  // they have to be recorded before the end of the load is reported.
  ASSERT_TRUE(client.WaitFor("load_end:200"));
  EXPECT_EQ(client.LinesStartingWith("title:"), std::vector<std::string>{"title:Start"});
  // Scripted lines carry their own severity; a bare line is information.
  EXPECT_EQ(client.LinesStartingWith("console:"),
            (std::vector<std::string>{"console:1:script loaded", "console:3:qr missing",
                                      "console:" + std::to_string(LOGSEVERITY_INFO) + ":plain line"}));
  EXPECT_EQ(client.LinesStartingWith("address:"),
            std::vector<std::string>{std::string("address:") + kStartUrl});

  // The engine thread is not the test's thread, and every callback came on it.
  EXPECT_NE(client.ui_thread(), std::this_thread::get_id());
  for (auto id : client.Threads()) EXPECT_EQ(id, client.ui_thread());
  EXPECT_TRUE(client.AllOnUiThread());

  cef_browser_t* browser = client.TakeBrowser();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->get_identifier(browser), client.browser_id());
  cef_frame_t* frame = browser->get_main_frame(browser);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(TakeUserFree(frame->get_url(frame)), kStartUrl);
  // Two layers of escaping: the C++ literal gives the script console.error("bad \"thing\""), and
  // the script's own string gives bad "thing". The check below thus fails if the back end hands
  // over the script's text without resolving its escapes.
  U16 code("console.log('from script'); document.title = 'Changed'; console.error(\"bad \\\"thing\\\"\");");
  U16 script_url("https://web.test/injected.js");
  cef_string_t code_v = code.View(), url_v = script_url.View();
  frame->execute_java_script(frame, &code_v, &url_v, 1);
  // The script runs on the engine's thread after the call has returned. The flush lets the queued
  // work finish, so that the lines can be compared at once and a missing one shows up as a
  // difference, not as a timeout.
  ASSERT_TRUE(tmx_fake_flush());
  EXPECT_EQ(client.LinesStartingWith("title:"), (std::vector<std::string>{"title:Start", "title:Changed"}));
  auto console = client.LinesStartingWith("console:");
  // Three lines from the page and two from the script. Fatal, because the indices 3 and 4 used
  // next would run past the end of a shorter list.
  ASSERT_EQ(console.size(), 5u);
  EXPECT_EQ(console[3], "console:" + std::to_string(LOGSEVERITY_INFO) + ":from script");
  EXPECT_EQ(console[4], "console:" + std::to_string(LOGSEVERITY_ERROR) + ":bad \"thing\"");

  // Closing: do_close, then on_before_close (while still valid), then the browser is invalid.
  cef_browser_host_t* host = browser->get_host(browser);
  // The 0 makes this a request and not a forced close: the client's do_close is asked first, and
  // since it does not delay here, the close goes on to on_before_close by itself.
  host->close_browser(host, 0);
  ASSERT_TRUE(client.WaitFor("before_close"));
  ASSERT_TRUE(tmx_fake_flush());
  auto lines = client.Lines();
  auto do_close = std::find(lines.begin(), lines.end(), "do_close");
  auto before_close = std::find(lines.begin(), lines.end(), "before_close");
  // Both iterators point into the one copy taken above, so comparing them compares positions. Had
  // do_close been missing, its iterator would be end(), which is not less than the position of
  // before_close, and the check would fail as well.
  EXPECT_LT(do_close, before_close);
  EXPECT_TRUE(client.Has("valid_at_before_close"));
  // The browser is closed but the structure is not freed, because the test still holds its
  // reference; it can be asked until the Release calls below, and answers that it is no longer
  // valid.
  EXPECT_EQ(browser->is_valid(browser), 0);
  EXPECT_EQ(frame->is_valid(frame), 0);
  Release(host);
  Release(frame);
  Release(browser);
}

// With DelayClose set the client answers do_close by taking the closing on itself, so the engine
// must keep the browser open until its window goes or a close is forced. Both ways out run in turn
// on the same engine, each with its own client and browser.
TEST_F(FakeEngine, DelayedCloseWaitsForTheWindowOrAForcedClose) {
  struct Case {
    const char* name;
    bool destroy_window;  // else a forced close
  };
  for (const Case c : {Case{"window destroyed", true}, Case{"forced close", false}}) {
    SCOPED_TRACE(c.name);
    TestClient client;
    client.DelayClose(true);
    Create(client, "about:blank");
    cef_browser_t* browser = client.TakeBrowser();
    cef_browser_host_t* host = browser->get_host(browser);
    host->close_browser(host, 0);
    ASSERT_TRUE(client.WaitFor("do_close"));
    // Needed before checking that something did not happen: without the flush, before_close could
    // merely be late and the check would pass for the wrong reason.
    ASSERT_TRUE(tmx_fake_flush());
    EXPECT_FALSE(client.Has("before_close")) << "the program closes its window itself";
    EXPECT_EQ(browser->is_valid(browser), 1);
    host->close_browser(host, 0);  // asking again while pending changes nothing
    ASSERT_TRUE(tmx_fake_flush());
    // The second unforced request came while the first was pending, so the client must have been
    // asked once in total, not twice.
    EXPECT_EQ(client.LinesStartingWith("do_close").size(), 1u);
    if (c.destroy_window) {
      ASSERT_EQ(tmx_fake_destroy_window(client.browser_id()), 1);
    } else {
      host->close_browser(host, 1);
    }
    ASSERT_TRUE(client.WaitFor("before_close"));
    ASSERT_TRUE(tmx_fake_flush());
    EXPECT_EQ(browser->is_valid(browser), 0);
    Release(host);
    Release(browser);
  }
}

TEST_F(FakeEngine, AnExceptionOfTheProgramStaysInItsCallback) {
  TestClient client;
  // Set before the browser is created, since the page's title may arrive as soon as the load
  // starts, before the test's thread gets to run again.
  client.ThrowOnTitle(true);
  Create(client, kStartUrl);
  // The title callback throws; the load goes on and the rest of the page's callbacks still arrive.
  ASSERT_TRUE(client.WaitFor("load_end:200"));
  // The client writes the line down before it throws, so the record proves that the callback was
  // entered and the exception raised inside it, not that the title was skipped.
  EXPECT_TRUE(client.Has("title:Start"));
  EXPECT_EQ(client.LinesStartingWith("console:").size(), 3u);
  cef_browser_t* browser = client.TakeBrowser();
  cef_browser_host_t* host = browser->get_host(browser);
  host->close_browser(host, 1);
  ASSERT_TRUE(client.WaitFor("before_close"));
  Release(host);
  Release(browser);
}

TEST_F(FakeEngine, InitializingTwiceFailsAndAShortSettingsRecordIsReadOnlyThatFar) {
  static char program[] = "engine-test";
  static char* argv[] = {program, nullptr};
  cef_main_args_t args{1, argv};
  // A second initialisation is refused; the application object handed in is still let go.
  EXPECT_EQ(cef_initialize(&args, nullptr, nullptr, nullptr), 0);
  // Ends the engine started by SetUp, because an initialisation is refused while one is running,
  // as the call above has just shown.
  cef_shutdown();
  // A record filled for the 32-bit layout (240 bytes) is read up to its size and no further.
  std::vector<unsigned char> record(sizeof(cef_settings_t) + 64, 0xAB);
  auto* settings = reinterpret_cast<cef_settings_t*>(record.data());
  // Clears the first 240 bytes only, which makes the fields of the short record valid empty ones
  // and leaves the 0xAB bytes from offset 240 on in place.
  std::memset(settings, 0, 240);
  settings->size = 240;
  EXPECT_EQ(cef_initialize(&args, settings, nullptr, nullptr), 1);
}

// No back end loads a custom scheme: the registrar the application is handed says so instead of
// reporting a registration that never happened.
TEST_F(FakeEngine, TheSchemeRegistrarRegistersNothingAndSaysSo) {
  // SetUp started the engine without an application object, and the registrar is offered only
  // during initialisation, so the engine has to be started anew with one.
  cef_shutdown();
  // Static, so that the lambda can use it without capturing and still convert to a C function
  // pointer. The start value -1 keeps "the callback was not called" apart from the expected 0.
  static int answer = -1;
  auto* app = Counted<cef_app_t>::Make(nullptr);
  app->api.on_register_custom_schemes = [](cef_app_t*, cef_scheme_registrar_t* registrar) {
    U16 scheme("tmx");
    const cef_string_t scheme_v = scheme.View();
    answer = registrar->add_custom_scheme(registrar, &scheme_v, CEF_SCHEME_OPTION_STANDARD);
  };
  static char program[] = "engine-test";
  static char* argv[] = {program, nullptr};
  cef_main_args_t args{1, argv};
  cef_settings_t settings = TestSettings();
  // Share gives the engine its own reference to the application; the one from Make stays with the
  // test and is released at the end. The answer is read straight afterwards, so the callback has
  // to run inside this call.
  ASSERT_EQ(cef_initialize(&args, &settings, app->Share(), nullptr), 1);
  EXPECT_EQ(answer, 0);
  Release(&app->api);
}

TEST_F(FakeEngine, UnknownAddressReportsALoadError) {
  TestClient client;
  Create(client, "https://unknown.test/");
  ASSERT_TRUE(
      client.WaitFor("load_error:" + std::to_string(ERR_NAME_NOT_RESOLVED) + ":https://unknown.test/"));
  cef_browser_t* browser = client.TakeBrowser();
  cef_browser_host_t* host = browser->get_host(browser);
  host->close_browser(host, 1);
  ASSERT_TRUE(client.WaitFor("before_close"));
  Release(host);
  Release(browser);
}

TEST_F(FakeEngine, BrowserAnswersAboutItselfAndHandsBackTheSameStructures) {
  TestClient client;
  Create(client, kStartUrl);
  cef_browser_t* browser = client.TakeBrowser();
  cef_browser_host_t* host = browser->get_host(browser);
  // Returns a further reference to the same structure, not a new object. It needs no Release of
  // its own, because is_same consumes it below.
  cef_browser_t* again = host->get_browser(host);
  EXPECT_EQ(again, browser) << "one structure per browser";
  EXPECT_EQ(browser->is_same(browser, again), 1);  // takes over `again`
  cef_client_t* their_client = host->get_client(host);
  // Share adds a reference just as get_client did, so both pointers are released although they are
  // equal.
  cef_client_t* ours = client.Share();
  EXPECT_EQ(their_client, ours);
  Release(ours);
  Release(their_client);
  cef_frame_t* main = browser->get_main_frame(browser);
  // In and out: it goes in as the room in the array, 4, and comes back as the number of frames
  // written, 1, as the page has only its main frame.
  size_t count = 4;
  int64 ids[4] = {};
  browser->get_frame_identifiers(browser, &count, ids);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(ids[0], main->get_identifier(main));
  cef_frame_t* by_id = browser->get_frame_byident(browser, ids[0]);
  EXPECT_EQ(by_id, main);
  Release(by_id);
  EXPECT_EQ(browser->get_frame_byident(browser, ids[0] + 1), nullptr);
  host->set_zoom_level(host, 1.5);
  // An exact comparison of doubles holds here because 1.5 has an exact binary form and the value
  // is only stored and read back.
  EXPECT_EQ(host->get_zoom_level(host), 1.5);
  host->close_browser(host, 1);
  ASSERT_TRUE(client.WaitFor("before_close"));
  // The before_close line is written inside the callback, while the engine is still closing. The
  // flush lets that work finish, so that the client has been let go when the host is asked for it.
  ASSERT_TRUE(tmx_fake_flush());
  EXPECT_EQ(host->get_client(host), nullptr) << "the client is let go once the browser closed";
  Release(main);
  Release(host);
  Release(browser);
}

TEST_F(FakeEngine, TasksRunOnTheirThreadAndAreReleasedOnceRunOrNot) {
  std::atomic<int> ui_runs{0}, io_runs{0}, never_runs{0};
  // Each flag starts at the opposite of what is expected, so a task that did not run, or did not
  // record its thread, cannot pass for a right answer.
  std::atomic<bool> ui_on_ui{false}, io_on_ui{true};
  ASSERT_EQ(cef_post_task(TID_UI, TestTask::Make(&ui_runs, &ui_on_ui)), 1);
  ASSERT_EQ(cef_post_delayed_task(TID_UI, TestTask::Make(&ui_runs, &ui_on_ui), 5), 1);
  ASSERT_EQ(cef_post_task(TID_IO, TestTask::Make(&io_runs, &io_on_ui)), 1);
  // Dropped by the shut-down without running: still released exactly once.
  ASSERT_EQ(cef_post_delayed_task(TID_FILE_BACKGROUND, TestTask::Make(&never_runs, nullptr), 3600 * 1000), 1);
  EXPECT_EQ(cef_post_task(TID_RENDERER, TestTask::Make(&never_runs, nullptr)), 0)
      << "no renderer thread here";
  // A null task is refused with 0 like one for a thread that does not exist; there is no reference
  // to give back in this case.
  EXPECT_EQ(cef_post_task(TID_UI, nullptr), 0);

  cef_task_runner_t* io = cef_task_runner_get_for_thread(TID_IO);
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->belongs_to_current_thread(io), 0);
  // Posting through the runner object must end up on the same thread as cef_post_task with TID_IO;
  // this is the second of the two runs that io_runs is expected to count.
  EXPECT_EQ(io->post_task(io, TestTask::Make(&io_runs, &io_on_ui)), 1);
  EXPECT_EQ(cef_task_runner_get_for_current_thread(), nullptr) << "the test's thread is none of the engine's";

  // Polled with a deadline because the runs are spread over two threads and one is delayed by 5
  // ms. The 30 seconds are far below the hour of the background task, so that one cannot come due
  // during the wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((ui_runs.load() < 2 || io_runs.load() < 2) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(ui_runs.load(), 2);
  EXPECT_EQ(io_runs.load(), 2);
  EXPECT_TRUE(ui_on_ui.load());
  EXPECT_FALSE(io_on_ui.load());
  EXPECT_EQ(never_runs.load(), 0);
  Release(io);
}

TEST_F(FakeEngine, ScriptedConsoleAndTitleReachAnOpenBrowser) {
  TestClient client;
  Create(client, "about:blank");
  ASSERT_EQ(
      tmx_fake_emit_console(client.browser_id(), LOGSEVERITY_WARNING, "{\"name\":\"getMe\"}", "app.js", 7),
      1);
  ASSERT_EQ(tmx_fake_emit_title(client.browser_id(), "WhatsApp"), 1);
  // An id that no browser has: the call reports 0 and the line goes nowhere, where the two calls
  // above returned 1 for the open browser.
  EXPECT_EQ(tmx_fake_emit_title(client.browser_id() + 100, "nobody"), 0);
  // The title was emitted after the console line, so once it has arrived the console line can be
  // checked without a wait.
  ASSERT_TRUE(client.WaitFor("title:WhatsApp"));
  EXPECT_TRUE(client.Has("console:" + std::to_string(LOGSEVERITY_WARNING) + ":{\"name\":\"getMe\"}"));
  cef_browser_t* browser = client.TakeBrowser();
  cef_browser_host_t* host = browser->get_host(browser);
  host->close_browser(host, 1);
  ASSERT_TRUE(client.WaitFor("before_close"));
  Release(host);
  Release(browser);
}

// The result of tmx_fake_context_menu tells which way a menu went: -3 when there is no handler, -1
// when the engine showed nothing, otherwise the command that was chosen. The handler's mode is
// switched on the open browser between the steps, and the recorded lines add up over them.
TEST_F(FakeEngine, ContextMenuGoesThroughTheHandler) {
  TestClient client;
  Create(client, kStartUrl);
  ASSERT_TRUE(client.WaitFor("load_end:200"));
  const int id = client.browser_id();
  EXPECT_EQ(tmx_fake_context_menu(id, MENU_ID_RELOAD), -3) << "no handler: the back end's own menu";

  client.SetMenuMode(TestClient::kKeepMenu);
  EXPECT_EQ(tmx_fake_context_menu(id, MENU_ID_RELOAD), MENU_ID_RELOAD);
  ASSERT_TRUE(tmx_fake_flush());
  EXPECT_EQ(client.LinesStartingWith("before_menu:"), std::vector<std::string>{"before_menu:4"});
  EXPECT_EQ(client.LinesStartingWith("menu_command:"),
            std::vector<std::string>{"menu_command:" + std::to_string(MENU_ID_RELOAD)});
  // One load_end is from the page's first load and the second from the reload, which shows that
  // the command was carried out as well as reported to the handler.
  EXPECT_EQ(client.LinesStartingWith("load_end:").size(), 2u) << "the standard reload ran";
  EXPECT_EQ(client.LinesStartingWith("menu_dismissed").size(), 1u);

  // The console window's rule: an emptied menu is not shown at all.
  client.SetMenuMode(TestClient::kClearMenu);
  EXPECT_EQ(tmx_fake_context_menu(id, MENU_ID_RELOAD), -1);
  ASSERT_TRUE(tmx_fake_flush());
  // Still 1, the command of the step before: an emptied menu chooses nothing. Its dismissal is
  // reported all the same, which takes that count from 1 to 2.
  EXPECT_EQ(client.LinesStartingWith("menu_command:").size(), 1u);
  EXPECT_EQ(client.LinesStartingWith("menu_dismissed").size(), 2u);

  // The program runs the menu itself and answers later, from its own thread.
  client.SetMenuMode(TestClient::kProgramRunsMenu);
  EXPECT_EQ(tmx_fake_context_menu(id, MENU_ID_RELOAD), -1) << "nothing shown by the engine";
  // The handler kept this callback when the menu was offered; taking it gives the test the
  // reference, released below after both answers.
  cef_run_context_menu_callback_t* callback = client.TakeMenuCallback();
  ASSERT_NE(callback, nullptr);
  callback->cont(callback, MENU_ID_VIEW_SOURCE, EVENTFLAG_NONE);
  callback->cancel(callback);  // a second answer is ignored
  Release(callback);
  // The answer was given on the test's thread and is carried out by the engine later, hence a wait
  // here, where the steps above could flush.
  ASSERT_TRUE(client.WaitFor("menu_command:" + std::to_string(MENU_ID_VIEW_SOURCE)));
  ASSERT_TRUE(tmx_fake_flush());
  EXPECT_EQ(client.LinesStartingWith("menu_dismissed").size(), 3u);

  cef_browser_t* browser = client.TakeBrowser();
  cef_browser_host_t* host = browser->get_host(browser);
  host->close_browser(host, 1);
  ASSERT_TRUE(client.WaitFor("before_close"));
  Release(host);
  Release(browser);
}

TEST_F(FakeEngine, DownloadsGoAheadOnlyWhenTheHandlerContinuesThem) {
  TestClient client;
  Create(client, "about:blank");
  const int id = client.browser_id();
  // The result says whether the download went ahead, 1 or 0; an offer that no handler answers
  // counts as refused.
  EXPECT_EQ(tmx_fake_download(id, "https://web.test/file.bin", "file.bin"), 0) << "no handler: not continued";
  client.SetDownloadMode(TestClient::kRefuseDownloads);
  EXPECT_EQ(tmx_fake_download(id, "https://web.test/file.bin", "file.bin"), 0);
  EXPECT_TRUE(client.LinesStartingWith("before_download:").empty());
  client.SetDownloadMode(TestClient::kContinueDownloads);
  EXPECT_EQ(tmx_fake_download(id, "https://web.test/file.bin", "file.bin"), 1);
  ASSERT_TRUE(tmx_fake_flush());
  EXPECT_EQ(client.LinesStartingWith("before_download:"),
            std::vector<std::string>{"before_download:file.bin"});
  // Two progress reports, half-way and not complete, then 100 and complete. Both carry the path
  // the handler chose when it continued the download.
  EXPECT_EQ(client.LinesStartingWith("download:"),
            (std::vector<std::string>{"download:50:0:/tmp/file.bin", "download:100:1:/tmp/file.bin"}));
  cef_browser_t* browser = client.TakeBrowser();
  cef_browser_host_t* host = browser->get_host(browser);
  host->close_browser(host, 1);
  ASSERT_TRUE(client.WaitFor("before_close"));
  Release(host);
  Release(browser);
}

// A handler may keep the continuation and answer after the offer has ended (from another thread,
// here the test's): the download was not continued, and the late answer touches nothing.
TEST_F(FakeEngine, ADownloadContinuedAfterTheOfferEndedStaysCancelled) {
  TestClient client;
  Create(client, "about:blank");
  const int id = client.browser_id();
  client.SetDownloadMode(TestClient::kContinueLater);
  EXPECT_EQ(tmx_fake_download(id, "https://web.test/late.bin", "late.bin"), 0);
  cef_before_download_callback_t* late = client.TakeDownloadCallback();
  ASSERT_NE(late, nullptr);
  U16 path("/tmp/late-answer.bin");
  cef_string_t path_v = path.View();
  late->cont(late, &path_v, 0);
  Release(late);
  ASSERT_TRUE(tmx_fake_flush());
  EXPECT_EQ(client.LinesStartingWith("before_download:"),
            std::vector<std::string>{"before_download:late.bin"});
  EXPECT_TRUE(client.LinesStartingWith("download:").empty());
  cef_browser_t* browser = client.TakeBrowser();
  cef_browser_host_t* host = browser->get_host(browser);
  host->close_browser(host, 1);
  ASSERT_TRUE(client.WaitFor("before_close"));
  Release(host);
  Release(browser);
}

// What the cookie callbacks of the test saw.
struct CookieLog {
  // Guards `lines`, which the callbacks extend from the engine's threads while the test's thread
  // waits on it.
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::string> lines;
  void Add(const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
    cv.notify_all();
  }
  // Waits for a total since the log was made, not for n further lines: a test that has seen three
  // lines and expects one more passes 4. Lines that came before the call count at once, and false
  // means that 30 seconds went by.
  bool WaitForCount(size_t n) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(30), [&] { return lines.size() >= n; });
  }
};

// The returned object carries one reference, which the cookie manager takes over with the call.
// The log is borrowed and has to outlive the callback.
cef_set_cookie_callback_t* SetCallback(CookieLog* log) {
  auto* c = Counted<cef_set_cookie_callback_t>::Make(log);
  c->api.on_complete = [](cef_set_cookie_callback_t* self, int success) {
    static_cast<CookieLog*>(Counted<cef_set_cookie_callback_t>::Of(self)->owner)
        ->Add("set:" + std::to_string(success));
  };
  return &c->api;
}

cef_delete_cookies_callback_t* DeleteCallback(CookieLog* log) {
  auto* c = Counted<cef_delete_cookies_callback_t>::Make(log);
  c->api.on_complete = [](cef_delete_cookies_callback_t* self, int n) {
    static_cast<CookieLog*>(Counted<cef_delete_cookies_callback_t>::Of(self)->owner)
        ->Add("deleted:" + std::to_string(n));
  };
  return &c->api;
}

// Records each cookie; the visit ends with a line "done" when the visitor is released.
cef_cookie_visitor_t* Visitor(CookieLog* log) {
  auto* c = Counted<cef_cookie_visitor_t>::Make(log);
  c->api.visit = [](cef_cookie_visitor_t* self, const cef_cookie_t* cookie, int count, int total,
                    int*) -> int {
    static_cast<CookieLog*>(Counted<cef_cookie_visitor_t>::Of(self)->owner)
        ->Add("cookie:" + Utf8(&cookie->name) + "=" + Utf8(&cookie->value) + ":" + std::to_string(count) +
              "/" + std::to_string(total));
    // A non-zero answer asks for the next cookie; 0 would end the visit early.
    return 1;
  };
  c->api.base.release = [](cef_base_ref_counted_t* b) -> int {
    auto* me = Counted<cef_cookie_visitor_t>::Of(b);
    int left = me->refs.fetch_sub(1) - 1;
    if (left == 0) {
      // Written before the delete, because the pointer to the log is read from the visitor itself.
      static_cast<CookieLog*>(me->owner)->Add("done");
      delete me;
    }
    return left;
  };
  return &c->api;
}

TEST_F(FakeEngine, CookiesAreSetVisitedByAddressAndDeleted) {
  CookieLog log;
  cef_cookie_manager_t* cookies = cef_cookie_manager_get_global_manager(nullptr);
  ASSERT_NE(cookies, nullptr);
  U16 url("https://web.test/app"), other("https://other.test/"), name("session"), value("abc");
  cef_string_t url_v = url.View(), other_v = other.View(), name_v = name.View();
  cef_cookie_t cookie{};
  cookie.name = name.View();
  cookie.value = value.View();
  ASSERT_EQ(cookies->set_cookie(cookies, &url_v, &cookie, SetCallback(&log)), 1);
  ASSERT_TRUE(log.WaitForCount(1));
  ASSERT_EQ(cookies->visit_url_cookies(cookies, &url_v, 1, Visitor(&log)), 1);
  // Counts run on from step to step: 1 after the cookie is set, 3 after a visit that finds it (the
  // cookie and "done"), 4 after the visit to the other address, 5 after the deletion and 6 after
  // the last, empty visit.
  ASSERT_TRUE(log.WaitForCount(3));
  ASSERT_EQ(cookies->visit_url_cookies(cookies, &other_v, 1, Visitor(&log)), 1);
  ASSERT_TRUE(log.WaitForCount(4));
  ASSERT_EQ(cookies->delete_cookies(cookies, &url_v, &name_v, DeleteCallback(&log)), 1);
  ASSERT_TRUE(log.WaitForCount(5));
  ASSERT_EQ(cookies->visit_all_cookies(cookies, Visitor(&log)), 1);
  ASSERT_TRUE(log.WaitForCount(6));
  // In "0/1" the first number is the cookie's index, counted from 0, and the second is how many
  // the visit found. The last "done" with no cookie before it confirms that "deleted:1" was true.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"set:1", "cookie:session=abc:0/1", "done", "done",
                                                 "deleted:1", "done"}));
  Release(cookies);
}

// Callbacks of the request context, the cookie manager and the browser host are each called once with
// what really happened, or released uncalled when nothing was done.
template <class S>
S* Logging(CookieLog* log, void (*fill)(S*)) {
  auto* c = Counted<S>::Make(log);
  // The caller's function sets the one slot under test on an object whose owner is already the
  // log, so the same helper serves every kind of callback structure used below.
  fill(&c->api);
  return &c->api;
}
// Takes any of the callbacks built by Logging, which is why the parameter is untyped: the
// completion, the host lookup and the image callback all find their log through it. An object
// whose owner is something else must not be passed.
CookieLog* LogOf(void* self) {
  return static_cast<CookieLog*>(Counted<cef_completion_callback_t>::Of(self)->owner);
}

TEST_F(FakeEngine, CallbacksAreCalledOnceWithTheTrueOutcome) {
  CookieLog log;
  cef_cookie_manager_t* cookies = cef_cookie_manager_get_global_manager(nullptr);
  ASSERT_NE(cookies, nullptr);
  U16 plain("http://web.test/"), secure_url("https://web.test/"), name("s"), value("1"),
      elsewhere("other.test");
  cef_string_t plain_v = plain.View(), secure_v = secure_url.View();
  struct Case {
    const cef_string_t* url;
    bool secure;
    bool other_domain;
    const char* expected;
  } cases[] = {{&secure_v, true, false, "set:1"},
               {&plain_v, true, false, "set:0"},  // a secure cookie from a plain address
               {&plain_v, false, true, "set:0"},  // a domain the address is not in
               {&plain_v, false, false, "set:1"}};
  for (const Case& c : cases) {
    cef_cookie_t cookie{};
    cookie.name = name.View();
    cookie.value = value.View();
    cookie.secure = c.secure;
    if (c.other_domain) cookie.domain = elsewhere.View();
    // Read while no callback is outstanding, so the next line to come belongs to this case and
    // back() below is its outcome.
    const size_t before = log.lines.size();
    ASSERT_EQ(cookies->set_cookie(cookies, c.url, &cookie, SetCallback(&log)), 1);
    ASSERT_TRUE(log.WaitForCount(before + 1));
    EXPECT_EQ(log.lines.back(), c.expected);
  }

  // The fake's store is in memory: a flush has nothing to write and completes.
  auto completion = [](cef_completion_callback_t* c) {
    c->on_complete = [](cef_completion_callback_t* self) { LogOf(self)->Add("complete"); };
  };
  ASSERT_EQ(cookies->flush_store(cookies, Logging<cef_completion_callback_t>(&log, completion)), 1);
  ASSERT_TRUE(log.WaitForCount(5));
  EXPECT_EQ(log.lines.back(), "complete");
  Release(cookies);

  // What no back end can do is never reported done.
  cef_request_context_t* context = cef_request_context_get_global_context();
  // There is nothing to wait for after these three calls: their callbacks must be released without
  // being called. A completion reported wrongly would shift the entries read by index below or
  // raise the final count above 8.
  context->clear_certificate_exceptions(context, Logging<cef_completion_callback_t>(&log, completion));
  context->clear_http_auth_credentials(context, Logging<cef_completion_callback_t>(&log, completion));
  context->close_all_connections(context, Logging<cef_completion_callback_t>(&log, completion));

  // Host lookups answer with the resolver's addresses, or the error.
  auto resolved = [](cef_resolve_callback_t* c) {
    c->on_resolve_completed = [](cef_resolve_callback_t* self, cef_errorcode_t result,
                                 cef_string_list_t ips) {
      std::string line = "resolved:" + std::to_string(result);
      for (size_t i = 0; i < cef_string_list_size(ips); ++i) {
        cef_string_t ip{};
        cef_string_list_value(ips, i, &ip);
        line += ":" + Utf8(&ip);
        // cef_string_list_value puts a copy into `ip`, which has to be freed on each pass. The
        // list itself belongs to the caller and is left alone.
        cef_string_utf16_clear(&ip);
      }
      LogOf(self)->Add(line);
    };
  };
  // Only the host part matters for a lookup, not the scheme or the port. The first is a literal
  // address and the second lies under .invalid, a top-level domain reserved so that it does not
  // exist, so neither result depends on a real site.
  U16 loopback("http://127.0.0.1:8080/"), unknown("http://no-such-host.invalid/");
  cef_string_t loopback_v = loopback.View(), unknown_v = unknown.View();
  context->resolve_host(context, &loopback_v, Logging<cef_resolve_callback_t>(&log, resolved));
  // The second lookup starts only after the first has answered; two at once could finish in either
  // order, and the entries are checked by position.
  ASSERT_TRUE(log.WaitForCount(6));
  context->resolve_host(context, &unknown_v, Logging<cef_resolve_callback_t>(&log, resolved));
  ASSERT_TRUE(log.WaitForCount(7));
  EXPECT_EQ(log.lines[5], "resolved:0:127.0.0.1");
  EXPECT_EQ(log.lines[6], "resolved:" + std::to_string(ERR_NAME_NOT_RESOLVED));
  Release(context);

  // This library has no image objects: an image download reports that no image came.
  TestClient client;
  Create(client, kStartUrl);
  cef_browser_t* browser = client.TakeBrowser();
  cef_browser_host_t* host = browser->get_host(browser);
  auto image = [](cef_download_image_callback_t* c) {
    c->on_download_image_finished = [](cef_download_image_callback_t* self, const cef_string_t* url,
                                       int status, cef_image_t* image) {
      LogOf(self)->Add("image:" + Utf8(url) + ":" + std::to_string(status) + ":" +
                       (image ? "image" : "none"));
    };
  };
  U16 logo("https://web.test/logo.png");
  cef_string_t logo_v = logo.View();
  host->download_image(host, &logo_v, 0, 0, 0, Logging<cef_download_image_callback_t>(&log, image));
  ASSERT_TRUE(log.WaitForCount(8));
  EXPECT_EQ(log.lines[7], "image:https://web.test/logo.png:0:none");
  Release(host);
  ASSERT_TRUE(CloseAndRelease(client, browser));
  // Last chance for a late callback to show up before the count is taken: four cookies, one flush,
  // two lookups and one image make 8.
  ASSERT_TRUE(tmx_fake_flush());
  EXPECT_EQ(log.lines.size(), 8u) << "no completion reported for work not done";
}

// The program's handlers and callbacks may leave functions out (a null slot): the engine never calls
// through one, goes on as without it, and lets go of every reference it would have handed over (the
// fixture checks the counts).
TEST_F(FakeEngine, AHandlersEmptySlotsAreNeverCalled) {
  cef_request_context_t* context = cef_request_context_get_global_context();
  ASSERT_NE(context, nullptr);
  // An extension loaded, refused as already loaded, and unloaded: each told to a handler with no functions.
  U16 root("/tmp/tmx-extension-without-handler-functions");
  const cef_string_t root_v = root.View();
  // Made with no function set beyond the reference counting. Each call below gets its own
  // reference through Share, and the one from Make is released at the end of the block.
  auto* extensions = Counted<cef_extension_handler_t>::Make(nullptr);
  context->load_extension(context, &root_v, cef_dictionary_value_create(), extensions->Share());
  // The same folder a second time is refused, and the refusal too goes to a handler without a
  // function for it. The list read next therefore holds one extension, not two.
  context->load_extension(context, &root_v, cef_dictionary_value_create(), extensions->Share());
  cef_string_list_t ids = cef_string_list_alloc();
  ASSERT_EQ(context->get_extensions(context, ids), 1);
  ASSERT_EQ(cef_string_list_size(ids), 1u);
  cef_string_t id{};
  cef_string_list_value(ids, 0, &id);
  cef_extension_t* extension = context->get_extension(context, &id);
  ASSERT_NE(extension, nullptr);
  extension->unload(extension);
  // The test still holds its reference to the extension, but the context must no longer know its
  // id: unloading does not wait for the last reference.
  EXPECT_EQ(context->has_extension(context, &id), 0);
  Release(extension);
  cef_string_utf16_clear(&id);
  cef_string_list_free(ids);
  Release(&extensions->api);

  // The media router's completion callback and an observer of its routes and sinks, all empty.
  auto* completion = Counted<cef_completion_callback_t>::Make(nullptr);
  cef_media_router_t* router = context->get_media_router(context, completion->Share());
  ASSERT_NE(router, nullptr);
  auto* observer = Counted<cef_media_observer_t>::Make(nullptr);
  cef_registration_t* registration = router->add_observer(router, observer->Share());
  router->notify_current_sinks(router);
  router->notify_current_routes(router);
  U16 urn("dial:tmx");
  const cef_string_t urn_v = urn.View();
  cef_media_source_t* source = router->get_source(router, &urn_v);
  auto* created = Counted<cef_media_route_create_callback_t>::Make(nullptr);
  // The call takes over `source`, which is why that pointer has no Release below, unlike the
  // router, the registration and the objects made by the test.
  router->create_route(router, source, nullptr, created->Share());  // no sink: the failure goes nowhere
  Release(registration);
  Release(router);
  Release(&observer->api);
  Release(&created->api);
  Release(&completion->api);
  Release(context);

  // A program function whose handler has no execute: a call gives undefined.
  cef_v8context_t* script = tmx_fake_v8_context_create();
  ASSERT_NE(script, nullptr);
  // Functions can be created and called only while a context is entered; the exit below is paired
  // with this call and comes before the context is released.
  ASSERT_EQ(script->enter(script), 1);
  U16 name("empty");
  const cef_string_t name_v = name.View();
  auto* handler = Counted<cef_v8handler_t>::Make(nullptr);
  cef_v8value_t* function = cef_v8value_create_function(&name_v, handler->Share());
  ASSERT_NE(function, nullptr);
  cef_v8value_t* result = function->execute_function(function, nullptr, 0, nullptr);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->is_undefined(result), 1);
  Release(result);
  Release(function);
  Release(&handler->api);
  script->exit(script);
  Release(script);
}

// Drag data the program makes carries a link, a fragment and files; a copy is its own, and every string
// and structure handed out is given back (the fixture checks the counts).
TEST_F(FakeEngine, DragDataKeepsWhatItCarriesAndCopiesIt) {
  cef_drag_data_t* drag = cef_drag_data_create();
  ASSERT_NE(drag, nullptr);
  // Each question answers 0 or 1, so the sum checks three at once: 0 means that a new object is
  // none of them, and 3 further down means that it is a link, a fragment and a file together.
  EXPECT_EQ(drag->is_link(drag) + drag->is_fragment(drag) + drag->is_file(drag), 0);
  U16 url("https://web.test/"), text("words"), html("<b>words</b>"), path("/tmp/a.txt"), shown("a.txt");
  cef_string_t url_v = url.View(), text_v = text.View(), html_v = html.View(), path_v = path.View(),
               shown_v = shown.View();
  drag->set_link_url(drag, &url_v);
  drag->set_fragment_text(drag, &text_v);
  drag->set_fragment_html(drag, &html_v);
  drag->add_file(drag, &path_v, &shown_v);
  EXPECT_EQ(drag->is_link(drag) + drag->is_fragment(drag) + drag->is_file(drag), 3);
  cef_drag_data_t* copy = drag->clone(drag);
  // Changes the original after the copy was made: if the two shared one file list, the copy would
  // lose its file here as well.
  drag->clear_filenames(drag);
  EXPECT_EQ(drag->is_file(drag), 0);
  EXPECT_EQ(copy->is_file(copy), 1) << "the copy is its own";
  EXPECT_EQ(TakeUserFree(copy->get_link_url(copy)), "https://web.test/");
  EXPECT_EQ(TakeUserFree(copy->get_fragment_html(copy)), "<b>words</b>");
  EXPECT_EQ(TakeUserFree(copy->get_file_name(copy)), "a.txt");
  cef_string_list_t names = cef_string_list_alloc();
  EXPECT_EQ(copy->get_file_names(copy, names), 1);
  EXPECT_EQ(cef_string_list_size(names), 1u);
  cef_string_list_free(names);
  EXPECT_EQ(copy->get_image(copy), nullptr);
  EXPECT_EQ(copy->has_image(copy), 0);
  Release(copy);
  Release(drag);
}

TEST_F(FakeEngine, GlobalContextKeepsPreferences) {
  cef_request_context_t* context = cef_request_context_get_global_context();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->is_global(context), 1);
  U16 name("intl.accept_languages"), langs("pt-BR,pt");
  cef_string_t name_v = name.View(), langs_v = langs.View();
  EXPECT_EQ(context->has_preference(context, &name_v), 0);
  cef_value_t* value = cef_value_create();
  value->set_string(value, &langs_v);
  cef_string_t error{};
  ASSERT_EQ(context->set_preference(context, &name_v, value, &error), 1);  // takes over `value`
  EXPECT_EQ(context->has_preference(context, &name_v), 1);
  cef_value_t* read = context->get_preference(context, &name_v);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(TakeUserFree(read->get_string(read)), "pt-BR,pt");
  Release(read);
  cef_request_context_t* again = cef_request_context_get_global_context();
  EXPECT_EQ(context->is_same(context, again), 1);  // takes over `again`
  Release(context);
}

// The fake back end, like the product's, runs the program's render-process handler in the program's
// own process: a frame's message to the renderer reaches it on the UI thread, read-only, and its
// answer reaches the client; a message sent after the browser closed is dropped. URL requests are
// not carried here.
TEST_F(FakeEngine, ProcessMessagesGoToTheRenderHandlerAndBack) {
  // The render-process handler comes with the application object, which is passed only at
  // initialisation, so the engine started by SetUp is replaced by one that has it.
  cef_shutdown();
  static char program[] = "engine-test";
  static char* argv[] = {program, nullptr};
  cef_main_args_t args{1, argv};
  cef_settings_t settings = TestSettings();
  ASSERT_EQ(cef_initialize(&args, &settings, RenderApp::Make(), nullptr), 1);
  TestClient client;
  Create(client, kStartUrl);
  cef_browser_t* browser = client.TakeBrowser();
  cef_frame_t* frame = browser->get_main_frame(browser);
  // A letter outside ASCII shows that the text survives the conversion to UTF-16 and back, on the
  // way to the handler and in its answer.
  U16 name("ping"), text("olá");
  cef_string_t name_v = name.View(), text_v = text.View();
  cef_process_message_t* message = cef_process_message_create(&name_v);
  cef_list_value_t* args_list = message->get_argument_list(message);
  args_list->set_string(args_list, 0, &text_v);
  args_list->set_int(args_list, 1, 7);
  // The list belongs to the message, and this gives back only the test's reference to it. The
  // message itself is not released here, as sending hands it over.
  Release(args_list);
  frame->send_process_message(frame, PID_RENDERER, message);
  // The client's line names the sending process, here the renderer: what is awaited is the answer,
  // not the message sent above, so by then the handler has run and its own record can be read.
  ASSERT_TRUE(client.WaitFor("message:" + std::to_string(PID_RENDERER) + ":ping"));
  EXPECT_EQ(Render().Lines(), (std::vector<std::string>{"render:" + std::to_string(PID_BROWSER) + ":ping:1:later:ui"}));
  cef_process_message_t* answer = client.TakeMessage();
  cef_list_value_t* got = answer->get_argument_list(answer);
  EXPECT_EQ(TakeUserFree(got->get_string(got, 0)), "olá");
  EXPECT_EQ(got->get_int(got, 1), 7);
  Release(got);
  Release(answer);

  // URL requests are the product's: here none starts, and what was handed in goes back.
  auto* url_client = Counted<cef_urlrequest_client_t>::Make(nullptr);
  url_client->refs.fetch_add(2);  // one for each call below
  EXPECT_EQ(cef_urlrequest_create(cef_request_create(), &url_client->api, nullptr), nullptr);
  EXPECT_EQ(frame->create_urlrequest(frame, cef_request_create(), &url_client->api), nullptr);
  // One reference from Make and two added make 3; each refused call has to give back the one it
  // was handed, which leaves 1 for the test's own Release.
  EXPECT_EQ(url_client->refs.load(), 1);
  Release(&url_client->api);

  ASSERT_TRUE(CloseAndRelease(client, browser));
  // The frame's structure can still be called after the close because the test holds a reference.
  // The message is dropped, but it is taken over as before and so must be released by the engine.
  frame->send_process_message(frame, PID_RENDERER, cef_process_message_create(&name_v));
  tmx_fake_flush();
  EXPECT_EQ(Render().Lines().size(), 1u) << "no delivery to a closed browser";
  Release(frame);
}

TEST_F(FakeEngine, ShutdownWithAnOpenBrowserLetsGoOfTheClient) {
  TestClient client;
  Create(client, kStartUrl);
  ASSERT_TRUE(client.WaitFor("load_end:200"));
  // Gives up the test's reference first, so that what remains on the browser is held by the engine
  // and the shutdown alone has to let it go.
  Release(client.TakeBrowser());
  cef_shutdown();  // with the browser still open: no callback, but every reference given back
  EXPECT_FALSE(client.Has("before_close"));
}

}  // namespace
}  // namespace tmx::test

namespace tmx::test {
namespace {

// Page dialogs never stop the page: with no handler, or a handler that leaves them to the engine, the
// engine answers at once without a window (alert accepted, confirm and prompt declined).
TEST_F(FakeEngine, PageDialogsGoToTheHandlerOrAreAnsweredWithoutAWindow) {
  TestClient client;
  Create(client, "about:blank");
  const int id = client.browser_id();
  // Starts with a text that no case expects: where no answer is typed the result must be an empty
  // string, so a call that leaves the buffer alone is caught by the comparison.
  char input[32] = "untouched";
  struct Case {
    TestClient::DialogMode mode;
    cef_jsdialog_type_t type;
    int answer;
    const char* input;
  };
  const Case cases[] = {
      {TestClient::kNoDialogHandler, JSDIALOGTYPE_ALERT, 1, ""},
      {TestClient::kNoDialogHandler, JSDIALOGTYPE_CONFIRM, 0, ""},
      {TestClient::kNoDialogHandler, JSDIALOGTYPE_PROMPT, 0, ""},
      {TestClient::kLeaveDialogsToEngine, JSDIALOGTYPE_CONFIRM, 0, ""},
      {TestClient::kAnswerDialogs, JSDIALOGTYPE_CONFIRM, 1, "typed"},
      {TestClient::kAnswerDialogs, JSDIALOGTYPE_PROMPT, 1, "typed"},
  };
  for (const Case& c : cases) {
    client.SetDialogMode(c.mode);
    EXPECT_EQ(tmx_fake_js_dialog(id, c.type, "Question?", "default", input, sizeof input), c.answer)
        << c.mode << "/" << c.type;
    EXPECT_STREQ(input, c.input) << c.mode << "/" << c.type;
  }
  ASSERT_TRUE(tmx_fake_flush());
  // Of the six cases three run with a handler in place, one that leaves the dialog to the engine
  // and two that answer it; the first three have none and record nothing.
  EXPECT_EQ(client.LinesStartingWith("dialog:").size(), 3u) << "only a handler sees dialogs";

  // A script that asks goes on writing its console lines.
  client.SetDialogMode(TestClient::kNoDialogHandler);
  cef_browser_t* browser = client.TakeBrowser();
  cef_frame_t* frame = browser->get_main_frame(browser);
  // The line "after" can be written only once alert, confirm and prompt have all returned, so
  // waiting for it shows that none of them held the script.
  U16 code("console.log('before'); alert('hello'); confirm('sure?'); prompt('name'); console.log('after');");
  U16 script_url("https://web.test/dialogs.js");
  cef_string_t code_v = code.View(), url_v = script_url.View();
  frame->execute_java_script(frame, &code_v, &url_v, 1);
  ASSERT_TRUE(client.WaitFor("console:" + std::to_string(LOGSEVERITY_INFO) + ":after"));
  Release(frame);
  ASSERT_TRUE(CloseAndRelease(client, browser));
}

TEST_F(FakeEngine, RequestHandlerSeesAndChangesEachResource) {
  TestClient client;
  // Set before the browser is created, so that the handler is in place for the page's own first
  // request and not only for the later ones.
  client.SetRequestMode(TestClient::kWatchRequests);
  Create(client, kStartUrl);
  ASSERT_TRUE(client.WaitFor("load_end:200"));
  EXPECT_EQ(client.LinesStartingWith("browse:"),
            std::vector<std::string>{std::string("browse:") + kStartUrl});
  EXPECT_EQ(client.LinesStartingWith("resource:"),
            std::vector<std::string>{std::string("resource:") + kStartUrl + "|"});

  const int id = client.browser_id();
  const char* headers[] = {"Accept: image/png", "User-Agent: Original"};
  char sent[512];
  EXPECT_EQ(
      tmx_fake_resource_request(id, "https://web.test/logo.png", RT_IMAGE, headers, 2, sent, sizeof sent), 1);
  EXPECT_TRUE(client.Has("resource:https://web.test/logo.png|Accept=image/png;User-Agent=Original;"));
  // `sent` receives the request as it would go out once the handler is done with it: the address
  // on the first line, then one header to a line. A handler that only watches leaves all of it as
  // it was passed in.
  EXPECT_STREQ(sent, "https://web.test/logo.png\nAccept: image/png\nUser-Agent: Original\n");

  client.SetRequestMode(TestClient::kRewriteRequests);
  EXPECT_EQ(
      tmx_fake_resource_request(id, "https://web.test/app.js", RT_SCRIPT, headers, 2, sent, sizeof sent), 1);
  // Compared with the headers passed in, Accept is kept, User-Agent is replaced rather than
  // doubled, X-Tmx is new, and the referrer set by the handler appears as a header line ahead of
  // the others.
  EXPECT_STREQ(sent,
               "https://web.test/app.js\nReferer: https://referrer.test/\nAccept: image/png\n"
               "User-Agent: TmxTest/1\nX-Tmx: 1\n");

  client.SetRequestMode(TestClient::kCancelResources);
  EXPECT_EQ(tmx_fake_resource_request(id, "https://web.test/ad.js", RT_SCRIPT, nullptr, 0, sent, sizeof sent),
            0);
  // A cancelled main frame does not load.
  cef_browser_t* browser = client.TakeBrowser();
  cef_frame_t* frame = browser->get_main_frame(browser);
  U16 next("https://web.test/next");
  cef_string_t next_v = next.View();
  // Here the cancelled request is the page itself, so the handler's refusal shows as a failed load
  // with ERR_ABORTED, where a cancelled script only made the call above return 0.
  frame->load_url(frame, &next_v);
  ASSERT_TRUE(client.WaitFor("load_error:" + std::to_string(ERR_ABORTED) + ":https://web.test/next"));
  Release(frame);
  ASSERT_TRUE(CloseAndRelease(client, browser));
}

// The program may answer a resource later, from its own task on the UI thread: the engine's UI
// thread is not held waiting for it, so the answer arrives and is the one that counts.
TEST_F(FakeEngine, AResourceAnsweredLaterFromTheUiThreadGetsThatAnswer) {
  TestClient client;
  client.SetRequestMode(TestClient::kCancelResourcesLater);
  Create(client, kStartUrl);
  ASSERT_TRUE(client.WaitFor("load_error:" + std::to_string(ERR_ABORTED) + ":" + kStartUrl));
  EXPECT_FALSE(client.Has("load_end:200")) << "a cancelled page must not load";

  // The mode is switched before the reload asks for the page again; the same browser and address
  // that were refused a moment ago now load, so the earlier answer must not stick.
  client.SetRequestMode(TestClient::kContinueResourcesLater);
  cef_browser_t* browser = client.TakeBrowser();
  browser->reload(browser);
  ASSERT_TRUE(client.WaitFor("load_end:200"));
  const int id = client.browser_id();
  char sent[256];
  client.SetRequestMode(TestClient::kCancelResourcesLater);
  // This call returns the final answer although the handler gives it in a later task: the test's
  // thread waits here while the UI thread stays free to run that task.
  EXPECT_EQ(tmx_fake_resource_request(id, "https://web.test/ad.js", RT_SCRIPT, nullptr, 0, sent, sizeof sent),
            0);
  client.SetRequestMode(TestClient::kContinueResourcesLater);
  EXPECT_EQ(
      tmx_fake_resource_request(id, "https://web.test/app.js", RT_SCRIPT, nullptr, 0, sent, sizeof sent), 1);
  ASSERT_TRUE(CloseAndRelease(client, browser));
}

// With no handler nobody is there to decide, so each question must get an answer that grants
// nothing: no file chosen, permissions not given, the certificate error not accepted.
TEST_F(FakeEngine, HandlerFamiliesWithoutAHandlerGetTheUnattendedAnswer) {
  TestClient client;
  Create(client, "about:blank");
  const int id = client.browser_id();
  char paths[64];
  EXPECT_EQ(tmx_fake_file_dialog(id, FILE_DIALOG_OPEN, "Open", paths, sizeof paths), -3);
  EXPECT_EQ(tmx_fake_permission(id, "https://web.test", CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE, 1), 0);
  EXPECT_EQ(tmx_fake_permission(id, "https://web.test", CEF_PERMISSION_TYPE_NOTIFICATIONS, 0), 0);
  EXPECT_EQ(tmx_fake_certificate_error(id, ERR_CERT_DATE_INVALID, "https://web.test"), 0);
  EXPECT_EQ(tmx_fake_key_event(id, 'A', EVENTFLAG_CONTROL_DOWN), 0);
  EXPECT_EQ(tmx_fake_key_event(id, 'K', EVENTFLAG_NONE), 1) << "the keyboard handler consumed it";
  // -1 is kept for an id that no browser has, apart from the 1 and 0 that stand for accepted and
  // declined; the null buffer of length 0 says that no typed text is wanted.
  EXPECT_EQ(tmx_fake_js_dialog(id + 100, JSDIALOGTYPE_ALERT, "x", "", nullptr, 0), -1) << "no such browser";
  // A crashed renderer reaches the request handler.
  EXPECT_EQ(tmx_fake_terminate_renderer(id, TS_PROCESS_CRASHED), 1);
  EXPECT_FALSE(client.Has("renderer_terminated:" + std::to_string(TS_PROCESS_CRASHED)))
      << "no request handler";
  client.SetRequestMode(TestClient::kWatchRequests);
  EXPECT_EQ(tmx_fake_terminate_renderer(id, TS_PROCESS_CRASHED), 1);
  // Checked without a flush, so the handler has to be called before tmx_fake_terminate_renderer
  // returns. The 1 it returns does not prove that: the same value came back above with no handler
  // to tell.
  EXPECT_TRUE(client.Has("renderer_terminated:" + std::to_string(TS_PROCESS_CRASHED)));
  ASSERT_TRUE(CloseAndRelease(client, client.TakeBrowser()));
}

}  // namespace
}  // namespace tmx::test
