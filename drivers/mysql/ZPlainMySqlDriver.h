// The binding of the MySQL / MariaDB C client library: one plain driver per
// protocol variant, the library files each tries, the client's character sets
// and one operation per client call. Everything above reaches the library
// only through IZMySQLPlainDriver. Record layouts and constants come from the
// library's own <mysql.h>.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <string>
#include <vector>

#include "src/dbc/ZPlainDriver.h"

namespace tmx {

// Puts the MySQL client's C calls behind a virtual interface, so that callers hold a driver object
// and need not link to the library. No operation ties the driver to one connection: the
// connection, result set or prepared statement comes in as a raw client handle on the call. A text
// query runs from Init and RealConnect through a query call to stored or streamed rows, then
// FreeResult and Close; a prepared one goes through the stmt_ operations in the order prepare,
// bind, execute, fetch. TZMySQLPlainDriver implements the operations next to a table of entry
// points, and the small classes below it differ in names, constructors and loading steps.
class IZMySQLPlainDriver : public virtual IZPlainDriver {
 public:
  // Worked out during compilation, since the member is constexpr. A derived type that needs an
  // identity of its own has to declare its own IID; otherwise the inherited name yields this one.
  static constexpr TGUID IID = MakeGuid("D1CB3F6C-72A1-4125-873F-791202ACC5F0");

  virtual bool IsMariaDBDriver() = 0;
  // The client version in the client's numbering (major*10000+minor*100+patch)
  // of the interface the library implements (see the .cpp).
  virtual unsigned long GetClientVersion() = 0;
  virtual unsigned long GetServerVersion(MYSQL* Handle) = 0;
  // The client reports an error as the largest 64-bit value, its unsigned form of -1, so compare
  // with that before treating the number as a count. It belongs to the last statement on the
  // handle and has to be read before the next one runs.
  virtual std::uint64_t GetAffectedRows(MYSQL* Handle) = 0;
  // The server's words on the last statement ("Rows matched: 1  Changed: 0
  // Warnings: 0" after an UPDATE, in its messages' language); null when it
  // gave none.
  virtual const char* GetInfo(MYSQL* Handle) = 0;
  virtual const char* character_set_name(MYSQL* Handle) = 0;
  virtual void Close(MYSQL* Handle) = 0;
  virtual MYSQL* Connect(MYSQL* Handle, const char* Host, const char* User, const char* Password) = 0;
  virtual int CreateDatabase(MYSQL* Handle, const char* Database) = 0;
  // Offset counts rows from 0 and is 32 bits wide here, so the highest row it can name is
  // 4294967295. The client can seek only in a result buffered by StoreResult, not in one that is
  // being streamed.
  virtual void SeekData(MYSQL_RES* Res, std::uint32_t Offset) = 0;
  virtual void Debug(const char* Debug) = 0;
  virtual int DropDatabase(MYSQL* Handle, const char* Database) = 0;
  virtual int DumpDebugInfo(MYSQL* Handle) = 0;
  virtual unsigned int GetLastErrorCode(MYSQL* Handle) = 0;
  // The client keeps this text inside the connection handle and a later call on the handle
  // overwrites it. Copy it before doing anything else with the connection, including clean-up
  // after the error.
  virtual const char* GetLastError(MYSQL* Handle) = 0;
  virtual MYSQL_FIELD* FetchField(MYSQL_RES* Res) = 0;
  virtual MYSQL_FIELD* FetchFieldDirect(MYSQL_RES* Res, unsigned int FieldNo) = 0;
  virtual MYSQL_FIELD* FetchFields(MYSQL_RES* Res) = 0;
  // The lengths belong to the row fetched last and are replaced by the next fetch. They are needed
  // for binary columns: a value holding the bytes 41 00 42 has length 3, while strlen would stop
  // at 1.
  virtual unsigned long* FetchLengths(MYSQL_RES* Res) = 0;
  // Null means either the end of the rows or, on a streamed result, a failed read; the
  // connection's error code tells the two apart. A null pointer inside the row is an SQL NULL,
  // whereas an empty string is a non-null pointer with length 0.
  virtual MYSQL_ROW FetchRow(MYSQL_RES* Res) = 0;
  virtual MYSQL_FIELD_OFFSET SeekField(MYSQL_RES* Res, MYSQL_FIELD_OFFSET Offset) = 0;
  virtual void FreeResult(MYSQL_RES* Res) = 0;
  virtual const char* GetClientInfo() = 0;
  virtual const char* GetHostInfo(MYSQL* Handle) = 0;
  virtual unsigned int GetProtoInfo(MYSQL* Handle) = 0;
  virtual const char* GetServerInfo(MYSQL* Handle) = 0;
  // With a null Handle the client allocates one and returns it, and Close later frees it. Null
  // comes back when memory runs out.
  virtual MYSQL* Init(MYSQL* Handle) = 0;
  virtual std::uint64_t GetLastInsertID(MYSQL* Handle) = 0;
  virtual int Kill(MYSQL* Handle, unsigned long Pid) = 0;
  virtual MYSQL_RES* GetListDatabases(MYSQL* Handle, const char* Wild) = 0;
  virtual MYSQL_RES* GetListFields(MYSQL* Handle, const char* Table, const char* Wild) = 0;
  virtual MYSQL_RES* GetListProcesses(MYSQL* Handle) = 0;
  virtual MYSQL_RES* GetListTables(MYSQL* Handle, const char* Wild) = 0;
  virtual std::uint64_t GetNumRows(MYSQL_RES* Res) = 0;
  // Options are set between Init and the connect call, because most of them are read while the
  // connection is being made. What Arg must point to depends on Option: a number's address for a
  // timeout, the text itself for a character set name.
  virtual int SetOptions(MYSQL* Handle, mysql_option Option, const void* Arg) = 0;
  virtual int Ping(MYSQL* Handle) = 0;
  virtual int ExecQuery(MYSQL* Handle, const char* Query) = 0;
  // The client returns the given Handle on success and null on failure. A failed attempt leaves
  // the handle allocated, so its error can still be read and it still has to be closed. Port 0 and
  // a null UnixSocket choose the defaults, and ClientFlag carries the CLIENT_ bits that must be
  // agreed at login.
  virtual MYSQL* RealConnect(MYSQL* Handle, const char* Host, const char* User, const char* Password,
                             const char* Db, unsigned int Port, const char* UnixSocket,
                             unsigned long ClientFlag) = 0;
  // Length is in bytes and needs no terminating zero, so the statement may contain zero bytes,
  // which ExecQuery's plain C string cannot carry.
  virtual int ExecRealQuery(MYSQL* Handle, const char* Query, unsigned long Length) = 0;
  virtual int Refresh(MYSQL* Handle, unsigned int Options) = 0;
  // Row is a position obtained earlier from TellRow or returned by a previous seek, not a row
  // number; to go to a numbered row use SeekData. It is a pointer into the stored rows and dies
  // with the result set.
  virtual MYSQL_ROW_OFFSET SeekRow(MYSQL_RES* Res, MYSQL_ROW_OFFSET Row) = 0;
  virtual MYSQL_ROW_OFFSET TellRow(MYSQL_RES* Res) = 0;
  virtual int SelectDatabase(MYSQL* Handle, const char* Database) = 0;
  // Ends the session's state as a new login would (true on success).
  virtual bool ChangeUser(MYSQL* Handle, const char* User, const char* Password, const char* Database) = 0;
  virtual int SslSet(MYSQL* Handle, const char* Key, const char* Cert, const char* Ca, const char* CaPath,
                     const char* Cipher) = 0;
  virtual const char* GetStatInfo(MYSQL* Handle) = 0;
  // Reads the whole result into client memory, which frees the connection for the next command.
  // Null is not always an error: an UPDATE has no rows to store. A null with field_count above 0
  // means a result was expected and could not be read.
  virtual MYSQL_RES* StoreResult(MYSQL* Handle) = 0;
  virtual unsigned long GetThreadId(MYSQL* Handle) = 0;
  // Streams rows from the server instead of buffering them. Until they have been fetched to the
  // end or the result freed, another command on the same connection fails as out of sync, and the
  // total number of rows is not known beforehand.
  virtual MYSQL_RES* use_result(MYSQL* Handle) = 0;
  virtual int Shutdown(MYSQL* Handle, int ShutdownLevel) = 0;
  virtual bool SetAutocommit(MYSQL* Handle, bool Mode) = 0;
  virtual bool Commit(MYSQL* Handle) = 0;
  virtual bool CheckAnotherRowset(MYSQL* Handle) = 0;
  // The client's three-way answer: 0 when another result is ready, -1 when there are none left,
  // above 0 for an error. The current result must be freed first, and results left unread block
  // the next statement.
  virtual int RetrieveNextRowset(MYSQL* Handle) = 0;
  virtual bool Rollback(MYSQL* Handle) = 0;
  virtual int set_character_set(MYSQL* Handle, const char* CsName) = 0;
  virtual RawByteString GetSQLState(MYSQL* Handle) = 0;
  // To must have room for Length * 2 + 1 bytes, as each byte may need a backslash and a zero is
  // added at the end: 10 input bytes need 21. The result is the length written without that zero.
  // The handle matters because escaping depends on the connection's character set.
  virtual unsigned long EscapeString(MYSQL* Handle, char* To, const char* From, unsigned long Length) = 0;
  virtual std::uint64_t stmt_affected_rows(MYSQL_STMT* Stmt) = 0;
  virtual bool stmt_attr_set(MYSQL_STMT* Stmt, enum_stmt_attr_type Option, const void* Arg) = 0;
  // Bind is an array with one element per parameter marker, so its size has to match
  // stmt_param_count. The buffers it points to are read at execution, not here, and must stay in
  // place until then.
  virtual bool stmt_bind_param(MYSQL_STMT* Stmt, MYSQL_BIND* Bind) = 0;
  virtual bool stmt_bind_result(MYSQL_STMT* Stmt, MYSQL_BIND* Bind) = 0;
  virtual bool stmt_close(MYSQL_STMT* Stmt) = 0;
  virtual void stmt_data_seek(MYSQL_STMT* Stmt, std::uint32_t Offset) = 0;
  virtual unsigned int stmt_errno(MYSQL_STMT* Stmt) = 0;
  virtual RawByteString stmt_error(MYSQL_STMT* Stmt) = 0;
  virtual int stmt_execute(MYSQL_STMT* Stmt) = 0;
  // The client returns 0 for a row, 1 for an error, MYSQL_NO_DATA at the end and
  // MYSQL_DATA_TRUNCATED when a value did not fit its buffer. Truncation still delivers the row,
  // so a plain test for nonzero would drop it.
  virtual int stmt_fetch(MYSQL_STMT* Stmt) = 0;
  // Reads a single column of the current row again, which is how a long value is fetched in pieces
  // or after truncation. Column counts from 0 and Offset is the byte at which to start: with a
  // 4096-byte buffer, the second piece starts at 4096.
  virtual int stmt_fetch_column(MYSQL_STMT* Stmt, MYSQL_BIND* Bind, unsigned int Column,
                                unsigned long Offset) = 0;
  virtual unsigned int stmt_field_count(MYSQL_STMT* Stmt) = 0;
  virtual bool stmt_free_result(MYSQL_STMT* Stmt) = 0;
  virtual MYSQL_STMT* stmt_init(MYSQL* Handle) = 0;
  virtual std::uint64_t stmt_insert_id(MYSQL_STMT* Stmt) = 0;
  virtual int stmt_next_result(MYSQL_STMT* Stmt) = 0;
  virtual std::uint64_t stmt_num_rows(MYSQL_STMT* Stmt) = 0;
  virtual unsigned long stmt_param_count(MYSQL_STMT* Stmt) = 0;
  // Length is std::size_t here but unsigned long in stmt_prepare; on 64-bit Windows these are 8
  // and 4 bytes wide.
  virtual int stmt_execute_direct(MYSQL_STMT* Stmt, const char* Query, std::size_t Length) = 0;
  virtual MYSQL_RES* stmt_param_metadata(MYSQL_STMT* Stmt) = 0;
  virtual int stmt_prepare(MYSQL_STMT* Stmt, const char* Query, unsigned long Length) = 0;
  virtual bool stmt_reset(MYSQL_STMT* Stmt) = 0;
  virtual MYSQL_RES* stmt_result_metadata(MYSQL_STMT* Stmt) = 0;
  virtual MYSQL_ROW_OFFSET stmt_row_seek(MYSQL_STMT* Stmt, MYSQL_ROW_OFFSET Offset) = 0;
  // Can be called repeatedly for one parameter, each call appending its piece, after binding and
  // before execution. ParamNumber counts from 0.
  virtual bool stmt_send_long_data(MYSQL_STMT* Stmt, unsigned int ParamNumber, const char* Data,
                                   unsigned long Length) = 0;
  virtual const char* stmt_sqlstate(MYSQL_STMT* Stmt) = 0;
  // Buffers the remaining rows of an executed statement in the client. Row counts and seeking on
  // the statement depend on this; without it, rows arrive one by one as they are fetched.
  virtual int stmt_store_result(MYSQL_STMT* Stmt) = 0;
  // The caller provides the record to be filled. Its mbmaxlen is what sizes buffers: at 4 bytes
  // per character, a 10-character column needs 40 bytes.
  virtual void GetCharacterSetInfo(MYSQL* Handle, MY_CHARSET_INFO* CharSetInfo) = 0;
  virtual unsigned int field_count(MYSQL* Handle) = 0;
  virtual std::uint64_t GetRowCount(MYSQL_RES* Res) = 0;
  virtual unsigned int num_fields(MYSQL_RES* Res) = 0;
  virtual void SetDriverOptions(TStrings* DriverOptions) = 0;
  // A thread of the program's own that calls the client (a reader of rows)
  // begins and ends with these: some client libraries keep per-thread state.
  virtual void ThreadInit() = 0;
  // Has to run on the thread that is finishing, since the client releases the state of the calling
  // thread; another thread cannot do it on its behalf.
  virtual void ThreadEnd() = 0;
};

// The client entry points, one slot per name; an empty slot means the
// loaded library does not export the name.
struct TZMySQLApi {
  // Using decltype takes a slot's signature from the header, so the calling convention and types
  // follow the <mysql.h> being compiled against. The operand is not evaluated, so naming the
  // function here creates no link-time reference to the library.
  decltype(&::mysql_affected_rows) mysql_affected_rows = nullptr;
  decltype(&::mysql_info) mysql_info = nullptr;
  decltype(&::mysql_character_set_name) mysql_character_set_name = nullptr;
  decltype(&::mysql_close) mysql_close = nullptr;
  // Written out by hand because decltype works only for functions the header declares, and current
  // client headers no longer declare this one. STDCALL has to be repeated, as a wrong convention
  // corrupts the stack on 32-bit Windows.
  MYSQL*(STDCALL* mysql_connect)(MYSQL*, const char*, const char*, const char*) = nullptr;
  int(STDCALL* mysql_create_db)(MYSQL*, const char*) = nullptr;
  decltype(&::mysql_data_seek) mysql_data_seek = nullptr;
  decltype(&::mysql_debug) mysql_debug = nullptr;
  int(STDCALL* mysql_drop_db)(MYSQL*, const char*) = nullptr;
  decltype(&::mysql_dump_debug_info) mysql_dump_debug_info = nullptr;
  decltype(&::mysql_errno) mysql_errno = nullptr;
  decltype(&::mysql_error) mysql_error = nullptr;
  // Takes no connection and so cannot know its character set, unlike mysql_real_escape_string.
  // That matters in sets such as GBK, where the backslash byte can be the second half of a
  // character.
  decltype(&::mysql_escape_string) mysql_escape_string = nullptr;
  decltype(&::mysql_fetch_field) mysql_fetch_field = nullptr;
  decltype(&::mysql_fetch_field_direct) mysql_fetch_field_direct = nullptr;
  decltype(&::mysql_fetch_fields) mysql_fetch_fields = nullptr;
  decltype(&::mysql_fetch_lengths) mysql_fetch_lengths = nullptr;
  decltype(&::mysql_fetch_row) mysql_fetch_row = nullptr;
  decltype(&::mysql_field_seek) mysql_field_seek = nullptr;
  decltype(&::mysql_free_result) mysql_free_result = nullptr;
  decltype(&::mysql_get_client_info) mysql_get_client_info = nullptr;
  decltype(&::mysql_get_host_info) mysql_get_host_info = nullptr;
  decltype(&::mysql_get_proto_info) mysql_get_proto_info = nullptr;
  decltype(&::mysql_get_server_info) mysql_get_server_info = nullptr;
  decltype(&::mysql_init) mysql_init = nullptr;
  decltype(&::mysql_insert_id) mysql_insert_id = nullptr;
  decltype(&::mysql_kill) mysql_kill = nullptr;
  decltype(&::mysql_list_dbs) mysql_list_dbs = nullptr;
  decltype(&::mysql_list_fields) mysql_list_fields = nullptr;
  decltype(&::mysql_list_processes) mysql_list_processes = nullptr;
  decltype(&::mysql_list_tables) mysql_list_tables = nullptr;
  decltype(&::mysql_num_fields) mysql_num_fields = nullptr;
  decltype(&::mysql_num_rows) mysql_num_rows = nullptr;
  decltype(&::mysql_options) mysql_options = nullptr;
  decltype(&::mysql_ping) mysql_ping = nullptr;
  decltype(&::mysql_query) mysql_query = nullptr;
  decltype(&::mysql_real_connect) mysql_real_connect = nullptr;
  decltype(&::mysql_real_escape_string) mysql_real_escape_string = nullptr;
  decltype(&::mysql_real_query) mysql_real_query = nullptr;
  decltype(&::mysql_refresh) mysql_refresh = nullptr;
  decltype(&::mysql_row_seek) mysql_row_seek = nullptr;
  decltype(&::mysql_row_tell) mysql_row_tell = nullptr;
  decltype(&::mysql_select_db) mysql_select_db = nullptr;
  decltype(&::mysql_shutdown) mysql_shutdown = nullptr;
  decltype(&::mysql_ssl_set) mysql_ssl_set = nullptr;
  decltype(&::mysql_stat) mysql_stat = nullptr;
  decltype(&::mysql_store_result) mysql_store_result = nullptr;
  decltype(&::mysql_thread_id) mysql_thread_id = nullptr;
  decltype(&::mysql_use_result) mysql_use_result = nullptr;
  decltype(&::mysql_thread_init) mysql_thread_init = nullptr;
  decltype(&::mysql_thread_end) mysql_thread_end = nullptr;
  decltype(&::mysql_thread_safe) mysql_thread_safe = nullptr;
  decltype(&::mysql_server_init) mysql_server_init = nullptr;
  // The member cannot carry the exported name: <mysql.h> defines mysql_library_init as a macro for
  // mysql_server_init, so the preprocessor would turn this into a second member of that name. The
  // client's initialisation is not thread-safe and belongs before other threads use the library.
  decltype(&::mysql_server_init) library_init = nullptr;  // "mysql_library_init"
  decltype(&::mysql_server_end) mysql_server_end = nullptr;
  decltype(&::mysql_server_end) library_end = nullptr;  // "mysql_library_end"
  decltype(&::mysql_change_user) mysql_change_user = nullptr;
  decltype(&::mysql_field_count) mysql_field_count = nullptr;
  decltype(&::mysql_get_client_version) mysql_get_client_version = nullptr;
  // Together with mysql_read_query_result this is mysql_real_query in two halves, sending and then
  // waiting for the answer. Each send needs its read before the connection can take another
  // command.
  decltype(&::mysql_send_query) mysql_send_query = nullptr;
  decltype(&::mysql_read_query_result) mysql_read_query_result = nullptr;
  decltype(&::mysql_autocommit) mysql_autocommit = nullptr;
  decltype(&::mysql_commit) mysql_commit = nullptr;
  decltype(&::mysql_get_server_version) mysql_get_server_version = nullptr;
  decltype(&::mysql_hex_string) mysql_hex_string = nullptr;
  decltype(&::mysql_more_results) mysql_more_results = nullptr;
  decltype(&::mysql_next_result) mysql_next_result = nullptr;
  decltype(&::mysql_rollback) mysql_rollback = nullptr;
  decltype(&::mysql_set_character_set) mysql_set_character_set = nullptr;
  decltype(&::mysql_set_server_option) mysql_set_server_option = nullptr;
  decltype(&::mysql_sqlstate) mysql_sqlstate = nullptr;
  decltype(&::mysql_warning_count) mysql_warning_count = nullptr;
  decltype(&::mysql_stmt_affected_rows) mysql_stmt_affected_rows = nullptr;
  decltype(&::mysql_stmt_attr_get) mysql_stmt_attr_get = nullptr;
  // A pointer separate from mysql_stmt_attr_set though of the same type: filling one leaves the
  // other empty, so a caller must test the one it is about to use.
  decltype(&::mysql_stmt_attr_set) mysql_stmt_attr_set517 = nullptr;
  decltype(&::mysql_stmt_attr_set) mysql_stmt_attr_set = nullptr;
  decltype(&::mysql_stmt_bind_param) mysql_stmt_bind_param = nullptr;
  decltype(&::mysql_stmt_bind_result) mysql_stmt_bind_result = nullptr;
  decltype(&::mysql_stmt_close) mysql_stmt_close = nullptr;
  decltype(&::mysql_stmt_data_seek) mysql_stmt_data_seek = nullptr;
  decltype(&::mysql_stmt_errno) mysql_stmt_errno = nullptr;
  decltype(&::mysql_stmt_error) mysql_stmt_error = nullptr;
  decltype(&::mysql_stmt_execute) mysql_stmt_execute = nullptr;
  decltype(&::mysql_stmt_fetch) mysql_stmt_fetch = nullptr;
  decltype(&::mysql_stmt_fetch_column) mysql_stmt_fetch_column = nullptr;
  decltype(&::mysql_stmt_field_count) mysql_stmt_field_count = nullptr;
  decltype(&::mysql_stmt_free_result) mysql_stmt_free_result = nullptr;
  decltype(&::mysql_stmt_init) mysql_stmt_init = nullptr;
  decltype(&::mysql_stmt_insert_id) mysql_stmt_insert_id = nullptr;
  decltype(&::mysql_stmt_num_rows) mysql_stmt_num_rows = nullptr;
  decltype(&::mysql_stmt_param_count) mysql_stmt_param_count = nullptr;
  decltype(&::mysql_stmt_param_metadata) mysql_stmt_param_metadata = nullptr;
  decltype(&::mysql_stmt_prepare) mysql_stmt_prepare = nullptr;
  decltype(&::mysql_stmt_reset) mysql_stmt_reset = nullptr;
  decltype(&::mysql_stmt_result_metadata) mysql_stmt_result_metadata = nullptr;
  decltype(&::mysql_stmt_row_seek) mysql_stmt_row_seek = nullptr;
  decltype(&::mysql_stmt_row_tell) mysql_stmt_row_tell = nullptr;
  decltype(&::mysql_stmt_send_long_data) mysql_stmt_send_long_data = nullptr;
  decltype(&::mysql_stmt_sqlstate) mysql_stmt_sqlstate = nullptr;
  decltype(&::mysql_stmt_store_result) mysql_stmt_store_result = nullptr;
  // A call of MariaDB's Connector/C that prepares and executes in one step. Oracle's client does
  // not export it, so the slot can be empty even when the library loaded correctly.
  decltype(&::mariadb_stmt_execute_direct) mariadb_stmt_execute_direct = nullptr;
  decltype(&::mariadb_get_infov) mariadb_get_infov = nullptr;
  decltype(&::mysql_get_character_set_info) mysql_get_character_set_info = nullptr;
  decltype(&::mysql_stmt_next_result) mysql_stmt_next_result = nullptr;
};

// Shared body of the protocol variants. Its constructor is protected, so it is created only as
// part of a derived class, and the state they share, from the entry point table to the flags and
// server arguments, lives here.
class TZMySQLPlainDriver : public TZAbstractPlainDriver, public virtual IZMySQLPlainDriver {
 public:
  ~TZMySQLPlainDriver() override;

  // MySQL's utf8 stores at most three bytes per character. Characters outside the basic plane,
  // such as U+1F600 with its four bytes, need the separate set utf8mb4.
  UnicodeString GetUnicodeCodePageName() override { return u"utf8"; }

  // Returns the flag, which starts as false. The MariaDB variants below do not override this, so
  // the answer follows what was stored in the flag and not the class of the driver.
  bool IsMariaDBDriver() override { return FIsMariaDBDriver; }
  unsigned long GetClientVersion() override;
  unsigned long GetServerVersion(MYSQL* Handle) override;
  std::uint64_t GetAffectedRows(MYSQL* Handle) override;
  const char* GetInfo(MYSQL* Handle) override;
  const char* character_set_name(MYSQL* Handle) override;
  void Close(MYSQL* Handle) override;
  MYSQL* Connect(MYSQL* Handle, const char* Host, const char* User, const char* Password) override;
  int CreateDatabase(MYSQL* Handle, const char* Database) override;
  void SeekData(MYSQL_RES* Res, std::uint32_t Offset) override;
  void Debug(const char* Debug) override;
  int DropDatabase(MYSQL* Handle, const char* Database) override;
  int DumpDebugInfo(MYSQL* Handle) override;
  unsigned int GetLastErrorCode(MYSQL* Handle) override;
  const char* GetLastError(MYSQL* Handle) override;
  MYSQL_FIELD* FetchField(MYSQL_RES* Res) override;
  MYSQL_FIELD* FetchFieldDirect(MYSQL_RES* Res, unsigned int FieldNo) override;
  MYSQL_FIELD* FetchFields(MYSQL_RES* Res) override;
  unsigned long* FetchLengths(MYSQL_RES* Res) override;
  MYSQL_ROW FetchRow(MYSQL_RES* Res) override;
  MYSQL_FIELD_OFFSET SeekField(MYSQL_RES* Res, MYSQL_FIELD_OFFSET Offset) override;
  void FreeResult(MYSQL_RES* Res) override;
  const char* GetClientInfo() override;
  const char* GetHostInfo(MYSQL* Handle) override;
  unsigned int GetProtoInfo(MYSQL* Handle) override;
  const char* GetServerInfo(MYSQL* Handle) override;
  MYSQL* Init(MYSQL* Handle) override;
  std::uint64_t GetLastInsertID(MYSQL* Handle) override;
  int Kill(MYSQL* Handle, unsigned long Pid) override;
  MYSQL_RES* GetListDatabases(MYSQL* Handle, const char* Wild) override;
  MYSQL_RES* GetListFields(MYSQL* Handle, const char* Table, const char* Wild) override;
  MYSQL_RES* GetListProcesses(MYSQL* Handle) override;
  MYSQL_RES* GetListTables(MYSQL* Handle, const char* Wild) override;
  std::uint64_t GetNumRows(MYSQL_RES* Res) override;
  int SetOptions(MYSQL* Handle, mysql_option Option, const void* Arg) override;
  int Ping(MYSQL* Handle) override;
  int ExecQuery(MYSQL* Handle, const char* Query) override;
  MYSQL* RealConnect(MYSQL* Handle, const char* Host, const char* User, const char* Password, const char* Db,
                     unsigned int Port, const char* UnixSocket, unsigned long ClientFlag) override;
  int ExecRealQuery(MYSQL* Handle, const char* Query, unsigned long Length) override;
  int Refresh(MYSQL* Handle, unsigned int Options) override;
  MYSQL_ROW_OFFSET SeekRow(MYSQL_RES* Res, MYSQL_ROW_OFFSET Row) override;
  MYSQL_ROW_OFFSET TellRow(MYSQL_RES* Res) override;
  int SelectDatabase(MYSQL* Handle, const char* Database) override;
  bool ChangeUser(MYSQL* Handle, const char* User, const char* Password, const char* Database) override;
  int SslSet(MYSQL* Handle, const char* Key, const char* Cert, const char* Ca, const char* CaPath,
             const char* Cipher) override;
  const char* GetStatInfo(MYSQL* Handle) override;
  MYSQL_RES* StoreResult(MYSQL* Handle) override;
  unsigned long GetThreadId(MYSQL* Handle) override;
  MYSQL_RES* use_result(MYSQL* Handle) override;
  int Shutdown(MYSQL* Handle, int ShutdownLevel) override;
  bool SetAutocommit(MYSQL* Handle, bool Mode) override;
  bool Commit(MYSQL* Handle) override;
  bool CheckAnotherRowset(MYSQL* Handle) override;
  int RetrieveNextRowset(MYSQL* Handle) override;
  bool Rollback(MYSQL* Handle) override;
  int set_character_set(MYSQL* Handle, const char* CsName) override;
  RawByteString GetSQLState(MYSQL* Handle) override;
  unsigned long EscapeString(MYSQL* Handle, char* To, const char* From, unsigned long Length) override;
  std::uint64_t stmt_affected_rows(MYSQL_STMT* Stmt) override;
  bool stmt_attr_set(MYSQL_STMT* Stmt, enum_stmt_attr_type Option, const void* Arg) override;
  bool stmt_bind_param(MYSQL_STMT* Stmt, MYSQL_BIND* Bind) override;
  bool stmt_bind_result(MYSQL_STMT* Stmt, MYSQL_BIND* Bind) override;
  bool stmt_close(MYSQL_STMT* Stmt) override;
  void stmt_data_seek(MYSQL_STMT* Stmt, std::uint32_t Offset) override;
  unsigned int stmt_errno(MYSQL_STMT* Stmt) override;
  RawByteString stmt_error(MYSQL_STMT* Stmt) override;
  int stmt_execute(MYSQL_STMT* Stmt) override;
  int stmt_fetch(MYSQL_STMT* Stmt) override;
  int stmt_fetch_column(MYSQL_STMT* Stmt, MYSQL_BIND* Bind, unsigned int Column,
                        unsigned long Offset) override;
  unsigned int stmt_field_count(MYSQL_STMT* Stmt) override;
  bool stmt_free_result(MYSQL_STMT* Stmt) override;
  MYSQL_STMT* stmt_init(MYSQL* Handle) override;
  std::uint64_t stmt_insert_id(MYSQL_STMT* Stmt) override;
  int stmt_next_result(MYSQL_STMT* Stmt) override;
  std::uint64_t stmt_num_rows(MYSQL_STMT* Stmt) override;
  unsigned long stmt_param_count(MYSQL_STMT* Stmt) override;
  int stmt_execute_direct(MYSQL_STMT* Stmt, const char* Query, std::size_t Length) override;
  MYSQL_RES* stmt_param_metadata(MYSQL_STMT* Stmt) override;
  int stmt_prepare(MYSQL_STMT* Stmt, const char* Query, unsigned long Length) override;
  bool stmt_reset(MYSQL_STMT* Stmt) override;
  MYSQL_RES* stmt_result_metadata(MYSQL_STMT* Stmt) override;
  MYSQL_ROW_OFFSET stmt_row_seek(MYSQL_STMT* Stmt, MYSQL_ROW_OFFSET Offset) override;
  bool stmt_send_long_data(MYSQL_STMT* Stmt, unsigned int ParamNumber, const char* Data,
                           unsigned long Length) override;
  const char* stmt_sqlstate(MYSQL_STMT* Stmt) override;
  int stmt_store_result(MYSQL_STMT* Stmt) override;
  void GetCharacterSetInfo(MYSQL* Handle, MY_CHARSET_INFO* CharSetInfo) override;
  unsigned int field_count(MYSQL* Handle) override;
  std::uint64_t GetRowCount(MYSQL_RES* Res) override;
  unsigned int num_fields(MYSQL_RES* Res) override;
  void SetDriverOptions(TStrings* DriverOptions) override;
  void ThreadInit() override;
  void ThreadEnd() override;

  bool IsEmbeddedDriver() const { return FIsEmbeddedDriver; }
  // The argument vector handed to the embedded server (empty otherwise).
  const std::vector<RawByteString>& ServerArgsRaw() const { return FServerArgsRaw; }
  // Gives direct access to entry points, including ones without an operation in the interface.
  // Test a slot for null before calling through it. The reference is valid as long as the driver
  // lives.
  const TZMySQLApi& Api() const { return FApi; }

 protected:
  TZMySQLPlainDriver();

  // Virtual so that a variant can extend or replace the loading. A call made from a constructor of
  // this class would not reach a derived override, because the derived part does not exist yet.
  void LoadApi() override;
  void LoadCodePages() override;
  // An embedded server takes its arguments when the library is initialised, so they must be
  // complete before that call; later changes have no effect on a running server.
  void BuildServerArguments(TStrings* Options);
  // The variants' library lists: the base's list emptied, Names tried in order.
  void UseLibraries(std::initializer_list<const char16_t*> Names);

  TZMySQLApi FApi;
  bool FIsMariaDBDriver = false;
  bool FIsEmbeddedDriver = false;
  bool FLibraryInitialized = false;  // this driver counts as a user of the library
  // Its data has the char** form that mysql_server_init takes as argument vector. The pointers own
  // nothing: the text behind them has to stay in place while they are in use.
  std::vector<char*> FServerArgs;
  // Adding elements may move the strings to new storage, which invalidates pointers taken from
  // them earlier. Take such pointers only once the vector is complete.
  std::vector<RawByteString> FServerArgsRaw;
};

// Uses the loading steps of TZMySQLPlainDriver unchanged; the overrides of TZMySQL5PlainDriver do
// not apply to it.
class TZMySQL41PlainDriver : public TZMySQLPlainDriver {
 public:
  TZMySQL41PlainDriver();
  Ref<IZPlainDriver> Clone() override;
  UnicodeString GetProtocol() override { return u"mysql-4.1"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for MySQL 4.1+"; }
};

// The constructor of TZMySQL41PlainDriver runs before this one's body, so whatever it set up is
// already there. UseLibraries empties the list first, which lets a derived constructor replace
// names instead of adding to them.
class TZMySQLD41PlainDriver : public TZMySQL41PlainDriver {
 public:
  TZMySQLD41PlainDriver();
  // Declared again in each variant: without its own override, a class would inherit its parent's
  // Clone and with it the parent's choice of type.
  Ref<IZPlainDriver> Clone() override;
  UnicodeString GetProtocol() override { return u"mysqld-4.1"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for Embedded MySQL 4.1+"; }
};

class TZMySQL5PlainDriver : public TZMySQLPlainDriver {
 public:
  TZMySQL5PlainDriver();
  Ref<IZPlainDriver> Clone() override;
  UnicodeString GetProtocol() override { return u"mysql-5"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for MySQL 5.0+"; }

 protected:
  // Also serves the embedded 5 variant and both MariaDB variants, which inherit it without
  // overriding it, so a change here affects four protocols.
  void LoadApi() override;
  void LoadCodePages() override;
};

class TZMySQLD5PlainDriver : public TZMySQL5PlainDriver {
 public:
  TZMySQLD5PlainDriver();
  Ref<IZPlainDriver> Clone() override;
  UnicodeString GetProtocol() override { return u"mysqld-5"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for Embedded MySQL 5+"; }
};

class TZMariaDB5PlainDriver : public TZMySQL5PlainDriver {
 public:
  TZMariaDB5PlainDriver();
  Ref<IZPlainDriver> Clone() override;
  UnicodeString GetProtocol() override { return u"MariaDB-5"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for MariaDB-5.x"; }
};

// Derives from TZMySQL5PlainDriver and not from TZMariaDB5PlainDriver, so a cast to the latter
// fails. It declares no constructor: the base's constructor alone decides its starting state,
// including the library names, and a change there carries over to this variant.
class TZMariaDB10PlainDriver : public TZMySQL5PlainDriver {
 public:
  Ref<IZPlainDriver> Clone() override;
  UnicodeString GetProtocol() override { return u"MariaDB-10"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for MariaDB-10"; }
};

}  // namespace tmx
