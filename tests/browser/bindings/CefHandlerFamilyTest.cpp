// The browser handlers called the way the engine calls them, through the
// function pointers of their engine structures: what reaches the browser
// component's entries, what the engine gets back (Booleans as exactly 1 or 0,
// in/out values written back), every engine object given back once, and no
// exception crossing into the engine.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "browser/bindings/CefBrowserHandlers.h"
#include "browser/bindings/CefClientHandler.h"
#include "browser/bindings/CefCookieAccessFilter.h"
#include "browser/bindings/CefDisplayHandler.h"
#include "browser/bindings/CefLifeSpanHandler.h"
#include "browser/bindings/CefRequestHandler.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "tests/browser/bindings/RecordingChromiumEvents.h"
#include "tests/browser/bindings/TestEngineObject.h"

namespace tmx {
namespace {

using test::RecordingChromiumEvents;
using test::TestEngineObject;

// A component that keeps the arguments of the entries these tests look at.
class CapturingEvents : public RecordingChromiumEvents {
 public:
  // Stores the arguments before handing on to the recorder, which logs the call and supplies the
  // answer the test has set under the entry's name.
  bool doOnConsoleMessage(const Ref<ICefBrowser>& browser, std::uint32_t level, const std::string& message,
                          const std::string& source, int line) override {
    Level = level;
    Message = message;
    Source = source;
    Line = line;
    return RecordingChromiumEvents::doOnConsoleMessage(browser, level, message, source, line);
  }
  // The flag and the proposed client are in/out, so both are saved as they arrive, before the
  // swap. The swap comes before the raise, so a test can set both and have the exception leave the
  // entry with the client already replaced.
  bool doOnBeforePopup(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& frame,
                       const std::string& targetUrl, const std::string& targetFrameName,
                       TCefWindowOpenDisposition targetDisposition, bool userGesture,
                       const TCefPopupFeatures& popupFeatures, TCefWindowInfo& windowInfo,
                       Ref<ICefClient>& client, TCefBrowserSettings& settings,
                       Ref<ICefDictionaryValue>& extra_info, bool& noJavascriptAccess) override {
    NoJavascriptAccess = noJavascriptAccess;
    ProposedClient = client;
    if (ReplaceClient) client = *ReplaceClient;
    if (RaiseInPopup) throw Exception("popup refused by the program");
    return RecordingChromiumEvents::doOnBeforePopup(browser, frame, targetUrl, targetFrameName,
                                                    targetDisposition, userGesture, popupFeatures, windowInfo,
                                                    client, settings, extra_info, noJavascriptAccess);
  }
  // The size is kept beside AllWrapped because an empty array would leave AllWrapped true without
  // a single certificate having been looked at.
  bool doOnSelectClientCertificate(const Ref<ICefBrowser>& browser, bool isProxy, const std::string& host,
                                   int port, std::size_t certificatesCount,
                                   const TCefX509CertificateArray& certificates,
                                   const Ref<ICefSelectClientCertificateCallback>& callback) override {
    Certificates = certificates.size();
    for (const auto& c : certificates) AllWrapped = AllWrapped && c;
    return RecordingChromiumEvents::doOnSelectClientCertificate(browser, isProxy, host, port,
                                                                certificatesCount, certificates, callback);
  }
  // Changes the parameters whatever the answer will be, so it falls to the wrapper to decide
  // whether the change goes back to the engine.
  bool doOnGetAudioParameters(const Ref<ICefBrowser>& browser, TCefAudioParameters& params) override {
    params.sample_rate = 1;
    return RecordingChromiumEvents::doOnGetAudioParameters(browser, params);
  }
  void doOnMainFrameChanged(const Ref<ICefBrowser>& browser, const Ref<ICefFrame>& old_frame,
                            const Ref<ICefFrame>& new_frame) override {
    HadOldFrame = static_cast<bool>(old_frame);
    HadNewFrame = static_cast<bool>(new_frame);
    RecordingChromiumEvents::doOnMainFrameChanged(browser, old_frame, new_frame);
  }

  std::uint32_t Level = 0;
  // Starting from "unset" tells an empty text that arrived apart from an entry that was not
  // called.
  std::string Message = "unset", Source = "unset";
  int Line = 0;
  bool NoJavascriptAccess = false;
  // Holds a counted reference for as long as it is set, so tests clear it before they check the
  // client's count.
  Ref<ICefClient> ProposedClient;
  // Has three states: null leaves the client alone, a pointer to an empty Ref removes it, and a
  // pointer to a filled Ref puts another in its place. The pointed-to Ref belongs to the test and
  // must outlive the call.
  const Ref<ICefClient>* ReplaceClient = nullptr;
  bool RaiseInPopup = false;
  std::size_t Certificates = 0;
  bool AllWrapped = true;
  // Both flags start opposite to what the main-frame test expects (no old frame, a new frame), so
  // the result has to come from a real call.
  bool HadOldFrame = true, HadNewFrame = false;
};

using test::Structure;

// Three calls check the UTF-16 to UTF-8 conversion, a null string against an empty one, and the
// component's Boolean coming back as 0 or 1.
TEST(CefHandlerFamilyTest, AConsoleLineReachesTheComponentWithItsValues) {
  CapturingEvents events;
  const Ref<ICefDisplayHandler> handler = MakeRef<TCustomDisplayHandler>(&events);
  auto* s = Structure<cef_display_handler_t>(handler);
  TestEngineObject<cef_browser_t> browser;
  const std::u16string text = u"{\"name\":\"getUnreadMessages\"}";
  const cef_string_t message = CefString(text);
  const cef_string_t empty{};

  EXPECT_EQ(s->on_console_message(s, browser.HandOver(), LOGSEVERITY_WARNING, &message, nullptr, 42), 0);
  EXPECT_EQ(events.Level, static_cast<std::uint32_t>(LOGSEVERITY_WARNING));
  EXPECT_EQ(events.Message, "{\"name\":\"getUnreadMessages\"}");
  EXPECT_EQ(events.Source, "") << "a nil source arrives empty";
  EXPECT_EQ(events.Line, 42);

  EXPECT_EQ(s->on_console_message(s, browser.HandOver(), LOGSEVERITY_INFO, &empty, &empty, 7), 0);
  EXPECT_EQ(events.Message, "");

  // The answer is looked up by entry name. With it set, the same callback must return exactly 1,
  // which tells the engine that the message has been dealt with.
  events.Answers["doOnConsoleMessage"] = true;
  EXPECT_EQ(s->on_console_message(s, browser.HandOver(), LOGSEVERITY_INFO, &message, &message, 1), 1);
  EXPECT_EQ(browser.refs, 1) << "each browser handed over is given back once";
  EXPECT_EQ(browser.releases, 3);
}

// The client slot is in/out and counted: on entry the wrapper takes over the engine's reference,
// and on return the slot must hold either null or a client with one reference for the engine. The
// three cases cover the same client, none, and a different one.
TEST(CefHandlerFamilyTest, PopupClientAndFlagGoBackByTheRules) {
  TestEngineObject<cef_browser_t> browser;
  TestEngineObject<cef_client_t> proposed;
  const Ref<ICefClient> other = MakeRef<TCefClientOwn>();
  // An empty Ref whose address stands for "set the client to nil", as opposed to a null replace
  // pointer, which means "do not touch it".
  const Ref<ICefClient> none;
  struct Case {
    const char* name;
    const Ref<ICefClient>* replace;
    bool answer;
  };
  const Case cases[] = {{"client left alone", nullptr, false},
                        {"client removed", &none, false},
                        {"another client", &other, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturingEvents events;
    events.ReplaceClient = c.replace;
    events.Answers["doOnBeforePopup"] = c.answer;
    const Ref<ICefLifeSpanHandler> handler = MakeRef<TCustomLifeSpanHandler>(&events);
    auto* s = Structure<cef_life_span_handler_t>(handler);
    // Raises proposed.refs from 1 to 2. The extra reference travels in the slot and is the one the
    // branches below account for.
    cef_client_t* client = proposed.HandOver();
    // Neither 0 nor 1 on purpose: 5 must be read as true and written back as 1, which shows that
    // the wrapper converts the flag both ways instead of leaving the integer alone.
    int noJavascriptAccess = 5;
    cef_window_info_t windowInfo{};
    cef_browser_settings_t settings{};
    cef_popup_features_t features{};
    const cef_string_t empty{};
    EXPECT_EQ(s->on_before_popup(s, browser.HandOver(), nullptr, &empty, &empty, WOD_NEW_POPUP, 1, &features,
                                 &windowInfo, &client, &settings, nullptr, &noJavascriptAccess),
              c.answer ? 1 : 0);
    EXPECT_TRUE(events.NoJavascriptAccess) << "any non-zero flag is true";
    EXPECT_EQ(noJavascriptAccess, 1);
    ASSERT_TRUE(events.ProposedClient);
    // Compares by the engine structure behind the wrapper, since the component sees a wrapper
    // object and not the raw pointer.
    EXPECT_TRUE(events.ProposedClient->SameAs(static_cast<void*>(proposed.get())));
    // The captured Ref would keep its wrapper, and with it a reference to the proposed client,
    // alive. Dropping it first leaves the counts below showing just what the slot and the test
    // hold.
    events.ProposedClient = nullptr;
    if (c.replace == nullptr) {
      EXPECT_EQ(client, proposed.get());
      EXPECT_EQ(proposed.refs, 2) << "the engine keeps a reference to the client it goes on with";
      // Plays the engine's part and gives back the slot's reference, taking the count from 2 to 1
      // so that the next case starts level.
      proposed.s.base.release(&proposed.s.base);
    } else if (!*c.replace) {
      // With the slot emptied there is nothing for the engine to release, so the wrapper itself
      // must have given back the proposed client's reference; the final count of 1 depends on it.
      EXPECT_EQ(client, nullptr);
    } else {
      // The slot must carry the other client's own engine structure. Its count of 2 is the test's
      // Ref plus the engine's reference, and the release below takes it back to 1.
      EXPECT_EQ(client, static_cast<TCefClientOwn*>(other.get())->Data());
      EXPECT_EQ(static_cast<TCefClientOwn*>(other.get())->RefCount(), 2) << "one reference for the engine";
      client->base.release(&client->base);
    }
  }
  EXPECT_EQ(browser.refs, 1);
  EXPECT_EQ(proposed.refs, 1) << "every reference to the proposed client given back";
}

TEST(CefHandlerFamilyTest, APopupWhoseEventRaisesIsRefusedAndItsClientGoesBackCounted) {
  // The engine releases its client whatever the answer: the reference the
  // wrapper took over must be back in the engine's slot, and the popup refused.
  TestEngineObject<cef_browser_t> browser;
  // Lives outside the loop so that a reference lost or released twice in either round still shows
  // in the final count.
  TestEngineObject<cef_client_t> proposed;
  const Ref<ICefClient> other = MakeRef<TCefClientOwn>();
  // One round raises with the client untouched, the other after the component has replaced it. The
  // cast gives both list elements the same type; a bare nullptr beside &other would not let the
  // list's type be deduced.
  for (const Ref<ICefClient>* replace : {static_cast<const Ref<ICefClient>*>(nullptr), &other}) {
    CapturingEvents events;
    events.RaiseInPopup = true;
    events.ReplaceClient = replace;
    const Ref<ICefLifeSpanHandler> handler = MakeRef<TCustomLifeSpanHandler>(&events);
    auto* s = Structure<cef_life_span_handler_t>(handler);
    cef_client_t* client = proposed.HandOver();
    cef_window_info_t windowInfo{};
    cef_browser_settings_t settings{};
    cef_popup_features_t features{};
    const cef_string_t empty{};
    ::testing::internal::CaptureStderr();
    // A return of 1 cancels the popup, so an exception counts as a refusal and not as the usual 0.
    // The last argument is null here, so the wrapper must also cope without a script-access flag
    // to write to.
    EXPECT_EQ(s->on_before_popup(s, browser.HandOver(), nullptr, &empty, &empty, WOD_NEW_POPUP, 1, &features,
                                 &windowInfo, &client, &settings, nullptr, nullptr),
              1);
    ::testing::internal::GetCapturedStderr();
    // Lets go of the reference captured before the raise; otherwise the final count of the
    // proposed client would include it.
    events.ProposedClient = nullptr;
    // Which client sits in the slot is left open for the replacing round. What matters is that it
    // is not null and carries a reference, because the next line releases it.
    ASSERT_NE(client, nullptr) << "the engine's slot holds a counted client";
    client->base.release(&client->base);  // as the engine does with a refused popup
  }
  EXPECT_EQ(proposed.refs, 1) << "released once, never twice";
  EXPECT_EQ(static_cast<TCefClientOwn*>(other.get())->RefCount(), 1);
  EXPECT_EQ(browser.refs, 1);
}

// The component is asked once and offers no handler, so the engine gets null. The in/out flag
// still makes the round trip, and the browser, frame and request are still given back.
TEST(CefHandlerFamilyTest, ResourceRequestLookupWithoutResourceEventsAnswersNothing) {
  RecordingChromiumEvents events;
  const Ref<ICefRequestHandler> handler = MakeRef<TCustomRequestHandler>(&events);
  auto* s = Structure<cef_request_handler_t>(handler);
  TestEngineObject<cef_browser_t> browser;
  TestEngineObject<cef_frame_t> frame;
  TestEngineObject<cef_request_t> request;
  const cef_string_t empty{};
  // A value of 7 would survive unnoticed if the wrapper did not write the flag back; coming back
  // as 1 shows that it went through a Boolean.
  int disableDefault = 7;
  EXPECT_EQ(s->get_resource_request_handler(s, browser.HandOver(), frame.HandOver(), request.HandOver(), 1, 0,
                                            &empty, &disableDefault),
            nullptr);
  EXPECT_EQ(disableDefault, 1) << "the flag comes back normalised";
  EXPECT_EQ(events.Count("doGetResourceRequestHandler_ReqHdlr"), 1);
  // Three objects with one reference each, the test's own, add up to 3.
  EXPECT_EQ(browser.refs + frame.refs + request.refs, 3);
}

// Covers the two inputs that must be turned away before the component is asked, then a full call
// with three certificates.
TEST(CefHandlerFamilyTest, ClientCertificatesAreWrappedForTheCallAndReleased) {
  CapturingEvents events;
  // Set before the refused calls as well, so their 0 can come only from the wrapper's own check
  // and not from the component.
  events.Answers["doOnSelectClientCertificate"] = true;
  const Ref<ICefRequestHandler> handler = MakeRef<TCustomRequestHandler>(&events);
  auto* s = Structure<cef_request_handler_t>(handler);
  TestEngineObject<cef_browser_t> browser;
  TestEngineObject<cef_x509certificate_t> certificates[3];
  cef_x509certificate_t* array[3];
  const cef_string_t host{};

  // The array has not been filled yet. A count of 0 must keep the wrapper from reading its
  // elements.
  EXPECT_EQ(s->on_select_client_certificate(s, browser.HandOver(), 0, &host, 443, 0, array, nullptr), 0);
  // The opposite mismatch: a count of 3 with no array must not be followed into a null pointer.
  EXPECT_EQ(s->on_select_client_certificate(s, browser.HandOver(), 0, &host, 443, 3, nullptr, nullptr), 0);
  EXPECT_EQ(events.Count("doOnSelectClientCertificate"), 0) << "no certificates: the engine's own handling";

  // Each certificate goes from 1 to 2 references here. The wrapper owns the added one for the
  // length of the call, and the loop after it expects 1 again.
  for (int i = 0; i < 3; ++i) array[i] = certificates[i].HandOver();
  EXPECT_EQ(s->on_select_client_certificate(s, browser.HandOver(), 1, &host, 443, 3, array, nullptr), 1);
  EXPECT_EQ(events.Certificates, 3u);
  EXPECT_TRUE(events.AllWrapped);
  for (auto& c : certificates) EXPECT_EQ(c.refs, 1) << "each certificate given back";
  EXPECT_EQ(browser.refs, 1);
}

TEST(CefHandlerFamilyTest, TheResourceHandlerOwnsOneCookieFilterAndKeepsRequestsGoing) {
  RecordingChromiumEvents withCookies;
  // Entries here are event names without the "do" prefix. Having this cookie event assigned is
  // what makes the handler offer a filter; the second component below assigns none and gets null.
  withCookies.Assigned = {"OnCanSendCookie"};
  // Raises for one entry alone, so the cookie and protocol calls on the same handler run
  // undisturbed.
  withCookies.Hook = [](const std::string& aEntry) {
    if (aEntry == "doOnBeforeResourceLoad") throw Exception("header policy failed");
  };
  const Ref<ICefResourceRequestHandler> handler = MakeRef<TCustomResourceRequestHandler>(&withCookies);
  auto* s = Structure<cef_resource_request_handler_t>(handler);
  TestEngineObject<cef_request_t> request;

  // Each lookup returns a counted reference, even though both point to the same filter, so the two
  // results need two releases.
  cef_cookie_access_filter_t* first = s->get_cookie_access_filter(s, nullptr, nullptr, request.HandOver());
  cef_cookie_access_filter_t* second = s->get_cookie_access_filter(s, nullptr, nullptr, request.HandOver());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second) << "the same filter for every request";
  first->base.release(&first->base);
  second->base.release(&second->base);

  EXPECT_EQ(s->on_before_resource_load(s, nullptr, nullptr, request.HandOver(), nullptr), RV_CONTINUE)
      << "a swallowed exception lets the request go on";
  // 9 is another non-zero flag that must come back as exactly 1.
  int allow = 9;
  s->on_protocol_execution(s, nullptr, nullptr, request.HandOver(), &allow);
  EXPECT_EQ(allow, 1);
  // The request was handed over four times, including once to the call whose entry raised, so the
  // release must also happen when an exception ends the entry.
  EXPECT_EQ(request.refs, 1);

  RecordingChromiumEvents withoutCookies;
  const Ref<ICefResourceRequestHandler> plain = MakeRef<TCustomResourceRequestHandler>(&withoutCookies);
  auto* p = Structure<cef_resource_request_handler_t>(plain);
  EXPECT_EQ(p->get_cookie_access_filter(p, nullptr, nullptr, nullptr), nullptr);
}

// One component serves four handlers in turn, and the browser and frame counts are checked once at
// the end for all of the calls together.
TEST(CefHandlerFamilyTest, InOutValuesOfTheSmallerHandlers) {
  CapturingEvents events;
  TestEngineObject<cef_browser_t> browser;
  const cef_string_t empty{};

  // A JavaScript dialog the component leaves alone is not suppressed.
  const Ref<ICefJsDialogHandler> js = MakeRef<TCustomJsDialogHandler>(&events);
  auto* j = Structure<cef_jsdialog_handler_t>(js);
  // Starts at 1 so that the 0 expected afterwards has to be written by the wrapper.
  int suppress = 1;
  EXPECT_EQ(
      j->on_jsdialog(j, browser.HandOver(), &empty, JSDIALOGTYPE_CONFIRM, &empty, &empty, nullptr, &suppress),
      0);
  EXPECT_EQ(suppress, 0);

  // Audio parameters changed without a true answer stay the engine's.
  const Ref<ICefAudioHandler> audio = MakeRef<TCustomAudioHandler>(&events);
  auto* a = Structure<cef_audio_handler_t>(audio);
  cef_audio_parameters_t params{CEF_CHANNEL_LAYOUT_STEREO, 48000, 256};
  // The component sets the rate to 1 during this call too, but answers false, so 48000 must still
  // stand. With a true answer the same change is copied back and the rate becomes 1.
  EXPECT_EQ(a->get_audio_parameters(a, browser.HandOver(), &params), 0);
  EXPECT_EQ(params.sample_rate, 48000);
  events.Answers["doOnGetAudioParameters"] = true;
  EXPECT_EQ(a->get_audio_parameters(a, browser.HandOver(), &params), 1);
  EXPECT_EQ(params.sample_rate, 1);

  // A main-frame change without an old frame hands nil on.
  const Ref<ICefFrameHandler> frames = MakeRef<TCustomFrameHandler>(&events);
  auto* f = Structure<cef_frame_handler_t>(frames);
  TestEngineObject<cef_frame_t> frame;
  // The null old frame must reach the component as an empty Ref, not as a wrapper around null.
  // HadOldFrame starts true, so a call that got lost would fail as well.
  f->on_main_frame_changed(f, browser.HandOver(), nullptr, frame.HandOver());
  EXPECT_FALSE(events.HadOldFrame);
  EXPECT_TRUE(events.HadNewFrame);

  // A download is allowed unless the component says otherwise.
  const Ref<ICefDownloadHandler> download = MakeRef<TCustomDownloadHandler>(&events);
  auto* d = Structure<cef_download_handler_t>(download);
  // No answer has been set for this entry, so the 1 is the default, unlike the console and popup
  // entries, which give 0 when nothing is set.
  EXPECT_EQ(d->can_download(d, browser.HandOver(), &empty, &empty), 1);

  // Five calls took a browser: one dialog, two audio, one frame change and one download.
  EXPECT_EQ(browser.refs, 1);
  EXPECT_EQ(frame.refs, 1);
}

// A callback finds its handler object through the structure it is passed. Here that structure
// belongs to another handler kind, so the wrapper must notice the mismatch before using the object
// and return the callback's default.
TEST(CefHandlerFamilyTest, AStructureOfAnotherKindGetsTheDefaults) {
  RecordingChromiumEvents events;
  const Ref<ICefDisplayHandler> display = MakeRef<TCustomDisplayHandler>(&events);
  // Kept as void* because the handler structures are unrelated types, and static_cast converts
  // between them only by way of void*.
  void* foreign = Structure<cef_display_handler_t>(display);
  const Ref<ICefPrintHandler> printer = MakeRef<TCustomPrintHandler>(&events);
  auto* p = Structure<cef_print_handler_t>(printer);
  const Ref<ICefDownloadHandler> download = MakeRef<TCustomDownloadHandler>(&events);
  auto* d = Structure<cef_download_handler_t>(download);
  TestEngineObject<cef_browser_t> browser;
  const cef_string_t empty{};

  // Entries of the print and download handlers, called with a display handler's structure.
  const cef_size_t paper =
      p->get_pdf_paper_size(static_cast<cef_print_handler_t*>(foreign), browser.HandOver(), 300);
  // The default paper size is 0 by 0, while the default for a download is to allow it: each
  // callback has its own fallback, not a shared zero.
  EXPECT_EQ(paper.width, 0);
  EXPECT_EQ(paper.height, 0);
  EXPECT_EQ(
      d->can_download(static_cast<cef_download_handler_t*>(foreign), browser.HandOver(), &empty, &empty), 1);
  EXPECT_TRUE(events.Log().empty()) << "no program code ran";
  // The browser is given back even when the call is turned away at the structure check.
  EXPECT_EQ(browser.refs, 1);
}

// This handler reports to the application object's event members instead of a browser component,
// but keeps the same rules: null strings arrive empty, exceptions stop at the wrapper, and a
// cut-off handler stays callable.
TEST(CefHandlerFamilyTest, TheRenderLoadHandlerReportsToTheApplicationObjectUntilCutOff) {
  TCefApplicationCore app;
  int ends = 0;
  std::string error;
  // Adds up the status codes, so a report that slipped through after the cut would show as 604
  // (200 + 404) instead of 200.
  app.OnLoadEnd = [&](const Ref<ICefBrowser>&, const Ref<ICefFrame>&, int aStatus) { ends += aStatus; };
  app.OnLoadError = [&](const Ref<ICefBrowser>&, const Ref<ICefFrame>&, int, const std::string& aText,
                        const std::string&) {
    error = aText;
    throw Exception("event failed");
  };
  const Ref<ICefLoadHandler> handler = MakeRef<TCustomRenderLoadHandler>(&app);
  auto* s = Structure<cef_load_handler_t>(handler);
  TestEngineObject<cef_browser_t> browser;
  s->on_load_end(s, browser.HandOver(), nullptr, 200);
  const cef_string_t none{};
  s->on_load_error(s, browser.HandOver(), nullptr, ERR_FAILED, nullptr, &none);
  EXPECT_EQ(ends, 200);
  EXPECT_EQ(error, "") << "a nil error text arrives empty; the event's exception stops at the guard";
  // Cuts the handler's link to the application object. The handler itself stays alive through the
  // Ref, so the engine can still call it and must still get its browser reference released.
  handler->RemoveReferences();
  s->on_load_end(s, browser.HandOver(), nullptr, 404);
  EXPECT_EQ(ends, 200) << "ignored once the application object is cut off";
  EXPECT_EQ(browser.refs, 1);
}

// Whatever the component's code raises, the engine's C frames see only the
// callback's answer.
TEST(CefHandlerFamilyTest, NoExceptionCrossesIntoTheEngine) {
  // Runs once with the program's own Exception and once with a std::runtime_error, since a guard
  // that caught just the first would let the second unwind into the engine.
  for (bool ours : {true, false}) {
    SCOPED_TRACE(ours ? "program exception" : "foreign exception");
    RecordingChromiumEvents events;
    // The handlers fetched below for display, load, menu, dialog and keyboard each have one event
    // assigned here; the life span handler is fetched without one.
    events.Assigned = {"OnConsoleMessage", "OnLoadEnd", "OnBeforeContextMenu", "OnFileDialog", "OnKeyEvent"};
    events.Hook = [ours](const std::string& aEntry) {
      if (ours) throw Exception(aEntry + " failed");
      throw std::runtime_error(aEntry + " failed");
    };
    const Ref<ICefClient> client = MakeRef<TCustomClientHandler>(&events, false);
    auto* c = Structure<cef_client_t>(client);
    TestEngineObject<cef_browser_t> browser;
    const cef_string_t empty{};
    // The getter returns a counted reference, as the other five getters do; the loop at the end
    // gives them back.
    auto* display = c->get_display_handler(c);
    EXPECT_EQ(display->on_console_message(display, browser.HandOver(), LOGSEVERITY_INFO, &empty, &empty, 1),
              0);
    auto* load = c->get_load_handler(c);
    // This callback returns nothing, so the check is that the call comes back at all, with the
    // browser released.
    load->on_load_end(load, browser.HandOver(), nullptr, 200);
    auto* lifeSpan = c->get_life_span_handler(c);
    // 0 leaves the closing to the engine, so a raising component cannot hold a browser open.
    EXPECT_EQ(lifeSpan->do_close(lifeSpan, browser.HandOver()), 0);
    auto* menu = c->get_context_menu_handler(c);
    menu->on_before_context_menu(menu, browser.HandOver(), nullptr, nullptr, nullptr);
    auto* dialog = c->get_dialog_handler(c);
    EXPECT_EQ(dialog->on_file_dialog(dialog, browser.HandOver(), FILE_DIALOG_OPEN, &empty, &empty, nullptr,
                                     nullptr),
              0);
    auto* keyboard = c->get_keyboard_handler(c);
    EXPECT_EQ(keyboard->on_key_event(keyboard, browser.HandOver(), nullptr, nullptr), 0);
    // Six calls, six log entries: each callback really reached the component and raised there, so
    // the defaults above are not the result of skipped calls.
    EXPECT_EQ(events.Log().size(), 6u);
    EXPECT_EQ(browser.refs, 1);
    // The six structures differ in type but each starts with the common base, so their addresses
    // fit one list and can be released alike.
    for (cef_base_ref_counted_t* h :
         {&display->base, &load->base, &lifeSpan->base, &menu->base, &dialog->base, &keyboard->base})
      h->release(h);
  }
}

}  // namespace
}  // namespace tmx
