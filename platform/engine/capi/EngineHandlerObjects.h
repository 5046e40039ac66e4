/*
 * The browser engine's C API, version 106.1.1: the remaining browser handlers the program implements
 * (audio, command, drag, find, frame, print, cookie access filter, request-context handler) and the
 * engine objects and continuations they receive (responses, post data, certificates, SSL state, drag
 * data, images, print settings). Same rules as EngineObjects.h: the reference-counting header, then the
 * function pointers in the order of the published API, each taking the structure itself first.
 */
#ifndef TMX_PLATFORM_ENGINE_CAPI_ENGINEHANDLEROBJECTS_H_
#define TMX_PLATFORM_ENGINE_CAPI_ENGINEHANDLEROBJECTS_H_

#include "platform/engine/capi/EngineObjects.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Values carried by these structures ---- */

typedef enum {
  // Each value is written out because the numbers cross the C boundary between the program and the
  // engine. Renumbering an entry would silently change the meaning of a layout already agreed on
  // by both sides.
  CEF_CHANNEL_LAYOUT_NONE = 0,
  CEF_CHANNEL_LAYOUT_UNSUPPORTED = 1,
  CEF_CHANNEL_LAYOUT_MONO = 2,
  CEF_CHANNEL_LAYOUT_STEREO = 3,
} cef_channel_layout_t;

// Travels in both directions: the program fills it in when the engine asks for the wanted format,
// and the engine passes it back when a stream starts. At a sample_rate of 48000, a
// frames_per_buffer of 480 means one packet per 10 ms.
typedef struct _cef_audio_parameters_t {
  cef_channel_layout_t channel_layout;
  int sample_rate;
  // Counted per channel, not across channels, so a stereo buffer of 480 frames holds 960 samples.
  int frames_per_buffer;
} cef_audio_parameters_t;

// One rectangle of a page that moves the window when dragged, or a hole in such a rectangle. The
// flag decides which of the two it is, so a reader has to look at draggable before using bounds.
typedef struct _cef_draggable_region_t {
  cef_rect_t bounds;
  int draggable;
} cef_draggable_region_t;

// The entries without a number continue from the one before, giving gray 1 and color 2. Insert
// nothing in the middle, since the engine is built with the same numbers.
typedef enum {
  COLOR_MODEL_UNKNOWN = 0,
  COLOR_MODEL_GRAY,
  COLOR_MODEL_COLOR,
} cef_color_model_t;

// Unknown is -1, so the implicit values that follow start at 0: simplex 0, long edge 1, short edge
// 2. A zero-filled variable of this type therefore means simplex, not unknown.
typedef enum {
  DUPLEX_MODE_UNKNOWN = -1,
  DUPLEX_MODE_SIMPLEX,
  DUPLEX_MODE_LONG_EDGE,
  DUPLEX_MODE_SHORT_EDGE,
} cef_duplex_mode_t;

// Tells which of an element's accessors has something to return: bytes (1) goes with
// get_bytes_count and get_bytes, file (2) with get_file, and empty (0) with neither.
typedef enum {
  PDE_TYPE_EMPTY = 0,
  PDE_TYPE_BYTES,
  PDE_TYPE_FILE,
} cef_postdataelement_type_t;

// These are the engine's own ordinals, not the version numbers sent in a handshake: TLS 1.2 is 5
// here. The order rises from older to newer protocols with QUIC at the top, so a comparison such
// as "at least TLS 1.2" also accepts QUIC.
typedef enum {
  SSL_CONNECTION_VERSION_UNKNOWN = 0,
  SSL_CONNECTION_VERSION_SSL2 = 1,
  SSL_CONNECTION_VERSION_SSL3 = 2,
  SSL_CONNECTION_VERSION_TLS1 = 3,
  SSL_CONNECTION_VERSION_TLS1_1 = 4,
  SSL_CONNECTION_VERSION_TLS1_2 = 5,
  SSL_CONNECTION_VERSION_TLS1_3 = 6,
  SSL_CONNECTION_VERSION_QUIC = 7,
} cef_ssl_version_t;

// Bit flags, although declared as an enum. A page that both displayed and ran insecure content
// yields 1 | 2 = 3, which matches no enumerator, so test with & and not with == or a switch.
typedef enum {
  SSL_CONTENT_NORMAL_CONTENT = 0,
  SSL_CONTENT_DISPLAYED_INSECURE_CONTENT = 1 << 0,
  SSL_CONTENT_RAN_INSECURE_CONTENT = 1 << 1,
} cef_ssl_content_status_t;

// Both formats take four bytes per pixel and differ in the order of the bytes. Passing the wrong
// one swaps red and blue without any error.
typedef enum {
  CEF_COLOR_TYPE_RGBA_8888 = 0,
  CEF_COLOR_TYPE_BGRA_8888,
} cef_color_type_t;

// Premultiplied means that the colour channels are already scaled by alpha. Half-transparent pure
// red is stored as about 128, 0, 0, 128 when premultiplied and as 255, 0, 0, 128 when
// postmultiplied.
typedef enum {
  CEF_ALPHA_TYPE_OPAQUE = 0,
  CEF_ALPHA_TYPE_PREMULTIPLIED,
  CEF_ALPHA_TYPE_POSTMULTIPLIED,
} cef_alpha_type_t;

// The verdict of one call of a response filter. Need-more-data also covers output that is still
// pending because the output buffer was full, done means that what could be written has been
// written, and error stops the filtering.
typedef enum {
  RESPONSE_FILTER_NEED_MORE_DATA = 0,
  RESPONSE_FILTER_DONE,
  RESPONSE_FILTER_ERROR,
} cef_response_filter_status_t;

// Implicitly numbered from 0, so a zero-filled touch handle state reads as left-aligned. The
// presence flag for the orientation therefore has to be checked first.
typedef enum {
  CEF_HORIZONTAL_ALIGNMENT_LEFT,
  CEF_HORIZONTAL_ALIGNMENT_CENTER,
  CEF_HORIZONTAL_ALIGNMENT_RIGHT,
} cef_horizontal_alignment_t;

// Mask for the flags field of the touch handle state, naming the groups of fields that carry a
// value in this notification. Example: flags of 5 is 1 | 4, so the enabled state and the origin
// are meaningful while the orientation and alpha are not.
typedef enum {
  CEF_THS_FLAG_NONE = 0,
  CEF_THS_FLAG_ENABLED = 1 << 0,
  CEF_THS_FLAG_ORIENTATION = 1 << 1,
  CEF_THS_FLAG_ORIGIN = 1 << 2,
  CEF_THS_FLAG_ALPHA = 1 << 3,
} cef_touch_handle_state_flags_t;

// A partial update for one touch selection handle. Keep the last known state under touch_handle_id
// and merge in the fields that flags announces; copying the whole structure would overwrite good
// values with unset ones.
typedef struct _cef_touch_handle_state_t {
  int touch_handle_id;
  uint32 flags;
  int enabled;
  // Covered by the orientation flag together with the two mirror fields below, which have no flags
  // of their own.
  cef_horizontal_alignment_t orientation;
  int mirror_vertical;
  int mirror_horizontal;
  cef_point_t origin;
  float alpha;
} cef_touch_handle_state_t;

// Numbered implicitly from 0 (default) to 8 (search). The MAX entry is an alias of the last mode
// and not a count, so a table indexed by mode needs MAX + 1 = 9 entries, and a new last mode must
// also move the alias.
typedef enum {
  CEF_TEXT_INPUT_MODE_DEFAULT,
  CEF_TEXT_INPUT_MODE_NONE,
  CEF_TEXT_INPUT_MODE_TEXT,
  CEF_TEXT_INPUT_MODE_TEL,
  CEF_TEXT_INPUT_MODE_URL,
  CEF_TEXT_INPUT_MODE_EMAIL,
  CEF_TEXT_INPUT_MODE_NUMERIC,
  CEF_TEXT_INPUT_MODE_DECIMAL,
  CEF_TEXT_INPUT_MODE_SEARCH,
  CEF_TEXT_INPUT_MODE_MAX = CEF_TEXT_INPUT_MODE_SEARCH,
} cef_text_input_mode_t;

// Numbered implicitly from 0 to 4. Closed and terminated are separate end states, so code waiting
// for the end of a connection has to accept both.
typedef enum {
  CEF_MRCS_UNKNOWN,
  CEF_MRCS_CONNECTING,
  CEF_MRCS_CONNECTED,
  CEF_MRCS_CLOSED,
  CEF_MRCS_TERMINATED,
} cef_media_route_connection_state_t;

/* ---- Responses and request bodies ---- */

typedef struct _cef_response_t {
  // The reference-counting header has to stay the first member. A pointer to the structure is then
  // also a pointer to its header, which is how generic code can add and release references without
  // knowing the type.
  cef_base_ref_counted_t base;
  // Ask this before calling a setter: a response received from the network is handed out
  // read-only, while one passed to a resource handler to be filled in is writable.
  int(CEF_CALLBACK* is_read_only)(struct _cef_response_t* self);
  cef_errorcode_t(CEF_CALLBACK* get_error)(struct _cef_response_t* self);
  void(CEF_CALLBACK* set_error)(struct _cef_response_t* self, cef_errorcode_t error);
  int(CEF_CALLBACK* get_status)(struct _cef_response_t* self);
  void(CEF_CALLBACK* set_status)(struct _cef_response_t* self, int status);
  // A string returned through the userfree type belongs to the caller, who has to release it with
  // the engine's matching free function. It may be null when there is no value. The same holds for
  // the other getters of this type below.
  cef_string_userfree_t(CEF_CALLBACK* get_status_text)(struct _cef_response_t* self);
  void(CEF_CALLBACK* set_status_text)(struct _cef_response_t* self, const cef_string_t* statusText);
  cef_string_userfree_t(CEF_CALLBACK* get_mime_type)(struct _cef_response_t* self);
  void(CEF_CALLBACK* set_mime_type)(struct _cef_response_t* self, const cef_string_t* mimeType);
  cef_string_userfree_t(CEF_CALLBACK* get_charset)(struct _cef_response_t* self);
  void(CEF_CALLBACK* set_charset)(struct _cef_response_t* self, const cef_string_t* charset);
  // Gives a single value for a name. A header that occurs several times, such as Set-Cookie, needs
  // get_header_map, whose multimap can hold one key more than once.
  cef_string_userfree_t(CEF_CALLBACK* get_header_by_name)(struct _cef_response_t* self,
                                                          const cef_string_t* name);
  // With overwrite at 0 an existing header of that name keeps its value, so a default can be
  // supplied without replacing what is there.
  void(CEF_CALLBACK* set_header_by_name)(struct _cef_response_t* self, const cef_string_t* name,
                                         const cef_string_t* value, int overwrite);
  // The caller allocates the multimap, the engine fills it, and the caller frees it afterwards.
  void(CEF_CALLBACK* get_header_map)(struct _cef_response_t* self, cef_string_multimap_t headerMap);
  void(CEF_CALLBACK* set_header_map)(struct _cef_response_t* self, cef_string_multimap_t headerMap);
  cef_string_userfree_t(CEF_CALLBACK* get_url)(struct _cef_response_t* self);
  void(CEF_CALLBACK* set_url)(struct _cef_response_t* self, const cef_string_t* url);
} cef_response_t;

// One piece of a request body. The three set_to_ calls replace the content and with it the type,
// so read get_type before choosing an accessor.
typedef struct _cef_post_data_element_t {
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_read_only)(struct _cef_post_data_element_t* self);
  void(CEF_CALLBACK* set_to_empty)(struct _cef_post_data_element_t* self);
  void(CEF_CALLBACK* set_to_file)(struct _cef_post_data_element_t* self, const cef_string_t* fileName);
  void(CEF_CALLBACK* set_to_bytes)(struct _cef_post_data_element_t* self, size_t size, const void* bytes);
  cef_postdataelement_type_t(CEF_CALLBACK* get_type)(struct _cef_post_data_element_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_file)(struct _cef_post_data_element_t* self);
  size_t(CEF_CALLBACK* get_bytes_count)(struct _cef_post_data_element_t* self);
  // Reads the bytes in two steps: size the buffer from get_bytes_count, then pass that size here.
  // The return value is the number of bytes actually copied and is the one to rely on.
  size_t(CEF_CALLBACK* get_bytes)(struct _cef_post_data_element_t* self, size_t size, void* bytes);
} cef_post_data_element_t;

typedef struct _cef_post_data_t {
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_read_only)(struct _cef_post_data_t* self);
  // Nonzero when the real body contains parts that this object can't represent, as with some file
  // uploads. Rebuilding the body from the listed elements would then lose data and may make the
  // request fail.
  int(CEF_CALLBACK* has_excluded_elements)(struct _cef_post_data_t* self);
  size_t(CEF_CALLBACK* get_element_count)(struct _cef_post_data_t* self);
  // elementsCount goes in as the capacity of the array and comes out as the number of entries
  // written. Allocate from get_element_count first. Each returned element carries a reference that
  // the caller has to release.
  void(CEF_CALLBACK* get_elements)(struct _cef_post_data_t* self, size_t* elementsCount,
                                   cef_post_data_element_t** elements);
  int(CEF_CALLBACK* remove_element)(struct _cef_post_data_t* self, cef_post_data_element_t* element);
  // Passing a counted object as an argument other than self hands one reference to the callee. A
  // caller that wants to go on using the element adds a reference before the call.
  int(CEF_CALLBACK* add_element)(struct _cef_post_data_t* self, cef_post_data_element_t* element);
  void(CEF_CALLBACK* remove_elements)(struct _cef_post_data_t* self);
} cef_post_data_t;

typedef struct _cef_resource_skip_callback_t {
  cef_base_ref_counted_t base;
  // Completes a skip that was left pending. A positive number is the count of bytes skipped, and a
  // value of 0 or below ends the request as failed.
  void(CEF_CALLBACK* cont)(struct _cef_resource_skip_callback_t* self, int64 bytes_skipped);
} cef_resource_skip_callback_t;

typedef struct _cef_resource_read_callback_t {
  cef_base_ref_counted_t base;
  // Completes a pending read: above 0 is the number of bytes now in the buffer, 0 marks the end of
  // the response, and a negative value is an error code.
  void(CEF_CALLBACK* cont)(struct _cef_resource_read_callback_t* self, int bytes_read);
} cef_resource_read_callback_t;

// Serves a response from the program. The engine opens the request, asks for the headers,
// optionally skips ahead for a range request, then reads until the end is reported. Cancel can
// arrive in between, so pending work must tolerate it.
typedef struct _cef_resource_handler_t {
  cef_base_ref_counted_t base;
  // The return value and handle_request are read together. Return 1 with the flag at 1 to go on at
  // once, return 1 with the flag at 0 to decide later through the callback, and return 0 with the
  // flag at 1 to cancel. Both at 0 makes the engine fall back to process_request.
  int(CEF_CALLBACK* open)(struct _cef_resource_handler_t* self, cef_request_t* request, int* handle_request,
                          cef_callback_t* callback);
  // Older form of open without the flag: 1 accepts the request and the callback's continuation
  // announces that the headers are ready, 0 cancels it.
  int(CEF_CALLBACK* process_request)(struct _cef_resource_handler_t* self, cef_request_t* request,
                                     cef_callback_t* callback);
  // Set response_length to -1 when the size is unknown; reading then goes on until the handler
  // reports the end. With a length of 0 or more, reading stops after that many bytes. Filling
  // redirectUrl sends the request to a new address instead.
  void(CEF_CALLBACK* get_response_headers)(struct _cef_resource_handler_t* self, cef_response_t* response,
                                           int64* response_length, cef_string_t* redirectUrl);
  // Return 1 with a positive bytes_skipped when done at once, or 1 with 0 to finish later through
  // the callback. Fewer bytes than asked may be skipped; for a request of 1000 and a result of
  // 400, the engine asks again for the other 600.
  int(CEF_CALLBACK* skip)(struct _cef_resource_handler_t* self, int64 bytes_to_skip, int64* bytes_skipped,
                          cef_resource_skip_callback_t* callback);
  // A return of 1 with bytes_read above 0 delivers data, 1 with 0 means the callback will follow,
  // and 0 with 0 marks the end. For a delayed read, data_out stays usable until the callback is
  // continued, so the handler may write into it later.
  int(CEF_CALLBACK* read)(struct _cef_resource_handler_t* self, void* data_out, int bytes_to_read,
                          int* bytes_read, cef_resource_read_callback_t* callback);
  // Older form of read. Its callback carries no byte count: it signals that data is available,
  // after which the engine calls again to fetch it.
  int(CEF_CALLBACK* read_response)(struct _cef_resource_handler_t* self, void* data_out, int bytes_to_read,
                                   int* bytes_read, cef_callback_t* callback);
  // Can come while a skip or read is outstanding. Stop writing into the buffer of that read and
  // drop the held callback here.
  void(CEF_CALLBACK* cancel)(struct _cef_resource_handler_t* self);
} cef_resource_handler_t;

typedef struct _cef_response_filter_t {
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* init_filter)(struct _cef_response_filter_t* self);
  // Called repeatedly with a chunk of input and room for output; both counters must be set on each
  // call. With 10 input bytes and room for 4, a filter may take all 10, write 4, keep the rest and
  // return need-more-data. Later calls can bring no input at all, with data_in null, just to drain
  // what is pending.
  cef_response_filter_status_t(CEF_CALLBACK* filter)(struct _cef_response_filter_t* self, void* data_in,
                                                     size_t data_in_size, size_t* data_in_read,
                                                     void* data_out, size_t data_out_size,
                                                     size_t* data_out_written);
} cef_response_filter_t;

// The engine's side of a request started outside a page. Results are reported to the client
// structure, and the getters here are meant to be used from the thread that started the request.
typedef struct _cef_urlrequest_t {
  cef_base_ref_counted_t base;
  cef_request_t*(CEF_CALLBACK* get_request)(struct _cef_urlrequest_t* self);
  struct _cef_urlrequest_client_t*(CEF_CALLBACK* get_client)(struct _cef_urlrequest_t* self);
  cef_urlrequest_status_t(CEF_CALLBACK* get_request_status)(struct _cef_urlrequest_t* self);
  cef_errorcode_t(CEF_CALLBACK* get_request_error)(struct _cef_urlrequest_t* self);
  // May be null until response information has arrived, so check the pointer before using it in a
  // progress notification. The returned object carries a reference to release.
  cef_response_t*(CEF_CALLBACK* get_response)(struct _cef_urlrequest_t* self);
  int(CEF_CALLBACK* response_was_cached)(struct _cef_urlrequest_t* self);
  void(CEF_CALLBACK* cancel)(struct _cef_urlrequest_t* self);
} cef_urlrequest_t;

/* ---- Certificates, SSL state and continuations ---- */

struct _cef_auth_callback_t;

// The subject or the issuer of a certificate. Name parts that can occur more than once are
// delivered through a string list that the caller allocates and frees, the single ones as strings
// to be freed.
typedef struct _cef_x509cert_principal_t {
  cef_base_ref_counted_t base;
  cef_string_userfree_t(CEF_CALLBACK* get_display_name)(struct _cef_x509cert_principal_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_common_name)(struct _cef_x509cert_principal_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_locality_name)(struct _cef_x509cert_principal_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_state_or_province_name)(struct _cef_x509cert_principal_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_country_name)(struct _cef_x509cert_principal_t* self);
  void(CEF_CALLBACK* get_street_addresses)(struct _cef_x509cert_principal_t* self,
                                           cef_string_list_t addresses);
  void(CEF_CALLBACK* get_organization_names)(struct _cef_x509cert_principal_t* self, cef_string_list_t names);
  void(CEF_CALLBACK* get_organization_unit_names)(struct _cef_x509cert_principal_t* self,
                                                  cef_string_list_t names);
  void(CEF_CALLBACK* get_domain_components)(struct _cef_x509cert_principal_t* self,
                                            cef_string_list_t components);
} cef_x509cert_principal_t;

typedef struct _cef_x509certificate_t {
  cef_base_ref_counted_t base;
  cef_x509cert_principal_t*(CEF_CALLBACK* get_subject)(struct _cef_x509certificate_t* self);
  cef_x509cert_principal_t*(CEF_CALLBACK* get_issuer)(struct _cef_x509certificate_t* self);
  cef_binary_value_t*(CEF_CALLBACK* get_serial_number)(struct _cef_x509certificate_t* self);
  // Validity times are returned by value in the engine's base time, which counts microseconds from
  // 1601 and not seconds from 1970. Convert before comparing with a Unix time.
  cef_basetime_t(CEF_CALLBACK* get_valid_start)(struct _cef_x509certificate_t* self);
  cef_basetime_t(CEF_CALLBACK* get_valid_expiry)(struct _cef_x509certificate_t* self);
  cef_binary_value_t*(CEF_CALLBACK* get_derencoded)(struct _cef_x509certificate_t* self);
  cef_binary_value_t*(CEF_CALLBACK* get_pemencoded)(struct _cef_x509certificate_t* self);
  // Counts the issuers above this certificate and is needed to size the array for the two chain
  // getters. A result of 0 means that there is no issuer chain to fetch.
  size_t(CEF_CALLBACK* get_issuer_chain_size)(struct _cef_x509certificate_t* self);
  // chainCount is the array's capacity on entry and the number of entries written on return. Each
  // entry is a separate counted object to release, in addition to the array itself.
  void(CEF_CALLBACK* get_derencoded_issuer_chain)(struct _cef_x509certificate_t* self, size_t* chainCount,
                                                  cef_binary_value_t** chain);
  void(CEF_CALLBACK* get_pemencoded_issuer_chain)(struct _cef_x509certificate_t* self, size_t* chainCount,
                                                  cef_binary_value_t** chain);
} cef_x509certificate_t;

// Describes a certificate problem of a request, whereas the SSL status structure below describes
// the connection of a page that is being shown.
typedef struct _cef_sslinfo_t {
  cef_base_ref_counted_t base;
  // A set of bits, since a certificate can be expired and issued for another host at once. Test
  // single errors with &.
  cef_cert_status_t(CEF_CALLBACK* get_cert_status)(struct _cef_sslinfo_t* self);
  cef_x509certificate_t*(CEF_CALLBACK* get_x509certificate)(struct _cef_sslinfo_t* self);
} cef_sslinfo_t;

typedef struct _cef_sslstatus_t {
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_secure_connection)(struct _cef_sslstatus_t* self);
  cef_cert_status_t(CEF_CALLBACK* get_cert_status)(struct _cef_sslstatus_t* self);
  cef_ssl_version_t(CEF_CALLBACK* get_sslversion)(struct _cef_sslstatus_t* self);
  cef_ssl_content_status_t(CEF_CALLBACK* get_content_status)(struct _cef_sslstatus_t* self);
  cef_x509certificate_t*(CEF_CALLBACK* get_x509certificate)(struct _cef_sslstatus_t* self);
} cef_sslstatus_t;

typedef struct _cef_select_client_certificate_callback_t {
  cef_base_ref_counted_t base;
  // A null certificate continues the request without a client certificate, which differs from
  // never calling this: the request waits until the choice is made or the callback is released.
  void(CEF_CALLBACK* select)(struct _cef_select_client_certificate_callback_t* self,
                             cef_x509certificate_t* cert);
} cef_select_client_certificate_callback_t;

// Holds a request that waits for a login. One of the two calls resolves it, after which the object
// should be released.
typedef struct _cef_auth_callback_t {
  cef_base_ref_counted_t base;
  void(CEF_CALLBACK* cont)(struct _cef_auth_callback_t* self, const cef_string_t* username,
                           const cef_string_t* password);
  void(CEF_CALLBACK* cancel)(struct _cef_auth_callback_t* self);
} cef_auth_callback_t;

// The program's side of a URL request: progress, the response's bytes, logins and the end.
typedef struct _cef_urlrequest_client_t {
  cef_base_ref_counted_t base;
  // Also reached after a failure or a cancel, so look at the request's status and error before
  // treating the collected data as complete.
  void(CEF_CALLBACK* on_request_complete)(struct _cef_urlrequest_client_t* self, cef_urlrequest_t* request);
  void(CEF_CALLBACK* on_upload_progress)(struct _cef_urlrequest_client_t* self, cef_urlrequest_t* request,
                                         int64 current, int64 total);
  // total is -1 when the server announced no length. A percentage computed as current * 100 /
  // total has to handle that case first.
  void(CEF_CALLBACK* on_download_progress)(struct _cef_urlrequest_client_t* self, cef_urlrequest_t* request,
                                           int64 current, int64 total);
  // Delivers one chunk and not the whole body. The bytes are valid during the call, so append them
  // to a buffer of your own and use the result when on_request_complete arrives.
  void(CEF_CALLBACK* on_download_data)(struct _cef_urlrequest_client_t* self, cef_urlrequest_t* request,
                                       const void* data, size_t data_length);
  // Return 1 to go on and answer through the callback, now or later, or 0 to cancel the request.
  // isProxy tells whether the proxy or the server itself asks, and the credentials for the two
  // must not be mixed up.
  int(CEF_CALLBACK* get_auth_credentials)(struct _cef_urlrequest_client_t* self, int isProxy,
                                          const cef_string_t* host, int port, const cef_string_t* realm,
                                          const cef_string_t* scheme, struct _cef_auth_callback_t* callback);
} cef_urlrequest_client_t;

/* ---- Drag data and images ---- */

typedef struct _cef_image_t {
  // An image is a set of representations of the same picture at different scale factors. A 16 by
  // 16 icon may hold a 16 pixel bitmap for 1.0 and a 32 pixel one for 2.0; the add calls extend
  // the set.
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_empty)(struct _cef_image_t* self);
  int(CEF_CALLBACK* is_same)(struct _cef_image_t* self, struct _cef_image_t* that);
  // pixel_width and pixel_height are real pixels and not scaled units. At four bytes per pixel, a
  // 32 by 32 bitmap for scale 2.0 needs a pixel_data_size of 32 * 32 * 4 = 4096 and appears as 16
  // by 16.
  int(CEF_CALLBACK* add_bitmap)(struct _cef_image_t* self, float scale_factor, int pixel_width,
                                int pixel_height, cef_color_type_t color_type, cef_alpha_type_t alpha_type,
                                const void* pixel_data, size_t pixel_data_size);
  int(CEF_CALLBACK* add_png)(struct _cef_image_t* self, float scale_factor, const void* png_data,
                             size_t png_data_size);
  int(CEF_CALLBACK* add_jpeg)(struct _cef_image_t* self, float scale_factor, const void* jpeg_data,
                              size_t jpeg_data_size);
  // Width and height are in scale-independent units: the 32 pixel bitmap at 2.0 reports 16. Size a
  // pixel buffer from the values of get_representation_info or get_as_bitmap instead.
  size_t(CEF_CALLBACK* get_width)(struct _cef_image_t* self);
  size_t(CEF_CALLBACK* get_height)(struct _cef_image_t* self);
  int(CEF_CALLBACK* has_representation)(struct _cef_image_t* self, float scale_factor);
  int(CEF_CALLBACK* remove_representation)(struct _cef_image_t* self, float scale_factor);
  // The engine answers with the closest representation it has, so actual_scale_factor can differ
  // from the requested factor. Draw with the returned one.
  int(CEF_CALLBACK* get_representation_info)(struct _cef_image_t* self, float scale_factor,
                                             float* actual_scale_factor, int* pixel_width, int* pixel_height);
  cef_binary_value_t*(CEF_CALLBACK* get_as_bitmap)(struct _cef_image_t* self, float scale_factor,
                                                   cef_color_type_t color_type, cef_alpha_type_t alpha_type,
                                                   int* pixel_width, int* pixel_height);
  // Returns null on failure. The output sizes are in pixels, and the returned binary object holds
  // the encoded file and carries a reference to release.
  cef_binary_value_t*(CEF_CALLBACK* get_as_png)(struct _cef_image_t* self, float scale_factor,
                                                int with_transparency, int* pixel_width, int* pixel_height);
  // quality runs from 0 to 100. JPEG has no alpha channel, which is why the transparency argument
  // of the PNG variant is absent.
  cef_binary_value_t*(CEF_CALLBACK* get_as_jpeg)(struct _cef_image_t* self, float scale_factor, int quality,
                                                 int* pixel_width, int* pixel_height);
} cef_image_t;

typedef struct _cef_drag_data_t {
  cef_base_ref_counted_t base;
  // The way to get an editable object from a read-only one, such as the data received with a drag
  // from a page: clone it, change the copy and pass that on.
  struct _cef_drag_data_t*(CEF_CALLBACK* clone)(struct _cef_drag_data_t* self);
  int(CEF_CALLBACK* is_read_only)(struct _cef_drag_data_t* self);
  int(CEF_CALLBACK* is_link)(struct _cef_drag_data_t* self);
  int(CEF_CALLBACK* is_fragment)(struct _cef_drag_data_t* self);
  int(CEF_CALLBACK* is_file)(struct _cef_drag_data_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_link_url)(struct _cef_drag_data_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_link_title)(struct _cef_drag_data_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_link_metadata)(struct _cef_drag_data_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_fragment_text)(struct _cef_drag_data_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_fragment_html)(struct _cef_drag_data_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_fragment_base_url)(struct _cef_drag_data_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_file_name)(struct _cef_drag_data_t* self);
  // Works in two steps: with a null writer it returns the number of bytes needed, and with a
  // writer it writes the contents and returns the number written.
  size_t(CEF_CALLBACK* get_file_contents)(struct _cef_drag_data_t* self, struct _cef_stream_writer_t* writer);
  int(CEF_CALLBACK* get_file_names)(struct _cef_drag_data_t* self, cef_string_list_t names);
  void(CEF_CALLBACK* set_link_url)(struct _cef_drag_data_t* self, const cef_string_t* url);
  void(CEF_CALLBACK* set_link_title)(struct _cef_drag_data_t* self, const cef_string_t* title);
  void(CEF_CALLBACK* set_link_metadata)(struct _cef_drag_data_t* self, const cef_string_t* data);
  void(CEF_CALLBACK* set_fragment_text)(struct _cef_drag_data_t* self, const cef_string_t* text);
  void(CEF_CALLBACK* set_fragment_html)(struct _cef_drag_data_t* self, const cef_string_t* html);
  void(CEF_CALLBACK* set_fragment_base_url)(struct _cef_drag_data_t* self, const cef_string_t* base_url);
  // Drops contents dragged out of a page as a virtual file. Call it before feeding the data back
  // into a browser as a drag target, because a page doesn't accept that kind of content.
  void(CEF_CALLBACK* reset_file_contents)(struct _cef_drag_data_t* self);
  void(CEF_CALLBACK* add_file)(struct _cef_drag_data_t* self, const cef_string_t* path,
                               const cef_string_t* display_name);
  void(CEF_CALLBACK* clear_filenames)(struct _cef_drag_data_t* self);
  cef_image_t*(CEF_CALLBACK* get_image)(struct _cef_drag_data_t* self);
  // The cursor's position relative to the image. It has a meaning just when has_image is nonzero.
  cef_point_t(CEF_CALLBACK* get_image_hotspot)(struct _cef_drag_data_t* self);
  int(CEF_CALLBACK* has_image)(struct _cef_drag_data_t* self);
} cef_drag_data_t;

/* ---- Print settings and print continuations ---- */

typedef struct _cef_print_settings_t {
  cef_base_ref_counted_t base;
  // Check this first: the engine can invalidate settings it owns after a callback returns, and the
  // object must not be used from then on.
  int(CEF_CALLBACK* is_valid)(struct _cef_print_settings_t* self);
  int(CEF_CALLBACK* is_read_only)(struct _cef_print_settings_t* self);
  void(CEF_CALLBACK* set_orientation)(struct _cef_print_settings_t* self, int landscape);
  int(CEF_CALLBACK* is_landscape)(struct _cef_print_settings_t* self);
  // Sizes are in device units, so the printer's resolution has to match them: an 8.5 inch width at
  // 300 dots per inch is 2550. Pass 0 for landscape_needs_flip where the platform already supplies
  // a rotated area, or it would be rotated twice.
  void(CEF_CALLBACK* set_printer_printable_area)(struct _cef_print_settings_t* self,
                                                 const cef_size_t* physical_size_device_units,
                                                 const cef_rect_t* printable_area_device_units,
                                                 int landscape_needs_flip);
  void(CEF_CALLBACK* set_device_name)(struct _cef_print_settings_t* self, const cef_string_t* name);
  cef_string_userfree_t(CEF_CALLBACK* get_device_name)(struct _cef_print_settings_t* self);
  void(CEF_CALLBACK* set_dpi)(struct _cef_print_settings_t* self, int dpi);
  int(CEF_CALLBACK* get_dpi)(struct _cef_print_settings_t* self);
  // ranges is a plain array of rangesCount entries, each with its own first and last page, so
  // separate parts such as pages 1 to 3 and 7 to 9 take two entries.
  void(CEF_CALLBACK* set_page_ranges)(struct _cef_print_settings_t* self, size_t rangesCount,
                                      cef_range_t const* ranges);
  size_t(CEF_CALLBACK* get_page_ranges_count)(struct _cef_print_settings_t* self);
  // Allocate as many entries as get_page_ranges_count reports and pass that number in; rangesCount
  // comes back as the number filled.
  void(CEF_CALLBACK* get_page_ranges)(struct _cef_print_settings_t* self, size_t* rangesCount,
                                      cef_range_t* ranges);
  void(CEF_CALLBACK* set_selection_only)(struct _cef_print_settings_t* self, int selection_only);
  int(CEF_CALLBACK* is_selection_only)(struct _cef_print_settings_t* self);
  void(CEF_CALLBACK* set_collate)(struct _cef_print_settings_t* self, int collate);
  int(CEF_CALLBACK* will_collate)(struct _cef_print_settings_t* self);
  void(CEF_CALLBACK* set_color_model)(struct _cef_print_settings_t* self, cef_color_model_t model);
  cef_color_model_t(CEF_CALLBACK* get_color_model)(struct _cef_print_settings_t* self);
  void(CEF_CALLBACK* set_copies)(struct _cef_print_settings_t* self, int copies);
  int(CEF_CALLBACK* get_copies)(struct _cef_print_settings_t* self);
  void(CEF_CALLBACK* set_duplex_mode)(struct _cef_print_settings_t* self, cef_duplex_mode_t mode);
  cef_duplex_mode_t(CEF_CALLBACK* get_duplex_mode)(struct _cef_print_settings_t* self);
} cef_print_settings_t;

typedef struct _cef_print_dialog_callback_t {
  cef_base_ref_counted_t base;
  // Resumes printing with the settings chosen in the dialog. Keep the callback until the dialog
  // ends and then use exactly one of cont and cancel.
  void(CEF_CALLBACK* cont)(struct _cef_print_dialog_callback_t* self, cef_print_settings_t* settings);
  void(CEF_CALLBACK* cancel)(struct _cef_print_dialog_callback_t* self);
} cef_print_dialog_callback_t;

typedef struct _cef_print_job_callback_t {
  cef_base_ref_counted_t base;
  void(CEF_CALLBACK* cont)(struct _cef_print_job_callback_t* self);
} cef_print_job_callback_t;

/* ---- The smaller browser handlers ---- */

typedef struct _cef_audio_handler_t {
  cef_base_ref_counted_t base;
  // Gives the program the chance to change the proposed format in place. Return 1 to receive the
  // stream and 0 to decline it; the stream callbacks below follow after a 1.
  int(CEF_CALLBACK* get_audio_parameters)(struct _cef_audio_handler_t* self, cef_browser_t* browser,
                                          cef_audio_parameters_t* params);
  // channels is the number of sample arrays that later packets contain. Store it, because the
  // packet callback doesn't repeat it.
  void(CEF_CALLBACK* on_audio_stream_started)(struct _cef_audio_handler_t* self, cef_browser_t* browser,
                                              const cef_audio_parameters_t* params, int channels);
  // Samples are 32-bit floats in planar form, one array per channel and not interleaved. With 2
  // channels and 480 frames, data[0] and data[1] each hold 480 values. pts is the presentation
  // time in milliseconds. Copy what is needed before returning.
  void(CEF_CALLBACK* on_audio_stream_packet)(struct _cef_audio_handler_t* self, cef_browser_t* browser,
                                             const float** data, int frames, int64 pts);
  void(CEF_CALLBACK* on_audio_stream_stopped)(struct _cef_audio_handler_t* self, cef_browser_t* browser);
  // Can come while the stream is being set up as well as later, so cleanup must not assume that a
  // start was reported.
  void(CEF_CALLBACK* on_audio_stream_error)(struct _cef_audio_handler_t* self, cef_browser_t* browser,
                                            const cef_string_t* message);
} cef_audio_handler_t;

typedef struct _cef_command_handler_t {
  cef_base_ref_counted_t base;
  // Return 1 when the program has dealt with the command and 0 to let the browser run it, so an
  // unknown command_id should yield 0.
  int(CEF_CALLBACK* on_chrome_command)(struct _cef_command_handler_t* self, cef_browser_t* browser,
                                       int command_id, cef_window_open_disposition_t disposition);
} cef_command_handler_t;

typedef struct _cef_drag_handler_t {
  cef_base_ref_counted_t base;
  // Here 1 cancels the drag and 0 keeps the default behaviour. Returning 1 out of habit for
  // "handled" would block dropping altogether.
  int(CEF_CALLBACK* on_drag_enter)(struct _cef_drag_handler_t* self, cef_browser_t* browser,
                                   cef_drag_data_t* dragData, cef_drag_operations_mask_t mask);
  // Delivers the complete list each time, so replace the stored regions and don't add to them. An
  // empty list means that the last region has gone. Build the area in order, adding draggable
  // rectangles and subtracting the others.
  void(CEF_CALLBACK* on_draggable_regions_changed)(struct _cef_drag_handler_t* self, cef_browser_t* browser,
                                                   cef_frame_t* frame, size_t regionsCount,
                                                   const cef_draggable_region_t* regions);
} cef_drag_handler_t;

// Observes a browser's DevTools protocol traffic: messages as UTF-8 JSON bytes, valid during the call.
typedef struct _cef_dev_tools_message_observer_t {
  cef_base_ref_counted_t base;
  // Sees a message first. Return 1 to consume it; with 0 the engine parses it and passes it to the
  // method-result or the event callback, so handling it here and returning 0 would process it
  // twice.
  int(CEF_CALLBACK* on_dev_tools_message)(struct _cef_dev_tools_message_observer_t* self,
                                          cef_browser_t* browser, const void* message, size_t message_size);
  // message_id matches the number the command was sent with. With success at 0, result holds the
  // error object and not the method's return value.
  void(CEF_CALLBACK* on_dev_tools_method_result)(struct _cef_dev_tools_message_observer_t* self,
                                                 cef_browser_t* browser, int message_id, int success,
                                                 const void* result, size_t result_size);
  void(CEF_CALLBACK* on_dev_tools_event)(struct _cef_dev_tools_message_observer_t* self,
                                         cef_browser_t* browser, const cef_string_t* method,
                                         const void* params, size_t params_size);
  void(CEF_CALLBACK* on_dev_tools_agent_attached)(struct _cef_dev_tools_message_observer_t* self,
                                                  cef_browser_t* browser);
  // Results still pending at this point won't arrive and event subscriptions are lost. Fail the
  // outstanding commands here, and subscribe again after the next attach.
  void(CEF_CALLBACK* on_dev_tools_agent_detached)(struct _cef_dev_tools_message_observer_t* self,
                                                  cef_browser_t* browser);
} cef_dev_tools_message_observer_t;

// A read-only block of memory shared with another process (a large process message's payload).
typedef struct _cef_shared_memory_region_t {
  cef_base_ref_counted_t base;
  // Check this before using size or memory, as an invalid region has no block to point to.
  int(CEF_CALLBACK* is_valid)(struct _cef_shared_memory_region_t* self);
  size_t(CEF_CALLBACK* size)(struct _cef_shared_memory_region_t* self);
  void*(CEF_CALLBACK* memory)(struct _cef_shared_memory_region_t* self);
} cef_shared_memory_region_t;

// Builds a process message whose payload is a block of shared memory, written before `build`.
typedef struct _cef_shared_process_message_builder_t {
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_valid)(struct _cef_shared_process_message_builder_t* self);
  size_t(CEF_CALLBACK* size)(struct _cef_shared_process_message_builder_t* self);
  void*(CEF_CALLBACK* memory)(struct _cef_shared_process_message_builder_t* self);
  // Turns the filled block into a message and invalidates the builder. The pointer from memory
  // must not be written to afterwards, and another message needs a new builder.
  cef_process_message_t*(CEF_CALLBACK* build)(struct _cef_shared_process_message_builder_t* self);
} cef_shared_process_message_builder_t;

// A forward declaration is enough here because the render handler just returns a pointer to this
// type.
struct _cef_accessibility_handler_t;

// The windowless-rendering handler: the engine asks for the view's rectangle and the screen, and hands
// over painted pixels (BGRA, top row first), popups, drag state, IME ranges and text selection.
typedef struct _cef_render_handler_t {
  cef_base_ref_counted_t base;
  struct _cef_accessibility_handler_t*(CEF_CALLBACK* get_accessibility_handler)(
      struct _cef_render_handler_t* self);
  // Return 0 when the rectangle isn't known; the engine then works with the one from
  // get_view_rect.
  int(CEF_CALLBACK* get_root_screen_rect)(struct _cef_render_handler_t* self, cef_browser_t* browser,
                                          cef_rect_t* rect);
  // Has no return value to decline with, so the rectangle must be filled in and must not be empty.
  // Its size is in scale-independent units and decides the size of the painted buffer.
  void(CEF_CALLBACK* get_view_rect)(struct _cef_render_handler_t* self, cef_browser_t* browser,
                                    cef_rect_t* rect);
  // Converts a point of the view into screen coordinates. Return 1 after setting both outputs and
  // 0 if they weren't provided.
  int(CEF_CALLBACK* get_screen_point)(struct _cef_render_handler_t* self, cef_browser_t* browser, int viewX,
                                      int viewY, int* screenX, int* screenY);
  int(CEF_CALLBACK* get_screen_info)(struct _cef_render_handler_t* self, cef_browser_t* browser,
                                     cef_screen_info_t* screen_info);
  void(CEF_CALLBACK* on_popup_show)(struct _cef_render_handler_t* self, cef_browser_t* browser, int show);
  void(CEF_CALLBACK* on_popup_size)(struct _cef_render_handler_t* self, cef_browser_t* browser,
                                    const cef_rect_t* rect);
  // The buffer holds width * height * 4 bytes for the whole view, even if few rectangles changed,
  // and is valid during the call. At 800 by 600 that is 1920000 bytes, and the pixel at x 10, y 2
  // starts at (2 * 800 + 10) * 4 = 6440. type tells the view from a popup, which needs a surface
  // of its own.
  void(CEF_CALLBACK* on_paint)(struct _cef_render_handler_t* self, cef_browser_t* browser,
                               cef_paint_element_type_t type, size_t dirtyRectsCount,
                               cef_rect_t const* dirtyRects, const void* buffer, int width, int height);
  // Takes the place of on_paint when shared textures are enabled for the window. It passes a
  // handle to a texture instead of pixels in memory.
  void(CEF_CALLBACK* on_accelerated_paint)(struct _cef_render_handler_t* self, cef_browser_t* browser,
                                           cef_paint_element_type_t type, size_t dirtyRectsCount,
                                           cef_rect_t const* dirtyRects, void* shared_handle);
  void(CEF_CALLBACK* get_touch_handle_size)(struct _cef_render_handler_t* self, cef_browser_t* browser,
                                            cef_horizontal_alignment_t orientation, cef_size_t* size);
  void(CEF_CALLBACK* on_touch_handle_state_changed)(struct _cef_render_handler_t* self,
                                                    cef_browser_t* browser,
                                                    const cef_touch_handle_state_t* state);
  // Return 0 to refuse the drag. After a 1 the program runs the system's drag loop and has to
  // report its end to the browser host, or the page stays in the dragging state. x and y are
  // screen coordinates.
  int(CEF_CALLBACK* start_dragging)(struct _cef_render_handler_t* self, cef_browser_t* browser,
                                    struct _cef_drag_data_t* drag_data,
                                    cef_drag_operations_mask_t allowed_ops, int x, int y);
  void(CEF_CALLBACK* update_drag_cursor)(struct _cef_render_handler_t* self, cef_browser_t* browser,
                                         cef_drag_operations_mask_t operation);
  void(CEF_CALLBACK* on_scroll_offset_changed)(struct _cef_render_handler_t* self, cef_browser_t* browser,
                                               double x, double y);
  // character_bounds has one rectangle per character of the composition, in view coordinates. They
  // serve to place the input method's candidate window beside the text.
  void(CEF_CALLBACK* on_ime_composition_range_changed)(struct _cef_render_handler_t* self,
                                                       cef_browser_t* browser,
                                                       const cef_range_t* selected_range,
                                                       size_t character_boundsCount,
                                                       cef_rect_t const* character_bounds);
  void(CEF_CALLBACK* on_text_selection_changed)(struct _cef_render_handler_t* self, cef_browser_t* browser,
                                                const cef_string_t* selected_text,
                                                const cef_range_t* selected_range);
  // The mode that means none asks for the keyboard to be hidden, so it must not be treated like
  // the default mode.
  void(CEF_CALLBACK* on_virtual_keyboard_requested)(struct _cef_render_handler_t* self,
                                                    cef_browser_t* browser, cef_text_input_mode_t input_mode);
} cef_render_handler_t;

typedef struct _cef_find_handler_t {
  cef_base_ref_counted_t base;
  // Can be called several times for one search, with preliminary counts until finalUpdate is
  // nonzero. Compare identifier with the current search to drop late results. activeMatchOrdinal
  // counts from 1, so "3 of 12" can be shown without adding one.
  void(CEF_CALLBACK* on_find_result)(struct _cef_find_handler_t* self, cef_browser_t* browser, int identifier,
                                     int count, const cef_rect_t* selectionRect, int activeMatchOrdinal,
                                     int finalUpdate);
} cef_find_handler_t;

typedef struct _cef_frame_handler_t {
  cef_base_ref_counted_t base;
  // The first notification for a frame, before it is connected to its renderer. A frame normally
  // goes through created, attached and detached; messages sent in between wait for the attach.
  void(CEF_CALLBACK* on_frame_created)(struct _cef_frame_handler_t* self, cef_browser_t* browser,
                                       cef_frame_t* frame);
  // reattached is nonzero when a known frame comes back, for example from the back-forward cache.
  // One-time setup should therefore not be repeated blindly.
  void(CEF_CALLBACK* on_frame_attached)(struct _cef_frame_handler_t* self, cef_browser_t* browser,
                                        cef_frame_t* frame, int reattached);
  void(CEF_CALLBACK* on_frame_detached)(struct _cef_frame_handler_t* self, cef_browser_t* browser,
                                        cef_frame_t* frame);
  // Either frame can be null: old_frame when the browser gets its first main frame, and new_frame
  // when the last one goes away. Check both before using them.
  void(CEF_CALLBACK* on_main_frame_changed)(struct _cef_frame_handler_t* self, cef_browser_t* browser,
                                            cef_frame_t* old_frame, cef_frame_t* new_frame);
} cef_frame_handler_t;

typedef struct _cef_print_handler_t {
  cef_base_ref_counted_t base;
  void(CEF_CALLBACK* on_print_start)(struct _cef_print_handler_t* self, cef_browser_t* browser);
  // With get_defaults nonzero the program fills in the default settings, otherwise it takes over
  // the values passed to it.
  void(CEF_CALLBACK* on_print_settings)(struct _cef_print_handler_t* self, cef_browser_t* browser,
                                        cef_print_settings_t* settings, int get_defaults);
  // Return 1 once the dialog is shown and answer later through the callback, or 0 to cancel the
  // printing at once.
  int(CEF_CALLBACK* on_print_dialog)(struct _cef_print_handler_t* self, cef_browser_t* browser,
                                     int has_selection, cef_print_dialog_callback_t* callback);
  // The pages arrive as a finished PDF file at pdf_file_path. Return 1 to send it and continue the
  // callback when the job is done, or 0 to cancel.
  int(CEF_CALLBACK* on_print_job)(struct _cef_print_handler_t* self, cef_browser_t* browser,
                                  const cef_string_t* document_name, const cef_string_t* pdf_file_path,
                                  cef_print_job_callback_t* callback);
  void(CEF_CALLBACK* on_print_reset)(struct _cef_print_handler_t* self, cef_browser_t* browser);
  // Returned by value in device units, so it scales with the argument: US Letter, 8.5 by 11
  // inches, at 300 units per inch is 2550 by 3300.
  cef_size_t(CEF_CALLBACK* get_pdf_paper_size)(struct _cef_print_handler_t* self, cef_browser_t* browser,
                                               int device_units_per_inch);
} cef_print_handler_t;

/* ---- Cookie access filter and request-context handler ---- */

typedef struct _cef_cookie_access_filter_t {
  cef_base_ref_counted_t base;
  // Return 1 to let the cookie go out and 0 to hold it back for this request. Browser and frame
  // can be null for requests that don't come from a page, such as those of a service worker.
  int(CEF_CALLBACK* can_send_cookie)(struct _cef_cookie_access_filter_t* self, cef_browser_t* browser,
                                     cef_frame_t* frame, cef_request_t* request, const cef_cookie_t* cookie);
  // Decides on a cookie arriving with the response, where 0 means that it isn't stored. One cookie
  // is asked about per call, so a response with three cookies leads to three decisions.
  int(CEF_CALLBACK* can_save_cookie)(struct _cef_cookie_access_filter_t* self, cef_browser_t* browser,
                                     cef_frame_t* frame, cef_request_t* request, cef_response_t* response,
                                     const cef_cookie_t* cookie);
} cef_cookie_access_filter_t;

typedef struct _cef_request_context_handler_t {
  cef_base_ref_counted_t base;
  void(CEF_CALLBACK* on_request_context_initialized)(struct _cef_request_context_handler_t* self,
                                                     cef_request_context_t* request_context);
  // A second chance to supply a handler, used when the browser's own client gave none. Returning
  // null keeps the default treatment. browser and frame may be null, and setting
  // disable_default_handling to 1 makes requests fail unless a handler takes them.
  cef_resource_request_handler_t*(CEF_CALLBACK* get_resource_request_handler)(
      struct _cef_request_context_handler_t* self, cef_browser_t* browser, cef_frame_t* frame,
      cef_request_t* request, int is_navigation, int is_download, const cef_string_t* request_initiator,
      int* disable_default_handling);
} cef_request_context_handler_t;

/* ---- Streams written by the engine ---- */

typedef struct _cef_stream_writer_t {
  cef_base_ref_counted_t base;
  // Follows fwrite: size is the size of one item and the result counts items, not bytes. Writing
  // 10 items of 4 bytes moves 40 bytes and returns 10, and a smaller result means a partial write.
  size_t(CEF_CALLBACK* write)(struct _cef_stream_writer_t* self, const void* ptr, size_t size, size_t n);
  // whence takes the usual SEEK_SET, SEEK_CUR and SEEK_END. As with fseek, 0 means success, the
  // reverse of the 1-for-yes results elsewhere in these structures.
  int(CEF_CALLBACK* seek)(struct _cef_stream_writer_t* self, int64 offset, int whence);
  int64(CEF_CALLBACK* tell)(struct _cef_stream_writer_t* self);
  int(CEF_CALLBACK* flush)(struct _cef_stream_writer_t* self);
  int(CEF_CALLBACK* may_block)(struct _cef_stream_writer_t* self);
} cef_stream_writer_t;

// Has the same five calls as the stream writer, but here the program supplies the functions. The
// engine can wrap such a handler in a writer, so data lands in memory or wherever the program puts
// it.
typedef struct _cef_write_handler_t {
  cef_base_ref_counted_t base;
  size_t(CEF_CALLBACK* write)(struct _cef_write_handler_t* self, const void* ptr, size_t size, size_t n);
  int(CEF_CALLBACK* seek)(struct _cef_write_handler_t* self, int64 offset, int whence);
  int64(CEF_CALLBACK* tell)(struct _cef_write_handler_t* self);
  int(CEF_CALLBACK* flush)(struct _cef_write_handler_t* self);
  // Return 1 if writing may wait on something slow such as a disk. The engine uses this hint to
  // pick the thread from which it calls the handler.
  int(CEF_CALLBACK* may_block)(struct _cef_write_handler_t* self);
} cef_write_handler_t;

/* ---- Program callbacks of asynchronous results ---- */

typedef struct _cef_resolve_callback_t {
  cef_base_ref_counted_t base;
  // Check result first: after a failed lookup there are no addresses to read. The list belongs to
  // the engine, so copy the strings that are needed later.
  void(CEF_CALLBACK* on_resolve_completed)(struct _cef_resolve_callback_t* self, cef_errorcode_t result,
                                           cef_string_list_t resolved_ips);
} cef_resolve_callback_t;

typedef struct _cef_download_image_callback_t {
  cef_base_ref_counted_t base;
  // image is null when the download failed, so check it before use; the status code alone doesn't
  // prove that a picture could be decoded.
  void(CEF_CALLBACK* on_download_image_finished)(struct _cef_download_image_callback_t* self,
                                                 const cef_string_t* image_url, int http_status_code,
                                                 cef_image_t* image);
} cef_download_image_callback_t;

#ifdef __cplusplus
}  // extern "C"

// Three four-byte fields make 12 bytes. These checks sit in the C++ part because static_assert
// without a message is C++ syntax, and they stop the build when a layout changes.
static_assert(sizeof(cef_audio_parameters_t) == 12);
// Also proves that there is no padding: four ints of the rectangle plus one int make 20 bytes,
// which matters because the regions arrive as an array.
static_assert(sizeof(cef_draggable_region_t) == sizeof(cef_rect_t) + sizeof(int));
// Six four-byte fields, a point of two ints and a float: 24 + 8 + 4 = 36.
static_assert(sizeof(cef_touch_handle_state_t) == 36);
// The number is the count of function pointers after the header, here 17. Adding or dropping one
// breaks the build, but swapping two of them leaves the size unchanged, so the order has to be
// compared by hand with the published API.
static_assert(sizeof(cef_response_t) == TMX_CEF_SLOTS_SIZE(17));
static_assert(sizeof(cef_post_data_element_t) == TMX_CEF_SLOTS_SIZE(8));
static_assert(sizeof(cef_post_data_t) == TMX_CEF_SLOTS_SIZE(7));
static_assert(sizeof(cef_resource_skip_callback_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_resource_read_callback_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_resource_handler_t) == TMX_CEF_SLOTS_SIZE(7));
static_assert(sizeof(cef_response_filter_t) == TMX_CEF_SLOTS_SIZE(2));
static_assert(sizeof(cef_urlrequest_client_t) == TMX_CEF_SLOTS_SIZE(5));
static_assert(sizeof(cef_shared_process_message_builder_t) == TMX_CEF_SLOTS_SIZE(4));
static_assert(sizeof(cef_urlrequest_t) == TMX_CEF_SLOTS_SIZE(7));
static_assert(sizeof(cef_x509cert_principal_t) == TMX_CEF_SLOTS_SIZE(9));
static_assert(sizeof(cef_x509certificate_t) == TMX_CEF_SLOTS_SIZE(10));
static_assert(sizeof(cef_sslinfo_t) == TMX_CEF_SLOTS_SIZE(2));
static_assert(sizeof(cef_sslstatus_t) == TMX_CEF_SLOTS_SIZE(5));
static_assert(sizeof(cef_select_client_certificate_callback_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_auth_callback_t) == TMX_CEF_SLOTS_SIZE(2));
static_assert(sizeof(cef_image_t) == TMX_CEF_SLOTS_SIZE(13));
static_assert(sizeof(cef_drag_data_t) == TMX_CEF_SLOTS_SIZE(26));
static_assert(sizeof(cef_print_settings_t) == TMX_CEF_SLOTS_SIZE(22));
static_assert(sizeof(cef_print_dialog_callback_t) == TMX_CEF_SLOTS_SIZE(2));
static_assert(sizeof(cef_print_job_callback_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_audio_handler_t) == TMX_CEF_SLOTS_SIZE(5));
static_assert(sizeof(cef_command_handler_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_drag_handler_t) == TMX_CEF_SLOTS_SIZE(2));
static_assert(sizeof(cef_find_handler_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_frame_handler_t) == TMX_CEF_SLOTS_SIZE(4));
static_assert(sizeof(cef_print_handler_t) == TMX_CEF_SLOTS_SIZE(6));
static_assert(sizeof(cef_cookie_access_filter_t) == TMX_CEF_SLOTS_SIZE(2));
static_assert(sizeof(cef_request_context_handler_t) == TMX_CEF_SLOTS_SIZE(2));
static_assert(sizeof(cef_stream_writer_t) == TMX_CEF_SLOTS_SIZE(5));
static_assert(sizeof(cef_write_handler_t) == TMX_CEF_SLOTS_SIZE(5));
static_assert(sizeof(cef_resolve_callback_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_download_image_callback_t) == TMX_CEF_SLOTS_SIZE(1));
#endif

#endif  // TMX_PLATFORM_ENGINE_CAPI_ENGINEHANDLEROBJECTS_H_
