// The one reference-counting model of the program.
//
// Interfaces derive virtually from IInterface; implementations derive from
// RefCounted (which supplies the atomic count) and from the interfaces they
// implement. Ref<T> is the counted (intrusive) pointer.
//
// Construction guard: a RefCounted object starts life with a count of one
// that belongs to its creator, so a constructor may hand out `this` (store a
// Ref to itself somewhere, pass itself to a callback) without the object being
// freed when that reference is dropped again. Create objects with
// MakeRef<T>(...), which adopts that first count; a raw `new T` must be handed
// to Ref<T>::Adopt exactly once.
//
// Interface queries go through dynamic_cast (Supports<I>). Interfaces whose
// identity is tested by GUID declare `static constexpr TGUID IID`.
//
// Aggregated ("contained") objects count on their controller: AggregatedObject
// forwards AddRef/Release to the object that owns it.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/classes/Exception.h"

namespace tmx {

// A 128-bit interface identity written as "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::uint8_t D4[8] = {};

  friend constexpr bool operator==(const TGUID& a, const TGUID& b) {
    if (a.D1 != b.D1 || a.D2 != b.D2 || a.D3 != b.D3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.D4[i] != b.D4[i]) return false;
    return true;
  }
};

namespace detail {
constexpr int HexDigit(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : throw EConvertError("Invalid GUID: bad hexadecimal digit");
}
constexpr std::uint64_t HexField(const char* s, int digits) {
  std::uint64_t v = 0;
  for (int i = 0; i < digits; ++i) v = v * 16 + static_cast<std::uint64_t>(HexDigit(s[i]));
  return v;
}
// U* converts to T* implicitly (T is U or one of its bases).
template <class U, class T>
concept PointerConvertibleTo = std::is_convertible_v<U*, T*>;
}  // namespace detail

// Parses the 36-character form (no braces); usable in constant expressions,
// where a malformed text does not compile. At run time it raises EConvertError.
constexpr TGUID MakeGuid(const char (&s)[37]) {
  TGUID g;
  if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-')
    throw EConvertError("Invalid GUID: dashes out of place");
  g.D1 = static_cast<std::uint32_t>(detail::HexField(s, 8));
  g.D2 = static_cast<std::uint16_t>(detail::HexField(s + 9, 4));
  g.D3 = static_cast<std::uint16_t>(detail::HexField(s + 14, 4));
  g.D4[0] = static_cast<std::uint8_t>(detail::HexField(s + 19, 2));
  g.D4[1] = static_cast<std::uint8_t>(detail::HexField(s + 21, 2));
  for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<std::uint8_t>(detail::HexField(s + 24 + 2 * i, 2));
  return g;
}

// The root of every counted interface.
class IInterface {
 public:
  virtual int AddRef() noexcept = 0;
  virtual int Release() noexcept = 0;

 protected:
  virtual ~IInterface() = default;
};

// Supplies the atomic count. Derive from it once per object; interfaces are
// added beside it.
class RefCounted : public virtual IInterface {
 public:
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  int AddRef() noexcept override { return ++count_; }
  int Release() noexcept override {
    const int left = --count_;
    if (left == 0) delete this;
    return left;
  }
  int RefCount() const noexcept { return count_.load(); }

 protected:
  // The creator's count (see the construction guard above).
  RefCounted() noexcept : count_(1) {}
  ~RefCounted() override = default;

 private:
  std::atomic<int> count_;
};

// Counted pointer to an object or interface with AddRef/Release.
template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  Ref(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  Ref(const Ref& other) noexcept : Ref(other.p_) {}
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  // Only where U* converts to T* (towards a base); going the other way is an
  // interface query (Supports), never a silent cast.
  template <detail::PointerConvertibleTo<T> U>
  Ref(const Ref<U>& other) noexcept : Ref(other.get()) {}
  template <detail::PointerConvertibleTo<T> U>
  Ref(Ref<U>&& other) noexcept : p_(other.Detach()) {}
  ~Ref() { reset(); }

  Ref& operator=(Ref other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }

  // Takes over a count the caller already holds (a fresh object's creator
  // count, or a reference handed across a C boundary).
  static Ref Adopt(T* p) noexcept {
    Ref r;
    r.p_ = p;
    return r;
  }
  // Gives up the pointer without releasing it.
  T* Detach() noexcept { return std::exchange(p_, nullptr); }

  void reset() noexcept {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  template <class U>
  friend bool operator==(const Ref& a, const Ref<U>& b) noexcept {
    return a.get() == b.get();
  }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// Creates a counted object; the returned Ref holds its only count.
template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
  return Ref<T>::Adopt(new T(std::forward<Args>(args)...));
}

// Interface query: a counted reference to interface I of `obj`, or null.
template <class I, class T>
Ref<I> Supports(T* obj) noexcept {
  return Ref<I>(dynamic_cast<I*>(obj));
}
template <class I, class T>
Ref<I> Supports(const Ref<T>& obj) noexcept {
  return Supports<I>(obj.get());
}
// The same query, answering only whether the interface is there.
template <class I, class T>
bool Implements(T* obj) noexcept {
  return dynamic_cast<I*>(obj) != nullptr;
}

// An object that lives inside another ("controller") and shares its count:
// references to the inner object keep the outer one alive.
class AggregatedObject : public virtual IInterface {
 public:
  explicit AggregatedObject(IInterface* controller) noexcept : controller_(controller) {}
  int AddRef() noexcept override { return controller_->AddRef(); }
  int Release() noexcept override { return controller_->Release(); }
  IInterface* Controller() const noexcept { return controller_; }

 protected:
  ~AggregatedObject() override = default;

 private:
  IInterface* controller_;  // uncounted: the controller owns this object
};

}  // namespace tmx
