/*
 * Loads a MySQL or MariaDB client library at run time and forwards the driver's calls to it
 * through a table of function pointers. A constructor lists the library names to try,
 * SetDriverOptions may add one and builds the embedded server's arguments, LoadApi fills the table
 * FApi, and Init starts the library and creates a connection handle. Options must therefore be set
 * before Init, which reads the arguments. Calls that run on a connection or a statement mostly
 * wait first while a reader has the handle on loan. The only state drivers share is a locked count
 * of the users of each loaded library, which decides who shuts it down.
 */
#include "drivers/mysql/ZPlainMySqlDriver.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <map>
#include <mutex>

#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcReadAhead.h"

namespace tmx {

namespace {

// The groups of the option files the embedded server reads.
const char* ServerGroups[] = {"embedded", "server", nullptr};
// Added only when no argument sets the data directory; the path is relative to the working
// directory of the process.
constexpr const char* DefaultDataDirArgument = "--datadir=./data/";

// The running executable's path, for the embedded server's argument vector.
std::string ExecutablePath() {
  // readlink writes no terminating zero, so the text is built from the returned length. A failure
  // (-1) or an empty answer gives the fixed name instead.
  char Buf[PATH_MAX];
  const ssize_t Len = readlink("/proc/self/exe", Buf, sizeof(Buf) - 1);
  return Len > 0 ? std::string(Buf, static_cast<std::size_t>(Len)) : std::string("tramontix");
}

// The length test rejects texts shorter than the prefix. "serverargument1" starts with
// "ServerArgument", "Server" does not.
bool StartsWithTextIgnoringCase(const std::string& Text, const char* Prefix) {
  const std::size_t Len = std::strlen(Prefix);
  return Text.size() >= Len && strncasecmp(Text.c_str(), Prefix, Len) == 0;
}

// The plain drivers that initialised each loaded library (by its handle).
std::mutex& LibraryUsersMutex() {
  static std::mutex M;
  return M;
}
// The loader's handle is the key because the system hands out the same handle for a library that
// is opened twice, so drivers of different protocols meet in one entry. Use the map only with
// LibraryUsersMutex held.
std::map<void*, int>& LibraryUsers() {
  static std::map<void*, int> Users;
  return Users;
}

// The index operator creates a missing entry with 0, so the first user brings it to 1.
void EnterLibrary(void* Handle) {
  std::lock_guard<std::mutex> Lock(LibraryUsersMutex());
  ++LibraryUsers()[Handle];
}

// True when the caller was the library's last user.
bool LeaveLibrary(void* Handle) {
  // With two users the first call lowers 2 to 1 and answers false; the second reaches 0, erases
  // the entry and answers true. A handle that was never entered answers false, so nobody ends a
  // library on its account.
  std::lock_guard<std::mutex> Lock(LibraryUsersMutex());
  auto It = LibraryUsers().find(Handle);
  if (It == LibraryUsers().end()) return false;
  if (--It->second > 0) return false;
  LibraryUsers().erase(It);
  return true;
}

// A prepared statement's calls run on its connection: they wait while the
// connection is lent to a reader.
void AwaitStatement(MYSQL_STMT* Stmt) {
  // The test for lent handles comes first, so the statement's connection member is read only while
  // some handle is on loan.
  if (TZHandleGate::AnyLent() && Stmt != nullptr) TZHandleGate::Await(Stmt->mysql);
}

}  // namespace

// Hands NeedEntryPoint the slot together with its spelled name, so the two cannot drift apart.
// Entry points that a library may lack without harm do not go through it: their callers test the
// slot for null and return a substitute.
#define TMX_CALL(name) NeedEntryPoint(FApi.name, #name)

// ---------------------------------------------------------------------------
// Construction and loading
// ---------------------------------------------------------------------------

TZMySQLPlainDriver::TZMySQLPlainDriver() {
  // The unversioned client library name is the last resort of every list.
  FLoader = std::make_unique<TZNativeLibraryLoader>(std::vector<UnicodeString>{});
  // Later AddLocation calls put their names in front of this one, which keeps it last.
  FLoader->AddLocation(u"libmysqlclient.so");
}

// The pointers in FServerArgs point into the texts of FServerArgsRaw, so they are dropped first. A
// driver that never got through Init skips LeaveLibrary and so does not use up another driver's
// count. The closing function is chosen like the opening one in Init: the library_ name first, the
// older server_ name otherwise.
TZMySQLPlainDriver::~TZMySQLPlainDriver() {
  FServerArgs.clear();
  FServerArgsRaw.clear();
  // Plain drivers of several protocols may share one loaded library, whose
  // state is process-wide: only the last of them ends it.
  if (FLibraryInitialized && LeaveLibrary(FLoader->Handle())) {
    if (FApi.library_end != nullptr)
      FApi.library_end();
    else if (FApi.mysql_server_end)
      FApi.mysql_server_end();
  }
}

// Replaces the whole list, including the names a base constructor has added. For {A, B} the loop
// adds B and then A, and the search order is A, B.
void TZMySQLPlainDriver::UseLibraries(std::initializer_list<const char16_t*> Names) {
  FLoader->ClearLocations();
  // AddLocation prepends: add the least preferred name first.
  for (auto It = std::rbegin(Names); It != std::rend(Names); ++It) FLoader->AddLocation(*It);
}

// Starts from an empty table so that no pointer of an earlier load survives. TMX_BIND uses one
// word both as the member of FApi and as the symbol's name; where the two differ, Bind is called
// directly with the name as text.
void TZMySQLPlainDriver::LoadApi() {
  FApi = TZMySQLApi();
  auto Bind = [this](auto& Slot, const char* Name) { BindEntryPoint(*FLoader, Slot, Name); };
#define TMX_BIND(name) Bind(FApi.name, #name)
  TMX_BIND(mysql_affected_rows);
  TMX_BIND(mysql_info);
  TMX_BIND(mysql_character_set_name);
  TMX_BIND(mysql_close);
  TMX_BIND(mysql_connect);
  TMX_BIND(mysql_create_db);
  TMX_BIND(mysql_data_seek);
  TMX_BIND(mysql_debug);
  TMX_BIND(mysql_drop_db);
  TMX_BIND(mysql_dump_debug_info);
  TMX_BIND(mysql_errno);
  TMX_BIND(mysql_error);
  TMX_BIND(mysql_escape_string);
  TMX_BIND(mysql_fetch_field);
  TMX_BIND(mysql_fetch_field_direct);
  TMX_BIND(mysql_fetch_fields);
  TMX_BIND(mysql_fetch_lengths);
  TMX_BIND(mysql_fetch_row);
  TMX_BIND(mysql_field_seek);
  TMX_BIND(mysql_free_result);
  TMX_BIND(mysql_get_client_info);
  TMX_BIND(mysql_get_host_info);
  TMX_BIND(mysql_get_proto_info);
  TMX_BIND(mysql_get_server_info);
  TMX_BIND(mysql_init);
  TMX_BIND(mysql_insert_id);
  TMX_BIND(mysql_kill);
  TMX_BIND(mysql_list_dbs);
  TMX_BIND(mysql_list_fields);
  TMX_BIND(mysql_list_processes);
  TMX_BIND(mysql_list_tables);
  TMX_BIND(mysql_num_fields);
  TMX_BIND(mysql_num_rows);
  TMX_BIND(mysql_options);
  TMX_BIND(mysql_ping);
  TMX_BIND(mysql_query);
  TMX_BIND(mysql_real_connect);
  TMX_BIND(mysql_real_escape_string);
  TMX_BIND(mysql_real_query);
  TMX_BIND(mysql_refresh);
  TMX_BIND(mysql_row_seek);
  TMX_BIND(mysql_row_tell);
  TMX_BIND(mysql_select_db);
  TMX_BIND(mysql_shutdown);
  TMX_BIND(mysql_ssl_set);
  TMX_BIND(mysql_stat);
  TMX_BIND(mysql_store_result);
  TMX_BIND(mysql_thread_id);
  TMX_BIND(mysql_use_result);
  TMX_BIND(mysql_thread_init);
  TMX_BIND(mysql_thread_end);
  TMX_BIND(mysql_thread_safe);
  TMX_BIND(mysql_server_init);
  // The client headers commonly define mysql_library_init as a macro for mysql_server_init, which
  // would rewrite a member of that name. The slot has a name of its own, and the symbol is looked
  // up by its text. The same holds for library_end below.
  Bind(FApi.library_init, "mysql_library_init");
  TMX_BIND(mysql_server_end);
  Bind(FApi.library_end, "mysql_library_end");
  TMX_BIND(mysql_change_user);
  TMX_BIND(mysql_field_count);
  TMX_BIND(mysql_get_client_version);
  TMX_BIND(mysql_send_query);
  TMX_BIND(mysql_read_query_result);
  TMX_BIND(mysql_autocommit);
  TMX_BIND(mysql_commit);
  TMX_BIND(mysql_get_server_version);
  TMX_BIND(mysql_hex_string);
  TMX_BIND(mysql_more_results);
  TMX_BIND(mysql_next_result);
  TMX_BIND(mysql_rollback);
  TMX_BIND(mysql_set_character_set);
  TMX_BIND(mysql_set_server_option);
  TMX_BIND(mysql_sqlstate);
  TMX_BIND(mysql_warning_count);
  TMX_BIND(mysql_stmt_affected_rows);
  TMX_BIND(mysql_stmt_attr_get);
  // Two slots take the same symbol; stmt_attr_set picks one of them by the client version.
  Bind(FApi.mysql_stmt_attr_set517, "mysql_stmt_attr_set");
  TMX_BIND(mysql_stmt_attr_set);
  TMX_BIND(mysql_stmt_bind_param);
  TMX_BIND(mysql_stmt_bind_result);
  TMX_BIND(mysql_stmt_close);
  TMX_BIND(mysql_stmt_data_seek);
  TMX_BIND(mysql_stmt_errno);
  TMX_BIND(mysql_stmt_error);
  TMX_BIND(mysql_stmt_execute);
  TMX_BIND(mysql_stmt_fetch);
  TMX_BIND(mysql_stmt_fetch_column);
  TMX_BIND(mysql_stmt_field_count);
  TMX_BIND(mysql_stmt_free_result);
  TMX_BIND(mysql_stmt_init);
  TMX_BIND(mysql_stmt_insert_id);
  TMX_BIND(mysql_stmt_num_rows);
  TMX_BIND(mysql_stmt_param_count);
  TMX_BIND(mysql_stmt_param_metadata);
  TMX_BIND(mysql_stmt_prepare);
  TMX_BIND(mysql_stmt_reset);
  TMX_BIND(mysql_stmt_result_metadata);
  TMX_BIND(mysql_stmt_row_seek);
  TMX_BIND(mysql_stmt_row_tell);
  TMX_BIND(mysql_stmt_send_long_data);
  TMX_BIND(mysql_stmt_sqlstate);
  TMX_BIND(mysql_stmt_store_result);
  // These two symbols belong to MariaDB's client library. Init takes the presence of the first as
  // proof of that library, and GetClientVersion asks the second for the version.
  TMX_BIND(mariadb_stmt_execute_direct);
  TMX_BIND(mariadb_get_infov);
#undef TMX_BIND
}

// The base call must come first, because it replaces the whole of FApi and would wipe the two
// slots set here.
void TZMySQL5PlainDriver::LoadApi() {
  TZMySQLPlainDriver::LoadApi();
  FApi.mysql_get_character_set_info = reinterpret_cast<decltype(FApi.mysql_get_character_set_info)>(
      FLoader->GetAddress("mysql_get_character_set_info"));
  FApi.mysql_stmt_next_result =
      reinterpret_cast<decltype(FApi.mysql_stmt_next_result)>(FLoader->GetAddress("mysql_stmt_next_result"));
}

// The second argument numbers the character sets: each of 1 to 36 occurs once here, though not in
// row order, and the MySQL 5 table goes on with 37 to 39. The last argument is the most bytes one
// character takes. Rows with zCP_NONE, which have no code page to convert with, name utf8 as a
// replacement.
void TZMySQLPlainDriver::LoadCodePages() {
  AddCodePage(u"big5", 1, ceAnsi, 950, u"", 2);
  AddCodePage(u"ujis", 10, ceAnsi, 20932, u"", 3);
  AddCodePage(u"sjis", 11, ceAnsi, 932, u"", 2);
  AddCodePage(u"gbk", 19, ceAnsi, 936, u"", 2);
  // The server's utf8 stops at three bytes a character; text outside the basic plane needs
  // utf8mb4, which the MySQL 5 table adds with four.
  AddCodePage(u"utf8", 22, ceUTF8, zCP_UTF8, u"", 3);
  // The server does not accept ucs2 as a client character set, so the row names utf8 to be used
  // for it. The utf16 and utf32 rows of the MySQL 5 table do so for the same reason.
  AddCodePage(u"ucs2", 23, ceUTF16, zCP_UTF16, u"utf8", 2);
  AddCodePage(u"euckr", 14, ceAnsi, 949, u"", 2);
  AddCodePage(u"gb2312", 16, ceAnsi, 936, u"", 2);
  AddCodePage(u"cp932", 35, ceAnsi, 932, u"", 2);
  AddCodePage(u"eucjpms", 36, ceAnsi, zCP_NONE, u"utf8", 3);
  AddCodePage(u"dec8", 2, ceAnsi, zCP_NONE, u"utf8", 1);
  AddCodePage(u"cp850", 3, ceAnsi, 850, u"", 1);
  AddCodePage(u"hp8", 4, ceAnsi, zCP_NONE, u"utf8", 1);
  AddCodePage(u"koi8r", 5, ceAnsi, 20866, u"", 1);
  AddCodePage(u"latin1", 6, ceAnsi, 1252, u"", 1);
  AddCodePage(u"latin2", 7, ceAnsi, 28592, u"", 1);
  AddCodePage(u"swe7", 8, ceAnsi, 20107, u"", 1);
  AddCodePage(u"ascii", 9, ceAnsi, 20127, u"", 1);
  AddCodePage(u"hebrew", 12, ceAnsi, 28598, u"", 1);
  AddCodePage(u"tis620", 13, ceAnsi, 874, u"", 1);
  AddCodePage(u"koi8u", 15, ceAnsi, 21866, u"", 1);
  AddCodePage(u"greek", 17, ceAnsi, 28597, u"", 1);
  AddCodePage(u"cp1250", 18, ceAnsi, 1250, u"", 1);
  AddCodePage(u"latin5", 20, ceAnsi, 28599, u"", 1);
  AddCodePage(u"armscii8", 21, ceAnsi, 20127, u"", 1);
  AddCodePage(u"cp866", 24, ceAnsi, 866, u"", 1);
  AddCodePage(u"keybcs2", 25, ceAnsi, zCP_NONE, u"utf8", 1);
  AddCodePage(u"macce", 26, ceAnsi, 10029, u"", 1);
  AddCodePage(u"macroman", 27, ceAnsi, 10000, u"", 1);
  AddCodePage(u"cp852", 28, ceAnsi, 852, u"", 1);
  AddCodePage(u"latin7", 29, ceAnsi, 28603, u"", 1);
  AddCodePage(u"cp1251", 30, ceAnsi, 1251, u"", 1);
  AddCodePage(u"cp1256", 31, ceAnsi, 1256, u"", 1);
  AddCodePage(u"cp1257", 32, ceAnsi, 1257, u"", 1);
  AddCodePage(u"binary", 33, ceAnsi, zCP_NONE, u"utf8", 1);
  AddCodePage(u"geostd8", 34, ceAnsi, zCP_NONE, u"utf8", 1);
}

// Extends the base table, so rows added there reach the MySQL 5 drivers as well.
void TZMySQL5PlainDriver::LoadCodePages() {
  TZMySQLPlainDriver::LoadCodePages();
  AddCodePage(u"utf8mb4", 37, ceUTF8, zCP_UTF8, u"", 4);
  AddCodePage(u"utf16", 38, ceUTF16, zCP_UTF16, u"utf8", 4);
  AddCodePage(u"utf32", 39, ceUTF16, 12000, u"utf8", 4);
}

// ---------------------------------------------------------------------------
// Variants: their library lists (Linux names, versioned MySQL clients newest
// first, then MariaDB's, then the unversioned MySQL client)
// ---------------------------------------------------------------------------

TZMySQL41PlainDriver::TZMySQL41PlainDriver() {
  // Each name goes to the front, so the last one added is tried first: libmysqlclient.so.14, then
  // libmariadb.so.3, then the unversioned name from the base constructor.
  FLoader->AddLocation(u"libmariadb.so.3");
  FLoader->AddLocation(u"libmysqlclient.so.14");
  LoadCodePages();
}
// Builds a new driver with its own loader and an empty function table. Nothing is copied from this
// one, so a library name or server arguments given through SetDriverOptions have to be set again
// on the clone.
Ref<IZPlainDriver> TZMySQL41PlainDriver::Clone() {
  return MakeRef<TZMySQL41PlainDriver>();
}

TZMySQLD41PlainDriver::TZMySQLD41PlainDriver() {
  // The embedded server is a different library from the client, so the inherited client names must
  // not stay in the list. The flag set next makes SetDriverOptions build the server's argument
  // vector.
  UseLibraries({u"libmariadbd.so.19", u"libmysqld.so"});
  FIsEmbeddedDriver = true;
}
Ref<IZPlainDriver> TZMySQLD41PlainDriver::Clone() {
  return MakeRef<TZMySQLD41PlainDriver>();
}

TZMySQL5PlainDriver::TZMySQL5PlainDriver() {
  // The search order is the reverse of these lines: .21, .20, .18, .16, .15, then libmariadb.so.3
  // and finally libmysqlclient.so. A newer client belongs at the end of the block.
  FLoader->AddLocation(u"libmariadb.so.3");
  FLoader->AddLocation(u"libmysqlclient.so.15");
  FLoader->AddLocation(u"libmysqlclient.so.16");
  FLoader->AddLocation(u"libmysqlclient.so.18");
  FLoader->AddLocation(u"libmysqlclient.so.20");
  FLoader->AddLocation(u"libmysqlclient.so.21");
  // A call from a constructor never reaches an override in a class derived further, so this always
  // runs the table of TZMySQL5PlainDriver.
  LoadCodePages();
}
Ref<IZPlainDriver> TZMySQL5PlainDriver::Clone() {
  return MakeRef<TZMySQL5PlainDriver>();
}

TZMySQLD5PlainDriver::TZMySQLD5PlainDriver() {
  UseLibraries({u"libmariadbd.so.19", u"libmysqld.so"});
  FIsEmbeddedDriver = true;
}
Ref<IZPlainDriver> TZMySQLD5PlainDriver::Clone() {
  return MakeRef<TZMySQLD5PlainDriver>();
}

TZMariaDB5PlainDriver::TZMariaDB5PlainDriver() {
  // MariaDB's client is the only candidate; no MySQL client is tried when it is not found.
  UseLibraries({u"libmariadb.so.3"});
}
Ref<IZPlainDriver> TZMariaDB5PlainDriver::Clone() {
  return MakeRef<TZMariaDB5PlainDriver>();
}

Ref<IZPlainDriver> TZMariaDB10PlainDriver::Clone() {
  return MakeRef<TZMariaDB10PlainDriver>();
}

// ---------------------------------------------------------------------------
// Initialisation and driver options
// ---------------------------------------------------------------------------

MYSQL* TZMySQLPlainDriver::Init(MYSQL* Handle) {
  // Prefers the newer entry point and falls back to the older one; a library with neither is used
  // without this step. Without server arguments the call gets a count of 0 and a null vector.
  auto InitLibrary = FApi.library_init ? FApi.library_init : FApi.mysql_server_init;
  if (InitLibrary) {
    const int Error =
        InitLibrary(static_cast<int>(FServerArgs.size()), FServerArgs.empty() ? nullptr : FServerArgs.data(),
                    const_cast<char**>(ServerGroups));
    if (Error != 0)
      throw Exception("Could not initialize the MySQL / MariaDB client library. Error No: " +
                      std::to_string(Error));
  }
  // Counted once per driver however many handles it creates, because the destructor leaves only
  // once. It comes after the error test, so a driver whose library failed to start never counts as
  // a user.
  if (!FLibraryInitialized) {
    EnterLibrary(FLoader->Handle());
    FLibraryInitialized = true;
  }
  // A null Handle has the client allocate a new one; mysql_init answers null only when memory runs
  // out.
  MYSQL* Result = TMX_CALL(mysql_init)(Handle);
  if (Result == nullptr) throw Exception("Could not finish the call to mysql_init. Not enough memory?");
  // Connector/C is known by a function only it has. Another library counts as MariaDB when its
  // client info ends in "MariaDB". The length test keeps Info + Len - 7 from pointing before the
  // start of the text, and a null info counts as length 0.
  if (FApi.mariadb_stmt_execute_direct != nullptr) {
    FIsMariaDBDriver = true;
  } else if (FApi.mysql_get_client_info != nullptr) {
    const char* Info = FApi.mysql_get_client_info();
    const std::size_t Len = Info ? std::strlen(Info) : 0;
    FIsMariaDBDriver = Len >= 7 && std::memcmp(Info + Len - 7, "MariaDB", 7) == 0;
  }
  return Result;
}

void TZMySQLPlainDriver::SetDriverOptions(TStrings* DriverOptions) {
  if (DriverOptions == nullptr) return;
  const std::string Library = DriverOptions->Values("Library");
  // AddLocation puts the name in front, so a library the user names is tried before the built-in
  // ones. It has an effect only on a load that happens afterwards.
  if (!Library.empty()) FLoader->AddLocation(ZConvertUTF8ToString(Library, zCP_UTF8));
  if (FIsEmbeddedDriver) BuildServerArguments(DriverOptions);
}

// Builds the argument vector in three steps: the program path as element 0, the values of the
// options whose names start with ServerArgument in their given order, and a default data directory
// when none was given. A further call replaces the earlier vector instead of adding to it.
void TZMySQLPlainDriver::BuildServerArguments(TStrings* Options) {
  std::vector<std::string> Args{ExecutablePath()};
  for (int i = 0; i < Options->Count(); ++i)
    if (StartsWithTextIgnoringCase(Options->Names(i), "ServerArgument"))
      Args.push_back(Options->ValueFromIndex(i));
  bool HasDataDir = false;
  for (const std::string& Arg : Args) {
    // Compares the whole name before the equals sign: in "--datadir=/srv/db" the sign is at 9 and
    // the nine characters before it match, while "--datadir2=/srv/db" has it at 10 and does not.
    const std::size_t Eq = Arg.find('=');
    if (Eq != std::string::npos && Arg.compare(0, Eq, "--datadir") == 0) HasDataDir = true;
  }
  if (!HasDataDir) Args.push_back(DefaultDataDirArgument);
  // The texts stay in FServerArgsRaw, which lives as long as this driver;
  // the OS code page is UTF-8 here, so the texts are used as they stand.
  FServerArgsRaw.assign(Args.begin(), Args.end());
  FServerArgs.clear();
  // The pointers are taken only after the text list is complete. Growing the list could move its
  // strings and leave earlier pointers dangling, so add nothing to FServerArgsRaw after this.
  for (RawByteString& Arg : FServerArgsRaw) FServerArgs.push_back(Arg.data());
}

// ---------------------------------------------------------------------------
// Forwarding operations
// ---------------------------------------------------------------------------

// The version decisions of this driver need the client interface's version.
// Connector/C answers mysql_get_client_version with its own package number
// (3.x), which would send every decision down the "very old client" road;
// its MARIADB_CLIENT_VERSION_ID is the server-line version it implements.
unsigned long TZMySQLPlainDriver::GetClientVersion() {
  // The version is a property of the library, so no connection is passed. An error or a version of
  // 0 falls through to the ordinary call.
  if (FApi.mariadb_get_infov != nullptr) {
    unsigned long Version = 0;
    if (FApi.mariadb_get_infov(nullptr, MARIADB_CLIENT_VERSION_ID, &Version) == 0 && Version != 0)
      return Version;
  }
  return TMX_CALL(mysql_get_client_version)();
}

unsigned long TZMySQLPlainDriver::GetServerVersion(MYSQL* Handle) {
  return TMX_CALL(mysql_get_server_version)(Handle);
}
// Shows the pattern of the calls on a connection: wait until no reader has the handle, then call
// the client. The client reports a failed statement as -1, which is the largest value in this
// unsigned type.
std::uint64_t TZMySQLPlainDriver::GetAffectedRows(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_affected_rows)(Handle);
}
// Null is an ordinary answer: the client gives it for statements that have no such text, and this
// method when the library lacks the function.
const char* TZMySQLPlainDriver::GetInfo(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return FApi.mysql_info ? FApi.mysql_info(Handle) : nullptr;
}
const char* TZMySQLPlainDriver::character_set_name(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return FApi.mysql_character_set_name ? FApi.mysql_character_set_name(Handle) : nullptr;
}
// Waits like the others, since closing frees the connection a reader might still be fetching from.
void TZMySQLPlainDriver::Close(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  TMX_CALL(mysql_close)(Handle);
}
MYSQL* TZMySQLPlainDriver::Connect(MYSQL* Handle, const char* Host, const char* User, const char* Password) {
  return TMX_CALL(mysql_connect)(Handle, Host, User, Password);
}
int TZMySQLPlainDriver::CreateDatabase(MYSQL* Handle, const char* Database) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_create_db)(Handle, Database);
}
// Works on a stored result only, as rows read one by one cannot be revisited. Offset counts rows
// from 0.
void TZMySQLPlainDriver::SeekData(MYSQL_RES* Res, std::uint32_t Offset) {
  TMX_CALL(mysql_data_seek)(Res, static_cast<unsigned long long>(Offset));
}
void TZMySQLPlainDriver::Debug(const char* Debug) {
  TMX_CALL(mysql_debug)(Debug);
}
int TZMySQLPlainDriver::DropDatabase(MYSQL* Handle, const char* Database) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_drop_db)(Handle, Database);
}
int TZMySQLPlainDriver::DumpDebugInfo(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_dump_debug_info)(Handle);
}
unsigned int TZMySQLPlainDriver::GetLastErrorCode(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_errno)(Handle);
}
// The text belongs to the handle and the next client call may overwrite it; copy it to keep it.
const char* TZMySQLPlainDriver::GetLastError(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_error)(Handle);
}
// Each call moves the result's field cursor on by one and null follows the last field. SeekField
// sets the cursor back.
MYSQL_FIELD* TZMySQLPlainDriver::FetchField(MYSQL_RES* Res) {
  return TMX_CALL(mysql_fetch_field)(Res);
}
MYSQL_FIELD* TZMySQLPlainDriver::FetchFieldDirect(MYSQL_RES* Res, unsigned int FieldNo) {
  return TMX_CALL(mysql_fetch_field_direct)(Res, FieldNo);
}
MYSQL_FIELD* TZMySQLPlainDriver::FetchFields(MYSQL_RES* Res) {
  return TMX_CALL(mysql_fetch_fields)(Res);
}
// Valid only for the row FetchRow returned last, and needed for values that contain zero bytes,
// whose end cannot be found from the text.
unsigned long* TZMySQLPlainDriver::FetchLengths(MYSQL_RES* Res) {
  return TMX_CALL(mysql_fetch_lengths)(Res);
}
// Null marks the end of the rows. For a result from use_result it can also mean a failed read,
// which GetLastErrorCode tells apart.
MYSQL_ROW TZMySQLPlainDriver::FetchRow(MYSQL_RES* Res) {
  return TMX_CALL(mysql_fetch_row)(Res);
}
MYSQL_FIELD_OFFSET TZMySQLPlainDriver::SeekField(MYSQL_RES* Res, MYSQL_FIELD_OFFSET Offset) {
  return TMX_CALL(mysql_field_seek)(Res, Offset);
}
// Frees the rows, lengths and field descriptors together, so pointers obtained from this result
// are invalid afterwards.
void TZMySQLPlainDriver::FreeResult(MYSQL_RES* Res) {
  TMX_CALL(mysql_free_result)(Res);
}
const char* TZMySQLPlainDriver::GetClientInfo() {
  return TMX_CALL(mysql_get_client_info)();
}
const char* TZMySQLPlainDriver::GetHostInfo(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_get_host_info)(Handle);
}
unsigned int TZMySQLPlainDriver::GetProtoInfo(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_get_proto_info)(Handle);
}
const char* TZMySQLPlainDriver::GetServerInfo(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_get_server_info)(Handle);
}
// Belongs to the last statement on the connection, so read it before running another one; 0 means
// that no automatic value was generated.
std::uint64_t TZMySQLPlainDriver::GetLastInsertID(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_insert_id)(Handle);
}
int TZMySQLPlainDriver::Kill(MYSQL* Handle, unsigned long Pid) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_kill)(Handle, Pid);
}
MYSQL_RES* TZMySQLPlainDriver::GetListDatabases(MYSQL* Handle, const char* Wild) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_list_dbs)(Handle, Wild);
}
MYSQL_RES* TZMySQLPlainDriver::GetListFields(MYSQL* Handle, const char* Table, const char* Wild) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_list_fields)(Handle, Table, Wild);
}
MYSQL_RES* TZMySQLPlainDriver::GetListProcesses(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_list_processes)(Handle);
}
MYSQL_RES* TZMySQLPlainDriver::GetListTables(MYSQL* Handle, const char* Wild) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_list_tables)(Handle, Wild);
}
// No result set counts as no rows, whereas GetRowCount passes its argument straight on. For a
// result from use_result the number is complete only after the last row was fetched.
std::uint64_t TZMySQLPlainDriver::GetNumRows(MYSQL_RES* Res) {
  return Res == nullptr ? 0 : TMX_CALL(mysql_num_rows)(Res);
}
int TZMySQLPlainDriver::SetOptions(MYSQL* Handle, mysql_option Option, const void* Arg) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_options)(Handle, Option, Arg);
}
int TZMySQLPlainDriver::Ping(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_ping)(Handle);
}
// The query ends at its first zero byte. Text that may contain one must go through ExecRealQuery
// with its length.
int TZMySQLPlainDriver::ExecQuery(MYSQL* Handle, const char* Query) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_query)(Handle, Query);
}
MYSQL* TZMySQLPlainDriver::RealConnect(MYSQL* Handle, const char* Host, const char* User,
                                       const char* Password, const char* Db, unsigned int Port,
                                       const char* UnixSocket, unsigned long ClientFlag) {
  // Handle comes from Init and must already carry its options. Null means failure, and the error
  // is then read from the same handle.
  return TMX_CALL(mysql_real_connect)(Handle, Host, User, Password, Db, Port, UnixSocket, ClientFlag);
}
int TZMySQLPlainDriver::ExecRealQuery(MYSQL* Handle, const char* Query, unsigned long Length) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_real_query)(Handle, Query, Length);
}
int TZMySQLPlainDriver::Refresh(MYSQL* Handle, unsigned int Options) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_refresh)(Handle, Options);
}
// Row is a position that TellRow returned for the same result, not a row number. The previous
// position is returned.
MYSQL_ROW_OFFSET TZMySQLPlainDriver::SeekRow(MYSQL_RES* Res, MYSQL_ROW_OFFSET Row) {
  return TMX_CALL(mysql_row_seek)(Res, Row);
}
MYSQL_ROW_OFFSET TZMySQLPlainDriver::TellRow(MYSQL_RES* Res) {
  return TMX_CALL(mysql_row_tell)(Res);
}
int TZMySQLPlainDriver::SelectDatabase(MYSQL* Handle, const char* Database) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_select_db)(Handle, Database);
}
// The client answers 0 for success, which is turned into true here.
bool TZMySQLPlainDriver::ChangeUser(MYSQL* Handle, const char* User, const char* Password,
                                    const char* Database) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_change_user)(Handle, User, Password, Database) == 0;
}
int TZMySQLPlainDriver::SslSet(MYSQL* Handle, const char* Key, const char* Cert, const char* Ca,
                               const char* CaPath, const char* Cipher) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_ssl_set)(Handle, Key, Cert, Ca, CaPath, Cipher);
}
const char* TZMySQLPlainDriver::GetStatInfo(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_stat)(Handle);
}
// Reads the complete result into client memory. Null means either a statement without a result set
// or a failure; field_count answers 0 in the first case.
MYSQL_RES* TZMySQLPlainDriver::StoreResult(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_store_result)(Handle);
}
unsigned long TZMySQLPlainDriver::GetThreadId(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_thread_id)(Handle);
}
// Leaves the rows to be fetched from the connection one by one. They must be fetched to the end or
// freed before the next command can run on the handle.
MYSQL_RES* TZMySQLPlainDriver::use_result(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_use_result)(Handle);
}
int TZMySQLPlainDriver::Shutdown(MYSQL* Handle, int ShutdownLevel) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_shutdown)(Handle, static_cast<mysql_enum_shutdown_level>(ShutdownLevel));
}
// True means success, as in ChangeUser, Commit and Rollback; the client's nonzero error flag is
// inverted.
bool TZMySQLPlainDriver::SetAutocommit(MYSQL* Handle, bool Mode) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_autocommit)(Handle, Mode ? 1 : 0) == 0;
}
bool TZMySQLPlainDriver::Commit(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_commit)(Handle) == 0;
}
bool TZMySQLPlainDriver::CheckAnotherRowset(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_more_results)(Handle) != 0;
}
int TZMySQLPlainDriver::RetrieveNextRowset(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  // The client uses 0 for a further result, -1 for none and a positive number for an error. A
  // library without the function thus looks as if there were no more results.
  return FApi.mysql_next_result ? FApi.mysql_next_result(Handle) : -1;
}
bool TZMySQLPlainDriver::Rollback(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_rollback)(Handle) == 0;
}
int TZMySQLPlainDriver::set_character_set(MYSQL* Handle, const char* CsName) {
  TZHandleGate::Await(Handle);
  // Nonzero is the client's failure answer, so a missing function is reported as a failed change.
  // Success also changes the character set by which EscapeString judges multi-byte text.
  return FApi.mysql_set_character_set ? FApi.mysql_set_character_set(Handle, CsName) : 1;
}
RawByteString TZMySQLPlainDriver::GetSQLState(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  // Copied into a string of its own, so later calls on the handle do not change it.
  const char* State = TMX_CALL(mysql_sqlstate)(Handle);
  return State ? RawByteString(State) : RawByteString();
}
unsigned long TZMySQLPlainDriver::EscapeString(MYSQL* Handle, char* To, const char* From,
                                               unsigned long Length) {
  TZHandleGate::Await(Handle);
  // With a connection its character set is respected; without one the client knows none and
  // escapes byte by byte. To needs room for twice Length plus 1, as each byte may gain a backslash
  // and a zero ends the text.
  if (Handle != nullptr) return TMX_CALL(mysql_real_escape_string)(Handle, To, From, Length);
  return TMX_CALL(mysql_escape_string)(To, From, Length);
}
std::uint64_t TZMySQLPlainDriver::stmt_affected_rows(MYSQL_STMT* Stmt) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_affected_rows)(Stmt);
}
bool TZMySQLPlainDriver::stmt_attr_set(MYSQL_STMT* Stmt, enum_stmt_attr_type Option, const void* Arg) {
  AwaitStatement(Stmt);
  // 50107 is 5.1.7 in the client numbering (5*10000 + 1*100 + 7). The version comes from
  // GetClientVersion because the package number of Connector/C, a 3.x, would always fall below the
  // limit.
  if (GetClientVersion() < 50107) return TMX_CALL(mysql_stmt_attr_set517)(Stmt, Option, Arg);
  return TMX_CALL(mysql_stmt_attr_set)(Stmt, Option, Arg);
}
// The bool is the client's own flag, passed on unchanged: true means failure, the opposite of
// Commit. The other bool methods for statements do the same. The client reads the bound buffers at
// execution, so they must still exist then.
bool TZMySQLPlainDriver::stmt_bind_param(MYSQL_STMT* Stmt, MYSQL_BIND* Bind) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_bind_param)(Stmt, Bind);
}
// stmt_fetch writes into these buffers, so they must outlive the fetching.
bool TZMySQLPlainDriver::stmt_bind_result(MYSQL_STMT* Stmt, MYSQL_BIND* Bind) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_bind_result)(Stmt, Bind);
}
bool TZMySQLPlainDriver::stmt_close(MYSQL_STMT* Stmt) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_close)(Stmt);
}
void TZMySQLPlainDriver::stmt_data_seek(MYSQL_STMT* Stmt, std::uint32_t Offset) {
  AwaitStatement(Stmt);
  TMX_CALL(mysql_stmt_data_seek)(Stmt, static_cast<unsigned long long>(Offset));
}
unsigned int TZMySQLPlainDriver::stmt_errno(MYSQL_STMT* Stmt) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_errno)(Stmt);
}
RawByteString TZMySQLPlainDriver::stmt_error(MYSQL_STMT* Stmt) {
  AwaitStatement(Stmt);
  // A copy, which stays valid after the statement is closed.
  const char* Error = TMX_CALL(mysql_stmt_error)(Stmt);
  return Error ? RawByteString(Error) : RawByteString();
}
int TZMySQLPlainDriver::stmt_execute(MYSQL_STMT* Stmt) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_execute)(Stmt);
}
// Besides 0 for a row and 1 for an error, the client answers MYSQL_NO_DATA at the end and
// MYSQL_DATA_TRUNCATED when a value did not fit its buffer.
int TZMySQLPlainDriver::stmt_fetch(MYSQL_STMT* Stmt) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_fetch)(Stmt);
}
// Reads one column of the current row again from byte Offset on, which is how a value longer than
// its bound buffer is fetched in pieces. A library without the function gives -1.
int TZMySQLPlainDriver::stmt_fetch_column(MYSQL_STMT* Stmt, MYSQL_BIND* Bind, unsigned int Column,
                                          unsigned long Offset) {
  AwaitStatement(Stmt);
  return FApi.mysql_stmt_fetch_column ? FApi.mysql_stmt_fetch_column(Stmt, Bind, Column, Offset) : -1;
}
unsigned int TZMySQLPlainDriver::stmt_field_count(MYSQL_STMT* Stmt) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_field_count)(Stmt);
}
bool TZMySQLPlainDriver::stmt_free_result(MYSQL_STMT* Stmt) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_free_result)(Stmt);
}
// Takes the connection itself, there being no statement yet, and so waits on the gate directly.
MYSQL_STMT* TZMySQLPlainDriver::stmt_init(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_stmt_init)(Handle);
}
std::uint64_t TZMySQLPlainDriver::stmt_insert_id(MYSQL_STMT* Stmt) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_insert_id)(Stmt);
}
int TZMySQLPlainDriver::stmt_next_result(MYSQL_STMT* Stmt) {
  AwaitStatement(Stmt);
  // -1 is also the client's answer for no further result, so callers need no separate case for
  // libraries without the function.
  return FApi.mysql_stmt_next_result ? FApi.mysql_stmt_next_result(Stmt) : -1;
}
std::uint64_t TZMySQLPlainDriver::stmt_num_rows(MYSQL_STMT* Stmt) {
  // The full count is known only once stmt_store_result has buffered the rows.
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_num_rows)(Stmt);
}
unsigned long TZMySQLPlainDriver::stmt_param_count(MYSQL_STMT* Stmt) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_param_count)(Stmt);
}
// Prepares and executes in one call. Only MariaDB's client offers it; otherwise the answer is -1
// and nothing has been sent.
int TZMySQLPlainDriver::stmt_execute_direct(MYSQL_STMT* Stmt, const char* Query, std::size_t Length) {
  AwaitStatement(Stmt);
  return FApi.mariadb_stmt_execute_direct ? FApi.mariadb_stmt_execute_direct(Stmt, Query, Length) : -1;
}
MYSQL_RES* TZMySQLPlainDriver::stmt_param_metadata(MYSQL_STMT* Stmt) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_param_metadata)(Stmt);
}
int TZMySQLPlainDriver::stmt_prepare(MYSQL_STMT* Stmt, const char* Query, unsigned long Length) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_prepare)(Stmt, Query, Length);
}
bool TZMySQLPlainDriver::stmt_reset(MYSQL_STMT* Stmt) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_reset)(Stmt);
}
// The result describes the columns and holds no rows. It is separate from the statement and has to
// be released with FreeResult; null means the statement returns no result set or the call failed.
MYSQL_RES* TZMySQLPlainDriver::stmt_result_metadata(MYSQL_STMT* Stmt) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_result_metadata)(Stmt);
}
MYSQL_ROW_OFFSET TZMySQLPlainDriver::stmt_row_seek(MYSQL_STMT* Stmt, MYSQL_ROW_OFFSET Offset) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_row_seek)(Stmt, Offset);
}
// May be called repeatedly for one parameter, each call appending a piece. Parameters count from
// 0, and the pieces are sent after binding and before stmt_execute.
bool TZMySQLPlainDriver::stmt_send_long_data(MYSQL_STMT* Stmt, unsigned int ParamNumber, const char* Data,
                                             unsigned long Length) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_send_long_data)(Stmt, ParamNumber, Data, Length);
}
// Returns the client's own text, unlike GetSQLState, which copies it.
const char* TZMySQLPlainDriver::stmt_sqlstate(MYSQL_STMT* Stmt) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_sqlstate)(Stmt);
}
// Called after stmt_execute and before the first stmt_fetch, to bring all rows to the client and
// free the connection for other commands.
int TZMySQLPlainDriver::stmt_store_result(MYSQL_STMT* Stmt) {
  AwaitStatement(Stmt);
  return TMX_CALL(mysql_stmt_store_result)(Stmt);
}
void TZMySQLPlainDriver::GetCharacterSetInfo(MYSQL* Handle, MY_CHARSET_INFO* CharSetInfo) {
  TZHandleGate::Await(Handle);
  // The slot for this call is filled by TZMySQL5PlainDriver::LoadApi, not by the base LoadApi.
  TMX_CALL(mysql_get_character_set_info)(Handle, CharSetInfo);
}
unsigned int TZMySQLPlainDriver::field_count(MYSQL* Handle) {
  TZHandleGate::Await(Handle);
  return TMX_CALL(mysql_field_count)(Handle);
}
std::uint64_t TZMySQLPlainDriver::GetRowCount(MYSQL_RES* Res) {
  return TMX_CALL(mysql_num_rows)(Res);
}
unsigned int TZMySQLPlainDriver::num_fields(MYSQL_RES* Res) {
  return TMX_CALL(mysql_num_fields)(Res);
}
// The client keeps data per thread. A thread that uses it calls this first and ThreadEnd before it
// finishes, or that data is not released; both do nothing when the library lacks the function.
void TZMySQLPlainDriver::ThreadInit() {
  if (FApi.mysql_thread_init != nullptr) FApi.mysql_thread_init();
}
void TZMySQLPlainDriver::ThreadEnd() {
  if (FApi.mysql_thread_end != nullptr) FApi.mysql_thread_end();
}

#undef TMX_CALL

}  // namespace tmx
