/*
 * Carries drag and drop between Qt's events and an OLE-style model of data objects, drop targets
 * and global memory. For a drag over a registered widget, an event filter turns the MIME data into
 * a data object, calls the drop target and answers Qt with the effect it returns. For a drag the
 * program starts, DoDragDrop reads the data object through its enumerator back into MIME data and
 * runs a QDrag. Content travels in memory blocks held by storage media, and whoever holds a medium
 * must release it. Both directions share one process-wide table of format names.
 */
#include "browser/host/OLEDragAndDrop.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "browser/host/CefFileChecks.h"

namespace tmx {

// ---- Global memory

struct TGlobalBlock {
  std::vector<std::uint8_t> Bytes;
  // Counts GlobalLock calls that have not been undone; it guards nothing, and GlobalFree does not
  // look at it.
  int Locks = 0;
};

// The handle is the address of the block record, not of the bytes, which callers get through
// GlobalLock. Lack of memory comes back as null and not as an exception, so callers test for it.
HGLOBAL GlobalAlloc(std::uint32_t, std::size_t aSize) {
  try {
    auto* block = new TGlobalBlock;
    block->Bytes.assign(aSize, 0);  // always zero-filled
    return block;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* GlobalLock(HGLOBAL aBlock) {
  if (aBlock == nullptr) return nullptr;
  ++aBlock->Locks;
  // A block of no bytes still has an address while locked.
  return aBlock->Bytes.empty() ? static_cast<void*>(aBlock) : aBlock->Bytes.data();
}

bool GlobalUnlock(HGLOBAL aBlock) {
  if (aBlock == nullptr || aBlock->Locks == 0) return false;
  // True means that locks remain: after two GlobalLock calls the first unlock gives true and the
  // second false. The last unlock and a block that was not locked therefore look the same to the
  // caller.
  return --aBlock->Locks > 0;
}

std::size_t GlobalSize(HGLOBAL aBlock) {
  return aBlock != nullptr ? aBlock->Bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL aBlock) {
  delete aBlock;
  return nullptr;
}

void* CoTaskMemAlloc(std::size_t aSize) {
  return std::malloc(aSize);
}

void CoTaskMemFree(void* aMemory) {
  std::free(aMemory);
}

void ReleaseStgMedium(TStgMedium* aMedium) {
  if (aMedium == nullptr) return;
  // An owner given in pUnkForRelease looks after the storage, so the block is freed here only
  // without one. The medium is cleared afterwards, which makes a second release do nothing.
  if (aMedium->pUnkForRelease != nullptr)
    aMedium->pUnkForRelease->Release();
  else if (aMedium->tymed == TYMED_HGLOBAL)
    GlobalFree(aMedium->hGlobal);
  *aMedium = TStgMedium{};
}

namespace {

// The registered formats by name, numbered from 0xC000 as the system does.
struct TFormatTable {
  std::mutex Lock;
  std::map<std::string, std::uint16_t> Numbers;
  std::map<std::uint16_t, std::string> Names;
};

TFormatTable& Formats() {
  static TFormatTable table;
  return table;
}

// A deep copy of a target-device record in task memory (at least 16 bytes).
TDvTargetDevice* CopyTargetDevice(const TDvTargetDevice* aDevice) {
  if (aDevice == nullptr) return nullptr;
  const std::size_t size = std::max<std::size_t>(aDevice->tdSize, sizeof(TDvTargetDevice));
  auto* copy = static_cast<TDvTargetDevice*>(CoTaskMemAlloc(size));
  if (copy == nullptr) return nullptr;
  std::memset(copy, 0, size);
  // Only the bytes the record declares are read. With tdSize 10 the copy is 16 bytes long and the
  // last 6 stay zero.
  std::memcpy(copy, aDevice, std::min<std::size_t>(aDevice->tdSize, size));
  return copy;
}

TFormatEtc DeepCopy(const TFormatEtc& aFormat) {
  TFormatEtc copy = aFormat;
  // A plain copy would share ptd, and both holders would free it.
  copy.ptd = CopyTargetDevice(aFormat.ptd);
  return copy;
}

// A new block with a copy of aBlock's bytes; nil when there is none or no memory.
HGLOBAL DuplicateBlock(HGLOBAL aBlock) {
  const std::size_t size = GlobalSize(aBlock);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (copy == nullptr) return nullptr;
  if (size > 0) std::memcpy(copy->Bytes.data(), aBlock->Bytes.data(), size);
  return copy;
}

// Header of a dropped-file list: the offset of the names, the drop point, the
// non-client flag and the wide-names flag.
struct TDropFiles {
  std::uint32_t pFiles;
  std::int32_t ptX;
  std::int32_t ptY;
  std::int32_t fNC;
  std::int32_t fWide;
};

std::vector<std::u16string> DropFileNames(HGLOBAL aDrop) {
  std::vector<std::u16string> names;
  if (GlobalSize(aDrop) < sizeof(TDropFiles)) return names;
  TDropFiles header;
  std::memcpy(&header, aDrop->Bytes.data(), sizeof header);
  // The offset comes from the data and is limited to the block's size, so one past the end gives
  // no units. A block of 30 bytes with pFiles 20 has 10 bytes or 5 units left; an odd byte at the
  // end is left out.
  const std::size_t units = (GlobalSize(aDrop) - std::min<std::size_t>(header.pFiles, GlobalSize(aDrop))) / 2;
  std::u16string all(units, u'\0');
  if (units > 0) std::memcpy(all.data(), aDrop->Bytes.data() + header.pFiles, units * 2);
  std::size_t start = 0;
  // An empty name ends the list, so a, zero, b, zero, zero gives a and b. A last name without its
  // zero runs to the end of the block, since find then gives a position past it that min cuts
  // back.
  while (start < all.size() && all[start] != u'\0') {
    const std::size_t end = std::min(all.find(u'\0', start), all.size());
    names.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// The block's units up to the first zero one.
template <class C>
std::basic_string<C> ZeroTerminated(HGLOBAL aBlock) {
  const auto* units = static_cast<const C*>(GlobalLock(aBlock));
  if (units == nullptr) return {};
  // The search is bounded by the block's size, so a text without a terminating zero is taken
  // whole. For an empty block the count is 0 and nothing is read at the address GlobalLock gave.
  const std::size_t count = GlobalSize(aBlock) / sizeof(C);
  std::size_t length = 0;
  while (length < count && units[length] != C{}) ++length;
  std::basic_string<C> text(units, length);
  GlobalUnlock(aBlock);
  return text;
}

}  // namespace

std::u16string GlobalText16(HGLOBAL aBlock) {
  return ZeroTerminated<char16_t>(aBlock);
}

std::string GlobalText8(HGLOBAL aBlock) {
  return ZeroTerminated<char>(aBlock);
}

std::uint16_t RegisterClipboardFormat(const std::string& aName) {
  TFormatTable& table = Formats();
  std::lock_guard lock(table.Lock);
  const auto found = table.Numbers.find(aName);
  if (found != table.Numbers.end()) return found->second;
  // Entries are not removed, so the size gives the next free number: the first name gets 0xC000,
  // the third 0xC002. A name keeps its number for the life of the process.
  const auto number = static_cast<std::uint16_t>(0xC000 + table.Numbers.size());
  table.Numbers.emplace(aName, number);
  table.Names.emplace(number, aName);
  return number;
}

std::string ClipboardFormatName(std::uint16_t aFormat) {
  TFormatTable& table = Formats();
  std::lock_guard lock(table.Lock);
  const auto found = table.Names.find(aFormat);
  return found != table.Names.end() ? found->second : std::string();
}

HGLOBAL MakeDropFiles(const std::vector<std::u16string>& aNames) {
  std::u16string all;
  for (const std::u16string& name : aNames) all += name + u'\0';
  all += u'\0';
  // Each name has its own zero and one more ends the list. A single name of 4 units takes 4 + 1 +
  // 1 = 6 units or 12 bytes, which with the 20-byte header makes 32 bytes.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TDropFiles) + all.size() * 2);
  if (block == nullptr) return nullptr;
  const TDropFiles header{sizeof(TDropFiles), 0, 0, 0, 1};
  std::memcpy(block->Bytes.data(), &header, sizeof header);
  std::memcpy(block->Bytes.data() + sizeof header, all.data(), all.size() * 2);
  return block;
}

std::uint32_t DragQueryFileW(HGLOBAL aDrop, std::uint32_t aIndex, char16_t* aBuffer, std::uint32_t aSize) {
  const std::vector<std::u16string> names = DropFileNames(aDrop);
  if (aIndex == 0xFFFFFFFFu) return static_cast<std::uint32_t>(names.size());
  if (aIndex >= names.size()) return 0;
  const std::u16string& name = names[aIndex];
  if (aBuffer == nullptr || aSize == 0) return static_cast<std::uint32_t>(name.size());
  // One place is kept for the zero: a name of 10 units in a buffer of 5 gives 4 units, and 4 is
  // returned. Without a buffer the full length, zero not counted, is returned above.
  const std::size_t copied = std::min<std::size_t>(name.size(), aSize - 1);
  std::memcpy(aBuffer, name.data(), copied * 2);
  aBuffer[copied] = u'\0';
  return static_cast<std::uint32_t>(copied);
}

// ---- TOLEDragAndDropMgr

HRESULT TOLEDragAndDropMgr::DragEnter(IDataObject*, std::uint32_t, TPointL, std::uint32_t& aEffect) {
  // The base class takes no data but still reports S_OK: the call worked, and the effect alone
  // says that nothing is accepted.
  aEffect = DROPEFFECT_NONE;
  return S_OK;
}

HRESULT TOLEDragAndDropMgr::DragOver(std::uint32_t, TPointL, std::uint32_t& aEffect) {
  aEffect = DROPEFFECT_NONE;
  return S_OK;
}

HRESULT TOLEDragAndDropMgr::DragLeave() {
  return S_OK;
}

HRESULT TOLEDragAndDropMgr::Drop(IDataObject*, std::uint32_t, TPointL, std::uint32_t& aEffect) {
  aEffect = DROPEFFECT_NONE;
  return S_OK;
}

bool TOLEDragAndDropMgr::GetStorageForBytes(TStgMedium& aMedium, const void* aData, std::size_t aSize) {
  if (aData == nullptr) return false;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, aSize);
  if (block == nullptr) return false;
  void* bytes = GlobalLock(block);
  if (bytes == nullptr) {
    GlobalFree(block);
    return false;
  }
  if (aSize > 0) std::memcpy(bytes, aData, aSize);
  GlobalUnlock(block);
  // aMedium is written only on success. The null pUnkForRelease makes ReleaseStgMedium free the
  // block, so whoever holds the medium owns it.
  aMedium = TStgMedium{TYMED_HGLOBAL, block, nullptr};
  return true;
}

bool TOLEDragAndDropMgr::GetStorageForString(TStgMedium& aMedium, const std::u16string& aText) {
  // No terminating zero is stored; a reader must stop at the block's size, as ZeroTerminated does.
  // An empty text gives no medium at all.
  return !aText.empty() && GetStorageForBytes(aMedium, aText.data(), aText.size() * sizeof(char16_t));
}

bool TOLEDragAndDropMgr::GetStorageForString(TStgMedium& aMedium, const std::string& aText) {
  return !aText.empty() && GetStorageForBytes(aMedium, aText.data(), aText.size());
}

bool TOLEDragAndDropMgr::GetStorageForFileDescriptor(TStgMedium& aMedium, const std::u16string& aFileName) {
  if (aFileName.empty()) return false;
  // Item count, then one descriptor whose name field (260 units) sits at its end.
  constexpr std::size_t kFlagsOffset = 4;
  constexpr std::size_t kNameOffset = kFileGroupDescriptorSize - MAX_PATH * sizeof(char16_t);
  // Zero-filled, which also supplies the zero after the name and leaves the fields that are not
  // set here at 0.
  std::uint8_t descriptor[kFileGroupDescriptorSize] = {};
  const std::uint32_t count = 1;
  std::memcpy(descriptor, &count, sizeof count);
  std::memcpy(descriptor + kFlagsOffset, &FD_LINKUI, sizeof FD_LINKUI);
  // A longer name is cut so that its terminating zero still fits.
  const std::size_t units = std::min<std::size_t>(aFileName.size(), MAX_PATH - 1);
  std::memcpy(descriptor + kNameOffset, aFileName.data(), units * sizeof(char16_t));
  return GetStorageForBytes(aMedium, descriptor, sizeof descriptor);
}

// ---- TOLEDropTarget and TOLEDropSource

HRESULT TOLEDropTarget::DragEnter(IDataObject* aDataObject, std::uint32_t aKeyState, TPointL aPoint,
                                  std::uint32_t& aEffect) {
  // The target only passes the call on; FManager is used without a test and must live as long as
  // the target can be called.
  return FManager->DragEnter(aDataObject, aKeyState, aPoint, aEffect);
}

HRESULT TOLEDropTarget::DragOver(std::uint32_t aKeyState, TPointL aPoint, std::uint32_t& aEffect) {
  return FManager->DragOver(aKeyState, aPoint, aEffect);
}

HRESULT TOLEDropTarget::DragLeave() {
  return FManager->DragLeave();
}

HRESULT TOLEDropTarget::Drop(IDataObject* aDataObject, std::uint32_t aKeyState, TPointL aPoint,
                             std::uint32_t& aEffect) {
  return FManager->Drop(aDataObject, aKeyState, aPoint, aEffect);
}

HRESULT TOLEDropSource::QueryContinueDrag(bool aEscapePressed, std::uint32_t aKeyState) {
  if (aEscapePressed) return DRAGDROP_S_CANCEL;
  if ((aKeyState & MK_LBUTTON) == 0) return DRAGDROP_S_DROP;
  return S_OK;
}

HRESULT TOLEDropSource::GiveFeedback(std::uint32_t) {
  return DRAGDROP_S_USEDEFAULTCURSORS;
}

// ---- TOLEEnumFormatEtc

TOLEEnumFormatEtc::TOLEEnumFormatEtc(const TFormatEtc* aFormats, int aIndex, int aCount)
    : FCount(std::clamp(aCount, 0, OLE_MAX_FORMATS)), FIndex(aIndex) {
  // The enumerator owns these copies with their target devices and its destructor frees them; the
  // caller's array may go after the constructor.
  for (int i = 0; i < FCount; ++i) FFormats[i] = DeepCopy(aFormats[i]);
}

TOLEEnumFormatEtc::~TOLEEnumFormatEtc() {
  for (int i = 0; i < FCount; ++i) CoTaskMemFree(FFormats[i].ptd);
}

HRESULT TOLEEnumFormatEtc::Next(std::uint32_t aCelt, TFormatEtc* aElements, std::uint32_t* aFetched) {
  std::uint32_t fetched = 0;
  while (fetched < aCelt && FIndex >= 0 && FIndex < FCount && aElements != nullptr) {
    // The caller gets its own ptd and must free it with CoTaskMemFree, as DataObjectToMimeData
    // does. With 3 formats, a first call for 2 gives 2 and S_OK, the next gives 1 and S_FALSE.
    aElements[fetched++] = DeepCopy(FFormats[FIndex++]);
  }
  if (aFetched != nullptr) *aFetched = fetched;
  return fetched == aCelt ? S_OK : S_FALSE;
}

HRESULT TOLEEnumFormatEtc::Skip(std::uint32_t aCelt) {
  // Landing exactly on the end is still S_OK. An index past it is kept, and Next then finds
  // nothing until Reset.
  FIndex += static_cast<int>(aCelt);
  return FIndex > FCount ? S_FALSE : S_OK;
}

HRESULT TOLEEnumFormatEtc::Reset() {
  FIndex = 0;
  return S_OK;
}

HRESULT TOLEEnumFormatEtc::Clone(Ref<IEnumFORMATETC>& aEnum) {
  aEnum = MakeRef<TOLEEnumFormatEtc>(FFormats, FIndex, FCount);
  return S_OK;
}

// ---- TOLEDataObject

TOLEDataObject::TOLEDataObject(const TFormatEtc* aFormats, TStgMedium* aMedia, int aCount)
    : FCount(std::clamp(aCount, 0, OLE_MAX_FORMATS)) {
  for (int i = 0; i < FCount; ++i) {
    FFormats[i] = aFormats[i];
    FFormats[i].ptd = nullptr;  // every format the program stores has none
    // The media pass to this object, which releases them in its destructor; the caller must not do
    // so.
    FMedia[i] = aMedia[i];
  }
  // Those beyond the limit have no owner any more and are released at once, or their blocks would
  // leak.
  for (int i = FCount; i < aCount; ++i) ReleaseStgMedium(&aMedia[i]);
}

TOLEDataObject::~TOLEDataObject() {
  for (int i = 0; i < FCount; ++i) ReleaseStgMedium(&FMedia[i]);
}

int TOLEDataObject::LookupFormatEtc(const TFormatEtc& aFormat) const {
  // tymed is a set of bits, so one common storage kind is enough; format and aspect must be equal.
  // The other fields are not compared, and the first match wins.
  for (int i = 0; i < FCount; ++i)
    if ((FFormats[i].tymed & aFormat.tymed) != 0 && FFormats[i].cfFormat == aFormat.cfFormat &&
        FFormats[i].dwAspect == aFormat.dwAspect)
      return i;
  return -1;
}

HRESULT TOLEDataObject::GetData(const TFormatEtc& aFormat, TStgMedium& aMedium) {
  aMedium = TStgMedium{};
  const int index = LookupFormatEtc(aFormat);
  if (index < 0 || FMedia[index].tymed != TYMED_HGLOBAL) return DV_E_FORMATETC;
  // The caller receives a copy and releases it itself, so the data can be read again, and by more
  // than one reader.
  HGLOBAL copy = DuplicateBlock(FMedia[index].hGlobal);
  if (copy == nullptr) return DV_E_FORMATETC;
  aMedium = TStgMedium{FFormats[index].tymed, copy, nullptr};
  return S_OK;
}

HRESULT TOLEDataObject::GetDataHere(const TFormatEtc&, TStgMedium&) {
  return DV_E_FORMATETC;
}

HRESULT TOLEDataObject::QueryGetData(const TFormatEtc& aFormat) {
  return LookupFormatEtc(aFormat) >= 0 ? S_OK : DV_E_FORMATETC;
}

HRESULT TOLEDataObject::GetCanonicalFormatEtc(const TFormatEtc&, TFormatEtc& aOut) {
  aOut = TFormatEtc{0, nullptr, DVASPECT_CONTENT, -1, 0};
  return E_NOTIMPL;
}

HRESULT TOLEDataObject::SetData(const TFormatEtc&, const TStgMedium&, bool) {
  return E_NOTIMPL;
}

HRESULT TOLEDataObject::EnumFormatEtc(std::uint32_t aDirection, Ref<IEnumFORMATETC>& aEnum) {
  aEnum = nullptr;
  if (aDirection == DATADIR_GET) {
    aEnum = MakeRef<TOLEEnumFormatEtc>(FFormats, 0, FCount);
    return S_OK;
  }
  return aDirection == DATADIR_SET ? E_NOTIMPL : E_INVALIDARG;
}

HRESULT TOLEDataObject::DAdvise() {
  return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT TOLEDataObject::DUnadvise() {
  return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT TOLEDataObject::EnumDAdvise(Ref<IInterface>& aEnum) {
  aEnum = nullptr;
  return OLE_E_ADVISENOTSUPPORTED;
}

// ---- Over Qt

namespace {

constexpr int kQtMaxFormats = OLE_MAX_FORMATS;

// Collects formats and media for a data object.
struct TFormatList {
  TFormatEtc Formats[kQtMaxFormats];
  TStgMedium Media[kQtMaxFormats];
  int Count = 0;

  void Add(std::uint16_t aFormat, const TStgMedium& aMedium) {
    // Add takes over the medium in every case; a full list must therefore release it.
    if (Count == kQtMaxFormats) {
      TStgMedium spare = aMedium;
      ReleaseStgMedium(&spare);
      return;
    }
    Formats[Count] = TFormatEtc{aFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    Media[Count++] = aMedium;
  }
  void AddBytes(std::uint16_t aFormat, const void* aData, std::size_t aSize) {
    TStgMedium medium;
    if (TOLEDragAndDropMgr::GetStorageForBytes(medium, aData, aSize)) Add(aFormat, medium);
  }
};

std::uint32_t EffectOfActions(Qt::DropActions aActions) {
  std::uint32_t effect = DROPEFFECT_NONE;
  if (aActions & Qt::CopyAction) effect |= DROPEFFECT_COPY;
  if (aActions & Qt::MoveAction) effect |= DROPEFFECT_MOVE;
  if (aActions & Qt::LinkAction) effect |= DROPEFFECT_LINK;
  return effect;
}

Qt::DropActions ActionsOfEffect(std::uint32_t aEffect) {
  Qt::DropActions actions = Qt::IgnoreAction;
  if (aEffect & DROPEFFECT_COPY) actions |= Qt::CopyAction;
  if (aEffect & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
  if (aEffect & DROPEFFECT_LINK) actions |= Qt::LinkAction;
  return actions;
}

// The one action a target's effect chooses: copy before move before link.
Qt::DropAction ActionOfEffect(std::uint32_t aEffect) {
  if (aEffect & DROPEFFECT_COPY) return Qt::CopyAction;
  if (aEffect & DROPEFFECT_MOVE) return Qt::MoveAction;
  if (aEffect & DROPEFFECT_LINK) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

std::uint32_t KeyStateOf(Qt::MouseButtons aButtons, Qt::KeyboardModifiers aModifiers) {
  std::uint32_t state = 0;
  if (aButtons & Qt::LeftButton) state |= MK_LBUTTON;
  if (aButtons & Qt::RightButton) state |= MK_RBUTTON;
  if (aButtons & Qt::MiddleButton) state |= MK_MBUTTON;
  if (aModifiers & Qt::ShiftModifier) state |= MK_SHIFT;
  if (aModifiers & Qt::ControlModifier) state |= MK_CONTROL;
  return state;
}

// Passes a widget's drag events to its drop target, with the data of the drag
// held as a data object from the drag's entry to its drop or leave.
class TDropTargetFilter : public QObject {
 public:
  // The widget is the parent, so the filter is destroyed with it. The name is what FilterOf looks
  // for.
  TDropTargetFilter(QWidget* aWidget, Ref<IDropTarget> aTarget) : QObject(aWidget), FTarget(std::move(aTarget)) {
    setObjectName(QStringLiteral("tmx-ole-drop-target"));
  }

 protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override {
    switch (aEvent->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        Forward(static_cast<QWidget*>(aWatched), static_cast<QDropEvent*>(aEvent));
        return true;
      case QEvent::DragLeave:
        FData = nullptr;
        FTarget->DragLeave();
        return true;
      default:
        return false;
    }
  }

 private:
  void Forward(QWidget* aWidget, QDropEvent* aEvent) {
    // Drop targets expect screen coordinates, as OLE gives them; DropTargetEvent maps them back to
    // its window.
    const QPoint global = aWidget->mapToGlobal(aEvent->position().toPoint());
    const TPointL point{global.x(), global.y()};
    const std::uint32_t keys = KeyStateOf(aEvent->buttons(), aEvent->modifiers());
    std::uint32_t effect = EffectOfActions(aEvent->possibleActions());
    // The data is converted at the entry and then reused, since moves are frequent and a
    // conversion copies all of it. A later event without held data converts it again.
    if (aEvent->type() == QEvent::DragEnter || !FData) FData = MimeDataToDataObject(aEvent->mimeData());
    if (aEvent->type() == QEvent::DragEnter)
      FTarget->DragEnter(FData.get(), keys, point, effect);
    else if (aEvent->type() == QEvent::DragMove)
      FTarget->DragOver(keys, point, effect);
    else
      FTarget->Drop(FData.get(), keys, point, effect);
    if (aEvent->type() == QEvent::Drop) FData = nullptr;
    // Only an effect the source allows is taken.
    effect &= EffectOfActions(aEvent->possibleActions());
    aEvent->setDropAction(ActionOfEffect(effect));
    // The entry is always taken, whatever its effect: a registered target hears every move, leave and
    // drop of the drag (Qt hands those only to the widget that took the entry), and a target that can
    // take nothing yet may take the drag later on, as the page behind it answers.
    aEvent->setAccepted(effect != DROPEFFECT_NONE || aEvent->type() == QEvent::DragEnter);
  }

  Ref<IDropTarget> FTarget;
  Ref<IDataObject> FData;
};

TDropTargetFilter* FilterOf(QWidget* aWidget) {
  // The filter class has no Q_OBJECT, so findChild cannot tell it from another QObject; the name
  // does that. Direct children only, or the filter of a nested widget would be found.
  return aWidget->findChild<TDropTargetFilter*>(QStringLiteral("tmx-ole-drop-target"), Qt::FindDirectChildrenOnly);
}

}  // namespace

Ref<IDataObject> MimeDataToDataObject(const QMimeData* aMimeData) {
  TFormatList list;
  if (aMimeData != nullptr) {
    // Only a text of its own: Qt also answers a list of addresses as text.
    if (aMimeData->hasFormat(QStringLiteral("text/plain"))) {
      // The zero is part of the data: Hi becomes 3 units or 6 bytes.
      const std::u16string text = aMimeData->text().toStdU16String() + u'\0';
      list.AddBytes(CF_UNICODETEXT, text.data(), text.size() * sizeof(char16_t));
      const QByteArray utf8 = aMimeData->text().toUtf8();
      list.AddBytes(CF_TEXT, utf8.constData(), static_cast<std::size_t>(utf8.size()) + 1);
    }
    std::vector<std::u16string> files;
    for (const QUrl& url : aMimeData->urls())
      if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdU16String());
    if (!files.empty()) {
      if (HGLOBAL drop = MakeDropFiles(files)) list.Add(CF_HDROP, TStgMedium{TYMED_HGLOBAL, drop, nullptr});
    }
    for (const QString& mime : aMimeData->formats()) {
      if (mime == QLatin1String("text/plain") || mime.startsWith(QLatin1String("text/plain;"))) continue;
      const QByteArray bytes = aMimeData->data(mime);
      // The MIME name itself is registered as the format, so DataObjectToMimeData can look it up
      // and restore the entry under the same name.
      list.AddBytes(RegisterClipboardFormat(mime.toStdString()), bytes.constData(),
                    static_cast<std::size_t>(bytes.size()));
    }
  }
  return MakeRef<TOLEDataObject>(list.Formats, list.Media, list.Count);
}

QMimeData* DataObjectToMimeData(IDataObject* aDataObject) {
  auto* mime = new QMimeData;
  Ref<IEnumFORMATETC> formats;
  if (aDataObject == nullptr || aDataObject->EnumFormatEtc(DATADIR_GET, formats) != S_OK || !formats) return mime;
  TFormatEtc format;
  std::uint32_t fetched = 0;
  bool haveText = false;
  while (formats->Next(1, &format, &fetched) == S_OK && fetched == 1) {
    TStgMedium medium;
    const bool read = (format.tymed & TYMED_HGLOBAL) != 0 && aDataObject->GetData(format, medium) == S_OK;
    // Next handed over ptd, so it is freed here whether or not the data could be read.
    CoTaskMemFree(format.ptd);
    if (!read) continue;
    if (format.cfFormat == CF_UNICODETEXT) {
      // Replaces a text taken from CF_TEXT, while CF_TEXT is used only when no text came before
      // it; the Unicode text wins in either order.
      mime->setText(QString::fromStdU16String(GlobalText16(medium.hGlobal)));
      haveText = true;
    } else if (format.cfFormat == CF_TEXT && !haveText) {
      mime->setText(QString::fromStdString(GlobalText8(medium.hGlobal)));
      haveText = true;
    } else if (format.cfFormat == CF_HDROP) {
      QList<QUrl> urls;
      for (const std::u16string& name : DropFileNames(medium.hGlobal))
        urls.append(QUrl::fromLocalFile(QString::fromStdU16String(name)));
      mime->setUrls(urls);
    } else if (const std::string name = ClipboardFormatName(format.cfFormat); !name.empty()) {
      // QByteArray copies the bytes, so the medium can be released right after.
      mime->setData(QString::fromStdString(name),
                    QByteArray(reinterpret_cast<const char*>(medium.hGlobal->Bytes.data()),
                               static_cast<qsizetype>(GlobalSize(medium.hGlobal))));
    }
    ReleaseStgMedium(&medium);
  }
  return mime;
}

HRESULT DoDragDrop(QObject* aSource, IDataObject* aDataObject, IDropSource* aDropSource, std::uint32_t aOkEffects,
                   std::uint32_t& aEffect) {
  aEffect = DROPEFFECT_NONE;
  if (aSource == nullptr || aDataObject == nullptr || aDropSource == nullptr) return E_INVALIDARG;
  QDrag drag(aSource);
  drag.setMimeData(DataObjectToMimeData(aDataObject));
  // Blocks until the drag ends, while events go on being handled. QDrag decides itself when to
  // drop or cancel, so aDropSource is required but not asked.
  const Qt::DropAction done = drag.exec(ActionsOfEffect(aOkEffects));
  aEffect = EffectOfActions(done) & aOkEffects;
  return aEffect != DROPEFFECT_NONE ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
}

bool RegisterDragDrop(QWidget* aWidget, const Ref<IDropTarget>& aTarget) {
  // A widget takes one target; a second registration is refused until RevokeDragDrop has removed
  // the first.
  if (aWidget == nullptr || !aTarget || FilterOf(aWidget) != nullptr) return false;
  aWidget->installEventFilter(new TDropTargetFilter(aWidget, aTarget));
  aWidget->setAcceptDrops(true);
  return true;
}

bool RevokeDragDrop(QWidget* aWidget) {
  TDropTargetFilter* filter = aWidget != nullptr ? FilterOf(aWidget) : nullptr;
  if (filter == nullptr) return false;
  aWidget->removeEventFilter(filter);
  delete filter;
  aWidget->setAcceptDrops(false);
  return true;
}

}  // namespace tmx
