// The quote state of the dialects that delimit names with double quotes or
// square brackets and strings with single quotes, each escaping its closing
// character by doubling it: SQLite's and Transact-SQL's.
#pragma once

#include "src/core/ZTokenizer.h"

namespace tmx {

// Quoted texts: a doubled quote stands for one, and a doubled "]" inside
// brackets for one "]". Double-quoted and bracketed texts are names
// (ttWord), single-quoted texts strings (ttQuoted); a text left open runs to
// the end of the input.
class TZBracketQuoteState : public TZQuoteState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
  // The value in the quote (or brackets) with the closing character doubled
  // inside, so that no value can end the quoted text early; any other quote
  // character gives the value unchanged.
  UnicodeString EncodeString(const UnicodeString& value, char16_t quoteChar) override;
  // The inverse of EncodeString; a text not enclosed in the quote comes back
  // unchanged.
  UnicodeString DecodeString(const UnicodeString& value, char16_t quoteChar) override;
};

}  // namespace tmx
