/*
 * Converts field values between the forms datasets keep and the forms callers use: money to and
 * from packed decimals, and text between UTF-8 and UTF-16. The functions come in opposite pairs
 * and work on their arguments alone, with no shared state. Surplus decimals are cut off, not
 * rounded, in both money directions.
 */
#include "platform/dataset/NativeValues.h"

#include <cmath>
#include <cstdlib>

namespace tmx {

TBcd CurrToBCD(Currency value, int precision, int decimals) {
  TBcd bcd;
  // Negated as unsigned, because the lowest 64-bit value has no positive counterpart and a signed
  // negation would overflow.
  std::uint64_t magnitude = value.Scaled < 0 ? 0 - static_cast<std::uint64_t>(value.Scaled)
                                             : static_cast<std::uint64_t>(value.Scaled);
  // 12.3456 is held as 123456; with 2 decimals it becomes 1234, read as 12.34.
  for (int i = 4; i > decimals; --i) magnitude /= 10;  // fewer decimals than the currency's four
  bcd.Precision = static_cast<std::uint8_t>(precision);
  bcd.SignSpecialPlaces = static_cast<std::uint8_t>((value.Scaled < 0 ? 0x80 : 0) | (decimals & 0x3F));
  // Fills from the last digit backwards, so leading places keep the zeros of the initializer. With
  // precision 32 the last digit is number 31, the low half of Fraction[15].
  for (int digit = precision - 1; digit >= 0 && magnitude; --digit) {
    const auto d = static_cast<std::uint8_t>(magnitude % 10);
    magnitude /= 10;
    bcd.Fraction[digit / 2] |= digit % 2 ? d : static_cast<std::uint8_t>(d << 4);
  }
  return bcd;
}

Currency BCDToCurr(const TBcd& value) {
  std::int64_t n = 0;
  for (int digit = 0; digit < value.Precision && digit < 64; ++digit) {
    const std::uint8_t b = value.Fraction[digit / 2];
    n = n * 10 + (digit % 2 ? b & 0x0F : b >> 4);
  }
  // Brings the digits to the currency's four places: 1234 with 2 decimals becomes 123400, and
  // 1234567 with 6 decimals becomes 12345, which is 1.2345.
  for (int places = value.SignSpecialPlaces & 0x3F; places < 4; ++places) n *= 10;
  for (int places = value.SignSpecialPlaces & 0x3F; places > 4; --places) n /= 10;
  return Currency::FromScaled(value.SignSpecialPlaces & 0x80 ? -n : n);
}

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Stands unless a branch below matches: a stray continuation byte or a sequence cut off by the
    // end of the text gives U+FFFD and advances one byte.
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 6 && i + 1 < text.size()) {
      cp = ((c & 0x1Fu) << 6) | (text[i + 1] & 0x3F);
      len = 2;
    } else if ((c >> 4) == 14 && i + 2 < text.size()) {
      cp = ((c & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3F);
      len = 3;
    } else if ((c >> 3) == 30 && i + 3 < text.size()) {
      cp = ((c & 0x07u) << 18) | ((text[i + 1] & 0x3Fu) << 12) | ((text[i + 2] & 0x3Fu) << 6) |
           (text[i + 3] & 0x3F);
      len = 4;
    }
    i += len;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here and becomes the pair D83D DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate joins the low one after it, and the increment inside the sum consumes that
    // second unit.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace tmx
