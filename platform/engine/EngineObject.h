// The library's side of the engine's reference-counted structures, and the guards that keep every C++
// exception inside the library.
//
// An `ApiObject<S>` is a C++ object that carries one engine structure S. The pointer-sized word right
// before the structure points back to the object, so a function called with the structure finds its
// object (`ApiObject<S>::From`). The count starts at 1: the creator's reference.
//
// Reference rules of the C API, kept throughout the library:
//  - a structure pointer handed in as an argument carries one reference that the receiver owns
//    (`Adopt` releases it when the call ends); `self` carries none;
//  - a structure pointer returned, or handed to a callback, carries one reference for the receiver.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/engine/capi/EngineCApi.h"

namespace tmx::engine {

struct Stats {
  std::atomic<int64_t> live_objects{0};
  std::atomic<int64_t> live_userfree{0};
  std::atomic<int64_t> live_collections{0};
  std::atomic<int64_t> bad_string_frees{0};
  std::atomic<int64_t> bad_releases{0};
};
Stats& GlobalStats();

// Writes "where error : what" to standard error and to the engine log.
void ReportCaught(const char* where, const char* what) noexcept;

// Runs `body` and turns any exception into a report and the `fallback` answer.
template <class R, class F>
R Guarded(const char* where, R fallback, F&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    ReportCaught(where, e.what());
  } catch (...) {
    ReportCaught(where, "unknown exception");
  }
  return fallback;
}

template <class F>
void GuardedVoid(const char* where, F&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    ReportCaught(where, e.what());
  } catch (...) {
    ReportCaught(where, "unknown exception");
  }
}

// The functions stored in the library's structures are called by the program through C function
// pointers: `Catching(lambda)` gives a function that runs the (captureless) lambda and turns any
// exception into a report and the neutral answer, so that none unwinds into the caller.
template <class L, class Sig>
struct CatchingCall;
template <class L, class R, class... A>
struct CatchingCall<L, R (L::*)(A...) const> {
  static R Call(A... args) noexcept {
    try {
      return L{}(args...);
    } catch (const std::exception& e) {
      ReportCaught("engine structure function", e.what());
    } catch (...) {
      ReportCaught("engine structure function", "unknown exception");
    }
    if constexpr (!std::is_void_v<R>) return R{};
  }
};
template <class L>
constexpr auto Catching(L) {
  return &CatchingCall<L, decltype(&L::operator())>::Call;
}

class EngineObject {
 public:
  EngineObject();
  EngineObject(const EngineObject&) = delete;
  EngineObject& operator=(const EngineObject&) = delete;
  virtual ~EngineObject();

  void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  // Drops one reference and returns the count left; the object is gone at 0.
  int Release();
  bool HasOneRef() const { return refs_.load(std::memory_order_acquire) == 1; }
  bool HasAtLeastOneRef() const { return refs_.load(std::memory_order_acquire) >= 1; }

  // The object behind a structure this library made (the word before it), or null.
  static EngineObject* OwnerOf(const void* api);

 private:
  std::atomic<int> refs_{1};
};

// The four reference callbacks stored in every structure of the library.
void FillRefCallbacks(cef_base_ref_counted_t* base, size_t size);

template <class S>
class ApiObject : public EngineObject {
 public:
  // The structure, without adding a reference.
  S* Api() { return &api_; }
  // The structure with one reference added for the receiver.
  S* Out() {
    AddRef();
    return &api_;
  }

  // The object of kind T behind `api`, or null when it is not one of ours of that kind.
  template <class T>
  static T* From(S* api) {
    return dynamic_cast<T*>(EngineObject::OwnerOf(api));
  }

 protected:
  ApiObject() {
    back_ = this;
    std::memset(static_cast<void*>(&api_), 0, sizeof(S));
    // The counted header starts every structure, however deeply its parents nest.
    FillRefCallbacks(reinterpret_cast<cef_base_ref_counted_t*>(&api_), sizeof(S));
  }

 private:
  // Must stay together and in this order: the back-pointer is the word before the structure.
  EngineObject* back_;
  S api_;
};

// Reference helpers for structures of any origin.
template <class S>
inline void AddRefStruct(S* s) {
  if (s && s->base.add_ref) s->base.add_ref(&s->base);
}
template <class S>
inline void ReleaseStruct(S* s) {
  if (s && s->base.release) s->base.release(&s->base);
}
// A structure with one reference added for a callee (null stays null).
template <class S>
inline S* Share(S* s) {
  AddRefStruct(s);
  return s;
}

// Owns one reference for the length of a scope: an argument handed in, or a handler returned.
template <class S>
class Adopt {
 public:
  explicit Adopt(S* s) : s_(s) {}
  Adopt(const Adopt&) = delete;
  Adopt& operator=(const Adopt&) = delete;
  ~Adopt() { ReleaseStruct(s_); }
  S* get() const { return s_; }
  S* operator->() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }
  // Gives up the reference to the caller.
  S* Take() {
    S* s = s_;
    s_ = nullptr;
    return s;
  }

 private:
  S* s_;
};

// A counted reference that can be copied: each copy holds one reference of its own.
template <class S>
class StructRef {
 public:
  StructRef() = default;
  // Takes over one reference the caller owns.
  static StructRef Adopting(S* s) {
    StructRef r;
    r.s_ = s;
    return r;
  }
  // Adds a reference of its own.
  static StructRef Sharing(S* s) { return Adopting(Share(s)); }
  StructRef(const StructRef& other) : s_(Share(other.s_)) {}
  StructRef(StructRef&& other) noexcept : s_(other.s_) { other.s_ = nullptr; }
  StructRef& operator=(StructRef other) noexcept {
    std::swap(s_, other.s_);
    return *this;
  }
  ~StructRef() { ReleaseStruct(s_); }
  S* get() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }

 private:
  S* s_ = nullptr;
};

// Holds a callback handed in with one reference and answers it exactly once: through `Answer`, or with
// the neutral answer when the holder dies unanswered (the request was dropped: browser closed, engine
// stopping). The reference is released after the answer.
template <class S>
class AnswerOnce {
 public:
  using Call = std::function<void(S*)>;
  AnswerOnce(S* s, Call neutral) : s_(s), neutral_(std::move(neutral)) {}
  AnswerOnce(const AnswerOnce&) = delete;
  AnswerOnce& operator=(const AnswerOnce&) = delete;
  ~AnswerOnce() { Answer(neutral_); }

  void Answer(const Call& call) noexcept {
    if (answered_.exchange(true) || !s_) return;
    GuardedVoid("engine callback answer", [&] { call(s_.get()); });
  }

 private:
  Adopt<S> s_;
  Call neutral_;
  std::atomic<bool> answered_{false};
};

// ---- Strings shared by the whole library ----

std::u16string ToU16(const cef_string_t* s);
std::string ToUtf8(const std::u16string& s);
std::u16string FromUtf8(const std::string& s);
std::string Utf8Of(const cef_string_t* s);
// A borrowing record (dtor null); valid while `s` lives.
cef_string_t View(const std::u16string& s);
// Fills `out` (cleared first) with an owned copy of `s`.
void AssignOwned(cef_string_t* out, const std::u16string& s);
// A userfree string for the receiver, or null for `null_when_empty` and empty text.
cef_string_userfree_t NewUserFree(const std::u16string& s, bool null_when_empty = false);

}  // namespace tmx::engine
