// Named variables through which a caller feeds values into an expression.
#pragma once

#include <vector>

#include "platform/classes/RefCounted.h"
#include "src/core/ZExpression.h"

namespace tmx {

class TZVariable {
 public:
  TZVariable(const UnicodeString& Name, const TZVariant& Value) : FName(Name), FValue(Value) {}
  const UnicodeString& Name() const { return FName; }
  const TZVariant& Value() const { return FValue; }
  void SetValue(const TZVariant& v) { FValue = v; }

 private:
  UnicodeString FName;
  TZVariant FValue;
};

// Variables in insertion order; names stored in ASCII upper case and unique.
class TZVariablesList : public RefCounted, public IZVariablesList {
 public:
  int GetCount() const override { return static_cast<int>(FVariables.size()); }
  const UnicodeString& GetName(int Index) const override { return At(Index).Name(); }
  const TZVariant& GetValue(int Index) const override { return At(Index).Value(); }
  void SetValue(int Index, const TZVariant& Value) override { At(Index).SetValue(Value); }
  TZVariant GetValueByName(const UnicodeString& Name) const override;
  void SetValueByName(const UnicodeString& Name, const TZVariant& Value) override;
  void Add(const UnicodeString& Name, const TZVariant& Value) override;
  void Remove(const UnicodeString& Name) override;
  int FindByName(const UnicodeString& Name) const override;
  void ClearValues() override;
  void Clear() override { FVariables.clear(); }

 private:
  const TZVariable& At(int Index) const;
  TZVariable& At(int Index);

  std::vector<TZVariable> FVariables;
};

// ASCII upper case ("a" to "z" only).
UnicodeString AsciiUpperCase(const UnicodeString& S);

}  // namespace tmx
