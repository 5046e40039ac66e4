// Shared helpers of the ADO driver tests: the ODBC drivers registered through
// the build tree's odbcinst.ini, ODBC connection strings of the private
// MariaDB and PostgreSQL servers and of SQLite files, and "zdbc:ado" URLs
// over them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "tests/support/TempFolder.h"
#include "tests/support/TestEnv.h"

namespace tmx::test {

// Points unixODBC at the build tree's driver list (also when a test binary
// is run by hand); called before the first connection.
inline void UseTestOdbcDrivers() {
  setenv("ODBCSYSINI", TMX_ADO_ODBCSYSINI, 1);
  setenv("ODBCINSTINI", "odbcinst.ini", 1);
  setenv("ODBCINI", TMX_ADO_ODBCSYSINI "/odbc.ini", 1);
}

inline std::string SQLiteOdbc(const std::string& File) {
  return "Driver=SQLite3;Database=" + File + ";LongNames=0;NoTXN=0;Timeout=10000";
}

inline bool MariaDbOdbc(std::string& Text) {
  ServerAddress S;
  if (!RequireMySql(S)) return false;
  Text = "Driver=MariaDB;Server=" + S.host + ";Port=" + std::to_string(S.port) + ";Database=" + S.database +
         ";UID=" + S.user + ";PWD=" + S.password + ";OPTION=67108864";
  if (!S.socket.empty() && S.host == "localhost") Text += ";Socket=" + S.socket;
  return true;
}

inline bool PostgreSqlOdbc(std::string& Text) {
  ServerAddress S;
  if (!RequirePostgreSql(S)) return false;
  Text = "Driver=PostgreSQL Unicode;Servername=" + S.host + ";Port=" + std::to_string(S.port) +
         ";Database=" + S.database + ";UID=" + S.user + ";PWD=" + S.password + ";UseServerSidePrepare=1";
  return true;
}

}  // namespace tmx::test

namespace tmx::test {

// "zdbc:ado:" + the ODBC connection string, with a property part so that
// further properties are added after ";".
inline std::string AdoUrl(const std::string& ConnectionString,
                          const std::string& Properties = "defaults=true") {
  return "zdbc:ado:" + ConnectionString + "?" + Properties;
}

}  // namespace tmx::test
