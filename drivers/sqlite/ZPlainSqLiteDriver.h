// The binding of the SQLite 3 library: its entry points bound by name after
// loading, one operation per entry point, the client code pages and the
// English text of every result code. Everything above reaches the library
// only through IZSQLitePlainDriver. Types and result codes come from the
// library's own <sqlite3.h>.
#pragma once

#include <sqlite3.h>

#include <cstdint>

#include "src/dbc/ZPlainDriver.h"

namespace tmx {

using Tsqlite3_callback = int (*)(void*, int, char**, char**);
using Tsqlite3_destructor = void (*)(void*);
using Tsqlite3_function = void (*)(sqlite3_context*, int, sqlite3_value**);

// The plain-handle contract with SQLite 3: Open gives a connection, Prepare_v2 a statement on it,
// and Step a row to read. Columns count from 0 but parameters from 1. An int result may be a
// result code, a count or an index, so check which before comparing it with SQLITE_OK.
class IZSQLitePlainDriver : public virtual IZPlainDriver {
 public:
  static constexpr TGUID IID = MakeGuid("B931C952-3076-4ECB-9630-D900E8DB9869");

  // True when the library reports each column's origin (name and table).
  virtual bool CompiledWith_SQLITE_ENABLE_COLUMN_METADATA() = 0;
  // SQLite usually hands back a handle even when opening fails, so that the error text can be read
  // from it; such a handle still needs closing.
  virtual int Open(const char* FileName, sqlite3*& Handle) = 0;
  // sqlite3_close refuses with SQLITE_BUSY while statements or backups on the connection are
  // unfinished, and the connection then stays open. Finalize and finish those first.
  virtual int Close(sqlite3* db) = 0;
  // Runs the semicolon-separated statements in turn, calling Callback once per result row; a
  // nonzero answer from it stops the run with SQLITE_ABORT. Error text in ErrMsg comes from the
  // library's allocator, so release it with FreeMem, not with delete or free.
  virtual int Execute(sqlite3* db, const char* SQL, Tsqlite3_callback Callback, void* Arg, char*& ErrMsg) = 0;
  virtual std::int64_t LastInsertRowId(sqlite3* db) = 0;
  // Counts rows touched directly by the last completed INSERT, UPDATE or DELETE; rows changed by
  // triggers or foreign key actions are left out. A SELECT in between leaves the number as it was.
  virtual int Changes(sqlite3* db) = 0;
  // The rows changed since the connection opened; -1 when the library
  // lacks the entry point.
  virtual int TotalChanges(sqlite3* db) = 0;
  virtual int LastStatementChanges(sqlite3* db) = 0;
  virtual RawByteString ErrorString(sqlite3* db, int Code) = 0;
  // The text describes the connection's most recent failed call, so fetch it before another call
  // on the same connection replaces it.
  virtual RawByteString ErrorMessage(sqlite3* db) = 0;
  virtual void Interrupt(sqlite3* db) = 0;
  virtual int Complete(const char* SQL) = 0;
  virtual bool Has_sqlite3_column_table_name() = 0;
  // The handler gets Arg and the number of its earlier calls for the same lock; 0 gives up with
  // SQLITE_BUSY, nonzero tries again. A connection holds one handler, and BusyTimeout installs its
  // own in the same place, so the later of the two calls wins.
  virtual int BusyHandler(sqlite3* db, int (*Handler)(void*, int), void* Arg) = 0;
  virtual int BusyTimeout(sqlite3* db, int Milliseconds) = 0;
  virtual void FreeMem(void* P) = 0;
  virtual const char* LibVersion() = 0;
  virtual int FunctionType(sqlite3* db, const char* Name, int ReturnType) = 0;
  virtual void SetResultText(sqlite3_context* Func, const char* Value, int Len) = 0;
  virtual void SetResultInt(sqlite3_context* Func, int Value) = 0;
  virtual void SetResultDouble(sqlite3_context* Func, double Value) = 0;
  virtual void SetResultError(sqlite3_context* Func, const char* Msg, int Len) = 0;
  virtual void* UserData(sqlite3_context* Func) = 0;
  virtual void* AggregateContext(sqlite3_context* Func, int Bytes) = 0;
  virtual int AggregateCount(sqlite3_context* Func) = 0;
  virtual int SetAuthorizer(sqlite3* db,
                            int (*Callback)(void*, int, const char*, const char*, const char*, const char*),
                            void* UserData) = 0;
  virtual void* Trace(sqlite3* db, void (*Callback)(void*, const char*), void* UserData) = 0;
  // Compiles the first statement of SQL and points Tail past it, so a script is worked through by
  // preparing again from Tail. With "SELECT 1; SELECT 2" Tail starts after the first semicolon. A
  // negative nBytes reads up to the terminating zero. Blank or comment-only text succeeds with a
  // null Stmt.
  virtual int Prepare(sqlite3* db, const char* SQL, int nBytes, sqlite3_stmt*& Stmt, const char** Tail) = 0;
  // Unlike statements from Prepare, these keep their SQL text: Step recompiles them after a schema
  // change and returns the specific error itself, where the older form answers SQLITE_ERROR until
  // reset or finalize gives the detail.
  virtual int Prepare_v2(sqlite3* db, const char* SQL, int nBytes, sqlite3_stmt*& Stmt,
                         const char** Tail) = 0;
  virtual int Prepare16(sqlite3* db, const void* SQL, int nBytes, sqlite3_stmt*& Stmt, const void** Tail) = 0;
  virtual int Prepare16_v2(sqlite3* db, const void* SQL, int nBytes, sqlite3_stmt*& Stmt,
                           const void** Tail) = 0;
  virtual int bind_parameter_count(sqlite3_stmt* Stmt) = 0;
  virtual const char* bind_parameter_name(sqlite3_stmt* Stmt, int ParamIndex) = 0;
  // Name must carry its prefix as written in the SQL, such as ":id". An unknown name gives 0,
  // which is no valid parameter index.
  virtual int bind_parameter_index(sqlite3_stmt* Stmt, const char* Name) = 0;
  // Sets the parameters back to NULL. reset leaves bindings in place, so a statement run again
  // without this keeps the old values where nothing new is bound.
  virtual int clear_bindings(sqlite3_stmt* Stmt) = 0;
  virtual int column_count(sqlite3_stmt* Stmt) = 0;
  virtual const char* column_name(sqlite3_stmt* Stmt, int iCol) = 0;
  virtual const char* column_database_name(sqlite3_stmt* Stmt, int iCol) = 0;
  virtual const char* column_table_name(sqlite3_stmt* Stmt, int iCol) = 0;
  virtual const char* column_origin_name(sqlite3_stmt* Stmt, int iCol) = 0;
  virtual const char* column_decltype(sqlite3_stmt* Stmt, int iCol) = 0;
  // SQLITE_ROW means a row is ready for the column readers, SQLITE_DONE that the run has ended;
  // SQLITE_OK is not the success answer here. Pointers taken from the previous row stop being
  // valid at this call.
  virtual int Step(sqlite3_stmt* Stmt) = 0;
  virtual int data_count(sqlite3_stmt* Stmt) = 0;
  // Destructor settles who keeps Buffer alive: SQLITE_STATIC leaves it to the caller,
  // SQLITE_TRANSIENT makes SQLite copy it at once, and a function is called when SQLite is done
  // with it. Bind before the first Step or after reset; in mid-run the answer is SQLITE_MISUSE.
  virtual int bind_blob(sqlite3_stmt* Stmt, int ParamIndex, const void* Buffer, int n,
                        Tsqlite3_destructor Destructor) = 0;
  virtual int bind_double(sqlite3_stmt* Stmt, int ParamIndex, double Value) = 0;
  virtual int bind_int(sqlite3_stmt* Stmt, int ParamIndex, int Value) = 0;
  virtual int bind_int64(sqlite3_stmt* Stmt, int ParamIndex, std::int64_t Value) = 0;
  virtual int bind_null(sqlite3_stmt* Stmt, int ParamIndex) = 0;
  // Bytes counts bytes, not characters, and leaves out the terminator; a negative count reads up
  // to the zero. A two-character text with one accented letter can thus need 3.
  virtual int bind_text(sqlite3_stmt* Stmt, int ParamIndex, const char* Text, int Bytes,
                        Tsqlite3_destructor Destructor) = 0;
  virtual int bind_text16(sqlite3_stmt* Stmt, int ParamIndex, const void* Text, int Bytes,
                          Tsqlite3_destructor Destructor) = 0;
  virtual int bind_value(sqlite3_stmt* Stmt, int ParamIndex, const sqlite3_value* Value) = 0;
  virtual int bind_zeroblob(sqlite3_stmt* Stmt, int ParamIndex, int n) = 0;
  // Ends the statement's life. The code repeats the error of the last run, if it had one, so a
  // failure here does not mean the statement survived; a null Stmt is a no-op.
  virtual int finalize(sqlite3_stmt* Stmt) = 0;
  // Readies the statement for another run. Like finalize it returns the last run's error, which is
  // not a failure of the reset itself.
  virtual int reset(sqlite3_stmt* Stmt) = 0;
  // A zero-length blob reads as null just like SQL NULL; column_type tells the two apart. Take the
  // pointer before asking column_bytes, since a conversion can change the size.
  virtual const void* column_blob(sqlite3_stmt* Stmt, int iCol) = 0;
  virtual int column_bytes(sqlite3_stmt* Stmt, int iCol) = 0;
  virtual int column_bytes16(sqlite3_stmt* Stmt, int iCol) = 0;
  virtual double column_double(sqlite3_stmt* Stmt, int iCol) = 0;
  virtual int column_int(sqlite3_stmt* Stmt, int iCol) = 0;
  virtual std::int64_t column_int64(sqlite3_stmt* Stmt, int iCol) = 0;
  // SQLite owns the text, which lasts until the next Step, reset or finalize, or until another
  // conversion of the same column, such as to UTF-16.
  virtual const char* column_text(sqlite3_stmt* Stmt, int iCol) = 0;
  virtual const void* column_text16(sqlite3_stmt* Stmt, int iCol) = 0;
  // Ask before reading the column: after a converting read, such as column_text on a number, the
  // answer is undefined.
  virtual int column_type(sqlite3_stmt* Stmt, int iCol) = 0;
  virtual sqlite3_value* column_value(sqlite3_stmt* Stmt, int iCol) = 0;
  virtual void ProgressHandler(sqlite3* db, int OpCodes, int (*Callback)(void*), void* UserData) = 0;
  virtual void* CommitHook(sqlite3* db, int (*Callback)(void*), void* UserData) = 0;
  virtual int ReKey(sqlite3* db, const void* Key, int KeyLen) = 0;
  // Encryption builds expect the key right after Open, before the database is first read. A wrong
  // key tends to show up at that first read rather than here.
  virtual int Key(sqlite3* db, const void* Key, int KeyLen) = 0;
  // Copies Source into Dest, which must be a different connection. DestName and SourceName are
  // schema names, "main" being the primary database. A null result is a failure whose code and
  // text sit on Dest.
  virtual sqlite3_backup* backup_init(sqlite3* Dest, const char* DestName, sqlite3* Source,
                                      const char* SourceName) = 0;
  // SQLITE_OK means pages remain, SQLITE_DONE that the copy is whole; a negative nPage copies
  // everything left in one call. After SQLITE_BUSY or SQLITE_LOCKED the step can be tried again.
  virtual int backup_step(sqlite3_backup* Backup, int nPage) = 0;
  // Needed after success and failure alike, since it frees the backup object; called before
  // SQLITE_DONE it abandons the copy.
  virtual int backup_finish(sqlite3_backup* Backup) = 0;
  virtual int backup_remaining(sqlite3_backup* Backup) = 0;
  virtual int backup_pagecount(sqlite3_backup* Backup) = 0;

  // Whether the loaded library exports the key entry point (an encrypted
  // database can be opened only then).
  virtual bool HasKey() = 0;
  virtual bool HasReKey() = 0;
  // Readers of a column's value object: one call of column_value (which
  // takes the connection's lock) serves every question about the value.
  virtual int value_type(sqlite3_value* Value) = 0;
  virtual int value_int(sqlite3_value* Value) = 0;
  virtual std::int64_t value_int64(sqlite3_value* Value) = 0;
  virtual double value_double(sqlite3_value* Value) = 0;
  virtual const char* value_text(sqlite3_value* Value) = 0;
  virtual const void* value_blob(sqlite3_value* Value) = 0;
  virtual int value_bytes(sqlite3_value* Value) = 0;
  // The bound entry points themselves, for the result set's per-value reads
  // (a call per value through this interface costs a fifth of the reading).
  virtual const struct TZSQLiteApi& GetApi() = 0;
};

// The entry points in binding order; the key calls exist only in builds of
// the library with encryption, so their types are written here.
#define TMX_SQLITE_ENTRY_POINTS(X)                                                                           \
  X(sqlite3_open)                                                                                            \
  X(sqlite3_open_v2)                                                                                         \
  X(sqlite3_close)                                                                                           \
  X(sqlite3_prepare)                                                                                         \
  X(sqlite3_prepare_v2)                                                                                      \
  X(sqlite3_prepare16)                                                                                       \
  X(sqlite3_prepare16_v2)                                                                                    \
  X(sqlite3_bind_parameter_count) X(sqlite3_bind_parameter_name) X(sqlite3_bind_parameter_index) X(          \
      sqlite3_clear_bindings) X(sqlite3_column_count) X(sqlite3_column_bytes) X(sqlite3_column_bytes16)      \
      X(sqlite3_column_blob) X(sqlite3_column_double) X(sqlite3_column_int) X(sqlite3_column_int64) X(       \
          sqlite3_column_text) X(sqlite3_column_text16) X(sqlite3_column_type) X(sqlite3_column_value)       \
          X(sqlite3_column_name) X(sqlite3_column_name16) X(sqlite3_column_database_name) X(                 \
              sqlite3_column_database_name16) X(sqlite3_column_table_name) X(sqlite3_column_table_name16)    \
              X(sqlite3_column_origin_name) X(sqlite3_column_origin_name16) X(sqlite3_column_decltype) X(    \
                  sqlite3_column_decltype16) X(sqlite3_step) X(sqlite3_data_count) X(sqlite3_bind_blob)      \
                  X(sqlite3_bind_double) X(sqlite3_bind_int) X(sqlite3_bind_int64) X(sqlite3_bind_null) X(   \
                      sqlite3_bind_text) X(sqlite3_bind_text16) X(sqlite3_bind_value)                        \
                      X(sqlite3_bind_zeroblob) X(sqlite3_finalize) X(sqlite3_reset) X(                       \
                          sqlite3_enable_load_extension) X(sqlite3_exec) X(sqlite3_last_insert_rowid)        \
                          X(sqlite3_changes) X(sqlite3_errmsg) X(sqlite3_errstr) X(sqlite3_extended_errcode) \
                              X(sqlite3_interrupt) X(sqlite3_complete) X(sqlite3_busy_handler)               \
                                  X(sqlite3_busy_timeout) X(sqlite3_free) X(sqlite3_libversion)              \
                                      X(sqlite3_result_text) X(sqlite3_result_int) X(sqlite3_result_double)  \
                                          X(sqlite3_result_error) X(sqlite3_user_data)                       \
                                              X(sqlite3_aggregate_context) X(sqlite3_aggregate_count)        \
                                                  X(sqlite3_set_authorizer) X(sqlite3_trace) X(              \
                                                      sqlite3_progress_handler) X(sqlite3_commit_hook)       \
                                                      X(sqlite3_backup_init) X(sqlite3_backup_step) X(       \
                                                          sqlite3_backup_finish) X(sqlite3_backup_remaining) \
                                                          X(sqlite3_backup_pagecount) X(sqlite3_value_type)  \
                                                              X(sqlite3_value_int) X(sqlite3_value_int64)    \
                                                                  X(sqlite3_value_double)                    \
                                                                      X(sqlite3_value_text)                  \
                                                                          X(sqlite3_value_blob)              \
                                                                              X(sqlite3_value_bytes)

// One slot per entry point; an empty slot means the library lacks the name.
struct TZSQLiteApi {
// The leading :: reaches the library's own declaration, as the slot bears the same name.
// sqlite3_close thus gets a slot of type int (*)(sqlite3*), and slot types follow <sqlite3.h> by
// themselves. decltype does not evaluate its operand, so the slots create no link-time need for
// the library.
#define TMX_SQLITE_SLOT(name) decltype(&::name) name = nullptr;
  TMX_SQLITE_ENTRY_POINTS(TMX_SQLITE_SLOT)
#undef TMX_SQLITE_SLOT
  // sqlite3_function_type has no declaration in current headers.
  int (*sqlite3_function_type)(sqlite3*, const char*, int) = nullptr;
  // This slot and the two below lie outside TMX_SQLITE_ENTRY_POINTS, so code that walks that list
  // does not reach them and must name them itself.
  int (*sqlite3_rekey)(sqlite3*, const void*, int) = nullptr;
  int (*sqlite3_key)(sqlite3*, const void*, int) = nullptr;
  int (*sqlite3_total_changes)(sqlite3*) = nullptr;
};

// Implements the interface over one table of function pointers, FApi. The constructor is
// protected, so a concrete driver such as TZSQLite3PlainDriver derives from it and supplies the
// protocol, description and Clone.
class TZSQLiteBaseDriver : public TZAbstractPlainDriver, public virtual IZSQLitePlainDriver {
 public:
  bool CompiledWith_SQLITE_ENABLE_COLUMN_METADATA() override;
  int Open(const char* FileName, sqlite3*& Handle) override;
  int Close(sqlite3* db) override;
  int Execute(sqlite3* db, const char* SQL, Tsqlite3_callback Callback, void* Arg, char*& ErrMsg) override;
  std::int64_t LastInsertRowId(sqlite3* db) override;
  int Changes(sqlite3* db) override;
  int TotalChanges(sqlite3* db) override;
  int LastStatementChanges(sqlite3*) override { return SQLITE_MISUSE; }
  RawByteString ErrorString(sqlite3* db, int Code) override;
  RawByteString ErrorMessage(sqlite3* db) override;
  void Interrupt(sqlite3* db) override;
  int Complete(const char* SQL) override;
  // Judged by the bound slot rather than by a version number, as in HasKey and HasReKey; until the
  // slot is filled the answer is false.
  bool Has_sqlite3_column_table_name() override { return FApi.sqlite3_column_table_name != nullptr; }
  int BusyHandler(sqlite3* db, int (*Handler)(void*, int), void* Arg) override;
  int BusyTimeout(sqlite3* db, int Milliseconds) override;
  void FreeMem(void* P) override;
  const char* LibVersion() override;
  int FunctionType(sqlite3*, const char*, int) override { return SQLITE_MISUSE; }
  void SetResultText(sqlite3_context* Func, const char* Value, int Len) override;
  void SetResultInt(sqlite3_context* Func, int Value) override;
  void SetResultDouble(sqlite3_context* Func, double Value) override;
  void SetResultError(sqlite3_context* Func, const char* Msg, int Len) override;
  void* UserData(sqlite3_context* Func) override;
  void* AggregateContext(sqlite3_context* Func, int Bytes) override;
  int AggregateCount(sqlite3_context* Func) override;
  int SetAuthorizer(sqlite3* db,
                    int (*Callback)(void*, int, const char*, const char*, const char*, const char*),
                    void* UserData) override;
  void* Trace(sqlite3* db, void (*Callback)(void*, const char*), void* UserData) override;
  int Prepare(sqlite3* db, const char* SQL, int nBytes, sqlite3_stmt*& Stmt, const char** Tail) override;
  int Prepare_v2(sqlite3* db, const char* SQL, int nBytes, sqlite3_stmt*& Stmt, const char** Tail) override;
  int Prepare16(sqlite3* db, const void* SQL, int nBytes, sqlite3_stmt*& Stmt, const void** Tail) override;
  int Prepare16_v2(sqlite3* db, const void* SQL, int nBytes, sqlite3_stmt*& Stmt, const void** Tail) override;
  int bind_parameter_count(sqlite3_stmt* Stmt) override;
  const char* bind_parameter_name(sqlite3_stmt* Stmt, int ParamIndex) override;
  int bind_parameter_index(sqlite3_stmt* Stmt, const char* Name) override;
  int clear_bindings(sqlite3_stmt* Stmt) override;
  int column_count(sqlite3_stmt* Stmt) override;
  const char* column_name(sqlite3_stmt* Stmt, int iCol) override;
  const char* column_database_name(sqlite3_stmt* Stmt, int iCol) override;
  const char* column_table_name(sqlite3_stmt* Stmt, int iCol) override;
  const char* column_origin_name(sqlite3_stmt* Stmt, int iCol) override;
  const char* column_decltype(sqlite3_stmt* Stmt, int iCol) override;
  int Step(sqlite3_stmt* Stmt) override;
  int data_count(sqlite3_stmt* Stmt) override;
  int bind_blob(sqlite3_stmt* Stmt, int ParamIndex, const void* Buffer, int n,
                Tsqlite3_destructor Destructor) override;
  int bind_double(sqlite3_stmt* Stmt, int ParamIndex, double Value) override;
  int bind_int(sqlite3_stmt* Stmt, int ParamIndex, int Value) override;
  int bind_int64(sqlite3_stmt* Stmt, int ParamIndex, std::int64_t Value) override;
  int bind_null(sqlite3_stmt* Stmt, int ParamIndex) override;
  int bind_text(sqlite3_stmt* Stmt, int ParamIndex, const char* Text, int Bytes,
                Tsqlite3_destructor Destructor) override;
  int bind_text16(sqlite3_stmt* Stmt, int ParamIndex, const void* Text, int Bytes,
                  Tsqlite3_destructor Destructor) override;
  int bind_value(sqlite3_stmt* Stmt, int ParamIndex, const sqlite3_value* Value) override;
  int bind_zeroblob(sqlite3_stmt* Stmt, int ParamIndex, int n) override;
  int finalize(sqlite3_stmt* Stmt) override;
  int reset(sqlite3_stmt* Stmt) override;
  const void* column_blob(sqlite3_stmt* Stmt, int iCol) override;
  int column_bytes(sqlite3_stmt* Stmt, int iCol) override;
  int column_bytes16(sqlite3_stmt* Stmt, int iCol) override;
  double column_double(sqlite3_stmt* Stmt, int iCol) override;
  int column_int(sqlite3_stmt* Stmt, int iCol) override;
  std::int64_t column_int64(sqlite3_stmt* Stmt, int iCol) override;
  const char* column_text(sqlite3_stmt* Stmt, int iCol) override;
  const void* column_text16(sqlite3_stmt* Stmt, int iCol) override;
  int column_type(sqlite3_stmt* Stmt, int iCol) override;
  sqlite3_value* column_value(sqlite3_stmt* Stmt, int iCol) override;
  void ProgressHandler(sqlite3* db, int OpCodes, int (*Callback)(void*), void* UserData) override;
  void* CommitHook(sqlite3* db, int (*Callback)(void*), void* UserData) override;
  int ReKey(sqlite3* db, const void* Key, int KeyLen) override;
  int Key(sqlite3* db, const void* Key, int KeyLen) override;
  sqlite3_backup* backup_init(sqlite3* Dest, const char* DestName, sqlite3* Source,
                              const char* SourceName) override;
  int backup_step(sqlite3_backup* Backup, int nPage) override;
  int backup_finish(sqlite3_backup* Backup) override;
  int backup_remaining(sqlite3_backup* Backup) override;
  int backup_pagecount(sqlite3_backup* Backup) override;
  bool HasKey() override { return FApi.sqlite3_key != nullptr; }
  bool HasReKey() override { return FApi.sqlite3_rekey != nullptr; }
  int value_type(sqlite3_value* Value) override;
  int value_int(sqlite3_value* Value) override;
  std::int64_t value_int64(sqlite3_value* Value) override;
  double value_double(sqlite3_value* Value) override;
  const char* value_text(sqlite3_value* Value) override;
  const void* value_blob(sqlite3_value* Value) override;
  int value_bytes(sqlite3_value* Value) override;

  // The reference points into this driver and must not outlive it. A slot called through it may be
  // null, so test the optional ones first.
  const TZSQLiteApi& GetApi() override { return FApi; }

 protected:
  // The loader with the unversioned name as the last resort.
  TZSQLiteBaseDriver();
  void LoadApi() override;
  void LoadCodePages() override;
  // Matches SQLite's char* interface, in which SQL and column text are UTF-8.
  UnicodeString GetUnicodeCodePageName() override { return u"UTF-8"; }

  // Held by value, so one driver object's bindings are separate from another's.
  TZSQLiteApi FApi;
};

// The concrete SQLite 3 driver: it overrides none of the database calls, just the identity and the
// cloning.
class TZSQLite3PlainDriver : public TZSQLiteBaseDriver {
 public:
  TZSQLite3PlainDriver();

  UnicodeString GetProtocol() override { return u"sqlite-3"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for SQLite 3"; }
  Ref<IZPlainDriver> Clone() override;
};

// The fixed English text of a result code (1 to 26), "unknown error" else.
RawByteString SQLiteFixedErrorText(int Code);

}  // namespace tmx
