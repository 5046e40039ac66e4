// The quote state of the dialects whose string literals take backslash
// escapes: MySQL's, and the parent of PostgreSQL's.
#pragma once

#include "src/core/ZTokenizer.h"

namespace tmx {

// Quoted texts with backslash escapes and doubled quotes. Also the parent of
// the PostgreSQL quote state, which keeps its EncodeString and DecodeString.
class TZMySQLQuoteState : public TZQuoteState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
  // The value quoted with the server's backslash escapes; a quote character
  // other than ", ' or ` gives the value unchanged.
  UnicodeString EncodeString(const UnicodeString& value, char16_t quoteChar) override;
  // The text of a quoted token: outer quotes removed, doubled quotes
  // collapsed and backslash escapes resolved as the server does.
  UnicodeString DecodeString(const UnicodeString& value, char16_t quoteChar) override;
};

}  // namespace tmx
