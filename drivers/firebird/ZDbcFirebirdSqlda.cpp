/*
 * Keeps a descriptor area, a raw byte block read as an XSQLDA, together with the value buffers and
 * null indicators its entries point at. A describe call sets sqld to the number of entries; when
 * that exceeds sqln, AllocateSQLDA makes room and the describe is repeated, and InitFields then
 * gives the entries their memory. Index checks use sqln, while loops run to sqld. Entries hold raw
 * pointers into FBuffers and FIndicators, so code that resizes those vectors must set the pointers
 * again.
 */
#include "drivers/firebird/ZDbcFirebirdSqlda.h"

#include <strings.h>

#include <cstring>

#include "drivers/firebird/ZDbcFirebirdUtils.h"
#include "src/core/ZMessages.h"

namespace tmx {

TZSQLDA::TZSQLDA(PZConSettings ConSettings) : FConSettings(ConSettings) {
  FArea = std::make_unique<char[]>(XSQLDA_LENGTH(0));
  std::memset(FArea.get(), 0, XSQLDA_LENGTH(0));
  GetData()->version = SQLDA_VERSION1;
}

// Only the header is carried over, so sqld survives while the old entries and their buffers are
// dropped; describe again and call InitFields before using an entry.
void TZSQLDA::AllocateSQLDA() {
  const int Count = GetData()->sqld;
  const std::size_t Size = XSQLDA_LENGTH(Count);
  auto Area = std::make_unique<char[]>(Size);
  std::memset(Area.get(), 0, Size);
  std::memcpy(Area.get(), FArea.get(), XSQLDA_LENGTH(0));
  FArea = std::move(Area);
  GetData()->sqln = static_cast<ISC_SHORT>(Count);
  FBuffers.assign(static_cast<std::size_t>(Count), {});
  FIndicators.assign(static_cast<std::size_t>(Count), 0);
}

void TZSQLDA::RaiseOutOfRange() {
  throw Exception("Out of Range.");
}

void TZSQLDA::InitFields(bool Parameters) {
  // Growing FIndicators may move it, so it gets its full size before the loop takes addresses into
  // it.
  if (static_cast<int>(FBuffers.size()) < GetFieldCount()) {
    FBuffers.resize(static_cast<std::size_t>(GetFieldCount()));
    FIndicators.resize(static_cast<std::size_t>(GetFieldCount()));
  }
  for (int i = 0; i < GetFieldCount(); ++i) {
    XSQLVAR& V = Var(i);
    // Bit 0 of sqltype is the nullable flag and is masked off before comparing. A VARYING of
    // sqllen 10 gets 12 bytes, two of them for its length prefix.
    std::size_t Size = static_cast<std::size_t>(V.sqllen) + ((V.sqltype & ~1) == SQL_VARYING ? 2 : 0);
    FBuffers[static_cast<std::size_t>(i)].assign(std::max<std::size_t>(Size, 1), 0);
    V.sqldata = FBuffers[static_cast<std::size_t>(i)].data();
    FIndicators[static_cast<std::size_t>(i)] = 0;
    // Parameters are made nullable whatever was described, so that SetNull finds an indicator to
    // write.
    if (Parameters) V.sqltype = static_cast<ISC_SHORT>(V.sqltype | 1);
    V.sqlind = (V.sqltype & 1) ? &FIndicators[static_cast<std::size_t>(i)] : nullptr;
  }
}

void TZSQLDA::SetNull(int Index, bool Value) {
  XSQLVAR& V = Var(Index);
  if (V.sqlind != nullptr) *V.sqlind = Value ? -1 : 0;
}

TZSQLType TZSQLDA::GetFieldSqlType(int Index) const {
  const XSQLVAR& V = Var(Index);
  return ConvertSqlDaTypeToSqlType(V.sqltype, V.sqlsubtype, V.sqlscale,
                                   FConSettings != nullptr ? FConSettings->CPType : cCP_UTF8);
}

std::string TZSQLDA::Name(int, const char* Text, short Length) const {
  // Names are kept as the library gives them (UTF-8 for a UTF8 attachment).
  return std::string(Text, static_cast<std::size_t>(std::max<short>(0, std::min<short>(Length, 32))));
}

std::string TZSQLDA::GetFieldSqlName(int Index) const {
  return Name(Index, Var(Index).sqlname, Var(Index).sqlname_length);
}
std::string TZSQLDA::GetFieldRelationName(int Index) const {
  return Name(Index, Var(Index).relname, Var(Index).relname_length);
}
std::string TZSQLDA::GetFieldOwnerName(int Index) const {
  return Name(Index, Var(Index).ownname, Var(Index).ownname_length);
}
std::string TZSQLDA::GetFieldAliasName(int Index) const {
  return Name(Index, Var(Index).aliasname, Var(Index).aliasname_length);
}

int TZSQLDA::GetFieldIndex(const std::string& FieldName) const {
  for (int i = 0; i < GetFieldCount(); ++i) {
    const std::string Alias = GetFieldAliasName(i);
    if (Alias.size() == FieldName.size() && strcasecmp(Alias.c_str(), FieldName.c_str()) == 0) return i;
  }
  throw Exception("Field \"" + FieldName + "\" was not found");
}

void TZSQLDA::SetFieldType(int Index, int Length, int Scale, int SqlType) {
  XSQLVAR& V = Var(Index);
  V.sqltype = static_cast<ISC_SHORT>(SqlType);
  if (Scale <= 0) V.sqlscale = static_cast<ISC_SHORT>(Scale);
  V.sqllen = static_cast<ISC_SHORT>(Length);
  std::vector<char>& Data = FBuffers[static_cast<std::size_t>(Index)];
  if (Length > 0) {
    // The resize may move the bytes, so sqldata is taken afterwards.
    Data.resize(static_cast<std::size_t>(Length), 0);
    V.sqldata = Data.data();
  } else {
    Data.clear();
    V.sqldata = nullptr;
  }
}

}  // namespace tmx
