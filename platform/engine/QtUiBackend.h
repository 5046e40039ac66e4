// What the product's back ends share: the engine's UI thread is the Qt GUI thread, whose event loop
// runs the engine's message loop and its posted tasks; the application object is the program's, or
// one of the engine's own kept until shut-down.
#pragma once

#include <QApplication>
#include <atomic>
#include <memory>

#include "platform/engine/EngineRuntime.h"

namespace tmx::engine {

class QtUiBackend : public Backend {
 public:
  ~QtUiBackend() override { DropQueuedTasks(); }
  void RunMessageLoop() override;
  void QuitMessageLoop() override;
  void DoMessageLoopWork() override;
  bool PostUi(std::function<void()> fn, int64_t delay_ms) override;
  bool OnUiThread() const override;
  bool FlushUi() override;

 protected:
  // During Start: makes the engine's own application object when the program has none; false (reported)
  // when the program's is no QApplication.
  bool EnsureApplication(int argc, char** argv);
  // During Stop, last: the engine's own application object goes.
  void ReleaseApplication() { own_app_.reset(); }
  // The tasks still queued for the UI thread, and those posted from now on, never run: the back end
  // that posted them is going (they may hold it), and a program's loop may still run after it.
  void DropQueuedTasks() { taking_tasks_->store(false); }

 private:
  std::unique_ptr<QApplication> own_app_;
  std::shared_ptr<std::atomic<bool>> taking_tasks_ = std::make_shared<std::atomic<bool>>(true);
  int argc_ = 0;
  char* fallback_argv_[2] = {nullptr, nullptr};
};

}  // namespace tmx::engine
