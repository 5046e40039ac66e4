// The fake back end's start and its own entry points, for the component's tests over the fake engine library that the
// test's application object loaded.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "browser/host/CefApplicationCore.h"

namespace tmx::test {

inline void* FakeLibrary() {
  static void* library =
      ::dlopen((std::string(TMX_FAKE_ENGINE_DIR) + "/libcef.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  return library;
}

template <class Fn>
Fn FakeFunction(const char* aName) {
  return reinterpret_cast<Fn>(::dlsym(FakeLibrary(), aName));
}

// Waits until the fake engine's UI thread has run every task posted so far.
inline void FakeFlush() {
  ASSERT_EQ(FakeFunction<int (*)()>("tmx_fake_flush")(), 1);
}

// Starts the engine from the fake library as the program does, into aApp, and waits for its context.
inline void StartFakeEngine(std::unique_ptr<TCefApplicationCore>& aApp) {
  aApp = std::make_unique<TCefApplicationCore>();
  aApp->SetShowMessageDlg(false);
  aApp->SetCheckCEFFiles(false);
  aApp->SetFrameworkDirPath(TMX_FAKE_ENGINE_DIR);
  ASSERT_TRUE(aApp->StartMainProcess()) << aApp->LastErrorMessage();
  FakeFlush();
  ASSERT_TRUE(aApp->GlobalContextInitialized());
}

}  // namespace tmx::test
