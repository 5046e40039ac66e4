/*
 * The browser engine's C API, version 106.1.1: every entry point that libcef.so exports.
 * Include this one header; it brings the types (EngineTypes.h) and the structures (EngineObjects.h).
 *
 * Our library comes in two builds from the same sources, with the same file name:
 *  - ${build}/bin/libcef.so        the product, over Qt WebEngine. Browsers are Qt widgets inside the
 *                                  parent widget given in cef_window_info_t::parent_window (a QWidget*),
 *                                  or top-level windows when it is 0. The engine's UI thread is the Qt
 *                                  GUI thread: handlers are called there.
 *  - ${build}/bin/fake/libcef.so   the fake for unit tests: no Chromium. Pages, titles and console lines
 *                                  are scripted by the test (tmx_fake_* below); every handler call is
 *                                  made on the fake's own UI thread, never on the caller's thread.
 * A test selects the fake by loading the library from the fake folder (dlopen of
 * ${build}/bin/fake/libcef.so), or by linking the CMake target tmx_engine_fake instead of tmx_engine.
 * tmx_engine_backend() tells which one is loaded. Both builds carry the same version marker
 * (EngineTypes.h).
 *
 * The Qt build uses the program's QApplication when one exists at cef_initialize and otherwise makes
 * its own, kept until cef_shutdown. It runs Chromium without sandbox and GPU (so it works as root and
 * with QT_QPA_PLATFORM=offscreen). Settings used: cache_path / root_cache_path (profile storage;
 * empty: in memory), user_agent, accept_language_list, locale, remote_debugging_port,
 * resources_dir_path and locales_dir_path (when they hold Qt WebEngine's files), log_file and
 * log_severity (the engine log); the rest is accepted and has no effect.
 *
 * Functions that neither back end can carry answer the neutral result (0, null, nothing); they are
 * listed in platform/engine/NeutralEntryPoints.cpp.
 */
#ifndef TMX_PLATFORM_ENGINE_CAPI_ENGINECAPI_H_
#define TMX_PLATFORM_ENGINE_CAPI_ENGINECAPI_H_

#include "platform/engine/capi/EngineObjects.h"

#ifdef __cplusplus
extern "C" {
#endif

/* cef_api_hash */
CEF_EXPORT const char* cef_api_hash(int entry);
/* cef_version_info: CEF_VERSION_INFO_* entries; the Chromium numbers are those of the back end. */
CEF_EXPORT int cef_version_info(int entry);

/* cef_app_capi */
CEF_EXPORT int cef_execute_process(const cef_main_args_t* args, cef_app_t* application,
                                   void* windows_sandbox_info);
CEF_EXPORT int cef_initialize(const cef_main_args_t* args, const cef_settings_t* settings,
                              cef_app_t* application, void* windows_sandbox_info);
CEF_EXPORT void cef_shutdown(void);
CEF_EXPORT void cef_do_message_loop_work(void);
CEF_EXPORT void cef_run_message_loop(void);
CEF_EXPORT void cef_quit_message_loop(void);
CEF_EXPORT void cef_set_osmodal_loop(int osModalLoop);
CEF_EXPORT void cef_enable_highdpi_support(void);

/* cef_browser_capi */
CEF_EXPORT int cef_browser_host_create_browser(const cef_window_info_t* windowInfo, cef_client_t* client,
                                               const cef_string_t* url,
                                               const cef_browser_settings_t* settings,
                                               cef_dictionary_value_t* extra_info,
                                               cef_request_context_t* request_context);
CEF_EXPORT cef_browser_t* cef_browser_host_create_browser_sync(const cef_window_info_t* windowInfo,
                                                               cef_client_t* client, const cef_string_t* url,
                                                               const cef_browser_settings_t* settings,
                                                               cef_dictionary_value_t* extra_info,
                                                               cef_request_context_t* request_context);

/* cef_command_line_capi */
CEF_EXPORT cef_command_line_t* cef_command_line_create(void);
CEF_EXPORT cef_command_line_t* cef_command_line_get_global(void);

/* cef_cookie_capi */
CEF_EXPORT cef_cookie_manager_t* cef_cookie_manager_get_global_manager(cef_completion_callback_t* callback);

/* cef_crash_util */
CEF_EXPORT int cef_crash_reporting_enabled(void);
CEF_EXPORT void cef_set_crash_key_value(const cef_string_t* key, const cef_string_t* value);

/* cef_drag_data_capi */
CEF_EXPORT struct _cef_drag_data_t* cef_drag_data_create(void);

/* cef_file_util_capi */
CEF_EXPORT int cef_create_directory(const cef_string_t* full_path);
CEF_EXPORT int cef_get_temp_directory(cef_string_t* temp_dir);
CEF_EXPORT int cef_create_new_temp_directory(const cef_string_t* prefix, cef_string_t* new_temp_path);
CEF_EXPORT int cef_create_temp_directory_in_directory(const cef_string_t* base_dir,
                                                      const cef_string_t* prefix, cef_string_t* new_dir);
CEF_EXPORT int cef_directory_exists(const cef_string_t* path);
CEF_EXPORT int cef_delete_file(const cef_string_t* path, int recursive);
CEF_EXPORT int cef_zip_directory(const cef_string_t* src_dir, const cef_string_t* dest_file,
                                 int include_hidden_files);
CEF_EXPORT void cef_load_crlsets_file(const cef_string_t* path);

/* cef_i18n_util_capi */
CEF_EXPORT int cef_is_rtl(void);

/* cef_image_capi */
CEF_EXPORT struct _cef_image_t* cef_image_create(void);

/* cef_menu_model_capi */
CEF_EXPORT struct _cef_menu_model_t* cef_menu_model_create(struct _cef_menu_model_delegate_t* delegate);

/* cef_media_router_capi */
CEF_EXPORT struct _cef_media_router_t* cef_media_router_get_global(cef_completion_callback_t* callback);

/* cef_origin_whitelist_capi */
CEF_EXPORT int cef_add_cross_origin_whitelist_entry(const cef_string_t* source_origin,
                                                    const cef_string_t* target_protocol,
                                                    const cef_string_t* target_domain,
                                                    int allow_target_subdomains);
CEF_EXPORT int cef_remove_cross_origin_whitelist_entry(const cef_string_t* source_origin,
                                                       const cef_string_t* target_protocol,
                                                       const cef_string_t* target_domain,
                                                       int allow_target_subdomains);
CEF_EXPORT int cef_clear_cross_origin_whitelist(void);

/* cef_parser_capi */
CEF_EXPORT int cef_parse_url(const cef_string_t* url, cef_urlparts_t* parts);
CEF_EXPORT int cef_create_url(const cef_urlparts_t* parts, cef_string_t* url);
CEF_EXPORT cef_string_userfree_t cef_format_url_for_security_display(const cef_string_t* origin_url);
CEF_EXPORT cef_string_userfree_t cef_get_mime_type(const cef_string_t* extension);
CEF_EXPORT void cef_get_extensions_for_mime_type(const cef_string_t* mime_type, cef_string_list_t extensions);
CEF_EXPORT cef_string_userfree_t cef_base64encode(const void* data, size_t data_size);
CEF_EXPORT cef_binary_value_t* cef_base64decode(const cef_string_t* data);
CEF_EXPORT cef_string_userfree_t cef_uriencode(const cef_string_t* text, int use_plus);
CEF_EXPORT cef_string_userfree_t cef_uridecode(const cef_string_t* text, int convert_to_utf8,
                                               cef_uri_unescape_rule_t unescape_rule);
CEF_EXPORT cef_value_t* cef_parse_json(const cef_string_t* json_string, cef_json_parser_options_t options);
CEF_EXPORT cef_value_t* cef_parse_json_buffer(const void* json, size_t json_size,
                                              cef_json_parser_options_t options);
CEF_EXPORT cef_value_t* cef_parse_jsonand_return_error(const cef_string_t* json_string,
                                                       cef_json_parser_options_t options,
                                                       cef_string_t* error_msg_out);
CEF_EXPORT cef_string_userfree_t cef_write_json(cef_value_t* node, cef_json_writer_options_t options);

/* cef_path_util_capi */
CEF_EXPORT int cef_get_path(cef_path_key_t key, cef_string_t* path);

/* cef_print_settings_capi */
CEF_EXPORT struct _cef_print_settings_t* cef_print_settings_create(void);

/* cef_process_message_capi */
CEF_EXPORT cef_process_message_t* cef_process_message_create(const cef_string_t* name);

/* cef_process_util_capi */
CEF_EXPORT int cef_launch_process(cef_command_line_t* command_line);

/* cef_request_capi */
CEF_EXPORT struct _cef_request_t* cef_request_create(void);
CEF_EXPORT struct _cef_post_data_t* cef_post_data_create(void);
CEF_EXPORT struct _cef_post_data_element_t* cef_post_data_element_create(void);

/* cef_request_context_capi */
CEF_EXPORT cef_request_context_t* cef_request_context_get_global_context(void);
CEF_EXPORT cef_request_context_t* cef_request_context_create_context(
    const cef_request_context_settings_t* settings, struct _cef_request_context_handler_t* handler);
CEF_EXPORT cef_request_context_t* cef_create_context_shared(cef_request_context_t* other,
                                                            struct _cef_request_context_handler_t* handler);

/* cef_resource_bundle_capi */
CEF_EXPORT struct _cef_resource_bundle_t* cef_resource_bundle_get_global(void);

/* cef_response_capi */
CEF_EXPORT struct _cef_response_t* cef_response_create(void);

/* cef_scheme_capi */
CEF_EXPORT int cef_register_scheme_handler_factory(const cef_string_t* scheme_name,
                                                   const cef_string_t* domain_name,
                                                   struct _cef_scheme_handler_factory_t* factory);
CEF_EXPORT int cef_clear_scheme_handler_factories(void);

/* cef_server_capi */
CEF_EXPORT void cef_server_create(const cef_string_t* address, uint16 port, int backlog,
                                  struct _cef_server_handler_t* handler);

/* cef_shared_process_message_builder_capi */
CEF_EXPORT struct _cef_shared_process_message_builder_t* cef_shared_process_message_builder_create(
    const cef_string_t* name, size_t byte_size);

/* cef_ssl_info_capi */
CEF_EXPORT int cef_is_cert_status_error(cef_cert_status_t status);

/* cef_stream_capi */
CEF_EXPORT struct _cef_stream_reader_t* cef_stream_reader_create_for_file(const cef_string_t* fileName);
CEF_EXPORT struct _cef_stream_reader_t* cef_stream_reader_create_for_data(void* data, size_t size);
CEF_EXPORT struct _cef_stream_reader_t* cef_stream_reader_create_for_handler(
    struct _cef_read_handler_t* handler);
CEF_EXPORT struct _cef_stream_writer_t* cef_stream_writer_create_for_file(const cef_string_t* fileName);
CEF_EXPORT struct _cef_stream_writer_t* cef_stream_writer_create_for_handler(
    struct _cef_write_handler_t* handler);

/* cef_task_capi */
CEF_EXPORT cef_task_runner_t* cef_task_runner_get_for_current_thread(void);
CEF_EXPORT cef_task_runner_t* cef_task_runner_get_for_thread(cef_thread_id_t threadId);
CEF_EXPORT int cef_currently_on(cef_thread_id_t threadId);
CEF_EXPORT int cef_post_task(cef_thread_id_t threadId, cef_task_t* task);
CEF_EXPORT int cef_post_delayed_task(cef_thread_id_t threadId, cef_task_t* task, int64 delay_ms);

/* cef_thread_capi */
CEF_EXPORT struct _cef_thread_t* cef_thread_create(const cef_string_t* display_name,
                                                   cef_thread_priority_t priority,
                                                   cef_message_loop_type_t message_loop_type, int stoppable,
                                                   cef_com_init_mode_t com_init_mode);

/* cef_trace_capi */
CEF_EXPORT int cef_begin_tracing(const cef_string_t* categories, cef_completion_callback_t* callback);
CEF_EXPORT int cef_end_tracing(const cef_string_t* tracing_file,
                               struct _cef_end_tracing_callback_t* callback);
CEF_EXPORT int64 cef_now_from_system_trace_time(void);

/* cef_urlrequest_capi */
CEF_EXPORT struct _cef_urlrequest_t* cef_urlrequest_create(struct _cef_request_t* request,
                                                           struct _cef_urlrequest_client_t* client,
                                                           cef_request_context_t* request_context);

/* cef_v8_capi */
CEF_EXPORT struct _cef_v8context_t* cef_v8context_get_current_context(void);
CEF_EXPORT struct _cef_v8context_t* cef_v8context_get_entered_context(void);
CEF_EXPORT int cef_v8context_in_context(void);
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_undefined(void);
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_null(void);
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_bool(int value);
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_int(int32_t value);
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_uint(uint32 value);
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_double(double value);
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_date(cef_basetime_t date);
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_string(const cef_string_t* value);
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_object(struct _cef_v8accessor_t* accessor,
                                                            struct _cef_v8interceptor_t* interceptor);
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_array(int length);
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_array_buffer(
    void* buffer, size_t length, struct _cef_v8array_buffer_release_callback_t* release_callback);
CEF_EXPORT struct _cef_v8value_t* cef_v8value_create_function(const cef_string_t* name,
                                                              struct _cef_v8handler_t* handler);
CEF_EXPORT struct _cef_v8stack_trace_t* cef_v8stack_trace_get_current(int frame_limit);
CEF_EXPORT int cef_register_extension(const cef_string_t* extension_name, const cef_string_t* javascript_code,
                                      struct _cef_v8handler_t* handler);

/* cef_values_capi */
CEF_EXPORT cef_value_t* cef_value_create(void);
CEF_EXPORT cef_binary_value_t* cef_binary_value_create(const void* data, size_t data_size);
CEF_EXPORT cef_dictionary_value_t* cef_dictionary_value_create(void);
CEF_EXPORT cef_list_value_t* cef_list_value_create(void);

/* cef_waitable_event_capi */
CEF_EXPORT struct _cef_waitable_event_t* cef_waitable_event_create(int automatic_reset,
                                                                   int initially_signaled);

/* cef_xml_reader_capi */
CEF_EXPORT struct _cef_xml_reader_t* cef_xml_reader_create(struct _cef_stream_reader_t* stream,
                                                           cef_xml_encoding_type_t encodingType,
                                                           const cef_string_t* URI);

/* cef_zip_reader_capi */
CEF_EXPORT struct _cef_zip_reader_t* cef_zip_reader_create(struct _cef_stream_reader_t* stream);

/* cef_logging_internal */
CEF_EXPORT int cef_get_min_log_level(void);
CEF_EXPORT int cef_get_vlog_level(const char* file_start, size_t N);
CEF_EXPORT void cef_log(const char* file, int line, int severity, const char* message);

/* cef_string_list */
CEF_EXPORT cef_string_list_t cef_string_list_alloc(void);
CEF_EXPORT size_t cef_string_list_size(cef_string_list_t list);
CEF_EXPORT int cef_string_list_value(cef_string_list_t list, size_t index, cef_string_t* value);
CEF_EXPORT void cef_string_list_append(cef_string_list_t list, const cef_string_t* value);
CEF_EXPORT void cef_string_list_clear(cef_string_list_t list);
CEF_EXPORT void cef_string_list_free(cef_string_list_t list);
CEF_EXPORT cef_string_list_t cef_string_list_copy(cef_string_list_t list);

/* cef_string_map */
CEF_EXPORT cef_string_map_t cef_string_map_alloc(void);
CEF_EXPORT size_t cef_string_map_size(cef_string_map_t map);
CEF_EXPORT int cef_string_map_find(cef_string_map_t map, const cef_string_t* key, cef_string_t* value);
CEF_EXPORT int cef_string_map_key(cef_string_map_t map, size_t index, cef_string_t* key);
CEF_EXPORT int cef_string_map_value(cef_string_map_t map, size_t index, cef_string_t* value);
CEF_EXPORT int cef_string_map_append(cef_string_map_t map, const cef_string_t* key,
                                     const cef_string_t* value);
CEF_EXPORT void cef_string_map_clear(cef_string_map_t map);
CEF_EXPORT void cef_string_map_free(cef_string_map_t map);

/* cef_string_multimap */
CEF_EXPORT cef_string_multimap_t cef_string_multimap_alloc(void);
CEF_EXPORT size_t cef_string_multimap_size(cef_string_multimap_t map);
CEF_EXPORT size_t cef_string_multimap_find_count(cef_string_multimap_t map, const cef_string_t* key);
CEF_EXPORT int cef_string_multimap_enumerate(cef_string_multimap_t map, const cef_string_t* key,
                                             size_t value_index, cef_string_t* value);
CEF_EXPORT int cef_string_multimap_key(cef_string_multimap_t map, size_t index, cef_string_t* key);
CEF_EXPORT int cef_string_multimap_value(cef_string_multimap_t map, size_t index, cef_string_t* value);
CEF_EXPORT int cef_string_multimap_append(cef_string_multimap_t map, const cef_string_t* key,
                                          const cef_string_t* value);
CEF_EXPORT void cef_string_multimap_clear(cef_string_multimap_t map);
CEF_EXPORT void cef_string_multimap_free(cef_string_multimap_t map);

/* cef_string_types. The *_set functions copy when `copy` is non-zero (the record then owns its
   characters) and otherwise borrow them (dtor stays null). */
CEF_EXPORT int cef_string_wide_set(const wchar_t* src, size_t src_len, cef_string_wide_t* output, int copy);
CEF_EXPORT int cef_string_utf8_set(const char* src, size_t src_len, cef_string_utf8_t* output, int copy);
CEF_EXPORT int cef_string_utf16_set(const char16* src, size_t src_len, cef_string_utf16_t* output, int copy);
CEF_EXPORT void cef_string_wide_clear(cef_string_wide_t* str);
CEF_EXPORT void cef_string_utf8_clear(cef_string_utf8_t* str);
CEF_EXPORT void cef_string_utf16_clear(cef_string_utf16_t* str);
CEF_EXPORT int cef_string_wide_cmp(const cef_string_wide_t* str1, const cef_string_wide_t* str2);
CEF_EXPORT int cef_string_utf8_cmp(const cef_string_utf8_t* str1, const cef_string_utf8_t* str2);
CEF_EXPORT int cef_string_utf16_cmp(const cef_string_utf16_t* str1, const cef_string_utf16_t* str2);
CEF_EXPORT int cef_string_wide_to_utf8(const wchar_t* src, size_t src_len, cef_string_utf8_t* output);
CEF_EXPORT int cef_string_utf8_to_wide(const char* src, size_t src_len, cef_string_wide_t* output);
CEF_EXPORT int cef_string_wide_to_utf16(const wchar_t* src, size_t src_len, cef_string_utf16_t* output);
CEF_EXPORT int cef_string_utf16_to_wide(const char16* src, size_t src_len, cef_string_wide_t* output);
CEF_EXPORT int cef_string_utf8_to_utf16(const char* src, size_t src_len, cef_string_utf16_t* output);
CEF_EXPORT int cef_string_utf16_to_utf8(const char16* src, size_t src_len, cef_string_utf8_t* output);
CEF_EXPORT int cef_string_ascii_to_wide(const char* src, size_t src_len, cef_string_wide_t* output);
CEF_EXPORT int cef_string_ascii_to_utf16(const char* src, size_t src_len, cef_string_utf16_t* output);
CEF_EXPORT cef_string_userfree_wide_t cef_string_userfree_wide_alloc(void);
CEF_EXPORT cef_string_userfree_utf8_t cef_string_userfree_utf8_alloc(void);
CEF_EXPORT cef_string_userfree_utf16_t cef_string_userfree_utf16_alloc(void);
CEF_EXPORT void cef_string_userfree_wide_free(cef_string_userfree_wide_t str);
CEF_EXPORT void cef_string_userfree_utf8_free(cef_string_userfree_utf8_t str);
CEF_EXPORT void cef_string_userfree_utf16_free(cef_string_userfree_utf16_t str);
CEF_EXPORT int cef_string_utf16_to_lower(const char16* src, size_t src_len, cef_string_utf16_t* output);
CEF_EXPORT int cef_string_utf16_to_upper(const char16* src, size_t src_len, cef_string_utf16_t* output);

/* cef_thread_internal */
CEF_EXPORT cef_platform_thread_id_t cef_get_current_platform_thread_id(void);
CEF_EXPORT cef_platform_thread_handle_t cef_get_current_platform_thread_handle(void);

/* cef_trace_event_internal */
CEF_EXPORT void cef_trace_event_instant(const char* category, const char* name, const char* arg1_name,
                                        uint64 arg1_val, const char* arg2_name, uint64 arg2_val, int copy);
CEF_EXPORT void cef_trace_event_begin(const char* category, const char* name, const char* arg1_name,
                                      uint64 arg1_val, const char* arg2_name, uint64 arg2_val, int copy);
CEF_EXPORT void cef_trace_event_end(const char* category, const char* name, const char* arg1_name,
                                    uint64 arg1_val, const char* arg2_name, uint64 arg2_val, int copy);
CEF_EXPORT void cef_trace_counter(const char* category, const char* name, const char* value1_name,
                                  uint64 value1_val, const char* value2_name, uint64 value2_val, int copy);
CEF_EXPORT void cef_trace_counter_id(const char* category, const char* name, uint64 id,
                                     const char* value1_name, uint64 value1_val, const char* value2_name,
                                     uint64 value2_val, int copy);
CEF_EXPORT void cef_trace_event_async_begin(const char* category, const char* name, uint64 id,
                                            const char* arg1_name, uint64 arg1_val, const char* arg2_name,
                                            uint64 arg2_val, int copy);
CEF_EXPORT void cef_trace_event_async_step_into(const char* category, const char* name, uint64 id,
                                                uint64 step, const char* arg1_name, uint64 arg1_val,
                                                int copy);
CEF_EXPORT void cef_trace_event_async_step_past(const char* category, const char* name, uint64 id,
                                                uint64 step, const char* arg1_name, uint64 arg1_val,
                                                int copy);
CEF_EXPORT void cef_trace_event_async_end(const char* category, const char* name, uint64 id,
                                          const char* arg1_name, uint64 arg1_val, const char* arg2_name,
                                          uint64 arg2_val, int copy);

/* cef_browser_view_capi */
CEF_EXPORT struct _cef_browser_view_t* cef_browser_view_create(cef_client_t* client, const cef_string_t* url,
                                                               const cef_browser_settings_t* settings,
                                                               cef_dictionary_value_t* extra_info,
                                                               cef_request_context_t* request_context,
                                                               struct _cef_browser_view_delegate_t* delegate);
CEF_EXPORT struct _cef_browser_view_t* cef_browser_view_get_for_browser(cef_browser_t* browser);

/* cef_display_capi */
CEF_EXPORT struct _cef_display_t* cef_display_get_primary(void);
CEF_EXPORT struct _cef_display_t* cef_display_get_nearest_point(const cef_point_t* point,
                                                                int input_pixel_coords);
CEF_EXPORT struct _cef_display_t* cef_display_get_matching_bounds(const cef_rect_t* bounds,
                                                                  int input_pixel_coords);
CEF_EXPORT size_t cef_display_get_count(void);
CEF_EXPORT void cef_display_get_alls(size_t* displaysCount, struct _cef_display_t** displays);
CEF_EXPORT cef_point_t cef_display_convert_screen_point_to_pixels(const cef_point_t* point);
CEF_EXPORT cef_point_t cef_display_convert_screen_point_from_pixels(const cef_point_t* point);

/* cef_label_button_capi, cef_menu_button_capi, cef_panel_capi, cef_scroll_view_capi, cef_textfield_capi,
   cef_window_capi */
CEF_EXPORT struct _cef_label_button_t* cef_label_button_create(struct _cef_button_delegate_t* delegate,
                                                               const cef_string_t* text);
CEF_EXPORT struct _cef_menu_button_t* cef_menu_button_create(struct _cef_menu_button_delegate_t* delegate,
                                                             const cef_string_t* text);
CEF_EXPORT struct _cef_panel_t* cef_panel_create(struct _cef_panel_delegate_t* delegate);
CEF_EXPORT struct _cef_scroll_view_t* cef_scroll_view_create(struct _cef_view_delegate_t* delegate);
CEF_EXPORT struct _cef_textfield_t* cef_textfield_create(struct _cef_textfield_delegate_t* delegate);
CEF_EXPORT struct _cef_window_t* cef_window_create_top_level(struct _cef_window_delegate_t* delegate);

/* cef_time */
CEF_EXPORT int cef_time_to_timet(const cef_time_t* cef_time, time_t* time);
CEF_EXPORT int cef_time_from_timet(time_t time, cef_time_t* cef_time);
CEF_EXPORT int cef_time_to_doublet(const cef_time_t* cef_time, double* time);
CEF_EXPORT int cef_time_from_doublet(double time, cef_time_t* cef_time);
CEF_EXPORT int cef_time_now(cef_time_t* cef_time);
CEF_EXPORT int cef_time_delta(const cef_time_t* cef_time1, const cef_time_t* cef_time2, long long* delta);
CEF_EXPORT cef_basetime_t cef_basetime_now(void);
CEF_EXPORT int cef_time_to_basetime(const cef_time_t* from, cef_basetime_t* to);
CEF_EXPORT int cef_time_from_basetime(const cef_basetime_t from, cef_time_t* to);

/* ------------------------------------------------------------------------------------------------
 * Our library's own additions (not part of the engine's API: the program looks up the few it uses by
 * name, and does without them in an engine library that lacks them).
 * ------------------------------------------------------------------------------------------------ */

/* Which back end this file carries: "qt" or "fake". */
CEF_EXPORT const char* tmx_engine_backend(void);

/* Bookkeeping for tests: objects and strings the library has handed out and not yet seen released.
   `bad_string_frees` counts frees of userfree strings the library does not know (double frees or
   foreign pointers); such a free is refused, never carried out. */
typedef struct _tmx_engine_stats_t {
  int64 live_objects;     /* reference-counted structures made by the library and alive */
  int64 live_userfree;    /* userfree strings handed out and not yet freed */
  int64 live_collections; /* string lists, maps and multimaps allocated and not yet freed */
  int64 bad_string_frees; /* userfree frees of unknown pointers (refused) */
  int64 bad_releases;     /* release calls on a structure whose count was already 0 (refused) */
} tmx_engine_stats_t;
CEF_EXPORT void tmx_engine_get_stats(tmx_engine_stats_t* stats);

/* Fake back end only (the Qt build exports them too; there they do nothing and answer 0).
   A scripted page: loading `url` gives the title and writes the console lines in order, each line
   "level|source|line|text" (level as cef_log_severity_t). JavaScript run in a main frame is read
   statement by statement: console.log/info/warn/error("text") write a console line, document.title =
   "text" changes the title, alert/confirm/prompt("text") ask the client's page-dialog handler (and go
   on whatever it answers); anything else is ignored. Loading a page first asks the request handler
   (on_before_browse, then the resource-request handler of the main frame). */
CEF_EXPORT void tmx_fake_add_page(const char* url, const char* title, const char* const* console_lines,
                                  size_t console_line_count);
/* Delivers one console line or title change to the browser with that identifier, on the fake's UI
   thread; 0 when there is no such browser. */
CEF_EXPORT int tmx_fake_emit_console(int browser_id, int level, const char* message, const char* source,
                                     int line);
CEF_EXPORT int tmx_fake_emit_title(int browser_id, const char* title);
/* The browser's window goes away with its parent, as when the program destroys the window that holds
   it: on_before_close follows. 0 when there is no such browser. */
CEF_EXPORT int tmx_fake_destroy_window(int browser_id);
/* Opens a context menu in the browser with the standard items Back, Forward, Reload and View source;
   when the menu is shown the item `choose_command` is picked if it is there and enabled. Answers the
   command picked, -1 when none was, -3 when the client has no context-menu handler, -2 when there is
   no such browser. Returns when the menu is done. */
CEF_EXPORT int tmx_fake_context_menu(int browser_id, int choose_command);
/* Offers a download of `url` (2048 bytes) to the download handler; when the handler continues it, two
   updates follow (half, then complete). 1 when the download went ahead, else 0. */
CEF_EXPORT int tmx_fake_download(int browser_id, const char* url, const char* suggested_name);
/* The page's handler families, each asked on the fake's UI thread as the page would ask them; every
   call returns once the program has answered (or after a bound of some seconds), -1 when there is no
   such browser, -2 when no answer came.
   A page dialog (cef_jsdialog_type_t): 1 accepted, 0 declined; the prompt's text goes to `input`. */
CEF_EXPORT int tmx_fake_js_dialog(int browser_id, int type, const char* message, const char* default_prompt,
                                  char* input, size_t input_size);
/* A resource the page loads, with its headers as "Name: value" lines: 1 when it goes ahead, 0 when
   the program cancelled it. `request` receives the request as sent: its address on the first line,
   then "Referer: ..." when there is a referrer, then its headers, each line ended by "\n". */
CEF_EXPORT int tmx_fake_resource_request(int browser_id, const char* url, int resource_type,
                                         const char* const* headers, size_t header_count, char* request,
                                         size_t request_size);
/* A file chooser: the number of paths chosen (written to `paths`, one per line), -3 when cancelled. */
CEF_EXPORT int tmx_fake_file_dialog(int browser_id, int mode, const char* title, char* paths,
                                    size_t paths_size);
/* A permission request: media device bits (`media` 1) or other permission bits; 1 granted, 0 denied. */
CEF_EXPORT int tmx_fake_permission(int browser_id, const char* origin, uint32 permissions, int media);
/* An invalid certificate (a cef_errorcode_t): 1 when the load goes on, 0 when not. */
CEF_EXPORT int tmx_fake_certificate_error(int browser_id, int code, const char* url);
/* A key pressed in the page (Windows key code and EVENTFLAG_* bits): 1 when the program consumed it. */
CEF_EXPORT int tmx_fake_key_event(int browser_id, int windows_key_code, uint32 modifiers);
/* The input the program sent to the browser's host since the last call (keys, mouse, touch, focus,
   size, input methods, drags), one line per call ("SendKey 2 65 97 0\n": the call and its arguments);
   copied to `out`, cut to its size. The number of lines, -1 when there is no such browser. */
CEF_EXPORT int tmx_fake_input_log(int browser_id, char* out, size_t out_size);
/* The page starts a drag of `text` (a windowless browser's render handler is asked): 1 when the program
   took it over, else 0. And the operation the page would do with the program's drag over it. */
CEF_EXPORT int tmx_fake_start_dragging(int browser_id, const char* text, uint32 allowed_ops, int x, int y);
CEF_EXPORT int tmx_fake_update_drag_cursor(int browser_id, uint32 operation);
/* The page's renderer process ends (a cef_termination_status_t): the request handler hears of it. */
CEF_EXPORT int tmx_fake_terminate_renderer(int browser_id, int status);
/* Waits until every task queued on the fake's UI thread so far has run; 1 on success. */
CEF_EXPORT int tmx_fake_flush(void);
/* Number of JavaScript snippets run in main frames so far. */
CEF_EXPORT size_t tmx_fake_executed_script_count(void);
/* How many times the snippet `text` (UTF-8), exactly as written, was run in main frames so far. */
CEF_EXPORT size_t tmx_fake_script_runs(const char* text);
/* Whether the program last told the engine that a modal loop of its own runs (cef_set_osmodal_loop). */
CEF_EXPORT int tmx_engine_osmodal_loop(void);
/* The files the engine's back end reads beside this library: its resource files, each name followed by
   a line break, and the folder of its locale files; empty texts when it reads none. The program's file
   checks ask them before the engine starts. */
CEF_EXPORT const char* tmx_engine_resource_files(void);
CEF_EXPORT const char* tmx_engine_locales_folder(void);
/* While cef_shutdown waits for the browser's own processes to end, it calls `pump(data)` on its own
   thread (the program's GUI thread) between its looks, every few milliseconds, so that the program keeps
   its windows painted meanwhile; null: it just waits. By then the engine has let go of everything else
   and runs none of its own tasks any more (those still queued for its UI thread are dropped), so the
   pump may run the program's event loop; it must not call the engine. Only a back end that waits for
   its child itself calls it (the Chromium back end); Qt WebEngine waits inside its own library and
   never does. Kept until changed. */
CEF_EXPORT void tmx_engine_set_shutdown_pump(void (*pump)(void* data), void* data);
/* The longest cef_shutdown waits for the browser's own processes, from its call: the back end stops
   waiting then, whatever its own bounds (a process killed and not yet gone is left to the program);
   negative: its own bounds only. Kept until changed. */
CEF_EXPORT void tmx_engine_set_shutdown_bound(int bound_ms);
/* A new JavaScript context of the fake renderer, with an empty global object. */
CEF_EXPORT struct _cef_v8context_t* tmx_fake_v8_context_create(void);
/* A new document of the fake renderer: a small fixed page (fake/FakeDom.cpp). */
CEF_EXPORT cef_domdocument_t* tmx_fake_dom_document_create(void);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // TMX_PLATFORM_ENGINE_CAPI_ENGINECAPI_H_
