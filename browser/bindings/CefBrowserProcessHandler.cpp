/*
 * Turns the engine's C calls for browser-process events into virtual calls on a C++ handler. The
 * constructor puts four static functions into the engine structure. When the engine calls one, it
 * finds the C++ object behind the structure and calls the matching method, and the custom handler
 * passes that on to the application core. Each of the two stages runs under its own guard with its
 * own name, so a reported error shows where it arose.
 */
#include "browser/bindings/CefBrowserProcessHandler.h"

#include "browser/bindings/CefCommandLineRef.h"
#include "browser/bindings/CefHandlerInterfaces.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"

namespace tmx {

namespace {

TCefBrowserProcessHandlerOwn* HandlerOf(cef_browser_process_handler_t* self) {
  // Gives null when there is no object behind self or it is of another class, so each callback
  // tests the result before using it.
  return dynamic_cast<TCefBrowserProcessHandlerOwn*>(CefGetObject(self));
}

void CEF_CALLBACK cef_browser_process_handler_on_context_initialized(cef_browser_process_handler_t* self) {
  GuardEngineCallback("cef_browser_process_handler_on_context_initialized", [&] {
    if (auto* handler = HandlerOf(self)) handler->OnContextInitialized();
  });
}

void CEF_CALLBACK cef_browser_process_handler_on_before_child_process_launch(
    cef_browser_process_handler_t* self, cef_command_line_t* command_line) {
  GuardEngineCallback("cef_browser_process_handler_on_before_child_process_launch", [&] {
    // Wrapped before the handler lookup, so the engine's command line is taken over in the same
    // way whether or not a handler is found.
    const Ref<ICefCommandLine> commandLine = TCefCommandLineRef::UnWrap(command_line);
    if (auto* handler = HandlerOf(self)) handler->OnBeforeChildProcessLaunch(commandLine);
  });
}

void CEF_CALLBACK cef_browser_process_handler_on_schedule_message_pump_work(
    cef_browser_process_handler_t* self, int64 delay_ms) {
  GuardEngineCallback("cef_browser_process_handler_on_schedule_message_pump_work", [&] {
    if (auto* handler = HandlerOf(self)) handler->OnScheduleMessagePumpWork(delay_ms);
  });
}

cef_client_t* CEF_CALLBACK
cef_browser_process_handler_get_default_client(cef_browser_process_handler_t* self) {
  return GuardEngineCallback("cef_browser_process_handler_get_default_client",
                             static_cast<cef_client_t*>(nullptr), [&]() -> cef_client_t* {
                               // Starts empty and stays so if no handler is found or the handler
                               // sets nothing.
                               Ref<ICefClient> client;
                               if (auto* handler = HandlerOf(self)) handler->GetDefaultClient(client);
                               return static_cast<cef_client_t*>(CefGetData(client));
                             });
}

}  // namespace

TCefBrowserProcessHandlerOwn::TCefBrowserProcessHandlerOwn()
    : TCefBaseRefCountedOwn(sizeof(cef_browser_process_handler_t)) {
  // The structure was allocated by the base with the size passed above. Slots not assigned here
  // keep what the base constructor left in them.
  auto* data = DataAs<cef_browser_process_handler_t>();
  data->on_context_initialized = cef_browser_process_handler_on_context_initialized;
  data->on_before_child_process_launch = cef_browser_process_handler_on_before_child_process_launch;
  data->on_schedule_message_pump_work = cef_browser_process_handler_on_schedule_message_pump_work;
  data->get_default_client = cef_browser_process_handler_get_default_client;
}

void TCefBrowserProcessHandlerOwn::GetDefaultClient(Ref<ICefClient>& aClient) {
  aClient = nullptr;
}

void TCefCustomBrowserProcessHandler::OnContextInitialized() {
  CefGuarded("TCefCustomBrowserProcessHandler.OnContextInitialized", [&] {
    // FCefApp is a plain pointer that RemoveReferences sets to null, so an event arriving after
    // that is dropped.
    if (FCefApp != nullptr) FCefApp->Internal_OnContextInitialized();
  });
}

void TCefCustomBrowserProcessHandler::OnBeforeChildProcessLaunch(const Ref<ICefCommandLine>& aCommandLine) {
  CefGuarded("TCefCustomBrowserProcessHandler.OnBeforeChildProcessLaunch", [&] {
    if (FCefApp != nullptr) FCefApp->Internal_OnBeforeChildProcessLaunch(aCommandLine);
  });
}

void TCefCustomBrowserProcessHandler::OnScheduleMessagePumpWork(std::int64_t aDelayMs) {
  CefGuarded("TCefCustomBrowserProcessHandler.OnScheduleMessagePumpWork", [&] {
    if (FCefApp != nullptr) FCefApp->Internal_OnScheduleMessagePumpWork(aDelayMs);
  });
}

void TCefCustomBrowserProcessHandler::GetDefaultClient(Ref<ICefClient>& aClient) {
  CefGuarded("TCefCustomBrowserProcessHandler.GetDefaultClient", [&] {
    // With no application core, aClient keeps the caller's value, because the base version that
    // would null it isn't called.
    if (FCefApp != nullptr) FCefApp->Internal_GetDefaultClient(aClient);
  });
}

}  // namespace tmx
