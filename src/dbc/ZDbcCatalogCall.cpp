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
    Result += Arguments[i].IsValue ? UnicodeString(u"?") : Arguments[i].Text;
  }
  return Result;
}

void TZCatalogCall::Bind(IZPreparedStatement& Statement) const {
  int Index = 0;
  for (const TZCatalogArgument& A : Arguments)
    if (A.IsValue) Statement.SetUnicodeString(++Index, A.Text);
}

Ref<IZPreparedStatement> TZCatalogCall::Prepare(IZConnection& Connection) const {
  Ref<IZPreparedStatement> Statement = Connection.PrepareStatementWithParams(SQL(), nullptr);
  Bind(*Statement);
  return Statement;
}

}  // namespace tmx
