// Wrappers of a renderer's JavaScript: values, contexts, exceptions, stack
// traces and frames, and the release callback of an array buffer, by the
// rules of every wrapper (texts as views, copied and freed on the way back;
// engine objects wrapped by UnWrap). The creators make new values and find
// the current context through the engine's global functions; each answers nil
// when the engine library is not loaded.
#pragma once

#include <vector>

#include "browser/bindings/CefBaseRefCounted.h"

namespace tmx {

// Wraps one cef_v8value_t, which stands for a JavaScript value of whichever kind the Is methods
// report. It joins the counted base, which holds the engine pointer, with the interface the
// callers see. CEF ties V8 objects to the renderer thread that made them, so a wrapper must not be
// handed to another thread.
class TCefv8ValueRef : public TCefBaseRefCountedRef, public ICefv8Value {
 public:
  // The pointer arrives untyped and Value() casts it back without a check, so aData has to be a
  // cef_v8value_t. Callers normally come through UnWrap.
  explicit TCefv8ValueRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefv8Value> UnWrap(void* aData);

  static Ref<ICefv8Value> NewUndefined();
  static Ref<ICefv8Value> NewNull();
  static Ref<ICefv8Value> NewBool(bool aValue);
  static Ref<ICefv8Value> NewInt(int aValue);
  static Ref<ICefv8Value> NewUInt(std::uint32_t aValue);
  static Ref<ICefv8Value> NewDouble(double aValue);
  // CEF needs a current context for dates, objects, arrays, array buffers and functions: call
  // these creators inside a V8 callback, or between Enter and Exit of a stored context. Undefined,
  // null, booleans, numbers and strings can be made without one.
  static Ref<ICefv8Value> NewDate(TDateTime aValue);
  static Ref<ICefv8Value> NewString(const std::string& aStr);
  // The accessor serves the keys later registered with SetValueByAccessor, while the interceptor
  // is asked about named and indexed access in general.
  static Ref<ICefv8Value> NewObject(const Ref<ICefV8Accessor>& aAccessor,
                                    const Ref<ICefV8Interceptor>& aInterceptor);
  // An object whose properties the closures serve (through a Fast accessor and a Fast interceptor).
  static Ref<ICefv8Value> NewObjectProc(const TCefV8AccessorGetterProc& aGetter,
                                        const TCefV8AccessorSetterProc& aSetter,
                                        const TCefV8InterceptorGetterByNameProc& aGetterByName,
                                        const TCefV8InterceptorSetterByNameProc& aSetterByName,
                                        const TCefV8InterceptorGetterByIndexProc& aGetterByIndex,
                                        const TCefV8InterceptorSetterByIndexProc& aSetterByIndex);
  // CEF treats a negative length as zero, so NewArray(-1) gives an empty array.
  static Ref<ICefv8Value> NewArray(int aLen);
  // The buffer is not copied: it must live until the callback is told to release it.
  static Ref<ICefv8Value> NewArrayBuffer(void* aBuffer, std::size_t aLength,
                                         const Ref<ICefv8ArrayBufferReleaseCallback>& aCallback);
  // The name is what GetFunctionName reports later, and the handler is what runs when a script
  // calls the function.
  static Ref<ICefv8Value> NewFunction(const std::string& aName, const Ref<ICefv8Handler>& aHandler);

  bool IsValid() override;
  bool IsUndefined() override;
  bool IsNull() override;
  bool IsBool() override;
  bool IsInt() override;
  bool IsUInt() override;
  bool IsDouble() override;
  bool IsDate() override;
  bool IsString() override;
  bool IsObject() override;
  bool IsArray() override;
  bool IsArrayBuffer() override;
  bool IsFunction() override;
  bool IsSame(const Ref<ICefv8Value>& aThat) override;
  bool GetBoolValue() override;
  int GetIntValue() override;
  std::uint32_t GetUIntValue() override;
  double GetDoubleValue() override;
  TDateTime GetDateValue() override;
  std::string GetStringValue() override;
  bool IsUserCreated() override;
  // CEF keeps an exception raised by an access or call on the wrapper through which it was made.
  // It stays there until ClearException, so clear it before judging the next call by this answer.
  bool HasException() override;
  Ref<ICefV8Exception> GetException() override;
  bool ClearException() override;
  bool WillRethrowExceptions() override;
  // With rethrowing on, the exception goes on to the calling script. The current context should
  // then be left alone until something has caught it.
  bool SetRethrowExceptions(bool aRethrow) override;
  bool HasValueByKey(const std::string& aKey) override;
  bool HasValueByIndex(int aIndex) override;
  bool DeleteValueByKey(const std::string& aKey) override;
  bool DeleteValueByIndex(int aIndex) override;
  Ref<ICefv8Value> GetValueByKey(const std::string& aKey) override;
  Ref<ICefv8Value> GetValueByIndex(int aIndex) override;
  bool SetValueByKey(const std::string& aKey, const Ref<ICefv8Value>& aValue,
                     std::uint32_t aAttribute) override;
  bool SetValueByIndex(int aIndex, const Ref<ICefv8Value>& aValue) override;
  // Stores no value: reads and writes of the key go to the accessor given when the object was
  // created, so an object made without one has nothing to serve them.
  bool SetValueByAccessor(const std::string& aKey, std::uint32_t aSettings,
                          std::uint32_t aAttribute) override;
  int GetKeys(TStrings* aKeys) override;
  bool SetUserData(const Ref<ICefv8Value>& aData) override;
  Ref<ICefv8Value> GetUserData() override;
  int GetExternallyAllocatedMemory() override;
  // Takes a change, not a total, and answers the new total: with 1000 bytes registered, -400 gives
  // 600. V8 uses the figure to decide when to collect garbage.
  int AdjustExternallyAllocatedMemory(int aChangeInBytes) override;
  int GetArrayLength() override;
  Ref<ICefv8ArrayBufferReleaseCallback> GetArrayBufferReleaseCallback() override;
  // Cuts the buffer off from its memory by setting its length to zero, which cannot be undone.
  bool NeuterArrayBuffer() override;
  std::string GetFunctionName() override;
  Ref<ICefv8Handler> GetFunctionHandler() override;
  // A null result means a wrong call or a thrown exception, and HasException on this function
  // value tells the two apart. aObj becomes the script's "this".
  Ref<ICefv8Value> ExecuteFunction(const Ref<ICefv8Value>& aObj, const TCefv8ValueArray& aArguments) override;
  // Runs the function in the given context, so the caller need not have entered it first.
  Ref<ICefv8Value> ExecuteFunctionWithContext(const Ref<ICefv8Context>& aContext,
                                              const Ref<ICefv8Value>& aObj,
                                              const TCefv8ValueArray& aArguments) override;

 protected:
  ~TCefv8ValueRef() override = default;

 private:
  cef_v8value_t* Value() const { return DataAs<cef_v8value_t>(); }
};

// Wraps one cef_v8context_t, the JavaScript world of one frame. A stored context stops being
// usable when its frame goes away or navigates, so ask IsValid before coming back to it.
class TCefv8ContextRef : public TCefBaseRefCountedRef, public ICefv8Context {
 public:
  explicit TCefv8ContextRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefv8Context> UnWrap(void* aData);
  // Gives the context at the top of V8's context stack, so it has meaning while a script or
  // callback runs, or after Enter.
  static Ref<ICefv8Context> Current();
  static Ref<ICefv8Context> Entered();

  Ref<ICefTaskRunner> GetTaskRunner() override;
  bool IsValid() override;
  Ref<ICefBrowser> GetBrowser() override;
  Ref<ICefFrame> GetFrame() override;
  Ref<ICefv8Value> GetGlobal() override;
  // Each successful Enter needs one matching Exit, on early returns too; otherwise the context
  // stays on V8's stack and later code runs in the wrong one.
  bool Enter() override;
  bool Exit() override;
  bool IsSame(const Ref<ICefv8Context>& aThat) override;
  // On true the result is in aRetval, on false the error is in aException. aScriptUrl and
  // aStartLine do not affect the run: they are what error reports name as the source.
  bool Eval(const std::string& aCode, const std::string& aScriptUrl, int aStartLine,
            Ref<ICefv8Value>& aRetval, Ref<ICefV8Exception>& aException) override;

 protected:
  ~TCefv8ContextRef() override = default;

 private:
  cef_v8context_t* Context() const { return DataAs<cef_v8context_t>(); }
};

// Describes an error that has already been caught; reading it does not clear it from the value
// that holds it. CEF gives a line number of 0 when the line is unknown.
class TCefV8ExceptionRef : public TCefBaseRefCountedRef, public ICefV8Exception {
 public:
  explicit TCefV8ExceptionRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefV8Exception> UnWrap(void* aData);

  std::string GetMessage() override;
  std::string GetSourceLine() override;
  std::string GetScriptResourceName() override;
  int GetLineNumber() override;
  int GetStartPosition() override;
  int GetEndPosition() override;
  int GetStartColumn() override;
  int GetEndColumn() override;

 protected:
  ~TCefV8ExceptionRef() override = default;

 private:
  cef_v8exception_t* Exception() const { return DataAs<cef_v8exception_t>(); }
};

class TCefV8StackTraceRef : public TCefBaseRefCountedRef, public ICefV8StackTrace {
 public:
  explicit TCefV8StackTraceRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefV8StackTrace> UnWrap(void* aData);
  // aFrameLimit caps how many frames are captured, so GetFrameCount may be lower than the real
  // depth of the calls.
  static Ref<ICefV8StackTrace> Current(int aFrameLimit);

  bool IsValid() override;
  int GetFrameCount() override;
  // Valid indexes run from 0 to GetFrameCount() - 1: a trace of 3 frames takes 0, 1 and 2.
  Ref<ICefV8StackFrame> GetFrame(int aIndex) override;

 protected:
  ~TCefV8StackTraceRef() override = default;

 private:
  cef_v8stack_trace_t* Trace() const { return DataAs<cef_v8stack_trace_t>(); }
};

class TCefV8StackFrameRef : public TCefBaseRefCountedRef, public ICefV8StackFrame {
 public:
  explicit TCefV8StackFrameRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefV8StackFrame> UnWrap(void* aData);

  bool IsValid() override;
  std::string GetScriptName() override;
  std::string GetScriptNameOrSourceUrl() override;
  std::string GetFunctionName() override;
  int GetLineNumber() override;
  int GetColumn() override;
  bool IsEval() override;
  bool IsConstructor() override;

 protected:
  ~TCefV8StackFrameRef() override = default;

 private:
  cef_v8stack_frame_t* Frame() const { return DataAs<cef_v8stack_frame_t>(); }
};

// Stands for a release callback held by the engine, so that it can be called like a local one.
class TCefv8ArrayBufferReleaseCallbackRef : public TCefBaseRefCountedRef,
                                            public ICefv8ArrayBufferReleaseCallback {
 public:
  explicit TCefv8ArrayBufferReleaseCallbackRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefv8ArrayBufferReleaseCallback> UnWrap(void* aData);

  // aBuffer is the pointer once given to NewArrayBuffer. After this call the memory may be gone
  // and must not be touched.
  void ReleaseBuffer(void* aBuffer) override;

 protected:
  ~TCefv8ArrayBufferReleaseCallbackRef() override = default;

 private:
  cef_v8array_buffer_release_callback_t* Callback() const {
    return DataAs<cef_v8array_buffer_release_callback_t>();
  }
};

// The arguments of a function call as the engine takes them: one structure
// per argument (nil stays nil), each with one reference the engine takes over;
// an empty list starts at nil.
std::vector<cef_v8value_t*> CefV8ArgumentBlock(const TCefv8ValueArray& aArguments);
// Points into the vector's own storage, so the block must stay alive and unchanged until the
// engine call returns. Three arguments give the address of the first of three pointers; none gives
// nil, to go with a count of 0.
cef_v8value_t* const* CefV8BlockStart(const std::vector<cef_v8value_t*>& aBlock);

}  // namespace tmx
