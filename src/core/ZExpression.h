// The filter-expression object: a parsed expression, its default variables
// and functions and a variant manager; evaluation runs the postfix tokens on a
// value stack. Also the interfaces of variable lists, functions and function
// lists, and the stack the functions read their arguments from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/Exception.h"
#include "platform/classes/RefCounted.h"
#include "platform/classes/Types.h"
#include "src/core/ZTokenizer.h"
#include "src/core/ZVariant.h"
#include "src/core/ZVariantManager.h"

namespace tmx {

// Errors of evaluation, of the stack and of the function registry.
class TZExpressionError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "TZExpressionError"; }
};

// The value stack of an evaluation. Starts with room for 100 values and
// grows by 64.
class TZExecutionStack {
 public:
  TZExecutionStack();

  void Push(const TZVariant& Value);
  void Push(TZVariant&& Value);
  TZVariant Pop();
  // The value Index places below the top (0 is the top), to be read or
  // changed where it lies.
  TZVariant& Top(int Index);
  // Puts Value in place of the Count top values (an operation's operands
  // replaced by its result), reusing their slots instead of popping them.
  void ReplaceTop(int Count, TZVariant&& Value);
  // The top value, or the null value on an empty stack.
  TZVariant Peek() const;
  // The value Index places below the top (0 is the top).
  const TZVariant& GetParameter(int Index) const;
  void DecStackPointer(int Value);
  void Swap();
  void Clear() { FCount = 0; }

  int Count() const { return FCount; }
  int Capacity() const { return FCapacity; }
  const TZVariant& Values(int Index) const;

 private:
  [[noreturn]] static void RaiseStackIsEmpty();
  // The slot above the top, grown into when the stack is full.
  TZVariant& NextSlot();

  TZVariantDynArray FValues;
  int FCount = 0;
  int FCapacity = 0;
};

class IZVariablesList : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("F4A4F09A-7A92-4C43-9E2F-1B9B3E5D2A01");
  virtual int GetCount() const = 0;
  virtual const UnicodeString& GetName(int Index) const = 0;
  virtual const TZVariant& GetValue(int Index) const = 0;
  virtual void SetValue(int Index, const TZVariant& Value) = 0;
  virtual TZVariant GetValueByName(const UnicodeString& Name) const = 0;
  virtual void SetValueByName(const UnicodeString& Name, const TZVariant& Value) = 0;
  virtual void Add(const UnicodeString& Name, const TZVariant& Value) = 0;
  virtual void Remove(const UnicodeString& Name) = 0;
  virtual int FindByName(const UnicodeString& Name) const = 0;
  virtual void ClearValues() = 0;
  virtual void Clear() = 0;
};

// A function of the expression language. Execute finds on the stack, from
// the top down, the argument count N and the N arguments (the last argument
// nearest the top); it reads them without removing them.
class IZFunction : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("F4A4F09A-7A92-4C43-9E2F-1B9B3E5D2A02");
  virtual UnicodeString GetName() const = 0;
  virtual TZVariant Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) = 0;
};

class IZFunctionsList : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("F4A4F09A-7A92-4C43-9E2F-1B9B3E5D2A03");
  virtual int GetCount() const = 0;
  virtual UnicodeString GetName(int Index) const = 0;
  virtual Ref<IZFunction> GetFunction(int Index) const = 0;
  virtual void Add(const Ref<IZFunction>& Func) = 0;
  virtual void Remove(const UnicodeString& Name) = 0;
  virtual int FindByName(const UnicodeString& Name) const = 0;
  virtual void Clear() = 0;
};

class IZExpression : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("F4A4F09A-7A92-4C43-9E2F-1B9B3E5D2A04");
  virtual Ref<IZTokenizer> GetTokenizer() const = 0;
  virtual void SetTokenizer(const Ref<IZTokenizer>& Value) = 0;
  virtual UnicodeString GetExpression() const = 0;
  virtual void SetExpression(const UnicodeString& Value) = 0;
  virtual Ref<IZVariantManager> GetVariantManager() const = 0;
  virtual void SetVariantManager(const Ref<IZVariantManager>& Value) = 0;
  virtual Ref<IZVariablesList> GetDefaultVariables() const = 0;
  virtual void SetDefaultVariables(const Ref<IZVariablesList>& Value) = 0;
  virtual Ref<IZFunctionsList> GetDefaultFunctions() const = 0;
  virtual void SetDefaultFunctions(const Ref<IZFunctionsList>& Value) = 0;
  virtual bool GetAutoVariables() const = 0;
  virtual void SetAutoVariables(bool Value) = 0;
  virtual TZVariant Evaluate() = 0;
  virtual TZVariant Evaluate2(const Ref<IZVariablesList>& Variables) = 0;
  virtual TZVariant Evaluate3(const Ref<IZVariablesList>& Variables,
                              const Ref<IZFunctionsList>& Functions) = 0;
  virtual TZVariant Evaluate4(const Ref<IZVariablesList>& Variables, const Ref<IZFunctionsList>& Functions,
                              TZExecutionStack& Stack) = 0;
  virtual void CreateVariables(const Ref<IZVariablesList>& Variables) = 0;
  virtual void Clear() = 0;
};

class TZExpressionParser;

class TZExpression : public RefCounted, public IZExpression {
 public:
  TZExpression();
  explicit TZExpression(const UnicodeString& Expression);  // CreateWithExpression
  ~TZExpression() override;

  Ref<IZTokenizer> GetTokenizer() const override { return FTokenizer; }
  void SetTokenizer(const Ref<IZTokenizer>& Value) override;
  UnicodeString GetExpression() const override;
  void SetExpression(const UnicodeString& Value) override;
  Ref<IZVariantManager> GetVariantManager() const override { return FVariantManager; }
  void SetVariantManager(const Ref<IZVariantManager>& Value) override { FVariantManager = Value; }
  Ref<IZVariablesList> GetDefaultVariables() const override { return FDefaultVariables; }
  void SetDefaultVariables(const Ref<IZVariablesList>& Value) override { FDefaultVariables = Value; }
  Ref<IZFunctionsList> GetDefaultFunctions() const override { return FDefaultFunctions; }
  void SetDefaultFunctions(const Ref<IZFunctionsList>& Value) override { FDefaultFunctions = Value; }
  bool GetAutoVariables() const override { return FAutoVariables; }
  void SetAutoVariables(bool Value) override { FAutoVariables = Value; }
  TZVariant Evaluate() override;
  TZVariant Evaluate2(const Ref<IZVariablesList>& Variables) override;
  TZVariant Evaluate3(const Ref<IZVariablesList>& Variables, const Ref<IZFunctionsList>& Functions) override;
  TZVariant Evaluate4(const Ref<IZVariablesList>& Variables, const Ref<IZFunctionsList>& Functions,
                      TZExecutionStack& Stack) override;
  void CreateVariables(const Ref<IZVariablesList>& Variables) override;
  void Clear() override;

  TZExpressionParser& Parser() const { return *FParser; }

 private:
  // Puts the names back into the name tokens whose cached positions belong
  // to another list than the one now given.
  void ResolveCachesFor(const Ref<IZVariablesList>& Variables, const Ref<IZFunctionsList>& Functions);

  Ref<IZTokenizer> FTokenizer;
  Ref<IZVariablesList> FDefaultVariables;
  Ref<IZFunctionsList> FDefaultFunctions;
  Ref<IZVariantManager> FVariantManager;
  std::unique_ptr<TZExpressionParser> FParser;
  bool FAutoVariables = true;
  // The lists the cached positions in the parsed tokens were resolved
  // against (held, so that their identity cannot be reused).
  Ref<IZVariablesList> fCachedVariables;
  Ref<IZFunctionsList> fCachedFunctions;
};

enum class TZExpressionTokenType;

// The result of comparison operator Type (=, <>, >, <, >=, <=) on its
// operands, as evaluation computes it: for =, <>, > and <, a right operand
// of another kind that carries its literal text is compared as that text
// with a text left operand (Right then holds that text).
TZVariant CompareOperands(const IZVariantManager& Manager, TZExpressionTokenType Type, const TZVariant& Left,
                          TZVariant& Right);

// UTF-8 text of a message with its "%s" filled with UTF-16 text.
std::string FormatExprMessage(const char* Format, const UnicodeString& Arg);

}  // namespace tmx
