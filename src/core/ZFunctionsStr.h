// The string functions of filter expressions. Positions are 1-based and
// counted in UTF-16 code units.
#pragma once

#include "src/core/ZFunctions.h"

namespace tmx {

TMX_EXPRESSION_FUNCTION(TZConcatFunction);
TMX_EXPRESSION_FUNCTION(TZSubStrFunction);
TMX_EXPRESSION_FUNCTION(TZLeftFunction);
TMX_EXPRESSION_FUNCTION(TZRightFunction);
TMX_EXPRESSION_FUNCTION(TZStrPosFunction);
TMX_EXPRESSION_FUNCTION(TZLengthFunction);
TMX_EXPRESSION_FUNCTION(TZUpperFunction);
TMX_EXPRESSION_FUNCTION(TZLowerFunction);
TMX_EXPRESSION_FUNCTION(TZCapitalizeFunction);
TMX_EXPRESSION_FUNCTION(TZTrimFunction);
TMX_EXPRESSION_FUNCTION(TZLTrimFunction);
TMX_EXPRESSION_FUNCTION(TZRTrimFunction);
TMX_EXPRESSION_FUNCTION(TZSoundexFunction);
TMX_EXPRESSION_FUNCTION(TZLevenshteinDistanceFunction);

// Every word of S lower-cased but its first letter; an empty Delimiters
// text means the default word delimiters.
UnicodeString Capitalize(const UnicodeString& S, const UnicodeString& Delimiters);
// The Soundex code of S with Length characters (at least one).
UnicodeString Soundex(const UnicodeString& S, int Length = 4);
// The edit distance; with DoUpcase ASCII letters compare without case.
// Memory is two rows of the shorter remainder, whatever the lengths.
std::int64_t LevenshteinDistance(const UnicodeString& S1, const UnicodeString& S2, bool DoUpcase);

void AddStringFunctions(IZFunctionsList& List);

}  // namespace tmx
