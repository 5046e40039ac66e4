/*
 * Implements the expression functions that convert between text, numbers and date-times. Each
 * Execute checks the argument count, turns its arguments into text or a date-time with the helpers
 * above, converts, and stores the result through the variant manager. Text that does not parse as
 * a number or a date gives a zero value instead of an error.
 */
#include "src/core/ZFunctionsConvert.h"

#include <charconv>
#include <string>

#include "platform/classes/DateUtils.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZGenericSqlToken.h"

namespace tmx {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The argument as text: the text of a text value, else the manager's text.
UnicodeString TextArg(const TZVariant& value, const IZVariantManager& manager) {
  return value.VType == vtString ? value.VString : manager.GetAsString(value);
}

TDateTime DateArg(const TZVariant& value, const IZVariantManager& manager) {
  return value.VType == vtDateTime ? value.VDateTime : manager.GetAsDateTime(value);
}

UnicodeString Utf8ToText(const std::string& s) {
  return PRawToUnicode(s.data(), s.size(), zCP_UTF8);
}

}  // namespace

// The grammar is checked by hand first because std::from_chars alone would also accept "inf" and
// "nan" and would stop quietly at trailing characters.
Extended ValText(const UnicodeString& Text) {
  // Checks the whole text against [sign] digits [. digits] [e [sign] digits].
  std::string ascii;
  ascii.reserve(Text.size());
  for (char16_t c : Text) {
    if (c > 127) return 0;
    ascii += static_cast<char>(c);
  }
  std::size_t i = 0;
  if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < ascii.size() && IsDigit(ascii[i])) ++i, ++digits;
  if (i < ascii.size() && ascii[i] == '.') {
    ++i;
    while (i < ascii.size() && IsDigit(ascii[i])) ++i, ++digits;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." fails.
  // Empty text also leaves here, which keeps ascii[0] below valid.
  if (digits == 0) return 0;
  if (i < ascii.size() && (ascii[i] == 'e' || ascii[i] == 'E')) {
    ++i;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < ascii.size() && IsDigit(ascii[i])) ++i, ++expDigits;
    if (expDigits == 0) return 0;
  }
  if (i != ascii.size()) return 0;
  // std::from_chars accepts a leading minus but not a leading plus, so the plus is skipped.
  const char* begin = ascii.data() + (ascii[0] == '+' ? 1 : 0);
  Extended value = 0;
  auto [end, error] = std::from_chars(begin, ascii.data() + ascii.size(), value);
  // A number out of range is not caught by this test; the standard leaves value untouched in that
  // case, so the initial 0 is returned.
  if (error == std::errc::invalid_argument || end != ascii.data() + ascii.size()) return 0;
  return value;
}

TZVariant TZValFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 1);
  TZVariant result;
  VariantManager.SetAsFloat(result, ValText(TextArg(Stack.GetParameter(1), VariantManager)));
  return result;
}

TZVariant TZCtodFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 1);
  TDateTime date = 0;
  // The date is reset on failure, so the result does not depend on what the failed call left in
  // it.
  if (!TryLocaleTextToDateTime(TextArg(Stack.GetParameter(1), VariantManager), ttDate, date)) date = 0;
  TZVariant result;
  VariantManager.SetAsDateTime(result, date);
  return result;
}

TZVariant TZDtosFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 1);
  TZVariant result;
  VariantManager.SetAsString(
      result, Utf8ToText(FormatDateTime("yyyymmdd", DateArg(Stack.GetParameter(1), VariantManager))));
  return result;
}

TZVariant TZFormatDateTimeFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 2);
  // The last argument is nearest the top: parameter 2 is the first argument, the pattern, and
  // parameter 1 is the value to format.
  const UnicodeString pattern = TextArg(Stack.GetParameter(2), VariantManager);
  const TDateTime value = DateArg(Stack.GetParameter(1), VariantManager);
  TZVariant result;
  VariantManager.SetAsString(
      result, Utf8ToText(FormatDateTime(PUnicodeToRaw(pattern.data(), pattern.size(), zCP_UTF8), value)));
  return result;
}

void AddConvertFunctions(IZFunctionsList& List) {
  AddFunction<TZValFunction>(List, {u"VAL"});
  AddFunction<TZDtosFunction>(List, {u"DTOS"});
  AddFunction<TZCtodFunction>(List, {u"CTOD"});
  AddFunction<TZFormatDateTimeFunction>(List, {u"FORMATDATETIME"});
}

}  // namespace tmx
