// Program code behind a renderer's JavaScript: the wrapper of the engine's
// function handler (so that a handler found on a function value can be
// called), and the program's accessor and interceptor, each with neutral
// defaults (nothing handled) and a Fast form that calls closures.
//
// The engine-facing callbacks never let an exception reach the engine: one
// raised by an operation is reported and the access answers "not handled".
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"

namespace tmx {

// Program-side view of a handler the engine holds: calls go from the program into the engine, the
// opposite way to the accessor and interceptor below.
class TCefv8HandlerRef : public TCefBaseRefCountedRef, public ICefv8Handler {
 public:
  explicit TCefv8HandlerRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  // Makes the wrapper from a raw pointer the engine returned, taking over the reference that came
  // with it.
  static Ref<ICefv8Handler> UnWrap(void* aData);

  // aRetval and aException are assigned whatever the answer.
  bool Execute(const std::string& aName, const Ref<ICefv8Value>& aObject, const TCefv8ValueArray& aArguments,
               Ref<ICefv8Value>& aRetval, std::string& aException) override;

 protected:
  // Protected, so outside code can neither delete the object nor place it on the stack; it lives
  // as long as references to it do.
  ~TCefv8HandlerRef() override = default;

 private:
  // The same pointer supplies the function to call and is passed as its first argument.
  cef_v8handler_t* Handler() const { return DataAs<cef_v8handler_t>(); }
};

// Base for program code that answers reads and writes of properties. Descendants override Get and
// Set_; the constructor has already connected the engine's callbacks to them.
class TCefV8AccessorOwn : public TCefBaseRefCountedOwn, public ICefV8Accessor {
 public:
  TCefV8AccessorOwn();
  // True means the access was handled. On the engine's path aRetval and aException arrive empty
  // and are handed over even when the answer is false, so leave them alone when declining.
  bool Get(const std::string& aName, const Ref<ICefv8Value>& aObject, Ref<ICefv8Value>& aRetval,
           std::string& aException) override;
  // aValue is input; the only thing handed back besides the answer is the exception text.
  bool Set_(const std::string& aName, const Ref<ICefv8Value>& aObject, const Ref<ICefv8Value>& aValue,
            std::string& aException) override;

 protected:
  ~TCefV8AccessorOwn() override = default;
};

// Lets a caller supply behaviour as two closures instead of deriving a class.
class TCefFastV8Accessor : public TCefV8AccessorOwn {
 public:
  // The closures are taken by value and moved into the members, so the caller's own copies stay
  // usable. Either may be empty.
  TCefFastV8Accessor(TCefV8AccessorGetterProc aGetter, TCefV8AccessorSetterProc aSetter)
      : FGetter(std::move(aGetter)), FSetter(std::move(aSetter)) {}
  bool Get(const std::string& aName, const Ref<ICefv8Value>& aObject, Ref<ICefv8Value>& aRetval,
           std::string& aException) override;
  bool Set_(const std::string& aName, const Ref<ICefv8Value>& aObject, const Ref<ICefv8Value>& aValue,
            std::string& aException) override;

 protected:
  ~TCefFastV8Accessor() override = default;

 private:
  // The object keeps its closures, with all they captured, until it is destroyed. Whatever they
  // captured by reference must outlive the accessor, which the engine may hold longer than the
  // code that created it.
  TCefV8AccessorGetterProc FGetter;
  TCefV8AccessorSetterProc FSetter;
};

// Like the accessor, but with separate methods for named keys and for numeric indexes, so
// overriding one kind leaves the other unhandled.
class TCefV8InterceptorOwn : public TCefBaseRefCountedOwn, public ICefV8Interceptor {
 public:
  TCefV8InterceptorOwn();
  bool GetByName(const std::string& aName, const Ref<ICefv8Value>& aObject, Ref<ICefv8Value>& aRetval,
                 std::string& aException) override;
  // Follows the same rules for the answer and the out parameters as the read by name.
  bool GetByIndex(int aIndex, const Ref<ICefv8Value>& aObject, Ref<ICefv8Value>& aRetval,
                  std::string& aException) override;
  bool SetByName(const std::string& aName, const Ref<ICefv8Value>& aObject, const Ref<ICefv8Value>& aValue,
                 std::string& aException) override;
  bool SetByIndex(int aIndex, const Ref<ICefv8Value>& aObject, const Ref<ICefv8Value>& aValue,
                  std::string& aException) override;

 protected:
  ~TCefV8InterceptorOwn() override = default;
};

// Closure form of the interceptor, with one closure for each of the four kinds of access.
class TCefFastV8Interceptor : public TCefV8InterceptorOwn {
 public:
  // Takes the pair for names first, then the pair for indexes, the getter before the setter in
  // each. NewObjectProc passes its closures on in this order.
  TCefFastV8Interceptor(TCefV8InterceptorGetterByNameProc aGetterByName,
                        TCefV8InterceptorSetterByNameProc aSetterByName,
                        TCefV8InterceptorGetterByIndexProc aGetterByIndex,
                        TCefV8InterceptorSetterByIndexProc aSetterByIndex)
      : FGetterByName(std::move(aGetterByName)),
        FSetterByName(std::move(aSetterByName)),
        FGetterByIndex(std::move(aGetterByIndex)),
        FSetterByIndex(std::move(aSetterByIndex)) {}
  bool GetByName(const std::string& aName, const Ref<ICefv8Value>& aObject, Ref<ICefv8Value>& aRetval,
                 std::string& aException) override;
  bool GetByIndex(int aIndex, const Ref<ICefv8Value>& aObject, Ref<ICefv8Value>& aRetval,
                  std::string& aException) override;
  bool SetByName(const std::string& aName, const Ref<ICefv8Value>& aObject, const Ref<ICefv8Value>& aValue,
                 std::string& aException) override;
  bool SetByIndex(int aIndex, const Ref<ICefv8Value>& aObject, const Ref<ICefv8Value>& aValue,
                  std::string& aException) override;

 protected:
  ~TCefFastV8Interceptor() override = default;

 private:
  // Each of the four may be empty, which declines that kind of access alone. As in the accessor,
  // captured references must outlive the object.
  TCefV8InterceptorGetterByNameProc FGetterByName;
  TCefV8InterceptorSetterByNameProc FSetterByName;
  TCefV8InterceptorGetterByIndexProc FGetterByIndex;
  TCefV8InterceptorSetterByIndexProc FSetterByIndex;
};

// The engine's callbacks of every accessor and interceptor.
int CEF_CALLBACK cef_v8_accessor_get(cef_v8accessor_t* self, const cef_string_t* name, cef_v8value_t* object,
                                     cef_v8value_t** retval, cef_string_t* exception);
// Returns 0 for "not handled", which also covers a missing owner and a thrown exception.
int CEF_CALLBACK cef_v8_accessor_set(cef_v8accessor_t* self, const cef_string_t* name, cef_v8value_t* object,
                                     cef_v8value_t* value, cef_string_t* exception);
// The two interceptor getters set *retval to null before any other step, so a declined read does
// not hand back a stale pointer.
int CEF_CALLBACK cef_v8_interceptor_get_byname(cef_v8interceptor_t* self, const cef_string_t* name,
                                               cef_v8value_t* object, cef_v8value_t** retval,
                                               cef_string_t* exception);
int CEF_CALLBACK cef_v8_interceptor_get_byindex(cef_v8interceptor_t* self, int index, cef_v8value_t* object,
                                                cef_v8value_t** retval, cef_string_t* exception);
// The setters take over the references of both object and value, whether or not the write is
// handled.
int CEF_CALLBACK cef_v8_interceptor_set_byname(cef_v8interceptor_t* self, const cef_string_t* name,
                                               cef_v8value_t* object, cef_v8value_t* value,
                                               cef_string_t* exception);
int CEF_CALLBACK cef_v8_interceptor_set_byindex(cef_v8interceptor_t* self, int index, cef_v8value_t* object,
                                                cef_v8value_t* value, cef_string_t* exception);

}  // namespace tmx
