// Helpers shared by the tokenizer and analyser tests: tokens as comparable,
// printable values.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "src/core/ZTokenizer.h"

namespace tmx::test {

inline std::string Narrow(const std::u16string& s) {
  std::string r;
  for (char16_t c : s) {
    if (c < 0x80) {
      r += static_cast<char>(c);
    } else {
      r += "\\u" + std::to_string(static_cast<unsigned>(c));
    }
  }
  return r;
}

struct Tok {
  std::u16string value;
  TZTokenType type;
  friend bool operator==(const Tok&, const Tok&) = default;
  friend void PrintTo(const Tok& t, std::ostream* os) {
    *os << "{\"" << Narrow(t.value) << "\", " << static_cast<int>(t.type) << "}";
  }
};

// One row of a table of tokenizer cases: a name, a text and its tokens.
struct TokenCase {
  const char* name;
  std::u16string text;
  std::vector<Tok> expected;
  friend void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }
};

inline std::vector<Tok> Tokens(IZTokenizer& tokenizer, const std::u16string& text, TZTokenOptions options) {
  std::vector<Tok> r;
  for (const TZToken& t : tokenizer.TokenizeBuffer(text, options)) r.push_back({t.Value, t.TokenType});
  return r;
}

}  // namespace tmx::test
