/*
 * Connects the engine's C structure for an application to C++ objects. The engine calls plain C
 * functions stored in the structure; each finds the C++ object behind it and forwards to a virtual
 * method. TCefAppOwn installs those functions, and TCustomCefApp answers them, passing two events
 * on to the application core and handing out the handlers it built at construction. Once
 * RemoveReferences has run, the events do nothing and the getters hand out empty references.
 */
#include "browser/bindings/CefApp.h"

#include "browser/bindings/CefCommandLineRef.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"

namespace tmx {

namespace {

// Gives null when the object behind the structure is not a TCefAppOwn, so every callback tests the
// result before using it.
TCefAppOwn* AppOf(cef_app_t* self) {
  return dynamic_cast<TCefAppOwn*>(CefGetObject(self));
}

void CEF_CALLBACK cef_app_on_before_command_line_processing(cef_app_t* self, const cef_string_t* process_type,
                                                            cef_command_line_t* command_line) {
  GuardEngineCallback("cef_app_on_before_command_line_processing", [&] {
    const Ref<ICefCommandLine> commandLine = TCefCommandLineRef::UnWrap(command_line);
    if (auto* app = AppOf(self)) app->OnBeforeCommandLineProcessing(CefString(process_type), commandLine);
  });
}

void CEF_CALLBACK cef_app_on_register_custom_schemes(cef_app_t* self, cef_scheme_registrar_t* registrar) {
  GuardEngineCallback("cef_app_on_register_custom_schemes", [&] {
    // The wrapper lives on the stack and ends with this callback, so OnRegisterCustomSchemes must
    // not keep the pointer it receives. The inner guard sits within the wrapper's scope, so the
    // wrapper is still alive while that guard handles the call.
    TCefSchemeRegistrarRef wrapper(registrar);
    CefGuarded("cef_app_on_register_custom_schemes", [&] {
      if (auto* app = AppOf(self)) app->OnRegisterCustomSchemes(&wrapper);
    });
  });
}

// One of the three handler getters: the handler's structure for the engine.
template <class S, class I>
S* AskHandler(const char* aName, cef_app_t* self, void (ICefApp::*aGetter)(Ref<I>&)) {
  return GuardEngineCallback(aName, static_cast<S*>(nullptr), [&]() -> S* {
    Ref<I> handler;
    if (auto* app = AppOf(self)) (app->*aGetter)(handler);
    return static_cast<S*>(CefGetData(handler));
  });
}

cef_resource_bundle_handler_t* CEF_CALLBACK cef_app_get_resource_bundle_handler(cef_app_t* self) {
  return AskHandler<cef_resource_bundle_handler_t>("cef_app_get_resource_bundle_handler", self,
                                                   &ICefApp::GetResourceBundleHandler);
}

cef_browser_process_handler_t* CEF_CALLBACK cef_app_get_browser_process_handler(cef_app_t* self) {
  return AskHandler<cef_browser_process_handler_t>("cef_app_get_browser_process_handler", self,
                                                   &ICefApp::GetBrowserProcessHandler);
}

cef_render_process_handler_t* CEF_CALLBACK cef_app_get_render_process_handler(cef_app_t* self) {
  return AskHandler<cef_render_process_handler_t>("cef_app_get_render_process_handler", self,
                                                  &ICefApp::GetRenderProcessHandler);
}

}  // namespace

// The base receives the size of cef_app_t, the structure that DataAs then exposes for filling. A
// further engine callback needs both a C function above and an assignment here.
TCefAppOwn::TCefAppOwn() : TCefBaseRefCountedOwn(sizeof(cef_app_t)) {
  cef_app_t* data = DataAs<cef_app_t>();
  data->on_before_command_line_processing = cef_app_on_before_command_line_processing;
  data->on_register_custom_schemes = cef_app_on_register_custom_schemes;
  data->get_resource_bundle_handler = cef_app_get_resource_bundle_handler;
  data->get_browser_process_handler = cef_app_get_browser_process_handler;
  data->get_render_process_handler = cef_app_get_render_process_handler;
}

// The core's three flags are read only here, so changing one later does not affect this object.
// With a null core, or a flag that is off, the matching handler stays empty and its getter hands
// out an empty reference.
TCustomCefApp::TCustomCefApp(TCefApplicationCore* aCefApp) : FCefApp(aCefApp) {
  if (FCefApp == nullptr) return;
  if (FCefApp->GetMustCreateBrowserProcessHandler())
    FBrowserProcessHandler = MakeRef<TCefCustomBrowserProcessHandler>(FCefApp);
  if (FCefApp->GetMustCreateResourceBundleHandler())
    FResourceBundleHandler = MakeRef<TCefCustomResourceBundleHandler>(FCefApp);
  if (FCefApp->GetMustCreateRenderProcessHandler())
    FRenderProcessHandler = MakeRef<TCefCustomRenderProcessHandler>(FCefApp);
}

TCustomCefApp::~TCustomCefApp() {
  RemoveReferences();
}

void TCustomCefApp::OnBeforeCommandLineProcessing(const std::string& aProcessType,
                                                  const Ref<ICefCommandLine>& aCommandLine) {
  CefGuarded("TCustomCefApp.OnBeforeCommandLineProcessing", [&] {
    // The core is tested on each call because RemoveReferences clears it while this object may
    // still be referenced and called.
    if (FCefApp != nullptr) FCefApp->Internal_OnBeforeCommandLineProcessing(aProcessType, aCommandLine);
  });
}

void TCustomCefApp::OnRegisterCustomSchemes(TCefSchemeRegistrarRef* aRegistrar) {
  CefGuarded("TCustomCefApp.OnRegisterCustomSchemes", [&] {
    if (FCefApp != nullptr) FCefApp->Internal_OnRegisterCustomSchemes(aRegistrar);
  });
}

void TCustomCefApp::GetResourceBundleHandler(Ref<ICefResourceBundleHandler>& aHandler) {
  aHandler = FResourceBundleHandler;
}

void TCustomCefApp::GetBrowserProcessHandler(Ref<ICefBrowserProcessHandler>& aHandler) {
  aHandler = FBrowserProcessHandler;
}

void TCustomCefApp::GetRenderProcessHandler(Ref<ICefRenderProcessHandler>& aHandler) {
  aHandler = FRenderProcessHandler;
}

// The handlers are told to let go first, while they are still held here, since another holder's
// reference can keep one alive after this object drops its own. Running it twice is harmless: the
// second pass finds everything empty, as when the destructor follows an explicit call.
void TCustomCefApp::RemoveReferences() {
  if (FResourceBundleHandler) FResourceBundleHandler->RemoveReferences();
  if (FBrowserProcessHandler) FBrowserProcessHandler->RemoveReferences();
  if (FRenderProcessHandler) FRenderProcessHandler->RemoveReferences();
  FCefApp = nullptr;
  FResourceBundleHandler = nullptr;
  FBrowserProcessHandler = nullptr;
  FRenderProcessHandler = nullptr;
}

}  // namespace tmx
