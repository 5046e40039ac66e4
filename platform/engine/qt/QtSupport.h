// Small helpers of the Qt back end's sources: text and times between Qt and the engine, and the wait
// for an answer the program gives later while Qt waits for it synchronously.
#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/engine/EngineLog.h"
#include "platform/engine/capi/EngineTypes.h"

namespace tmx::engine {

inline QString QStr(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::u16string U16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}

// A text of the engine's settings.
inline QString SettingText(const cef_string_t& s) {
  return s.str ? QString::fromUtf16(s.str, static_cast<qsizetype>(s.length)) : QString();
}

// Microseconds since 1601 and Qt's date-times.
constexpr qint64 kEpochDeltaMs = 11644473600LL * 1000;
inline QDateTime DateOf(int64_t basetime) {
  return QDateTime::fromMSecsSinceEpoch(basetime / 1000 - kEpochDeltaMs, Qt::UTC);
}
inline int64_t BaseTimeOf(const QDateTime& t) {
  return (t.toMSecsSinceEpoch() + kEpochDeltaMs) * 1000;
}

// Qt asks some questions of the page synchronously (page dialogs, file choosers): the program's answer
// may come later and on any thread, so the GUI thread runs its events until it comes, for a bound.
// Without an answer by then the page gets `fallback`.
template <class T>
inline T WaitForAnswer(const std::function<void(std::function<void(T)>)>& ask, T fallback, const char* what,
                int bound_ms = 60000) {
  struct Box {
    std::mutex mutex;
    bool done = false;
    T value{};
    QPointer<QEventLoop> loop;
  };
  auto box = std::make_shared<Box>();
  ask([box](T value) {
    {
      std::lock_guard lock(box->mutex);
      if (box->done) return;
      box->done = true;
      box->value = std::move(value);
    }
    if (auto* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app,
          [box] {
            if (box->loop) box->loop->quit();
          },
          Qt::QueuedConnection);
  });
  QEventLoop loop;
  {
    std::lock_guard lock(box->mutex);
    if (box->done) return box->value;
    box->loop = &loop;
  }
  QTimer::singleShot(bound_ms, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  std::lock_guard lock(box->mutex);
  if (!box->done) {
    box->done = true;
    box->value = fallback;
    WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, std::string(what) + ": no answer came, the page goes on");
  }
  return box->value;
}

}  // namespace tmx::engine
