// The dataset framework's exception and the routines that raise it.
#pragma once

#include <string>

#include "platform/classes/Exception.h"

namespace tmx {

class TComponent;

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EDatabaseError"; }
};

// An error of a provider's update: the message of the original error with
// its error code and the code of the error before it.
class EUpdateError : public EDatabaseError {
 public:
  EUpdateError(std::string message, std::string context, int errorCode, int previousError)
      : EDatabaseError(std::move(message)),
        FContext(std::move(context)),
        FErrorCode(errorCode),
        FPreviousError(previousError) {}
  const char* ClassName() const noexcept override { return "EUpdateError"; }
  const std::string& Context() const noexcept { return FContext; }
  int ErrorCode() const noexcept { return FErrorCode; }
  int PreviousError() const noexcept { return FPreviousError; }

 private:
  std::string FContext;
  int FErrorCode;
  int FPreviousError;
};

// Raises EDatabaseError; a named component puts its name before the message
// ("Query1: Field 'x' not found").
[[noreturn]] void DatabaseError(const std::string& message, const TComponent* component = nullptr);
// printf-style form: the arguments replace %s and %d in `format`.
std::string FormatMessage(const char* format, const std::string& arg1 = {}, const std::string& arg2 = {},
                          const std::string& arg3 = {});
[[noreturn]] void DatabaseErrorFmt(const char* format, const std::string& arg1,
                                   const TComponent* component = nullptr);

// The framework's message texts.
inline constexpr const char* SFieldNotFound = "Field '%s' not found";
inline constexpr const char* SParameterNotFound = "Parameter '%s' not found";
inline constexpr const char* SDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* SNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* SDataSetUnidirectional = "Operation not allowed on a unidirectional dataset";
inline constexpr const char* SFieldCannotBeModified = "Field '%s' cannot be modified";
inline constexpr const char* SFieldRequired = "Field '%s' must have a value";
inline constexpr const char* SFieldAccessError = "Cannot access field '%s' as type %s";
inline constexpr const char* SFieldTypeMismatch = "Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr const char* SFieldSizeMismatch = "Size mismatch for field '%s', expecting: %d actual: %d";
inline constexpr const char* SRecordNotFound = "Record not found";
inline constexpr const char* SBookmarkNotFound = "Bookmark not found";
inline constexpr const char* SCircularDataLink = "Circular datalinks are not allowed";
inline constexpr const char* SInvalidFieldValue = "'%s' is not a valid value for field '%s'";
inline constexpr const char* SFieldValueOutOfRange = "Value %s of field '%s' is out of the range of %s";
inline constexpr const char* SLookupInfoError = "Lookup information for field '%s' is incomplete";
inline constexpr const char* SDuplicateFieldName = "Duplicate field name '%s'";

}  // namespace tmx
