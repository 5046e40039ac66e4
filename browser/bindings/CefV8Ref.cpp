/*
 * Wraps the engine's JavaScript objects for program code: values, contexts, exceptions, stack
 * traces with their frames, and array buffer release callbacks. Instance methods call a function
 * pointer in the engine structure with that structure as first argument, then convert the answer:
 * int to bool, engine string to std::string, engine pointer to a new wrapper through UnWrap.
 * Static methods that ask the library for an object have no structure to call through, so they
 * check that the library is loaded and return null if it is not. Accessors, interceptors and
 * function handlers come in as program objects and are handed to the engine as raw structures.
 */
#include "browser/bindings/CefV8Ref.h"

#include <vector>

#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefFrameRef.h"
#include "browser/bindings/CefStringList.h"
#include "browser/bindings/CefTask.h"
#include "browser/bindings/CefV8Handler.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/classes/Classes.h"

namespace tmx {

// The counts match the functions wrapped below, here nine for a context. A header whose structure
// has a different number of members stops the build, a sign that the wrappers need to follow it.
static_assert(sizeof(cef_v8context_t) == sizeof(cef_base_ref_counted_t) + 9 * sizeof(void*));
// 47 function pointers, each called by one value method below; with 8-byte pointers that is 376
// bytes after the base part.
static_assert(sizeof(cef_v8value_t) == sizeof(cef_base_ref_counted_t) + 47 * sizeof(void*));
static_assert(sizeof(cef_v8exception_t) == sizeof(cef_base_ref_counted_t) + 8 * sizeof(void*));
static_assert(sizeof(cef_v8stack_trace_t) == sizeof(cef_base_ref_counted_t) + 3 * sizeof(void*));
static_assert(sizeof(cef_v8stack_frame_t) == sizeof(cef_base_ref_counted_t) + 8 * sizeof(void*));
static_assert(sizeof(cef_v8array_buffer_release_callback_t) ==
              sizeof(cef_base_ref_counted_t) + sizeof(void*));

// Turns the argument array into the plain pointer array the C functions expect, in the same order,
// since position decides which parameter an argument becomes. The vector holds bare pointers and
// releases none of them when it is destroyed.
std::vector<cef_v8value_t*> CefV8ArgumentBlock(const TCefv8ValueArray& aArguments) {
  std::vector<cef_v8value_t*> block;
  block.reserve(aArguments.size());
  for (const Ref<ICefv8Value>& argument : aArguments)
    block.push_back(static_cast<cef_v8value_t*>(CefGetData(argument)));
  return block;
}

// Gives null for an empty block, because data() of an empty vector need not be null. The pointer
// is good just as long as aBlock lives and is not resized, so callers keep the block in a local
// during the engine call.
cef_v8value_t* const* CefV8BlockStart(const std::vector<cef_v8value_t*>& aBlock) {
  return aBlock.empty() ? nullptr : aBlock.data();
}

namespace {

// Takes a closure rather than a finished pointer, so that the library function inside it is not
// reached until the check has passed. Calling it in the argument list would run it before the
// check.
template <class Create>
Ref<ICefv8Value> Created(Create&& aCreate) {
  if (!CefLibLoaded()) return nullptr;
  return TCefv8ValueRef::UnWrap(aCreate());
}

}  // namespace

// ---- Value ----

Ref<ICefv8Value> TCefv8ValueRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefv8ValueRef, ICefv8Value>(aData);
}

Ref<ICefv8Value> TCefv8ValueRef::NewUndefined() {
  return Created([] { return cef_v8value_create_undefined(); });
}
Ref<ICefv8Value> TCefv8ValueRef::NewNull() {
  return Created([] { return cef_v8value_create_null(); });
}
// The C interface has no bool; it takes 1 or 0.
Ref<ICefv8Value> TCefv8ValueRef::NewBool(bool aValue) {
  return Created([&] { return cef_v8value_create_bool(aValue ? 1 : 0); });
}
Ref<ICefv8Value> TCefv8ValueRef::NewInt(int aValue) {
  return Created([&] { return cef_v8value_create_int(aValue); });
}
// Covers the upper half of the unsigned range, which NewInt cannot carry: 4294967295 fits here but
// not in an int.
Ref<ICefv8Value> TCefv8ValueRef::NewUInt(std::uint32_t aValue) {
  return Created([&] { return cef_v8value_create_uint(aValue); });
}
Ref<ICefv8Value> TCefv8ValueRef::NewDouble(double aValue) {
  return Created([&] { return cef_v8value_create_double(aValue); });
}
// Converts to the engine's time form on the way in; GetDateValue does the reverse on the way out.
Ref<ICefv8Value> TCefv8ValueRef::NewDate(TDateTime aValue) {
  return Created([&] { return cef_v8value_create_date(DateTimeToCefBaseTime(aValue)); });
}
Ref<ICefv8Value> TCefv8ValueRef::NewString(const std::string& aStr) {
  return Created([&] {
    // The view is a named local so that the converted text stays valid while the engine reads it.
    // It is built inside the closure, after the library check.
    const CefStringView str(aStr);
    return cef_v8value_create_string(str);
  });
}
// The accessor serves keys that SetValueByAccessor has declared on the object; passing it here
// declares none by itself.
Ref<ICefv8Value> TCefv8ValueRef::NewObject(const Ref<ICefV8Accessor>& aAccessor,
                                           const Ref<ICefV8Interceptor>& aInterceptor) {
  return Created([&] {
    return cef_v8value_create_object(static_cast<cef_v8accessor_t*>(CefGetData(aAccessor)),
                                     static_cast<cef_v8interceptor_t*>(CefGetData(aInterceptor)));
  });
}
// Wraps loose closures in the two Fast classes and creates the object with both. They are built
// even when their closures are empty, which makes the matching accesses "not handled": given just
// aGetterByName, a named read runs it and an indexed read is declined.
Ref<ICefv8Value> TCefv8ValueRef::NewObjectProc(const TCefV8AccessorGetterProc& aGetter,
                                               const TCefV8AccessorSetterProc& aSetter,
                                               const TCefV8InterceptorGetterByNameProc& aGetterByName,
                                               const TCefV8InterceptorSetterByNameProc& aSetterByName,
                                               const TCefV8InterceptorGetterByIndexProc& aGetterByIndex,
                                               const TCefV8InterceptorSetterByIndexProc& aSetterByIndex) {
  const Ref<ICefV8Interceptor> interceptor =
      MakeRef<TCefFastV8Interceptor>(aGetterByName, aSetterByName, aGetterByIndex, aSetterByIndex);
  // The locals hold a reference to each object until NewObject returns. Both are built before the
  // library check, so without the library they are simply released again and the result is null.
  const Ref<ICefV8Accessor> accessor = MakeRef<TCefFastV8Accessor>(aGetter, aSetter);
  return NewObject(accessor, interceptor);
}
Ref<ICefv8Value> TCefv8ValueRef::NewArray(int aLen) {
  return Created([&] { return cef_v8value_create_array(aLen); });
}
// The engine uses the memory at aBuffer itself rather than a copy, so it must stay valid until
// aCallback is asked to release it.
Ref<ICefv8Value> TCefv8ValueRef::NewArrayBuffer(void* aBuffer, std::size_t aLength,
                                                const Ref<ICefv8ArrayBufferReleaseCallback>& aCallback) {
  return Created([&] {
    return cef_v8value_create_array_buffer(
        aBuffer, aLength, static_cast<cef_v8array_buffer_release_callback_t*>(CefGetData(aCallback)));
  });
}
// aHandler is what runs when script calls the function; aName is the name GetFunctionName reads
// back.
Ref<ICefv8Value> TCefv8ValueRef::NewFunction(const std::string& aName, const Ref<ICefv8Handler>& aHandler) {
  return Created([&] {
    const CefStringView name(aName);
    return cef_v8value_create_function(name, static_cast<cef_v8handler_t*>(CefGetData(aHandler)));
  });
}

// Ask this first when a value was kept for later: the other methods may be used only while the
// value is valid on the calling thread.
bool TCefv8ValueRef::IsValid() {
  return Value()->is_valid(Value()) != 0;
}
bool TCefv8ValueRef::IsUndefined() {
  return Value()->is_undefined(Value()) != 0;
}
bool TCefv8ValueRef::IsNull() {
  return Value()->is_null(Value()) != 0;
}
bool TCefv8ValueRef::IsBool() {
  return Value()->is_bool(Value()) != 0;
}
bool TCefv8ValueRef::IsInt() {
  return Value()->is_int(Value()) != 0;
}
bool TCefv8ValueRef::IsUInt() {
  return Value()->is_uint(Value()) != 0;
}
bool TCefv8ValueRef::IsDouble() {
  return Value()->is_double(Value()) != 0;
}
bool TCefv8ValueRef::IsDate() {
  return Value()->is_date(Value()) != 0;
}
bool TCefv8ValueRef::IsString() {
  return Value()->is_string(Value()) != 0;
}
bool TCefv8ValueRef::IsObject() {
  return Value()->is_object(Value()) != 0;
}
bool TCefv8ValueRef::IsArray() {
  return Value()->is_array(Value()) != 0;
}
bool TCefv8ValueRef::IsArrayBuffer() {
  return Value()->is_array_buffer(Value()) != 0;
}
bool TCefv8ValueRef::IsFunction() {
  return Value()->is_function(Value()) != 0;
}
// Asks the engine, because two different wrapper objects can stand for one JavaScript value;
// comparing the Refs would tell them apart.
bool TCefv8ValueRef::IsSame(const Ref<ICefv8Value>& aThat) {
  return Value()->is_same(Value(), static_cast<cef_v8value_t*>(CefGetData(aThat))) != 0;
}
bool TCefv8ValueRef::GetBoolValue() {
  return Value()->get_bool_value(Value()) != 0;
}
int TCefv8ValueRef::GetIntValue() {
  return Value()->get_int_value(Value());
}
std::uint32_t TCefv8ValueRef::GetUIntValue() {
  return Value()->get_uint_value(Value());
}
double TCefv8ValueRef::GetDoubleValue() {
  return Value()->get_double_value(Value());
}
TDateTime TCefv8ValueRef::GetDateValue() {
  return CefBaseTimeToDateTime(Value()->get_date_value(Value()));
}
// The engine returns a string the caller must free. The helper copies the text out and frees it,
// so no engine memory is left with the caller.
std::string TCefv8ValueRef::GetStringValue() {
  return CefStringFreeAndGet(Value()->get_string_value(Value()));
}
bool TCefv8ValueRef::IsUserCreated() {
  return Value()->is_user_created(Value()) != 0;
}
// An exception raised by an operation on this value is kept with this value object, so ask the
// same object that made the call.
bool TCefv8ValueRef::HasException() {
  return Value()->has_exception(Value()) != 0;
}
Ref<ICefV8Exception> TCefv8ValueRef::GetException() {
  return TCefV8ExceptionRef::UnWrap(Value()->get_exception(Value()));
}
// Needed before the object is used further if a later HasException is to speak of the later call
// alone.
bool TCefv8ValueRef::ClearException() {
  return Value()->clear_exception(Value()) != 0;
}
bool TCefv8ValueRef::WillRethrowExceptions() {
  return Value()->will_rethrow_exceptions(Value()) != 0;
}
// With rethrowing on, an exception passes on to the calling script; with it off, it stays here for
// HasException and GetException to find.
bool TCefv8ValueRef::SetRethrowExceptions(bool aRethrow) {
  return Value()->set_rethrow_exceptions(Value(), aRethrow ? 1 : 0) != 0;
}
// The by-key methods convert the key to an engine string that lives until the call returns; the
// by-index ones pass the number through unchecked.
bool TCefv8ValueRef::HasValueByKey(const std::string& aKey) {
  const CefStringView key(aKey);
  return Value()->has_value_bykey(Value(), key) != 0;
}
bool TCefv8ValueRef::HasValueByIndex(int aIndex) {
  return Value()->has_value_byindex(Value(), aIndex) != 0;
}
bool TCefv8ValueRef::DeleteValueByKey(const std::string& aKey) {
  const CefStringView key(aKey);
  return Value()->delete_value_bykey(Value(), key) != 0;
}
bool TCefv8ValueRef::DeleteValueByIndex(int aIndex) {
  return Value()->delete_value_byindex(Value(), aIndex) != 0;
}
// The result is a new wrapper around the engine's pointer, so reading one key twice can give two
// Refs; use IsSame to compare them.
Ref<ICefv8Value> TCefv8ValueRef::GetValueByKey(const std::string& aKey) {
  const CefStringView key(aKey);
  return UnWrap(Value()->get_value_bykey(Value(), key));
}
Ref<ICefv8Value> TCefv8ValueRef::GetValueByIndex(int aIndex) {
  return UnWrap(Value()->get_value_byindex(Value(), aIndex));
}
// aAttribute is a set of flag bits handed through the cast without checks: read-only (1) together
// with don't-delete (4) is passed as 5, and 0 sets no attribute.
bool TCefv8ValueRef::SetValueByKey(const std::string& aKey, const Ref<ICefv8Value>& aValue,
                                   std::uint32_t aAttribute) {
  const CefStringView key(aKey);
  return Value()->set_value_bykey(Value(), key, static_cast<cef_v8value_t*>(CefGetData(aValue)),
                                  static_cast<cef_v8_propertyattribute_t>(aAttribute)) != 0;
}
bool TCefv8ValueRef::SetValueByIndex(int aIndex, const Ref<ICefv8Value>& aValue) {
  return Value()->set_value_byindex(Value(), aIndex, static_cast<cef_v8value_t*>(CefGetData(aValue))) != 0;
}
// Stores no value. It declares the key as one served by the accessor given to NewObject, whose Get
// and Set_ then run when script reads or writes it.
bool TCefv8ValueRef::SetValueByAccessor(const std::string& aKey, std::uint32_t aSettings,
                                        std::uint32_t aAttribute) {
  const CefStringView key(aKey);
  return Value()->set_value_byaccessor(Value(), key, static_cast<cef_v8_accesscontrol_t>(aSettings),
                                       static_cast<cef_v8_propertyattribute_t>(aAttribute)) != 0;
}
int TCefv8ValueRef::GetKeys(TStrings* aKeys) {
  // The list is created on this side and the engine fills it through its handle; the Ref frees it
  // on every way out.
  const Ref<ICefStringList> list = MakeRef<TCefStringListOwn>();
  // On failure the answer is 0 and aKeys keeps its contents.
  if (Value()->get_keys(Value(), list->GetHandle()) == 0) return 0;
  list->CopyToStrings(aKeys);
  // Counts the caller's list after the copy, not the engine's list.
  return aKeys != nullptr ? aKeys->Count() : 0;
}
// The engine's slot takes any reference-counted structure, but this method accepts just a value.
// GetUserData relies on that.
bool TCefv8ValueRef::SetUserData(const Ref<ICefv8Value>& aData) {
  return Value()->set_user_data(Value(), static_cast<cef_base_ref_counted_t*>(CefGetData(aData))) != 0;
}
// The engine returns the common base pointer, and UnWrap treats it as a value. That holds for data
// stored by SetUserData; another kind of structure in the slot would be read through the wrong
// layout.
Ref<ICefv8Value> TCefv8ValueRef::GetUserData() {
  return UnWrap(Value()->get_user_data(Value()));
}
int TCefv8ValueRef::GetExternallyAllocatedMemory() {
  return Value()->get_externally_allocated_memory(Value());
}
// Takes a change, not a total: +4096 when a block of 4096 bytes is attached to the object, -4096
// when it is freed. The engine uses the sum to judge when collecting garbage is worthwhile.
int TCefv8ValueRef::AdjustExternallyAllocatedMemory(int aChangeInBytes) {
  return Value()->adjust_externally_allocated_memory(Value(), aChangeInBytes);
}
int TCefv8ValueRef::GetArrayLength() {
  return Value()->get_array_length(Value());
}
// Wraps the callback the buffer was created with, so program code can reach it through the same
// interface it passed in.
Ref<ICefv8ArrayBufferReleaseCallback> TCefv8ValueRef::GetArrayBufferReleaseCallback() {
  return TCefv8ArrayBufferReleaseCallbackRef::UnWrap(Value()->get_array_buffer_release_callback(Value()));
}
// Detaches the buffer from its memory: script then sees a length of zero.
bool TCefv8ValueRef::NeuterArrayBuffer() {
  return Value()->neuter_array_buffer(Value()) != 0;
}
std::string TCefv8ValueRef::GetFunctionName() {
  return CefStringFreeAndGet(Value()->get_function_name(Value()));
}
// The wrapper's Execute calls the handler directly, without going through a JavaScript function
// call.
Ref<ICefv8Handler> TCefv8ValueRef::GetFunctionHandler() {
  return TCefv8HandlerRef::UnWrap(Value()->get_function_handler(Value()));
}

// Runs in the current context, so use it inside a handler or accessor callback, or between Enter
// and Exit on a context. Elsewhere use the variant that names its context.
Ref<ICefv8Value> TCefv8ValueRef::ExecuteFunction(const Ref<ICefv8Value>& aObj,
                                                 const TCefv8ValueArray& aArguments) {
  Ref<ICefv8Value> result;
  // The result is declared outside the guarded closure and assigned as its last step, so a failure
  // on the way leaves it null.
  CefGuarded("TCefv8ValueRef.ExecuteFunction", [&] {
    const std::vector<cef_v8value_t*> block = CefV8ArgumentBlock(aArguments);
    result = UnWrap(Value()->execute_function(Value(), static_cast<cef_v8value_t*>(CefGetData(aObj)),
                                              block.size(), CefV8BlockStart(block)));
  });
  return result;
}

// For calls from outside any script, such as a function kept from an earlier callback: the engine
// enters aContext for the call, so the caller need not do it.
Ref<ICefv8Value> TCefv8ValueRef::ExecuteFunctionWithContext(const Ref<ICefv8Context>& aContext,
                                                            const Ref<ICefv8Value>& aObj,
                                                            const TCefv8ValueArray& aArguments) {
  Ref<ICefv8Value> result;
  CefGuarded("TCefv8ValueRef.ExecuteFunctionWithContext", [&] {
    // The block stays in a local until the call has returned, since the engine reads the arguments
    // straight from its storage.
    const std::vector<cef_v8value_t*> block = CefV8ArgumentBlock(aArguments);
    result = UnWrap(Value()->execute_function_with_context(
        Value(), static_cast<cef_v8context_t*>(CefGetData(aContext)),
        static_cast<cef_v8value_t*>(CefGetData(aObj)), block.size(), CefV8BlockStart(block)));
  });
  return result;
}

// ---- Context ----

Ref<ICefv8Context> TCefv8ContextRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefv8ContextRef, ICefv8Context>(aData);
}
// The current context is the top of the engine's context stack; Entered below gives the bottom
// one. They can differ when script of one frame calls into another.
Ref<ICefv8Context> TCefv8ContextRef::Current() {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_v8context_get_current_context());
}
Ref<ICefv8Context> TCefv8ContextRef::Entered() {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_v8context_get_entered_context());
}

// JavaScript objects belong to the thread of their context. Work started on another thread has to
// be posted to this runner before it touches them.
Ref<ICefTaskRunner> TCefv8ContextRef::GetTaskRunner() {
  return TCefTaskRunnerRef::UnWrap(Context()->get_task_runner(Context()));
}
bool TCefv8ContextRef::IsValid() {
  return Context()->is_valid(Context()) != 0;
}
Ref<ICefBrowser> TCefv8ContextRef::GetBrowser() {
  return TCefBrowserRef::UnWrap(Context()->get_browser(Context()));
}
Ref<ICefFrame> TCefv8ContextRef::GetFrame() {
  return TCefFrameRef::UnWrap(Context()->get_frame(Context()));
}
Ref<ICefv8Value> TCefv8ContextRef::GetGlobal() {
  return TCefv8ValueRef::UnWrap(Context()->get_global(Context()));
}
// Each successful Enter must be matched by one Exit on the same context, or the context stays on
// the stack for the code that follows.
bool TCefv8ContextRef::Enter() {
  return Context()->enter(Context()) != 0;
}
// Valid only after an Enter that succeeded.
bool TCefv8ContextRef::Exit() {
  return Context()->exit(Context()) != 0;
}
// Compares the contexts themselves, as IsSame does for values, since separate wrappers can stand
// for one context.
bool TCefv8ContextRef::IsSame(const Ref<ICefv8Context>& aThat) {
  return Context()->is_same(Context(), static_cast<cef_v8context_t*>(CefGetData(aThat))) != 0;
}
bool TCefv8ContextRef::Eval(const std::string& aCode, const std::string& aScriptUrl, int aStartLine,
                            Ref<ICefv8Value>& aRetval, Ref<ICefV8Exception>& aException) {
  const CefStringView code(aCode);
  const CefStringView scriptUrl(aScriptUrl);
  // Both slots start as null because the engine fills one or the other depending on the outcome,
  // and both are wrapped afterwards.
  cef_v8value_t* value = nullptr;
  cef_v8exception_t* exception = nullptr;
  const bool ok = Context()->eval(Context(), code, scriptUrl, aStartLine, &value, &exception) != 0;
  // Both out parameters are assigned whatever the outcome, so neither keeps a value from an
  // earlier call; the returned bool tells which one to read.
  aRetval = TCefv8ValueRef::UnWrap(value);
  aException = TCefV8ExceptionRef::UnWrap(exception);
  return ok;
}

// ---- Exception ----

Ref<ICefV8Exception> TCefV8ExceptionRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefV8ExceptionRef, ICefV8Exception>(aData);
}
// As with the other text getters here, the engine's string is copied and freed, so the result
// stays valid after the exception object is gone.
std::string TCefV8ExceptionRef::GetMessage() {
  return CefStringFreeAndGet(Exception()->get_message(Exception()));
}
std::string TCefV8ExceptionRef::GetSourceLine() {
  return CefStringFreeAndGet(Exception()->get_source_line(Exception()));
}
std::string TCefV8ExceptionRef::GetScriptResourceName() {
  return CefStringFreeAndGet(Exception()->get_script_resource_name(Exception()));
}
int TCefV8ExceptionRef::GetLineNumber() {
  return Exception()->get_line_number(Exception());
}
// Positions count characters from the start of the script, columns from the start of the line. For
// the two-line script "a;" and "b", an error at b has start position 3 (a, semicolon, line break
// before it) and start column 0.
int TCefV8ExceptionRef::GetStartPosition() {
  return Exception()->get_start_position(Exception());
}
int TCefV8ExceptionRef::GetEndPosition() {
  return Exception()->get_end_position(Exception());
}
int TCefV8ExceptionRef::GetStartColumn() {
  return Exception()->get_start_column(Exception());
}
int TCefV8ExceptionRef::GetEndColumn() {
  return Exception()->get_end_column(Exception());
}

// ---- Stack trace and frame ----

Ref<ICefV8StackTrace> TCefV8StackTraceRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefV8StackTraceRef, ICefV8StackTrace>(aData);
}
// Captures the stack at the moment of the call, with at most aFrameLimit frames, so it is useful
// while script is running on this thread.
Ref<ICefV8StackTrace> TCefV8StackTraceRef::Current(int aFrameLimit) {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_v8stack_trace_get_current(aFrameLimit));
}
bool TCefV8StackTraceRef::IsValid() {
  return Trace()->is_valid(Trace()) != 0;
}
int TCefV8StackTraceRef::GetFrameCount() {
  return Trace()->get_frame_count(Trace());
}
// Indexes run from 0 to GetFrameCount() - 1, with the innermost call at 0.
Ref<ICefV8StackFrame> TCefV8StackTraceRef::GetFrame(int aIndex) {
  return TCefV8StackFrameRef::UnWrap(Trace()->get_frame(Trace(), aIndex));
}

Ref<ICefV8StackFrame> TCefV8StackFrameRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefV8StackFrameRef, ICefV8StackFrame>(aData);
}
bool TCefV8StackFrameRef::IsValid() {
  return Frame()->is_valid(Frame()) != 0;
}
std::string TCefV8StackFrameRef::GetScriptName() {
  return CefStringFreeAndGet(Frame()->get_script_name(Frame()));
}
// Differs from GetScriptName for code that has no script name of its own but carries a source URL
// annotation, which is then returned.
std::string TCefV8StackFrameRef::GetScriptNameOrSourceUrl() {
  return CefStringFreeAndGet(Frame()->get_script_name_or_source_url(Frame()));
}
std::string TCefV8StackFrameRef::GetFunctionName() {
  return CefStringFreeAndGet(Frame()->get_function_name(Frame()));
}
int TCefV8StackFrameRef::GetLineNumber() {
  return Frame()->get_line_number(Frame());
}
int TCefV8StackFrameRef::GetColumn() {
  return Frame()->get_column(Frame());
}
// True when the frame's code was compiled by a call to eval, whose line numbers refer to the
// evaluated text.
bool TCefV8StackFrameRef::IsEval() {
  return Frame()->is_eval(Frame()) != 0;
}
// True when the function was called with new.
bool TCefV8StackFrameRef::IsConstructor() {
  return Frame()->is_constructor(Frame()) != 0;
}

// ---- Array buffer release callback ----

Ref<ICefv8ArrayBufferReleaseCallback> TCefv8ArrayBufferReleaseCallbackRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefv8ArrayBufferReleaseCallbackRef, ICefv8ArrayBufferReleaseCallback>(aData);
}
// Passes the memory block back to the callback that answers for freeing it, so aBuffer should be
// the block that the array buffer was created on, and must not be used afterwards.
void TCefv8ArrayBufferReleaseCallbackRef::ReleaseBuffer(void* aBuffer) {
  Callback()->release_buffer(Callback(), aBuffer);
}

}  // namespace tmx
