/*
 * Follows a connection from creation through opening to closing, on a fake driver that needs no
 * server. Connect builds a connection from URL properties but leaves it closed; Open, or the first
 * GetMetadata, opens it and works out the date and time formats. The fake's counters and logs show
 * what the base class passed on, and its failure switches make a close go wrong. The closing tests
 * depend on statements staying registered with their connection until they are destroyed.
 */
#include <gtest/gtest.h>

#include "platform/classes/DateUtils.h"
#include "src/core/ZURL.h"
#include "tests/dbc/DbcFixture.h"

namespace tmx {
namespace {

using test::CloseLog;
using test::DbcTest;
using test::TFakeConnection;
using test::Utf16;

// Everything here is read before Open, so these are the values that creation alone provides.
TEST_F(DbcTest, NewConnectionDefaults) {
  Ref<TFakeConnection> Connection = Connect();
  EXPECT_TRUE(Connection->GetAutoCommit());
  EXPECT_FALSE(Connection->IsReadOnly());
  EXPECT_EQ(Connection->GetTransactionIsolation(), tiNone);
  EXPECT_TRUE(Connection->UseMetadata());
  EXPECT_TRUE(Connection->IsClosed());
  EXPECT_EQ(Connection->InternalCreateCalls, 1);
  EXPECT_EQ(Connection->GetDriver(), Ref<IZDriver>(Driver));
  EXPECT_EQ(Connection->GetIZPlainDriver()->GetProtocol(), u"fake");
  EXPECT_EQ(Connection->GetConSettings()->Protocol, "fake");
  EXPECT_EQ(Connection->GetConSettings()->Database, "db");
  EXPECT_EQ(Connection->GetHostName(), u"localhost");
  EXPECT_EQ(Connection->GetDescription(), u"Fake driver for fake");
  EXPECT_EQ(Connection->NativeSQL(u"select 1"), u"select 1");
  EXPECT_TRUE(Connection->GetAutoEncodeStrings());
  EXPECT_EQ(Connection->GetWarnings(), nullptr);
  EXPECT_EQ(Connection->GetConSettings()->CTRL_CP, ZOSCodePage)
      << "code page 0 is never left in the settings";
  // The flag in the settings is not the same as GetAutoEncodeStrings: without properties it is off
  // while the getter above answers true, and with a property in the URL it is on.
  EXPECT_FALSE(Connection->GetConSettings()->AutoEncode);
  EXPECT_TRUE(Connect("x=1")->GetConSettings()->AutoEncode);
}

// A value that is empty or no number falls back to the default of 4096 and raises no error.
TEST_F(DbcTest, ChunkSizeComesFromTheUrl) {
  const struct {
    const char* Properties;
    int Expected;
  } Cases[] = {{"", 4096}, {"chunk_size=abc", 4096}, {"chunk_size=65536", 65536}, {"chunk_size=", 4096}};
  for (const auto& Case : Cases)
    EXPECT_EQ(Connect(Case.Properties)->FChunkSize, Case.Expected) << Case.Properties;
}

TEST_F(DbcTest, CodepagePropertySelectsTheClientCharacterSet) {
  Ref<TFakeConnection> Utf8 = Connect("codepage=UTF8");
  EXPECT_EQ(Utf8->GetClientCodePageInformations()->Name, u"utf8");
  EXPECT_EQ(Utf8->FClientCodePage, u"utf8");
  EXPECT_EQ(Utf8->GetEncoding(), ceUTF8);
  // "unknown" has no code page; arranging follows its alias to utf8.
  EXPECT_EQ(Connect("codepage=unknown")->GetClientCodePageInformations()->Name, u"utf8");
  // Compared by address: an unknown name yields the shared dummy record itself, not a null
  // pointer.
  EXPECT_EQ(Connect("codepage=nonsense")->GetClientCodePageInformations(), &ClientCodePageDummy);
}

// With the property on, a call that accepts a parameter list but gets none is handed a list saying
// preferprepared=TRUE; "yes" is normalized on the way. PrepareStatement and PrepareCall, which
// take no list, pass none on, and a caller's own list goes through without the entry being added.
TEST_F(DbcTest, PreferPreparedHandsTheFactoriesAList) {
  Ref<TFakeConnection> Connection = Connect("preferprepared=yes");
  TStringList Own;
  Own.Add("other=1");
  Connection->CreateStatement();
  Connection->CreateStatementWithParams(nullptr);
  Connection->PrepareStatementWithParams(u"select 1", nullptr);
  Connection->PrepareCallWithParams(u"p", nullptr);
  Connection->PrepareStatement(u"select 1");
  Connection->PrepareCall(u"p");
  Connection->PrepareStatementWithParams(u"select 1", &Own);
  // The entries follow the order of the calls above: four with the supplied list, two without any,
  // and the caller's own last.
  EXPECT_EQ(Connection->InfoSeen,
            (std::vector<std::string>{"preferprepared=TRUE", "preferprepared=TRUE", "preferprepared=TRUE",
                                      "preferprepared=TRUE", "<none>", "<none>", "other=1"}));
  Ref<TFakeConnection> Plain = Connect("preferprepared=no");
  Plain->CreateStatement();
  EXPECT_EQ(Plain->InfoSeen, (std::vector<std::string>{"<none>"}));
}

TEST_F(DbcTest, OpenComputesTheDateAndTimeFormats) {
  Ref<TFakeConnection> Connection = Connect("DateWriteFormat=dd.mm.yyyy;TimeReadFormat=hh:nn");
  Connection->Open();
  EXPECT_FALSE(Connection->IsClosed());
  const TZConSettings& CS = *Connection->GetConSettings();
  // The property was given in lower case; the stored format is in capitals.
  EXPECT_EQ(CS.WriteFormatSettings.DateFormat, u"DD.MM.YYYY");
  EXPECT_EQ(CS.WriteFormatSettings.DateTimeFormat, u"DD.MM.YYYY HH:NN:SS.ZZZ");
  // Ten characters of date, one blank and twelve of time make 23. The stored length has to match
  // the composed format.
  EXPECT_EQ(CS.WriteFormatSettings.DateTimeFormatLen, 23);
  // Only the time was given for reading, so the date keeps its default and the combined format is
  // put together from both.
  EXPECT_EQ(CS.ReadFormatSettings.DateFormat, u"YYYY-MM-DD");
  EXPECT_EQ(CS.ReadFormatSettings.TimeFormat, u"HH:NN");
  EXPECT_EQ(CS.ReadFormatSettings.DateTimeFormat, u"YYYY-MM-DD HH:NN");
  EXPECT_EQ(CS.ReadFormatSettings.TimeFormatLen, 5);
  EXPECT_EQ(CS.DisplayFormatSettings.DateFormat, Utf16(TFormatSettings::Default().ShortDateFormat));

  Ref<TFakeConnection> NoMillis = Connect("DatetimeReadFormat=yyyy");
  // Has to be set before Open, since that is when the formats are computed from what the metadata
  // reports.
  NoMillis->Metadata->Info->MilliSeconds = false;
  NoMillis->Open();
  EXPECT_EQ(NoMillis->GetConSettings()->WriteFormatSettings.TimeFormat, u"HH:NN:SS");
  // A date-time format given explicitly is taken as it stands and is not composed from the date
  // and time parts.
  EXPECT_EQ(NoMillis->GetConSettings()->ReadFormatSettings.DateTimeFormat, u"YYYY");
}

TEST_F(DbcTest, GetMetadataOpensAClosedConnection) {
  Ref<TFakeConnection> Connection = Connect();
  Ref<IZDatabaseMetadata> Metadata = Connection->GetMetadata();
  EXPECT_TRUE(Metadata);
  EXPECT_EQ(Connection->OpenCalls, 1);
  // The connection is open by now, so a second request must not open it again.
  Connection->GetMetadata();
  EXPECT_EQ(Connection->OpenCalls, 1);
}

// Text that already has a quote at both ends is returned unchanged, otherwise inner quotes are
// doubled and a pair is put around it. A lone quote does not count as quoted: it is doubled and
// enclosed, which makes four.
TEST_F(DbcTest, EscapeStringsQuoteUnlessQuoted) {
  Ref<TFakeConnection> Connection = Connect();
  const struct {
    const char16_t* Value;
    const char16_t* Expected;
  } Cases[] = {{u"abc", u"'abc'"}, {u"it's", u"'it''s'"}, {u"'x'", u"'x'"}, {u"'", u"''''"}, {u"", u"''"}};
  for (const auto& Case : Cases) {
    EXPECT_EQ(Connection->GetEscapeString(UnicodeString(Case.Value)), Case.Expected);
    EXPECT_EQ(Connection->GetEscapeString(test::Utf8(Case.Value)), test::Utf8(Case.Expected));
  }
  // Two hexadecimal digits per byte, with the leading zero kept: 1 becomes 01 and 171 becomes AB.
  EXPECT_EQ(Connection->GetBinaryEscapeString(TBytes{1, 171}), u"x'01AB'");
  EXPECT_EQ(Connection->GetBinaryEscapeString(RawByteString("\x01\xAB")), u"x'01AB'");
  // Unlike GetEscapeString, this one puts a backslash before the quote and adds no enclosing
  // quotes.
  EXPECT_EQ(Connection->EscapeString("a'b"), "a\\'b");
}

TEST_F(DbcTest, UnsupportedOperationsRaise) {
  Ref<TFakeConnection> Connection = Connect();
  // The unary plus turns each lambda into a plain function pointer. Without it every lambda has a
  // type of its own and the list could not be deduced.
  for (auto Call :
       {+[](IZConnection* C) { C->Commit(); }, +[](IZConnection* C) { C->Rollback(); },
        +[](IZConnection* C) { C->PingServer(); }, +[](IZConnection* C) { C->CreateSequence(u"s", 1); },
        +[](IZConnection* C) { C->CreateNotification(u"e"); },
        +[](IZConnection* C) { C->PrepareTransaction(u"t"); }}) {
    try {
      Call(Connection.get());
      ADD_FAILURE() << "no exception";
    } catch (const EZSQLException& E) {
      EXPECT_STREQ(E.what(), "Unsupported operation");
    }
  }
}

TEST_F(DbcTest, GetClientVariantManagerIsNewOnEveryCall) {
  Ref<TFakeConnection> Connection = Connect();
  EXPECT_NE(Connection->GetClientVariantManager(), Connection->GetClientVariantManager());
}

// Three statements are closed in reverse order of creation, and the middle one fails. The first
// statement and the server must still be closed before the error reaches the caller, otherwise
// they would be left open.
TEST_F(DbcTest, CloseClosesStatementsNewestFirstAndTheServerEvenAfterAnError) {
  Ref<TFakeConnection> Connection = Connect();
  Connection->Open();
  Ref<IZStatement> First = Connection->CreateStatement();
  Ref<IZStatement> Second = Connection->CreateStatement();
  Ref<IZStatement> Third = Connection->CreateStatement();
  dynamic_cast<test::TFakeStatement*>(Second.get())->FailClose = true;
  EXPECT_EQ(Connection->RegisteredStatementCount(), 3);
  try {
    Connection->Close();
    ADD_FAILURE() << "the statement's error must reach the caller";
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "statement close failed");
  }
  auto Id = [](const Ref<IZStatement>& S) {
    return dynamic_cast<test::TFakeStatement*>(S.get())->StatementId();
  };
  // The failing statement is in the log as well: its close was attempted in its turn, between the
  // other two.
  EXPECT_EQ(CloseLog(), (std::vector<std::int32_t>{Id(Third), Id(Second), Id(First)}));
  EXPECT_EQ(Connection->InternalCloseCalls, 1);
  EXPECT_TRUE(Connection->IsClosed());
  EXPECT_EQ(Connection->RegisteredStatementCount(), 3) << "statements stay registered until destroyed";
  // Drops the last reference, so the statement is destroyed and takes itself off the connection's
  // list.
  Second.reset();
  EXPECT_EQ(Connection->RegisteredStatementCount(), 2);
}

TEST_F(DbcTest, AnErrorOfTheServerCloseStillClosesTheConnection) {
  Ref<TFakeConnection> Connection = Connect();
  Connection->Open();
  Connection->FailInternalClose = true;
  EXPECT_THROW(Connection->Close(), EZSQLException);
  EXPECT_TRUE(Connection->IsClosed());
  // Switched off before the connection is released, so that no later close can throw.
  Connection->FailInternalClose = false;
}

// Resetting the code page gives the connection a record of its own: it keeps the name latin1 but
// takes code page and encoding from utf8. The false passed in comes back as
// IsStringFieldCPConsistent. Own must not be read after Close, when the connection no longer has
// the record.
TEST_F(DbcTest, OwnCodePageRecordLivesUntilClose) {
  Ref<TFakeConnection> Connection = Connect("codepage=latin1");
  Connection->Open();
  Connection->ResetCurrentClientCodePage(u"utf8", false);
  const PZCodePage Own = Connection->GetClientCodePageInformations();
  EXPECT_EQ(Own->Name, u"latin1");
  EXPECT_EQ(Own->CP, zCP_UTF8);
  EXPECT_EQ(Own->Encoding, ceUTF8);
  EXPECT_FALSE(Own->IsStringFieldCPConsistent);
  Connection->Close();
  EXPECT_EQ(Connection->GetClientCodePageInformations(), nullptr);
  // With no record left, the encoding is answered from the dummy instead of through a null
  // pointer.
  EXPECT_EQ(Connection->GetEncoding(), ClientCodePageDummy.Encoding);
}

TEST(ZDbcConnectionTest, ANilUrlIsRefused) {
  try {
    // The cast gives the null a type, so that the overload taking a URL pointer is chosen.
    TZAbstractConnection::CreateConnection<TFakeConnection>(static_cast<const TZURL*>(nullptr));
    ADD_FAILURE() << "no exception";
  } catch (const EZSQLException&) {
    ADD_FAILURE() << "a plain exception is expected";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "ZUrl is not assigned!");
  }
}

TEST_F(DbcTest, ClosingTheConnectionBreaksStatementAndResultSetCycles) {
  // Statement and result set hold each other; the connection's close breaks
  // the cycle, so that everything is freed (the sanitizer checks for leaks).
  Ref<TFakeConnection> Connection = Connect();
  Connection->Open();
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Ref<IZResultSet> ResultSet = Statement->ExecuteQuery(u"select 1");
  // A second query on the same statement, so that the close also has to deal with a statement that
  // has run more than once.
  Statement->ExecuteQuery(u"select 2");
  // From here on no local reference is left, and only the cycle keeps the statement and its result
  // set alive.
  Statement.reset();
  ResultSet.reset();
  Connection->Close();
  // A statement leaves the list on destruction, not on close, so a count of zero proves that the
  // cycle is gone.
  EXPECT_EQ(Connection->RegisteredStatementCount(), 0);
  Connection.reset();
}

}  // namespace
}  // namespace tmx
