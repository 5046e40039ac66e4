// Wrappers of engine objects that the wrappers here only hand on: a
// registration, and the kinds whose operations come with their own units.
// They hold and give back their engine reference like every wrapper.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"

namespace tmx {

template <class I>
class TCefPassThroughRef : public TCefBaseRefCountedRef, public I {
 public:
  explicit TCefPassThroughRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<I> UnWrap(void* aData) { return CefUnWrapAs<TCefPassThroughRef, I>(aData); }

 protected:
  ~TCefPassThroughRef() override = default;
};

using TCefRegistrationRef = TCefPassThroughRef<ICefRegistration>;
using TCefMediaRouterRef = TCefPassThroughRef<ICefMediaRouter>;
using TCefExtensionRef = TCefPassThroughRef<ICefExtension>;

}  // namespace tmx
