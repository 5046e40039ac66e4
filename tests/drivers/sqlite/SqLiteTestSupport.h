// Temporary database folders and URLs for the SQLite driver tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "drivers/sqlite/ZDbcSqLite.h"
#include "src/core/ZEncoding.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx::test {

// A fresh folder under the system's temporary folder, removed with its
// content when the object goes.
class TTempFolder {
 public:
  TTempFolder() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "tmx-sqlite-XXXXXX").string();
    if (mkdtemp(Pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FPath = Pattern;
  }
  ~TTempFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return FPath; }
  std::string File(const std::string& Name) const { return FPath + "/" + Name; }

 private:
  std::string FPath;
};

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
