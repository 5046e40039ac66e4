// The fake back end's JavaScript: contexts with a global object, values, properties served by the program's
// accessors and interceptors, functions that call the program's handlers, exceptions and stack traces.
// Qt WebEngine runs script in its own renderer, out of the program's reach; the Chromium back end carries
// the page's script over its protocol (chromium/ChromiumV8.cpp, without accessors and interceptors);
// this one carries all of it for tests (what is not carried is listed in NeutralEntryPoints.cpp).
//
// The script language of the fake is tiny: `Eval` understands `throw <text>`, integer literals, quoted
// strings, true, false, null, undefined, and a property path of the global object (a.b.c). That is
// enough to drive every road of the program's wrappers.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/EngineObject.h"
#include "platform/engine/EngineV8.h"

namespace tmx::engine {
namespace {

// The kind decides which fields of JsData count: b, i, u, d and date for the scalars, s for a
// String's text or a Function's name, elements for indexed values, and buffer for an ArrayBuffer.
enum class Kind {
  Undefined,
  Null,
  Bool,
  Int,
  UInt,
  Double,
  Date,
  String,
  Object,
  Array,
  ArrayBuffer,
  Function
};

struct JsData;
using JsPtr = std::shared_ptr<JsData>;

struct Property {
  // Null for a property that was declared through the accessor; reading it then goes to the owning
  // object's accessor.
  JsPtr value;
  int attribute = V8_PROPERTY_ATTRIBUTE_NONE;
  bool byAccessor = false;
};

using ExceptionInfo = V8ExceptionInfo;

// One JavaScript value; the structures the program holds share it.
struct JsData {
  Kind kind = Kind::Undefined;
  bool b = false;
  int32_t i = 0;
  uint32_t u = 0;
  double d = 0;
  int64_t date = 0;
  std::u16string s;
  // Kept in order of insertion, which is the order get_keys reports. Keys are unique because each
  // insertion follows a failed Find.
  std::vector<std::pair<std::u16string, Property>> props;
  // A null entry is a hole: it counts in the array's length and reads as undefined, but
  // has_value_byindex denies it and get_keys leaves it out.
  std::vector<JsPtr> elements;
  // This and the next three pointers each hold one reference, given up in the destructor.
  cef_v8accessor_t* accessor = nullptr;
  cef_v8interceptor_t* interceptor = nullptr;
  cef_v8handler_t* handler = nullptr;
  cef_v8array_buffer_release_callback_t* releaseCallback = nullptr;
  // The program's own memory, not a copy. It goes back through releaseCallback when the last share
  // of this value ends.
  void* buffer = nullptr;
  size_t bufferLength = 0;
  V8ProgramData program;  // what the program keeps on a value it made
  bool rethrow = false;
  // The pending exception. Throw puts a new record here instead of changing the old one, so
  // exceptions already handed out keep their text.
  std::shared_ptr<ExceptionInfo> exception;

  JsData() = default;
  // A copy would release the same references twice and give the same buffer back twice.
  JsData(const JsData&) = delete;
  JsData& operator=(const JsData&) = delete;
  ~JsData() {
    // The buffer goes back before the callback's own reference is dropped, as that may be the last
    // one.
    if (releaseCallback && releaseCallback->release_buffer && buffer)
      GuardedVoid("v8 array buffer release",
                  [&] { releaseCallback->release_buffer(releaseCallback, buffer); });
    ReleaseStruct(releaseCallback);
    ReleaseStruct(accessor);
    ReleaseStruct(interceptor);
    ReleaseStruct(handler);
  }

  // The pointer leads into the vector, so an insertion or removal makes it stale. Callers must not
  // keep it across a call into the program, which may change the properties.
  Property* Find(const std::u16string& key) {
    for (auto& [k, p] : props)
      if (k == key) return &p;
    return nullptr;
  }
  // Arrays, functions and buffers are objects too, as in JavaScript. The keyed slots, and the
  // indexed get, set and delete, refuse anything for which this is false.
  bool IsObjectLike() const {
    return kind == Kind::Object || kind == Kind::Array || kind == Kind::Function || kind == Kind::ArrayBuffer;
  }
};

JsPtr NewData(Kind kind) {
  auto d = std::make_shared<JsData>();
  d->kind = kind;
  return d;
}

// Takes the text out of an engine string record the program may have filled, leaving it empty.
std::u16string TakeText(cef_string_t& record) {
  // The text is copied out before dtor frees it. A record without a dtor is only read, and the
  // reset below keeps the same string from being freed a second time.
  std::u16string text = ToU16(&record);
  if (record.dtor) record.dtor(record.str);
  record = cef_string_t{};
  return text;
}

// ---- Exceptions, stack frames, stack traces ----

// The scripts being evaluated on this thread, innermost last.
thread_local std::vector<V8FrameInfo> t_evalFrames;

// Walks the scripts from the innermost outwards. With a.js evaluating b.js evaluating c.js and a
// limit of 2, the trace holds c.js and b.js; a limit of 0 or less gives an empty trace. Function
// calls add no frames here, only eval does.
cef_v8stack_trace_t* CurrentStackTrace(int frameLimit) {
  std::vector<V8FrameInfo> frames;
  for (auto it = t_evalFrames.rbegin();
       it != t_evalFrames.rend() && static_cast<int>(frames.size()) < frameLimit; ++it)
    frames.push_back(*it);
  return NewV8StackTrace(std::move(frames));
}

// ---- Values ----

class ValueImpl;
cef_v8value_t* NewValue(const JsPtr& data);
JsPtr DataOf(cef_v8value_t* v);

// A program callback's answer: whether it handled the access, its value and its exception text.
struct Answer {
  bool handled = false;
  // A reference that belongs to whoever holds the answer: GetterResult passes it on or releases
  // it, and a caller that ignores the answer has to release it.
  cef_v8value_t* value = nullptr;
  std::u16string exception;
};

// A handle onto shared data. Reading the same property twice gives two handles but one JsData, so
// changes and exceptions seen through one show through the other, and identity is judged by the
// data.
class ValueImpl : public ApiObject<cef_v8value_t> {
 public:
  explicit ValueImpl(JsPtr data) : data_(std::move(data)) { Fill(Api()); }
  const JsPtr& Data() const { return data_; }

 private:
  // Null when no ValueImpl is found behind the structure; the slots then answer with zero or null.
  // The raw pointer is good for as long as the handle lives.
  static JsData* D(cef_v8value_t* self) {
    auto* me = From<ValueImpl>(self);
    return me ? me->data_.get() : nullptr;
  }
  template <class P>
  static int Is(cef_v8value_t* self, P pred) {
    JsData* d = D(self);
    return d && pred(*d) ? 1 : 0;
  }
  static void Fill(cef_v8value_t* a);

  JsPtr data_;
};

// Returns a share, not a bare pointer, so data stored in a property or element outlives the handle
// it came through.
JsPtr DataOf(cef_v8value_t* v) {
  auto* me = ApiObject<cef_v8value_t>::From<ValueImpl>(v);
  return me ? me->Data() : nullptr;
}

// Makes another handle for the same data, never a copy of the value. The receiver gets the
// handle's first reference.
cef_v8value_t* NewValue(const JsPtr& data) {
  return data ? (new ValueImpl(data))->Api() : nullptr;
}

void Throw(JsData& target, const std::u16string& message) {
  // A fresh record each time; an exception still pending on the target is replaced.
  auto info = std::make_shared<ExceptionInfo>();
  info->message = message;
  target.exception = std::move(info);
}

// The program's accessor or interceptor getter, called with `self` as the object.
template <class Call>
Answer AskGetter(cef_v8value_t* self, Call call) {
  Answer answer;
  cef_string_t exception{};
  // The callee gets a reference of its own to the object, so the caller's stays untouched. Value
  // and exception start out empty, and a callback that writes neither leaves a plain "not
  // handled".
  answer.handled = call(Share(self), &answer.value, &exception) != 0;
  answer.exception = TakeText(exception);
  return answer;
}
template <class Call>
Answer AskSetter(cef_v8value_t* self, cef_v8value_t* value, Call call) {
  Answer answer;
  cef_string_t exception{};
  // Object and value are both shared for the callee. The slot that called still holds the value's
  // original reference and drops it when it returns.
  answer.handled = call(Share(self), Share(value), &exception) != 0;
  answer.exception = TakeText(exception);
  return answer;
}

// Ends a getter road: the exception goes onto the object and the value is dropped; otherwise the value.
cef_v8value_t* GetterResult(JsData& d, Answer& a) {
  // Exception text outranks a value. If a getter supplies both, the value is released, or its
  // reference would be lost, and the reader gets null with the exception waiting on the object.
  if (!a.exception.empty()) {
    ReleaseStruct(a.value);
    Throw(d, a.exception);
    return nullptr;
  }
  // A getter that handled the access without giving a value reads as undefined, so null is left to
  // mean failure.
  return a.value ? a.value : NewValue(NewData(Kind::Undefined));
}
// Only exception text makes the result 0; whether the access was handled is for the caller to
// judge beforehand.
int SetterResult(JsData& d, const Answer& a) {
  if (!a.exception.empty()) {
    Throw(d, a.exception);
    return 0;
  }
  return 1;
}

// Asks in a fixed order: the interceptor, then the accessor for properties declared with it, then
// the stored value. An interceptor that declines lets the search go on, but its exception text
// ends it even if it returned 0.
cef_v8value_t* GetByKey(cef_v8value_t* self, JsData& d, const std::u16string& key) {
  const cef_string_t name = View(key);
  if (d.interceptor && d.interceptor->get_byname) {
    Answer a = AskGetter(self, [&](cef_v8value_t* o, cef_v8value_t** r, cef_string_t* e) {
      return d.interceptor->get_byname(d.interceptor, &name, o, r, e);
    });
    if (a.handled || !a.exception.empty()) return GetterResult(d, a);
    // The interceptor declined but may have set a value all the same; without this release that
    // reference would leak.
    ReleaseStruct(a.value);
  }
  // Looked up only after the interceptor was asked, since that call may add or delete properties
  // and move what the pointer leads to.
  Property* p = d.Find(key);
  if (p && p->byAccessor && d.accessor && d.accessor->get) {
    Answer a = AskGetter(self, [&](cef_v8value_t* o, cef_v8value_t** r, cef_string_t* e) {
      return d.accessor->get(d.accessor, &name, o, r, e);
    });
    if (a.handled || !a.exception.empty()) return GetterResult(d, a);
    ReleaseStruct(a.value);
    // Such a property has no stored value to fall back on, so a getter that declines gives
    // undefined.
    return NewValue(NewData(Kind::Undefined));
  }
  // A missing key is undefined, not null. A declared property whose accessor has no getter ends
  // here as well, with its value null.
  return NewValue(p && p->value ? p->value : NewData(Kind::Undefined));
}

cef_v8value_t* GetByIndex(cef_v8value_t* self, JsData& d, int index) {
  if (d.interceptor && d.interceptor->get_byindex) {
    Answer a = AskGetter(self, [&](cef_v8value_t* o, cef_v8value_t** r, cef_string_t* e) {
      return d.interceptor->get_byindex(d.interceptor, index, o, r, e);
    });
    if (a.handled || !a.exception.empty()) return GetterResult(d, a);
    ReleaseStruct(a.value);
  }
  // With three elements, index 5 reads as undefined, and so does a hole within the range.
  // Accessors play no part for indexes.
  if (index >= 0 && index < static_cast<int>(d.elements.size()) && d.elements[index])
    return NewValue(d.elements[index]);
  return NewValue(NewData(Kind::Undefined));
}

// Follows the order of GetByKey. The attribute counts only when the property is created; writing
// to an existing one changes its value and leaves its attribute alone.
int SetByKey(cef_v8value_t* self, JsData& d, const std::u16string& key, cef_v8value_t* value, int attribute) {
  const cef_string_t name = View(key);
  if (d.interceptor && d.interceptor->set_byname) {
    Answer a = AskSetter(self, value, [&](cef_v8value_t* o, cef_v8value_t* v, cef_string_t* e) {
      return d.interceptor->set_byname(d.interceptor, &name, o, v, e);
    });
    // Once the interceptor has handled or thrown, nothing is stored here; the value is the
    // interceptor's to keep.
    if (a.handled || !a.exception.empty()) return SetterResult(d, a);
  }
  Property* p = d.Find(key);
  if (p && p->byAccessor && d.accessor) {
    // An accessor without its setter leaves the property as it is.
    if (!d.accessor->set) return 0;
    Answer a = AskSetter(self, value, [&](cef_v8value_t* o, cef_v8value_t* v, cef_string_t* e) {
      return d.accessor->set(d.accessor, &name, o, v, e);
    });
    return SetterResult(d, a);
  }
  // The first write with the READONLY attribute creates the property and succeeds, the second
  // finds it and returns 0. An interceptor has had its chance before this check.
  if (p && (p->attribute & V8_PROPERTY_ATTRIBUTE_READONLY)) return 0;
  // Fails for a null value, so a stored property always has data unless it was declared through
  // the accessor.
  JsPtr stored = DataOf(value);
  if (!stored) return 0;
  if (p) {
    p->value = stored;
  } else {
    d.props.emplace_back(key, Property{stored, attribute, false});
  }
  return 1;
}

// A negative index is refused before the interceptor is asked. Elements are stored on any
// object-like value, not just on arrays.
int SetByIndex(cef_v8value_t* self, JsData& d, int index, cef_v8value_t* value) {
  if (index < 0) return 0;
  if (d.interceptor && d.interceptor->set_byindex) {
    Answer a = AskSetter(self, value, [&](cef_v8value_t* o, cef_v8value_t* v, cef_string_t* e) {
      return d.interceptor->set_byindex(d.interceptor, index, o, v, e);
    });
    if (a.handled || !a.exception.empty()) return SetterResult(d, a);
  }
  JsPtr stored = DataOf(value);
  if (!stored) return 0;
  // Writing index 4 into two elements resizes to 5; indexes 2 and 3 become holes.
  if (index >= static_cast<int>(d.elements.size())) d.elements.resize(index + 1);
  d.elements[index] = stored;
  return 1;
}

// Calls the function's handler with `object` as this and the arguments (one reference each for the
// handler); a thrown text becomes the function's exception.
cef_v8value_t* Execute(JsData& fn, cef_v8value_t* object, size_t count, cef_v8value_t* const* args) {
  // An exception left from an earlier call would otherwise look like the outcome of this one.
  fn.exception.reset();
  if (fn.kind != Kind::Function || !fn.handler) {
    // The exception is put on the value that was called, not on the object used as this. The
    // caller therefore checks has_exception on the function, here as well as after a throw in the
    // handler.
    Throw(fn, u"TypeError: not a function");
    return nullptr;
  }
  // The function's name travels in fn.s, so one handler can serve several functions and tell them
  // apart.
  V8HandlerAnswer answer = CallV8Handler(fn.handler, fn.s, object, count, args);
  cef_v8value_t* result = V8HandlerResult(answer, [] { return NewValue(NewData(Kind::Undefined)); });
  if (!answer.exception.empty()) Throw(fn, answer.exception);
  return result;
}

V8ProgramData* ProgramDataOf(cef_v8value_t* v) {
  JsPtr d = DataOf(v);
  // The local share ends on return; the pointer stays good only because the handle v still holds
  // the data.
  return d ? &d->program : nullptr;
}

// Fills every slot of the C structure. Slots that receive references take them into a holder
// first, so that each early return releases them as well.
void ValueImpl::Fill(cef_v8value_t* a) {
  FillV8ProgramDataSlots<ProgramDataOf>(a);
  a->is_valid = Catching([](cef_v8value_t* self) -> int { return Is(self, [](JsData&) { return true; }); });
  a->is_undefined = Catching([](cef_v8value_t* self) -> int {
    return Is(self, [](JsData& d) { return d.kind == Kind::Undefined; });
  });
  a->is_null = Catching(
      [](cef_v8value_t* self) -> int { return Is(self, [](JsData& d) { return d.kind == Kind::Null; }); });
  a->is_bool = Catching(
      [](cef_v8value_t* self) -> int { return Is(self, [](JsData& d) { return d.kind == Kind::Bool; }); });
  a->is_int = Catching(
      [](cef_v8value_t* self) -> int { return Is(self, [](JsData& d) { return d.kind == Kind::Int; }); });
  a->is_uint = Catching(
      [](cef_v8value_t* self) -> int { return Is(self, [](JsData& d) { return d.kind == Kind::UInt; }); });
  a->is_double = Catching(
      [](cef_v8value_t* self) -> int { return Is(self, [](JsData& d) { return d.kind == Kind::Double; }); });
  a->is_date = Catching(
      [](cef_v8value_t* self) -> int { return Is(self, [](JsData& d) { return d.kind == Kind::Date; }); });
  a->is_string = Catching(
      [](cef_v8value_t* self) -> int { return Is(self, [](JsData& d) { return d.kind == Kind::String; }); });
  a->is_object = Catching(
      [](cef_v8value_t* self) -> int { return Is(self, [](JsData& d) { return d.IsObjectLike(); }); });
  a->is_array = Catching(
      [](cef_v8value_t* self) -> int { return Is(self, [](JsData& d) { return d.kind == Kind::Array; }); });
  a->is_array_buffer = Catching([](cef_v8value_t* self) -> int {
    return Is(self, [](JsData& d) { return d.kind == Kind::ArrayBuffer; });
  });
  a->is_function = Catching([](cef_v8value_t* self) -> int {
    return Is(self, [](JsData& d) { return d.kind == Kind::Function; });
  });
  a->is_same = Catching([](cef_v8value_t* self, cef_v8value_t* that) -> int {
    Adopt<cef_v8value_t> other(that);
    JsData* d = D(self);
    JsPtr o = DataOf(that);
    // Compares identity, not content: two handles to one object are the same, while two strings
    // created apart with equal text are not.
    return d && o.get() == d ? 1 : 0;
  });
  a->get_bool_value = Catching([](cef_v8value_t* self) -> int {
    JsData* d = D(self);
    // No conversion to a truth value takes place: an Int of 1 gives 0 here, as only a Bool can
    // answer 1.
    return d && d->kind == Kind::Bool && d->b ? 1 : 0;
  });
  a->get_int_value = Catching([](cef_v8value_t* self) -> int32_t {
    JsData* d = D(self);
    if (!d) return 0;
    if (d->kind == Kind::Int) return d->i;
    // Keeps the bit pattern, so the unsigned value 4294967295 comes out as -1.
    if (d->kind == Kind::UInt) return static_cast<int32_t>(d->u);
    // Drops the fraction towards zero: 3.9 gives 3 and -3.9 gives -3.
    if (d->kind == Kind::Double) return static_cast<int32_t>(d->d);
    return 0;
  });
  a->get_uint_value = Catching([](cef_v8value_t* self) -> uint32_t {
    JsData* d = D(self);
    if (!d) return 0;
    if (d->kind == Kind::UInt) return d->u;
    // The reverse of get_int_value: -1 comes out as 4294967295. A Double is not converted here and
    // gives 0.
    if (d->kind == Kind::Int) return static_cast<uint32_t>(d->i);
    return 0;
  });
  a->get_double_value = Catching([](cef_v8value_t* self) -> double {
    JsData* d = D(self);
    if (!d) return 0;
    // Both 32-bit integer kinds fit into a double exactly, so nothing is lost on the way.
    switch (d->kind) {
      case Kind::Double:
        return d->d;
      case Kind::Int:
        return d->i;
      case Kind::UInt:
        return d->u;
      default:
        return 0;
    }
  });
  a->get_date_value = Catching([](cef_v8value_t* self) -> cef_basetime_t {
    JsData* d = D(self);
    return cef_basetime_t{d && d->kind == Kind::Date ? d->date : 0};
  });
  a->get_string_value = Catching([](cef_v8value_t* self) -> cef_string_userfree_t {
    JsData* d = D(self);
    // Numbers and other kinds are not turned into text; they give null.
    return d && d->kind == Kind::String ? NewUserFree(d->s, true) : nullptr;
  });
  a->has_exception = Catching(
      [](cef_v8value_t* self) -> int { return Is(self, [](JsData& d) { return d.exception != nullptr; }); });
  a->get_exception = Catching([](cef_v8value_t* self) -> cef_v8exception_t* {
    JsData* d = D(self);
    return d && d->exception ? NewV8Exception(d->exception) : nullptr;
  });
  a->clear_exception = Catching([](cef_v8value_t* self) -> int {
    JsData* d = D(self);
    if (!d) return 0;
    // Succeeds whether or not an exception was pending.
    d->exception.reset();
    return 1;
  });
  a->will_rethrow_exceptions =
      Catching([](cef_v8value_t* self) -> int { return Is(self, [](JsData& d) { return d.rethrow; }); });
  a->set_rethrow_exceptions = Catching([](cef_v8value_t* self, int rethrow) -> int {
    JsData* d = D(self);
    if (!d) return 0;
    d->rethrow = rethrow != 0;
    return 1;
  });
  a->has_value_bykey = Catching([](cef_v8value_t* self, const cef_string_t* key) -> int {
    JsData* d = D(self);
    // Looks at the stored properties alone. Names that only the interceptor knows are not found,
    // and the program's code is not called.
    return d && d->IsObjectLike() && d->Find(ToU16(key)) ? 1 : 0;
  });
  a->has_value_byindex = Catching([](cef_v8value_t* self, int index) -> int {
    JsData* d = D(self);
    return d && index >= 0 && index < static_cast<int>(d->elements.size()) && d->elements[index] ? 1 : 0;
  });
  a->delete_value_bykey = Catching([](cef_v8value_t* self, const cef_string_t* key) -> int {
    JsData* d = D(self);
    if (!d || !d->IsObjectLike()) return 0;
    const std::u16string k = ToU16(key);
    auto it = std::find_if(d->props.begin(), d->props.end(), [&](auto& p) { return p.first == k; });
    // Deleting a key that is not there counts as success, as JavaScript's delete does; only the
    // DONTDELETE attribute makes it fail.
    if (it == d->props.end()) return 1;
    if (it->second.attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE) return 0;
    d->props.erase(it);
    return 1;
  });
  a->delete_value_byindex = Catching([](cef_v8value_t* self, int index) -> int {
    JsData* d = D(self);
    if (!d || !d->IsObjectLike() || index < 0) return 0;
    // Leaves a hole instead of closing the gap: deleting index 1 of three elements keeps the
    // length at 3 and the keys 0 and 2. An index past the end succeeds without change.
    if (index < static_cast<int>(d->elements.size())) d->elements[index].reset();
    return 1;
  });
  a->get_value_bykey = Catching([](cef_v8value_t* self, const cef_string_t* key) -> cef_v8value_t* {
    JsData* d = D(self);
    return d && d->IsObjectLike() ? GetByKey(self, *d, ToU16(key)) : nullptr;
  });
  a->get_value_byindex = Catching([](cef_v8value_t* self, int index) -> cef_v8value_t* {
    JsData* d = D(self);
    return d && d->IsObjectLike() && index >= 0 ? GetByIndex(self, *d, index) : nullptr;
  });
  a->set_value_bykey = Catching([](cef_v8value_t* self, const cef_string_t* key, cef_v8value_t* value,
                                   cef_v8_propertyattribute_t attribute) -> int {
    // What gets stored is the shared data, never this handle, so the reference that came with the
    // call can end here in every case.
    Adopt<cef_v8value_t> held(value);
    JsData* d = D(self);
    return d && d->IsObjectLike() ? SetByKey(self, *d, ToU16(key), value, attribute) : 0;
  });
  a->set_value_byindex = Catching([](cef_v8value_t* self, int index, cef_v8value_t* value) -> int {
    Adopt<cef_v8value_t> held(value);
    JsData* d = D(self);
    return d && d->IsObjectLike() ? SetByIndex(self, *d, index, value) : 0;
  });
  a->set_value_byaccessor = Catching([](cef_v8value_t* self, const cef_string_t* key, cef_v8_accesscontrol_t,
                                        cef_v8_propertyattribute_t attribute) -> int {
    JsData* d = D(self);
    // A declared property stores no value of its own, so without an accessor on the object there
    // would be nobody to answer for it.
    if (!d || !d->IsObjectLike() || !d->accessor) return 0;
    const std::u16string k = ToU16(key);
    // Redeclaring an existing property drops its stored value and takes the new attribute, unlike
    // a write through SetByKey.
    if (Property* p = d->Find(k)) {
      *p = Property{nullptr, attribute, true};
    } else {
      d->props.emplace_back(k, Property{nullptr, attribute, true});
    }
    return 1;
  });
  a->get_keys = Catching([](cef_v8value_t* self, cef_string_list_t keys) -> int {
    JsData* d = D(self);
    if (!d || !d->IsObjectLike() || !keys) return 0;
    // Indexes come first in ascending order, then named properties in order of insertion. Elements
    // 0 and 2 with a property "name" give "0", "2", "name". The keys are appended, so what the
    // list held before stays.
    for (size_t n = 0; n < d->elements.size(); ++n) {
      if (!d->elements[n]) continue;
      const std::u16string index = FromUtf8(std::to_string(n));
      const cef_string_t v = View(index);
      cef_string_list_append(keys, &v);
    }
    for (auto& [k, p] : d->props) {
      if (p.attribute & V8_PROPERTY_ATTRIBUTE_DONTENUM) continue;
      const cef_string_t v = View(k);
      cef_string_list_append(keys, &v);
    }
    return 1;
  });
  a->get_array_length = Catching([](cef_v8value_t* self) -> int {
    JsData* d = D(self);
    // Holes count. Other kinds give 0 even when elements were stored on them.
    return d && d->kind == Kind::Array ? static_cast<int>(d->elements.size()) : 0;
  });
  a->get_array_buffer_release_callback =
      Catching([](cef_v8value_t* self) -> cef_v8array_buffer_release_callback_t* {
        JsData* d = D(self);
        return d && d->kind == Kind::ArrayBuffer ? Share(d->releaseCallback) : nullptr;
      });
  a->neuter_array_buffer = Catching([](cef_v8value_t* self) -> int {
    JsData* d = D(self);
    if (!d || d->kind != Kind::ArrayBuffer) return 0;
    // Only the length is cleared. The buffer pointer has to stay, because the destructor needs it
    // to give the memory back to the program.
    d->bufferLength = 0;
    return 1;
  });
  a->get_function_name = Catching([](cef_v8value_t* self) -> cef_string_userfree_t {
    JsData* d = D(self);
    return d && d->kind == Kind::Function ? NewUserFree(d->s, true) : nullptr;
  });
  a->get_function_handler = Catching([](cef_v8value_t* self) -> cef_v8handler_t* {
    JsData* d = D(self);
    return d && d->kind == Kind::Function ? Share(d->handler) : nullptr;
  });
  a->execute_function = Catching([](cef_v8value_t* self, cef_v8value_t* object, size_t count,
                                    cef_v8value_t* const* args) -> cef_v8value_t* {
    // Built before self is looked at, so the references that came with the call are taken care of
    // even when nothing is executed.
    V8CallArguments held(object, count, args);
    JsData* d = D(self);
    return d ? Execute(*d, object, count, args) : nullptr;
  });
  a->execute_function_with_context =
      Catching([](cef_v8value_t* self, cef_v8context_t* context, cef_v8value_t* object, size_t count,
                  cef_v8value_t* const* args) -> cef_v8value_t* {
        Adopt<cef_v8context_t> heldContext(context);
        V8CallArguments held(object, count, args);
        JsData* d = D(self);
        return d && context ? Execute(*d, object, count, args) : nullptr;
      });
}

// ---- Contexts ----

struct ContextData {
  // Shared by every handle to the context; get_global wraps this same data each time, so
  // properties set through one handle are seen by the next script.
  JsPtr global = NewData(Kind::Object);
};

// The contexts entered on this thread, innermost last.
thread_local std::vector<std::shared_ptr<ContextData>> t_entered;

// Evaluates the fake's tiny script language in the context; false with the exception filled when it throws.
bool Evaluate(cef_v8value_t* global, const std::u16string& code, const std::u16string& url, int line,
              cef_v8value_t** retval, ExceptionInfo& exception) {
  // Returns false so that each failing branch can fill the exception and leave in one statement.
  // The whole script serves as the source line.
  auto fail = [&](const std::u16string& message) {
    exception.message = message;
    exception.source_line = code;
    exception.resource = url;
    exception.line = line;
    return false;
  };
  // The tests below work on UTF-8 bytes. Quotes, digits and dots are ASCII, so cutting at them
  // cannot split a longer character.
  const std::string text = ToUtf8(code);
  // "throw boom" ends as "Uncaught boom". Tested first, so the rest of the text is never taken for
  // a literal or a path.
  if (text.rfind("throw ", 0) == 0) return fail(FromUtf8("Uncaught " + text.substr(6)));
  // Has to come before the digit test below, which an empty text would pass and then hand to stoi.
  if (text.empty()) return fail(u"SyntaxError: Unexpected end of input");
  auto literal = [&](JsPtr d) {
    *retval = NewValue(d);
    return true;
  };
  if (text == "undefined") return literal(NewData(Kind::Undefined));
  if (text == "null") return literal(NewData(Kind::Null));
  if (text == "true" || text == "false") {
    JsPtr d = NewData(Kind::Bool);
    d->b = text == "true";
    return literal(d);
  }
  // The minimum of two keeps a lone quote from serving as both ends. The text between is taken as
  // it stands, without escapes, so '' gives an empty string.
  if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front()) {
    JsPtr d = NewData(Kind::String);
    d->s = FromUtf8(text.substr(1, text.size() - 2));
    return literal(d);
  }
  // At most nine digits, so the largest literal is 999999999, which fits an int32_t and cannot
  // make stoi throw. Signs and decimal points are not digits; such text goes on as a property
  // path.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
      text.size() < 10) {
    JsPtr d = NewData(Kind::Int);
    d->i = std::stoi(text);
    return literal(d);
  }
  // A property path of the global object.
  cef_v8value_t* current = Share(global);
  size_t start = 0;
  // Each round resolves one name and moves from the holder to the value found. For "a.b" the first
  // round reads a from the global object and goes on at position 2; the second reads b from that
  // value and ends.
  while (current) {
    const size_t dot = text.find('.', start);
    // For the last name dot is npos, and the huge count makes substr take everything that is left.
    const std::u16string key = FromUtf8(text.substr(start, dot - start));
    JsPtr holder = DataOf(current);
    // GetByKey gives undefined for a missing name, so the ReferenceError has to be decided here.
    // With an interceptor the name may exist without being stored, so the interceptor is asked and
    // a name it declines reads as undefined.
    const bool known = holder && (holder->Find(key) || holder->interceptor);
    cef_v8value_t* next = nullptr;
    if (known) {
      const cef_string_t k = View(key);
      // Goes through the public slot, so accessors and interceptors run just as they do when the
      // program reads the property itself.
      next = current->get_value_bykey(current, &k);
    }
    if (holder && holder->exception) {
      const std::u16string thrown = holder->exception->message;
      // The exception moves from the object to the script's result. Left in place, it would also
      // fail the next script that passes through this object.
      holder->exception.reset();
      ReleaseStruct(current);
      ReleaseStruct(next);
      return fail(u"Uncaught " + thrown);
    }
    // The holder is no longer needed once the next value is in hand; this gives up the share taken
    // at the start or the previous round's value.
    ReleaseStruct(current);
    if (!known || !next) {
      ReleaseStruct(next);
      return fail(u"ReferenceError: " + key + u" is not defined");
    }
    current = next;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  *retval = current;
  return true;
}

class ContextImpl : public ApiObject<cef_v8context_t> {
 public:
  explicit ContextImpl(std::shared_ptr<ContextData> data) : data_(std::move(data)) {
    auto* a = Api();
    // A test's context belongs to no browser or frame, and its thread has no task runner of its own.
    a->get_task_runner = Catching([](cef_v8context_t*) -> cef_task_runner_t* { return nullptr; });
    a->is_valid = Catching([](cef_v8context_t* self) -> int { return From<ContextImpl>(self) ? 1 : 0; });
    a->get_browser = Catching([](cef_v8context_t*) -> cef_browser_t* { return nullptr; });
    a->get_frame = Catching([](cef_v8context_t*) -> cef_frame_t* { return nullptr; });
    a->get_global = Catching([](cef_v8context_t* self) -> cef_v8value_t* {
      auto* me = From<ContextImpl>(self);
      return me ? NewValue(me->data_->global) : nullptr;
    });
    a->enter = Catching([](cef_v8context_t* self) -> int {
      auto* me = From<ContextImpl>(self);
      if (!me) return 0;
      // Pushes a share of the data, not the handle, so an entered context stays alive even if the
      // program lets its handle go.
      t_entered.push_back(me->data_);
      return 1;
    });
    a->exit = Catching([](cef_v8context_t* self) -> int {
      auto* me = From<ContextImpl>(self);
      // Contexts must be left in the reverse order of entering. Leaving any but the innermost
      // returns 0 and changes nothing, and a context entered twice needs two exits.
      if (!me || t_entered.empty() || t_entered.back() != me->data_) return 0;
      t_entered.pop_back();
      return 1;
    });
    a->is_same = Catching([](cef_v8context_t* self, cef_v8context_t* that) -> int {
      Adopt<cef_v8context_t> other(that);
      auto* me = From<ContextImpl>(self);
      auto* it = From<ContextImpl>(that);
      // Handles are made anew on each request, so only the data behind them can show that two
      // contexts are one.
      return me && it && me->data_ == it->data_ ? 1 : 0;
    });
    a->eval = Catching([](cef_v8context_t* self, const cef_string_t* code, const cef_string_t* url, int line,
                          cef_v8value_t** retval, cef_v8exception_t** exception) -> int {
      auto* me = From<ContextImpl>(self);
      // Both out pointers are required, because one of them carries the result whichever way the
      // script ends.
      if (!me || !retval || !exception) return 0;
      *retval = nullptr;
      *exception = nullptr;
      // Pushed before evaluation, so that a stack trace taken by an accessor or interceptor during
      // the script shows this script on top.
      t_evalFrames.push_back(V8FrameInfo{ToU16(url), {}, line, 0, true, false});
      auto info = std::make_shared<ExceptionInfo>();
      cef_v8value_t* global = NewValue(me->data_->global);
      const bool ok = Evaluate(global, ToU16(code), ToU16(url), line, retval, *info);
      ReleaseStruct(global);
      // Evaluate reports a throwing script by its return value, so this line is reached on success
      // and failure alike and the stack stays balanced.
      t_evalFrames.pop_back();
      if (!ok) *exception = NewV8Exception(info);
      return ok ? 1 : 0;
    });
  }

 private:
  std::shared_ptr<ContextData> data_;
};

cef_v8context_t* EnteredContext() {
  // A new handle for the innermost context, or null when this thread has entered none.
  return t_entered.empty() ? nullptr : (new ContextImpl(t_entered.back()))->Api();
}

// Fills the data before a handle to it exists, so no half-made value is seen. Objects, arrays,
// buffers and functions are made through it as well.
cef_v8value_t* NewScalar(Kind kind, std::function<void(JsData&)> fill = nullptr) {
  JsPtr d = NewData(kind);
  if (fill) fill(*d);
  return NewValue(d);
}

}  // namespace
}  // namespace tmx::engine

using namespace tmx::engine;

// ---- Entry points ----

CEF_EXPORT struct _cef_v8context_t* cef_v8context_get_current_context(void) {
  return Guarded("cef_v8context_get_current_context", static_cast<cef_v8context_t*>(nullptr),
                 [] { return EnteredContext(); });
}
// Gives the same answer as the current context, since the fake keeps a single stack per thread.
CEF_EXPORT struct _cef_v8context_t* cef_v8context_get_entered_context(void) {
  return Guarded("cef_v8context_get_entered_context", static_cast<cef_v8context_t*>(nullptr),
                 [] { return EnteredContext(); });
}
CEF_EXPORT int cef_v8context_in_context(void) {
  return t_entered.empty() ? 0 : 1;
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_undefined(void) {
  return Guarded("cef_v8value_create_undefined", static_cast<cef_v8value_t*>(nullptr),
                 [] { return NewScalar(Kind::Undefined); });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_null(void) {
  return Guarded("cef_v8value_create_null", static_cast<cef_v8value_t*>(nullptr),
                 [] { return NewScalar(Kind::Null); });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_bool(int value) {
  // Any value other than 0 becomes true.
  return Guarded("cef_v8value_create_bool", static_cast<cef_v8value_t*>(nullptr),
                 [&] { return NewScalar(Kind::Bool, [&](JsData& d) { d.b = value != 0; }); });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_int(int32_t value) {
  return Guarded("cef_v8value_create_int", static_cast<cef_v8value_t*>(nullptr),
                 [&] { return NewScalar(Kind::Int, [&](JsData& d) { d.i = value; }); });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_uint(uint32 value) {
  return Guarded("cef_v8value_create_uint", static_cast<cef_v8value_t*>(nullptr),
                 [&] { return NewScalar(Kind::UInt, [&](JsData& d) { d.u = value; }); });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_double(double value) {
  return Guarded("cef_v8value_create_double", static_cast<cef_v8value_t*>(nullptr),
                 [&] { return NewScalar(Kind::Double, [&](JsData& d) { d.d = value; }); });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_date(cef_basetime_t value) {
  return Guarded("cef_v8value_create_date", static_cast<cef_v8value_t*>(nullptr),
                 [&] { return NewScalar(Kind::Date, [&](JsData& d) { d.date = value.val; }); });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_string(const cef_string_t* value) {
  return Guarded("cef_v8value_create_string", static_cast<cef_v8value_t*>(nullptr),
                 [&] { return NewScalar(Kind::String, [&](JsData& d) { d.s = ToU16(value); }); });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_object(struct _cef_v8accessor_t* accessor,
                                                            struct _cef_v8interceptor_t* interceptor) {
  // The new object takes over both references, also when it cannot be made.
  Adopt<cef_v8accessor_t> a(accessor);
  Adopt<cef_v8interceptor_t> i(interceptor);
  return Guarded("cef_v8value_create_object", static_cast<cef_v8value_t*>(nullptr), [&] {
    return NewScalar(Kind::Object, [&](JsData& d) {
      d.program.user_created = true;
      // Take moves the reference into the data, whose destructor releases it from then on; what
      // was not taken is released by the holder above.
      d.accessor = a.Take();
      d.interceptor = i.Take();
    });
  });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_array(int length) {
  return Guarded("cef_v8value_create_array", static_cast<cef_v8value_t*>(nullptr), [&] {
    return NewScalar(Kind::Array, [&](JsData& d) {
      d.program.user_created = true;
      // A negative length makes an empty array. With length 3 the array has three holes, which
      // count in its length and read as undefined.
      d.elements.resize(std::max(0, length));
    });
  });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_array_buffer(
    void* buffer, size_t length, struct _cef_v8array_buffer_release_callback_t* release_callback) {
  Adopt<cef_v8array_buffer_release_callback_t> callback(release_callback);
  return Guarded("cef_v8value_create_array_buffer", static_cast<cef_v8value_t*>(nullptr), [&] {
    return NewScalar(Kind::ArrayBuffer, [&](JsData& d) {
      d.program.user_created = true;
      // The memory is not copied, so the program must keep it in place until the release callback
      // runs, or without a callback until the last handle to the value is gone.
      d.buffer = buffer;
      d.bufferLength = length;
      d.releaseCallback = callback.Take();
    });
  });
}
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_function(const cef_string_t* name,
                                                              struct _cef_v8handler_t* handler) {
  Adopt<cef_v8handler_t> h(handler);
  return Guarded("cef_v8value_create_function", static_cast<cef_v8value_t*>(nullptr),
                 [&]() -> cef_v8value_t* {
                   // Without a handler there is nothing to call, so no function is made.
                   if (!h) return nullptr;
                   return NewScalar(Kind::Function, [&](JsData& d) {
                     d.program.user_created = true;
                     d.s = ToU16(name);
                     d.handler = h.Take();
                   });
                 });
}
CEF_EXPORT struct _cef_v8stack_trace_t* cef_v8stack_trace_get_current(int frame_limit) {
  return Guarded("cef_v8stack_trace_get_current", static_cast<cef_v8stack_trace_t*>(nullptr),
                 [&] { return CurrentStackTrace(frame_limit); });
}

// A new context of the fake renderer with an empty global object (for tests).
CEF_EXPORT struct _cef_v8context_t* tmx_fake_v8_context_create(void) {
  // Each call makes data of its own, so two contexts never count as the same. The new context is
  // not entered; the caller has to do that before it shows up as the current one.
  return Guarded("tmx_fake_v8_context_create", static_cast<cef_v8context_t*>(nullptr),
                 [] { return (new ContextImpl(std::make_shared<ContextData>()))->Api(); });
}
