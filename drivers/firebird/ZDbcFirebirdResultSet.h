// The forward-only result set over a Firebird statement's output descriptor:
// rows fetched one at a time, values converted from the descriptor's own
// formats; its blobs (read on first use, or whole with their row) and the
// column metadata completed from the catalog. A SELECT's rows are fetched
// ahead of the program by a thread of their own, each copied back into the
// descriptor as the program moves onto it.
#pragma once

#include <ibase.h>

#include <cstdint>
#include <vector>

#include "drivers/firebird/ZDbcFirebird.h"
#include "drivers/firebird/ZDbcFirebirdSqlda.h"
#include "drivers/firebird/ZDbcFirebirdUtils.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcReadAhead.h"
#include "src/dbc/ZDbcResultSet.h"

namespace tmx {

// A column value that the asked type cannot be made of.
class EZIBConvertError : public EZSQLException {
 public:
  using EZSQLException::EZSQLException;
  const char* ClassName() const noexcept override { return "EZIBConvertError"; }
};

// Table facts of the columns: what Open learnt from the descriptor, and,
// for a SELECT the driver's analyser reads, the catalog's row of each column.
class TZInterbaseResultSetMetadata : public TZAbstractResultSetMetadata {
 public:
  using TZAbstractResultSetMetadata::TZAbstractResultSetMetadata;

  void LoadColumns() override;
  bool IsAutoIncrement(int ColumnIndex) override;
  UnicodeString GetColumnName(int ColumnIndex) override;
  UnicodeString GetSchemaName(int ColumnIndex) override;
  UnicodeString GetTableName(int ColumnIndex) override;
  UnicodeString GetCatalogName(int ColumnIndex) override;

 protected:
  void SetColumnPrecisionFromGetColumnsRS(TZColumnInfo& ColumnInfo, IZResultSet* TableColumns) override;
  void ClearColumn(TZColumnInfo& ColumnInfo) override;
};

class TZInterbase6XSQLDAResultSet final : public TZAbstractResultSet {
 public:
  // The statement handle and descriptor belong to the statement, which
  // outlives its open result set. CachedLob reads blobs whole at GetBlob;
  // an EXECUTE PROCEDURE (StmtType stExecProc) has its one row in the
  // descriptor already and opens no server cursor.
  TZInterbase6XSQLDAResultSet(const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                              IZInterbase6Connection* Connection, isc_stmt_handle* StmtHandle, TZSQLDA* Sqlda,
                              bool CachedLob, TZIbSqlStatementType StmtType);
  ~TZInterbase6XSQLDAResultSet() override;

  RawByteString InternalGetString(int ColumnIndex) override;
  void Open() override;
  bool Next() override;
  void AfterClose() override;
  void ResetCursor() override;
  bool IsNull(int ColumnIndex) override;
  const char* GetPAnsiChar(int ColumnIndex, std::size_t& Len) override;
  const char* GetPAnsiChar(int ColumnIndex) override;
  UnicodeString GetString(int ColumnIndex) override;
  AnsiString GetAnsiString(int ColumnIndex) override;
  UTF8String GetUTF8String(int ColumnIndex) override;
  UnicodeString GetUnicodeString(int ColumnIndex) override;
  bool GetBoolean(int ColumnIndex) override;
  std::int32_t GetInt(int ColumnIndex) override;
  std::uint64_t GetULong(int ColumnIndex) override;
  std::int64_t GetLong(int ColumnIndex) override;
  float GetFloat(int ColumnIndex) override;
  double GetDouble(int ColumnIndex) override;
  Currency GetCurrency(int ColumnIndex) override;
  Extended GetBigDecimal(int ColumnIndex) override;
  TBytes GetBytes(int ColumnIndex) override;
  TDateTime GetDate(int ColumnIndex) override;
  TDateTime GetTime(int ColumnIndex) override;
  TDateTime GetTimestamp(int ColumnIndex) override;
  Ref<IZBlob> GetBlob(int ColumnIndex) override;

  // The 8 raw bytes of an 8-byte column (a blob's id for a blob).
  ISC_QUAD GetQuad(int ColumnIndex);

  // The result set the caller holds (this one, or a row cache over it): the
  // object that is registered with the transaction as its open cursor.
  void SetTransactionResultSet(IZResultSet* Holder);

 private:
  // The column's descriptor index after the null check (LastWasNull set).
  // Inline, as CheckColumnIndex: every getter starts with it.
  int Column(int ColumnIndex) {
    CheckColumnIndex(ColumnIndex);
    LastWasNull = FSqlda->IsNull(ColumnIndex - 1);
    return ColumnIndex - 1;
  }
  // Raises when the result set is closed or ColumnIndex names no column.
  void CheckColumnIndex(int ColumnIndex) {
    CheckClosed();
    if (ColumnIndex < 1 || ColumnIndex > FSqlda->GetFieldCount()) RaiseColumnIndex(ColumnIndex);
  }
  [[noreturn]] void RaiseColumnIndex(int ColumnIndex) const;
  // The descriptor entry of a column index that Column has checked, without
  // a range check of its own: a getter asks for it several times per value.
  const XSQLVAR& Entry(int Index) const { return FSqlda->GetData()->sqlvar[Index]; }
  int BaseType(int Index) const { return Entry(Index).sqltype & ~1; }
  // The digits after the point of a scaled number (0 when it has none).
  int FieldScale(int Index) const { return Entry(Index).sqlscale < 0 ? -Entry(Index).sqlscale : 0; }
  bool IsScaledInteger(int Index) const;
  // The stored integer of a SHORT, LONG, INT64 or QUAD column.
  std::int64_t StoredInteger(int Index) const;
  // The stored integer without its decimals (truncated towards zero).
  std::int64_t WholePart(int Index) const;
  // The value of a numeric column (scaled, floating point or boolean).
  Extended NumericValue(int Index) const;
  bool IsNumeric(int Index) const;
  // A text column's bytes (CHAR without its trailing blanks).
  const char* TextBytes(int Index, std::size_t& Len) const;
  bool IsText(int Index) const;
  RawByteString TextBlob(int Index);
  // The byte text of a non-text value (numbers in SQL form, with a point).
  const char* ConvertedBytes(int Index, std::size_t& Len);
  std::uint16_t TextCodePage(int Index) const;
  std::uint16_t ClientCP() const;
  UnicodeString DecodeText(int Index);
  // The byte text of a column in CodePage (GetAnsiString, GetUTF8String).
  RawByteString TextInCodePage(int ColumnIndex, std::uint16_t CodePage);
  // Registers the open cursor with the transaction it runs in, so that a
  // commit before its end keeps the transaction (commit retaining).
  using TextReader = TDateTime (*)(const char*, std::size_t, const TZFormatSettings&, bool&);
  TDateTime TextValue(TextReader Read, const char* P, std::size_t Len);
  void RegisterCursor();
  void DeRegisterCursor();
  void BeforeClose() override;
  // Closes the server cursor; false when the server refused.
  bool CloseCursor(ISC_STATUS* Status);
  // The rows of a SELECT's cursor are fetched ahead; those of a SELECT FOR
  // UPDATE are not (the server's cursor is the program's row, and fetching
  // locks the rows).
  bool ReadsAhead() const { return FStmtType == TZIbSqlStatementType::stSelect; }
  void StartReadingAhead();
  // Moves onto the next row read ahead; at the end, raises the failure that
  // ended the rows or closes the cursor.
  bool NextRowAhead();
  // Puts the row read ahead into the descriptor, where the getters read.
  void CopyRowAhead();
  EZIBConvertError CreateIBConvertError(int ColumnIndex, int DataType) const;
  [[noreturn]] void RaiseConversion(int Index) const;

  IZInterbase6Connection* FIBConnection;  // uncounted: the statement holds it
  Ref<IZInterbasePlainDriver> FPlainDriver;
  isc_stmt_handle* FStmtHandleAddr;
  isc_stmt_handle FStmtHandle = 0;  // the open cursor's handle; 0 when none
  TZSQLDA* FSqlda;
  Ref<IZIBTransaction> FIBTransaction;  // the one the open cursor is registered with
  IZResultSet* FTransactionResultSet;
  bool FCachedBlob;
  TZIbSqlStatementType FStmtType;
  bool FClosing = false;
  std::uint16_t FClientCP;
  TZFirebirdCodePageArray FCodePageArray;
  ISC_STATUS_ARRAY FStatus{};
  // Last: the reading ahead stops before the rest goes.
  std::vector<char*> FAheadValues;
  std::vector<std::uint32_t> FAheadLengths;
  TZRowsAhead FRowsAhead;
};

// Where an uncached blob reads from: its id, connection and the transaction
// it was made in. It is registered with that transaction for the blob's
// whole life, so that a commit keeps the transaction's context while the
// blob may still be read. The transaction holds its registrations counted,
// so it is given a token, not the blob: the blob stays free to go when its
// last user lets go (and the connection outlives the transaction's end).
class TZIBBlobSource {
 public:
  TZIBBlobSource(const Ref<IZInterbasePlainDriver>& PlainDriver,
                 const Ref<IZInterbase6Connection>& Connection, const Ref<IZIBTransaction>& Transaction,
                 const ISC_QUAD& BlobId);
  ~TZIBBlobSource();
  TZIBBlobSource(const TZIBBlobSource&) = delete;
  TZIBBlobSource& operator=(const TZIBBlobSource&) = delete;

  // The blob's whole content, read in the registered transaction.
  RawByteString Read() const;

 private:
  ISC_QUAD FBlobId;
  Ref<IZInterbasePlainDriver> FPlainDriver;
  Ref<IZInterbase6Connection> FIBConnection;
  Ref<IZIBTransaction> FTransaction;  // after the connection: it goes first
  Ref<IZBlob> FToken;
};

// A binary blob read from the server on first use.
class TZInterbase6UnCachedBlob : public TZAbstractUnCachedBlob {
 public:
  TZInterbase6UnCachedBlob(const Ref<IZInterbasePlainDriver>& PlainDriver,
                           const Ref<IZInterbase6Connection>& Connection,
                           const Ref<IZIBTransaction>& Transaction, const ISC_QUAD& BlobId);

 protected:
  void ReadLob() override;

 private:
  TZIBBlobSource FSource;
};

// A text blob read from the server on first use, in the client code page.
class TZInterbase6UnCachedClob : public TZAbstractUnCachedCLob {
 public:
  TZInterbase6UnCachedClob(const Ref<IZInterbasePlainDriver>& PlainDriver,
                           const Ref<IZInterbase6Connection>& Connection,
                           const Ref<IZIBTransaction>& Transaction, const ISC_QUAD& BlobId);

 protected:
  void ReadLob() override;

 private:
  TZIBBlobSource FSource;
  std::uint16_t FClientCP = zCP_UTF8;
};

}  // namespace tmx
