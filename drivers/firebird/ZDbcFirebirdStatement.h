// Firebird statements: prepared on the server, parameters bound into the
// input descriptor in the types the server described (numbers range-checked
// and scaled), results read through the output descriptor. Arrays of
// parameter values run as EXECUTE BLOCK statements in full chunks and a
// remainder.
#pragma once

#include <ibase.h>

#include <array>
#include <memory>

#include "drivers/firebird/ZDbcFirebird.h"
#include "drivers/firebird/ZDbcFirebirdExecuteBlock.h"
#include "drivers/firebird/ZDbcFirebirdSqlda.h"
#include "drivers/firebird/ZDbcFirebirdUtils.h"
#include "src/dbc/ZDbcStatement.h"

namespace tmx {

// What binding a parameter needs besides the value: blobs are written
// through the connection's current transaction, text is converted with the
// connection's settings.
struct TZIBParamContext {
  IZInterbase6Connection* Connection;
  IZClientVariantManager* VariantManager;
  PZConSettings ConSettings;
};

// Writes one parameter value into entry Index of the input descriptor:
// numbers range-checked and scaled, text in the client code page (with the
// NONE character set in the parameter's own), blobs created on the server.
void BindSQLDAParameter(const TZIBParamContext& Context, TZSQLDA& Sqlda, int Index, const TZVariant& Value);
// The scalar form: each of the first ParamCount values into its entry.
void BindSQLDAInParameters(const TZIBParamContext& Context, const std::vector<TZVariant>& Values,
                           int ParamCount, TZSQLDA& Sqlda);
// The array form: rows Offset .. Offset + Rows - 1 of every parameter array
// into a block descriptor of ParamCount entries per row.
void BindSQLDAInParameters(const TZIBParamContext& Context, const std::vector<TZVariant>& Values,
                           int ParamCount, TZSQLDA& Sqlda, int Rows, int Offset);

// Prepares SQL on the statement handle (allocated when 0) and answers the
// server's statement kind; kinds that need their own calls are refused
// ("Statement is not allowed").
TZIbSqlStatementType PrepareStatement(IZInterbasePlainDriver* PlainDriver, isc_db_handle* DBHandle,
                                      isc_tr_handle* TrHandle, int Dialect, const RawByteString& SQL,
                                      PZConSettings ConSettings, isc_stmt_handle& StmtHandle);
// Describes the output row into Sqlda, enlarging it when the server has
// more columns than it holds.
void PrepareResultSqlData(IZInterbasePlainDriver* PlainDriver, const RawByteString& SQL,
                          isc_stmt_handle& StmtHandle, TZSQLDA& Sqlda, PZConSettings ConSettings);
// Describes the parameters into Sqlda (sized beforehand for Capacity
// entries, so that many parameters need one call) and gives each entry its
// buffers.
void PrepareParamSqlData(IZInterbasePlainDriver* PlainDriver, const RawByteString& SQL,
                         isc_stmt_handle& StmtHandle, TZSQLDA& Sqlda, int Capacity,
                         PZConSettings ConSettings);
// DSQL_close closes the cursor, DSQL_drop drops the handle, DSQL_unprepare
// keeps it for the next prepare; nothing for handle 0.
void FreeStatement(IZInterbasePlainDriver* PlainDriver, isc_stmt_handle& StmtHandle, unsigned short Option);
// The rows the last execution touched, by statement kind (-1 for kinds
// without a count).
int GetAffectedRows(IZInterbasePlainDriver* PlainDriver, isc_stmt_handle& StmtHandle,
                    TZIbSqlStatementType StatementType);
// Statements whose execution can give rows: SELECT and EXECUTE PROCEDURE.
bool ReturnsRows(TZIbSqlStatementType StatementType);
// What Execute answers: false for INSERT, UPDATE, DELETE and SELECT ... FOR
// UPDATE, true for every other kind (also DDL and EXECUTE PROCEDURE).
bool ExecuteResult(TZIbSqlStatementType StatementType);

// Runs a prepared statement in the connection's transaction (the row of an
// EXECUTE PROCEDURE lands in Out) and answers its affected rows; under
// auto-commit, work other than a select's cursor is committed.
int ExecuteStatement(IZInterbase6Connection* Connection, isc_stmt_handle& StmtHandle,
                     TZIbSqlStatementType StatementType, TZSQLDA* In, TZSQLDA* Out, PZConSettings ConSettings,
                     const RawByteString& SQL);

class TZInterbase6PreparedStatement : public TZAbstractPreparedStatement {
 public:
  TZInterbase6PreparedStatement(const Ref<IZInterbase6Connection>& Connection, const UnicodeString& SQL,
                                TStrings* Info);
  // Without text: the text comes with each execution (the plain statement).
  TZInterbase6PreparedStatement(const Ref<IZInterbase6Connection>& Connection, TStrings* Info);
  ~TZInterbase6PreparedStatement() override;

  Ref<IZResultSet> ExecuteQueryPrepared() override;
  int ExecuteUpdatePrepared() override;
  bool ExecutePrepared() override;
  void Prepare() override;
  void Unprepare() override;

  TZIbSqlStatementType StatementType() const { return FStatementType; }
  // The block statement of the full chunks (True) or of the remainder
  // (False) and the rows it covers; none before the first batch.
  const TZInterbase6PreparedStatement* BatchStatement(bool FullChunk) const {
    return FBatchStmts[FullChunk].Statement.get();
  }
  int PreparedRowsOfArray(bool FullChunk) const { return FBatchStmts[FullChunk].PreparedRowsOfArray; }

 protected:
  RawByteString GetRawEncodedSQL(const UnicodeString& SQL) override;
  void PrepareInParameters() override;
  void BindInParameters() override;
  void UnPrepareInParameters() override;
  void AfterClose() override;

 private:
  // One batch slot: a prepared EXECUTE BLOCK and the rows it covers.
  struct TZIBStmt {
    Ref<TZInterbase6PreparedStatement> Statement;
    int PreparedRowsOfArray = 0;
  };

  void AddChunk(const RawByteString& Chunk, bool IsParam, RawByteString& Result);
  bool HasOutputColumns() const;
  int ExecuteInternal();
  Ref<IZResultSet> CreateResultSet();
  // A result set of the other execute form still reads this handle's
  // cursor: closed before the statement runs again.
  void CloseResultSetsBut(IZResultSet* Kept);
  void CloseCursorWithoutResultSet();
  TZIBParamContext ParamContext();
  // Fixes the block statements for FInitialArrayCount rows: full chunks
  // and a remainder, each prepared again only when its row count changed.
  void PlanBatch();
  void PrepareArrayStmt(TZIBStmt& Slot, int Rows);
  void ReleaseArrayStmt(TZIBStmt& Slot);
  int ExecuteArrayBatch();

  IZInterbase6Connection* FIbConnection;  // uncounted: the base holds the connection
  Ref<IZInterbasePlainDriver> FPlainDriver;
  isc_stmt_handle FStmtHandle = 0;
  TZIbSqlStatementType FStatementType = TZIbSqlStatementType::stUnknown;
  std::unique_ptr<TZSQLDA> FParamSqlda;
  std::unique_ptr<TZSQLDA> FResultSqlda;
  TZExecuteBlockPlan FBatchPlan;
  // The rows of a full chunk; 0 until the first batch planning.
  int FChunkRows = 0;
  std::array<TZIBStmt, 2> FBatchStmts;  // [false] remainder, [true] full chunk
};

// The plain statement: its text comes with each ExecuteQuery, ExecuteUpdate
// or Execute; the same text again runs on the same preparation.
class TZInterbase6Statement : public TZInterbase6PreparedStatement {
 public:
  TZInterbase6Statement(const Ref<IZInterbase6Connection>& Connection, TStrings* Info)
      : TZInterbase6PreparedStatement(Connection, Info) {}
};

}  // namespace tmx
