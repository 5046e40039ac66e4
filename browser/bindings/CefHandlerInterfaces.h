// The program's interfaces of the browser handlers, of the client that hands
// them to the engine, and of the engine objects and continuations those
// handlers receive (requests, responses, certificates, menus, downloads,
// print settings) and of the program callbacks of asynchronous results.
//
// Every handler interface lists one operation per engine callback, in the
// order of its engine structure, then RemoveReferences, which ends the
// handler's link to the browser component.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "browser/bindings/CefInterfaces.h"
#include "platform/engine/capi/EngineHandlerObjects.h"
#include "platform/engine/capi/EngineExtensionObjects.h"
#include "platform/engine/capi/EngineMediaObjects.h"

namespace tmx {

using TCefWindowOpenDisposition = cef_window_open_disposition_t;
using TCefPopupFeatures = cef_popup_features_t;
using TCefCursorHandle = cef_cursor_handle_t;
using TCefCursorType = cef_cursor_type_t;
using TCefCursorInfo = cef_cursor_info_t;
using PCefCursorInfo = const cef_cursor_info_t*;
using PCefSize = const cef_size_t*;
using PCefRect = const cef_rect_t*;
using PCefKeyEvent = const cef_key_event_t*;
using TCefEventHandle = cef_event_handle_t;
using TCefFocusSource = cef_focus_source_t;
using TCefJsDialogType = cef_jsdialog_type_t;
using TCefReturnValue = cef_return_value_t;
using TCefTerminationStatus = cef_termination_status_t;
using TCefUrlRequestStatus = cef_urlrequest_status_t;
using TCefPermissionRequestResult = cef_permission_request_result_t;
using TCefAudioParameters = cef_audio_parameters_t;
using TCefDraggableRegion = cef_draggable_region_t;
using PCefDraggableRegionArray = const cef_draggable_region_t*;
using TCefCookie = cef_cookie_t;
using PCefCookie = const cef_cookie_t*;
using TCefCookieSameSite = cef_cookie_same_site_t;
using TCefReferrerPolicy = cef_referrer_policy_t;
using TCefResourceType = cef_resource_type_t;
using TCefPostDataElementType = cef_postdataelement_type_t;
using TCefColorModel = cef_color_model_t;
using TCefColorType = cef_color_type_t;
using TCefAlphaType = cef_alpha_type_t;
using TCefMenuItemType = cef_menu_item_type_t;
using TCefMenuColorType = cef_menu_color_type_t;
using TCefColor = cef_color_t;
using TCefContextMenuTypeFlags = cef_context_menu_type_flags_t;
using TCefContextMenuMediaType = cef_context_menu_media_type_t;
using TCefContextMenuMediaStateFlags = cef_context_menu_media_state_flags_t;
using TCefContextMenuEditStateFlags = cef_context_menu_edit_state_flags_t;
using TCefQuickMenuEditStateFlags = cef_quick_menu_edit_state_flags_t;
using TCefSslVersion = cef_ssl_version_t;
using TCefSslContentStatus = cef_ssl_content_status_t;
using TCefCertStatus = cef_cert_status_t;
using TCefRangeArray = std::vector<TCefRange>;
using PPSingle = const float**;
using TCefScreenInfo = cef_screen_info_t;
using PCefRectArray = const cef_rect_t*;
using PCefRange = const cef_range_t*;
using TCefHorizontalAlignment = cef_horizontal_alignment_t;
using TCefTouchHandleState = cef_touch_handle_state_t;
using TCefTextInpuMode = cef_text_input_mode_t;
using TCefMediaRouteConnectionState = cef_media_route_connection_state_t;

// What the browser component decides when the engine asks to close a browser.
enum TCefCloseBrowserAction { cbaClose, cbaDelay, cbaCancel };

// ---- Requests, responses and request bodies

class ICefPostDataElement : public virtual ICefBaseRefCounted {
 public:
  virtual bool IsReadOnly() = 0;
  virtual void SetToEmpty() = 0;
  virtual void SetToFile(const std::string& aFileName) = 0;
  virtual void SetToBytes(std::size_t aSize, const void* aBytes) = 0;
  // Tells which getters apply: a file element answers GetFile, a bytes element GetBytesCount and
  // GetBytes, an empty one neither.
  virtual TCefPostDataElementType GetType() = 0;
  virtual std::string GetFile() = 0;
  virtual std::size_t GetBytesCount() = 0;
  // Returns how many bytes were written, at most aSize. With 10 bytes held and aSize 4 the answer
  // is 4, so size the buffer by GetBytesCount to get the whole.
  virtual std::size_t GetBytes(std::size_t aSize, void* aBytes) = 0;
};

class ICefPostData : public virtual ICefBaseRefCounted {
 public:
  virtual bool IsReadOnly() = 0;
  // When true, part of the body, such as some upload data, has no element here. A body rebuilt
  // from the elements would then be incomplete.
  virtual bool HasExcludedElements() = 0;
  virtual std::size_t GetElementCount() = 0;
  virtual void GetElements(std::size_t aElementsCount, std::vector<Ref<ICefPostDataElement>>& aElements) = 0;
  virtual bool RemoveElement(const Ref<ICefPostDataElement>& aElement) = 0;
  virtual bool AddElement(const Ref<ICefPostDataElement>& aElement) = 0;
  virtual void RemoveElements() = 0;
};

// A request, either made by the program for loading or received in a handler. The received one may
// be read-only, so IsReadOnly decides whether the setters have effect.
class ICefRequest : public virtual ICefBaseRefCounted {
 public:
  virtual bool IsReadOnly() = 0;
  virtual std::string GetUrl() = 0;
  virtual std::string GetMethod() = 0;
  virtual Ref<ICefPostData> GetPostData() = 0;
  // Fills the caller's map instead of returning one. A name can occur several times, hence a
  // multimap. The referrer is left out; GetReferrerUrl has it.
  virtual void GetHeaderMap(const Ref<ICefStringMultimap>& aHeaderMap) = 0;
  virtual void SetUrl(const std::string& aValue) = 0;
  virtual void SetMethod(const std::string& aValue) = 0;
  // The way to set the referrer: a Referer entry passed with the headers is ignored. Address and
  // policy go together because the policy decides how much of the address is sent.
  virtual void SetReferrer(const std::string& aReferrerUrl, TCefReferrerPolicy aPolicy) = 0;
  virtual std::string GetReferrerUrl() = 0;
  virtual TCefReferrerPolicy GetReferrerPolicy() = 0;
  virtual void SetPostData(const Ref<ICefPostData>& aValue) = 0;
  virtual void SetHeaderMap(const Ref<ICefStringMultimap>& aHeaderMap) = 0;
  virtual std::string GetHeaderByName(const std::string& aName) = 0;
  // With aOverwrite false a value already present stays and the new one is dropped.
  virtual void SetHeaderByName(const std::string& aName, const std::string& aValue, bool aOverwrite) = 0;
  virtual std::uint32_t GetFlags() = 0;
  virtual void SetFlags(std::uint32_t aFlags) = 0;
  virtual std::string GetFirstPartyForCookies() = 0;
  virtual void SetFirstPartyForCookies(const std::string& aUrl) = 0;
  virtual void Assign(const std::string& aUrl, const std::string& aMethod, const Ref<ICefPostData>& aPostData,
                      const Ref<ICefStringMultimap>& aHeaderMap) = 0;
  virtual TCefResourceType GetResourceType() = 0;
  virtual TCefTransitionType GetTransitionType() = 0;
  // Lets a handler match the callbacks of one request with each other, as the wrapper may differ
  // from call to call. Zero means that the request has no identifier.
  virtual std::uint64_t GetIdentifier() = 0;
};

class ICefResponse : public virtual ICefBaseRefCounted {
 public:
  virtual bool IsReadOnly() = 0;
  virtual int GetError() = 0;
  virtual void SetError(int aError) = 0;
  virtual int GetStatus() = 0;
  virtual void SetStatus(int aStatus) = 0;
  virtual std::string GetStatusText() = 0;
  virtual void SetStatusText(const std::string& aStatusText) = 0;
  virtual std::string GetMimeType() = 0;
  virtual void SetMimeType(const std::string& aMimetype) = 0;
  virtual std::string GetCharset() = 0;
  virtual void SetCharset(const std::string& aCharset) = 0;
  virtual std::string GetHeaderByName(const std::string& aName) = 0;
  virtual void SetHeaderByName(const std::string& aName, const std::string& aValue, bool aOverwrite) = 0;
  virtual void GetHeaderMap(const Ref<ICefStringMultimap>& aHeaderMap) = 0;
  virtual void SetHeaderMap(const Ref<ICefStringMultimap>& aHeaderMap) = 0;
  virtual std::string GetURL() = 0;
  virtual void SetURL(const std::string& aUrl) = 0;
};

class ICefUrlRequest : public virtual ICefBaseRefCounted {
 public:
  virtual Ref<ICefRequest> GetRequest() = 0;
  virtual TCefUrlRequestStatus GetRequestStatus() = 0;
  virtual int GetRequestError() = 0;
  // Null as long as no response has come in, so check it before use.
  virtual Ref<ICefResponse> GetResponse() = 0;
  virtual bool GetResponseWasCached() = 0;
  virtual void Cancel() = 0;
};

// Declared ahead because the resource handler's operations name it in Ref parameters, while its
// definition stands further down with the other continuations.
class ICefCallback;

// Continuations of a resource handler's skip and read; handed on only.
class ICefResourceSkipCallback : public virtual ICefBaseRefCounted {};
// A type of its own, though empty, so that the compiler refuses a skip continuation where a read
// continuation is wanted.
class ICefResourceReadCallback : public virtual ICefBaseRefCounted {};

// Supplies a response from the program. The engine calls open first, then GetResponseHeaders, then
// read, with skip in between for range requests, until the data ends. ProcessRequest and
// ReadResponse are the older forms of open and read, used when these decline.
class ICefResourceHandler : public virtual ICefBaseRefCounted {
 public:
  // Two answers combine. True with aHandleRequest true goes on at once; true with aHandleRequest
  // false waits for aCallback; false with aHandleRequest true cancels. False with aHandleRequest
  // false passes the request on to ProcessRequest.
  virtual bool open(const Ref<ICefRequest>& aRequest, bool& aHandleRequest,
                    const Ref<ICefCallback>& aCallback) = 0;
  virtual bool ProcessRequest(const Ref<ICefRequest>& aRequest, const Ref<ICefCallback>& aCallback) = 0;
  // A negative aResponseLength means that the size is unknown, and reading goes on until read
  // reports the end; a known size stops it after that many bytes. A filled aRedirectUrl sends the
  // request to that address instead.
  virtual void GetResponseHeaders(const Ref<ICefResponse>& aResponse, std::int64_t& aResponseLength,
                                  std::string& aRedirectUrl) = 0;
  // True with a positive aBytesSkipped is done; true with zero waits for aCallback; false with a
  // negative count is an error.
  virtual bool skip(std::int64_t aBytesToSkip, std::int64_t& aBytesSkipped,
                    const Ref<ICefResourceSkipCallback>& aCallback) = 0;
  // True with a positive aBytesRead delivers data, true with zero waits for aCallback, and false
  // with zero is the end. For 100 bytes of unannounced length and aBytesToRead 64 the calls answer
  // 64, then 36, then false with zero. While waiting, aDataOut stays usable until aCallback has
  // run.
  virtual bool read(void* aDataOut, int aBytesToRead, int& aBytesRead,
                    const Ref<ICefResourceReadCallback>& aCallback) = 0;
  // Asked when read declines with false and aBytesRead at -1. Here aDataOut is not to be kept:
  // after aCallback the engine calls again for the data.
  virtual bool ReadResponse(void* aDataOut, int aBytesToRead, int& aBytesRead,
                            const Ref<ICefCallback>& aCallback) = 0;
  virtual void Cancel() = 0;
};

using TCefResponseFilterStatus = cef_response_filter_status_t;

class ICefResponseFilter : public virtual ICefBaseRefCounted {
 public:
  virtual bool InitFilter() = 0;
  // Both counters have to be set in each call, since input and output may move at different
  // speeds: a filter that expands text can fill aDataOut before it has used up aDataIn. Input it
  // does not take must be reported through a smaller aDataInRead. With all input delivered,
  // aDataIn is null and aDataInSize zero, and held-back output is due.
  virtual TCefResponseFilterStatus Filter(void* aDataIn, std::size_t aDataInSize, std::size_t& aDataInRead,
                                          void* aDataOut, std::size_t aDataOutSize,
                                          std::size_t& aDataOutWritten) = 0;
};

// ---- Browser extensions loaded into a request context

// A stream of bytes the engine reads; handed on only.
class ICefStreamReader : public virtual ICefBaseRefCounted {};

class ICefExtension : public virtual ICefBaseRefCounted {
 public:
  // Identifies the interface itself and not an object, so two interfaces may not share a value. It
  // is computed at compile time from its text form.
  static constexpr TGUID IID = MakeGuid("D30D1C64-A26F-49C0-AEB7-C55EC68951CA");
  virtual std::string GetIdentifier() = 0;
  virtual std::string GetPath() = 0;
  virtual Ref<ICefDictionaryValue> GetManifest() = 0;
  virtual bool IsSame(const Ref<ICefExtension>& that) = 0;
  virtual Ref<ICefExtensionHandler> GetHandler() = 0;
  virtual Ref<ICefRequestContext> GetLoaderContext() = 0;
  virtual bool IsLoaded() = 0;
  virtual void unload() = 0;
  // Pages and icons named by the manifest; empty where it names none.
  virtual std::string GetBrowserActionPopup() = 0;
  virtual std::string GetBrowserActionIcon() = 0;
  virtual std::string GetPageActionPopup() = 0;
  virtual std::string GetPageActionIcon() = 0;
  virtual std::string GetOptionsPage() = 0;
  virtual std::string GetOptionsUIPage() = 0;
  virtual std::string GetBackgroundPage() = 0;
  virtual std::string GetURL() = 0;
};

class ICefGetExtensionResourceCallback : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("579C8602-8252-40D0-9E0A-501F32C36C42");
  virtual void Cont(const Ref<ICefStreamReader>& stream) = 0;
  virtual void Cancel() = 0;
};

class ICefExtensionHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("3234008F-D809-459D-963D-23BA50219648");
  virtual void OnExtensionLoadFailed(int result) = 0;
  virtual void OnExtensionLoaded(const Ref<ICefExtension>& extension) = 0;
  virtual void OnExtensionUnloaded(const Ref<ICefExtension>& extension) = 0;
  // A true answer cancels the browser's creation.
  virtual bool OnBeforeBackgroundBrowser(const Ref<ICefExtension>& extension, const std::string& url,
                                         Ref<ICefClient>& client, TCefBrowserSettings& settings) = 0;
  // browser is where the extension's request came from, active_browser the one whose client and
  // settings serve as defaults. windowInfo, client and settings may be changed before answering
  // false; a true answer cancels.
  virtual bool OnBeforeBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                               const Ref<ICefBrowser>& active_browser, int index, const std::string& url,
                               bool active, TCefWindowInfo& windowInfo, Ref<ICefClient>& client,
                               TCefBrowserSettings& settings) = 0;
  // Asked when an extension call names no tab. A null aRsltBrowser makes the call act on browser
  // itself.
  virtual void GetActiveBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                                bool include_incognito, Ref<ICefBrowser>& aRsltBrowser) = 0;
  // Asked when the extension names a tab itself; false denies it that browser.
  virtual bool CanAccessBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                                bool include_incognito, const Ref<ICefBrowser>& target_browser) = 0;
  // A true answer means the resource comes later through the callback.
  virtual bool GetExtensionResource(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                                    const std::string& file,
                                    const Ref<ICefGetExtensionResourceCallback>& callback) = 0;
  // A handler can live on after its component through references the engine holds; cutting the
  // link keeps late callbacks from reaching a component that is gone.
  virtual void RemoveReferences() = 0;
};

// ---- Media router: devices that present web content (sinks), the content
// (sources) and the sessions between them (routes)

using TCefMediaSinkIconType = cef_media_sink_icon_type_t;

class ICefMediaSource : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("734ED6E4-6498-43ED-AAA4-6B993EDC30BE");
  virtual std::string GetId() = 0;
  virtual bool IsCastSource() = 0;
  virtual bool IsDialSource() = 0;
};

class ICefMediaSinkDeviceInfoCallback : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("633898DD-4169-45D0-ADDD-6E68B3686E0D");
  virtual void OnMediaSinkDeviceInfo(const std::string& ip_address, int port, const std::string& model_name) = 0;
};

class ICefMediaSink : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("EDA1A4B2-2A4C-42DD-A7DF-901BF93D908D");
  virtual std::string GetId() = 0;
  virtual std::string GetName() = 0;
  virtual std::string GetDescription() = 0;
  virtual TCefMediaSinkIconType GetIconType() = 0;
  virtual void GetDeviceInfo(const Ref<ICefMediaSinkDeviceInfoCallback>& callback) = 0;
  virtual bool IsCastSink() = 0;
  virtual bool IsDialSink() = 0;
  virtual bool IsCompatibleWith(const Ref<ICefMediaSource>& source) = 0;
};

class ICefMediaRoute : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("D8959122-DD19-4933-B4D9-DF829062A0D3");
  virtual std::string GetId() = 0;
  virtual Ref<ICefMediaSource> GetSource() = 0;
  virtual Ref<ICefMediaSink> GetSink() = 0;
  virtual void SendRouteMessage(const std::string& message) = 0;
  virtual void Terminate() = 0;
};

using TCefMediaRouteArray = std::vector<Ref<ICefMediaRoute>>;
using TCefMediaSinkArray = std::vector<Ref<ICefMediaSink>>;

class ICefMediaObserver : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("0B27C8D1-63E3-4F69-939F-DCAD518654A3");
  // Brings the whole current list, not a difference, so a kept copy is to be replaced.
  virtual void OnSinks(const TCefMediaSinkArray& sinks) = 0;
  virtual void OnRoutes(const TCefMediaRouteArray& routes) = 0;
  virtual void OnRouteStateChanged(const Ref<ICefMediaRoute>& route, TCefMediaRouteConnectionState state) = 0;
  virtual void OnRouteMessageReceived(const Ref<ICefMediaRoute>& route, const std::string& message_) = 0;
};

class ICefMediaRouteCreateCallback : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("8848CBFE-36AC-4AC8-BC10-386B69FB27BE");
  // result holds a status code and error its text. On failure route is null, so test result before
  // using it.
  virtual void OnMediaRouteCreateFinished(int result, const std::string& error,
                                          const Ref<ICefMediaRoute>& route) = 0;
};

// Entry to devices and routes. Add an observer first, then ask for the current sinks and routes:
// the two Notify calls return nothing and answer through the observers.
class ICefMediaRouter : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("F18C3880-CB8D-48F9-9D74-DCFF4B9E88DF");
  // The observer stays registered as long as the returned registration is held, so dropping that
  // Ref silently ends the notifications.
  virtual Ref<ICefRegistration> AddObserver(const Ref<ICefMediaObserver>& observer) = 0;
  virtual Ref<ICefMediaSource> GetSource(const std::string& urn) = 0;
  virtual void NotifyCurrentSinks() = 0;
  virtual void CreateRoute(const Ref<ICefMediaSource>& source, const Ref<ICefMediaSink>& sink,
                           const Ref<ICefMediaRouteCreateCallback>& callback) = 0;
  virtual void NotifyCurrentRoutes() = 0;
};

// Answers a camera or microphone request with the permission bits granted.
class ICefMediaAccessCallback : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("66F6F5F4-8489-408B-B9ED-6B705C2E2010");
  virtual void cont(std::uint32_t allowed_permissions) = 0;
  virtual void cancel() = 0;
};

// Engine objects the program only hands on.
class ICefAccessibilityHandler : public virtual ICefBaseRefCounted {};

// ---- Certificates, SSL state and continuations

class ICefX509CertPrincipal : public virtual ICefBaseRefCounted {
 public:
  // Chosen by the engine for display from the common, organization and unit names, the first that
  // is not empty, so it can have text where GetCommonName has none.
  virtual std::string GetDisplayName() = 0;
  virtual std::string GetCommonName() = 0;
  virtual std::string GetLocalityName() = 0;
  virtual std::string GetStateOrProvinceName() = 0;
  virtual std::string GetCountryName() = 0;
  virtual void GetStreetAddresses(TStrings* aList) = 0;
  virtual void GetOrganizationNames(TStrings* aList) = 0;
  virtual void GetOrganizationUnitNames(TStrings* aList) = 0;
  virtual void GetDomainComponents(TStrings* aList) = 0;
};

class ICefX509Certificate : public virtual ICefBaseRefCounted {
 public:
  virtual Ref<ICefX509CertPrincipal> GetSubject() = 0;
  virtual Ref<ICefX509CertPrincipal> GetIssuer() = 0;
  // Binary, because a serial number can be up to 20 bytes long and fits no integer type.
  virtual Ref<ICefBinaryValue> GetSerialNumber() = 0;
  virtual cef_basetime_t GetValidStart() = 0;
  virtual cef_basetime_t GetValidExpiry() = 0;
  virtual TDateTime GetValidStartAsDateTime() = 0;
  virtual TDateTime GetValidExpiryAsDateTime() = 0;
  virtual Ref<ICefBinaryValue> GetDerEncoded() = 0;
  virtual Ref<ICefBinaryValue> GetPemEncoded() = 0;
  // Sizes both chain calls below. Zero means that the certificate has no issuer above it in the
  // chain, as with a self-signed one.
  virtual std::size_t GetIssuerChainSize() = 0;
  virtual void GetDEREncodedIssuerChain(std::size_t aChainCount,
                                        std::vector<Ref<ICefBinaryValue>>& aChain) = 0;
  virtual void GetPEMEncodedIssuerChain(std::size_t aChainCount,
                                        std::vector<Ref<ICefBinaryValue>>& aChain) = 0;
};
using TCefX509CertificateArray = std::vector<Ref<ICefX509Certificate>>;

class ICefSSLStatus : public virtual ICefBaseRefCounted {
 public:
  virtual bool IsSecureConnection() = 0;
  // A set of bits, several of which can be present at once, so test with a mask and not for
  // equality.
  virtual TCefCertStatus GetCertStatus() = 0;
  virtual TCefSslVersion GetSSLVersion() = 0;
  virtual TCefSslContentStatus GetContentStatus() = 0;
  virtual Ref<ICefX509Certificate> GetX509Certificate() = 0;
};

class ICefSslInfo : public virtual ICefBaseRefCounted {
 public:
  virtual TCefCertStatus GetCertStatus() = 0;
  virtual Ref<ICefX509Certificate> GetX509Certificate() = 0;
};

class ICefSelectClientCertificateCallback : public virtual ICefBaseRefCounted {
 public:
  // A null certificate continues the connection without a client certificate, which is an answer
  // too; not calling leaves the connection waiting.
  virtual void Select(const Ref<ICefX509Certificate>& aCert) = 0;
};

class ICefAuthCallback : public virtual ICefBaseRefCounted {
 public:
  virtual void Cont(const std::string& aUsername, const std::string& aPassword) = 0;
  virtual void Cancel() = 0;
};

// The plain continuation, shared by resource handlers, OnBeforeResourceLoad, OnQuotaRequest and
// OnCertificateError. What Cont grants depends on the call that handed it out, so keep it together
// with its origin.
class ICefCallback : public virtual ICefBaseRefCounted {
 public:
  virtual void Cont() = 0;
  virtual void Cancel() = 0;
};

class ICefPermissionPromptCallback : public virtual ICefBaseRefCounted {
 public:
  virtual void cont(TCefPermissionRequestResult aResult) = 0;
};

// ---- Menus

// The program's delegate of a menu model it creates; handed on only.
class ICefMenuModelDelegate : public virtual ICefBaseRefCounted {};

// A menu addressed in two ways: by command id, or by position in the methods ending in At.
// Positions shift when items are inserted or removed, ids do not, so a kept index has to be looked
// up again with GetIndexOf.
class ICefMenuModel : public virtual ICefBaseRefCounted {
 public:
  virtual bool IsSubMenu() = 0;
  virtual bool Clear() = 0;
  virtual std::size_t GetCount() = 0;
  virtual bool AddSeparator() = 0;
  virtual bool AddItem(int aCommandId, const std::string& aText) = 0;
  virtual bool AddCheckItem(int aCommandId, const std::string& aText) = 0;
  // Items with the same aGroupId exclude each other: checking one unchecks the rest of that group.
  virtual bool AddRadioItem(int aCommandId, const std::string& aText, int aGroupId) = 0;
  virtual Ref<ICefMenuModel> AddSubMenu(int aCommandId, const std::string& aText) = 0;
  virtual bool InsertSeparatorAt(std::size_t aIndex) = 0;
  virtual bool InsertItemAt(std::size_t aIndex, int aCommandId, const std::string& aText) = 0;
  virtual bool InsertCheckItemAt(std::size_t aIndex, int aCommandId, const std::string& aText) = 0;
  virtual bool InsertRadioItemAt(std::size_t aIndex, int aCommandId, const std::string& aText,
                                 int aGroupId) = 0;
  virtual Ref<ICefMenuModel> InsertSubMenuAt(std::size_t aIndex, int aCommandId,
                                             const std::string& aText) = 0;
  virtual bool Remove(int aCommandId) = 0;
  virtual bool RemoveAt(std::size_t aIndex) = 0;
  // Gives -1 when the id is not in the menu. Test for it before passing the value on: as an
  // std::size_t it would become a huge index.
  virtual int GetIndexOf(int aCommandId) = 0;
  virtual int GetCommandIdAt(std::size_t aIndex) = 0;
  virtual bool SetCommandIdAt(std::size_t aIndex, int aCommandId) = 0;
  virtual std::string GetLabel(int aCommandId) = 0;
  virtual std::string GetLabelAt(std::size_t aIndex) = 0;
  virtual bool SetLabel(int aCommandId, const std::string& aText) = 0;
  virtual bool SetLabelAt(std::size_t aIndex, const std::string& aText) = 0;
  virtual TCefMenuItemType GetType(int aCommandId) = 0;
  virtual TCefMenuItemType GetTypeAt(std::size_t aIndex) = 0;
  virtual int GetGroupId(int aCommandId) = 0;
  virtual int GetGroupIdAt(std::size_t aIndex) = 0;
  virtual bool SetGroupId(int aCommandId, int aGroupId) = 0;
  virtual bool SetGroupIdAt(std::size_t aIndex, int aGroupId) = 0;
  virtual Ref<ICefMenuModel> GetSubMenu(int aCommandId) = 0;
  virtual Ref<ICefMenuModel> GetSubMenuAt(std::size_t aIndex) = 0;
  virtual bool IsVisible(int aCommandId) = 0;
  virtual bool isVisibleAt(std::size_t aIndex) = 0;
  virtual bool SetVisible(int aCommandId, bool aVisible) = 0;
  virtual bool SetVisibleAt(std::size_t aIndex, bool aVisible) = 0;
  virtual bool IsEnabled(int aCommandId) = 0;
  virtual bool IsEnabledAt(std::size_t aIndex) = 0;
  virtual bool SetEnabled(int aCommandId, bool aEnabled) = 0;
  virtual bool SetEnabledAt(std::size_t aIndex, bool aEnabled) = 0;
  virtual bool IsChecked(int aCommandId) = 0;
  virtual bool IsCheckedAt(std::size_t aIndex) = 0;
  virtual bool setChecked(int aCommandId, bool aChecked) = 0;
  virtual bool setCheckedAt(std::size_t aIndex, bool aChecked) = 0;
  virtual bool HasAccelerator(int aCommandId) = 0;
  virtual bool HasAcceleratorAt(std::size_t aIndex) = 0;
  virtual bool SetAccelerator(int aCommandId, int aKeyCode, bool aShiftPressed, bool aCtrlPressed,
                              bool aAltPressed) = 0;
  virtual bool SetAcceleratorAt(std::size_t aIndex, int aKeyCode, bool aShiftPressed, bool aCtrlPressed,
                                bool aAltPressed) = 0;
  virtual bool RemoveAccelerator(int aCommandId) = 0;
  virtual bool RemoveAcceleratorAt(std::size_t aIndex) = 0;
  virtual bool GetAccelerator(int aCommandId, int& aKeyCode, bool& aShiftPressed, bool& aCtrlPressed,
                              bool& aAltPressed) = 0;
  virtual bool GetAcceleratorAt(std::size_t aIndex, int& aKeyCode, bool& aShiftPressed, bool& aCtrlPressed,
                                bool& aAltPressed) = 0;
  // Each part of an item, such as text or background, has its own color, picked by aColorType. A
  // color of zero takes the explicit one away and brings the default back.
  virtual bool SetColor(int aCommandId, TCefMenuColorType aColorType, TCefColor aColor) = 0;
  // aIndex is a signed int here, unlike in GetTypeAt or SetLabelAt, because -1 stands for the
  // items that have no color of their own.
  virtual bool SetColorAt(int aIndex, TCefMenuColorType aColorType, TCefColor aColor) = 0;
  virtual bool GetColor(int aCommandId, TCefMenuColorType aColorType, TCefColor& aColor) = 0;
  virtual bool GetColorAt(int aIndex, TCefMenuColorType aColorType, TCefColor& aColor) = 0;
  virtual bool SetFontList(int aCommandId, const std::string& aFontList) = 0;
  virtual bool SetFontListAt(int aIndex, const std::string& aFontList) = 0;
};

class ICefContextMenuParams : public virtual ICefBaseRefCounted {
 public:
  virtual int GetXCoord() = 0;
  virtual int GetYCoord() = 0;
  // Bits and not one kind: an image inside a link sets both the link and the media bit.
  virtual TCefContextMenuTypeFlags GetTypeFlags() = 0;
  virtual std::string GetLinkUrl() = 0;
  // The link as the page gave it, without the engine's filtering. It suits copying the address;
  // GetLinkUrl is the one to navigate to.
  virtual std::string GetUnfilteredLinkUrl() = 0;
  virtual std::string GetSourceUrl() = 0;
  virtual bool HasImageContents() = 0;
  virtual std::string GetTitleText() = 0;
  virtual std::string GetPageUrl() = 0;
  virtual std::string GetFrameUrl() = 0;
  virtual std::string GetFrameCharset() = 0;
  virtual TCefContextMenuMediaType GetMediaType() = 0;
  virtual TCefContextMenuMediaStateFlags GetMediaStateFlags() = 0;
  virtual std::string GetSelectionText() = 0;
  virtual std::string GetMisspelledWord() = 0;
  virtual bool GetDictionarySuggestions(TStringList* aSuggestions) = 0;
  virtual bool IsEditable() = 0;
  virtual bool IsSpellCheckEnabled() = 0;
  virtual TCefContextMenuEditStateFlags GetEditStateFlags() = 0;
  virtual bool IsCustomMenu() = 0;
};

class ICefRunContextMenuCallback : public virtual ICefBaseRefCounted {
 public:
  virtual void Cont(int aCommandId, std::uint32_t aEventFlags) = 0;
  virtual void Cancel() = 0;
};

class ICefRunQuickMenuCallback : public virtual ICefBaseRefCounted {
 public:
  virtual void Cont(int aCommandId, std::uint32_t aEventFlags) = 0;
  virtual void Cancel() = 0;
};

// ---- Downloads, drag data, images and dialog continuations

class ICefDownloadItem : public virtual ICefBaseRefCounted {
 public:
  // False once the item is used outside the callback that passed it. No other getter may be called
  // then, so copy the needed values and keep GetId as the key.
  virtual bool IsValid() = 0;
  virtual bool IsInProgress() = 0;
  virtual bool IsComplete() = 0;
  virtual bool IsCanceled() = 0;
  virtual std::int64_t GetCurrentSpeed() = 0;
  // -1 while the total size is unknown; a progress bar needs a case for that.
  virtual int GetPercentComplete() = 0;
  virtual std::int64_t GetTotalBytes() = 0;
  virtual std::int64_t GetReceivedBytes() = 0;
  virtual TDateTime GetStartTime() = 0;
  virtual TDateTime GetEndTime() = 0;
  virtual std::string GetFullPath() = 0;
  virtual std::uint32_t GetId() = 0;
  virtual std::string GetUrl() = 0;
  virtual std::string GetOriginalUrl() = 0;
  virtual std::string GetSuggestedFileName() = 0;
  virtual std::string GetContentDisposition() = 0;
  virtual std::string GetMimeType() = 0;
};

class ICefBeforeDownloadCallback : public virtual ICefBaseRefCounted {
 public:
  virtual void Cont(const std::string& aDownloadPath, bool aShowDialog) = 0;
};

class ICefDownloadItemCallback : public virtual ICefBaseRefCounted {
 public:
  virtual void Cancel() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
};

// One picture in several scale factors, each with its own pixels. Sizes come in two units:
// GetWidth and GetHeight in density-independent units, the representations in pixels, so a 16-unit
// icon at scale 2.0 has 32 pixels.
class ICefImage : public virtual ICefBaseRefCounted {
 public:
  virtual bool IsEmpty() = 0;
  virtual bool IsSame(const Ref<ICefImage>& aThat) = 0;
  virtual bool AddBitmap(float aScaleFactor, int aPixelWidth, int aPixelHeight, TCefColorType aColorType,
                         TCefAlphaType aAlphaType, const void* aPixelData, std::size_t aPixelDataSize) = 0;
  virtual bool AddPng(float aScaleFactor, const void* aPngData, std::size_t aPngDataSize) = 0;
  virtual bool AddJpeg(float aScaleFactor, const void* aJpegData, std::size_t aJpegDataSize) = 0;
  virtual std::size_t GetWidth() = 0;
  virtual std::size_t GetHeight() = 0;
  virtual bool HasRepresentation(float aScaleFactor) = 0;
  virtual bool RemoveRepresentation(float aScaleFactor) = 0;
  // The engine picks the nearest representation, so aActualScaleFactor can differ from the one
  // asked for, and the pixel sizes belong to the actual one.
  virtual bool GetRepresentationInfo(float aScaleFactor, float& aActualScaleFactor, int& aPixelWidth,
                                     int& aPixelHeight) = 0;
  virtual Ref<ICefBinaryValue> GetAsBitmap(float aScaleFactor, TCefColorType aColorType,
                                           TCefAlphaType aAlphaType, int& aPixelWidth, int& aPixelHeight) = 0;
  virtual Ref<ICefBinaryValue> GetAsPng(float aScaleFactor, bool aWithTransparency, int& aPixelWidth,
                                        int& aPixelHeight) = 0;
  virtual Ref<ICefBinaryValue> GetAsJpeg(float aScaleFactor, int aQuality, int& aPixelWidth,
                                         int& aPixelHeight) = 0;
};

class ICefStreamWriter : public virtual ICefBaseRefCounted {
 public:
  // Counts like fwrite: aN items of aSize bytes each, and the result is the number of items. Ten
  // items of 4 bytes are 40 bytes, yet a full write returns 10.
  virtual std::size_t write(const void* aPtr, std::size_t aSize, std::size_t aN) = 0;
  // aWhence is one of SEEK_SET, SEEK_CUR and SEEK_END; zero means success, so the result must not
  // be taken for a position. Tell gives that.
  virtual int Seek(std::int64_t aOffset, int aWhence) = 0;
  virtual std::int64_t Tell() = 0;
  virtual int Flush() = 0;
  virtual bool MayBlock() = 0;
};

class ICefWriteHandler : public virtual ICefBaseRefCounted {
 public:
  virtual std::size_t Write(const void* aPtr, std::size_t aSize, std::size_t aN) = 0;
  virtual int Seek(std::int64_t aOffset, int aWhence) = 0;
  virtual std::int64_t Tell() = 0;
  virtual int Flush() = 0;
  virtual bool MayBlock() = 0;
};

class ICefDragData : public virtual ICefBaseRefCounted {
 public:
  virtual Ref<ICefDragData> Clone() = 0;
  virtual bool IsReadOnly() = 0;
  virtual bool IsLink() = 0;
  virtual bool IsFragment() = 0;
  virtual bool IsFile() = 0;
  virtual std::string GetLinkUrl() = 0;
  virtual std::string GetLinkTitle() = 0;
  virtual std::string GetLinkMetadata() = 0;
  virtual std::string GetFragmentText() = 0;
  virtual std::string GetFragmentHtml() = 0;
  virtual std::string GetFragmentBaseUrl() = 0;
  virtual std::string GetFileName() = 0;
  // With a null aWriter nothing is written and the result is the size, so a first call can size
  // the target.
  virtual std::size_t GetFileContents(const Ref<ICefStreamWriter>& aWriter) = 0;
  virtual int GetFileNames(TStrings* aNames) = 0;
  virtual void SetLinkUrl(const std::string& aUrl) = 0;
  virtual void SetLinkTitle(const std::string& aTitle) = 0;
  virtual void SetLinkMetadata(const std::string& aData) = 0;
  virtual void SetFragmentText(const std::string& aText) = 0;
  virtual void SetFragmentHtml(const std::string& aHtml) = 0;
  virtual void SetFragmentBaseUrl(const std::string& aBaseUrl) = 0;
  virtual void ResetFileContents() = 0;
  virtual void AddFile(const std::string& aPath, const std::string& aDisplayName) = 0;
  virtual void ClearFilenames() = 0;
  virtual Ref<ICefImage> GetImage() = 0;
  virtual TCefPoint GetImageHotspot() = 0;
  virtual bool HasImage() = 0;
};

class ICefFileDialogCallback : public virtual ICefBaseRefCounted {
 public:
  // An empty aFilePaths counts as a cancel.
  virtual void Cont(TStrings* aFilePaths) = 0;
  virtual void Cancel() = 0;
};

class ICefJsDialogCallback : public virtual ICefBaseRefCounted {
 public:
  virtual void Cont(bool aSuccess, const std::string& aUserInput) = 0;
};

// ---- Print settings and print continuations

class ICefPrintSettings : public virtual ICefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual bool IsReadOnly() = 0;
  virtual void SetOrientation(bool aLandscape) = 0;
  virtual bool IsLandscape() = 0;
  // Sizes are in device units, so they depend on the resolution: 8.5 by 11 inches at 300 dpi are
  // 2550 by 3300. aLandscapeNeedsFlip is false where the platform already delivers the area
  // turned, which avoids turning it twice.
  virtual void SetPrinterPrintableArea(const TCefSize& aPhysicalSizeDeviceUnits,
                                       const TCefRect& aPrintableAreaDeviceUnits,
                                       bool aLandscapeNeedsFlip) = 0;
  virtual void SetDeviceName(const std::string& aName) = 0;
  virtual std::string GetDeviceName() = 0;
  virtual void SetDpi(int aDpi) = 0;
  virtual int GetDpi() = 0;
  virtual void SetPageRanges(const TCefRangeArray& aRanges) = 0;
  virtual std::size_t GetPageRangesCount() = 0;
  virtual void GetPageRanges(TCefRangeArray& aRanges) = 0;
  virtual void SetSelectionOnly(bool aSelectionOnly) = 0;
  virtual bool IsSelectionOnly() = 0;
  virtual void SetCollate(bool aCollate) = 0;
  virtual bool WillCollate() = 0;
  virtual void SetColorModel(TCefColorModel aModel) = 0;
  virtual TCefColorModel GetColorModel() = 0;
  virtual void SetCopies(int aCopies) = 0;
  virtual int GetCopies() = 0;
  virtual void SetDuplexMode(int aMode) = 0;
  virtual int GetDuplexMode() = 0;
};

class ICefPrintDialogCallback : public virtual ICefBaseRefCounted {
 public:
  virtual void cont(const Ref<ICefPrintSettings>& aSettings) = 0;
  virtual void cancel() = 0;
};

// There is no cancel: once the job is taken, cont reports that it is finished, however it ended.
class ICefPrintJobCallback : public virtual ICefBaseRefCounted {
 public:
  virtual void cont() = 0;
};

// ---- Program callbacks and visitors of asynchronous results

class ICefCompletionCallback : public virtual ICefBaseRefCounted {
 public:
  virtual void OnComplete() = 0;
};
using TCefCompletionCallbackProc = std::function<void()>;

class ICefDeleteCookiesCallback : public virtual ICefBaseRefCounted {
 public:
  // -1 when the number is unknown, so do not add it up unchecked.
  virtual void OnComplete(int aNumDeleted) = 0;
};
using TCefDeleteCookiesCallbackProc = std::function<void(int aNumDeleted)>;

class ICefSetCookieCallback : public virtual ICefBaseRefCounted {
 public:
  virtual void OnComplete(bool aSuccess) = 0;
};
using TCefSetCookieCallbackProc = std::function<void(bool aSuccess)>;

class ICefCookieVisitor : public virtual ICefBaseRefCounted {
 public:
  // One call per cookie; true goes on, false stops. aCount starts at zero: three cookies give 0, 1
  // and 2 with aTotal 3. With no cookies there is no call at all, so the end cannot be learned
  // from here. Setting aDeleteCookie removes the one being visited, and aExpires counts when
  // aHasExpires is true.
  virtual bool visit(const std::string& aName, const std::string& aValue, const std::string& aDomain,
                     const std::string& aPath, bool aSecure, bool aHttponly, bool aHasExpires,
                     TDateTime aCreation, TDateTime aLastAccess, TDateTime aExpires, int aCount, int aTotal,
                     TCefCookieSameSite aSameSite, int aPriority, bool& aDeleteCookie) = 0;
};
using TCefCookieVisitorProc =
    std::function<bool(const std::string& aName, const std::string& aValue, const std::string& aDomain,
                       const std::string& aPath, bool aSecure, bool aHttponly, bool aHasExpires,
                       TDateTime aCreation, TDateTime aLastAccess, TDateTime aExpires, int aCount, int aTotal,
                       TCefCookieSameSite aSameSite, int aPriority, bool& aDeleteCookie)>;

class ICefDownloadImageCallback : public virtual ICefBaseRefCounted {
 public:
  virtual void OnDownloadImageFinished(const std::string& aImageUrl, int aHttpStatusCode,
                                       const Ref<ICefImage>& aImage) = 0;
};

class ICefResolveCallback : public virtual ICefBaseRefCounted {
 public:
  virtual void OnResolveCompleted(int aResult, TStrings* aResolvedIps) = 0;
};

// ---- Browser handlers

class ICefAudioHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("8963271A-0B94-4279-82C8-FB2EA7B3CDEC");
  // Asked before capture starts; aParams can be changed to the wanted format. aResult true starts
  // the stream, false leaves out the calls below.
  virtual void OnGetAudioParameters(const Ref<ICefBrowser>& aBrowser, TCefAudioParameters& aParams,
                                    bool& aResult) = 0;
  virtual void OnAudioStreamStarted(const Ref<ICefBrowser>& aBrowser, const TCefAudioParameters& aParams,
                                    int aChannels) = 0;
  // The data is planar: aData holds one array per channel, each with aFrames floats. Two channels
  // of 480 frames are two arrays and 3840 bytes in all. The pointers are lent for the call, so
  // copy what is kept.
  virtual void OnAudioStreamPacket(const Ref<ICefBrowser>& aBrowser, PPSingle aData, int aFrames,
                                   std::int64_t aPts) = 0;
  virtual void OnAudioStreamStopped(const Ref<ICefBrowser>& aBrowser) = 0;
  virtual void OnAudioStreamError(const Ref<ICefBrowser>& aBrowser, const std::string& aMessage) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefCommandHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("7C931B93-53DC-4607-AABB-2CB4AEF7FB96");
  virtual bool OnChromeCommand(const Ref<ICefBrowser>& aBrowser, int aCommandId,
                               TCefWindowOpenDisposition aDisposition) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefContextMenuHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("C2951895-4087-49D5-BA18-4D9BA4F5EDD7");
  // The menu is built here: aModel arrives with the default items and may be changed, and clearing
  // it shows no menu. Keep neither aParams nor aModel beyond the call.
  virtual void OnBeforeContextMenu(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                   const Ref<ICefContextMenuParams>& aParams,
                                   const Ref<ICefMenuModel>& aModel) = 0;
  // True means the program shows its own menu and owes a call of aCallback; false shows the
  // default one.
  virtual bool RunContextMenu(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                              const Ref<ICefContextMenuParams>& aParams, const Ref<ICefMenuModel>& aModel,
                              const Ref<ICefRunContextMenuCallback>& aCallback) = 0;
  // Follows the choice of an item. False lets the engine carry out its own commands, so answer
  // true for the ids the program added.
  virtual bool OnContextMenuCommand(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                    const Ref<ICefContextMenuParams>& aParams, int aCommandId,
                                    std::uint32_t aEventFlags) = 0;
  virtual void OnContextMenuDismissed(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame) = 0;
  virtual bool RunQuickMenu(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                            const TCefPoint* aLocation, const TCefSize* aSize, int aEditStateFlags,
                            const Ref<ICefRunQuickMenuCallback>& aCallback) = 0;
  virtual bool OnQuickMenuCommand(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                  int aCommandId, std::uint32_t aEventFlags) = 0;
  virtual void OnQuickMenuDismissed(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefDialogHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("7763F4B2-8BE1-4E80-AC43-8B825850DC67");
  // True takes the dialog over and aCallback has to be run, now or later; false shows the default
  // dialog. aMode tells whether files are opened or saved.
  virtual bool OnFileDialog(const Ref<ICefBrowser>& aBrowser, std::uint32_t aMode, const std::string& aTitle,
                            const std::string& aDefaultFilePath, TStrings* aAcceptFilters,
                            const Ref<ICefFileDialogCallback>& aCallback) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefDisplayHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("1EC7C76D-6969-41D1-B26D-079BCFF054C4");
  virtual void OnAddressChange(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                               const std::string& aUrl) = 0;
  virtual void OnTitleChange(const Ref<ICefBrowser>& aBrowser, const std::string& aTitle) = 0;
  virtual void OnFaviconUrlChange(const Ref<ICefBrowser>& aBrowser, TStrings* aIconUrls) = 0;
  virtual void OnFullScreenModeChange(const Ref<ICefBrowser>& aBrowser, bool aFullscreen) = 0;
  // aText goes both ways: change it and answer false to show other words, answer true to draw the
  // tooltip in the program.
  virtual bool OnTooltip(const Ref<ICefBrowser>& aBrowser, std::string& aText) = 0;
  virtual void OnStatusMessage(const Ref<ICefBrowser>& aBrowser, const std::string& aValue) = 0;
  virtual bool OnConsoleMessage(const Ref<ICefBrowser>& aBrowser, std::uint32_t aLevel,
                                const std::string& aMessage, const std::string& aSource, int aLine) = 0;
  virtual bool OnAutoResize(const Ref<ICefBrowser>& aBrowser, PCefSize aNewSize) = 0;
  virtual void OnLoadingProgressChange(const Ref<ICefBrowser>& aBrowser, double aProgress) = 0;
  virtual void OnCursorChange(const Ref<ICefBrowser>& aBrowser, TCefCursorHandle aCursor,
                              TCefCursorType aCursorType, PCefCursorInfo aCustomCursorInfo,
                              bool& aResult) = 0;
  virtual void OnMediaAccessChange(const Ref<ICefBrowser>& aBrowser, bool aHasVideoAccess,
                                   bool aHasAudioAccess) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefDownloadHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("3137F90A-5DC5-43C1-858D-A269F28EF4F1");
  virtual bool CanDownload(const Ref<ICefBrowser>& aBrowser, const std::string& aUrl,
                           const std::string& aRequestMethod) = 0;
  // Without a call of aCallback the download is not carried on, so a handler that does nothing
  // refuses it. The path is chosen in that call, not here.
  virtual void OnBeforeDownload(const Ref<ICefBrowser>& aBrowser, const Ref<ICefDownloadItem>& aDownloadItem,
                                const std::string& aSuggestedName,
                                const Ref<ICefBeforeDownloadCallback>& aCallback) = 0;
  // Can come before OnBeforeDownload as well as after it, so look the download up by GetId and
  // expect one not seen yet.
  virtual void OnDownloadUpdated(const Ref<ICefBrowser>& aBrowser, const Ref<ICefDownloadItem>& aDownloadItem,
                                 const Ref<ICefDownloadItemCallback>& aCallback) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefDragHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("59A89579-5B18-489F-A25C-5CC25FF831FC");
  virtual bool OnDragEnter(const Ref<ICefBrowser>& aBrowser, const Ref<ICefDragData>& aDragData,
                           std::uint32_t aMask) = 0;
  // aRegions is an array of aRegionsCount entries lent for the call, and it replaces the earlier
  // set. A count of zero means that no region is left. Entries can also exclude an area, so a
  // button can be cut out of a draggable title bar.
  virtual void OnDraggableRegionsChanged(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                         std::size_t aRegionsCount, PCefDraggableRegionArray aRegions) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefFindHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("F20DF234-BD43-42B3-A80B-D354A9E5B787");
  // Arrives several times for one search while matches are still counted. Until aFinalUpdate is
  // true, aCount is provisional.
  virtual void OnFindResult(const Ref<ICefBrowser>& aBrowser, int aIdentifier, int aCount,
                            PCefRect aSelectionRect, int aActiveMatchOrdinal, bool aFinalUpdate) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefFocusHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("BB7FA3FA-7B1A-4ADC-8E50-12A24018DD90");
  virtual void OnTakeFocus(const Ref<ICefBrowser>& aBrowser, bool aNext) = 0;
  // True refuses the focus, for instance where loading a page would take it from an input box;
  // aSource tells navigation from a system request.
  virtual bool OnSetFocus(const Ref<ICefBrowser>& aBrowser, TCefFocusSource aSource) = 0;
  virtual void OnGotFocus(const Ref<ICefBrowser>& aBrowser) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefFrameHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("B437128C-F7CB-4F75-83CF-A257B98C0B6E");
  // The first notice of a frame. It has no renderer connection yet, so commands wait until
  // OnFrameAttached.
  virtual void OnFrameCreated(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame) = 0;
  virtual void OnFrameAttached(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                               bool aReattached) = 0;
  // The connection is gone and IsValid turns false for this frame; drop what is kept for it.
  virtual void OnFrameDetached(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame) = 0;
  // Either frame can be null: aOldFrame for the first main frame, aNewFrame when the last one goes
  // away. On a cross-origin navigation both are set.
  virtual void OnMainFrameChanged(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aOldFrame,
                                  const Ref<ICefFrame>& aNewFrame) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefJsDialogHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("64E18F86-DAC5-4ED1-8589-44DE45B9DB56");
  // Three outcomes: true means the program shows the dialog and runs aCallback; false shows the
  // default one; false with aSuppressMessage true shows none, and the script goes on at once.
  virtual bool OnJsdialog(const Ref<ICefBrowser>& aBrowser, const std::string& aOriginUrl,
                          TCefJsDialogType aDialogType, const std::string& aMessageText,
                          const std::string& aDefaultPromptText, const Ref<ICefJsDialogCallback>& aCallback,
                          bool& aSuppressMessage) = 0;
  virtual bool OnBeforeUnloadDialog(const Ref<ICefBrowser>& aBrowser, const std::string& aMessageText,
                                    bool aIsReload, const Ref<ICefJsDialogCallback>& aCallback) = 0;
  virtual void OnResetDialogState(const Ref<ICefBrowser>& aBrowser) = 0;
  virtual void OnDialogClosed(const Ref<ICefBrowser>& aBrowser) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefKeyboardHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("0512F4EC-ED88-44C9-90D3-5C6D03D3B146");
  // Runs before the page sees the key. True uses it up. False with aIsKeyboardShortcut true marks
  // it as a shortcut to be settled in OnKeyEvent.
  virtual bool OnPreKeyEvent(const Ref<ICefBrowser>& aBrowser, PCefKeyEvent aEvent, TCefEventHandle aOsEvent,
                             bool& aIsKeyboardShortcut) = 0;
  virtual bool OnKeyEvent(const Ref<ICefBrowser>& aBrowser, PCefKeyEvent aEvent,
                          TCefEventHandle aOsEvent) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefLifeSpanHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("0A3EB782-A319-4C35-9B46-09B2834D7169");
  // True cancels the popup. With false, the window information, client, settings and extra data
  // are taken from the parameters as this leaves them. aNoJavascriptAccess cuts the link between
  // opener and popup and lets the two live in separate processes; they then cannot script each
  // other.
  virtual bool OnBeforePopup(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                             const std::string& aTargetUrl, const std::string& aTargetFrameName,
                             TCefWindowOpenDisposition aTargetDisposition, bool aUserGesture,
                             const TCefPopupFeatures& aPopupFeatures, TCefWindowInfo& aWindowInfo,
                             Ref<ICefClient>& aClient, TCefBrowserSettings& aSettings,
                             Ref<ICefDictionaryValue>& aExtraInfo, bool& aNoJavascriptAccess) = 0;
  virtual void OnAfterCreated(const Ref<ICefBrowser>& aBrowser) = 0;
  // Not the end yet: true tells the engine that the program closes the window itself, false sends
  // the standard close. OnBeforeClose follows when the browser is really going.
  virtual bool DoClose(const Ref<ICefBrowser>& aBrowser) = 0;
  // The last call for this browser. Release each Ref to it and its frames, as the engine cannot
  // shut down properly while browsers are held.
  virtual void OnBeforeClose(const Ref<ICefBrowser>& aBrowser) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefLoadHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("2C63FB82-345D-4A5B-9858-5AE7A85C9F49");
  // Covers the browser as a whole and comes at the start and at the end of loading, whereas the
  // calls below are per frame.
  virtual void OnLoadingStateChange(const Ref<ICefBrowser>& aBrowser, bool aIsLoading, bool aCanGoBack,
                                    bool aCanGoForward) = 0;
  virtual void OnLoadStart(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                           std::uint32_t aTransitionType) = 0;
  // Several frames can load at once, so the end of one does not mean that the page is done;
  // aFrame's IsMain tells the main one. The status code can be that of an error page, such as 404.
  virtual void OnLoadEnd(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                         int aHttpStatusCode) = 0;
  // Cancelled loads also come here, with the code for an aborted load, so do not show an error for
  // each call.
  virtual void OnLoadError(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, int aErrorCode,
                           const std::string& aErrorText, const std::string& aFailedUrl) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefPermissionHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("DC079268-FB08-44DA-B216-35C5C339B341");
  virtual bool OnRequestMediaAccessPermission(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                              const std::string& aRequestingOrigin,
                                              std::uint32_t aRequestedPermissions,
                                              const Ref<ICefMediaAccessCallback>& aCallback) = 0;
  virtual bool OnShowPermissionPrompt(const Ref<ICefBrowser>& aBrowser, std::uint64_t aPromptId,
                                      const std::string& aRequestingOrigin,
                                      std::uint32_t aRequestedPermissions,
                                      const Ref<ICefPermissionPromptCallback>& aCallback) = 0;
  // Covers prompts that went away without an answer too, for instance through navigation, so the
  // prompt's window can be closed here in either case.
  virtual void OnDismissPermissionPrompt(const Ref<ICefBrowser>& aBrowser, std::uint64_t aPromptId,
                                         TCefPermissionRequestResult aResult) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefPrintHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("2831D5C9-6E2B-4A30-A65A-0F4435371EFC");
  virtual void OnPrintStart(const Ref<ICefBrowser>& aBrowser) = 0;
  virtual void OnPrintSettings(const Ref<ICefBrowser>& aBrowser, const Ref<ICefPrintSettings>& aSettings,
                               bool aGetDefaults) = 0;
  virtual void OnPrintDialog(const Ref<ICefBrowser>& aBrowser, bool aHasSelection,
                             const Ref<ICefPrintDialogCallback>& aCallback, bool& aResult) = 0;
  // The job is a PDF at aPDFFilePath for the program to print. With aResult true, aCallback has to
  // be run when the job is done.
  virtual void OnPrintJob(const Ref<ICefBrowser>& aBrowser, const std::string& aDocumentName,
                          const std::string& aPDFFilePath, const Ref<ICefPrintJobCallback>& aCallback,
                          bool& aResult) = 0;
  virtual void OnPrintReset(const Ref<ICefBrowser>& aBrowser) = 0;
  // In device units: US Letter, 8.5 by 11 inches, at 72 units per inch is 612 by 792.
  virtual TCefSize GetPDFPaperSize(const Ref<ICefBrowser>& aBrowser, int aDeviceUnitsPerInch) = 0;
  virtual void RemoveReferences() = 0;
};

// The windowless-rendering handler: the view's rectangle and screen for the
// engine, and the painted pixels, popups, drag state, IME ranges and text
// selection from it.
class ICefRenderHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("1FC1C22B-085A-4741-9366-5249B88EC410");
  virtual void GetAccessibilityHandler(Ref<ICefAccessibilityHandler>& aAccessibilityHandler) = 0;
  virtual bool GetRootScreenRect(const Ref<ICefBrowser>& aBrowser, TCefRect& aRect) = 0;
  // Has no result to fail with: aRect must come back with a width and height above zero, in view
  // units and not pixels.
  virtual void GetViewRect(const Ref<ICefBrowser>& aBrowser, TCefRect& aRect) = 0;
  // On Windows this turns view units into screen pixels by scale and window position: with scale
  // 1.5 and the view at 100,200, the point 10,20 is 115,230.
  virtual bool GetScreenPoint(const Ref<ICefBrowser>& aBrowser, int aViewX, int aViewY, int& aScreenX,
                              int& aScreenY) = 0;
  virtual bool GetScreenInfo(const Ref<ICefBrowser>& aBrowser, TCefScreenInfo& aScreenInfo) = 0;
  virtual void OnPopupShow(const Ref<ICefBrowser>& aBrowser, bool aShow) = 0;
  virtual void OnPopupSize(const Ref<ICefBrowser>& aBrowser, PCefRect aRect) = 0;
  // aBuffer holds the whole picture, not just the changed parts, with 4 bytes per pixel in BGRA
  // order from the top left: 800 by 600 is 1920000 bytes. The rectangles limit what has to be
  // redrawn. The buffer is lent for the call, so copy it. Sizes here are pixels, unlike
  // GetViewRect.
  virtual void OnPaint(const Ref<ICefBrowser>& aBrowser, TCefPaintElementType aType,
                       std::size_t aDirtyRectsCount, PCefRectArray aDirtyRects, const void* aBuffer,
                       int aWidth, int aHeight) = 0;
  virtual void OnAcceleratedPaint(const Ref<ICefBrowser>& aBrowser, TCefPaintElementType aType,
                                  std::size_t aDirtyRectsCount, PCefRectArray aDirtyRects,
                                  void* aSharedHandle) = 0;
  virtual void GetTouchHandleSize(const Ref<ICefBrowser>& aBrowser, TCefHorizontalAlignment aOrientation,
                                  TCefSize& aSize) = 0;
  virtual void OnTouchHandleStateChanged(const Ref<ICefBrowser>& aBrowser,
                                         const TCefTouchHandleState& aState) = 0;
  // False refuses the drag. With true the program runs it and must report its end to the browser
  // host, or the page goes on dragging.
  virtual bool OnStartDragging(const Ref<ICefBrowser>& aBrowser, const Ref<ICefDragData>& aDragData,
                               std::uint32_t aAllowedOps, int aX, int aY) = 0;
  virtual void OnUpdateDragCursor(const Ref<ICefBrowser>& aBrowser, std::uint32_t aOperation) = 0;
  virtual void OnScrollOffsetChanged(const Ref<ICefBrowser>& aBrowser, double aX, double aY) = 0;
  virtual void OnIMECompositionRangeChanged(const Ref<ICefBrowser>& aBrowser, PCefRange aSelectedRange,
                                            std::size_t aCharacterBoundsCount, PCefRect aCharacterBounds) = 0;
  virtual void OnTextSelectionChanged(const Ref<ICefBrowser>& aBrowser, const std::string& aSelectedText,
                                      PCefRange aSelectedRange) = 0;
  virtual void OnVirtualKeyboardRequested(const Ref<ICefBrowser>& aBrowser, TCefTextInpuMode aInputMode) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefCookieAccessFilter : public virtual ICefBaseRefCounted {
 public:
  // Asked per request and cookie; false leaves this cookie out and the request still goes.
  virtual bool CanSendCookie(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                             const Ref<ICefRequest>& aRequest, PCefCookie aCookie) = 0;
  virtual bool CanSaveCookie(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                             const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse,
                             PCefCookie aCookie) = 0;
  virtual void RemoveReferences() = 0;
};

// The steps of one resource's load: before loading, source of the data, redirects, response,
// filter, completion. Browser and frame can be null for requests that belong to none, such as
// those of service workers.
class ICefResourceRequestHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("CFA42A38-EA91-4A95-95CE-178BCD412411");
  virtual void GetCookieAccessFilter(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                     const Ref<ICefRequest>& aRequest,
                                     Ref<ICefCookieAccessFilter>& aFilter) = 0;
  // The last place to change aRequest before it is sent. The answer continues, cancels, or holds
  // the request until aCallback is run.
  virtual TCefReturnValue OnBeforeResourceLoad(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                               const Ref<ICefRequest>& aRequest,
                                               const Ref<ICefCallback>& aCallback) = 0;
  virtual void GetResourceHandler(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                  const Ref<ICefRequest>& aRequest,
                                  Ref<ICefResourceHandler>& aResourceHandler) = 0;
  virtual void OnResourceRedirect(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                  const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse,
                                  std::string& aNewUrl) = 0;
  // True restarts the load with aRequest as changed here, so answer false when nothing changed, or
  // the load repeats.
  virtual bool OnResourceResponse(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                  const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse) = 0;
  virtual void GetResourceResponseFilter(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                         const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse,
                                         Ref<ICefResponseFilter>& aResponseFilter) = 0;
  // Comes for failed and cancelled loads as well, so state kept under the request's identifier can
  // be freed here. aStatus tells them apart.
  virtual void OnResourceLoadComplete(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                      const Ref<ICefRequest>& aRequest, const Ref<ICefResponse>& aResponse,
                                      TCefUrlRequestStatus aStatus, std::int64_t aReceivedContentLength) = 0;
  // For addresses of a scheme the browser does not know itself, such as mailto; aAllowOsExecution
  // true passes the address to the system.
  virtual void OnProtocolExecution(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                   const Ref<ICefRequest>& aRequest, bool& aAllowOsExecution) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefRequestHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("050877A9-D1F8-4EB3-B58E-50DC3E3D39FD");
  // True cancels the navigation, after which OnLoadError reports it as aborted. A redirect asks
  // again with aIsRedirect true, so one click can lead to several calls.
  virtual bool OnBeforeBrowse(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                              const Ref<ICefRequest>& aRequest, bool aUserGesture, bool aIsRedirect) = 0;
  virtual bool OnOpenUrlFromTab(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                const std::string& aTargetUrl, TCefWindowOpenDisposition aTargetDisposition,
                                bool aUserGesture) = 0;
  // Chooses the handler for one resource. Null means that the request context's handler is asked
  // next. With aDisableDefaultHandling true the request is cancelled unless a resource handler
  // takes it.
  virtual void GetResourceRequestHandler(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                         const Ref<ICefRequest>& aRequest, bool aIsNavigation,
                                         bool aIsDownload, const std::string& aRequestInitiator,
                                         bool& aDisableDefaultHandling,
                                         Ref<ICefResourceRequestHandler>& aResourceRequestHandler) = 0;
  virtual bool GetAuthCredentials(const Ref<ICefBrowser>& aBrowser, const std::string& aOriginUrl,
                                  bool aIsProxy, const std::string& aHost, int aPort,
                                  const std::string& aRealm, const std::string& aScheme,
                                  const Ref<ICefAuthCallback>& aCallback) = 0;
  virtual bool OnQuotaRequest(const Ref<ICefBrowser>& aBrowser, const std::string& aOriginUrl,
                              std::int64_t aNewSize, const Ref<ICefCallback>& aCallback) = 0;
  // False keeps the refusal. Answering true and running Cont loads the page in spite of the
  // certificate error, so base that on aCertError and aSslInfo.
  virtual bool OnCertificateError(const Ref<ICefBrowser>& aBrowser, int aCertError,
                                  const std::string& aRequestUrl, const Ref<ICefSslInfo>& aSslInfo,
                                  const Ref<ICefCallback>& aCallback) = 0;
  // True waits for aCallback's Select; false picks the engine's default, the first certificate in
  // the list.
  virtual bool OnSelectClientCertificate(const Ref<ICefBrowser>& aBrowser, bool aIsProxy,
                                         const std::string& aHost, int aPort, std::size_t aCertificatesCount,
                                         const TCefX509CertificateArray& aCertificates,
                                         const Ref<ICefSelectClientCertificateCallback>& aCallback) = 0;
  virtual void OnRenderViewReady(const Ref<ICefBrowser>& aBrowser) = 0;
  virtual void OnRenderProcessTerminated(const Ref<ICefBrowser>& aBrowser, TCefTerminationStatus aStatus) = 0;
  virtual void OnDocumentAvailableInMainFrame(const Ref<ICefBrowser>& aBrowser) = 0;
  virtual void RemoveReferences() = 0;
};

class ICefRequestContextHandler : public virtual ICefBaseRefCounted {
 public:
  virtual void OnRequestContextInitialized(const Ref<ICefRequestContext>& aRequestContext) = 0;
  // Asked when the browser's own request handler has given none for this request, so this is the
  // second choice and the place for requests outside a browser.
  virtual void GetResourceRequestHandler(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                         const Ref<ICefRequest>& aRequest, bool aIsNavigation,
                                         bool aIsDownload, const std::string& aRequestInitiator,
                                         bool& aDisableDefaultHandling,
                                         Ref<ICefResourceRequestHandler>& aResourceRequestHandler) = 0;
  virtual void RemoveReferences() = 0;
};

// The single object through which the engine reaches a browser's handlers; it asks here when it
// needs one. A handler left null means the engine's default behaviour for that area.
class ICefClient : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("1D502075-2FF0-4E13-A112-9E541CD811F4");
  // The handler comes back through the parameter, and the Ref keeps it alive. The engine may ask
  // repeatedly, so give the same object each time when it keeps state.
  virtual void GetAudioHandler(Ref<ICefAudioHandler>& aHandler) = 0;
  virtual void GetCommandHandler(Ref<ICefCommandHandler>& aHandler) = 0;
  virtual void GetContextMenuHandler(Ref<ICefContextMenuHandler>& aHandler) = 0;
  virtual void GetDialogHandler(Ref<ICefDialogHandler>& aHandler) = 0;
  virtual void GetDisplayHandler(Ref<ICefDisplayHandler>& aHandler) = 0;
  virtual void GetDownloadHandler(Ref<ICefDownloadHandler>& aHandler) = 0;
  virtual void GetDragHandler(Ref<ICefDragHandler>& aHandler) = 0;
  virtual void GetFindHandler(Ref<ICefFindHandler>& aHandler) = 0;
  virtual void GetFocusHandler(Ref<ICefFocusHandler>& aHandler) = 0;
  virtual void GetFrameHandler(Ref<ICefFrameHandler>& aHandler) = 0;
  virtual void GetPermissionHandler(Ref<ICefPermissionHandler>& aHandler) = 0;
  virtual void GetJsdialogHandler(Ref<ICefJsDialogHandler>& aHandler) = 0;
  virtual void GetKeyboardHandler(Ref<ICefKeyboardHandler>& aHandler) = 0;
  virtual void GetLifeSpanHandler(Ref<ICefLifeSpanHandler>& aHandler) = 0;
  virtual void GetLoadHandler(Ref<ICefLoadHandler>& aHandler) = 0;
  virtual void GetPrintHandler(Ref<ICefPrintHandler>& aHandler) = 0;
  // Needed for windowless browsers, which have no window to paint in; a windowed one does without
  // it.
  virtual void GetRenderHandler(Ref<ICefRenderHandler>& aHandler) = 0;
  virtual void GetRequestHandler(Ref<ICefRequestHandler>& aHandler) = 0;
  // The receiving end of SendProcessMessage: aFrame is the sender's frame and aSourceProcess its
  // process. True states that the message is dealt with.
  virtual bool OnProcessMessageReceived(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                        TCefProcessId aSourceProcess,
                                        const Ref<ICefProcessMessage>& aMessage) = 0;
  virtual void RemoveReferences() = 0;
};

}  // namespace tmx
