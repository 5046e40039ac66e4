// Wrapper of an engine frame: every operation is one call of the frame's
// engine structure. Texts go as views, objects by CefGetData (the engine
// takes over the reference Wrap adds), text results are copied and freed,
// object results are wrapped by UnWrap.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"

namespace tmx {

class TCefFrameRef : public TCefBaseRefCountedRef, public ICefFrame {
 public:
  explicit TCefFrameRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefFrame> UnWrap(void* aData);

  bool IsValid() override;
  void Undo() override;
  void Redo() override;
  void Cut() override;
  void Copy() override;
  void Paste() override;
  void Del() override;
  void SelectAll() override;
  void ViewSource() override;
  void GetSource(const Ref<ICefStringVisitor>& aVisitor) override;
  // A visitor made around the closure; it lives on the engine's reference.
  void GetSourceProc(const std::function<void(const std::string&)>& aProc) override;
  void GetText(const Ref<ICefStringVisitor>& aVisitor) override;
  void GetTextProc(const std::function<void(const std::string&)>& aProc) override;
  void LoadRequest(const Ref<ICefRequest>& aRequest) override;
  void LoadUrl(const std::string& aUrl) override;
  void ExecuteJavaScript(const std::string& aCode, const std::string& aScriptUrl, int aStartLine) override;
  bool IsMain() override;
  bool IsFocused() override;
  std::string GetName() override;
  std::int64_t GetIdentifier() override;
  Ref<ICefFrame> GetParent() override;
  std::string GetUrl() override;
  Ref<ICefBrowser> GetBrowser() override;
  Ref<ICefv8Context> GetV8Context() override;
  void VisitDom(const Ref<ICefDomVisitor>& aVisitor) override;
  // The visitor is held for the length of the call, then lives on the engine's reference.
  void VisitDomProc(const TCefDomVisitorProc& aProc) override;
  Ref<ICefUrlRequest> CreateUrlRequest(const Ref<ICefRequest>& aRequest,
                                       const Ref<ICefUrlrequestClient>& aClient) override;
  void SendProcessMessage(TCefProcessId aTargetProcess, const Ref<ICefProcessMessage>& aMessage) override;

 protected:
  ~TCefFrameRef() override = default;

 private:
  cef_frame_t* Frame() const { return DataAs<cef_frame_t>(); }
};

}  // namespace tmx
