// The vocabulary of the dataset framework: field types and kinds, dataset
// states, record-fetch modes, bookmark flags, update states and data events.
// Ordinals are kept: code and stored components count on them.
#pragma once

#include <cstdint>
#include <vector>

namespace tmx {

enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
  ftFixedWideChar,
  ftWideMemo,
  ftOraTimeStamp,
  ftOraInterval,
  ftLongWord,
  ftShortint,
  ftByte,
  ftExtended,
  ftConnection,
  ftParams,
  ftStream,
  ftTimeStampOffset,
  ftObject,
  ftSingle
};

// The type's name as error messages show it ("String", "Integer", ...).
const char* FieldTypeName(TFieldType type);
// Large-object types, read and written through blob streams.
bool IsBlobType(TFieldType type);

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };
enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
enum TDataAction { daFail, daAbort, daRetry };
enum TUpdateKind { ukModify, ukInsert, ukDelete };

enum TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
  deFocusControl,
  deParentScroll,
  deConnectChange,
  deReconcileError,
  deDisabledStateChange
};

// Sets are bit masks of their enumeration's ordinals.
template <class E>
constexpr unsigned SetOf(E value) {
  return 1u << static_cast<unsigned>(value);
}
template <class E, class... Rest>
constexpr unsigned SetOf(E first, Rest... rest) {
  return SetOf(first) | SetOf(rest...);
}
template <class E>
constexpr bool InSet(unsigned set, E value) {
  return (set & SetOf(value)) != 0;
}

enum TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = unsigned;  // set of TLocateOption

enum TResyncModeItem { rmExact, rmCenter };
using TResyncMode = unsigned;  // set of TResyncModeItem

using TUpdateStatusSet = unsigned;  // set of TUpdateStatus

// Field-definition attributes.
enum TFieldAttribute { faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed };
using TFieldAttributes = unsigned;  // set of TFieldAttribute

// An opaque record buffer: the dataset allocates it and alone looks inside.
using TRecordBuffer = std::uint8_t*;
// A bookmark: the bytes a dataset gives to find a record again.
using TBookmark = std::vector<std::uint8_t>;
using TBytes = std::vector<std::uint8_t>;

}  // namespace tmx
