// Columns of user-defined types: their description as a tree of nodes, the
// release of what it pinned, and how the result sets type such columns.
#include <gtest/gtest.h>

#include "drivers/oracle/ZDbcOracle.h"
#include "drivers/oracle/ZDbcOracleUtils.h"
#include "tests/drivers/oracle/OracleTestSupport.h"

namespace tmx::test {
namespace {

using namespace oci;

// Describes columns of user-defined types with DescribeObject against the test client library and
// checks the resulting tree of nodes, the pins it holds and their release by DisposeObject. Four
// types are registered before the connection opens, and the table's columns then use three of
// them. The describing tests get a parameter descriptor from a raw statement handle, which the
// fixture owns and frees. The last test takes the usual path through a result set, whose column
// types and fetch count depend on the same kinds of type.
class OracleObjectTest : public OracleTest {
 protected:
  void SetUp() override {
    OracleTest::SetUp();
    Client().RegisterType("POINT_T", "X NUMBER; Y NUMBER", OCI_TYPECODE_OBJECT);
    Client().RegisterType("ADDRESS_T", "STREET VARCHAR2; CITY VARCHAR2; LOC POINT_T", OCI_TYPECODE_OBJECT);
    Client().RegisterType("ADDRESSES_T", "ADDRESS_T", OCI_TYPECODE_TABLE);
    Client().RegisterType("CODES_T", "NUMBER", OCI_TYPECODE_VARRAY);
    C = Open();
    Oracle = Supports<IZOracleConnection>(C);
    // PD owns nothing. It is used up to TearDown, so the connection held by C and Oracle has to
    // stay open that long.
    PD = Oracle->GetPlainDriver().get();
    ExecSQL(C.get(), "CREATE TABLE obj (id NUMBER(10), a ADDRESS_T, l ADDRESSES_T, c CODES_T)");
    // Only id is given, so a, l and c are NULL; a describe needs the column types, not values.
    ExecSQL(C.get(), "INSERT INTO obj (id) VALUES (1)");
  }
  // Runs before the members are destroyed, so PD and the connection still exist when the handle is
  // freed. Stmt is null if the test described nothing.
  void TearDown() override {
    if (Stmt) PD->HandleFree(Stmt, OCI_HTYPE_STMT);
  }
  // The parameter descriptor of the select list's first column.
  void* DescribeFirstColumn(const std::string& SQL) {
    // A second call within one test replaces the statement, so a test must finish with one
    // descriptor before it asks for the next.
    if (Stmt) PD->HandleFree(Stmt, OCI_HTYPE_STMT);
    void* Handle = nullptr;
    PD->HandleAlloc(Oracle->GetConnectionHandle(), Handle, OCI_HTYPE_STMT, 0, nullptr);
    Stmt = static_cast<OCIStmt*>(Handle);
    OCIError* Err = Oracle->GetErrorHandle();
    EXPECT_EQ(PD->StmtPrepare(Stmt, Err, reinterpret_cast<const OraText*>(SQL.c_str()),
                              static_cast<ub4>(SQL.size()), OCI_NTV_SYNTAX, OCI_DEFAULT),
              OCI_SUCCESS);
    // OCI_DESCRIBE_ONLY makes the select list known without running the query, so no output
    // buffers are defined and no rows are fetched.
    EXPECT_EQ(PD->StmtExecute(Oracle->GetContextHandle(), Stmt, Err, 1, 0, nullptr, nullptr, OCI_DESCRIBE_ONLY),
              OCI_SUCCESS);
    void* Param = nullptr;
    EXPECT_EQ(PD->ParamGet(Stmt, OCI_HTYPE_STMT, Err, Param, 1), OCI_SUCCESS);
    return Param;
  }
  // Takes the pointer by reference, so that DisposeObject can set the caller's variable to null.
  void Dispose(TOCIObject*& Obj) { DisposeObject(PD, Oracle->GetConnectionHandle(), Oracle->GetErrorHandle(), Obj); }

  Ref<IZConnection> C;
  Ref<IZOracleConnection> Oracle;
  IZOraclePlainDriver* PD = nullptr;
  // A raw handle with no destructor behind it: DescribeFirstColumn and TearDown free it by hand.
  OCIStmt* Stmt = nullptr;
};

TEST_F(OracleObjectTest, AnObjectTypeIsDescribedWithItsNestedAttributeTypes) {
  // The last argument is the level given to the root; the type nested below LOC then reports level
  // 1.
  TOCIObject* Root = DescribeObject(PD, C.get(), DescribeFirstColumn("SELECT a FROM obj"), 0);
  ASSERT_NE(Root, nullptr);
  EXPECT_EQ(Root->typecode, OCI_TYPECODE_OBJECT);
  EXPECT_EQ(Root->type_name, u"ADDRESS_T");
  EXPECT_EQ(Root->type_schema, u"TMX");
  EXPECT_EQ(Root->Level, 0);
  EXPECT_TRUE(Root->Pinned);
  ASSERT_EQ(Root->field_count, 3);
  ASSERT_EQ(Root->fields.size(), 3u);
  // An attribute's node holds the attribute's name in type_name. The name of its type is one step
  // further, on next_subtype: LOC leads to POINT_T, while the scalar STREET leads nowhere.
  EXPECT_EQ(Root->fields[0]->type_name, u"STREET");
  EXPECT_EQ(Root->fields[0]->next_subtype, nullptr);
  EXPECT_EQ(Root->fields[2]->type_name, u"LOC");
  EXPECT_EQ(Root->fields[2]->typecode, OCI_TYPECODE_OBJECT);
  const TOCIObject* Point = Root->fields[2]->next_subtype;
  ASSERT_NE(Point, nullptr);
  EXPECT_EQ(Point->Level, 1);
  EXPECT_EQ(Point->type_name, u"POINT_T");
  EXPECT_EQ(Point->field_count, 2);
  Dispose(Root);
  EXPECT_EQ(Root, nullptr);
  // Every pin is released, the top-level type freed once.
  EXPECT_EQ(Client().CallCount("OCIObjectUnpin"), Client().CallCount("OCIObjectPin"));
  EXPECT_EQ(Client().CallCount("OCIObjectFree"), 1);
}

TEST_F(OracleObjectTest, CollectionsDescribeTheirElementType) {
  TOCIObject* Table = DescribeObject(PD, C.get(), DescribeFirstColumn("SELECT l FROM obj"), 0);
  // The typecode is the same for both kinds of collection; col_typecode tells a nested table from
  // a varray.
  EXPECT_EQ(Table->typecode, OCI_TYPECODE_NAMEDCOLLECTION);
  EXPECT_EQ(Table->col_typecode, OCI_TYPECODE_TABLE);
  EXPECT_EQ(Table->elem_typecode, OCI_TYPECODE_OBJECT);
  ASSERT_NE(Table->next_subtype, nullptr);
  EXPECT_EQ(Table->next_subtype->type_name, u"ADDRESS_T");
  EXPECT_EQ(Table->next_subtype->field_count, 3);
  Dispose(Table);
  TOCIObject* Codes = DescribeObject(PD, C.get(), DescribeFirstColumn("SELECT c FROM obj"), 0);
  EXPECT_EQ(Codes->col_typecode, OCI_TYPECODE_VARRAY);
  // The elements are plain NUMBERs, so there is no further type to describe.
  EXPECT_EQ(Codes->next_subtype, nullptr);
  Dispose(Codes);
}

// A describe that fails part way raises and leaves nothing pinned.
TEST_F(OracleObjectTest, AFailedDescribeReleasesWhatItPinned) {
  // The descriptor is fetched before the reset, so the counts below cover the calls of
  // DescribeObject alone.
  void* Param = DescribeFirstColumn("SELECT a FROM obj");
  Client().Reset();
  // The outer type is pinned; the lookup of the nested attribute's type fails.
  Client().FailNext("OCITypeByRef#2", OCI_ERROR, 22303, "ORA-22303: type not found");
  EXPECT_THROW(DescribeObject(PD, C.get(), Param, 0), EZSQLException);
  // One pin for ADDRESS_T, then one unpin and one free. POINT_T's lookup failed before it could be
  // pinned.
  EXPECT_EQ(Client().CallCount("OCIObjectPin"), 1);
  EXPECT_EQ(Client().CallCount("OCIObjectUnpin"), 1);
  EXPECT_EQ(Client().CallCount("OCIObjectFree"), 1);
  Client().Reset();
  // Fails the describe itself, before any type is looked up, so the pin count stays at zero.
  Client().FailNext("OCIDescribeAny", OCI_ERROR, 4043, "ORA-04043: object does not exist");
  try {
    DescribeObject(PD, C.get(), Param, 0);
    FAIL() << "described";
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.ErrorCode(), 4043);
  }
  EXPECT_EQ(Client().CallCount("OCIObjectPin"), 0);
}

TEST_F(OracleObjectTest, ObjectColumnsAreTypedByTheirKindAndReadOneRowAtATime) {
  ExecSQL(C.get(), "INSERT INTO obj (id) VALUES (2)");
  Ref<IZResultSet> RS = C->CreateStatement()->ExecuteQuery(u"SELECT id, a, l, c FROM obj ORDER BY id");
  Ref<IZResultSetMetadata> Meta = RS->GetMetaData();
  EXPECT_EQ(Meta->GetColumnType(2), stBinaryStream);
  EXPECT_EQ(Meta->GetColumnType(3), stDataSet);
  EXPECT_EQ(Meta->GetColumnType(4), stArray);
  // The query has already run, so the count covers just the three Next calls below. They cost two
  // fetches, not three, because the first row came with the execution.
  Client().Reset();
  for (int Id = 1; Id <= 2; ++Id) {
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetInt(1), Id);
    EXPECT_TRUE(RS->IsNull(2));
    EXPECT_EQ(RS->GetBlob(2), nullptr);
  }
  EXPECT_FALSE(RS->Next());
  // An object column fetches one row per call.
  EXPECT_EQ(Client().CallCount("OCIStmtFetch2"), 2);
  RS->Close();
}

}  // namespace
}  // namespace tmx::test
