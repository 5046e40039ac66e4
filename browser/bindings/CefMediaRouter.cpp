/*
 * Carries media-router calls in both directions between the program's interfaces and the engine's
 * C structures. Outgoing calls go through the Ref classes: each calls a function pointer of the
 * wrapped structure, passes that structure as the first argument and wraps an object that comes
 * back. Incoming notifications arrive at the C callbacks which the Own constructors put into their
 * structures; these convert the arguments, find the program object behind self and call its
 * virtual method. The Custom classes then hand the event to the browser component through FEvents.
 * Answers to several outgoing calls come back by that second path.
 */
#include "browser/bindings/CefMediaRouter.h"

#include "browser/bindings/CefHandlerSupport.h"
#include "browser/bindings/CefPassThroughRef.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefLibFunctions.h"

namespace tmx {

namespace {

// Wraps each engine element of a notification, taking over the reference the
// engine handed with it; a null array gives an empty one whatever its count.
template <class W, class I, class S>
std::vector<Ref<I>> WrapAll(size_t aCount, S* const* aElements) {
  std::vector<Ref<I>> wrapped;
  // Tested before the reserve, so a count that comes with a null array allocates nothing.
  if (aElements == nullptr) return wrapped;
  wrapped.reserve(aCount);
  // The result keeps the engine's order and has one entry per element: a count of 3 gives three
  // entries, at the same indexes as in aElements.
  for (size_t i = 0; i < aCount; ++i) wrapped.push_back(W::UnWrap(aElements[i]));
  return wrapped;
}

}  // namespace

// ---- TCefMediaRouterRef

Ref<ICefMediaRouter> TCefMediaRouterRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefMediaRouterRef, ICefMediaRouter>(aData);
}

Ref<ICefMediaRouter> TCefMediaRouterRef::Global() {
  // The engine function can be called just when the library is loaded; otherwise the caller gets a
  // null router and has to test for it.
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_media_router_get_global(nullptr));
}

Ref<ICefRegistration> TCefMediaRouterRef::AddObserver(const Ref<ICefMediaObserver>& observer) {
  // CEF keeps the observer registered for as long as the returned registration lives, so the
  // caller must hold on to it; dropping the last reference ends the notifications.
  return TCefRegistrationRef::UnWrap(Router()->add_observer(Router(), CefDataAs<cef_media_observer_t>(observer)));
}

Ref<ICefMediaSource> TCefMediaRouterRef::GetSource(const std::string& urn) {
  // A named local, so the text in the engine's form stays valid until get_source has returned.
  const CefStringView text(urn);
  return TCefMediaSourceRef::UnWrap(Router()->get_source(Router(), text));
}

void TCefMediaRouterRef::NotifyCurrentSinks() {
  // Returns nothing itself: the sinks arrive later at cef_media_observer_on_sinks, so an observer
  // has to be registered first to see them.
  Router()->notify_current_sinks(Router());
}

void TCefMediaRouterRef::CreateRoute(const Ref<ICefMediaSource>& source, const Ref<ICefMediaSink>& sink,
                                     const Ref<ICefMediaRouteCreateCallback>& callback) {
  // The route is not returned here. The outcome comes through callback, as a result code, an error
  // text and the route.
  Router()->create_route(Router(), CefDataAs<cef_media_source_t>(source), CefDataAs<cef_media_sink_t>(sink),
                         CefDataAs<cef_media_route_create_callback_t>(callback));
}

void TCefMediaRouterRef::NotifyCurrentRoutes() {
  // The counterpart of NotifyCurrentSinks: the answer reaches the registered observers through
  // OnRoutes.
  Router()->notify_current_routes(Router());
}

// ---- TCefMediaRouteRef

Ref<ICefMediaRoute> TCefMediaRouteRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefMediaRouteRef, ICefMediaRoute>(aData);
}

std::string TCefMediaRouteRef::GetId() {
  // The engine allocates the returned string for the caller, so it has to be freed once its text
  // is copied; a plain conversion would leak it. The other text getters below work the same way.
  return CefStringFreeAndGet(Route()->get_id(Route()));
}

Ref<ICefMediaSource> TCefMediaRouteRef::GetSource() {
  // The getter hands over a reference of its own, which the wrapper takes; it must not be released
  // a second time here.
  return TCefMediaSourceRef::UnWrap(Route()->get_source(Route()));
}

Ref<ICefMediaSink> TCefMediaRouteRef::GetSink() {
  return TCefMediaSinkRef::UnWrap(Route()->get_sink(Route()));
}

// The length passed on counts bytes, not characters: a message of the single letter "é" has size 2
// in UTF-8. Zero bytes inside the text are sent too, as no terminator is relied on.
void TCefMediaRouteRef::SendRouteMessage(const std::string& message) {
  // The program's texts are UTF-8 already: their bytes are the message.
  Route()->send_route_message(Route(), message.empty() ? nullptr : message.data(), message.size());
}

void TCefMediaRouteRef::Terminate() {
  // Ends the route in the engine; this wrapper and its reference stay until the last Ref to it is
  // gone.
  Route()->terminate(Route());
}

// ---- TCefMediaSinkRef

Ref<ICefMediaSink> TCefMediaSinkRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefMediaSinkRef, ICefMediaSink>(aData);
}

std::string TCefMediaSinkRef::GetId() {
  return CefStringFreeAndGet(Sink()->get_id(Sink()));
}

std::string TCefMediaSinkRef::GetName() {
  return CefStringFreeAndGet(Sink()->get_name(Sink()));
}

std::string TCefMediaSinkRef::GetDescription() {
  return CefStringFreeAndGet(Sink()->get_description(Sink()));
}

TCefMediaSinkIconType TCefMediaSinkRef::GetIconType() {
  // Returned without a cast, so TCefMediaSinkIconType has to remain a type that the engine's
  // enumeration converts to by itself.
  return Sink()->get_icon_type(Sink());
}

void TCefMediaSinkRef::GetDeviceInfo(const Ref<ICefMediaSinkDeviceInfoCallback>& callback) {
  // The call returns before the information is there; it arrives at the callback's
  // OnMediaSinkDeviceInfo.
  Sink()->get_device_info(Sink(), CefDataAs<cef_media_sink_device_info_callback_t>(callback));
}

bool TCefMediaSinkRef::IsCastSink() {
  // The engine answers with a C int, so the test is against zero and not against 1; the other
  // yes-or-no queries here do the same.
  return Sink()->is_cast_sink(Sink()) != 0;
}

bool TCefMediaSinkRef::IsDialSink() {
  return Sink()->is_dial_sink(Sink()) != 0;
}

bool TCefMediaSinkRef::IsCompatibleWith(const Ref<ICefMediaSource>& source) {
  return Sink()->is_compatible_with(Sink(), CefDataAs<cef_media_source_t>(source)) != 0;
}

// ---- TCefMediaSourceRef

Ref<ICefMediaSource> TCefMediaSourceRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefMediaSourceRef, ICefMediaSource>(aData);
}

std::string TCefMediaSourceRef::GetId() {
  return CefStringFreeAndGet(Source()->get_id(Source()));
}

bool TCefMediaSourceRef::IsCastSource() {
  return Source()->is_cast_source(Source()) != 0;
}

bool TCefMediaSourceRef::IsDialSource() {
  return Source()->is_dial_source(Source()) != 0;
}

// ---- TCefMediaAccessCallbackRef

Ref<ICefMediaAccessCallback> TCefMediaAccessCallbackRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefMediaAccessCallbackRef, ICefMediaAccessCallback>(aData);
}

void TCefMediaAccessCallbackRef::cont(std::uint32_t allowed_permissions) {
  // The permissions are a bit set and go to the engine unchanged. The method is called cont
  // because continue is a C++ keyword.
  Callback()->cont(Callback(), allowed_permissions);
}

void TCefMediaAccessCallbackRef::cancel() {
  Callback()->cancel(Callback());
}

// ---- Engine-facing callbacks. The engine's objects are wrapped before the
// program object is looked for, so every reference the engine handed over is
// given back once, also to a structure that has no observer behind it.

void CEF_CALLBACK cef_media_observer_on_sinks(cef_media_observer_t* self, size_t sinksCount,
                                              cef_media_sink_t* const* sinks) {
  // The wrapping is inside the guarded body as well, so a failure while the array is being built
  // is handled like one in the observer.
  GuardEngineCallback("cef_media_observer_on_sinks", [&] {
    // The array is a local: its references end with the body, and an observer that wants to keep a
    // sink has to copy the Ref. With two sinks and no observer, both are wrapped and then
    // released.
    const TCefMediaSinkArray wrapped = WrapAll<TCefMediaSinkRef, ICefMediaSink>(sinksCount, sinks);
    if (auto* observer = CefOwnerAs<TCefMediaObserverOwn>(self)) observer->OnSinks(wrapped);
  });
}

void CEF_CALLBACK cef_media_observer_on_routes(cef_media_observer_t* self, size_t routesCount,
                                               cef_media_route_t* const* routes) {
  GuardEngineCallback("cef_media_observer_on_routes", [&] {
    const TCefMediaRouteArray wrapped = WrapAll<TCefMediaRouteRef, ICefMediaRoute>(routesCount, routes);
    if (auto* observer = CefOwnerAs<TCefMediaObserverOwn>(self)) observer->OnRoutes(wrapped);
  });
}

void CEF_CALLBACK cef_media_observer_on_route_state_changed(cef_media_observer_t* self, cef_media_route_t* route,
                                                            cef_media_route_connection_state_t state) {
  GuardEngineCallback("cef_media_observer_on_route_state_changed", [&] {
    const Ref<ICefMediaRoute> wrapped = TCefMediaRouteRef::UnWrap(route);
    // state is passed on as it is, so the program's type must accept the engine's enumeration
    // without a cast.
    if (auto* observer = CefOwnerAs<TCefMediaObserverOwn>(self)) observer->OnRouteStateChanged(wrapped, state);
  });
}

void CEF_CALLBACK cef_media_observer_on_route_message_received(cef_media_observer_t* self,
                                                               cef_media_route_t* route, const void* message,
                                                               size_t message_size) {
  GuardEngineCallback("cef_media_observer_on_route_message_received", [&] {
    const Ref<ICefMediaRoute> wrapped = TCefMediaRouteRef::UnWrap(route);
    auto* observer = CefOwnerAs<TCefMediaObserverOwn>(self);
    // Leaving here still gives the route's reference back, because wrapped already owns it.
    if (observer == nullptr) return;
    // The message bytes are UTF-8, which is the program's own text form.
    const std::string text =
        message != nullptr && message_size > 0 ? std::string(static_cast<const char*>(message), message_size)
                                               : std::string();
    // text is a copy of exactly message_size bytes, so it outlives the engine's buffer and needs
    // no terminator: five bytes with a zero in the middle give a string of length 5.
    observer->OnRouteMessageReceived(wrapped, text);
  });
}

void CEF_CALLBACK cef_media_route_create_callback_on_media_route_create_finished(
    cef_media_route_create_callback_t* self, cef_media_route_create_result_t result, const cef_string_t* error,
    cef_media_route_t* route) {
  GuardEngineCallback("cef_media_route_create_callback_on_media_route_create_finished", [&] {
    // A failed creation can come without a route, so a receiver should look at the result code
    // before it uses wrapped.
    const Ref<ICefMediaRoute> wrapped = TCefMediaRouteRef::UnWrap(route);
    if (auto* callback = CefOwnerAs<TCefMediaRouteCreateCallbackOwn>(self))
      callback->OnMediaRouteCreateFinished(static_cast<int>(result), CefString(error), wrapped);
  });
}

void CEF_CALLBACK cef_media_sink_device_info_callback_on_media_sink_device_info(
    cef_media_sink_device_info_callback_t* self, const cef_media_sink_device_info_t* device_info) {
  GuardEngineCallback("cef_media_sink_device_info_callback_on_media_sink_device_info", [&] {
    // No counted object comes with this call, so the owner can be looked up first, unlike in the
    // callbacks above.
    auto* callback = CefOwnerAs<TCefMediaSinkDeviceInfoCallbackOwn>(self);
    if (callback == nullptr) return;
    // Missing information is still reported, as empty texts and port 0, so the one who asked gets
    // an answer and does not wait for ever.
    if (device_info == nullptr) {
      callback->OnMediaSinkDeviceInfo(std::string(), 0, std::string());
      return;
    }
    // Both strings are embedded in device_info by value, hence the address-of; they are converted
    // before the call, so the receiver does not depend on the engine's structure.
    callback->OnMediaSinkDeviceInfo(CefString(&device_info->ip_address), device_info->port,
                                    CefString(&device_info->model_name));
  });
}

// ---- TCefMediaObserverOwn and TCustomMediaObserver

TCefMediaObserverOwn::TCefMediaObserverOwn() : TCefBaseRefCountedOwn(sizeof(cef_media_observer_t)) {
  // The base was given the size of this very structure, and DataAs views its memory as that type.
  // The two types must agree, or the assignments below would write to the wrong places.
  auto* s = DataAs<cef_media_observer_t>();
  s->on_sinks = cef_media_observer_on_sinks;
  s->on_routes = cef_media_observer_on_routes;
  s->on_route_state_changed = cef_media_observer_on_route_state_changed;
  s->on_route_message_received = cef_media_observer_on_route_message_received;
}

// The empty bodies let a derived class override just the notifications it cares about.
void TCefMediaObserverOwn::OnSinks(const TCefMediaSinkArray&) {}
void TCefMediaObserverOwn::OnRoutes(const TCefMediaRouteArray&) {}
void TCefMediaObserverOwn::OnRouteStateChanged(const Ref<ICefMediaRoute>&, TCefMediaRouteConnectionState) {}
void TCefMediaObserverOwn::OnRouteMessageReceived(const Ref<ICefMediaRoute>&, const std::string&) {}

void TCustomMediaObserver::OnSinks(const TCefMediaSinkArray& sinks) {
  // The false marks a report that can come again, in contrast to the true of the one-shot
  // callbacks below. The lambda captures by reference, so it must run before this method returns.
  FEvents.Report("TCustomMediaObserver.OnSinks", false,
                 [&](IChromiumEvents& aEvents) { aEvents.doOnSinks(sinks); });
}

void TCustomMediaObserver::OnRoutes(const TCefMediaRouteArray& routes) {
  FEvents.Report("TCustomMediaObserver.OnRoutes", false,
                 [&](IChromiumEvents& aEvents) { aEvents.doOnRoutes(routes); });
}

void TCustomMediaObserver::OnRouteStateChanged(const Ref<ICefMediaRoute>& route,
                                               TCefMediaRouteConnectionState state) {
  FEvents.Report("TCustomMediaObserver.OnRouteStateChanged", false,
                 [&](IChromiumEvents& aEvents) { aEvents.doOnRouteStateChanged(route, state); });
}

void TCustomMediaObserver::OnRouteMessageReceived(const Ref<ICefMediaRoute>& route, const std::string& message_) {
  FEvents.Report("TCustomMediaObserver.OnRouteMessageReceived", false,
                 [&](IChromiumEvents& aEvents) { aEvents.doOnRouteMessageReceived(route, message_); });
}

// ---- The one-shot callbacks

TCefMediaRouteCreateCallbackOwn::TCefMediaRouteCreateCallbackOwn()
    : TCefBaseRefCountedOwn(sizeof(cef_media_route_create_callback_t)) {
  // The structure has a single event, so this one pointer is all there is to set.
  DataAs<cef_media_route_create_callback_t>()->on_media_route_create_finished =
      cef_media_route_create_callback_on_media_route_create_finished;
}

void TCefCustomMediaRouteCreateCallback::OnMediaRouteCreateFinished(int result, const std::string& error,
                                                                    const Ref<ICefMediaRoute>& route) {
  // The true makes this a one-time report: one request gives one answer to the component.
  FEvents.Report("TCefCustomMediaRouteCreateCallback.OnMediaRouteCreateFinished", true,
                 [&](IChromiumEvents& aEvents) { aEvents.doMediaRouteCreateFinished(result, error, route); });
}

TCefMediaSinkDeviceInfoCallbackOwn::TCefMediaSinkDeviceInfoCallbackOwn()
    : TCefBaseRefCountedOwn(sizeof(cef_media_sink_device_info_callback_t)) {
  DataAs<cef_media_sink_device_info_callback_t>()->on_media_sink_device_info =
      cef_media_sink_device_info_callback_on_media_sink_device_info;
}

void TCefCustomMediaSinkDeviceInfoCallback::OnMediaSinkDeviceInfo(const std::string& ip_address, int port,
                                                                  const std::string& model_name) {
  // One-time as well; the empty answer for missing device information also uses it up.
  FEvents.Report("TCefCustomMediaSinkDeviceInfoCallback.OnMediaSinkDeviceInfo", true,
                 [&](IChromiumEvents& aEvents) { aEvents.doOnMediaSinkDeviceInfo(ip_address, port, model_name); });
}

}  // namespace tmx
