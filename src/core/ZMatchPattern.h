// The wildcard matcher behind the LIKE operator of filter expressions.
//
// "*" matches any run of characters, "?" exactly one, "[set]" one character
// of the set ("[!set]" or "[^set]" one outside it; ranges "a-z"); every other
// character matches itself. Case is ignored. An empty pattern or text never
// matches, and neither does a malformed set.
#pragma once

#include "platform/classes/Types.h"

namespace tmx {

bool IsMatch(const UnicodeString& Pattern, const UnicodeString& Text);

// Lower case of every letter (Unicode full case mapping).
UnicodeString LocaleLowerCase(const UnicodeString& S);
// Upper case of every letter (Unicode full case mapping).
UnicodeString LocaleUpperCase(const UnicodeString& S);

}  // namespace tmx
