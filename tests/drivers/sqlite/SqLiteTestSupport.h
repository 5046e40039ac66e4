// Temporary database folders and URLs for the SQLite driver tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "drivers/sqlite/ZDbcSqLite.h"
#include "src/core/ZEncoding.h"
#include "src/dbc/ZDbcIntfs.h"
#include "tests/support/DriverTestSupport.h"
#include "tests/support/TempFolder.h"

namespace tmx::test {

// "zdbc:sqlite:///" + the absolute file name, then "?" + Properties.
inline std::string SQLiteUrl(const std::string& File, const std::string& Properties = std::string(),
                             const std::string& Protocol = "sqlite") {
  std::string Url = "zdbc:" + Protocol + ":///" + File;
  if (!Properties.empty()) Url += "?" + Properties;
  return Url;
}

inline Ref<IZConnection> OpenSQLite(const std::string& Url) {
  RegisterSQLiteDriver();
  Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(Url));
  Connection->Open();
  return Connection;
}

}  // namespace tmx::test
