/*
 * Turns a catalog procedure call into a prepared statement. SQL writes a question mark for each
 * value and the text of each constant, and PrepareWithValues then binds the values in the same
 * order, so both must walk the same Arguments.
 */
#include "src/dbc/ZDbcCatalogCall.h"

namespace tmx {

UnicodeString UnquotedCatalogName(const UnicodeString& Name, IZIdentifierConvertor* Convertor) {
  if (Name.empty() || Convertor == nullptr || !Convertor->IsQuoted(Name)) return Name;
  return Convertor->ExtractQuote(Name);
}

TZCatalogArgument CatalogNameArgument(const UnicodeString& Name, const UnicodeString& NullText) {
  return Name.empty() ? TZCatalogArgument::Constant(NullText) : TZCatalogArgument::Value(Name);
}

UnicodeString TZCatalogCall::SQL() const {
  UnicodeString Result = Procedure;
  for (std::size_t i = 0; i < Arguments.size(); ++i) {
    Result += i == 0 ? u" " : u", ";
    Result += Arguments[i].Placeholder();
  }
  return Result;
}

Ref<IZPreparedStatement> PrepareWithValues(IZConnection& Connection, const UnicodeString& SQL,
                                           const std::vector<TZCatalogArgument>& Arguments) {
  Ref<IZPreparedStatement> Statement = Connection.PrepareStatementWithParams(SQL, nullptr);
  int Index = 0;
  // Parameter numbers start at 1 and count values only: for a value, a constant and another value,
  // the two values get 1 and 2.
  for (const TZCatalogArgument& A : Arguments)
    if (A.IsValue) Statement->SetUnicodeString(++Index, A.Text);
  return Statement;
}

Ref<IZPreparedStatement> TZCatalogCall::Prepare(IZConnection& Connection) const {
  return PrepareWithValues(Connection, SQL(), Arguments);
}

}  // namespace tmx
