// What the back ends' JavaScript objects share: their exceptions, what the program keeps on a value it
// made, and the call of a program function's handler (fake/FakeV8.cpp, chromium/ChromiumV8.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/EngineObject.h"

namespace tmx::engine {

// A script exception as the engine's exception structure tells it.
struct V8ExceptionInfo {
  std::u16string message, source_line, resource;
  int line = 0;
  int start_column = 0, end_column = 0;
};

// An exception structure over `info`, with one reference for the receiver. Positions in the script's
// text are not kept: 0.
cef_v8exception_t* NewV8Exception(std::shared_ptr<const V8ExceptionInfo> info);

// One frame of a script's stack, as the engine's stack frame structure tells it (lines and columns
// from 1; names empty when not known).
struct V8FrameInfo {
  std::u16string script_name;
  std::u16string function_name;
  int line = 0;
  int column = 0;
  bool is_eval = false;
  bool is_constructor = false;
};

// A stack trace structure over `frames` (innermost first), with one reference for the receiver.
cef_v8stack_trace_t* NewV8StackTrace(std::vector<V8FrameInfo> frames);

// What the program keeps on a value it made: its user data (one reference) and the external memory it
// says the value holds. Values the program did not make keep neither.
class V8ProgramData {
 public:
  V8ProgramData() = default;
  V8ProgramData(const V8ProgramData&) = delete;
  V8ProgramData& operator=(const V8ProgramData&) = delete;
  ~V8ProgramData() {
    if (user_data_ && user_data_->release) user_data_->release(user_data_);
  }

  bool user_created = false;
  // Takes over the reference to `data`; 0 (and `data` released) for a value the program did not make.
  int SetUserData(cef_base_ref_counted_t* data);
  // The user data with one reference for the receiver, or null.
  cef_base_ref_counted_t* UserData() const;
  int external_memory() const { return external_memory_; }
  int AdjustExternalMemory(int change);

 private:
  cef_base_ref_counted_t* user_data_ = nullptr;
  int external_memory_ = 0;
};

// A program function handler's answer to one call.
struct V8HandlerAnswer {
  bool handled = false;
  cef_v8value_t* retval = nullptr;  // one reference, or null
  std::u16string exception;         // the text it threw, empty when none
};
// Calls `handler` as the engine does: `name`, and the this-object and each argument with one reference
// added for the handler.
V8HandlerAnswer CallV8Handler(cef_v8handler_t* handler, const std::u16string& name, cef_v8value_t* object,
                              size_t count, cef_v8value_t* const* args);

// The value a program function's call gives: null when the handler threw (its retval dropped; the text
// stays in `answer.exception`), the retval, or a new undefined value by `undefined` when it gave none.
cef_v8value_t* V8HandlerResult(V8HandlerAnswer& answer, cef_v8value_t* (*undefined)());

// Fills the value slots that serve what the program keeps on a value it made; `Of` finds it (null:
// not a value of this back end).
template <V8ProgramData* (*Of)(cef_v8value_t*)>
void FillV8ProgramDataSlots(cef_v8value_t* a) {
  a->is_user_created = Catching([](cef_v8value_t* self) -> int {
    V8ProgramData* p = Of(self);
    return p && p->user_created ? 1 : 0;
  });
  a->set_user_data = Catching([](cef_v8value_t* self, cef_base_ref_counted_t* data) -> int {
    if (V8ProgramData* p = Of(self)) return p->SetUserData(data);
    if (data && data->release) data->release(data);
    return 0;
  });
  a->get_user_data = Catching([](cef_v8value_t* self) -> cef_base_ref_counted_t* {
    V8ProgramData* p = Of(self);
    return p ? p->UserData() : nullptr;
  });
  a->get_externally_allocated_memory = Catching([](cef_v8value_t* self) -> int {
    V8ProgramData* p = Of(self);
    return p ? p->external_memory() : 0;
  });
  a->adjust_externally_allocated_memory = Catching([](cef_v8value_t* self, int change) -> int {
    V8ProgramData* p = Of(self);
    return p ? p->AdjustExternalMemory(change) : 0;
  });
}

// The references an execute_function call hands in (its this-object and arguments), released when the
// call ends.
class V8CallArguments {
 public:
  V8CallArguments(cef_v8value_t* object, size_t count, cef_v8value_t* const* args);
  V8CallArguments(const V8CallArguments&) = delete;
  V8CallArguments& operator=(const V8CallArguments&) = delete;
  ~V8CallArguments();

 private:
  cef_v8value_t* object_;
  std::vector<cef_v8value_t*> args_;
};

}  // namespace tmx::engine
