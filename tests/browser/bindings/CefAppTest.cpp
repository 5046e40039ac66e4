// The application-level handlers as the engine sees them: which handlers a
// process gets for which options and assigned events, and what each callback
// reaches in the application object.
#include "browser/bindings/CefApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "browser/bindings/CefHandlerInterfaces.h"
#include "browser/host/CefApplicationCore.h"

namespace tmx {
namespace {

// An application object standing for a process of the given kind.
class TProcessApplication : public TCefApplicationCore {
 public:
  // The kind of process decides which handlers are made, so it is set before a handler is built on
  // this object.
  explicit TProcessApplication(TCefProcessType aType) { SetProcessType(aType); }
};

// Serves both as the expectation of a case and as the answer from Ask. In an initializer the order
// is browser, bundle, render.
struct Handlers {
  bool browser = false;
  bool bundle = false;
  bool render = false;
};

// Asks the application handler's three getters, as the engine does, and
// gives back the references they handed over.
Handlers Ask(cef_app_t* aApp) {
  Handlers h;
  // A getter that returns a structure also hands the caller a reference to it. Without the release
  // the handler would stay alive after the test.
  if (auto* b = aApp->get_browser_process_handler(aApp)) {
    h.browser = true;
    b->base.release(&b->base);
  }
  if (auto* r = aApp->get_resource_bundle_handler(aApp)) {
    h.bundle = true;
    r->base.release(&r->base);
  }
  if (auto* r = aApp->get_render_process_handler(aApp)) {
    h.render = true;
    r->base.release(&r->base);
  }
  return h;
}

struct RuleCase {
  // Becomes part of the test's name, so it must be unique in the suite and hold only letters,
  // digits and underscores.
  const char* name;
  TCefProcessType type;
  // Sets options and events before the handler is made. Null stands for the defaults of the
  // process type.
  std::function<void(TCefApplicationCore&)> setup;
  Handlers expected;
};

class CefHandlerCreationTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(CefHandlerCreationTest, ProcessGetsTheHandlersItsOptionsAndEventsAskFor) {
  const RuleCase& c = GetParam();
  TProcessApplication app(c.type);
  // Calling an empty std::function would throw, and the default cases leave it empty.
  if (c.setup) c.setup(app);
  const Ref<TCustomCefApp> handler = MakeRef<TCustomCefApp>(&app);
  const Handlers got =
      Ask(static_cast<cef_app_t*>(static_cast<TCefBaseRefCountedOwn*>(handler.get())->Data()));
  EXPECT_EQ(got.browser, c.expected.browser);
  EXPECT_EQ(got.bundle, c.expected.bundle);
  EXPECT_EQ(got.render, c.expected.render);
  // Cuts the handlers off from app, which is a local object and must not be reached once the test
  // is over.
  handler->RemoveReferences();
}

// By default a browser process gets the browser handler, and a renderer or zygote the render
// handler. Turning off the matching switch removes it, unless an assigned event still needs it.
// Single-process mode gives a browser process the render handler too. OnGetDefaultClient brings
// the browser handler even into a renderer.
INSTANTIATE_TEST_SUITE_P(
    Rules, CefHandlerCreationTest,
    ::testing::Values(RuleCase{"BrowserDefaults", ptBrowser, nullptr, {true, false, false}},
                      RuleCase{"RendererDefaults", ptRenderer, nullptr, {false, false, true}},
                      RuleCase{"ZygoteDefaults", ptZygote, nullptr, {false, false, true}},
                      RuleCase{"GpuDefaults", ptGPU, nullptr, {false, false, false}},
                      RuleCase{"DefaultClientEventInARenderer",
                               ptRenderer,
                               [](TCefApplicationCore& a) { a.OnGetDefaultClient = [](Ref<ICefClient>&) {}; },
                               {true, false, true}},
                      RuleCase{"BrowserWithoutItsSwitchButWithAnEvent",
                               ptBrowser,
                               [](TCefApplicationCore& a) {
                                 // Turned off alone, this switch leaves the process without a
                                 // browser handler, as the BrowserWithoutItsSwitch case shows.
                                 // Here the event on the next line brings the handler back.
                                 a.SetMustCreateBrowserProcessHandler(false);
                                 a.OnContextInitialized = [] {};
                               },
                               {true, false, false}},
                      RuleCase{"BrowserWithoutItsSwitch",
                               ptBrowser,
                               [](TCefApplicationCore& a) { a.SetMustCreateBrowserProcessHandler(false); },
                               {false, false, false}},
                      RuleCase{"LocalizedStringEventInTheBrowser",
                               ptBrowser,
                               [](TCefApplicationCore& a) {
                                 // The default cases expect no bundle handler, so here it is the
                                 // event alone that asks for one.
                                 a.OnGetLocalizedString = [](int, std::string&, bool&) {};
                               },
                               {true, true, false}},
                      RuleCase{"DataResourceEventInAUtilityProcess",
                               ptUtility,
                               [](TCefApplicationCore& a) {
                                 // The counterpart of the case above: in a utility process an
                                 // assigned resource event is not enough, and no handler is made.
                                 a.OnGetDataResource = [](int, void*&, std::size_t&, bool&) {};
                               },
                               {false, false, false}},
                      RuleCase{"RenderHandlerNeedsARendererUnlessSingleProcess",
                               ptBrowser,
                               [](TCefApplicationCore& a) { a.SetSingleProcess(true); },
                               {true, false, true}},
                      RuleCase{"RendererWithoutItsSwitchButWithALoadEvent",
                               ptRenderer,
                               [](TCefApplicationCore& a) {
                                 // Mirrors the browser case: the load event needs the render
                                 // handler, so the handler is made although its switch is off.
                                 a.SetMustCreateRenderProcessHandler(false);
                                 a.OnLoadEnd = [](const Ref<ICefBrowser>&, const Ref<ICefFrame>&, int) {};
                               },
                               {false, false, true}},
                      RuleCase{"RendererWithoutItsSwitch",
                               ptRenderer,
                               [](TCefApplicationCore& a) { a.SetMustCreateRenderProcessHandler(false); },
                               {false, false, false}}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

cef_app_t* Structure(const Ref<TCustomCefApp>& aHandler) {
  // The cast goes through TCefBaseRefCountedOwn, whose Data gives the C structure that the engine
  // calls into. The callers never release the result, so aHandler must stay alive for as long as
  // they use it.
  return static_cast<cef_app_t*>(static_cast<TCefBaseRefCountedOwn*>(aHandler.get())->Data());
}

TEST(CefApplicationHandlerTest, ContextFlagFollowsTheBrowserProcessHandler) {
  TProcessApplication app(ptBrowser);
  // A browser process with its handler enabled has to wait for on_context_initialized, so the flag
  // starts out false.
  EXPECT_FALSE(app.GlobalContextInitialized());
  app.SetMustCreateBrowserProcessHandler(false);
  EXPECT_TRUE(app.GlobalContextInitialized()) << "no handler will ever report it";
  // Switching back on matters twice: the getter below has to return a handler, and the flag has to
  // depend on the callback again.
  app.SetMustCreateBrowserProcessHandler(true);
  int raised = 0;
  app.OnContextInitialized = [&] { ++raised; };
  const Ref<TCustomCefApp> handler = MakeRef<TCustomCefApp>(&app);
  cef_app_t* structure = Structure(handler);
  cef_browser_process_handler_t* browser = structure->get_browser_process_handler(structure);
  ASSERT_NE(browser, nullptr);
  browser->on_context_initialized(browser);
  EXPECT_TRUE(app.GlobalContextInitialized());
  EXPECT_EQ(raised, 1);
  // Cut off: the handler the engine still holds reaches nothing.
  handler->RemoveReferences();
  // The reference from the getter keeps this structure valid although the application handler is
  // cut off. The call must return quietly and leave the count at 1.
  browser->on_context_initialized(browser);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(structure->get_browser_process_handler(structure), nullptr);
  // Released last, because the calls above still go through this structure.
  browser->base.release(&browser->base);
}

TEST(CefApplicationHandlerTest, LocalizedStringAnswersWhatTheEventSet) {
  TProcessApplication app(ptBrowser);
  // Starts with a text that the event never receives, so the later comparison with "" proves both
  // that the event ran and that it was given an emptied text.
  std::string seen = "untouched";
  app.OnGetLocalizedString = [&](int aId, std::string& aText, bool& aResult) {
    seen = aText;
    // Only id 7 is answered. For any other id the result keeps the value it came in with, which
    // the call with id 8 below expects to be false.
    if (aId == 7) {
      aText = "sete";
      aResult = true;
    }
  };
  const Ref<TCustomCefApp> handler = MakeRef<TCustomCefApp>(&app);
  cef_app_t* structure = Structure(handler);
  cef_resource_bundle_handler_t* bundle = structure->get_resource_bundle_handler(structure);
  ASSERT_NE(bundle, nullptr);
  std::string text = "old";
  EXPECT_TRUE(app.Internal_GetLocalizedString(7, text));
  EXPECT_EQ(text, "sete");
  EXPECT_EQ(seen, "") << "the text is emptied before the event";
  // Filled again so that the emptying shows for an unanswered id too: the caller's old text is
  // lost even when the result is false.
  text = "old";
  EXPECT_FALSE(app.Internal_GetLocalizedString(8, text));
  EXPECT_EQ(text, "");
  // Through the engine's callback with no record: asked, nothing written.
  EXPECT_EQ(bundle->get_localized_string(bundle, 7, nullptr), 1);
  bundle->base.release(&bundle->base);
  handler->RemoveReferences();
}

TEST(CefApplicationHandlerTest, ProcessMessageWithoutAnEventIsNotHandled) {
  TProcessApplication app(ptRenderer);
  const Ref<TCustomCefApp> handler = MakeRef<TCustomCefApp>(&app);
  cef_app_t* structure = Structure(handler);
  cef_render_process_handler_t* render = structure->get_render_process_handler(structure);
  ASSERT_NE(render, nullptr);
  // No load event is assigned, so the render handler exists without a load handler to offer.
  EXPECT_EQ(render->get_load_handler(render), nullptr);
  EXPECT_EQ(render->on_process_message_received(render, nullptr, nullptr, PID_BROWSER, nullptr), 0);
  // Assigned after the handler was made and still effective on the next call: the handler asks the
  // application each time and keeps no copy of the events. The null browser, frame and message
  // must pass through on both calls.
  app.OnProcessMessageReceived = [](const Ref<ICefBrowser>&, const Ref<ICefFrame>&, TCefProcessId,
                                    const Ref<ICefProcessMessage>&, bool& aHandled) { aHandled = true; };
  EXPECT_EQ(render->on_process_message_received(render, nullptr, nullptr, PID_BROWSER, nullptr), 1);
  render->base.release(&render->base);
  handler->RemoveReferences();
}

TEST(CefApplicationHandlerTest, RenderSideLoadHandlerReachesTheApplicationsLoadEvents) {
  TProcessApplication app(ptRenderer);
  int loadEnds = 0;
  // Adding up the status checks the call and its argument together: one call gives 200, while a
  // second one that got through would give 400.
  app.OnLoadEnd = [&](const Ref<ICefBrowser>&, const Ref<ICefFrame>&, int aStatus) { loadEnds += aStatus; };
  const Ref<TCustomCefApp> handler = MakeRef<TCustomCefApp>(&app);
  cef_app_t* structure = Structure(handler);
  cef_render_process_handler_t* render = structure->get_render_process_handler(structure);
  ASSERT_NE(render, nullptr);
  cef_load_handler_t* load = render->get_load_handler(render);
  ASSERT_NE(load, nullptr);
  load->on_load_end(load, nullptr, nullptr, 200);
  EXPECT_EQ(loadEnds, 200);
  // The cut has to travel from the application handler through the render handler to the load
  // handler, which the test still holds.
  handler->RemoveReferences();
  load->on_load_end(load, nullptr, nullptr, 200);
  EXPECT_EQ(loadEnds, 200) << "cut off with the application handler";
  // Each getter handed over a reference of its own, so the load and the render handler are
  // released separately.
  load->base.release(&load->base);
  render->base.release(&render->base);
}

TEST(CefApplicationHandlerTest, EventErrorsAreReportedUnderTheHandlersName) {
  TProcessApplication app(ptBrowser);
  // The exception must not leave the callback, because its caller is C code that cannot handle it.
  app.OnContextInitialized = [] { throw Exception("boom"); };
  const Ref<TCustomCefApp> handler = MakeRef<TCustomCefApp>(&app);
  cef_app_t* structure = Structure(handler);
  cef_browser_process_handler_t* browser = structure->get_browser_process_handler(structure);
  ::testing::internal::CaptureStderr();
  // The error is caught inside this call and written to stderr, so the capture has to start before
  // it and end after it.
  browser->on_context_initialized(browser);
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("TCefCustomBrowserProcessHandler.OnContextInitialized error : boom"),
            std::string::npos)
      << report;
  browser->base.release(&browser->base);
  handler->RemoveReferences();
}

}  // namespace
}  // namespace tmx
