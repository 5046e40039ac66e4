// The DevTools message observer the browser component registers with its
// browser host, and the wrapper of a shared memory region (the payload of a
// large process message).
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefChromiumEventsLink.h"

namespace tmx {

// Joins an engine observer struct with virtual methods that do nothing, so a derived class
// overrides only the messages it cares about.
class TCEFDevToolsMessageObserverOwn : public TCefBaseRefCountedOwn, public ICefDevToolsMessageObserver {
 public:
  TCEFDevToolsMessageObserverOwn();
  // aMessage is a buffer of aMessageSize bytes, not a zero-terminated string, and is good only
  // during the call. Setting aHandled to true keeps the engine from going on to
  // OnDevToolsMethodResult or OnDevToolsEvent for this message.
  void OnDevToolsMessage(const Ref<ICefBrowser>& aBrowser, const void* aMessage, std::size_t aMessageSize,
                         bool& aHandled) override;
  // aMessageId is the number of the DevTools call being answered. With aSuccess false, aResult
  // describes the error instead of the result.
  void OnDevToolsMethodResult(const Ref<ICefBrowser>& aBrowser, int aMessageId, bool aSuccess,
                              const void* aResult, std::size_t aResultSize) override;
  // aParams may be empty, so aParamsSize should be looked at before the buffer is read.
  void OnDevToolsEvent(const Ref<ICefBrowser>& aBrowser, const std::string& aMethod, const void* aParams,
                       std::size_t aParamsSize) override;
  void OnDevToolsAgentAttached(const Ref<ICefBrowser>& aBrowser) override;
  void OnDevToolsAgentDetached(const Ref<ICefBrowser>& aBrowser) override;

 protected:
  // Protected, because the reference count ends the object, not a delete from outside.
  ~TCEFDevToolsMessageObserverOwn() override = default;
};

// Reports each message to the browser component's entry of the same meaning;
// an exception is reported under "TCustomDevToolsMessageObserver.<operation>".
class TCustomDevToolsMessageObserver : public TCEFDevToolsMessageObserverOwn {
 public:
  explicit TCustomDevToolsMessageObserver(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  void OnDevToolsMessage(const Ref<ICefBrowser>& aBrowser, const void* aMessage, std::size_t aMessageSize,
                         bool& aHandled) override;
  void OnDevToolsMethodResult(const Ref<ICefBrowser>& aBrowser, int aMessageId, bool aSuccess,
                              const void* aResult, std::size_t aResultSize) override;
  void OnDevToolsEvent(const Ref<ICefBrowser>& aBrowser, const std::string& aMethod, const void* aParams,
                       std::size_t aParamsSize) override;
  void OnDevToolsAgentAttached(const Ref<ICefBrowser>& aBrowser) override;
  void OnDevToolsAgentDetached(const Ref<ICefBrowser>& aBrowser) override;

 protected:
  // The link is cut in the body, before the member itself and the base class are destroyed.
  ~TCustomDevToolsMessageObserver() override { FEvents.Clear(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

// A view of a region that belongs to the engine; it holds no bytes of its own. Where the struct
// lacks a function, the answers are false, 0 and null.
class TCefSharedMemoryRegionRef : public TCefBaseRefCountedRef, public ICefSharedMemoryRegion {
 public:
  explicit TCefSharedMemoryRegionRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefSharedMemoryRegion> UnWrap(void* aData);
  bool IsValid() override;
  // The engine's own size and first byte, not copied.
  std::size_t Size() override;
  // Can be null, so test it, or IsValid, before reading.
  const void* Memory() override;

 protected:
  ~TCefSharedMemoryRegionRef() override = default;

 private:
  // Right only if the wrapped pointer is a cef_shared_memory_region_t, as the type is not checked
  // at run time.
  cef_shared_memory_region_t* Region() const { return DataAs<cef_shared_memory_region_t>(); }
};

// The engine's callbacks of every TCEFDevToolsMessageObserverOwn.
int CEF_CALLBACK cef_on_dev_tools_message(cef_dev_tools_message_observer_t* self, cef_browser_t* browser,
                                          const void* message, size_t message_size);
// Like its neighbours, it must keep the exact signature and calling convention of its slot, since
// the Own constructor stores its address there.
void CEF_CALLBACK cef_on_dev_tools_method_result(cef_dev_tools_message_observer_t* self,
                                                 cef_browser_t* browser, int message_id, int success,
                                                 const void* result, size_t result_size);
void CEF_CALLBACK cef_on_dev_tools_event(cef_dev_tools_message_observer_t* self, cef_browser_t* browser,
                                         const cef_string_t* method, const void* params, size_t params_size);
void CEF_CALLBACK cef_on_dev_tools_agent_attached(cef_dev_tools_message_observer_t* self,
                                                  cef_browser_t* browser);
void CEF_CALLBACK cef_on_dev_tools_agent_detached(cef_dev_tools_message_observer_t* self,
                                                  cef_browser_t* browser);

}  // namespace tmx
