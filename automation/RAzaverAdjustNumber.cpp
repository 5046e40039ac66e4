/*
 * Turns phone text into a chat identifier, and an identifier back into a readable phone number.
 * FormatIn completes or rejects its input, then passes the result to SetPhone, which records it
 * and splits it into parts by length. FormatOut only reads the configured lengths, so it leaves
 * that record alone.
 */
#include "automation/RAzaverAdjustNumber.h"

#include "automation/RAzaverTranslator.h"
#include "automation/RAzaverUtils.h"
#include "platform/classes/DateUtils.h"
#include "platform/classes/Exception.h"

namespace tmx {
namespace {

// Fills the "0" positions of a mask with the text's characters, left to
// right, and inserts the mask's literals (blanks where the text ran out).
std::string FormatMask(const std::string& mask, const std::string& text) {
  std::string out;
  std::size_t next = 0;
  for (char m : mask) {
    // Characters beyond the last "0" of the mask are dropped.
    if (m == '0') {
      out += next < text.size() ? text[next] : ' ';
      ++next;
    } else {
      out += m;
    }
  }
  return out;
}

std::string SafeSub(const std::string& text, std::size_t pos, std::size_t len = std::string::npos) {
  // substr throws when pos is past the end, so short input gives an empty string instead.
  return pos < text.size() ? text.substr(pos, len) : std::string();
}

}  // namespace

RAzaverAdjusteNumber::RAzaverAdjusteNumber(TObject* owner) : FOwner(owner) {}

std::string RAzaverAdjusteNumber::FormatIn(const std::string& PNum) {
  std::string result = PNum;
  // Text that already holds an "@" skips the digit count and is kept as given.
  if (FAutoAdjust && PNum.find('@') == std::string::npos) {
    const std::string digits = TrazApenasNumeros(PNum);
    const int count = static_cast<int>(digits.size());
    const int local = FLengthDDD + FLengthPhone;
    if (count < local) {
      result.clear();
    } else if (count <= local + (FAllowOneDigit ? 1 : 0)) {
      // By its count of digits the number has no country code.
      result = std::to_string(FDDIDefault) + digits + "@c.us";
    }
  }
  // Throwing before SetPhone keeps the previously recorded number intact.
  if (result.empty()) throw Exception(MsgText(MSG_ExceptNumberInvalid));
  SetPhone(result);
  return result;
}

std::string RAzaverAdjusteNumber::FormatOut(const std::string& PNum) const {
  const std::size_t ddi = static_cast<std::size_t>(FLengthDDI);
  const std::size_t ddd = static_cast<std::size_t>(FLengthDDD);
  const std::string rest = SafeSub(PNum, ddi + ddd);
  // With both prefix lengths at 2, "5511987654321" leaves nine characters and gives "+55 (11)
  // 9.8765-4321".
  const std::string mask = rest.size() > 8 ? "0.0000-0000" : "0000-0000";
  std::string text(1, '+');
  text += SafeSub(PNum, 0, ddi);
  text += " (";
  text += SafeSub(PNum, ddi, ddd);
  text += ") ";
  text += FormatMask(mask, rest);
  return text;
}

void RAzaverAdjusteNumber::SetPhone(const std::string& text) {
  // Clearing first keeps parts of an earlier number from surviving when neither branch below
  // matches.
  FLastType = TypUndefined;
  FLastDDI.clear();
  FLastDDD.clear();
  FLastNumber.clear();
  FLastAdjustDt = Now();
  FLastAdjuste = text;
  FLastNumberFormat = text;
  if (text.find("@g.us") != std::string::npos) {
    FLastType = TypGroup;
  } else if (static_cast<int>(text.size()) == FLengthDDI + FLengthDDD + FLengthPhone + 5) {
    // The 5 in the test is the length of "@c.us"; only the total length is compared, not the
    // suffix itself.
    FLastType = TypContact;
    FLastDDI = SafeSub(text, 0, FLengthDDI);
    FLastDDD = SafeSub(text, FLengthDDI, FLengthDDD);
    FLastNumber = SafeSub(text, FLengthDDI + FLengthDDD, FLengthPhone);
  }
}

}  // namespace tmx
