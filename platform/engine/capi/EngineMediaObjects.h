/*
 * The browser engine's C API, version 106.1.1: the media router and what it hands out (sinks, sources,
 * routes), the observer and one-shot callbacks the program implements for it. Same rules as
 * EngineObjects.h: the reference-counting header, then the function pointers in the order of the
 * published API, each taking the structure itself first.
 */
#ifndef TMX_PLATFORM_ENGINE_CAPI_ENGINEMEDIAOBJECTS_H_
#define TMX_PLATFORM_ENGINE_CAPI_ENGINEMEDIAOBJECTS_H_

#include "platform/engine/capi/EngineHandlerObjects.h"

#ifdef __cplusplus
extern "C" {
#endif

// Numbering is implicit and starts at 0, so CEF_MSIT_CAST is 0 and CEF_MSIT_GENERIC is 7.
// CEF_MSIT_TOTAL_COUNT then comes out as 8, a bound for tables indexed by icon type and not an
// icon itself. Inserting a name in the middle would shift the meaning of the numbers get_icon_type
// returns.
typedef enum {
  CEF_MSIT_CAST,
  CEF_MSIT_CAST_AUDIO_GROUP,
  CEF_MSIT_CAST_AUDIO,
  CEF_MSIT_MEETING,
  CEF_MSIT_HANGOUT,
  CEF_MSIT_EDUCATION,
  CEF_MSIT_WIRED_DISPLAY,
  CEF_MSIT_GENERIC,
  CEF_MSIT_TOTAL_COUNT,
} cef_media_sink_icon_type_t;

// The values are written out because the sequence has gaps: 6 and 10 have no name here.
// CEF_MRCR_TOTAL_COUNT is therefore one past the highest result, 11 + 1 = 12, and not the number
// of named results, which is ten.
typedef enum {
  CEF_MRCR_UNKNOWN_ERROR = 0,
  CEF_MRCR_OK = 1,
  CEF_MRCR_TIMED_OUT = 2,
  CEF_MRCR_ROUTE_NOT_FOUND = 3,
  CEF_MRCR_SINK_NOT_FOUND = 4,
  CEF_MRCR_INVALID_ORIGIN = 5,
  CEF_MRCR_NO_SUPPORTED_PROVIDER = 7,
  CEF_MRCR_CANCELLED = 8,
  CEF_MRCR_ROUTE_ALREADY_EXISTS = 9,
  CEF_MRCR_ROUTE_ALREADY_TERMINATED = 11,
  CEF_MRCR_TOTAL_COUNT = 12,
} cef_media_route_create_result_t;

// Plain data without a counting header, so it cannot be kept by adding a reference. It reaches the
// program behind a const pointer in on_media_sink_device_info; what is needed after that call has
// to be copied out of it.
typedef struct _cef_media_sink_device_info_t {
  cef_string_t ip_address;
  int port;
  cef_string_t model_name;
} cef_media_sink_device_info_t;

struct _cef_media_sink_t;
struct _cef_media_route_t;

// Content that can be presented, named by its URN.
typedef struct _cef_media_source_t {
  cef_base_ref_counted_t base;
  // The string returned is a fresh allocation that belongs to the caller, who frees it with the
  // engine's userfree function.
  cef_string_userfree_t(CEF_CALLBACK* get_id)(struct _cef_media_source_t* self);
  int(CEF_CALLBACK* is_cast_source)(struct _cef_media_source_t* self);
  int(CEF_CALLBACK* is_dial_source)(struct _cef_media_source_t* self);
} cef_media_source_t;

// Answers a sink's device information once.
typedef struct _cef_media_sink_device_info_callback_t {
  cef_base_ref_counted_t base;
  void(CEF_CALLBACK* on_media_sink_device_info)(struct _cef_media_sink_device_info_callback_t* self,
                                                const cef_media_sink_device_info_t* device_info);
} cef_media_sink_device_info_callback_t;

// A device that can present content.
typedef struct _cef_media_sink_t {
  cef_base_ref_counted_t base;
  cef_string_userfree_t(CEF_CALLBACK* get_id)(struct _cef_media_sink_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_name)(struct _cef_media_sink_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_description)(struct _cef_media_sink_t* self);
  cef_media_sink_icon_type_t(CEF_CALLBACK* get_icon_type)(struct _cef_media_sink_t* self);
  // Nothing is returned here: the answer arrives later through the callback structure, which has
  // to stay alive until then by its reference count.
  void(CEF_CALLBACK* get_device_info)(struct _cef_media_sink_t* self,
                                      cef_media_sink_device_info_callback_t* callback);
  int(CEF_CALLBACK* is_cast_sink)(struct _cef_media_sink_t* self);
  int(CEF_CALLBACK* is_dial_sink)(struct _cef_media_sink_t* self);
  int(CEF_CALLBACK* is_compatible_with)(struct _cef_media_sink_t* self, cef_media_source_t* source);
} cef_media_sink_t;

// A session between a source and a sink; messages are UTF-8 bytes.
typedef struct _cef_media_route_t {
  cef_base_ref_counted_t base;
  cef_string_userfree_t(CEF_CALLBACK* get_id)(struct _cef_media_route_t* self);
  cef_media_source_t*(CEF_CALLBACK* get_source)(struct _cef_media_route_t* self);
  cef_media_sink_t*(CEF_CALLBACK* get_sink)(struct _cef_media_route_t* self);
  // The length travels separately from the pointer, so the bytes need no terminating zero, and
  // message_size must not count one.
  void(CEF_CALLBACK* send_route_message)(struct _cef_media_route_t* self, const void* message,
                                         size_t message_size);
  void(CEF_CALLBACK* terminate)(struct _cef_media_route_t* self);
} cef_media_route_t;

// Observes the sinks, routes and route messages of a media router.
typedef struct _cef_media_observer_t {
  cef_base_ref_counted_t base;
  // The array is borrowed for the call and its length is sinksCount; a sink wanted afterwards is
  // kept by its reference, not by keeping the array pointer.
  void(CEF_CALLBACK* on_sinks)(struct _cef_media_observer_t* self, size_t sinksCount,
                               cef_media_sink_t* const* sinks);
  void(CEF_CALLBACK* on_routes)(struct _cef_media_observer_t* self, size_t routesCount,
                                cef_media_route_t* const* routes);
  void(CEF_CALLBACK* on_route_state_changed)(struct _cef_media_observer_t* self, cef_media_route_t* route,
                                             cef_media_route_connection_state_t state);
  void(CEF_CALLBACK* on_route_message_received)(struct _cef_media_observer_t* self,
                                                cef_media_route_t* route, const void* message,
                                                size_t message_size);
} cef_media_observer_t;

// Answers the creation of a route once.
typedef struct _cef_media_route_create_callback_t {
  cef_base_ref_counted_t base;
  // Look at result before touching route: a route exists to be used with CEF_MRCR_OK, while the
  // other results leave error to explain the failure.
  void(CEF_CALLBACK* on_media_route_create_finished)(struct _cef_media_route_create_callback_t* self,
                                                     cef_media_route_create_result_t result,
                                                     const cef_string_t* error, cef_media_route_t* route);
} cef_media_route_create_callback_t;

// A route comes about in steps: get_source turns a URN into a source, an observer learns the sinks
// through on_sinks, and create_route joins one of each and answers through its callback.
typedef struct _cef_media_router_t {
  cef_base_ref_counted_t base;
  // The observation lasts as long as the returned registration does, so dropping its last
  // reference is how the observer is removed.
  cef_registration_t*(CEF_CALLBACK* add_observer)(struct _cef_media_router_t* self,
                                                  cef_media_observer_t* observer);
  cef_media_source_t*(CEF_CALLBACK* get_source)(struct _cef_media_router_t* self, const cef_string_t* urn);
  void(CEF_CALLBACK* notify_current_sinks)(struct _cef_media_router_t* self);
  void(CEF_CALLBACK* create_route)(struct _cef_media_router_t* self, cef_media_source_t* source,
                                   cef_media_sink_t* sink, cef_media_route_create_callback_t* callback);
  void(CEF_CALLBACK* notify_current_routes)(struct _cef_media_router_t* self);
} cef_media_router_t;

#ifdef __cplusplus
}

// These count pointer slots after the header, so a forgotten or doubled function pointer stops the
// build. The macro comes from EngineObjects.h and exists for C++ alone, which is why the checks
// sit inside the __cplusplus block.
static_assert(sizeof(cef_media_source_t) == TMX_CEF_SLOTS_SIZE(3));
static_assert(sizeof(cef_media_sink_device_info_callback_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_media_sink_t) == TMX_CEF_SLOTS_SIZE(8));
static_assert(sizeof(cef_media_route_t) == TMX_CEF_SLOTS_SIZE(5));
static_assert(sizeof(cef_media_observer_t) == TMX_CEF_SLOTS_SIZE(4));
static_assert(sizeof(cef_media_route_create_callback_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_media_router_t) == TMX_CEF_SLOTS_SIZE(5));
#endif

#endif  // TMX_PLATFORM_ENGINE_CAPI_ENGINEMEDIAOBJECTS_H_
