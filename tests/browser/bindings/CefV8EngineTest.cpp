// The JavaScript value, context, exception and stack-trace wrappers over the
// fake engine: creators and their types, properties and keys, evaluation with
// and without an exception, entered contexts, function calls through an
// engine handler, and array buffers; every engine reference and string
// balances.
#include <gtest/gtest.h>

#include <vector>

#include "browser/bindings/CefRenderProcessHandler.h"
#include "browser/bindings/CefV8Handler.h"
#include "browser/bindings/CefV8Ref.h"
#include "platform/classes/Classes.h"
#include "tests/browser/bindings/FakeEngine.h"
#include "tests/browser/bindings/TestEngineObject.h"

namespace tmx {
namespace {

// Initialised before main, which registers the environment before any test starts. GoogleTest
// takes ownership of the environment object, so it is never deleted here.
const ::testing::Environment* const kFakeEngine =
    ::testing::AddGlobalTestEnvironment(new test::FakeEngineEnvironment);

Ref<ICefv8Context> NewContext() {
  using CreateFn = cef_v8context_t* (*)();
  // The context creator is looked up by name in the fake engine. If it is not found the result is
  // an empty Ref, which is why tests assert on the context before using it.
  auto create = test::FakeFunction<CreateFn>("tmx_fake_v8_context_create");
  return create != nullptr ? TCefv8ContextRef::UnWrap(create()) : nullptr;
}

// What the engine handed the last handler call.
struct HandlerCall {
  int calls = 0;
  // Starts at a count no test passes, so reading 0 later proves that the handler ran and stored
  // it.
  size_t count = 99;
  bool nullArguments = false;
  // Bare pointers without references, good only for comparing identity while the test still holds
  // the values.
  std::vector<cef_v8value_t*> arguments;
  std::string name;
  // When set, the handler reports this text as an exception and answers no value.
  const char* throwText = nullptr;
};
// Shared state because the handler's callback is a plain C function pointer and can capture
// nothing. SetUp resets it, so no test sees the calls of another.
HandlerCall g_call;

// An engine function handler made by the test: records its call, answers its first argument (or
// nothing), or throws g_call.throwText.
struct RecordingHandler : test::TestEngineObject<cef_v8handler_t> {
  RecordingHandler() {
    s.execute = [](cef_v8handler_t*, const cef_string_t* name, cef_v8value_t* object, size_t count,
                   cef_v8value_t* const* arguments, cef_v8value_t** retval, cef_string_t* exception) -> int {
      ++g_call.calls;
      g_call.name = CefString(name);
      g_call.count = count;
      g_call.nullArguments = arguments == nullptr;
      // A call without arguments comes with a null pointer and count 0, which makes this an empty
      // range and leaves the vector empty.
      g_call.arguments.assign(arguments, arguments + count);
      // The callback owns a reference to the object and to each argument it is given, so it has to
      // release them all; otherwise the engine's counts would not balance.
      if (object) object->base.release(&object->base);
      // The exception takes precedence over the return value. With neither text nor arguments
      // retval is left unset, and the caller then sees undefined.
      if (g_call.throwText != nullptr) {
        *exception = CefStringAlloc(g_call.throwText);
      } else if (count > 0) {
        *retval = arguments[0];
        // The returned value needs a reference of its own, because the loop below releases the one
        // that came with the argument.
        arguments[0]->base.add_ref(&arguments[0]->base);
      }
      for (size_t n = 0; n < count; ++n) arguments[n]->base.release(&arguments[n]->base);
      // Answers 1, meaning handled, even when an exception was set; the exception text alone marks
      // the failure.
      return 1;
    };
  }
};

class CefV8Test : public test::FakeEngineTest {
 protected:
  void SetUp() override {
    test::FakeEngineTest::SetUp();
    // Puts back the starting values, count 99 and no throwText, so a test that wants a throwing
    // handler has to set the text itself.
    g_call = HandlerCall{};
  }
};

TEST_F(CefV8Test, CreatorsMakeValuesOfTheirKind) {
  struct Case {
    const char* name;
    Ref<ICefv8Value> value;
    // A pointer to the type check that must hold for this value, so that one loop can serve every
    // kind.
    bool (ICefv8Value::*is)();
  };
  const Case cases[] = {
      {"undefined", TCefv8ValueRef::NewUndefined(), &ICefv8Value::IsUndefined},
      {"null", TCefv8ValueRef::NewNull(), &ICefv8Value::IsNull},
      {"bool", TCefv8ValueRef::NewBool(true), &ICefv8Value::IsBool},
      {"int", TCefv8ValueRef::NewInt(-7), &ICefv8Value::IsInt},
      {"uint", TCefv8ValueRef::NewUInt(4000000000u), &ICefv8Value::IsUInt},
      {"double", TCefv8ValueRef::NewDouble(2.5), &ICefv8Value::IsDouble},
      {"date", TCefv8ValueRef::NewDate(45000.25), &ICefv8Value::IsDate},
      {"string", TCefv8ValueRef::NewString("atenção"), &ICefv8Value::IsString},
      {"object", TCefv8ValueRef::NewObject(nullptr, nullptr), &ICefv8Value::IsObject},
      {"array", TCefv8ValueRef::NewArray(2), &ICefv8Value::IsArray},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.value);
    EXPECT_TRUE(c.value->IsValid());
    EXPECT_TRUE(((*c.value).*c.is)());
    // Also asks the opposite question: nine of the ten values must deny being strings, which a
    // check that always says yes would fail.
    EXPECT_EQ(c.value->IsString(), std::string(c.name) == "string");
  }
  // The checks from here on pick cases by position, so a new entry belongs at the end of the table
  // or the indexes must change with it.
  EXPECT_TRUE(cases[2].value->GetBoolValue());
  EXPECT_EQ(cases[3].value->GetIntValue(), -7);
  // 4000000000 is above the largest signed 32-bit value, 2147483647, so it survives only if the
  // value stays unsigned all the way.
  EXPECT_EQ(cases[4].value->GetUIntValue(), 4000000000u);
  EXPECT_DOUBLE_EQ(cases[5].value->GetDoubleValue(), 2.5);
  // The date is a count of days, and .25 is six hours. The tolerance is one microsecond written in
  // days, as a day has 86400 seconds, which leaves room for rounding in the conversion.
  EXPECT_NEAR(cases[6].value->GetDateValue(), 45000.25, 1e-6 / 86400);
  EXPECT_EQ(cases[7].value->GetStringValue(), "atenção");
  EXPECT_TRUE(cases[8].value->IsUserCreated());
  EXPECT_EQ(cases[9].value->GetArrayLength(), 2);
}

TEST_F(CefV8Test, UnWrapOfNilIsNil) {
  // Each kind of wrapper must turn a null engine pointer into an empty Ref rather than a wrapper
  // around nothing; callers rely on that to test for a missing result.
  EXPECT_FALSE(TCefv8ValueRef::UnWrap(nullptr));
  EXPECT_FALSE(TCefv8ContextRef::UnWrap(nullptr));
  EXPECT_FALSE(TCefV8ExceptionRef::UnWrap(nullptr));
  EXPECT_FALSE(TCefV8StackTraceRef::UnWrap(nullptr));
  EXPECT_FALSE(TCefV8StackFrameRef::UnWrap(nullptr));
  EXPECT_FALSE(TCefv8ArrayBufferReleaseCallbackRef::UnWrap(nullptr));
  EXPECT_FALSE(TCefv8HandlerRef::UnWrap(nullptr));
}

TEST_F(CefV8Test, PropertiesAndKeys) {
  Ref<ICefv8Value> object = TCefv8ValueRef::NewObject(nullptr, nullptr);
  EXPECT_TRUE(object->SetValueByKey("a", TCefv8ValueRef::NewInt(1), V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_TRUE(object->SetValueByKey("b", TCefv8ValueRef::NewString("x"), V8_PROPERTY_ATTRIBUTE_READONLY));
  EXPECT_TRUE(object->SetValueByKey("c", TCefv8ValueRef::NewNull(), V8_PROPERTY_ATTRIBUTE_DONTDELETE));
  // "b" was stored as read-only, so a second write is refused and the old value "x" stays.
  EXPECT_FALSE(object->SetValueByKey("b", TCefv8ValueRef::NewInt(2), V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_EQ(object->GetValueByKey("b")->GetStringValue(), "x");
  EXPECT_TRUE(object->HasValueByKey("a"));
  // A missing key gives a value of type undefined, not an empty Ref, so calling a method on the
  // result is fine.
  EXPECT_TRUE(object->GetValueByKey("missing")->IsUndefined());

  TStringList keys;
  keys.Add("one");
  keys.Add("two");
  // GetKeys appends to the list and answers the list's new length: the 2 entries already there
  // plus 3 keys make 5. The first key therefore sits at index 2.
  EXPECT_EQ(object->GetKeys(&keys), 5);
  EXPECT_EQ(keys[2], "a");
  EXPECT_EQ(keys[4], "c");

  // "c" was stored with DONTDELETE, so deleting it fails, while "a" has no such attribute and
  // goes.
  EXPECT_FALSE(object->DeleteValueByKey("c"));
  EXPECT_TRUE(object->DeleteValueByKey("a"));
  EXPECT_FALSE(object->HasValueByKey("a"));

  TStringList untouched;
  untouched.Add("kept");
  // A value that is not an object answers 0 and leaves the list as it was, so the 0 here is not
  // the list's length.
  EXPECT_EQ(TCefv8ValueRef::NewInt(3)->GetKeys(&untouched), 0);
  EXPECT_EQ(untouched.Count(), 1);

  Ref<ICefv8Value> array = TCefv8ValueRef::NewArray(0);
  // Writing index 1 of an empty array stretches it to length 2 and leaves index 0 as a hole, which
  // HasValueByIndex reports as absent.
  EXPECT_TRUE(array->SetValueByIndex(1, object));
  EXPECT_EQ(array->GetArrayLength(), 2);
  EXPECT_TRUE(array->GetValueByIndex(1)->IsSame(object));
  EXPECT_FALSE(array->HasValueByIndex(0));
}

TEST_F(CefV8Test, UserDataIsKeptOnUserCreatedObjectsOnly) {
  Ref<ICefv8Value> object = TCefv8ValueRef::NewObject(nullptr, nullptr);
  Ref<ICefv8Value> data = TCefv8ValueRef::NewString("dados");
  EXPECT_TRUE(object->SetUserData(data));
  EXPECT_TRUE(object->GetUserData()->IsSame(data));
  // A plain number cannot carry user data, so the call answers false.
  EXPECT_FALSE(TCefv8ValueRef::NewInt(1)->SetUserData(data));
  // The argument is a change and the answer is the new total: 0 + 100 = 100.
  EXPECT_EQ(object->AdjustExternallyAllocatedMemory(100), 100);
  EXPECT_EQ(object->GetExternallyAllocatedMemory(), 100);
}

TEST_F(CefV8Test, EvalAnswersTheValueOrTheException) {
  Ref<ICefv8Context> context = NewContext();
  ASSERT_TRUE(context);
  EXPECT_TRUE(context->IsValid());
  // This context was made on its own, outside any page, so browser and frame come back as empty
  // Refs.
  EXPECT_FALSE(context->GetBrowser());
  EXPECT_FALSE(context->GetFrame());
  Ref<ICefv8Value> global = context->GetGlobal();
  ASSERT_TRUE(global);
  // Builds contato.nome on the global object, so the script evaluated below has a nested property
  // to read.
  Ref<ICefv8Value> inner = TCefv8ValueRef::NewObject(nullptr, nullptr);
  inner->SetValueByKey("nome", TCefv8ValueRef::NewString("Ana"), V8_PROPERTY_ATTRIBUTE_NONE);
  global->SetValueByKey("contato", inner, V8_PROPERTY_ATTRIBUTE_NONE);

  // Starts out holding a value, so the test shows that Eval replaces it and does not merely fill
  // an empty Ref.
  Ref<ICefv8Value> retval = TCefv8ValueRef::NewNull();
  Ref<ICefV8Exception> exception;
  EXPECT_TRUE(context->Eval("contato.nome", "app://x.js", 3, retval, exception));
  ASSERT_TRUE(retval);
  EXPECT_EQ(retval->GetStringValue(), "Ana");
  EXPECT_FALSE(exception);

  // Reuses the same variables: a failed Eval must empty retval, which still holds "Ana", and fill
  // exception. The start line passed in, 12, comes back as the exception's line number.
  EXPECT_FALSE(context->Eval("throw falhou", "app://x.js", 12, retval, exception));
  EXPECT_FALSE(retval);
  ASSERT_TRUE(exception);
  EXPECT_EQ(exception->GetMessage(), "Uncaught falhou");
  EXPECT_EQ(exception->GetScriptResourceName(), "app://x.js");
  EXPECT_EQ(exception->GetSourceLine(), "throw falhou");
  EXPECT_EQ(exception->GetLineNumber(), 12);

  EXPECT_FALSE(context->Eval("ninguem", "", 1, retval, exception));
  ASSERT_TRUE(exception);
  EXPECT_EQ(exception->GetMessage(), "ReferenceError: ninguem is not defined");
}

TEST_F(CefV8Test, CurrentAndEnteredFollowEnterAndExit) {
  Ref<ICefv8Context> context = NewContext();
  ASSERT_TRUE(context);
  EXPECT_FALSE(TCefv8ContextRef::Current());
  // With no context entered there is nothing to leave, so Exit answers false.
  EXPECT_FALSE(context->Exit());
  ASSERT_TRUE(context->Enter());
  Ref<ICefv8Context> current = TCefv8ContextRef::Current();
  ASSERT_TRUE(current);
  // Current gives a new wrapper, so identity is asked through IsSame, which compares the contexts
  // and not the Ref pointers.
  EXPECT_TRUE(current->IsSame(context));
  EXPECT_TRUE(TCefv8ContextRef::Entered()->IsSame(context));
  // A second context must not count as the same, or the checks above would prove nothing.
  EXPECT_FALSE(current->IsSame(NewContext()));
  EXPECT_TRUE(context->Exit());
  EXPECT_FALSE(TCefv8ContextRef::Entered());

  // No script is running, so the trace is valid but has no frames, and asking for frame 0 gives an
  // empty Ref.
  Ref<ICefV8StackTrace> trace = TCefV8StackTraceRef::Current(10);
  ASSERT_TRUE(trace);
  EXPECT_TRUE(trace->IsValid());
  EXPECT_EQ(trace->GetFrameCount(), 0);
  EXPECT_FALSE(trace->GetFrame(0));
}

TEST_F(CefV8Test, ExecuteFunctionHandsEachArgumentToTheHandler) {
  RecordingHandler handler;
  {
    // HandOver gives the function a reference of its own to the handler. The block ends before the
    // count is checked, so that the function has gone by then.
    Ref<ICefv8Value> fn = TCefv8ValueRef::NewFunction("soma", TCefv8HandlerRef::UnWrap(handler.HandOver()));
    ASSERT_TRUE(fn);
    EXPECT_TRUE(fn->IsFunction());
    EXPECT_EQ(fn->GetFunctionName(), "soma");

    Ref<ICefv8Value> none = fn->ExecuteFunction(nullptr, {});
    EXPECT_EQ(g_call.count, 0u);
    // An empty argument list reaches the engine as a null pointer and not as the address of an
    // empty array.
    EXPECT_TRUE(g_call.nullArguments);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->IsUndefined());

    const TCefv8ValueArray arguments = {TCefv8ValueRef::NewInt(1), TCefv8ValueRef::NewString("dois"),
                                        TCefv8ValueRef::NewBool(false)};
    Ref<ICefv8Value> result = fn->ExecuteFunction(TCefv8ValueRef::NewObject(nullptr, nullptr), arguments);
    EXPECT_EQ(g_call.name, "soma");
    ASSERT_EQ(g_call.count, 3u);
    ASSERT_TRUE(result);
    // The handler answers its first argument, so the result must be the very value that was passed
    // in, not a copy.
    EXPECT_TRUE(result->IsSame(arguments[0]));
    // The recorded pointers can still be compared because arguments keeps the values alive.
    for (size_t n = 0; n < 3; ++n) EXPECT_TRUE(arguments[n]->SameAs(g_call.arguments[n])) << n;
    // Counts both calls, the one without arguments and the one with three.
    EXPECT_EQ(g_call.calls, 2);
  }
  EXPECT_EQ(handler.refs, 1) << "the function let its handler go";
}

TEST_F(CefV8Test, AFailedCallLeavesTheExceptionOnTheFunction) {
  RecordingHandler handler;
  // Has to be set before the call, as the handler reads it while running.
  g_call.throwText = "sem saldo";
  {
    Ref<ICefv8Value> fn = TCefv8ValueRef::NewFunction("paga", TCefv8HandlerRef::UnWrap(handler.HandOver()));
    Ref<ICefv8Context> context = NewContext();
    // The failed call answers an empty Ref; the exception is kept on the function value and stays
    // there until ClearException.
    EXPECT_FALSE(fn->ExecuteFunctionWithContext(context, nullptr, {TCefv8ValueRef::NewInt(5)}));
    ASSERT_TRUE(fn->HasException());
    EXPECT_EQ(fn->GetException()->GetMessage(), "sem saldo");
    EXPECT_TRUE(fn->ClearException());
    EXPECT_FALSE(fn->HasException());
    // Calling a value that is not a function also gives an empty Ref, and the handler is not
    // involved.
    EXPECT_FALSE(TCefv8ValueRef::NewInt(1)->ExecuteFunction(nullptr, {}));
  }
  EXPECT_EQ(handler.refs, 1);
}

struct ReleaseRecorder : test::TestEngineObject<cef_v8array_buffer_release_callback_t> {
  // Static because the callback captures nothing. All recorders share these two, so a test must
  // reset calls before it counts.
  static inline void* released = nullptr;
  static inline int calls = 0;
  ReleaseRecorder() {
    s.release_buffer = [](cef_v8array_buffer_release_callback_t*, void* buffer) {
      released = buffer;
      ++calls;
    };
  }
};

TEST_F(CefV8Test, AnArrayBufferReleasesItsMemoryOnceWhenItGoes) {
  ReleaseRecorder callback;
  ReleaseRecorder::calls = 0;
  // Declared outside the block so that the memory outlives the buffer, which uses these bytes in
  // place and hands their address back on release.
  char bytes[8] = {};
  {
    Ref<ICefv8Value> buffer = TCefv8ValueRef::NewArrayBuffer(
        bytes, sizeof bytes, TCefv8ArrayBufferReleaseCallbackRef::UnWrap(callback.HandOver()));
    ASSERT_TRUE(buffer);
    EXPECT_TRUE(buffer->IsArrayBuffer());
    EXPECT_TRUE(buffer->GetArrayBufferReleaseCallback());
    EXPECT_TRUE(buffer->NeuterArrayBuffer());
    // Neutering the buffer does not release its memory; the callback waits until the buffer itself
    // goes.
    EXPECT_EQ(ReleaseRecorder::calls, 0);
  }
  // The end of the block dropped the last reference to the buffer: the callback ran once, with the
  // address of bytes, and its own reference was returned.
  EXPECT_EQ(ReleaseRecorder::calls, 1);
  EXPECT_EQ(ReleaseRecorder::released, bytes);
  EXPECT_EQ(callback.refs, 1);
}

// The renderer's notifications bring the engine's context and exception to
// the application object's events as working wrappers.
TEST_F(CefV8Test, RendererNotificationsCarryWorkingContextsAndExceptions) {
  // The application object is shared with the other tests, so whatever is attached to it here has
  // to be taken off again.
  TCefApplicationCore& app = *test::FakeEngineApp();
  std::string evaluated;
  std::string uncaught;
  app.OnContextCreated = [&](const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                             const Ref<ICefv8Context>& aContext) {
    // Writes through the context's global object and reads the value back with Eval, which works
    // only if the event received a live context and not just a non-empty Ref.
    aContext->GetGlobal()->SetValueByKey("versao", TCefv8ValueRef::NewString("1.2"),
                                         V8_PROPERTY_ATTRIBUTE_NONE);
    Ref<ICefv8Value> retval;
    Ref<ICefV8Exception> exception;
    if (aContext->Eval("versao", "", 1, retval, exception)) evaluated = retval->GetStringValue();
  };
  app.OnUncaughtException = [&](const Ref<ICefBrowser>&, const Ref<ICefFrame>&, const Ref<ICefv8Context>&,
                                const Ref<ICefV8Exception>& aException, const Ref<ICefV8StackTrace>& aTrace) {
    uncaught = aException->GetMessage() + " / " + std::to_string(aTrace->GetFrameCount());
  };
  {
    Ref<ICefRenderProcessHandler> handler = MakeRef<TCefCustomRenderProcessHandler>(&app);
    // CefGetData gives the structure along with a reference, as it would be passed to the engine.
    // The test plays the engine's part and releases it at the end of the block.
    auto* engine = static_cast<cef_render_process_handler_t*>(CefGetData(handler));
    Ref<ICefv8Context> context = NewContext();
    engine->on_context_created(engine, nullptr, nullptr, static_cast<cef_v8context_t*>(CefGetData(context)));
    EXPECT_EQ(evaluated, "1.2");

    Ref<ICefv8Value> retval;
    Ref<ICefV8Exception> exception;
    ASSERT_FALSE(context->Eval("throw erro", "", 1, retval, exception));
    // Called through the structure as the engine would, with null for browser and frame. The
    // context, exception and trace each go over with a reference for the callback to consume.
    engine->on_uncaught_exception(
        engine, nullptr, nullptr, static_cast<cef_v8context_t*>(CefGetData(context)),
        static_cast<cef_v8exception_t*>(CefGetData(exception)),
        static_cast<cef_v8stack_trace_t*>(CefGetData(TCefV8StackTraceRef::Current(5))));
    EXPECT_EQ(uncaught, "Uncaught erro / 0");
    engine->base.release(&engine->base);
  }
  // The lambdas capture this test's local variables by reference, so leaving them attached would
  // let a later notification write to variables that are gone.
  app.OnContextCreated = nullptr;
  app.OnUncaughtException = nullptr;
}

}  // namespace
}  // namespace tmx
