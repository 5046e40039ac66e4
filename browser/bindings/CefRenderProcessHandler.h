// The render-process handler: the life of the renderer's script engine, of
// browsers and of script contexts, uncaught script exceptions, focus changes
// and process messages.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefHandlerInterfaces.h"
#include "browser/host/CefErrorReporting.h"

namespace tmx {

// A forward declaration is enough because this header only stores a pointer to the class and
// passes a reference on; code that calls its methods needs the full definition.
class TCefApplicationCore;

class ICefRenderProcessHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("FADEE3BC-BF66-430A-BA5D-1EE3782ECC58");
  virtual void OnWebKitInitialized() = 0;
  virtual void OnBrowserCreated(const Ref<ICefBrowser>& aBrowser,
                                const Ref<ICefDictionaryValue>& aExtraInfo) = 0;
  virtual void OnBrowserDestroyed(const Ref<ICefBrowser>& aBrowser) = 0;
  // The render-side load handler, or null.
  virtual Ref<ICefLoadHandler> GetLoadHandler() = 0;
  virtual void OnContextCreated(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                const Ref<ICefv8Context>& aContext) = 0;
  virtual void OnContextReleased(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                 const Ref<ICefv8Context>& aContext) = 0;
  virtual void OnUncaughtException(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                   const Ref<ICefv8Context>& aContext, const Ref<ICefV8Exception>& aException,
                                   const Ref<ICefV8StackTrace>& aStackTrace) = 0;
  virtual void OnFocusedNodeChanged(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                    const Ref<ICefDomNode>& aNode) = 0;
  // True means the message was consumed; the C callback turns it into 1 for CEF, and false into 0.
  virtual bool OnProcessMessageReceived(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                        TCefProcessId aSourceProcess,
                                        const Ref<ICefProcessMessage>& aMessage) = 0;
  // Lets the owner detach the handler from what it points to without waiting for the reference
  // count to reach zero.
  virtual void RemoveReferences() = 0;
};

// Binds the interface to a C struct that CEF can call. Only the two methods that return an answer
// get defaults here; the event methods and RemoveReferences stay pure virtual, so a concrete
// subclass must supply them all.
class TCefRenderProcessHandlerOwn : public TCefBaseRefCountedOwn, public ICefRenderProcessHandler {
 public:
  Ref<ICefLoadHandler> GetLoadHandler() override { return nullptr; }
  bool OnProcessMessageReceived(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                TCefProcessId aSourceProcess,
                                const Ref<ICefProcessMessage>& aMessage) override;

 protected:
  // Protected, like the destructor, so the class serves only as a base and outside code cannot
  // delete an object directly past its reference count.
  TCefRenderProcessHandlerOwn();
  ~TCefRenderProcessHandlerOwn() override = default;
};

// Forwards the events to the application object. It can be detached at any time through
// RemoveReferences, after which it still accepts calls but passes nothing on.
class TCefCustomRenderProcessHandler : public TCefRenderProcessHandlerOwn {
 public:
  // With the render-side load handler when the application object asks for one.
  explicit TCefCustomRenderProcessHandler(TCefApplicationCore* aCefApp);

  void OnWebKitInitialized() override;
  void OnBrowserCreated(const Ref<ICefBrowser>& aBrowser,
                        const Ref<ICefDictionaryValue>& aExtraInfo) override;
  void OnBrowserDestroyed(const Ref<ICefBrowser>& aBrowser) override;
  void OnContextCreated(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                        const Ref<ICefv8Context>& aContext) override;
  void OnContextReleased(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                         const Ref<ICefv8Context>& aContext) override;
  void OnUncaughtException(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                           const Ref<ICefv8Context>& aContext, const Ref<ICefV8Exception>& aException,
                           const Ref<ICefV8StackTrace>& aStackTrace) override;
  void OnFocusedNodeChanged(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                            const Ref<ICefDomNode>& aNode) override;
  bool OnProcessMessageReceived(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                TCefProcessId aSourceProcess,
                                const Ref<ICefProcessMessage>& aMessage) override;
  Ref<ICefLoadHandler> GetLoadHandler() override { return FLoadHandler; }
  void RemoveReferences() override;

 protected:
  // Inside a destructor the virtual call resolves to this class's own version, so a further
  // override in a subclass would not run from here.
  ~TCefCustomRenderProcessHandler() override { RemoveReferences(); }

 private:
  // Runs a report to the application object under its guard name.
  template <class Body>
  void Report(const char* aName, Body&& aBody) {
    // The pointer is tested on every report, so clearing it takes effect from the next event on.
    // Callers capture their arguments and results by reference and read them straight afterwards,
    // so the body must have finished when Report returns; it cannot be queued for later.
    CefGuarded(aName, [&] {
      if (FCefApp != nullptr) aBody(*FCefApp);
    });
  }

  // Not owned. The application has to outlive this handler or RemoveReferences has to be called
  // first, since nothing here notices when the application is destroyed.
  TCefApplicationCore* FCefApp;
  // Null when the application asked for no load handler or after RemoveReferences.
  Ref<ICefLoadHandler> FLoadHandler;
};

}  // namespace tmx
