// The Firebird database information and metadata on the private server: the
// server's version text read through the connection, the driver's dialect
// objects, and the metadata's own UTF-8 text settings on a NONE database.
#include <gtest/gtest.h>
#include <unistd.h>

#include "drivers/firebird/ZDbcFirebirdMetadata.h"
#include "drivers/firebird/ZFirebirdToken.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

using FirebirdMetadataTest = FirebirdTest;

Ref<IZInterbaseDatabaseInfo> InfoOf(const Ref<IZConnection>& Connection) {
  return Supports<IZInterbaseDatabaseInfo>(Connection->GetMetadata()->GetDatabaseInfo());
}

TEST_F(FirebirdMetadataTest, ServerVersionComesFromTheServersVersionText) {
  Ref<IZConnection> Connection = Connect();
  Ref<IZInterbaseDatabaseInfo> Info = InfoOf(Connection);
  ASSERT_TRUE(Info);
  // Read while the connection opened: "LI-V3.0.x.y Firebird 3.0".
  const std::string Version = U8(Info->GetServerVersion());
  EXPECT_NE(Version.find("Firebird 3.0"), std::string::npos) << Version;
  EXPECT_TRUE(Info->HostIsFireBird());
  EXPECT_EQ(U8(Info->GetDatabaseProductName()), "Firebird");
  EXPECT_EQ(U8(Info->GetDatabaseProductVersion()).substr(0, 3), "3.0");
  EXPECT_EQ(Info->GetHostVersion(), 3000000);
  EXPECT_TRUE(Info->SupportsTrim());
  EXPECT_TRUE(Info->SupportsNextValueFor());
  EXPECT_TRUE(Info->SupportsBinaryInSQL());
  EXPECT_EQ(Info->GetMaxSQLDASize(), 10 * 1024 * 1024);
  // Asked again, nothing changes.
  Info->CollectServerInformations();
  EXPECT_EQ(U8(Info->GetServerVersion()), Version);
  Connection->Close();
}

TEST_F(FirebirdMetadataTest, DriverHandsOutTheFirebirdDialect) {
  Ref<IZDriver> Driver = FirebirdDriver();
  Ref<IZTokenizer> Tokenizer = Driver->GetTokenizer();
  EXPECT_NE(dynamic_cast<TZInterbaseTokenizer*>(Tokenizer.get()), nullptr);
  EXPECT_NE(dynamic_cast<TZInterbaseStatementAnalyser*>(Driver->GetStatementAnalyser().get()), nullptr);
  // Two dashes are no comment here.
  const TZTokenDynArray Tokens = Tokenizer->TokenizeBuffer(u"a--b", {toSkipEOF});
  EXPECT_EQ(Tokens.size(), 4u);
}

TEST_F(FirebirdMetadataTest, NoneDatabaseGivesTheMetadataUtf8Settings) {
  const std::string Path = EnvOr("TMX_FB_DATA_DIR") + "/meta_none_" + std::to_string(::getpid()) + ".fdb";
  Ref<IZConnection> Created = DriverManager()->GetConnection(
      U16(FirebirdUrl(Server, Path, "firebird", "createNewDatabase=" + Path + ";hard_commit=true")));
  Created->Open();
  Created->Close();

  Ref<IZConnection> Connection =
      DriverManager()->GetConnection(U16(FirebirdUrl(Server, Path, "firebird", "codepage=UTF8")));
  Connection->Open();
  auto& Metadata = dynamic_cast<TZInterbase6DatabaseMetadata&>(*Connection->GetMetadata());
  ASSERT_NE(Metadata.ConSettings(), nullptr);
  EXPECT_NE(Metadata.ConSettings(), Connection->GetConSettings());
  EXPECT_EQ(Metadata.ConSettings()->ClientCodePage->CP, zCP_UTF8);
  EXPECT_EQ(U8(Metadata.ConSettings()->ClientCodePage->Name), "UTF8");
  EXPECT_TRUE(Metadata.ConSettings()->AutoEncode);
  // The connection takes column text as raw bytes (the ID of NONE); the
  // metadata keeps the character set's own record.
  EXPECT_EQ(Connection->GetConSettings()->ClientCodePage->ID, 0);
  EXPECT_NE(Metadata.ConSettings()->ClientCodePage->ID, 0);

  IZInterbase6Connection& Ib = Native(Connection);
  Connection->SetAutoCommit(false);
  Ib.GetActiveTransaction()->CloseTransaction();
  ISC_STATUS_ARRAY Status{};
  EXPECT_EQ(Ib.GetPlainDriver()->isc_drop_database(Status, Ib.GetDBHandle()), 0);
  *Ib.GetDBHandle() = 0;
}

}  // namespace
}  // namespace tmx::test
