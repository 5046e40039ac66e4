// The client: the object the engine asks, for every browser it creates,
// which handlers the browser has. The browser component's client creates at
// construction exactly the handlers whose events the component has assigned
// (the MustCreate queries) and never adds one later.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefChromiumEventsLink.h"

namespace tmx {

// A client implemented on this side: the engine sees its cef_client_t structure, C++ code sees
// ICefClient. The structure's callbacks, declared at the end of this header, find the object again
// and call the virtual methods below. Here each of them gives the empty answer, so a derived class
// overrides just the ones it has something for.
class TCefClientOwn : public TCefBaseRefCountedOwn, public ICefClient {
 public:
  // Has the base class provide a structure of cef_client_t's size and then puts the callbacks into
  // it.
  TCefClientOwn();
  // The getters answer through the parameter and assign it even when there is no handler. A caller
  // whose Ref still holds an earlier handler therefore gets it emptied instead of mistaking the
  // old one for the answer.
  void GetAudioHandler(Ref<ICefAudioHandler>& aHandler) override { aHandler = nullptr; }
  void GetCommandHandler(Ref<ICefCommandHandler>& aHandler) override { aHandler = nullptr; }
  void GetContextMenuHandler(Ref<ICefContextMenuHandler>& aHandler) override { aHandler = nullptr; }
  void GetDialogHandler(Ref<ICefDialogHandler>& aHandler) override { aHandler = nullptr; }
  void GetDisplayHandler(Ref<ICefDisplayHandler>& aHandler) override { aHandler = nullptr; }
  void GetDownloadHandler(Ref<ICefDownloadHandler>& aHandler) override { aHandler = nullptr; }
  void GetDragHandler(Ref<ICefDragHandler>& aHandler) override { aHandler = nullptr; }
  void GetFindHandler(Ref<ICefFindHandler>& aHandler) override { aHandler = nullptr; }
  void GetFocusHandler(Ref<ICefFocusHandler>& aHandler) override { aHandler = nullptr; }
  void GetFrameHandler(Ref<ICefFrameHandler>& aHandler) override { aHandler = nullptr; }
  void GetPermissionHandler(Ref<ICefPermissionHandler>& aHandler) override { aHandler = nullptr; }
  // The method name has a small d in Jsdialog while the interface type has a capital one. An
  // override and the macro line in the .cpp must use the method's spelling.
  void GetJsdialogHandler(Ref<ICefJsDialogHandler>& aHandler) override { aHandler = nullptr; }
  void GetKeyboardHandler(Ref<ICefKeyboardHandler>& aHandler) override { aHandler = nullptr; }
  void GetLifeSpanHandler(Ref<ICefLifeSpanHandler>& aHandler) override { aHandler = nullptr; }
  void GetLoadHandler(Ref<ICefLoadHandler>& aHandler) override { aHandler = nullptr; }
  void GetPrintHandler(Ref<ICefPrintHandler>& aHandler) override { aHandler = nullptr; }
  void GetRenderHandler(Ref<ICefRenderHandler>& aHandler) override { aHandler = nullptr; }
  void GetRequestHandler(Ref<ICefRequestHandler>& aHandler) override { aHandler = nullptr; }
  // True means the message was handled. This class returns false for every message.
  bool OnProcessMessageReceived(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                TCefProcessId aSourceProcess,
                                const Ref<ICefProcessMessage>& aMessage) override;
  // There is nothing to cut here, since this class holds neither a link nor handlers.
  void RemoveReferences() override {}

 protected:
  // Protected, so that outside code can neither delete a client nor put one on the stack; its
  // lifetime follows the reference count.
  ~TCefClientOwn() override = default;
};

// The client of a browser component. The constructor asks the component which handlers it wants
// and stores them, the getters hand out the stored ones, and process messages go through the link
// to the component. The owner calls RemoveReferences to detach the whole set while the engine may
// still hold the client.
class TCustomClientHandler : public TCefClientOwn {
 public:
  // A DevTools client gets at most the keyboard handler.
  TCustomClientHandler(IChromiumEvents* aEvents, bool aDevToolsClient);

  // Each call hands out the same stored object with a further reference, or null if the component
  // did not ask for it. The getters take no lock although the engine may call from its own
  // threads: this works because the fields are assigned during construction only. Code that
  // changed a field later would need synchronization here.
  void GetAudioHandler(Ref<ICefAudioHandler>& aHandler) override { aHandler = FAudioHandler; }
  void GetCommandHandler(Ref<ICefCommandHandler>& aHandler) override { aHandler = FCommandHandler; }
  void GetContextMenuHandler(Ref<ICefContextMenuHandler>& aHandler) override {
    aHandler = FContextMenuHandler;
  }
  void GetDialogHandler(Ref<ICefDialogHandler>& aHandler) override { aHandler = FDialogHandler; }
  void GetDisplayHandler(Ref<ICefDisplayHandler>& aHandler) override { aHandler = FDisplayHandler; }
  void GetDownloadHandler(Ref<ICefDownloadHandler>& aHandler) override { aHandler = FDownloadHandler; }
  void GetDragHandler(Ref<ICefDragHandler>& aHandler) override { aHandler = FDragHandler; }
  void GetFindHandler(Ref<ICefFindHandler>& aHandler) override { aHandler = FFindHandler; }
  void GetFocusHandler(Ref<ICefFocusHandler>& aHandler) override { aHandler = FFocusHandler; }
  void GetFrameHandler(Ref<ICefFrameHandler>& aHandler) override { aHandler = FFrameHandler; }
  void GetPermissionHandler(Ref<ICefPermissionHandler>& aHandler) override { aHandler = FPermissionHandler; }
  void GetJsdialogHandler(Ref<ICefJsDialogHandler>& aHandler) override { aHandler = FJsDialogHandler; }
  void GetKeyboardHandler(Ref<ICefKeyboardHandler>& aHandler) override { aHandler = FKeyboardHandler; }
  void GetLifeSpanHandler(Ref<ICefLifeSpanHandler>& aHandler) override { aHandler = FLifeSpanHandler; }
  void GetLoadHandler(Ref<ICefLoadHandler>& aHandler) override { aHandler = FLoadHandler; }
  void GetPrintHandler(Ref<ICefPrintHandler>& aHandler) override { aHandler = FPrintHandler; }
  void GetRenderHandler(Ref<ICefRenderHandler>& aHandler) override { aHandler = FRenderHandler; }
  void GetRequestHandler(Ref<ICefRequestHandler>& aHandler) override { aHandler = FRequestHandler; }
  // Passes the message to the component and returns its answer, or false when the link no longer
  // reaches it. This does not depend on the handlers, so a DevTools client created with a
  // component forwards its messages too.
  bool OnProcessMessageReceived(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                TCefProcessId aSourceProcess,
                                const Ref<ICefProcessMessage>& aMessage) override;
  // Cuts the client and every handler off the browser component.
  void RemoveReferences() override;

 protected:
  // Runs when the last reference goes, which may be the engine's and thus long after the owner let
  // go of the client.
  ~TCustomClientHandler() override;

 private:
  // Used by the constructor for clients other than DevTools ones. It takes a reference because the
  // null case has been sorted out before the call.
  void CreateHandlers(IChromiumEvents& aEvents);

  // Carries the process messages only; the handlers receive the component on their own when they
  // are created. The link has its own lock, so clearing it may coincide with a message arriving on
  // another thread.
  TChromiumEventsLink FEvents;  // the browser component
  // Each field below holds one reference for the client's lifetime. Null means that the component
  // did not ask for this handler at construction, or that the client is a DevTools client or has
  // no component.
  Ref<ICefAudioHandler> FAudioHandler;
  Ref<ICefCommandHandler> FCommandHandler;
  Ref<ICefLoadHandler> FLoadHandler;
  Ref<ICefFocusHandler> FFocusHandler;
  Ref<ICefContextMenuHandler> FContextMenuHandler;
  Ref<ICefDialogHandler> FDialogHandler;
  // The one handler field that a DevTools client can have filled.
  Ref<ICefKeyboardHandler> FKeyboardHandler;
  Ref<ICefDisplayHandler> FDisplayHandler;
  Ref<ICefDownloadHandler> FDownloadHandler;
  Ref<ICefJsDialogHandler> FJsDialogHandler;
  Ref<ICefLifeSpanHandler> FLifeSpanHandler;
  Ref<ICefRenderHandler> FRenderHandler;
  Ref<ICefRequestHandler> FRequestHandler;
  Ref<ICefDragHandler> FDragHandler;
  Ref<ICefFindHandler> FFindHandler;
  Ref<ICefPrintHandler> FPrintHandler;
  Ref<ICefFrameHandler> FFrameHandler;
  Ref<ICefPermissionHandler> FPermissionHandler;
};

// A client the engine owns (proposed for a popup): it answers no handler and
// calls nothing; it serves to compare with SameAs and to hand back with Wrap.
class TCefClientRef : public TCefBaseRefCountedRef, public ICefClient {
 public:
  // aData is the engine's client structure, which the base class keeps for this wrapper.
  explicit TCefClientRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  // Turns the engine's raw pointer into an ICefClient, for callbacks that receive a client as an
  // argument.
  static Ref<ICefClient> UnWrap(void* aData);

  // Null from these getters says nothing about the client behind the wrapper: the engine's
  // structure is not asked, and its real handlers may well exist.
  void GetAudioHandler(Ref<ICefAudioHandler>& aHandler) override { aHandler = nullptr; }
  void GetCommandHandler(Ref<ICefCommandHandler>& aHandler) override { aHandler = nullptr; }
  void GetContextMenuHandler(Ref<ICefContextMenuHandler>& aHandler) override { aHandler = nullptr; }
  void GetDialogHandler(Ref<ICefDialogHandler>& aHandler) override { aHandler = nullptr; }
  void GetDisplayHandler(Ref<ICefDisplayHandler>& aHandler) override { aHandler = nullptr; }
  void GetDownloadHandler(Ref<ICefDownloadHandler>& aHandler) override { aHandler = nullptr; }
  void GetDragHandler(Ref<ICefDragHandler>& aHandler) override { aHandler = nullptr; }
  void GetFindHandler(Ref<ICefFindHandler>& aHandler) override { aHandler = nullptr; }
  void GetFocusHandler(Ref<ICefFocusHandler>& aHandler) override { aHandler = nullptr; }
  void GetFrameHandler(Ref<ICefFrameHandler>& aHandler) override { aHandler = nullptr; }
  void GetPermissionHandler(Ref<ICefPermissionHandler>& aHandler) override { aHandler = nullptr; }
  void GetJsdialogHandler(Ref<ICefJsDialogHandler>& aHandler) override { aHandler = nullptr; }
  void GetKeyboardHandler(Ref<ICefKeyboardHandler>& aHandler) override { aHandler = nullptr; }
  void GetLifeSpanHandler(Ref<ICefLifeSpanHandler>& aHandler) override { aHandler = nullptr; }
  void GetLoadHandler(Ref<ICefLoadHandler>& aHandler) override { aHandler = nullptr; }
  void GetPrintHandler(Ref<ICefPrintHandler>& aHandler) override { aHandler = nullptr; }
  void GetRenderHandler(Ref<ICefRenderHandler>& aHandler) override { aHandler = nullptr; }
  void GetRequestHandler(Ref<ICefRequestHandler>& aHandler) override { aHandler = nullptr; }
  // The message is not passed on to the engine's client; false here means only that this wrapper
  // did nothing with it.
  bool OnProcessMessageReceived(const Ref<ICefBrowser>&, const Ref<ICefFrame>&, TCefProcessId,
                                const Ref<ICefProcessMessage>&) override {
    return false;
  }
  // The wrapper has no tie to a browser component, so there is nothing to detach.
  void RemoveReferences() override {}

 protected:
  // Protected like that of TCefClientOwn: wrappers are held through Ref and end with their last
  // reference.
  ~TCefClientRef() override = default;
};

// The engine's callbacks of every TCefClientOwn.
cef_audio_handler_t* CEF_CALLBACK cef_client_own_get_audio_handler(cef_client_t* self);
// The getters are defined by a macro in the .cpp that builds each name from the handler kind, so a
// renamed declaration here needs the same change there. Each returns the handler's structure with
// a reference that the engine has to release, or null when there is no handler or no client behind
// self.
cef_command_handler_t* CEF_CALLBACK cef_client_own_get_command_handler(cef_client_t* self);
cef_context_menu_handler_t* CEF_CALLBACK cef_client_own_get_context_menu_handler(cef_client_t* self);
cef_dialog_handler_t* CEF_CALLBACK cef_client_own_get_dialog_handler(cef_client_t* self);
cef_display_handler_t* CEF_CALLBACK cef_client_own_get_display_handler(cef_client_t* self);
cef_download_handler_t* CEF_CALLBACK cef_client_own_get_download_handler(cef_client_t* self);
cef_drag_handler_t* CEF_CALLBACK cef_client_own_get_drag_handler(cef_client_t* self);
cef_find_handler_t* CEF_CALLBACK cef_client_own_get_find_handler(cef_client_t* self);
cef_focus_handler_t* CEF_CALLBACK cef_client_own_get_focus_handler(cef_client_t* self);
cef_frame_handler_t* CEF_CALLBACK cef_client_own_get_frame_handler(cef_client_t* self);
cef_permission_handler_t* CEF_CALLBACK cef_client_own_get_permission_handler(cef_client_t* self);
cef_jsdialog_handler_t* CEF_CALLBACK cef_client_own_get_jsdialog_handler(cef_client_t* self);
cef_keyboard_handler_t* CEF_CALLBACK cef_client_own_get_keyboard_handler(cef_client_t* self);
cef_life_span_handler_t* CEF_CALLBACK cef_client_own_get_life_span_handler(cef_client_t* self);
cef_load_handler_t* CEF_CALLBACK cef_client_own_get_load_handler(cef_client_t* self);
cef_print_handler_t* CEF_CALLBACK cef_client_own_get_print_handler(cef_client_t* self);
// Spelled with the structure's tag, as in the macro line that defines it.
struct _cef_render_handler_t* CEF_CALLBACK cef_client_own_get_render_handler(cef_client_t* self);
cef_request_handler_t* CEF_CALLBACK cef_client_own_get_request_handler(cef_client_t* self);
// Written out by hand, since it wraps three arguments and answers an int: 0 when the message was
// not handled, when no client stands behind self, or when the call failed.
int CEF_CALLBACK cef_client_own_on_process_message_received(cef_client_t* self, cef_browser_t* browser,
                                                            cef_frame_t* frame,
                                                            cef_process_id_t source_process,
                                                            cef_process_message_t* message);

}  // namespace tmx
