// Small engine structures made by a test: a counted header whose add_ref and
// release are counted, so that a test sees every reference the wrappers take
// and give back. The storage belongs to the test; a count of zero frees
// nothing.
#pragma once

#include <atomic>
#include <type_traits>

#include "platform/engine/capi/EngineObjects.h"

namespace tmx::test {

template <class S>
struct TestEngineObject {
  S s{};
  std::atomic<int> refs{1};
  std::atomic<int> adds{0};
  std::atomic<int> releases{0};

  TestEngineObject() {
    s.base.size = sizeof(S);
    s.base.add_ref = [](cef_base_ref_counted_t* self) {
      ++Of(self)->refs;
      ++Of(self)->adds;
    };
    s.base.release = [](cef_base_ref_counted_t* self) -> int {
      ++Of(self)->releases;
      return --Of(self)->refs;
    };
    s.base.has_one_ref = [](cef_base_ref_counted_t* self) -> int { return Of(self)->refs == 1; };
    s.base.has_at_least_one_ref = [](cef_base_ref_counted_t* self) -> int { return Of(self)->refs >= 1; };
  }
  TestEngineObject(const TestEngineObject&) = delete;
  TestEngineObject& operator=(const TestEngineObject&) = delete;

  static TestEngineObject* Of(cef_base_ref_counted_t* aSelf) {
    return reinterpret_cast<TestEngineObject*>(aSelf);
  }
  static TestEngineObject* Of(S* aSelf) { return reinterpret_cast<TestEngineObject*>(aSelf); }
  S* get() { return &s; }
  // A handover to the program: one more reference that the wrapper takes over.
  S* HandOver() {
    ++refs;
    return &s;
  }
};

}  // namespace tmx::test
