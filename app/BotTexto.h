// Text helpers of the chatbot's dialogue: digits of a reply, accents removed,
// keycap numbers, the phone without its country code and the one placeholder
// that stored texts may carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tmx {

// The characters "0" to "9" of the text, in order.
std::string SoNumero(const std::string& text);

// The text with the accents of Portuguese removed (Á → A, ç → c, ...), quotes
// turned into blanks and º/ª into "."; every other character unchanged.
std::string Acentos(const std::string& text);

// The keycap emoji for 1 to 10; empty for any other number.
std::string numeroparaemoji(int numero);

// The phone without its first two characters (the country code); empty for a
// text of two characters or fewer.
std::string retornaFoneTratado(const std::string& Fone);

// The option number a reply's digits stand for; none when they do not fit a
// 32-bit signed integer (or there are none).
std::optional<std::int32_t> NumeroDaOpcao(const std::string& digits);

// Each "%s" becomes `argument` and each "%%" becomes "%"; every other "%" is
// kept as it stands, so an operator's text can never make formatting fail.
std::string FormataTexto(const std::string& pattern, const std::string& argument);

}  // namespace tmx
