// Temporary database folders and URLs for the SQLite driver tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "drivers/sqlite/ZDbcSqLite.h"
#include "src/core/ZEncoding.h"
#include "src/dbc/ZDbcIntfs.h"
#include "tests/support/TempFolder.h"

namespace tmx::test {

// "zdbc:sqlite:///" + the absolute file name, then "?" + Properties.
inline std::string SQLiteUrl(const std::string& File, const std::string& Properties = std::string(),
                             const std::string& Protocol = "sqlite") {
  std::string Url = "zdbc:" + Protocol + ":///" + File;
  if (!Properties.empty()) Url += "?" + Properties;
  return Url;
}

inline UnicodeString U16(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}
inline std::string U8(const UnicodeString& S) {
  return ZConvertStringToUTF8(S, zCP_UTF8);
}

inline Ref<IZConnection> OpenSQLite(const std::string& Url) {
  RegisterSQLiteDriver();
  Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(Url));
  Connection->Open();
  return Connection;
}

inline void ExecSQL(IZConnection* Connection, const std::string& SQL) {
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Statement->ExecuteUpdate(U16(SQL));
  Statement->Close();
}

}  // namespace tmx::test
