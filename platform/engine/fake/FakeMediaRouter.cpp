/*
 * Builds an in-memory media router behind the CEF C structures: each class fills its function
 * slots with lambdas that find the C++ object again through From. A source and a sink go into a
 * route, the route goes onto the router's list, and results come back to the program through its
 * callback and its observers. Observers are called synchronously on the caller's thread from a
 * copy of the list, so they may call the router again. A registration holds a reference to the
 * router, while the router holds its routes and cuts their back pointers when it dies. One global
 * pointer, with a lock of its own, lets callers share the router as long as it lives.
 */
#include "platform/engine/fake/FakeMediaRouter.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/EngineObject.h"

namespace tmx::engine {

namespace {

// Any text makes a source; only the prefix of the urn tells its type. "cast:x" is a cast source,
// "dial:x" a DIAL source, and any other text is neither.
class SourceImpl : public ApiObject<cef_media_source_t> {
 public:
  explicit SourceImpl(std::u16string urn) : urn_(std::move(urn)) {
    auto* a = Api();
    a->get_id = Catching([](cef_media_source_t* self) -> cef_string_userfree_t {
      auto* me = From<SourceImpl>(self);
      return me ? NewUserFree(me->urn_, true) : nullptr;
    });
    a->is_cast_source = Catching([](cef_media_source_t* self) -> int { return Starts(self, u"cast:"); });
    a->is_dial_source = Catching([](cef_media_source_t* self) -> int { return Starts(self, u"dial:"); });
  }

 private:
  static int Starts(cef_media_source_t* self, const std::u16string& prefix) {
    auto* me = From<SourceImpl>(self);
    // Searching backwards from position 0 can match only at the very start, so "dial:app" passes
    // and "my-dial:app" does not. The comparison is case-sensitive.
    return me && me->urn_.rfind(prefix, 0) == 0 ? 1 : 0;
  }
  std::u16string urn_;
};

// The one display the fake offers: a DIAL sink that presents DIAL sources.
class SinkImpl : public ApiObject<cef_media_sink_t> {
 public:
  SinkImpl() {
    auto* a = Api();
    a->get_id = Catching([](cef_media_sink_t*) { return NewUserFree(u"tmx-fake-sink"); });
    a->get_name = Catching([](cef_media_sink_t*) { return NewUserFree(u"Fake display"); });
    a->get_description = Catching([](cef_media_sink_t*) -> cef_string_userfree_t { return nullptr; });
    a->get_icon_type = Catching([](cef_media_sink_t*) { return CEF_MSIT_GENERIC; });
    a->get_device_info =
        Catching([](cef_media_sink_t*, cef_media_sink_device_info_callback_t* callback) {
          Adopt<cef_media_sink_device_info_callback_t> held(callback);
          if (!callback || !callback->on_media_sink_device_info) return;
          // The strings are named locals because the info structure only views them; they have to
          // live until the callback returns.
          const std::u16string ip = u"127.0.0.1", model = u"Fake display";
          const cef_media_sink_device_info_t info{View(ip), 8009, View(model)};
          callback->on_media_sink_device_info(callback, &info);
        });
    a->is_cast_sink = Catching([](cef_media_sink_t*) { return 0; });
    a->is_dial_sink = Catching([](cef_media_sink_t*) { return 1; });
    a->is_compatible_with = Catching([](cef_media_sink_t*, cef_media_source_t* source) {
      Adopt<cef_media_source_t> held(source);
      // The question goes through the source's own slot, not its urn, so a source of another class
      // could answer too. "dial:app" gives 1; "cast:app" and a null source give 0.
      return source && source->is_dial_source(source) ? 1 : 0;
    });
  }
};

class RouterImpl;

class RouteImpl : public ApiObject<cef_media_route_t> {
 public:
  RouteImpl(RouterImpl* router, cef_media_source_t* source, cef_media_sink_t* sink, std::u16string id);
  ~RouteImpl() override;

 private:
  friend class RouterImpl;
  RouterImpl* router_;  // cleared when the router goes first
  // The route takes over the references to source and sink that came with create_route and gives
  // them up in its destructor. The getters hand out further references.
  cef_media_source_t* source_;
  cef_media_sink_t* sink_;
  std::u16string id_;
};

class RegistrationImpl;

class RouterImpl : public ApiObject<cef_media_router_t> {
 public:
  RouterImpl() {
    auto* a = Api();
    a->add_observer = Catching([](cef_media_router_t* self, cef_media_observer_t* observer) -> cef_registration_t* {
      auto* me = From<RouterImpl>(self);
      if (!me || !observer) {
        ReleaseStruct(observer);
        return nullptr;
      }
      return me->Add(observer);
    });
    a->get_source = Catching([](cef_media_router_t*, const cef_string_t* urn) -> cef_media_source_t* {
      // An empty or absent urn gives no source, so get_id never has to report an empty one.
      const std::u16string text = ToU16(urn);
      return text.empty() ? nullptr : (new SourceImpl(text))->Api();
    });
    a->notify_current_sinks = Catching([](cef_media_router_t* self) {
      if (auto* me = From<RouterImpl>(self)) me->NotifySinks();
    });
    a->create_route = Catching([](cef_media_router_t* self, cef_media_source_t* source, cef_media_sink_t* sink,
                                  cef_media_route_create_callback_t* callback) {
      Adopt<cef_media_route_create_callback_t> held(callback);
      auto* me = From<RouterImpl>(self);
      if (!me || !source || !sink) {
        // No route will take the two over on this path, so whichever of them did arrive has to be
        // released here.
        ReleaseStruct(source);
        ReleaseStruct(sink);
        const std::u16string error = u"no source or sink";
        const cef_string_t text = View(error);
        if (callback && callback->on_media_route_create_finished)
          callback->on_media_route_create_finished(callback, CEF_MRCR_UNKNOWN_ERROR, &text, nullptr);
        return;
      }
      me->CreateRoute(source, sink, callback);
    });
    a->notify_current_routes = Catching([](cef_media_router_t* self) {
      if (auto* me = From<RouterImpl>(self)) me->NotifyRoutes();
    });
  }

  ~RouterImpl() override;
  cef_registration_t* Add(cef_media_observer_t* observer);
  void Remove(cef_media_observer_t* observer) {
    std::lock_guard lock(lock_);
    std::erase(observers_, observer);
  }

  // Each observer told on the caller's thread, outside the lock, with references of its own.
  template <class F>
  void Tell(F&& tell) {
    std::vector<cef_media_observer_t*> observers;
    {
      // The mutex is not recursive. Were it held during the calls below, an observer that
      // registers, unregisters or ends a route from inside its callback would deadlock.
      std::lock_guard lock(lock_);
      for (cef_media_observer_t* o : observers_) observers.push_back(Share(o));
    }
    for (cef_media_observer_t* o : observers) {
      tell(o);
      ReleaseStruct(o);
    }
  }

  void NotifySinks() {
    Tell([](cef_media_observer_t* o) {
      if (!o->on_sinks) return;
      // The sink is made anew for each observer, because the reference in the array goes to the
      // receiver. Sinks are to be matched by their constant id, not by pointer.
      cef_media_sink_t* sinks[] = {(new SinkImpl())->Api()};
      o->on_sinks(o, 1, sinks);
    });
  }

  void NotifyRoutes() {
    Tell([this](cef_media_observer_t* o) {
      if (!o->on_routes) return;
      std::vector<cef_media_route_t*> routes;
      {
        // Taking the lock here works only because Tell has let go of it before calling. The list
        // is read again for each observer, so a route ended by one observer is no longer shown to
        // the next.
        std::lock_guard lock(lock_);
        for (RouteImpl* r : routes_) routes.push_back(r->Out());
      }
      o->on_routes(o, routes.size(), routes.empty() ? nullptr : routes.data());
    });
  }

  void CreateRoute(cef_media_source_t* source, cef_media_sink_t* sink, cef_media_route_create_callback_t* callback) {
    // Ids count from 1 within one router: the first route is "tmx-fake-route-1".
    auto* route = new RouteImpl(this, source, sink, u"tmx-fake-route-" + FromUtf8(std::to_string(++count_)));
    {
      std::lock_guard lock(lock_);
      // The route is listed before the callback hears of it, so that a terminate called from
      // within the callback finds it.
      routes_.push_back(route);
    }
    const cef_string_t none{};
    if (callback && callback->on_media_route_create_finished)
      callback->on_media_route_create_finished(callback, CEF_MRCR_OK, &none, route->Out());
    NotifyRoutes();
  }

  // A terminated route leaves the router's list and is reported so.
  void Terminate(RouteImpl* route) {
    {
      std::lock_guard lock(lock_);
      // Only the call that really takes the route off the list goes on. A second terminate finds
      // nothing, so there is neither a second report nor a second release.
      if (std::erase(routes_, route) == 0) return;
    }
    Tell([route](cef_media_observer_t* o) {
      if (o->on_route_state_changed) o->on_route_state_changed(o, route->Out(), CEF_MRCS_TERMINATED);
    });
    // This comes after the observers were told, since it may be the last reference and the lambda
    // above still uses the route.
    route->Release();  // the router's reference
  }

 private:
  std::mutex lock_;
  std::vector<cef_media_observer_t*> observers_;  // one reference each
  std::vector<RouteImpl*> routes_;                // one reference each, until terminated
  int count_ = 0;
};

// Ends an observation when the program lets it go.
class RegistrationImpl : public ApiObject<cef_registration_t> {
 public:
  RegistrationImpl(RouterImpl* router, cef_media_observer_t* observer) : router_(router), observer_(observer) {
    // The reference keeps the router alive for the Remove in the destructor, even when the program
    // has let go of the router itself.
    router_->AddRef();
  }
  ~RegistrationImpl() override {
    // The order matters: first no new Tell can pick the observer up, then its reference goes, and
    // the router comes last because that release may destroy it.
    router_->Remove(observer_);
    ReleaseStruct(observer_);
    router_->Release();
  }

 private:
  RouterImpl* router_;  // one reference
  cef_media_observer_t* observer_;
};

cef_registration_t* RouterImpl::Add(cef_media_observer_t* observer) {
  {
    std::lock_guard lock(lock_);
    observers_.push_back(observer);
  }
  return (new RegistrationImpl(this, observer))->Api();
}

RouteImpl::~RouteImpl() {
  ReleaseStruct(source_);
  ReleaseStruct(sink_);
}

RouteImpl::RouteImpl(RouterImpl* router, cef_media_source_t* source, cef_media_sink_t* sink, std::u16string id)
    : router_(router), source_(source), sink_(sink), id_(std::move(id)) {
  auto* a = Api();
  a->get_id = Catching([](cef_media_route_t* self) -> cef_string_userfree_t {
    auto* me = From<RouteImpl>(self);
    return me ? NewUserFree(me->id_) : nullptr;
  });
  a->get_source = Catching([](cef_media_route_t* self) -> cef_media_source_t* {
    auto* me = From<RouteImpl>(self);
    return me ? Share(me->source_) : nullptr;
  });
  a->get_sink = Catching([](cef_media_route_t* self) -> cef_media_sink_t* {
    auto* me = From<RouteImpl>(self);
    return me ? Share(me->sink_) : nullptr;
  });
  // The display answers every message with the same bytes.
  a->send_route_message = Catching([](cef_media_route_t* self, const void* message, size_t size) {
    auto* me = From<RouteImpl>(self);
    if (!me || !me->router_) return;
    // The bytes are copied before anyone is told, so the echo does not depend on the sender's
    // buffer. A null message counts as empty whatever its size says, and observers then get a null
    // pointer with size 0.
    const std::string bytes(message != nullptr ? static_cast<const char*>(message) : "", message ? size : 0);
    me->router_->Tell([me, &bytes](cef_media_observer_t* o) {
      if (!o->on_route_message_received) return;
      o->on_route_message_received(o, me->Out(), bytes.empty() ? nullptr : bytes.data(), bytes.size());
    });
  });
  a->terminate = Catching([](cef_media_route_t* self) {
    if (auto* me = From<RouteImpl>(self); me && me->router_) me->router_->Terminate(me);
  });
}

// Guards gRouter alone; the lists inside a router have their own lock.
std::mutex gRouterLock;
RouterImpl* gRouter = nullptr;  // while anyone holds it

RouterImpl::~RouterImpl() {
  {
    std::lock_guard lock(gRouterLock);
    // A new router may already have taken the place while this one was waiting for the lock; the
    // comparison keeps that newer pointer. No observers are left by now, since each registration
    // held a reference to the router.
    if (gRouter == this) gRouter = nullptr;
  }
  // Routes the program still holds outlive their router and report nothing more.
  for (RouteImpl* route : routes_) {
    // Cleared before the release, so a route the program still holds finds null in
    // send_route_message and terminate and does nothing.
    route->router_ = nullptr;
    route->Release();
  }
}

}  // namespace

// One router while anyone holds it (the program, a registration or a route),
// so that observers hear of the routes made through any reference to it.
cef_media_router_t* FakeMediaRouter() {
  std::lock_guard lock(gRouterLock);
  // The pointer may still name a router whose count has reached zero and whose destructor is
  // waiting for this lock. Such a router must not be handed out again, so a new one replaces it.
  if (gRouter != nullptr && gRouter->HasAtLeastOneRef()) return gRouter->Out();
  gRouter = new RouterImpl();
  return gRouter->Api();
}

}  // namespace tmx::engine
