/*
 * Implements the client structure that CEF calls to find out which handlers a browser has and to
 * deliver process messages. Each C callback finds the C++ object behind the structure, calls the
 * matching virtual method under an exception guard and converts the result for the engine. The
 * constructor of the base class installs these callbacks, so a derived client changes its answers
 * by overriding methods and leaves the structure alone. The component's client fills its handler
 * fields once during construction. RemoveReferences later detaches the client and its handlers
 * from the component but leaves the fields filled.
 */
#include "browser/bindings/CefClientHandler.h"

#include "browser/bindings/CefBrowserHandlers.h"
#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefDisplayHandler.h"
#include "browser/bindings/CefFrameRef.h"
#include "browser/bindings/CefHandlerSupport.h"
#include "browser/bindings/CefLifeSpanHandler.h"
#include "browser/bindings/CefProcessMessageRef.h"
#include "browser/bindings/CefRenderHandler.h"
#include "browser/bindings/CefRequestHandler.h"
#include "browser/host/CefErrorReporting.h"

namespace tmx {

// The count is 18 handler getters plus the process message callback, 19 pointers behind the base
// structure; with 8-byte pointers that is 152 bytes. If the CEF headers in use gain or lose a
// member, the build stops here, and the macro list, the constructor and this number have to change
// together.
static_assert(sizeof(cef_client_t) == sizeof(cef_base_ref_counted_t) + 19 * sizeof(void*));

namespace {

// The engine's getter: the client's handler of one kind with one reference
// for the engine, or null (also for a structure without a client behind it).
template <class S, class I>
S* AnswerHandler(const char* aName, cef_client_t* aSelf, void (ICefClient::*aGetter)(Ref<I>&)) {
  // The null given here is the guard's answer for a body that fails, so the engine then sees a
  // browser without this handler.
  return GuardEngineCallback(aName, static_cast<S*>(nullptr), [&]() -> S* {
    // The engine passes back only its C structure; the owning C++ object has to be found from it
    // before a virtual method can be called.
    auto* client = CefOwnerAs<TCefClientOwn>(aSelf);
    if (client == nullptr) return nullptr;
    // The call through the member pointer is still virtual: for a TCustomClientHandler it runs
    // that class's override and copies its field, for a plain TCefClientOwn it yields null.
    Ref<I> handler;
    (client->*aGetter)(handler);
    // The engine's reference comes from Wrap, separate from the local one that ends with this
    // scope. S must be the structure type that belongs to I, as the pairing rests on the macro
    // arguments below.
    return handler ? static_cast<S*>(handler->Wrap()) : nullptr;
  });
}

// A new handler of class H when the component's query asks for one.
template <class H, class I>
void CreateIf(bool aWanted, IChromiumEvents& aEvents, Ref<I>& aField) {
  // When the query says no, the field stays null, and AnswerHandler later passes that null on to
  // the engine.
  if (aWanted) aField = MakeRef<H>(&aEvents);
}

// Detaches one handler without releasing it. Fields of handlers that were not created are null and
// are skipped.
template <class I>
void CutOff(const Ref<I>& aHandler) {
  if (aHandler) aHandler->RemoveReferences();
}

}  // namespace

// Defines one engine callback for each handler kind. The kind is pasted into the function name and
// also into the name given to the guard, so it must match the declaration in the header; the C++
// getter is passed separately because its spelling cannot be derived from the kind.
#define TMX_CLIENT_GETTER(kind, S, getter)                                           \
  S* CEF_CALLBACK cef_client_own_get_##kind(cef_client_t* self) {                    \
    return AnswerHandler<S>("cef_client_own_get_" #kind, self, &ICefClient::getter); \
  }
TMX_CLIENT_GETTER(audio_handler, cef_audio_handler_t, GetAudioHandler)
TMX_CLIENT_GETTER(command_handler, cef_command_handler_t, GetCommandHandler)
TMX_CLIENT_GETTER(context_menu_handler, cef_context_menu_handler_t, GetContextMenuHandler)
TMX_CLIENT_GETTER(dialog_handler, cef_dialog_handler_t, GetDialogHandler)
TMX_CLIENT_GETTER(display_handler, cef_display_handler_t, GetDisplayHandler)
TMX_CLIENT_GETTER(download_handler, cef_download_handler_t, GetDownloadHandler)
TMX_CLIENT_GETTER(drag_handler, cef_drag_handler_t, GetDragHandler)
TMX_CLIENT_GETTER(find_handler, cef_find_handler_t, GetFindHandler)
TMX_CLIENT_GETTER(focus_handler, cef_focus_handler_t, GetFocusHandler)
TMX_CLIENT_GETTER(frame_handler, cef_frame_handler_t, GetFrameHandler)
TMX_CLIENT_GETTER(permission_handler, cef_permission_handler_t, GetPermissionHandler)
TMX_CLIENT_GETTER(jsdialog_handler, cef_jsdialog_handler_t, GetJsdialogHandler)
TMX_CLIENT_GETTER(keyboard_handler, cef_keyboard_handler_t, GetKeyboardHandler)
TMX_CLIENT_GETTER(life_span_handler, cef_life_span_handler_t, GetLifeSpanHandler)
TMX_CLIENT_GETTER(load_handler, cef_load_handler_t, GetLoadHandler)
TMX_CLIENT_GETTER(print_handler, cef_print_handler_t, GetPrintHandler)
TMX_CLIENT_GETTER(render_handler, struct _cef_render_handler_t, GetRenderHandler)
TMX_CLIENT_GETTER(request_handler, cef_request_handler_t, GetRequestHandler)
#undef TMX_CLIENT_GETTER

int CEF_CALLBACK cef_client_own_on_process_message_received(cef_client_t* self, cef_browser_t* browser,
                                                            cef_frame_t* frame,
                                                            cef_process_id_t source_process,
                                                            cef_process_message_t* message) {
  // The 0 is the answer when the body fails: the message counts as not handled.
  return GuardEngineCallback("cef_client_own_on_process_message_received", 0, [&] {
    // CEF passes each object argument of a callback with a reference that the callee has to
    // release. The three wrappers are made before the client is looked up, so the early return of
    // 0 passes through them as well.
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(browser);
    const Ref<ICefFrame> wrappedFrame = TCefFrameRef::UnWrap(frame);
    const Ref<ICefProcessMessage> wrappedMessage = TCefProcessMessageRef::UnWrap(message);
    auto* client = CefOwnerAs<TCefClientOwn>(self);
    if (client == nullptr) return 0;
    return CefAnswer(
        client->OnProcessMessageReceived(wrappedBrowser, wrappedFrame, source_process, wrappedMessage));
  });
}

// ---- TCefClientOwn

TCefClientOwn::TCefClientOwn() : TCefBaseRefCountedOwn(sizeof(cef_client_t)) {
  // Every one of the 19 slots is filled, whatever the derived class overrides. Which handlers
  // exist is decided when the engine calls, not by leaving slots empty.
  auto* s = DataAs<cef_client_t>();
  s->get_audio_handler = cef_client_own_get_audio_handler;
  s->get_command_handler = cef_client_own_get_command_handler;
  s->get_context_menu_handler = cef_client_own_get_context_menu_handler;
  s->get_dialog_handler = cef_client_own_get_dialog_handler;
  s->get_display_handler = cef_client_own_get_display_handler;
  s->get_download_handler = cef_client_own_get_download_handler;
  s->get_drag_handler = cef_client_own_get_drag_handler;
  s->get_find_handler = cef_client_own_get_find_handler;
  s->get_focus_handler = cef_client_own_get_focus_handler;
  s->get_frame_handler = cef_client_own_get_frame_handler;
  s->get_permission_handler = cef_client_own_get_permission_handler;
  s->get_jsdialog_handler = cef_client_own_get_jsdialog_handler;
  s->get_keyboard_handler = cef_client_own_get_keyboard_handler;
  s->get_life_span_handler = cef_client_own_get_life_span_handler;
  s->get_load_handler = cef_client_own_get_load_handler;
  s->get_print_handler = cef_client_own_get_print_handler;
  s->get_render_handler = cef_client_own_get_render_handler;
  s->get_request_handler = cef_client_own_get_request_handler;
  s->on_process_message_received = cef_client_own_on_process_message_received;
}

// The plain client handles no message; the callback above turns this false into the engine's int
// answer.
bool TCefClientOwn::OnProcessMessageReceived(const Ref<ICefBrowser>&, const Ref<ICefFrame>&, TCefProcessId,
                                             const Ref<ICefProcessMessage>&) {
  return false;
}

// ---- TCustomClientHandler

TCustomClientHandler::TCustomClientHandler(IChromiumEvents* aEvents, bool aDevToolsClient)
    : FEvents(aEvents) {
  // Without a component the link is unbound and the handler fields stay null, so this client
  // answers null to each getter and false to each message.
  if (aEvents == nullptr) return;
  // Even the DevTools client gets its keyboard handler only if the component's query asks for it.
  if (aDevToolsClient)
    CreateIf<TCustomKeyboardHandler>(aEvents->MustCreateKeyboardHandler(), *aEvents, FKeyboardHandler);
  else
    CreateHandlers(*aEvents);
}

// Asks the component directly, not through FEvents, so the component must stay alive until
// construction is over. The queries are independent of each other and their order has no effect. A
// new handler kind needs a line here and one in RemoveReferences.
void TCustomClientHandler::CreateHandlers(IChromiumEvents& aEvents) {
  CreateIf<TCustomAudioHandler>(aEvents.MustCreateAudioHandler(), aEvents, FAudioHandler);
  CreateIf<TCustomCommandHandler>(aEvents.MustCreateCommandHandler(), aEvents, FCommandHandler);
  CreateIf<TCustomLoadHandler>(aEvents.MustCreateLoadHandler(), aEvents, FLoadHandler);
  CreateIf<TCustomFocusHandler>(aEvents.MustCreateFocusHandler(), aEvents, FFocusHandler);
  CreateIf<TCustomContextMenuHandler>(aEvents.MustCreateContextMenuHandler(), aEvents, FContextMenuHandler);
  CreateIf<TCustomDialogHandler>(aEvents.MustCreateDialogHandler(), aEvents, FDialogHandler);
  CreateIf<TCustomKeyboardHandler>(aEvents.MustCreateKeyboardHandler(), aEvents, FKeyboardHandler);
  CreateIf<TCustomDisplayHandler>(aEvents.MustCreateDisplayHandler(), aEvents, FDisplayHandler);
  CreateIf<TCustomDownloadHandler>(aEvents.MustCreateDownloadHandler(), aEvents, FDownloadHandler);
  CreateIf<TCustomJsDialogHandler>(aEvents.MustCreateJsDialogHandler(), aEvents, FJsDialogHandler);
  CreateIf<TCustomLifeSpanHandler>(aEvents.MustCreateLifeSpanHandler(), aEvents, FLifeSpanHandler);
  // The windowless-rendering handler comes with windowless browsers only.
  CreateIf<TCustomRenderHandler>(aEvents.MustCreateRenderHandler(), aEvents, FRenderHandler);
  CreateIf<TCustomRequestHandler>(aEvents.MustCreateRequestHandler(), aEvents, FRequestHandler);
  CreateIf<TCustomDragHandler>(aEvents.MustCreateDragHandler(), aEvents, FDragHandler);
  CreateIf<TCustomFindHandler>(aEvents.MustCreateFindHandler(), aEvents, FFindHandler);
  CreateIf<TCustomPrintHandler>(aEvents.MustCreatePrintHandler(), aEvents, FPrintHandler);
  CreateIf<TCustomFrameHandler>(aEvents.MustCreateFrameHandler(), aEvents, FFrameHandler);
  CreateIf<TCustomPermissionHandler>(aEvents.MustCreatePermissionHandler(), aEvents, FPermissionHandler);
}

TCustomClientHandler::~TCustomClientHandler() {
  // Only the client's own link is cut here. The handlers merely lose this client's references, and
  // RemoveReferences is not called on them, so one that the engine still holds is not detached by
  // this.
  FEvents.Clear();
}

bool TCustomClientHandler::OnProcessMessageReceived(const Ref<ICefBrowser>& aBrowser,
                                                    const Ref<ICefFrame>& aFrame,
                                                    TCefProcessId aSourceProcess,
                                                    const Ref<ICefProcessMessage>& aMessage) {
  // Once the link is cleared or the component has gone, the answer is false. Ask lets exceptions
  // through, and they end at the guard in cef_client_own_on_process_message_received.
  return FEvents.Ask(false, [&](IChromiumEvents& aEvents) {
    return aEvents.doOnProcessMessageReceived(aBrowser, aFrame, aSourceProcess, aMessage);
  });
}

// The client's own link goes first, which stops process messages, then each handler is cut off in
// turn. The fields are kept, so an engine that asks again still receives the same handler, now
// detached. A handler field missing from this list would stay attached to the component.
void TCustomClientHandler::RemoveReferences() {
  FEvents.Clear();
  CutOff(FAudioHandler);
  CutOff(FCommandHandler);
  CutOff(FLoadHandler);
  CutOff(FFocusHandler);
  CutOff(FContextMenuHandler);
  CutOff(FDialogHandler);
  CutOff(FKeyboardHandler);
  CutOff(FDisplayHandler);
  CutOff(FDownloadHandler);
  CutOff(FJsDialogHandler);
  CutOff(FLifeSpanHandler);
  CutOff(FRenderHandler);
  CutOff(FRequestHandler);
  CutOff(FDragHandler);
  CutOff(FFindHandler);
  CutOff(FPrintHandler);
  CutOff(FFrameHandler);
  CutOff(FPermissionHandler);
}

// ---- TCefClientRef

Ref<ICefClient> TCefClientRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefClientRef, ICefClient>(aData);
}

}  // namespace tmx
