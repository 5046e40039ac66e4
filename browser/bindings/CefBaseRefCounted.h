// The two bases of the engine binding.
//
// TCefBaseRefCountedRef wraps a structure the engine owns: it holds one
// engine reference and gives it back once when the wrapper dies. Wrappers are
// made only by UnWrap, which takes over the reference the engine handed to
// the program.
//
// TCefBaseRefCountedOwn is a program object the engine calls back. It builds
// its engine structure in one zero-filled block behind a pointer-sized word
// that points back to the object (CefGetObject reads it), and shares one
// reference count between the program's Ref<> references and the engine's
// add_ref/release: whichever side drops the last reference destroys it.
#pragma once

#include <cstddef>

#include "browser/bindings/CefInterfaces.h"
#include "platform/classes/Exception.h"
#include "platform/classes/RefCounted.h"
#include "platform/engine/capi/EngineObjects.h"

namespace tmx {

// Raised when a wrapper is built on a null structure.
class EAssertionFailed : public Exception {
 public:
  EAssertionFailed() : Exception("Assertion failure") {}
  const char* ClassName() const noexcept override { return "EAssertionFailed"; }
};

// Size of the word in front of an Own structure.
inline constexpr std::size_t CEF_BACK_POINTER_SIZE = sizeof(void*);

class TCefBaseRefCountedOwn : public RefCounted, public virtual ICefBaseRefCounted {
 public:
  void* Wrap() override;
  bool SameAs(void* aData) override;
  bool SameAs(const Ref<ICefBaseRefCounted>& aBaseRefCounted) override;
  bool HasOneRef() override;
  bool HasAtLeastOneRef() override;
  // Drops no counted reference: each belongs to a holder that gives it back
  // once (the engine may still call the object). A descendant that reports
  // to a program object cuts that link here; the base holds none.
  void DestroyOtherRefs() override {}

  // The engine structure (never the block's start).
  void* Data() const { return FData; }

 protected:
  // Builds the engine structure of aSize bytes (header included, the
  // descendant's structure by sizeof) and fills the header; the descendant
  // then stores its own callbacks. aOwned installs reference callbacks that
  // count nothing (nothing in the program uses it).
  explicit TCefBaseRefCountedOwn(std::size_t aSize, bool aOwned = false);
  ~TCefBaseRefCountedOwn() override;

  template <class S>
  S* DataAs() const {
    return static_cast<S*>(FData);
  }

 private:
  void* FData = nullptr;
};

class TCefBaseRefCountedRef : public RefCounted, public virtual ICefBaseRefCounted {
 public:
  // Takes over one engine reference; raises EAssertionFailed for null.
  explicit TCefBaseRefCountedRef(void* aData);

  // A new wrapper as an interface; null gives null.
  static Ref<ICefBaseRefCounted> UnWrap(void* aData);

  void* Wrap() override;
  bool SameAs(void* aData) override;
  bool SameAs(const Ref<ICefBaseRefCounted>& aBaseRefCounted) override;
  bool HasOneRef() override;
  bool HasAtLeastOneRef() override;
  // A wrapper holds nothing of the program's: nothing to let go.
  void DestroyOtherRefs() override {}

  void* Data() const { return FData; }

 protected:
  ~TCefBaseRefCountedRef() override;

  template <class S>
  S* DataAs() const {
    return static_cast<S*>(FData);
  }

 private:
  void* FData = nullptr;
};

// Builds wrapper class W around a structure the engine handed over and
// returns it as interface I; null gives null.
template <class W, class I>
Ref<I> CefUnWrapAs(void* aData) {
  if (aData == nullptr) return nullptr;
  Ref<W> wrapper = Ref<W>::Adopt(new W(aData));
  return Ref<I>(static_cast<I*>(wrapper.get()));
}

// Wraps an engine structure that is not counted and lives for one engine
// call only; nothing is counted or released.
class TCEFBaseScopedWrapperRef {
 public:
  explicit TCEFBaseScopedWrapperRef(void* aData) : FData(aData) {}
  virtual ~TCEFBaseScopedWrapperRef() = default;
  void* Wrap() const { return FData; }

 protected:
  void* FData;
};

// The scheme registrar the engine passes to its register-custom-schemes
// callback; valid only during that callback.
class TCefSchemeRegistrarRef : public TCEFBaseScopedWrapperRef {
 public:
  using TCEFBaseScopedWrapperRef::TCEFBaseScopedWrapperRef;
  bool AddCustomScheme(const std::string& aSchemeName, int aOptions);
};

// Reference callbacks stored in the header of every Own structure.
void CEF_CALLBACK cef_base_add_ref(cef_base_ref_counted_t* self);
int CEF_CALLBACK cef_base_release_ref(cef_base_ref_counted_t* self);
int CEF_CALLBACK cef_base_has_one_ref(cef_base_ref_counted_t* self);
int CEF_CALLBACK cef_base_has_at_least_one_ref(cef_base_ref_counted_t* self);
void CEF_CALLBACK cef_base_add_ref_owned(cef_base_ref_counted_t* self);
int CEF_CALLBACK cef_base_release_owned(cef_base_ref_counted_t* self);
int CEF_CALLBACK cef_base_has_one_ref_owned(cef_base_ref_counted_t* self);
int CEF_CALLBACK cef_base_has_at_least_one_ref_owned(cef_base_ref_counted_t* self);

}  // namespace tmx
