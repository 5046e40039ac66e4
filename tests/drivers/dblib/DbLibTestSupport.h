// Shared by the DB-Library driver's tests: the responder-backed URL, the
// driver's registration and small helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "drivers/dblib/ZDbcDbLib.h"
#include "src/core/ZEncoding.h"
#include "tests/fixtures/tds/TdsResponder.h"
#include "tests/support/DriverTestSupport.h"

namespace tmx::test {

// A URL of the responder on 127.0.0.1 for the protocol, with more
// properties after a ";".
inline std::string DbLibUrl(const TdsResponder& Responder, const std::string& Properties = {},
                            const std::string& Protocol = "FreeTDS_MsSQL>=2005") {
  std::string Url = "zdbc:" + Protocol + "://127.0.0.1:" + std::to_string(Responder.Port()) +
                    "/testdb?username=tester;password=secret;timeout=5";
  if (Properties.find("codepage=") == std::string::npos) Url += ";codepage=UTF-8";
  if (!Properties.empty()) Url += ";" + Properties;
  return Url;
}

inline Ref<IZConnection> Connect(const std::string& Url) {
  RegisterDBLibDriver();
  Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(Url));
  Connection->Open();
  return Connection;
}

inline TdsColumn IntColumn(const std::string& Name, int Size = 4) {
  return {Name, TdsType::IntN, Size};
}

inline TdsColumn TextColumn(const std::string& Name, int Size = 100) {
  return {Name, TdsType::NVarChar, Size};
}

// The message of what Call raises.
inline std::string MessageOf(const std::function<void()>& Call) {
  try {
    Call();
  } catch (const std::exception& E) {
    return E.what();
  }
  return "(no exception)";
}

// UTF-16 bytes as the responder received them, as UTF-8.
inline std::string FromUcs2(const std::string& Bytes) {
  UnicodeString U(Bytes.size() / 2, u'\0');
  std::memcpy(U.data(), Bytes.data(), U.size() * 2);
  return U8(U);
}

// The batches the responder received that contain Part.
inline int CountBatches(const TdsResponder& Responder, const std::string& Part) {
  int N = 0;
  for (const std::string& B : Responder.Batches())
    if (B.find(Part) != std::string::npos) ++N;
  return N;
}

}  // namespace tmx::test
