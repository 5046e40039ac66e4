// Shared helpers of the Firebird driver tests.
#pragma once

#include <string>
#include <vector>

#include "src/core/ZEncoding.h"
#include "src/dbc/ZPlainLoader.h"

namespace tmx::test {

inline UnicodeString U16(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}
inline std::string U8(const UnicodeString& S) {
  return ZConvertStringToUTF8(S, zCP_UTF8);
}

inline std::vector<std::string> LibraryNames(const TZNativeLibraryLoader& Loader) {
  std::vector<std::string> Result;
  for (const UnicodeString& Name : Loader.Locations()) Result.push_back(U8(Name));
  return Result;
}

}  // namespace tmx::test
