// Basic types of the database library that the platform layer does not give:
// the error classes raised by the number and string helpers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/classes/Exception.h"
#include "platform/classes/Types.h"

namespace tmx {

// A byte array value.
using TBytes = std::vector<std::uint8_t>;

// An invalid floating-point operation (a value that does not fit the target).
class EInvalidOp : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EInvalidOp"; }
};

// An argument that the routine cannot work with (for example a malformed
// quoted SQL string).
class EArgumentException : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EArgumentException"; }
};

}  // namespace tmx
