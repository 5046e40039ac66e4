// SQL text composed with values written into it as literals: the emulated
// prepared statements of every driver build their text here, so that a
// value never merges with the text around it and numbers keep every digit.
#pragma once

#include <functional>

#include "src/dbc/ZDbcIntfs.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

// Appends a literal to SQL text with a space between the two where they
// would otherwise run together into one token or a comment in some dialect
// ("bal-" and "-5" into "bal--5", "x" and "1e5" into "x1e5", "E" and "'a'"
// into E'a', "@" and "5" into the variable @5, "0E" and "-5" into 0E-5); a
// negative number after "--" is put in parentheses ("-- -3" is a comment).
void AppendSQLLiteral(RawByteString& SQL, const RawByteString& Literal);
void AppendSQLLiteral(UnicodeString& SQL, const UnicodeString& Literal);

// The statement's fragments with each parameter fragment replaced by
// LiteralOf(its 0-based parameter index). A parameter flagged in Prefixed
// (by fragment index) follows the prefix the tokenizer found before it (the
// national-character N of N'text') without a space when its literal is a
// quoted text, and replaces the prefix otherwise (NULL, a number).
RawByteString ComposeSQLWithLiterals(const TRawByteStringFragments& Fragments, const TBooleanFlags& IsParam,
                                     const std::function<RawByteString(int ParamIndex)>& LiteralOf,
                                     const TBooleanFlags& Prefixed = {});
UnicodeString ComposeSQLWithLiterals(const TUnicodeStringFragments& Fragments, const TBooleanFlags& IsParam,
                                     const std::function<UnicodeString(int ParamIndex)>& LiteralOf,
                                     const TBooleanFlags& Prefixed = {});

// How a server writes the floating-point values that are not finite
// numbers; an empty text: the server has none, and the value is refused.
struct TZNonFiniteFloatTexts {
  RawByteString NaN;
  RawByteString Infinity;
  RawByteString NegativeInfinity;
};

// The shortest decimal text that reads back as the same value (a double's
// own shortest text when the value is a double, every digit of a wider
// decimal otherwise). NaN and infinities are written as NonFinite says;
// raises EZSQLException where the server has no text for them.
RawByteString FloatToSQLText(Extended Value, const TZNonFiniteFloatTexts& NonFinite);

// The text of a numeric parameter value (stByte to stBigDecimal): integers
// exactly (an unsigned 64-bit value travels in the signed slot), floating
// values through FloatToSQLText.
RawByteString NumberToSQLText(IZClientVariantManager* ClientVarManager, TZVariant& Value, TZSQLType Type,
                              const TZNonFiniteFloatTexts& NonFinite);

}  // namespace tmx
