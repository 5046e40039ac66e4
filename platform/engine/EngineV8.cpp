/*
 * Gives the program structures for script exceptions and stack traces, keeps the data it attaches
 * to its own values, and carries calls to its function handlers. The structures fill their
 * function slots in the constructor and answer from data they hold, with null or 0 for a `self`
 * that is not theirs. A handler call takes two steps: CallV8Handler runs the handler and collects
 * an answer, then V8HandlerResult turns that answer into the call's value and settles who owns it.
 * Most of the care goes into references, each of which must be released once or passed on.
 */
#include "platform/engine/EngineV8.h"

#include <algorithm>

namespace tmx::engine {
namespace {

class ExceptionImpl : public ApiObject<cef_v8exception_t> {
 public:
  // `info` must not be null, since the getters follow it unchecked; NewV8Exception makes sure of
  // that.
  explicit ExceptionImpl(std::shared_ptr<const V8ExceptionInfo> info) : info_(std::move(info)) {
    using E = cef_v8exception_t;
    auto* a = Api();
    a->get_message = Catching([](E* self) { return Text(self, &V8ExceptionInfo::message); });
    a->get_source_line = Catching([](E* self) { return Text(self, &V8ExceptionInfo::source_line); });
    a->get_script_resource_name = Catching([](E* self) { return Text(self, &V8ExceptionInfo::resource); });
    a->get_line_number = Catching([](E* self) { return Number(self, &V8ExceptionInfo::line); });
    a->get_start_position = Catching([](E*) -> int { return 0; });
    a->get_end_position = Catching([](E*) -> int { return 0; });
    a->get_start_column = Catching([](E* self) { return Number(self, &V8ExceptionInfo::start_column); });
    a->get_end_column = Catching([](E* self) { return Number(self, &V8ExceptionInfo::end_column); });
  }

 private:
  // The member pointer picks the field, so one function serves all the text slots. The string is
  // new on each call and the receiver frees it.
  static cef_string_userfree_t Text(cef_v8exception_t* self, std::u16string V8ExceptionInfo::*field) {
    auto* me = From<ExceptionImpl>(self);
    return me ? NewUserFree((*me->info_).*field, true) : nullptr;
  }
  static int Number(cef_v8exception_t* self, int V8ExceptionInfo::*field) {
    auto* me = From<ExceptionImpl>(self);
    return me ? (*me->info_).*field : 0;
  }
  std::shared_ptr<const V8ExceptionInfo> info_;
};

// Holds its own copy of the frame, so it stays usable after the program has released the stack
// trace it came from.
class StackFrameImpl : public ApiObject<cef_v8stack_frame_t> {
 public:
  explicit StackFrameImpl(V8FrameInfo info) : info_(std::move(info)) {
    using F = cef_v8stack_frame_t;
    auto* a = Api();
    a->is_valid = Catching([](F* self) -> int { return Me(self) ? 1 : 0; });
    a->get_script_name = Catching([](F* self) { return Text(self, &V8FrameInfo::script_name); });
    // V8FrameInfo keeps a single name for the script, so both name slots answer with it.
    a->get_script_name_or_source_url = Catching([](F* self) { return Text(self, &V8FrameInfo::script_name); });
    a->get_function_name = Catching([](F* self) { return Text(self, &V8FrameInfo::function_name); });
    a->get_line_number = Catching([](F* self) -> int { return Me(self) ? Me(self)->info_.line : 0; });
    a->get_column = Catching([](F* self) -> int { return Me(self) ? Me(self)->info_.column : 0; });
    a->is_eval = Catching([](F* self) -> int { return Me(self) && Me(self)->info_.is_eval ? 1 : 0; });
    a->is_constructor = Catching([](F* self) -> int { return Me(self) && Me(self)->info_.is_constructor ? 1 : 0; });
  }

 private:
  static StackFrameImpl* Me(cef_v8stack_frame_t* self) { return From<StackFrameImpl>(self); }
  static cef_string_userfree_t Text(cef_v8stack_frame_t* self, std::u16string V8FrameInfo::*field) {
    return Me(self) ? NewUserFree(Me(self)->info_.*field, true) : nullptr;
  }
  V8FrameInfo info_;
};

class StackTraceImpl : public ApiObject<cef_v8stack_trace_t> {
 public:
  explicit StackTraceImpl(std::vector<V8FrameInfo> frames) : frames_(std::move(frames)) {
    using T = cef_v8stack_trace_t;
    auto* a = Api();
    a->is_valid = Catching([](T* self) -> int { return From<StackTraceImpl>(self) ? 1 : 0; });
    a->get_frame_count = Catching([](T* self) -> int {
      auto* me = From<StackTraceImpl>(self);
      return me ? static_cast<int>(me->frames_.size()) : 0;
    });
    // Makes a new structure on each call. With three frames, 0 to 2 are answered, 0 being the
    // innermost; -1 and 3 give null.
    a->get_frame = Catching([](T* self, int index) -> cef_v8stack_frame_t* {
      auto* me = From<StackTraceImpl>(self);
      if (!me || index < 0 || index >= static_cast<int>(me->frames_.size())) return nullptr;
      return (new StackFrameImpl(me->frames_[index]))->Api();
    });
  }

 private:
  std::vector<V8FrameInfo> frames_;
};

}  // namespace

cef_v8stack_trace_t* NewV8StackTrace(std::vector<V8FrameInfo> frames) {
  return (new StackTraceImpl(std::move(frames)))->Api();
}

// Null in, null out, so a back end can pass on "no exception" without a check.
cef_v8exception_t* NewV8Exception(std::shared_ptr<const V8ExceptionInfo> info) {
  return info ? (new ExceptionImpl(std::move(info)))->Api() : nullptr;
}

int V8ProgramData::SetUserData(cef_base_ref_counted_t* data) {
  if (!user_created) {
    // The reference was handed in even though the value is refused, so it has to be released here
    // or it would leak.
    if (data && data->release) data->release(data);
    return 0;
  }
  // Null data clears the slot. Setting the same object again also works: the new call brought its
  // own reference, so releasing the old one leaves one in place.
  if (user_data_ && user_data_->release) user_data_->release(user_data_);
  user_data_ = data;
  return 1;
}

cef_base_ref_counted_t* V8ProgramData::UserData() const {
  if (!user_data_) return nullptr;
  // The slot keeps its own reference, so the receiver needs another one to release.
  if (user_data_->add_ref) user_data_->add_ref(user_data_);
  return user_data_;
}

int V8ProgramData::AdjustExternalMemory(int change) {
  if (!user_created) return 0;
  // The total stops at zero: with 100 recorded, a change of -150 gives 0, not -50. The new total
  // is also the return value, so a 0 can mean either an empty total or a value the program did not
  // make.
  external_memory_ = std::max(0, external_memory_ + change);
  return external_memory_;
}

V8HandlerAnswer CallV8Handler(cef_v8handler_t* handler, const std::u16string& name, cef_v8value_t* object,
                              size_t count, cef_v8value_t* const* args) {
  // The untouched answer is not handled, has no value and no exception, which V8HandlerResult
  // turns into undefined.
  V8HandlerAnswer answer;
  // A handler the program left without its function takes no call.
  if (handler == nullptr || handler->execute == nullptr) return answer;
  // The handler gets a reference of its own for each argument and releases it; the caller's
  // references stay as they were. The array belongs to this function and is gone after the call.
  std::vector<cef_v8value_t*> shared(count);
  for (size_t n = 0; n < count; ++n) shared[n] = Share(args[n]);
  const cef_string_t name_view = View(name);
  cef_string_t exception{};
  answer.handled = handler->execute(handler, &name_view, Share(object), count, count ? shared.data() : nullptr,
                                    &answer.retval, &exception) != 0;
  // The text is copied before the line below frees the handler's string. The destructor pointer
  // stays null when the handler set no exception.
  answer.exception = ToU16(&exception);
  if (exception.dtor) exception.dtor(exception.str);
  return answer;
}

cef_v8value_t* V8HandlerResult(V8HandlerAnswer& answer, cef_v8value_t* (*undefined)()) {
  cef_v8value_t* retval = answer.retval;
  // Ownership leaves the answer here, so a second call can neither return nor release the same
  // value again.
  answer.retval = nullptr;
  // An exception wins over everything else: a handler that returns 1 with a value and also sets an
  // exception has the value released, and the result is null. Without an exception, an unhandled
  // call or a missing value gives undefined.
  if (!answer.exception.empty() || !answer.handled || !retval) {
    ReleaseStruct(retval);
    return answer.exception.empty() ? undefined() : nullptr;
  }
  return retval;
}

// Copies the pointers without adding references, because the ones handed in are what the
// destructor releases. The caller's array is not needed afterwards.
V8CallArguments::V8CallArguments(cef_v8value_t* object, size_t count, cef_v8value_t* const* args)
    : object_(object), args_(args, args + count) {}

// Runs on every way out of the call, so early returns need no release code of their own.
V8CallArguments::~V8CallArguments() {
  ReleaseStruct(object_);
  for (cef_v8value_t* arg : args_) ReleaseStruct(arg);
}

}  // namespace tmx::engine
