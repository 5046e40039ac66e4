// The root of every exception the program raises.
//
// Messages are UTF-8. EAbort is the silent abort: code that shows errors to
// the operator passes it over without a message.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tmx {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  ~Exception() override = default;

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }

  // The class name a handler shows beside the message ("Exception",
  // "EAbort", ...). Subclasses that are reported by name override it.
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  std::string message_;
};

class EAbort : public Exception {
 public:
  explicit EAbort(std::string message = "Operation aborted") : Exception(std::move(message)) {}
  const char* ClassName() const noexcept override { return "EAbort"; }
};

// Raised by checked integer arithmetic (division by zero, overflow) in place
// of a hardware trap.
class EIntError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EIntError"; }
};

class EDivByZero : public EIntError {
 public:
  explicit EDivByZero(std::string message = "Division by zero") : EIntError(std::move(message)) {}
  const char* ClassName() const noexcept override { return "EDivByZero"; }
};

class EIntOverflow : public EIntError {
 public:
  explicit EIntOverflow(std::string message = "Integer overflow") : EIntError(std::move(message)) {}
  const char* ClassName() const noexcept override { return "EIntOverflow"; }
};

// Raised for a bad conversion (text to number, variant kinds, ...).
class EConvertError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EConvertError"; }
};

}  // namespace tmx
