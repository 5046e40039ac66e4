// The data-object drag and drop over Qt, offscreen: data objects keep at most
// 25 formats and hand out independent copies only for matching formats,
// enumerators deliver what they have, the drop source follows the keys, a
// file descriptor has its fixed layout, Qt's mime data goes into data objects
// and comes back out, and a widget's drag events reach the drop target with
// the effects it chooses turned into Qt's drop actions.
#include "browser/host/OLEDragAndDrop.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstring>
#include <memory>
#include <string>

#include "browser/host/CefFileChecks.h"
#include "tests/support/QtTestApp.h"

namespace tmx {
namespace {

// A text medium of the given bytes.
TStgMedium TextMedium(const std::string& aText) {
  TStgMedium medium;
  // The extra byte is the closing zero, which TextOf needs to find the end of the text.
  EXPECT_TRUE(TOLEDragAndDropMgr::GetStorageForBytes(medium, aText.c_str(), aText.size() + 1));
  return medium;
}

// Builds a data object from aCount pairs of format and medium matched by index: format
// "tmx/format-3" holds "text 3".
Ref<TOLEDataObject> DataObjectOfTexts(int aCount) {
  std::vector<TFormatEtc> formats(static_cast<std::size_t>(aCount));
  std::vector<TStgMedium> media(static_cast<std::size_t>(aCount));
  for (int i = 0; i < aCount; ++i) {
    // Registering a name again must give the same number, as the tests later find a format by
    // registering its name once more.
    formats[i].cfFormat = RegisterClipboardFormat("tmx/format-" + std::to_string(i));
    media[i] = TextMedium("text " + std::to_string(i));
  }
  return MakeRef<TOLEDataObject>(formats.data(), media.data(), aCount);
}

// Reads up to the first zero, so it fits only media that hold zero-terminated text.
std::string TextOf(const TStgMedium& aMedium) {
  return std::string(static_cast<const char*>(GlobalLock(aMedium.hGlobal)));
}

TEST(OLEDragAndDropTest, ADataObjectKeepsTwentyFiveFormatsAndHandsOutCopies) {
  const Ref<TOLEDataObject> data = DataObjectOfTexts(30);
  // Of the 30 offered, the first 25 stay, numbers 0 to 24; format 3 can be fetched and format 27
  // cannot.
  EXPECT_EQ(data->Count(), 25);
  TFormatEtc wanted;
  wanted.cfFormat = RegisterClipboardFormat("tmx/format-3");
  EXPECT_EQ(data->QueryGetData(wanted), S_OK);

  TStgMedium first, second;
  ASSERT_EQ(data->GetData(wanted, first), S_OK);
  ASSERT_EQ(data->GetData(wanted, second), S_OK);
  EXPECT_NE(first.hGlobal, second.hGlobal) << "two independent copies";
  EXPECT_EQ(TextOf(first), "text 3");
  // Overwriting the first copy with "xxxx 3" must leave the second as it was, which different
  // handles alone would not prove.
  std::memset(GlobalLock(first.hGlobal), 'x', 4);
  EXPECT_EQ(TextOf(second), "text 3");
  ReleaseStgMedium(&first);
  ReleaseStgMedium(&second);
  // The release also clears the handle, so the medium can be filled again.
  EXPECT_EQ(first.hGlobal, nullptr);

  // A stored format asked for in another medium, or beyond the 25 kept, is refused.
  struct Case {
    std::string name;
    std::uint32_t tymed;
    std::uint32_t aspect;
  };
  // Each case departs from a stored format in a single respect: the medium, a number past the
  // limit, or an aspect other than the content.
  for (const Case& c : {Case{"tmx/format-3", TYMED_ISTREAM, DVASPECT_CONTENT}, Case{"tmx/format-27", TYMED_HGLOBAL,
                                                                                     DVASPECT_CONTENT},
                        Case{"tmx/format-3", TYMED_HGLOBAL, 4}}) {
    TFormatEtc format;
    format.cfFormat = RegisterClipboardFormat(c.name);
    format.tymed = c.tymed;
    format.dwAspect = c.aspect;
    // The handle starts as a made-up non-null value, never dereferenced, so finding null
    // afterwards proves that the refusal itself cleared it.
    TStgMedium medium{TYMED_HGLOBAL, reinterpret_cast<HGLOBAL>(1), nullptr};
    EXPECT_EQ(data->GetData(format, medium), DV_E_FORMATETC) << c.name;
    EXPECT_EQ(medium.hGlobal, nullptr) << "the medium out is cleared";
    EXPECT_EQ(data->QueryGetData(format), DV_E_FORMATETC);
  }

  Ref<IEnumFORMATETC> none;
  // The set direction is known but not offered, while 7 is no direction at all, so the two get
  // different errors; neither fills the enumerator.
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, none), E_NOTIMPL);
  EXPECT_EQ(data->EnumFormatEtc(7, none), E_INVALIDARG);
  EXPECT_FALSE(none);
  TFormatEtc canonical;
  EXPECT_EQ(data->GetCanonicalFormatEtc(wanted, canonical), E_NOTIMPL);
  // Even when the call is refused, the format handed out must read as blank.
  EXPECT_EQ(canonical.cfFormat, 0);
  EXPECT_EQ(canonical.lindex, -1);
  EXPECT_EQ(data->DAdvise(), OLE_E_ADVISENOTSUPPORTED);
}

TEST(OLEDragAndDropTest, AnEnumeratorDeliversWhatItHasAndCopiesTargetDevices) {
  TFormatEtc formats[3];
  TDvTargetDevice device{};
  // tdSize tells how long the block is, which a deep copy has to know.
  device.tdSize = sizeof device;
  device.tdData[0] = 42;
  for (int i = 0; i < 3; ++i) formats[i].cfFormat = static_cast<std::uint16_t>(100 + i);
  // Only the middle format has a target device, so the copy is looked for in out[1].
  formats[1].ptd = &device;
  const Ref<IEnumFORMATETC> enumerator = MakeRef<TOLEEnumFormatEtc>(formats, 0, 3);

  TFormatEtc out[5];
  std::uint32_t fetched = 0;
  EXPECT_EQ(enumerator->Next(5, out, &fetched), S_FALSE) << "asked for 5, 3 left";
  // A short delivery still hands over what there is and reports the number, so a caller must read
  // fetched and not rely on the result code alone.
  EXPECT_EQ(fetched, 3u);
  EXPECT_EQ(out[2].cfFormat, 102);
  ASSERT_NE(out[1].ptd, nullptr);
  EXPECT_NE(out[1].ptd, &device) << "a deep copy";
  EXPECT_EQ(out[1].ptd->tdData[0], 42);
  // The device copies belong to the caller, who frees them with CoTaskMemFree.
  for (int i = 0; i < 3; ++i) CoTaskMemFree(out[i].ptd);

  EXPECT_EQ(enumerator->Reset(), S_OK);
  // From the start, skipping 2 leaves the position at the third format, 102.
  EXPECT_EQ(enumerator->Skip(2), S_OK);
  Ref<IEnumFORMATETC> clone;
  EXPECT_EQ(enumerator->Clone(clone), S_OK);
  // The count may be left out when a single format is asked for.
  EXPECT_EQ(clone->Next(1, out, nullptr), S_OK);
  EXPECT_EQ(out[0].cfFormat, 102) << "the clone goes on where its original stood";
  // At most one format is left, so a skip of 2 falls short and says so.
  EXPECT_EQ(enumerator->Skip(2), S_FALSE);
}

TEST(OLEDragAndDropTest, TheDropSourceFollowsTheKeysAndStoresAreMadeAsAsked) {
  TOLEDropSource source;
  EXPECT_EQ(source.QueryContinueDrag(true, MK_LBUTTON), DRAGDROP_S_CANCEL) << "escape cancels while held";
  // With escape not pressed, the left button decides: released it drops, held it lets the drag go
  // on.
  EXPECT_EQ(source.QueryContinueDrag(false, 0), DRAGDROP_S_DROP);
  EXPECT_EQ(source.QueryContinueDrag(false, MK_LBUTTON), S_OK);
  EXPECT_EQ(source.GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);

  TStgMedium medium;
  // Empty text, a null pointer with a length and an empty file name are each refused, so no medium
  // is made of nothing.
  EXPECT_FALSE(TOLEDragAndDropMgr::GetStorageForString(medium, std::u16string()));
  EXPECT_FALSE(TOLEDragAndDropMgr::GetStorageForBytes(medium, nullptr, 4));
  EXPECT_FALSE(TOLEDragAndDropMgr::GetStorageForFileDescriptor(medium, u""));
  ASSERT_TRUE(TOLEDragAndDropMgr::GetStorageForString(medium, std::u16string(u"ab")));
  EXPECT_EQ(GlobalSize(medium.hGlobal), 4u) << "two bytes a code unit, no zero added";
  ReleaseStgMedium(&medium);

  // The descriptor: count 1, link flag, the name at the end of the block with its zero;
  // a name longer than the field is cut so that the zero still fits.
  for (const std::u16string& name : {std::u16string(u"nota.txt"), std::u16string(300, u'a')}) {
    ASSERT_TRUE(TOLEDragAndDropMgr::GetStorageForFileDescriptor(medium, name));
    ASSERT_EQ(GlobalSize(medium.hGlobal), kFileGroupDescriptorSize);
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(medium.hGlobal));
    std::uint32_t count = 0, flags = 0;
    // The count and the flags are two 32-bit fields at bytes 0 and 4; memcpy reads them without
    // needing a struct for the layout.
    std::memcpy(&count, bytes, 4);
    std::memcpy(&flags, bytes + 4, 4);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(flags, FD_LINKUI);
    std::u16string stored(MAX_PATH, u'\0');
    // The name field is the last MAX_PATH * 2 bytes, so its place is counted back from the end of
    // the block.
    std::memcpy(stored.data(), bytes + kFileGroupDescriptorSize - MAX_PATH * 2, MAX_PATH * 2);
    // Cuts at the closing zero. If there were none, find would return npos and resize would throw,
    // failing the test.
    stored.resize(stored.find(u'\0'));
    EXPECT_EQ(stored, name.substr(0, MAX_PATH - 1));
    ReleaseStgMedium(&medium);
  }
}

TEST(OLEDragAndDropTest, MimeDataGoesIntoADataObjectAndComesBackOut) {
  test::QtTestApp();
  QMimeData in;
  in.setText(QString::fromUtf8("ol\xC3\xA1"));
  // One local file with a space in its name and one web address: both belong to the uri list, but
  // only the first can be a dropped file.
  in.setUrls({QUrl::fromLocalFile("/tmp/a b.txt"), QUrl("https://web.test/")});
  // The length is given because the bytes contain zeros; without it the data would end after "h".
  in.setData("text/x-moz-url", QByteArray("h\0t\0", 4));
  const Ref<IDataObject> data = MimeDataToDataObject(&in);

  TFormatEtc text;
  text.cfFormat = CF_UNICODETEXT;
  TStgMedium medium;
  ASSERT_EQ(data->GetData(text, medium), S_OK);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(medium.hGlobal))), u"ol\u00e1");
  ReleaseStgMedium(&medium);
  // The same text is also offered as bytes, in UTF-8: á takes two of them here and one unit in the
  // wide form above.
  text.cfFormat = CF_TEXT;
  ASSERT_EQ(data->GetData(text, medium), S_OK);
  EXPECT_EQ(TextOf(medium), "ol\xC3\xA1");
  ReleaseStgMedium(&medium);
  TFormatEtc drop;
  drop.cfFormat = CF_HDROP;
  ASSERT_EQ(data->GetData(drop, medium), S_OK);
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  EXPECT_EQ(DragQueryFileW(medium.hGlobal, 0xFFFFFFFFu, nullptr, 0), 1u) << "only local files are dropped files";
  char16_t name[MAX_PATH + 1] = {};
  // The length is returned without the closing zero: "/tmp/a b.txt" has 12 units, its space
  // unescaped.
  EXPECT_EQ(DragQueryFileW(medium.hGlobal, 0, name, MAX_PATH + 1), 12u);
  EXPECT_EQ(std::u16string(name), u"/tmp/a b.txt");
  ReleaseStgMedium(&medium);

  // The caller owns the mime data that comes back, hence the unique_ptr.
  std::unique_ptr<QMimeData> out(DataObjectToMimeData(data.get()));
  EXPECT_EQ(out->text(), in.text());
  EXPECT_EQ(out->urls(), in.urls()) << "the uri list travels whole beside the dropped files";
  EXPECT_EQ(out->data("text/x-moz-url"), in.data("text/x-moz-url"));
}

// Records what reaches it and answers the effect it is told to.
class RecordingManager : public TOLEDragAndDropMgr {
 public:
  HRESULT DragEnter(IDataObject* aData, std::uint32_t aKeys, TPointL, std::uint32_t& aEffect) override {
    // The effect goes both ways: it comes in as what the source allows and leaves as the answer,
    // so it is recorded before being overwritten.
    Offered = aEffect;
    Keys = aKeys;
    std::unique_ptr<QMimeData> mime(DataObjectToMimeData(aData));
    Text = mime->text().toStdString();
    aEffect = Answer;
    // Each call appends its name and a space, so one string comparison checks both which calls
    // came and their order.
    Calls += "enter ";
    return S_OK;
  }
  HRESULT DragOver(std::uint32_t, TPointL, std::uint32_t& aEffect) override {
    aEffect = Answer;
    Calls += "over ";
    return S_OK;
  }
  HRESULT DragLeave() override {
    Calls += "leave ";
    return S_OK;
  }
  HRESULT Drop(IDataObject*, std::uint32_t, TPointL, std::uint32_t& aEffect) override {
    aEffect = Answer;
    Calls += "drop ";
    return S_OK;
  }
  // Read at each call, so a test changes the answer between two events.
  std::uint32_t Answer = DROPEFFECT_COPY;
  std::uint32_t Offered = 0;
  std::uint32_t Keys = 0;
  std::string Text;
  std::string Calls;
};

TEST(OLEDragAndDropTest, AWidgetsDragEventsReachTheDropTarget) {
  // Qt needs its application object before the first widget is made.
  test::QtTestApp();
  QWidget widget;
  RecordingManager manager;
  // The target is given a plain pointer to the manager, which has to live as long as the target is
  // registered.
  ASSERT_TRUE(RegisterDragDrop(&widget, MakeRef<TOLEDropTarget>(&manager)));
  EXPECT_FALSE(RegisterDragDrop(&widget, MakeRef<TOLEDropTarget>(&manager))) << "one target a widget";
  EXPECT_TRUE(widget.acceptDrops());
  QMimeData mime;
  mime.setText("arrastado");

  // The source allows copy and move, the target answers move and link; the one effect they share,
  // move, becomes the drop action.
  manager.Answer = DROPEFFECT_MOVE | DROPEFFECT_LINK;
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ShiftModifier);
  // sendEvent delivers before it returns, so the checks can follow at once.
  QCoreApplication::sendEvent(&widget, &enter);
  EXPECT_EQ(manager.Offered, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  EXPECT_EQ(manager.Keys, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(manager.Text, "arrastado");
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::MoveAction) << "the link the source does not allow is dropped";

  manager.Answer = DROPEFFECT_NONE;
  QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &move);
  EXPECT_FALSE(move.isAccepted()) << "no effect, no drop here";

  manager.Answer = DROPEFFECT_COPY;
  // No button is given, since a drop comes when it is released.
  QDropEvent dropped(QPointF(6, 6), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &dropped);
  EXPECT_TRUE(dropped.isAccepted());
  EXPECT_EQ(dropped.dropAction(), Qt::CopyAction);
  // Qt hands a leave only to the target of a running drag: given to the widget's filter.
  QDragLeaveEvent leave;
  // The filter is found by its object name among the widget's children, so this test depends on
  // that name.
  QObject* filter = widget.findChild<QObject*>("tmx-ole-drop-target");
  ASSERT_NE(filter, nullptr);
  // True means that the filter consumed the event.
  EXPECT_TRUE(filter->eventFilter(&widget, &leave));
  EXPECT_EQ(manager.Calls, "enter over drop leave ");

  ASSERT_TRUE(RevokeDragDrop(&widget));
  // A second revoke has nothing to remove and reports it.
  EXPECT_FALSE(RevokeDragDrop(&widget));
  QDragEnterEvent again(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &again);
  EXPECT_EQ(manager.Calls, "enter over drop leave ") << "a revoked target hears nothing";

  // A target that takes nothing at the entry still hears the drag's moves and its drop (Qt hands them
  // only to the widget that took the entry), and takes the drag once it answers an effect.
  ASSERT_TRUE(RegisterDragDrop(&widget, MakeRef<TOLEDropTarget>(&manager)));
  // The log starts afresh, so the final comparison covers this second registration alone.
  manager.Calls.clear();
  manager.Answer = DROPEFFECT_NONE;
  QDragEnterEvent later(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &later);
  // The ignored action tells the source that a drop would do nothing yet.
  EXPECT_EQ(later.dropAction(), Qt::IgnoreAction);
  manager.Answer = DROPEFFECT_COPY;
  QDragMoveEvent over(QPoint(7, 7), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &over);
  EXPECT_TRUE(over.isAccepted());
  EXPECT_EQ(over.dropAction(), Qt::CopyAction);
  QDropEvent dropLater(QPointF(7, 7), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &dropLater);
  EXPECT_TRUE(dropLater.isAccepted());
  EXPECT_EQ(manager.Calls, "enter over drop ");
  // Taken off while the manager still exists: declared after the widget, it is destroyed before
  // it.
  RevokeDragDrop(&widget);

  // The base manager accepts nothing.
  TOLEDragAndDropMgr base;
  // Starting from copy shows that the base class itself writes the refusal.
  std::uint32_t effect = DROPEFFECT_COPY;
  EXPECT_EQ(base.DragOver(0, TPointL{}, effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
}

}  // namespace
}  // namespace tmx
