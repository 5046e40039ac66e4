// The media router's wrappers (router, route, sink, source, media-access
// callback), the media observer the browser component registers with the
// router, and the one-shot callbacks of route creation and sink device
// information.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefChromiumEventsLink.h"
#include "browser/bindings/CefHandlerInterfaces.h"

namespace tmx {

// Program-side handle on the engine's router, from which the other media objects are reached:
// sources by URN, sinks and routes through an observer's notifications, and new routes through
// CreateRoute's callback.
class TCefMediaRouterRef : public TCefBaseRefCountedRef, public ICefMediaRouter {
 public:
  // aData is untyped, so the compiler cannot tell a router from another structure; the caller has
  // to pass a cef_media_router_t.
  explicit TCefMediaRouterRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  // Takes over the reference that came with aData, so the caller must not release it as well.
  static Ref<ICefMediaRouter> UnWrap(void* aData);
  // The engine's global router, asked for without a completion callback.
  static Ref<ICefMediaRouter> Global();
  // Keep the result: the registration's lifetime is what keeps the observer registered.
  Ref<ICefRegistration> AddObserver(const Ref<ICefMediaObserver>& observer) override;
  Ref<ICefMediaSource> GetSource(const std::string& urn) override;
  // Asks for a notification and gives no result; OnSinks of the registered observers receives the
  // list.
  void NotifyCurrentSinks() override;
  // Completion is reported through callback, so a return from this method does not mean that the
  // route exists.
  void CreateRoute(const Ref<ICefMediaSource>& source, const Ref<ICefMediaSink>& sink,
                   const Ref<ICefMediaRouteCreateCallback>& callback) override;
  void NotifyCurrentRoutes() override;

 protected:
  ~TCefMediaRouterRef() override = default;

 private:
  // An unchecked view of the stored pointer. It is const and yet gives a mutable structure,
  // because the engine's functions take a non-const self.
  cef_media_router_t* Router() const { return DataAs<cef_media_router_t>(); }
};

// A connection between one source and one sink, both of which can be asked for; messages go out
// through SendRouteMessage and come in through an observer's OnRouteMessageReceived.
class TCefMediaRouteRef : public TCefBaseRefCountedRef, public ICefMediaRoute {
 public:
  explicit TCefMediaRouteRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefMediaRoute> UnWrap(void* aData);
  std::string GetId() override;
  // Each call asks the engine again and builds its result from the answer; nothing is cached in
  // the wrapper.
  Ref<ICefMediaSource> GetSource() override;
  Ref<ICefMediaSink> GetSink() override;
  // The message goes as its UTF-8 bytes; an empty one as no bytes at all.
  void SendRouteMessage(const std::string& message) override;
  void Terminate() override;

 protected:
  ~TCefMediaRouteRef() override = default;

 private:
  cef_media_route_t* Route() const { return DataAs<cef_media_route_t>(); }
};

// A receiver that media can be sent to. Its texts, icon type and kind are asked for directly,
// whereas the device information comes later through a callback.
class TCefMediaSinkRef : public TCefBaseRefCountedRef, public ICefMediaSink {
 public:
  explicit TCefMediaSinkRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefMediaSink> UnWrap(void* aData);
  std::string GetId() override;
  std::string GetName() override;
  std::string GetDescription() override;
  TCefMediaSinkIconType GetIconType() override;
  // The address, port and model name reach callback, not the caller of this method.
  void GetDeviceInfo(const Ref<ICefMediaSinkDeviceInfoCallback>& callback) override;
  bool IsCastSink() override;
  bool IsDialSink() override;
  // Lets the program test a pairing before it passes the same source and sink to CreateRoute.
  bool IsCompatibleWith(const Ref<ICefMediaSource>& source) override;

 protected:
  ~TCefMediaSinkRef() override = default;

 private:
  cef_media_sink_t* Sink() const { return DataAs<cef_media_sink_t>(); }
};

// Obtained from the router by URN or from an existing route; it serves as input to CreateRoute and
// IsCompatibleWith.
class TCefMediaSourceRef : public TCefBaseRefCountedRef, public ICefMediaSource {
 public:
  explicit TCefMediaSourceRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefMediaSource> UnWrap(void* aData);
  std::string GetId() override;
  bool IsCastSource() override;
  bool IsDialSource() override;

 protected:
  ~TCefMediaSourceRef() override = default;

 private:
  cef_media_source_t* Source() const { return DataAs<cef_media_source_t>(); }
};

// The engine's pending question about media access. It should be answered once, by either cont or
// cancel, since the request waits for that answer.
class TCefMediaAccessCallbackRef : public TCefBaseRefCountedRef, public ICefMediaAccessCallback {
 public:
  explicit TCefMediaAccessCallbackRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefMediaAccessCallback> UnWrap(void* aData);
  // Grants the permissions whose bits are set in the mask.
  void cont(std::uint32_t allowed_permissions) override;
  void cancel() override;

 protected:
  ~TCefMediaAccessCallbackRef() override = default;

 private:
  cef_media_access_callback_t* Callback() const { return DataAs<cef_media_access_callback_t>(); }
};

// A media observer that does nothing with what it is told.
class TCefMediaObserverOwn : public TCefBaseRefCountedOwn, public ICefMediaObserver {
 public:
  // Puts the four observer callbacks into the structure, so that the engine's notifications reach
  // the virtual methods below.
  TCefMediaObserverOwn();
  // The array belongs to the caller for the length of the call; copy the Refs that are needed
  // later.
  void OnSinks(const TCefMediaSinkArray& sinks) override;
  void OnRoutes(const TCefMediaRouteArray& routes) override;
  void OnRouteStateChanged(const Ref<ICefMediaRoute>& route, TCefMediaRouteConnectionState state) override;
  void OnRouteMessageReceived(const Ref<ICefMediaRoute>& route, const std::string& message_) override;

 protected:
  ~TCefMediaObserverOwn() override = default;
};

// Reports every notification to the browser component while it is registered;
// an exception is reported under "TCustomMediaObserver.<operation>".
class TCustomMediaObserver : public TCefMediaObserverOwn {
 public:
  explicit TCustomMediaObserver(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  void OnSinks(const TCefMediaSinkArray& sinks) override;
  void OnRoutes(const TCefMediaRouteArray& routes) override;
  void OnRouteStateChanged(const Ref<ICefMediaRoute>& route, TCefMediaRouteConnectionState state) override;
  void OnRouteMessageReceived(const Ref<ICefMediaRoute>& route, const std::string& message_) override;

 protected:
  // Unlike the life-span and load handlers, this class declares no RemoveReferences of its own, so
  // the link is cleared here, when the last reference to the observer goes.
  ~TCustomMediaObserver() override { FEvents.Clear(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

// Connects the engine's completion event but does not override OnMediaRouteCreateFinished; that is
// left to the derived class.
class TCefMediaRouteCreateCallbackOwn : public TCefBaseRefCountedOwn, public ICefMediaRouteCreateCallback {
 public:
  TCefMediaRouteCreateCallbackOwn();

 protected:
  ~TCefMediaRouteCreateCallbackOwn() override = default;
};

// Reports the route's creation to the browser component once.
class TCefCustomMediaRouteCreateCallback : public TCefMediaRouteCreateCallbackOwn {
 public:
  explicit TCefCustomMediaRouteCreateCallback(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  // error is the engine's text for a failed creation, and route can then be null, so result
  // decides how the other two are read.
  void OnMediaRouteCreateFinished(int result, const std::string& error,
                                  const Ref<ICefMediaRoute>& route) override;

 protected:
  ~TCefCustomMediaRouteCreateCallback() override { FEvents.Clear(); }

 private:
  // Serves a single report, so a new callback object is needed for each CreateRoute call that
  // wants an answer.
  TChromiumEventsLink FEvents;
};

// Built like the route-creation base: the constructor sets the one event, and the derived class
// supplies OnMediaSinkDeviceInfo.
class TCefMediaSinkDeviceInfoCallbackOwn : public TCefBaseRefCountedOwn, public ICefMediaSinkDeviceInfoCallback {
 public:
  TCefMediaSinkDeviceInfoCallbackOwn();

 protected:
  ~TCefMediaSinkDeviceInfoCallbackOwn() override = default;
};

// Reports a sink's device information to the browser component once.
class TCefCustomMediaSinkDeviceInfoCallback : public TCefMediaSinkDeviceInfoCallbackOwn {
 public:
  explicit TCefCustomMediaSinkDeviceInfoCallback(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  // An empty address with port 0 and an empty model name is also what arrives when the engine gave
  // no information.
  void OnMediaSinkDeviceInfo(const std::string& ip_address, int port, const std::string& model_name) override;

 protected:
  ~TCefCustomMediaSinkDeviceInfoCallback() override { FEvents.Clear(); }

 private:
  TChromiumEventsLink FEvents;
};

// The engine's callbacks of the program's media objects.
void CEF_CALLBACK cef_media_observer_on_sinks(cef_media_observer_t* self, size_t sinksCount,
                                              cef_media_sink_t* const* sinks);
void CEF_CALLBACK cef_media_observer_on_routes(cef_media_observer_t* self, size_t routesCount,
                                               cef_media_route_t* const* routes);
// route arrives with a reference that the callback has to give back, whether or not an observer is
// found behind self.
void CEF_CALLBACK cef_media_observer_on_route_state_changed(cef_media_observer_t* self, cef_media_route_t* route,
                                                            cef_media_route_connection_state_t state);
// message need not end in a zero byte; message_size alone tells its length.
void CEF_CALLBACK cef_media_observer_on_route_message_received(cef_media_observer_t* self,
                                                               cef_media_route_t* route, const void* message,
                                                               size_t message_size);
void CEF_CALLBACK cef_media_route_create_callback_on_media_route_create_finished(
    cef_media_route_create_callback_t* self, cef_media_route_create_result_t result, const cef_string_t* error,
    cef_media_route_t* route);
// device_info is const and stays the engine's, so its texts are converted for the receiver and
// nothing in it is freed.
void CEF_CALLBACK cef_media_sink_device_info_callback_on_media_sink_device_info(
    cef_media_sink_device_info_callback_t* self, const cef_media_sink_device_info_t* device_info);

}  // namespace tmx
