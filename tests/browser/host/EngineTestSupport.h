// What the browser component's tests on the product engine library share: the engine's start as the
// program makes it (the GUI thread's pump is the engine tests' own, QtEventPump.h).
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "browser/host/CefApplicationCore.h"
#include "tests/platform/engine/QtEventPump.h"

namespace tmx {

// Starts the engine from the product library with its cache in aCache and waits for its context; the
// toolkit's application object comes with it.
inline void StartEngine(TCefApplicationCore& aApp, const QTemporaryDir& aCache) {
  ASSERT_TRUE(aCache.isValid());
  aApp.SetShowMessageDlg(false);
  aApp.SetCheckCEFFiles(false);
  aApp.SetFrameworkDirPath(TMX_ENGINE_DIR);
  aApp.SetCache(aCache.path().toStdString());
  ASSERT_TRUE(aApp.StartMainProcess()) << aApp.LastErrorMessage();
  ASSERT_TRUE(test::PumpUntil([&] { return aApp.GlobalContextInitialized(); }));
}

}  // namespace tmx
