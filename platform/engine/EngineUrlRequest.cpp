/*
 * Carries a URL request from the program's call to its last callback. StartUrlRequest builds a
 * UrlRequestImpl, which the program holds, and a Transfer, which the back end reports to, then
 * posts Start to the UI thread. Events run from the back end through Transfer to UrlRequestImpl
 * and on to the client. What the program may read from any thread sits behind a mutex, while the
 * running fetch is touched on the UI thread only. Completion, cancellation, failure to start and a
 * dropped Transfer all lead to Finish, where the first caller decides the outcome.
 */
#include "platform/engine/EngineUrlRequest.h"

#include <atomic>
#include <mutex>

#include "platform/engine/EngineLog.h"
#include "platform/engine/EngineRuntime.h"

namespace tmx::engine {

namespace {

// The engine's side of one URL request: what the program reads of it, and the calls to its client.
// Every call to the client runs on the UI thread.
class UrlRequestImpl : public ApiObject<cef_urlrequest_t> {
 public:
  UrlRequestImpl(std::shared_ptr<RequestData> request, StructRef<cef_urlrequest_client_t> client)
      : request_(std::move(request)), client_(std::move(client)) {
    using U = cef_urlrequest_t;
    U* a = Api();
    // Needs no lock, as request_ is const and set before the structure is handed out.
    a->get_request = Catching([](U* self) -> cef_request_t* {
      auto* me = Me(self);
      return me ? NewRequest(me->request_, true) : nullptr;
    });
    a->get_client = Catching([](U* self) -> cef_urlrequest_client_t* {
      auto* me = Me(self);
      return me ? Share(me->client_.get()) : nullptr;
    });
    a->get_request_status = Catching([](U* self) {
      return Read(self, UR_UNKNOWN, [](const UrlRequestImpl& me) { return me.status_; });
    });
    a->get_request_error = Catching([](U* self) {
      return Read(self, ERR_NONE, [](const UrlRequestImpl& me) { return me.error_; });
    });
    // Null until the back end has reported a response. The program gets a copy made under the
    // lock, because Finish may still write an error into the stored one.
    a->get_response = Catching([](U* self) -> cef_response_t* {
      return Read(self, static_cast<cef_response_t*>(nullptr), [](const UrlRequestImpl& me) -> cef_response_t* {
        return me.response_ ? NewResponse(std::make_shared<ResponseData>(*me.response_), true) : nullptr;
      });
    });
    a->response_was_cached = Catching([](U* self) -> int {
      return Read(self, 0, [](const UrlRequestImpl& me) { return me.cached_ ? 1 : 0; });
    });
    a->cancel = Catching([](U* self) {
      if (auto* me = Me(self)) me->Cancel();
    });
  }

  static UrlRequestImpl* Me(cef_urlrequest_t* self) { return From<UrlRequestImpl>(self); }

  // On the UI thread: hands the transfer to the back end.
  void Start(const std::shared_ptr<ContextStorage>& storage, std::shared_ptr<UrlFetchEvents> events) {
    Backend* backend = Runtime::Get().backend();
    // A cancel can come between the creation of the request and this task. There is no fetch to
    // stop at that point, so the flag is what keeps the transfer from starting.
    if (Finished() || cancel_asked_.load()) return Finish(ERR_ABORTED, false);
    if (!backend || !storage) return Finish(ERR_FAILED, false);
    fetch_ = backend->StartUrlFetch(*request_, *storage, std::move(events));
    // The back end may call Complete before StartUrlFetch returns. A null fetch is therefore a
    // failure only if no end has been recorded yet.
    if (!fetch_ && !Finished()) Finish(ERR_FAILED, false);
  }

  // Any thread: the transfer stops on the UI thread and ends cancelled, unless it had ended.
  void Cancel() {
    // Set before the post, so that a Start which has not run yet sees it.
    cancel_asked_.store(true);
    // The task's own reference keeps the object alive if the program releases the request right
    // after cancelling.
    StructRef<cef_urlrequest_t> keep = StructRef<cef_urlrequest_t>::Sharing(Api());
    Runtime::Get().Post(
        TID_UI,
        [keep] {
          auto* me = Me(keep.get());
          // The fetch is null before a start and after the end, and then there is nothing to stop.
          // No end is reported from here: it comes through Complete.
          if (me->fetch_) me->fetch_->Cancel();
        },
        0);
  }

  // ---- What the back end reports (UI thread) ----

  void UploadProgress(int64 current, int64 total) {
    if (!(request_->flags & UR_FLAG_REPORT_UPLOAD_PROGRESS)) return;
    Tell("cef_urlrequest_client_t.on_upload_progress", [&](cef_urlrequest_client_t* c) {
      if (c->on_upload_progress) c->on_upload_progress(c, Out(), current, total);
    });
  }
  void DownloadProgress(int64 current, int64 total) {
    Tell("cef_urlrequest_client_t.on_download_progress", [&](cef_urlrequest_client_t* c) {
      if (c->on_download_progress) c->on_download_progress(c, Out(), current, total);
    });
  }
  void Response(const ResponseData& response) {
    // Replaces an earlier response, as after a redirect. The client gets no call for it and reads
    // it through get_response.
    std::lock_guard lock(mutex_);
    response_ = std::make_shared<ResponseData>(response);
  }
  void Data(const void* data, size_t size) {
    if (request_->flags & UR_FLAG_NO_DOWNLOAD_DATA) return;
    Tell("cef_urlrequest_client_t.on_download_data", [&](cef_urlrequest_client_t* c) {
      if (c->on_download_data) c->on_download_data(c, Out(), data, size);
    });
  }
  void Login(const AuthChallenge& challenge, AuthDone done) {
    AskLogin(std::move(done), "cef_urlrequest_client_t.get_auth_credentials", [&](cef_auth_callback_t* callback) {
      cef_urlrequest_client_t* c = client_.get();
      if (!c || !c->get_auth_credentials) {
        // Nobody will answer through the callback, so its reference is dropped here and false
        // reports that the login was not taken.
        ReleaseStruct(callback);
        return false;
      }
      const cef_string_t host = View(challenge.host), realm = View(challenge.realm),
                         scheme = View(challenge.scheme);
      return c->get_auth_credentials(c, challenge.is_proxy ? 1 : 0, &host, challenge.port, &realm, &scheme,
                                     callback) != 0;
    });
  }

  // The end, once: the status follows the error, then the client hears of it. The back end's side of
  // the transfer goes later, outside its own callbacks.
  void Finish(cef_errorcode_t error, bool from_cache) {
    {
      // The lock covers only the state change and must be gone before Tell. The client may ask for
      // the status inside on_request_complete, and that getter takes the same non-recursive mutex.
      std::lock_guard lock(mutex_);
      // A second end is normal: when Start finishes a request early, the Transfer still holds it
      // and calls Finish again from its destructor.
      if (finished_) return;
      finished_ = true;
      error_ = error;
      cached_ = from_cache;
      status_ = error == ERR_NONE ? UR_SUCCESS : error == ERR_ABORTED ? UR_CANCELED : UR_FAILED;
      if (response_ && error != ERR_NONE) response_->error = error;
    }
    if (fetch_) {
      // The move leaves fetch_ null, so a Cancel task still in the queue does nothing. The posted
      // task holds the fetch, which lets a back end call Complete from inside the fetch's own
      // code.
      std::shared_ptr<UrlFetch> done(std::move(fetch_));
      Runtime::Get().Post(TID_UI, [done] {}, 0);
    }
    Tell("cef_urlrequest_client_t.on_request_complete", [&](cef_urlrequest_client_t* c) {
      if (c->on_request_complete) c->on_request_complete(c, Out());
    });
  }
  // Takes the mutex itself, so it must not be called with mutex_ held.
  bool Finished() {
    std::lock_guard lock(mutex_);
    return finished_;
  }

 private:
  // Runs `read` under the lock, so `read` must not call anything that locks mutex_ again.
  // `fallback` answers for a structure that is not one of ours.
  template <class R, class F>
  static R Read(cef_urlrequest_t* self, R fallback, F&& read) {
    auto* me = Me(self);
    if (!me) return fallback;
    std::lock_guard lock(me->mutex_);
    return read(*me);
  }
  template <class F>
  void Tell(const char* where, F&& call) {
    // A request without a client still runs and records its status; only the calls are left out.
    if (client_) GuardedVoid(where, [&] { call(client_.get()); });
  }

  const std::shared_ptr<RequestData> request_;
  const StructRef<cef_urlrequest_client_t> client_;
  std::unique_ptr<UrlFetch> fetch_;  // UI thread only
  std::atomic<bool> cancel_asked_{false};
  // Guards the fields from finished_ to response_, which the UI thread writes and the getters read
  // from any thread.
  std::mutex mutex_;
  bool finished_ = false;
  cef_urlrequest_status_t status_ = UR_IO_PENDING;
  cef_errorcode_t error_ = ERR_NONE;
  bool cached_ = false;
  std::shared_ptr<ResponseData> response_;
};

// The back end's line to one request. It keeps the request alive until the end, and its request
// context for as long as the transfer lives (the program may let go of the context meanwhile); a
// transfer dropped without an end (the engine stopping) ends cancelled, so the client always hears of
// the end once.
class Transfer : public UrlFetchEvents {
 public:
  Transfer(cef_urlrequest_t* request, std::shared_ptr<ContextStorage> storage)
      : keep_(StructRef<cef_urlrequest_t>::Sharing(request)), storage_(std::move(storage)) {}
  // After Complete the reference is gone and nothing happens here. Otherwise the end is still
  // owed, and this gives it.
  ~Transfer() override {
    if (auto* me = Request()) me->Finish(ERR_ABORTED, false);
  }
  void UploadProgress(int64 current, int64 total) override {
    if (auto* me = Request()) me->UploadProgress(current, total);
  }
  void DownloadProgress(int64 current, int64 total) override {
    if (auto* me = Request()) me->DownloadProgress(current, total);
  }
  void Response(const ResponseData& response) override {
    if (auto* me = Request()) me->Response(response);
  }
  void Data(const void* data, size_t size) override {
    if (auto* me = Request()) me->Data(data, size);
  }
  void Login(const AuthChallenge& challenge, AuthDone done) override {
    if (auto* me = Request()) return me->Login(challenge, std::move(done));
    // The request has already ended, but `done` is still owed one answer, so the login is refused.
    done(false, u"", u"");
  }
  void Complete(cef_errorcode_t error, bool from_cache) override {
    StructRef<cef_urlrequest_t> keep;
    // Emptying keep_ first makes later events, and the destructor, find no request. The local
    // reference holds the object until Finish returns, and letting it go breaks the ring of
    // request, fetch and Transfer where the fetch holds its events.
    std::swap(keep, keep_);
    if (auto* me = UrlRequestImpl::Me(keep.get())) me->Finish(error, from_cache);
  }

 private:
  UrlRequestImpl* Request() { return keep_ ? UrlRequestImpl::Me(keep_.get()) : nullptr; }

  StructRef<cef_urlrequest_t> keep_;
  const std::shared_ptr<ContextStorage> storage_;
};

}  // namespace

// The default for a back end without transfers; Start turns the null into ERR_FAILED.
std::unique_ptr<UrlFetch> Backend::StartUrlFetch(const RequestData&, ContextStorage&,
                                                std::shared_ptr<UrlFetchEvents>) {
  return nullptr;
}

cef_urlrequest_t* StartUrlRequest(cef_request_t* request, cef_urlrequest_client_t* client,
                                  const std::shared_ptr<ContextStorage>& storage) {
  // Both references are taken over before the first check, so the early return below releases them
  // too.
  Adopt<cef_request_t> held_request(request);
  auto held_client = StructRef<cef_urlrequest_client_t>::Adopting(client);
  Backend* backend = Runtime::Get().backend();
  if (!request || !backend || !backend->CarriesUrlRequests()) return nullptr;
  auto data = std::make_shared<RequestData>(RequestDataOf(request));
  // Settles the method now, so that the back end and the program's get_request see the same one.
  if (!data->method_given) {
    data->method = data->EffectiveMethod();
    data->method_given = true;
  }
  auto* impl = new UrlRequestImpl(data, std::move(held_client));
  auto target = storage ? storage : Runtime::Get().global_storage();
  auto transfer = std::make_shared<Transfer>(impl->Api(), target);
  // Always posted: the client never hears of the request from inside this call.
  auto keep = StructRef<cef_urlrequest_t>::Sharing(impl->Api());
  // The task owns the request, the Transfer and the storage. If it is destroyed without running,
  // the Transfer goes with it and its destructor ends the request as cancelled.
  Runtime::Get().Post(
      TID_UI, [keep, transfer, target] { UrlRequestImpl::Me(keep.get())->Start(target, transfer); }, 0);
  return impl->Api();
}

}  // namespace tmx::engine

using namespace tmx::engine;

extern "C" CEF_EXPORT cef_urlrequest_t* cef_urlrequest_create(cef_request_t* request,
                                                             cef_urlrequest_client_t* client,
                                                             cef_request_context_t* request_context) {
  return Guarded("cef_urlrequest_create", static_cast<cef_urlrequest_t*>(nullptr), [&] {
    // Holds the context's reference until the call is over. A null `info` passes null storage on,
    // which StartUrlRequest replaces with the global one.
    Adopt<cef_request_context_t> context(request_context);
    auto info = ContextOf(request_context);
    return StartUrlRequest(request, client, info ? info->storage : nullptr);
  });
}
