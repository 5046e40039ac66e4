// The engine library's entry points, grouped by the C API header that declares
// them, in the order the loader resolves them. Plain X-macro lists with no
// includes, so that test libraries can use them too.
//
// TMX_CEF_HEADERS(H) calls H(header) once per header; TMX_CEF_ENTRIES_<header>(X)
// calls X(name) once per entry point of that header.
#pragma once

// Each name listed here needs a TMX_CEF_ENTRIES_ macro with exactly the same suffix, so that a
// caller can build that macro's name by token pasting. A new header must also be added to
// TMX_CEF_ALL_ENTRIES, which spells out the same sequence by hand and does not use this list. Each
// line but the last ends in a backslash; a line comment put inside the list would swallow the
// entries after it.
#define TMX_CEF_HEADERS(H)                   \
  H(cef_api_hash)                            \
  H(cef_app_capi)                            \
  H(cef_browser_capi)                        \
  H(cef_command_line_capi)                   \
  H(cef_cookie_capi)                         \
  H(cef_crash_util)                          \
  H(cef_drag_data_capi)                      \
  H(cef_file_util_capi)                      \
  H(cef_i18n_util_capi)                      \
  H(cef_image_capi)                          \
  H(cef_menu_model_capi)                     \
  H(cef_media_router_capi)                   \
  H(cef_origin_whitelist_capi)               \
  H(cef_parser_capi)                         \
  H(cef_path_util_capi)                      \
  H(cef_print_settings_capi)                 \
  H(cef_process_message_capi)                \
  H(cef_process_util_capi)                   \
  H(cef_request_capi)                        \
  H(cef_request_context_capi)                \
  H(cef_resource_bundle_capi)                \
  H(cef_response_capi)                       \
  H(cef_scheme_capi)                         \
  H(cef_server_capi)                         \
  H(cef_shared_process_message_builder_capi) \
  H(cef_ssl_info_capi)                       \
  H(cef_stream_capi)                         \
  H(cef_task_capi)                           \
  H(cef_thread_capi)                         \
  H(cef_trace_capi)                          \
  H(cef_urlrequest_capi)                     \
  H(cef_v8_capi)                             \
  H(cef_values_capi)                         \
  H(cef_waitable_event_capi)                 \
  H(cef_xml_reader_capi)                     \
  H(cef_zip_reader_capi)                     \
  H(cef_logging_internal)                    \
  H(cef_string_list)                         \
  H(cef_string_map)                          \
  H(cef_string_multimap)                     \
  H(cef_string_types)                        \
  H(cef_thread_internal)                     \
  H(cef_trace_event_internal)                \
  H(cef_browser_view_capi)                   \
  H(cef_display_capi)                        \
  H(cef_label_button_capi)                   \
  H(cef_menu_button_capi)                    \
  H(cef_panel_capi)                          \
  H(cef_scroll_view_capi)                    \
  H(cef_textfield_capi)                      \
  H(cef_window_capi)                         \
  H(cef_types_linux)                         \
  H(cef_time)

// Comes first in loading order, so the hash function, which tells which API the library was built
// with, is resolved before the rest. The header and its function share one name; the prefix keeps
// the macro distinct.
#define TMX_CEF_ENTRIES_cef_api_hash(X) X(cef_api_hash)

// cef_execute_process has to run before cef_initialize, since it is where a helper process does
// its work and returns its exit code. cef_run_message_loop and repeated cef_do_message_loop_work
// calls are alternative ways to drive the engine, and cef_quit_message_loop ends only the former.
// cef_shutdown pairs with a successful cef_initialize.
#define TMX_CEF_ENTRIES_cef_app_capi(X) \
  X(cef_initialize)                     \
  X(cef_shutdown)                       \
  X(cef_execute_process)                \
  X(cef_do_message_loop_work)           \
  X(cef_run_message_loop)               \
  X(cef_quit_message_loop)              \
  X(cef_set_osmodal_loop)               \
  X(cef_enable_highdpi_support)

// Both take the window-creation record that the WindowInfoAs functions fill. The first returns
// before the browser exists and reports it through the client's handlers; the sync form returns
// the browser itself and belongs on the browser process UI thread.
#define TMX_CEF_ENTRIES_cef_browser_capi(X) \
  X(cef_browser_host_create_browser)        \
  X(cef_browser_host_create_browser_sync)

// The first gives a new, empty object to fill; the second gives the one that describes the current
// process.
#define TMX_CEF_ENTRIES_cef_command_line_capi(X) \
  X(cef_command_line_create)                     \
  X(cef_command_line_get_global)

// Only the global manager has a free function; the manager of a separate request context is
// obtained from that context.
#define TMX_CEF_ENTRIES_cef_cookie_capi(X) X(cef_cookie_manager_get_global_manager)

// Setting a key is useful only when crash reporting is enabled, which the first function tells.
#define TMX_CEF_ENTRIES_cef_crash_util(X) \
  X(cef_crash_reporting_enabled)          \
  X(cef_set_crash_key_value)

#define TMX_CEF_ENTRIES_cef_drag_data_capi(X) X(cef_drag_data_create)

// These touch the disk and can block, so they do not belong on the browser process UI or IO
// threads. The functions that produce a path write it into a caller's string record, which must
// then be cleared through the engine, as CefStringClearAndGet does.
#define TMX_CEF_ENTRIES_cef_file_util_capi(X) \
  X(cef_create_directory)                     \
  X(cef_get_temp_directory)                   \
  X(cef_create_new_temp_directory)            \
  X(cef_create_temp_directory_in_directory)   \
  X(cef_directory_exists)                     \
  X(cef_delete_file)                          \
  X(cef_zip_directory)                        \
  X(cef_load_crlsets_file)

// A plain query that returns a number, with no object to release.
#define TMX_CEF_ENTRIES_cef_i18n_util_capi(X) X(cef_is_rtl)

#define TMX_CEF_ENTRIES_cef_image_capi(X) X(cef_image_create)

#define TMX_CEF_ENTRIES_cef_menu_model_capi(X) X(cef_menu_model_create)

// Returns the shared router, unlike the neighbouring create functions, which make a new object at
// each call.
#define TMX_CEF_ENTRIES_cef_media_router_capi(X) X(cef_media_router_get_global)

// An entry is removed by giving the same origin, protocol, domain and subdomain choice with which
// it was added; the clear function drops the whole list.
#define TMX_CEF_ENTRIES_cef_origin_whitelist_capi(X) \
  X(cef_add_cross_origin_whitelist_entry)            \
  X(cef_remove_cross_origin_whitelist_entry)         \
  X(cef_clear_cross_origin_whitelist)

// Names must match the exported symbols letter for letter: cef_parse_jsonand_return_error is
// spelled this way in the library, and a tidier spelling would not be found. Several of these,
// such as cef_uriencode and cef_write_json, return userfree strings, which CefStringFreeAndGet
// copies and frees.
#define TMX_CEF_ENTRIES_cef_parser_capi(X) \
  X(cef_parse_url)                         \
  X(cef_create_url)                        \
  X(cef_format_url_for_security_display)   \
  X(cef_get_mime_type)                     \
  X(cef_get_extensions_for_mime_type)      \
  X(cef_base64encode)                      \
  X(cef_base64decode)                      \
  X(cef_uriencode)                         \
  X(cef_uridecode)                         \
  X(cef_parse_json)                        \
  X(cef_parse_json_buffer)                 \
  X(cef_parse_jsonand_return_error)        \
  X(cef_write_json)

// The path comes back through a string record, and the return value tells whether it was found.
#define TMX_CEF_ENTRIES_cef_path_util_capi(X) X(cef_get_path)

#define TMX_CEF_ENTRIES_cef_print_settings_capi(X) X(cef_print_settings_create)

// Takes the message name as a string that is only read, so a borrowed CefStringView fits.
#define TMX_CEF_ENTRIES_cef_process_message_capi(X) X(cef_process_message_create)

// Takes a command line object, such as one made by cef_command_line_create.
#define TMX_CEF_ENTRIES_cef_process_util_capi(X) X(cef_launch_process)

// The three objects nest: elements go into a post data object, which is then set on a request.
#define TMX_CEF_ENTRIES_cef_request_capi(X) \
  X(cef_request_create)                     \
  X(cef_post_data_create)                   \
  X(cef_post_data_element_create)

// The shared form makes a context that uses the same storage as an existing one, while the plain
// create function starts from settings. Its name has no "request" in it, unlike its neighbours.
#define TMX_CEF_ENTRIES_cef_request_context_capi(X) \
  X(cef_request_context_get_global_context)         \
  X(cef_request_context_create_context)             \
  X(cef_create_context_shared)

#define TMX_CEF_ENTRIES_cef_resource_bundle_capi(X) X(cef_resource_bundle_get_global)

#define TMX_CEF_ENTRIES_cef_response_capi(X) X(cef_response_create)

// Registering with a null factory removes one registration; the clear function removes them all
// for the global context.
#define TMX_CEF_ENTRIES_cef_scheme_capi(X) \
  X(cef_register_scheme_handler_factory)   \
  X(cef_clear_scheme_handler_factories)

// Returns nothing: the server object arrives later through the handler passed in.
#define TMX_CEF_ENTRIES_cef_server_capi(X) X(cef_server_create)

// Builds a message whose payload lies in shared memory, as an alternative to the argument list of
// an ordinary process message.
#define TMX_CEF_ENTRIES_cef_shared_process_message_builder_capi(X) \
  X(cef_shared_process_message_builder_create)

// Works on a status value alone and needs no certificate object.
#define TMX_CEF_ENTRIES_cef_ssl_info_capi(X) X(cef_is_cert_status_error)

// Readers can come from a file, a memory block or a handler; writers have no memory form, so
// writing to memory needs a handler.
#define TMX_CEF_ENTRIES_cef_stream_capi(X) \
  X(cef_stream_reader_create_for_file)     \
  X(cef_stream_reader_create_for_data)     \
  X(cef_stream_reader_create_for_handler)  \
  X(cef_stream_writer_create_for_file)     \
  X(cef_stream_writer_create_for_handler)

// The last three back CefCurrentlyOn, CefPostTask and CefPostDelayedTask. The two post functions
// may be called from other threads than the target, and take over the reference on the task that
// CefGetData supplies.
#define TMX_CEF_ENTRIES_cef_task_capi(X)    \
  X(cef_task_runner_get_for_current_thread) \
  X(cef_task_runner_get_for_thread)         \
  X(cef_currently_on)                       \
  X(cef_post_task)                          \
  X(cef_post_delayed_task)

#define TMX_CEF_ENTRIES_cef_thread_capi(X) X(cef_thread_create)

// Tracing is begun and ended as a pair. The time function reads the clock that trace events use,
// so its values can be compared with theirs.
#define TMX_CEF_ENTRIES_cef_trace_capi(X) \
  X(cef_begin_tracing)                    \
  X(cef_end_tracing)                      \
  X(cef_now_from_system_trace_time)

#define TMX_CEF_ENTRIES_cef_urlrequest_capi(X) X(cef_urlrequest_create)

// These belong to the render process and to the thread that owns the V8 context. Creating an
// object, array, date or function needs an entered context, or a handler callback that has already
// entered one; simple values such as numbers and strings do not.
#define TMX_CEF_ENTRIES_cef_v8_capi(X) \
  X(cef_v8context_get_current_context) \
  X(cef_v8context_get_entered_context) \
  X(cef_v8context_in_context)          \
  X(cef_v8value_create_undefined)      \
  X(cef_v8value_create_null)           \
  X(cef_v8value_create_bool)           \
  X(cef_v8value_create_int)            \
  X(cef_v8value_create_uint)           \
  X(cef_v8value_create_double)         \
  X(cef_v8value_create_date)           \
  X(cef_v8value_create_string)         \
  X(cef_v8value_create_object)         \
  X(cef_v8value_create_array)          \
  X(cef_v8value_create_array_buffer)   \
  X(cef_v8value_create_function)       \
  X(cef_v8stack_trace_get_current)     \
  X(cef_register_extension)

// cef_value_create makes a holder for one value of varying type; the others make a byte block, a
// keyed container and an ordered one.
#define TMX_CEF_ENTRIES_cef_values_capi(X) \
  X(cef_value_create)                      \
  X(cef_binary_value_create)               \
  X(cef_dictionary_value_create)           \
  X(cef_list_value_create)

#define TMX_CEF_ENTRIES_cef_waitable_event_capi(X) X(cef_waitable_event_create)

// Reads from a stream reader, so one of the cef_stream_reader_create functions has to be called
// first. The zip reader below works the same way.
#define TMX_CEF_ENTRIES_cef_xml_reader_capi(X) X(cef_xml_reader_create)

#define TMX_CEF_ENTRIES_cef_zip_reader_capi(X) X(cef_zip_reader_create)

// The two level queries let a caller skip building a message that cef_log would drop.
#define TMX_CEF_ENTRIES_cef_logging_internal(X) \
  X(cef_get_min_log_level)                      \
  X(cef_get_vlog_level)                         \
  X(cef_log)

// Works on an opaque list handle. A list from alloc or copy must be freed once; clear empties the
// list but leaves the handle usable. The value function copies an element into the caller's string
// record, which has to be cleared separately.
#define TMX_CEF_ENTRIES_cef_string_list(X) \
  X(cef_string_list_alloc)                 \
  X(cef_string_list_size)                  \
  X(cef_string_list_value)                 \
  X(cef_string_list_append)                \
  X(cef_string_list_clear)                 \
  X(cef_string_list_free)                  \
  X(cef_string_list_copy)

// Lookup goes two ways: find takes a key, while key and value take an index from 0 to size - 1.
// There is no copy function here, unlike the list.
#define TMX_CEF_ENTRIES_cef_string_map(X) \
  X(cef_string_map_alloc)                 \
  X(cef_string_map_size)                  \
  X(cef_string_map_find)                  \
  X(cef_string_map_key)                   \
  X(cef_string_map_value)                 \
  X(cef_string_map_append)                \
  X(cef_string_map_clear)                 \
  X(cef_string_map_free)

// One key may hold several values, so a single find is replaced by two steps: find_count tells how
// many there are, and enumerate fetches one by its index among them. With a count of 3, the valid
// indexes are 0 to 2.
#define TMX_CEF_ENTRIES_cef_string_multimap(X) \
  X(cef_string_multimap_alloc)                 \
  X(cef_string_multimap_size)                  \
  X(cef_string_multimap_find_count)            \
  X(cef_string_multimap_enumerate)             \
  X(cef_string_multimap_key)                   \
  X(cef_string_multimap_value)                 \
  X(cef_string_multimap_append)                \
  X(cef_string_multimap_clear)                 \
  X(cef_string_multimap_free)

// The binding helpers use cef_string_utf8_to_utf16, cef_string_utf16_clear and
// cef_string_userfree_utf16_free. Functions come per encoding and must not be mixed: a userfree
// string goes back to the free function of its own kind. Clear releases only a record's contents,
// while userfree free also releases the record. The ASCII conversions go one way, and the case
// functions exist for UTF-16 alone.
#define TMX_CEF_ENTRIES_cef_string_types(X) \
  X(cef_string_wide_set)                    \
  X(cef_string_utf8_set)                    \
  X(cef_string_utf16_set)                   \
  X(cef_string_wide_clear)                  \
  X(cef_string_utf8_clear)                  \
  X(cef_string_utf16_clear)                 \
  X(cef_string_wide_cmp)                    \
  X(cef_string_utf8_cmp)                    \
  X(cef_string_utf16_cmp)                   \
  X(cef_string_wide_to_utf8)                \
  X(cef_string_utf8_to_wide)                \
  X(cef_string_wide_to_utf16)               \
  X(cef_string_utf16_to_wide)               \
  X(cef_string_utf8_to_utf16)               \
  X(cef_string_utf16_to_utf8)               \
  X(cef_string_ascii_to_wide)               \
  X(cef_string_ascii_to_utf16)              \
  X(cef_string_userfree_wide_alloc)         \
  X(cef_string_userfree_utf8_alloc)         \
  X(cef_string_userfree_utf16_alloc)        \
  X(cef_string_userfree_wide_free)          \
  X(cef_string_userfree_utf8_free)          \
  X(cef_string_userfree_utf16_free)         \
  X(cef_string_utf16_to_lower)              \
  X(cef_string_utf16_to_upper)

#define TMX_CEF_ENTRIES_cef_thread_internal(X) \
  X(cef_get_current_platform_thread_id)        \
  X(cef_get_current_platform_thread_handle)

// Begin and end events are matched on the same thread, so work that moves between threads needs
// the async forms, which are matched by an id. The step functions mark stages within such an async
// event.
#define TMX_CEF_ENTRIES_cef_trace_event_internal(X) \
  X(cef_trace_event_instant)                        \
  X(cef_trace_event_begin)                          \
  X(cef_trace_event_end)                            \
  X(cef_trace_counter)                              \
  X(cef_trace_counter_id)                           \
  X(cef_trace_event_async_begin)                    \
  X(cef_trace_event_async_step_into)                \
  X(cef_trace_event_async_step_past)                \
  X(cef_trace_event_async_end)

// The second finds the view that already hosts a browser, and does not make one.
#define TMX_CEF_ENTRIES_cef_browser_view_capi(X) \
  X(cef_browser_view_create)                     \
  X(cef_browser_view_get_for_browser)

// cef_display_get_alls is the library's own spelling and must stay as it is. It fills an array
// supplied by the caller, for which cef_display_get_count gives the size. The two convert
// functions go between density-independent screen coordinates and pixels, in opposite directions.
#define TMX_CEF_ENTRIES_cef_display_capi(X)     \
  X(cef_display_get_primary)                    \
  X(cef_display_get_nearest_point)              \
  X(cef_display_get_matching_bounds)            \
  X(cef_display_get_count)                      \
  X(cef_display_get_alls)                       \
  X(cef_display_convert_screen_point_to_pixels) \
  X(cef_display_convert_screen_point_from_pixels)

#define TMX_CEF_ENTRIES_cef_label_button_capi(X) X(cef_label_button_create)

#define TMX_CEF_ENTRIES_cef_menu_button_capi(X) X(cef_menu_button_create)

// Makes a container: other views, such as the buttons and text fields in these lists, are added to
// it as children.
#define TMX_CEF_ENTRIES_cef_panel_capi(X) X(cef_panel_create)

#define TMX_CEF_ENTRIES_cef_scroll_view_capi(X) X(cef_scroll_view_create)

#define TMX_CEF_ENTRIES_cef_textfield_capi(X) X(cef_textfield_create)

// Makes the top-level window of the Views framework, in which the panels and controls above are
// shown.
#define TMX_CEF_ENTRIES_cef_window_capi(X) X(cef_window_create_top_level)

// Expands to nothing, because this header adds no functions to load. The empty macro is still
// needed: TMX_CEF_HEADERS lists the header, and without a definition the name would be left
// unexpanded in the caller's code.
#define TMX_CEF_ENTRIES_cef_types_linux(X)

// cef_time_to_basetime and cef_time_from_basetime serve the base time helpers, which treat a
// result of 0 as failure. They convert between a time split into year, month and so on and a
// single count; the timet and doublet functions do the same for seconds since the Unix epoch. This
// group is the last to be loaded.
#define TMX_CEF_ENTRIES_cef_time(X) \
  X(cef_time_to_timet)              \
  X(cef_time_from_timet)            \
  X(cef_time_to_doublet)            \
  X(cef_time_from_doublet)          \
  X(cef_time_now)                   \
  X(cef_time_delta)                 \
  X(cef_basetime_now)               \
  X(cef_time_to_basetime)           \
  X(cef_time_from_basetime)

// Every entry point of every header, in loading order.
#define TMX_CEF_ALL_ENTRIES(X)                                                                                 \
  TMX_CEF_ENTRIES_cef_api_hash(X) TMX_CEF_ENTRIES_cef_app_capi(X) TMX_CEF_ENTRIES_cef_browser_capi(            \
      X) TMX_CEF_ENTRIES_cef_command_line_capi(X) TMX_CEF_ENTRIES_cef_cookie_capi(X)                           \
      TMX_CEF_ENTRIES_cef_crash_util(X) TMX_CEF_ENTRIES_cef_drag_data_capi(                                    \
          X) TMX_CEF_ENTRIES_cef_file_util_capi(X) TMX_CEF_ENTRIES_cef_i18n_util_capi(X)                       \
          TMX_CEF_ENTRIES_cef_image_capi(X) TMX_CEF_ENTRIES_cef_menu_model_capi(                               \
              X) TMX_CEF_ENTRIES_cef_media_router_capi(X) TMX_CEF_ENTRIES_cef_origin_whitelist_capi(X)         \
              TMX_CEF_ENTRIES_cef_parser_capi(X) TMX_CEF_ENTRIES_cef_path_util_capi(                           \
                  X) TMX_CEF_ENTRIES_cef_print_settings_capi(X) TMX_CEF_ENTRIES_cef_process_message_capi(X)    \
                  TMX_CEF_ENTRIES_cef_process_util_capi(X) TMX_CEF_ENTRIES_cef_request_capi(                   \
                      X) TMX_CEF_ENTRIES_cef_request_context_capi(X)                                           \
                      TMX_CEF_ENTRIES_cef_resource_bundle_capi(X) TMX_CEF_ENTRIES_cef_response_capi(           \
                          X) TMX_CEF_ENTRIES_cef_scheme_capi(X) TMX_CEF_ENTRIES_cef_server_capi(X)             \
                          TMX_CEF_ENTRIES_cef_shared_process_message_builder_capi(                             \
                              X) TMX_CEF_ENTRIES_cef_ssl_info_capi(X) TMX_CEF_ENTRIES_cef_stream_capi(X)       \
                              TMX_CEF_ENTRIES_cef_task_capi(X) TMX_CEF_ENTRIES_cef_thread_capi(                \
                                  X) TMX_CEF_ENTRIES_cef_trace_capi(X) TMX_CEF_ENTRIES_cef_urlrequest_capi(X)  \
                                  TMX_CEF_ENTRIES_cef_v8_capi(X) TMX_CEF_ENTRIES_cef_values_capi(              \
                                      X) TMX_CEF_ENTRIES_cef_waitable_event_capi(X)                            \
                                      TMX_CEF_ENTRIES_cef_xml_reader_capi(                                     \
                                          X) TMX_CEF_ENTRIES_cef_zip_reader_capi(X)                            \
                                          TMX_CEF_ENTRIES_cef_logging_internal(                                \
                                              X) TMX_CEF_ENTRIES_cef_string_list(X)                            \
                                              TMX_CEF_ENTRIES_cef_string_map(                                  \
                                                  X) TMX_CEF_ENTRIES_cef_string_multimap(X)                    \
                                                  TMX_CEF_ENTRIES_cef_string_types(                            \
                                                      X) TMX_CEF_ENTRIES_cef_thread_internal(X)                \
                                                      TMX_CEF_ENTRIES_cef_trace_event_internal(                \
                                                          X) TMX_CEF_ENTRIES_cef_browser_view_capi(X)          \
                                                          TMX_CEF_ENTRIES_cef_display_capi(                    \
                                                              X) TMX_CEF_ENTRIES_cef_label_button_capi(X)      \
                                                              TMX_CEF_ENTRIES_cef_menu_button_capi(            \
                                                                  X) TMX_CEF_ENTRIES_cef_panel_capi(X)         \
                                                                  TMX_CEF_ENTRIES_cef_scroll_view_capi(        \
                                                                      X) TMX_CEF_ENTRIES_cef_textfield_capi(X) \
                                                                      TMX_CEF_ENTRIES_cef_window_capi(X)       \
                                                                          TMX_CEF_ENTRIES_cef_types_linux(X)   \
                                                                              TMX_CEF_ENTRIES_cef_time(X)
