// The media router's wrappers and program objects called the way the engine
// calls them: sinks and routes reach the browser component wrapped, every
// engine reference and string handed over is given back once, route messages
// travel as UTF-8 bytes, the one-shot callbacks report once, and exceptions
// stop at the engine boundary.
#include "browser/bindings/CefMediaRouter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/host/CefLibFunctions.h"
#include "tests/browser/bindings/FakeEngine.h"
#include "tests/browser/bindings/RecordingChromiumEvents.h"
#include "tests/browser/bindings/TestEngineObject.h"

namespace tmx {
namespace {

// Initialising this namespace-scope constant registers the environment before main runs, so it is
// in place when the tests start. googletest takes ownership of the pointer, so nothing here may
// delete it; the constant itself is not read again.
const ::testing::Environment* const kFakeEngine =
    ::testing::AddGlobalTestEnvironment(new test::FakeEngineEnvironment);

using test::RecordingChromiumEvents;
using test::EngineText;
using test::Structure;
using test::TestEngineObject;

// Stands in for the browser component. The overrides note their arguments and then forward to the
// recording base, which is what makes Count() see the call. Where Raise applies, the throw comes
// last, so a raising call is still both noted and counted.
class MediaEvents : public RecordingChromiumEvents {
 public:
  void doOnSinks(const TCefMediaSinkArray& sinks) override {
    // Clearing first makes SinkIds describe the latest report only, which is how an empty report
    // becomes visible as an empty vector after a full one.
    SinkIds.clear();
    // Asking for the id here calls through the wrapper into the engine structure while the report
    // is still running. A null entry is noted as "nil" instead of being dereferenced.
    for (const auto& sink : sinks) SinkIds.push_back(sink ? sink->GetId() : "nil");
    RecordingChromiumEvents::doOnSinks(sinks);
    if (Raise) throw Exception("bad sinks");
  }
  void doOnRoutes(const TCefMediaRouteArray& routes) override {
    Routes = routes.size();
    RecordingChromiumEvents::doOnRoutes(routes);
  }
  void doOnRouteStateChanged(const Ref<ICefMediaRoute>& route, TCefMediaRouteConnectionState state) override {
    State = state;
    RouteGiven = static_cast<bool>(route);
    RecordingChromiumEvents::doOnRouteStateChanged(route, state);
  }
  void doOnRouteMessageReceived(const Ref<ICefMediaRoute>& route, const std::string& message) override {
    Message = message;
    RecordingChromiumEvents::doOnRouteMessageReceived(route, message);
  }
  void doMediaRouteCreateFinished(int result, const std::string& error, const Ref<ICefMediaRoute>& route) override {
    Result = result;
    Error = error;
    RouteGiven = static_cast<bool>(route);
    RecordingChromiumEvents::doMediaRouteCreateFinished(result, error, route);
    // Thrown after Result, Error and RouteGiven are set and the base has counted the call, so the
    // test can tell a raising answer from one that did not arrive.
    if (Raise) throw Exception("bad route");
  }
  void doOnMediaSinkDeviceInfo(const std::string& ip, int port, const std::string& model) override {
    Ip = ip;
    Port = port;
    Model = model;
    RecordingChromiumEvents::doOnMediaSinkDeviceInfo(ip, port, model);
  }

  std::vector<std::string> SinkIds;
  // Starts at 99 so that a report of no routes (0) differs from no report at all.
  std::size_t Routes = 99;
  TCefMediaRouteConnectionState State = CEF_MRCS_UNKNOWN;
  bool RouteGiven = false;
  // A non-empty start value lets the test prove that a message of zero bytes really arrived as
  // empty text.
  std::string Message = "unset";
  int Result = -1;
  std::string Error;
  std::string Ip;
  int Port = 0;
  std::string Model;
  // Only doOnSinks and doMediaRouteCreateFinished look at this; the other overrides do not throw.
  bool Raise = false;
};

// A sink whose identifier is an engine string, freed by the receiver.
struct TestSink : TestEngineObject<cef_media_sink_t> {
  TestSink() {
    // Allocates a new string for each call because the receiver frees what it gets. The lambda
    // captures nothing, which is what lets it convert to the structure's C function pointer.
    // U+00E9 is one UTF-16 unit here and the two bytes C3 A9 once converted to UTF-8.
    s.get_id = [](cef_media_sink_t*) { return EngineText(u"sink-\u00e9"); };
  }
};

class CefMediaRouterEngineTest : public test::FakeEngineTest {};

// Calls the observer's entries through its C structure, passing the structure itself as the first
// argument as the engine does. A reference goes along with each HandOver(), so the counts at the
// end show whether the wrappers dropped them all, including those of the raising call.
TEST_F(CefMediaRouterEngineTest, TheObserverHandsSinksAndRoutesOverWrapped) {
  MediaEvents events;
  const Ref<ICefMediaObserver> observer = MakeRef<TCustomMediaObserver>(&events);
  auto* s = Structure<cef_media_observer_t>(observer);
  TestSink first, second;
  TestEngineObject<cef_media_route_t> route;

  // Two separate objects with the same id text: the id check shows that both entries were wrapped,
  // and the separate counts show that neither was released in the other's place.
  cef_media_sink_t* sinks[] = {first.HandOver(), second.HandOver()};
  s->on_sinks(s, 2, sinks);
  EXPECT_EQ(events.SinkIds, (std::vector<std::string>{"sink-\xC3\xA9", "sink-\xC3\xA9"}));

  // No sinks, or a count without an array, are an empty list.
  s->on_sinks(s, 0, nullptr);
  EXPECT_TRUE(events.SinkIds.empty());
  // The count claims two entries but there is no array to read, so the address has to be tested
  // before the count is trusted.
  s->on_sinks(s, 2, nullptr);
  EXPECT_TRUE(events.SinkIds.empty());
  // The two empty reports count too: the component is told about an empty list rather than
  // skipped, hence 1 + 1 + 1 = 3.
  EXPECT_EQ(events.Count("doOnSinks"), 3);

  cef_media_route_t* routes[] = {route.HandOver()};
  s->on_routes(s, 1, routes);
  EXPECT_EQ(events.Routes, 1u);
  s->on_route_state_changed(s, route.HandOver(), CEF_MRCS_CONNECTED);
  EXPECT_EQ(events.State, CEF_MRCS_CONNECTED);
  EXPECT_TRUE(events.RouteGiven);

  // Five bytes of UTF-8 text arrive as that text; no bytes as empty text.
  const std::string five = "ol\xC3\xA1!";
  // The length travels beside the pointer and no terminator is relied on. The five bytes are o, l,
  // C3, A1 and the exclamation mark, four letters or signs in all.
  s->on_route_message_received(s, route.HandOver(), five.data(), five.size());
  EXPECT_EQ(events.Message, five);
  // The address is valid but the size is 0, so the size alone decides how much is read. Message
  // held the five bytes before, so the empty result comes from this call.
  s->on_route_message_received(s, route.HandOver(), five.data(), 0);
  EXPECT_EQ(events.Message, "");

  // The component's exception is reported under the observer's name and
  // stops at the engine boundary; the sinks are still given back.
  events.Raise = true;
  ::testing::internal::CaptureStderr();
  // The arrays need fresh references, since those from the first report have already been given
  // back. The capture is started before the call because the error report is written to stderr
  // during it.
  cef_media_sink_t* again[] = {first.HandOver(), second.HandOver()};
  s->on_sinks(s, 2, again);
  const std::string output = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("TCustomMediaObserver.OnSinks error : bad sinks"), std::string::npos) << output;

  // Both sinks were handed over twice and the route four times. A final count of 1 is the test
  // object's own reference; a higher one would mean a leak, a lower one a double release.
  EXPECT_EQ(first.refs, 1) << "each sink handed over is given back once";
  EXPECT_EQ(second.refs, 1);
  EXPECT_EQ(route.refs, 1);
}

// Covers the paths on which nobody is told: an observer object with no component behind it, and a
// null structure pointer. Ownership of the arguments has passed to the callee in both cases, so an
// early return must not skip releasing them.
TEST_F(CefMediaRouterEngineTest, AStructureWithoutObserverStillGivesTheEngineObjectsBack) {
  MediaEvents events;
  const Ref<ICefMediaObserver> plain = MakeRef<TCefMediaObserverOwn>();
  auto* p = Structure<cef_media_observer_t>(plain);
  TestSink sink;
  TestEngineObject<cef_media_route_t> route;
  cef_media_sink_t* sinks[] = {sink.HandOver()};
  p->on_sinks(p, 1, sinks);
  // With a null self there is no object to look up, yet the route in the second argument still
  // carries a reference that has to be dropped. The next two calls repeat this for a message and
  // for an array of routes.
  p->on_route_state_changed(nullptr, route.HandOver(), CEF_MRCS_CLOSED);
  p->on_route_message_received(nullptr, route.HandOver(), "x", 1);
  cef_media_route_t* routes[] = {route.HandOver()};
  p->on_routes(nullptr, 1, routes);
  EXPECT_EQ(sink.refs, 1);
  EXPECT_EQ(route.refs, 1);
  EXPECT_EQ(events.Count("doOnSinks") + events.Count("doOnRoutes"), 0);
}

// The callbacks are one-shot: after the first answer they forget the component, so a later answer
// is dropped while its engine arguments are still released. One Count() total runs through the
// test, so the expected figures build on each other.
TEST_F(CefMediaRouterEngineTest, TheOneShotCallbacksReportOnce) {
  MediaEvents events;
  TestEngineObject<cef_media_route_t> route;
  const Ref<ICefMediaRouteCreateCallback> created = MakeRef<TCefCustomMediaRouteCreateCallback>(&events);
  auto* c = Structure<cef_media_route_create_callback_t>(created);
  const CefStringView error("no sink");
  c->on_media_route_create_finished(c, CEF_MRCR_SINK_NOT_FOUND, error, route.HandOver());
  EXPECT_EQ(events.Result, CEF_MRCR_SINK_NOT_FOUND);
  EXPECT_EQ(events.Error, "no sink");
  EXPECT_TRUE(events.RouteGiven);
  // A different result, a null error text and another route reference. If this came through,
  // Result would change and the count would be 2; the route must be given back all the same.
  c->on_media_route_create_finished(c, CEF_MRCR_OK, nullptr, route.HandOver());
  EXPECT_EQ(events.Count("doMediaRouteCreateFinished"), 1) << "a second answer reaches nothing";

  // A raising component is reported once and the callback is spent as well.
  events.Raise = true;
  // A new callback object is needed because the first one has already been used up. It reports to
  // the same events object, whose count stands at 1.
  const Ref<ICefMediaRouteCreateCallback> raising = MakeRef<TCefCustomMediaRouteCreateCallback>(&events);
  auto* r = Structure<cef_media_route_create_callback_t>(raising);
  ::testing::internal::CaptureStderr();
  // Null stands for both the missing error text and the missing route, so the component is reached
  // with neither before it raises.
  r->on_media_route_create_finished(r, CEF_MRCR_OK, nullptr, nullptr);
  const std::string output = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("TCefCustomMediaRouteCreateCallback.OnMediaRouteCreateFinished error : bad route"),
            std::string::npos)
      << output;
  r->on_media_route_create_finished(r, CEF_MRCR_OK, nullptr, nullptr);
  // One answer from the first callback plus one from the raising one. The repeated call just above
  // added nothing, so the callback is used up even when the component throws.
  EXPECT_EQ(events.Count("doMediaRouteCreateFinished"), 2);

  const Ref<ICefMediaSinkDeviceInfoCallback> info = MakeRef<TCefCustomMediaSinkDeviceInfoCallback>(&events);
  auto* i = Structure<cef_media_sink_device_info_callback_t>(info);
  // Named variables keep the UTF-16 text alive through both calls below, which matters if the
  // record merely points at it.
  const std::u16string ip = u"192.0.2.7", model = u"Tela";
  cef_media_sink_device_info_t record{};
  record.ip_address = CefString(ip);
  record.port = 8009;
  record.model_name = CefString(model);
  i->on_media_sink_device_info(i, &record);
  // The identical record again: only the count can show that this second answer was dropped, since
  // the noted values would be the same.
  i->on_media_sink_device_info(i, &record);
  EXPECT_EQ(events.Count("doOnMediaSinkDeviceInfo"), 1);
  EXPECT_EQ(events.Ip, "192.0.2.7");
  EXPECT_EQ(events.Port, 8009);
  EXPECT_EQ(events.Model, "Tela");
  // The route went out twice, once with the accepted answer and once with the dropped one, and
  // both references came back.
  EXPECT_EQ(route.refs, 1);
}

// What a route was last sent, recorded by the test's engine route.
std::string gSent;
// These are globals because the engine function pointers need lambdas without captures. The value
// 99 is a size the test does not send, so it means that nothing was sent yet.
std::size_t gSentSize = 99;
bool gSentNull = false;

// Here the direction is reversed: the program calls wrappers and the test plays the engine.
// Objects returned by the fake entries carry a reference that the wrapper must drop, while an
// object passed as an argument carries one that the entry must drop.
TEST_F(CefMediaRouterEngineTest, TheWrappersCallTheEngineAndGiveEverythingBack) {
  TestEngineObject<cef_media_route_t> route;
  route.s.send_route_message = [](cef_media_route_t*, const void* message, size_t size) {
    // The null address is noted separately because gSent is empty both for a null pointer and for
    // a valid pointer with size 0.
    gSentNull = message == nullptr;
    gSentSize = size;
    gSent = message != nullptr ? std::string(static_cast<const char*>(message), size) : std::string();
  };
  route.s.get_id = [](cef_media_route_t*) { return EngineText(u"route-1"); };
  // Static so that the lambdas without captures can name it; a plain local could not be used
  // inside them. The same holds for the source below.
  static TestSink sink;
  route.s.get_sink = [](cef_media_route_t*) { return sink.HandOver(); };
  static TestEngineObject<cef_media_source_t> source;
  source.s.get_id = [](cef_media_source_t*) { return EngineText(u"urn:x-tmx"); };
  source.s.is_cast_source = [](cef_media_source_t*) { return 1; };
  source.s.is_dial_source = [](cef_media_source_t*) { return 0; };
  route.s.get_source = [](cef_media_route_t*) { return source.HandOver(); };
  sink.s.is_compatible_with = [](cef_media_sink_t*, cef_media_source_t* s) {
    // The engine takes over the reference that comes with its argument.
    s->base.release(&s->base);
    // Compares addresses only, which shows that the wrapper passed the original engine structure
    // back and not some new one. The source outlives the release because the static object still
    // holds its own reference.
    return s == source.get() ? 1 : 0;
  };
  {
    // UnWrap takes over the handed reference and does not add another. The wrapper lives in an
    // inner block so that it and the sink and source wrappers are gone before the counts are
    // checked.
    const Ref<ICefMediaRoute> wrapped = TCefMediaRouteRef::UnWrap(route.HandOver());
    EXPECT_EQ(wrapped->GetId(), "route-1");
    wrapped->SendRouteMessage("ol\xC3\xA1");
    EXPECT_EQ(gSent, "ol\xC3\xA1");
    EXPECT_EQ(gSentSize, 4u) << "a letter of two UTF-8 bytes makes the message one byte longer";
    wrapped->SendRouteMessage("");
    // An empty message goes as a null address with size 0, not as a pointer to an empty string.
    EXPECT_TRUE(gSentNull);
    EXPECT_EQ(gSentSize, 0u);
    const Ref<ICefMediaSink> s = wrapped->GetSink();
    const Ref<ICefMediaSource> src = wrapped->GetSource();
    EXPECT_EQ(s->GetId(), "sink-\xC3\xA9");
    EXPECT_EQ(src->GetId(), "urn:x-tmx");
    EXPECT_TRUE(src->IsCastSource());
    EXPECT_FALSE(src->IsDialSource());
    // The one call here in which a wrapped object travels back to the engine as an argument, so it
    // exercises the extra reference released in the fake entry above.
    EXPECT_TRUE(s->IsCompatibleWith(src));
  }
  EXPECT_EQ(route.refs, 1);
  EXPECT_EQ(sink.refs, 1);
  EXPECT_EQ(source.refs, 1);
}

// The fake back end's router (Qt WebEngine has none): one display sink, routes made at once, messages
// echoed, every report reaching the browser component through the program's observer and callbacks.
TEST_F(CefMediaRouterEngineTest, TheFakeRouterReportsSinksRoutesAndMessages) {
  // A null engine pointer gives a null wrapper. This needs no running engine, so it can stand
  // before the initialisation.
  EXPECT_EQ(TCefMediaRouterRef::UnWrap(nullptr), nullptr);
  ASSERT_TRUE(test::InitializeFakeEngine());
  MediaEvents events;
  const Ref<ICefMediaRouter> router = TCefMediaRouterRef::Global();
  ASSERT_TRUE(router);
  // The returned registration has to be kept: the observation lasts only as long as it does.
  // Ignoring the result would end the reports at once.
  Ref<ICefRegistration> registration = router->AddObserver(MakeRef<TCustomMediaObserver>(&events));
  ASSERT_TRUE(registration);
  router->NotifyCurrentSinks();
  // Checked with no waiting, so the test depends on the fake router reporting before
  // NotifyCurrentSinks returns.
  EXPECT_EQ(events.SinkIds, (std::vector<std::string>{"tmx-fake-sink"}));

  const Ref<ICefMediaSource> source = router->GetSource("dial:tmx");
  ASSERT_TRUE(source);
  EXPECT_TRUE(source->IsDialSource());
  EXPECT_EQ(router->GetSource(""), nullptr);

  // The sink arrives through a route; it presents the DIAL source and tells its device once.
  router->CreateRoute(source, nullptr, MakeRef<TCefCustomMediaRouteCreateCallback>(&events));
  EXPECT_NE(events.Result, CEF_MRCR_OK) << "no sink, no route";
  // Puts back the "no answer" value, so that the later check for CEF_MRCR_OK can only be met by
  // the second CreateRoute.
  events.Result = -1;
  Ref<ICefMediaSink> sink;
  {
    // Keeps the wrapper itself, where MediaEvents notes only the ids. Holding the Ref keeps the
    // sink usable after the report has returned. The override does not call the base, so nothing
    // is counted or noted here.
    class SinkKeeper : public MediaEvents {
     public:
      void doOnSinks(const TCefMediaSinkArray& sinks) override { Kept = sinks.empty() ? nullptr : sinks[0]; }
      Ref<ICefMediaSink> Kept;
    } keeper;
    // Declared after keeper on purpose: locals are destroyed in reverse order, so the registration
    // ends before the object its observer points to disappears.
    Ref<ICefRegistration> held = router->AddObserver(MakeRef<TCustomMediaObserver>(&keeper));
    router->NotifyCurrentSinks();
    // Copied to the outer variable because keeper is gone at the end of this block.
    sink = keeper.Kept;
  }
  ASSERT_TRUE(sink);
  EXPECT_TRUE(sink->IsCompatibleWith(source));
  sink->GetDeviceInfo(MakeRef<TCefCustomMediaSinkDeviceInfoCallback>(&events));
  EXPECT_EQ(events.Ip + " " + std::to_string(events.Port), "127.0.0.1 8009");

  router->CreateRoute(source, sink, MakeRef<TCefCustomMediaRouteCreateCallback>(&events));
  EXPECT_EQ(events.Result, CEF_MRCR_OK);
  // Routes was still 99 before this, so the value shows that making the route also sent a route
  // report to the first observer, which is still registered.
  EXPECT_EQ(events.Routes, 1u);
  Ref<ICefMediaRoute> route;
  {
    class RouteKeeper : public MediaEvents {
     public:
      void doOnRoutes(const TCefMediaRouteArray& routes) override { Kept = routes.empty() ? nullptr : routes[0]; }
      Ref<ICefMediaRoute> Kept;
    } keeper;
    // The same order as for the sink: the registration goes first, then the keeper.
    Ref<ICefRegistration> held = router->AddObserver(MakeRef<TCustomMediaObserver>(&keeper));
    router->NotifyCurrentRoutes();
    route = keeper.Kept;
  }
  ASSERT_TRUE(route);
  // Goes from route wrapper to sink wrapper to id, which ties the new route to the sink passed to
  // CreateRoute.
  EXPECT_EQ(route->GetSink()->GetId(), "tmx-fake-sink");
  route->SendRouteMessage("ol\xC3\xA1");
  EXPECT_EQ(events.Message, "ol\xC3\xA1") << "the display echoes the message";
  route->Terminate();
  EXPECT_EQ(events.State, CEF_MRCS_TERMINATED);

  // A dropped registration ends the observation.
  registration = nullptr;
  // Emptied by hand because the earlier reports left an id in it. The list stays empty afterwards
  // only if no new report arrives.
  events.SinkIds.clear();
  router->NotifyCurrentSinks();
  EXPECT_TRUE(events.SinkIds.empty());
  cef_shutdown();
}

TEST_F(CefMediaRouterEngineTest, AMediaAccessCallbackPassesThePermissionBits) {
  // Static for the lambdas without captures that stand in for the engine's two entries.
  static std::uint32_t granted = 0;
  static int cancels = 0;
  TestEngineObject<cef_media_access_callback_t> callback;
  callback.s.cont = [](cef_media_access_callback_t*, uint32 bits) { granted = bits; };
  callback.s.cancel = [](cef_media_access_callback_t*) { ++cancels; };
  {
    const Ref<ICefMediaAccessCallback> wrapped = TCefMediaAccessCallbackRef::UnWrap(callback.HandOver());
    // The wrapper passes on both answers, cont and then cancel, without keeping track of whether
    // one was already given; the fake entries simply note what arrives.
    wrapped->cont(CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE);
    wrapped->cancel();
  }
  EXPECT_EQ(granted, static_cast<std::uint32_t>(CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE));
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(callback.refs, 1);
}

}  // namespace
}  // namespace tmx
