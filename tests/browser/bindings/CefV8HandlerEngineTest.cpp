// The program's accessors and interceptors behind objects of the fake
// engine's JavaScript, and the function-handler wrapper: each callback is
// called with its own arguments, its value and exception text reach the
// engine, a structure that is not of its kind is refused, and an exception
// raised by program code stops at the engine boundary.
#include <gtest/gtest.h>

#include <vector>

#include "browser/bindings/CefV8Handler.h"
#include "browser/bindings/CefV8Ref.h"
#include "browser/host/CefBindingHelpers.h"
#include "platform/classes/Exception.h"
#include "tests/browser/bindings/FakeEngine.h"
#include "tests/browser/bindings/TestEngineObject.h"

namespace tmx {
namespace {

// Runs program closures through the engine's V8 accessor, interceptor and function-handler
// callbacks and checks what comes back on each side. Some tests go the whole way: closures are put
// behind an engine object, which is then read and written through its wrapper, so that the engine
// makes the calls. Others call the C callbacks directly, with EngineObject supplying the object
// arguments and EngineAccess the output slots. The environment registered here loads the fake
// library and must be registered before the tests run; googletest owns and deletes it.
const ::testing::Environment* const kFakeEngine =
    ::testing::AddGlobalTestEnvironment(new test::FakeEngineEnvironment);

// The base fixture compares the engine's live objects and strings before and after each test, so a
// reference that a callback fails to give back fails the test even where no expectation names it.
class CefV8HandlerTest : public test::FakeEngineTest {};

// The accesses an interceptor saw, in order.
struct Seen {
  // An entry is the operation and its key, such as "get nome" or "set [1]"; brackets mark the
  // indexed callbacks.
  std::vector<std::string> log;
};

// Covers the four interceptor closures in one object. The closures capture seen and stored by
// reference, so both are declared before the object and outlive it.
TEST_F(CefV8HandlerTest, AnObjectOfClosuresServesNamedAndIndexedAccess) {
  Seen seen;
  Ref<ICefv8Value> stored;
  // The first two arguments are the accessor's getter and setter; passing null for them leaves
  // just the named and indexed interceptor closures that follow.
  Ref<ICefv8Value> object = TCefv8ValueRef::NewObjectProc(
      nullptr, nullptr,
      [&](const std::string& aName, const Ref<ICefv8Value>& aObject, Ref<ICefv8Value>& aRetval,
          std::string&) {
        seen.log.push_back("get " + aName);
        EXPECT_TRUE(aObject && aObject->IsObject());
        // False means "not handled": the engine then looks up the object's own property, which
        // gives undefined for "outro".
        if (aName != "saudacao") return false;
        aRetval = TCefv8ValueRef::NewString("olá");
        return true;
      },
      [&](const std::string& aName, const Ref<ICefv8Value>&, const Ref<ICefv8Value>& aValue, std::string&) {
        seen.log.push_back("set " + aName);
        // Keeps a reference beyond the callback, so the value must still be readable after
        // SetValueByKey has returned.
        stored = aValue;
        return true;
      },
      [&](int aIndex, const Ref<ICefv8Value>&, Ref<ICefv8Value>& aRetval, std::string&) {
        seen.log.push_back("get [" + std::to_string(aIndex) + "]");
        // The index is visible in the result: reading index 3 must give 30.
        aRetval = TCefv8ValueRef::NewInt(aIndex * 10);
        return true;
      },
      [&](int aIndex, const Ref<ICefv8Value>&, const Ref<ICefv8Value>&, std::string& aException) {
        seen.log.push_back("set [" + std::to_string(aIndex) + "]");
        // The call counts as handled, but the text turns it into a failed assignment:
        // SetValueByIndex answers false and the object holds the exception.
        aException = "somente leitura";
        return true;
      });
  ASSERT_TRUE(object);
  EXPECT_EQ(object->GetValueByKey("saudacao")->GetStringValue(), "olá");
  EXPECT_TRUE(object->GetValueByKey("outro")->IsUndefined());
  EXPECT_TRUE(object->SetValueByKey("nome", TCefv8ValueRef::NewString("Rui"), V8_PROPERTY_ATTRIBUTE_NONE));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->GetStringValue(), "Rui");
  EXPECT_EQ(object->GetValueByIndex(3)->GetIntValue(), 30);
  EXPECT_FALSE(object->SetValueByIndex(1, TCefv8ValueRef::NewInt(1)));
  ASSERT_TRUE(object->HasException());
  EXPECT_EQ(object->GetException()->GetMessage(), "somente leitura");
  object->ClearException();
  // One entry for each access, in order: a keyed access reaches the named closures alone, an
  // indexed one the indexed closures alone, and querying the exception calls none.
  EXPECT_EQ(seen.log,
            (std::vector<std::string>{"get saudacao", "get outro", "set nome", "get [3]", "set [1]"}));
}

// Accessor closures serve just the properties registered with SetValueByAccessor, and one pair of
// closures serves them all, told apart by name.
TEST_F(CefV8HandlerTest, AnAccessorServesThePropertiesSetByAccessor) {
  std::vector<std::string> names;
  std::string lastSet;
  Ref<ICefv8Value> object = TCefv8ValueRef::NewObjectProc(
      [&](const std::string& aName, const Ref<ICefv8Value>&, Ref<ICefv8Value>& aRetval,
          std::string& aException) {
        names.push_back(aName);
        // Reports an exception while claiming to have handled the read, and leaves the result
        // unset.
        if (aName == "quebrado") {
          aException = "sem valor";
          return true;
        }
        aRetval = TCefv8ValueRef::NewInt(42);
        return true;
      },
      [&](const std::string&, const Ref<ICefv8Value>&, const Ref<ICefv8Value>& aValue, std::string&) {
        lastSet = aValue->GetStringValue();
        return true;
      },
      nullptr, nullptr, nullptr, nullptr);
  // Registering a property does not read it: the list of names checked at the end holds the two
  // later reads and nothing else.
  ASSERT_TRUE(object->SetValueByAccessor("total", V8_ACCESS_CONTROL_DEFAULT, V8_PROPERTY_ATTRIBUTE_NONE));
  ASSERT_TRUE(object->SetValueByAccessor("quebrado", V8_ACCESS_CONTROL_DEFAULT, V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_EQ(object->GetValueByKey("total")->GetIntValue(), 42);
  // The write goes to the setter closure and does not replace the property; the string "novo" ends
  // up in lastSet while the getter would still answer 42.
  EXPECT_TRUE(object->SetValueByKey("total", TCefv8ValueRef::NewString("novo"), V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_EQ(lastSet, "novo");
  // A read that raised gives a null reference, unlike an unhandled read, which gives an undefined
  // value.
  EXPECT_FALSE(object->GetValueByKey("quebrado"));
  ASSERT_TRUE(object->HasException());
  EXPECT_EQ(object->GetException()->GetMessage(), "sem valor");
  EXPECT_EQ(names, (std::vector<std::string>{"total", "quebrado"}));
  // Without an accessor no property can be served by one.
  EXPECT_FALSE(TCefv8ValueRef::NewObject(nullptr, nullptr)
                   ->SetValueByAccessor("x", V8_ACCESS_CONTROL_DEFAULT, V8_PROPERTY_ATTRIBUTE_NONE));
}

// The engine's side of one access: a cleared exception record and a retval
// slot holding a marker, so that a test sees what the callback wrote.
struct EngineAccess {
  // Starts zeroed, so a callback that writes no text leaves length 0.
  cef_string_t exception{};
  // The marker is compared and never dereferenced. It tells "left alone" (still 0x1) from "set to
  // nil" (null).
  cef_v8value_t* retval = reinterpret_cast<cef_v8value_t*>(0x1);
  // Frees the text a callback stored; a value in retval is not released here, so the test has to
  // take it over.
  ~EngineAccess() { CefStringFree(&exception); }
};

// Gives a new engine object with a reference of its own, which outlives the temporary wrapper. The
// callback that receives it must release it, also when it refuses the call.
cef_v8value_t* EngineObject() {
  return static_cast<cef_v8value_t*>(CefGetData(TCefv8ValueRef::NewObject(nullptr, nullptr)));
}

// The C callbacks get a bare structure pointer, so they must recognise their own kind before using
// the program object behind it.
TEST_F(CefV8HandlerTest, CallbacksRefuseAStructureOfAnotherKind) {
  Ref<TCefV8AccessorOwn> accessor = MakeRef<TCefV8AccessorOwn>();
  auto* notAnInterceptor = static_cast<cef_v8interceptor_t*>(accessor->Data());
  EngineAccess access;
  const CefStringView name("x");
  EXPECT_EQ(cef_v8_interceptor_get_byname(notAnInterceptor, name, EngineObject(), &access.retval,
                                          &access.exception),
            0);
  // A refusing interceptor getter still replaces the marker with null, whereas the accessor getter
  // below leaves its slot alone.
  EXPECT_EQ(access.retval, nullptr);
  EXPECT_EQ(
      cef_v8_interceptor_set_byindex(notAnInterceptor, 0, EngineObject(), EngineObject(), &access.exception),
      0);

  Ref<TCefV8InterceptorOwn> interceptor = MakeRef<TCefV8InterceptorOwn>();
  // A second access record, so the marker is in place again for the accessor's check.
  EngineAccess accessorAccess;
  EXPECT_EQ(cef_v8_accessor_get(static_cast<cef_v8accessor_t*>(interceptor->Data()), name, EngineObject(),
                                &accessorAccess.retval, &accessorAccess.exception),
            0);
  EXPECT_EQ(accessorAccess.retval, reinterpret_cast<cef_v8value_t*>(0x1)) << "the accessor writes nothing";
}

// Here the structure is of the right kind and the base class just does not handle the read. The
// answer is 0 as for a refusal, but the slot is written.
TEST_F(CefV8HandlerTest, AnUnhandledGetStillWritesANilValueAndAnEmptyException) {
  Ref<TCefV8AccessorOwn> accessor = MakeRef<TCefV8AccessorOwn>();
  EngineAccess access;
  const CefStringView name("x");
  EXPECT_EQ(cef_v8_accessor_get(static_cast<cef_v8accessor_t*>(accessor->Data()), name, EngineObject(),
                                &access.retval, &access.exception),
            0);
  EXPECT_EQ(access.retval, nullptr);
  EXPECT_EQ(access.exception.length, 0u);
}

TEST_F(CefV8HandlerTest, AnInterceptorWithOnlyANamedGetterAnswersNoToTheRest) {
  Ref<TCefFastV8Interceptor> interceptor = MakeRef<TCefFastV8Interceptor>(
      [](const std::string&, const Ref<ICefv8Value>&, Ref<ICefv8Value>& aRetval, std::string&) {
        aRetval = TCefv8ValueRef::NewBool(true);
        return true;
      },
      nullptr, nullptr, nullptr);
  auto* s = static_cast<cef_v8interceptor_t*>(interceptor->Data());
  const CefStringView name("x");
  EngineAccess named;
  // Has to be an assertion: after a failed call the slot could still hold the marker, and
  // unwrapping that would dereference address 1.
  ASSERT_EQ(s->get_byname(s, name, EngineObject(), &named.retval, &named.exception), 1);
  // UnWrap takes over the reference the callback left in the slot, and the temporary wrapper gives
  // it back.
  EXPECT_TRUE(TCefv8ValueRef::UnWrap(named.retval)->GetBoolValue());
  EngineAccess indexed;
  EXPECT_EQ(s->get_byindex(s, 0, EngineObject(), &indexed.retval, &indexed.exception), 0);
  EXPECT_EQ(indexed.retval, nullptr);
  EXPECT_EQ(s->set_byname(s, name, EngineObject(), EngineObject(), &indexed.exception), 0);
  EXPECT_EQ(s->set_byindex(s, 0, EngineObject(), EngineObject(), &indexed.exception), 0);
}

TEST_F(CefV8HandlerTest, TheGetterExceptionTextReachesTheEngineAsAnEngineString) {
  Ref<TCefFastV8Accessor> accessor = MakeRef<TCefFastV8Accessor>(
      [](const std::string&, const Ref<ICefv8Value>&, Ref<ICefv8Value>&, std::string& aException) {
        // The accented letters check the conversion between the program's text and the engine's
        // strings. The text must arrive although the getter answers false.
        aException = "Falha de leitura: ção";
        return false;
      },
      nullptr);
  EngineAccess access;
  // The slot already owns a text, so the callback has to replace it, not just fill an empty slot.
  access.exception = CefStringAlloc("antigo");
  const CefStringView name("x");
  auto* s = static_cast<cef_v8accessor_t*>(accessor->Data());
  EXPECT_EQ(s->get(s, name, EngineObject(), &access.retval, &access.exception), 0);
  EXPECT_EQ(CefString(&access.exception), "Falha de leitura: ção");
  EXPECT_NE(access.exception.dtor, nullptr) << "allocated by the engine's string functions";
}

// A C++ exception must not unwind through the engine's C frames. The callbacks turn it into "not
// handled", for the program's own exception class and for a standard one alike.
TEST_F(CefV8HandlerTest, AnExceptionOfProgramCodeStopsAtTheEngineBoundary) {
  Ref<ICefv8Value> object = TCefv8ValueRef::NewObjectProc(
      nullptr, nullptr,
      [](const std::string&, const Ref<ICefv8Value>&, Ref<ICefv8Value>& aRetval, std::string&) -> bool {
        // Set before the throw on purpose: the half-finished result 1 must not reach the engine,
        // so the read gives undefined.
        aRetval = TCefv8ValueRef::NewInt(1);
        throw Exception("falha do programa");
      },
      [](const std::string&, const Ref<ICefv8Value>&, const Ref<ICefv8Value>&, std::string&) -> bool {
        throw std::runtime_error("falha na escrita");
      },
      nullptr, nullptr);
  Ref<ICefv8Value> read = object->GetValueByKey("x");
  ASSERT_TRUE(read) << "not handled: the object's own (undefined) property";
  EXPECT_TRUE(read->IsUndefined());
  EXPECT_TRUE(object->SetValueByKey("y", TCefv8ValueRef::NewInt(2), V8_PROPERTY_ATTRIBUTE_NONE))
      << "not handled: stored on the object";
  EXPECT_FALSE(object->HasException());
}

// An engine function handler that joins its string arguments and throws for none.
struct JoiningHandler : test::TestEngineObject<cef_v8handler_t> {
  // Static because the callback is a plain C function pointer and cannot capture the handler.
  static inline size_t lastCount = 0;
  JoiningHandler() {
    s.execute = [](cef_v8handler_t*, const cef_string_t* name, cef_v8value_t* object, size_t count,
                   cef_v8value_t* const* arguments, cef_v8value_t** retval, cef_string_t* exception) -> int {
      lastCount = count;
      // Unwrapping takes over the caller's reference to the object and releases it at the end of
      // the call, also on the path without arguments.
      const Ref<ICefv8Value> self = TCefv8ValueRef::UnWrap(object);
      std::string joined = CefString(name) + ":";
      // Each argument's reference is taken over by a temporary wrapper. For name "f" with "a" and
      // "b" the text grows from "f:" to "f:ab".
      for (size_t n = 0; n < count; ++n) joined += TCefv8ValueRef::UnWrap(arguments[n])->GetStringValue();
      if (count == 0) {
        *exception = CefStringAlloc("sem argumentos");
        return 0;
      }
      *retval = static_cast<cef_v8value_t*>(CefGetData(TCefv8ValueRef::NewString(joined)));
      return 1;
    };
  }
};

// The engine calls this direction the other way round: the program runs a handler that the engine
// owns. The inner scope drops the wrappers and the function before the handler's count is checked.
TEST_F(CefV8HandlerTest, AFunctionsHandlerIsCalledThroughItsWrapper) {
  JoiningHandler engineHandler;
  {
    Ref<ICefv8Value> fn =
        TCefv8ValueRef::NewFunction("junta", TCefv8HandlerRef::UnWrap(engineHandler.HandOver()));
    Ref<ICefv8Handler> handler = fn->GetFunctionHandler();
    ASSERT_TRUE(handler);
    Ref<ICefv8Value> retval;
    // A leftover text that a successful call must clear.
    std::string exception = "antes";
    EXPECT_TRUE(handler->Execute("f", TCefv8ValueRef::NewObject(nullptr, nullptr),
                                 {TCefv8ValueRef::NewString("a"), TCefv8ValueRef::NewString("b")}, retval,
                                 exception));
    EXPECT_EQ(JoiningHandler::lastCount, 2u);
    ASSERT_TRUE(retval);
    EXPECT_EQ(retval->GetStringValue(), "f:ab");
    EXPECT_EQ(exception, "");

    // A null object and no arguments. The handler writes no result, so the wrapper must also drop
    // the "f:ab" still held in retval.
    EXPECT_FALSE(handler->Execute("f", nullptr, {}, retval, exception));
    EXPECT_FALSE(retval);
    EXPECT_EQ(exception, "sem argumentos");
  }
  EXPECT_EQ(engineHandler.refs, 1);
}

}  // namespace
}  // namespace tmx
