/*
 * Reads one navigation history entry through the engine's C structure. UnWrap takes the engine's
 * pointer, and the getters then ask that structure anew on each call. Flags are compared with 0,
 * and the SSL status, an engine object itself, is wrapped in turn.
 */
#include "browser/bindings/CefNavigationEntryRef.h"

#include "browser/bindings/CefPassThroughRef.h"
#include "browser/bindings/CefSslRef.h"
#include "browser/host/CefBindingHelpers.h"

namespace tmx {

Ref<ICefNavigationEntry> TCefNavigationEntryRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefNavigationEntryRef, ICefNavigationEntry>(aData);
}

bool TCefNavigationEntryRef::IsValid() {
  // The other getters do not check this themselves, so ask it before relying on what they return.
  return Entry()->is_valid(Entry()) != 0;
}
std::string TCefNavigationEntryRef::GetUrl() {
  return CefStringFreeAndGet(Entry()->get_url(Entry()));
}
std::string TCefNavigationEntryRef::GetDisplayUrl() {
  return CefStringFreeAndGet(Entry()->get_display_url(Entry()));
}
std::string TCefNavigationEntryRef::GetOriginalUrl() {
  return CefStringFreeAndGet(Entry()->get_original_url(Entry()));
}
std::string TCefNavigationEntryRef::GetTitle() {
  return CefStringFreeAndGet(Entry()->get_title(Entry()));
}
TCefTransitionType TCefNavigationEntryRef::GetTransitionType() {
  return Entry()->get_transition_type(Entry());
}
bool TCefNavigationEntryRef::HasPostData() {
  return Entry()->has_post_data(Entry()) != 0;
}
TDateTime TCefNavigationEntryRef::GetCompletionTime() {
  return CefBaseTimeToDateTime(Entry()->get_completion_time(Entry()));
}
int TCefNavigationEntryRef::GetHttpStatusCode() {
  return Entry()->get_http_status_code(Entry());
}
Ref<ICefSSLStatus> TCefNavigationEntryRef::GetSSLStatus() {
  // The status gets a wrapper of its own, so its life does not depend on this entry's wrapper.
  return TCefSSLStatusRef::UnWrap(Entry()->get_sslstatus(Entry()));
}

}  // namespace tmx
