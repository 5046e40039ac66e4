/*
 * Keeps an ordered registry of expression functions and looks them up by name regardless of ASCII
 * case. Two vectors run in parallel, the function and the hash of its name sharing one index, so a
 * change that shifts functions must also rebuild the keys. Adding and removing both start with a
 * name lookup. The base class at the top supplies the upper-case name and the argument-count
 * checks that the built-in functions use.
 */
#include "src/core/ZFunctions.h"

#include <cstdio>

#include "src/core/ZEncoding.h"
#include "src/core/ZFunctionsConvert.h"
#include "src/core/ZFunctionsDateTime.h"
#include "src/core/ZFunctionsMath.h"
#include "src/core/ZFunctionsOther.h"
#include "src/core/ZFunctionsStr.h"
#include "src/core/ZMessages.h"
#include "src/core/ZVariables.h"

namespace tmx {

TZAbstractFunction::TZAbstractFunction(const UnicodeString& aName) : FName(AsciiUpperCase(aName)) {}

void TZAbstractFunction::CheckParamsCount(const TZExecutionStack& Stack, int ExpectedCount) {
  // The count is compared in 64 bits; the narrowing below serves the message text alone.
  const std::int64_t actual = SoftVarManager()->GetAsInteger(Stack.GetParameter(0));
  if (actual != ExpectedCount) {
    char message[128];
    std::snprintf(message, sizeof message, SParametersError, ExpectedCount, static_cast<int>(actual));
    throw TZExpressionError(message);
  }
}

int TZAbstractFunction::VarParamsCount(const TZExecutionStack& Stack, const IZVariantManager& VariantManager,
                                       int Minimum) {
  const std::int64_t count = VariantManager.GetAsInteger(Stack.GetParameter(0));
  if (count < Minimum) throw TZExpressionError(SExpectedMoreParams);
  return static_cast<int>(count);
}

std::uint32_t FunctionNameKey(const UnicodeString& UpperName) {
  // Names are ASCII; any other unit is kept to its low byte, which is stable.
  RawByteString bytes(UpperName.size(), '\0');
  for (std::size_t i = 0; i < UpperName.size(); ++i) bytes[i] = static_cast<char>(UpperName[i] & 0xFF);
  return Hash(bytes);
}

TZFunctionsList::~TZFunctionsList() {
  SetKeyCapacity(0);
}

const Ref<IZFunction>& TZFunctionsList::At(int Index) const {
  if (Index < 0 || Index >= GetCount())
    throw Exception("List index out of bounds (" + std::to_string(Index) + ")");
  return FFunctions[static_cast<std::size_t>(Index)];
}

void TZFunctionsList::SetKeyCapacity(int N) {
  if (N == FCapacity) return;
  FKeys.resize(static_cast<std::size_t>(N));
  FCapacity = N;
}

// Grows the key array in steps of 16, so index 16 at capacity 16 raises it to 32. The capacity may
// therefore exceed the function count, and spare slots hold no valid key.
void TZFunctionsList::SetKey(std::uint32_t Key, int Index) {
  while (Index >= FCapacity) SetKeyCapacity(FCapacity + 16);
  FKeys[static_cast<std::size_t>(Index)] = Key;
}

void TZFunctionsList::RegenerateKey(int Index) {
  SetKey(FunctionNameKey(At(Index)->GetName()), Index);
}

void TZFunctionsList::RegenerateKeys() {
  SetKeyCapacity(0);
  for (int i = 0; i < GetCount(); ++i) RegenerateKey(i);
}

// The key comparison is a cheap filter that avoids fetching most names; the name comparison
// decides, since different names can share a key. Names are compared as stored, so GetName must
// already return upper case for a function to be found.
int TZFunctionsList::FindByKeyAndName(std::uint32_t Key, const UnicodeString& UpperName) const {
  for (int i = 0; i < GetCount(); ++i)
    if (FKeys[static_cast<std::size_t>(i)] == Key &&
        FFunctions[static_cast<std::size_t>(i)]->GetName() == UpperName)
      return i;
  return -1;
}

int TZFunctionsList::FindByName(const UnicodeString& Name) const {
  const UnicodeString upper = AsciiUpperCase(Name);
  return FindByKeyAndName(FunctionNameKey(upper), upper);
}

void TZFunctionsList::Add(const Ref<IZFunction>& Func) {
  const UnicodeString name = Func->GetName();
  const UnicodeString upper = AsciiUpperCase(name);
  const std::uint32_t key = FunctionNameKey(upper);
  if (FindByKeyAndName(key, upper) >= 0)
    throw TZExpressionError("Function " + PUnicodeToRaw(name.data(), name.size(), zCP_UTF8) +
                            " already defined!");
  FFunctions.push_back(Func);
  SetKey(key, GetCount() - 1);
}

void TZFunctionsList::Remove(const UnicodeString& Name) {
  const int index = FindByName(Name);
  if (index < 0) return;
  FFunctions.erase(FFunctions.begin() + index);
  // Functions behind the removed one have moved down by one, so their old keys no longer line up.
  RegenerateKeys();
}

void TZFunctionsList::Clear() {
  FFunctions.clear();
  SetKeyCapacity(0);
}

// The call order fixes the index of each function, and a name registered twice makes the
// constructor throw.
TZDefaultFunctionsList::TZDefaultFunctionsList() {
  AddMathFunctions(*this);
  AddStringFunctions(*this);
  AddConvertFunctions(*this);
  AddOtherFunctions(*this);
  AddDateTimeFunctions(*this);
}

}  // namespace tmx
