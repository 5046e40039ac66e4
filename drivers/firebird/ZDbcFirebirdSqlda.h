// The descriptor areas of a statement's result columns and parameters in the
// client library's own XSQLDA layout, with the value and null-indicator
// buffers of every entry owned here.
#pragma once

#include <ibase.h>

#include <memory>
#include <string>
#include <vector>

#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

class TZSQLDA {
 public:
  explicit TZSQLDA(PZConSettings ConSettings);
  TZSQLDA(const TZSQLDA&) = delete;
  TZSQLDA& operator=(const TZSQLDA&) = delete;

  XSQLDA* GetData() { return reinterpret_cast<XSQLDA*>(FArea.get()); }
  const XSQLDA* GetData() const { return reinterpret_cast<const XSQLDA*>(FArea.get()); }
  int GetFieldCount() const { return GetData()->sqld; }
  // Sizes the area for sqld entries (after a describe that found more).
  void AllocateSQLDA();
  // Gives each entry its value buffer (sqllen, +2 for VARYING) and, for
  // parameters or nullable columns, its indicator.
  void InitFields(bool Parameters);

  // The entry at Index; raises for an index outside the area. Inline: the
  // result set's getters ask for their entry several times per value.
  XSQLVAR& Var(int Index) {
    if (Index < 0 || Index >= GetData()->sqln) RaiseOutOfRange();
    return GetData()->sqlvar[Index];
  }
  const XSQLVAR& Var(int Index) const {
    if (Index < 0 || Index >= GetData()->sqln) RaiseOutOfRange();
    return GetData()->sqlvar[Index];
  }
  int GetIbSqlType(int Index) const { return Var(Index).sqltype & ~1; }
  int GetIbSqlSubType(int Index) const { return Var(Index).sqlsubtype; }
  int GetIbSqlLen(int Index) const { return Var(Index).sqllen; }
  int GetFieldScale(int Index) const { return Var(Index).sqlscale < 0 ? -Var(Index).sqlscale : 0; }
  bool IsNullable(int Index) const { return (Var(Index).sqltype & 1) != 0; }
  bool IsBlob(int Index) const { return GetIbSqlType(Index) == SQL_BLOB; }
  bool IsNull(int Index) const {
    const XSQLVAR& V = Var(Index);
    return V.sqlind != nullptr && *V.sqlind == -1;
  }
  void SetNull(int Index, bool Value);
  TZSQLType GetFieldSqlType(int Index) const;
  std::string GetFieldSqlName(int Index) const;
  std::string GetFieldRelationName(int Index) const;
  std::string GetFieldOwnerName(int Index) const;
  std::string GetFieldAliasName(int Index) const;
  // The first entry whose alias equals Name ignoring case; raises otherwise.
  int GetFieldIndex(const std::string& Name) const;
  // Resizes an entry's value buffer (parameters bound as another type).
  void SetFieldType(int Index, int Length, int Scale, int SqlType);
  // The value buffer of an entry.
  char* Buffer(int Index) { return FBuffers[static_cast<std::size_t>(Index)].data(); }

 private:
  [[noreturn]] static void RaiseOutOfRange();
  std::string Name(int Index, const char* Text, short Length) const;

  PZConSettings FConSettings;
  std::unique_ptr<char[]> FArea;
  std::vector<std::vector<char>> FBuffers;
  std::vector<short> FIndicators;
};

}  // namespace tmx
