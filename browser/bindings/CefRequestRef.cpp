/*
 * Turns calls on the C++ request, post data, response, URL request, resource handler and response
 * filter interfaces into calls through the function pointers of CEF's C structures. Each method
 * reaches its structure through S() and passes that pointer again as the first argument, since the
 * C interface has no implicit object. Strings go in through CefStringView and come back through
 * CefStringFreeAndGet, while objects go in through CefGetData and come back through the matching
 * UnWrap. The New functions create objects, and give a null reference if the CEF library is not
 * loaded.
 */
#include "browser/bindings/CefRequestRef.h"

#include <algorithm>

#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"
#include "browser/host/CefLibFunctions.h"

namespace tmx {

// The library is tested first because cef_request_create belongs to it and cannot be called
// without it. Callers have to check the result before use, and the same holds for the other New
// functions below.
Ref<ICefRequest> TCefRequestRef::New() {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_request_create());
}

Ref<ICefPostData> TCefPostDataRef::New() {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_post_data_create());
}

Ref<ICefPostDataElement> TCefPostDataElementRef::New() {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_post_data_element_create());
}

Ref<ICefResponse> TCefResponseRef::New() {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_response_create());
}

// Common entry for raw request pointers, whether from New or from TCefUrlRequestRef::GetRequest.
// The void pointer is not type-checked, so it must really be a cef_request_t.
Ref<ICefRequest> TCefRequestRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefRequestRef, ICefRequest>(aData);
}
bool TCefRequestRef::IsReadOnly() {
  return S()->is_read_only(S()) != 0;
}
// CEF returns such strings in memory that the receiver must free. Passing the result directly to
// CefStringFreeAndGet leaves no raw pointer behind that could leak or be freed twice.
std::string TCefRequestRef::GetUrl() {
  return CefStringFreeAndGet(S()->get_url(S()));
}
std::string TCefRequestRef::GetMethod() {
  return CefStringFreeAndGet(S()->get_method(S()));
}
Ref<ICefPostData> TCefRequestRef::GetPostData() {
  return TCefPostDataRef::UnWrap(S()->get_post_data(S()));
}
// The caller supplies the map and the engine fills it. It is dereferenced without a test, so it
// must not be null, and it goes in by GetHandle because a CEF string multimap is a plain handle
// and not a reference-counted structure.
void TCefRequestRef::GetHeaderMap(const Ref<ICefStringMultimap>& aHeaderMap) {
  S()->get_header_map(S(), aHeaderMap->GetHandle());
}
// The temporary made by CefStringView lasts until the end of the statement, which covers the call.
// It must not be stored in a pointer and used afterwards.
void TCefRequestRef::SetUrl(const std::string& aValue) {
  S()->set_url(S(), CefStringView(aValue));
}
void TCefRequestRef::SetMethod(const std::string& aValue) {
  S()->set_method(S(), CefStringView(aValue));
}
void TCefRequestRef::SetReferrer(const std::string& aReferrerUrl, TCefReferrerPolicy aPolicy) {
  S()->set_referrer(S(), CefStringView(aReferrerUrl), aPolicy);
}
std::string TCefRequestRef::GetReferrerUrl() {
  return CefStringFreeAndGet(S()->get_referrer_url(S()));
}
TCefReferrerPolicy TCefRequestRef::GetReferrerPolicy() {
  return S()->get_referrer_policy(S());
}
void TCefRequestRef::SetPostData(const Ref<ICefPostData>& aValue) {
  // Without a body the request keeps the one it has.
  if (aValue) S()->set_post_data(S(), static_cast<cef_post_data_t*>(CefGetData(aValue)));
}
void TCefRequestRef::SetHeaderMap(const Ref<ICefStringMultimap>& aHeaderMap) {
  S()->set_header_map(S(), aHeaderMap->GetHandle());
}
std::string TCefRequestRef::GetHeaderByName(const std::string& aName) {
  return CefStringFreeAndGet(S()->get_header_by_name(S(), CefStringView(aName)));
}
// The C interface takes an int, hence the 1 or 0. With aOverwrite false, a header that is already
// present keeps its value.
void TCefRequestRef::SetHeaderByName(const std::string& aName, const std::string& aValue, bool aOverwrite) {
  S()->set_header_by_name(S(), CefStringView(aName), CefStringView(aValue), aOverwrite ? 1 : 0);
}
std::uint32_t TCefRequestRef::GetFlags() {
  return static_cast<std::uint32_t>(S()->get_flags(S()));
}
// Bits above the lowest eight are dropped without notice: 0x1C1 reaches the engine as 0xC1.
// GetFlags applies no mask, so it reports what the engine holds and not necessarily what was
// passed in.
void TCefRequestRef::SetFlags(std::uint32_t aFlags) {
  // The engine's flag word holds its flags in the low byte.
  S()->set_flags(S(), static_cast<int>(aFlags & 0xFFu));
}
std::string TCefRequestRef::GetFirstPartyForCookies() {
  return CefStringFreeAndGet(S()->get_first_party_for_cookies(S()));
}
void TCefRequestRef::SetFirstPartyForCookies(const std::string& aUrl) {
  S()->set_first_party_for_cookies(S(), CefStringView(aUrl));
}
// Replaces address, method, body and headers in one engine call. aHeaderMap must not be null even
// when there are no headers to set, because its handle is read unconditionally.
void TCefRequestRef::Assign(const std::string& aUrl, const std::string& aMethod,
                            const Ref<ICefPostData>& aPostData, const Ref<ICefStringMultimap>& aHeaderMap) {
  S()->set(S(), CefStringView(aUrl), CefStringView(aMethod),
           static_cast<cef_post_data_t*>(CefGetData(aPostData)), aHeaderMap->GetHandle());
}
TCefResourceType TCefRequestRef::GetResourceType() {
  return S()->get_resource_type(S());
}
TCefTransitionType TCefRequestRef::GetTransitionType() {
  return S()->get_transition_type(S());
}
std::uint64_t TCefRequestRef::GetIdentifier() {
  return S()->get_identifier(S());
}

Ref<ICefPostData> TCefPostDataRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefPostDataRef, ICefPostData>(aData);
}
bool TCefPostDataRef::IsReadOnly() {
  return S()->is_read_only(S()) != 0;
}
bool TCefPostDataRef::HasExcludedElements() {
  return S()->has_excluded_elements(S()) != 0;
}
std::size_t TCefPostDataRef::GetElementCount() {
  return S()->get_element_count(S());
}
// Copies up to aElementsCount elements into aElements, with GetElementCount as the natural source
// for that number. When the request is for zero or the engine delivers none, aElements keeps its
// earlier contents, so callers should pass an empty vector.
void TCefPostDataRef::GetElements(std::size_t aElementsCount,
                                  std::vector<Ref<ICefPostDataElement>>& aElements) {
  if (aElementsCount == 0) return;
  try {
    // Null entries make sure that a slot the engine leaves unwritten is a null pointer and not a
    // random address.
    std::vector<cef_post_data_element_t*> items(aElementsCount, nullptr);
    // Goes in as the capacity of items and comes back as the number delivered, so it needs a
    // variable of its own.
    std::size_t count = aElementsCount;
    S()->get_elements(S(), &count, items.data());
    if (count == 0) return;
    // Keeps the loop inside items should the engine report more than the capacity. Asking for 5
    // and getting back 3 gives 3 elements, while a reported 7 is cut to 5.
    count = std::min(count, aElementsCount);
    // Replaces the old contents and sets the final size with null references. If UnWrap throws
    // halfway, the remaining entries stay null.
    aElements.assign(count, nullptr);
    for (std::size_t i = 0; i < count; ++i) aElements[i] = TCefPostDataElementRef::UnWrap(items[i]);
  } catch (const Exception& e) {
    // The handler decides: true rethrows the original exception, false swallows it and the caller
    // sees whatever aElements holds by then.
    if (CustomExceptionHandler("TCefPostDataRef.GetElements", e)) throw;
  }
}
bool TCefPostDataRef::RemoveElement(const Ref<ICefPostDataElement>& aElement) {
  return S()->remove_element(S(), static_cast<cef_post_data_element_t*>(CefGetData(aElement))) != 0;
}
bool TCefPostDataRef::AddElement(const Ref<ICefPostDataElement>& aElement) {
  return S()->add_element(S(), static_cast<cef_post_data_element_t*>(CefGetData(aElement))) != 0;
}
void TCefPostDataRef::RemoveElements() {
  S()->remove_elements(S());
}

Ref<ICefPostDataElement> TCefPostDataElementRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefPostDataElementRef, ICefPostDataElement>(aData);
}
bool TCefPostDataElementRef::IsReadOnly() {
  return S()->is_read_only(S()) != 0;
}
void TCefPostDataElementRef::SetToEmpty() {
  S()->set_to_empty(S());
}
void TCefPostDataElementRef::SetToFile(const std::string& aFileName) {
  S()->set_to_file(S(), CefStringView(aFileName));
}
// aBytes must point to at least aSize readable bytes. CEF copies them, so the buffer may be
// released after the call.
void TCefPostDataElementRef::SetToBytes(std::size_t aSize, const void* aBytes) {
  S()->set_to_bytes(S(), aSize, aBytes);
}
TCefPostDataElementType TCefPostDataElementRef::GetType() {
  return S()->get_type(S());
}
std::string TCefPostDataElementRef::GetFile() {
  return CefStringFreeAndGet(S()->get_file(S()));
}
std::size_t TCefPostDataElementRef::GetBytesCount() {
  return S()->get_bytes_count(S());
}
// Returns the number of bytes actually copied, at most aSize. GetBytesCount tells how large the
// buffer has to be for the whole element.
std::size_t TCefPostDataElementRef::GetBytes(std::size_t aSize, void* aBytes) {
  return S()->get_bytes(S(), aSize, aBytes);
}

Ref<ICefResponse> TCefResponseRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefResponseRef, ICefResponse>(aData);
}
bool TCefResponseRef::IsReadOnly() {
  return S()->is_read_only(S()) != 0;
}
int TCefResponseRef::GetError() {
  return static_cast<int>(S()->get_error(S()));
}
// The cast accepts any int without a range check, so keeping to CEF's error codes is up to the
// caller.
void TCefResponseRef::SetError(int aError) {
  S()->set_error(S(), static_cast<cef_errorcode_t>(aError));
}
int TCefResponseRef::GetStatus() {
  return S()->get_status(S());
}
void TCefResponseRef::SetStatus(int aStatus) {
  S()->set_status(S(), aStatus);
}
std::string TCefResponseRef::GetStatusText() {
  return CefStringFreeAndGet(S()->get_status_text(S()));
}
void TCefResponseRef::SetStatusText(const std::string& aStatusText) {
  S()->set_status_text(S(), CefStringView(aStatusText));
}
std::string TCefResponseRef::GetMimeType() {
  return CefStringFreeAndGet(S()->get_mime_type(S()));
}
void TCefResponseRef::SetMimeType(const std::string& aMimetype) {
  S()->set_mime_type(S(), CefStringView(aMimetype));
}
std::string TCefResponseRef::GetCharset() {
  return CefStringFreeAndGet(S()->get_charset(S()));
}
void TCefResponseRef::SetCharset(const std::string& aCharset) {
  S()->set_charset(S(), CefStringView(aCharset));
}
std::string TCefResponseRef::GetHeaderByName(const std::string& aName) {
  return CefStringFreeAndGet(S()->get_header_by_name(S(), CefStringView(aName)));
}
void TCefResponseRef::SetHeaderByName(const std::string& aName, const std::string& aValue, bool aOverwrite) {
  S()->set_header_by_name(S(), CefStringView(aName), CefStringView(aValue), aOverwrite ? 1 : 0);
}
void TCefResponseRef::GetHeaderMap(const Ref<ICefStringMultimap>& aHeaderMap) {
  S()->get_header_map(S(), aHeaderMap->GetHandle());
}
void TCefResponseRef::SetHeaderMap(const Ref<ICefStringMultimap>& aHeaderMap) {
  S()->set_header_map(S(), aHeaderMap->GetHandle());
}
std::string TCefResponseRef::GetURL() {
  return CefStringFreeAndGet(S()->get_url(S()));
}
void TCefResponseRef::SetURL(const std::string& aUrl) {
  S()->set_url(S(), CefStringView(aUrl));
}

Ref<ICefUrlRequest> TCefUrlRequestRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefUrlRequestRef, ICefUrlRequest>(aData);
}
// Creating the object also starts the request, so address, method, headers and body must be set on
// aRequest beforehand.
Ref<ICefUrlRequest> TCefUrlRequestRef::New(const Ref<ICefRequest>& aRequest,
                                           const Ref<ICefUrlrequestClient>& aClient,
                                           const Ref<ICefRequestContext>& aRequestContext) {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_urlrequest_create(static_cast<cef_request_t*>(CefGetData(aRequest)),
                                      static_cast<struct _cef_urlrequest_client_t*>(CefGetData(aClient)),
                                      static_cast<cef_request_context_t*>(CefGetData(aRequestContext))));
}
Ref<ICefRequest> TCefUrlRequestRef::GetRequest() {
  return TCefRequestRef::UnWrap(S()->get_request(S()));
}
TCefUrlRequestStatus TCefUrlRequestRef::GetRequestStatus() {
  return S()->get_request_status(S());
}
int TCefUrlRequestRef::GetRequestError() {
  return static_cast<int>(S()->get_request_error(S()));
}
Ref<ICefResponse> TCefUrlRequestRef::GetResponse() {
  return TCefResponseRef::UnWrap(S()->get_response(S()));
}
bool TCefUrlRequestRef::GetResponseWasCached() {
  return S()->response_was_cached(S()) != 0;
}
void TCefUrlRequestRef::Cancel() {
  S()->cancel(S());
}

// ---- TCefResourceHandlerRef

Ref<ICefResourceHandler> TCefResourceHandlerRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefResourceHandlerRef, ICefResourceHandler>(aData);
}
// Two separate answers come back. In CEF, true with aHandleRequest false means that the decision
// follows through aCallback, while false for both makes the engine fall back to ProcessRequest.
bool TCefResourceHandlerRef::open(const Ref<ICefRequest>& aRequest, bool& aHandleRequest,
                                  const Ref<ICefCallback>& aCallback) {
  // The C function writes an int, so a bool cannot be passed by address. Starting at 0 makes an
  // unwritten answer count as false.
  int handle = 0;
  const bool result = S()->open(S(), static_cast<cef_request_t*>(CefGetData(aRequest)), &handle,
                                static_cast<cef_callback_t*>(CefGetData(aCallback))) != 0;
  aHandleRequest = handle != 0;
  return result;
}
bool TCefResourceHandlerRef::ProcessRequest(const Ref<ICefRequest>& aRequest,
                                            const Ref<ICefCallback>& aCallback) {
  return S()->process_request(S(), static_cast<cef_request_t*>(CefGetData(aRequest)),
                              static_cast<cef_callback_t*>(CefGetData(aCallback))) != 0;
}
void TCefResourceHandlerRef::GetResponseHeaders(const Ref<ICefResponse>& aResponse,
                                                std::int64_t& aResponseLength, std::string& aRedirectUrl) {
  // Zeroed so that a handler which sets no redirect leaves an empty string with a null dtor.
  cef_string_t redirect{};
  // The local bridges CEF's int64 and std::int64_t, which can be different types of the same size.
  // It starts with the caller's value, so an untouched length comes back unchanged.
  int64 length = aResponseLength;
  S()->get_response_headers(S(), static_cast<cef_response_t*>(CefGetData(aResponse)), &length, &redirect);
  aResponseLength = length;
  // The text has to be copied before the buffer is freed on the next line. Without a redirect this
  // clears whatever aRedirectUrl held before.
  aRedirectUrl = CefString(&redirect);
  // A non-null dtor marks a buffer that the string owns. Without it there is nothing to release.
  if (redirect.dtor != nullptr) CefStringFree(&redirect);
}
bool TCefResourceHandlerRef::skip(std::int64_t aBytesToSkip, std::int64_t& aBytesSkipped,
                                  const Ref<ICefResourceSkipCallback>& aCallback) {
  int64 skipped = aBytesSkipped;
  const bool result = S()->skip(S(), aBytesToSkip, &skipped,
                                static_cast<cef_resource_skip_callback_t*>(CefGetData(aCallback))) != 0;
  aBytesSkipped = skipped;
  return result;
}
// aBytesRead is already an int, so its address goes straight through, unlike the 64-bit count in
// skip. In CEF, true with 0 bytes means that data will follow through aCallback, and aDataOut must
// stay valid until then. False with 0 bytes marks the end.
bool TCefResourceHandlerRef::read(void* aDataOut, int aBytesToRead, int& aBytesRead,
                                  const Ref<ICefResourceReadCallback>& aCallback) {
  return S()->read(S(), aDataOut, aBytesToRead, &aBytesRead,
                   static_cast<cef_resource_read_callback_t*>(CefGetData(aCallback))) != 0;
}
// Takes the general callback, which carries no byte count. Continuing it therefore makes the
// engine ask again, whereas the callback of read reports how much was written.
bool TCefResourceHandlerRef::ReadResponse(void* aDataOut, int aBytesToRead, int& aBytesRead,
                                          const Ref<ICefCallback>& aCallback) {
  return S()->read_response(S(), aDataOut, aBytesToRead, &aBytesRead,
                            static_cast<cef_callback_t*>(CefGetData(aCallback))) != 0;
}
void TCefResourceHandlerRef::Cancel() {
  S()->cancel(S());
}

// ---- TCefResponseFilterRef

Ref<ICefResponseFilter> TCefResponseFilterRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefResponseFilterRef, ICefResponseFilter>(aData);
}
// Has to succeed before Filter is used. In CEF, false means that the response passes without this
// filter.
bool TCefResponseFilterRef::InitFilter() {
  return S()->init_filter(S()) != 0;
}
// Both counters are passed by address without being reset, so they keep the caller's values if the
// filter writes nothing. aDataInRead may not exceed aDataInSize, nor aDataOutWritten exceed
// aDataOutSize: with room for 1024 bytes, a larger result has to be delivered over several calls.
TCefResponseFilterStatus TCefResponseFilterRef::Filter(void* aDataIn, std::size_t aDataInSize,
                                                       std::size_t& aDataInRead, void* aDataOut,
                                                       std::size_t aDataOutSize,
                                                       std::size_t& aDataOutWritten) {
  return S()->filter(S(), aDataIn, aDataInSize, &aDataInRead, aDataOut, aDataOutSize, &aDataOutWritten);
}

}  // namespace tmx
