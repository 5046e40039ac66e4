// The binding of libpq, the PostgreSQL client library: one plain driver per
// protocol variant, the library files each tries, the server character sets
// and one operation per client call. Everything above reaches the library
// only through IZPostgreSQLPlainDriver. Types and constants come from the
// library's own <libpq-fe.h>.
#pragma once

#include <libpq-fe.h>

#include <cstddef>
#include <cstdio>

#include "src/dbc/ZPlainDriver.h"

namespace tmx {

// The parameter arrays handed to the parameterised executions.
using TPQparamValues = std::vector<const char*>;
using TPQparamLengths = std::vector<int>;
using TPQparamFormats = std::vector<int>;

// IZPlainDriver is a virtual base, so a class that also reaches it by another virtual path holds
// one shared copy. Some methods carry the exact name of a library function, such as PQclear or
// PQfname; inside this class and its descendants the bare name means the method, so the library
// function has to be named through its slot or with a leading ::.
class IZPostgreSQLPlainDriver : public virtual IZPlainDriver {
 public:
  static constexpr TGUID IID = MakeGuid("03CD6345-4D1E-4A8E-9C2B-2E6B8F2A7C11");

  // Whether servers of this variant's era default to standard_conforming_strings on.
  virtual bool GetStandardConformingStrings() = 0;
  // The escaped bytea text (library memory, released with FreeMem); raises
  // "can't escape bytea " when the library has no bytea escaper.
  virtual unsigned char* EscapeBytea(PGconn* Handle, const unsigned char* From, std::size_t FromLen,
                                     std::size_t* ToLen) = 0;
  // Escapes Length bytes of From into To; returns the bytes written. Raises
  // "can't escape the string!" when the library has no string escaper.
  virtual std::size_t EscapeString(PGconn* Handle, char* To, const char* From, std::size_t Length,
                                   int* Error) = 0;
  // From is zero-terminated escaped text, and ToLen receives the decoded size, which is needed
  // because the bytes may contain zeros. The text \001 decodes to one byte of value 1. libpq
  // allocates the buffer, so it goes back through FreeMem.
  virtual unsigned char* UnescapeBytea(const unsigned char* From, std::size_t* ToLen) = 0;
  // Memory that libpq allocated has to be released by libpq: on Windows the DLL may use a
  // different heap from the program, and a plain free() could then corrupt it.
  virtual void FreeMem(void* Ptr) = 0;
  // Lets a caller find out beforehand whether EscapeBytea can work, instead of catching its
  // exception.
  virtual bool SupportsEncodeBYTEA() = 0;
  virtual bool SupportsDecodeBYTEA() = 0;
  // ClientDependent: only the connection-aware escaper counts.
  virtual bool SupportsStringEscaping(bool ClientDependent) = 0;
  // libpq hands back a handle even when the connection fails, and null just when memory runs out.
  // Check GetStatus for CONNECTION_OK, read GetErrorMessage if it differs, and pass the handle to
  // Finish in either case.
  virtual PGconn* ConnectDatabase(const char* ConnInfo) = 0;
  // Port is text, as in "5432", since it may also name a Unix socket file extension. A null
  // argument makes libpq fall back to its environment variable or built-in default.
  virtual PGconn* SetDatabaseLogin(const char* Host, const char* Port, const char* Options, const char* Tty,
                                   const char* Db, const char* User, const char* Passwd) = 0;
  // The array has no count; it ends at the entry whose keyword is null. The result itself is null
  // if memory runs out.
  virtual PQconninfoOption* GetConnectDefaults() = 0;
  // Closes the connection and frees the handle, so strings obtained from it, such as GetDatabase
  // or GetErrorMessage, dangle afterwards. It is due for a failed connection too.
  virtual void Finish(PGconn* Handle) = 0;
  // Reconnects with the same parameters and keeps the same handle. The server session is a new
  // one, so prepared statements, temporary tables and session settings are gone, and GetSocket and
  // GetBackendPID may answer differently.
  virtual void Reset(PGconn* Handle) = 0;
  // Works on the live handle and may overwrite its error message, so it does not suit another
  // thread. GetCancel with Cancel is the pair for that.
  virtual int RequestCancel(PGconn* Handle) = 0;
  // This string and those of the getters below belong to the connection: do not free them, and
  // copy what must outlive Finish.
  virtual char* GetDatabase(const PGconn* Handle) = 0;
  virtual char* GetUser(const PGconn* Handle) = 0;
  virtual char* GetPassword(const PGconn* Handle) = 0;
  virtual char* GetHost(const PGconn* Handle) = 0;
  virtual char* GetPort(const PGconn* Handle) = 0;
  virtual char* GetTTY(const PGconn* Handle) = 0;
  virtual char* GetOptions(const PGconn* Handle) = 0;
  // Besides checking a fresh connection, this tells a lost connection from a failed statement:
  // libpq turns the status to CONNECTION_BAD when the link breaks.
  virtual ConnStatusType GetStatus(const PGconn* Handle) = 0;
  // One number holds the version: 90603 is 9.6.3, and from version 10 on 100001 is 10.1. It is 0
  // when the connection is bad, so test for that before comparing.
  virtual int GetServerVersion(const PGconn* Handle) = 0;
  // Reflects the latest operation on the connection and normally ends with a newline. A later call
  // may replace the text, so copy it first.
  virtual char* GetErrorMessage(const PGconn* Handle) = 0;
  // Gives -1 when there is no open connection. The descriptor is for waiting on with select or
  // poll; libpq does the reading and closing.
  virtual int GetSocket(const PGconn* Handle) = 0;
  virtual int GetBackendPID(const PGconn* Handle) = 0;
  // DebugPort must stay open until Untrace, because libpq keeps writing to it. On Windows the
  // library and the program must share one C runtime for a FILE* to cross between them.
  virtual void Trace(PGconn* Handle, FILE* DebugPort) = 0;
  virtual void Untrace(PGconn* Handle) = 0;
  // Returns the previous processor, and a null Proc changes nothing. Results remember the
  // processor too, so Arg has to stay valid while the connection or a result made from it exists.
  virtual PQnoticeProcessor SetNoticeProcessor(PGconn* Handle, PQnoticeProcessor Proc, void* Arg) = 0;
  // Yields libpq's numeric encoding id, not a name, so it can't be compared with
  // GetUnicodeCodePageName directly.
  virtual int GetClientEncoding(const PGconn* Handle) = 0;
  // Waits for completion. If Query holds several commands, just the last result comes back. The
  // result may be null on a serious failure; otherwise it must go to PQclear.
  virtual PGresult* ExecuteQuery(PGconn* Handle, const char* Query) = 0;
  // Returns 1 when the command was dispatched and 0 when not; errors found by the server show up
  // later in the results. Call PGGetResult until it returns null before sending another command.
  virtual int SendQuery(PGconn* Handle, const char* Query) = 0;
  // Blocks until a result is ready; null means the command is finished, not that it failed.
  // Results must be cleared one by one with PQclear.
  virtual PGresult* PGGetResult(PGconn* Handle) = 0;
  // Returns null when nothing is queued. It does not read the socket itself, so call ConsumeInput
  // first when no other command is bringing in data.
  virtual PGnotify* Notifies(PGconn* Handle) = 0;
  // Which library function releases a notification depends on the library's age, as the
  // PQfreeNotify slot shows, so callers come here rather than choose one.
  virtual void FreeNotify(PGnotify* Notify) = 0;
  // A result of 1 means PGGetResult would block. The answer changes only after ConsumeInput has
  // read more, so a loop on this call alone would not end.
  virtual int IsBusy(PGconn* Handle) = 0;
  virtual int ConsumeInput(PGconn* Handle) = 0;
  // Old COPY interface: 0 means a whole line was stored, 1 that the buffer filled before the line
  // ended, and EOF that input is over. The caller must recognise the line \. that ends the data.
  virtual int GetLine(PGconn* Handle, char* Buffer, int Length) = 0;
  // Success is 0 here and EOF is failure, the reverse of SendQuery, where 0 means failure. Line
  // needs its own newline.
  virtual int PutLine(PGconn* Handle, const char* Line) = 0;
  // Does not block: a positive result is the byte count, 0 means no data yet, and -1 means the
  // copy is over. The buffer is not zero-terminated.
  virtual int GetLineAsync(PGconn* Handle, char* Buffer, int Length) = 0;
  virtual int PutBytes(PGconn* Handle, const char* Buffer, int Length) = 0;
  // Needed after the last line of a copy in either direction, to bring client and server back in
  // step; 0 means success.
  virtual int EndCopy(PGconn* Handle) = 0;
  // Fast-path call of a server function by its OID. ResultBuf has no size argument, so the caller
  // must make it large enough for what the function returns.
  virtual PGresult* ExecuteFunction(PGconn* Handle, int FnId, int* ResultBuf, int* ResultLen, int ResultIsInt,
                                    const PQArgBlock* Args, int NArgs) = 0;
  // A query that finds no rows still gives PGRES_TUPLES_OK; PGRES_COMMAND_OK is for commands that
  // return no row set. libpq reports a null result as PGRES_FATAL_ERROR.
  virtual ExecStatusType PQresultStatus(const PGresult* Res) = 0;
  // Unlike GetErrorMessage, this text belongs to the result and stays unchanged by later commands
  // until PQclear.
  virtual char* GetResultErrorMessage(const PGresult* Res) = 0;
  virtual int GetRowCount(const PGresult* Res) = 0;
  virtual int GetFieldCount(const PGresult* Res) = 0;
  virtual int GetBinaryTuples(const PGresult* Res) = 0;
  // Columns and rows count from 0. The name is owned by the result, and an out-of-range column
  // gives null.
  virtual char* PQfname(const PGresult* Res, int FieldNum) = 0;
  // Returns -1 if no column matches. The name is folded to lower case as in SQL unless it is in
  // double quotes: Total finds total, while "Total" with its quotes finds Total.
  virtual int GetFieldNumber(const PGresult* Res, const char* FieldName) = 0;
  virtual Oid PQftable(const PGresult* Res, int FieldNum) = 0;
  // Counts table columns from 1, unlike FieldNum. The value 0 marks a result column that is not a
  // plain table column, such as an expression.
  virtual int PQftablecol(const PGresult* Res, int FieldNum) = 0;
  virtual Oid PQftype(const PGresult* Res, int FieldNum) = 0;
  // Size in bytes of the server's own form, negative for variable-length types: 4 for int4, -1 for
  // text. It is not the length of a value; GetLength gives that.
  virtual int PQfsize(const PGresult* Res, int FieldNum) = 0;
  virtual int GetFieldMode(const PGresult* Res, int FieldNum) = 0;
  virtual char* GetCommandStatus(PGresult* Res) = 0;
  virtual Oid GetOidValue(const PGresult* Res) = 0;
  virtual const char* GetOidStatus(const PGresult* Res) = 0;
  // The affected row count comes as text, and is empty for commands that have no such count, so
  // check before converting it.
  virtual char* GetCommandTuples(PGresult* Res) = 0;
  // SQL NULL also comes back as an empty string, so GetIsNull has to be asked to tell the two
  // apart. The pointer is valid until PQclear; binary values need GetLength because they may
  // contain zeros.
  virtual char* GetValue(const PGresult* Res, int TupNum, int FieldNum) = 0;
  virtual int GetLength(const PGresult* Res, int TupNum, int FieldNum) = 0;
  virtual int GetIsNull(const PGresult* Res, int TupNum, int FieldNum) = 0;
  // Frees the result along with the strings taken from it by GetValue, PQfname and the like.
  // Results do not depend on the connection being open, so they still need clearing after Finish.
  virtual void PQclear(PGresult* Res) = 0;
  virtual PGresult* MakeEmptyResult(PGconn* Handle, ExecStatusType Status) = 0;
  // Returns a descriptor, or -1 on failure. Large-object descriptors are valid only within the
  // transaction that opened them, so the calls from opening to closing must share one transaction
  // block.
  virtual int OpenLargeObject(PGconn* Handle, Oid ObjId, int Mode) = 0;
  virtual int CloseLargeObject(PGconn* Handle, int Fd) = 0;
  // Returns the bytes read, which may be fewer than Length, 0 at the end of the object and -1 on
  // error.
  virtual int ReadLargeObject(PGconn* Handle, int Fd, char* Buffer, std::size_t Length) = 0;
  virtual int WriteLargeObject(PGconn* Handle, int Fd, const char* Buffer, std::size_t Length) = 0;
  // Offset and the returned position are int, so positions of 2 GB and beyond are out of reach;
  // TellLargeObject has the same bound.
  virtual int SeekLargeObject(PGconn* Handle, int Fd, int Offset, int Whence) = 0;
  // The new object's OID is the result, and 0 (InvalidOid) means failure, not -1 as in the
  // descriptor calls.
  virtual Oid CreateLargeObject(PGconn* Handle, int Mode) = 0;
  virtual int TellLargeObject(PGconn* Handle, int Fd) = 0;
  virtual int UnlinkLargeObject(PGconn* Handle, Oid ObjId) = 0;
  // The file is read on the client machine by libpq, not by the server. Failure gives OID 0.
  virtual Oid ImportLargeObject(PGconn* Handle, const char* FileName) = 0;
  virtual int ExportLargeObject(PGconn* Handle, Oid ObjId, const char* FileName) = 0;
  // Accepts a single command with $1, $2 placeholders. NParams is the length of the arrays. A null
  // entry in ParamValues is SQL NULL; format 0 is text, whose length is ignored, and 1 is binary,
  // which needs its length. ResultFormat applies to all columns alike.
  virtual PGresult* ExecParams(PGconn* Handle, const char* Command, int NParams, const Oid* ParamTypes,
                               const char* const* ParamValues, const int* ParamLengths,
                               const int* ParamFormats, int ResultFormat) = 0;
  // A zero or missing entry in ParamTypes leaves the type to the server. Statements live in the
  // session, so a Reset loses them.
  virtual PGresult* Prepare(PGconn* Handle, const char* StmtName, const char* Query, int NParams,
                            const Oid* ParamTypes) = 0;
  // There is no type array because Prepare settled the types; the other arrays follow the rules of
  // ExecParams.
  virtual PGresult* ExecPrepared(PGconn* Handle, const char* StmtName, int NParams,
                                 const char* const* ParamValues, const int* ParamLengths,
                                 const int* ParamFormats, int ResultFormat) = 0;
  // This and the Send calls below merely dispatch: 1 means sent, and results are then fetched with
  // PGGetResult until null, as after SendQuery.
  virtual int SendQueryParams(PGconn* Handle, const char* Command, int NParams, const Oid* ParamTypes,
                              const char* const* ParamValues, const int* ParamLengths,
                              const int* ParamFormats, int ResultFormat) = 0;
  virtual int SendPrepare(PGconn* Handle, const char* StmtName, const char* Query, int NParams,
                          const Oid* ParamTypes) = 0;
  virtual int SendQueryPrepared(PGconn* Handle, const char* StmtName, int NParams,
                                const char* const* ParamValues, const int* ParamLengths,
                                const int* ParamFormats, int ResultFormat) = 0;
  // The result has no rows; it carries column descriptions that PQfname, PQftype and similar calls
  // can read before the statement is run.
  virtual PGresult* DescribePrepared(PGconn* Handle, const char* StmtName) = 0;
  virtual PGresult* DescribePortal(PGconn* Handle, const char* PortalName) = 0;
  virtual int SendDescribePrepared(PGconn* Handle, const char* StmtName) = 0;
  virtual int SendDescribePortal(PGconn* Handle, const char* PortalName) = 0;
  // Copies what is needed to cancel out of the connection, so another thread can use it while this
  // one waits. Release it with FreeCancel.
  virtual PGcancel* GetCancel(PGconn* Handle) = 0;
  // A result of 1 says the request was sent, not that the command stopped; its results must still
  // be read, and may be normal ones. On 0, ErrBuf holds the reason, cut to ErrBufSize.
  virtual int Cancel(PGcancel* CancelHandle, char* ErrBuf, int ErrBufSize) = 0;
  // Takes effect only between a Send call and the first PGGetResult, and for that command alone.
  // Rows then arrive one per result as PGRES_SINGLE_TUPLE, followed by an empty PGRES_TUPLES_OK;
  // an error can still come after some rows were delivered.
  virtual int PQsetSingleRowMode(PGconn* Handle) = 0;
  virtual void FreeCancel(PGcancel* CancelHandle) = 0;
  // The SQLSTATE and the other diagnostic fields; empty when the library lacks the call.
  virtual const char* GetResultErrorField(const PGresult* Res, int FieldCode) = 0;
  // Direct access to the slots for calls without a method here, such as PQescapeLiteral; test a
  // slot for null before calling it. The word struct declares the type ahead of its definition
  // below.
  virtual const struct TZPOSTGRESQL_API& GetPlainFunc() = 0;
};

// The client entry points, one slot per exported name; an empty slot means
// the loaded library does not export the name.
struct TZPOSTGRESQL_API {
  // decltype takes each signature from libpq-fe.h, calling convention included, without linking to
  // the function, since its operand is not evaluated. The leading :: is needed because the member
  // has the same name as the function.
  decltype(&::PQconnectdb) PQconnectdb = nullptr;
  decltype(&::PQsetdbLogin) PQsetdbLogin = nullptr;
  decltype(&::PQconndefaults) PQconndefaults = nullptr;
  decltype(&::PQfinish) PQfinish = nullptr;
  decltype(&::PQreset) PQreset = nullptr;
  decltype(&::PQrequestCancel) PQrequestCancel = nullptr;
  decltype(&::PQdb) PQdb = nullptr;
  decltype(&::PQuser) PQuser = nullptr;
  decltype(&::PQpass) PQpass = nullptr;
  decltype(&::PQhost) PQhost = nullptr;
  decltype(&::PQport) PQport = nullptr;
  decltype(&::PQtty) PQtty = nullptr;
  decltype(&::PQoptions) PQoptions = nullptr;
  decltype(&::PQstatus) PQstatus = nullptr;
  decltype(&::PQserverVersion) PQserverVersion = nullptr;
  decltype(&::PQerrorMessage) PQerrorMessage = nullptr;
  decltype(&::PQsocket) PQsocket = nullptr;
  decltype(&::PQbackendPID) PQbackendPID = nullptr;
  decltype(&::PQtrace) PQtrace = nullptr;
  decltype(&::PQuntrace) PQuntrace = nullptr;
  decltype(&::PQsetNoticeProcessor) PQsetNoticeProcessor = nullptr;
  decltype(&::PQclientEncoding) PQclientEncoding = nullptr;
  decltype(&::PQexec) PQexec = nullptr;
  decltype(&::PQexecParams) PQexecParams = nullptr;
  decltype(&::PQprepare) PQprepare = nullptr;
  decltype(&::PQexecPrepared) PQexecPrepared = nullptr;
  decltype(&::PQsendQuery) PQsendQuery = nullptr;
  decltype(&::PQsendQueryParams) PQsendQueryParams = nullptr;
  decltype(&::PQsendPrepare) PQsendPrepare = nullptr;
  decltype(&::PQsendQueryPrepared) PQsendQueryPrepared = nullptr;
  decltype(&::PQgetResult) PQgetResult = nullptr;
  decltype(&::PQsetSingleRowMode) PQsetSingleRowMode = nullptr;
  decltype(&::PQdescribePrepared) PQdescribePrepared = nullptr;
  decltype(&::PQdescribePortal) PQdescribePortal = nullptr;
  decltype(&::PQsendDescribePrepared) PQsendDescribePrepared = nullptr;
  decltype(&::PQsendDescribePortal) PQsendDescribePortal = nullptr;
  decltype(&::PQnotifies) PQnotifies = nullptr;
  // Current libpq headers define this name as a function-like macro for PQfreemem, so there is no
  // function to take a type from and it is written out. The macro also replaces the name when a
  // parenthesis follows directly, so a call through this slot must be written as
  // (FApi.PQfreeNotify)(p).
  void (*PQfreeNotify)(PGnotify*) = nullptr;  // older libraries only
  decltype(&::PQisBusy) PQisBusy = nullptr;
  decltype(&::PQconsumeInput) PQconsumeInput = nullptr;
  decltype(&::PQgetCancel) PQgetCancel = nullptr;
  decltype(&::PQfreeCancel) PQfreeCancel = nullptr;
  decltype(&::PQcancel) PQcancel = nullptr;
  decltype(&::PQgetline) PQgetline = nullptr;
  decltype(&::PQputline) PQputline = nullptr;
  decltype(&::PQgetlineAsync) PQgetlineAsync = nullptr;
  decltype(&::PQputnbytes) PQputnbytes = nullptr;
  decltype(&::PQendcopy) PQendcopy = nullptr;
  decltype(&::PQfn) PQfn = nullptr;
  decltype(&::PQresultStatus) PQresultStatus = nullptr;
  decltype(&::PQresultErrorMessage) PQresultErrorMessage = nullptr;
  decltype(&::PQresultErrorField) PQresultErrorField = nullptr;
  decltype(&::PQntuples) PQntuples = nullptr;
  decltype(&::PQnfields) PQnfields = nullptr;
  decltype(&::PQbinaryTuples) PQbinaryTuples = nullptr;
  decltype(&::PQfname) PQfname = nullptr;
  decltype(&::PQfnumber) PQfnumber = nullptr;
  decltype(&::PQftable) PQftable = nullptr;
  decltype(&::PQftablecol) PQftablecol = nullptr;
  decltype(&::PQftype) PQftype = nullptr;
  decltype(&::PQfsize) PQfsize = nullptr;
  // The type modifier, -1 when there is none. For numeric(10,2) it is 10 * 65536 + 2 + 4 = 655366,
  // so subtract 4 before splitting precision and scale.
  decltype(&::PQfmod) PQfmod = nullptr;
  decltype(&::PQcmdStatus) PQcmdStatus = nullptr;
  decltype(&::PQoidValue) PQoidValue = nullptr;
  decltype(&::PQoidStatus) PQoidStatus = nullptr;
  decltype(&::PQcmdTuples) PQcmdTuples = nullptr;
  decltype(&::PQgetvalue) PQgetvalue = nullptr;
  decltype(&::PQgetlength) PQgetlength = nullptr;
  decltype(&::PQgetisnull) PQgetisnull = nullptr;
  decltype(&::PQclear) PQclear = nullptr;
  decltype(&::PQmakeEmptyPGresult) PQmakeEmptyPGresult = nullptr;
  // Takes the encoding and the backslash rule from the given connection. PQescapeString has no
  // connection argument and relies on values libpq last saw, which can be wrong with several
  // connections.
  decltype(&::PQescapeStringConn) PQescapeStringConn = nullptr;
  decltype(&::PQescapeByteaConn) PQescapeByteaConn = nullptr;
  decltype(&::PQfreemem) PQfreemem = nullptr;
  decltype(&::PQescapeString) PQescapeString = nullptr;
  decltype(&::PQescapeBytea) PQescapeBytea = nullptr;
  decltype(&::PQunescapeBytea) PQunescapeBytea = nullptr;
  // This and PQescapeIdentifier add the surrounding quotes themselves, unlike PQescapeStringConn,
  // and return memory for PQfreemem.
  decltype(&::PQescapeLiteral) PQescapeLiteral = nullptr;
  decltype(&::PQescapeIdentifier) PQescapeIdentifier = nullptr;
  decltype(&::lo_open) lo_open = nullptr;
  decltype(&::lo_close) lo_close = nullptr;
  decltype(&::lo_read) lo_read = nullptr;
  decltype(&::lo_write) lo_write = nullptr;
  decltype(&::lo_lseek) lo_lseek = nullptr;
  decltype(&::lo_creat) lo_creat = nullptr;
  decltype(&::lo_tell) lo_tell = nullptr;
  decltype(&::lo_unlink) lo_unlink = nullptr;
  decltype(&::lo_import) lo_import = nullptr;
  decltype(&::lo_export) lo_export = nullptr;
};

// Shared implementation for the protocol variants. They differ in names, character sets and the
// string-literal default, while the client calls are declared here once. The protected constructor
// means it can be created only as part of a variant.
class TZPostgreSQLBaseDriver : public TZAbstractPlainDriver, public virtual IZPostgreSQLPlainDriver {
 public:
  // PostgreSQL's older name for UTF-8, which the 8 variant replaces with UTF8.
  UnicodeString GetUnicodeCodePageName() override { return u"UNICODE"; }
  // With the setting off, a backslash in an ordinary literal starts an escape, so 'C:\new'
  // contains a line break. This is a fixed answer per variant, not a query of the server.
  bool GetStandardConformingStrings() override { return false; }
  unsigned char* EscapeBytea(PGconn* Handle, const unsigned char* From, std::size_t FromLen,
                             std::size_t* ToLen) override;
  // As libpq requires, To must hold 2 * Length + 1 bytes, for the case that all characters are
  // doubled plus the closing zero. The 4 bytes of it's become it''s: 5 are counted as written, and
  // the buffer needs 9.
  std::size_t EscapeString(PGconn* Handle, char* To, const char* From, std::size_t Length,
                           int* Error) override;
  unsigned char* UnescapeBytea(const unsigned char* From, std::size_t* ToLen) override;
  void FreeMem(void* Ptr) override;
  bool SupportsEncodeBYTEA() override;
  bool SupportsDecodeBYTEA() override;
  bool SupportsStringEscaping(bool ClientDependent) override;
  PGconn* ConnectDatabase(const char* ConnInfo) override;
  PGconn* SetDatabaseLogin(const char* Host, const char* Port, const char* Options, const char* Tty,
                           const char* Db, const char* User, const char* Passwd) override;
  PQconninfoOption* GetConnectDefaults() override;
  void Finish(PGconn* Handle) override;
  void Reset(PGconn* Handle) override;
  int RequestCancel(PGconn* Handle) override;
  char* GetDatabase(const PGconn* Handle) override;
  char* GetUser(const PGconn* Handle) override;
  char* GetPassword(const PGconn* Handle) override;
  char* GetHost(const PGconn* Handle) override;
  char* GetPort(const PGconn* Handle) override;
  char* GetTTY(const PGconn* Handle) override;
  char* GetOptions(const PGconn* Handle) override;
  ConnStatusType GetStatus(const PGconn* Handle) override;
  int GetServerVersion(const PGconn* Handle) override;
  char* GetErrorMessage(const PGconn* Handle) override;
  int GetSocket(const PGconn* Handle) override;
  int GetBackendPID(const PGconn* Handle) override;
  void Trace(PGconn* Handle, FILE* DebugPort) override;
  void Untrace(PGconn* Handle) override;
  PQnoticeProcessor SetNoticeProcessor(PGconn* Handle, PQnoticeProcessor Proc, void* Arg) override;
  int GetClientEncoding(const PGconn* Handle) override;
  PGresult* ExecuteQuery(PGconn* Handle, const char* Query) override;
  int SendQuery(PGconn* Handle, const char* Query) override;
  PGresult* PGGetResult(PGconn* Handle) override;
  PGnotify* Notifies(PGconn* Handle) override;
  void FreeNotify(PGnotify* Notify) override;
  int IsBusy(PGconn* Handle) override;
  int ConsumeInput(PGconn* Handle) override;
  int GetLine(PGconn* Handle, char* Buffer, int Length) override;
  int PutLine(PGconn* Handle, const char* Line) override;
  int GetLineAsync(PGconn* Handle, char* Buffer, int Length) override;
  int PutBytes(PGconn* Handle, const char* Buffer, int Length) override;
  int EndCopy(PGconn* Handle) override;
  PGresult* ExecuteFunction(PGconn* Handle, int FnId, int* ResultBuf, int* ResultLen, int ResultIsInt,
                            const PQArgBlock* Args, int NArgs) override;
  ExecStatusType PQresultStatus(const PGresult* Res) override;
  char* GetResultErrorMessage(const PGresult* Res) override;
  int GetRowCount(const PGresult* Res) override;
  int GetFieldCount(const PGresult* Res) override;
  int GetBinaryTuples(const PGresult* Res) override;
  char* PQfname(const PGresult* Res, int FieldNum) override;
  int GetFieldNumber(const PGresult* Res, const char* FieldName) override;
  Oid PQftable(const PGresult* Res, int FieldNum) override;
  int PQftablecol(const PGresult* Res, int FieldNum) override;
  Oid PQftype(const PGresult* Res, int FieldNum) override;
  int PQfsize(const PGresult* Res, int FieldNum) override;
  int GetFieldMode(const PGresult* Res, int FieldNum) override;
  char* GetCommandStatus(PGresult* Res) override;
  Oid GetOidValue(const PGresult* Res) override;
  const char* GetOidStatus(const PGresult* Res) override;
  char* GetCommandTuples(PGresult* Res) override;
  char* GetValue(const PGresult* Res, int TupNum, int FieldNum) override;
  int GetLength(const PGresult* Res, int TupNum, int FieldNum) override;
  int GetIsNull(const PGresult* Res, int TupNum, int FieldNum) override;
  void PQclear(PGresult* Res) override;
  PGresult* MakeEmptyResult(PGconn* Handle, ExecStatusType Status) override;
  int OpenLargeObject(PGconn* Handle, Oid ObjId, int Mode) override;
  int CloseLargeObject(PGconn* Handle, int Fd) override;
  int ReadLargeObject(PGconn* Handle, int Fd, char* Buffer, std::size_t Length) override;
  int WriteLargeObject(PGconn* Handle, int Fd, const char* Buffer, std::size_t Length) override;
  int SeekLargeObject(PGconn* Handle, int Fd, int Offset, int Whence) override;
  Oid CreateLargeObject(PGconn* Handle, int Mode) override;
  int TellLargeObject(PGconn* Handle, int Fd) override;
  int UnlinkLargeObject(PGconn* Handle, Oid ObjId) override;
  Oid ImportLargeObject(PGconn* Handle, const char* FileName) override;
  int ExportLargeObject(PGconn* Handle, Oid ObjId, const char* FileName) override;
  PGresult* ExecParams(PGconn* Handle, const char* Command, int NParams, const Oid* ParamTypes,
                       const char* const* ParamValues, const int* ParamLengths, const int* ParamFormats,
                       int ResultFormat) override;
  PGresult* Prepare(PGconn* Handle, const char* StmtName, const char* Query, int NParams,
                    const Oid* ParamTypes) override;
  PGresult* ExecPrepared(PGconn* Handle, const char* StmtName, int NParams, const char* const* ParamValues,
                         const int* ParamLengths, const int* ParamFormats, int ResultFormat) override;
  int SendQueryParams(PGconn* Handle, const char* Command, int NParams, const Oid* ParamTypes,
                      const char* const* ParamValues, const int* ParamLengths, const int* ParamFormats,
                      int ResultFormat) override;
  int SendPrepare(PGconn* Handle, const char* StmtName, const char* Query, int NParams,
                  const Oid* ParamTypes) override;
  int SendQueryPrepared(PGconn* Handle, const char* StmtName, int NParams, const char* const* ParamValues,
                        const int* ParamLengths, const int* ParamFormats, int ResultFormat) override;
  PGresult* DescribePrepared(PGconn* Handle, const char* StmtName) override;
  PGresult* DescribePortal(PGconn* Handle, const char* PortalName) override;
  int SendDescribePrepared(PGconn* Handle, const char* StmtName) override;
  int SendDescribePortal(PGconn* Handle, const char* PortalName) override;
  PGcancel* GetCancel(PGconn* Handle) override;
  int Cancel(PGcancel* CancelHandle, char* ErrBuf, int ErrBufSize) override;
  int PQsetSingleRowMode(PGconn* Handle) override;
  void FreeCancel(PGcancel* CancelHandle) override;
  const char* GetResultErrorField(const PGresult* Res, int FieldCode) override;
  const TZPOSTGRESQL_API& GetPlainFunc() override { return FApi; }

 protected:
  TZPostgreSQLBaseDriver();
  void LoadApi() override;
  // Virtual, so variants can supply their own character sets. If called from a constructor, C++
  // runs the version of the class under construction, not that of a class derived from it.
  void LoadCodePages() override;

  // The initialisers leave all slots null until they are assigned. Assigned slots point into the
  // loaded library and are valid only while it stays loaded.
  TZPOSTGRESQL_API FApi;
};

// Keeps the base answers: the UNICODE code page name, backslash escapes in literals and the base
// character sets.
class TZPostgreSQL7PlainDriver : public TZPostgreSQLBaseDriver {
 public:
  TZPostgreSQL7PlainDriver();
  Ref<IZPlainDriver> Clone() override;
  UnicodeString GetProtocol() override { return u"postgresql-7"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for PostgreSQL 7.x"; }
};

class TZPostgreSQL8PlainDriver : public TZPostgreSQLBaseDriver {
 public:
  TZPostgreSQL8PlainDriver();
  // A variant needs its own override: the 9 driver derives from this class and would otherwise
  // inherit a Clone meant for this one.
  Ref<IZPlainDriver> Clone() override;
  UnicodeString GetProtocol() override { return u"postgresql-8"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for PostgreSQL 8.x"; }
  UnicodeString GetUnicodeCodePageName() override { return u"UTF8"; }

 protected:
  void LoadCodePages() override;
};

// Derives from the 8 driver and so keeps its UTF8 code page name; a change there reaches this
// variant too unless it is overridden here.
class TZPostgreSQL9PlainDriver : public TZPostgreSQL8PlainDriver {
 public:
  TZPostgreSQL9PlainDriver();
  Ref<IZPlainDriver> Clone() override;
  UnicodeString GetProtocol() override { return u"postgresql-9"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for PostgreSQL 9.x"; }
  // With the setting on, a backslash in an ordinary literal is a plain character, so 'C:\new'
  // stays as written and escapes need the E'...' form.
  bool GetStandardConformingStrings() override { return true; }

 protected:
  void LoadCodePages() override;
};

}  // namespace tmx
