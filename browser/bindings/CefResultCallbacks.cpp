/*
 * Carries the engine's answers about a downloaded image and a resolved host to the program's
 * browser events. Each Own constructor puts one C function into its engine structure; that
 * function finds the owning object, converts the engine's arguments and calls the virtual method.
 * The Custom classes implement that method by reporting to IChromiumEvents through their FEvents
 * link.
 */
#include "browser/bindings/CefResultCallbacks.h"

#include "browser/bindings/CefDownloadRef.h"
#include "browser/bindings/CefStringList.h"
#include "platform/classes/Classes.h"

namespace tmx {

namespace {

// Shared by both guards of the callback, so that they report under the same name.
constexpr const char* kResolvedName = "cef_resolve_callback_on_resolve_completed";

}  // namespace

void CEF_CALLBACK cef_download_image_callback_on_download_image_finished(cef_download_image_callback_t* self,
                                                                         const cef_string_t* image_url,
                                                                         int http_status_code,
                                                                         cef_image_t* image) {
  GuardEngineCallback("cef_download_image_callback_on_download_image_finished", [&] {
    // Wrapped before the owner is looked up, so the engine's image is taken on by a Ref even when
    // no owner is found.
    const Ref<ICefImage> wrapped = TCefImageRef::UnWrap(image);
    if (auto* callback = CefOwnerAs<TCefDownloadImageCallbackOwn>(self))
      callback->OnDownloadImageFinished(CefString(image_url), http_status_code, wrapped);
  });
}

void CEF_CALLBACK cef_resolve_callback_on_resolve_completed(cef_resolve_callback_t* self,
                                                            cef_errorcode_t result,
                                                            cef_string_list_t resolved_ips) {
  GuardEngineCallback(kResolvedName, [&] {
    auto* callback = CefOwnerAs<TCefResolveCallbackOwn>(self);
    if (callback == nullptr) return;
    GuardedReport(kResolvedName, [&] {
      // Lives only for this call, so a receiver that needs the addresses later must copy them. A
      // null engine list leaves it empty, and the receiver still gets a valid pointer.
      TStringList ips;
      if (resolved_ips != nullptr) MakeRef<TCefStringListRef>(resolved_ips)->CopyToStrings(&ips);
      callback->OnResolveCompleted(static_cast<int>(result), &ips);
    });
  });
}

TCefDownloadImageCallbackOwn::TCefDownloadImageCallbackOwn()
    : TCefBaseRefCountedOwn(sizeof(cef_download_image_callback_t)) {
  DataAs<cef_download_image_callback_t>()->on_download_image_finished =
      cef_download_image_callback_on_download_image_finished;
}

void TCefCustomDownloadImageCallback::OnDownloadImageFinished(const std::string& aImageUrl,
                                                              int aHttpStatusCode,
                                                              const Ref<ICefImage>& aImage) {
  // The lambda captures the arguments by reference, so it must not be kept beyond this method.
  FEvents.Report(
      "TCefCustomDownloadImageCallback.OnDownloadImageFinished", true,
      [&](IChromiumEvents& aEvents) { aEvents.doDownloadImageFinished(aImageUrl, aHttpStatusCode, aImage); });
}

TCefResolveCallbackOwn::TCefResolveCallbackOwn() : TCefBaseRefCountedOwn(sizeof(cef_resolve_callback_t)) {
  DataAs<cef_resolve_callback_t>()->on_resolve_completed = cef_resolve_callback_on_resolve_completed;
}

// aResult is the engine's error code, with 0 for success; aResolvedIps points to the list on the C
// callback's stack.
void TCefCustomResolveCallback::OnResolveCompleted(int aResult, TStrings* aResolvedIps) {
  FEvents.Report("TCefCustomResolveCallback.OnResolveCompleted", true,
                 [&](IChromiumEvents& aEvents) { aEvents.doResolvedHostAvailable(aResult, aResolvedIps); });
}

}  // namespace tmx
