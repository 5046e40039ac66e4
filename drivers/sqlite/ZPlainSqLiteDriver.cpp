/*
 * Calls SQLite through function pointers looked up at run time instead of linked symbols. The
 * constructors give the loader the library names to try and fill the code page table; LoadApi then
 * fills FApi, and the operations below work only through that table. Most of them forward their
 * arguments and return SQLite's result as it is, so checking a code is left to the caller, as with
 * CheckSQLiteError. Entry points that may be absent are tested for null and get a substitute
 * result; the others go through TMX_CALL.
 */
#include "drivers/sqlite/ZPlainSqLiteDriver.h"

#include <string>

namespace tmx {

namespace {

// Leading and trailing blanks and control characters removed.
RawByteString TrimmedText(const char* P) {
  // Building a string from a null pointer is undefined, so a missing text becomes an empty one.
  if (P == nullptr) return RawByteString();
  RawByteString S(P);
  // First and Last bound the part to keep, Last excluded: "  busy\n" ends with 2 and 6 and yields
  // "busy"; a text of blanks alone ends with both equal and yields nothing. The unsigned casts
  // keep UTF-8 bytes from 0x80 up from comparing as negative and being cut as control characters.
  std::size_t First = 0, Last = S.size();
  while (First < Last && static_cast<unsigned char>(S[First]) <= ' ') ++First;
  while (Last > First && static_cast<unsigned char>(S[Last - 1]) <= ' ') --Last;
  return S.substr(First, Last - First);
}

}  // namespace

// Yields the callable itself, so the arguments follow in a second pair of brackets:
// TMX_CALL(sqlite3_step)(Stmt) becomes NeedEntryPoint(FApi.sqlite3_step, "sqlite3_step")(Stmt).
#define TMX_CALL(name) NeedEntryPoint(FApi.name, #name)

RawByteString SQLiteFixedErrorText(int Code) {
  // The position is the result code, so the order must not change: 5 is SQLITE_BUSY, 19 is
  // SQLITE_CONSTRAINT.
  static const char* const Texts[27] = {"not an error",
                                        "SQL logic error or missing database",
                                        "internal SQLite implementation flaw",
                                        "access permission denied",
                                        "callback requested query abort",
                                        "database is locked",
                                        "database table is locked",
                                        "out of memory",
                                        "attempt to write a readonly database",
                                        "interrupted",
                                        "disk I/O error",
                                        "database disk image is malformed",
                                        "table or record not found",
                                        "database is full",
                                        "unable to open database file",
                                        "database locking protocol failure",
                                        "table contains no data",
                                        "database schema has changed",
                                        "too much data for one table row",
                                        "constraint failed",
                                        "datatype mismatch",
                                        "library routine called out of sequence",
                                        "kernel lacks large file support",
                                        "authorization denied",
                                        "auxiliary database format error",
                                        "bind index out of range",
                                        "file is encrypted or is not a database"};
  // Codes are not reduced to their low byte: the extended code 2067 (19 + 8 * 256) gives "unknown
  // error" here, not "constraint failed". SQLITE_ROW and SQLITE_DONE, 100 and 101, are outside the
  // table too.
  if (Code < 0 || Code > 26) return "unknown error";
  return Texts[Code];
}

// ---------------------------------------------------------------------------
// Construction and loading
// ---------------------------------------------------------------------------

TZSQLiteBaseDriver::TZSQLiteBaseDriver() {
  // The loader starts without names. The one added here ends up last, because a derived
  // constructor runs later and puts its own in front.
  FLoader = std::make_unique<TZNativeLibraryLoader>(std::vector<UnicodeString>{});
  FLoader->AddLocation(u"libsqlite3.so");
}

TZSQLite3PlainDriver::TZSQLite3PlainDriver() {
  // The loader puts a new name in front: the versioned name is tried first.
  FLoader->AddLocation(u"libsqlite3.so.0");
  // The table is built from constants, so it does not depend on LoadApi having run.
  LoadCodePages();
}

Ref<IZPlainDriver> TZSQLite3PlainDriver::Clone() {
  // The clone shares nothing with this driver: it gets its own loader and an FApi that its own
  // LoadApi has to fill.
  return MakeRef<TZSQLite3PlainDriver>();
}

void TZSQLiteBaseDriver::LoadApi() {
  // Starting from a new table keeps addresses of an earlier load from surviving.
  FApi = TZSQLiteApi();
  // Slot is deduced as a reference to a function pointer; removing the reference gives the exact
  // pointer type to cast the raw address to, so one lambda serves every signature.
  auto Bind = [this](auto& Slot, const char* Name) {
    Slot = reinterpret_cast<std::remove_reference_t<decltype(Slot)>>(FLoader->GetAddress(Name));
  };
// One identifier gives both the slot and the symbol looked up, so the two cannot differ. The
// semicolon is part of the macro, which is why its uses have none.
#define TMX_SQLITE_BIND(name) Bind(FApi.name, #name);
  // Of the four names bound after the list, rekey, key and total_changes are tested for null where
  // they are called, so a library without them remains usable.
  TMX_SQLITE_ENTRY_POINTS(TMX_SQLITE_BIND)
  TMX_SQLITE_BIND(sqlite3_function_type)
  TMX_SQLITE_BIND(sqlite3_rekey)
  TMX_SQLITE_BIND(sqlite3_key)
  TMX_SQLITE_BIND(sqlite3_total_changes)
#undef TMX_SQLITE_BIND
}

void TZSQLiteBaseDriver::LoadCodePages() {
  AddCodePage(u"UTF-8", 1, ceUTF8, zCP_UTF8, UnicodeString(), 4);
  AddCodePage(u"UTF-16le", 2, ceUTF16, zCP_UTF16, u"UTF-8");
  AddCodePage(u"UTF-16be", 3, ceUTF16, zCP_UTF16BE, u"UTF-8");
  // The name without a byte order shares zCP_UTF16 with "UTF-16le"; only "UTF-16be" has a code
  // page of its own.
  AddCodePage(u"UTF-16", 4, ceUTF16, zCP_UTF16, u"UTF-8");
}

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------

bool TZSQLiteBaseDriver::CompiledWith_SQLITE_ENABLE_COLUMN_METADATA() {
  // Judged by the exported functions: SQLite has sqlite3_column_table_name only when built with
  // this option, whereas sqlite3_column_name is present anyway.
  return FApi.sqlite3_column_name != nullptr && FApi.sqlite3_column_table_name != nullptr;
}

// A connection is used by one thread at a time, as every connection of the
// library is: the library's own lock around each call on it (its default
// mode) is left out, which spares two lock operations per value read.
int TZSQLiteBaseDriver::Open(const char* FileName, sqlite3*& Handle) {
  // Cleared first, so the caller never sees a stale handle if the call does not get as far as
  // storing one. SQLite usually stores a handle even when opening fails, and that one still has to
  // be closed.
  Handle = nullptr;
  // The older call also reads, writes and creates, but takes no flags, so the library's default
  // locking stays on.
  if (FApi.sqlite3_open_v2 == nullptr) return TMX_CALL(sqlite3_open)(FileName, &Handle);
  return FApi.sqlite3_open_v2(FileName, &Handle,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
}

int TZSQLiteBaseDriver::Close(sqlite3* db) {
  // Gives SQLITE_BUSY and leaves the connection open while statements are not finalized or a
  // backup is not finished.
  return TMX_CALL(sqlite3_close)(db);
}

int TZSQLiteBaseDriver::Execute(sqlite3* db, const char* SQL, Tsqlite3_callback Callback, void* Arg,
                                char*& ErrMsg) {
  // Stays null on success. After an error it may hold text allocated by SQLite, which the caller
  // releases with FreeMem.
  ErrMsg = nullptr;
  return TMX_CALL(sqlite3_exec)(db, SQL, Callback, Arg, &ErrMsg);
}

std::int64_t TZSQLiteBaseDriver::LastInsertRowId(sqlite3* db) {
  return TMX_CALL(sqlite3_last_insert_rowid)(db);
}

int TZSQLiteBaseDriver::Changes(sqlite3* db) {
  // Statements other than INSERT, UPDATE and DELETE leave this count as it was, so after them it
  // still tells of an earlier one.
  return TMX_CALL(sqlite3_changes)(db);
}

int TZSQLiteBaseDriver::TotalChanges(sqlite3* db) {
  // A running total for the connection: 10 before a statement and 13 after it mean 3 rows changed.
  // No real total is negative, so -1 marks a library without the function.
  return FApi.sqlite3_total_changes ? FApi.sqlite3_total_changes(db) : -1;
}

RawByteString TZSQLiteBaseDriver::ErrorString(sqlite3* db, int Code) {
  // These two are answered without calling the library. Otherwise an open handle selects the
  // library's text; without one, or without sqlite3_errstr, the fixed table answers.
  if (Code == SQLITE_OK || Code == SQLITE_NOMEM) return SQLiteFixedErrorText(Code);
  if (db != nullptr && FApi.sqlite3_errstr != nullptr) return TrimmedText(FApi.sqlite3_errstr(Code));
  return SQLiteFixedErrorText(Code);
}

RawByteString TZSQLiteBaseDriver::ErrorMessage(sqlite3* db) {
  // Empty means no message, and CheckSQLiteError then reports the error string alone. The
  // library's text lasts only until later calls on the handle, so a trimmed copy is returned.
  if (FApi.sqlite3_errmsg == nullptr || db == nullptr) return RawByteString();
  return TrimmedText(FApi.sqlite3_errmsg(db));
}

void TZSQLiteBaseDriver::Interrupt(sqlite3* db) {
  TMX_CALL(sqlite3_interrupt)(db);
}

int TZSQLiteBaseDriver::Complete(const char* SQL) {
  return TMX_CALL(sqlite3_complete)(SQL);
}

int TZSQLiteBaseDriver::BusyHandler(sqlite3* db, int (*Handler)(void*, int), void* Arg) {
  return TMX_CALL(sqlite3_busy_handler)(db, Handler, Arg);
}

int TZSQLiteBaseDriver::BusyTimeout(sqlite3* db, int Milliseconds) {
  // A connection has one busy handler: this replaces one set by BusyHandler, and the reverse. Zero
  // or less turns waiting off.
  return TMX_CALL(sqlite3_busy_timeout)(db, Milliseconds);
}

void TZSQLiteBaseDriver::FreeMem(void* P) {
  TMX_CALL(sqlite3_free)(P);
}

const char* TZSQLiteBaseDriver::LibVersion() {
  return TMX_CALL(sqlite3_libversion)();
}

void TZSQLiteBaseDriver::SetResultText(sqlite3_context* Func, const char* Value, int Len) {
  // The null destructor means SQLITE_STATIC: SQLite makes no copy, so Value must stay alive and
  // unchanged until SQLite is done with the result.
  TMX_CALL(sqlite3_result_text)(Func, Value, Len, nullptr);
}

void TZSQLiteBaseDriver::SetResultInt(sqlite3_context* Func, int Value) {
  TMX_CALL(sqlite3_result_int)(Func, Value);
}

void TZSQLiteBaseDriver::SetResultDouble(sqlite3_context* Func, double Value) {
  TMX_CALL(sqlite3_result_double)(Func, Value);
}

void TZSQLiteBaseDriver::SetResultError(sqlite3_context* Func, const char* Msg, int Len) {
  // Unlike SetResultText, the message is copied by SQLite, so a temporary buffer will do.
  TMX_CALL(sqlite3_result_error)(Func, Msg, Len);
}

void* TZSQLiteBaseDriver::UserData(sqlite3_context* Func) {
  return TMX_CALL(sqlite3_user_data)(Func);
}

void* TZSQLiteBaseDriver::AggregateContext(sqlite3_context* Func, int Bytes) {
  // The first call for a group allocates Bytes zeroed bytes, later ones return the same block, and
  // SQLite frees it when the aggregate ends.
  return TMX_CALL(sqlite3_aggregate_context)(Func, Bytes);
}

int TZSQLiteBaseDriver::AggregateCount(sqlite3_context* Func) {
  return TMX_CALL(sqlite3_aggregate_count)(Func);
}

int TZSQLiteBaseDriver::SetAuthorizer(sqlite3* db,
                                      int (*Callback)(void*, int, const char*, const char*, const char*,
                                                      const char*),
                                      void* UserData) {
  return TMX_CALL(sqlite3_set_authorizer)(db, Callback, UserData);
}

void* TZSQLiteBaseDriver::Trace(sqlite3* db, void (*Callback)(void*, const char*), void* UserData) {
  return TMX_CALL(sqlite3_trace)(db, Callback, UserData);
}

int TZSQLiteBaseDriver::Prepare(sqlite3* db, const char* SQL, int nBytes, sqlite3_stmt*& Stmt,
                                const char** Tail) {
  // For statements compiled this way Step reports most failures as plain SQLITE_ERROR, and the
  // specific code comes from reset or finalize. With Prepare_v2 Step returns it directly.
  return TMX_CALL(sqlite3_prepare)(db, SQL, nBytes, &Stmt, Tail);
}

int TZSQLiteBaseDriver::Prepare_v2(sqlite3* db, const char* SQL, int nBytes, sqlite3_stmt*& Stmt,
                                   const char** Tail) {
  // Compiles the first statement only; Tail then points into SQL just behind it, at " select 2"
  // for "select 1; select 2". Blank text or a comment gives SQLITE_OK with a null Stmt.
  return TMX_CALL(sqlite3_prepare_v2)(db, SQL, nBytes, &Stmt, Tail);
}

int TZSQLiteBaseDriver::Prepare16(sqlite3* db, const void* SQL, int nBytes, sqlite3_stmt*& Stmt,
                                  const void** Tail) {
  // nBytes counts bytes, not characters: "select 1" takes 16.
  return TMX_CALL(sqlite3_prepare16)(db, SQL, nBytes, &Stmt, Tail);
}

int TZSQLiteBaseDriver::Prepare16_v2(sqlite3* db, const void* SQL, int nBytes, sqlite3_stmt*& Stmt,
                                     const void** Tail) {
  return TMX_CALL(sqlite3_prepare16_v2)(db, SQL, nBytes, &Stmt, Tail);
}

int TZSQLiteBaseDriver::bind_parameter_count(sqlite3_stmt* Stmt) {
  return TMX_CALL(sqlite3_bind_parameter_count)(Stmt);
}

const char* TZSQLiteBaseDriver::bind_parameter_name(sqlite3_stmt* Stmt, int ParamIndex) {
  // Parameter indexes start at 1, column indexes at 0. A plain "?" has no name and gives null.
  return TMX_CALL(sqlite3_bind_parameter_name)(Stmt, ParamIndex);
}

int TZSQLiteBaseDriver::bind_parameter_index(sqlite3_stmt* Stmt, const char* Name) {
  // Name includes its prefix, as in ":id"; 0 means there is no such parameter.
  return TMX_CALL(sqlite3_bind_parameter_index)(Stmt, Name);
}

int TZSQLiteBaseDriver::clear_bindings(sqlite3_stmt* Stmt) {
  return TMX_CALL(sqlite3_clear_bindings)(Stmt);
}

int TZSQLiteBaseDriver::column_count(sqlite3_stmt* Stmt) {
  return TMX_CALL(sqlite3_column_count)(Stmt);
}

const char* TZSQLiteBaseDriver::column_name(sqlite3_stmt* Stmt, int iCol) {
  return TMX_CALL(sqlite3_column_name)(Stmt, iCol);
}

const char* TZSQLiteBaseDriver::column_database_name(sqlite3_stmt* Stmt, int iCol) {
  // SQLite also gives null for a column that is an expression, so callers meet one case for both.
  return FApi.sqlite3_column_database_name ? FApi.sqlite3_column_database_name(Stmt, iCol) : nullptr;
}

const char* TZSQLiteBaseDriver::column_table_name(sqlite3_stmt* Stmt, int iCol) {
  return FApi.sqlite3_column_table_name ? FApi.sqlite3_column_table_name(Stmt, iCol) : nullptr;
}

const char* TZSQLiteBaseDriver::column_origin_name(sqlite3_stmt* Stmt, int iCol) {
  return FApi.sqlite3_column_origin_name ? FApi.sqlite3_column_origin_name(Stmt, iCol) : nullptr;
}

const char* TZSQLiteBaseDriver::column_decltype(sqlite3_stmt* Stmt, int iCol) {
  return TMX_CALL(sqlite3_column_decltype)(Stmt, iCol);
}

int TZSQLiteBaseDriver::Step(sqlite3_stmt* Stmt) {
  // SQLITE_ROW and SQLITE_DONE are the successful outcomes, not SQLITE_OK; CheckSQLiteError lets
  // both pass.
  return TMX_CALL(sqlite3_step)(Stmt);
}

int TZSQLiteBaseDriver::data_count(sqlite3_stmt* Stmt) {
  return TMX_CALL(sqlite3_data_count)(Stmt);
}

int TZSQLiteBaseDriver::bind_blob(sqlite3_stmt* Stmt, int ParamIndex, const void* Buffer, int n,
                                  Tsqlite3_destructor Destructor) {
  // With a null Destructor SQLite keeps the pointer and reads it at each step, so the buffer must
  // outlive the binding; SQLITE_TRANSIENT makes it copy. A null Buffer binds NULL, not an empty
  // blob.
  return TMX_CALL(sqlite3_bind_blob)(Stmt, ParamIndex, Buffer, n, Destructor);
}

int TZSQLiteBaseDriver::bind_double(sqlite3_stmt* Stmt, int ParamIndex, double Value) {
  return TMX_CALL(sqlite3_bind_double)(Stmt, ParamIndex, Value);
}

int TZSQLiteBaseDriver::bind_int(sqlite3_stmt* Stmt, int ParamIndex, int Value) {
  return TMX_CALL(sqlite3_bind_int)(Stmt, ParamIndex, Value);
}

int TZSQLiteBaseDriver::bind_int64(sqlite3_stmt* Stmt, int ParamIndex, std::int64_t Value) {
  return TMX_CALL(sqlite3_bind_int64)(Stmt, ParamIndex, Value);
}

int TZSQLiteBaseDriver::bind_null(sqlite3_stmt* Stmt, int ParamIndex) {
  return TMX_CALL(sqlite3_bind_null)(Stmt, ParamIndex);
}

int TZSQLiteBaseDriver::bind_text(sqlite3_stmt* Stmt, int ParamIndex, const char* Text, int Bytes,
                                  Tsqlite3_destructor Destructor) {
  return TMX_CALL(sqlite3_bind_text)(Stmt, ParamIndex, Text, Bytes, Destructor);
}

int TZSQLiteBaseDriver::bind_text16(sqlite3_stmt* Stmt, int ParamIndex, const void* Text, int Bytes,
                                    Tsqlite3_destructor Destructor) {
  return TMX_CALL(sqlite3_bind_text16)(Stmt, ParamIndex, Text, Bytes, Destructor);
}

int TZSQLiteBaseDriver::bind_value(sqlite3_stmt* Stmt, int ParamIndex, const sqlite3_value* Value) {
  return TMX_CALL(sqlite3_bind_value)(Stmt, ParamIndex, Value);
}

int TZSQLiteBaseDriver::bind_zeroblob(sqlite3_stmt* Stmt, int ParamIndex, int n) {
  return TMX_CALL(sqlite3_bind_zeroblob)(Stmt, ParamIndex, n);
}

int TZSQLiteBaseDriver::finalize(sqlite3_stmt* Stmt) {
  // The result repeats the failure of the last step, if any; the statement is gone either way.
  return TMX_CALL(sqlite3_finalize)(Stmt);
}

int TZSQLiteBaseDriver::reset(sqlite3_stmt* Stmt) {
  // Needed before binding again once a statement has been stepped. Bindings survive it;
  // clear_bindings is what sets them to NULL.
  return TMX_CALL(sqlite3_reset)(Stmt);
}

const void* TZSQLiteBaseDriver::column_blob(sqlite3_stmt* Stmt, int iCol) {
  // The pointer holds until the next step, reset or finalize, or a conversion of the same column.
  // An empty blob gives null as well as NULL does, so column_type tells them apart.
  return TMX_CALL(sqlite3_column_blob)(Stmt, iCol);
}

int TZSQLiteBaseDriver::column_bytes(sqlite3_stmt* Stmt, int iCol) {
  // Ask after column_text or column_blob: those may convert the value, and the length is that of
  // the converted form.
  return TMX_CALL(sqlite3_column_bytes)(Stmt, iCol);
}

int TZSQLiteBaseDriver::column_bytes16(sqlite3_stmt* Stmt, int iCol) {
  return TMX_CALL(sqlite3_column_bytes16)(Stmt, iCol);
}

double TZSQLiteBaseDriver::column_double(sqlite3_stmt* Stmt, int iCol) {
  return TMX_CALL(sqlite3_column_double)(Stmt, iCol);
}

int TZSQLiteBaseDriver::column_int(sqlite3_stmt* Stmt, int iCol) {
  // Keeps the low 32 bits only: 4294967297 reads as 1. column_int64 reads it whole.
  return TMX_CALL(sqlite3_column_int)(Stmt, iCol);
}

std::int64_t TZSQLiteBaseDriver::column_int64(sqlite3_stmt* Stmt, int iCol) {
  return TMX_CALL(sqlite3_column_int64)(Stmt, iCol);
}

const char* TZSQLiteBaseDriver::column_text(sqlite3_stmt* Stmt, int iCol) {
  return reinterpret_cast<const char*>(TMX_CALL(sqlite3_column_text)(Stmt, iCol));
}

const void* TZSQLiteBaseDriver::column_text16(sqlite3_stmt* Stmt, int iCol) {
  return TMX_CALL(sqlite3_column_text16)(Stmt, iCol);
}

int TZSQLiteBaseDriver::column_type(sqlite3_stmt* Stmt, int iCol) {
  // Ask before reading the value in another type, since the type is undefined after a conversion.
  return TMX_CALL(sqlite3_column_type)(Stmt, iCol);
}

sqlite3_value* TZSQLiteBaseDriver::column_value(sqlite3_stmt* Stmt, int iCol) {
  return TMX_CALL(sqlite3_column_value)(Stmt, iCol);
}

void TZSQLiteBaseDriver::ProgressHandler(sqlite3* db, int OpCodes, int (*Callback)(void*), void* UserData) {
  TMX_CALL(sqlite3_progress_handler)(db, OpCodes, Callback, UserData);
}

void* TZSQLiteBaseDriver::CommitHook(sqlite3* db, int (*Callback)(void*), void* UserData) {
  // A nonzero result of Callback turns the commit into a rollback.
  return TMX_CALL(sqlite3_commit_hook)(db, Callback, UserData);
}

int TZSQLiteBaseDriver::ReKey(sqlite3* db, const void* Key, int KeyLen) {
  // SQLITE_MISUSE does not pass CheckSQLiteError, so a library without encryption cannot look as
  // if it had changed the key.
  return FApi.sqlite3_rekey ? FApi.sqlite3_rekey(db, Key, KeyLen) : SQLITE_MISUSE;
}

int TZSQLiteBaseDriver::Key(sqlite3* db, const void* Key, int KeyLen) {
  return FApi.sqlite3_key ? FApi.sqlite3_key(db, Key, KeyLen) : SQLITE_MISUSE;
}

sqlite3_backup* TZSQLiteBaseDriver::backup_init(sqlite3* Dest, const char* DestName, sqlite3* Source,
                                                const char* SourceName) {
  return TMX_CALL(sqlite3_backup_init)(Dest, DestName, Source, SourceName);
}

int TZSQLiteBaseDriver::backup_step(sqlite3_backup* Backup, int nPage) {
  // SQLITE_OK means pages remain and SQLITE_DONE that the copy is complete; a negative nPage
  // copies all the rest in one call.
  return TMX_CALL(sqlite3_backup_step)(Backup, nPage);
}

int TZSQLiteBaseDriver::backup_finish(sqlite3_backup* Backup) {
  // Releases the backup, also after a failed or unfinished copy.
  return TMX_CALL(sqlite3_backup_finish)(Backup);
}

int TZSQLiteBaseDriver::backup_remaining(sqlite3_backup* Backup) {
  // Refreshed only by backup_step. With backup_pagecount it gives the progress: 25 remaining of
  // 100 is three quarters done.
  return TMX_CALL(sqlite3_backup_remaining)(Backup);
}

int TZSQLiteBaseDriver::backup_pagecount(sqlite3_backup* Backup) {
  return TMX_CALL(sqlite3_backup_pagecount)(Backup);
}

int TZSQLiteBaseDriver::value_type(sqlite3_value* Value) {
  return TMX_CALL(sqlite3_value_type)(Value);
}

int TZSQLiteBaseDriver::value_int(sqlite3_value* Value) {
  return TMX_CALL(sqlite3_value_int)(Value);
}

std::int64_t TZSQLiteBaseDriver::value_int64(sqlite3_value* Value) {
  return TMX_CALL(sqlite3_value_int64)(Value);
}

double TZSQLiteBaseDriver::value_double(sqlite3_value* Value) {
  return TMX_CALL(sqlite3_value_double)(Value);
}

const char* TZSQLiteBaseDriver::value_text(sqlite3_value* Value) {
  return reinterpret_cast<const char*>(TMX_CALL(sqlite3_value_text)(Value));
}

const void* TZSQLiteBaseDriver::value_blob(sqlite3_value* Value) {
  return TMX_CALL(sqlite3_value_blob)(Value);
}

int TZSQLiteBaseDriver::value_bytes(sqlite3_value* Value) {
  // As with column_bytes, call it after value_text or value_blob, so that it measures the form
  // actually read.
  return TMX_CALL(sqlite3_value_bytes)(Value);
}

}  // namespace tmx
