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
  if (!app) return false;
  // Qt's event loop must not see an exception: a posted closure (a program's task among them) that
  // throws is reported and ends there, as on the fake's thread.
  auto guarded = [fn = std::move(fn)] { GuardedVoid("engine UI task", fn); };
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

// The engine's key event for a Qt key: Windows key codes, as the engine's handlers expect them.
int WindowsKeyCode(int key) {
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return 0x08;
    case Qt::Key_Tab:
      return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 0x0D;
    case Qt::Key_Shift:
      return 0x10;
    case Qt::Key_Control:
      return 0x11;
    case Qt::Key_Alt:
      return 0x12;
    case Qt::Key_Escape:
      return 0x1B;
    case Qt::Key_Space:
      return 0x20;
    case Qt::Key_PageUp:
      return 0x21;
    case Qt::Key_PageDown:
      return 0x22;
    case Qt::Key_End:
      return 0x23;
    case Qt::Key_Home:
      return 0x24;
    case Qt::Key_Left:
      return 0x25;
    case Qt::Key_Up:
      return 0x26;
    case Qt::Key_Right:
      return 0x27;
    case Qt::Key_Down:
      return 0x28;
    case Qt::Key_Insert:
      return 0x2D;
    case Qt::Key_Delete:
      return 0x2E;
    default:
      return 0;
  }
}

cef_key_event_t KeyEventOf(const QKeyEvent& e) {
  cef_key_event_t event{};
  event.type = e.type() == QEvent::KeyRelease ? KEYEVENT_KEYUP : KEYEVENT_RAWKEYDOWN;
  uint32 modifiers = 0;
  if (e.modifiers() & Qt::ShiftModifier) modifiers |= EVENTFLAG_SHIFT_DOWN;
  if (e.modifiers() & Qt::ControlModifier) modifiers |= EVENTFLAG_CONTROL_DOWN;
  if (e.modifiers() & Qt::AltModifier) modifiers |= EVENTFLAG_ALT_DOWN;
  if (e.modifiers() & Qt::KeypadModifier) modifiers |= EVENTFLAG_IS_KEY_PAD;
  if (e.isAutoRepeat()) modifiers |= EVENTFLAG_IS_REPEAT;
  event.modifiers = modifiers;
  event.windows_key_code = WindowsKeyCode(e.key());
  event.native_key_code = static_cast<int>(e.nativeScanCode());
  const QString text = e.text();
  event.character = text.isEmpty() ? 0 : text.at(0).unicode();
  event.unmodified_character = event.character;
  return event;
}

}  // namespace tmx::engine
