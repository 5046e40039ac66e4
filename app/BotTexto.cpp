/*
 * Stateless helpers that scan a string byte by byte and return a new one, or a number read from
 * it; none changes its argument.
 */
#include "app/BotTexto.h"

#include <charconv>
#include <string_view>
#include <utility>

namespace tmx {

std::string SoNumero(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

namespace {

// Replacements of Acentos: UTF-8 character, then what it becomes.
constexpr std::pair<std::string_view, std::string_view> kAcentos[] = {
    {"Á", "A"}, {"Â", "A"}, {"Ã", "A"}, {"À", "A"}, {"á", "a"},  {"â", "a"}, {"ã", "a"},
    {"à", "a"}, {"Ç", "C"}, {"ç", "c"}, {"É", "E"}, {"Ê", "E"},  {"È", "E"}, {"é", "e"},
    {"ê", "e"}, {"è", "e"}, {"Í", "I"}, {"Î", "I"}, {"Ì", "I"},  {"í", "i"}, {"î", "i"},
    {"ì", "i"}, {"Ó", "O"}, {"Ô", "O"}, {"Õ", "O"}, {"Ò", "O"},  {"ó", "o"}, {"ô", "o"},
    {"õ", "o"}, {"ò", "o"}, {"Ú", "U"}, {"Û", "U"}, {"Ù", "U"},  {"Ü", "U"}, {"ú", "u"},
    {"û", "u"}, {"ù", "u"}, {"ü", "u"}, {"'", " "}, {"\"", " "}, {"º", "."}, {"ª", "."},
};

}  // namespace

std::string Acentos(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    // The entries are whole UTF-8 characters, so none can match in the middle of another
    // character. A character outside the table is copied over several passes, one byte each: "ção"
    // becomes "cao", while "€" stays whole.
    for (const auto& [from, to] : kAcentos) {
      if (text.compare(i, from.size(), from) == 0) {
        out += to;
        i += from.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

std::string numeroparaemoji(int numero) {
  if (numero >= 1 && numero <= 9) return std::to_string(numero) + "\xEF\xB8\x8F\xE2\x83\xA3";
  if (numero == 10) return "\xF0\x9F\x94\x9F";
  return {};
}

std::string retornaFoneTratado(const std::string& Fone) {
  return Fone.size() > 2 ? Fone.substr(2) : std::string();
}

std::optional<std::int32_t> NumeroDaOpcao(const std::string& digits) {
  std::int32_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, error] = std::from_chars(digits.data(), end, value);
  // "12" gives 12. "12a" stops before the end, "99999999999" is out of range and an empty text has
  // no digits, so these give none.
  if (digits.empty() || error != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::string FormataTexto(const std::string& pattern, const std::string& argument) {
  std::string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A single pass that skips both characters of each pair, so a "%s" inside the argument is not
    // expanded again and "%%s" yields a literal "%s". A "%" at the very end is kept.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      out += argument;
      ++i;
    } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace tmx
