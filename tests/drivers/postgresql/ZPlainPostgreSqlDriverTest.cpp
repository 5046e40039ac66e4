// The libpq binding: Debian's libpq loaded by name, the character-set tables
// of the protocol variants, and the answers for entry points a library lacks
// (through a stub library that exports only the old string escaper).
#include "drivers/postgresql/ZPlainPostgreSqlDriver.h"

#include <gtest/gtest.h>

#include "drivers/postgresql/ZDbcPostgreSqlUtils.h"

namespace tmx::test {
namespace {

// Needs libpq installed where the dynamic loader finds it, but no server: Initialize gets no path,
// so the name comes from the driver itself, and no connection is opened.
TEST(PostgreSqlPlainDriver, LoadsDebiansLibpqByName) {
  Ref<TZPostgreSQL9PlainDriver> Driver = MakeRef<TZPostgreSQL9PlainDriver>();
  Driver->Initialize();
  EXPECT_EQ(Driver->Loader()->CurrentLocation(), u"libpq.so.5");
  const TZPOSTGRESQL_API& Api = Driver->GetPlainFunc();
  EXPECT_NE(Api.PQconnectdb, nullptr);
  EXPECT_NE(Api.PQescapeStringConn, nullptr);
  EXPECT_NE(Api.lo_open, nullptr);
  EXPECT_EQ(Api.PQdescribePrepared, nullptr);  // never bound
  EXPECT_TRUE(Driver->SupportsStringEscaping(true));
  EXPECT_TRUE(Driver->SupportsEncodeBYTEA());
  EXPECT_EQ(Driver->DescribePrepared(nullptr, "x"), nullptr);
  // libpq's own send functions return 1 or 0, so -1 can only come from the wrapper and tells a
  // missing entry point from a failed send.
  EXPECT_EQ(Driver->SendDescribePortal(nullptr, "x"), -1);
}

TEST(PostgreSqlPlainDriver, CharacterSetsOfTheVariants) {
  Ref<IZPlainDriver> V7 = MakeRef<TZPostgreSQL7PlainDriver>();
  Ref<IZPlainDriver> V8 = MakeRef<TZPostgreSQL8PlainDriver>();
  Ref<IZPlainDriver> V9 = MakeRef<TZPostgreSQL9PlainDriver>();
  EXPECT_EQ(V7->ValidateCharEncoding(43)->Name, u"UNICODE");
  EXPECT_EQ(V8->ValidateCharEncoding(6)->Name, u"UTF8");
  EXPECT_EQ(V8->ValidateCharEncoding(6)->CP, zCP_UTF8);
  // Lookup works by number or by name, and both depend on the variant: UNICODE is an entry under
  // number 43 in the version 7 table, while version 8 has UTF8 under 6 and does not answer to the
  // old name with an entry so called.
  EXPECT_NE(V8->ValidateCharEncoding(u"UNICODE")->Name, u"UNICODE");
  EXPECT_EQ(V8->ValidateCharEncoding(u"KOI8")->CP, 20866);
  EXPECT_EQ(V9->ValidateCharEncoding(u"KOI8R")->ID, 23);
  // An entry can be found and still carry no code page, so a successful lookup does not promise a
  // usable CP.
  EXPECT_EQ(V9->ValidateCharEncoding(u"KOI8R")->CP, zCP_NONE);
  // The server's LATIN1 is ISO-8859-1.
  EXPECT_EQ(V9->ValidateCharEncoding(u"LATIN1")->CP, 28591);
}

class StubLibrary : public ::testing::Test {
 protected:
  // The empty u"" literal joins with the macro's string literal and makes the whole path UTF-16;
  // TMX_PQ_STUB must therefore expand to a literal, not a variable.
  void SetUp() override { Driver->Initialize(u"" TMX_PQ_STUB); }
  Ref<TZPostgreSQL9PlainDriver> Driver = MakeRef<TZPostgreSQL9PlainDriver>();
};

// Null handles are enough here because the wrapper answers before any library function would see
// them. Pointer results come back null, the Send calls give -1, and Cancel and PQsetSingleRowMode
// give 0, which is libpq's own failure value.
TEST_F(StubLibrary, MissingEntryPointsAnswerWithoutACall) {
  EXPECT_EQ(Driver->Prepare(nullptr, "s", "select 1", 0, nullptr), nullptr);
  EXPECT_EQ(Driver->ExecParams(nullptr, "select 1", 0, nullptr, nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(Driver->ExecPrepared(nullptr, "s", 0, nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(Driver->SendQueryParams(nullptr, "x", 0, nullptr, nullptr, nullptr, nullptr, 0), -1);
  EXPECT_EQ(Driver->SendPrepare(nullptr, "s", "x", 0, nullptr), -1);
  EXPECT_EQ(Driver->SendQueryPrepared(nullptr, "s", 0, nullptr, nullptr, nullptr, 0), -1);
  EXPECT_EQ(Driver->GetCancel(nullptr), nullptr);
  EXPECT_EQ(Driver->Cancel(nullptr, nullptr, 0), 0);
  EXPECT_EQ(Driver->PQsetSingleRowMode(nullptr), 0);
  EXPECT_NO_THROW(Driver->FreeCancel(nullptr));
  // The answer is an empty string, not null, so callers can read it without a check; EXPECT_STREQ
  // would fail on null.
  EXPECT_STREQ(Driver->GetResultErrorField(nullptr, 'C'), "");
  // Entry points every caller needs raise instead of jumping to nothing.
  EXPECT_THROW(Driver->ExecuteQuery(nullptr, "select 1"), Exception);
}

TEST_F(StubLibrary, EscapersFallBackOrRaise) {
  EXPECT_FALSE(Driver->SupportsStringEscaping(true));
  EXPECT_TRUE(Driver->SupportsStringEscaping(false));
  EXPECT_FALSE(Driver->SupportsEncodeBYTEA());
  EXPECT_FALSE(Driver->SupportsDecodeBYTEA());
  char Buf[16];
  // Starts at a nonzero value so that the 0 expected below proves the fallback sets it; the old
  // escaper has no error argument.
  int Error = 7;
  // The three bytes a'b become the four bytes a''b, and the count leaves out the terminator. libpq
  // asks for a buffer of twice the length plus one, here 7 bytes.
  EXPECT_EQ(Driver->EscapeString(nullptr, Buf, "a'b", 3, &Error), 4u);
  EXPECT_EQ(std::string(Buf, 4), "a''b");
  EXPECT_EQ(Error, 0);
  std::size_t Len = 0;
  try {
    // Unlike strings, bytea has no older escaper to fall back on in the stub, so the call raises.
    Driver->EscapeBytea(nullptr, reinterpret_cast<const unsigned char*>("a"), 1, &Len);
    FAIL() << "no bytea escaper, no exception";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "can't escape bytea ");
  }
}

TEST(PostgreSqlPlainDriverWithoutEscapers, StringEscapeRaisesOnlyForText) {
  // The stub stripped of its escaper: a library with no escaper at all.
  Ref<TZPostgreSQL9PlainDriver> Driver = MakeRef<TZPostgreSQL9PlainDriver>();
  Driver->Initialize(u"" TMX_PQ_STUB);
  // Must come after Initialize, which binds the entry points and would set this pointer again.
  const_cast<TZPOSTGRESQL_API&>(Driver->GetPlainFunc()).PQescapeString = nullptr;
  char Buf[8];
  int Error = 0;
  // Empty text needs no escaping, so it yields length 0 even without an escaper; a single byte is
  // enough to raise.
  EXPECT_EQ(Driver->EscapeString(nullptr, Buf, "", 0, &Error), 0u);
  try {
    Driver->EscapeString(nullptr, Buf, "a", 1, &Error);
    FAIL() << "no string escaper, no exception";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "can't escape the string!");
  }
}

}  // namespace
}  // namespace tmx::test
