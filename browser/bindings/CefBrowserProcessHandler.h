// The browser-process handler: the engine's context is ready, a child
// process is about to start, the message pump's schedule, and the client of
// browsers the engine makes by itself.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"

namespace tmx {

class TCefApplicationCore;

class ICefBrowserProcessHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("27291B7A-C0AE-4EE0-9115-15C810E22F6C");
  virtual void OnContextInitialized() = 0;
  virtual void OnBeforeChildProcessLaunch(const Ref<ICefCommandLine>& aCommandLine) = 0;
  virtual void OnScheduleMessagePumpWork(std::int64_t aDelayMs) = 0;
  virtual void GetDefaultClient(Ref<ICefClient>& aClient) = 0;
  virtual void RemoveReferences() = 0;
};

class TCefBrowserProcessHandlerOwn : public TCefBaseRefCountedOwn, public ICefBrowserProcessHandler {
 public:
  void GetDefaultClient(Ref<ICefClient>& aClient) override;

 protected:
  TCefBrowserProcessHandlerOwn();
  ~TCefBrowserProcessHandlerOwn() override = default;
};

class TCefCustomBrowserProcessHandler : public TCefBrowserProcessHandlerOwn {
 public:
  explicit TCefCustomBrowserProcessHandler(TCefApplicationCore* aCefApp) : FCefApp(aCefApp) {}

  void OnContextInitialized() override;
  void OnBeforeChildProcessLaunch(const Ref<ICefCommandLine>& aCommandLine) override;
  void OnScheduleMessagePumpWork(std::int64_t aDelayMs) override;
  void GetDefaultClient(Ref<ICefClient>& aClient) override;
  void RemoveReferences() override { FCefApp = nullptr; }

 protected:
  ~TCefCustomBrowserProcessHandler() override { RemoveReferences(); }

 private:
  TCefApplicationCore* FCefApp;
};

}  // namespace tmx
