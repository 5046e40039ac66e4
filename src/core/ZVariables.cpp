/*
 * Keeps expression variables in a vector and finds them by a linear search on names folded to
 * ASCII upper case. The methods that take a name go through FindByName, and Add stores the folded
 * name, so "rate" and "RATE" are one variable. Access by index goes through At, which throws
 * outside 0 to count minus 1.
 */
#include "src/core/ZVariables.h"

#include "src/core/ZMessages.h"

namespace tmx {

UnicodeString AsciiUpperCase(const UnicodeString& S) {
  UnicodeString r = S;
  // Letters such as "é" are left alone, so names that differ in the case of such a letter are two
  // variables.
  for (char16_t& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return r;
}

const TZVariable& TZVariablesList::At(int Index) const {
  if (Index < 0 || Index >= GetCount())
    throw Exception("List index out of bounds (" + std::to_string(Index) + ")");
  return FVariables[static_cast<std::size_t>(Index)];
}

TZVariable& TZVariablesList::At(int Index) {
  return const_cast<TZVariable&>(static_cast<const TZVariablesList*>(this)->At(Index));
}

int TZVariablesList::FindByName(const UnicodeString& Name) const {
  const UnicodeString key = AsciiUpperCase(Name);
  for (std::size_t i = 0; i < FVariables.size(); ++i)
    if (FVariables[i].Name() == key) return static_cast<int>(i);
  return -1;
}

TZVariant TZVariablesList::GetValueByName(const UnicodeString& Name) const {
  const int index = FindByName(Name);
  return index >= 0 ? FVariables[static_cast<std::size_t>(index)].Value() : TZVariant();
}

void TZVariablesList::SetValueByName(const UnicodeString& Name, const TZVariant& Value) {
  const int index = FindByName(Name);
  if (index >= 0)
    FVariables[static_cast<std::size_t>(index)].SetValue(Value);
  else
    Add(Name, Value);
}

void TZVariablesList::Add(const UnicodeString& Name, const TZVariant& Value) {
  // A second entry of the same name could not be reached by name, since the search stops at the
  // first match.
  if (FindByName(Name) >= 0) throw Exception(FormatExprMessage(SVariableAlreadyExists, Name));
  FVariables.emplace_back(AsciiUpperCase(Name), Value);
}

void TZVariablesList::Remove(const UnicodeString& Name) {
  const int index = FindByName(Name);
  if (index >= 0) FVariables.erase(FVariables.begin() + index);
}

void TZVariablesList::ClearValues() {
  for (TZVariable& v : FVariables) v.SetValue(TZVariant());
}

}  // namespace tmx
