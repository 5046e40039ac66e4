// Calls of a server's catalog procedures with the caller's names as values:
// a name or pattern is a parameter of the call, never text of the statement,
// whatever it looks like, so that no name can end the call and start another
// statement. A quoted name is unquoted first.
#pragma once

#include <vector>

#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

// One argument of a catalog call: a name bound as a parameter, or a fixed
// text of the driver's own ("null", "'%'"), which a plain text literal is.
struct TZCatalogArgument {
  TZCatalogArgument(const char16_t* Constant) : Text(Constant) {}  // NOLINT: a fixed text reads as itself

  static TZCatalogArgument Constant(const UnicodeString& Text) { return TZCatalogArgument(Text, false); }
  static TZCatalogArgument Value(const UnicodeString& Value) { return TZCatalogArgument(Value, true); }
  // "?" for a value, the text itself for a constant.
  UnicodeString Placeholder() const { return IsValue ? UnicodeString(u"?") : Text; }

  UnicodeString Text;  // the fixed text, or the name's value
  bool IsValue = false;

 private:
  TZCatalogArgument(const UnicodeString& T, bool V) : Text(T), IsValue(V) {}
};

// The name without its quotes when the convertor finds it quoted; otherwise
// the name as it stands.
UnicodeString UnquotedCatalogName(const UnicodeString& Name, IZIdentifierConvertor* Convertor);

// Prepares SQL, whose placeholders stand for the values among Arguments in
// their order, with those values bound as text parameters.
Ref<IZPreparedStatement> PrepareWithValues(IZConnection& Connection, const UnicodeString& SQL,
                                           const std::vector<TZCatalogArgument>& Arguments);

// A name as an argument: NullText for an empty one, else its value.
TZCatalogArgument CatalogNameArgument(const UnicodeString& Name, const UnicodeString& NullText = u"null");

struct TZCatalogCall {
  UnicodeString Procedure;  // "exec sp_columns", qualified names already quoted
  std::vector<TZCatalogArgument> Arguments;

  // The call's text: "exec sp_columns ?, null, ?".
  UnicodeString SQL() const;
  // Prepares the call on Connection with its values bound.
  Ref<IZPreparedStatement> Prepare(IZConnection& Connection) const;
};

}  // namespace tmx
