/*
 * Turns text lines such as name=value into the binary parameter blocks that the Firebird client
 * library takes when it attaches to a database or starts a transaction. For a transaction,
 * ComposeTPBLines first settles the lines from the isolation level and the user's settings,
 * GenerateTPB encodes them, and GenerateTEB points the library's structure at the bytes.
 * GenerateDPB encodes the attach settings. Both encoders share BuildPB, which looks each name up
 * in a constant table giving its tag and value form. Nothing is remembered between calls, and
 * unknown names or unusable values raise EZSQLException.
 */
#include "drivers/firebird/ZDbcFirebirdParamBlocks.h"

#include <array>
#include <cctype>
#include <charconv>

#include "src/core/ZSysUtils.h"

namespace tmx {

namespace {

// Row n has the client library's tag n.
constexpr std::array<TZIbParam, 90> DatabaseParamTable{{
    {"isc_dpb_cdd_pathname", pvtNotImpl, 1},
    {"isc_dpb_allocation", pvtNotImpl, 2},
    {"isc_dpb_journal", pvtNotImpl, 3},
    {"isc_dpb_page_size", pvtNum, 4},
    {"isc_dpb_num_buffers", pvtNum, 5},
    {"isc_dpb_buffer_length", pvtNotImpl, 6},
    {"isc_dpb_debug", pvtNum, 7},
    {"isc_dpb_garbage_collect", pvtNone, 8},
    {"isc_dpb_verify", pvtNum, 9},
    {"isc_dpb_sweep", pvtNum, 10},
    {"isc_dpb_enable_journal", pvtString, 11},
    {"isc_dpb_disable_journal", pvtNone, 12},
    {"isc_dpb_dbkey_scope", pvtNum, 13},
    {"isc_dpb_number_of_users", pvtNotImpl, 14},
    {"isc_dpb_trace", pvtNone, 15},
    {"isc_dpb_no_garbage_collect", pvtNone, 16},
    {"isc_dpb_damaged", pvtNum, 17},
    {"isc_dpb_license", pvtString, 18},
    {"isc_dpb_sys_user_name", pvtString, 19},
    {"isc_dpb_encrypt_key", pvtString, 20},
    {"isc_dpb_activate_shadow", pvtByteZ, 21},
    {"isc_dpb_sweep_interval", pvtNum, 22},
    {"isc_dpb_delete_shadow", pvtByteZ, 23},
    {"isc_dpb_force_write", pvtNum, 24},
    {"isc_dpb_begin_log", pvtString, 25},
    {"isc_dpb_quit_log", pvtNone, 26},
    {"isc_dpb_no_reserve", pvtNum, 27},
    {"isc_dpb_username", pvtString, 28},
    {"isc_dpb_password", pvtString, 29},
    {"isc_dpb_password_enc", pvtString, 30},
    {"isc_dpb_sys_user_name_enc", pvtString, 31},
    {"isc_dpb_interp", pvtNum, 32},
    {"isc_dpb_online_dump", pvtNum, 33},
    {"isc_dpb_old_file_size", pvtNum, 34},
    {"isc_dpb_old_num_files", pvtNum, 35},
    {"isc_dpb_old_file", pvtString, 36},
    {"isc_dpb_old_start_page", pvtNum, 37},
    {"isc_dpb_old_start_seqno", pvtNum, 38},
    {"isc_dpb_old_start_file", pvtNum, 39},
    {"isc_dpb_drop_walfile", pvtNum, 40},
    {"isc_dpb_old_dump_id", pvtNum, 41},
    {"isc_dpb_wal_backup_dir", pvtString, 42},
    {"isc_dpb_wal_chkptlen", pvtNum, 43},
    {"isc_dpb_wal_numbufs", pvtNum, 44},
    {"isc_dpb_wal_bufsize", pvtNum, 45},
    {"isc_dpb_wal_grp_cmt_wait", pvtNum, 46},
    {"isc_dpb_lc_messages", pvtString, 47},
    {"isc_dpb_lc_ctype", pvtString, 48},
    {"isc_dpb_cache_manager", pvtNotImpl, 49},
    {"isc_dpb_shutdown", pvtNum, 50},
    {"isc_dpb_online", pvtNone, 51},
    {"isc_dpb_shutdown_delay", pvtNum, 52},
    {"isc_dpb_reserved", pvtNone, 53},
    {"isc_dpb_overwrite", pvtNone, 54},
    {"isc_dpb_sec_attach", pvtNone, 55},
    {"isc_dpb_disable_wal", pvtNone, 56},
    {"isc_dpb_connect_timeout", pvtNum, 57},
    {"isc_dpb_dummy_packet_interval", pvtNum, 58},
    {"isc_dpb_gbak_attach", pvtNone, 59},
    {"isc_dpb_sql_role_name", pvtString, 60},
    {"isc_dpb_set_page_buffers", pvtNum, 61},
    {"isc_dpb_working_directory", pvtString, 62},
    {"isc_dpb_sql_dialect", pvtNum, 63},
    {"isc_dpb_set_db_readonly", pvtNone, 64},
    {"isc_dpb_set_db_sql_dialect", pvtNum, 65},
    {"isc_dpb_gfix_attach", pvtNone, 66},
    {"isc_dpb_gstat_attach", pvtNone, 67},
    {"isc_dpb_set_db_charset", pvtString, 68},
    {"isc_dpb_gsec_attach", pvtNone, 69},
    {"isc_dpb_address_path", pvtString, 70},
    {"isc_dpb_process_id", pvtNum, 71},
    {"isc_dpb_no_db_triggers", pvtNone, 72},
    {"isc_dpb_trusted_auth", pvtNone, 73},
    {"isc_dpb_process_name", pvtString, 74},
    {"isc_dpb_trusted_role", pvtString, 75},
    {"isc_dpb_org_filename", pvtString, 76},
    {"isc_dpb_utf8_filename", pvtNone, 77},
    {"isc_dpb_ext_call_depth", pvtNum, 78},
    {"isc_dpb_auth_block", pvtString, 79},
    {"isc_dpb_client_version", pvtString, 80},
    {"isc_dpb_remote_protocol", pvtString, 81},
    {"isc_dpb_host_name", pvtString, 82},
    {"isc_dpb_os_user", pvtString, 83},
    {"isc_dpb_specific_auth_data", pvtString, 84},
    {"isc_dpb_auth_plugin_list", pvtString, 85},
    {"isc_dpb_auth_plugin_name", pvtString, 86},
    {"isc_dpb_config", pvtString, 87},
    {"isc_dpb_nolinger", pvtNone, 88},
    {"isc_dpb_reset_icu", pvtNone, 89},
    {"isc_dpb_map_attach", pvtNone, 90},
}};

// isc_tpb_no_savepoint and isc_tpb_lock_timeout share tag 21: the InterBase
// and the Firebird meaning of it.
constexpr std::array<TZIbParam, 23> TransactionParamTable{{
    {"isc_tpb_consistency", pvtNone, 1},
    {"isc_tpb_concurrency", pvtNone, 2},
    {"isc_tpb_shared", pvtNone, 3},
    {"isc_tpb_protected", pvtNone, 4},
    {"isc_tpb_exclusive", pvtNone, 5},
    {"isc_tpb_wait", pvtNone, 6},
    {"isc_tpb_nowait", pvtNone, 7},
    {"isc_tpb_read", pvtNone, 8},
    {"isc_tpb_write", pvtNone, 9},
    {"isc_tpb_lock_read", pvtString, 10},
    {"isc_tpb_lock_write", pvtString, 11},
    {"isc_tpb_verb_time", pvtNotImpl, 12},
    {"isc_tpb_commit_time", pvtNotImpl, 13},
    {"isc_tpb_ignore_limbo", pvtNone, 14},
    {"isc_tpb_read_committed", pvtNone, 15},
    {"isc_tpb_autocommit", pvtNone, 16},
    {"isc_tpb_rec_version", pvtNone, 17},
    {"isc_tpb_no_rec_version", pvtNone, 18},
    {"isc_tpb_restart_requests", pvtNone, 19},
    {"isc_tpb_no_auto_undo", pvtNone, 20},
    {"isc_tpb_no_savepoint", pvtNone, 21},
    {"isc_tpb_lock_timeout", pvtNum, 21},
    {"isc_tpb_read_consistency", pvtNone, 22},
}};

// Besides being the first byte of a block, this value tells BuildPB which layout it is writing, so
// it has to differ from TpbVersion.
constexpr std::uint8_t DpbVersion = isc_dpb_version1;
constexpr std::uint8_t TpbVersion = isc_tpb_version3;
// An entry's length is stored in a single byte, and 255 is the largest value that fits.
constexpr std::size_t MaxEntryLength = 255;

// Blanks and the equals sign count alike, so "isc_dpb_page_size 8192" and "isc_dpb_page_size=8192"
// give the same name and value.
bool IsSplitChar(char C) {
  return C == ' ' || C == '=' || C == '\t' || C == '\n' || C == '\r';
}

// Strips blanks and control characters from both ends; text made of nothing else becomes empty.
// Comparing as unsigned char matters: with a signed char, the bytes of non-ASCII UTF-8 letters
// would be negative and would be stripped too.
std::string Trimmed(const std::string& S) {
  std::size_t First = 0, Last = S.size();
  while (First < Last && static_cast<unsigned char>(S[First]) <= ' ') ++First;
  while (Last > First && static_cast<unsigned char>(S[Last - 1]) <= ' ') --Last;
  return S.substr(First, Last - First);
}

std::string LowerAscii(std::string S) {
  // std::tolower is undefined for negative arguments other than EOF, hence the cast to unsigned
  // char before the call.
  for (char& C : S) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return S;
}

// Accepts the signed and the unsigned 32-bit range together, from -2147483648 to 4294967295. The
// whole text must be a number: "10s" stops the parser before the end and is refused, as is an
// empty value.
std::int32_t ParseNumber(const std::string& Name, const std::string& Value) {
  std::int64_t N = 0;
  const char* End = Value.data() + Value.size();
  auto [Ptr, Ec] = std::from_chars(Value.data(), End, N);
  if (Ec != std::errc() || Ptr != End || Value.empty() || N < INT32_MIN || N > UINT32_MAX)
    throw EZSQLException("'" + Value + "' is not a valid integer value for \"" + Name + "\"");
  // Going through the unsigned type keeps the 32 bits: 4294967295 returns as -1, and NumToPB turns
  // it back into the same four bytes.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(N));
}

// Value is UTF-8 and is written in code page CP behind a length byte. The limit applies to the
// converted bytes, not to characters: 200 accented letters of two bytes each are refused as UTF-8
// (400 bytes) but fit in a single-byte code page (200 bytes). Cutting the text instead would pass
// on a different value unnoticed.
void AppendText(RawByteString& Block, const std::string& Name, const std::string& Value, std::uint16_t CP) {
  const UnicodeString Wide = ZConvertUTF8ToString(Value, zCP_UTF8);
  const RawByteString Bytes = CP == zCP_UTF8 ? Value : PUnicodeToRaw(Wide.data(), Wide.size(), CP);
  if (Bytes.size() > MaxEntryLength)
    throw EZSQLException("The value of \"" + Name + "\" is " + std::to_string(Bytes.size()) +
                         " bytes long; a parameter block entry holds at most 255");
  Block += static_cast<char>(Bytes.size());
  Block += Bytes;
}

}  // namespace

// The span refers to a constant table with static storage, so it and the row pointers found
// through it stay valid for the whole run.
std::span<const TZIbParam> DatabaseParams() {
  return DatabaseParamTable;
}

std::span<const TZIbParam> TransactionParams() {
  return TransactionParamTable;
}

// Compares exact, case-sensitive names and returns null when there is no match. Searching by name
// rather than tag also keeps the two transaction parameters with tag 21 apart, one of which takes
// a number and the other nothing.
const TZIbParam* FindPBParam(const std::string& Name, std::span<const TZIbParam> Table) {
  for (const TZIbParam& Row : Table)
    if (Name == Row.Name) return &Row;
  return nullptr;
}

// Splits at the first separator, so later ones stay in the value: "isc_dpb_password=a=b" gives the
// value "a=b". Only the name is lowered, because values such as passwords depend on case.
void ExtractParamNameAndValue(const std::string& Line, std::string& Name, std::string& Value) {
  for (std::size_t i = 0; i < Line.size(); ++i)
    if (IsSplitChar(Line[i])) {
      Name = LowerAscii(Trimmed(Line.substr(0, i)));
      Value = Trimmed(Line.substr(i + 1));
      return;
    }
  // Without a separator the whole line is the name, as with "isc_tpb_wait". Value must be cleared
  // because callers reuse the same string from line to line.
  Name = Line;
  Value.clear();
}

// Writes a length byte and then the number, lowest byte first, in the shortest of one, two or four
// bytes. 3 becomes 01 03; 300, which is 0x012C, becomes 02 2C 01; a negative number is large as
// unsigned and takes four bytes.
void NumToPB(RawByteString& Block, std::int32_t Value) {
  const auto U = static_cast<std::uint32_t>(Value);
  const std::size_t Length = U < 256 ? 1 : U < 65536 ? 2 : 4;
  Block += static_cast<char>(Length);
  for (std::size_t i = 0; i < Length; ++i) Block += static_cast<char>((U >> (8 * i)) & 0xFF);
}

// Encodes the entries in list order behind one version byte; an empty list gives just that byte.
// For "isc_dpb_sql_dialect=3" the bytes after the version are 3F 01 03: tag 63, length 1, value 3.
RawByteString BuildPB(const TStrings& Properties, std::uint8_t Version, const std::string& FilterPrefix,
                      std::span<const TZIbParam> Table, std::uint16_t CP) {
  RawByteString Block(1, static_cast<char>(Version));
  std::string Name, Value;
  for (int i = 0; i < Properties.Count(); ++i) {
    ExtractParamNameAndValue(Properties[i], Name, Value);
    // Lines for other purposes are passed over, so one list can hold database, transaction and
    // unrelated settings. After this test a name carries the right prefix, and failing to find it
    // is an error.
    if (Name.compare(0, FilterPrefix.size(), FilterPrefix) != 0) continue;
    const TZIbParam* Row = FindPBParam(Name, Table);
    if (Row == nullptr) throw EZSQLException(0, "Unknown PB parameter \"" + Name + "\"");
    switch (Row->ValueType) {
      // The name is recognised, so it raises no error, but neither tag nor value goes into the
      // block.
      case pvtNotImpl:
        break;
      case pvtNone:
        Block += static_cast<char>(Row->Number);
        // In a database block each tag is followed by a length, so a tag without a value needs a
        // zero. In a transaction block the tag stands alone, and an extra zero would be read as
        // the next tag.
        if (Version == DpbVersion) Block += '\0';
        break;
      case pvtByteZ:
        Block += static_cast<char>(Row->Number);
        // Length 1 followed by a zero byte; whatever value the line gave is not used.
        Block += '\1';
        Block += '\0';
        break;
      case pvtNum:
        Block += static_cast<char>(Row->Number);
        NumToPB(Block, ParseNumber(Name, Value));
        break;
      case pvtString:
        Block += static_cast<char>(Row->Number);
        AppendText(Block, Name, Value, CP);
        break;
    }
  }
  return Block;
}

RawByteString GenerateDPB(const TStrings& Properties, std::uint16_t CP) {
  return BuildPB(Properties, DpbVersion, "isc_dpb_", DatabaseParams(), CP);
}

RawByteString GenerateTPB(const TStrings& Properties, std::uint16_t CP) {
  return BuildPB(Properties, TpbVersion, "isc_tpb_", TransactionParams(), CP);
}

// Only addresses are stored, nothing is copied: DbHandle and TPB must outlive the use of TEB, and
// TPB must not change meanwhile. An empty TPB gives length 0 and a null address; blocks from
// GenerateTPB hold at least the version byte.
void GenerateTEB(isc_db_handle* DbHandle, const RawByteString& TPB, TISC_TEB& TEB) {
  TEB.db_handle = DbHandle;
  TEB.tpb_length = static_cast<ISC_LONG>(TPB.size());
  TEB.tpb_address = TPB.empty() ? nullptr : TPB.data();
}

namespace {

// The four slots of a TPB that a level decides; the user's other lines follow
// them in list order.
struct TTpbSlots {
  std::string Isolation, RecordVersion, WaitMode, Access, AutoCommit;
  std::vector<std::string> Others;

  // A later line for the same slot replaces an earlier one, including a default set before the
  // call. That makes the moment of the call decide who wins: values assigned before it can be
  // overridden, values assigned after it cannot.
  void AddStrings(const TStrings& Properties) {
    for (int i = 0; i < Properties.Count(); ++i) {
      // The lowered copy serves for comparing whole lines and filling slots. Other lines are kept
      // as written, since they may carry a case-sensitive value such as a table name.
      const std::string Line = LowerAscii(Properties[i]);
      if (Line == "isc_tpb_consistency" || Line == "isc_tpb_concurrency" || Line == "isc_tpb_read_committed")
        Isolation = Line;
      else if (Line == "isc_tpb_wait" || Line == "isc_tpb_nowait")
        WaitMode = Line;
      else if (Line == "isc_tpb_read" || Line == "isc_tpb_write")
        Access = Line;
      else if (Line == "isc_tpb_rec_version" || Line == "isc_tpb_no_rec_version")
        RecordVersion = Line;
      else
        Others.push_back(Properties[i]);
    }
  }
};

// Firebird 4.0 in the form ServerVersion uses, where the major version counts millions.
constexpr int Firebird40 = 4000000;

}  // namespace

// Writes the lines for one transaction to Result. For example, read committed on server version
// 3000000, not read-only, without autocommit and with the user line isc_tpb_wait, gives
// isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait, isc_tpb_write: the user's wait has
// replaced the default nowait.
void ComposeTPBLines(bool AutoCommit, bool ReadOnly, TZTransactIsolationLevel Level, int ServerVersion,
                     const TStrings& Properties, TStrings& Result) {
  TTpbSlots Slots;
  const std::string Access = ReadOnly ? "isc_tpb_read" : "isc_tpb_write";
  if (AutoCommit) Slots.AutoCommit = "isc_tpb_autocommit";
  // Each level sets its defaults, merges the user's lines, and then puts back
  // what the user may not change.
  switch (Level) {
    case tiReadCommitted:
      // Servers from 4.0 on get a consistent view within each statement; older ones read the
      // latest committed version of a record. A user line for the record version replaces either
      // default.
      Slots.RecordVersion = ServerVersion >= Firebird40 ? "isc_tpb_read_consistency" : "isc_tpb_rec_version";
      Slots.WaitMode = "isc_tpb_nowait";
      Slots.AddStrings(Properties);
      Slots.Access = Access;
      Slots.Isolation = "isc_tpb_read_committed";
      break;
    case tiRepeatableRead:
      Slots.WaitMode = "isc_tpb_nowait";
      Slots.AddStrings(Properties);
      Slots.Access = Access;
      Slots.Isolation = "isc_tpb_concurrency";
      break;
    case tiSerializable:
      // This level sets no wait mode of its own, so the slot stays empty and is left out unless
      // the user's lines fill it.
      Slots.AddStrings(Properties);
      Slots.Access = Access;
      Slots.Isolation = "isc_tpb_consistency";
      break;
    default:
      // For the remaining levels the order is reversed: the user's lines are merged last and can
      // change access, isolation and wait mode alike.
      Slots.Access = Access;
      Slots.Isolation = "isc_tpb_concurrency";
      Slots.WaitMode = "isc_tpb_wait";
      Slots.AddStrings(Properties);
      break;
  }
  // The slots already hold copies of all that is needed from Properties, so clearing here does no
  // harm even if both arguments are the same list.
  Result.Clear();
  for (const std::string* Slot :
       {&Slots.AutoCommit, &Slots.Isolation, &Slots.RecordVersion, &Slots.WaitMode, &Slots.Access})
    if (!Slot->empty()) Result.Add(*Slot);
  for (const std::string& Line : Slots.Others) Result.Add(Line);
}

}  // namespace tmx
