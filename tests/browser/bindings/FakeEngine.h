// The engine library's fake back end, loaded once per test program by an
// application object, and its bookkeeping of live objects and strings.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <string>

#include "browser/bindings/CefTask.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/engine/capi/EngineCApi.h"

namespace tmx::test {

inline TCefApplicationCore*& FakeEngineApp() {
  static TCefApplicationCore* app = nullptr;
  return app;
}

// Loads the fake library at the start of the program and drops the
// application object at its end.
class FakeEngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    auto* app = new TCefApplicationCore();
    app->SetShowMessageDlg(false);
    app->SetFrameworkDirPath(TMX_FAKE_ENGINE_DIR);
    ASSERT_TRUE(app->LoadCEFlibrary()) << app->LastErrorMessage();
    FakeEngineApp() = app;
  }
  void TearDown() override {
    delete FakeEngineApp();
    FakeEngineApp() = nullptr;
  }
};

// A task that runs a closure (posted to the engine's threads by tests).
class ClosureTask : public TCefTaskOwn {
 public:
  explicit ClosureTask(std::function<void()> aBody) : FBody(std::move(aBody)) {}
  void Execute() override { FBody(); }

 private:
  std::function<void()> FBody;
};

// Runs the closure on the engine's UI thread and waits for it.
inline void RunOnEngineUi(std::function<void()> aBody) {
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  if (!CefPostTask(TID_UI, MakeRef<ClosureTask>([&aBody, done] {
                     aBody();
                     done->set_value();
                   })))
    return;
  finished.wait();
}

// An entry point of the fake library that only tests call.
template <class Fn>
Fn FakeFunction(const char* aName) {
  return reinterpret_cast<Fn>(::dlsym(FakeEngineApp()->LibHandle(), aName));
}

// Waits until the fake engine's UI thread has run every task posted so far.
inline void FlushUi() {
  auto flush = FakeFunction<int (*)()>("tmx_fake_flush");
  ASSERT_NE(flush, nullptr);
  EXPECT_EQ(flush(), 1);
}

// Posts the closure to the engine's UI thread and flushes it.
inline void RunOnUi(std::function<void()> aBody) {
  ASSERT_TRUE(CefPostTask(TID_UI, MakeRef<ClosureTask>(std::move(aBody))));
  FlushUi();
}

// Starts the fake engine with its own threads and the given cache folder.
inline bool InitializeFakeEngine(const std::u16string& aCachePath = u"") {
  cef_settings_t settings{};
  settings.size = sizeof settings;
  settings.multi_threaded_message_loop = 1;
  settings.cache_path = cef_string_t{const_cast<char16*>(aCachePath.c_str()), aCachePath.size(), nullptr};
  cef_main_args_t args{};
  return cef_initialize(&args, &settings, nullptr, nullptr) == 1;
}

// A text the engine allocated for the receiver, as the engine returns it.
inline cef_string_userfree_t EngineText(const std::u16string& aText) {
  cef_string_userfree_t text = cef_string_userfree_utf16_alloc();
  cef_string_utf16_set(aText.data(), aText.size(), text, 1);
  return text;
}

inline tmx_engine_stats_t EngineStats() {
  using StatsFn = void (*)(tmx_engine_stats_t*);
  tmx_engine_stats_t stats{};
  auto fn = reinterpret_cast<StatsFn>(::dlsym(FakeEngineApp()->LibHandle(), "tmx_engine_get_stats"));
  if (fn != nullptr) fn(&stats);
  return stats;
}

// Every test ends with the engine's objects, strings and collections back
// where they were, and no refused free or release.
class FakeEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(FakeEngineApp(), nullptr);
    before_ = EngineStats();
  }
  void TearDown() override {
    const tmx_engine_stats_t after = EngineStats();
    EXPECT_EQ(after.live_objects, before_.live_objects) << "engine objects left alive";
    EXPECT_EQ(after.live_userfree, before_.live_userfree) << "engine strings not freed";
    EXPECT_EQ(after.live_collections, before_.live_collections) << "string collections not freed";
    EXPECT_EQ(after.bad_string_frees, 0) << "engine strings freed twice";
    EXPECT_EQ(after.bad_releases, 0) << "engine objects released once too often";
  }
  tmx_engine_stats_t before_{};
};

}  // namespace tmx::test
