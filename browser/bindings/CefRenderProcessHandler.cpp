
/*
 * Carries render-process events from CEF's C callback table to the application object. The
 * TCefRenderProcessHandlerOwn constructor fills the table with the free functions below; when CEF
 * calls one, it finds the C++ handler behind the struct, wraps any raw object arguments in counted
 * interfaces and calls the matching virtual method. TCefCustomRenderProcessHandler implements
 * those methods by forwarding to the application through Report, which skips the call once the
 * application pointer is null. Two callbacks also return an answer to CEF: the load handler and
 * whether a process message was handled. After RemoveReferences the load handler is null and
 * messages count as unhandled.
 */
#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefDomRef.h"
#include "browser/bindings/CefFrameRef.h"
#include "browser/bindings/CefLifeSpanHandler.h"
#include "browser/bindings/CefPassThroughRef.h"
#include "browser/bindings/CefProcessMessageRef.h"
#include "browser/bindings/CefRenderProcessHandler.h"
#include "browser/bindings/CefV8Ref.h"
#include "browser/bindings/CefValueRef.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"

namespace tmx {

namespace {

// The dynamic_cast yields null when the object behind the struct is not a
// TCefRenderProcessHandlerOwn, so callers must test the result before using it.
TCefRenderProcessHandlerOwn* HandlerOf(cef_render_process_handler_t* self) {
  return dynamic_cast<TCefRenderProcessHandlerOwn*>(CefGetObject(self));
}

// CEF_CALLBACK sets the calling convention that the table's function pointers expect, so a new
// callback needs it too. The string given to the guard repeats the function name by hand and has
// to be changed along with it.
void CEF_CALLBACK cef_render_process_handler_on_web_kit_initialized(cef_render_process_handler_t* self) {
  GuardEngineCallback("cef_render_process_handler_on_web_kit_initialized", [&] {
    if (auto* handler = HandlerOf(self)) handler->OnWebKitInitialized();
  });
}

void CEF_CALLBACK cef_render_process_handler_on_browser_created(cef_render_process_handler_t* self,
                                                                cef_browser_t* browser,
                                                                cef_dictionary_value_t* extra_info) {
  GuardEngineCallback("cef_render_process_handler_on_browser_created", [&] {
    // The arguments are wrapped before the handler is looked up, so this happens even when no
    // handler is found. CEF's C API passes object arguments with a reference that the receiver has
    // to release, so keep the wrapping ahead of the test rather than moving it inside.
    const auto b = TCefBrowserRef::UnWrap(browser);
    const auto extra = TCefDictionaryValueRef::UnWrap(extra_info);
    if (auto* handler = HandlerOf(self)) handler->OnBrowserCreated(b, extra);
  });
}

void CEF_CALLBACK cef_render_process_handler_on_browser_destroyed(cef_render_process_handler_t* self,
                                                                  cef_browser_t* browser) {
  GuardEngineCallback("cef_render_process_handler_on_browser_destroyed", [&] {
    const auto b = TCefBrowserRef::UnWrap(browser);
    if (auto* handler = HandlerOf(self)) handler->OnBrowserDestroyed(b);
  });
}

cef_load_handler_t* CEF_CALLBACK
cef_render_process_handler_get_load_handler(cef_render_process_handler_t* self) {
  // The null pointer is cast so that the guard's second argument has the same type as the lambda's
  // result. It is also the answer the lambda gives when no handler is found.
  return GuardEngineCallback(
      "cef_render_process_handler_get_load_handler", static_cast<cef_load_handler_t*>(nullptr),
      [&]() -> cef_load_handler_t* {
        auto* handler = HandlerOf(self);
        // CEF needs the C struct, not the Ref. The Ref returned here is a temporary, while the
        // custom handler keeps the object itself in FLoadHandler, so repeated queries lead to the
        // same load handler until RemoveReferences drops it.
        return handler ? static_cast<cef_load_handler_t*>(CefGetData(handler->GetLoadHandler())) : nullptr;
      });
}

void CEF_CALLBACK cef_render_process_handler_on_context_created(cef_render_process_handler_t* self,
                                                                cef_browser_t* browser, cef_frame_t* frame,
                                                                struct _cef_v8context_t* context) {
  GuardEngineCallback("cef_render_process_handler_on_context_created", [&] {
    const auto b = TCefBrowserRef::UnWrap(browser);
    const auto f = TCefFrameRef::UnWrap(frame);
    const auto c = TCefv8ContextRef::UnWrap(context);
    if (auto* handler = HandlerOf(self)) handler->OnContextCreated(b, f, c);
  });
}

// The wrappers are locals and let go of their references when the lambda ends, unless the receiver
// has copied a Ref. Code behind OnContextReleased should drop any copy of this context it stored
// earlier, because the context must not be used after this callback.
void CEF_CALLBACK cef_render_process_handler_on_context_released(cef_render_process_handler_t* self,
                                                                 cef_browser_t* browser, cef_frame_t* frame,
                                                                 struct _cef_v8context_t* context) {
  GuardEngineCallback("cef_render_process_handler_on_context_released", [&] {
    const auto b = TCefBrowserRef::UnWrap(browser);
    const auto f = TCefFrameRef::UnWrap(frame);
    const auto c = TCefv8ContextRef::UnWrap(context);
    if (auto* handler = HandlerOf(self)) handler->OnContextReleased(b, f, c);
  });
}

// CEF makes this call only when the uncaught_exception_stack_size setting is above zero; with the
// default of zero it is never reached.
void CEF_CALLBACK cef_render_process_handler_on_uncaught_exception(cef_render_process_handler_t* self,
                                                                   cef_browser_t* browser, cef_frame_t* frame,
                                                                   struct _cef_v8context_t* context,
                                                                   struct _cef_v8exception_t* exception,
                                                                   struct _cef_v8stack_trace_t* stackTrace) {
  GuardEngineCallback("cef_render_process_handler_on_uncaught_exception", [&] {
    const auto b = TCefBrowserRef::UnWrap(browser);
    const auto f = TCefFrameRef::UnWrap(frame);
    const auto c = TCefv8ContextRef::UnWrap(context);
    const auto e = TCefV8ExceptionRef::UnWrap(exception);
    const auto s = TCefV8StackTraceRef::UnWrap(stackTrace);
    if (auto* handler = HandlerOf(self)) handler->OnUncaughtException(b, f, c, e, s);
  });
}

// CEF may pass a null node when focus goes to no particular node. Only the handler is tested here,
// so code behind OnFocusedNodeChanged has to be ready for having no node.
void CEF_CALLBACK cef_render_process_handler_on_focused_node_changed(cef_render_process_handler_t* self,
                                                                     cef_browser_t* browser,
                                                                     cef_frame_t* frame,
                                                                     struct _cef_domnode_t* node) {
  GuardEngineCallback("cef_render_process_handler_on_focused_node_changed", [&] {
    const auto b = TCefBrowserRef::UnWrap(browser);
    const auto f = TCefFrameRef::UnWrap(frame);
    const auto n = TCefDomNodeRef::UnWrap(node);
    if (auto* handler = HandlerOf(self)) handler->OnFocusedNodeChanged(b, f, n);
  });
}

int CEF_CALLBACK cef_render_process_handler_on_process_message_received(cef_render_process_handler_t* self,
                                                                        cef_browser_t* browser,
                                                                        cef_frame_t* frame,
                                                                        cef_process_id_t source_process,
                                                                        cef_process_message_t* message) {
  // The 0 has the lambda's own result type, int, and means the message was not handled, the same
  // answer as for a missing handler.
  return GuardEngineCallback("cef_render_process_handler_on_process_message_received", 0, [&] {
    const auto b = TCefBrowserRef::UnWrap(browser);
    const auto f = TCefFrameRef::UnWrap(frame);
    const auto m = TCefProcessMessageRef::UnWrap(message);
    auto* handler = HandlerOf(self);
    // The && binds tighter than the conditional, so this reads as (handler && handled) ? 1 : 0.
    // With no handler the method is not called and CEF gets 0; with a handler that returns true it
    // gets 1.
    return handler && handler->OnProcessMessageReceived(b, f, source_process, m) ? 1 : 0;
  });
}

}  // namespace

// The base class is given the size of the C struct, and DataAs then gives typed access to that
// struct so its callback slots can be filled. A slot left unset would mean CEF does not deliver
// that event, so a new callback needs both a function above and an assignment here.
TCefRenderProcessHandlerOwn::TCefRenderProcessHandlerOwn()
    : TCefBaseRefCountedOwn(sizeof(cef_render_process_handler_t)) {
  auto* data = DataAs<cef_render_process_handler_t>();
  data->on_web_kit_initialized = cef_render_process_handler_on_web_kit_initialized;
  data->on_browser_created = cef_render_process_handler_on_browser_created;
  data->on_browser_destroyed = cef_render_process_handler_on_browser_destroyed;
  data->get_load_handler = cef_render_process_handler_get_load_handler;
  data->on_context_created = cef_render_process_handler_on_context_created;
  data->on_context_released = cef_render_process_handler_on_context_released;
  data->on_uncaught_exception = cef_render_process_handler_on_uncaught_exception;
  data->on_focused_node_changed = cef_render_process_handler_on_focused_node_changed;
  data->on_process_message_received = cef_render_process_handler_on_process_message_received;
}

// By default a message is declined, which reaches CEF as 0. Subclasses that consume messages
// override this.
bool TCefRenderProcessHandlerOwn::OnProcessMessageReceived(const Ref<ICefBrowser>&, const Ref<ICefFrame>&,
                                                           TCefProcessId, const Ref<ICefProcessMessage>&) {
  return false;
}

// The load handler is decided once, here. A null application short-circuits the test, FLoadHandler
// then stays null, and GetLoadHandler reports that there is none. Changing the application's
// setting later has no effect on a handler that already exists.
TCefCustomRenderProcessHandler::TCefCustomRenderProcessHandler(TCefApplicationCore* aCefApp)
    : FCefApp(aCefApp) {
  if (FCefApp != nullptr && FCefApp->GetMustCreateLoadHandler())
    FLoadHandler = MakeRef<TCustomRenderLoadHandler>(FCefApp);
}

// Cuts the ties to the application while counted references to this object may still exist. The
// load handler is told first, because it was built with the same application pointer and may
// outlive this Ref to it; once FLoadHandler is cleared it could no longer be reached from here. A
// second call finds both members null and does nothing, which matters because the destructor calls
// this again.
void TCefCustomRenderProcessHandler::RemoveReferences() {
  if (FLoadHandler) FLoadHandler->RemoveReferences();
  FCefApp = nullptr;
  FLoadHandler = nullptr;
}

void TCefCustomRenderProcessHandler::OnWebKitInitialized() {
  // Report passes the application as a reference after testing the pointer, so the lambdas here
  // and in the methods below need no null test of their own.
  Report("TCefCustomRenderProcessHandler.OnWebKitInitialized",
         [&](TCefApplicationCore& app) { app.Internal_OnWebKitInitialized(); });
}

void TCefCustomRenderProcessHandler::OnBrowserCreated(const Ref<ICefBrowser>& aBrowser,
                                                      const Ref<ICefDictionaryValue>& aExtraInfo) {
  Report("TCefCustomRenderProcessHandler.OnBrowserCreated",
         [&](TCefApplicationCore& app) { app.Internal_OnBrowserCreated(aBrowser, aExtraInfo); });
}

void TCefCustomRenderProcessHandler::OnBrowserDestroyed(const Ref<ICefBrowser>& aBrowser) {
  Report("TCefCustomRenderProcessHandler.OnBrowserDestroyed",
         [&](TCefApplicationCore& app) { app.Internal_OnBrowserDestroyed(aBrowser); });
}

void TCefCustomRenderProcessHandler::OnContextCreated(const Ref<ICefBrowser>& aBrowser,
                                                      const Ref<ICefFrame>& aFrame,
                                                      const Ref<ICefv8Context>& aContext) {
  Report("TCefCustomRenderProcessHandler.OnContextCreated",
         [&](TCefApplicationCore& app) { app.Internal_OnContextCreated(aBrowser, aFrame, aContext); });
}

void TCefCustomRenderProcessHandler::OnContextReleased(const Ref<ICefBrowser>& aBrowser,
                                                       const Ref<ICefFrame>& aFrame,
                                                       const Ref<ICefv8Context>& aContext) {
  Report("TCefCustomRenderProcessHandler.OnContextReleased",
         [&](TCefApplicationCore& app) { app.Internal_OnContextReleased(aBrowser, aFrame, aContext); });
}

void TCefCustomRenderProcessHandler::OnUncaughtException(const Ref<ICefBrowser>& aBrowser,
                                                         const Ref<ICefFrame>& aFrame,
                                                         const Ref<ICefv8Context>& aContext,
                                                         const Ref<ICefV8Exception>& aException,
                                                         const Ref<ICefV8StackTrace>& aStackTrace) {
  Report("TCefCustomRenderProcessHandler.OnUncaughtException", [&](TCefApplicationCore& app) {
    app.Internal_OnUncaughtException(aBrowser, aFrame, aContext, aException, aStackTrace);
  });
}

void TCefCustomRenderProcessHandler::OnFocusedNodeChanged(const Ref<ICefBrowser>& aBrowser,
                                                          const Ref<ICefFrame>& aFrame,
                                                          const Ref<ICefDomNode>& aNode) {
  Report("TCefCustomRenderProcessHandler.OnFocusedNodeChanged",
         [&](TCefApplicationCore& app) { app.Internal_OnFocusedNodeChanged(aBrowser, aFrame, aNode); });
}

// The answer travels through a local that the lambda captures by reference and the application
// receives as the last argument. It starts as false, so when the application pointer has been
// cleared and the lambda is skipped, the message is reported as not handled, which becomes 0 in
// the C callback.
bool TCefCustomRenderProcessHandler::OnProcessMessageReceived(const Ref<ICefBrowser>& aBrowser,
                                                              const Ref<ICefFrame>& aFrame,
                                                              TCefProcessId aSourceProcess,
                                                              const Ref<ICefProcessMessage>& aMessage) {
  bool handled = false;
  Report("TCefCustomRenderProcessHandler.OnProcessMessageReceived", [&](TCefApplicationCore& app) {
    app.Internal_OnProcessMessageReceived(aBrowser, aFrame, aSourceProcess, aMessage, handled);
  });
  return handled;
}

}  // namespace tmx
