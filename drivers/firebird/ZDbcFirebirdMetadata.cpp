#include "drivers/firebird/ZDbcFirebirdMetadata.h"

#include "drivers/firebird/ZDbcFirebird.h"
#include "src/core/ZMiscUtils.h"

namespace tmx {

UnicodeString TZInterbase6DatabaseInfo::GetDatabaseProductName() {
  TZInterbase6Connection* Connection = FirebirdConnection();
  return Connection != nullptr && Connection->HostIsFirebird() ? u"Firebird" : u"Interbase";
}

UnicodeString TZInterbase6DatabaseInfo::GetDatabaseProductVersion() {
  TZInterbase6Connection* Connection = FirebirdConnection();
  if (Connection == nullptr) return UnicodeString();
  return FormatSQLVersion(Connection->GetHostVersion());
}

TZInterbase6Connection* TZInterbase6DatabaseInfo::FirebirdConnection() const {
  return dynamic_cast<TZInterbase6Connection*>(FMetadata->GetConnection().get());
}

Ref<IZDatabaseInfo> TZInterbase6DatabaseMetadata::CreateDatabaseInfo() {
  return MakeRef<TZInterbase6DatabaseInfo>(this);
}

namespace {

UnicodeString AndCondition(const UnicodeString& Condition) {
  return Condition.empty() ? Condition : u" AND " + Condition;
}

}  // namespace

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetColumnPrivileges(
    const UnicodeString&, const UnicodeString&, const UnicodeString& Table,
    const UnicodeString& ColumnNamePattern) {
  const UnicodeString TableCond =
      AndCondition(ConstructNameCondition(AddEscapeCharToWildcards(Table), u"a.RDB$RELATION_NAME"));
  const UnicodeString ColumnCond = AndCondition(ConstructNameCondition(
      AddEscapeCharToWildcards(ColumnNamePattern), u"COALESCE(a.RDB$FIELD_NAME, RF.RDB$FIELD_NAME)"));
  const UnicodeString SQL =
      u"SELECT CAST(NULL AS VARCHAR(31)) AS TABLE_CAT, CAST(NULL AS VARCHAR(31)) AS TABLE_SCHEM, "
      u"TRIM(a.RDB$RELATION_NAME) AS TABLE_NAME, TRIM(COALESCE(a.RDB$FIELD_NAME, RF.RDB$FIELD_NAME)) AS "
      u"COLUMN_NAME, TRIM(a.RDB$GRANTOR) AS GRANTOR, TRIM(a.RDB$USER) AS GRANTEE, "
      u"CASE a.RDB$PRIVILEGE WHEN 'S' THEN 'SELECT' WHEN 'I' THEN 'INSERT' WHEN 'U' THEN 'UPDATE' "
      u"WHEN 'D' THEN 'DELETE' WHEN 'R' THEN 'REFERENCE' ELSE NULL END AS PRIVILEGE, "
      u"CASE WHEN a.RDB$GRANTOR = a.RDB$USER THEN 'YES' ELSE 'NO' END AS IS_GRANTABLE "
      u"FROM RDB$USER_PRIVILEGES a INNER JOIN RDB$TYPES b ON a.RDB$OBJECT_TYPE = b.RDB$TYPE "
      u"LEFT JOIN RDB$RELATION_FIELDS RF ON RF.RDB$RELATION_NAME = a.RDB$RELATION_NAME AND a.RDB$FIELD_NAME "
      u"IS "
      u"NULL WHERE b.RDB$FIELD_NAME = 'RDB$OBJECT_TYPE' AND b.RDB$TYPE_NAME IN ('RELATION', 'VIEW', "
      u"'COMPUTED_FIELD', 'FIELD') AND a.RDB$PRIVILEGE IN ('S', 'I', 'U', 'D', 'R')" +
      TableCond + ColumnCond + u" ORDER BY 4, 7, 6";
  Ref<IZStatement> Statement = GetStatement();
  Ref<IZResultSet> Rows = Statement->ExecuteQuery(SQL);
  Ref<IZResultSet> Result =
      CopyToVirtualResultSet(Rows, ConstructVirtualResultSet(TableColPrivColumnsDynArray()));
  Rows->Close();
  Statement->Close();
  return Result;
}

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetVersionColumns(const UnicodeString&,
                                                                         const UnicodeString&,
                                                                         const UnicodeString&) {
  // The key of a table row is 8 bytes of OCTETS.
  constexpr int DbKeyLength = 8;
  constexpr int PseudoColumn = 2;
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColVerColumnsDynArray());
  Result->MoveToInsertRow();
  Result->UpdateNull(1);
  Result->UpdateString(2, u"RDB$DB_KEY");
  Result->UpdateInt(3, stBytes);
  Result->UpdateString(4, u"CHAR");
  Result->UpdateInt(5, DbKeyLength);
  Result->UpdateInt(6, DbKeyLength);
  Result->UpdateNull(7);
  Result->UpdateInt(8, PseudoColumn);
  Result->InsertRow();
  Result->BeforeFirst();
  Result->SetConcurrency(rcReadOnly);
  return Ref<IZResultSet>(Result);
}

}  // namespace tmx
