// Parameter blocks as byte tables: the generic builder's encodings, the name
// tables, text limits, and the TPB each transaction kind is given.
#include <gtest/gtest.h>

#include <initializer_list>

#include "drivers/firebird/ZDbcFirebirdParamBlocks.h"

namespace tmx::test {
namespace {

using Bytes = std::vector<int>;

// Going through unsigned char keeps a byte such as 0xFF at 255; where plain char is signed it
// would become -1 and match no table below.
Bytes ToBytes(const RawByteString& Block) {
  Bytes Result;
  for (char C : Block) Result.push_back(static_cast<unsigned char>(C));
  return Result;
}

// Takes the whole path from property lines to finished block; an exception from GenerateDPB passes
// through, which the error test relies on.
Bytes Dpb(std::initializer_list<const char*> Lines) {
  TStringList List;
  for (const char* Line : Lines) List.Add(Line);
  return ToBytes(GenerateDPB(List, zCP_UTF8));
}

Bytes Tpb(std::initializer_list<const char*> Lines) {
  TStringList List;
  for (const char* Line : Lines) List.Add(Line);
  return ToBytes(GenerateTPB(List, zCP_UTF8));
}

TEST(FirebirdParamBlocks, EncodingsOfEachValueType) {
  struct Case {
    // The arrays behind these lists live as long as Cases itself, because aggregate initialization
    // extends their lifetime; assigning a list to a Case later would leave it dangling.
    std::initializer_list<const char*> Lines;
    Bytes Expected;
  };
  // After the leading 1, an entry is a tag, a length byte and the value, low byte first. Numbers
  // take 1, 2 or 4 bytes: 300 is 44 + 1 * 256, so it becomes 2, 44, 1, while 65536 and -1 need
  // four. Upper case is matched in a line with a value but not in a bare name, and lines that
  // yield nothing leave just the 1.
  const Case Cases[] = {
      {{}, {1}},
      {{"isc_dpb_trace"}, {1, 15, 0}},
      {{"isc_dpb_connect_timeout=30"}, {1, 57, 1, 30}},
      {{"isc_dpb_num_buffers=300"}, {1, 5, 2, 44, 1}},
      {{"isc_dpb_page_size=65536"}, {1, 4, 4, 0, 0, 1, 0}},
      {{"isc_dpb_sweep_interval=-1"}, {1, 22, 4, 255, 255, 255, 255}},
      {{"isc_dpb_activate_shadow=whatever"}, {1, 21, 1, 0}},
      {{"isc_dpb_cache_manager=7"}, {1}},
      {{"isc_dpb_username=SYSDBA"}, {1, 28, 6, 'S', 'Y', 'S', 'D', 'B', 'A'}},
      {{"ISC_DPB_PAGE_SIZE=4096"}, {1, 4, 2, 0, 16}},
      {{"ISC_DPB_TRACE"}, {1}},
      {{"dialect=3", "hard_commit=true"}, {1}},
      {{"isc_dpb_trace", "isc_dpb_trace"}, {1, 15, 0, 15, 0}},
      {{"isc_dpb_map_attach"}, {1, 90, 0}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Lines.size() ? *C.Lines.begin() : "(empty)");
    EXPECT_EQ(Dpb(C.Lines), C.Expected);
  }
  // Transaction blocks start with 3 instead of 1, and their entries use the same tag, length and
  // value layout.
  EXPECT_EQ(Tpb({}), Bytes{3});
  EXPECT_EQ(Tpb({"isc_tpb_wait"}), (Bytes{3, 6}));
  EXPECT_EQ(Tpb({"isc_tpb_lock_timeout=5"}), (Bytes{3, 21, 1, 5}));
  EXPECT_EQ(Tpb({"isc_tpb_lock_write=T"}), (Bytes{3, 11, 1, 'T'}));
}

TEST(FirebirdParamBlocks, NameTablesFollowTheClientTags) {
  ASSERT_EQ(DatabaseParams().size(), 90u);
  // Numbers run from 1 without gaps, so the entry for tag N sits at index N - 1; inserting a name
  // in the middle would shift every later tag.
  for (std::size_t i = 0; i < DatabaseParams().size(); ++i) EXPECT_EQ(DatabaseParams()[i].Number, i + 1);
  // The table's spelling differs from the constant's: isc_dpb_username is found, while
  // isc_dpb_user_name raises as unknown in the error test.
  EXPECT_EQ(FindPBParam("isc_dpb_username", DatabaseParams())->Number, isc_dpb_user_name);
  EXPECT_EQ(FindPBParam("isc_dpb_lc_ctype", DatabaseParams())->Number, isc_dpb_lc_ctype);
  EXPECT_EQ(FindPBParam("isc_dpb_sql_dialect", DatabaseParams())->Number, isc_dpb_sql_dialect);
  EXPECT_EQ(FindPBParam("isc_dpb_utf8_filename", DatabaseParams())->Number, isc_dpb_utf8_filename);
  EXPECT_EQ(FindPBParam("isc_dpb_config", DatabaseParams())->Number, isc_dpb_config);
  EXPECT_EQ(FindPBParam("isc_tpb_read_committed", TransactionParams())->Number, isc_tpb_read_committed);
  EXPECT_EQ(FindPBParam("isc_tpb_lock_timeout", TransactionParams())->Number, isc_tpb_lock_timeout);
  EXPECT_EQ(FindPBParam("ISC_TPB_WAIT", TransactionParams()), nullptr) << "names compare case-sensitively";
}

TEST(FirebirdParamBlocks, LineSplitting) {
  std::string Name, Value;
  // The line is cut at its first space or equals sign, whichever comes first. Here that is the
  // leading space, so the name is empty.
  ExtractParamNameAndValue(" ISC_DPB_X = 1 ", Name, Value);
  EXPECT_EQ(Name, "");
  ExtractParamNameAndValue("ISC_DPB_X =1", Name, Value);
  EXPECT_EQ(Name, "isc_dpb_x");
  EXPECT_EQ(Value, "=1") << "only the one split character is dropped";
  ExtractParamNameAndValue("isc_dpb_config=A=B", Name, Value);
  EXPECT_EQ(Value, "A=B");
  // Value still holds "A=B" from the call before, so this also checks that a line without a split
  // character clears it. The name keeps its case here, unlike a name cut from a value.
  ExtractParamNameAndValue("Bare_Name", Name, Value);
  EXPECT_EQ(Name, "Bare_Name");
  EXPECT_EQ(Value, "");
}

TEST(FirebirdParamBlocks, ErrorsRaiseAndNeverWrap) {
  try {
    Dpb({"isc_dpb_user_name=x"});
    FAIL() << "an unknown name must raise";
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Unknown PB parameter \"isc_dpb_user_name\"");
  }
  EXPECT_THROW(Dpb({"isc_dpb_page_size=big"}), EZSQLException);
  // A text of 255 bytes fits its length byte; one of 256 bytes cannot.
  TStringList List;
  List.Add("isc_dpb_password=" + std::string(255, 'p'));
  const RawByteString Block = GenerateDPB(List, zCP_UTF8);
  // One version byte, then tag and length, then the text; the length is therefore at index 2.
  EXPECT_EQ(Block.size(), 1u + 2u + 255u);
  EXPECT_EQ(static_cast<unsigned char>(Block[2]), 255);
  List.Clear();
  List.Add("isc_dpb_password=" + std::string(256, 'p'));
  EXPECT_THROW(GenerateDPB(List, zCP_UTF8), EZSQLException);
  List.Clear();
  // The 30 trailing bytes are UTF-8 lead bytes with nothing after them, so malformed text must not
  // raise either.
  List.Add("isc_dpb_config=" + std::string(200, 'x') + std::string(30, '\xC3'));
  EXPECT_NO_THROW(GenerateDPB(List, zCP_UTF8)) << "bytes, not characters, are counted, and 230 fit";
}

TEST(FirebirdParamBlocks, TextIsConvertedToTheBlockCodePage) {
  TStringList List;
  List.Add("isc_dpb_username=Jos\xC3\xA9");  // UTF-8 "José"
  // The length is taken after conversion: the last letter is one byte in 1252 and two in UTF-8,
  // giving 4 and 5.
  EXPECT_EQ(ToBytes(GenerateDPB(List, 1252)), (Bytes{1, 28, 4, 'J', 'o', 's', 0xE9}));
  EXPECT_EQ(ToBytes(GenerateDPB(List, zCP_UTF8)), (Bytes{1, 28, 5, 'J', 'o', 's', 0xC3, 0xA9}));
}

TEST(FirebirdParamBlocks, TransactionExistenceBlockPointsIntoTheTpb) {
  isc_db_handle Db = 0;
  // The TEB holds a bare pointer into this string, so the string must outlive it and stay
  // unchanged.
  const RawByteString Tpb(1, '\3');
  TISC_TEB Teb;
  GenerateTEB(&Db, Tpb, Teb);
  EXPECT_EQ(Teb.db_handle, &Db);
  EXPECT_EQ(Teb.tpb_length, 1);
  EXPECT_EQ(Teb.tpb_address, Tpb.data());
  // The temporary is gone after this statement, which is harmless only because an empty block
  // stores a null address. Teb is reused to show that the earlier pointer is overwritten.
  GenerateTEB(&Db, RawByteString(), Teb);
  EXPECT_EQ(Teb.tpb_length, 0);
  EXPECT_EQ(Teb.tpb_address, nullptr);
}

Bytes ComposedTpb(bool AutoCommit, bool ReadOnly, TZTransactIsolationLevel Level, int ServerVersion,
                  std::initializer_list<const char*> UserLines = {}) {
  TStringList Properties, Lines;
  for (const char* Line : UserLines) Properties.Add(Line);
  // Composing only picks the lines; the bytes come from GenerateTPB, so a composed name missing
  // from the table would raise there.
  ComposeTPBLines(AutoCommit, ReadOnly, Level, ServerVersion, Properties, Lines);
  return ToBytes(GenerateTPB(Lines, zCP_UTF8));
}

TEST(FirebirdParamBlocks, TpbOfEachTransactionKind) {
  const int Fb30 = 3000000, Fb40 = 4000000;
  // The slots come in a fixed order: isolation, record version, wait mode, access mode. Repeatable
  // read has no record version, and serializable has no wait mode either, so their blocks are
  // shorter.
  EXPECT_EQ(ComposedTpb(false, false, tiReadCommitted, Fb30), (Bytes{3, 15, 17, 7, 9}));
  // Only the record version slot depends on the server version: 17 becomes 22.
  EXPECT_EQ(ComposedTpb(false, false, tiReadCommitted, Fb40), (Bytes{3, 15, 22, 7, 9}));
  EXPECT_EQ(ComposedTpb(true, true, tiNone, Fb30), (Bytes{3, 16, 2, 6, 8}));
  EXPECT_EQ(ComposedTpb(false, false, tiRepeatableRead, Fb30), (Bytes{3, 2, 7, 9}));
  EXPECT_EQ(ComposedTpb(false, true, tiSerializable, Fb30), (Bytes{3, 1, 8}));
  // The user may change the record version and wait mode of read committed,
  // never its isolation or access mode.
  EXPECT_EQ(ComposedTpb(false, false, tiReadCommitted, Fb30,
                        {"isc_tpb_no_rec_version", "isc_tpb_wait", "isc_tpb_consistency", "isc_tpb_read"}),
            (Bytes{3, 15, 18, 6, 9}));
  // With no level the user's lines replace all four slots; other lines
  // follow, and lines without the prefix drop out of the block.
  EXPECT_EQ(ComposedTpb(false, false, tiNone, Fb30,
                        {"isc_tpb_consistency", "isc_tpb_nowait", "isc_tpb_read", "isc_tpb_lock_timeout=9",
                         "hard_commit=true"}),
            (Bytes{3, 1, 7, 8, 21, 1, 9}));
}

}  // namespace
}  // namespace tmx::test
