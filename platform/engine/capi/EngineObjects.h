/*
 * The browser engine's C API, version 106.1.1: reference-counted structures. Each begins with
 * cef_base_ref_counted_t and continues with its function pointers in the order of the published API;
 * every function pointer takes the structure itself first. Structures that this library does not
 * implement are declared incomplete (they only appear behind pointers).
 */
#ifndef TMX_PLATFORM_ENGINE_CAPI_ENGINEOBJECTS_H_
#define TMX_PLATFORM_ENGINE_CAPI_ENGINEOBJECTS_H_

#include "platform/engine/capi/EngineTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Incomplete kinds: only pointers to them cross this API. */
struct _cef_accessibility_handler_t;
struct _cef_audio_handler_t;
struct _cef_browser_view_delegate_t;
struct _cef_browser_view_t;
struct _cef_button_delegate_t;
struct _cef_command_handler_t;
struct _cef_cookie_access_filter_t;
struct _cef_dev_tools_message_observer_t;
struct _cef_display_t;
struct _cef_download_image_callback_t;
struct _cef_drag_data_t;
struct _cef_drag_handler_t;
struct _cef_end_tracing_callback_t;
struct _cef_extension_handler_t;
struct _cef_extension_t;
struct _cef_find_handler_t;
struct _cef_frame_handler_t;
struct _cef_image_t;
struct _cef_label_button_t;
// Stays incomplete in this header, where get_media_router merely returns a pointer to it.
// EngineMediaObjects.h supplies the full definition, so code that calls the router includes that
// header as well.
struct _cef_media_router_t;
struct _cef_menu_button_delegate_t;
struct _cef_menu_button_t;
// Completed further down, after cef_menu_model_t. An incomplete declaration may be followed by the
// full definition, and both name the same type.
struct _cef_menu_model_delegate_t;
struct _cef_panel_delegate_t;
struct _cef_panel_t;
struct _cef_post_data_element_t;
struct _cef_post_data_t;
struct _cef_print_handler_t;
struct _cef_print_settings_t;
struct _cef_read_handler_t;
struct _cef_render_handler_t;
struct _cef_request_context_handler_t;
struct _cef_resolve_callback_t;
struct _cef_resource_bundle_t;
struct _cef_response_t;
struct _cef_scheme_handler_factory_t;
struct _cef_scroll_view_t;
struct _cef_server_handler_t;
struct _cef_shared_memory_region_t;
struct _cef_shared_process_message_builder_t;
struct _cef_sslstatus_t;
struct _cef_stream_reader_t;
struct _cef_stream_writer_t;
struct _cef_textfield_delegate_t;
struct _cef_textfield_t;
struct _cef_thread_t;
struct _cef_urlrequest_client_t;
struct _cef_urlrequest_t;
/* Declared further down; used by earlier structures. */
struct _cef_v8context_t;
// The script structures refer to one another in circles: a context evaluates into values and
// exceptions, and a value can be executed in a context. Declaring the tags first breaks that
// circle.
struct _cef_v8exception_t;
struct _cef_v8handler_t;
struct _cef_v8stack_trace_t;
struct _cef_v8value_t;
struct _cef_view_delegate_t;
struct _cef_waitable_event_t;
struct _cef_window_delegate_t;
struct _cef_window_t;
struct _cef_write_handler_t;
struct _cef_xml_reader_t;
struct _cef_zip_reader_t;

// The tags are declared at file scope so that later mentions name one and the same type. In C, a
// structure first named inside a parameter list would be local to that prototype and would not
// match the definition that follows.
struct _cef_binary_value_t;
struct _cef_browser_t;
struct _cef_browser_host_t;
struct _cef_client_t;
struct _cef_dictionary_value_t;
struct _cef_frame_t;
struct _cef_list_value_t;
struct _cef_request_context_t;
struct _cef_cookie_manager_t;
struct _cef_resource_handler_t;
// Repeats a declaration made above; declaring the same incomplete structure twice is allowed and
// adds no second type.
struct _cef_response_t;
struct _cef_response_filter_t;
struct _cef_auth_callback_t;
struct _cef_select_client_certificate_callback_t;
struct _cef_x509certificate_t;
struct _cef_sslinfo_t;

/* ---- Values ---- */

typedef struct _cef_value_t {
  // The header has to be the first member: a pointer to the structure is then also a pointer to
  // its counting header, and generic code can add and release references without knowing the kind.
  // Moving it, or putting a member before it, shifts the slots the engine calls.
  cef_base_ref_counted_t base;
  // A wrapper can outlive the data it refers to, for instance after the data was handed to another
  // container. This is the question to ask before using a value that was kept across such a call.
  int(CEF_CALLBACK* is_valid)(struct _cef_value_t* self);
  // Tells whether the data belongs to another object, such as a list or dictionary it was stored
  // in. That decides whether a container's setter copies the data or takes it over.
  int(CEF_CALLBACK* is_owned)(struct _cef_value_t* self);
  int(CEF_CALLBACK* is_read_only)(struct _cef_value_t* self);
  // By the engine's C convention a counted structure passed as an argument other than self gives
  // up one reference to the callee. A caller that goes on using that afterwards adds a reference
  // before the call, or the count falls one short.
  int(CEF_CALLBACK* is_same)(struct _cef_value_t* self, struct _cef_value_t* that);
  // Compares contents, where is_same asks whether both wrappers stand for the same underlying
  // data. Two separately built values of 5 are equal but not the same.
  int(CEF_CALLBACK* is_equal)(struct _cef_value_t* self, struct _cef_value_t* that);
  // A returned structure carries one reference that now belongs to the caller and must be released
  // when done. The copy is independent and can be changed even where the value it was made from is
  // read-only.
  struct _cef_value_t*(CEF_CALLBACK* copy)(struct _cef_value_t* self);
  // Read the type first and then pick the matching getter. The getters report no error of their
  // own, so a get_int answer of 0 may be a stored 0 or a value of another kind.
  cef_value_type_t(CEF_CALLBACK* get_type)(struct _cef_value_t* self);
  int(CEF_CALLBACK* get_bool)(struct _cef_value_t* self);
  int(CEF_CALLBACK* get_int)(struct _cef_value_t* self);
  double(CEF_CALLBACK* get_double)(struct _cef_value_t* self);
  // Strings returned as cef_string_userfree_t are allocated for the caller, who frees them with
  // the engine's userfree function and not with the C library's free. An empty string may come
  // back as a null pointer, so check before reading its fields.
  cef_string_userfree_t(CEF_CALLBACK* get_string)(struct _cef_value_t* self);
  struct _cef_binary_value_t*(CEF_CALLBACK* get_binary)(struct _cef_value_t* self);
  // The dictionary returned refers to the data inside this value and is not a copy, so a change
  // made through it is seen through the value too. The same holds for get_list.
  struct _cef_dictionary_value_t*(CEF_CALLBACK* get_dictionary)(struct _cef_value_t* self);
  struct _cef_list_value_t*(CEF_CALLBACK* get_list)(struct _cef_value_t* self);
  // The setters replace content and type together: after set_null the value has the null type
  // whatever it held before. The int result is nonzero on success, and a read-only value refuses
  // the change.
  int(CEF_CALLBACK* set_null)(struct _cef_value_t* self);
  int(CEF_CALLBACK* set_bool)(struct _cef_value_t* self, int value);
  int(CEF_CALLBACK* set_int)(struct _cef_value_t* self, int value);
  int(CEF_CALLBACK* set_double)(struct _cef_value_t* self, double value);
  int(CEF_CALLBACK* set_string)(struct _cef_value_t* self, const cef_string_t* value);
  int(CEF_CALLBACK* set_binary)(struct _cef_value_t* self, struct _cef_binary_value_t* value);
  // The value keeps a reference to the dictionary passed in, so both go on sharing its data. This
  // differs from the setters of the dictionary and list structures, which copy or take over the
  // data.
  int(CEF_CALLBACK* set_dictionary)(struct _cef_value_t* self, struct _cef_dictionary_value_t* value);
  int(CEF_CALLBACK* set_list)(struct _cef_value_t* self, struct _cef_list_value_t* value);
} cef_value_t;

// Bytes that can be read but not changed: the table has no setter, and no is_read_only either. New
// contents mean a new object put in place of this one.
typedef struct _cef_binary_value_t {
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_valid)(struct _cef_binary_value_t* self);
  int(CEF_CALLBACK* is_owned)(struct _cef_binary_value_t* self);
  int(CEF_CALLBACK* is_same)(struct _cef_binary_value_t* self, struct _cef_binary_value_t* that);
  int(CEF_CALLBACK* is_equal)(struct _cef_binary_value_t* self, struct _cef_binary_value_t* that);
  struct _cef_binary_value_t*(CEF_CALLBACK* copy)(struct _cef_binary_value_t* self);
  size_t(CEF_CALLBACK* get_size)(struct _cef_binary_value_t* self);
  // Copies at most buffer_size bytes starting at data_offset and returns how many it copied, so
  // large data can be read in pieces. With 10 bytes and a buffer of 4, offsets 0, 4 and 8 return
  // 4, 4 and 2; the loop ends once the offset reaches get_size.
  size_t(CEF_CALLBACK* get_data)(struct _cef_binary_value_t* self, void* buffer, size_t buffer_size,
                                 size_t data_offset);
} cef_binary_value_t;

// A map from string keys to typed values. Most getters and setters mirror those of cef_value_t
// with a key added, so the table looks repetitive, but the slot order is what the engine relies
// on.
typedef struct _cef_dictionary_value_t {
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_valid)(struct _cef_dictionary_value_t* self);
  int(CEF_CALLBACK* is_owned)(struct _cef_dictionary_value_t* self);
  int(CEF_CALLBACK* is_read_only)(struct _cef_dictionary_value_t* self);
  int(CEF_CALLBACK* is_same)(struct _cef_dictionary_value_t* self, struct _cef_dictionary_value_t* that);
  int(CEF_CALLBACK* is_equal)(struct _cef_dictionary_value_t* self, struct _cef_dictionary_value_t* that);
  // A nonzero exclude_empty_children leaves empty nested dictionaries and lists out of the copy,
  // so the result can have fewer keys than this dictionary. Pass 0 when the copy must compare
  // equal to it.
  struct _cef_dictionary_value_t*(CEF_CALLBACK* copy)(struct _cef_dictionary_value_t* self,
                                                      int exclude_empty_children);
  size_t(CEF_CALLBACK* get_size)(struct _cef_dictionary_value_t* self);
  int(CEF_CALLBACK* clear)(struct _cef_dictionary_value_t* self);
  int(CEF_CALLBACK* has_key)(struct _cef_dictionary_value_t* self, const cef_string_t* key);
  // The caller allocates the string list, the call fills it, and the caller frees it afterwards.
  // The list object itself is passed by handle, so it has to exist before the call; a null list is
  // no way to ask for a new one.
  int(CEF_CALLBACK* get_keys)(struct _cef_dictionary_value_t* self, cef_string_list_t keys);
  int(CEF_CALLBACK* remove)(struct _cef_dictionary_value_t* self, const cef_string_t* key);
  // Asks the type under one key without fetching the value. Together with has_key it separates a
  // missing entry from one that holds 0 or an empty string, which the typed getters cannot do.
  cef_value_type_t(CEF_CALLBACK* get_type)(struct _cef_dictionary_value_t* self, const cef_string_t* key);
  // For a simple type the value returned is a copy, so changing it leaves the dictionary as it
  // was. For binary, dictionary and list entries it refers to the stored data. To change a simple
  // entry, write it back with set_value or a typed setter.
  struct _cef_value_t*(CEF_CALLBACK* get_value)(struct _cef_dictionary_value_t* self,
                                                const cef_string_t* key);
  int(CEF_CALLBACK* get_bool)(struct _cef_dictionary_value_t* self, const cef_string_t* key);
  int(CEF_CALLBACK* get_int)(struct _cef_dictionary_value_t* self, const cef_string_t* key);
  double(CEF_CALLBACK* get_double)(struct _cef_dictionary_value_t* self, const cef_string_t* key);
  cef_string_userfree_t(CEF_CALLBACK* get_string)(struct _cef_dictionary_value_t* self,
                                                  const cef_string_t* key);
  struct _cef_binary_value_t*(CEF_CALLBACK* get_binary)(struct _cef_dictionary_value_t* self,
                                                        const cef_string_t* key);
  struct _cef_dictionary_value_t*(CEF_CALLBACK* get_dictionary)(struct _cef_dictionary_value_t* self,
                                                                const cef_string_t* key);
  struct _cef_list_value_t*(CEF_CALLBACK* get_list)(struct _cef_dictionary_value_t* self,
                                                    const cef_string_t* key);
  // Stores under key and replaces what was there, so a key holds one value at a time. Setting "a"
  // to 1 and then to 2 leaves one entry with 2.
  int(CEF_CALLBACK* set_value)(struct _cef_dictionary_value_t* self, const cef_string_t* key,
                               struct _cef_value_t* value);
  int(CEF_CALLBACK* set_null)(struct _cef_dictionary_value_t* self, const cef_string_t* key);
  int(CEF_CALLBACK* set_bool)(struct _cef_dictionary_value_t* self, const cef_string_t* key, int value);
  int(CEF_CALLBACK* set_int)(struct _cef_dictionary_value_t* self, const cef_string_t* key, int value);
  int(CEF_CALLBACK* set_double)(struct _cef_dictionary_value_t* self, const cef_string_t* key, double value);
  int(CEF_CALLBACK* set_string)(struct _cef_dictionary_value_t* self, const cef_string_t* key,
                                const cef_string_t* value);
  // If the value already belongs to another object, its data is copied and the passed wrapper
  // stays usable. Otherwise the dictionary takes the data over and the wrapper becomes invalid, so
  // do not go on reading through it after the call. set_dictionary and set_list follow the same
  // rule.
  int(CEF_CALLBACK* set_binary)(struct _cef_dictionary_value_t* self, const cef_string_t* key,
                                struct _cef_binary_value_t* value);
  int(CEF_CALLBACK* set_dictionary)(struct _cef_dictionary_value_t* self, const cef_string_t* key,
                                    struct _cef_dictionary_value_t* value);
  int(CEF_CALLBACK* set_list)(struct _cef_dictionary_value_t* self, const cef_string_t* key,
                              struct _cef_list_value_t* value);
} cef_dictionary_value_t;

// An ordered sequence addressed by a zero-based index; the last element sits at get_size minus 1.
// It also carries the arguments of a process message, where sender and receiver have to agree on
// the meaning of each position.
typedef struct _cef_list_value_t {
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_valid)(struct _cef_list_value_t* self);
  int(CEF_CALLBACK* is_owned)(struct _cef_list_value_t* self);
  int(CEF_CALLBACK* is_read_only)(struct _cef_list_value_t* self);
  int(CEF_CALLBACK* is_same)(struct _cef_list_value_t* self, struct _cef_list_value_t* that);
  int(CEF_CALLBACK* is_equal)(struct _cef_list_value_t* self, struct _cef_list_value_t* that);
  struct _cef_list_value_t*(CEF_CALLBACK* copy)(struct _cef_list_value_t* self);
  // Growing the list fills the new places with null values, and shrinking drops the elements at
  // the end. Going from 2 to 4 elements adds nulls at index 2 and 3. Sizing the list first saves
  // it from growing step by step while it is filled.
  int(CEF_CALLBACK* set_size)(struct _cef_list_value_t* self, size_t size);
  size_t(CEF_CALLBACK* get_size)(struct _cef_list_value_t* self);
  int(CEF_CALLBACK* clear)(struct _cef_list_value_t* self);
  // Later elements move down by one: removing index 1 of three puts the former index 2 at 1. A
  // loop that removes several elements should run from the highest index to the lowest, or it
  // skips neighbours.
  int(CEF_CALLBACK* remove)(struct _cef_list_value_t* self, size_t index);
  // Gives the type at one index. For argument lists that came from another process, check the size
  // and then the type before the typed getters, since these do not report a mismatch.
  cef_value_type_t(CEF_CALLBACK* get_type)(struct _cef_list_value_t* self, size_t index);
  struct _cef_value_t*(CEF_CALLBACK* get_value)(struct _cef_list_value_t* self, size_t index);
  int(CEF_CALLBACK* get_bool)(struct _cef_list_value_t* self, size_t index);
  int(CEF_CALLBACK* get_int)(struct _cef_list_value_t* self, size_t index);
  double(CEF_CALLBACK* get_double)(struct _cef_list_value_t* self, size_t index);
  cef_string_userfree_t(CEF_CALLBACK* get_string)(struct _cef_list_value_t* self, size_t index);
  struct _cef_binary_value_t*(CEF_CALLBACK* get_binary)(struct _cef_list_value_t* self, size_t index);
  struct _cef_dictionary_value_t*(CEF_CALLBACK* get_dictionary)(struct _cef_list_value_t* self, size_t index);
  struct _cef_list_value_t*(CEF_CALLBACK* get_list)(struct _cef_list_value_t* self, size_t index);
  int(CEF_CALLBACK* set_value)(struct _cef_list_value_t* self, size_t index, struct _cef_value_t* value);
  int(CEF_CALLBACK* set_null)(struct _cef_list_value_t* self, size_t index);
  int(CEF_CALLBACK* set_bool)(struct _cef_list_value_t* self, size_t index, int value);
  int(CEF_CALLBACK* set_int)(struct _cef_list_value_t* self, size_t index, int value);
  int(CEF_CALLBACK* set_double)(struct _cef_list_value_t* self, size_t index, double value);
  int(CEF_CALLBACK* set_string)(struct _cef_list_value_t* self, size_t index, const cef_string_t* value);
  int(CEF_CALLBACK* set_binary)(struct _cef_list_value_t* self, size_t index,
                                struct _cef_binary_value_t* value);
  // The ownership rule is that of the dictionary: data that already has an owner is copied, data
  // without one moves into the list and the passed wrapper becomes invalid.
  int(CEF_CALLBACK* set_dictionary)(struct _cef_list_value_t* self, size_t index,
                                    struct _cef_dictionary_value_t* value);
  int(CEF_CALLBACK* set_list)(struct _cef_list_value_t* self, size_t index, struct _cef_list_value_t* value);
} cef_list_value_t;

/* ---- Process messages ---- */

typedef struct _cef_process_message_t {
  // A named message that travels between the browser process and a renderer. It is sent with a
  // frame's send_process_message and arrives in on_process_message_received of the client or of
  // the render process handler, which tell messages apart by name.
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_valid)(struct _cef_process_message_t* self);
  int(CEF_CALLBACK* is_read_only)(struct _cef_process_message_t* self);
  // Gives a writable message from one that is_read_only reports as fixed. A received message that
  // should be altered and sent on is copied first.
  struct _cef_process_message_t*(CEF_CALLBACK* copy)(struct _cef_process_message_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_name)(struct _cef_process_message_t* self);
  // The list is part of the message and not a copy, so a sender fills in the arguments through the
  // returned pointer and needs no call to store them back. Release the list reference before the
  // message is sent.
  struct _cef_list_value_t*(CEF_CALLBACK* get_argument_list)(struct _cef_process_message_t* self);
  // Messages built on shared memory carry a region in place of an argument list. A receiver that
  // accepts both kinds tests the returned pointers for null to see which one it got.
  struct _cef_shared_memory_region_t*(CEF_CALLBACK* get_shared_memory_region)(
      struct _cef_process_message_t* self);
} cef_process_message_t;

/* ---- Command line ---- */

typedef struct _cef_command_line_t {
  // Holds a program name, switches with or without a value, and plain arguments. It appears in two
  // callbacks below: once while the command line of the current process is prepared, and once
  // before a child process is launched.
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_valid)(struct _cef_command_line_t* self);
  int(CEF_CALLBACK* is_read_only)(struct _cef_command_line_t* self);
  struct _cef_command_line_t*(CEF_CALLBACK* copy)(struct _cef_command_line_t* self);
  // Meant for platforms where the program receives an argument vector, with argc giving the number
  // of entries. On Windows the whole command line is parsed from one string with init_from_string.
  void(CEF_CALLBACK* init_from_argv)(struct _cef_command_line_t* self, int argc, const char* const* argv);
  void(CEF_CALLBACK* init_from_string)(struct _cef_command_line_t* self, const cef_string_t* command_line);
  // Clears switches and arguments but leaves the program part in place, so a line can be rebuilt
  // for the same executable without calling set_program again.
  void(CEF_CALLBACK* reset)(struct _cef_command_line_t* self);
  // Fills a list the caller has allocated with the separate parts, where get_command_line_string
  // joins them into one text. The separate form spares the caller from undoing the quoting.
  void(CEF_CALLBACK* get_argv)(struct _cef_command_line_t* self, cef_string_list_t argv);
  cef_string_userfree_t(CEF_CALLBACK* get_command_line_string)(struct _cef_command_line_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_program)(struct _cef_command_line_t* self);
  void(CEF_CALLBACK* set_program)(struct _cef_command_line_t* self, const cef_string_t* program);
  int(CEF_CALLBACK* has_switches)(struct _cef_command_line_t* self);
  int(CEF_CALLBACK* has_switch)(struct _cef_command_line_t* self, const cef_string_t* name);
  // A switch without a value and a switch that is absent look alike here, both giving no text. Use
  // has_switch to tell the two apart.
  cef_string_userfree_t(CEF_CALLBACK* get_switch_value)(struct _cef_command_line_t* self,
                                                        const cef_string_t* name);
  // Fills a map the caller allocated. Being a map it holds one value per switch name, so the order
  // in which the switches were given and repeated names cannot be recovered from it.
  void(CEF_CALLBACK* get_switches)(struct _cef_command_line_t* self, cef_string_map_t switches);
  // Takes the name without leading dashes. A switch that needs a value goes through
  // append_switch_with_value; a text such as name=value passed here would be treated as one long
  // name.
  void(CEF_CALLBACK* append_switch)(struct _cef_command_line_t* self, const cef_string_t* name);
  void(CEF_CALLBACK* append_switch_with_value)(struct _cef_command_line_t* self, const cef_string_t* name,
                                               const cef_string_t* value);
  int(CEF_CALLBACK* has_arguments)(struct _cef_command_line_t* self);
  // Delivers what is left besides the program and the switches, in a list allocated by the caller.
  // has_arguments answers for the same part, not for switches.
  void(CEF_CALLBACK* get_arguments)(struct _cef_command_line_t* self, cef_string_list_t arguments);
  void(CEF_CALLBACK* append_argument)(struct _cef_command_line_t* self, const cef_string_t* argument);
  // Puts another command in front of the program, as is done to start a child process under a
  // debugger or a similar tool. The original program then becomes something the wrapper runs.
  void(CEF_CALLBACK* prepend_wrapper)(struct _cef_command_line_t* self, const cef_string_t* wrapper);
} cef_command_line_t;

/* ---- Tasks ---- */

typedef struct _cef_task_t {
  // One unit of work the program implements. Posting hands a reference to the engine, so the
  // structure must count its own references and free itself on the last release instead of living
  // on the poster's stack.
  cef_base_ref_counted_t base;
  // Called on the thread the task was posted to, not the one that posted it. Whatever the task
  // refers to has to remain alive until then.
  void(CEF_CALLBACK* execute)(struct _cef_task_t* self);
} cef_task_t;

// Stands for one thread's task queue. A script context gives the runner of its own thread through
// get_task_runner, which is the way back to that context from another thread.
typedef struct _cef_task_runner_t {
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_same)(struct _cef_task_runner_t* self, struct _cef_task_runner_t* that);
  // Lets code choose between calling directly and posting. Script objects, for example, may be
  // touched only on the thread of their context, so other threads post a task instead.
  int(CEF_CALLBACK* belongs_to_current_thread)(struct _cef_task_runner_t* self);
  int(CEF_CALLBACK* belongs_to_thread)(struct _cef_task_runner_t* self, cef_thread_id_t threadId);
  // Returns nonzero when the task was accepted and 0 when it was not, as can happen while the
  // thread is shutting down. On 0 the task will not run, so work it was supposed to finish has to
  // be ended another way.
  int(CEF_CALLBACK* post_task)(struct _cef_task_runner_t* self, cef_task_t* task);
  // The delay counts in milliseconds, so 1500 means one and a half seconds. It is the earliest
  // moment of execution, not an exact one, because tasks queued before it run first.
  int(CEF_CALLBACK* post_delayed_task)(struct _cef_task_runner_t* self, cef_task_t* task, int64 delay_ms);
} cef_task_runner_t;

/* ---- Small callbacks and visitors ---- */

typedef struct _cef_completion_callback_t {
  // Carries no result, just the fact that an operation ended. The cookie manager and the request
  // context below take it for flushing, clearing and closing work that continues after the call
  // returned.
  cef_base_ref_counted_t base;
  void(CEF_CALLBACK* on_complete)(struct _cef_completion_callback_t* self);
} cef_completion_callback_t;

typedef struct _cef_string_visitor_t {
  cef_base_ref_counted_t base;
  // The string belongs to the engine and is valid during the call, so a visitor that wants the
  // text later copies it. Because the text is delivered this way, get_source and get_text of a
  // frame can return before it is ready.
  void(CEF_CALLBACK* visit)(struct _cef_string_visitor_t* self, const cef_string_t* string);
} cef_string_visitor_t;

// A structure with no functions of its own: its lifetime is its whole purpose. While a reference
// is held the registered observer stays attached, and releasing the last one detaches it.
typedef struct _cef_registration_t {
  cef_base_ref_counted_t base;
} cef_registration_t;

/* Called once the file dialog closes: the chosen paths, an empty list when it was cancelled. */
typedef struct _cef_run_file_dialog_callback_t {
  // The counterpart of run_file_dialog in the browser host. Implemented by the program, it must
  // stay alive from that call until the user has closed the dialog.
  cef_base_ref_counted_t base;
  void(CEF_CALLBACK* on_file_dialog_dismissed)(struct _cef_run_file_dialog_callback_t* self,
                                               cef_string_list_t file_paths);
} cef_run_file_dialog_callback_t;

/* Called once printing to PDF has ended: the output path and whether it succeeded. */
typedef struct _cef_pdf_print_callback_t {
  cef_base_ref_counted_t base;
  // The result is split in two: ok tells whether the file was written, and path names the output
  // file in either case. Test ok before opening the file.
  void(CEF_CALLBACK* on_pdf_print_finished)(struct _cef_pdf_print_callback_t* self, const cef_string_t* path,
                                            int ok);
} cef_pdf_print_callback_t;

/* A document of a renderer and its nodes. */
struct _cef_domnode_t;

// A renderer's view of a loaded page, passed to cef_domvisitor_t for the length of one visit.
// Nodes reached from it fall under the same limit, so collect strings and numbers and not node
// pointers.
typedef struct _cef_domdocument_t {
  cef_base_ref_counted_t base;
  cef_dom_document_type_t(CEF_CALLBACK* get_type)(struct _cef_domdocument_t* self);
  struct _cef_domnode_t*(CEF_CALLBACK* get_document)(struct _cef_domdocument_t* self);
  struct _cef_domnode_t*(CEF_CALLBACK* get_body)(struct _cef_domdocument_t* self);
  struct _cef_domnode_t*(CEF_CALLBACK* get_head)(struct _cef_domdocument_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_title)(struct _cef_domdocument_t* self);
  // Gives a null pointer when no element has this id, so the result is tested before its function
  // pointers are used.
  struct _cef_domnode_t*(CEF_CALLBACK* get_element_by_id)(struct _cef_domdocument_t* self,
                                                          const cef_string_t* id);
  struct _cef_domnode_t*(CEF_CALLBACK* get_focused_node)(struct _cef_domdocument_t* self);
  int(CEF_CALLBACK* has_selection)(struct _cef_domdocument_t* self);
  // The two offsets mean something only when has_selection answers nonzero. A 0 without that check
  // could be a selection that begins at the first character or no selection at all.
  int(CEF_CALLBACK* get_selection_start_offset)(struct _cef_domdocument_t* self);
  int(CEF_CALLBACK* get_selection_end_offset)(struct _cef_domdocument_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_selection_as_markup)(struct _cef_domdocument_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_selection_as_text)(struct _cef_domdocument_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_base_url)(struct _cef_domdocument_t* self);
  // Resolves a relative address against the document's base address. With the base at folder a/
  // and the partial address b.png, the result ends in a/b.png.
  cef_string_userfree_t(CEF_CALLBACK* get_complete_url)(struct _cef_domdocument_t* self,
                                                        const cef_string_t* partialURL);
} cef_domdocument_t;

// Covers text, elements and the other node kinds in one table, so part of the slots apply to
// elements alone. Check is_element before using the attribute, tag name and bounds functions.
typedef struct _cef_domnode_t {
  cef_base_ref_counted_t base;
  cef_dom_node_type_t(CEF_CALLBACK* get_type)(struct _cef_domnode_t* self);
  int(CEF_CALLBACK* is_text)(struct _cef_domnode_t* self);
  int(CEF_CALLBACK* is_element)(struct _cef_domnode_t* self);
  int(CEF_CALLBACK* is_editable)(struct _cef_domnode_t* self);
  int(CEF_CALLBACK* is_form_control_element)(struct _cef_domnode_t* self);
  // Has a useful answer only for nodes where is_form_control_element is nonzero. The type is given
  // as text, not as a number from an enumeration.
  cef_string_userfree_t(CEF_CALLBACK* get_form_control_element_type)(struct _cef_domnode_t* self);
  int(CEF_CALLBACK* is_same)(struct _cef_domnode_t* self, struct _cef_domnode_t* that);
  cef_string_userfree_t(CEF_CALLBACK* get_name)(struct _cef_domnode_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_value)(struct _cef_domnode_t* self);
  int(CEF_CALLBACK* set_value)(struct _cef_domnode_t* self, const cef_string_t* value);
  cef_string_userfree_t(CEF_CALLBACK* get_as_markup)(struct _cef_domnode_t* self);
  cef_domdocument_t*(CEF_CALLBACK* get_document)(struct _cef_domnode_t* self);
  struct _cef_domnode_t*(CEF_CALLBACK* get_parent)(struct _cef_domnode_t* self);
  // Siblings and children form linked chains: start with get_first_child and follow
  // get_next_sibling until it gives null. Each step returns a new reference, so release the node
  // just left or a long walk piles them up.
  struct _cef_domnode_t*(CEF_CALLBACK* get_previous_sibling)(struct _cef_domnode_t* self);
  struct _cef_domnode_t*(CEF_CALLBACK* get_next_sibling)(struct _cef_domnode_t* self);
  int(CEF_CALLBACK* has_children)(struct _cef_domnode_t* self);
  struct _cef_domnode_t*(CEF_CALLBACK* get_first_child)(struct _cef_domnode_t* self);
  struct _cef_domnode_t*(CEF_CALLBACK* get_last_child)(struct _cef_domnode_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_element_tag_name)(struct _cef_domnode_t* self);
  int(CEF_CALLBACK* has_element_attributes)(struct _cef_domnode_t* self);
  int(CEF_CALLBACK* has_element_attribute)(struct _cef_domnode_t* self, const cef_string_t* attrName);
  cef_string_userfree_t(CEF_CALLBACK* get_element_attribute)(struct _cef_domnode_t* self,
                                                             const cef_string_t* attrName);
  // Fills a string map allocated by the caller with names and values in one call. Reading a single
  // known attribute is cheaper with get_element_attribute.
  void(CEF_CALLBACK* get_element_attributes)(struct _cef_domnode_t* self, cef_string_map_t attrMap);
  int(CEF_CALLBACK* set_element_attribute)(struct _cef_domnode_t* self, const cef_string_t* attrName,
                                           const cef_string_t* value);
  cef_string_userfree_t(CEF_CALLBACK* get_element_inner_text)(struct _cef_domnode_t* self);
  // Returns the rectangle by value, unlike most other results here. Nothing has to be released,
  // and the numbers do not follow the element if the page is laid out again.
  cef_rect_t(CEF_CALLBACK* get_element_bounds)(struct _cef_domnode_t* self);
} cef_domnode_t;

/* Visits a frame's document (the document is valid only during the call). */
typedef struct _cef_domvisitor_t {
  cef_base_ref_counted_t base;
  // Runs on the renderer's main thread. The document pointer comes with a reference as usual, but
  // holding on to it does not lengthen the time in which it can be used.
  void(CEF_CALLBACK* visit)(struct _cef_domvisitor_t* self, cef_domdocument_t* document);
} cef_domvisitor_t;

/* JavaScript of a renderer: contexts, values, exceptions and stack traces, and the program's handlers,
 * accessors and interceptors that stand behind script. */
typedef enum {
  V8_ACCESS_CONTROL_DEFAULT = 0,
  V8_ACCESS_CONTROL_ALL_CAN_READ = 1,
  V8_ACCESS_CONTROL_ALL_CAN_WRITE = 1 << 1,
  V8_ACCESS_CONTROL_PROHIBITS_OVERWRITING = 1 << 2
} cef_v8_accesscontrol_t;

// The values are separate bits and are combined with OR: read-only and hidden from enumeration is
// 1 | 2 = 3. In C++ such a combination is an int and has to be cast back to this type before it
// goes to set_value_bykey.
typedef enum {
  V8_PROPERTY_ATTRIBUTE_NONE = 0,
  V8_PROPERTY_ATTRIBUTE_READONLY = 1 << 0,
  V8_PROPERTY_ATTRIBUTE_DONTENUM = 1 << 1,
  V8_PROPERTY_ATTRIBUTE_DONTDELETE = 1 << 2
} cef_v8_propertyattribute_t;

// The script world of one frame, with its own global object. Values belong to a context, and
// creating or changing objects requires that a context is entered.
typedef struct _cef_v8context_t {
  cef_base_ref_counted_t base;
  struct _cef_task_runner_t*(CEF_CALLBACK* get_task_runner)(struct _cef_v8context_t* self);
  // A kept context can lose its frame through navigation. Ask this before using a stored pointer,
  // since the reference count keeps the wrapper alive but not the script world behind it.
  int(CEF_CALLBACK* is_valid)(struct _cef_v8context_t* self);
  struct _cef_browser_t*(CEF_CALLBACK* get_browser)(struct _cef_v8context_t* self);
  struct _cef_frame_t*(CEF_CALLBACK* get_frame)(struct _cef_v8context_t* self);
  struct _cef_v8value_t*(CEF_CALLBACK* get_global)(struct _cef_v8context_t* self);
  // Needed when script objects are touched outside a call from script, for instance in a posted
  // task. A successful enter is matched by one exit on the same thread, on error paths too, or
  // later code runs in the wrong context.
  int(CEF_CALLBACK* enter)(struct _cef_v8context_t* self);
  int(CEF_CALLBACK* exit)(struct _cef_v8context_t* self);
  int(CEF_CALLBACK* is_same)(struct _cef_v8context_t* self, struct _cef_v8context_t* that);
  int(CEF_CALLBACK* eval)(struct _cef_v8context_t* self, const cef_string_t* code, const cef_string_t* script_url,
                          int start_line, struct _cef_v8value_t** retval, struct _cef_v8exception_t** exception);
} cef_v8context_t;

typedef struct _cef_v8handler_t {
  cef_base_ref_counted_t base;
  // Stands behind a script function. A nonzero result means the call was handled, and the answer
  // comes from retval or, if filled, the exception text, which is thrown in the calling script.
  // One handler may serve several functions, told apart by name.
  int(CEF_CALLBACK* execute)(struct _cef_v8handler_t* self, const cef_string_t* name,
                             struct _cef_v8value_t* object, size_t argumentsCount,
                             struct _cef_v8value_t* const* arguments, struct _cef_v8value_t** retval,
                             cef_string_t* exception);
} cef_v8handler_t;

// Reads and writes of a property are computed by the program instead of being stored. It applies
// to properties that were set up on the object with set_value_byaccessor.
typedef struct _cef_v8accessor_t {
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* get)(struct _cef_v8accessor_t* self, const cef_string_t* name, struct _cef_v8value_t* object,
                         struct _cef_v8value_t** retval, cef_string_t* exception);
  // The new value arrives as a plain input, while get answers through a pointer to a pointer. In
  // both, filling exception makes the access throw in script.
  int(CEF_CALLBACK* set)(struct _cef_v8accessor_t* self, const cef_string_t* name, struct _cef_v8value_t* object,
                         struct _cef_v8value_t* value, cef_string_t* exception);
} cef_v8accessor_t;

// Unlike an accessor, which stands behind properties named one by one, an interceptor is asked
// about property access on the object in general. Names and numeric indexes come through separate
// functions, so a handler for both has to fill four slots.
typedef struct _cef_v8interceptor_t {
  cef_base_ref_counted_t base;
  // Answering 0 says that the property was not intercepted and lets the normal lookup go on.
  // Answering nonzero without a value hides an existing property instead.
  int(CEF_CALLBACK* get_byname)(struct _cef_v8interceptor_t* self, const cef_string_t* name,
                                struct _cef_v8value_t* object, struct _cef_v8value_t** retval,
                                cef_string_t* exception);
  int(CEF_CALLBACK* get_byindex)(struct _cef_v8interceptor_t* self, int index, struct _cef_v8value_t* object,
                                 struct _cef_v8value_t** retval, cef_string_t* exception);
  int(CEF_CALLBACK* set_byname)(struct _cef_v8interceptor_t* self, const cef_string_t* name,
                                struct _cef_v8value_t* object, struct _cef_v8value_t* value,
                                cef_string_t* exception);
  int(CEF_CALLBACK* set_byindex)(struct _cef_v8interceptor_t* self, int index, struct _cef_v8value_t* object,
                                 struct _cef_v8value_t* value, cef_string_t* exception);
} cef_v8interceptor_t;

// A snapshot describing what was thrown: message, source line and position. It comes back from
// eval, from get_exception of a value and in on_uncaught_exception.
typedef struct _cef_v8exception_t {
  cef_base_ref_counted_t base;
  cef_string_userfree_t(CEF_CALLBACK* get_message)(struct _cef_v8exception_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_source_line)(struct _cef_v8exception_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_script_resource_name)(struct _cef_v8exception_t* self);
  int(CEF_CALLBACK* get_line_number)(struct _cef_v8exception_t* self);
  // Start and end positions count within the whole script, while the column functions count within
  // the line. To mark the faulty text inside get_source_line, use the columns.
  int(CEF_CALLBACK* get_start_position)(struct _cef_v8exception_t* self);
  int(CEF_CALLBACK* get_end_position)(struct _cef_v8exception_t* self);
  int(CEF_CALLBACK* get_start_column)(struct _cef_v8exception_t* self);
  int(CEF_CALLBACK* get_end_column)(struct _cef_v8exception_t* self);
} cef_v8exception_t;

typedef struct _cef_v8array_buffer_release_callback_t {
  cef_base_ref_counted_t base;
  // Called when the script engine no longer needs memory the program lent to an array buffer.
  // Freeing the block earlier leaves script reading released memory; the allocator that made it is
  // the one that must free it.
  void(CEF_CALLBACK* release_buffer)(struct _cef_v8array_buffer_release_callback_t* self, void* buffer);
} cef_v8array_buffer_release_callback_t;

// One table for every script kind, usable on the context's thread. The is_ questions come first,
// then plain getters, exception state, properties, and the groups for arrays, buffers and
// functions; a slot outside the value's kind has no useful answer.
typedef struct _cef_v8value_t {
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_valid)(struct _cef_v8value_t* self);
  int(CEF_CALLBACK* is_undefined)(struct _cef_v8value_t* self);
  int(CEF_CALLBACK* is_null)(struct _cef_v8value_t* self);
  int(CEF_CALLBACK* is_bool)(struct _cef_v8value_t* self);
  // Number kinds overlap: script has a single number type, so 7 can answer nonzero to is_int,
  // is_uint and is_double alike. Ask for the narrowest type first if the difference matters.
  int(CEF_CALLBACK* is_int)(struct _cef_v8value_t* self);
  int(CEF_CALLBACK* is_uint)(struct _cef_v8value_t* self);
  int(CEF_CALLBACK* is_double)(struct _cef_v8value_t* self);
  int(CEF_CALLBACK* is_date)(struct _cef_v8value_t* self);
  int(CEF_CALLBACK* is_string)(struct _cef_v8value_t* self);
  int(CEF_CALLBACK* is_object)(struct _cef_v8value_t* self);
  int(CEF_CALLBACK* is_array)(struct _cef_v8value_t* self);
  int(CEF_CALLBACK* is_array_buffer)(struct _cef_v8value_t* self);
  int(CEF_CALLBACK* is_function)(struct _cef_v8value_t* self);
  int(CEF_CALLBACK* is_same)(struct _cef_v8value_t* self, struct _cef_v8value_t* that);
  int(CEF_CALLBACK* get_bool_value)(struct _cef_v8value_t* self);
  int32_t(CEF_CALLBACK* get_int_value)(struct _cef_v8value_t* self);
  uint32_t(CEF_CALLBACK* get_uint_value)(struct _cef_v8value_t* self);
  double(CEF_CALLBACK* get_double_value)(struct _cef_v8value_t* self);
  // Yields a time value as cef_basetime_t, the same type that navigation entries and downloads
  // use, so script dates can be compared with those without conversion.
  cef_basetime_t(CEF_CALLBACK* get_date_value)(struct _cef_v8value_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_string_value)(struct _cef_v8value_t* self);
  int(CEF_CALLBACK* is_user_created)(struct _cef_v8value_t* self);
  // Failed operations on an object leave their exception stored on it. Check after a property
  // access or a function call, read it with get_exception, and call clear_exception before the
  // object is used further.
  int(CEF_CALLBACK* has_exception)(struct _cef_v8value_t* self);
  cef_v8exception_t*(CEF_CALLBACK* get_exception)(struct _cef_v8value_t* self);
  int(CEF_CALLBACK* clear_exception)(struct _cef_v8value_t* self);
  int(CEF_CALLBACK* will_rethrow_exceptions)(struct _cef_v8value_t* self);
  // With rethrow set, an exception raised while the program uses this object is passed on to the
  // surrounding script instead of being kept on the object. The setting belongs to the object and
  // not to the context.
  int(CEF_CALLBACK* set_rethrow_exceptions)(struct _cef_v8value_t* self, int rethrow);
  int(CEF_CALLBACK* has_value_bykey)(struct _cef_v8value_t* self, const cef_string_t* key);
  int(CEF_CALLBACK* has_value_byindex)(struct _cef_v8value_t* self, int index);
  int(CEF_CALLBACK* delete_value_bykey)(struct _cef_v8value_t* self, const cef_string_t* key);
  int(CEF_CALLBACK* delete_value_byindex)(struct _cef_v8value_t* self, int index);
  // Gives null on failure but a value of the undefined kind when the property does not exist. The
  // null test therefore does not replace has_value_bykey.
  struct _cef_v8value_t*(CEF_CALLBACK* get_value_bykey)(struct _cef_v8value_t* self, const cef_string_t* key);
  struct _cef_v8value_t*(CEF_CALLBACK* get_value_byindex)(struct _cef_v8value_t* self, int index);
  // The attribute applies to the property being written, so V8_PROPERTY_ATTRIBUTE_NONE makes an
  // ordinary one that script can change, list and delete.
  int(CEF_CALLBACK* set_value_bykey)(struct _cef_v8value_t* self, const cef_string_t* key,
                                     struct _cef_v8value_t* value, cef_v8_propertyattribute_t attribute);
  int(CEF_CALLBACK* set_value_byindex)(struct _cef_v8value_t* self, int index, struct _cef_v8value_t* value);
  // Takes no value: it announces the property, and reads and writes then go to the accessor given
  // when the object was created. An object made without an accessor has nothing to forward them
  // to.
  int(CEF_CALLBACK* set_value_byaccessor)(struct _cef_v8value_t* self, const cef_string_t* key,
                                          cef_v8_accesscontrol_t settings, cef_v8_propertyattribute_t attribute);
  int(CEF_CALLBACK* get_keys)(struct _cef_v8value_t* self, cef_string_list_t keys);
  // Attaches a counted structure of the program to a script object, so that a handler can find its
  // native side again. Passing the counting header hides the real kind, and the reader has to cast
  // it back to the type it stored.
  int(CEF_CALLBACK* set_user_data)(struct _cef_v8value_t* self, cef_base_ref_counted_t* user_data);
  cef_base_ref_counted_t*(CEF_CALLBACK* get_user_data)(struct _cef_v8value_t* self);
  int(CEF_CALLBACK* get_externally_allocated_memory)(struct _cef_v8value_t* self);
  // The argument is a change and not a total: adding a 4096 byte block passes 4096, and freeing it
  // passes -4096. The garbage collector uses the sum to judge how much memory the object really
  // holds.
  int(CEF_CALLBACK* adjust_externally_allocated_memory)(struct _cef_v8value_t* self, int change_in_bytes);
  int(CEF_CALLBACK* get_array_length)(struct _cef_v8value_t* self);
  // Returns the callback given when the buffer was created, as a new reference. It tells the
  // program whether a buffer uses its own memory.
  cef_v8array_buffer_release_callback_t*(CEF_CALLBACK* get_array_buffer_release_callback)(
      struct _cef_v8value_t* self);
  // Detaches the memory from the array buffer, after which script sees a length of zero. Do this
  // before taking back a block that script might still reach.
  int(CEF_CALLBACK* neuter_array_buffer)(struct _cef_v8value_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_function_name)(struct _cef_v8value_t* self);
  cef_v8handler_t*(CEF_CALLBACK* get_function_handler)(struct _cef_v8value_t* self);
  // A null object makes the call run against the global object. A null result means the call
  // failed or threw, and has_exception on the function value tells why. arguments holds
  // argumentsCount pointers, and each one gives up a reference.
  struct _cef_v8value_t*(CEF_CALLBACK* execute_function)(struct _cef_v8value_t* self, struct _cef_v8value_t* object,
                                                         size_t argumentsCount,
                                                         struct _cef_v8value_t* const* arguments);
  // Does the same as execute_function but enters the given context for the duration of the call,
  // which suits callbacks that script registered earlier and that are run from a posted task.
  struct _cef_v8value_t*(CEF_CALLBACK* execute_function_with_context)(struct _cef_v8value_t* self,
                                                                      cef_v8context_t* context,
                                                                      struct _cef_v8value_t* object,
                                                                      size_t argumentsCount,
                                                                      struct _cef_v8value_t* const* arguments);
} cef_v8value_t;

// One level of a captured call stack. Script compiled from a string or built in may have no name,
// so expect empty answers when frames are printed.
typedef struct _cef_v8stack_frame_t {
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_valid)(struct _cef_v8stack_frame_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_script_name)(struct _cef_v8stack_frame_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_script_name_or_source_url)(struct _cef_v8stack_frame_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_function_name)(struct _cef_v8stack_frame_t* self);
  int(CEF_CALLBACK* get_line_number)(struct _cef_v8stack_frame_t* self);
  int(CEF_CALLBACK* get_column)(struct _cef_v8stack_frame_t* self);
  int(CEF_CALLBACK* is_eval)(struct _cef_v8stack_frame_t* self);
  int(CEF_CALLBACK* is_constructor)(struct _cef_v8stack_frame_t* self);
} cef_v8stack_frame_t;

typedef struct _cef_v8stack_trace_t {
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_valid)(struct _cef_v8stack_trace_t* self);
  int(CEF_CALLBACK* get_frame_count)(struct _cef_v8stack_trace_t* self);
  // Index 0 is the innermost call, and the valid range ends at get_frame_count minus 1. Each frame
  // fetched is a separate reference to release.
  cef_v8stack_frame_t*(CEF_CALLBACK* get_frame)(struct _cef_v8stack_trace_t* self, int index);
} cef_v8stack_trace_t;

/* One entry of a browser's navigation history. */
typedef struct _cef_navigation_entry_t {
  // Handed to a navigation visitor or returned by get_visible_navigation_entry. Its data belongs
  // to the browser's history, so read what is needed during the visit instead of storing the
  // entry.
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_valid)(struct _cef_navigation_entry_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_url)(struct _cef_navigation_entry_t* self);
  // Shortened for display to a user, which makes it unsuitable for loading or comparing. get_url
  // gives the full address, and get_original_url the one asked for before redirects.
  cef_string_userfree_t(CEF_CALLBACK* get_display_url)(struct _cef_navigation_entry_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_original_url)(struct _cef_navigation_entry_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_title)(struct _cef_navigation_entry_t* self);
  cef_transition_type_t(CEF_CALLBACK* get_transition_type)(struct _cef_navigation_entry_t* self);
  int(CEF_CALLBACK* has_post_data)(struct _cef_navigation_entry_t* self);
  cef_basetime_t(CEF_CALLBACK* get_completion_time)(struct _cef_navigation_entry_t* self);
  // Stays 0 when no response was received, so 0 means unknown and not success.
  int(CEF_CALLBACK* get_http_status_code)(struct _cef_navigation_entry_t* self);
  struct _cef_sslstatus_t*(CEF_CALLBACK* get_sslstatus)(struct _cef_navigation_entry_t* self);
} cef_navigation_entry_t;

/* Called once per history entry; answering 0 stops the visit. */
typedef struct _cef_navigation_entry_visitor_t {
  cef_base_ref_counted_t base;
  // index runs from 0 to total minus 1, and current is nonzero for the entry the browser is
  // showing. With total 3 and the second page shown, the calls carry index 0, 1 and 2, with
  // current set at 1.
  int(CEF_CALLBACK* visit)(struct _cef_navigation_entry_visitor_t* self, cef_navigation_entry_t* entry,
                           int current, int index, int total);
} cef_navigation_entry_visitor_t;

// The one structure here with the scoped base instead of the counting one: it cannot be kept by
// adding a reference. It belongs to the engine during on_register_custom_schemes and must not be
// stored.
typedef struct _cef_scheme_registrar_t {
  cef_base_scoped_t base;
  // options is an int because several scheme flags are combined with OR. The result is 0 when the
  // scheme could not be added, for instance because the name is already registered.
  int(CEF_CALLBACK* add_custom_scheme)(struct _cef_scheme_registrar_t* self, const cef_string_t* scheme_name,
                                       int options);
} cef_scheme_registrar_t;

/* ---- Cookies ---- */

typedef struct _cef_cookie_visitor_t {
  cef_base_ref_counted_t base;
  // The result and deleteCookie are independent: answering 0 stops the visit, and storing 1 in
  // deleteCookie removes the cookie just shown. count starts at 0, so the last of five cookies
  // comes with count 4 and total 5. With no cookies there is no call at all.
  int(CEF_CALLBACK* visit)(struct _cef_cookie_visitor_t* self, const cef_cookie_t* cookie, int count,
                           int total, int* deleteCookie);
} cef_cookie_visitor_t;

typedef struct _cef_set_cookie_callback_t {
  cef_base_ref_counted_t base;
  // Reports the real outcome. The direct result of set_cookie covers only whether the request
  // could be started.
  void(CEF_CALLBACK* on_complete)(struct _cef_set_cookie_callback_t* self, int success);
} cef_set_cookie_callback_t;

typedef struct _cef_delete_cookies_callback_t {
  cef_base_ref_counted_t base;
  // A count of 0 is a regular answer meaning that no cookie matched, not a sign of failure.
  void(CEF_CALLBACK* on_complete)(struct _cef_delete_cookies_callback_t* self, int num_deleted);
} cef_delete_cookies_callback_t;

typedef struct _cef_cookie_manager_t {
  cef_base_ref_counted_t base;
  // Returns 0 if the cookies cannot be accessed, and then the visitor is not called. A nonzero
  // result does not promise a call either, since the store may be empty, so waiting code cannot
  // rely on visit alone.
  int(CEF_CALLBACK* visit_all_cookies)(struct _cef_cookie_manager_t* self, cef_cookie_visitor_t* visitor);
  // Limits the visit to cookies that would apply to the address, including domain and path rules.
  // Cookies marked HttpOnly are left out unless includeHttpOnly is nonzero.
  int(CEF_CALLBACK* visit_url_cookies)(struct _cef_cookie_manager_t* self, const cef_string_t* url,
                                       int includeHttpOnly, cef_cookie_visitor_t* visitor);
  int(CEF_CALLBACK* set_cookie)(struct _cef_cookie_manager_t* self, const cef_string_t* url,
                                const cef_cookie_t* cookie, cef_set_cookie_callback_t* callback);
  // The two strings narrow the work step by step: address and name delete the matching cookie, the
  // address alone deletes the host cookies of that address, and with neither the whole store is
  // emptied. A forgotten address therefore deletes far more than intended.
  int(CEF_CALLBACK* delete_cookies)(struct _cef_cookie_manager_t* self, const cef_string_t* url,
                                    const cef_string_t* cookie_name, cef_delete_cookies_callback_t* callback);
  // Writes cookies held in memory to disk and calls back when done. Doing this before the program
  // ends keeps recently set cookies from being lost.
  int(CEF_CALLBACK* flush_store)(struct _cef_cookie_manager_t* self, cef_completion_callback_t* callback);
} cef_cookie_manager_t;

/* ---- Request context ---- */

typedef struct _cef_request_context_t {
  // Holds what browsers share: cache, cookies, preferences and scheme handlers. Browsers made with
  // the same context see the same logins, and separate contexts keep them apart.
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_same)(struct _cef_request_context_t* self, struct _cef_request_context_t* other);
  // Asks whether two contexts use the same storage, which can be true for distinct objects.
  // is_same is the narrower question of whether both are one context.
  int(CEF_CALLBACK* is_sharing_with)(struct _cef_request_context_t* self,
                                     struct _cef_request_context_t* other);
  int(CEF_CALLBACK* is_global)(struct _cef_request_context_t* self);
  struct _cef_request_context_handler_t*(CEF_CALLBACK* get_handler)(struct _cef_request_context_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_cache_path)(struct _cef_request_context_t* self);
  // The manager is returned at once, but its storage may still be opening; the callback tells when
  // it is ready. A null callback is acceptable when the caller does not need to know.
  cef_cookie_manager_t*(CEF_CALLBACK* get_cookie_manager)(struct _cef_request_context_t* self,
                                                          cef_completion_callback_t* callback);
  // The factory answers requests for the scheme and domain from then on. Registering another one
  // for the same pair replaces the former, so order matters when two parts of a program use the
  // same scheme.
  int(CEF_CALLBACK* register_scheme_handler_factory)(struct _cef_request_context_t* self,
                                                     const cef_string_t* scheme_name,
                                                     const cef_string_t* domain_name,
                                                     struct _cef_scheme_handler_factory_t* factory);
  int(CEF_CALLBACK* clear_scheme_handler_factories)(struct _cef_request_context_t* self);
  int(CEF_CALLBACK* has_preference)(struct _cef_request_context_t* self, const cef_string_t* name);
  cef_value_t*(CEF_CALLBACK* get_preference)(struct _cef_request_context_t* self, const cef_string_t* name);
  cef_dictionary_value_t*(CEF_CALLBACK* get_all_preferences)(struct _cef_request_context_t* self,
                                                             int include_defaults);
  // A preference can exist and still be fixed, for example by a command line switch. Asking here
  // first avoids a set_preference call that must fail.
  int(CEF_CALLBACK* can_set_preference)(struct _cef_request_context_t* self, const cef_string_t* name);
  // On failure the result is 0 and error receives a description, so the caller supplies an
  // initialised string and clears it afterwards. Preferences belong to the browser process UI
  // thread.
  int(CEF_CALLBACK* set_preference)(struct _cef_request_context_t* self, const cef_string_t* name,
                                    cef_value_t* value, cef_string_t* error);
  // Withdraws earlier decisions to accept a faulty certificate. Connections already open keep
  // working, so follow it with close_all_connections if the decision should take effect at once.
  void(CEF_CALLBACK* clear_certificate_exceptions)(struct _cef_request_context_t* self,
                                                   cef_completion_callback_t* callback);
  void(CEF_CALLBACK* clear_http_auth_credentials)(struct _cef_request_context_t* self,
                                                  cef_completion_callback_t* callback);
  void(CEF_CALLBACK* close_all_connections)(struct _cef_request_context_t* self,
                                            cef_completion_callback_t* callback);
  // Looks up the addresses behind an origin without blocking and delivers them through the
  // callback.
  void(CEF_CALLBACK* resolve_host)(struct _cef_request_context_t* self, const cef_string_t* origin,
                                   struct _cef_resolve_callback_t* callback);
  void(CEF_CALLBACK* load_extension)(struct _cef_request_context_t* self, const cef_string_t* root_directory,
                                     cef_dictionary_value_t* manifest,
                                     struct _cef_extension_handler_t* handler);
  // Answers for extensions this context loaded itself, while has_extension also counts those it
  // can use because another context sharing the storage loaded them.
  int(CEF_CALLBACK* did_load_extension)(struct _cef_request_context_t* self,
                                        const cef_string_t* extension_id);
  int(CEF_CALLBACK* has_extension)(struct _cef_request_context_t* self, const cef_string_t* extension_id);
  int(CEF_CALLBACK* get_extensions)(struct _cef_request_context_t* self, cef_string_list_t extension_ids);
  struct _cef_extension_t*(CEF_CALLBACK* get_extension)(struct _cef_request_context_t* self,
                                                        const cef_string_t* extension_id);
  // The structure behind the pointer is incomplete in this header, so callers include
  // EngineMediaObjects.h to use it. As with the cookie manager, the callback reports when the
  // router is ready.
  struct _cef_media_router_t*(CEF_CALLBACK* get_media_router)(struct _cef_request_context_t* self,
                                                              cef_completion_callback_t* callback);
} cef_request_context_t;

/* ---- Frame, browser, browser host ---- */

typedef struct _cef_frame_t {
  cef_base_ref_counted_t base;
  // Frames disappear with navigation or when a page removes them, and calls on a detached one have
  // no effect. Check a stored frame before use, since holding a reference does not keep it
  // attached.
  int(CEF_CALLBACK* is_valid)(struct _cef_frame_t* self);
  void(CEF_CALLBACK* undo)(struct _cef_frame_t* self);
  void(CEF_CALLBACK* redo)(struct _cef_frame_t* self);
  void(CEF_CALLBACK* cut)(struct _cef_frame_t* self);
  void(CEF_CALLBACK* copy)(struct _cef_frame_t* self);
  void(CEF_CALLBACK* paste)(struct _cef_frame_t* self);
  void(CEF_CALLBACK* del)(struct _cef_frame_t* self);
  void(CEF_CALLBACK* select_all)(struct _cef_frame_t* self);
  void(CEF_CALLBACK* view_source)(struct _cef_frame_t* self);
  // Returns at once; the text comes from the renderer and is delivered to the visitor later. Data
  // the visitor needs has to outlive the current function.
  void(CEF_CALLBACK* get_source)(struct _cef_frame_t* self, cef_string_visitor_t* visitor);
  void(CEF_CALLBACK* get_text)(struct _cef_frame_t* self, cef_string_visitor_t* visitor);
  void(CEF_CALLBACK* load_request)(struct _cef_frame_t* self, struct _cef_request_t* request);
  void(CEF_CALLBACK* load_url)(struct _cef_frame_t* self, const cef_string_t* url);
  // Runs without giving a result or an error back to the caller. script_url and start_line are
  // used in error reports. To get a value back, let the script answer through a process message or
  // evaluate in the renderer.
  void(CEF_CALLBACK* execute_java_script)(struct _cef_frame_t* self, const cef_string_t* code,
                                          const cef_string_t* script_url, int start_line);
  int(CEF_CALLBACK* is_main)(struct _cef_frame_t* self);
  int(CEF_CALLBACK* is_focused)(struct _cef_frame_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_name)(struct _cef_frame_t* self);
  // A 64-bit number, wider than the browser's int identifier, so do not store it in an int.
  // get_frame_byident finds the frame again by it.
  int64(CEF_CALLBACK* get_identifier)(struct _cef_frame_t* self);
  // Null for the main frame, which ends a walk up the tree.
  struct _cef_frame_t*(CEF_CALLBACK* get_parent)(struct _cef_frame_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_url)(struct _cef_frame_t* self);
  struct _cef_browser_t*(CEF_CALLBACK* get_browser)(struct _cef_frame_t* self);
  // Has an answer in a render process alone, as does visit_dom, because script contexts and
  // documents live there. In the browser process, send a message to the renderer instead.
  struct _cef_v8context_t*(CEF_CALLBACK* get_v8context)(struct _cef_frame_t* self);
  void(CEF_CALLBACK* visit_dom)(struct _cef_frame_t* self, struct _cef_domvisitor_t* visitor);
  struct _cef_urlrequest_t*(CEF_CALLBACK* create_urlrequest)(struct _cef_frame_t* self,
                                                             struct _cef_request_t* request,
                                                             struct _cef_urlrequest_client_t* client);
  // The contents move to the engine and the message is no longer usable afterwards, so build or
  // copy a new one for a second receiver. Nothing is returned, and a confirmation has to be a
  // message sent back by the other side.
  void(CEF_CALLBACK* send_process_message)(struct _cef_frame_t* self, cef_process_id_t target_process,
                                           cef_process_message_t* message);
} cef_frame_t;

// Stands for one browser in both process kinds, with navigation and access to frames. Window,
// input, zoom and developer tool functions are in the host reached by get_host.
typedef struct _cef_browser_t {
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_valid)(struct _cef_browser_t* self);
  // Available in the browser process. Code shared with a renderer must expect null here.
  struct _cef_browser_host_t*(CEF_CALLBACK* get_host)(struct _cef_browser_t* self);
  int(CEF_CALLBACK* can_go_back)(struct _cef_browser_t* self);
  void(CEF_CALLBACK* go_back)(struct _cef_browser_t* self);
  int(CEF_CALLBACK* can_go_forward)(struct _cef_browser_t* self);
  void(CEF_CALLBACK* go_forward)(struct _cef_browser_t* self);
  int(CEF_CALLBACK* is_loading)(struct _cef_browser_t* self);
  void(CEF_CALLBACK* reload)(struct _cef_browser_t* self);
  // Fetches everything again, while reload may use cached copies. Choose this one when a stale
  // resource is suspected.
  void(CEF_CALLBACK* reload_ignore_cache)(struct _cef_browser_t* self);
  void(CEF_CALLBACK* stop_load)(struct _cef_browser_t* self);
  // Unique among browsers and equal in the browser and render processes, which makes it suitable
  // as a key in messages and tables. The pointers themselves differ, so compare with is_same or
  // with this number.
  int(CEF_CALLBACK* get_identifier)(struct _cef_browser_t* self);
  int(CEF_CALLBACK* is_same)(struct _cef_browser_t* self, struct _cef_browser_t* that);
  int(CEF_CALLBACK* is_popup)(struct _cef_browser_t* self);
  int(CEF_CALLBACK* has_document)(struct _cef_browser_t* self);
  cef_frame_t*(CEF_CALLBACK* get_main_frame)(struct _cef_browser_t* self);
  cef_frame_t*(CEF_CALLBACK* get_focused_frame)(struct _cef_browser_t* self);
  cef_frame_t*(CEF_CALLBACK* get_frame_byident)(struct _cef_browser_t* self, int64 identifier);
  cef_frame_t*(CEF_CALLBACK* get_frame)(struct _cef_browser_t* self, const cef_string_t* name);
  size_t(CEF_CALLBACK* get_frame_count)(struct _cef_browser_t* self);
  // identifiersCount is read and written: on entry the room in the array, on return the number
  // stored. Ask get_frame_count first; with room for 4 and 3 frames present, the count comes back
  // as 3.
  void(CEF_CALLBACK* get_frame_identifiers)(struct _cef_browser_t* self, size_t* identifiersCount,
                                            int64* identifiers);
  void(CEF_CALLBACK* get_frame_names)(struct _cef_browser_t* self, cef_string_list_t names);
} cef_browser_t;

// The browser process side of a browser: its window, closing, printing, searching, developer
// tools, input and drawing without a window. With 59 slots it is the longest table here, so a slot
// put in the wrong place shifts a long run of others.
typedef struct _cef_browser_host_t {
  cef_base_ref_counted_t base;
  cef_browser_t*(CEF_CALLBACK* get_browser)(struct _cef_browser_host_t* self);
  // With force_close 0 the page may object through its unload dialog, and the browser then stays
  // open. Nonzero skips that. Either way this starts the closing; the end is on_before_close of
  // the life span handler.
  void(CEF_CALLBACK* close_browser)(struct _cef_browser_host_t* self, int force_close);
  // For use in the close message of a top-level window: 0 means that closing has begun but the
  // window must stay for now, and nonzero that it may be destroyed. The window gets its close
  // message a second time once the page has agreed.
  int(CEF_CALLBACK* try_close_browser)(struct _cef_browser_host_t* self);
  void(CEF_CALLBACK* set_focus)(struct _cef_browser_host_t* self, int focus);
  cef_window_handle_t(CEF_CALLBACK* get_window_handle)(struct _cef_browser_host_t* self);
  // Null for a browser that was not opened as a popup, and it may also be null when the opener has
  // no native window.
  cef_window_handle_t(CEF_CALLBACK* get_opener_window_handle)(struct _cef_browser_host_t* self);
  int(CEF_CALLBACK* has_view)(struct _cef_browser_host_t* self);
  struct _cef_client_t*(CEF_CALLBACK* get_client)(struct _cef_browser_host_t* self);
  cef_request_context_t*(CEF_CALLBACK* get_request_context)(struct _cef_browser_host_t* self);
  // The level is a step count and not a factor: 0.0 is the default size, positive levels enlarge
  // and negative ones shrink. Storing 1.0 in the belief that it means 100 percent would enlarge
  // the page.
  double(CEF_CALLBACK* get_zoom_level)(struct _cef_browser_host_t* self);
  void(CEF_CALLBACK* set_zoom_level)(struct _cef_browser_host_t* self, double zoomLevel);
  // Returns before the user has chosen. accept_filters is a list the caller allocates and frees,
  // and the result goes to the callback described above.
  void(CEF_CALLBACK* run_file_dialog)(struct _cef_browser_host_t* self, cef_file_dialog_mode_t mode,
                                      const cef_string_t* title, const cef_string_t* default_file_path,
                                      cef_string_list_t accept_filters,
                                      struct _cef_run_file_dialog_callback_t* callback);
  void(CEF_CALLBACK* start_download)(struct _cef_browser_host_t* self, const cef_string_t* url);
  // A max_image_size of 0 sets no limit. With is_favicon nonzero no cookies are sent or accepted
  // for the download, so it cannot be used for images that need a login.
  void(CEF_CALLBACK* download_image)(struct _cef_browser_host_t* self, const cef_string_t* image_url,
                                     int is_favicon, uint32 max_image_size, int bypass_cache,
                                     struct _cef_download_image_callback_t* callback);
  void(CEF_CALLBACK* print)(struct _cef_browser_host_t* self);
  // Needs neither a dialog nor a printer. Success is known when the callback reports ok, not when
  // this function returns.
  void(CEF_CALLBACK* print_to_pdf)(struct _cef_browser_host_t* self, const cef_string_t* path,
                                   const cef_pdf_print_settings_t* settings,
                                   struct _cef_pdf_print_callback_t* callback);
  // The first call for a text uses findNext 0, and further calls with nonzero step on from there,
  // forward or backward as forward says. A changed text starts a new search. stop_finding ends it
  // and decides whether the last match stays selected.
  void(CEF_CALLBACK* find)(struct _cef_browser_host_t* self, const cef_string_t* searchText, int forward,
                           int matchCase, int findNext);
  void(CEF_CALLBACK* stop_finding)(struct _cef_browser_host_t* self, int clearSelection);
  // If the tools are already open they are brought to the front, and the window settings are not
  // applied anew. inspect_element_at is a pointer so that null can mean that no element is
  // selected.
  void(CEF_CALLBACK* show_dev_tools)(struct _cef_browser_host_t* self, const cef_window_info_t* windowInfo,
                                     struct _cef_client_t* client, const cef_browser_settings_t* settings,
                                     const cef_point_t* inspect_element_at);
  void(CEF_CALLBACK* close_dev_tools)(struct _cef_browser_host_t* self);
  int(CEF_CALLBACK* has_dev_tools)(struct _cef_browser_host_t* self);
  // Takes a whole protocol message as bytes with a length. The result tells that it was handed
  // over for processing, not that the method succeeded; that answer goes to the registered
  // observer.
  int(CEF_CALLBACK* send_dev_tools_message)(struct _cef_browser_host_t* self, const void* message,
                                            size_t message_size);
  // A message_id of 0 lets the engine assign one. The result is the id used, or 0 on failure, and
  // the observer gets its answer under that id. Keep it to match replies to calls.
  int(CEF_CALLBACK* execute_dev_tools_method)(struct _cef_browser_host_t* self, int message_id,
                                              const cef_string_t* method, cef_dictionary_value_t* params);
  // Replies and events arrive while the returned registration is held. Dropping it right away, as
  // with an ignored return value, would end the observation or leak the reference.
  cef_registration_t*(CEF_CALLBACK* add_dev_tools_message_observer)(
      struct _cef_browser_host_t* self, struct _cef_dev_tools_message_observer_t* observer);
  // With current_only nonzero the visitor sees just the present entry, otherwise the list in order
  // until it answers 0.
  void(CEF_CALLBACK* get_navigation_entries)(struct _cef_browser_host_t* self,
                                             struct _cef_navigation_entry_visitor_t* visitor,
                                             int current_only);
  void(CEF_CALLBACK* replace_misspelling)(struct _cef_browser_host_t* self, const cef_string_t* word);
  void(CEF_CALLBACK* add_word_to_dictionary)(struct _cef_browser_host_t* self, const cef_string_t* word);
  // Nonzero for browsers that draw into memory supplied by the program. The functions after this
  // one for size, painting and input events serve that mode, in which no window delivers such
  // events.
  int(CEF_CALLBACK* is_window_rendering_disabled)(struct _cef_browser_host_t* self);
  // Carries no size: the engine asks the render handler for the new one. Update the stored size
  // first and call this second, or the browser lays out with the old numbers.
  void(CEF_CALLBACK* was_resized)(struct _cef_browser_host_t* self);
  // A hidden browser stops painting, which saves work for a tab in the background. Each call with
  // 1 needs a later one with 0, or the view stays frozen.
  void(CEF_CALLBACK* was_hidden)(struct _cef_browser_host_t* self, int hidden);
  void(CEF_CALLBACK* notify_screen_info_changed)(struct _cef_browser_host_t* self);
  void(CEF_CALLBACK* invalidate)(struct _cef_browser_host_t* self, cef_paint_element_type_t type);
  void(CEF_CALLBACK* send_external_begin_frame)(struct _cef_browser_host_t* self);
  void(CEF_CALLBACK* send_key_event)(struct _cef_browser_host_t* self, const cef_key_event_t* event);
  // Press and release are two calls, told apart by mouseUp. A double click is sent as a press and
  // release with clickCount 1 and then a pair with clickCount 2.
  void(CEF_CALLBACK* send_mouse_click_event)(struct _cef_browser_host_t* self, const cef_mouse_event_t* event,
                                             cef_mouse_button_type_t type, int mouseUp, int clickCount);
  void(CEF_CALLBACK* send_mouse_move_event)(struct _cef_browser_host_t* self, const cef_mouse_event_t* event,
                                            int mouseLeave);
  // Both deltas are passed in one call, so diagonal scrolling needs one event. For a precise
  // wheel, pass the small steps as they come instead of rounding them to zero.
  void(CEF_CALLBACK* send_mouse_wheel_event)(struct _cef_browser_host_t* self, const cef_mouse_event_t* event,
                                             int deltaX, int deltaY);
  void(CEF_CALLBACK* send_touch_event)(struct _cef_browser_host_t* self, const cef_touch_event_t* event);
  void(CEF_CALLBACK* send_capture_lost_event)(struct _cef_browser_host_t* self);
  void(CEF_CALLBACK* notify_move_or_resize_started)(struct _cef_browser_host_t* self);
  int(CEF_CALLBACK* get_windowless_frame_rate)(struct _cef_browser_host_t* self);
  void(CEF_CALLBACK* set_windowless_frame_rate)(struct _cef_browser_host_t* self, int frame_rate);
  // Shows text that is still being composed and is called again as it changes. The sequence ends
  // with ime_commit_text to enter a result, ime_finish_composing_text to keep the present text, or
  // ime_cancel_composition to drop it. underlinesCount is the length of underlines.
  void(CEF_CALLBACK* ime_set_composition)(struct _cef_browser_host_t* self, const cef_string_t* text,
                                          size_t underlinesCount,
                                          cef_composition_underline_t const* underlines,
                                          const cef_range_t* replacement_range,
                                          const cef_range_t* selection_range);
  void(CEF_CALLBACK* ime_commit_text)(struct _cef_browser_host_t* self, const cef_string_t* text,
                                      const cef_range_t* replacement_range, int relative_cursor_pos);
  void(CEF_CALLBACK* ime_finish_composing_text)(struct _cef_browser_host_t* self, int keep_selection);
  void(CEF_CALLBACK* ime_cancel_composition)(struct _cef_browser_host_t* self);
  // Starts a drag over a browser without a window. The order is enter, over as the pointer moves,
  // and then either leave or drop, so a drop without an earlier enter has no drag data to work
  // with.
  void(CEF_CALLBACK* drag_target_drag_enter)(struct _cef_browser_host_t* self,
                                             struct _cef_drag_data_t* drag_data,
                                             const cef_mouse_event_t* event,
                                             cef_drag_operations_mask_t allowed_ops);
  void(CEF_CALLBACK* drag_target_drag_over)(struct _cef_browser_host_t* self, const cef_mouse_event_t* event,
                                            cef_drag_operations_mask_t allowed_ops);
  void(CEF_CALLBACK* drag_target_drag_leave)(struct _cef_browser_host_t* self);
  void(CEF_CALLBACK* drag_target_drop)(struct _cef_browser_host_t* self, const cef_mouse_event_t* event);
  // Used when the drag began in this browser: first this call with the drop position and the
  // operation carried out, then drag_source_system_drag_ended. When source and target are one
  // browser, the target's drop call comes before both.
  void(CEF_CALLBACK* drag_source_ended_at)(struct _cef_browser_host_t* self, int x, int y,
                                           cef_drag_operations_mask_t op);
  void(CEF_CALLBACK* drag_source_system_drag_ended)(struct _cef_browser_host_t* self);
  struct _cef_navigation_entry_t*(CEF_CALLBACK* get_visible_navigation_entry)(
      struct _cef_browser_host_t* self);
  void(CEF_CALLBACK* set_accessibility_state)(struct _cef_browser_host_t* self,
                                              cef_state_t accessibility_state);
  // With enabled nonzero the browser follows its content's size between the two limits and reports
  // changes through on_auto_resize of the display handler. The program still has to resize its
  // window itself.
  void(CEF_CALLBACK* set_auto_resize_enabled)(struct _cef_browser_host_t* self, int enabled,
                                              const cef_size_t* min_size, const cef_size_t* max_size);
  struct _cef_extension_t*(CEF_CALLBACK* get_extension)(struct _cef_browser_host_t* self);
  int(CEF_CALLBACK* is_background_host)(struct _cef_browser_host_t* self);
  void(CEF_CALLBACK* set_audio_muted)(struct _cef_browser_host_t* self, int mute);
  int(CEF_CALLBACK* is_audio_muted)(struct _cef_browser_host_t* self);
} cef_browser_host_t;

/* ---- Handlers the program implements ---- */

typedef struct _cef_display_handler_t {
  cef_base_ref_counted_t base;
  // Called for frames other than the main one as well, so an address bar checks is_main before
  // showing url. As in the other handlers, the browser and frame pointers come with references the
  // implementation releases.
  void(CEF_CALLBACK* on_address_change)(struct _cef_display_handler_t* self, cef_browser_t* browser,
                                        cef_frame_t* frame, const cef_string_t* url);
  void(CEF_CALLBACK* on_title_change)(struct _cef_display_handler_t* self, cef_browser_t* browser,
                                      const cef_string_t* title);
  void(CEF_CALLBACK* on_favicon_urlchange)(struct _cef_display_handler_t* self, cef_browser_t* browser,
                                           cef_string_list_t icon_urls);
  void(CEF_CALLBACK* on_fullscreen_mode_change)(struct _cef_display_handler_t* self, cef_browser_t* browser,
                                                int fullscreen);
  // text is not const: the handler may alter it and answer 0 to have the changed tooltip shown.
  // Answering nonzero means the program displays the tooltip itself.
  int(CEF_CALLBACK* on_tooltip)(struct _cef_display_handler_t* self, cef_browser_t* browser,
                                cef_string_t* text);
  void(CEF_CALLBACK* on_status_message)(struct _cef_display_handler_t* self, cef_browser_t* browser,
                                        const cef_string_t* value);
  // A nonzero answer keeps the message out of the engine's own log output. Use 0 when the program
  // just wants a copy.
  int(CEF_CALLBACK* on_console_message)(struct _cef_display_handler_t* self, cef_browser_t* browser,
                                        cef_log_severity_t level, const cef_string_t* message,
                                        const cef_string_t* source, int line);
  int(CEF_CALLBACK* on_auto_resize)(struct _cef_display_handler_t* self, cef_browser_t* browser,
                                    const cef_size_t* new_size);
  // progress runs from 0.0 to 1.0, so a percentage display multiplies by 100: 0.25 becomes 25.
  void(CEF_CALLBACK* on_loading_progress_change)(struct _cef_display_handler_t* self, cef_browser_t* browser,
                                                 double progress);
  int(CEF_CALLBACK* on_cursor_change)(struct _cef_display_handler_t* self, cef_browser_t* browser,
                                      cef_cursor_handle_t cursor, cef_cursor_type_t type,
                                      const cef_cursor_info_t* custom_cursor_info);
  void(CEF_CALLBACK* on_media_access_change)(struct _cef_display_handler_t* self, cef_browser_t* browser,
                                             int has_video_access, int has_audio_access);
} cef_display_handler_t;

typedef struct _cef_life_span_handler_t {
  cef_base_ref_counted_t base;
  // A nonzero answer cancels the popup. On 0 it is created with whatever windowInfo, client,
  // settings and extra_info hold by then, since these are in and out parameters that arrive filled
  // for the usual case. Set no_javascript_access to 1 to cut the script link to the opener.
  int(CEF_CALLBACK* on_before_popup)(struct _cef_life_span_handler_t* self, cef_browser_t* browser,
                                     cef_frame_t* frame, const cef_string_t* target_url,
                                     const cef_string_t* target_frame_name,
                                     cef_window_open_disposition_t target_disposition, int user_gesture,
                                     const cef_popup_features_t* popupFeatures, cef_window_info_t* windowInfo,
                                     struct _cef_client_t** client, cef_browser_settings_t* settings,
                                     cef_dictionary_value_t** extra_info, int* no_javascript_access);
  // The first moment at which the browser can be used and stored. Count open browsers here and
  // count them down in on_before_close, so that the program knows when the last one is gone.
  void(CEF_CALLBACK* on_after_created)(struct _cef_life_span_handler_t* self, cef_browser_t* browser);
  // Answering 0 lets the engine go on and send the window its close message; nonzero says the
  // program closes the window itself. It is asked before the browser is destroyed, so it is not
  // the place for final cleanup.
  int(CEF_CALLBACK* do_close)(struct _cef_life_span_handler_t* self, cef_browser_t* browser);
  // The last call for this browser. Stored references to it are released here, because a leftover
  // one keeps the object from being destroyed and can disturb shutdown.
  void(CEF_CALLBACK* on_before_close)(struct _cef_life_span_handler_t* self, cef_browser_t* browser);
} cef_life_span_handler_t;

typedef struct _cef_load_handler_t {
  cef_base_ref_counted_t base;
  // Describes the browser as a whole, where the load functions below it report single frames. It
  // comes with isLoading 1 as loading begins and with 0 when it ends, together with the state for
  // back and forward buttons.
  void(CEF_CALLBACK* on_loading_state_change)(struct _cef_load_handler_t* self, cef_browser_t* browser,
                                              int isLoading, int canGoBack, int canGoForward);
  void(CEF_CALLBACK* on_load_start)(struct _cef_load_handler_t* self, cef_browser_t* browser,
                                    cef_frame_t* frame, cef_transition_type_t transition_type);
  // Also called for a page that arrived with an error status, so httpStatusCode 404 still ends
  // here. Subframes report as well; use is_main to wait for the page itself.
  void(CEF_CALLBACK* on_load_end)(struct _cef_load_handler_t* self, cef_browser_t* browser,
                                  cef_frame_t* frame, int httpStatusCode);
  // Concerns loads that failed or were cancelled, including ones replaced by a newer navigation.
  // An error page for each call would therefore also hide ordinary interruptions, so look at
  // errorCode first.
  void(CEF_CALLBACK* on_load_error)(struct _cef_load_handler_t* self, cef_browser_t* browser,
                                    cef_frame_t* frame, cef_errorcode_t errorCode,
                                    const cef_string_t* errorText, const cef_string_t* failedUrl);
} cef_load_handler_t;

// The hub between a browser and the program: the engine asks here for a handler by topic. Null
// from a getter selects the default behaviour for that topic, so a client implements just what it
// needs. A handler returned carries a reference for the engine.
typedef struct _cef_client_t {
  cef_base_ref_counted_t base;
  struct _cef_audio_handler_t*(CEF_CALLBACK* get_audio_handler)(struct _cef_client_t* self);
  struct _cef_command_handler_t*(CEF_CALLBACK* get_command_handler)(struct _cef_client_t* self);
  struct _cef_context_menu_handler_t*(CEF_CALLBACK* get_context_menu_handler)(struct _cef_client_t* self);
  struct _cef_dialog_handler_t*(CEF_CALLBACK* get_dialog_handler)(struct _cef_client_t* self);
  cef_display_handler_t*(CEF_CALLBACK* get_display_handler)(struct _cef_client_t* self);
  struct _cef_download_handler_t*(CEF_CALLBACK* get_download_handler)(struct _cef_client_t* self);
  struct _cef_drag_handler_t*(CEF_CALLBACK* get_drag_handler)(struct _cef_client_t* self);
  struct _cef_find_handler_t*(CEF_CALLBACK* get_find_handler)(struct _cef_client_t* self);
  struct _cef_focus_handler_t*(CEF_CALLBACK* get_focus_handler)(struct _cef_client_t* self);
  struct _cef_frame_handler_t*(CEF_CALLBACK* get_frame_handler)(struct _cef_client_t* self);
  struct _cef_permission_handler_t*(CEF_CALLBACK* get_permission_handler)(struct _cef_client_t* self);
  struct _cef_jsdialog_handler_t*(CEF_CALLBACK* get_jsdialog_handler)(struct _cef_client_t* self);
  struct _cef_keyboard_handler_t*(CEF_CALLBACK* get_keyboard_handler)(struct _cef_client_t* self);
  cef_life_span_handler_t*(CEF_CALLBACK* get_life_span_handler)(struct _cef_client_t* self);
  cef_load_handler_t*(CEF_CALLBACK* get_load_handler)(struct _cef_client_t* self);
  struct _cef_print_handler_t*(CEF_CALLBACK* get_print_handler)(struct _cef_client_t* self);
  struct _cef_render_handler_t*(CEF_CALLBACK* get_render_handler)(struct _cef_client_t* self);
  struct _cef_request_handler_t*(CEF_CALLBACK* get_request_handler)(struct _cef_client_t* self);
  // Receives what a renderer sent with send_process_message. Answer nonzero when the name was
  // recognised, and treat the arguments with care, since the sending process runs page content.
  int(CEF_CALLBACK* on_process_message_received)(struct _cef_client_t* self, cef_browser_t* browser,
                                                 cef_frame_t* frame, cef_process_id_t source_process,
                                                 cef_process_message_t* message);
} cef_client_t;

/* ---- Context menus ---- */

typedef struct _cef_menu_model_t {
  // Items are reached in two ways: by command id or, in the functions ending in _at, by position.
  // Ids survive insertions while positions shift, so prefer ids except for separators, which have
  // none of their own.
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_sub_menu)(struct _cef_menu_model_t* self);
  int(CEF_CALLBACK* clear)(struct _cef_menu_model_t* self);
  size_t(CEF_CALLBACK* get_count)(struct _cef_menu_model_t* self);
  int(CEF_CALLBACK* add_separator)(struct _cef_menu_model_t* self);
  int(CEF_CALLBACK* add_item)(struct _cef_menu_model_t* self, int command_id, const cef_string_t* label);
  int(CEF_CALLBACK* add_check_item)(struct _cef_menu_model_t* self, int command_id,
                                    const cef_string_t* label);
  // Items that share a group_id exclude one another: checking one clears the others. Two
  // independent choices in one menu need two different group numbers.
  int(CEF_CALLBACK* add_radio_item)(struct _cef_menu_model_t* self, int command_id, const cef_string_t* label,
                                    int group_id);
  // Returns the new, empty submenu for the caller to fill and release. The command id names the
  // entry that opens it, which get_sub_menu uses to find it again.
  struct _cef_menu_model_t*(CEF_CALLBACK* add_sub_menu)(struct _cef_menu_model_t* self, int command_id,
                                                        const cef_string_t* label);
  // Inserts before the item now at index, so 0 puts the separator at the top and the former first
  // item moves to 1. Repeated insertions by position are simplest from the end backwards.
  int(CEF_CALLBACK* insert_separator_at)(struct _cef_menu_model_t* self, size_t index);
  int(CEF_CALLBACK* insert_item_at)(struct _cef_menu_model_t* self, size_t index, int command_id,
                                    const cef_string_t* label);
  int(CEF_CALLBACK* insert_check_item_at)(struct _cef_menu_model_t* self, size_t index, int command_id,
                                          const cef_string_t* label);
  int(CEF_CALLBACK* insert_radio_item_at)(struct _cef_menu_model_t* self, size_t index, int command_id,
                                          const cef_string_t* label, int group_id);
  struct _cef_menu_model_t*(CEF_CALLBACK* insert_sub_menu_at)(struct _cef_menu_model_t* self, size_t index,
                                                              int command_id, const cef_string_t* label);
  int(CEF_CALLBACK* remove)(struct _cef_menu_model_t* self, int command_id);
  int(CEF_CALLBACK* remove_at)(struct _cef_menu_model_t* self, size_t index);
  // Gives -1 when the command is not in the menu. The result is an int while the _at functions
  // take a size_t, so an unchecked -1 would turn into a huge position.
  int(CEF_CALLBACK* get_index_of)(struct _cef_menu_model_t* self, int command_id);
  int(CEF_CALLBACK* get_command_id_at)(struct _cef_menu_model_t* self, size_t index);
  int(CEF_CALLBACK* set_command_id_at)(struct _cef_menu_model_t* self, size_t index, int command_id);
  cef_string_userfree_t(CEF_CALLBACK* get_label)(struct _cef_menu_model_t* self, int command_id);
  cef_string_userfree_t(CEF_CALLBACK* get_label_at)(struct _cef_menu_model_t* self, size_t index);
  int(CEF_CALLBACK* set_label)(struct _cef_menu_model_t* self, int command_id, const cef_string_t* label);
  int(CEF_CALLBACK* set_label_at)(struct _cef_menu_model_t* self, size_t index, const cef_string_t* label);
  cef_menu_item_type_t(CEF_CALLBACK* get_type)(struct _cef_menu_model_t* self, int command_id);
  cef_menu_item_type_t(CEF_CALLBACK* get_type_at)(struct _cef_menu_model_t* self, size_t index);
  int(CEF_CALLBACK* get_group_id)(struct _cef_menu_model_t* self, int command_id);
  int(CEF_CALLBACK* get_group_id_at)(struct _cef_menu_model_t* self, size_t index);
  int(CEF_CALLBACK* set_group_id)(struct _cef_menu_model_t* self, int command_id, int group_id);
  int(CEF_CALLBACK* set_group_id_at)(struct _cef_menu_model_t* self, size_t index, int group_id);
  struct _cef_menu_model_t*(CEF_CALLBACK* get_sub_menu)(struct _cef_menu_model_t* self, int command_id);
  struct _cef_menu_model_t*(CEF_CALLBACK* get_sub_menu_at)(struct _cef_menu_model_t* self, size_t index);
  int(CEF_CALLBACK* is_visible)(struct _cef_menu_model_t* self, int command_id);
  int(CEF_CALLBACK* is_visible_at)(struct _cef_menu_model_t* self, size_t index);
  int(CEF_CALLBACK* set_visible)(struct _cef_menu_model_t* self, int command_id, int visible);
  int(CEF_CALLBACK* set_visible_at)(struct _cef_menu_model_t* self, size_t index, int visible);
  int(CEF_CALLBACK* is_enabled)(struct _cef_menu_model_t* self, int command_id);
  int(CEF_CALLBACK* is_enabled_at)(struct _cef_menu_model_t* self, size_t index);
  int(CEF_CALLBACK* set_enabled)(struct _cef_menu_model_t* self, int command_id, int enabled);
  int(CEF_CALLBACK* set_enabled_at)(struct _cef_menu_model_t* self, size_t index, int enabled);
  int(CEF_CALLBACK* is_checked)(struct _cef_menu_model_t* self, int command_id);
  int(CEF_CALLBACK* is_checked_at)(struct _cef_menu_model_t* self, size_t index);
  int(CEF_CALLBACK* set_checked)(struct _cef_menu_model_t* self, int command_id, int checked);
  int(CEF_CALLBACK* set_checked_at)(struct _cef_menu_model_t* self, size_t index, int checked);
  int(CEF_CALLBACK* has_accelerator)(struct _cef_menu_model_t* self, int command_id);
  int(CEF_CALLBACK* has_accelerator_at)(struct _cef_menu_model_t* self, size_t index);
  // key_code is a virtual key and the modifiers are separate flags: for Ctrl+S pass the code of S
  // with shift 0, ctrl 1 and alt 0. It sets what the menu shows and reacts to while open; a
  // shortcut for other times needs the keyboard handler.
  int(CEF_CALLBACK* set_accelerator)(struct _cef_menu_model_t* self, int command_id, int key_code,
                                     int shift_pressed, int ctrl_pressed, int alt_pressed);
  int(CEF_CALLBACK* set_accelerator_at)(struct _cef_menu_model_t* self, size_t index, int key_code,
                                        int shift_pressed, int ctrl_pressed, int alt_pressed);
  int(CEF_CALLBACK* remove_accelerator)(struct _cef_menu_model_t* self, int command_id);
  int(CEF_CALLBACK* remove_accelerator_at)(struct _cef_menu_model_t* self, size_t index);
  // Writes four results through pointers, and the return value tells whether an accelerator was
  // set. Without that check the variables hold nothing meaningful.
  int(CEF_CALLBACK* get_accelerator)(struct _cef_menu_model_t* self, int command_id, int* key_code,
                                     int* shift_pressed, int* ctrl_pressed, int* alt_pressed);
  int(CEF_CALLBACK* get_accelerator_at)(struct _cef_menu_model_t* self, size_t index, int* key_code,
                                        int* shift_pressed, int* ctrl_pressed, int* alt_pressed);
  int(CEF_CALLBACK* set_color)(struct _cef_menu_model_t* self, int command_id,
                               cef_menu_color_type_t color_type, cef_color_t color);
  // index is a signed int here, unlike the other _at functions, because -1 stands for the default
  // that applies to items without a colour of their own. The font function by position follows the
  // same convention.
  int(CEF_CALLBACK* set_color_at)(struct _cef_menu_model_t* self, int index, cef_menu_color_type_t color_type,
                                  cef_color_t color);
  int(CEF_CALLBACK* get_color)(struct _cef_menu_model_t* self, int command_id,
                               cef_menu_color_type_t color_type, cef_color_t* color);
  int(CEF_CALLBACK* get_color_at)(struct _cef_menu_model_t* self, int index, cef_menu_color_type_t color_type,
                                  cef_color_t* color);
  int(CEF_CALLBACK* set_font_list)(struct _cef_menu_model_t* self, int command_id,
                                   const cef_string_t* font_list);
  int(CEF_CALLBACK* set_font_list_at)(struct _cef_menu_model_t* self, int index,
                                      const cef_string_t* font_list);
} cef_menu_model_t;

/* The program's delegate of a menu model it made: told of the menu shown, the command chosen, the menu
   closed. */
typedef struct _cef_menu_model_delegate_t {
  // Used for menus the program creates and shows itself. Menus of a page go through
  // cef_context_menu_handler_t instead.
  cef_base_ref_counted_t base;
  // event_flags tells which modifier keys and buttons were down at the choice, so one command can
  // act differently with Ctrl held.
  void(CEF_CALLBACK* execute_command)(struct _cef_menu_model_delegate_t* self, struct _cef_menu_model_t* menu_model,
                                      int command_id, cef_event_flags_t event_flags);
  void(CEF_CALLBACK* mouse_outside_menu)(struct _cef_menu_model_delegate_t* self,
                                         struct _cef_menu_model_t* menu_model, const cef_point_t* screen_point);
  void(CEF_CALLBACK* unhandled_open_submenu)(struct _cef_menu_model_delegate_t* self,
                                             struct _cef_menu_model_t* menu_model, int is_rtl);
  void(CEF_CALLBACK* unhandled_close_submenu)(struct _cef_menu_model_delegate_t* self,
                                              struct _cef_menu_model_t* menu_model, int is_rtl);
  void(CEF_CALLBACK* menu_will_show)(struct _cef_menu_model_delegate_t* self, struct _cef_menu_model_t* menu_model);
  void(CEF_CALLBACK* menu_closed)(struct _cef_menu_model_delegate_t* self, struct _cef_menu_model_t* menu_model);
  // label can be rewritten in place, and a nonzero answer says that it was. Answer 0 to leave the
  // text as it is.
  int(CEF_CALLBACK* format_label)(struct _cef_menu_model_delegate_t* self, struct _cef_menu_model_t* menu_model,
                                  cef_string_t* label);
} cef_menu_model_delegate_t;

// Describes where and on what the menu was opened. The engine fills it for one event, so it is
// read during the callback and not stored.
typedef struct _cef_context_menu_params_t {
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* get_xcoord)(struct _cef_context_menu_params_t* self);
  int(CEF_CALLBACK* get_ycoord)(struct _cef_context_menu_params_t* self);
  // Bit flags, because one click can hit several things: a linked image sets both the link and the
  // image bit. Test single bits with AND instead of comparing for equality.
  cef_context_menu_type_flags_t(CEF_CALLBACK* get_type_flags)(struct _cef_context_menu_params_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_link_url)(struct _cef_context_menu_params_t* self);
  // The link as it stands in the page, meant for copying it as text. get_link_url gives the
  // checked form that is suitable for opening.
  cef_string_userfree_t(CEF_CALLBACK* get_unfiltered_link_url)(struct _cef_context_menu_params_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_source_url)(struct _cef_context_menu_params_t* self);
  int(CEF_CALLBACK* has_image_contents)(struct _cef_context_menu_params_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_title_text)(struct _cef_context_menu_params_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_page_url)(struct _cef_context_menu_params_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_frame_url)(struct _cef_context_menu_params_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_frame_charset)(struct _cef_context_menu_params_t* self);
  cef_context_menu_media_type_t(CEF_CALLBACK* get_media_type)(struct _cef_context_menu_params_t* self);
  cef_context_menu_media_state_flags_t(CEF_CALLBACK* get_media_state_flags)(
      struct _cef_context_menu_params_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_selection_text)(struct _cef_context_menu_params_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_misspelled_word)(struct _cef_context_menu_params_t* self);
  // Fills a list allocated by the caller with replacements for get_misspelled_word; a nonzero
  // result says there are some. A chosen word goes to replace_misspelling of the host.
  int(CEF_CALLBACK* get_dictionary_suggestions)(struct _cef_context_menu_params_t* self,
                                                cef_string_list_t suggestions);
  int(CEF_CALLBACK* is_editable)(struct _cef_context_menu_params_t* self);
  int(CEF_CALLBACK* is_spell_check_enabled)(struct _cef_context_menu_params_t* self);
  cef_context_menu_edit_state_flags_t(CEF_CALLBACK* get_edit_state_flags)(
      struct _cef_context_menu_params_t* self);
  int(CEF_CALLBACK* is_custom_menu)(struct _cef_context_menu_params_t* self);
} cef_context_menu_params_t;

// Ends a menu the program shows itself. Exactly one of the two functions is called, cont with the
// chosen command or cancel when the menu was dismissed; without either the engine goes on waiting.
typedef struct _cef_run_context_menu_callback_t {
  cef_base_ref_counted_t base;
  void(CEF_CALLBACK* cont)(struct _cef_run_context_menu_callback_t* self, int command_id,
                           cef_event_flags_t event_flags);
  void(CEF_CALLBACK* cancel)(struct _cef_run_context_menu_callback_t* self);
} cef_run_context_menu_callback_t;

typedef struct _cef_run_quick_menu_callback_t {
  cef_base_ref_counted_t base;
  void(CEF_CALLBACK* cont)(struct _cef_run_quick_menu_callback_t* self, int command_id,
                           cef_event_flags_t event_flags);
  void(CEF_CALLBACK* cancel)(struct _cef_run_quick_menu_callback_t* self);
} cef_run_quick_menu_callback_t;

typedef struct _cef_context_menu_handler_t {
  cef_base_ref_counted_t base;
  // The model arrives with the default items and can be changed freely during this call. Clearing
  // it suppresses the menu. The model is not to be kept after the call returns.
  void(CEF_CALLBACK* on_before_context_menu)(struct _cef_context_menu_handler_t* self, cef_browser_t* browser,
                                             cef_frame_t* frame, cef_context_menu_params_t* params,
                                             cef_menu_model_t* model);
  // Answer 0 for the built-in display. Answer nonzero to show an own menu, then finish through
  // callback, at once or later, which requires keeping a reference to it.
  int(CEF_CALLBACK* run_context_menu)(struct _cef_context_menu_handler_t* self, cef_browser_t* browser,
                                      cef_frame_t* frame, cef_context_menu_params_t* params,
                                      cef_menu_model_t* model, cef_run_context_menu_callback_t* callback);
  // Asked before the engine carries out a command. Nonzero marks it as done, and this has to be
  // the answer for the program's own ids; 0 leaves standard ones such as copy to the engine.
  int(CEF_CALLBACK* on_context_menu_command)(struct _cef_context_menu_handler_t* self, cef_browser_t* browser,
                                             cef_frame_t* frame, cef_context_menu_params_t* params,
                                             int command_id, cef_event_flags_t event_flags);
  void(CEF_CALLBACK* on_context_menu_dismissed)(struct _cef_context_menu_handler_t* self,
                                                cef_browser_t* browser, cef_frame_t* frame);
  // The small menu for touch selection. It follows the same pattern as run_context_menu, with its
  // own callback type and with a place and size instead of parameters and a model.
  int(CEF_CALLBACK* run_quick_menu)(struct _cef_context_menu_handler_t* self, cef_browser_t* browser,
                                    cef_frame_t* frame, const cef_point_t* location, const cef_size_t* size,
                                    cef_quick_menu_edit_state_flags_t edit_state_flags,
                                    cef_run_quick_menu_callback_t* callback);
  int(CEF_CALLBACK* on_quick_menu_command)(struct _cef_context_menu_handler_t* self, cef_browser_t* browser,
                                           cef_frame_t* frame, int command_id, cef_event_flags_t event_flags);
  void(CEF_CALLBACK* on_quick_menu_dismissed)(struct _cef_context_menu_handler_t* self,
                                              cef_browser_t* browser, cef_frame_t* frame);
} cef_context_menu_handler_t;

/* ---- Downloads ---- */

typedef struct _cef_download_item_t {
  // The state of one download at the time of the callback that delivers it. Remember get_id rather
  // than the pointer, and read the fresh item from the next on_download_updated.
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_valid)(struct _cef_download_item_t* self);
  int(CEF_CALLBACK* is_in_progress)(struct _cef_download_item_t* self);
  int(CEF_CALLBACK* is_complete)(struct _cef_download_item_t* self);
  int(CEF_CALLBACK* is_canceled)(struct _cef_download_item_t* self);
  int64(CEF_CALLBACK* get_current_speed)(struct _cef_download_item_t* self);
  // Is -1 when the total size is not known, which happens when the server states no length. A
  // progress bar needs a form without a percentage for that case.
  int(CEF_CALLBACK* get_percent_complete)(struct _cef_download_item_t* self);
  int64(CEF_CALLBACK* get_total_bytes)(struct _cef_download_item_t* self);
  int64(CEF_CALLBACK* get_received_bytes)(struct _cef_download_item_t* self);
  cef_basetime_t(CEF_CALLBACK* get_start_time)(struct _cef_download_item_t* self);
  cef_basetime_t(CEF_CALLBACK* get_end_time)(struct _cef_download_item_t* self);
  // Empty until a target was chosen, so it is of use from the update calls on and not while
  // on_before_download still asks for a path.
  cef_string_userfree_t(CEF_CALLBACK* get_full_path)(struct _cef_download_item_t* self);
  uint32(CEF_CALLBACK* get_id)(struct _cef_download_item_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_url)(struct _cef_download_item_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_original_url)(struct _cef_download_item_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_suggested_file_name)(struct _cef_download_item_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_content_disposition)(struct _cef_download_item_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_mime_type)(struct _cef_download_item_t* self);
} cef_download_item_t;

typedef struct _cef_before_download_callback_t {
  cef_base_ref_counted_t base;
  // The path includes the file name. With show_dialog nonzero the user is asked and the path
  // serves as the suggestion. The call may come after on_before_download has returned, provided a
  // reference to the callback was kept.
  void(CEF_CALLBACK* cont)(struct _cef_before_download_callback_t* self, const cef_string_t* download_path,
                           int show_dialog);
} cef_before_download_callback_t;

typedef struct _cef_download_item_callback_t {
  cef_base_ref_counted_t base;
  // Cancelling, pausing and resuming act on the running download. The effect shows up in a later
  // on_download_updated and not on return.
  void(CEF_CALLBACK* cancel)(struct _cef_download_item_callback_t* self);
  void(CEF_CALLBACK* pause)(struct _cef_download_item_callback_t* self);
  void(CEF_CALLBACK* resume)(struct _cef_download_item_callback_t* self);
} cef_download_item_callback_t;

typedef struct _cef_download_handler_t {
  cef_base_ref_counted_t base;
  // Comes before a download that a user action caused, and 0 refuses it. There is no item yet, so
  // the decision rests on address and request method.
  int(CEF_CALLBACK* can_download)(struct _cef_download_handler_t* self, cef_browser_t* browser,
                                  const cef_string_t* url, const cef_string_t* request_method);
  // The download goes ahead only if callback's cont is called; returning without doing so cancels
  // it. suggested_name comes from the server or the address and is to be joined with a folder the
  // program picks.
  void(CEF_CALLBACK* on_before_download)(struct _cef_download_handler_t* self, cef_browser_t* browser,
                                         cef_download_item_t* download_item,
                                         const cef_string_t* suggested_name,
                                         cef_before_download_callback_t* callback);
  // Called many times for one download, possibly even before on_before_download, so the code
  // should not assume that the path is known. The last call shows is_complete or is_canceled.
  void(CEF_CALLBACK* on_download_updated)(struct _cef_download_handler_t* self, cef_browser_t* browser,
                                          cef_download_item_t* download_item,
                                          cef_download_item_callback_t* callback);
} cef_download_handler_t;

/* ---- Requests ---- */

typedef struct _cef_callback_t {
  // A general answer to a paused operation, used here for resource loads, quota requests and
  // certificate errors. Call one of the two, once.
  cef_base_ref_counted_t base;
  void(CEF_CALLBACK* cont)(struct _cef_callback_t* self);
  void(CEF_CALLBACK* cancel)(struct _cef_callback_t* self);
} cef_callback_t;

// Used both for requests the program builds for load_request and for those the engine shows to
// handlers. The latter can be read-only at certain moments, so ask is_read_only before a setter.
typedef struct _cef_request_t {
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_read_only)(struct _cef_request_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_url)(struct _cef_request_t* self);
  void(CEF_CALLBACK* set_url)(struct _cef_request_t* self, const cef_string_t* url);
  cef_string_userfree_t(CEF_CALLBACK* get_method)(struct _cef_request_t* self);
  void(CEF_CALLBACK* set_method)(struct _cef_request_t* self, const cef_string_t* method);
  // Address and policy are set together because the policy decides how much of the address is
  // really sent.
  void(CEF_CALLBACK* set_referrer)(struct _cef_request_t* self, const cef_string_t* referrer_url,
                                   cef_referrer_policy_t policy);
  cef_string_userfree_t(CEF_CALLBACK* get_referrer_url)(struct _cef_request_t* self);
  cef_referrer_policy_t(CEF_CALLBACK* get_referrer_policy)(struct _cef_request_t* self);
  struct _cef_post_data_t*(CEF_CALLBACK* get_post_data)(struct _cef_request_t* self);
  void(CEF_CALLBACK* set_post_data)(struct _cef_request_t* self, struct _cef_post_data_t* postData);
  // A multimap, because a header name can occur more than once. The caller allocates it and frees
  // it afterwards. The referrer is not among the headers; it has functions of its own.
  void(CEF_CALLBACK* get_header_map)(struct _cef_request_t* self, cef_string_multimap_t headerMap);
  // Replaces the whole set. To change one header, use set_header_by_name, or read the map, alter
  // it and write it back complete, or the others are lost.
  void(CEF_CALLBACK* set_header_map)(struct _cef_request_t* self, cef_string_multimap_t headerMap);
  cef_string_userfree_t(CEF_CALLBACK* get_header_by_name)(struct _cef_request_t* self,
                                                          const cef_string_t* name);
  // With overwrite 0 an existing header stays as it is. If X is a and b is set, overwrite 0 leaves
  // a and nonzero leaves b.
  void(CEF_CALLBACK* set_header_by_name)(struct _cef_request_t* self, const cef_string_t* name,
                                         const cef_string_t* value, int overwrite);
  // Fills in address, method, body and headers in one step, and leaves the flags and the cookie
  // setting to their own functions.
  void(CEF_CALLBACK* set)(struct _cef_request_t* self, const cef_string_t* url, const cef_string_t* method,
                          struct _cef_post_data_t* postData, cef_string_multimap_t headerMap);
  int(CEF_CALLBACK* get_flags)(struct _cef_request_t* self);
  void(CEF_CALLBACK* set_flags)(struct _cef_request_t* self, int flags);
  cef_string_userfree_t(CEF_CALLBACK* get_first_party_for_cookies)(struct _cef_request_t* self);
  void(CEF_CALLBACK* set_first_party_for_cookies)(struct _cef_request_t* self, const cef_string_t* url);
  cef_resource_type_t(CEF_CALLBACK* get_resource_type)(struct _cef_request_t* self);
  cef_transition_type_t(CEF_CALLBACK* get_transition_type)(struct _cef_request_t* self);
  // Links the callbacks of one request to each other. It is 0 for a request that has not been
  // given a number, so 0 should not serve as a key.
  uint64(CEF_CALLBACK* get_identifier)(struct _cef_request_t* self);
} cef_request_t;

/* ---- Request handlers ---- */

typedef struct _cef_resource_request_handler_t {
  // Follows one resource through its life: cookie filter, before load, optional own handler,
  // redirect, response, filter and completion. The calls come on the browser process IO thread, so
  // data shared with window code needs a lock or a posted task.
  cef_base_ref_counted_t base;
  struct _cef_cookie_access_filter_t*(CEF_CALLBACK* get_cookie_access_filter)(
      struct _cef_resource_request_handler_t* self, cef_browser_t* browser, cef_frame_t* frame,
      cef_request_t* request);
  // The returned value chooses between going on, cancelling and deciding later. For the last one
  // keep callback and call cont or cancel when ready; until then the request is held. The request
  // can still be changed here.
  cef_return_value_t(CEF_CALLBACK* on_before_resource_load)(struct _cef_resource_request_handler_t* self,
                                                            cef_browser_t* browser, cef_frame_t* frame,
                                                            cef_request_t* request, cef_callback_t* callback);
  // Returning a handler makes the program supply the response, and null leaves the load to the
  // network. This comes after on_before_resource_load, so it sees an address changed there.
  struct _cef_resource_handler_t*(CEF_CALLBACK* get_resource_handler)(
      struct _cef_resource_request_handler_t* self, cef_browser_t* browser, cef_frame_t* frame,
      cef_request_t* request);
  // new_url can be written to send the redirect elsewhere. The request still carries the old
  // address, while new_url holds the target on entry.
  void(CEF_CALLBACK* on_resource_redirect)(struct _cef_resource_request_handler_t* self,
                                           cef_browser_t* browser, cef_frame_t* frame, cef_request_t* request,
                                           struct _cef_response_t* response, cef_string_t* new_url);
  // Nonzero restarts the load with the request as the handler has changed it. Answering nonzero
  // again for the restarted request without a condition would repeat this without end.
  int(CEF_CALLBACK* on_resource_response)(struct _cef_resource_request_handler_t* self,
                                          cef_browser_t* browser, cef_frame_t* frame, cef_request_t* request,
                                          struct _cef_response_t* response);
  struct _cef_response_filter_t*(CEF_CALLBACK* get_resource_response_filter)(
      struct _cef_resource_request_handler_t* self, cef_browser_t* browser, cef_frame_t* frame,
      cef_request_t* request, struct _cef_response_t* response);
  // Comes on failure and cancellation too, so status has to be read before received_content_length
  // is taken as a full size. It is the right place to drop what was stored under the request's
  // identifier.
  void(CEF_CALLBACK* on_resource_load_complete)(struct _cef_resource_request_handler_t* self,
                                                cef_browser_t* browser, cef_frame_t* frame,
                                                cef_request_t* request, struct _cef_response_t* response,
                                                cef_urlrequest_status_t status,
                                                int64 received_content_length);
  // Concerns schemes the engine does not handle, such as mail links. Writing 1 to
  // allow_os_execution passes the address to the operating system, so check the scheme against a
  // list of expected ones first.
  void(CEF_CALLBACK* on_protocol_execution)(struct _cef_resource_request_handler_t* self,
                                            cef_browser_t* browser, cef_frame_t* frame,
                                            cef_request_t* request, int* allow_os_execution);
} cef_resource_request_handler_t;

typedef struct _cef_request_handler_t {
  cef_base_ref_counted_t base;
  // Asked before a navigation, with nonzero cancelling it. A redirect asks again with is_redirect
  // set, so a filter has to test each address and not just the first.
  int(CEF_CALLBACK* on_before_browse)(struct _cef_request_handler_t* self, cef_browser_t* browser,
                                      cef_frame_t* frame, cef_request_t* request, int user_gesture,
                                      int is_redirect);
  int(CEF_CALLBACK* on_open_urlfrom_tab)(struct _cef_request_handler_t* self, cef_browser_t* browser,
                                         cef_frame_t* frame, const cef_string_t* target_url,
                                         cef_window_open_disposition_t target_disposition, int user_gesture);
  // Chosen per request: null gives default handling, and a returned handler sees the rest of this
  // request. Setting disable_default_handling to 1 makes requests fail that no handler of the
  // program answers.
  cef_resource_request_handler_t*(CEF_CALLBACK* get_resource_request_handler)(
      struct _cef_request_handler_t* self, cef_browser_t* browser, cef_frame_t* frame, cef_request_t* request,
      int is_navigation, int is_download, const cef_string_t* request_initiator,
      int* disable_default_handling);
  // A nonzero result promises an answer through callback, now or later, and 0 cancels the
  // authentication. isProxy tells whose login is wanted, so proxy credentials do not go to a web
  // server.
  int(CEF_CALLBACK* get_auth_credentials)(struct _cef_request_handler_t* self, cef_browser_t* browser,
                                          const cef_string_t* origin_url, int isProxy,
                                          const cef_string_t* host, int port, const cef_string_t* realm,
                                          const cef_string_t* scheme, struct _cef_auth_callback_t* callback);
  int(CEF_CALLBACK* on_quota_request)(struct _cef_request_handler_t* self, cef_browser_t* browser,
                                      const cef_string_t* origin_url, int64 new_size,
                                      cef_callback_t* callback);
  // Answering 0 refuses the load. Nonzero keeps it waiting until callback's cont accepts the
  // certificate or cancel rejects it, and ssl_info supplies the details to show to the user
  // meanwhile.
  int(CEF_CALLBACK* on_certificate_error)(struct _cef_request_handler_t* self, cef_browser_t* browser,
                                          cef_errorcode_t cert_error, const cef_string_t* request_url,
                                          struct _cef_sslinfo_t* ssl_info, cef_callback_t* callback);
  // With nonzero the choice is given through callback, where selecting no certificate is allowed.
  // On 0 the engine picks the first of the certificatesCount entries.
  int(CEF_CALLBACK* on_select_client_certificate)(struct _cef_request_handler_t* self, cef_browser_t* browser,
                                                  int isProxy, const cef_string_t* host, int port,
                                                  size_t certificatesCount,
                                                  struct _cef_x509certificate_t* const* certificates,
                                                  struct _cef_select_client_certificate_callback_t* callback);
  void(CEF_CALLBACK* on_render_view_ready)(struct _cef_request_handler_t* self, cef_browser_t* browser);
  // The browser object survives the loss of its renderer, but its page is gone. Reload from here
  // with some limit, or a page that crashes the renderer each time produces an endless cycle.
  void(CEF_CALLBACK* on_render_process_terminated)(struct _cef_request_handler_t* self,
                                                   cef_browser_t* browser, cef_termination_status_t status);
  void(CEF_CALLBACK* on_document_available_in_main_frame)(struct _cef_request_handler_t* self,
                                                          cef_browser_t* browser);
} cef_request_handler_t;

/* ---- Page dialogs, permissions, keys and focus ---- */

typedef struct _cef_jsdialog_callback_t {
  cef_base_ref_counted_t base;
  // success stands for OK or Cancel. user_input matters for prompts alone, and alerts and
  // confirmations leave it unused.
  void(CEF_CALLBACK* cont)(struct _cef_jsdialog_callback_t* self, int success,
                           const cef_string_t* user_input);
} cef_jsdialog_callback_t;

typedef struct _cef_jsdialog_handler_t {
  cef_base_ref_counted_t base;
  // Three outcomes: 0 shows the built-in dialog, 0 with suppress_message set to 1 shows none, and
  // nonzero means an own dialog that ends through callback. Setting suppress_message together with
  // a nonzero answer is not a valid combination.
  int(CEF_CALLBACK* on_jsdialog)(struct _cef_jsdialog_handler_t* self, cef_browser_t* browser,
                                 const cef_string_t* origin_url, cef_jsdialog_type_t dialog_type,
                                 const cef_string_t* message_text, const cef_string_t* default_prompt_text,
                                 cef_jsdialog_callback_t* callback, int* suppress_message);
  // The question whether to leave a page. Until the callback is answered, closing or reloading
  // waits, so an own dialog must call cont on every way out, including when its window is simply
  // closed.
  int(CEF_CALLBACK* on_before_unload_dialog)(struct _cef_jsdialog_handler_t* self, cef_browser_t* browser,
                                             const cef_string_t* message_text, int is_reload,
                                             cef_jsdialog_callback_t* callback);
  // Pending dialogs of the browser are to be dropped, for instance because the page is being left.
  // Close the own window and release the saved callback, since its answer is no longer wanted.
  void(CEF_CALLBACK* on_reset_dialog_state)(struct _cef_jsdialog_handler_t* self, cef_browser_t* browser);
  void(CEF_CALLBACK* on_dialog_closed)(struct _cef_jsdialog_handler_t* self, cef_browser_t* browser);
} cef_jsdialog_handler_t;

typedef struct _cef_file_dialog_callback_t {
  cef_base_ref_counted_t base;
  // The list is allocated and freed by the caller. An empty list counts as a cancelled dialog.
  void(CEF_CALLBACK* cont)(struct _cef_file_dialog_callback_t* self, cef_string_list_t file_paths);
  void(CEF_CALLBACK* cancel)(struct _cef_file_dialog_callback_t* self);
} cef_file_dialog_callback_t;

typedef struct _cef_dialog_handler_t {
  cef_base_ref_counted_t base;
  // Nonzero replaces the system dialog and the answer then goes through callback; 0 shows the
  // default one. It is also used for dialogs started by run_file_dialog, not just for those a page
  // opens.
  int(CEF_CALLBACK* on_file_dialog)(struct _cef_dialog_handler_t* self, cef_browser_t* browser,
                                    cef_file_dialog_mode_t mode, const cef_string_t* title,
                                    const cef_string_t* default_file_path, cef_string_list_t accept_filters,
                                    cef_file_dialog_callback_t* callback);
} cef_dialog_handler_t;

typedef struct _cef_media_access_callback_t {
  cef_base_ref_counted_t base;
  // A mask built from the same bits as requested_permissions. Pass the requested value through to
  // grant the request, and use cancel to refuse it.
  void(CEF_CALLBACK* cont)(struct _cef_media_access_callback_t* self, uint32 allowed_permissions);
  void(CEF_CALLBACK* cancel)(struct _cef_media_access_callback_t* self);
} cef_media_access_callback_t;

typedef struct _cef_permission_prompt_callback_t {
  cef_base_ref_counted_t base;
  void(CEF_CALLBACK* cont)(struct _cef_permission_prompt_callback_t* self,
                           cef_permission_request_result_t result);
} cef_permission_prompt_callback_t;

typedef struct _cef_permission_handler_t {
  cef_base_ref_counted_t base;
  // Covers camera, microphone and screen capture. requested_permissions is a bit mask, since a
  // page can ask for camera and microphone in one request; one answer through callback settles
  // both.
  int(CEF_CALLBACK* on_request_media_access_permission)(struct _cef_permission_handler_t* self,
                                                        cef_browser_t* browser, cef_frame_t* frame,
                                                        const cef_string_t* requesting_origin,
                                                        uint32 requested_permissions,
                                                        cef_media_access_callback_t* callback);
  // prompt_id is what links this prompt to the later on_dismiss_permission_prompt. Store it with
  // the own window if the answer was nonzero, so that the right one can be closed.
  int(CEF_CALLBACK* on_show_permission_prompt)(struct _cef_permission_handler_t* self, cef_browser_t* browser,
                                               uint64 prompt_id, const cef_string_t* requesting_origin,
                                               uint32 requested_permissions,
                                               cef_permission_prompt_callback_t* callback);
  // Also called when the prompt ended for another reason than the user's answer, such as a
  // navigation. result tells which, and the callback saved for the prompt is of no further use.
  void(CEF_CALLBACK* on_dismiss_permission_prompt)(struct _cef_permission_handler_t* self,
                                                   cef_browser_t* browser, uint64 prompt_id,
                                                   cef_permission_request_result_t result);
} cef_permission_handler_t;

typedef struct _cef_keyboard_handler_t {
  cef_base_ref_counted_t base;
  // Comes before the page sees the key, and nonzero takes the key away from it. For a shortcut
  // that the page may handle first, store 1 in is_keyboard_shortcut and answer 0; the key then
  // comes back through on_key_event.
  int(CEF_CALLBACK* on_pre_key_event)(struct _cef_keyboard_handler_t* self, cef_browser_t* browser,
                                      const cef_key_event_t* event, cef_event_handle_t os_event,
                                      int* is_keyboard_shortcut);
  // Reached if neither the earlier function nor the page used the key. Shortcuts placed here do
  // not take keys from web applications.
  int(CEF_CALLBACK* on_key_event)(struct _cef_keyboard_handler_t* self, cef_browser_t* browser,
                                  const cef_key_event_t* event, cef_event_handle_t os_event);
} cef_keyboard_handler_t;

typedef struct _cef_focus_handler_t {
  cef_base_ref_counted_t base;
  // The focus is leaving the page by Tab: next is nonzero for the control after the browser and 0
  // for the one before it. Without action here, keyboard users cannot get out of the browser area.
  void(CEF_CALLBACK* on_take_focus)(struct _cef_focus_handler_t* self, cef_browser_t* browser, int next);
  // Nonzero refuses the focus. Checking source allows, for example, refusing a navigation that
  // would take the cursor out of an address field while a click still works.
  int(CEF_CALLBACK* on_set_focus)(struct _cef_focus_handler_t* self, cef_browser_t* browser,
                                  cef_focus_source_t source);
  void(CEF_CALLBACK* on_got_focus)(struct _cef_focus_handler_t* self, cef_browser_t* browser);
} cef_focus_handler_t;

/* ---- Application-level handlers ---- */

typedef struct _cef_resource_bundle_handler_t {
  cef_base_ref_counted_t base;
  // Answer nonzero after filling string and 0 to use the engine's own text. This is asked for many
  // ids, so the 0 path should be quick.
  int(CEF_CALLBACK* get_localized_string)(struct _cef_resource_bundle_handler_t* self, int string_id,
                                          cef_string_t* string);
  // Hands out a pointer and a size without copying. The bytes therefore have to remain in memory
  // after the call, as static data does; a local buffer would be read after it is gone.
  int(CEF_CALLBACK* get_data_resource)(struct _cef_resource_bundle_handler_t* self, int resource_id,
                                       void** data, size_t* data_size);
  int(CEF_CALLBACK* get_data_resource_for_scale)(struct _cef_resource_bundle_handler_t* self, int resource_id,
                                                 cef_scale_factor_t scale_factor, void** data,
                                                 size_t* data_size);
} cef_resource_bundle_handler_t;

typedef struct _cef_browser_process_handler_t {
  cef_base_ref_counted_t base;
  // The earliest point at which browsers can be created and global objects used. It runs on the UI
  // thread of the browser process.
  void(CEF_CALLBACK* on_context_initialized)(struct _cef_browser_process_handler_t* self);
  // command_line can be changed for the child about to start, which is the way to pass own
  // switches to renderers. The object is valid during this call and not to be kept.
  void(CEF_CALLBACK* on_before_child_process_launch)(struct _cef_browser_process_handler_t* self,
                                                     cef_command_line_t* command_line);
  // For programs that run the engine's work from their own message loop. It can arrive on any
  // thread, so pass it on to the main one. A delay_ms of 0 or less asks for work soon, and a new
  // call replaces the timer still pending.
  void(CEF_CALLBACK* on_schedule_message_pump_work)(struct _cef_browser_process_handler_t* self,
                                                    int64 delay_ms);
  cef_client_t*(CEF_CALLBACK* get_default_client)(struct _cef_browser_process_handler_t* self);
} cef_browser_process_handler_t;

typedef struct _cef_render_process_handler_t {
  cef_base_ref_counted_t base;
  void(CEF_CALLBACK* on_web_kit_initialized)(struct _cef_render_process_handler_t* self);
  // extra_info is the dictionary supplied in the browser process when the browser was created, for
  // example in on_before_popup. It is read-only and offers settings before the first page script
  // runs; copy what is needed later.
  void(CEF_CALLBACK* on_browser_created)(struct _cef_render_process_handler_t* self, cef_browser_t* browser,
                                         cef_dictionary_value_t* extra_info);
  void(CEF_CALLBACK* on_browser_destroyed)(struct _cef_render_process_handler_t* self,
                                           cef_browser_t* browser);
  cef_load_handler_t*(CEF_CALLBACK* get_load_handler)(struct _cef_render_process_handler_t* self);
  // The place to add functions and objects to the global object, as page scripts have not yet run.
  // It comes anew for each frame and navigation, so the additions are made each time.
  void(CEF_CALLBACK* on_context_created)(struct _cef_render_process_handler_t* self, cef_browser_t* browser,
                                         cef_frame_t* frame, struct _cef_v8context_t* context);
  // Drop values, functions and contexts saved from this context here. References held longer keep
  // script memory alive or are used after the frame has gone.
  void(CEF_CALLBACK* on_context_released)(struct _cef_render_process_handler_t* self, cef_browser_t* browser,
                                          cef_frame_t* frame, struct _cef_v8context_t* context);
  // Comes only if the program asked for stack traces of uncaught exceptions in its settings. The
  // exception gives the message, and stackTrace the calls leading to it.
  void(CEF_CALLBACK* on_uncaught_exception)(struct _cef_render_process_handler_t* self,
                                            cef_browser_t* browser, cef_frame_t* frame,
                                            struct _cef_v8context_t* context,
                                            struct _cef_v8exception_t* exception,
                                            struct _cef_v8stack_trace_t* stackTrace);
  // node is null when the focus left without going to another element, so test it before calling
  // is_editable, which tells whether typing is now possible.
  void(CEF_CALLBACK* on_focused_node_changed)(struct _cef_render_process_handler_t* self,
                                              cef_browser_t* browser, cef_frame_t* frame,
                                              struct _cef_domnode_t* node);
  // The renderer's counterpart of the function in cef_client_t. frame says which frame the message
  // was meant for, so a reply goes through that frame's send_process_message.
  int(CEF_CALLBACK* on_process_message_received)(struct _cef_render_process_handler_t* self,
                                                 cef_browser_t* browser, cef_frame_t* frame,
                                                 cef_process_id_t source_process,
                                                 cef_process_message_t* message);
} cef_render_process_handler_t;

// The entry structure of a process, given to the engine at start. Child processes use it as well,
// so it has to supply the same custom schemes there and not just in the browser process.
typedef struct _cef_app_t {
  cef_base_ref_counted_t base;
  // The line can still be changed here, before the engine reads it. process_type tells which kind
  // of process is starting, so switches for one kind can be kept from the others.
  void(CEF_CALLBACK* on_before_command_line_processing)(struct _cef_app_t* self,
                                                        const cef_string_t* process_type,
                                                        cef_command_line_t* command_line);
  // Called in each process kind, and the registrations have to be the same in all of them, or
  // processes treat the same address differently. The registrar is valid until this call returns.
  void(CEF_CALLBACK* on_register_custom_schemes)(struct _cef_app_t* self, cef_scheme_registrar_t* registrar);
  cef_resource_bundle_handler_t*(CEF_CALLBACK* get_resource_bundle_handler)(struct _cef_app_t* self);
  // Asked for in the browser process, as get_render_process_handler is in a renderer. One
  // cef_app_t can therefore serve both, and null stands for no handler.
  cef_browser_process_handler_t*(CEF_CALLBACK* get_browser_process_handler)(struct _cef_app_t* self);
  cef_render_process_handler_t*(CEF_CALLBACK* get_render_process_handler)(struct _cef_app_t* self);
} cef_app_t;

#ifdef __cplusplus
}  // extern "C"

// Structure sizes: the header plus one pointer per function slot.
#define TMX_CEF_SLOTS_SIZE(n) (sizeof(cef_base_ref_counted_t) + (n) * sizeof(void*))
// The engine addresses these functions by their offset, so a missing slot would make it call the
// wrong one. With 8-byte pointers, 22 slots are 176 bytes after the header. Two swapped slots
// leave the size unchanged, so the order still has to be compared by hand when a table is edited.
static_assert(sizeof(cef_value_t) == TMX_CEF_SLOTS_SIZE(22));
static_assert(sizeof(cef_binary_value_t) == TMX_CEF_SLOTS_SIZE(7));
static_assert(sizeof(cef_dictionary_value_t) == TMX_CEF_SLOTS_SIZE(29));
static_assert(sizeof(cef_list_value_t) == TMX_CEF_SLOTS_SIZE(28));
static_assert(sizeof(cef_process_message_t) == TMX_CEF_SLOTS_SIZE(6));
static_assert(sizeof(cef_command_line_t) == TMX_CEF_SLOTS_SIZE(20));
static_assert(sizeof(cef_task_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_task_runner_t) == TMX_CEF_SLOTS_SIZE(5));
static_assert(sizeof(cef_cookie_manager_t) == TMX_CEF_SLOTS_SIZE(5));
static_assert(sizeof(cef_request_context_t) == TMX_CEF_SLOTS_SIZE(23));
static_assert(sizeof(cef_frame_t) == TMX_CEF_SLOTS_SIZE(25));
static_assert(sizeof(cef_browser_t) == TMX_CEF_SLOTS_SIZE(21));
// Counts functions and not lines, as several declarations span more than one. After adding or
// removing a slot, change this number together with the table.
static_assert(sizeof(cef_browser_host_t) == TMX_CEF_SLOTS_SIZE(59));
static_assert(sizeof(cef_display_handler_t) == TMX_CEF_SLOTS_SIZE(11));
static_assert(sizeof(cef_life_span_handler_t) == TMX_CEF_SLOTS_SIZE(4));
static_assert(sizeof(cef_load_handler_t) == TMX_CEF_SLOTS_SIZE(4));
static_assert(sizeof(cef_client_t) == TMX_CEF_SLOTS_SIZE(19));
static_assert(sizeof(cef_resource_bundle_handler_t) == TMX_CEF_SLOTS_SIZE(3));
static_assert(sizeof(cef_browser_process_handler_t) == TMX_CEF_SLOTS_SIZE(4));
static_assert(sizeof(cef_render_process_handler_t) == TMX_CEF_SLOTS_SIZE(9));
static_assert(sizeof(cef_app_t) == TMX_CEF_SLOTS_SIZE(5));
static_assert(sizeof(cef_menu_model_t) == TMX_CEF_SLOTS_SIZE(56));
static_assert(sizeof(cef_context_menu_params_t) == TMX_CEF_SLOTS_SIZE(20));
static_assert(sizeof(cef_run_context_menu_callback_t) == TMX_CEF_SLOTS_SIZE(2));
static_assert(sizeof(cef_context_menu_handler_t) == TMX_CEF_SLOTS_SIZE(7));
static_assert(sizeof(cef_download_item_t) == TMX_CEF_SLOTS_SIZE(17));
static_assert(sizeof(cef_before_download_callback_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_download_item_callback_t) == TMX_CEF_SLOTS_SIZE(3));
static_assert(sizeof(cef_download_handler_t) == TMX_CEF_SLOTS_SIZE(3));
static_assert(sizeof(cef_run_file_dialog_callback_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_pdf_print_callback_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_domvisitor_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_domdocument_t) == TMX_CEF_SLOTS_SIZE(14));
static_assert(sizeof(cef_domnode_t) == TMX_CEF_SLOTS_SIZE(26));
static_assert(sizeof(cef_navigation_entry_t) == TMX_CEF_SLOTS_SIZE(10));
static_assert(sizeof(cef_navigation_entry_visitor_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_callback_t) == TMX_CEF_SLOTS_SIZE(2));
static_assert(sizeof(cef_request_t) == TMX_CEF_SLOTS_SIZE(22));
static_assert(sizeof(cef_resource_request_handler_t) == TMX_CEF_SLOTS_SIZE(8));
static_assert(sizeof(cef_request_handler_t) == TMX_CEF_SLOTS_SIZE(10));
static_assert(sizeof(cef_jsdialog_callback_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_jsdialog_handler_t) == TMX_CEF_SLOTS_SIZE(4));
static_assert(sizeof(cef_file_dialog_callback_t) == TMX_CEF_SLOTS_SIZE(2));
static_assert(sizeof(cef_dialog_handler_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_media_access_callback_t) == TMX_CEF_SLOTS_SIZE(2));
static_assert(sizeof(cef_permission_prompt_callback_t) == TMX_CEF_SLOTS_SIZE(1));
static_assert(sizeof(cef_permission_handler_t) == TMX_CEF_SLOTS_SIZE(3));
static_assert(sizeof(cef_keyboard_handler_t) == TMX_CEF_SLOTS_SIZE(2));
static_assert(sizeof(cef_focus_handler_t) == TMX_CEF_SLOTS_SIZE(3));
// Uses the scoped header's size instead of the macro, which adds the counting header and would
// give the wrong sum for this structure. The single pointer is add_custom_scheme.
static_assert(sizeof(cef_scheme_registrar_t) == sizeof(cef_base_scoped_t) + sizeof(void*));
#endif

#endif  // TMX_PLATFORM_ENGINE_CAPI_ENGINEOBJECTS_H_
