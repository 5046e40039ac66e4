// The forward-only result set over a Firebird statement's output descriptor:
// rows fetched one at a time, values read in the descriptor's own formats,
// blobs read in whole when asked for.
#pragma once

#include <ibase.h>

#include "drivers/firebird/ZDbcFirebird.h"
#include "drivers/firebird/ZDbcFirebirdSqlda.h"
#include "drivers/firebird/ZDbcFirebirdUtils.h"
#include "src/dbc/ZDbcAbstractResultSet.h"

namespace tmx {

class TZInterbase6XSQLDAResultSet : public TZAbstractResultSet {
 public:
  // The statement handle and descriptor belong to the statement, which
  // outlives its open result set; the cursor is registered with the
  // connection's active transaction until the last row or Close. CachedLob
  // reads blobs whole with their row; an EXECUTE PROCEDURE (StmtType
  // stExecProc) has its one row in the descriptor already.
  TZInterbase6XSQLDAResultSet(const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                              IZInterbase6Connection* Connection, isc_stmt_handle* StmtHandle, TZSQLDA* Sqlda,
                              bool CachedLob, TZIbSqlStatementType StmtType);
  ~TZInterbase6XSQLDAResultSet() override;

  void Open() override;
  bool Next() override;
  void AfterClose() override;
  bool IsNull(int ColumnIndex) override;
  RawByteString InternalGetString(int ColumnIndex) override;
  const char* GetPAnsiChar(int ColumnIndex, std::size_t& Len) override;
  bool GetBoolean(int ColumnIndex) override;
  std::int32_t GetInt(int ColumnIndex) override;
  std::int64_t GetLong(int ColumnIndex) override;
  std::uint64_t GetULong(int ColumnIndex) override;
  float GetFloat(int ColumnIndex) override;
  double GetDouble(int ColumnIndex) override;
  Extended GetBigDecimal(int ColumnIndex) override;
  TBytes GetBytes(int ColumnIndex) override;
  TDateTime GetDate(int ColumnIndex) override;
  TDateTime GetTime(int ColumnIndex) override;
  TDateTime GetTimestamp(int ColumnIndex) override;
  Ref<IZBlob> GetBlob(int ColumnIndex) override;

  // The result set the caller holds (this one, or a row cache over it): the
  // object that is registered with the transaction as its open cursor.
  void SetTransactionResultSet(IZResultSet* Holder) { FTransactionResultSet = Holder; }

 private:
  // The column's descriptor index after the null check (LastWasNull set).
  int Column(int ColumnIndex);
  std::int64_t ScaledValue(int Index) const;
  RawByteString TextBytes(int Index) const;
  RawByteString BlobBytes(int Index);
  std::uint16_t TextCodePage(int Index) const;
  void EndCursor();
  [[noreturn]] void RaiseConversion(int Index, const char* Target) const;

  IZInterbase6Connection* FConnection;  // uncounted: the statement holds it
  Ref<IZInterbasePlainDriver> FPlainDriver;
  isc_stmt_handle* FStmtHandle;
  TZSQLDA* FSqlda;
  Ref<IZIBTransaction> FTransaction;
  IZResultSet* FTransactionResultSet;
  bool FCachedBlob;
  TZIbSqlStatementType FStmtType;
  bool FCursorOpen = false;
  ISC_STATUS_ARRAY FStatus{};
};

}  // namespace tmx
