/*
 * Implements the text functions of expressions on UTF-16 strings. An Execute method reads its
 * arguments as text or integers through the variant manager, calls a helper or a string operation,
 * and wraps the outcome with TextResult or IntegerResult. GetParameter numbers arguments from the
 * last one back, so the text to work on often has the highest number. Counts that come from an
 * expression are limited before they are used as sizes. Capitalize, Soundex and
 * LevenshteinDistance do not touch the stack and can be called directly.
 */
#include "src/core/ZFunctionsStr.h"

#include <algorithm>
#include <vector>

#include "src/core/ZEncoding.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMatchPattern.h"
#include "src/core/ZVariables.h"

namespace tmx {

namespace {

TZVariant TextResult(const IZVariantManager& manager, const UnicodeString& text) {
  TZVariant result;
  manager.SetAsString(result, text);
  return result;
}

TZVariant IntegerResult(const IZVariantManager& manager, std::int64_t value) {
  TZVariant result;
  manager.SetAsInteger(result, value);
  return result;
}

UnicodeString Text(const TZVariant& value, const IZVariantManager& manager) {
  return manager.GetAsString(value);
}

// Limits a signed count to 0..high. Negative values must go first, because the unsigned cast would
// turn -1 into a huge number: with high 5, -1 gives 0 and 9 gives 5.
std::size_t Clamp(std::int64_t value, std::size_t high) {
  if (value <= 0) return 0;
  return static_cast<std::uint64_t>(value) > high ? high : static_cast<std::size_t>(value);
}

const std::string& DefaultWordDelimiters() {
  // Built once on first use. The loop adds the characters 0 to 32 one by one because a literal
  // beginning with a zero character would be taken as empty.
  static const std::string delimiters = [] {
    std::string d;
    for (int c = 0; c <= 32; ++c) d += static_cast<char>(c);
    d += "\"'(),./:;[\\]`{}";
    return d;
  }();
  return delimiters;
}

// Soundex code of a character: 0 for vowels and everything else, -1 for H
// and W, which do not separate equal codes.
int SoundexCode(char16_t c) {
  // Folds ASCII lower case so the switch needs capitals only.
  if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  switch (c) {
    case u'B':
    case u'F':
    case u'P':
    case u'V':
      return 1;
    case u'C':
    case u'G':
    case u'J':
    case u'K':
    case u'Q':
    case u'S':
    case u'X':
    case u'Z':
      return 2;
    case u'D':
    case u'T':
      return 3;
    case u'L':
      return 4;
    case u'M':
    case u'N':
      return 5;
    case u'R':
      return 6;
    case u'H':
    case u'W':
      return -1;
    default:
      return 0;
  }
}

}  // namespace

UnicodeString Capitalize(const UnicodeString& S, const UnicodeString& Delimiters) {
  if (Delimiters.empty()) return AnsiProperCase(S, DefaultWordDelimiters());
  bool flags[256] = {};
  // The table collapses repeated delimiters, so the set handed on holds a character once however
  // often it was given.
  for (char16_t c : Delimiters) flags[c & 0xFF] = true;
  std::string set;
  for (int c = 0; c < 256; ++c)
    if (flags[c]) set += static_cast<char>(c);
  return AnsiProperCase(S, set);
}

UnicodeString Soundex(const UnicodeString& S, int Length) {
  // Empty text gives an empty code, not a row of zeros.
  if (S.empty()) return {};
  const std::size_t length = static_cast<std::size_t>(std::max(Length, 1));
  UnicodeString result(1, S[0] >= u'a' && S[0] <= u'z' ? static_cast<char16_t>(S[0] - 32) : S[0]);
  // The first letter's own code counts as the previous one, so a following letter of the same
  // group is dropped: in "Pfister" the f (1) repeats the P (1), and the result is P236.
  int previous = SoundexCode(S[0]);
  for (std::size_t i = 1; i < S.size() && result.size() < length; ++i) {
    const int code = SoundexCode(S[i]);
    if (code > 0 && code != previous) result += static_cast<char16_t>(u'0' + code);
    // A vowel sets previous to 0, so the same code may appear again after it; H and W leave it
    // alone. In "Ashcraft" the c (2) still meets the 2 of the s across the h and is skipped, which
    // gives A261.
    if (code != -1) previous = code;
  }
  if (result.size() > length) result.resize(length);
  while (result.size() < length) result += u'0';
  return result;
}

std::int64_t LevenshteinDistance(const UnicodeString& S1, const UnicodeString& S2, bool DoUpcase) {
  // With one side empty the distance is the other side's length, as each character must be
  // inserted or deleted.
  if (S1.empty()) return static_cast<std::int64_t>(S2.size());
  if (S2.empty()) return static_cast<std::int64_t>(S1.size());
  UnicodeString a = DoUpcase ? AsciiUpperCase(S1) : S1;
  UnicodeString b = DoUpcase ? AsciiUpperCase(S2) : S2;
  // Common prefix and suffix cost nothing.
  std::size_t start = 0;
  while (start < a.size() && start < b.size() && a[start] == b[start]) ++start;
  // Both ends stop at start, so the suffix cannot overlap the prefix already counted. For "aa" and
  // "aaa" the prefix takes 2, no suffix remains, and the single "a" left over gives 1.
  std::size_t endA = a.size(), endB = b.size();
  while (endA > start && endB > start && a[endA - 1] == b[endB - 1]) --endA, --endB;
  // The views point into a and b, which must therefore stay alive and unchanged until the end.
  std::u16string_view x(a.data() + start, endA - start), y(b.data() + start, endB - start);
  if (x.empty()) return static_cast<std::int64_t>(y.size());
  if (y.empty()) return static_cast<std::int64_t>(x.size());
  // The distance is the same in both directions, so swapping merely makes y, which sets the row
  // length, the shorter one.
  if (y.size() > x.size()) std::swap(x, y);
  // Two rows over the shorter text instead of the whole table.
  std::vector<std::int64_t> previous(y.size() + 1), current(y.size() + 1);
  // Row 0: turning an empty text into the first j characters takes j insertions.
  for (std::size_t j = 0; j <= y.size(); ++j) previous[j] = static_cast<std::int64_t>(j);
  for (std::size_t i = 1; i <= x.size(); ++i) {
    current[0] = static_cast<std::int64_t>(i);
    for (std::size_t j = 1; j <= y.size(); ++j) {
      // The diagonal cell covers both texts without their current characters; equal characters add
      // nothing to it.
      const std::int64_t substitution = previous[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
    }
    // After the swap previous holds the finished row, which is why the answer is read from
    // previous; the old row is overwritten in the next round.
    std::swap(previous, current);
  }
  return previous[y.size()];
}

TZVariant TZConcatFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  const int count = VarParamsCount(Stack, VariantManager, 2);
  UnicodeString result;
  // Param numbers from the first argument, which keeps the written order.
  for (int i = 1; i <= count; ++i) result += Text(Param(Stack, count, i), VariantManager);
  return TextResult(VariantManager, result);
}

TZVariant TZSubStrFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 3);
  const UnicodeString text = Text(Stack.GetParameter(3), VariantManager);
  std::int64_t start = VariantManager.GetAsInteger(Stack.GetParameter(2));
  const std::int64_t length = VariantManager.GetAsInteger(Stack.GetParameter(1));
  // A start before the text moves to 1 without shortening the length: start -2 and length 3 on
  // "hello" give "hel".
  if (start < 1) start = 1;
  // Must precede the subtraction below: it ensures that from is inside the text. Start 4 and
  // length 10 on "hello" then give from 3, at most 2 characters, and "lo".
  if (length < 0 || static_cast<std::uint64_t>(start) > text.size()) return TextResult(VariantManager, {});
  const std::size_t from = static_cast<std::size_t>(start - 1);
  return TextResult(VariantManager, text.substr(from, Clamp(length, text.size() - from)));
}

TZVariant TZLeftFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 2);
  const UnicodeString text = Text(Stack.GetParameter(2), VariantManager);
  const std::size_t count = Clamp(VariantManager.GetAsInteger(Stack.GetParameter(1)), text.size());
  return TextResult(VariantManager, text.substr(0, count));
}

TZVariant TZRightFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 2);
  const UnicodeString text = Text(Stack.GetParameter(2), VariantManager);
  const std::size_t count = Clamp(VariantManager.GetAsInteger(Stack.GetParameter(1)), text.size());
  // Clamp keeps count within the size, so this unsigned subtraction cannot wrap; a count beyond
  // the length returns the whole text.
  return TextResult(VariantManager, text.substr(text.size() - count));
}

TZVariant TZStrPosFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 2);
  const UnicodeString part = Text(Stack.GetParameter(2), VariantManager);
  const UnicodeString text = Text(Stack.GetParameter(1), VariantManager);
  // The first argument is the text looked for, the second the text searched. An empty one is
  // answered with 0 without a search.
  return IntegerResult(VariantManager, part.empty() ? 0 : Pos(part, text));
}

TZVariant TZLengthFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 1);
  // A character outside the Basic Multilingual Plane, such as an emoji, counts as two.
  return IntegerResult(VariantManager,
                       static_cast<std::int64_t>(Text(Stack.GetParameter(1), VariantManager).size()));
}

TZVariant TZUpperFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 1);
  return TextResult(VariantManager, LocaleUpperCase(Text(Stack.GetParameter(1), VariantManager)));
}

TZVariant TZLowerFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 1);
  return TextResult(VariantManager, LocaleLowerCase(Text(Stack.GetParameter(1), VariantManager)));
}

TZVariant TZCapitalizeFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  const int count = VarParamsCount(Stack, VariantManager, 1);
  // With one argument the text is parameter 1; with two it moves to parameter 2 and the delimiters
  // become parameter 1.
  if (count == 1)
    return TextResult(VariantManager, Capitalize(Text(Stack.GetParameter(1), VariantManager), u""));
  return TextResult(VariantManager, Capitalize(Text(Stack.GetParameter(2), VariantManager),
                                               Text(Stack.GetParameter(1), VariantManager)));
}

namespace {

// Covers the space and all control characters below it, such as tabs and line breaks, but not the
// no-break space U+00A0.
bool IsBlank(char16_t c) {
  return c <= u' ';
}

UnicodeString TrimText(const UnicodeString& s, bool left, bool right) {
  // The second loop stops at start, so a text of blanks alone ends as an empty range and substr
  // stays valid.
  std::size_t start = 0, end = s.size();
  if (left)
    while (start < end && IsBlank(s[start])) ++start;
  if (right)
    while (end > start && IsBlank(s[end - 1])) --end;
  return s.substr(start, end - start);
}

}  // namespace

TZVariant TZTrimFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 1);
  return TextResult(VariantManager, TrimText(Text(Stack.GetParameter(1), VariantManager), true, true));
}

TZVariant TZLTrimFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 1);
  return TextResult(VariantManager, TrimText(Text(Stack.GetParameter(1), VariantManager), true, false));
}

TZVariant TZRTrimFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 1);
  return TextResult(VariantManager, TrimText(Text(Stack.GetParameter(1), VariantManager), false, true));
}

TZVariant TZSoundexFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  const int count = VarParamsCount(Stack, VariantManager, 1);
  if (count == 1) return TextResult(VariantManager, Soundex(Text(Stack.GetParameter(1), VariantManager)));
  const std::int64_t length = VariantManager.GetAsInteger(Stack.GetParameter(1));
  // Limited while still 64-bit, so that narrowing to int cannot change the value. The upper bound
  // of 1,048,576 also caps the memory, since Soundex pads with zeros up to the requested length.
  const int clipped = static_cast<int>(std::clamp<std::int64_t>(length, 1, 1 << 20));
  return TextResult(VariantManager, Soundex(Text(Stack.GetParameter(2), VariantManager), clipped));
}

TZVariant TZLevenshteinDistanceFunction::Execute(TZExecutionStack& Stack,
                                                 const IZVariantManager& VariantManager) {
  const int count = VarParamsCount(Stack, VariantManager, 2);
  // Without a third argument ASCII case is ignored; a third argument decides it and shifts the two
  // texts to parameters 3 and 2.
  if (count == 2)
    return IntegerResult(VariantManager,
                         LevenshteinDistance(Text(Stack.GetParameter(2), VariantManager),
                                             Text(Stack.GetParameter(1), VariantManager), true));
  return IntegerResult(VariantManager,
                       LevenshteinDistance(Text(Stack.GetParameter(3), VariantManager),
                                           Text(Stack.GetParameter(2), VariantManager),
                                           VariantManager.GetAsBoolean(Stack.GetParameter(1))));
}

// Two names in one entry lead to the same class, as with CAP and CAPITALIZE.
void AddStringFunctions(IZFunctionsList& List) {
  AddFunction<TZConcatFunction>(List, {u"CONCAT"});
  AddFunction<TZSubStrFunction>(List, {u"SUBSTR"});
  AddFunction<TZLeftFunction>(List, {u"LEFT"});
  AddFunction<TZRightFunction>(List, {u"RIGHT"});
  AddFunction<TZStrPosFunction>(List, {u"STRPOS"});
  AddFunction<TZLengthFunction>(List, {u"LENGTH"});
  AddFunction<TZUpperFunction>(List, {u"UPPER"});
  AddFunction<TZLowerFunction>(List, {u"LOWER"});
  AddFunction<TZCapitalizeFunction>(List, {u"CAP", u"CAPITALIZE"});
  AddFunction<TZTrimFunction>(List, {u"TRIM"});
  AddFunction<TZLTrimFunction>(List, {u"LTRIM"});
  AddFunction<TZRTrimFunction>(List, {u"RTRIM"});
  AddFunction<TZSoundexFunction>(List, {u"SOUNDEX"});
  AddFunction<TZLevenshteinDistanceFunction>(List, {u"LEVDIST", u"LEVENSHTEINDISTANCE"});
}

}  // namespace tmx
