// The closure-taking operations of the frame and browser host wrappers over
// the engine library's fake back end: each closure is called as the engine
// answers (or not at all where it never answers), the callback object it
// rides in dies with the engine's last release, and every engine string and
// object is given back (FakeEngineTest).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefDomRef.h"
#include "browser/bindings/CefDomVisitor.h"
#include "browser/bindings/CefRunFileDialogCallback.h"
#include "browser/bindings/CefTask.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/classes/Classes.h"
#include "tests/browser/bindings/FakeEngine.h"
#include "tests/browser/bindings/TestEngineObject.h"

namespace tmx {
namespace {

const ::testing::Environment* const kFakeEngine =
    ::testing::AddGlobalTestEnvironment(new test::FakeEngineEnvironment);

constexpr const char* kFirstPage = "tmx://fixture/first.html";
constexpr const char* kSecondPage = "tmx://fixture/second.html";

using test::ClosureTask;
using test::EngineText;

using test::FakeFunction;
using test::FlushUi;
using test::RunOnUi;

void AddPage(const char* aUrl, const char* aTitle) {
  FakeFunction<void (*)(const char*, const char*, const char* const*, size_t)>("tmx_fake_add_page")(
      aUrl, aTitle, nullptr, 0);
}

// One entry as a navigation visitor saw it.
struct SeenEntry {
  std::string url;
  std::string title;
  int status;
  bool current;
  int index;
  int total;
  bool operator==(const SeenEntry&) const = default;
};

// A browser on the first page with the second page loaded after it. Each
// closure captures `token`: once the callback object carrying it is
// destroyed, the token is back to one owner.
class CefCallbackProcEngineTest : public test::FakeEngineTest {
 protected:
  void SetUp() override {
    FakeEngineTest::SetUp();
    cef_settings_t settings{};
    settings.size = sizeof settings;
    settings.multi_threaded_message_loop = 1;
    cef_main_args_t args{};
    ASSERT_EQ(cef_initialize(&args, &settings, nullptr, nullptr), 1);
    AddPage(kFirstPage, "First");
    AddPage(kSecondPage, "Second");
    RunOnUi([&] {
      const std::u16string name = u"test";
      TCefWindowInfo info{};
      WindowInfoAsWindowless(info, 0, name);
      const CefStringView url(kFirstPage);
      FBrowser = TCefBrowserRef::UnWrap(
          cef_browser_host_create_browser_sync(&info, nullptr, url, nullptr, nullptr, nullptr));
    });
    ASSERT_TRUE(FBrowser);
    FBrowser->GetMainFrame()->LoadUrl(kSecondPage);
    FlushUi();
    FHost = FBrowser->GetHost();
    ASSERT_TRUE(FHost);
  }
  void TearDown() override {
    if (FHost) {
      FHost->CloseBrowser(true);
      FlushUi();
      FHost.reset();
    }
    RunOnUi([&] { FBrowser.reset(); });
    EXPECT_EQ(token.use_count(), 1) << "a callback object outlived its engine reference";
    cef_shutdown();
    FakeEngineTest::TearDown();
  }

  // Visits the history; the closure records each entry and answers `aMore`.
  std::vector<SeenEntry> VisitHistory(bool aCurrentOnly, std::function<bool(int)> aMore) {
    std::vector<SeenEntry> seen;
    FHost->GetNavigationEntriesProc(
        [&seen, aMore, t = token](const Ref<ICefNavigationEntry>& aEntry, bool aCurrent, int aIndex,
                                  int aTotal) {
          EXPECT_TRUE(aEntry);
          if (!aEntry) return false;
          EXPECT_TRUE(aEntry->IsValid());
          EXPECT_EQ(aEntry->GetDisplayUrl(), aEntry->GetUrl());
          seen.push_back(
              {aEntry->GetUrl(), aEntry->GetTitle(), aEntry->GetHttpStatusCode(), aCurrent, aIndex, aTotal});
          return aMore(aIndex);
        },
        aCurrentOnly);
    FlushUi();
    return seen;
  }

  Ref<ICefBrowser> FBrowser;
  Ref<ICefBrowserHost> FHost;
  std::shared_ptr<int> token = std::make_shared<int>(0);
};

TEST_F(CefCallbackProcEngineTest, NavigationEntriesAreVisitedInOrderWhileTheClosureAsksForMore) {
  const std::vector<SeenEntry> all = VisitHistory(false, [](int) { return true; });
  EXPECT_EQ(all, (std::vector<SeenEntry>{{kFirstPage, "First", 200, false, 0, 2},
                                         {kSecondPage, "Second", 200, true, 1, 2}}));

  const std::vector<SeenEntry> first = VisitHistory(false, [](int) { return false; });
  ASSERT_EQ(first.size(), 1u) << "answering false stops the visit";
  EXPECT_EQ(first[0].url, kFirstPage);

  const std::vector<SeenEntry> current = VisitHistory(true, [](int) { return true; });
  EXPECT_EQ(current, (std::vector<SeenEntry>{{kSecondPage, "Second", 200, true, 0, 1}}));
}

TEST_F(CefCallbackProcEngineTest, EntriesKeptBeyondTheVisitStayReadableAndAreGivenBack) {
  std::vector<Ref<ICefNavigationEntry>> kept;
  FHost->GetNavigationEntriesProc(
      [&kept, t = token](const Ref<ICefNavigationEntry>& aEntry, bool, int, int) {
        kept.push_back(aEntry);
        return true;
      },
      false);
  FlushUi();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1]->GetTitle(), "Second");
  EXPECT_EQ(kept[0]->GetOriginalUrl(), kFirstPage);
  EXPECT_FALSE(kept[0]->HasPostData());
  EXPECT_FALSE(kept[0]->GetSSLStatus());
  kept.clear();
}

TEST_F(CefCallbackProcEngineTest, PrintToPdfAnswersFailureOnceWhenNoFileIsWritten) {
  struct Case {
    const char* path;
  };
  for (const Case& c : {Case{"/tmp/tmx-never-written.pdf"}, Case{""}}) {
    SCOPED_TRACE(c.path);
    std::vector<std::pair<std::string, bool>> answers;
    TCefPdfPrintSettings settings{};
    FHost->PrintToPdfProc(c.path, &settings, [&answers, t = token](const std::string& aPath, bool aOk) {
      answers.emplace_back(aPath, aOk);
    });
    FlushUi();
    EXPECT_EQ(answers, (std::vector<std::pair<std::string, bool>>{{c.path, false}}));
  }
  // A closure-less callback is accepted and reports nothing.
  FHost->PrintToPdfProc("/tmp/tmx-never-written.pdf", nullptr, nullptr);
  FlushUi();
}

TEST_F(CefCallbackProcEngineTest, FileDialogReportsAnEmptyListOnce) {
  int calls = 0;
  TStringList filters;
  filters.Add("image/*");
  FHost->RunFileDialogProc(FILE_DIALOG_OPEN, "Escolher", "/tmp", &filters,
                           [&calls, t = token](TStrings* aFilePaths) {
                             ++calls;
                             ASSERT_NE(aFilePaths, nullptr);
                             EXPECT_EQ(aFilePaths->Count(), 0);
                           });
  FlushUi();
  EXPECT_EQ(calls, 1);
}

// The engine's path list reaches the closure as lines of a list of the
// program's own; the engine keeps its list.
TEST_F(CefCallbackProcEngineTest, FileDialogCallbackCopiesTheEnginesPaths) {
  std::vector<std::string> paths;
  Ref<ICefRunFileDialogCallback> callback =
      MakeRef<TCefFastRunFileDialogCallback>([&paths](TStrings* aFilePaths) {
        for (int i = 0; i < aFilePaths->Count(); ++i) paths.push_back(aFilePaths->Strings(i));
      });
  cef_string_list_t list = cef_string_list_alloc();
  for (const std::u16string& path : {std::u16string(u"/tmp/a.png"), std::u16string(u"/tmp/\u00e7.png")}) {
    const cef_string_t view{const_cast<char16*>(path.data()), path.size(), nullptr};
    cef_string_list_append(list, &view);
  }
  auto* record = static_cast<cef_run_file_dialog_callback_t*>(CefGetData(callback));
  record->on_file_dialog_dismissed(record, list);
  record->base.release(&record->base);
  EXPECT_EQ(cef_string_list_size(list), 2u);
  cef_string_list_free(list);
  EXPECT_EQ(paths, (std::vector<std::string>{"/tmp/a.png", "/tmp/\xC3\xA7.png"}));
}

TEST_F(CefCallbackProcEngineTest, DomVisitorIsReleasedWithoutAVisit) {
  int visits = 0;
  FBrowser->GetMainFrame()->VisitDomProc([&visits, t = token](const Ref<ICefDomDocument>&) { ++visits; });
  FlushUi();
  EXPECT_EQ(visits, 0);
  EXPECT_EQ(token.use_count(), 1);
}

TEST_F(CefCallbackProcEngineTest, AClosedBrowserStillAnswersThePdfAndReleasesTheVisitor) {
  FHost->CloseBrowser(true);
  FlushUi();
  bool ok = true;
  int pdfAnswers = 0;
  FHost->PrintToPdfProc("/tmp/tmx-never-written.pdf", nullptr, [&, t = token](const std::string&, bool aOk) {
    ++pdfAnswers;
    ok = aOk;
  });
  int visits = 0;
  FHost->GetNavigationEntriesProc(
      [&visits, t = token](const Ref<ICefNavigationEntry>&, bool, int, int) {
        ++visits;
        return true;
      },
      false);
  FlushUi();
  EXPECT_EQ(pdfAnswers, 1);
  EXPECT_FALSE(ok);
  EXPECT_EQ(visits, 0);
  EXPECT_EQ(token.use_count(), 1);
  FHost.reset();
}

// A document handed to a DOM visitor reaches the closure as a document
// wrapper; its texts are freed and its reference given back once, also when
// the closure keeps nothing.
TEST_F(CefCallbackProcEngineTest, DomVisitorHandsTheDocumentToTheClosure) {
  test::TestEngineObject<cef_domdocument_t> document;
  document.s.get_title = [](cef_domdocument_t*) { return EngineText(u"T\u00edtulo"); };
  document.s.get_body = [](cef_domdocument_t*) -> cef_domnode_t* { return nullptr; };
  std::string title;
  bool bodyMissing = false;
  Ref<ICefDomVisitor> visitor = MakeRef<TCefFastDomVisitor>([&](const Ref<ICefDomDocument>& aDocument) {
    title = aDocument->GetTitle();
    bodyMissing = !aDocument->GetBody();
  });
  auto* record = static_cast<cef_domvisitor_t*>(CefGetData(visitor));
  record->visit(record, document.HandOver());
  record->base.release(&record->base);
  EXPECT_EQ(title, "T\xC3\xADtulo");
  EXPECT_TRUE(bodyMissing);
  EXPECT_EQ(document.refs, 1);
}

// Attributes become lines after those the list holds: name=value, or the
// name alone when the value is empty; a null list makes no map.
TEST_F(CefCallbackProcEngineTest, ElementAttributesAreAppendedAsLines) {
  test::TestEngineObject<cef_domnode_t> node;
  static int calls = 0;
  calls = 0;
  node.s.get_element_attributes = [](cef_domnode_t*, cef_string_map_t aMap) {
    ++calls;
    const std::u16string id = u"id", a = u"a", b = u"b", empty;
    const cef_string_t idV{const_cast<char16*>(id.data()), id.size(), nullptr};
    const cef_string_t aV{const_cast<char16*>(a.data()), a.size(), nullptr};
    const cef_string_t bV{const_cast<char16*>(b.data()), b.size(), nullptr};
    const cef_string_t emptyV{nullptr, 0, nullptr};
    cef_string_map_append(aMap, &idV, &aV);
    cef_string_map_append(aMap, &bV, &emptyV);
    cef_string_map_append(aMap, &emptyV, &emptyV);
  };
  {
    Ref<ICefDomNode> wrapped = TCefDomNodeRef::UnWrap(node.HandOver());
    TStringList lines;
    lines.SetNameValueSeparator('=');
    lines.Add("first");
    wrapped->GetElementAttributes(&lines);
    ASSERT_EQ(lines.Count(), 3);
    EXPECT_EQ(lines.Strings(1), "id=a");
    EXPECT_EQ(lines.Strings(2), "b");
    wrapped->GetElementAttributes(static_cast<TStrings*>(nullptr));
    EXPECT_EQ(calls, 1);
  }
  EXPECT_EQ(node.refs, 1);
}

}  // namespace
}  // namespace tmx
