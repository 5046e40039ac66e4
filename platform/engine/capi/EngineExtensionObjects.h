/*
 * The browser engine's C API, version 106.1.1: a loaded browser extension, the extension handler the
 * program implements and the callback through which it delivers an extension resource. Same rules as
 * EngineObjects.h: the reference-counting header, then the function pointers in the order of the
 * published API, each taking the structure itself first.
 */
#ifndef TMX_PLATFORM_ENGINE_CAPI_ENGINEEXTENSIONOBJECTS_H_
#define TMX_PLATFORM_ENGINE_CAPI_ENGINEEXTENSIONOBJECTS_H_

#include "platform/engine/capi/EngineHandlerObjects.h"

#ifdef __cplusplus
extern "C" {
#endif

struct _cef_extension_handler_t;

typedef struct _cef_extension_t {
  cef_base_ref_counted_t base;
  cef_string_userfree_t(CEF_CALLBACK* get_identifier)(struct _cef_extension_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_path)(struct _cef_extension_t* self);
  cef_dictionary_value_t*(CEF_CALLBACK* get_manifest)(struct _cef_extension_t* self);
  int(CEF_CALLBACK* is_same)(struct _cef_extension_t* self, struct _cef_extension_t* that);
  struct _cef_extension_handler_t*(CEF_CALLBACK* get_handler)(struct _cef_extension_t* self);
  cef_request_context_t*(CEF_CALLBACK* get_loader_context)(struct _cef_extension_t* self);
  int(CEF_CALLBACK* is_loaded)(struct _cef_extension_t* self);
  void(CEF_CALLBACK* unload)(struct _cef_extension_t* self);
} cef_extension_t;

// Delivers an extension resource the handler took on: a stream with its bytes, or a cancel.
typedef struct _cef_get_extension_resource_callback_t {
  cef_base_ref_counted_t base;
  void(CEF_CALLBACK* cont)(struct _cef_get_extension_resource_callback_t* self,
                           struct _cef_stream_reader_t* stream);
  void(CEF_CALLBACK* cancel)(struct _cef_get_extension_resource_callback_t* self);
} cef_get_extension_resource_callback_t;

// Told about an extension's loading and unloading, and asked about the browsers it opens or reaches.
typedef struct _cef_extension_handler_t {
  cef_base_ref_counted_t base;
  void(CEF_CALLBACK* on_extension_load_failed)(struct _cef_extension_handler_t* self, cef_errorcode_t result);
  void(CEF_CALLBACK* on_extension_loaded)(struct _cef_extension_handler_t* self, cef_extension_t* extension);
  void(CEF_CALLBACK* on_extension_unloaded)(struct _cef_extension_handler_t* self, cef_extension_t* extension);
  int(CEF_CALLBACK* on_before_background_browser)(struct _cef_extension_handler_t* self,
                                                  cef_extension_t* extension, const cef_string_t* url,
                                                  cef_client_t** client, cef_browser_settings_t* settings);
  int(CEF_CALLBACK* on_before_browser)(struct _cef_extension_handler_t* self, cef_extension_t* extension,
                                       cef_browser_t* browser, cef_browser_t* active_browser, int index,
                                       const cef_string_t* url, int active, cef_window_info_t* windowInfo,
                                       cef_client_t** client, cef_browser_settings_t* settings);
  cef_browser_t*(CEF_CALLBACK* get_active_browser)(struct _cef_extension_handler_t* self,
                                                   cef_extension_t* extension, cef_browser_t* browser,
                                                   int include_incognito);
  int(CEF_CALLBACK* can_access_browser)(struct _cef_extension_handler_t* self, cef_extension_t* extension,
                                        cef_browser_t* browser, int include_incognito,
                                        cef_browser_t* target_browser);
  int(CEF_CALLBACK* get_extension_resource)(struct _cef_extension_handler_t* self, cef_extension_t* extension,
                                            cef_browser_t* browser, const cef_string_t* file,
                                            cef_get_extension_resource_callback_t* callback);
} cef_extension_handler_t;

#ifdef __cplusplus
}

static_assert(sizeof(cef_extension_t) == TMX_CEF_SLOTS_SIZE(8));
static_assert(sizeof(cef_get_extension_resource_callback_t) == TMX_CEF_SLOTS_SIZE(2));
static_assert(sizeof(cef_extension_handler_t) == TMX_CEF_SLOTS_SIZE(8));
#endif

#endif  // TMX_PLATFORM_ENGINE_CAPI_ENGINEEXTENSIONOBJECTS_H_
