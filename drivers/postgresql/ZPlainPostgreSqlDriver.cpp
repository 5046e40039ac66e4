/*
 * Gives the driver one object through which libpq is called by way of function pointers looked up
 * at run time. LoadApi fills the pointer table and the other methods forward through it. Calls on
 * a connection first pass the handle gate, which holds them while the connection is lent to a
 * reader; GetCancel and the calls on results or cancel objects do not. Some functions may be
 * missing from the library: their methods then answer with null, -1, 0 or empty text, or use an
 * older function. The version classes differ here in the character set table they build.
 */
#include "drivers/postgresql/ZPlainPostgreSqlDriver.h"

#include <type_traits>

#include "src/dbc/ZDbcReadAhead.h"

namespace tmx {

// Hands the slot and its libpq name to NeedEntryPoint, whose answer is called at once. It suits
// functions the driver cannot do without; methods that have an answer for a missing function test
// the FApi slot themselves.
#define TMX_CALL(name) NeedEntryPoint(FApi.name, #name)

// Debian ships libpq as "libpq.so.5"; the development link "libpq.so" is the
// fallback. The list is tried in order.
TZPostgreSQLBaseDriver::TZPostgreSQLBaseDriver() {
  FLoader = std::make_unique<TZNativeLibraryLoader>(std::vector<UnicodeString>{});
  FLoader->AddLocation(u"libpq.so");
  FLoader->AddLocation(u"libpq.so.5");
}

// Has to run before the forwarding methods, since they read FApi. The slots carry libpq's exported
// names, so one macro argument gives both the member and the text to look up.
void TZPostgreSQLBaseDriver::LoadApi() {
  // Starts from an empty table, so no pointer from an earlier load survives and a slot not bound
  // below reads as null.
  FApi = TZPOSTGRESQL_API();
  auto Bind = [this](auto& Slot, const char* Name) {
    // The target type comes from the slot's declaration, so the compiler cannot notice a
    // declaration that disagrees with libpq.
    Slot = reinterpret_cast<std::remove_reference_t<decltype(Slot)>>(FLoader->GetAddress(Name));
  };
#define TMX_BIND(name) Bind(FApi.name, #name)
  TMX_BIND(PQconnectdb);
  TMX_BIND(PQsetdbLogin);
  TMX_BIND(PQconndefaults);
  TMX_BIND(PQfinish);
  TMX_BIND(PQreset);
  TMX_BIND(PQrequestCancel);
  TMX_BIND(PQdb);
  TMX_BIND(PQuser);
  TMX_BIND(PQpass);
  TMX_BIND(PQhost);
  TMX_BIND(PQport);
  TMX_BIND(PQtty);
  TMX_BIND(PQoptions);
  TMX_BIND(PQstatus);
  TMX_BIND(PQserverVersion);
  TMX_BIND(PQerrorMessage);
  TMX_BIND(PQsocket);
  TMX_BIND(PQbackendPID);
  TMX_BIND(PQtrace);
  TMX_BIND(PQuntrace);
  TMX_BIND(PQsetNoticeProcessor);
  TMX_BIND(PQclientEncoding);
  TMX_BIND(PQexec);
  TMX_BIND(PQexecParams);
  TMX_BIND(PQprepare);
  TMX_BIND(PQexecPrepared);
  TMX_BIND(PQsendQuery);
  TMX_BIND(PQsendQueryParams);
  TMX_BIND(PQsendPrepare);
  TMX_BIND(PQsendQueryPrepared);
  TMX_BIND(PQgetResult);
  TMX_BIND(PQsetSingleRowMode);
  TMX_BIND(PQnotifies);
  TMX_BIND(PQfreeNotify);
  TMX_BIND(PQisBusy);
  TMX_BIND(PQconsumeInput);
  TMX_BIND(PQgetCancel);
  TMX_BIND(PQfreeCancel);
  TMX_BIND(PQcancel);
  TMX_BIND(PQgetline);
  TMX_BIND(PQputline);
  TMX_BIND(PQgetlineAsync);
  TMX_BIND(PQputnbytes);
  TMX_BIND(PQendcopy);
  TMX_BIND(PQfn);
  TMX_BIND(PQresultStatus);
  TMX_BIND(PQresultErrorMessage);
  TMX_BIND(PQresultErrorField);
  TMX_BIND(PQntuples);
  TMX_BIND(PQnfields);
  TMX_BIND(PQbinaryTuples);
  TMX_BIND(PQfname);
  TMX_BIND(PQfnumber);
  TMX_BIND(PQftable);
  TMX_BIND(PQftablecol);
  TMX_BIND(PQftype);
  TMX_BIND(PQfsize);
  TMX_BIND(PQfmod);
  TMX_BIND(PQcmdStatus);
  TMX_BIND(PQoidValue);
  TMX_BIND(PQoidStatus);
  TMX_BIND(PQcmdTuples);
  TMX_BIND(PQgetvalue);
  TMX_BIND(PQgetlength);
  TMX_BIND(PQgetisnull);
  TMX_BIND(PQclear);
  TMX_BIND(PQmakeEmptyPGresult);
  TMX_BIND(PQescapeStringConn);
  TMX_BIND(PQescapeByteaConn);
  TMX_BIND(PQfreemem);
  TMX_BIND(PQescapeString);
  TMX_BIND(PQescapeBytea);
  TMX_BIND(PQunescapeBytea);
  TMX_BIND(PQescapeLiteral);
  TMX_BIND(PQescapeIdentifier);
  TMX_BIND(lo_open);
  TMX_BIND(lo_close);
  TMX_BIND(lo_read);
  TMX_BIND(lo_write);
  TMX_BIND(lo_lseek);
  TMX_BIND(lo_creat);
  TMX_BIND(lo_tell);
  TMX_BIND(lo_unlink);
  TMX_BIND(lo_import);
  TMX_BIND(lo_export);
#undef TMX_BIND
  // The describe calls are never bound: their operations answer as if missing.
}

// The variant that takes the connection is preferred because it can follow that connection's
// settings; the older one gets no handle. libpq allocates the returned buffer, which has to go
// back through FreeMem.
unsigned char* TZPostgreSQLBaseDriver::EscapeBytea(PGconn* Handle, const unsigned char* From,
                                                   std::size_t FromLen, std::size_t* ToLen) {
  TZHandleGate::Await(Handle);
  if (FApi.PQescapeByteaConn) return FApi.PQescapeByteaConn(Handle, From, FromLen, ToLen);
  if (FApi.PQescapeBytea) return FApi.PQescapeBytea(From, FromLen, ToLen);
  // Reached only when SupportsEncodeBYTEA would answer false, so asking it first avoids the
  // exception.
  throw Exception("can't escape bytea ");
}

// To has to hold 2 * Length + 1 bytes, since every byte may be doubled and libpq adds a
// terminating zero. The returned length leaves that zero out.
std::size_t TZPostgreSQLBaseDriver::EscapeString(PGconn* Handle, char* To, const char* From,
                                                 std::size_t Length, int* Error) {
  TZHandleGate::Await(Handle);
  // Cleared here because the older PQescapeString has no error argument and would leave the
  // caller's variable as it was.
  if (Error) *Error = 0;
  // Empty input writes nothing to To, not even a terminator, so the caller has to go by the
  // returned length.
  if (From == nullptr || Length == 0) return 0;
  if (FApi.PQescapeStringConn) return FApi.PQescapeStringConn(Handle, To, From, Length, Error);
  if (FApi.PQescapeString) return FApi.PQescapeString(To, From, Length);
  throw Exception("can't escape the string!");
}

// Works only on the text passed in, so there is no connection to wait for. The buffer comes from
// libpq and is released with FreeMem.
unsigned char* TZPostgreSQLBaseDriver::UnescapeBytea(const unsigned char* From, std::size_t* ToLen) {
  return TMX_CALL(PQunescapeBytea)(From, ToLen);
}

// For buffers libpq allocated, such as those of EscapeBytea and UnescapeBytea. Results go to
// PQclear and notifications to FreeNotify instead.
void TZPostgreSQLBaseDriver::FreeMem(void* Ptr) {
  TMX_CALL(PQfreemem)(Ptr);
}

// Has to test the same two slots as EscapeBytea, or callers would be sent into its exception.
bool TZPostgreSQLBaseDriver::SupportsEncodeBYTEA() {
  return FApi.PQescapeByteaConn != nullptr || FApi.PQescapeBytea != nullptr;
}

bool TZPostgreSQLBaseDriver::SupportsDecodeBYTEA() {
  return FApi.PQunescapeBytea != nullptr;
}

// With ClientDependent only the function that takes the connection counts, since the older one is
// not told which connection, and so which character set, the text is for. Otherwise either will
// do, as in EscapeString.
bool TZPostgreSQLBaseDriver::SupportsStringEscaping(bool ClientDependent) {
  if (ClientDependent) return FApi.PQescapeStringConn != nullptr;
  return FApi.PQescapeStringConn != nullptr || FApi.PQescapeString != nullptr;
}

// libpq returns an object even when connecting fails, so a non-null pointer proves nothing:
// GetStatus has to be checked, and the object goes to Finish in either case. There is no handle
// yet to wait for.
PGconn* TZPostgreSQLBaseDriver::ConnectDatabase(const char* ConnInfo) {
  return TMX_CALL(PQconnectdb)(ConnInfo);
}

PGconn* TZPostgreSQLBaseDriver::SetDatabaseLogin(const char* Host, const char* Port, const char* Options,
                                                 const char* Tty, const char* Db, const char* User,
                                                 const char* Passwd) {
  return TMX_CALL(PQsetdbLogin)(Host, Port, Options, Tty, Db, User, Passwd);
}

PQconninfoOption* TZPostgreSQLBaseDriver::GetConnectDefaults() {
  return TMX_CALL(PQconndefaults)();
}

// The wait lets a reader give the connection back before libpq frees it. The handle must not be
// used afterwards.
void TZPostgreSQLBaseDriver::Finish(PGconn* Handle) {
  TZHandleGate::Await(Handle);
  TMX_CALL(PQfinish)(Handle);
}

// The handle stays valid, but it now stands for a new session, without the prepared statements and
// settings of the old one.
void TZPostgreSQLBaseDriver::Reset(PGconn* Handle) {
  TZHandleGate::Await(Handle);
  TMX_CALL(PQreset)(Handle);
}

// Waits at the gate, unlike GetCancel and Cancel, which are the way to stop a query while the
// connection is lent.
int TZPostgreSQLBaseDriver::RequestCancel(PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQrequestCancel)(Handle);
}

// The text belongs to the connection, as it does for the similar getters below: it must not be
// freed and is gone after Finish.
char* TZPostgreSQLBaseDriver::GetDatabase(const PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQdb)(Handle);
}

char* TZPostgreSQLBaseDriver::GetUser(const PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQuser)(Handle);
}

char* TZPostgreSQLBaseDriver::GetPassword(const PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQpass)(Handle);
}

char* TZPostgreSQLBaseDriver::GetHost(const PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQhost)(Handle);
}

char* TZPostgreSQLBaseDriver::GetPort(const PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQport)(Handle);
}

char* TZPostgreSQLBaseDriver::GetTTY(const PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQtty)(Handle);
}

char* TZPostgreSQLBaseDriver::GetOptions(const PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQoptions)(Handle);
}

ConnStatusType TZPostgreSQLBaseDriver::GetStatus(const PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQstatus)(Handle);
}

int TZPostgreSQLBaseDriver::GetServerVersion(const PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQserverVersion)(Handle);
}

// The text describes the latest operation and may change with the next one, which is why
// CheckPostgreSQLError copies it at once.
char* TZPostgreSQLBaseDriver::GetErrorMessage(const PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQerrorMessage)(Handle);
}

int TZPostgreSQLBaseDriver::GetSocket(const PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQsocket)(Handle);
}

int TZPostgreSQLBaseDriver::GetBackendPID(const PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQbackendPID)(Handle);
}

void TZPostgreSQLBaseDriver::Trace(PGconn* Handle, FILE* DebugPort) {
  TZHandleGate::Await(Handle);
  TMX_CALL(PQtrace)(Handle, DebugPort);
}

void TZPostgreSQLBaseDriver::Untrace(PGconn* Handle) {
  TZHandleGate::Await(Handle);
  TMX_CALL(PQuntrace)(Handle);
}

// Returns the processor set before, so that a caller can put it back. Arg is passed to Proc with
// each notice and has to stay valid as long as Proc is installed.
PQnoticeProcessor TZPostgreSQLBaseDriver::SetNoticeProcessor(PGconn* Handle, PQnoticeProcessor Proc,
                                                             void* Arg) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQsetNoticeProcessor)(Handle, Proc, Arg);
}

int TZPostgreSQLBaseDriver::GetClientEncoding(const PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQclientEncoding)(Handle);
}

PGresult* TZPostgreSQLBaseDriver::ExecuteQuery(PGconn* Handle, const char* Query) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQexec)(Handle, Query);
}

// Only sends the query. Its results come from PGGetResult, which has to be called until it gives
// null before the next command can be sent.
int TZPostgreSQLBaseDriver::SendQuery(PGconn* Handle, const char* Query) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQsendQuery)(Handle, Query);
}

// Null means that the command is finished, not that it failed: a server error arrives as a result
// of its own. DrainPostgreSQLResults relies on this to end its loop.
PGresult* TZPostgreSQLBaseDriver::PGGetResult(PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQgetResult)(Handle);
}

// Reports only what has already been read from the socket, so a caller that runs no queries has to
// call ConsumeInput first. Each notification is released with FreeNotify.
PGnotify* TZPostgreSQLBaseDriver::Notifies(PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQnotifies)(Handle);
}

void TZPostgreSQLBaseDriver::FreeNotify(PGnotify* Notify) {
  TMX_CALL(PQfreeNotify)(Notify);
}

// Non-zero means that PGGetResult would block. The answer changes as ConsumeInput reads more, so a
// polling loop needs both calls.
int TZPostgreSQLBaseDriver::IsBusy(PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQisBusy)(Handle);
}

int TZPostgreSQLBaseDriver::ConsumeInput(PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQconsumeInput)(Handle);
}

int TZPostgreSQLBaseDriver::GetLine(PGconn* Handle, char* Buffer, int Length) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQgetline)(Handle, Buffer, Length);
}

int TZPostgreSQLBaseDriver::PutLine(PGconn* Handle, const char* Line) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQputline)(Handle, Line);
}

int TZPostgreSQLBaseDriver::GetLineAsync(PGconn* Handle, char* Buffer, int Length) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQgetlineAsync)(Handle, Buffer, Length);
}

int TZPostgreSQLBaseDriver::PutBytes(PGconn* Handle, const char* Buffer, int Length) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQputnbytes)(Handle, Buffer, Length);
}

// Ends a COPY, after which the connection can take commands again. Zero means success here, while
// for SendQuery it means failure.
int TZPostgreSQLBaseDriver::EndCopy(PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQendcopy)(Handle);
}

PGresult* TZPostgreSQLBaseDriver::ExecuteFunction(PGconn* Handle, int FnId, int* ResultBuf, int* ResultLen,
                                                  int ResultIsInt, const PQArgBlock* Args, int NArgs) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQfn)(Handle, FnId, ResultBuf, ResultLen, ResultIsInt, Args, NArgs);
}

// This call and those down to PQclear take a result, not a connection. libpq keeps a result apart
// from the connection it came from, so none of them waits at the gate.
ExecStatusType TZPostgreSQLBaseDriver::PQresultStatus(const PGresult* Res) {
  return TMX_CALL(PQresultStatus)(Res);
}

char* TZPostgreSQLBaseDriver::GetResultErrorMessage(const PGresult* Res) {
  return TMX_CALL(PQresultErrorMessage)(Res);
}

int TZPostgreSQLBaseDriver::GetRowCount(const PGresult* Res) {
  return TMX_CALL(PQntuples)(Res);
}

int TZPostgreSQLBaseDriver::GetFieldCount(const PGresult* Res) {
  return TMX_CALL(PQnfields)(Res);
}

int TZPostgreSQLBaseDriver::GetBinaryTuples(const PGresult* Res) {
  return TMX_CALL(PQbinaryTuples)(Res);
}

char* TZPostgreSQLBaseDriver::PQfname(const PGresult* Res, int FieldNum) {
  return TMX_CALL(PQfname)(Res, FieldNum);
}

// libpq folds an unquoted name to lower case before comparing, so a mixed-case column is found
// only with double quotes inside FieldName.
int TZPostgreSQLBaseDriver::GetFieldNumber(const PGresult* Res, const char* FieldName) {
  return TMX_CALL(PQfnumber)(Res, FieldName);
}

Oid TZPostgreSQLBaseDriver::PQftable(const PGresult* Res, int FieldNum) {
  return TMX_CALL(PQftable)(Res, FieldNum);
}

int TZPostgreSQLBaseDriver::PQftablecol(const PGresult* Res, int FieldNum) {
  return TMX_CALL(PQftablecol)(Res, FieldNum);
}

Oid TZPostgreSQLBaseDriver::PQftype(const PGresult* Res, int FieldNum) {
  return TMX_CALL(PQftype)(Res, FieldNum);
}

int TZPostgreSQLBaseDriver::PQfsize(const PGresult* Res, int FieldNum) {
  return TMX_CALL(PQfsize)(Res, FieldNum);
}

// Gives the column's type modifier, -1 when it has none; for varchar(20) that is 24, the length
// plus 4.
int TZPostgreSQLBaseDriver::GetFieldMode(const PGresult* Res, int FieldNum) {
  return TMX_CALL(PQfmod)(Res, FieldNum);
}

char* TZPostgreSQLBaseDriver::GetCommandStatus(PGresult* Res) {
  return TMX_CALL(PQcmdStatus)(Res);
}

Oid TZPostgreSQLBaseDriver::GetOidValue(const PGresult* Res) {
  return TMX_CALL(PQoidValue)(Res);
}

const char* TZPostgreSQLBaseDriver::GetOidStatus(const PGresult* Res) {
  return TMX_CALL(PQoidStatus)(Res);
}

char* TZPostgreSQLBaseDriver::GetCommandTuples(PGresult* Res) {
  return TMX_CALL(PQcmdTuples)(Res);
}

// An SQL null gives the same empty text as an empty string, so GetIsNull is needed to tell them
// apart. The pointer leads into the result and must not be used after PQclear.
char* TZPostgreSQLBaseDriver::GetValue(const PGresult* Res, int TupNum, int FieldNum) {
  return TMX_CALL(PQgetvalue)(Res, TupNum, FieldNum);
}

int TZPostgreSQLBaseDriver::GetLength(const PGresult* Res, int TupNum, int FieldNum) {
  return TMX_CALL(PQgetlength)(Res, TupNum, FieldNum);
}

int TZPostgreSQLBaseDriver::GetIsNull(const PGresult* Res, int TupNum, int FieldNum) {
  return TMX_CALL(PQgetisnull)(Res, TupNum, FieldNum);
}

// Ends the life of every text obtained from the result, so values have to be copied before this
// call.
void TZPostgreSQLBaseDriver::PQclear(PGresult* Res) {
  TMX_CALL(PQclear)(Res);
}

PGresult* TZPostgreSQLBaseDriver::MakeEmptyResult(PGconn* Handle, ExecStatusType Status) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(PQmakeEmptyPGresult)(Handle, Status);
}

// Large object calls have to run inside a transaction, since the descriptor returned here is
// closed when the transaction ends.
int TZPostgreSQLBaseDriver::OpenLargeObject(PGconn* Handle, Oid ObjId, int Mode) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(lo_open)(Handle, ObjId, Mode);
}

int TZPostgreSQLBaseDriver::CloseLargeObject(PGconn* Handle, int Fd) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(lo_close)(Handle, Fd);
}

int TZPostgreSQLBaseDriver::ReadLargeObject(PGconn* Handle, int Fd, char* Buffer, std::size_t Length) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(lo_read)(Handle, Fd, Buffer, Length);
}

int TZPostgreSQLBaseDriver::WriteLargeObject(PGconn* Handle, int Fd, const char* Buffer, std::size_t Length) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(lo_write)(Handle, Fd, Buffer, Length);
}

int TZPostgreSQLBaseDriver::SeekLargeObject(PGconn* Handle, int Fd, int Offset, int Whence) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(lo_lseek)(Handle, Fd, Offset, Whence);
}

Oid TZPostgreSQLBaseDriver::CreateLargeObject(PGconn* Handle, int Mode) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(lo_creat)(Handle, Mode);
}

int TZPostgreSQLBaseDriver::TellLargeObject(PGconn* Handle, int Fd) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(lo_tell)(Handle, Fd);
}

int TZPostgreSQLBaseDriver::UnlinkLargeObject(PGconn* Handle, Oid ObjId) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(lo_unlink)(Handle, ObjId);
}

// libpq itself opens the file, so FileName is a path on the client's machine, not the server's.
// The same goes for ExportLargeObject.
Oid TZPostgreSQLBaseDriver::ImportLargeObject(PGconn* Handle, const char* FileName) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(lo_import)(Handle, FileName);
}

int TZPostgreSQLBaseDriver::ExportLargeObject(PGconn* Handle, Oid ObjId, const char* FileName) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(lo_export)(Handle, ObjId, FileName);
}

// Tests the slot instead of using TMX_CALL, so a library without the function gives null. libpq
// itself can return null too, for example when memory runs out, so the two cases look the same to
// the caller. Prepare and ExecPrepared follow the same rule.
PGresult* TZPostgreSQLBaseDriver::ExecParams(PGconn* Handle, const char* Command, int NParams,
                                             const Oid* ParamTypes, const char* const* ParamValues,
                                             const int* ParamLengths, const int* ParamFormats,
                                             int ResultFormat) {
  TZHandleGate::Await(Handle);
  return FApi.PQexecParams ? FApi.PQexecParams(Handle, Command, NParams, ParamTypes, ParamValues,
                                               ParamLengths, ParamFormats, ResultFormat)
                           : nullptr;
}

PGresult* TZPostgreSQLBaseDriver::Prepare(PGconn* Handle, const char* StmtName, const char* Query,
                                          int NParams, const Oid* ParamTypes) {
  TZHandleGate::Await(Handle);
  return FApi.PQprepare ? FApi.PQprepare(Handle, StmtName, Query, NParams, ParamTypes) : nullptr;
}

PGresult* TZPostgreSQLBaseDriver::ExecPrepared(PGconn* Handle, const char* StmtName, int NParams,
                                               const char* const* ParamValues, const int* ParamLengths,
                                               const int* ParamFormats, int ResultFormat) {
  TZHandleGate::Await(Handle);
  return FApi.PQexecPrepared ? FApi.PQexecPrepared(Handle, StmtName, NParams, ParamValues, ParamLengths,
                                                   ParamFormats, ResultFormat)
                             : nullptr;
}

// The -1 for a missing function differs from libpq's own 0 for a failed send. It also counts as
// true in a condition, so success has to be tested as 1. The other optional send calls answer the
// same way.
int TZPostgreSQLBaseDriver::SendQueryParams(PGconn* Handle, const char* Command, int NParams,
                                            const Oid* ParamTypes, const char* const* ParamValues,
                                            const int* ParamLengths, const int* ParamFormats,
                                            int ResultFormat) {
  TZHandleGate::Await(Handle);
  return FApi.PQsendQueryParams ? FApi.PQsendQueryParams(Handle, Command, NParams, ParamTypes, ParamValues,
                                                         ParamLengths, ParamFormats, ResultFormat)
                                : -1;
}

int TZPostgreSQLBaseDriver::SendPrepare(PGconn* Handle, const char* StmtName, const char* Query, int NParams,
                                        const Oid* ParamTypes) {
  TZHandleGate::Await(Handle);
  return FApi.PQsendPrepare ? FApi.PQsendPrepare(Handle, StmtName, Query, NParams, ParamTypes) : -1;
}

int TZPostgreSQLBaseDriver::SendQueryPrepared(PGconn* Handle, const char* StmtName, int NParams,
                                              const char* const* ParamValues, const int* ParamLengths,
                                              const int* ParamFormats, int ResultFormat) {
  TZHandleGate::Await(Handle);
  return FApi.PQsendQueryPrepared ? FApi.PQsendQueryPrepared(Handle, StmtName, NParams, ParamValues,
                                                             ParamLengths, ParamFormats, ResultFormat)
                                  : -1;
}

// LoadApi leaves the describe slots empty, so this gives null and the two sending variants give
// -1, though each still waits at the gate first.
PGresult* TZPostgreSQLBaseDriver::DescribePrepared(PGconn* Handle, const char* StmtName) {
  TZHandleGate::Await(Handle);
  return FApi.PQdescribePrepared ? FApi.PQdescribePrepared(Handle, StmtName) : nullptr;
}

PGresult* TZPostgreSQLBaseDriver::DescribePortal(PGconn* Handle, const char* PortalName) {
  TZHandleGate::Await(Handle);
  return FApi.PQdescribePortal ? FApi.PQdescribePortal(Handle, PortalName) : nullptr;
}

int TZPostgreSQLBaseDriver::SendDescribePrepared(PGconn* Handle, const char* StmtName) {
  TZHandleGate::Await(Handle);
  return FApi.PQsendDescribePrepared ? FApi.PQsendDescribePrepared(Handle, StmtName) : -1;
}

int TZPostgreSQLBaseDriver::SendDescribePortal(PGconn* Handle, const char* PortalName) {
  TZHandleGate::Await(Handle);
  return FApi.PQsendDescribePortal ? FApi.PQsendDescribePortal(Handle, PortalName) : -1;
}

// Not held up while the connection is lent to a reader: a cancel is meant
// for a connection busy with a query, and the call reads only the server's
// address and the connection's keys, which never change while it is open.
PGcancel* TZPostgreSQLBaseDriver::GetCancel(PGconn* Handle) {
  // The object returned is separate from the connection and belongs to the caller, who gives it
  // back through FreeCancel.
  return FApi.PQgetCancel ? FApi.PQgetCancel(Handle) : nullptr;
}

// Needs no connection handle, so another thread can call it while the query runs. Success means
// only that the request was sent: the query may still end normally. A missing function gives 0,
// just like a failed request.
int TZPostgreSQLBaseDriver::Cancel(PGcancel* CancelHandle, char* ErrBuf, int ErrBufSize) {
  return FApi.PQcancel ? FApi.PQcancel(CancelHandle, ErrBuf, ErrBufSize) : 0;
}

// Has to come right after a send call and before the first PGGetResult. libpq answers 0 when the
// moment is wrong, which is also the answer for a missing function.
int TZPostgreSQLBaseDriver::PQsetSingleRowMode(PGconn* Handle) {
  TZHandleGate::Await(Handle);
  return FApi.PQsetSingleRowMode ? FApi.PQsetSingleRowMode(Handle) : 0;
}

void TZPostgreSQLBaseDriver::FreeCancel(PGcancel* CancelHandle) {
  if (FApi.PQfreeCancel) FApi.PQfreeCancel(CancelHandle);
}

// Does not return null: a missing function and an absent field both give empty text, so
// CheckPostgreSQLError can build a string from the answer directly.
const char* TZPostgreSQLBaseDriver::GetResultErrorField(const PGresult* Res, int FieldCode) {
  if (!FApi.PQresultErrorField) return "";
  const char* Field = FApi.PQresultErrorField(Res, FieldCode);
  return Field ? Field : "";
}

// ---------------------------------------------------------------------------
// Server character sets
// ---------------------------------------------------------------------------

void TZPostgreSQLBaseDriver::LoadCodePages() {
  // The numbers 1 to 4, 41 and 43 are ones pg_CS_stat has cases for. Changing one here without the
  // scanner would make PGEscapeString misjudge backslashes in that set.
  AddCodePage(u"EUC_JP", 1, ceAnsi, 20932, u"", 3);
  AddCodePage(u"EUC_CN", 2, ceAnsi, 51936, u"", 3);
  AddCodePage(u"EUC_KR", 3, ceAnsi, 51949, u"", 3);
  AddCodePage(u"JOHAB", 41, ceAnsi, 1361, u"", 3);
  // With zCP_NONE there is no code page to convert with, and ServerText then reads the server's
  // messages as UTF-8.
  AddCodePage(u"EUC_TW", 4, ceAnsi, zCP_NONE, u"", 3);
  AddCodePage(u"UNICODE", 43, ceUTF8, zCP_UTF8, u"", 4);
  AddCodePage(u"MULE_INTERNAL", 7, ceAnsi, zCP_NONE, u"", 4);
  AddCodePage(u"SQL_ASCII", 0, ceAnsi, 20127);
  // The server's LATIN1 is ISO-8859-1, whose 0x80-0x9F are control
  // characters: as Windows-1252 a euro sign would be stored as one.
  AddCodePage(u"LATIN1", 8, ceAnsi, 28591);
  AddCodePage(u"LATIN2", 9, ceAnsi, 28592);
  AddCodePage(u"LATIN3", 10, ceAnsi, 28593);
  AddCodePage(u"LATIN4", 11, ceAnsi, 28594);
  AddCodePage(u"LATIN5", 12, ceAnsi, 28599);
  AddCodePage(u"LATIN6", 13, ceAnsi, 28600);
  AddCodePage(u"LATIN7", 14, ceAnsi, 28603);
  AddCodePage(u"LATIN8", 15, ceAnsi, 28604);
  AddCodePage(u"LATIN9", 16, ceAnsi, 28605);
  AddCodePage(u"LATIN10", 17, ceAnsi, 28606);
  AddCodePage(u"ISO_8859_5", 26, ceAnsi, 28595);
  AddCodePage(u"ISO_8859_6", 27, ceAnsi, 28596);
  AddCodePage(u"ISO_8859_7", 28, ceAnsi, 28597);
  AddCodePage(u"ISO_8859_8", 29, ceAnsi, 28598);
  AddCodePage(u"KOI8", 22, ceAnsi, 20866);
  AddCodePage(u"WIN", 46, ceAnsi, 1251);
  AddCodePage(u"ALT", 45, ceAnsi, 866);
  AddCodePage(u"WIN1256", 18, ceAnsi, 1256);
  AddCodePage(u"TCVN", 44, ceAnsi, 1258);
  AddCodePage(u"WIN874", 21, ceAnsi, 874);
}

void TZPostgreSQL8PlainDriver::LoadCodePages() {
  // The base table has to be there first, because the reset calls below refer to its numbers: 43
  // is UNICODE there and becomes UTF8 with number 6. pg_CS_stat treats 6 and 43 alike, so escaping
  // works the same under either.
  TZPostgreSQLBaseDriver::LoadCodePages();
  ResetCodePage(43, u"UTF8", 6, ceUTF8, zCP_UTF8, u"", 4);
  ResetCodePage(45, u"WIN866", 20, ceAnsi, 866);
  ResetCodePage(46, u"WIN1251", 24, ceAnsi, 1251);
  ResetCodePage(44, u"WIN1258", 19, ceAnsi, 1258);
  // In this set and the four after it the second byte of a character can be 0x5C, the backslash,
  // which is why the scanner has cases for 36 to 40.
  AddCodePage(u"BIG5", 37, ceAnsi, 950, u"", 2);
  AddCodePage(u"GB18030", 40, ceAnsi, 54936, u"", 2);
  AddCodePage(u"GBK", 38, ceAnsi, 936, u"", 2);
  AddCodePage(u"SJIS", 36, ceAnsi, 932, u"", 2);
  AddCodePage(u"UHC", 39, ceAnsi, 949, u"", 2);
  AddCodePage(u"WIN874", 21, ceAnsi, 874);
  AddCodePage(u"WIN1250", 30, ceAnsi, 1250);
  AddCodePage(u"WIN1252", 25, ceAnsi, 1252);
  AddCodePage(u"EUC_JIS_2004", 5, ceAnsi, zCP_NONE, u"", 3);
  AddCodePage(u"SHIFT_JIS_2004", 42, ceAnsi, 932, u"", 3);
  AddCodePage(u"WIN1253", 31, ceAnsi, 1253);
  AddCodePage(u"WIN1254", 32, ceAnsi, 1254);
  AddCodePage(u"WIN1255", 33, ceAnsi, 1255);
  AddCodePage(u"WIN1257", 34, ceAnsi, 1257);
  AddCodePage(u"KOI8U", 35, ceAnsi, 21866);
}

void TZPostgreSQL9PlainDriver::LoadCodePages() {
  // Entry 22 comes from the base table as KOI8, so the inherited tables have to be loaded before
  // it can be reset.
  TZPostgreSQL8PlainDriver::LoadCodePages();
  ResetCodePage(22, u"KOI8R", 23, ceAnsi, zCP_NONE);
}

// ---------------------------------------------------------------------------
// Variants
// ---------------------------------------------------------------------------

TZPostgreSQL7PlainDriver::TZPostgreSQL7PlainDriver() {
  // During construction a virtual call goes no further than the class being constructed, so a base
  // constructor could not load a derived class's table; the call has to be made here.
  LoadCodePages();
}

// A clone is built afresh by the constructor: it gets the code page table but none of the entry
// points loaded into this object.
Ref<IZPlainDriver> TZPostgreSQL7PlainDriver::Clone() {
  return MakeRef<TZPostgreSQL7PlainDriver>();
}

TZPostgreSQL8PlainDriver::TZPostgreSQL8PlainDriver() {
  LoadCodePages();
}

Ref<IZPlainDriver> TZPostgreSQL8PlainDriver::Clone() {
  return MakeRef<TZPostgreSQL8PlainDriver>();
}

// The 8.x constructor filled the table through its own LoadCodePages; the
// 9.x changes are applied on top.
TZPostgreSQL9PlainDriver::TZPostgreSQL9PlainDriver() {
  // Calling LoadCodePages here would add the inherited entries a second time. The same reset is
  // written in LoadCodePages, so the two have to be changed together.
  ResetCodePage(22, u"KOI8R", 23, ceAnsi, zCP_NONE);
}

Ref<IZPlainDriver> TZPostgreSQL9PlainDriver::Clone() {
  return MakeRef<TZPostgreSQL9PlainDriver>();
}

}  // namespace tmx
