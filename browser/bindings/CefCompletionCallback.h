// Program objects the engine calls once when an asynchronous operation has
// completed: the callback with an empty default, the form that runs a
// closure, and the browser component's forms, each reporting one result.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefChromiumEventsLink.h"

namespace tmx {

class TCefCompletionCallbackOwn : public TCefBaseRefCountedOwn, public ICefCompletionCallback {
 public:
  TCefCompletionCallbackOwn();
  void OnComplete() override {}

 protected:
  ~TCefCompletionCallbackOwn() override = default;
};

class TCefFastCompletionCallback : public TCefCompletionCallbackOwn {
 public:
  explicit TCefFastCompletionCallback(TCefCompletionCallbackProc aProc) : FProc(std::move(aProc)) {}
  void OnComplete() override;

 protected:
  ~TCefFastCompletionCallback() override = default;

 private:
  TCefCompletionCallbackProc FProc;
};

// Bound to the browser component; its subclasses name the result.
class TCefCustomCompletionCallback : public TCefCompletionCallbackOwn {
 public:
  explicit TCefCustomCompletionCallback(IChromiumEvents* aEvents) : FEvents(aEvents) {}

 protected:
  ~TCefCustomCompletionCallback() override = default;

  TChromiumEventsLink FEvents;
};

class TCefFlushStoreCompletionCallback : public TCefCustomCompletionCallback {
 public:
  using TCefCustomCompletionCallback::TCefCustomCompletionCallback;
  void OnComplete() override;

 protected:
  ~TCefFlushStoreCompletionCallback() override = default;
};

class TCefClearCertificateExceptionsCompletionCallback : public TCefCustomCompletionCallback {
 public:
  using TCefCustomCompletionCallback::TCefCustomCompletionCallback;
  void OnComplete() override;

 protected:
  ~TCefClearCertificateExceptionsCompletionCallback() override = default;
};

class TCefClearHttpAuthCredentialsCompletionCallback : public TCefCustomCompletionCallback {
 public:
  using TCefCustomCompletionCallback::TCefCustomCompletionCallback;
  void OnComplete() override;

 protected:
  ~TCefClearHttpAuthCredentialsCompletionCallback() override = default;
};

class TCefCloseAllConnectionsCompletionCallback : public TCefCustomCompletionCallback {
 public:
  using TCefCustomCompletionCallback::TCefCustomCompletionCallback;
  void OnComplete() override;

 protected:
  ~TCefCloseAllConnectionsCompletionCallback() override = default;
};

// The engine's callback of every TCefCompletionCallbackOwn.
void CEF_CALLBACK cef_completion_callback_on_complete(cef_completion_callback_t* self);

}  // namespace tmx
