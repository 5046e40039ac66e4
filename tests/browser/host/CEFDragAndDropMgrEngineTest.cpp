// The windowless browser's drag-and-drop manager against the engine library's
// fake back end: the HTML clipboard text written and read back, refused when
// malformed; dropped data objects turned into engine drag data by their first
// convertible format; the drop target's notifications passed on only with a
// handler; every engine object and string given back.
#include "browser/host/CEFDragAndDropMgr.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>
#include <string>

#include "browser/bindings/CefDownloadRef.h"
#include "browser/host/CefFileChecks.h"
#include "platform/classes/Classes.h"
#include "tests/browser/bindings/FakeEngine.h"
#include "tests/support/QtTestApp.h"

namespace tmx {
namespace {

// Feeds the drag-and-drop manager from both sides: clipboard strings go through its static
// conversions, and Qt mime data is wrapped as an IDataObject, turned into engine drag data and
// read back through the engine's getters. The last test plays the system's part, calling
// DragEnter, DragOver, DragLeave and Drop with no handler, then DragEnter again with OnDragEnter
// set. The drag data lives in the fake engine, so this environment is registered during static
// initialisation, before the test runner starts; googletest owns the object and sets it up ahead
// of the first test.
const ::testing::Environment* const kFakeEngine =
    ::testing::AddGlobalTestEnvironment(new test::FakeEngineEnvironment);

class CEFDragAndDropMgrTest : public test::FakeEngineTest {};

TEST_F(CEFDragAndDropMgrTest, TheHtmlClipboardTextIsWrittenAndReadBack) {
  EXPECT_EQ(TCEFDragAndDropMgr::HtmlToCFHtml("", "https://x/"), "");
  const std::string text = TCEFDragAndDropMgr::HtmlToCFHtml("a", "");
  EXPECT_EQ(text.rfind("Version:0.9\r\nStartHTML:0", 0), 0u) << text;
  EXPECT_EQ(text.find("<<<<<"), std::string::npos) << "every placeholder replaced";
  std::string value;
  ASSERT_GT(TCEFDragAndDropMgr::FindStringField(text, "StartFragment:", value), 0);
  EXPECT_EQ(value.size(), 6u);
  // The field counts from 1, so 1 is taken off to index the string; the three characters there are
  // the line break written before the html and the html itself.
  EXPECT_EQ(text.substr(std::stoul(value) - 1, 3), "\r\na") << "a 1-based position right after the comment";

  std::string html, base = "unset";
  TCEFDragAndDropMgr::CFHtmlToHtml(text, html, base);
  EXPECT_EQ(html, "\r\na\r\n");
  EXPECT_EQ(base, "");
  TCEFDragAndDropMgr::CFHtmlToHtml(TCEFDragAndDropMgr::HtmlToCFHtml("<b>ol\xC3\xA1</b>", "https://web.test/p"), html,
                                   base);
  EXPECT_EQ(html, "\r\n<b>ol\xC3\xA1</b>\r\n");
  EXPECT_EQ(base, "https://web.test/p");

  // Refused: another version, fields out of order, and numbers past the text without comments.
  struct Case {
    const char* name;
    std::string text;
  };
  // Only the version differs from the text accepted above, so the refusal can come from nothing
  // else.
  std::string otherVersion = text;
  otherVersion.replace(otherVersion.find("0.9"), 3, "1.0");
  const Case refused[] = {
      {"version", otherVersion},
      {"order", "Version:0.9\r\nEndHTML:000010\r\nStartHTML:000001\r\nStartFragment:000001\r\nEndFragment:000005\r\n"},
      {"past the end", "Version:0.9\r\nStartHTML:000001\r\nEndHTML:000900\r\nStartFragment:000100\r\n"
                       "EndFragment:000900\r\nshort"},
  };
  for (const Case& c : refused) {
    // Set again before each call, so that an empty html shows the call cleared it and is not left
    // over from the case before.
    html = "unset";
    TCEFDragAndDropMgr::CFHtmlToHtml(c.text, html, base);
    EXPECT_EQ(html, "") << c.name;
  }
  // Without comments the fragment numbers give the html.
  const std::string plain =
      "Version:0.9\r\nStartHTML:000001\r\nEndHTML:000100\r\nStartFragment:000090\r\nEndFragment:000093\r\n"
      "<p>x</p>";
  // The five header lines take 13 + 18 + 16 + 22 + 20 = 89 bytes, so position 90, counted from 1,
  // is the first '<'. EndFragment is exclusive: 93 - 90 = 3 characters, "<p>".
  TCEFDragAndDropMgr::CFHtmlToHtml(plain, html, base);
  EXPECT_EQ(html, "<p>");
}

TEST_F(CEFDragAndDropMgrTest, ADroppedDataObjectBecomesEngineDragDataOfItsFirstFormat) {
  test::QtTestApp();
  TCEFDragAndDropMgr manager;
  struct Case {
    const char* name;
    std::function<void(QMimeData&)> fill;
    std::function<void(const Ref<ICefDragData>&)> check;
  };
  const Case cases[] = {
      {"text and html: the text met first",
       [](QMimeData& m) {
         m.setText(QString::fromUtf8("ol\xC3\xA1"));
         m.setHtml("<b>x</b>");
       },
       [](const Ref<ICefDragData>& d) {
         EXPECT_EQ(d->GetFragmentText(), "ol\xC3\xA1");
         // Both formats are offered, yet only one is converted: the text is filled and the html
         // stays empty.
         EXPECT_EQ(d->GetFragmentHtml(), "");
       }},
      {"link with title",
       [](QMimeData& m) {
         const std::u16string link = u"https://web.test/\rWeb";
         // The format carries UTF-16 and QByteArray counts bytes, hence the length times two. The
         // bytes are copied, so the local string may go away. The carriage return parts the
         // address from the title.
         m.setData("text/x-moz-url", QByteArray(reinterpret_cast<const char*>(link.data()), link.size() * 2));
       },
       [](const Ref<ICefDragData>& d) {
         EXPECT_EQ(d->GetLinkUrl(), "https://web.test/");
         EXPECT_EQ(d->GetLinkTitle(), "Web");
       }},
      {"link alone",
       [](QMimeData& m) {
         const std::u16string link = u"https://web.test/";
         m.setData("text/x-moz-url", QByteArray(reinterpret_cast<const char*>(link.data()), link.size() * 2));
       },
       [](const Ref<ICefDragData>& d) {
         EXPECT_EQ(d->GetLinkUrl(), "https://web.test/");
         // With no separator the address serves as the title too.
         EXPECT_EQ(d->GetLinkTitle(), "https://web.test/");
       }},
      {"HTML clipboard text",
       [](QMimeData& m) {
         m.setData("HTML Format", QByteArray::fromStdString(TCEFDragAndDropMgr::HtmlToCFHtml("<i>y</i>", "https://b/")));
       },
       [](const Ref<ICefDragData>& d) {
         EXPECT_EQ(d->GetFragmentHtml(), "\r\n<i>y</i>\r\n");
         EXPECT_EQ(d->GetFragmentBaseUrl(), "https://b/");
       }},
      {"files", [](QMimeData& m) { m.setUrls({QUrl::fromLocalFile("/tmp/pasta/nota.txt")}); },
       [](const Ref<ICefDragData>& d) {
         TStringList names;
         EXPECT_EQ(d->GetFileNames(&names), 1);
         EXPECT_TRUE(d->IsFile());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QMimeData mime;
    c.fill(mime);
    const Ref<IDataObject> object = MimeDataToDataObject(&mime);
    Ref<ICefDragData> data;
    manager.DataObjectToDragData(object.get(), data);
    // The check dereferences data, so a null reference has to end the test here.
    ASSERT_TRUE(data);
    c.check(data);
  }
  Ref<ICefDragData> empty;
  manager.DataObjectToDragData(nullptr, empty);
  ASSERT_TRUE(empty) << "new, empty drag data without an object";
  EXPECT_EQ(empty->GetFragmentText(), "");
}

TEST_F(CEFDragAndDropMgrTest, TheTargetsNotificationsNeedTheirHandlers) {
  test::QtTestApp();
  TCEFDragAndDropMgr manager;
  QMimeData mime;
  mime.setText("t");
  const Ref<IDataObject> object = MimeDataToDataObject(&mime);
  std::uint32_t effect = DROPEFFECT_COPY;
  EXPECT_EQ(manager.DragEnter(object.get(), 0, TPointL{}, effect), E_UNEXPECTED);
  EXPECT_EQ(manager.DragOver(0, TPointL{}, effect), E_UNEXPECTED);
  EXPECT_EQ(manager.DragLeave(), E_UNEXPECTED);
  EXPECT_EQ(manager.Drop(object.get(), 0, TPointL{}, effect), E_UNEXPECTED);

  std::string entered;
  int keys = -1;
  manager.OnDragEnter = [&](TCEFDragAndDropMgr*, const Ref<ICefDragData>& aData, int aKeys, TPointL,
                            std::uint32_t& aEffect) {
    // A null reference gets its own word, so it cannot be mistaken for drag data with an empty
    // text.
    entered = aData ? aData->GetFragmentText() : "nil";
    keys = aKeys;
    // effect goes in as copy and is passed by reference, so finding move afterwards proves the
    // handler's choice reaches the caller.
    aEffect = DROPEFFECT_MOVE;
  };
  EXPECT_EQ(manager.DragEnter(object.get(), MK_LBUTTON, TPointL{3, 4}, effect), S_OK);
  EXPECT_EQ(entered, "t");
  EXPECT_EQ(keys, static_cast<int>(MK_LBUTTON));
  EXPECT_EQ(effect, DROPEFFECT_MOVE);

  // Nothing to carry is no drag; a drag kept is what enters, not the object.
  EXPECT_FALSE(manager.CloneDragData(nullptr, DRAG_OPERATION_COPY));
  const Ref<ICefDragData> blank = TCefDragDataRef::New();
  EXPECT_FALSE(manager.CloneDragData(blank, DRAG_OPERATION_COPY));
  blank->SetFragmentText("kept");
  EXPECT_TRUE(manager.CloneDragData(blank, DRAG_OPERATION_COPY));
  // The object still carries "t"; the clone kept by CloneDragData takes precedence over it.
  manager.DragEnter(object.get(), 0, TPointL{}, effect);
  EXPECT_EQ(entered, "kept");
}

}  // namespace
}  // namespace tmx
