// Wrappers of the engine's requests, their bodies (post data and its
// elements) and responses. Header maps are passed by their engine handle, so
// the engine reads or fills the caller's map in place.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefHandlerInterfaces.h"

namespace tmx {

class TCefPostDataRef;
class TCefPostDataElementRef;

// The class adds no fields of its own: URL, method, headers and body stay in the engine's
// structure, and S() reaches it through the pointer that the base was given.
class TCefRequestRef : public TCefBaseRefCountedRef, public ICefRequest {
 public:
  // The parameter is an untyped pointer, so the compiler cannot catch a pointer to another kind of
  // engine structure; S() would then read it with the wrong layout.
  explicit TCefRequestRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  // Gives the result as a counted interface reference, so callers do not depend on this class.
  static Ref<ICefRequest> UnWrap(void* aData);
  // A new request of the engine; nil when the library is not loaded.
  static Ref<ICefRequest> New();
  // The setters below return nothing, so a change refused by a read-only request cannot be seen
  // from the call; ask here before changing one.
  bool IsReadOnly() override;
  std::string GetUrl() override;
  std::string GetMethod() override;
  Ref<ICefPostData> GetPostData() override;
  // The caller makes the map first. It is a multimap because HTTP lets one header name occur more
  // than once, and the const applies to the reference, not to the map's contents.
  void GetHeaderMap(const Ref<ICefStringMultimap>& aHeaderMap) override;
  void SetUrl(const std::string& aValue) override;
  void SetMethod(const std::string& aValue) override;
  // The referrer and its policy are set together but read back through two getters.
  void SetReferrer(const std::string& aReferrerUrl, TCefReferrerPolicy aPolicy) override;
  std::string GetReferrerUrl() override;
  TCefReferrerPolicy GetReferrerPolicy() override;
  void SetPostData(const Ref<ICefPostData>& aValue) override;
  void SetHeaderMap(const Ref<ICefStringMultimap>& aHeaderMap) override;
  std::string GetHeaderByName(const std::string& aName) override;
  // With aOverwrite false, a header that already has a value keeps it; with true, the new value
  // takes its place.
  void SetHeaderByName(const std::string& aName, const std::string& aValue, bool aOverwrite) override;
  std::uint32_t GetFlags() override;
  void SetFlags(std::uint32_t aFlags) override;
  std::string GetFirstPartyForCookies() override;
  void SetFirstPartyForCookies(const std::string& aUrl) override;
  // Carries URL, method, body and headers in one call; flags, referrer and first party keep their
  // own setters.
  void Assign(const std::string& aUrl, const std::string& aMethod, const Ref<ICefPostData>& aPostData,
              const Ref<ICefStringMultimap>& aHeaderMap) override;
  TCefResourceType GetResourceType() override;
  TCefTransitionType GetTransitionType() override;
  std::uint64_t GetIdentifier() override;

 protected:
  // Being protected, the destructor keeps outside code from deleting a wrapper or placing it on
  // the stack; its life is governed by the reference count.
  ~TCefRequestRef() override = default;

 private:
  // Names the structure type for the base's untyped pointer, so it must match what the constructor
  // received.
  cef_request_t* S() const { return DataAs<cef_request_t>(); }
};

class TCefPostDataRef : public TCefBaseRefCountedRef, public ICefPostData {
 public:
  explicit TCefPostDataRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefPostData> UnWrap(void* aData);
  // A new empty body; nil when the library is not loaded.
  static Ref<ICefPostData> New();
  bool IsReadOnly() override;
  // When this is true, the elements listed here are not the whole body, and a body rebuilt from
  // them would lose data.
  bool HasExcludedElements() override;
  std::size_t GetElementCount() override;
  // aElementsCount is the number of elements asked for, which GetElementCount supplies.
  void GetElements(std::size_t aElementsCount, std::vector<Ref<ICefPostDataElement>>& aElements) override;
  bool RemoveElement(const Ref<ICefPostDataElement>& aElement) override;
  bool AddElement(const Ref<ICefPostDataElement>& aElement) override;
  void RemoveElements() override;

 protected:
  ~TCefPostDataRef() override = default;

 private:
  cef_post_data_t* S() const { return DataAs<cef_post_data_t>(); }
};

// An element is empty, a file name or a block of bytes; setting one kind replaces the one before,
// and GetType tells which getter applies.
class TCefPostDataElementRef : public TCefBaseRefCountedRef, public ICefPostDataElement {
 public:
  explicit TCefPostDataElementRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefPostDataElement> UnWrap(void* aData);
  // A new empty element; nil when the library is not loaded.
  static Ref<ICefPostDataElement> New();
  bool IsReadOnly() override;
  void SetToEmpty() override;
  void SetToFile(const std::string& aFileName) override;
  // aBytes must point to at least aSize readable bytes.
  void SetToBytes(std::size_t aSize, const void* aBytes) override;
  TCefPostDataElementType GetType() override;
  std::string GetFile() override;
  std::size_t GetBytesCount() override;
  // aBytes needs room for aSize bytes, and the result is the number really copied. With 300 bytes
  // held and a buffer of 100, pass 100 and expect no more than 100 back.
  std::size_t GetBytes(std::size_t aSize, void* aBytes) override;

 protected:
  ~TCefPostDataElementRef() override = default;

 private:
  cef_post_data_element_t* S() const { return DataAs<cef_post_data_element_t>(); }
};

// Has setters as well as getters because a resource handler describes its answer by filling in
// such an object, as in TCefResourceHandlerRef::GetResponseHeaders.
class TCefResponseRef : public TCefBaseRefCountedRef, public ICefResponse {
 public:
  explicit TCefResponseRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefResponse> UnWrap(void* aData);
  // A new response; nil when the library is not loaded.
  static Ref<ICefResponse> New();
  bool IsReadOnly() override;
  // This is the network error code, separate from the HTTP status: a page answered with 404 still
  // arrived without a network error.
  int GetError() override;
  void SetError(int aError) override;
  int GetStatus() override;
  void SetStatus(int aStatus) override;
  std::string GetStatusText() override;
  void SetStatusText(const std::string& aStatusText) override;
  std::string GetMimeType() override;
  void SetMimeType(const std::string& aMimetype) override;
  std::string GetCharset() override;
  void SetCharset(const std::string& aCharset) override;
  std::string GetHeaderByName(const std::string& aName) override;
  void SetHeaderByName(const std::string& aName, const std::string& aValue, bool aOverwrite) override;
  void GetHeaderMap(const Ref<ICefStringMultimap>& aHeaderMap) override;
  void SetHeaderMap(const Ref<ICefStringMultimap>& aHeaderMap) override;
  std::string GetURL() override;
  void SetURL(const std::string& aUrl) override;

 protected:
  ~TCefResponseRef() override = default;

 private:
  cef_response_t* S() const { return DataAs<cef_response_t>(); }
};

// There is no start method, because New already starts the request; progress and the end of it are
// told to the client passed there.
class TCefUrlRequestRef : public TCefBaseRefCountedRef, public ICefUrlRequest {
 public:
  explicit TCefUrlRequestRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefUrlRequest> UnWrap(void* aData);
  // Starts a request of the engine; nil when the library is not loaded or
  // the engine starts none.
  static Ref<ICefUrlRequest> New(const Ref<ICefRequest>& aRequest, const Ref<ICefUrlrequestClient>& aClient,
                                 const Ref<ICefRequestContext>& aRequestContext);
  Ref<ICefRequest> GetRequest() override;
  TCefUrlRequestStatus GetRequestStatus() override;
  int GetRequestError() override;
  // May be nil as long as the engine has no response information yet.
  Ref<ICefResponse> GetResponse() override;
  bool GetResponseWasCached() override;
  void Cancel() override;

 protected:
  ~TCefUrlRequestRef() override = default;

 private:
  cef_urlrequest_t* S() const { return DataAs<cef_urlrequest_t>(); }
};

// A resource handler the engine implements and hands out.
class TCefResourceHandlerRef : public TCefBaseRefCountedRef, public ICefResourceHandler {
 public:
  explicit TCefResourceHandlerRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefResourceHandler> UnWrap(void* aData);
  // aHandleRequest is set from the engine's flag (which starts at 0).
  bool open(const Ref<ICefRequest>& aRequest, bool& aHandleRequest,
            const Ref<ICefCallback>& aCallback) override;
  // ProcessRequest goes with ReadResponse, while open goes with skip and read; both ways share
  // GetResponseHeaders and Cancel.
  bool ProcessRequest(const Ref<ICefRequest>& aRequest, const Ref<ICefCallback>& aCallback) override;
  // A length of -1 means that the size is not known beforehand, and a redirect URL that is set
  // sends the request there instead.
  void GetResponseHeaders(const Ref<ICefResponse>& aResponse, std::int64_t& aResponseLength,
                          std::string& aRedirectUrl) override;
  bool skip(std::int64_t aBytesToSkip, std::int64_t& aBytesSkipped,
            const Ref<ICefResourceSkipCallback>& aCallback) override;
  // aDataOut needs room for aBytesToRead bytes. True with aBytesRead at 0 means the data follows
  // later, so the buffer must stay valid until aCallback is run; false with 0 marks the end.
  bool read(void* aDataOut, int aBytesToRead, int& aBytesRead,
            const Ref<ICefResourceReadCallback>& aCallback) override;
  bool ReadResponse(void* aDataOut, int aBytesToRead, int& aBytesRead,
                    const Ref<ICefCallback>& aCallback) override;
  void Cancel() override;

 protected:
  ~TCefResourceHandlerRef() override = default;

 private:
  cef_resource_handler_t* S() const { return DataAs<cef_resource_handler_t>(); }
};

class TCefResponseFilterRef : public TCefBaseRefCountedRef, public ICefResponseFilter {
 public:
  explicit TCefResponseFilterRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefResponseFilter> UnWrap(void* aData);
  // Comes before the first Filter call; on false the filter is not used.
  bool InitFilter() override;
  // Input and output advance separately. With 100 bytes in and room for 40 out, the filter may
  // report fewer than 100 read, and the caller has to offer the rest again.
  TCefResponseFilterStatus Filter(void* aDataIn, std::size_t aDataInSize, std::size_t& aDataInRead,
                                  void* aDataOut, std::size_t aDataOutSize,
                                  std::size_t& aDataOutWritten) override;

 protected:
  ~TCefResponseFilterRef() override = default;

 private:
  cef_response_filter_t* S() const { return DataAs<cef_response_filter_t>(); }
};

}  // namespace tmx
