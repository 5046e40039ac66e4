// The application-level handler the engine receives at the start of every
// process: it lets the program adjust the browser process's command line and
// register custom schemes, and hands out the process-wide handlers that the
// application object decided to create for this process.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefBrowserProcessHandler.h"
#include "browser/bindings/CefRenderProcessHandler.h"
#include "browser/bindings/CefResourceBundleHandler.h"

namespace tmx {

class TCefApplicationCore;

class ICefApp : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("970CA670-9070-4642-B188-7D8A22DAEED4");
  virtual void OnBeforeCommandLineProcessing(const std::string& aProcessType,
                                             const Ref<ICefCommandLine>& aCommandLine) = 0;
  virtual void OnRegisterCustomSchemes(TCefSchemeRegistrarRef* aRegistrar) = 0;
  virtual void GetResourceBundleHandler(Ref<ICefResourceBundleHandler>& aHandler) = 0;
  virtual void GetBrowserProcessHandler(Ref<ICefBrowserProcessHandler>& aHandler) = 0;
  virtual void GetRenderProcessHandler(Ref<ICefRenderProcessHandler>& aHandler) = 0;
  // Cuts every link to the application object (and the handlers' links).
  virtual void RemoveReferences() = 0;
};

class TCefAppOwn : public TCefBaseRefCountedOwn, public ICefApp {
 protected:
  TCefAppOwn();
  ~TCefAppOwn() override = default;
};

// The application handler bound to the application object (uncounted: the
// object outlives the engine's use of it, and RemoveReferences cuts the link).
class TCustomCefApp : public TCefAppOwn {
 public:
  explicit TCustomCefApp(TCefApplicationCore* aCefApp);

  void OnBeforeCommandLineProcessing(const std::string& aProcessType,
                                     const Ref<ICefCommandLine>& aCommandLine) override;
  void OnRegisterCustomSchemes(TCefSchemeRegistrarRef* aRegistrar) override;
  void GetResourceBundleHandler(Ref<ICefResourceBundleHandler>& aHandler) override;
  void GetBrowserProcessHandler(Ref<ICefBrowserProcessHandler>& aHandler) override;
  void GetRenderProcessHandler(Ref<ICefRenderProcessHandler>& aHandler) override;
  void RemoveReferences() override;

 protected:
  ~TCustomCefApp() override;

 private:
  TCefApplicationCore* FCefApp = nullptr;
  Ref<ICefResourceBundleHandler> FResourceBundleHandler;
  Ref<ICefBrowserProcessHandler> FBrowserProcessHandler;
  Ref<ICefRenderProcessHandler> FRenderProcessHandler;
};

}  // namespace tmx
