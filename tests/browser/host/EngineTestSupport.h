// What the browser component's tests on the product engine library share: the pump of the GUI thread
// and the engine's start as the program makes it.
#pragma once

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "browser/host/CefApplicationCore.h"

namespace tmx {

// Runs the GUI thread's events until aDone holds, for at most about a minute.
inline bool PumpUntil(const std::function<bool()>& aDone) {
  for (int i = 0; i < 2400 && !aDone(); ++i) {
    QEventLoop loop;
    QTimer::singleShot(25, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return aDone();
}

// Starts the engine from the product library with its cache in aCache and waits for its context; the
// toolkit's application object comes with it.
inline void StartEngine(TCefApplicationCore& aApp, const QTemporaryDir& aCache) {
  ASSERT_TRUE(aCache.isValid());
  aApp.SetShowMessageDlg(false);
  aApp.SetCheckCEFFiles(false);
  aApp.SetFrameworkDirPath(TMX_ENGINE_DIR);
  aApp.SetCache(aCache.path().toStdString());
  ASSERT_TRUE(aApp.StartMainProcess()) << aApp.LastErrorMessage();
  ASSERT_TRUE(PumpUntil([&] { return aApp.GlobalContextInitialized(); }));
}

}  // namespace tmx
