/*
 * Compares, case-maps and trims UTF-8 text, and reads and writes numbers whatever the current
 * numeric locale is. Comparison and case mapping both walk the text with NextCodePoint, so an
 * invalid byte passes through them as a value of its own. The number readers share one "C" locale
 * that is made on first use and never freed. TCNumericLocaleScope switches the calling thread's
 * locale instead, so nested scopes must end in reverse order.
 */
#include "platform/classes/SysUtils.h"

#include <locale.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cstdlib>

namespace tmx {

namespace {

// Next code point of `s` at `i`; an invalid byte becomes a value above the
// Unicode range so that it never equals a real character.
UChar32 NextCodePoint(std::string_view s, size_t& i) {
  const size_t start = i;
  UChar32 c;
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const auto length = static_cast<int32_t>(s.size());
  auto pos = static_cast<int32_t>(i);
  U8_NEXT(bytes, pos, length, c);
  i = static_cast<size_t>(pos);
  // U8_NEXT reports an ill-formed sequence as a negative value and may have passed several bytes
  // of it. Going back to start + 1 consumes a single byte: 0xFF becomes 0x1100FF.
  if (c < 0) {
    i = start + 1;
    return 0x110000 + static_cast<UChar32>(bytes[start]);
  }
  return c;
}

// Maps one code point to one code point, so "ß" stays "ß" in upper case. The byte length may
// change: "ı" takes two bytes, its capital "I" one. Invalid bytes are copied unchanged.
template <class Map>
std::string MapCase(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    const UChar32 c = NextCodePoint(text, i);
    if (c > 0x10FFFF) {
      out.append(text.substr(start, i - start));
      continue;
    }
    const UChar32 mapped = map(c);
    char buffer[4];
    int32_t len = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buffer), len, 4, mapped, error);
    if (error)
      out.append(text.substr(start, i - start));
    else
      out.append(buffer, static_cast<size_t>(len));
  }
  return out;
}

// Without the cast, bytes from 0x80 up would be negative where char is signed, and Trim would cut
// into multi-byte letters.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

int CompareText(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    UChar32 ca = NextCodePoint(a, i);
    UChar32 cb = NextCodePoint(b, j);
    if (ca <= 0x10FFFF) ca = u_foldCase(ca, U_FOLD_CASE_DEFAULT);
    if (cb <= 0x10FFFF) cb = u_foldCase(cb, U_FOLD_CASE_DEFAULT);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // All code points matched up to here, so the shorter text sorts first: "ab" before "abc".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool SameText(std::string_view a, std::string_view b) {
  return CompareText(a, b) == 0;
}

int CompareStr(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string AnsiUpperCase(std::string_view text) {
  return MapCase(text, [](UChar32 c) { return u_toupper(c); });
}

std::string AnsiLowerCase(std::string_view text) {
  return MapCase(text, [](UChar32 c) { return u_tolower(c); });
}

std::string Trim(std::string_view text) {
  return TrimRight(TrimLeft(text));
}

std::string TrimLeft(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  return std::string(text.substr(start));
}

std::string TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}

namespace {

locale_t CLocale() {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  return cLocale;
}

// Reads the whole text with the C library's reader F in the "C" locale.
template <class T, class F>
bool ReadWholeNumber(std::string_view text, T& out, F read) {
  // An empty text would pass the end test below, since a reader that consumes nothing also stops
  // at the terminator.
  if (text.empty()) return false;
  const std::string copy(text);  // the reader needs the terminator
  char* end = nullptr;
  out = read(copy.c_str(), &end, CLocale());
  return end == copy.c_str() + copy.size();
}

}  // namespace

namespace {

// The thread's current locale with "C" numbers; null when the C library
// cannot make it.
locale_t CurrentWithCNumbers() {
  const locale_t Base = duplocale(uselocale(static_cast<locale_t>(nullptr)));
  if (Base == nullptr) return nullptr;
  // On success newlocale takes Base over; on failure Base is left alone and has to be freed here.
  const locale_t Result = newlocale(LC_NUMERIC_MASK, "C", Base);
  if (Result == nullptr) freelocale(Base);
  return Result;
}

}  // namespace

TCNumericLocaleScope::TCNumericLocaleScope() : FOwned(CurrentWithCNumbers()) {
  // Without memory for a locale of its own the whole "C" locale still
  // gives the right numbers.
  FPrevious = uselocale(FOwned != nullptr ? static_cast<locale_t>(FOwned) : CLocale());
}

TCNumericLocaleScope::~TCNumericLocaleScope() {
  // The thread must leave the owned locale before it is freed. This has to run on the thread that
  // built the scope.
  uselocale(static_cast<locale_t>(FPrevious));
  if (FOwned != nullptr) freelocale(static_cast<locale_t>(FOwned));
}

bool TextToLongDouble(std::string_view text, long double& out) {
  return ReadWholeNumber(text, out, strtold_l);
}

bool TextToDouble(std::string_view text, double& out) {
  return ReadWholeNumber(text, out, strtod_l);
}

std::string LongDoubleToText(long double value, int digits) {
  char text[128];
  // The precision counts significant digits: 1234.5 with 3 digits gives "1.23e+03".
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
  return std::string(text, result.ptr);
}

}  // namespace tmx
