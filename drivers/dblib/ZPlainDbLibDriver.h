// The binding of the DB-Library client libraries: the Microsoft and the
// Sybase DB-Library and FreeTDS's implementation of it. Each protocol has a
// plain driver that loads its library by file name, binds the entry points
// the driver uses and installs the process-wide error and message handlers,
// which queue what the library reports for the caller to drain into one
// error text. Types, record layouts and codes come from FreeTDS's <sybdb.h>.
#pragma once

#include <sybdb.h>

#include <cstdint>
#include <span>
#include <vector>

#include "src/dbc/ZPlainDriver.h"

namespace tmx {

// ---------------------------------------------------------------------------
// Errors and messages queued by the handlers
// ---------------------------------------------------------------------------

struct TDBLibError {
  DBPROCESS* dbProc = nullptr;  // nullptr: not tied to one process
  int Severity = 0;
  int DbErr = 0;
  int OsErr = 0;
  RawByteString DbErrStr;
  RawByteString OsErrStr;
};

struct TDBLibMessage {
  DBPROCESS* dbProc = nullptr;
  int MsgNo = 0;
  int MsgState = 0;
  int Severity = 0;
  RawByteString MsgText;
  RawByteString SrvName;
  RawByteString ProcName;
  std::uint16_t Line = 0;
};

// The handlers installed in every loaded library. They only queue a record
// (under one lock) and never raise; the error handler answers INT_CANCEL so
// the failing call returns its failure.
extern "C" int DbLibErrorHandle(DBPROCESS* dbProc, int Severity, int DbErr, int OsErr, char* DbErrStr,
                                char* OsErrStr);
extern "C" int DbLibMessageHandle(DBPROCESS* dbProc, DBINT MsgNo, int MsgState, int Severity, char* MsgText,
                                  char* SrvName, char* ProcName, int Line);

// Takes the queued records of dbProc (and those tied to no process; every
// record when dbProc is nullptr) out of the queues and joins their texts with
// CR LF: errors of severity above 1 as "DBError : [nnnn] : text", operating
// system errors above 1 as "OSError : [nnnn] : text", and server messages of
// error severity (above 10; lower ones are informational) except 5701
// (database context changed). Other records are dropped without text.
RawByteString DBLibDrainErrorString(DBPROCESS* dbProc);
// The number of records still queued (for tests).
std::size_t DBLibQueuedRecordCount();

// ---------------------------------------------------------------------------
// Plain drivers
// ---------------------------------------------------------------------------

// The library's codes of the driver-neutral option and login-item indexes
// (-1: not in this library).
struct TDBVariables {
  std::int8_t dboptions[45];
  std::int8_t dbSetLoginRec[17];
};

// Option index of the text limit; login-item indexes used by the driver.
constexpr int Z_TEXTLIMIT = 7;
constexpr int Z_SETHOST = 0, Z_SETUSER = 1, Z_SETPWD = 2, Z_SETAPP = 4, Z_SETSECURE = 6, Z_SETNATLANG = 7,
              Z_SETCHARSET = 10;

// The entry points the driver calls, typed after the library's header.
struct TDBLibAPI {
  decltype(&::dberrhandle) dberrhandle = nullptr;
  decltype(&::dbmsghandle) dbmsghandle = nullptr;
  decltype(&::dbinit) dbinit = nullptr;
  decltype(&::dbexit) dbexit = nullptr;
  decltype(&::dblogin) dblogin = nullptr;
  decltype(&::dbloginfree) dbloginfree = nullptr;
  decltype(&::dbsetlname) dbsetlname = nullptr;
  decltype(&::dbsetlversion) dbsetlversion = nullptr;
  decltype(&::dbsetlogintime) dbsetlogintime = nullptr;
  decltype(&::tdsdbopen) tdsdbopen = nullptr;
  DBPROCESS* (*dbopen_native)(LOGINREC*, const char*) = nullptr;  // the native libraries' dbopen
  decltype(&::dbclose) dbclose = nullptr;
  RETCODE (*dbclose_native)(DBPROCESS*) = nullptr;  // the native libraries answer a status
  RETCODE (*dbsetopt_ms)(DBPROCESS*, int, const char*) = nullptr;  // Microsoft's takes no integer
  decltype(&::dbdead) dbdead = nullptr;
  decltype(&::dbcancel) dbcancel = nullptr;
  decltype(&::dbcmd) dbcmd = nullptr;
  decltype(&::dbsqlexec) dbsqlexec = nullptr;
  decltype(&::dbsqlok) dbsqlok = nullptr;
  decltype(&::dbresults) dbresults = nullptr;
  decltype(&::dbcanquery) dbcanquery = nullptr;
  decltype(&::dbmorecmds) dbmorecmds = nullptr;
  decltype(&::dbuse) dbuse = nullptr;
  decltype(&::dbsetopt) dbsetopt = nullptr;
  decltype(&::dbname) dbname = nullptr;
  decltype(&::dbcmdrow) dbcmdrow = nullptr;
  decltype(&::dbnumcols) dbnumcols = nullptr;
  decltype(&::dbcolname) dbcolname = nullptr;
  decltype(&::dbcolsource) dbcolsource = nullptr;
  decltype(&::dbcoltype) dbcoltype = nullptr;
  decltype(&::dbcollen) dbcollen = nullptr;
  decltype(&::dbcolinfo) dbcolinfo = nullptr;
  decltype(&::dbcoltypeinfo) dbcoltypeinfo = nullptr;
  decltype(&::dbdata) dbdata = nullptr;
  decltype(&::dbdatlen) dbdatlen = nullptr;
  decltype(&::dbconvert) dbconvert = nullptr;
  decltype(&::dbnextrow) dbnextrow = nullptr;
  decltype(&::dbcount) dbcount = nullptr;
  decltype(&::dbrpcinit) dbrpcinit = nullptr;
  decltype(&::dbrpcparam) dbrpcparam = nullptr;
  decltype(&::dbrpcsend) dbrpcsend = nullptr;
  decltype(&::dbretstatus) dbretstatus = nullptr;
  decltype(&::dbhasretstat) dbhasretstat = nullptr;
  decltype(&::dbnumrets) dbnumrets = nullptr;
  decltype(&::dbretname) dbretname = nullptr;
  decltype(&::dbretdata) dbretdata = nullptr;
  decltype(&::dbretlen) dbretlen = nullptr;
  decltype(&::dbrettype) dbrettype = nullptr;
  decltype(&::dbsetmaxprocs) dbsetmaxprocs = nullptr;
  decltype(&::dbsqlsend) dbsqlsend = nullptr;
  DBBOOL (*dbdataready)(DBPROCESS*) = nullptr;  // the Microsoft library's only
  decltype(&::dbgetrow) dbgetrow = nullptr;
  decltype(&::dbbind) dbbind = nullptr;
  decltype(&::dbsettime) dbsettime = nullptr;
  decltype(&::dbsetlbool) dbsetlbool = nullptr;
  decltype(&::dbrecftos) dbrecftos = nullptr;
  int (*tdsdump_open)(const char*) = nullptr;
  void (*tdsdump_close)() = nullptr;
  void (*tdsdump_on)() = nullptr;
  void (*tdsdump_off)() = nullptr;
  // Bulk copy.
  decltype(&::bcp_batch) bcp_batch = nullptr;
  decltype(&::bcp_bind) bcp_bind = nullptr;
  decltype(&::bcp_colfmt) bcp_colfmt = nullptr;
  decltype(&::bcp_collen) bcp_collen = nullptr;
  decltype(&::bcp_colptr) bcp_colptr = nullptr;
  decltype(&::bcp_columns) bcp_columns = nullptr;
  decltype(&::bcp_control) bcp_control = nullptr;
  decltype(&::bcp_done) bcp_done = nullptr;
  decltype(&::bcp_exec) bcp_exec = nullptr;
  decltype(&::bcp_init) bcp_init = nullptr;
  RETCODE (*bcp_moretext)(DBPROCESS*, DBINT, BYTE*) = nullptr;
  decltype(&::bcp_readfmt) bcp_readfmt = nullptr;
  decltype(&::bcp_sendrow) bcp_sendrow = nullptr;
  RETCODE (*bcp_setl)(LOGINREC*, DBBOOL) = nullptr;  // FreeTDS has it as a login flag
  RETCODE (*bcp_writefmt)(DBPROCESS*, const char*) = nullptr;
  // Two-phase commit through a commit service (FreeTDS's header keeps these
  // and bcp_moretext and bcp_writefmt among its unimplemented functions).
  RETCODE (*abort_xact)(DBPROCESS*, DBINT) = nullptr;
  void (*build_xact_string)(char*, char*, DBINT, char*) = nullptr;
  void (*close_commit)(DBPROCESS*) = nullptr;
  RETCODE (*commit_xact)(DBPROCESS*, DBINT) = nullptr;
  DBPROCESS* (*open_commit)(LOGINREC*, char*) = nullptr;
  RETCODE (*remove_xact)(DBPROCESS*, DBINT, int) = nullptr;
  RETCODE (*scan_xact)(DBPROCESS*, DBINT) = nullptr;
  DBINT (*start_xact)(DBPROCESS*, char*, char*, int) = nullptr;
  DBINT (*stat_xact)(DBPROCESS*, DBINT) = nullptr;
};

// The three families of client library.
enum TDBLibFlavour { dlfMsSQL, dlfSybase, dlfFreeTDS };

// The library's whole interface, as four records of entry-point names: the
// names common to the Microsoft library and FreeTDS, the Sybase library's
// own set, and what the Microsoft library and FreeTDS add to the common
// names. A loaded library binds its records name by name in their order.
enum TDBLibRecord { dlrCommon, dlrSybase, dlrMsSQL, dlrFreeTDS };
// The names of Record, in its order. The Microsoft record's "dbWinexit" is
// the library's "dbwinexit".
std::span<const char* const> DBLibRecordNames(TDBLibRecord Record);

// One bound record: an address per name of the record, nullptr where the
// library lacks the name.
struct TDBLibEntryPoints {
  TDBLibRecord Record;
  std::vector<void*> Addresses;
};

class IZDBLibPlainDriver : public virtual IZPlainDriver {
 public:
  static constexpr TGUID IID = MakeGuid("7731C3B4-0608-4B6B-B089-240AC43A3463");

  // The drained error text of dbProc; raises EZSQLException when not empty.
  virtual void CheckError(DBPROCESS* dbProc) = 0;
  virtual RawByteString GetErrorString(DBPROCESS* dbProc) = 0;
  virtual TDBLibFlavour Flavour() = 0;
  virtual bool dbDead(DBPROCESS* dbProc) = 0;
  // A login record ready for the protocol version, or nullptr.
  virtual LOGINREC* dbLogin() = 0;
  virtual void dbLoginFree(LOGINREC* Login) = 0;
  virtual int dbSetLoginTime(int Seconds) = 0;
  // The login time-out last given to the library (0: none yet).
  virtual int LoginTime() = 0;
  virtual int dbsetLName(LOGINREC* Login, const char* Value, int Item) = 0;
  virtual int dbSetLHost(LOGINREC* Login, const char* HostName) = 0;
  virtual int dbSetLUser(LOGINREC* Login, const char* UserName) = 0;
  virtual int dbSetLPwd(LOGINREC* Login, const char* Pwd) = 0;
  virtual int dbSetLApp(LOGINREC* Login, const char* AppName) = 0;
  virtual int dbSetLNatLang(LOGINREC* Login, const char* NatLangName) = 0;
  virtual int dbSetLCharSet(LOGINREC* Login, const char* CharsetName) = 0;
  virtual int dbSetLSecure(LOGINREC* Login) = 0;
  virtual int dbSetMaxprocs(std::int16_t MaxProcs) = 0;
  virtual DBPROCESS* dbOpen(LOGINREC* Login, const char* Host) = 0;
  virtual int dbCancel(DBPROCESS* dbProc) = 0;
  virtual int dbCmd(DBPROCESS* dbProc, const char* Cmd) = 0;
  // dbSqlExecAsync when Async, else dbSqlExecSync.
  virtual int dbSqlExec(DBPROCESS* dbProc, bool Async = false) = 0;
  virtual int dbSqlExecSync(DBPROCESS* dbProc) = 0;
  // dbsqlsend, then waits (1 ms a poll, 20 minutes at most) until
  // dbdataready, then dbsqlok.
  virtual int dbSqlExecAsync(DBPROCESS* dbProc) = 0;
  virtual int dbResults(DBPROCESS* dbProc) = 0;
  virtual int dbCanQuery(DBPROCESS* dbProc) = 0;
  virtual int dbMoreCmds(DBPROCESS* dbProc) = 0;
  virtual int dbUse(DBPROCESS* dbProc, const char* dbName) = 0;
  virtual int dbSetOpt(DBPROCESS* dbProc, int Option, const char* Char_Param, int Int_Param) = 0;
  virtual int dbClose(DBPROCESS* dbProc) = 0;
  virtual const char* dbName(DBPROCESS* dbProc) = 0;
  virtual int dbCmdRow(DBPROCESS* dbProc) = 0;
  virtual int dbNumCols(DBPROCESS* dbProc) = 0;
  virtual const char* dbColName(DBPROCESS* dbProc, int Column) = 0;
  virtual const char* dbColSource(DBPROCESS* dbProc, int Column) = 0;
  virtual int dbColType(DBPROCESS* dbProc, int Column) = 0;
  // The column's precision and scale; nullptr when the library has none.
  virtual DBTYPEINFO* dbcoltypeinfo(DBPROCESS* dbProc, int Column) = 0;
  virtual int dbColLen(DBPROCESS* dbProc, int Column) = 0;
  // The column's description; false when the library has none.
  virtual bool dbColInfo(DBPROCESS* dbProc, int Column, DBCOL& Info) = 0;
  virtual BYTE* dbData(DBPROCESS* dbProc, int Column) = 0;
  virtual int dbDatLen(DBPROCESS* dbProc, int Column) = 0;
  virtual int dbConvert(DBPROCESS* dbProc, int SrcType, const BYTE* Src, int SrcLen, int DestType, BYTE* Dest,
                        int DestLen) = 0;
  virtual int dbNextRow(DBPROCESS* dbProc) = 0;
  // Makes row Row of the row buffer (DBBUFFER option) the current one.
  virtual int dbGetRow(DBPROCESS* dbProc, int Row) = 0;
  virtual int dbCount(DBPROCESS* dbProc) = 0;
  // Binds Column to VarAddr: dbNextRow and dbGetRow then convert the row's
  // value to VarType into it.
  virtual int dbbind(DBPROCESS* dbProc, int Column, int VarType, int VarLen, BYTE* VarAddr) = 0;
  virtual int dbRpcInit(DBPROCESS* dbProc, const char* RpcName, std::int16_t Options) = 0;
  virtual int dbRpcParam(DBPROCESS* dbProc, const char* ParamName, std::uint8_t Status, int Type, int MaxLen,
                         int DataLen, BYTE* Value) = 0;
  virtual int dbRpcSend(DBPROCESS* dbProc) = 0;
  // dbrpcsend, then dbsqlok when the call went out.
  virtual int dbRpcExec(DBPROCESS* dbProc) = 0;
  virtual int dbRetStatus(DBPROCESS* dbProc) = 0;
  virtual bool dbHasRetStat(DBPROCESS* dbProc) = 0;
  virtual int dbNumRets(DBPROCESS* dbProc) = 0;
  virtual const char* dbRetName(DBPROCESS* dbProc, int RetNum) = 0;
  virtual BYTE* dbRetData(DBPROCESS* dbProc, int RetNum) = 0;
  virtual int dbRetLen(DBPROCESS* dbProc, int RetNum) = 0;
  virtual int dbRetType(DBPROCESS* dbProc, int RetNum) = 0;
  // Whether the answer to what dbsqlsend sent can be read without waiting.
  virtual bool dbdataready(DBPROCESS* dbProc) = 0;
  virtual TDBVariables GetVariables() = 0;
  // The records the loaded library was bound into (the Sybase library: its
  // own; the others: the common record, then their own), empty before it
  // loads; and the address of a name of them (nullptr: the library lacks it
  // or no record names it). A program reaches every entry point of the
  // library through them, cast to the function type of the library's header.
  virtual const std::vector<TDBLibEntryPoints>& EntryPointRecords() = 0;
  virtual void* EntryPoint(const char* Name) = 0;
  // Whether Column of the current result can be updated through browse
  // mode; raises where the library does not export dbcolbrowse (FreeTDS).
  virtual bool dbcolbrowse(DBPROCESS* dbProc, int Column) = 0;
  // Whether the answer to what was sent can be read: dbdataready, 0 for the
  // Sybase library, which reads it in dbsqlok.
  virtual int dbrbuf(DBPROCESS* dbProc) = 0;
  // Bulk copy: the arguments of the library's functions of the same name.
  virtual DBINT bcp_batch(DBPROCESS* dbProc) = 0;
  virtual int bcp_bind(DBPROCESS* dbProc, BYTE* VarAddr, int PrefixLen, DBINT VarLen, BYTE* Terminator,
                       int TermLen, int Type, int TableColumn) = 0;
  virtual int bcp_colfmt(DBPROCESS* dbProc, int HostColumn, int HostType, int HostPrefixLen, DBINT HostColLen,
                         const BYTE* HostTerm, int HostTermLen, int TableColumn) = 0;
  virtual int bcp_collen(DBPROCESS* dbProc, DBINT VarLen, int TableColumn) = 0;
  virtual int bcp_colptr(DBPROCESS* dbProc, BYTE* ColPtr, int TableColumn) = 0;
  virtual int bcp_columns(DBPROCESS* dbProc, int HostColCount) = 0;
  virtual int bcp_control(DBPROCESS* dbProc, int Field, DBINT Value) = 0;
  virtual DBINT bcp_done(DBPROCESS* dbProc) = 0;
  virtual int bcp_exec(DBPROCESS* dbProc, DBINT* RowsCopied) = 0;
  virtual int bcp_init(DBPROCESS* dbProc, const char* TblName, const char* HFile, const char* ErrFile,
                       int Direction) = 0;
  virtual int bcp_moretext(DBPROCESS* dbProc, DBINT Size, BYTE* Text) = 0;
  virtual int bcp_readfmt(DBPROCESS* dbProc, const char* FileName) = 0;
  virtual int bcp_sendrow(DBPROCESS* dbProc) = 0;
  // Marks the login as one for bulk copy (before dbOpen).
  virtual int bcp_setl(LOGINREC* Login, bool Enable) = 0;
  virtual int bcp_writefmt(DBPROCESS* dbProc, const char* FileName) = 0;
  // Two-phase commit through a commit service.
  virtual int abort_xact(DBPROCESS* Connect, DBINT CommId) = 0;
  virtual void build_xact_string(char* XactName, char* ServiceName, DBINT CommId, char* Result) = 0;
  virtual void close_commit(DBPROCESS* Connect) = 0;
  virtual int commit_xact(DBPROCESS* Connect, DBINT CommId) = 0;
  virtual DBPROCESS* open_commit(LOGINREC* Login, char* ServerName) = 0;
  virtual int remove_xact(DBPROCESS* Connect, DBINT CommId, int N) = 0;
  virtual int scan_xact(DBPROCESS* Connect, DBINT CommId) = 0;
  virtual DBINT start_xact(DBPROCESS* Connect, char* ApplicationName, char* XactName, int SiteCount) = 0;
  virtual DBINT stat_xact(DBPROCESS* Connect, DBINT CommId) = 0;
};

// FreeTDS's additions: the query time-out and the protocol dump.
class IZFreeTDSPlainDriver : public virtual IZDBLibPlainDriver {
 public:
  static constexpr TGUID IID = MakeGuid("12FA5A22-59E5-4CBF-B745-96A7CDF9FBE0");
  // The TDS protocol version (DBVERSION_...) of every later connection that
  // does not give its own; FAIL for a version the library does not know.
  virtual int dbsetversion(DBINT Version) = 0;
  // The seconds every connection of the process waits for an answer (0: no limit).
  virtual int dbSetTime(int Seconds) = 0;
  // Resume and pause writing the dump opened by tdsDump_Open.
  virtual void tdsDumpOn() = 0;
  virtual void tdsDumpOff() = 0;
  virtual int tdsDump_Open(const UnicodeString& FileName) = 0;
  virtual void tdsDump_Close() = 0;
  // Records the SQL text each later-opened connection sends in a file named
  // after FileName, for the rest of the process (the library cannot stop it).
  virtual void dbRecFToS(const UnicodeString& FileName) = 0;
};

// One class serves the three families; the protocol classes below only set
// library names, codes, code pages and the login protocol version.
class TZDBLibAbstractPlainDriver : public TZAbstractPlainDriver, public virtual IZFreeTDSPlainDriver {
 public:
  ~TZDBLibAbstractPlainDriver() override;

  void CheckError(DBPROCESS* dbProc) override;
  RawByteString GetErrorString(DBPROCESS* dbProc) override;
  TDBLibFlavour Flavour() override { return FFlavour; }
  bool dbDead(DBPROCESS* dbProc) override;
  LOGINREC* dbLogin() override;
  void dbLoginFree(LOGINREC* Login) override;
  int dbSetLoginTime(int Seconds) override;
  int LoginTime() override { return FLoginTime; }
  int dbsetLName(LOGINREC* Login, const char* Value, int Item) override;
  int dbSetLHost(LOGINREC* Login, const char* HostName) override;
  int dbSetLUser(LOGINREC* Login, const char* UserName) override;
  int dbSetLPwd(LOGINREC* Login, const char* Pwd) override;
  int dbSetLApp(LOGINREC* Login, const char* AppName) override;
  int dbSetLNatLang(LOGINREC* Login, const char* NatLangName) override;
  int dbSetLCharSet(LOGINREC* Login, const char* CharsetName) override;
  int dbSetLSecure(LOGINREC* Login) override;
  int dbSetMaxprocs(std::int16_t MaxProcs) override;
  DBPROCESS* dbOpen(LOGINREC* Login, const char* Host) override;
  int dbCancel(DBPROCESS* dbProc) override;
  int dbCmd(DBPROCESS* dbProc, const char* Cmd) override;
  int dbSqlExec(DBPROCESS* dbProc, bool Async = false) override;
  int dbSqlExecSync(DBPROCESS* dbProc) override;
  int dbSqlExecAsync(DBPROCESS* dbProc) override;
  int dbResults(DBPROCESS* dbProc) override;
  int dbCanQuery(DBPROCESS* dbProc) override;
  int dbMoreCmds(DBPROCESS* dbProc) override;
  int dbUse(DBPROCESS* dbProc, const char* dbName) override;
  int dbSetOpt(DBPROCESS* dbProc, int Option, const char* Char_Param, int Int_Param) override;
  int dbClose(DBPROCESS* dbProc) override;
  const char* dbName(DBPROCESS* dbProc) override;
  int dbCmdRow(DBPROCESS* dbProc) override;
  int dbNumCols(DBPROCESS* dbProc) override;
  const char* dbColName(DBPROCESS* dbProc, int Column) override;
  const char* dbColSource(DBPROCESS* dbProc, int Column) override;
  int dbColType(DBPROCESS* dbProc, int Column) override;
  DBTYPEINFO* dbcoltypeinfo(DBPROCESS* dbProc, int Column) override;
  int dbColLen(DBPROCESS* dbProc, int Column) override;
  bool dbColInfo(DBPROCESS* dbProc, int Column, DBCOL& Info) override;
  BYTE* dbData(DBPROCESS* dbProc, int Column) override;
  int dbDatLen(DBPROCESS* dbProc, int Column) override;
  int dbConvert(DBPROCESS* dbProc, int SrcType, const BYTE* Src, int SrcLen, int DestType, BYTE* Dest,
                int DestLen) override;
  int dbNextRow(DBPROCESS* dbProc) override;
  int dbGetRow(DBPROCESS* dbProc, int Row) override;
  int dbCount(DBPROCESS* dbProc) override;
  int dbbind(DBPROCESS* dbProc, int Column, int VarType, int VarLen, BYTE* VarAddr) override;
  int dbRpcInit(DBPROCESS* dbProc, const char* RpcName, std::int16_t Options) override;
  int dbRpcParam(DBPROCESS* dbProc, const char* ParamName, std::uint8_t Status, int Type, int MaxLen,
                 int DataLen, BYTE* Value) override;
  int dbRpcSend(DBPROCESS* dbProc) override;
  int dbRpcExec(DBPROCESS* dbProc) override;
  int dbRetStatus(DBPROCESS* dbProc) override;
  bool dbHasRetStat(DBPROCESS* dbProc) override;
  int dbNumRets(DBPROCESS* dbProc) override;
  const char* dbRetName(DBPROCESS* dbProc, int RetNum) override;
  BYTE* dbRetData(DBPROCESS* dbProc, int RetNum) override;
  int dbRetLen(DBPROCESS* dbProc, int RetNum) override;
  int dbRetType(DBPROCESS* dbProc, int RetNum) override;
  bool dbdataready(DBPROCESS* dbProc) override;
  TDBVariables GetVariables() override { return DBVariables; }
  const std::vector<TDBLibEntryPoints>& EntryPointRecords() override { return FEntryPoints; }
  void* EntryPoint(const char* Name) override;
  bool dbcolbrowse(DBPROCESS* dbProc, int Column) override;
  int dbrbuf(DBPROCESS* dbProc) override;
  int dbsetversion(DBINT Version) override;
  DBINT bcp_batch(DBPROCESS* dbProc) override;
  int bcp_bind(DBPROCESS* dbProc, BYTE* VarAddr, int PrefixLen, DBINT VarLen, BYTE* Terminator, int TermLen,
               int Type, int TableColumn) override;
  int bcp_colfmt(DBPROCESS* dbProc, int HostColumn, int HostType, int HostPrefixLen, DBINT HostColLen,
                 const BYTE* HostTerm, int HostTermLen, int TableColumn) override;
  int bcp_collen(DBPROCESS* dbProc, DBINT VarLen, int TableColumn) override;
  int bcp_colptr(DBPROCESS* dbProc, BYTE* ColPtr, int TableColumn) override;
  int bcp_columns(DBPROCESS* dbProc, int HostColCount) override;
  int bcp_control(DBPROCESS* dbProc, int Field, DBINT Value) override;
  DBINT bcp_done(DBPROCESS* dbProc) override;
  int bcp_exec(DBPROCESS* dbProc, DBINT* RowsCopied) override;
  int bcp_init(DBPROCESS* dbProc, const char* TblName, const char* HFile, const char* ErrFile,
               int Direction) override;
  int bcp_moretext(DBPROCESS* dbProc, DBINT Size, BYTE* Text) override;
  int bcp_readfmt(DBPROCESS* dbProc, const char* FileName) override;
  int bcp_sendrow(DBPROCESS* dbProc) override;
  int bcp_setl(LOGINREC* Login, bool Enable) override;
  int bcp_writefmt(DBPROCESS* dbProc, const char* FileName) override;
  int abort_xact(DBPROCESS* Connect, DBINT CommId) override;
  void build_xact_string(char* XactName, char* ServiceName, DBINT CommId, char* Result) override;
  void close_commit(DBPROCESS* Connect) override;
  int commit_xact(DBPROCESS* Connect, DBINT CommId) override;
  DBPROCESS* open_commit(LOGINREC* Login, char* ServerName) override;
  int remove_xact(DBPROCESS* Connect, DBINT CommId, int N) override;
  int scan_xact(DBPROCESS* Connect, DBINT CommId) override;
  DBINT start_xact(DBPROCESS* Connect, char* ApplicationName, char* XactName, int SiteCount) override;
  DBINT stat_xact(DBPROCESS* Connect, DBINT CommId) override;
  int dbSetTime(int Seconds) override;
  void tdsDumpOn() override;
  void tdsDumpOff() override;
  int tdsDump_Open(const UnicodeString& FileName) override;
  void tdsDump_Close() override;
  void dbRecFToS(const UnicodeString& FileName) override;

 protected:
  explicit TZDBLibAbstractPlainDriver(TDBLibFlavour Flavour);
  void LoadApi() override;
  void LoadCodePages() override {}
  // The code pages of each family.
  void AddSybaseCodePages();
  void AddMsSQLCodePages();
  void AddFreeTDSCodePages();

  // Slot, or an exception naming the entry point the library lacks.
  template <class F>
  F Need(F Slot, const char* Name) const;

  TDBVariables DBVariables;
  TDBLibAPI DBLibAPI;

 private:
  template <class F>
  F NeedXact(F Slot, const char* Name) const;
  void BindRecords();
  TDBLibFlavour FFlavour;
  std::vector<TDBLibEntryPoints> FEntryPoints;
  bool FHandlersInstalled = false;
  int FLoginTime = 0;
};

// The Microsoft DB-Library (no such library exists on Linux: the protocol
// reports the library missing unless a location names one).
class TZDBLibMSSQL7PlainDriver : public TZDBLibAbstractPlainDriver {
 public:
  TZDBLibMSSQL7PlainDriver();
  UnicodeString GetProtocol() override { return u"mssql"; }
  UnicodeString GetDescription() override { return u"Native dblib driver for MS SQL 7+"; }
  Ref<IZPlainDriver> Clone() override { return MakeRef<TZDBLibMSSQL7PlainDriver>(); }
};

// Sybase's own DB-Library (likewise absent here).
class TZDBLibSybaseASE125PlainDriver : public TZDBLibAbstractPlainDriver {
 public:
  TZDBLibSybaseASE125PlainDriver();
  UnicodeString GetProtocol() override { return u"sybase"; }
  UnicodeString GetDescription() override { return u"Native dblib driver for Sybase ASE 12.5"; }
  Ref<IZPlainDriver> Clone() override { return MakeRef<TZDBLibSybaseASE125PlainDriver>(); }
};

// FreeTDS: "libsybdb.so.5", then "libsybdb.so".
class TZFreeTDSBasePlainDriver : public TZDBLibAbstractPlainDriver {
 public:
  TZFreeTDSBasePlainDriver();
  UnicodeString GetProtocol() override { return u"FreeTDS"; }
  UnicodeString GetDescription() override { return u"Native FreeTDS driver for Sybase and MSSQL Servers"; }
  Ref<IZPlainDriver> Clone() override { return MakeRef<TZFreeTDSBasePlainDriver>(); }
  // A login record that dbsetlversion has prepared, or nullptr: a record
  // whose protocol version could not be set is freed, not handed out to log
  // in with another protocol.
  LOGINREC* dbLogin() override;
  // Gives Login the protocol version of this variant; 1 on success. This
  // class sets none and leaves the library's own choice.
  virtual int dbsetlversion(LOGINREC* Login);

 protected:
  // Sets Version (DBVERSION_...) on Login through the library.
  int SetLoginVersion(LOGINREC* Login, int Version);
};

class TZFreeTDS42MsSQLPlainDriver : public TZFreeTDSBasePlainDriver {
 public:
  TZFreeTDS42MsSQLPlainDriver();
  UnicodeString GetProtocol() override { return u"FreeTDS_MsSQL<=6.5"; }
  UnicodeString GetDescription() override { return u"FreeTDS 4.2 protocol for MsSQL <=6.5 Servers"; }
  Ref<IZPlainDriver> Clone() override { return MakeRef<TZFreeTDS42MsSQLPlainDriver>(); }
  int dbsetlversion(LOGINREC* Login) override { return SetLoginVersion(Login, DBVERSION_42); }
};

// Sets no protocol version: logs in with the one the library's
// configuration chooses.
class TZFreeTDS42SybasePlainDriver : public TZFreeTDSBasePlainDriver {
 public:
  TZFreeTDS42SybasePlainDriver();
  UnicodeString GetProtocol() override { return u"FreeTDS_Sybase<10"; }
  UnicodeString GetDescription() override { return u"FreeTDS 4.2 protocol for Sybase <10 Servers"; }
  Ref<IZPlainDriver> Clone() override { return MakeRef<TZFreeTDS42SybasePlainDriver>(); }
};

class TZFreeTDS50PlainDriver : public TZFreeTDS42SybasePlainDriver {
 public:
  TZFreeTDS50PlainDriver();
  UnicodeString GetProtocol() override { return u"FreeTDS_Sybase-10+"; }
  UnicodeString GetDescription() override { return u"FreeTDS 5.0 Protocol for Sybase >= 10 Servers "; }
  Ref<IZPlainDriver> Clone() override { return MakeRef<TZFreeTDS50PlainDriver>(); }
  int dbsetlversion(LOGINREC* Login) override { return SetLoginVersion(Login, DBVERSION_100); }
};

class TZFreeTDS70PlainDriver : public TZFreeTDS42MsSQLPlainDriver {
 public:
  UnicodeString GetProtocol() override { return u"FreeTDS_MsSQL-7.0"; }
  UnicodeString GetDescription() override { return u"FreeTDS 7.0 Protocol for MsSQL 7.0 Servers"; }
  Ref<IZPlainDriver> Clone() override { return MakeRef<TZFreeTDS70PlainDriver>(); }
  int dbsetlversion(LOGINREC* Login) override { return SetLoginVersion(Login, DBVERSION_70); }
};

class TZFreeTDS71PlainDriver : public TZFreeTDS70PlainDriver {
 public:
  UnicodeString GetProtocol() override { return u"FreeTDS_MsSQL-2000"; }
  UnicodeString GetDescription() override { return u"FreeTDS 7.1 Protocol for MsSQL 2000 Servers"; }
  Ref<IZPlainDriver> Clone() override { return MakeRef<TZFreeTDS71PlainDriver>(); }
  int dbsetlversion(LOGINREC* Login) override { return SetLoginVersion(Login, DBVERSION_71); }
};

class TZFreeTDS72PlainDriver : public TZFreeTDS70PlainDriver {
 public:
  UnicodeString GetProtocol() override { return u"FreeTDS_MsSQL>=2005"; }
  UnicodeString GetDescription() override { return u"FreeTDS 7.2 Protocol for MsSQL 2005, 2008, 2012 Servers"; }
  Ref<IZPlainDriver> Clone() override { return MakeRef<TZFreeTDS72PlainDriver>(); }
  int dbsetlversion(LOGINREC* Login) override { return SetLoginVersion(Login, DBVERSION_72); }
};

}  // namespace tmx
