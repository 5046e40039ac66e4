/*
 * Routes DevTools traffic from the engine to an observer object, and wraps shared memory regions.
 * The Own constructor fills the observer struct with the free functions below. Each of them goes
 * through Observe, which wraps the browser, finds the observer and calls its matching virtual
 * method. In TCustomDevToolsMessageObserver that method passes the data to the browser component
 * through FEvents. Message data travels the whole way as pointer and size, without a copy. The
 * region wrapper stands apart from this and asks the engine's struct on each call.
 */
#include "browser/bindings/CefDevToolsMessageObserver.h"

#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefHandlerSupport.h"
#include "browser/host/CefErrorReporting.h"

namespace tmx {

// Five pointers for the five slots that the Own constructor fills. If the engine's header gains a
// slot, the build stops here instead of leaving that slot unset. With 8-byte pointers the struct
// must be exactly 40 bytes larger than its base.
static_assert(sizeof(cef_dev_tools_message_observer_t) == sizeof(cef_base_ref_counted_t) + 5 * sizeof(void*));
// Three pointers: is_valid, size and memory, the ones the region wrapper calls.
static_assert(sizeof(cef_shared_memory_region_t) == sizeof(cef_base_ref_counted_t) + 3 * sizeof(void*));

namespace {

using Own = TCEFDevToolsMessageObserverOwn;

// Runs aCall with the wrapped browser and the observer behind aSelf, when there is one.
template <class F>
void Observe(const char* aName, cef_dev_tools_message_observer_t* aSelf, cef_browser_t* aBrowser, F&& aCall) {
  // Wrapping the browser and calling the observer both run inside the guard, because an exception
  // from either must not pass into the engine's C code.
  GuardEngineCallback(aName, [&] {
    // Wrapped before the observer is looked up. The engine passes a counted object together with a
    // reference that the receiver has to release, so the browser needs its holder even when there
    // is no observer.
    const Ref<ICefBrowser> wrappedBrowser = TCefBrowserRef::UnWrap(aBrowser);
    if (Own* observer = CefOwnerAs<Own>(aSelf)) aCall(*observer, wrappedBrowser);
  });
}

}  // namespace

int CEF_CALLBACK cef_on_dev_tools_message(cef_dev_tools_message_observer_t* self, cef_browser_t* browser,
                                          const void* message, size_t message_size) {
  // Stays false when there is no observer or the observer does not set it. The engine then
  // processes the message further and reports it as a method result or an event.
  bool handled = false;
  Observe("cef_on_dev_tools_message", self, browser,
          [&](Own& o, const Ref<ICefBrowser>& b) { o.OnDevToolsMessage(b, message, message_size, handled); });
  return CefAnswer(handled);
}

void CEF_CALLBACK cef_on_dev_tools_method_result(cef_dev_tools_message_observer_t* self,
                                                 cef_browser_t* browser, int message_id, int success,
                                                 const void* result, size_t result_size) {
  Observe("cef_on_dev_tools_method_result", self, browser, [&](Own& o, const Ref<ICefBrowser>& b) {
    // The C int becomes a bool, and the result stays a raw buffer whose length is known only from
    // result_size.
    o.OnDevToolsMethodResult(b, message_id, success != 0, result, result_size);
  });
}

void CEF_CALLBACK cef_on_dev_tools_event(cef_dev_tools_message_observer_t* self, cef_browser_t* browser,
                                         const cef_string_t* method, const void* params, size_t params_size) {
  Observe("cef_on_dev_tools_event", self, browser, [&](Own& o, const Ref<ICefBrowser>& b) {
    // Only the method name is converted to a program string. The parameters need not end in a zero
    // byte, so their size has to go along.
    o.OnDevToolsEvent(b, CefString(method), params, params_size);
  });
}

void CEF_CALLBACK cef_on_dev_tools_agent_attached(cef_dev_tools_message_observer_t* self,
                                                  cef_browser_t* browser) {
  Observe("cef_on_dev_tools_agent_attached", self, browser,
          [&](Own& o, const Ref<ICefBrowser>& b) { o.OnDevToolsAgentAttached(b); });
}

void CEF_CALLBACK cef_on_dev_tools_agent_detached(cef_dev_tools_message_observer_t* self,
                                                  cef_browser_t* browser) {
  Observe("cef_on_dev_tools_agent_detached", self, browser,
          [&](Own& o, const Ref<ICefBrowser>& b) { o.OnDevToolsAgentDetached(b); });
}

// ---- TCEFDevToolsMessageObserverOwn

TCEFDevToolsMessageObserverOwn::TCEFDevToolsMessageObserverOwn()
    : TCefBaseRefCountedOwn(sizeof(cef_dev_tools_message_observer_t)) {
  // All slots are set, even if a derived class overrides just one method; the other calls end in
  // the empty bodies below.
  auto* s = DataAs<cef_dev_tools_message_observer_t>();
  s->on_dev_tools_message = cef_on_dev_tools_message;
  s->on_dev_tools_method_result = cef_on_dev_tools_method_result;
  s->on_dev_tools_event = cef_on_dev_tools_event;
  s->on_dev_tools_agent_attached = cef_on_dev_tools_agent_attached;
  s->on_dev_tools_agent_detached = cef_on_dev_tools_agent_detached;
}

// Leaves the handled flag as the caller set it, which is false when the call comes from
// cef_on_dev_tools_message.
void TCEFDevToolsMessageObserverOwn::OnDevToolsMessage(const Ref<ICefBrowser>&, const void*, std::size_t,
                                                       bool&) {}
void TCEFDevToolsMessageObserverOwn::OnDevToolsMethodResult(const Ref<ICefBrowser>&, int, bool, const void*,
                                                            std::size_t) {}
void TCEFDevToolsMessageObserverOwn::OnDevToolsEvent(const Ref<ICefBrowser>&, const std::string&, const void*,
                                                     std::size_t) {}
void TCEFDevToolsMessageObserverOwn::OnDevToolsAgentAttached(const Ref<ICefBrowser>&) {}
void TCEFDevToolsMessageObserverOwn::OnDevToolsAgentDetached(const Ref<ICefBrowser>&) {}

// ---- TCustomDevToolsMessageObserver

void TCustomDevToolsMessageObserver::OnDevToolsMessage(const Ref<ICefBrowser>& aBrowser, const void* aMessage,
                                                       std::size_t aMessageSize, bool& aHandled) {
  FEvents.Report("TCustomDevToolsMessageObserver.OnDevToolsMessage", false, [&](IChromiumEvents& aEvents) {
    // The flag changes only when the component's entry returns normally; after an exception it
    // keeps the caller's value.
    aHandled = aEvents.doOnDevToolsMessage(aBrowser, aMessage, aMessageSize);
  });
}
void TCustomDevToolsMessageObserver::OnDevToolsMethodResult(const Ref<ICefBrowser>& aBrowser, int aMessageId,
                                                            bool aSuccess, const void* aResult,
                                                            std::size_t aResultSize) {
  FEvents.Report("TCustomDevToolsMessageObserver.OnDevToolsMethodResult", false,
                 [&](IChromiumEvents& aEvents) {
                   // The component gets the engine's own buffer, so it must copy what it wants to
                   // keep before it returns.
                   aEvents.doOnDevToolsMethodResult(aBrowser, aMessageId, aSuccess, aResult, aResultSize);
                 });
}
void TCustomDevToolsMessageObserver::OnDevToolsEvent(const Ref<ICefBrowser>& aBrowser,
                                                     const std::string& aMethod, const void* aParams,
                                                     std::size_t aParamsSize) {
  FEvents.Report("TCustomDevToolsMessageObserver.OnDevToolsEvent", false, [&](IChromiumEvents& aEvents) {
    aEvents.doOnDevToolsEvent(aBrowser, aMethod, aParams, aParamsSize);
  });
}
void TCustomDevToolsMessageObserver::OnDevToolsAgentAttached(const Ref<ICefBrowser>& aBrowser) {
  FEvents.Report("TCustomDevToolsMessageObserver.OnDevToolsAgentAttached", false,
                 [&](IChromiumEvents& aEvents) { aEvents.doOnDevToolsAgentAttached(aBrowser); });
}
void TCustomDevToolsMessageObserver::OnDevToolsAgentDetached(const Ref<ICefBrowser>& aBrowser) {
  // Only reported: the link to the component stays, and a later attach reaches it in the same way.
  FEvents.Report("TCustomDevToolsMessageObserver.OnDevToolsAgentDetached", false,
                 [&](IChromiumEvents& aEvents) { aEvents.doOnDevToolsAgentDetached(aBrowser); });
}

// ---- TCefSharedMemoryRegionRef

Ref<ICefSharedMemoryRegion> TCefSharedMemoryRegionRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefSharedMemoryRegionRef, ICefSharedMemoryRegion>(aData);
}

bool TCefSharedMemoryRegionRef::IsValid() {
  // The slot is tested first, and a struct without the function counts as an invalid region.
  return Region()->is_valid != nullptr && Region()->is_valid(Region()) != 0;
}

std::size_t TCefSharedMemoryRegionRef::Size() {
  // A missing function gives 0, which fits the null that Memory returns in the same case.
  return Region()->size != nullptr ? Region()->size(Region()) : 0;
}

const void* TCefSharedMemoryRegionRef::Memory() {
  // The readable range is Size() bytes from this address, and it lasts no longer than the region
  // itself.
  return Region()->memory != nullptr ? Region()->memory(Region()) : nullptr;
}

}  // namespace tmx
