// A test over the fake engine, started for the test and stopped after it;
// its objects and strings must balance (FakeEngineTest).
#pragma once

#include "browser/host/CefLibFunctions.h"
#include "tests/browser/bindings/FakeEngine.h"

namespace tmx::test {

class ViewEngineTest : public FakeEngineTest {
 protected:
  void SetUp() override {
    FakeEngineTest::SetUp();
    ASSERT_TRUE(InitializeFakeEngine());
  }
  void TearDown() override {
    cef_shutdown();
    FakeEngineTest::TearDown();
  }
};

}  // namespace tmx::test
