// The control library's numbered message table (English only) and the
// language code chosen from the system locale.
#pragma once

#include <cstdint>
#include <string>

namespace tmx {

// Numbers of the texts the date controls use.
enum TmxMessage {
  SDateDlgTitle = 3,
  SNextYear = 4,
  SNextMonth = 5,
  SPrevYear = 6,
  SPrevMonth = 7,
  SDateOutOfRange = 12,
  SDateOutOfMin = 13,
  SDateOutOfMax = 14,
  SDateMinLimit = 15,
  SDateMaxLimit = 16,
};

// The text of message `Ident`; empty for a number without a text.
std::string TmxLoadStr(int Ident);

// The language code of a Windows primary and sub-language identifier (7 is
// English; 0 for a language without a code).
std::uint8_t GetDefaultLangByLocale(int PrimaryLang, int SubLang);
// The code of the system locale, chosen once. Every code reads the English
// table.
std::uint8_t TmxDefaultLang();

}  // namespace tmx
