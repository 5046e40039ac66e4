// Every kind of browser handler called on another thread, as the engine's
// threads call it, while the browser component cuts it off and ends: a
// report that is running holds off the component's end until it is over,
// and no report reaches the component after the cut. The component here ends
// the way the browser component does: its events handle is invalidated first.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "browser/bindings/CefBrowserHandlers.h"
#include "browser/bindings/CefClientHandler.h"
#include "browser/bindings/CefCookieAccessFilter.h"
#include "browser/bindings/CefDisplayHandler.h"
#include "browser/bindings/CefLifeSpanHandler.h"
#include "browser/bindings/CefRequestHandler.h"
#include "platform/engine/capi/EngineHandlerObjects.h"
#include "tests/browser/bindings/RecordingChromiumEvents.h"

namespace tmx {
namespace {

// A handler of the component and the component's cut of it.
struct Handler {
  Ref<ICefBaseRefCounted> Object;
  std::function<void()> Cut;
};

// One engine call of a handler kind, made the way the engine makes it.
struct HandlerCase {
  const char* Name;
  std::function<Handler(IChromiumEvents*)> Make;
  std::function<void(void*)> Call;
};

template <class H>
Handler Cuttable(const Ref<H>& aHandler) {
  return {aHandler, [aHandler] { aHandler->RemoveReferences(); }};
}

template <class H>
Handler Make(IChromiumEvents* aEvents) {
  return Cuttable(MakeRef<H>(aEvents));
}

std::vector<HandlerCase> HandlerCases() {
  return {
      {"client", [](IChromiumEvents* e) { return Cuttable(MakeRef<TCustomClientHandler>(e, false)); },
       [](void* s) {
         auto* c = static_cast<cef_client_t*>(s);
         c->on_process_message_received(c, nullptr, nullptr, PID_RENDERER, nullptr);
       }},
      {"display", Make<TCustomDisplayHandler>,
       [](void* s) {
         auto* h = static_cast<cef_display_handler_t*>(s);
         h->on_title_change(h, nullptr, nullptr);
       }},
      {"load", Make<TCustomLoadHandler>,
       [](void* s) {
         auto* h = static_cast<cef_load_handler_t*>(s);
         h->on_loading_state_change(h, nullptr, 1, 0, 0);
       }},
      {"life span", Make<TCustomLifeSpanHandler>,
       [](void* s) {
         auto* h = static_cast<cef_life_span_handler_t*>(s);
         h->on_after_created(h, nullptr);
       }},
      {"request", Make<TCustomRequestHandler>,
       [](void* s) {
         auto* h = static_cast<cef_request_handler_t*>(s);
         h->on_render_view_ready(h, nullptr);
       }},
      {"resource request", Make<TCustomResourceRequestHandler>,
       [](void* s) {
         auto* h = static_cast<cef_resource_request_handler_t*>(s);
         int allow = 0;
         h->on_protocol_execution(h, nullptr, nullptr, nullptr, &allow);
       }},
      {"cookie access filter", Make<TCustomCookieAccessFilter>,
       [](void* s) {
         auto* h = static_cast<cef_cookie_access_filter_t*>(s);
         const cef_cookie_t cookie{};
         h->can_send_cookie(h, nullptr, nullptr, nullptr, &cookie);
       }},
      {"request context", Make<TCustomRequestContextHandler>,
       [](void* s) {
         auto* h = static_cast<cef_request_context_handler_t*>(s);
         h->on_request_context_initialized(h, nullptr);
       }},
      {"focus", Make<TCustomFocusHandler>,
       [](void* s) {
         auto* h = static_cast<cef_focus_handler_t*>(s);
         h->on_got_focus(h, nullptr);
       }},
      {"print", Make<TCustomPrintHandler>,
       [](void* s) {
         auto* h = static_cast<cef_print_handler_t*>(s);
         h->on_print_start(h, nullptr);
       }},
  };
}

// An engine thread calls one handler without pause while the test thread
// cuts the handler off and ends the component, many times over for every
// handler kind: no report may touch the ended component, and none reaches
// it after the cut.
TEST(CefHandlerLinkTest, HandlersCalledOnAnotherThreadSurviveTheCutAndTheEnd) {
  constexpr int kRounds = 40;
  for (const HandlerCase& c : HandlerCases()) {
    SCOPED_TRACE(c.Name);
    for (int round = 0; round < kRounds; ++round) {
      auto* events = new test::RecordingChromiumEvents;
      std::atomic<int> reports{0};
      events->Hook = [&, events](const std::string&) {
        ++reports;
        std::this_thread::yield();
        // Reads the component after the pause, as a real entry would.
        (void)events->Count("");
      };
      Handler handler = c.Make(events);
      void* structure = handler.Object->Wrap();
      std::atomic<bool> stop{false};
      std::thread engine([&] {
        while (!stop) c.Call(structure);
      });
      while (reports == 0) std::this_thread::yield();
      handler.Cut();
      const int reportsAtCut = reports;
      delete events;
      stop = true;
      engine.join();
      // One report may have been on its way at the cut; none starts after it.
      EXPECT_LE(reports, reportsAtCut + 1);
      static_cast<cef_base_ref_counted_t*>(structure)->release(
          static_cast<cef_base_ref_counted_t*>(structure));
    }
  }
}

}  // namespace
}  // namespace tmx
