// The function registry of filter expressions: the function base class with
// its argument-count check, the list with hashed name keys, and the default
// list of every built-in function.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/classes/RefCounted.h"
#include "src/core/ZExpression.h"

namespace tmx {

// Base of every built-in function. The stack holds, from the top down, the
// argument count N and the N arguments, the first argument deepest.
class TZAbstractFunction : public RefCounted, public IZFunction {
 public:
  // The name is stored in ASCII upper case.
  explicit TZAbstractFunction(const UnicodeString& aName);
  UnicodeString GetName() const override { return FName; }

 protected:
  // Raises SParametersError when the count on the stack is not ExpectedCount.
  static void CheckParamsCount(const TZExecutionStack& Stack, int ExpectedCount);
  // The argument count of a function with a variable number of arguments;
  // raises SExpectedMoreParams when it is below Minimum.
  static int VarParamsCount(const TZExecutionStack& Stack, const IZVariantManager& VariantManager,
                            int Minimum);
  // Argument Index (1-based) of Count arguments.
  static const TZVariant& Param(const TZExecutionStack& Stack, int Count, int Index) {
    return Stack.GetParameter(Count - Index + 1);
  }

 private:
  UnicodeString FName;
};

class TZFunctionsList : public RefCounted, public IZFunctionsList {
 public:
  TZFunctionsList() = default;
  ~TZFunctionsList() override;

  int GetCount() const override { return static_cast<int>(FFunctions.size()); }
  UnicodeString GetName(int Index) const override { return At(Index)->GetName(); }
  Ref<IZFunction> GetFunction(int Index) const override { return At(Index); }
  void Add(const Ref<IZFunction>& Func) override;
  void Remove(const UnicodeString& Name) override;
  int FindByName(const UnicodeString& Name) const override;
  void Clear() override;

  int KeyCapacity() const { return FCapacity; }

 protected:
  int FindByKeyAndName(std::uint32_t Key, const UnicodeString& UpperName) const;
  void SetKeyCapacity(int N);
  void SetKey(std::uint32_t Key, int Index);
  void RegenerateKey(int Index);
  void RegenerateKeys();

 private:
  const Ref<IZFunction>& At(int Index) const;

  std::vector<Ref<IZFunction>> FFunctions;
  int FCapacity = 0;
  std::vector<std::uint32_t> FKeys;
};

// The list with all 134 built-in function names registered.
class TZDefaultFunctionsList : public TZFunctionsList {
 public:
  TZDefaultFunctionsList();
};

// The key of a function name in a list.
std::uint32_t FunctionNameKey(const UnicodeString& UpperName);

// Declares a built-in function class that implements only Execute.
#define TMX_EXPRESSION_FUNCTION(Class)                                                           \
  class Class : public TZAbstractFunction {                                                      \
   public:                                                                                       \
    using TZAbstractFunction::TZAbstractFunction;                                                \
    TZVariant Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) override; \
  }

// Registers one instance of F under each of the names.
template <class F>
void AddFunction(IZFunctionsList& List, std::initializer_list<const char16_t*> Names) {
  for (const char16_t* name : Names) List.Add(Ref<IZFunction>::Adopt(new F(name)));
}

}  // namespace tmx
