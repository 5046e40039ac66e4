// Drag and drop in the system's data-object form, as a small layer over Qt's
// drag and drop: data objects holding up to 25 formats, each with its bytes
// in a block of global memory; a drop source; a drop target that a widget's
// drag events reach; the drag loop; and the conversions between data objects
// and Qt's mime data. Everything runs on the GUI thread that registered the
// target or started the drag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/classes/RefCounted.h"

class QMimeData;
class QObject;
class QWidget;

namespace tmx {

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064);
inline constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003);
inline constexpr HRESULT DRAGDROP_S_DROP = 0x40100;
inline constexpr HRESULT DRAGDROP_S_CANCEL = 0x40101;
inline constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x40102;

inline constexpr std::uint16_t CF_TEXT = 1;
inline constexpr std::uint16_t CF_UNICODETEXT = 13;
inline constexpr std::uint16_t CF_HDROP = 15;
inline constexpr std::uint32_t TYMED_HGLOBAL = 1;
inline constexpr std::uint32_t TYMED_ISTREAM = 4;
inline constexpr std::uint32_t DVASPECT_CONTENT = 1;
inline constexpr std::uint32_t DATADIR_GET = 1;
inline constexpr std::uint32_t DATADIR_SET = 2;
inline constexpr std::uint32_t GMEM_MOVEABLE = 0x0002;
inline constexpr std::uint32_t GMEM_ZEROINIT = 0x0040;
inline constexpr std::uint32_t FD_LINKUI = 0x8000;
inline constexpr int MAX_PATH = 260;
// The most formats one data object or enumerator holds.
inline constexpr int OLE_MAX_FORMATS = 25;

// ---- Global memory: a movable block whose bytes are reached while locked.

struct TGlobalBlock;
using HGLOBAL = TGlobalBlock*;

// Nil when the block cannot be had.
HGLOBAL GlobalAlloc(std::uint32_t aFlags, std::size_t aSize);
void* GlobalLock(HGLOBAL aBlock);
bool GlobalUnlock(HGLOBAL aBlock);
std::size_t GlobalSize(HGLOBAL aBlock);
// Nil once freed.
HGLOBAL GlobalFree(HGLOBAL aBlock);

// Memory of the task allocator (target-device records).
void* CoTaskMemAlloc(std::size_t aSize);
void CoTaskMemFree(void* aMemory);

struct TDvTargetDevice {
  std::uint32_t tdSize;  // the record's whole size in bytes
  std::uint16_t tdDriverNameOffset;
  std::uint16_t tdDeviceNameOffset;
  std::uint16_t tdPortNameOffset;
  std::uint16_t tdExtDevmodeOffset;
  std::uint8_t tdData[4];
};

struct TFormatEtc {
  std::uint16_t cfFormat = 0;
  TDvTargetDevice* ptd = nullptr;
  std::uint32_t dwAspect = DVASPECT_CONTENT;
  std::int32_t lindex = -1;
  std::uint32_t tymed = TYMED_HGLOBAL;
};

struct TStgMedium {
  std::uint32_t tymed = 0;
  HGLOBAL hGlobal = nullptr;
  IInterface* pUnkForRelease = nullptr;
};

// The block's text up to its first zero unit (16-bit or 8-bit units).
std::u16string GlobalText16(HGLOBAL aBlock);
std::string GlobalText8(HGLOBAL aBlock);

// Frees the medium's block (or hands it to its release object) and clears it.
void ReleaseStgMedium(TStgMedium* aMedium);

// A format by name: the same name always gives the same number (0xC000 on).
std::uint16_t RegisterClipboardFormat(const std::string& aName);
// The name of a registered format; empty for the standard ones.
std::string ClipboardFormatName(std::uint16_t aFormat);

// The dropped-file list (CF_HDROP): the number of names for aIndex 0xFFFFFFFF,
// else the length of name aIndex, copied into aBuffer (aSize units with the
// terminating zero) when one is given.
std::uint32_t DragQueryFileW(HGLOBAL aDrop, std::uint32_t aIndex, char16_t* aBuffer, std::uint32_t aSize);
// A dropped-file list of the names.
HGLOBAL MakeDropFiles(const std::vector<std::u16string>& aNames);

// ---- The interfaces

class IEnumFORMATETC : public virtual IInterface {
 public:
  virtual HRESULT Next(std::uint32_t aCelt, TFormatEtc* aElements, std::uint32_t* aFetched) = 0;
  virtual HRESULT Skip(std::uint32_t aCelt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(Ref<IEnumFORMATETC>& aEnum) = 0;
};

class IDataObject : public virtual IInterface {
 public:
  virtual HRESULT GetData(const TFormatEtc& aFormat, TStgMedium& aMedium) = 0;
  virtual HRESULT GetDataHere(const TFormatEtc& aFormat, TStgMedium& aMedium) = 0;
  virtual HRESULT QueryGetData(const TFormatEtc& aFormat) = 0;
  virtual HRESULT GetCanonicalFormatEtc(const TFormatEtc& aFormat, TFormatEtc& aOut) = 0;
  virtual HRESULT SetData(const TFormatEtc& aFormat, const TStgMedium& aMedium, bool aRelease) = 0;
  virtual HRESULT EnumFormatEtc(std::uint32_t aDirection, Ref<IEnumFORMATETC>& aEnum) = 0;
  virtual HRESULT DAdvise() = 0;
  virtual HRESULT DUnadvise() = 0;
  virtual HRESULT EnumDAdvise(Ref<IInterface>& aEnum) = 0;
};

struct TPointL {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

class IDropTarget : public virtual IInterface {
 public:
  virtual HRESULT DragEnter(IDataObject* aDataObject, std::uint32_t aKeyState, TPointL aPoint,
                            std::uint32_t& aEffect) = 0;
  virtual HRESULT DragOver(std::uint32_t aKeyState, TPointL aPoint, std::uint32_t& aEffect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* aDataObject, std::uint32_t aKeyState, TPointL aPoint,
                       std::uint32_t& aEffect) = 0;
};

class IDropSource : public virtual IInterface {
 public:
  virtual HRESULT QueryContinueDrag(bool aEscapePressed, std::uint32_t aKeyState) = 0;
  virtual HRESULT GiveFeedback(std::uint32_t aEffect) = 0;
};

// ---- The classes

// Receives a drop target's notifications; the base accepts nothing.
class TOLEDragAndDropMgr {
 public:
  virtual ~TOLEDragAndDropMgr() = default;
  virtual HRESULT DragEnter(IDataObject* aDataObject, std::uint32_t aKeyState, TPointL aPoint,
                            std::uint32_t& aEffect);
  virtual HRESULT DragOver(std::uint32_t aKeyState, TPointL aPoint, std::uint32_t& aEffect);
  virtual HRESULT DragLeave();
  virtual HRESULT Drop(IDataObject* aDataObject, std::uint32_t aKeyState, TPointL aPoint, std::uint32_t& aEffect);

  // A new block with aSize bytes of aData; false for no data or no memory.
  static bool GetStorageForBytes(TStgMedium& aMedium, const void* aData, std::size_t aSize);
  // The text's code units (callers add the terminating zero); false for empty text.
  static bool GetStorageForString(TStgMedium& aMedium, const std::u16string& aText);
  static bool GetStorageForString(TStgMedium& aMedium, const std::string& aText);
  // A file-group descriptor of one linked file named aFileName (cut to 259
  // units); false for an empty name or no memory.
  static bool GetStorageForFileDescriptor(TStgMedium& aMedium, const std::u16string& aFileName);
};

// The size of the file-group descriptor with one file.
inline constexpr std::size_t kFileGroupDescriptorSize = 596;

class TOLEDropTarget : public RefCounted, public IDropTarget {
 public:
  explicit TOLEDropTarget(TOLEDragAndDropMgr* aManager) : FManager(aManager) {}
  HRESULT DragEnter(IDataObject* aDataObject, std::uint32_t aKeyState, TPointL aPoint,
                    std::uint32_t& aEffect) override;
  HRESULT DragOver(std::uint32_t aKeyState, TPointL aPoint, std::uint32_t& aEffect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* aDataObject, std::uint32_t aKeyState, TPointL aPoint, std::uint32_t& aEffect) override;

 private:
  TOLEDragAndDropMgr* FManager;  // not owned
};

class TOLEDropSource : public RefCounted, public IDropSource {
 public:
  HRESULT QueryContinueDrag(bool aEscapePressed, std::uint32_t aKeyState) override;
  HRESULT GiveFeedback(std::uint32_t aEffect) override;
};

class TOLEEnumFormatEtc : public RefCounted, public IEnumFORMATETC {
 public:
  TOLEEnumFormatEtc(const TFormatEtc* aFormats, int aIndex, int aCount);
  ~TOLEEnumFormatEtc() override;
  HRESULT Next(std::uint32_t aCelt, TFormatEtc* aElements, std::uint32_t* aFetched) override;
  HRESULT Skip(std::uint32_t aCelt) override;
  HRESULT Reset() override;
  HRESULT Clone(Ref<IEnumFORMATETC>& aEnum) override;

 private:
  TFormatEtc FFormats[OLE_MAX_FORMATS];
  int FCount = 0;
  int FIndex = 0;
};

class TOLEDataObject : public RefCounted, public IDataObject {
 public:
  // Copies the formats and takes over the media; a count over 25 keeps the
  // first 25 (the media beyond are released).
  TOLEDataObject(const TFormatEtc* aFormats, TStgMedium* aMedia, int aCount);
  ~TOLEDataObject() override;
  HRESULT GetData(const TFormatEtc& aFormat, TStgMedium& aMedium) override;
  HRESULT GetDataHere(const TFormatEtc& aFormat, TStgMedium& aMedium) override;
  HRESULT QueryGetData(const TFormatEtc& aFormat) override;
  HRESULT GetCanonicalFormatEtc(const TFormatEtc& aFormat, TFormatEtc& aOut) override;
  HRESULT SetData(const TFormatEtc& aFormat, const TStgMedium& aMedium, bool aRelease) override;
  HRESULT EnumFormatEtc(std::uint32_t aDirection, Ref<IEnumFORMATETC>& aEnum) override;
  HRESULT DAdvise() override;
  HRESULT DUnadvise() override;
  HRESULT EnumDAdvise(Ref<IInterface>& aEnum) override;
  int Count() const { return FCount; }

 private:
  int LookupFormatEtc(const TFormatEtc& aFormat) const;

  TFormatEtc FFormats[OLE_MAX_FORMATS];
  TStgMedium FMedia[OLE_MAX_FORMATS];
  int FCount = 0;
};

// ---- Over Qt

// A data object holding Qt's mime data: text as CF_UNICODETEXT and CF_TEXT,
// local files as CF_HDROP, every other mime type under the format of its name.
Ref<IDataObject> MimeDataToDataObject(const QMimeData* aMimeData);
// Qt's mime data of a data object's formats (the caller owns it).
QMimeData* DataObjectToMimeData(IDataObject* aDataObject);
// Runs Qt's drag loop with the data object from aSource; aEffect gets the
// effect the target chose. DRAGDROP_S_DROP when dropped, DRAGDROP_S_CANCEL otherwise.
HRESULT DoDragDrop(QObject* aSource, IDataObject* aDataObject, IDropSource* aDropSource, std::uint32_t aOkEffects,
                   std::uint32_t& aEffect);
// Makes aWidget's drag events reach aTarget until revoked or the widget goes.
bool RegisterDragDrop(QWidget* aWidget, const Ref<IDropTarget>& aTarget);
bool RevokeDragDrop(QWidget* aWidget);

}  // namespace tmx
