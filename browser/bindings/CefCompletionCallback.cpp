#include "browser/bindings/CefCompletionCallback.h"

namespace tmx {

void CEF_CALLBACK cef_completion_callback_on_complete(cef_completion_callback_t* self) {
  GuardEngineCallback("cef_completion_callback_on_complete", [&] {
    if (auto* callback = CefOwnerAs<TCefCompletionCallbackOwn>(self)) callback->OnComplete();
  });
}

TCefCompletionCallbackOwn::TCefCompletionCallbackOwn()
    : TCefBaseRefCountedOwn(sizeof(cef_completion_callback_t)) {
  DataAs<cef_completion_callback_t>()->on_complete = cef_completion_callback_on_complete;
}

void TCefFastCompletionCallback::OnComplete() {
  // An empty closure is allowed and makes completion a no-op.
  if (FProc) FProc();
}

void TCefFlushStoreCompletionCallback::OnComplete() {
  // The text names the reporting method; the lambda picks the event and captures nothing, as
  // completion carries no data.
  FEvents.Report("TCefFlushStoreCompletionCallback.OnComplete", true,
                 [](IChromiumEvents& aEvents) { aEvents.doOnCookiesStoreFlushed(); });
}

void TCefClearCertificateExceptionsCompletionCallback::OnComplete() {
  FEvents.Report("TCefClearCertificateExceptionsCompletionCallback.OnComplete", true,
                 [](IChromiumEvents& aEvents) { aEvents.doCertificateExceptionsCleared(); });
}

void TCefClearHttpAuthCredentialsCompletionCallback::OnComplete() {
  FEvents.Report("TCefClearHttpAuthCredentialsCompletionCallback.OnComplete", true,
                 [](IChromiumEvents& aEvents) { aEvents.doHttpAuthCredentialsCleared(); });
}

void TCefCloseAllConnectionsCompletionCallback::OnComplete() {
  FEvents.Report("TCefCloseAllConnectionsCompletionCallback.OnComplete", true,
                 [](IChromiumEvents& aEvents) { aEvents.doAllConnectionsClosed(); });
}

}  // namespace tmx
