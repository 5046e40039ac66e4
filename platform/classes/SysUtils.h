// Text helpers of the class library: comparisons that ignore letter case.
#pragma once

#include <string>
#include <string_view>

namespace tmx {

// Compares UTF-8 texts code point by code point after Unicode case folding
// ("Ç" equals "ç"); < 0, 0 or > 0. Bytes that are not valid UTF-8 compare by
// their value.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Case-sensitive comparison by code point (the byte order of UTF-8).
int CompareStr(std::string_view a, std::string_view b);

// Unicode upper and lower case of UTF-8 text (letters of every script, not
// only ASCII).
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);

// Removes blanks and control characters (<= ' ') at both ends / the start /
// the end.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// Number text with "." as the decimal separator, whatever the C library's
// numeric locale (Qt sets it from the desktop: "," under pt_BR). The whole
// text must be the number (as strtold reads it: sign, digits, fraction,
// exponent, hexadecimal, "inf", "nan"); false otherwise.
bool TextToLongDouble(std::string_view text, long double& out);
bool TextToDouble(std::string_view text, double& out);
// The value as printf's "%.*Lg" writes it in the "C" locale.
std::string LongDoubleToText(long double value, int digits);

// While it lives, the C library of the calling thread (and the client
// libraries run on it, which read and write numbers with it) reads and
// writes numbers in the "C" locale, "." as the decimal separator; text
// encodings and the rest of the locale stay as they were. The thread's own
// locale comes back on destruction; other threads keep theirs.
class TCNumericLocaleScope {
 public:
  TCNumericLocaleScope();
  ~TCNumericLocaleScope();
  TCNumericLocaleScope(const TCNumericLocaleScope&) = delete;
  TCNumericLocaleScope& operator=(const TCNumericLocaleScope&) = delete;

 private:
  void* FOwned;
  void* FPrevious;
};

}  // namespace tmx
