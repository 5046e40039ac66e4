// Engine view structures made by a test: the counted header (first in every
// structure, however deeply nested) counts add_ref and release, so that a
// test sees every reference the wrappers take and give back. The storage
// belongs to the test; a count of zero frees nothing.
#pragma once

#include <atomic>

#include "platform/engine/capi/EngineViews.h"

namespace tmx::test {

// The counted header at the start of any engine structure.
template <class S>
cef_base_ref_counted_t* HeaderOf(S* aStruct) {
  return reinterpret_cast<cef_base_ref_counted_t*>(aStruct);
}
template <class S>
void ReleaseStruct(S* aStruct) {
  if (aStruct != nullptr) HeaderOf(aStruct)->release(HeaderOf(aStruct));
}

template <class S>
struct TestViewObject {
  S s{};
  std::atomic<int> refs{1};

  TestViewObject() {
    cef_base_ref_counted_t* base = HeaderOf(&s);
    base->size = sizeof(S);
    base->add_ref = [](cef_base_ref_counted_t* self) { ++Of(self)->refs; };
    base->release = [](cef_base_ref_counted_t* self) -> int { return --Of(self)->refs; };
    base->has_one_ref = [](cef_base_ref_counted_t* self) -> int { return Of(self)->refs == 1; };
    base->has_at_least_one_ref = [](cef_base_ref_counted_t* self) -> int { return Of(self)->refs >= 1; };
  }
  TestViewObject(const TestViewObject&) = delete;
  TestViewObject& operator=(const TestViewObject&) = delete;

  static TestViewObject* Of(cef_base_ref_counted_t* aSelf) { return reinterpret_cast<TestViewObject*>(aSelf); }
  S* get() { return &s; }
  // A handover to the program: one more reference that the wrapper takes over.
  S* HandOver() {
    ++refs;
    return &s;
  }
};

}  // namespace tmx::test
