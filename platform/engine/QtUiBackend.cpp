#include "platform/engine/QtUiBackend.h"

#include <QThread>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace tmx::engine {

bool QtUiBackend::EnsureApplication(int argc, char** argv) {
  if (!QApplication::instance()) {
    // The program has no application object yet: the engine keeps its own until shut-down.
    argc_ = argc > 0 && argv ? argc : 1;
    static char kProgram[] = "tramontix";
    fallback_argv_[0] = kProgram;
    own_app_ = std::make_unique<QApplication>(argc_, argc > 0 && argv ? argv : fallback_argv_);
    return true;
  }
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    ReportCaught("cef_initialize", "the application object is not a QApplication");
    return false;
  }
  return true;
}

void QtUiBackend::RunMessageLoop() {
  if (QCoreApplication::instance()) QCoreApplication::exec();
}

void QtUiBackend::QuitMessageLoop() {
  if (auto* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

void QtUiBackend::DoMessageLoopWork() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

bool QtUiBackend::PostUi(std::function<void()> fn, int64_t delay_ms) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !taking_tasks_->load()) return false;
  // Qt's event loop must not see an exception: a posted closure (a program's task among them) that
  // throws is reported and ends there, as on the fake's thread.
  auto guarded = [fn = std::move(fn), taking = taking_tasks_] {
    if (taking->load()) GuardedVoid("engine UI task", fn);
  };
  if (delay_ms <= 0) return QMetaObject::invokeMethod(app, std::move(guarded), Qt::QueuedConnection);
  int delay = static_cast<int>(std::min<int64_t>(delay_ms, INT32_MAX));
  return QMetaObject::invokeMethod(
      app,
      [app, delay, guarded = std::move(guarded)]() mutable { QTimer::singleShot(delay, app, std::move(guarded)); },
      Qt::QueuedConnection);
}

bool QtUiBackend::OnUiThread() const {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool QtUiBackend::FlushUi() {
  if (!OnUiThread()) return false;
  QCoreApplication::processEvents();
  return true;
}

}  // namespace tmx::engine
