
/*
 * Drives an engine frame through its table of C functions, passing the frame itself as the first
 * argument of each call. Page source, text and DOM are not returned: the engine hands them to a
 * visitor, and the closure forms build such a visitor and go through the plain method. Nothing is
 * cached here, so each getter asks the engine afresh. A caller that keeps a frame asks IsValid
 * first, as the engine can drop the frame while the wrapper lives on.
 */
#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefDomVisitor.h"
#include "browser/bindings/CefFrameRef.h"
#include "browser/bindings/CefHandlerInterfaces.h"
#include "browser/bindings/CefPassThroughRef.h"
#include "browser/bindings/CefRequestRef.h"
#include "browser/bindings/CefStringVisitor.h"
#include "browser/bindings/CefV8Ref.h"
#include "browser/host/CefBindingHelpers.h"

namespace tmx {

// The base is followed by 25 function pointers, one for each engine call made in this file; with
// 8-byte pointers that is 200 bytes. A structure with an entry more or less could shift the later
// slots and send calls to the wrong function, so the build stops instead.
static_assert(sizeof(cef_frame_t) == sizeof(cef_base_ref_counted_t) + 25 * sizeof(void*));

Ref<ICefFrame> TCefFrameRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefFrameRef, ICefFrame>(aData);
}

bool TCefFrameRef::IsValid() {
  return Frame()->is_valid(Frame()) != 0;
}
void TCefFrameRef::Undo() {
  Frame()->undo(Frame());
}
void TCefFrameRef::Redo() {
  Frame()->redo(Frame());
}
void TCefFrameRef::Cut() {
  Frame()->cut(Frame());
}
void TCefFrameRef::Copy() {
  Frame()->copy(Frame());
}
void TCefFrameRef::Paste() {
  Frame()->paste(Frame());
}
void TCefFrameRef::Del() {
  Frame()->del(Frame());
}
void TCefFrameRef::SelectAll() {
  Frame()->select_all(Frame());
}
void TCefFrameRef::ViewSource() {
  Frame()->view_source(Frame());
}

void TCefFrameRef::GetSource(const Ref<ICefStringVisitor>& aVisitor) {
  Frame()->get_source(Frame(), static_cast<cef_string_visitor_t*>(CefGetData(aVisitor)));
}

void TCefFrameRef::GetText(const Ref<ICefStringVisitor>& aVisitor) {
  Frame()->get_text(Frame(), static_cast<cef_string_visitor_t*>(CefGetData(aVisitor)));
}

// aProc may run after this returns, when the engine delivers the source, so whatever it captures
// must live that long.
void TCefFrameRef::GetSourceProc(const std::function<void(const std::string&)>& aProc) {
  GetSource(MakeRef<TCefFastStringVisitor>(aProc));
}

void TCefFrameRef::GetTextProc(const std::function<void(const std::string&)>& aProc) {
  GetText(MakeRef<TCefFastStringVisitor>(aProc));
}

void TCefFrameRef::LoadRequest(const Ref<ICefRequest>& aRequest) {
  Frame()->load_request(Frame(), static_cast<_cef_request_t*>(CefGetData(aRequest)));
}

void TCefFrameRef::LoadUrl(const std::string& aUrl) {
  // The view is a named local so that it stays alive until load_url returns.
  const CefStringView url(aUrl);
  Frame()->load_url(Frame(), url);
}

// aScriptUrl and aStartLine do not load anything; they are the place that an error report names.
void TCefFrameRef::ExecuteJavaScript(const std::string& aCode, const std::string& aScriptUrl,
                                     int aStartLine) {
  const CefStringView code(aCode);
  const CefStringView scriptUrl(aScriptUrl);
  Frame()->execute_java_script(Frame(), code, scriptUrl, aStartLine);
}

bool TCefFrameRef::IsMain() {
  return Frame()->is_main(Frame()) != 0;
}
bool TCefFrameRef::IsFocused() {
  return Frame()->is_focused(Frame()) != 0;
}
std::string TCefFrameRef::GetName() {
  return CefStringFreeAndGet(Frame()->get_name(Frame()));
}
std::int64_t TCefFrameRef::GetIdentifier() {
  return Frame()->get_identifier(Frame());
}
Ref<ICefFrame> TCefFrameRef::GetParent() {
  return TCefFrameRef::UnWrap(Frame()->get_parent(Frame()));
}
std::string TCefFrameRef::GetUrl() {
  return CefStringFreeAndGet(Frame()->get_url(Frame()));
}

Ref<ICefBrowser> TCefFrameRef::GetBrowser() {
  return TCefBrowserRef::UnWrap(Frame()->get_browser(Frame()));
}

// V8 contexts live in the render process, so this has to be asked there.
Ref<ICefv8Context> TCefFrameRef::GetV8Context() {
  return TCefv8ContextRef::UnWrap(Frame()->get_v8context(Frame()));
}

void TCefFrameRef::VisitDom(const Ref<ICefDomVisitor>& aVisitor) {
  Frame()->visit_dom(Frame(), static_cast<cef_domvisitor_t*>(CefGetData(aVisitor)));
}

void TCefFrameRef::VisitDomProc(const TCefDomVisitorProc& aProc) {
  const Ref<ICefDomVisitor> visitor = MakeRef<TCefFastDomVisitor>(aProc);
  VisitDom(visitor);
}

Ref<ICefUrlRequest> TCefFrameRef::CreateUrlRequest(const Ref<ICefRequest>& aRequest,
                                                   const Ref<ICefUrlrequestClient>& aClient) {
  auto* request = static_cast<_cef_request_t*>(CefGetData(aRequest));
  auto* client = static_cast<_cef_urlrequest_client_t*>(CefGetData(aClient));
  return TCefUrlRequestRef::UnWrap(Frame()->create_urlrequest(Frame(), request, client));
}

// The engine takes the contents out of aMessage, so do not read or send it again.
void TCefFrameRef::SendProcessMessage(TCefProcessId aTargetProcess, const Ref<ICefProcessMessage>& aMessage) {
  Frame()->send_process_message(Frame(), aTargetProcess,
                                static_cast<cef_process_message_t*>(CefGetData(aMessage)));
}

}  // namespace tmx
