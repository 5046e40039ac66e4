// Utilities shared by the dataset components, and their exception.
#pragma once

#include <string>

#include "platform/classes/Exception.h"
#include "src/core/ZClasses.h"

namespace tmx {

// The dataset components' exception: raised with a message of the library's
// message table, or made from a connectivity-layer exception whose message
// and codes it copies.
class EZDatabaseError : public Exception {
 public:
  explicit EZDatabaseError(const std::string& Msg) : Exception(Msg) {}
  explicit EZDatabaseError(const EZSQLThrowable& E)
      : Exception(E.Message()), FErrorCode(E.ErrorCode()), FStatusCode(E.StatusCode()) {}
  const char* ClassName() const noexcept override { return "EZDatabaseError"; }

  int ErrorCode() const noexcept { return FErrorCode; }
  void SetErrorCode(int Value) { FErrorCode = Value; }
  const std::string& StatusCode() const noexcept { return FStatusCode; }
  void SetStatusCode(const std::string& Value) { FStatusCode = Value; }

 private:
  int FErrorCode = -1;
  std::string FStatusCode;
};

}  // namespace tmx
