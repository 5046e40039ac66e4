/*
 * The browser engine's C API, version 106.1.1, as our engine library (libcef.so) exports it: base types,
 * strings, string collections, time values, enumerations and plain records.
 *
 * Layout rules (x86-64 Linux):
 *  - Every reference-counted structure begins with cef_base_ref_counted_t; its `size` field holds
 *    sizeof(the whole structure). Function pointers follow in the order of the published C API.
 *  - Pointers, size_t and handles are 8 bytes; never assume the 32-bit sizes of the Windows API.
 *  - Texts are UTF-16 (cef_string_t == cef_string_utf16_t). The "wide" functions are UTF-32 here
 *    (wchar_t is 4 bytes on Linux): hand UTF-16 text across with the utf16 functions.
 *  - No C++ exception ever leaves a function of this API, in either direction.
 */
#ifndef TMX_PLATFORM_ENGINE_CAPI_ENGINETYPES_H_
#define TMX_PLATFORM_ENGINE_CAPI_ENGINETYPES_H_

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>
#include <time.h>
#include <wchar.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define CEF_CALLBACK
// Keeps a symbol in the dynamic symbol table even when the library is built with hidden
// visibility, so the host program can still link to it.
#define CEF_EXPORT __attribute__((visibility("default")))

/* Version of the C API this library implements. */
#define CEF_VERSION_MAJOR 106
#define CEF_VERSION_MINOR 1
#define CEF_VERSION_PATCH 1
#define CEF_COMMIT_NUMBER 0
// The text repeats the three numbers above by hand; nothing derives one from the other, so a
// version change has to touch both, and TMX_ENGINE_FILE_VERSION below as well.
#define CEF_VERSION "106.1.1"

/*
 * Version marker readable from the ELF file without loading it. The library holds the zero-terminated
 * text TMX_ENGINE_VERSION_MARKER (prefix + "106.1.1.0", the four numbers of the file version) exactly once,
 * in its own allocated ELF section named TMX_ENGINE_VERSION_SECTION. A reader may look the section up
 * in the section headers, or simply scan the file for the prefix and read up to the terminating zero.
 */
#define TMX_ENGINE_VERSION_PREFIX "TMX-ENGINE-VERSION="
#define TMX_ENGINE_FILE_VERSION "106.1.1.0"
#define TMX_ENGINE_VERSION_MARKER TMX_ENGINE_VERSION_PREFIX TMX_ENGINE_FILE_VERSION
#define TMX_ENGINE_VERSION_SECTION ".tmx_engine_version"

/* Entries of cef_version_info. */
#define CEF_VERSION_INFO_CEF_MAJOR 0
#define CEF_VERSION_INFO_CEF_MINOR 1
#define CEF_VERSION_INFO_CEF_PATCH 2
#define CEF_VERSION_INFO_CEF_COMMIT 3
// Entries 0 to 3 describe the API version and 4 to 7 the Chrome version, four numbers each, so a
// table indexed by these constants needs eight entries.
#define CEF_VERSION_INFO_CHROME_MAJOR 4
#define CEF_VERSION_INFO_CHROME_MINOR 5
#define CEF_VERSION_INFO_CHROME_BUILD 6
#define CEF_VERSION_INFO_CHROME_PATCH 7

/* Arguments of cef_api_hash. */
#define CEF_API_HASH_PLATFORM 0
#define CEF_API_HASH_UNIVERSAL 1
#define CEF_API_HASH_COMMIT 2

// char16_t is a keyword in C++ but a typedef from uchar.h in C, which is why that header is
// included for C only. The type is distinct from uint16_t in C++, so pointers to the two do not
// convert implicitly.
typedef char16_t char16;
typedef int64_t int64;
typedef uint64_t uint64;
typedef uint32_t uint32;
typedef uint16_t uint16;
typedef uint32_t cef_color_t;

/* Native handles: on this platform a window handle is a pointer-sized value (a QWidget* for our
   library's Qt back end; 0 means none). */
typedef unsigned long cef_window_handle_t;
typedef unsigned long cef_cursor_handle_t;
typedef void* cef_event_handle_t;
// pid_t is a 4-byte signed number while the thread handle below is an 8-byte unsigned one. The two
// are not interchangeable, and storing a handle in an id would cut off its upper half.
typedef pid_t cef_platform_thread_id_t;
typedef unsigned long cef_platform_thread_handle_t;

/* ---- Reference-counted header and scoped header ---- */

typedef struct _cef_base_ref_counted_t {
  // A structure that embeds this header stores its own full size here, not that of the header,
  // which is 40 bytes (8 for size plus four 8-byte pointers). The header must stay the first
  // member, so that a pointer to the whole structure and a pointer to its header hold the same
  // address.
  size_t size;
  void(CEF_CALLBACK* add_ref)(struct _cef_base_ref_counted_t* self);
  // By the convention of this API the result is nonzero when this call gave up the last reference.
  // The caller must not touch self after handing back its own reference, whatever the result.
  int(CEF_CALLBACK* release)(struct _cef_base_ref_counted_t* self);
  // With several threads holding references, the answer can be out of date as soon as it is
  // returned, unless the caller holds the only reference itself.
  int(CEF_CALLBACK* has_one_ref)(struct _cef_base_ref_counted_t* self);
  int(CEF_CALLBACK* has_at_least_one_ref)(struct _cef_base_ref_counted_t* self);
} cef_base_ref_counted_t;

// Header for objects with a single owner and no counter. It also starts with size, but the slot at
// offset 8 is del here and add_ref in the counted header, so casting one kind to the other would
// turn an add_ref call into a deletion.
typedef struct _cef_base_scoped_t {
  size_t size;
  void(CEF_CALLBACK* del)(struct _cef_base_scoped_t* self);
} cef_base_scoped_t;

/* ---- Strings ---- */

typedef struct _cef_string_wide_t {
  // One wchar_t holds a whole code point here, so U+1F600 has length 1 in this form, 2 in UTF-16
  // and 4 in UTF-8. A length must be recomputed whenever text changes form.
  wchar_t* str;
  size_t length;
  // Travels with the buffer so that str is released by the allocator that made it. By the API's
  // convention a null dtor marks text the structure does not own. Assigning the structure copies
  // only the pointers, so just one of the two copies may call dtor.
  void (*dtor)(wchar_t* str);
} cef_string_wide_t;

typedef struct _cef_string_utf8_t {
  char* str;
  // Counts bytes, not characters: "é" has length 2.
  size_t length;
  void (*dtor)(char* str);
} cef_string_utf8_t;

typedef struct _cef_string_utf16_t {
  char16* str;
  // Counts 16-bit units, not bytes and not characters. A buffer of length 5 takes 10 bytes plus 2
  // for a terminating zero, and cutting at an arbitrary index can split a surrogate pair.
  size_t length;
  void (*dtor)(char16* str);
} cef_string_utf16_t;

// The userfree types point to a structure that is itself allocated: by convention the receiver
// frees both the text and the structure, with the free function of the same width. To the compiler
// they are ordinary pointers, so it does not warn when this duty is forgotten.
typedef cef_string_wide_t* cef_string_userfree_wide_t;
typedef cef_string_utf8_t* cef_string_userfree_utf8_t;
typedef cef_string_utf16_t* cef_string_userfree_utf16_t;

// This alias and the next select the default text form together; changing just one would make
// returned strings differ in width from passed ones.
typedef cef_string_utf16_t cef_string_t;
typedef cef_string_userfree_utf16_t cef_string_userfree_t;

/* Opaque string collections, allocated and freed by the library. */
typedef struct _cef_string_list_t* cef_string_list_t;
// Each collection has its own incomplete structure type, so the compiler rejects a list where a
// map is expected. The typedef is already a pointer; copying it copies the handle and not the
// contents.
typedef struct _cef_string_map_t* cef_string_map_t;
typedef struct _cef_string_multimap_t* cef_string_multimap_t;

/* ---- Time ---- */

typedef struct _cef_time_t {
  int year;
  // By the API's convention January is 1 and year is the full year. struct tm counts months from 0
  // and years from 1900, so converting between them needs both adjustments: tm_mon 0 and tm_year
  // 122 become month 1 and year 2022.
  int month;
  // Comes before day_of_month, which matters for positional initialisers: { 2022, 10, 6, 15 } is a
  // weekday of 6 and the 15th of the month.
  int day_of_week;
  int day_of_month;
  int hour;
  int minute;
  int second;
  int millisecond;
} cef_time_t;

/* Microseconds since 1601-01-01 00:00 UTC. */
typedef struct _cef_basetime_t {
  // The Unix epoch lies 11644473600 seconds after this starting point, so Unix time 0 is
  // 11644473600000000 here. Converting from time_t means adding that number of seconds first and
  // then multiplying by 1000000, in 64-bit arithmetic.
  int64 val;
} cef_basetime_t;

/* ---- Enumerations ---- */

typedef enum {
  // The names get their numbers from their position, 0 for TID_UI up to 6 for TID_RENDERER. The
  // host program is compiled with these numbers, so a new entry in the middle would silently
  // redirect its calls.
  TID_UI,
  TID_FILE_BACKGROUND,
  TID_FILE_USER_VISIBLE,
  TID_FILE_USER_BLOCKING,
  TID_PROCESS_LAUNCHER,
  TID_IO,
  TID_RENDERER,
} cef_thread_id_t;

typedef enum {
  TP_BACKGROUND,
  TP_NORMAL,
  TP_DISPLAY,
  TP_REALTIME_AUDIO,
} cef_thread_priority_t;

typedef enum {
  ML_TYPE_DEFAULT,
  ML_TYPE_UI,
  ML_TYPE_IO,
} cef_message_loop_type_t;

typedef enum {
  COM_INIT_MODE_NONE,
  COM_INIT_MODE_STA,
  COM_INIT_MODE_MTA,
} cef_com_init_mode_t;

typedef enum {
  PID_BROWSER,
  PID_RENDERER,
} cef_process_id_t;

typedef enum {
  // Zero-filled memory reads as invalid, which is different from VTYPE_NULL (1), the type of a
  // value that exists and is null.
  VTYPE_INVALID = 0,
  VTYPE_NULL,
  VTYPE_BOOL,
  VTYPE_INT,
  VTYPE_DOUBLE,
  VTYPE_STRING,
  VTYPE_BINARY,
  VTYPE_DICTIONARY,
  VTYPE_LIST,
} cef_value_type_t;

typedef enum {
  LOGSEVERITY_DEFAULT,
  LOGSEVERITY_VERBOSE,
  // Shares the value 1 with LOGSEVERITY_VERBOSE, so a switch cannot have a case for both. Counting
  // goes on from there: INFO is 2, WARNING 3, ERROR 4 and FATAL 5.
  LOGSEVERITY_DEBUG = LOGSEVERITY_VERBOSE,
  LOGSEVERITY_INFO,
  LOGSEVERITY_WARNING,
  LOGSEVERITY_ERROR,
  LOGSEVERITY_FATAL,
  LOGSEVERITY_DISABLE = 99
} cef_log_severity_t;

/* Severities of cef_log (the internal logging call). */
#define CEF_LOG_INFO 0
// This scale is not cef_log_severity_t: a warning is 1 here and 3 there. Passing
// LOGSEVERITY_WARNING to cef_log would be read as CEF_LOG_FATAL, so severities have to be
// translated.
#define CEF_LOG_WARNING 1
#define CEF_LOG_ERROR 2
#define CEF_LOG_FATAL 3

typedef enum {
  // Three states, not a boolean: STATE_DISABLED is 2, so a plain truth test would take it for
  // switched on. Compare with the named values. Zero-filled settings read as STATE_DEFAULT, which
  // expresses no choice.
  STATE_DEFAULT = 0,
  STATE_ENABLED,
  STATE_DISABLED,
} cef_state_t;

typedef enum {
  WOD_UNKNOWN,
  WOD_CURRENT_TAB,
  WOD_SINGLETON_TAB,
  WOD_NEW_FOREGROUND_TAB,
  WOD_NEW_BACKGROUND_TAB,
  WOD_NEW_POPUP,
  WOD_NEW_WINDOW,
  WOD_SAVE_TO_DISK,
  WOD_OFF_THE_RECORD,
  WOD_IGNORE_ACTION
} cef_window_open_disposition_t;

typedef enum {
  // The low byte holds one source value and the upper bits hold flags. As the link source is 0, it
  // cannot be tested with a bitwise and; mask first and then compare.
  TT_LINK = 0,
  TT_EXPLICIT = 1,
  TT_AUTO_SUBFRAME = 3,
  TT_MANUAL_SUBFRAME = 4,
  TT_FORM_SUBMIT = 7,
  TT_RELOAD = 8,
  // Separates the source from the flags: 0x60000001 & 0xFF is 1, TT_EXPLICIT, and the rest says
  // that it ended a chain and was a client redirect.
  TT_SOURCE_MASK = 0xFF,
  TT_BLOCKED_FLAG = 0x00800000,
  TT_FORWARD_BACK_FLAG = 0x01000000,
  TT_DIRECT_LOAD_FLAG = 0x02000000,
  TT_CHAIN_START_FLAG = 0x10000000,
  TT_CHAIN_END_FLAG = 0x20000000,
  TT_CLIENT_REDIRECT_FLAG = 0x40000000,
  // Does not fit a signed 32-bit int, so the enumeration is unsigned with GCC and Clang. Keep such
  // values in a uint32; in an int this one turns negative.
  TT_SERVER_REDIRECT_FLAG = 0x80000000,
  // The union of the client and server redirect bits. A nonzero result of masking means either
  // kind; comparing for equality with the mask would demand both.
  TT_IS_REDIRECT_MASK = 0xC0000000,
  TT_QUALIFIER_MASK = 0xFFFFFF00,
} cef_transition_type_t;

/* Network error codes: 0 is no error; a few that this library reports. */
typedef enum {
  ERR_NONE = 0,
  // Errors are all negative, so a test for less than zero covers every failure. The numbers have
  // gaps and cannot serve as array indexes.
  ERR_FAILED = -2,
  ERR_ABORTED = -3,
  ERR_INVALID_ARGUMENT = -4,
  ERR_FILE_NOT_FOUND = -6,
  ERR_TIMED_OUT = -7,
  ERR_ACCESS_DENIED = -10,
  ERR_NOT_IMPLEMENTED = -11,
  ERR_CONNECTION_CLOSED = -100,
  ERR_CONNECTION_RESET = -101,
  ERR_CONNECTION_REFUSED = -102,
  ERR_CONNECTION_FAILED = -104,
  ERR_NAME_NOT_RESOLVED = -105,
  ERR_INTERNET_DISCONNECTED = -106,
  ERR_SSL_PROTOCOL_ERROR = -107,
  ERR_SSL_CLIENT_AUTH_CERT_NEEDED = -110,
  ERR_TUNNEL_CONNECTION_FAILED = -111,
  ERR_PROXY_CONNECTION_FAILED = -130,
  ERR_CERT_COMMON_NAME_INVALID = -200,
  ERR_CERT_DATE_INVALID = -201,
  ERR_CERT_AUTHORITY_INVALID = -202,
  ERR_CERT_INVALID = -207,
  ERR_INVALID_URL = -300,
  ERR_UNKNOWN_URL_SCHEME = -302,
  ERR_TOO_MANY_REDIRECTS = -310,
  ERR_UNSAFE_REDIRECT = -311,
  ERR_INVALID_RESPONSE = -320,
  ERR_EMPTY_RESPONSE = -324,
  ERR_CACHE_MISS = -400,
  ERR_FILE_EXISTS = -630,
} cef_errorcode_t;

typedef enum {
  CT_POINTER = 0,
  CT_CROSS,
  CT_HAND,
  CT_IBEAM,
  CT_WAIT,
  CT_HELP,
  // An explicit number, since the list skips the shapes between CT_HELP (5) and this one. Hiding
  // the cursor is therefore 37, while 0 is the ordinary pointer.
  CT_NONE = 37,
  CT_CUSTOM = 45,
} cef_cursor_type_t;

typedef enum {
  PET_VIEW = 0,
  PET_POPUP,
} cef_paint_element_type_t;

typedef enum {
  MBT_LEFT = 0,
  MBT_MIDDLE,
  MBT_RIGHT,
} cef_mouse_button_type_t;

typedef enum {
  KEYEVENT_RAWKEYDOWN = 0,
  KEYEVENT_KEYDOWN,
  KEYEVENT_KEYUP,
  KEYEVENT_CHAR
} cef_key_event_type_t;

typedef enum {
  CEF_TET_RELEASED = 0,
  CEF_TET_PRESSED,
  CEF_TET_MOVED,
  CEF_TET_CANCELLED
} cef_touch_event_type_t;

typedef enum {
  CEF_POINTER_TYPE_TOUCH = 0,
  CEF_POINTER_TYPE_MOUSE,
  CEF_POINTER_TYPE_PEN,
  CEF_POINTER_TYPE_ERASER,
  CEF_POINTER_TYPE_UNKNOWN
} cef_pointer_type_t;

typedef enum {
  DRAG_OPERATION_NONE = 0,
  DRAG_OPERATION_COPY = 1,
  DRAG_OPERATION_LINK = 2,
  DRAG_OPERATION_GENERIC = 4,
  DRAG_OPERATION_PRIVATE = 8,
  DRAG_OPERATION_MOVE = 16,
  DRAG_OPERATION_DELETE = 32,
  // Sets all 32 bits, not just the six named ones, whose sum is 63. Test single operations with a
  // bitwise and; comparing a mask of all named operations with this value fails.
  DRAG_OPERATION_EVERY = 0xFFFFFFFF
} cef_drag_operations_mask_t;

typedef enum {
  FILE_DIALOG_OPEN = 0,
  FILE_DIALOG_OPEN_MULTIPLE,
  FILE_DIALOG_OPEN_FOLDER,
  FILE_DIALOG_SAVE,
} cef_file_dialog_mode_t;

typedef enum {
  CEF_CUS_SOLID,
  CEF_CUS_DOT,
  CEF_CUS_DASH,
  CEF_CUS_NONE,
} cef_composition_underline_style_t;

typedef enum {
  PDF_PRINT_MARGIN_DEFAULT,
  PDF_PRINT_MARGIN_NONE,
  PDF_PRINT_MARGIN_MINIMUM,
  PDF_PRINT_MARGIN_CUSTOM,
} cef_pdf_print_margin_type_t;

typedef enum {
  DOM_DOCUMENT_TYPE_UNKNOWN = 0,
  DOM_DOCUMENT_TYPE_HTML,
  DOM_DOCUMENT_TYPE_XHTML,
  DOM_DOCUMENT_TYPE_PLUGIN,
} cef_dom_document_type_t;

typedef enum {
  DOM_NODE_TYPE_UNSUPPORTED = 0,
  DOM_NODE_TYPE_ELEMENT,
  DOM_NODE_TYPE_ATTRIBUTE,
  DOM_NODE_TYPE_TEXT,
  DOM_NODE_TYPE_CDATA_SECTION,
  // From here on the numbers leave those of the DOM standard's nodeType, which has 7 for a
  // processing instruction where this has 5, and 9 for a document where this has 7. Types 1 to 4
  // agree, so a direct cast would work for elements and text and fail for documents.
  DOM_NODE_TYPE_PROCESSING_INSTRUCTIONS,
  DOM_NODE_TYPE_COMMENT,
  DOM_NODE_TYPE_DOCUMENT,
  DOM_NODE_TYPE_DOCUMENT_TYPE,
  DOM_NODE_TYPE_DOCUMENT_FRAGMENT,
} cef_dom_node_type_t;

typedef enum {
  PK_DIR_CURRENT,
  PK_DIR_EXE,
  PK_DIR_MODULE,
  PK_DIR_TEMP,
  PK_FILE_EXE,
  PK_FILE_MODULE,
  PK_LOCAL_APP_DATA,
  PK_USER_DATA,
  PK_DIR_RESOURCES,
} cef_path_key_t;

typedef enum {
  JSON_PARSER_RFC = 0,
  JSON_PARSER_ALLOW_TRAILING_COMMAS = 1 << 0,
} cef_json_parser_options_t;

typedef enum {
  JSON_WRITER_DEFAULT = 0,
  JSON_WRITER_OMIT_BINARY_VALUES = 1 << 0,
  JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION = 1 << 1,
  JSON_WRITER_PRETTY_PRINT = 1 << 2,
} cef_json_writer_options_t;

typedef enum {
  UU_NONE = 0,
  UU_NORMAL = 1 << 0,
  UU_SPACES = 1 << 1,
  UU_PATH_SEPARATORS = 1 << 2,
  UU_URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS = 1 << 3,
  UU_REPLACE_PLUS_WITH_SPACE = 1 << 4,
} cef_uri_unescape_rule_t;

typedef enum {
  XML_ENCODING_NONE = 0,
  XML_ENCODING_UTF8,
  XML_ENCODING_UTF16LE,
  XML_ENCODING_UTF16BE,
  XML_ENCODING_ASCII,
} cef_xml_encoding_type_t;

typedef enum {
  CERT_STATUS_NONE = 0,
  CERT_STATUS_COMMON_NAME_INVALID = 1 << 0,
  CERT_STATUS_DATE_INVALID = 1 << 1,
  CERT_STATUS_AUTHORITY_INVALID = 1 << 2,
  // Bit 3 is skipped, as are bits 9, 12 and 18 further down. Keep the explicit shifts; renumbering
  // without gaps would change the meaning of stored or passed masks.
  CERT_STATUS_NO_REVOCATION_MECHANISM = 1 << 4,
  CERT_STATUS_UNABLE_TO_CHECK_REVOCATION = 1 << 5,
  CERT_STATUS_REVOKED = 1 << 6,
  CERT_STATUS_INVALID = 1 << 7,
  CERT_STATUS_WEAK_SIGNATURE_ALGORITHM = 1 << 8,
  CERT_STATUS_NON_UNIQUE_NAME = 1 << 10,
  CERT_STATUS_WEAK_KEY = 1 << 11,
  CERT_STATUS_PINNED_KEY_MISSING = 1 << 13,
  CERT_STATUS_NAME_CONSTRAINT_VIOLATION = 1 << 14,
  CERT_STATUS_VALIDITY_TOO_LONG = 1 << 15,
  // Not every bit is an error: this one and CERT_STATUS_REV_CHECKING_ENABLED are descriptive. A
  // nonzero status alone therefore does not mean a bad certificate.
  CERT_STATUS_IS_EV = 1 << 16,
  CERT_STATUS_REV_CHECKING_ENABLED = 1 << 17,
  CERT_STATUS_SHA1_SIGNATURE_PRESENT = 1 << 19,
  CERT_STATUS_CT_COMPLIANCE_FAILED = 1 << 20,
} cef_cert_status_t;

typedef enum {
  SCALE_FACTOR_NONE = 0,
  // The enumerators are ordinals, not percentages: SCALE_FACTOR_200P is 7. A real factor needs a
  // lookup.
  SCALE_FACTOR_100P,
  SCALE_FACTOR_125P,
  SCALE_FACTOR_133P,
  SCALE_FACTOR_140P,
  SCALE_FACTOR_150P,
  SCALE_FACTOR_180P,
  SCALE_FACTOR_200P,
  SCALE_FACTOR_250P,
  SCALE_FACTOR_300P,
} cef_scale_factor_t;

typedef enum {
  // Means that no SameSite attribute was given, which is different from the next value, where the
  // cookie explicitly asks for no restriction.
  CEF_COOKIE_SAME_SITE_UNSPECIFIED,
  CEF_COOKIE_SAME_SITE_NO_RESTRICTION,
  CEF_COOKIE_SAME_SITE_LAX_MODE,
  CEF_COOKIE_SAME_SITE_STRICT_MODE,
} cef_cookie_same_site_t;

typedef enum {
  // The negative value makes the enumeration signed, and zero-filled cookies get medium priority
  // rather than low.
  CEF_COOKIE_PRIORITY_LOW = -1,
  CEF_COOKIE_PRIORITY_MEDIUM = 0,
  CEF_COOKIE_PRIORITY_HIGH = 1,
} cef_cookie_priority_t;

typedef enum {
  // Options combine with a bitwise or: standard, secure and CORS-enabled together are 1 + 8 + 16 =
  // 25.
  CEF_SCHEME_OPTION_NONE = 0,
  CEF_SCHEME_OPTION_STANDARD = 1 << 0,
  CEF_SCHEME_OPTION_LOCAL = 1 << 1,
  CEF_SCHEME_OPTION_DISPLAY_ISOLATED = 1 << 2,
  CEF_SCHEME_OPTION_SECURE = 1 << 3,
  CEF_SCHEME_OPTION_CORS_ENABLED = 1 << 4,
  CEF_SCHEME_OPTION_CSP_BYPASSING = 1 << 5,
  CEF_SCHEME_OPTION_FETCH_ENABLED = 1 << 6,
} cef_scheme_options_t;

typedef enum {
  CEF_DOWNLOAD_INTERRUPT_NONE = 0,
} cef_download_interrupt_reason_t;

/* Event flags of mouse and key events. */
typedef enum {
  EVENTFLAG_NONE = 0,
  // One mask carries keys and mouse buttons together: Shift and Control held while dragging with
  // the left button gives 2 + 4 + 16 = 22.
  EVENTFLAG_CAPS_LOCK_ON = 1 << 0,
  EVENTFLAG_SHIFT_DOWN = 1 << 1,
  EVENTFLAG_CONTROL_DOWN = 1 << 2,
  EVENTFLAG_ALT_DOWN = 1 << 3,
  EVENTFLAG_LEFT_MOUSE_BUTTON = 1 << 4,
  EVENTFLAG_MIDDLE_MOUSE_BUTTON = 1 << 5,
  EVENTFLAG_RIGHT_MOUSE_BUTTON = 1 << 6,
  EVENTFLAG_COMMAND_DOWN = 1 << 7,
  EVENTFLAG_NUM_LOCK_ON = 1 << 8,
  EVENTFLAG_IS_KEY_PAD = 1 << 9,
  EVENTFLAG_IS_LEFT = 1 << 10,
  EVENTFLAG_IS_RIGHT = 1 << 11,
  EVENTFLAG_ALTGR_DOWN = 1 << 12,
  EVENTFLAG_IS_REPEAT = 1 << 13,
} cef_event_flags_t;

/* Context-menu type flags and commands used by this library. */
typedef enum {
  CM_TYPEFLAG_NONE = 0,
  CM_TYPEFLAG_PAGE = 1 << 0,
  CM_TYPEFLAG_FRAME = 1 << 1,
  CM_TYPEFLAG_LINK = 1 << 2,
  CM_TYPEFLAG_MEDIA = 1 << 3,
  CM_TYPEFLAG_SELECTION = 1 << 4,
  CM_TYPEFLAG_EDITABLE = 1 << 5,
} cef_context_menu_type_flags_t;

typedef enum {
  MENUITEMTYPE_NONE,
  MENUITEMTYPE_COMMAND,
  MENUITEMTYPE_CHECK,
  MENUITEMTYPE_RADIO,
  MENUITEMTYPE_SEPARATOR,
  MENUITEMTYPE_SUBMENU,
} cef_menu_item_type_t;

typedef enum {
  CEF_MENU_COLOR_TEXT,
  CEF_MENU_COLOR_TEXT_HOVERED,
  CEF_MENU_COLOR_TEXT_ACCELERATOR,
  CEF_MENU_COLOR_TEXT_ACCELERATOR_HOVERED,
  CEF_MENU_COLOR_BACKGROUND,
  CEF_MENU_COLOR_BACKGROUND_HOVERED,
  // Not a colour but the number of colours, 6, usable as an array size. It must stay last for that
  // to hold.
  CEF_MENU_COLOR_COUNT,
} cef_menu_color_type_t;

typedef enum {
  CM_MEDIATYPE_NONE,
  CM_MEDIATYPE_IMAGE,
  CM_MEDIATYPE_VIDEO,
  CM_MEDIATYPE_AUDIO,
  CM_MEDIATYPE_CANVAS,
  CM_MEDIATYPE_FILE,
  CM_MEDIATYPE_PLUGIN,
} cef_context_menu_media_type_t;

typedef enum {
  CM_MEDIAFLAG_NONE = 0,
} cef_context_menu_media_state_flags_t;

typedef enum {
  CM_EDITFLAG_NONE = 0,
  CM_EDITFLAG_CAN_UNDO = 1 << 0,
  CM_EDITFLAG_CAN_REDO = 1 << 1,
  CM_EDITFLAG_CAN_CUT = 1 << 2,
  CM_EDITFLAG_CAN_COPY = 1 << 3,
  CM_EDITFLAG_CAN_PASTE = 1 << 4,
  CM_EDITFLAG_CAN_DELETE = 1 << 5,
  CM_EDITFLAG_CAN_SELECT_ALL = 1 << 6,
  CM_EDITFLAG_CAN_TRANSLATE = 1 << 7,
  CM_EDITFLAG_CAN_EDIT_RICHLY = 1 << 8,
} cef_context_menu_edit_state_flags_t;

typedef enum {
  QM_EDITFLAG_NONE = 0,
  QM_EDITFLAG_CAN_ELLIPSIS = 1 << 0,
  // These bits differ from the CM_EDITFLAG ones for the same action: cut is 2 here and 4 there,
  // copy 4 against 8, paste 8 against 16. The two masks cannot be exchanged.
  QM_EDITFLAG_CAN_CUT = 1 << 1,
  QM_EDITFLAG_CAN_COPY = 1 << 2,
  QM_EDITFLAG_CAN_PASTE = 1 << 3,
} cef_quick_menu_edit_state_flags_t;

/* Command ids of the standard context-menu items. */
typedef enum {
  MENU_ID_BACK = 100,
  MENU_ID_FORWARD = 101,
  MENU_ID_RELOAD = 102,
  MENU_ID_RELOAD_NOCACHE = 103,
  MENU_ID_STOPLOAD = 104,
  MENU_ID_UNDO = 110,
  MENU_ID_REDO = 111,
  MENU_ID_CUT = 112,
  MENU_ID_COPY = 113,
  MENU_ID_PASTE = 114,
  MENU_ID_DELETE = 115,
  MENU_ID_SELECT_ALL = 116,
  MENU_ID_FIND = 130,
  MENU_ID_PRINT = 131,
  MENU_ID_VIEW_SOURCE = 132,
  // Commands of the host program belong between this and MENU_ID_USER_LAST, 2001 ids with both
  // ends included, where they cannot collide with the standard items above.
  MENU_ID_USER_FIRST = 26500,
  MENU_ID_USER_LAST = 28500,
} cef_menu_id_t;

/* ---- Plain records ---- */

typedef struct _cef_point_t {
  int x;
  int y;
} cef_point_t;

typedef struct _cef_rect_t {
  int x;
  int y;
  int width;
  int height;
} cef_rect_t;

typedef struct _cef_size_t {
  int width;
  int height;
} cef_size_t;

typedef struct _cef_range_t {
  int from;
  int to;
} cef_range_t;

typedef struct _cef_insets_t {
  // The order is top, left, bottom, right, unlike the margins of cef_pdf_print_settings_t and
  // unlike CSS, so positional initialisers and block copies between them would swap left and
  // right.
  int top;
  int left;
  int bottom;
  int right;
} cef_insets_t;

/* Kinds of page dialogs, request answers and request details carried by the browser handlers. */
typedef enum {
  JSDIALOGTYPE_ALERT = 0,
  JSDIALOGTYPE_CONFIRM,
  JSDIALOGTYPE_PROMPT,
} cef_jsdialog_type_t;

typedef enum {
  // Zero cancels, so a handler that returns a zero-filled result stops the request instead of
  // letting it pass.
  RV_CANCEL = 0,
  RV_CONTINUE,
  RV_CONTINUE_ASYNC,
} cef_return_value_t;

typedef enum {
  REFERRER_POLICY_CLEAR_REFERRER_ON_TRANSITION_FROM_SECURE_TO_INSECURE = 0,
  REFERRER_POLICY_DEFAULT = REFERRER_POLICY_CLEAR_REFERRER_ON_TRANSITION_FROM_SECURE_TO_INSECURE,
  REFERRER_POLICY_REDUCE_REFERRER_GRANULARITY_ON_TRANSITION_CROSS_ORIGIN,
  REFERRER_POLICY_ORIGIN_ONLY_ON_TRANSITION_CROSS_ORIGIN,
  REFERRER_POLICY_NEVER_CLEAR_REFERRER,
  REFERRER_POLICY_ORIGIN,
  REFERRER_POLICY_CLEAR_REFERRER_ON_TRANSITION_CROSS_ORIGIN,
  REFERRER_POLICY_ORIGIN_CLEAR_ON_TRANSITION_FROM_SECURE_TO_INSECURE,
  REFERRER_POLICY_NO_REFERRER,
  // An alias of the last policy, 7, giving range checks an upper limit. It has to be moved when a
  // policy is appended.
  REFERRER_POLICY_LAST_VALUE = REFERRER_POLICY_NO_REFERRER,
} cef_referrer_policy_t;

typedef enum {
  RT_MAIN_FRAME = 0,
  RT_SUB_FRAME,
  RT_STYLESHEET,
  RT_SCRIPT,
  RT_IMAGE,
  RT_FONT_RESOURCE,
  RT_SUB_RESOURCE,
  RT_OBJECT,
  RT_MEDIA,
  RT_WORKER,
  RT_SHARED_WORKER,
  RT_PREFETCH,
  RT_FAVICON,
  RT_XHR,
  RT_PING,
  RT_SERVICE_WORKER,
  RT_CSP_REPORT,
  RT_PLUGIN_RESOURCE,
  // Skips 18, since RT_PLUGIN_RESOURCE is 17; the next entry follows on as 20. A table indexed by
  // this type needs 21 entries with one unused.
  RT_NAVIGATION_PRELOAD_MAIN_FRAME = 19,
  RT_NAVIGATION_PRELOAD_SUB_FRAME,
} cef_resource_type_t;

typedef enum {
  UR_UNKNOWN = 0,
  UR_SUCCESS,
  UR_IO_PENDING,
  UR_CANCELED,
  UR_FAILED,
} cef_urlrequest_status_t;

/* Flags of a request (cef_request_t.set_flags). */
typedef enum {
  UR_FLAG_NONE = 0,
  UR_FLAG_SKIP_CACHE = 1 << 0,
  UR_FLAG_ONLY_FROM_CACHE = 1 << 1,
  UR_FLAG_DISABLE_CACHE = 1 << 2,
  UR_FLAG_ALLOW_STORED_CREDENTIALS = 1 << 3,
  UR_FLAG_REPORT_UPLOAD_PROGRESS = 1 << 4,
  UR_FLAG_NO_DOWNLOAD_DATA = 1 << 5,
  UR_FLAG_NO_RETRY_ON_5XX = 1 << 6,
  UR_FLAG_STOP_ON_REDIRECT = 1 << 7,
} cef_urlrequest_flags_t;

typedef enum {
  // Zero stands for an abnormal end, not for a normal exit, so this type cannot be tested like a
  // process exit code.
  TS_ABNORMAL_TERMINATION,
  TS_PROCESS_WAS_KILLED,
  TS_PROCESS_CRASHED,
  TS_PROCESS_OOM,
} cef_termination_status_t;

typedef enum {
  FOCUS_SOURCE_NAVIGATION = 0,
  FOCUS_SOURCE_SYSTEM,
} cef_focus_source_t;

typedef enum {
  CEF_MEDIA_PERMISSION_NONE = 0,
  CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE = 1 << 0,
  CEF_MEDIA_PERMISSION_DEVICE_VIDEO_CAPTURE = 1 << 1,
  CEF_MEDIA_PERMISSION_DESKTOP_AUDIO_CAPTURE = 1 << 2,
  CEF_MEDIA_PERMISSION_DESKTOP_VIDEO_CAPTURE = 1 << 3,
} cef_media_access_permission_types_t;

typedef enum {
  // A numbering separate from the media access bits above: camera capture is 2 there and
  // CEF_PERMISSION_TYPE_CAMERA_STREAM is 8 here.
  CEF_PERMISSION_TYPE_NONE = 0,
  CEF_PERMISSION_TYPE_ACCESSIBILITY_EVENTS = 1 << 0,
  CEF_PERMISSION_TYPE_AR_SESSION = 1 << 1,
  CEF_PERMISSION_TYPE_CAMERA_PAN_TILT_ZOOM = 1 << 2,
  CEF_PERMISSION_TYPE_CAMERA_STREAM = 1 << 3,
  CEF_PERMISSION_TYPE_CLIPBOARD = 1 << 4,
  CEF_PERMISSION_TYPE_TOP_LEVEL_STORAGE_ACCESS = 1 << 5,
  CEF_PERMISSION_TYPE_DISK_QUOTA = 1 << 6,
  CEF_PERMISSION_TYPE_LOCAL_FONTS = 1 << 7,
  CEF_PERMISSION_TYPE_GEOLOCATION = 1 << 8,
  CEF_PERMISSION_TYPE_IDLE_DETECTION = 1 << 9,
  CEF_PERMISSION_TYPE_MIC_STREAM = 1 << 10,
  CEF_PERMISSION_TYPE_MIDI_SYSEX = 1 << 11,
  CEF_PERMISSION_TYPE_MULTIPLE_DOWNLOADS = 1 << 12,
  CEF_PERMISSION_TYPE_NOTIFICATIONS = 1 << 13,
  CEF_PERMISSION_TYPE_PROTECTED_MEDIA_IDENTIFIER = 1 << 14,
  CEF_PERMISSION_TYPE_REGISTER_PROTOCOL_HANDLER = 1 << 15,
  CEF_PERMISSION_TYPE_SECURITY_ATTESTATION = 1 << 16,
  CEF_PERMISSION_TYPE_STORAGE_ACCESS = 1 << 17,
  CEF_PERMISSION_TYPE_VR_SESSION = 1 << 18,
  CEF_PERMISSION_TYPE_WINDOW_MANAGEMENT = 1 << 19,
} cef_permission_request_types_t;

typedef enum {
  // Zero means consent, so a result variable should be set explicitly before it is passed on;
  // zero-filled memory would read as an acceptance.
  CEF_PERMISSION_RESULT_ACCEPT = 0,
  CEF_PERMISSION_RESULT_DENY,
  CEF_PERMISSION_RESULT_DISMISS,
  CEF_PERMISSION_RESULT_IGNORE,
} cef_permission_request_result_t;

typedef struct _cef_main_args_t {
  int argc;
  // Only the pointer is held here, so the argument array has to stay alive for as long as the
  // record is used.
  char** argv;
} cef_main_args_t;

/* Window-creation record. parent_window is the host widget (a QWidget*) or 0 for a top-level
   window; style, ex_style and menu are kept for the program's sake and ignored by this library. */
typedef struct _cef_window_info_t {
  uint32 ex_style;
  // Aligned to 8 bytes, which leaves 4 bytes of padding after ex_style. This record has no size
  // field, so a layout mismatch between program and library cannot be noticed at run time.
  cef_string_t window_name;
  uint32 style;
  cef_rect_t bounds;
  cef_window_handle_t parent_window;
  void* menu;
  int windowless_rendering_enabled;
  int shared_texture_enabled;
  int external_begin_frame_enabled;
  cef_window_handle_t window;
} cef_window_info_t;

typedef struct _cef_settings_t {
  // Holds sizeof(cef_settings_t), set by whoever fills the record. Each text below has its own
  // dtor, so the record is released string by string.
  size_t size;
  int no_sandbox;
  cef_string_t browser_subprocess_path;
  cef_string_t framework_dir_path;
  cef_string_t main_bundle_path;
  int chrome_runtime;
  int multi_threaded_message_loop;
  int external_message_pump;
  int windowless_rendering_enabled;
  int command_line_args_disabled;
  cef_string_t cache_path;
  cef_string_t root_cache_path;
  cef_string_t user_data_path;
  int persist_session_cookies;
  int persist_user_preferences;
  cef_string_t user_agent;
  cef_string_t user_agent_product;
  cef_string_t locale;
  cef_string_t log_file;
  cef_log_severity_t log_severity;
  cef_string_t javascript_flags;
  cef_string_t resources_dir_path;
  cef_string_t locales_dir_path;
  int pack_loading_disabled;
  int remote_debugging_port;
  int uncaught_exception_stack_size;
  cef_color_t background_color;
  cef_string_t accept_language_list;
  cef_string_t cookieable_schemes_list;
  int cookieable_schemes_exclude_defaults;
} cef_settings_t;

typedef struct _cef_request_context_settings_t {
  size_t size;
  // Same name as in cef_settings_t but at offset 8 instead of 112, so settings must be carried
  // over field by field and never with a block copy.
  cef_string_t cache_path;
  int persist_session_cookies;
  int persist_user_preferences;
  cef_string_t accept_language_list;
  cef_string_t cookieable_schemes_list;
  int cookieable_schemes_exclude_defaults;
} cef_request_context_settings_t;

typedef struct _cef_browser_settings_t {
  size_t size;
  int windowless_frame_rate;
  cef_string_t standard_font_family;
  cef_string_t fixed_font_family;
  cef_string_t serif_font_family;
  cef_string_t sans_serif_font_family;
  cef_string_t cursive_font_family;
  cef_string_t fantasy_font_family;
  int default_font_size;
  int default_fixed_font_size;
  int minimum_font_size;
  int minimum_logical_font_size;
  cef_string_t default_encoding;
  cef_state_t remote_fonts;
  cef_state_t javascript;
  cef_state_t javascript_close_windows;
  cef_state_t javascript_access_clipboard;
  cef_state_t javascript_dom_paste;
  cef_state_t image_loading;
  cef_state_t image_shrink_standalone_to_fit;
  cef_state_t text_area_resize;
  cef_state_t tab_to_links;
  cef_state_t local_storage;
  cef_state_t databases;
  cef_state_t webgl;
  cef_color_t background_color;
  cef_string_t accept_language_list;
  cef_state_t chrome_status_bubble;
} cef_browser_settings_t;

typedef struct _cef_urlparts_t {
  cef_string_t full_url;  // the whole address, canonical form
  cef_string_t scheme;
  cef_string_t username;
  cef_string_t password;
  cef_string_t host;
  // The port is text like the other parts, so using it as a number requires parsing.
  cef_string_t port;
  cef_string_t origin;
  cef_string_t path;
  cef_string_t query;
  cef_string_t fragment;
} cef_urlparts_t;

typedef struct _cef_cookie_t {
  cef_string_t name;
  cef_string_t value;
  cef_string_t domain;
  cef_string_t path;
  int secure;
  int httponly;
  cef_basetime_t creation;
  cef_basetime_t last_access;
  // Says whether expires counts. When it is 0 the cookie lasts for the session, and expires must
  // not be read as a date.
  int has_expires;
  cef_basetime_t expires;
  cef_cookie_same_site_t same_site;
  cef_cookie_priority_t priority;
} cef_cookie_t;

typedef struct _cef_cursor_info_t {
  cef_point_t hotspot;
  float image_scale_factor;
  void* buffer;
  cef_size_t size;
} cef_cursor_info_t;

typedef struct _cef_popup_features_t {
  int x;
  // The Set fields tell a requested value from an absent one: x = 0 with xSet = 1 asks for the
  // left edge, while xSet = 0 means no position was requested.
  int xSet;
  int y;
  int ySet;
  int width;
  int widthSet;
  int height;
  int heightSet;
  int menuBarVisible;
  int statusBarVisible;
  int toolBarVisible;
  int scrollbarsVisible;
} cef_popup_features_t;

typedef struct _cef_key_event_t {
  cef_key_event_type_t type;
  uint32 modifiers;
  int windows_key_code;
  int native_key_code;
  int is_system_key;
  // A single UTF-16 unit, so a character beyond U+FFFF does not fit into one event and needs its
  // two surrogates in separate ones.
  char16 character;
  char16 unmodified_character;
  int focus_on_editable_field;
} cef_key_event_t;

typedef struct _cef_mouse_event_t {
  int x;
  int y;
  uint32 modifiers;
} cef_mouse_event_t;

typedef struct _cef_touch_event_t {
  // Identifies one contact across its pressed, moved and released events, which keeps several
  // fingers apart.
  int id;
  float x;
  float y;
  float radius_x;
  float radius_y;
  float rotation_angle;
  float pressure;
  cef_touch_event_type_t type;
  uint32 modifiers;
  cef_pointer_type_t pointer_type;
} cef_touch_event_t;

typedef struct _cef_composition_underline_t {
  cef_range_t range;
  cef_color_t color;
  cef_color_t background_color;
  int thick;
  cef_composition_underline_style_t style;
} cef_composition_underline_t;

typedef struct _cef_pdf_print_settings_t {
  cef_string_t header_footer_title;
  cef_string_t header_footer_url;
  int page_width;
  int page_height;
  int scale_factor;
  // By the API's convention the four margins count only when margin_type is
  // PDF_PRINT_MARGIN_CUSTOM.
  int margin_top;
  int margin_right;
  int margin_bottom;
  int margin_left;
  cef_pdf_print_margin_type_t margin_type;
  int header_footer_enabled;
  int selection_only;
  int landscape;
  int backgrounds_enabled;
} cef_pdf_print_settings_t;

typedef struct _cef_screen_info_t {
  float device_scale_factor;
  int depth;
  int depth_per_component;
  int is_monochrome;
  cef_rect_t rect;
  cef_rect_t available_rect;
} cef_screen_info_t;

#ifdef __cplusplus
}  // extern "C"

// Sizes on x86-64: checked here so that a change of a record is noticed at once.
static_assert(sizeof(cef_base_ref_counted_t) == sizeof(size_t) + 4 * sizeof(void*));
static_assert(sizeof(cef_string_utf16_t) == 3 * sizeof(void*));
// Eight 4-byte ints without padding. These checks compare sizes only: swapping two fields of equal
// size passes them and still breaks the layout. They run only in C++ builds.
static_assert(sizeof(cef_time_t) == 32);
static_assert(sizeof(cef_basetime_t) == 8);
static_assert(sizeof(cef_composition_underline_t) == 24);
// Adds up to 144: 96 for four strings, 8 for secure and httponly, 24 for three times, 8 for
// has_expires with its 4 bytes of padding before expires, and 8 for the two enumerations.
static_assert(sizeof(cef_cookie_t) == 4 * sizeof(cef_string_t) + 8 + 3 * 8 + 8 + 8);
#endif

#endif  // TMX_PLATFORM_ENGINE_CAPI_ENGINETYPES_H_
