// Program objects of two more asynchronous answers: a downloaded image and a
// resolved host. The Own classes leave the report to their descendants; the
// browser component's forms report once.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefChromiumEventsLink.h"

namespace tmx {

class TCefDownloadImageCallbackOwn : public TCefBaseRefCountedOwn, public ICefDownloadImageCallback {
 public:
  TCefDownloadImageCallbackOwn();

 protected:
  ~TCefDownloadImageCallbackOwn() override = default;
};

class TCefCustomDownloadImageCallback : public TCefDownloadImageCallbackOwn {
 public:
  explicit TCefCustomDownloadImageCallback(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  void OnDownloadImageFinished(const std::string& aImageUrl, int aHttpStatusCode,
                               const Ref<ICefImage>& aImage) override;

 protected:
  ~TCefCustomDownloadImageCallback() override = default;

 private:
  TChromiumEventsLink FEvents;
};

class TCefResolveCallbackOwn : public TCefBaseRefCountedOwn, public ICefResolveCallback {
 public:
  TCefResolveCallbackOwn();

 protected:
  ~TCefResolveCallbackOwn() override = default;
};

class TCefCustomResolveCallback : public TCefResolveCallbackOwn {
 public:
  explicit TCefCustomResolveCallback(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  void OnResolveCompleted(int aResult, TStrings* aResolvedIps) override;

 protected:
  ~TCefCustomResolveCallback() override = default;

 private:
  TChromiumEventsLink FEvents;
};

// The engine's callbacks of these kinds. The address list is borrowed: it is
// copied into a list of the program's own for the call.
void CEF_CALLBACK cef_download_image_callback_on_download_image_finished(cef_download_image_callback_t* self,
                                                                         const cef_string_t* image_url,
                                                                         int http_status_code,
                                                                         cef_image_t* image);
void CEF_CALLBACK cef_resolve_callback_on_resolve_completed(cef_resolve_callback_t* self,
                                                            cef_errorcode_t result,
                                                            cef_string_list_t resolved_ips);

}  // namespace tmx
