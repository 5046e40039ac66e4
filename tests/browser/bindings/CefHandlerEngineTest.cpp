// A browser of the engine library's fake back end created with the browser
// component's client: the engine reaches the component's entries through the
// handlers the client hands out (creation, console lines, titles, context
// menus, downloads, closing) in the engine's order, a report running on the
// engine's thread holds off the component's end, and every reference the
// engine and the program took is given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefClientHandler.h"
#include "browser/bindings/CefDisplayHandler.h"
#include "browser/bindings/CefDownloadRef.h"
#include "browser/bindings/CefMenuModelRef.h"
#include "browser/bindings/CefRequestHandler.h"
#include "browser/bindings/CefRequestRef.h"
#include "browser/bindings/CefSslRef.h"
#include "browser/bindings/CefTask.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/classes/Classes.h"
#include "tests/browser/bindings/FakeEngine.h"
#include "tests/browser/bindings/RecordingChromiumEvents.h"
#include "tests/browser/bindings/TestEngineObject.h"

namespace tmx {
namespace {

const ::testing::Environment* const kFakeEngine =
    ::testing::AddGlobalTestEnvironment(new test::FakeEngineEnvironment);

constexpr const char* kPage = "tmx://fixture/handlers.html";

using test::ClosureTask;
using test::FakeFunction;
using test::FlushUi;
using test::RunOnUi;

// The console window's component: its events, a close that may be delayed,
// an emptied context menu, downloads saved where it says.
class ConsoleWindowEvents : public test::RecordingChromiumEvents {
 public:
  ConsoleWindowEvents() {
    Assigned = {
        "OnBeforeContextMenu", "OnTitleChange",  "OnConsoleMessage", "OnBeforeDownload", "OnDownloadUpdated",
        "OnBeforePopup",       "OnAfterCreated", "OnBeforeClose",    "OnClose",          "OnOpenUrlFromTab"};
  }
  bool doOnConsoleMessage(const Ref<ICefBrowser>& browser, std::uint32_t level, const std::string& message,
                          const std::string& source, int line) override {
    Lines.push_back(message);
    return RecordingChromiumEvents::doOnConsoleMessage(browser, level, message, source, line);
  }
  void doOnTitleChange(const Ref<ICefBrowser>& browser, const std::string& title) override {
    Titles.push_back(title);
    RecordingChromiumEvents::doOnTitleChange(browser, title);
  }
  void doOnBeforeContextMenu(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                             const Ref<ICefContextMenuParams>& params,
                             const Ref<ICefMenuModel>& model) override {
    MenuItems = static_cast<int>(model->GetCount());
    if (ClearMenu) model->Clear();
    RecordingChromiumEvents::doOnBeforeContextMenu(browser, frame, params, model);
  }
  void doOnBeforeDownload(const Ref<ICefBrowser>& browser, const Ref<ICefDownloadItem>& downloadItem,
                          const std::string& suggestedName,
                          const Ref<ICefBeforeDownloadCallback>& callback) override {
    DownloadUrl = downloadItem->GetUrl();
    callback->Cont("/tmp/" + suggestedName, false);
    RecordingChromiumEvents::doOnBeforeDownload(browser, downloadItem, suggestedName, callback);
  }
  void doOnDownloadUpdated(const Ref<ICefBrowser>& browser, const Ref<ICefDownloadItem>& downloadItem,
                           const Ref<ICefDownloadItemCallback>& callback) override {
    Completed = downloadItem->IsComplete();
    RecordingChromiumEvents::doOnDownloadUpdated(browser, downloadItem, callback);
  }

  std::vector<std::string> Lines, Titles;
  int MenuItems = -1;
  bool ClearMenu = true;
  std::string DownloadUrl;
  bool Completed = false;
};

class CefHandlerEngineTest : public test::FakeEngineTest {
 protected:
  void SetUp() override {
    FakeEngineTest::SetUp();
    cef_settings_t settings{};
    settings.size = sizeof settings;
    settings.multi_threaded_message_loop = 1;
    cef_main_args_t args{};
    ASSERT_EQ(cef_initialize(&args, &settings, nullptr, nullptr), 1);
    const char* lines[] = {"0|handlers.html|1|ready"};
    FakeFunction<void (*)(const char*, const char*, const char* const*, size_t)>("tmx_fake_add_page")(
        kPage, "Fixture", lines, 1);
  }
  void TearDown() override {
    cef_shutdown();
    FakeEngineTest::TearDown();
  }

  // Creates a browser with the component's client; the client is then held
  // by the engine and by the test.
  Ref<ICefBrowser> CreateBrowser(const Ref<ICefClient>& aClient) {
    Ref<ICefBrowser> browser;
    RunOnUi([&] {
      const std::u16string name = u"console";
      TCefWindowInfo info{};
      WindowInfoAsWindowless(info, 0, name);
      const CefStringView url(kPage);
      browser = TCefBrowserRef::UnWrap(cef_browser_host_create_browser_sync(
          &info, static_cast<cef_client_t*>(CefGetData(aClient)), url, nullptr, nullptr, nullptr));
    });
    FlushUi();
    return browser;
  }

  // The entries of the life span, in the order they came.
  static std::vector<std::string> LifeSpan(const std::vector<std::string>& aLog) {
    std::vector<std::string> out;
    std::copy_if(aLog.begin(), aLog.end(), std::back_inserter(out), [](const std::string& e) {
      return e == "doOnAfterCreated" || e == "doOnClose" || e == "doOnBeforeClose";
    });
    return out;
  }
};

TEST_F(CefHandlerEngineTest, ConsoleLinesTitlesMenusAndDownloadsReachTheComponent) {
  ConsoleWindowEvents events;
  Ref<ICefClient> client = MakeRef<TCustomClientHandler>(&events, false);
  Ref<ICefBrowser> browser = CreateBrowser(client);
  ASSERT_TRUE(browser);
  const int id = browser->GetIdentifier();

  auto emitConsole = FakeFunction<int (*)(int, int, const char*, const char*, int)>("tmx_fake_emit_console");
  auto emitTitle = FakeFunction<int (*)(int, const char*)>("tmx_fake_emit_title");
  ASSERT_EQ(emitConsole(id, LOGSEVERITY_INFO, "{\"name\":\"getUnreadMessages\"}", "page.js", 3), 1);
  ASSERT_EQ(emitTitle(id, "WhatsApp"), 1);
  FlushUi();
  EXPECT_NE(std::find(events.Lines.begin(), events.Lines.end(), "{\"name\":\"getUnreadMessages\"}"),
            events.Lines.end());
  EXPECT_NE(std::find(events.Titles.begin(), events.Titles.end(), "WhatsApp"), events.Titles.end());

  auto contextMenu = FakeFunction<int (*)(int, int)>("tmx_fake_context_menu");
  EXPECT_EQ(contextMenu(id, MENU_ID_BACK), -1) << "the emptied menu offers nothing";
  EXPECT_EQ(events.MenuItems, 4);
  events.ClearMenu = false;
  EXPECT_EQ(contextMenu(id, MENU_ID_BACK), MENU_ID_BACK);

  auto download = FakeFunction<int (*)(int, const char*, const char*)>("tmx_fake_download");
  EXPECT_EQ(download(id, "tmx://fixture/file.bin", "file.bin"), 1);
  EXPECT_EQ(events.DownloadUrl, "tmx://fixture/file.bin");
  EXPECT_TRUE(events.Completed);
  EXPECT_EQ(events.Count("doOnCanDownload"), 1) << "asked, and allowed by the entry's preset";

  browser->GetHost()->CloseBrowser(true);
  FlushUi();
  client->RemoveReferences();
  client.reset();
  RunOnUi([&] { browser.reset(); });
}

// A title reaches the component on the engine's UI thread and stays in it
// while the test thread cuts the client off and ends the component; the
// report then reads the component again. The end must wait for it.
TEST_F(CefHandlerEngineTest, TheComponentEndsOnlyAfterTheReportRunningOnTheEngineThread) {
  auto* events = new test::RecordingChromiumEvents;
  events->Assigned = {"OnTitleChange"};
  std::atomic<bool> armed{false};
  std::promise<void> entered, ending;
  std::shared_future<void> endingSeen = ending.get_future().share();
  std::atomic<bool> reportEnded{false};
  events->Hook = [&, events](const std::string& aEntry) {
    if (aEntry != "doOnTitleChange" || !armed.exchange(false)) return;
    entered.set_value();
    endingSeen.wait();
    // Long enough for an end that does not wait to have freed the component.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(events->Log().empty());
    reportEnded = true;
  };
  Ref<ICefClient> client = MakeRef<TCustomClientHandler>(events, false);
  Ref<ICefBrowser> browser = CreateBrowser(client);
  ASSERT_TRUE(browser);
  const int id = browser->GetIdentifier();
  auto emitTitle = FakeFunction<int (*)(int, const char*)>("tmx_fake_emit_title");

  armed = true;
  ASSERT_EQ(emitTitle(id, "WhatsApp"), 1);
  entered.get_future().wait();
  client->RemoveReferences();
  ending.set_value();
  delete events;
  EXPECT_TRUE(reportEnded) << "the component ended under a running report";

  // After the cut and the end, titles reach nothing.
  ASSERT_EQ(emitTitle(id, "later"), 1);
  FlushUi();

  browser->GetHost()->CloseBrowser(true);
  FlushUi();
  client.reset();
  RunOnUi([&] { browser.reset(); });
}

TEST_F(CefHandlerEngineTest, ClosingRunsTheLifeSpanInOrder) {
  struct Case {
    const char* name;
    bool delayClose;
  };
  for (const Case c : {Case{"the component lets the browser close", false},
                       Case{"the component delays the close until its window goes", true}}) {
    SCOPED_TRACE(c.name);
    ConsoleWindowEvents events;
    events.Answers["doOnClose"] = c.delayClose;
    Ref<ICefClient> client = MakeRef<TCustomClientHandler>(&events, false);
    Ref<ICefBrowser> browser = CreateBrowser(client);
    ASSERT_TRUE(browser);
    const int id = browser->GetIdentifier();
    browser->GetHost()->CloseBrowser(false);
    FlushUi();
    if (c.delayClose) {
      EXPECT_EQ(LifeSpan(events.Log()), (std::vector<std::string>{"doOnAfterCreated", "doOnClose"}))
          << "nothing closes while the component delays";
      ASSERT_EQ(FakeFunction<int (*)(int)>("tmx_fake_destroy_window")(id), 1);
      FlushUi();
    }
    EXPECT_EQ(LifeSpan(events.Log()),
              (std::vector<std::string>{"doOnAfterCreated", "doOnClose", "doOnBeforeClose"}));
    client->RemoveReferences();
    client.reset();
    RunOnUi([&] { browser.reset(); });
  }
}

// A menu model of the engine, made and filled by the program: labels come
// back as copies whose engine strings are freed, submenus as wrappers.
TEST_F(CefHandlerEngineTest, AMenuModelMadeByTheProgram) {
  Ref<ICefMenuModel> menu = TCefMenuModelRef::New(nullptr);
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->AddItem(1, "Responder"));
  EXPECT_TRUE(menu->AddSeparator());
  Ref<ICefMenuModel> sub = menu->AddSubMenu(2, "Mais");
  ASSERT_TRUE(sub);
  EXPECT_TRUE(sub->AddCheckItem(3, "Fixar"));
  EXPECT_EQ(menu->GetCount(), 3u);
  EXPECT_EQ(menu->GetLabel(1), "Responder");
  EXPECT_EQ(menu->GetLabelAt(2), "Mais");
  EXPECT_TRUE(menu->GetSubMenu(2)->IsSubMenu());
  EXPECT_TRUE(menu->Clear());
  EXPECT_EQ(menu->GetCount(), 0u);
  // A request the program makes keeps what it is given.
  Ref<ICefRequest> request = TCefRequestRef::New();
  ASSERT_TRUE(request);
  request->SetUrl("https://tramontix.test/menu");
  request->SetMethod("PUT");
  EXPECT_EQ(request->GetUrl(), "https://tramontix.test/menu");
  EXPECT_EQ(request->GetMethod(), "PUT");
  request.reset();
  sub.reset();
  menu.reset();
}

// Lists the engine fills are appended to the caller's list, and the engine's
// list is freed.
TEST_F(CefHandlerEngineTest, EngineListsAreAppendedToTheCallersList) {
  test::TestEngineObject<cef_x509cert_principal_t> principal;
  principal.s.get_organization_names = [](cef_x509cert_principal_t*, cef_string_list_t names) {
    const CefStringView name("Tramontix");
    tmx::cef_string_list_append(names, name);
  };
  test::TestEngineObject<cef_drag_data_t> drag;
  drag.s.get_file_names = [](cef_drag_data_t*, cef_string_list_t names) {
    const CefStringView a("a.txt");
    const CefStringView b("b.txt");
    tmx::cef_string_list_append(names, a);
    tmx::cef_string_list_append(names, b);
    return 1;
  };
  TStringList list;
  list.Add("before");
  TCefX509CertPrincipalRef::UnWrap(principal.HandOver())->GetOrganizationNames(&list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Strings(1), "Tramontix");
  EXPECT_EQ(TCefDragDataRef::UnWrap(drag.HandOver())->GetFileNames(&list), 4)
      << "the count includes what the list held before";
  EXPECT_EQ(principal.refs + drag.refs, 2);
}

// In/out texts go back to the engine as fresh engine strings, whatever the
// component answers.
TEST_F(CefHandlerEngineTest, ChangedTextsGoBackAsEngineStrings) {
  struct Editing : test::RecordingChromiumEvents {
    bool doOnTooltip(const Ref<ICefBrowser>& browser, std::string& text) override {
      text += " (edited)";
      return RecordingChromiumEvents::doOnTooltip(browser, text);
    }
    void doOnResourceRedirect(const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const Ref<ICefRequest>&,
                              const Ref<ICefResponse>&, std::string& newUrl) override {
      newUrl = "tmx://fixture/elsewhere.html";
    }
  } events;
  const Ref<ICefDisplayHandler> display = MakeRef<TCustomDisplayHandler>(&events);
  auto* d = static_cast<cef_display_handler_t*>(CefGetData(display));
  cef_string_t tip = CefStringAlloc("Send");
  EXPECT_EQ(d->on_tooltip(d, nullptr, &tip), 0);
  EXPECT_EQ(CefString(&tip), "Send (edited)");
  CefStringFree(&tip);
  EXPECT_EQ(d->on_tooltip(d, nullptr, nullptr), 0) << "no record: nothing written, the answer still given";
  d->base.release(&d->base);

  const Ref<ICefResourceRequestHandler> resources = MakeRef<TCustomResourceRequestHandler>(&events);
  auto* r = static_cast<cef_resource_request_handler_t*>(CefGetData(resources));
  cef_string_t url = CefStringAlloc("tmx://fixture/old.html");
  r->on_resource_redirect(r, nullptr, nullptr, nullptr, nullptr, &url);
  EXPECT_EQ(CefString(&url), "tmx://fixture/elsewhere.html");
  CefStringFree(&url);

  // The program calling a handler through its wrapper: the address the
  // handler wrote is read and its engine string freed (LeakSanitizer holds it).
  r->base.add_ref(&r->base);
  const Ref<ICefResourceRequestHandler> wrapped = TCefResourceRequestHandlerRef::UnWrap(r);
  std::string address = "tmx://fixture/old.html";
  wrapped->OnResourceRedirect(nullptr, nullptr, nullptr, nullptr, address);
  EXPECT_EQ(address, "tmx://fixture/elsewhere.html");
  r->base.release(&r->base);
}

}  // namespace
}  // namespace tmx
