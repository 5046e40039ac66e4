/*
 * Connects JavaScript calls and property accesses with program code, in both directions. A
 * function handler owned by the engine is called through its C function pointer, with program
 * values turned into raw pointers. In the other direction the engine calls C callbacks stored in
 * the accessor and interceptor structures; these find the C++ owner behind the structure, wrap the
 * arguments and call a virtual method on it. Two templates, one for reads and one for writes, hold
 * that common path, so a callback supplies just its name and the method to run. The base classes
 * answer "not handled", the Fast classes forward to closures.
 */
#include "browser/bindings/CefV8Handler.h"

#include <vector>

#include "browser/bindings/CefHandlerSupport.h"
#include "browser/bindings/CefV8Ref.h"

namespace tmx {

// The sizes tie each engine structure to its base plus a known number of function pointers. A
// header in which a structure gains or loses a member stops the build here, so that the code
// filling or calling the slots is revisited first.
static_assert(sizeof(cef_v8handler_t) == sizeof(cef_base_ref_counted_t) + sizeof(void*));
static_assert(sizeof(cef_v8accessor_t) == sizeof(cef_base_ref_counted_t) + 2 * sizeof(void*));
// Four slots, which the interceptor's constructor below must all fill: read and write, by name and
// by index.
static_assert(sizeof(cef_v8interceptor_t) == sizeof(cef_base_ref_counted_t) + 4 * sizeof(void*));

// ---- Function handler ----

Ref<ICefv8Handler> TCefv8HandlerRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefv8HandlerRef, ICefv8Handler>(aData);
}

// Turns the C++ arguments into the engine's C form, calls the handler's function pointer with the
// handler itself as first argument, and converts the two out slots back after the call.
bool TCefv8HandlerRef::Execute(const std::string& aName, const Ref<ICefv8Value>& aObject,
                               const TCefv8ValueArray& aArguments, Ref<ICefv8Value>& aRetval,
                               std::string& aException) {
  // Kept in a local because the call reads the pointers straight from the vector's storage, which
  // must live until it returns.
  const std::vector<cef_v8value_t*> arguments = CefV8ArgumentBlock(aArguments);
  cef_string_t exception;
  // The record is read back after the call even if the handler never wrote to it, so it needs a
  // defined empty state first.
  CefStringInitialize(&exception);
  // Starts as null for the same reason: a handler that returns no value must not leave a stray
  // pointer to be wrapped.
  cef_v8value_t* retval = nullptr;
  const CefStringView name(aName);
  // With no arguments the engine gets the count 0 and a null pointer; with three, the count 3 and
  // the address of the first.
  const bool handled =
      Handler()->execute(Handler(), name, static_cast<cef_v8value_t*>(CefGetData(aObject)), arguments.size(),
                         CefV8BlockStart(arguments), &retval, &exception) != 0;
  aRetval = TCefv8ValueRef::UnWrap(retval);
  aException = CefStringClearAndGet(&exception);
  return handled;
}

namespace {

// The exception text of an access, handed to the engine as a fresh engine
// copy in its record (when there is one).
void PutException(cef_string_t* aRecord, const std::string& aText) {
  // With no record there is nowhere to put the text, and it is dropped.
  if (aRecord == nullptr) return;
  // Any text already in the record is freed before the assignment overwrites it, otherwise it
  // would leak. This happens for an empty aText too, so an older text does not survive.
  CefStringFree(aRecord);
  *aRecord = CefStringAlloc(aText);
}

// A getter road: the object wrapped (its reference taken over in every case),
// the operation asked, its value and exception handed back. An operation that
// raises is reported and answers "not handled" with no value.
template <class Own, class S, class Op>
int AnswerGet(const char* aName, S* aSelf, cef_v8value_t* aObject, cef_v8value_t** aRetval,
              cef_string_t* aException, Op&& aOp) {
  // The 0 is the answer given to the engine when something is thrown out of the body.
  return GuardEngineCallback(aName, 0, [&] {
    // Wrapped before the owner is looked up: the early return below then still takes over the
    // reference the engine passed.
    const Ref<ICefv8Value> object = TCefv8ValueRef::UnWrap(aObject);
    Own* owner = CefOwnerAs<Own>(aSelf);
    // Without an owner no operation runs, and neither the value slot nor the exception record is
    // written.
    if (owner == nullptr) return 0;
    // The operation writes to locals, so a value set just before a throw does not reach the
    // engine.
    Ref<ICefv8Value> retval;
    std::string exception;
    bool handled = false;
    try {
      handled = aOp(*owner, object, retval, exception);
    } catch (...) {
      // Clears the engine's slot, then rethrows so that the guard outside can report the error and
      // answer 0. Swallowing it here would lose the report.
      if (aRetval != nullptr) *aRetval = nullptr;
      throw;
    }
    // Handed over whatever the operation answered: a value set by an operation that returns false
    // still reaches the slot.
    if (aRetval != nullptr) *aRetval = static_cast<cef_v8value_t*>(CefGetData(retval));
    // Reached just when the operation returned normally. The text of a thrown C++ exception is not
    // passed on to the script.
    PutException(aException, exception);
    return CefAnswer(handled);
  });
}

// The write road. There is no value slot to clear, so it needs no inner try: a throw goes straight
// to the guard, which answers 0, and the exception record stays as it was.
template <class Own, class S, class Op>
int AnswerSet(const char* aName, S* aSelf, cef_v8value_t* aObject, cef_v8value_t* aValue,
              cef_string_t* aException, Op&& aOp) {
  return GuardEngineCallback(aName, 0, [&] {
    // Both references are taken over before the owner check, so a missing owner leaves neither of
    // them behind.
    const Ref<ICefv8Value> object = TCefv8ValueRef::UnWrap(aObject);
    const Ref<ICefv8Value> value = TCefv8ValueRef::UnWrap(aValue);
    Own* owner = CefOwnerAs<Own>(aSelf);
    if (owner == nullptr) return 0;
    std::string exception;
    const bool handled = aOp(*owner, object, value, exception);
    PutException(aException, exception);
    return CefAnswer(handled);
  });
}

}  // namespace

// The name is converted inside the closure, and so under the guard: a failure in the conversion is
// reported like one in Get itself.
int CEF_CALLBACK cef_v8_accessor_get(cef_v8accessor_t* self, const cef_string_t* name, cef_v8value_t* object,
                                     cef_v8value_t** retval, cef_string_t* exception) {
  return AnswerGet<TCefV8AccessorOwn>(
      "cef_v8_accessor_get", self, object, retval, exception,
      [&](TCefV8AccessorOwn& o, const Ref<ICefv8Value>& obj, Ref<ICefv8Value>& r, std::string& e) {
        return o.Get(CefString(name), obj, r, e);
      });
}

// Same path for a write, with the new value as an input instead of a slot to fill.
int CEF_CALLBACK cef_v8_accessor_set(cef_v8accessor_t* self, const cef_string_t* name, cef_v8value_t* object,
                                     cef_v8value_t* value, cef_string_t* exception) {
  return AnswerSet<TCefV8AccessorOwn>(
      "cef_v8_accessor_set", self, object, value, exception,
      [&](TCefV8AccessorOwn& o, const Ref<ICefv8Value>& obj, const Ref<ICefv8Value>& v, std::string& e) {
        return o.Set_(CefString(name), obj, v, e);
      });
}

int CEF_CALLBACK cef_v8_interceptor_get_byname(cef_v8interceptor_t* self, const cef_string_t* name,
                                               cef_v8value_t* object, cef_v8value_t** retval,
                                               cef_string_t* exception) {
  // Cleared before anything else, because the shared read path can return without writing the
  // slot, for instance when no owner is found.
  if (retval != nullptr) *retval = nullptr;
  return AnswerGet<TCefV8InterceptorOwn>(
      "cef_v8_interceptor_get_byname", self, object, retval, exception,
      [&](TCefV8InterceptorOwn& o, const Ref<ICefv8Value>& obj, Ref<ICefv8Value>& r, std::string& e) {
        return o.GetByName(CefString(name), obj, r, e);
      });
}

// The index is passed on unchanged; with no name to convert, the closure just calls the method.
int CEF_CALLBACK cef_v8_interceptor_get_byindex(cef_v8interceptor_t* self, int index, cef_v8value_t* object,
                                                cef_v8value_t** retval, cef_string_t* exception) {
  // Cleared first for the same reason as in the read by name.
  if (retval != nullptr) *retval = nullptr;
  return AnswerGet<TCefV8InterceptorOwn>(
      "cef_v8_interceptor_get_byindex", self, object, retval, exception,
      [&](TCefV8InterceptorOwn& o, const Ref<ICefv8Value>& obj, Ref<ICefv8Value>& r, std::string& e) {
        return o.GetByIndex(index, obj, r, e);
      });
}

// Reaches SetByName through the owner's virtual table, so one C function serves the base class and
// its descendants.
int CEF_CALLBACK cef_v8_interceptor_set_byname(cef_v8interceptor_t* self, const cef_string_t* name,
                                               cef_v8value_t* object, cef_v8value_t* value,
                                               cef_string_t* exception) {
  return AnswerSet<TCefV8InterceptorOwn>(
      "cef_v8_interceptor_set_byname", self, object, value, exception,
      [&](TCefV8InterceptorOwn& o, const Ref<ICefv8Value>& obj, const Ref<ICefv8Value>& v, std::string& e) {
        return o.SetByName(CefString(name), obj, v, e);
      });
}

int CEF_CALLBACK cef_v8_interceptor_set_byindex(cef_v8interceptor_t* self, int index, cef_v8value_t* object,
                                                cef_v8value_t* value, cef_string_t* exception) {
  return AnswerSet<TCefV8InterceptorOwn>(
      "cef_v8_interceptor_set_byindex", self, object, value, exception,
      [&](TCefV8InterceptorOwn& o, const Ref<ICefv8Value>& obj, const Ref<ICefv8Value>& v, std::string& e) {
        return o.SetByIndex(index, obj, v, e);
      });
}

// ---- Accessor ----

TCefV8AccessorOwn::TCefV8AccessorOwn() : TCefBaseRefCountedOwn(sizeof(cef_v8accessor_t)) {
  // The size given to the base constructor must cover the whole accessor structure, since the
  // slots written here lie behind the common base part.
  auto* s = DataAs<cef_v8accessor_t>();
  s->get = cef_v8_accessor_get;
  s->set = cef_v8_accessor_set;
}

// Leaves both out parameters as they came in, so on the shared read path the value stays null and
// the exception text empty.
bool TCefV8AccessorOwn::Get(const std::string&, const Ref<ICefv8Value>&, Ref<ICefv8Value>&, std::string&) {
  return false;
}
bool TCefV8AccessorOwn::Set_(const std::string&, const Ref<ICefv8Value>&, const Ref<ICefv8Value>&,
                             std::string&) {
  return false;
}

// The closure is tested before it is called. An accessor built with just a getter thus serves
// reads and answers false to writes.
bool TCefFastV8Accessor::Get(const std::string& aName, const Ref<ICefv8Value>& aObject,
                             Ref<ICefv8Value>& aRetval, std::string& aException) {
  return FGetter && FGetter(aName, aObject, aRetval, aException);
}
bool TCefFastV8Accessor::Set_(const std::string& aName, const Ref<ICefv8Value>& aObject,
                              const Ref<ICefv8Value>& aValue, std::string& aException) {
  return FSetter && FSetter(aName, aObject, aValue, aException);
}

// ---- Interceptor ----

TCefV8InterceptorOwn::TCefV8InterceptorOwn() : TCefBaseRefCountedOwn(sizeof(cef_v8interceptor_t)) {
  // The callbacks dispatch through virtual methods, so a derived class overrides the methods and
  // leaves these slots alone.
  auto* s = DataAs<cef_v8interceptor_t>();
  s->get_byname = cef_v8_interceptor_get_byname;
  s->get_byindex = cef_v8_interceptor_get_byindex;
  s->set_byname = cef_v8_interceptor_set_byname;
  s->set_byindex = cef_v8_interceptor_set_byindex;
}

// The four defaults decline the access without touching their out parameters; a descendant
// overrides just the kinds it wants to serve.
bool TCefV8InterceptorOwn::GetByName(const std::string&, const Ref<ICefv8Value>&, Ref<ICefv8Value>&,
                                     std::string&) {
  return false;
}
bool TCefV8InterceptorOwn::GetByIndex(int, const Ref<ICefv8Value>&, Ref<ICefv8Value>&, std::string&) {
  return false;
}
bool TCefV8InterceptorOwn::SetByName(const std::string&, const Ref<ICefv8Value>&, const Ref<ICefv8Value>&,
                                     std::string&) {
  return false;
}
bool TCefV8InterceptorOwn::SetByIndex(int, const Ref<ICefv8Value>&, const Ref<ICefv8Value>&, std::string&) {
  return false;
}

// The four closures are independent. With a by-name getter alone, a read of a named key runs it,
// while a read by index finds an empty closure and answers false.
bool TCefFastV8Interceptor::GetByName(const std::string& aName, const Ref<ICefv8Value>& aObject,
                                      Ref<ICefv8Value>& aRetval, std::string& aException) {
  return FGetterByName && FGetterByName(aName, aObject, aRetval, aException);
}
bool TCefFastV8Interceptor::GetByIndex(int aIndex, const Ref<ICefv8Value>& aObject, Ref<ICefv8Value>& aRetval,
                                       std::string& aException) {
  return FGetterByIndex && FGetterByIndex(aIndex, aObject, aRetval, aException);
}
bool TCefFastV8Interceptor::SetByName(const std::string& aName, const Ref<ICefv8Value>& aObject,
                                      const Ref<ICefv8Value>& aValue, std::string& aException) {
  return FSetterByName && FSetterByName(aName, aObject, aValue, aException);
}
bool TCefFastV8Interceptor::SetByIndex(int aIndex, const Ref<ICefv8Value>& aObject,
                                       const Ref<ICefv8Value>& aValue, std::string& aException) {
  return FSetterByIndex && FSetterByIndex(aIndex, aObject, aValue, aException);
}

}  // namespace tmx
