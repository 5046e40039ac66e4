/*
 * Binds the exports of a Microsoft, Sybase or FreeTDS client library and offers them as one set of
 * methods. The constructor fills the number tables and library names of its flavour, LoadApi then
 * fills the function slots, and the wrappers call through those slots, so LoadApi has to come
 * first. The library reports failures through two handlers, which append to queues shared by the
 * whole process. A wrapper's return value carries no text: CheckError or GetErrorString takes that
 * from the queues afterwards. Drivers using the same library share one initialisation, counted per
 * library handle.
 */
#include "drivers/dblib/ZPlainDbLibDriver.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "src/core/ZEncoding.h"

namespace tmx {

// ---------------------------------------------------------------------------
// The queues of errors and messages
// ---------------------------------------------------------------------------

namespace {

// Records wait here between the handler that stores them and the drain that removes them. ErrorCS
// guards both queues, messages as well as errors, so every access to either has to hold it.
struct TDBLibQueues {
  // Handlers may run on whatever thread is inside a library call, so pushes and drains of
  // different connections can meet here.
  std::mutex ErrorCS;
  std::deque<TDBLibError> SQLErrors;
  std::deque<TDBLibMessage> SQLMessages;
};

// Lives until the process ends: a library may call a handler from its own
// exit code after every object of ours is gone.
TDBLibQueues& Queues() {
  // The object is created on first use, under the language's guard for local statics, and is never
  // deleted, so no destructor can empty the queues during process exit.
  static TDBLibQueues* const Instance = new TDBLibQueues;
  return *Instance;
}

// Copies the library's text, because its buffer need not outlive the handler call. A null pointer
// becomes an empty string, which a std::string could not be built from.
RawByteString TextOf(const char* P) {
  return P == nullptr ? RawByteString() : RawByteString(P);
}

// Decides whether a drain for Drainer removes a record of Owner. A null Drainer takes everything.
// A record without an owner, such as one raised before a connection exists, goes to whichever
// drain comes first. Otherwise the two pointers must be equal; they are only compared, never
// followed, so a closed connection's pointer still works as a key.
bool TakenBy(DBPROCESS* Owner, DBPROCESS* Drainer) {
  return Drainer == nullptr || Owner == nullptr || Owner == Drainer;
}

// The line break goes between lines, not after them: "a" and then "b" give "a\r\nb", and a single
// line stays without a break.
void AppendLine(RawByteString& Result, const RawByteString& Line) {
  if (!Result.empty()) Result += "\r\n";
  Result += Line;
}

// The number is padded with zeros to four digits, so kind DBError with number 208 gives "DBError :
// [0208] : " before the text. The head needs at most 26 characters for the two kinds used here and
// any 32-bit number; the text is joined outside the buffer, so its length has no limit there.
RawByteString NumberedLine(const char* Kind, int Number, const RawByteString& Text) {
  char Head[48];
  std::snprintf(Head, sizeof(Head), "%s : [%4.4d] : ", Kind, Number);
  return Head + Text;
}

// Server messages of severity 10 and below are informational (changed
// database or language, PRINT output): they never fail a call.
constexpr int MaxInformationalSeverity = 10;
// The server sends this number after each change of database. The drain drops it by number,
// whatever severity it arrives with.
constexpr int MsgDatabaseContextChanged = 5701;

}  // namespace

// Stores the error and lets the failing library call return to its caller, where CheckError can
// raise it. Throwing from here would unwind through C frames of the library, so an exception while
// copying or queueing is swallowed and that one record is lost.
extern "C" int DbLibErrorHandle(DBPROCESS* dbProc, int Severity, int DbErr, int OsErr, char* DbErrStr,
                                char* OsErrStr) {
  try {
    TDBLibError E;
    E.dbProc = dbProc;
    E.Severity = Severity;
    E.DbErr = DbErr;
    E.OsErr = OsErr;
    E.DbErrStr = TextOf(DbErrStr);
    E.OsErrStr = TextOf(OsErrStr);
    // Taken only after the texts are copied, which keeps the time under the lock short.
    std::lock_guard<std::mutex> Lock(Queues().ErrorCS);
    Queues().SQLErrors.push_back(std::move(E));
  } catch (...) {
    // Nothing may leave a handler the library calls.
  }
  // INT_CANCEL makes the library call that raised the error return its failure code. Other answers
  // could make the library retry, or end the program.
  return INT_CANCEL;
}

// Stores every server message, informational ones too; the choice of what counts as a failure is
// left to the drain. Like the error handler it lets no exception out.
extern "C" int DbLibMessageHandle(DBPROCESS* dbProc, DBINT MsgNo, int MsgState, int Severity, char* MsgText,
                                  char* SrvName, char* ProcName, int Line) {
  try {
    TDBLibMessage M;
    M.dbProc = dbProc;
    M.MsgNo = MsgNo;
    M.MsgState = MsgState;
    M.Severity = Severity;
    M.MsgText = TextOf(MsgText);
    M.SrvName = TextOf(SrvName);
    M.ProcName = TextOf(ProcName);
    M.Line = static_cast<std::uint16_t>(Line);
    std::lock_guard<std::mutex> Lock(Queues().ErrorCS);
    Queues().SQLMessages.push_back(std::move(M));
  } catch (...) {
    // Nothing may leave a handler the library calls.
  }
  // DB-Library expects a message handler to return 0.
  return 0;
}

// Builds one text from all records that TakenBy grants to dbProc and removes them, so a second
// call straight afterwards finds nothing of them. Library errors come before server messages,
// whatever order they arrived in. Records of other connections stay queued in their order. An
// empty result means that nothing worth reporting was queued, not that the queues were empty.
RawByteString DBLibDrainErrorString(DBPROCESS* dbProc) {
  RawByteString Result;
  // Held across both loops, so no handler can add a record between the pass over the errors and
  // the pass over the messages.
  std::lock_guard<std::mutex> Lock(Queues().ErrorCS);
  auto& Errors = Queues().SQLErrors;
  for (auto It = Errors.begin(); It != Errors.end();) {
    if (!TakenBy(It->dbProc, dbProc)) {
      ++It;
      continue;
    }
    // One record can give two lines, one for the library's error and one for the operating
    // system's. Severity 1 or below gives no DBError line.
    if (It->Severity > 1) AppendLine(Result, NumberedLine("DBError", It->DbErr, It->DbErrStr));
    // Values of 1 and below, such as 0 or -1, stand for no system error here and add no line.
    if (It->OsErr > 1) AppendLine(Result, NumberedLine("OSError", It->OsErr, It->OsErrStr));
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns. The record
    // goes even when it added no text; otherwise quiet records would pile up.
    It = Errors.erase(It);
  }
  auto& Messages = Queues().SQLMessages;
  for (auto It = Messages.begin(); It != Messages.end();) {
    if (!TakenBy(It->dbProc, dbProc)) {
      ++It;
      continue;
    }
    // Both conditions must hold: severity 11 with another number is reported, severity 10 is not,
    // and number 5701 is not at any severity. The message text goes in alone, without number or
    // server name.
    if (It->Severity > MaxInformationalSeverity && It->MsgNo != MsgDatabaseContextChanged)
      AppendLine(Result, It->MsgText);
    // Informational messages are removed here as well, unreported.
    It = Messages.erase(It);
  }
  return Result;
}

// Counts the waiting records of all connections, including those that a drain would remove without
// reporting.
std::size_t DBLibQueuedRecordCount() {
  std::lock_guard<std::mutex> Lock(Queues().ErrorCS);
  return Queues().SQLErrors.size() + Queues().SQLMessages.size();
}

// ---------------------------------------------------------------------------
// Handler installation, shared by every plain driver of one library
// ---------------------------------------------------------------------------

namespace {

// One library file is loaded once by the dynamic loader however many plain
// drivers (one per protocol) use it: the first to bind it initialises it and
// installs the handlers, the last to let go restores the previous handlers
// and ends it, so no protocol pulls the library from under another.
struct TLibraryUse {
  // Number of drivers that finished LoadApi on this library and still exist. UseCS guards it.
  int Count = 0;
  // The handlers that were installed before ours, as the library returned them. They can be null,
  // and the last driver hands them back unchanged.
  EHANDLEFUNC OldError = nullptr;
  MHANDLEFUNC OldMessage = nullptr;
};

// Guards the map of library uses and the initialising and ending of a library. It is separate from
// ErrorCS because dbinit and dbexit run while it is held and may call a handler, which then takes
// ErrorCS without waiting on itself.
std::mutex& UseCS() {
  static std::mutex CS;
  return CS;
}

// The records' names. A few functions differ between the libraries' headers
// or are missing from FreeTDS's; a program casts an address to the type of
// the library it loaded.
constexpr const char* DBLibNames[] = {
    "dberrhandle", "dbmsghandle", "dbprocerrhandle", "dbprocmsghandle", "abort_xact", "build_xact_string",
    "close_commit", "commit_xact", "open_commit", "remove_xact", "scan_xact", "start_xact", "stat_xact",
    "bcp_batch", "bcp_bind", "bcp_colfmt", "bcp_collen", "bcp_colptr", "bcp_columns", "bcp_control", "bcp_done",
    "bcp_exec", "bcp_init", "bcp_moretext", "bcp_readfmt", "bcp_sendrow", "bcp_setl", "bcp_writefmt", "dbadata",
    "dbadlen", "dbaltbind", "dbaltcolid", "dbaltlen", "dbaltop", "dbalttype", "dbaltutype", "dbanullbind",
    "dbbind", "dbbylist", "dbcancel", "dbcanquery", "dbchange", "dbclrbuf", "dbclropt", "dbcmd", "dbcmdrow",
    "dbcollen", "dbcolinfo", "dbcolname", "dbcolsource", "dbcoltype", "dbcolutype", "dbcoltypeinfo",
    "dbconvert", "dbcurcmd", "dbcurrow", "dbcursor", "dbdata", "dbexit", "dbfcmd", "dbfirstrow", "dbfreebuf",
    "dbfreequal", "dbgetchar", "dbgetoff", "dbgetrow", "dbgettime", "dbiscount", "dblastrow", "dblogin",
    "dbmorecmds", "dbmoretext", "dbname", "dbnextrow", "dbnullbind", "dbnumalts", "dbnumcols", "dbnumcompute",
    "dbnumorders", "dbnumrets", "dbopen", "dbordercol", "dbprhead", "dbprrow", "dbprtype", "dbqual",
    "dbreadtext", "dbresults", "dbretdata", "dbretlen", "dbretname", "dbretstatus", "dbrettype", "dbrows",
    "dbrowtype", "dbrpcinit", "dbrpcparam", "dbrpcsend", "dbrpwclr", "dbsetavail", "dbsetlname",
    "dbsetlogintime", "dbsetnull", "dbsettime", "dbsetuserdata", "dbsqlexec", "dbsqlok", "dbsqlsend",
    "dbstrcpy", "dbstrlen", "dbtabcount", "dbtabname", "dbtabsource", "dbtsnewlen", "dbtsnewval", "dbtsput",
    "dbtxptr", "dbtxtimestamp", "dbtxtsnewval", "dbtxtsput", "dbuse", "dbwritetext",
};
// The Sybase record: the common names but these four, then its own.
constexpr const char* NotInSybase[] = {"dbprocerrhandle", "dbprocmsghandle", "dbgettime", "dbiscount"};
// Appended behind the common names to form the Sybase record. Addresses are stored by position, so
// names and addresses have to come from the same list.
constexpr const char* SybaseOwnNames[] = {
    "db12hour", "dbclose", "dbcolbrowse", "dbcount", "dbcursorbind", "dbcursorclose", "dbcursorcolinfo",
    "dbcursorfetch", "dbcursorinfo", "dbcursoropen", "dbdatecrack", "dbdatlen", "dbdead", "dbgetmaxprocs",
    "dbgetpacket", "dbgetuserdata", "dbhasretstat", "dbinit", "dbisavail", "dbisopt", "dbloginfree",
    "dbsetmaxprocs", "dbsetopt", "dbtabbrowse", "dbvarylen", "dbwillconvert",
};
// Searched after the common record. A name found in both lists, such as dbcolinfo, is normally
// answered by the common one.
constexpr const char* MsSQLNames[] = {
    "dbclose", "dbcolbrowse", "dbcolinfo", "dbcount", "dbcursorbind", "dbcursorclose", "dbcursorcolinfo",
    "dbcursorfetch", "dbcursorfetchex", "dbcursorinfo", "dbcursorinfoex", "dbcursoropen", "dbdataready",
    "dbdatecrack", "dbdatlen", "dbdead", "dbWinexit", "dbenlisttrans", "dbenlistxatrans", "dbfreelogin",
    "dbgetmaxprocs", "dbgetpacket", "dbgetuserdata", "dbhasretstat", "dbinit", "dbisavail", "dbisopt",
    "dbprocinfo", "dbrpcexec", "dbserverenum", "dbsetmaxprocs", "dbsetlpacket", "dbsetopt", "dbtabbrowse",
    "dbvarylen", "dbwillconvert", "dbupdatetext",
};
// Naming a function here does not promise that the library exports it: an address that is not
// found stays null in the bound record.
constexpr const char* FreeTDSNames[] = {
    "db12hour", "dbcolbrowse", "dbcursorbind", "dbcursorclose", "dbcursorcolinfo", "dbcursorfetch",
    "dbcursorinfo", "dbaltbind_ps", "dbbind_ps", "dbbufsize", "dbclose", "dbtablecolinfo", "dbcolinfo",
    "dbconvert_ps", "dbcount", "dbdatecmp", "dbdatecrack", "dbdatlen", "dbdead", "dbgetcharset",
    "dbgetlusername", "dbgetmaxprocs", "dbgetnatlanf", "dbgetpacket", "dbgetuserdata", "dbhasretstat", "dbinit",
    "dbiordesc", "dbiowdesc", "dbisavail", "dbisopt", "dbloginfree", "dbmny4cmp", "dbmnycmp", "dbmny4add",
    "dbmnydec", "dbmnyinc", "dbmnymaxpos", "dbmnymaxneg", "dbmny4minus", "dbmnyminus", "dbmny4sub", "dbmnysub",
    "dbmny4copy", "dbmnycopy", "dbmny4zero", "dbmnyzero", "dbmonthname", "tdsdbopen", "DRBUF", "dbrecftos",
    "dbresults_r", "dbsafestr", "dbservcharset", "dbsetdefcharset", "dbsetifile", "dbsetmaxprocs", "dbsetopt",
    "dbsetrow", "dbsetversion", "dbspid", "dbspr1row", "dbspr1rowlen", "dbsprhead", "dbsprline", "dbvarylen",
    "dbtds", "dbtextsize", "dbwillconvert", "dbsetlbool", "dbsetllong", "dbsetlversion", "tdsdump_on",
    "tdsdump_off", "tdsdump_open", "tdsdump_close", "_tds_socket_init", "_tds_socket_done",
};

// FreeTDS's record keeps these fields without binding them.
constexpr const char* FreeTDSUnboundNames[] = {"dbcursorbind", "dbcursorclose", "dbcursorcolinfo", "dbcursorfetch",
                                               "dbcursorinfo", "dbbind_ps",     "_tds_socket_init",
                                               "_tds_socket_done"};
// The Sybase library exports these in upper case, or in lower case when older.
constexpr const char* SybaseUpperCaseNames[] = {"dbcmdrow", "dbcount", "dbcurcmd", "dbdead"};

// Compares the characters, not the pointers, and minds upper and lower case.
bool Among(std::span<const char* const> Names, std::string_view Name) {
  return std::any_of(Names.begin(), Names.end(), [&](const char* N) { return Name == N; });
}

// The address the library exports for the record field Name.
void* LibraryAddress(const TZNativeLibraryLoader& L, TDBLibRecord Record, const char* Name) {
  if (Record == dlrFreeTDS && Among(FreeTDSUnboundNames, Name)) return nullptr;
  // The field is spelt with a capital W but the export is all lower case, and symbol lookup
  // distinguishes the two.
  if (Record == dlrMsSQL && std::string_view(Name) == "dbWinexit") return L.GetAddress("dbwinexit");
  // The upper-case export wins when there is one. For dbdead the lookup asks for DBDEAD first and
  // falls through to dbdead for an older library.
  if (Record == dlrSybase && Among(SybaseUpperCaseNames, Name)) {
    std::string Upper(Name);
    // The parameter is an unsigned char because toupper is undefined for negative values, which a
    // plain char can hold.
    std::transform(Upper.begin(), Upper.end(), Upper.begin(), [](unsigned char C) { return std::toupper(C); });
    if (void* P = L.GetAddress(Upper.c_str())) return P;
  }
  return L.GetAddress(Name);
}

// One entry per loaded library, keyed by the loader's handle, which is the same for drivers that
// load the same file. Callers hold UseCS while they use the map or an entry.
std::map<void*, TLibraryUse>& LibraryUses() {
  static std::map<void*, TLibraryUse> Uses;
  return Uses;
}

}  // namespace

// Gives the names of a record in a fixed order; BindRecords stores addresses in that order and
// EntryPoint pairs them again by index. The spans point at data of static lifetime, so callers may
// keep them.
std::span<const char* const> DBLibRecordNames(TDBLibRecord Record) {
  switch (Record) {
    case dlrCommon:
      return DBLibNames;
    case dlrSybase: {
      // Built once and kept for the process, since the returned span refers to its elements; a
      // local vector would leave the span dangling.
      static const std::vector<const char*> Names = [] {
        std::vector<const char*> Result;
        for (const char* Name : DBLibNames)
          if (!Among(NotInSybase, Name)) Result.push_back(Name);
        // The own names follow the filtered common ones, so dbgettime is absent and db12hour is
        // the first name after the common part.
        Result.insert(Result.end(), std::begin(SybaseOwnNames), std::end(SybaseOwnNames));
        return Result;
      }();
      return Names;
    }
    case dlrMsSQL:
      return MsSQLNames;
    case dlrFreeTDS:
      return FreeTDSNames;
  }
  // Reached only by a value outside the enumeration, which then has no names.
  return {};
}

// ---------------------------------------------------------------------------
// TZDBLibAbstractPlainDriver
// ---------------------------------------------------------------------------

TZDBLibAbstractPlainDriver::TZDBLibAbstractPlainDriver(TDBLibFlavour Flavour) : FFlavour(Flavour) {
  // Every entry starts as -1, meaning that the flavour's library has no number for it. Filling
  // bytes with -1 gives exactly that because the entries are single signed bytes.
  std::memset(DBVariables.dboptions, -1, sizeof(DBVariables.dboptions));
  std::memset(DBVariables.dbSetLoginRec, -1, sizeof(DBVariables.dbSetLoginRec));
  // Starts without any file name; each flavour below adds its own, so a driver cannot pick up
  // another flavour's library by default.
  FLoader = std::make_unique<TZNativeLibraryLoader>(std::vector<UnicodeString>{});
  if (Flavour == dlfFreeTDS) {
    // FreeTDS uses the same numbers as the table's index up to 36. Beyond that they part, and the
    // pairs below give index and library number: index 42 yields 32.
    for (int i = 0; i <= 36; ++i) DBVariables.dboptions[i] = static_cast<std::int8_t>(i);
    const std::int8_t Extra[][2] = {{37, 0}, {38, 1}, {39, 0}, {40, 1}, {41, 2}, {42, 32}};
    for (const auto& E : Extra) DBVariables.dboptions[E[0]] = E[1];
    // Pairs of index and the library's login item. Index 3 yields 4 here, while the Microsoft
    // table yields 5 for the same index, so a number taken from one flavour is wrong in another.
    const std::int8_t Login[][2] = {{0, DBSETHOST}, {1, DBSETUSER}, {2, DBSETPWD},   {3, 4},
                                    {4, DBSETAPP},  {5, 6},         {6, DBSETBCP}};
    for (const auto& E : Login) DBVariables.dbSetLoginRec[E[0]] = E[1];
    // From 7 to 14 index and item number agree.
    for (int i = 7; i <= 14; ++i) DBVariables.dbSetLoginRec[i] = static_cast<std::int8_t>(i);
    // The plain name is usually a link that comes with the development package; a runtime
    // installation often has only the name ending in 5, so both are offered.
    FLoader->AddLocation(u"libsybdb.so");
    FLoader->AddLocation(u"libsybdb.so.5");
    return;
  }
  // The Microsoft and Sybase libraries share these option numbers, again as index and library
  // number: index 2 yields 12. Indexes left out, such as 1 and 8, keep -1.
  const std::int8_t Options[][2] = {{0, 11}, {2, 12},  {3, 10},  {4, 7},   {5, 9},   {6, 6},   {7, 4},
                                    {9, 1},  {10, 3},  {13, 13}, {14, 0},  {15, 8},  {16, 2},  {17, 5},
                                    {33, 16}, {34, 17}, {35, 18}, {43, 14}, {44, 15}};
  for (const auto& E : Options) DBVariables.dboptions[E[0]] = E[1];
  if (Flavour == dlfMsSQL) {
    // Index 5 and indexes 8 to 14 have no item in this library and keep -1.
    const std::int8_t Login[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 4}, {6, 7}, {7, 6}, {15, 10}, {16, 12}};
    for (const auto& E : Login) DBVariables.dbSetLoginRec[E[0]] = E[1];
    FLoader->AddLocation(u"libntwdblib.so");
  } else {
    // The first six items are numbered one above their index, so index 5 yields 6. Index 6 is
    // skipped and keeps -1, and from 7 to 13 the numbers agree again.
    for (int i = 0; i <= 5; ++i) DBVariables.dbSetLoginRec[i] = static_cast<std::int8_t>(i + 1);
    for (int i = 7; i <= 13; ++i) DBVariables.dbSetLoginRec[i] = static_cast<std::int8_t>(i);
    // Sybase Open Client's 64-bit library; FreeTDS's "libsybdb.so" is refused.
    FLoader->AddLocation(u"libsybdb64.so");
  }
}

// Gives up this driver's share of the library. With three drivers on one file the count falls 3,
// 2, 1, 0, and only the last one restores the handlers and ends the library. FLoader is a member
// and is destroyed after this body, so the library is still loaded while these calls run.
TZDBLibAbstractPlainDriver::~TZDBLibAbstractPlainDriver() {
  // A driver whose LoadApi never ran or threw has taken no share, so it must not lower the count
  // of the others.
  if (!FHandlersInstalled || !FLoader || !FLoader->Loaded()) return;
  std::lock_guard<std::mutex> Lock(UseCS());
  auto It = LibraryUses().find(FLoader->Handle());
  // The second test also does the counting: it lowers the count, and only when the entry was
  // found.
  if (It == LibraryUses().end() || --It->second.Count > 0) return;
  // The handlers go back while the library is still initialised. Whatever dbexit reports
  // afterwards reaches the previous handlers and not our queues.
  DBLibAPI.dberrhandle(It->second.OldError);
  DBLibAPI.dbmsghandle(It->second.OldMessage);
  // The Microsoft library's record alone names dbwinexit, which must run
  // before dbexit there; the other records leave it nil.
  using TWinExit = void (*)();
  if (auto WinExit = reinterpret_cast<TWinExit>(EntryPoint("dbWinexit"))) WinExit();
  if (DBLibAPI.dbexit) DBLibAPI.dbexit();
  // Without this a library loaded later under the same handle would find a stale entry, with
  // handlers saved from the earlier load.
  LibraryUses().erase(It);
}

// Returns the slot so that a wrapper can check and call in one expression. A slot left unbound is
// refused under Name, which makes a function missing from the library an error at its first use
// instead of a call through null.
template <class F>
F TZDBLibAbstractPlainDriver::Need(F Slot, const char* Name) const {
  return NeedEntryPoint(Slot, Name);
}

// FreeTDS exports the two-phase commit functions as stubs that send nothing
// (scan_xact even answers success): they are refused there, not called.
template <class F>
F TZDBLibAbstractPlainDriver::NeedXact(F Slot, const char* Name) const {
  // Tested before the slot, because the stubs may well be bound and a check for null would let
  // them through. The wrapper's caller gets, for example, "FreeTDS does not carry out scan_xact".
  if (FFlavour == dlfFreeTDS) throw Exception(std::string("FreeTDS does not carry out ") + Name);
  return Need(Slot, Name);
}

// Looks up every name of the flavour's records. Sybase has one record that already contains the
// common names; the other two flavours use the common record followed by their own.
void TZDBLibAbstractPlainDriver::BindRecords() {
  std::vector<TDBLibRecord> Records;
  if (FFlavour == dlfSybase)
    Records = {dlrSybase};
  else
    Records = {dlrCommon, FFlavour == dlfMsSQL ? dlrMsSQL : dlrFreeTDS};
  // A repeated load starts over, so no address of an earlier load remains.
  FEntryPoints.clear();
  for (TDBLibRecord Record : Records) {
    TDBLibEntryPoints Bound{Record, {}};
    // A null address is stored too. Skipping it would shift all later addresses against their
    // names.
    for (const char* Name : DBLibRecordNames(Record)) Bound.Addresses.push_back(LibraryAddress(*FLoader, Record, Name));
    FEntryPoints.push_back(std::move(Bound));
  }
}

// Finds a function that has no slot of its own, by the record's exact spelling: "dbWinexit" is
// found, "dbwinexit" is not. A null address does not end the search, so a later record with the
// same name can still answer. The caller casts the result to the right function type.
void* TZDBLibAbstractPlainDriver::EntryPoint(const char* Name) {
  for (const TDBLibEntryPoints& Bound : FEntryPoints) {
    const std::span<const char* const> Names = DBLibRecordNames(Bound.Record);
    for (std::size_t i = 0; i < Names.size(); ++i)
      if (std::string_view(Name) == Names[i] && Bound.Addresses[i] != nullptr) return Bound.Addresses[i];
  }
  return nullptr;
}

// Rejects a wrong library, binds the records and slots, checks the functions needed to start, and
// then initialises the library or joins a driver that has done so. The order matters: nothing in
// the library is called until the checks have passed.
void TZDBLibAbstractPlainDriver::LoadApi() {
  TZNativeLibraryLoader& L = *FLoader;
  // Either of these two exports marks the library as FreeTDS, whose file name can equal that of a
  // Sybase library. Only the other two flavours refuse on it.
  const bool IsFreeTDS = L.GetAddress("dbcoltypeinfo") != nullptr || L.GetAddress("tdsdbopen") != nullptr;
  if (FFlavour != dlfFreeTDS && IsFreeTDS)
    throw Exception("Wrong library bound. Propably a FreeTDS-Lib.\r\nUse the FreeTDS protocols instead!");
  BindRecords();
  TDBLibAPI& A = DBLibAPI;
  // From here on a missing function only leaves its slot null. The wrappers decide later whether
  // that is an error or has a fallback, so a library lacking rarely used functions still loads.
  BindEntryPoint(L, A.dberrhandle, "dberrhandle");
  BindEntryPoint(L, A.dbmsghandle, "dbmsghandle");
  BindEntryPoint(L, A.dbinit, "dbinit");
  BindEntryPoint(L, A.dbexit, "dbexit");
  BindEntryPoint(L, A.dblogin, "dblogin");
  // One slot serves both spellings, so dbLoginFree does not have to know the flavour.
  BindEntryPoint(L, A.dbloginfree, FFlavour == dlfMsSQL ? "dbfreelogin" : "dbloginfree");
  BindEntryPoint(L, A.dbsetlname, "dbsetlname");
  BindEntryPoint(L, A.dbsetlversion, "dbsetlversion");
  BindEntryPoint(L, A.dbsetlogintime, "dbsetlogintime");
  BindEntryPoint(L, A.tdsdbopen, "tdsdbopen");
  // Used by the Microsoft and Sybase flavours; for FreeTDS dbOpen goes through tdsdbopen instead.
  BindEntryPoint(L, A.dbopen_native, "dbopen");
  BindEntryPoint(L, A.dbclose, "dbclose");
  // The same export is bound under two function types, because FreeTDS's dbclose returns nothing
  // while the others return a code. dbClose picks the slot by flavour.
  BindEntryPoint(L, A.dbclose_native, "dbclose");
  // Again one export with two types: this one has three parameters, the dbsetopt slot has four.
  // Calling through the wrong one would pass arguments that the library does not expect.
  BindEntryPoint(L, A.dbsetopt_ms, "dbsetopt");
  BindEntryPoint(L, A.dbdead, "dbdead");
  BindEntryPoint(L, A.dbcancel, "dbcancel");
  BindEntryPoint(L, A.dbcmd, "dbcmd");
  BindEntryPoint(L, A.dbsqlexec, "dbsqlexec");
  BindEntryPoint(L, A.dbsqlok, "dbsqlok");
  BindEntryPoint(L, A.dbresults, "dbresults");
  BindEntryPoint(L, A.dbcanquery, "dbcanquery");
  BindEntryPoint(L, A.dbmorecmds, "dbmorecmds");
  BindEntryPoint(L, A.dbuse, "dbuse");
  BindEntryPoint(L, A.dbsetopt, "dbsetopt");
  BindEntryPoint(L, A.dbname, "dbname");
  BindEntryPoint(L, A.dbcmdrow, "dbcmdrow");
  BindEntryPoint(L, A.dbnumcols, "dbnumcols");
  BindEntryPoint(L, A.dbcolname, "dbcolname");
  BindEntryPoint(L, A.dbcolsource, "dbcolsource");
  BindEntryPoint(L, A.dbcoltype, "dbcoltype");
  BindEntryPoint(L, A.dbcollen, "dbcollen");
  BindEntryPoint(L, A.dbcolinfo, "dbcolinfo");
  BindEntryPoint(L, A.dbcoltypeinfo, "dbcoltypeinfo");
  BindEntryPoint(L, A.dbdata, "dbdata");
  BindEntryPoint(L, A.dbdatlen, "dbdatlen");
  BindEntryPoint(L, A.dbconvert, "dbconvert");
  BindEntryPoint(L, A.dbnextrow, "dbnextrow");
  BindEntryPoint(L, A.dbcount, "dbcount");
  BindEntryPoint(L, A.dbrpcinit, "dbrpcinit");
  BindEntryPoint(L, A.dbrpcparam, "dbrpcparam");
  BindEntryPoint(L, A.dbrpcsend, "dbrpcsend");
  BindEntryPoint(L, A.dbretstatus, "dbretstatus");
  BindEntryPoint(L, A.dbhasretstat, "dbhasretstat");
  BindEntryPoint(L, A.dbnumrets, "dbnumrets");
  BindEntryPoint(L, A.dbretname, "dbretname");
  BindEntryPoint(L, A.dbretdata, "dbretdata");
  BindEntryPoint(L, A.dbretlen, "dbretlen");
  BindEntryPoint(L, A.dbrettype, "dbrettype");
  BindEntryPoint(L, A.tdsdump_open, "tdsdump_open");
  BindEntryPoint(L, A.tdsdump_close, "tdsdump_close");
  BindEntryPoint(L, A.dbsetmaxprocs, "dbsetmaxprocs");
  BindEntryPoint(L, A.dbsqlsend, "dbsqlsend");
  BindEntryPoint(L, A.dbgetrow, "dbgetrow");
  BindEntryPoint(L, A.dbbind, "dbbind");
  BindEntryPoint(L, A.dbsettime, "dbsettime");
  BindEntryPoint(L, A.dbsetlbool, "dbsetlbool");
  BindEntryPoint(L, A.dbrecftos, "dbrecftos");
  BindEntryPoint(L, A.tdsdump_on, "tdsdump_on");
  BindEntryPoint(L, A.tdsdump_off, "tdsdump_off");
  BindEntryPoint(L, A.bcp_batch, "bcp_batch");
  BindEntryPoint(L, A.bcp_bind, "bcp_bind");
  BindEntryPoint(L, A.bcp_colfmt, "bcp_colfmt");
  BindEntryPoint(L, A.bcp_collen, "bcp_collen");
  BindEntryPoint(L, A.bcp_colptr, "bcp_colptr");
  BindEntryPoint(L, A.bcp_columns, "bcp_columns");
  BindEntryPoint(L, A.bcp_control, "bcp_control");
  BindEntryPoint(L, A.bcp_done, "bcp_done");
  BindEntryPoint(L, A.bcp_exec, "bcp_exec");
  BindEntryPoint(L, A.bcp_init, "bcp_init");
  BindEntryPoint(L, A.bcp_moretext, "bcp_moretext");
  BindEntryPoint(L, A.bcp_readfmt, "bcp_readfmt");
  BindEntryPoint(L, A.bcp_sendrow, "bcp_sendrow");
  BindEntryPoint(L, A.bcp_setl, "bcp_setl");
  BindEntryPoint(L, A.bcp_writefmt, "bcp_writefmt");
  BindEntryPoint(L, A.abort_xact, "abort_xact");
  BindEntryPoint(L, A.build_xact_string, "build_xact_string");
  BindEntryPoint(L, A.close_commit, "close_commit");
  BindEntryPoint(L, A.commit_xact, "commit_xact");
  BindEntryPoint(L, A.open_commit, "open_commit");
  BindEntryPoint(L, A.remove_xact, "remove_xact");
  BindEntryPoint(L, A.scan_xact, "scan_xact");
  BindEntryPoint(L, A.start_xact, "start_xact");
  BindEntryPoint(L, A.stat_xact, "stat_xact");
  // Only the Microsoft library answers whether data are ready; the others
  // read the answer in dbsqlok.
  if (FFlavour == dlfMsSQL) BindEntryPoint(L, A.dbdataready, "dbdataready");
  // Replaces the lower-case binding made above when the upper-case export exists; otherwise the
  // earlier binding stays.
  if (FFlavour == dlfSybase) {
    // The Sybase library exports some names in upper case only.
    if (void* P = L.GetAddress("DBCMDROW")) A.dbcmdrow = reinterpret_cast<decltype(A.dbcmdrow)>(P);
    if (void* P = L.GetAddress("DBCOUNT")) A.dbcount = reinterpret_cast<decltype(A.dbcount)>(P);
    if (void* P = L.GetAddress("DBDEAD")) A.dbdead = reinterpret_cast<decltype(A.dbdead)>(P);
  }
  // These three are called right below, so their absence has to stop the load now, before a share
  // in the library is counted.
  Need(A.dberrhandle, "dberrhandle");
  Need(A.dbmsghandle, "dbmsghandle");
  Need(A.dbinit, "dbinit");
  // Covers counting and initialising together. A second driver loading on another thread waits
  // here until the handlers are in place.
  std::lock_guard<std::mutex> Lock(UseCS());
  // The first driver creates the entry with a count of 0, later ones find it.
  TLibraryUse& Use = LibraryUses()[L.Handle()];
  // Only the step from 0 to 1 initialises. Installing the handlers again for a second driver would
  // save our own handlers as the previous ones, and the last driver could not restore the real
  // ones.
  if (Use.Count++ == 0) {
    A.dbinit();
    Use.OldError = A.dberrhandle(DbLibErrorHandle);
    Use.OldMessage = A.dbmsghandle(DbLibMessageHandle);
  }
  // Set last, so that the destructor gives back a share only when one was taken.
  FHandlersInstalled = true;
}

void TZDBLibAbstractPlainDriver::AddSybaseCodePages() {
  struct Page {
    const char16_t* Name;
    std::uint16_t CP;
  };
  // Several names may lead to one code page: big5 and cp950 both give 950, cp932 and sjis both
  // give 932.
  static constexpr Page Pages[] = {
      {u"ascii_8", 20127},  {u"big5", 950},       {u"cp437", 437},      {u"cp850", 850},
      {u"cp852", 852},      {u"cp855", 855},      {u"cp857", 857},      {u"cp858", 858},
      {u"cp860", 860},      {u"cp864", 864},      {u"cp866", 866},      {u"cp869", 869},
      {u"cp874", 874},      {u"cp932", 932},      {u"cp936", 936},      {u"cp950", 950},
      {u"cp1250", 1250},    {u"cp1251", 1251},    {u"cp1252", 1252},    {u"cp1253", 1253},
      {u"cp1254", 1254},    {u"cp1255", 1255},    {u"cp1256", 1256},    {u"cp1257", 1257},
      {u"cp1258", 1258},    {u"gb18030", 54936},  {u"iso_1", 28591},    {u"iso88592", 28592},
      {u"iso88595", 28595}, {u"iso88596", 28596}, {u"iso88597", 28597}, {u"iso88598", 28598},
      {u"iso88599", 28599}, {u"iso15", 28605},    {u"sjis", 932},       {u"utf8", 65001}};
  // IDs follow the order of the table, from ascii_8 as 1 to utf8 as 36. A name inserted in the
  // middle would shift the IDs of all that follow.
  int ID = 1;
  for (const Page& P : Pages) {
    const bool Utf8 = P.CP == zCP_UTF8;
    AddCodePage(P.Name, ID++, Utf8 ? ceUTF8 : ceAnsi, P.CP, UnicodeString(), 1, true);
  }
}

// Registers WINDOWS-1250 as ID 1 up to WINDOWS-1258 as ID 9; the code page is always 1249 plus the
// ID.
void TZDBLibAbstractPlainDriver::AddMsSQLCodePages() {
  for (int i = 0; i <= 8; ++i) {
    const std::string Name = "WINDOWS-" + std::to_string(1250 + i);
    // Each char is widened to one UTF-16 unit, which is correct because the name is pure ASCII.
    AddCodePage(UnicodeString(Name.begin(), Name.end()), i + 1, ceAnsi, static_cast<std::uint16_t>(1250 + i),
                UnicodeString(), 1, false);
  }
}

void TZDBLibAbstractPlainDriver::AddFreeTDSCodePages() {
  AddCodePage(u"UTF-8", 1, ceUTF8, zCP_UTF8, UnicodeString(), 4, true);
  AddCodePage(u"ISO-8859-1", 2, ceAnsi, 28591, UnicodeString(), 1, false);
  AddCodePage(u"ASCII", 3, ceAnsi, 20127, UnicodeString(), 1, false);
}

// Turns whatever the library queued for dbProc into an exception. It has to follow the call it
// checks closely, since records stay queued until someone drains them and would otherwise be
// blamed on a later call. A null dbProc collects the records of all connections.
void TZDBLibAbstractPlainDriver::CheckError(DBPROCESS* dbProc) {
  // The records leave the queues here, so after a throw the exception holds the only copy of the
  // text.
  const RawByteString Error = GetErrorString(dbProc);
  if (!Error.empty()) throw EZSQLException(ZConvertUTF8ToString(Error, zCP_UTF8));
}

RawByteString TZDBLibAbstractPlainDriver::GetErrorString(DBPROCESS* dbProc) {
  return DBLibDrainErrorString(dbProc);
}

bool TZDBLibAbstractPlainDriver::dbDead(DBPROCESS* dbProc) {
  const DBBOOL Dead = Need(DBLibAPI.dbdead, "dbdead")(dbProc);
  // For FreeTDS only the value 1 counts as dead; for the other libraries any value but 0 does.
  return FFlavour == dlfFreeTDS ? Dead == 1 : Dead != 0;
}

// The login record belongs to the caller, who fills it with the setters, passes it to dbOpen and
// then releases it with dbLoginFree.
LOGINREC* TZDBLibAbstractPlainDriver::dbLogin() {
  return Need(DBLibAPI.dblogin, "dblogin")();
}

// Null is ignored, so cleanup code can call this after a failed dbLogin.
void TZDBLibAbstractPlainDriver::dbLoginFree(LOGINREC* Login) {
  if (Login != nullptr) Need(DBLibAPI.dbloginfree, "dbloginfree")(Login);
}

int TZDBLibAbstractPlainDriver::dbSetLoginTime(int Seconds) {
  // Stored before the call, so the value is kept even when the library refuses it. The library
  // applies the limit to logins made afterwards, not to one connection.
  FLoginTime = Seconds;
  return Need(DBLibAPI.dbsetlogintime, "dbsetlogintime")(Seconds);
}

// Item is the library's own number. The setters below translate their Z_ constant through
// dbSetLoginRec first; a constant passed here directly could set a different item.
int TZDBLibAbstractPlainDriver::dbsetLName(LOGINREC* Login, const char* Value, int Item) {
  return Need(DBLibAPI.dbsetlname, "dbsetlname")(Login, Value, Item);
}

int TZDBLibAbstractPlainDriver::dbSetLHost(LOGINREC* Login, const char* HostName) {
  return dbsetLName(Login, HostName, DBVariables.dbSetLoginRec[Z_SETHOST]);
}

int TZDBLibAbstractPlainDriver::dbSetLUser(LOGINREC* Login, const char* UserName) {
  return dbsetLName(Login, UserName, DBVariables.dbSetLoginRec[Z_SETUSER]);
}

int TZDBLibAbstractPlainDriver::dbSetLPwd(LOGINREC* Login, const char* Pwd) {
  return dbsetLName(Login, Pwd, DBVariables.dbSetLoginRec[Z_SETPWD]);
}

int TZDBLibAbstractPlainDriver::dbSetLApp(LOGINREC* Login, const char* AppName) {
  return dbsetLName(Login, AppName, DBVariables.dbSetLoginRec[Z_SETAPP]);
}

int TZDBLibAbstractPlainDriver::dbSetLNatLang(LOGINREC* Login, const char* NatLangName) {
  return dbsetLName(Login, NatLangName, DBVariables.dbSetLoginRec[Z_SETNATLANG]);
}

int TZDBLibAbstractPlainDriver::dbSetLCharSet(LOGINREC* Login, const char* CharsetName) {
  // The Microsoft flavour sets no character set and says so with 0, which is not SUCCEED.
  if (FFlavour == dlfMsSQL) return 0;
  return dbsetLName(Login, CharsetName, DBVariables.dbSetLoginRec[Z_SETCHARSET]);
}

int TZDBLibAbstractPlainDriver::dbSetLSecure(LOGINREC* Login) {
  if (FFlavour == dlfSybase) return 0;
  // The item is a switch and carries no text, hence the null value.
  return dbsetLName(Login, nullptr, DBVariables.dbSetLoginRec[Z_SETSECURE]);
}

int TZDBLibAbstractPlainDriver::dbSetMaxprocs(std::int16_t MaxProcs) {
  return Need(DBLibAPI.dbsetmaxprocs, "dbsetmaxprocs")(MaxProcs);
}

// Returns null when no connection could be made. The reasons are then in the queues, possibly
// without an owner, so they can be drained with a null dbProc.
DBPROCESS* TZDBLibAbstractPlainDriver::dbOpen(LOGINREC* Login, const char* Host) {
  // In FreeTDS's header dbopen is a macro over tdsdbopen. The last argument selects Microsoft
  // behaviour when it is 1; 0 keeps Sybase behaviour.
  if (FFlavour == dlfFreeTDS) return Need(DBLibAPI.tdsdbopen, "tdsdbopen")(Login, Host, 0);
  return Need(DBLibAPI.dbopen_native, "dbopen")(Login, Host);
}

// Drops the whole command batch with all its results, whereas dbCanQuery drops only the remaining
// rows of the current result.
int TZDBLibAbstractPlainDriver::dbCancel(DBPROCESS* dbProc) {
  return Need(DBLibAPI.dbcancel, "dbcancel")(dbProc);
}

// Adds text to the command buffer and sends nothing. Consecutive calls are joined without a
// separator, so "SELECT a" followed by "FROM t" needs a space supplied by the caller.
int TZDBLibAbstractPlainDriver::dbCmd(DBPROCESS* dbProc, const char* Cmd) {
  return Need(DBLibAPI.dbcmd, "dbcmd")(dbProc, Cmd);
}

// Both ways end with the server's first answer read, so the caller goes on with dbResults in
// either case.
int TZDBLibAbstractPlainDriver::dbSqlExec(DBPROCESS* dbProc, bool Async) {
  return Async ? dbSqlExecAsync(dbProc) : dbSqlExecSync(dbProc);
}

int TZDBLibAbstractPlainDriver::dbSqlExecSync(DBPROCESS* dbProc) {
  return Need(DBLibAPI.dbsqlexec, "dbsqlexec")(dbProc);
}

// Sends the batch, waits in short sleeps until an answer is ready, and reads it with dbsqlok. Only
// the Microsoft flavour really waits in the loop: for the others dbdataready is true for any
// connection, so the waiting happens inside dbsqlok.
int TZDBLibAbstractPlainDriver::dbSqlExecAsync(DBPROCESS* dbProc) {
  const int Sent = Need(DBLibAPI.dbsqlsend, "dbsqlsend")(dbProc);
  // When sending failed there is no answer to wait for.
  if (Sent != SUCCEED) return Sent;
  // Bounded: a server that never answers leaves the call after 20 minutes
  // of polls, and dbsqlok then reports what the library knows.
  constexpr long MaxReadyPolls = 1200000;
  for (long Poll = 0; Poll < MaxReadyPolls && !dbdataready(dbProc); ++Poll)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Required after dbsqlsend, also when the polls ran out: without it dbresults may not be called.
  return Need(DBLibAPI.dbsqlok, "dbsqlok")(dbProc);
}

// Moves to the next result of the batch and is called until it answers NO_MORE_RESULTS. That value
// is neither SUCCEED nor FAIL, so testing for non-zero is not enough to end a loop.
int TZDBLibAbstractPlainDriver::dbResults(DBPROCESS* dbProc) {
  return Need(DBLibAPI.dbresults, "dbresults")(dbProc);
}

int TZDBLibAbstractPlainDriver::dbCanQuery(DBPROCESS* dbProc) {
  return Need(DBLibAPI.dbcanquery, "dbcanquery")(dbProc);
}

int TZDBLibAbstractPlainDriver::dbMoreCmds(DBPROCESS* dbProc) {
  return Need(DBLibAPI.dbmorecmds, "dbmorecmds")(dbProc);
}

// The server confirms the change with message 5701, which the drain drops, so a successful call
// leaves no error text.
int TZDBLibAbstractPlainDriver::dbUse(DBPROCESS* dbProc, const char* dbName) {
  return Need(DBLibAPI.dbuse, "dbuse")(dbProc, dbName);
}

// Option is passed on as it is, unlike the login items, so it must already be the loaded library's
// number, as kept in DBVariables.dboptions.
int TZDBLibAbstractPlainDriver::dbSetOpt(DBPROCESS* dbProc, int Option, const char* Char_Param,
                                         int Int_Param) {
  // The Microsoft library's dbsetopt takes no integer parameter.
  if (FFlavour == dlfMsSQL) return Need(DBLibAPI.dbsetopt_ms, "dbsetopt")(dbProc, Option, Char_Param);
  return Need(DBLibAPI.dbsetopt, "dbsetopt")(dbProc, Option, Char_Param, Int_Param);
}

// The connection must not be used after this. FreeTDS's function returns nothing, so its flavour
// always answers SUCCEED.
int TZDBLibAbstractPlainDriver::dbClose(DBPROCESS* dbProc) {
  if (FFlavour == dlfFreeTDS) {
    Need(DBLibAPI.dbclose, "dbclose")(dbProc);
    return SUCCEED;
  }
  return Need(DBLibAPI.dbclose_native, "dbclose")(dbProc);
}

const char* TZDBLibAbstractPlainDriver::dbName(DBPROCESS* dbProc) {
  return Need(DBLibAPI.dbname, "dbname")(dbProc);
}

int TZDBLibAbstractPlainDriver::dbCmdRow(DBPROCESS* dbProc) {
  return Need(DBLibAPI.dbcmdrow, "dbcmdrow")(dbProc);
}

int TZDBLibAbstractPlainDriver::dbNumCols(DBPROCESS* dbProc) {
  return Need(DBLibAPI.dbnumcols, "dbnumcols")(dbProc);
}

// DB-Library numbers columns from 1.
const char* TZDBLibAbstractPlainDriver::dbColName(DBPROCESS* dbProc, int Column) {
  return Need(DBLibAPI.dbcolname, "dbcolname")(dbProc, Column);
}

// Optional information: a library without the function gives null here instead of an exception,
// and the same holds for dbcoltypeinfo.
const char* TZDBLibAbstractPlainDriver::dbColSource(DBPROCESS* dbProc, int Column) {
  return DBLibAPI.dbcolsource ? DBLibAPI.dbcolsource(dbProc, Column) : nullptr;
}

int TZDBLibAbstractPlainDriver::dbColType(DBPROCESS* dbProc, int Column) {
  return Need(DBLibAPI.dbcoltype, "dbcoltype")(dbProc, Column);
}

DBTYPEINFO* TZDBLibAbstractPlainDriver::dbcoltypeinfo(DBPROCESS* dbProc, int Column) {
  return DBLibAPI.dbcoltypeinfo ? DBLibAPI.dbcoltypeinfo(dbProc, Column) : nullptr;
}

int TZDBLibAbstractPlainDriver::dbColLen(DBPROCESS* dbProc, int Column) {
  return Need(DBLibAPI.dbcollen, "dbcollen")(dbProc, Column);
}

// A return of false at the first check leaves Info untouched; after a call that failed in the
// library Info has been cleared, so its old content is gone.
bool TZDBLibAbstractPlainDriver::dbColInfo(DBPROCESS* dbProc, int Column, DBCOL& Info) {
  // The Sybase library's column record has another layout.
  if (DBLibAPI.dbcolinfo == nullptr || FFlavour == dlfSybase) return false;
  std::memset(&Info, 0, sizeof(Info));
  // The library reads this size to know which layout it may fill, so it has to be set after the
  // clearing and before the call.
  Info.SizeOfStruct = sizeof(DBCOL);
  // Asks for a regular column, so the compute id is 0.
  return DBLibAPI.dbcolinfo(dbProc, CI_REGULAR, Column, 0, &Info) == SUCCEED;
}

// Null stands for an SQL NULL. The pointer leads into the library's row buffer, so the value has
// to be copied before the next row is fetched; it has no terminating zero, and dbDatLen gives its
// size in bytes.
BYTE* TZDBLibAbstractPlainDriver::dbData(DBPROCESS* dbProc, int Column) {
  return Need(DBLibAPI.dbdata, "dbdata")(dbProc, Column);
}

int TZDBLibAbstractPlainDriver::dbDatLen(DBPROCESS* dbProc, int Column) {
  return Need(DBLibAPI.dbdatlen, "dbdatlen")(dbProc, Column);
}

// Returns the length written, or -1 on failure. A DestLen of -1 tells the library that Dest is
// large enough, and then nothing bounds the write.
int TZDBLibAbstractPlainDriver::dbConvert(DBPROCESS* dbProc, int SrcType, const BYTE* Src, int SrcLen,
                                          int DestType, BYTE* Dest, int DestLen) {
  return Need(DBLibAPI.dbconvert, "dbconvert")(dbProc, SrcType, Src, SrcLen, DestType, Dest, DestLen);
}

// The answer is REG_ROW for a normal row, NO_MORE_ROWS at the end, a positive compute id for a
// compute row, or FAIL. Compare with the constants instead of testing for non-zero.
int TZDBLibAbstractPlainDriver::dbNextRow(DBPROCESS* dbProc) {
  return Need(DBLibAPI.dbnextrow, "dbnextrow")(dbProc);
}

// Reaches only rows that the library still buffers, which requires its row buffering option.
int TZDBLibAbstractPlainDriver::dbGetRow(DBPROCESS* dbProc, int Row) {
  return Need(DBLibAPI.dbgetrow, "dbgetrow")(dbProc, Row);
}

int TZDBLibAbstractPlainDriver::dbCount(DBPROCESS* dbProc) {
  return Need(DBLibAPI.dbcount, "dbcount")(dbProc);
}

// The library writes to VarAddr at every dbNextRow, so the variable must live as long as rows are
// fetched.
int TZDBLibAbstractPlainDriver::dbbind(DBPROCESS* dbProc, int Column, int VarType, int VarLen,
                                       BYTE* VarAddr) {
  return Need(DBLibAPI.dbbind, "dbbind")(dbProc, Column, VarType, VarLen, VarAddr);
}

// A procedure call runs in a fixed order: dbRpcInit, then dbRpcParam for each parameter, then
// dbRpcSend or dbRpcExec.
int TZDBLibAbstractPlainDriver::dbRpcInit(DBPROCESS* dbProc, const char* RpcName, std::int16_t Options) {
  return Need(DBLibAPI.dbrpcinit, "dbrpcinit")(dbProc, RpcName, Options);
}

int TZDBLibAbstractPlainDriver::dbRpcParam(DBPROCESS* dbProc, const char* ParamName, std::uint8_t Status,
                                           int Type, int MaxLen, int DataLen, BYTE* Value) {
  return Need(DBLibAPI.dbrpcparam, "dbrpcparam")(dbProc, ParamName, Status, Type, MaxLen, DataLen, Value);
}

int TZDBLibAbstractPlainDriver::dbRpcSend(DBPROCESS* dbProc) {
  return Need(DBLibAPI.dbrpcsend, "dbrpcsend")(dbProc);
}

// Sends the prepared call and blocks in dbsqlok until the server answers, without the polling of
// dbSqlExecAsync. Results are then read with dbResults as for a batch.
int TZDBLibAbstractPlainDriver::dbRpcExec(DBPROCESS* dbProc) {
  const int Sent = dbRpcSend(dbProc);
  if (Sent != SUCCEED) return Sent;
  return Need(DBLibAPI.dbsqlok, "dbsqlok")(dbProc);
}

// The number means something only while dbHasRetStat answers true.
int TZDBLibAbstractPlainDriver::dbRetStatus(DBPROCESS* dbProc) {
  return Need(DBLibAPI.dbretstatus, "dbretstatus")(dbProc);
}

bool TZDBLibAbstractPlainDriver::dbHasRetStat(DBPROCESS* dbProc) {
  // A library without the function is treated as having no status, so the caller does not go on to
  // read one.
  if (DBLibAPI.dbhasretstat == nullptr) return false;
  return DBLibAPI.dbhasretstat(dbProc) != 0;
}

int TZDBLibAbstractPlainDriver::dbNumRets(DBPROCESS* dbProc) {
  return Need(DBLibAPI.dbnumrets, "dbnumrets")(dbProc);
}

// Output parameters are numbered from 1 up to dbNumRets.
const char* TZDBLibAbstractPlainDriver::dbRetName(DBPROCESS* dbProc, int RetNum) {
  return Need(DBLibAPI.dbretname, "dbretname")(dbProc, RetNum);
}

BYTE* TZDBLibAbstractPlainDriver::dbRetData(DBPROCESS* dbProc, int RetNum) {
  // Null means either an SQL NULL or a library without the function.
  return DBLibAPI.dbretdata ? DBLibAPI.dbretdata(dbProc, RetNum) : nullptr;
}

int TZDBLibAbstractPlainDriver::dbRetLen(DBPROCESS* dbProc, int RetNum) {
  return Need(DBLibAPI.dbretlen, "dbretlen")(dbProc, RetNum);
}

int TZDBLibAbstractPlainDriver::dbRetType(DBPROCESS* dbProc, int RetNum) {
  // Without the function the type is reported as void, the code that tdsVoid has in the driver's
  // type maps.
  return DBLibAPI.dbrettype ? DBLibAPI.dbrettype(dbProc, RetNum) : SYBVOID;
}

// Only the Microsoft library is really asked. For the others a connection counts as ready, which
// ends the loop in dbSqlExecAsync at its first test.
bool TZDBLibAbstractPlainDriver::dbdataready(DBPROCESS* dbProc) {
  if (FFlavour == dlfMsSQL) return Need(DBLibAPI.dbdataready, "dbdataready")(dbProc) != 0;
  return dbProc != nullptr;
}

bool TZDBLibAbstractPlainDriver::dbcolbrowse(DBPROCESS* dbProc, int Column) {
  using TColBrowse = DBBOOL (*)(DBPROCESS*, int);  // FreeTDS declares it without exporting it
  // Found by name in the bound records. A null address stays null through the cast, and Need
  // refuses it before the call.
  return Need(reinterpret_cast<TColBrowse>(EntryPoint("dbcolbrowse")), "dbcolbrowse")(dbProc, Column) != 0;
}

int TZDBLibAbstractPlainDriver::dbrbuf(DBPROCESS* dbProc) {
  if (FFlavour == dlfSybase) return 0;
  // Repeats the answer of dbdataready as 1 or 0, so with FreeTDS any connection gives 1.
  return dbdataready(dbProc) ? 1 : 0;
}

int TZDBLibAbstractPlainDriver::dbsetversion(DBINT Version) {
  using TSetVersion = decltype(&::dbsetversion);
  // Only the FreeTDS record lists this name, so with the other flavours the lookup gives null and
  // Need refuses the call.
  return Need(reinterpret_cast<TSetVersion>(EntryPoint("dbsetversion")), "dbsetversion")(Version);
}

// Commits the rows sent so far and returns their number, or -1 on failure; the copy stays open for
// more rows.
DBINT TZDBLibAbstractPlainDriver::bcp_batch(DBPROCESS* dbProc) {
  return Need(DBLibAPI.bcp_batch, "bcp_batch")(dbProc);
}

// Serves copies from program variables: bcp_init, bcp_bind for each column, bcp_sendrow for each
// row, then bcp_done. Each bcp_sendrow reads VarAddr anew, so the variable must stay valid until
// the last row is sent.
int TZDBLibAbstractPlainDriver::bcp_bind(DBPROCESS* dbProc, BYTE* VarAddr, int PrefixLen, DBINT VarLen,
                                         BYTE* Terminator, int TermLen, int Type, int TableColumn) {
  return Need(DBLibAPI.bcp_bind, "bcp_bind")(dbProc, VarAddr, PrefixLen, VarLen, Terminator, TermLen, Type,
                                             TableColumn);
}

// Serves copies between a table and a host file: bcp_columns first states how many columns the
// file has, then this describes each one, and bcp_exec runs the copy.
int TZDBLibAbstractPlainDriver::bcp_colfmt(DBPROCESS* dbProc, int HostColumn, int HostType, int HostPrefixLen,
                                           DBINT HostColLen, const BYTE* HostTerm, int HostTermLen,
                                           int TableColumn) {
  return Need(DBLibAPI.bcp_colfmt, "bcp_colfmt")(dbProc, HostColumn, HostType, HostPrefixLen, HostColLen,
                                                 HostTerm, HostTermLen, TableColumn);
}

int TZDBLibAbstractPlainDriver::bcp_collen(DBPROCESS* dbProc, DBINT VarLen, int TableColumn) {
  return Need(DBLibAPI.bcp_collen, "bcp_collen")(dbProc, VarLen, TableColumn);
}

int TZDBLibAbstractPlainDriver::bcp_colptr(DBPROCESS* dbProc, BYTE* ColPtr, int TableColumn) {
  return Need(DBLibAPI.bcp_colptr, "bcp_colptr")(dbProc, ColPtr, TableColumn);
}

int TZDBLibAbstractPlainDriver::bcp_columns(DBPROCESS* dbProc, int HostColCount) {
  return Need(DBLibAPI.bcp_columns, "bcp_columns")(dbProc, HostColCount);
}

int TZDBLibAbstractPlainDriver::bcp_control(DBPROCESS* dbProc, int Field, DBINT Value) {
  return Need(DBLibAPI.bcp_control, "bcp_control")(dbProc, Field, Value);
}

// Ends a copy from program variables and commits the rows since the last bcp_batch, so leaving it
// out would leave those rows unfinished.
DBINT TZDBLibAbstractPlainDriver::bcp_done(DBPROCESS* dbProc) {
  return Need(DBLibAPI.bcp_done, "bcp_done")(dbProc);
}

int TZDBLibAbstractPlainDriver::bcp_exec(DBPROCESS* dbProc, DBINT* RowsCopied) {
  return Need(DBLibAPI.bcp_exec, "bcp_exec")(dbProc, RowsCopied);
}

// A null HFile announces a copy from program variables; a file name announces one that bcp_exec
// carries out.
int TZDBLibAbstractPlainDriver::bcp_init(DBPROCESS* dbProc, const char* TblName, const char* HFile,
                                         const char* ErrFile, int Direction) {
  return Need(DBLibAPI.bcp_init, "bcp_init")(dbProc, TblName, HFile, ErrFile, Direction);
}

int TZDBLibAbstractPlainDriver::bcp_moretext(DBPROCESS* dbProc, DBINT Size, BYTE* Text) {
  return Need(DBLibAPI.bcp_moretext, "bcp_moretext")(dbProc, Size, Text);
}

int TZDBLibAbstractPlainDriver::bcp_readfmt(DBPROCESS* dbProc, const char* FileName) {
  return Need(DBLibAPI.bcp_readfmt, "bcp_readfmt")(dbProc, FileName);
}

int TZDBLibAbstractPlainDriver::bcp_sendrow(DBPROCESS* dbProc) {
  return Need(DBLibAPI.bcp_sendrow, "bcp_sendrow")(dbProc);
}

// Bulk copy has to be allowed in the login record, so this comes before dbOpen; setting it later
// does not change an open connection.
int TZDBLibAbstractPlainDriver::bcp_setl(LOGINREC* Login, bool Enable) {
  if (DBLibAPI.bcp_setl) return DBLibAPI.bcp_setl(Login, Enable ? TRUE : FALSE);
  // FreeTDS exports no bcp_setl: its header makes it the login's bulk-copy flag.
  if (FFlavour == dlfFreeTDS)
    return Need(DBLibAPI.dbsetlbool, "dbsetlbool")(Login, Enable ? TRUE : FALSE, DBSETBCP);
  // Reached only with an empty slot and a flavour other than FreeTDS, so this call serves to raise
  // the error for the missing function.
  return Need(DBLibAPI.bcp_setl, "bcp_setl")(Login, Enable ? TRUE : FALSE);
}

int TZDBLibAbstractPlainDriver::bcp_writefmt(DBPROCESS* dbProc, const char* FileName) {
  return Need(DBLibAPI.bcp_writefmt, "bcp_writefmt")(dbProc, FileName);
}

int TZDBLibAbstractPlainDriver::abort_xact(DBPROCESS* Connect, DBINT CommId) {
  return NeedXact(DBLibAPI.abort_xact, "abort_xact")(Connect, CommId);
}

// Writes into the caller's Result without being told its size, so the caller must provide room for
// both names, the id and the separators.
void TZDBLibAbstractPlainDriver::build_xact_string(char* XactName, char* ServiceName, DBINT CommId,
                                                   char* Result) {
  NeedXact(DBLibAPI.build_xact_string, "build_xact_string")(XactName, ServiceName, CommId, Result);
}

void TZDBLibAbstractPlainDriver::close_commit(DBPROCESS* Connect) {
  NeedXact(DBLibAPI.close_commit, "close_commit")(Connect);
}

int TZDBLibAbstractPlainDriver::commit_xact(DBPROCESS* Connect, DBINT CommId) {
  return NeedXact(DBLibAPI.commit_xact, "commit_xact")(Connect, CommId);
}

// Opens the connection to the commit service, which the other functions of this group take as
// Connect and close_commit ends.
DBPROCESS* TZDBLibAbstractPlainDriver::open_commit(LOGINREC* Login, char* ServerName) {
  return NeedXact(DBLibAPI.open_commit, "open_commit")(Login, ServerName);
}

int TZDBLibAbstractPlainDriver::remove_xact(DBPROCESS* Connect, DBINT CommId, int N) {
  return NeedXact(DBLibAPI.remove_xact, "remove_xact")(Connect, CommId, N);
}

int TZDBLibAbstractPlainDriver::scan_xact(DBPROCESS* Connect, DBINT CommId) {
  return NeedXact(DBLibAPI.scan_xact, "scan_xact")(Connect, CommId);
}

// The returned number identifies the transaction and is the CommId that the sibling functions ask
// for.
DBINT TZDBLibAbstractPlainDriver::start_xact(DBPROCESS* Connect, char* ApplicationName, char* XactName,
                                             int SiteCount) {
  return NeedXact(DBLibAPI.start_xact, "start_xact")(Connect, ApplicationName, XactName, SiteCount);
}

DBINT TZDBLibAbstractPlainDriver::stat_xact(DBPROCESS* Connect, DBINT CommId) {
  return NeedXact(DBLibAPI.stat_xact, "stat_xact")(Connect, CommId);
}

// Limits how long the library waits for an answer to a command. The setting belongs to the
// library, so it affects the other connections that use it too.
int TZDBLibAbstractPlainDriver::dbSetTime(int Seconds) {
  return Need(DBLibAPI.dbsettime, "dbsettime")(Seconds);
}

void TZDBLibAbstractPlainDriver::tdsDumpOn() {
  Need(DBLibAPI.tdsdump_on, "tdsdump_on")();
}

void TZDBLibAbstractPlainDriver::tdsDumpOff() {
  Need(DBLibAPI.tdsdump_off, "tdsdump_off")();
}

int TZDBLibAbstractPlainDriver::tdsDump_Open(const UnicodeString& FileName) {
  // The library takes a byte string, so the name is converted to the code page of the operating
  // system. The local string keeps the bytes alive during the call.
  const RawByteString Name = ZUnicodeToRaw(FileName, ZOSCodePage);
  return Need(DBLibAPI.tdsdump_open, "tdsdump_open")(Name.c_str());
}

void TZDBLibAbstractPlainDriver::tdsDump_Close() {
  if (DBLibAPI.tdsdump_close) {
    DBLibAPI.tdsdump_close();
    return;
  }
  // FreeTDS exports no tdsdump_close: opening no file closes the dump.
  Need(DBLibAPI.tdsdump_open, "tdsdump_open")(nullptr);
}

void TZDBLibAbstractPlainDriver::dbRecFToS(const UnicodeString& FileName) {
  // An empty name would record into hidden files of the working folder.
  if (FileName.empty()) throw Exception("The SQL text can only be recorded in a named file");
  const RawByteString Name = ZUnicodeToRaw(FileName, ZOSCodePage);
  // The library adds a number to this name for each connection opened afterwards, so the call has
  // to come before dbOpen.
  Need(DBLibAPI.dbrecftos, "dbrecftos")(Name.c_str());
}

// ---------------------------------------------------------------------------
// The protocol classes
// ---------------------------------------------------------------------------

TZDBLibMSSQL7PlainDriver::TZDBLibMSSQL7PlainDriver() : TZDBLibAbstractPlainDriver(dlfMsSQL) {
  // The base constructor has already set the tables for the flavour; the class only adds the code
  // pages that its protocol can name.
  AddMsSQLCodePages();
}

TZDBLibSybaseASE125PlainDriver::TZDBLibSybaseASE125PlainDriver() : TZDBLibAbstractPlainDriver(dlfSybase) {
  AddSybaseCodePages();
}

// Adds no code pages, because the FreeTDS protocols differ in theirs; the constructors of the
// derived classes add them.
TZFreeTDSBasePlainDriver::TZFreeTDSBasePlainDriver() : TZDBLibAbstractPlainDriver(dlfFreeTDS) {}

// Creates the login record and sets the protocol version at once, so a caller never receives a
// record whose version was refused.
LOGINREC* TZFreeTDSBasePlainDriver::dbLogin() {
  LOGINREC* Login = TZDBLibAbstractPlainDriver::dbLogin();
  // A null record skips the version call and is returned as it is.
  if (Login == nullptr || dbsetlversion(Login) == SUCCEED) return Login;
  // The caller only sees null and could not free the record, so it is released here.
  dbLoginFree(Login);
  return nullptr;
}

// Sets nothing and reports success, which leaves the version to the library's own default.
int TZFreeTDSBasePlainDriver::dbsetlversion(LOGINREC*) {
  return SUCCEED;
}

int TZFreeTDSBasePlainDriver::SetLoginVersion(LOGINREC* Login, int Version) {
  // The library takes the version as one byte, so Version must lie between 0 and 255; a larger
  // number would lose its upper bits.
  return Need(DBLibAPI.dbsetlversion, "dbsetlversion")(Login, static_cast<BYTE>(Version));
}

TZFreeTDS42MsSQLPlainDriver::TZFreeTDS42MsSQLPlainDriver() {
  AddMsSQLCodePages();
  // The Windows pages alone contain no UTF-8; this second list adds it, together with ISO-8859-1
  // and ASCII.
  AddFreeTDSCodePages();
}

// The Sybase 4.2 variant carries the FreeTDS character sets like its
// siblings: without them its "codepage" property could name none.
TZFreeTDS42SybasePlainDriver::TZFreeTDS42SybasePlainDriver() {
  AddFreeTDSCodePages();
}

TZFreeTDS50PlainDriver::TZFreeTDS50PlainDriver() = default;

}  // namespace tmx
