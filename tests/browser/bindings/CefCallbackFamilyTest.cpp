// The callback and visitor objects behind the wrappers' closure-taking
// operations, called the way the engine calls them: each entry reaches only
// an object of its own kind, gives back every engine object it was handed
// exactly once, keeps exceptions out of the engine, and the object lives
// until the engine's last release.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "browser/bindings/CefDomVisitor.h"
#include "browser/bindings/CefNavigationEntryRef.h"
#include "browser/bindings/CefNavigationEntryVisitor.h"
#include "browser/bindings/CefPdfPrintCallback.h"
#include "browser/bindings/CefRunFileDialogCallback.h"
#include "browser/host/CefBindingHelpers.h"
#include "platform/classes/Classes.h"
#include "tests/browser/bindings/TestEngineObject.h"

namespace tmx {
namespace {

using test::TestEngineObject;

// The four kinds, each with a closure that counts its calls.
struct Kinds {
  // Shared by the four closures below. They capture this, so the struct has to stay where it was
  // built.
  int calls = 0;
  Ref<TCefFastDomVisitor> dom = MakeRef<TCefFastDomVisitor>([this](const Ref<ICefDomDocument>&) { ++calls; });
  Ref<TCefFastRunFileDialogCallback> fileDialog =
      MakeRef<TCefFastRunFileDialogCallback>([this](TStrings*) { ++calls; });
  Ref<TCefFastPdfPrintCallback> pdf =
      MakeRef<TCefFastPdfPrintCallback>([this](const std::string&, bool) { ++calls; });
  Ref<TCefFastNavigationEntryVisitor> navigation =
      MakeRef<TCefFastNavigationEntryVisitor>([this](const Ref<ICefNavigationEntry>&, bool, int, int) {
        // Answering true makes a wrongly reached closure show in the result as well: the entry
        // would return 1 instead of the neutral 0.
        ++calls;
        return true;
      });
};

// Calls every entry with the record of another kind: nothing of the program
// runs, the neutral answer comes back, and the handed-in document and entry
// are released once all the same.
TEST(CefCallbackFamilyTest, AnEntryReachesOnlyAnObjectOfItsOwnKind) {
  Kinds kinds;
  // Only the document's reference counting is exercised here, so a structure holding no more than
  // the base is enough, cast where the entry expects a document.
  TestEngineObject<cef_registration_t> document;
  TestEngineObject<cef_navigation_entry_t> entry;
  // Kept in the order of the switch cases below, so that records[i] is the kind that case i would
  // accept.
  void* const records[] = {kinds.dom->Data(), kinds.fileDialog->Data(), kinds.pdf->Data(),
                           kinds.navigation->Data()};
  const cef_string_t path{};
  for (std::size_t i = 0; i < std::size(records); ++i) {
    SCOPED_TRACE(i);
    // The next kind in the list, wrapping at the end: case 0 gets the file dialog's record, and
    // case 3 gets index (3 + 1) % 4 = 0, the DOM visitor's.
    void* foreign = records[(i + 1) % std::size(records)];
    switch (i) {
      case 0:
        cef_dom_visitor_visite(static_cast<cef_domvisitor_t*>(foreign),
                               reinterpret_cast<struct _cef_domdocument_t*>(document.HandOver()));
        break;
      case 1:
        cef_run_file_dialog_callback_on_file_dialog_dismissed(
            static_cast<cef_run_file_dialog_callback_t*>(foreign), nullptr);
        break;
      case 2:
        cef_pdf_print_callback_on_pdf_print_finished(static_cast<cef_pdf_print_callback_t*>(foreign), &path,
                                                     1);
        break;
      case 3:
        EXPECT_EQ(cef_navigation_entry_visitor_visit(static_cast<cef_navigation_entry_visitor_t*>(foreign),
                                                     entry.HandOver(), 1, 0, 1),
                  0);
        break;
    }
  }
  EXPECT_EQ(kinds.calls, 0);
  // Each object was handed over once, in case 0 and in case 3. The reference added for the engine
  // call must be gone again, which brings the count back to 1 after exactly one release.
  EXPECT_EQ(document.refs, 1);
  EXPECT_EQ(document.releases, 1);
  EXPECT_EQ(entry.refs, 1);
  EXPECT_EQ(entry.releases, 1);
}

TEST(CefCallbackFamilyTest, NavigationVisitorPassesItsArgumentsAndAnswersForTheClosure) {
  struct Case {
    const char* name;
    // Called as the last step of the visitor's closure, so the raising case throws through the
    // visitor after the arguments have been recorded.
    std::function<bool()> answer;
    int expected;
  };
  const Case cases[] = {
      {"go on", [] { return true; }, 1},
      {"stop", [] { return false; }, 0},
      {"closure raises", []() -> bool { throw std::runtime_error("visit failed"); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEngineObject<cef_navigation_entry_t> entry;
    // The wrapper reads the status through this function pointer; 404 arriving in the closure
    // shows that the entry it got wraps this very structure.
    entry.s.get_http_status_code = [](cef_navigation_entry_t*) { return 404; };
    // The starting values differ from the expected ones, so a closure that never ran fails the
    // checks below.
    int status = 0;
    bool current = false;
    int index = -1;
    int total = -1;
    Ref<ICefNavigationEntryVisitor> visitor = MakeRef<TCefFastNavigationEntryVisitor>(
        [&](const Ref<ICefNavigationEntry>& aEntry, bool aCurrent, int aIndex, int aTotal) {
          status = aEntry->GetHttpStatusCode();
          current = aCurrent;
          index = aIndex;
          total = aTotal;
          return c.answer();
        });
    // CefGetData adds a reference for the engine on top of the one visitor holds. The release at
    // the end of the loop body gives it back, and visitor drops the other.
    auto* record = static_cast<cef_navigation_entry_visitor_t*>(CefGetData(visitor));
    // Flag 7, index 2 and total 3 are passed. The raising case still records all of them, but its
    // exception is turned into 0, the same answer as stop.
    EXPECT_EQ(record->visit(record, entry.HandOver(), 7, 2, 3), c.expected);
    EXPECT_EQ(status, 404);
    EXPECT_TRUE(current) << "any non-zero flag is current";
    EXPECT_EQ(index, 2);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(entry.refs, 1) << "the entry is given back once";
    record->base.release(&record->base);
  }
}

TEST(CefCallbackFamilyTest, DefaultsAndClosurelessObjectsAnswerNeutrally) {
  TestEngineObject<cef_navigation_entry_t> entry;
  Ref<ICefNavigationEntryVisitor> own = MakeRef<TCefNavigationEntryVisitorOwn>();
  Ref<ICefNavigationEntryVisitor> empty = MakeRef<TCefFastNavigationEntryVisitor>(nullptr);
  for (const auto& visitor : {own, empty}) {
    auto* record = static_cast<cef_navigation_entry_visitor_t*>(CefGetData(visitor));
    EXPECT_EQ(record->visit(record, entry.HandOver(), 1, 0, 1), 0) << "stop at the first entry";
    // A null entry gets the same answer, and there is no reference to give back for it.
    EXPECT_EQ(record->visit(record, nullptr, 1, 0, 1), 0);
    record->base.release(&record->base);
  }
  // Two visitors were each handed the entry once, so both references must have been released
  // although no closure looked at it.
  EXPECT_EQ(entry.refs, 1);

  Ref<ICefPdfPrintCallback> pdf = MakeRef<TCefFastPdfPrintCallback>(nullptr);
  auto* pdfRecord = static_cast<cef_pdf_print_callback_t*>(CefGetData(pdf));
  // Neither a closure nor a path is given; the call just has to return.
  pdfRecord->on_pdf_print_finished(pdfRecord, nullptr, 1);
  pdfRecord->base.release(&pdfRecord->base);

  TestEngineObject<cef_registration_t> document;
  Ref<ICefDomVisitor> dom = MakeRef<TCefDomVisitorOwn>();
  auto* domRecord = static_cast<cef_domvisitor_t*>(CefGetData(dom));
  // The default visit does nothing with the document but still owes the release of the reference
  // it was handed.
  domRecord->visit(domRecord, reinterpret_cast<struct _cef_domdocument_t*>(document.HandOver()));
  domRecord->base.release(&domRecord->base);
  EXPECT_EQ(document.refs, 1);
}

TEST(CefCallbackFamilyTest, PdfAndFileDialogReportTheirResults) {
  std::string path;
  bool ok = false;
  Ref<ICefPdfPrintCallback> pdf = MakeRef<TCefFastPdfPrintCallback>([&](const std::string& aPath, bool aOk) {
    path = aPath;
    ok = aOk;
  });
  auto* pdfRecord = static_cast<cef_pdf_print_callback_t*>(CefGetData(pdf));
  const std::u16string text = u"/tmp/sa\u00edda.pdf";
  // A view without a destructor: it borrows the UTF-16 data, so text has to outlive the call, and
  // the length counts code units.
  const cef_string_t view{const_cast<char16*>(reinterpret_cast<const char16*>(text.data())), text.size(),
                          nullptr};
  pdfRecord->on_pdf_print_finished(pdfRecord, &view, 2);
  // The path arrives as UTF-8, with U+00ED as the bytes C3 AD. The literal is split because the d
  // and a that follow would otherwise be read as further hex digits of the escape.
  EXPECT_EQ(path,
            "/tmp/sa\xC3\xAD"
            "da.pdf");
  EXPECT_TRUE(ok);
  pdfRecord->base.release(&pdfRecord->base);

  // Without an engine list the paths arrive as an empty list, never as none.
  int calls = 0;
  Ref<ICefRunFileDialogCallback> dialog = MakeRef<TCefFastRunFileDialogCallback>([&](TStrings* aPaths) {
    ++calls;
    // Returns from the closure alone, which keeps the Count call below off a null list.
    ASSERT_NE(aPaths, nullptr);
    EXPECT_EQ(aPaths->Count(), 0);
  });
  auto* dialogRecord = static_cast<cef_run_file_dialog_callback_t*>(CefGetData(dialog));
  dialogRecord->on_file_dialog_dismissed(dialogRecord, nullptr);
  EXPECT_EQ(calls, 1);
  dialogRecord->base.release(&dialogRecord->base);

  // A failing closure is reported at the entry and never reaches the engine.
  Ref<ICefRunFileDialogCallback> failing =
      MakeRef<TCefFastRunFileDialogCallback>([](TStrings*) { throw Exception("no paths"); });
  auto* failingRecord = static_cast<cef_run_file_dialog_callback_t*>(CefGetData(failing));
  // The check is that this call returns: an exception leaving the entry would fail the test.
  failingRecord->on_file_dialog_dismissed(failingRecord, nullptr);
  failingRecord->base.release(&failingRecord->base);
}

// The program drops its reference after handing the object over: the closure
// lives until the engine's last release, which answers 0.
TEST(CefCallbackFamilyTest, AnObjectHandedToTheEngineLivesUntilTheEnginesLastRelease) {
  // Its use count tells whether the closure is alive: one owner is the test, the second is the
  // copy captured by the closure.
  auto token = std::make_shared<int>(0);
  cef_pdf_print_callback_t* record = nullptr;
  {
    Ref<ICefPdfPrintCallback> pdf = MakeRef<TCefFastPdfPrintCallback>([token](const std::string&, bool) {});
    record = static_cast<cef_pdf_print_callback_t*>(CefGetData(pdf));
  }
  // The program's reference went with the block, so the object now lives on the engine's reference
  // alone, and the closure with it.
  EXPECT_EQ(token.use_count(), 2);
  record->base.add_ref(&record->base);
  // With the added reference there are two. This release leaves one and answers 1; the next one
  // answers 0 and destroys the object, which brings the token back to a single owner.
  EXPECT_EQ(record->base.release(&record->base), 1);
  EXPECT_EQ(token.use_count(), 2);
  EXPECT_EQ(record->base.release(&record->base), 0);
  EXPECT_EQ(token.use_count(), 1);
}

TEST(CefCallbackFamilyTest, NavigationEntryWrapperForwardsToItsStructure) {
  TestEngineObject<cef_navigation_entry_t> entry;
  entry.s.is_valid = [](cef_navigation_entry_t*) { return 1; };
  // A transition type with a qualifier flag combined into it: the wrapper has to pass the whole
  // value on without masking the flag.
  entry.s.get_transition_type = [](cef_navigation_entry_t*) {
    return static_cast<cef_transition_type_t>(TT_EXPLICIT | TT_FORWARD_BACK_FLAG);
  };
  entry.s.has_post_data = [](cef_navigation_entry_t*) { return 0; };
  // A null structure must come out as an empty reference, not as a wrapper around null.
  entry.s.get_sslstatus = [](cef_navigation_entry_t*) -> struct _cef_sslstatus_t* {
    return nullptr;
  };
  {
    // UnWrap takes over the reference that was handed over. The block ends the wrapper's life
    // before the count is checked.
    Ref<ICefNavigationEntry> wrapped = TCefNavigationEntryRef::UnWrap(entry.HandOver());
    ASSERT_TRUE(wrapped);
    EXPECT_TRUE(wrapped->IsValid());
    EXPECT_EQ(wrapped->GetTransitionType(), TT_EXPLICIT | TT_FORWARD_BACK_FLAG);
    EXPECT_FALSE(wrapped->HasPostData());
    EXPECT_FALSE(wrapped->GetSSLStatus());
  }
  EXPECT_EQ(entry.refs, 1);
  // Null in gives an empty reference, so callers can test the result instead of the pointer.
  EXPECT_EQ(TCefNavigationEntryRef::UnWrap(nullptr), nullptr);
}

}  // namespace
}  // namespace tmx
