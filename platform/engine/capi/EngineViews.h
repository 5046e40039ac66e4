/*
 * The engine's views toolkit as our engine library exports it: the records and enumerations of views,
 * the view structures the engine owns (views, panels, windows, buttons, browser views, scroll views,
 * text fields, layouts, displays, overlay controllers) and the delegate structures the program gives
 * the engine. Layout rules as in EngineTypes.h: each structure continues its parent's, one function
 * pointer per operation in the order of the published API.
 */
#ifndef TMX_PLATFORM_ENGINE_CAPI_ENGINEVIEWS_H_
#define TMX_PLATFORM_ENGINE_CAPI_ENGINEVIEWS_H_

#include "platform/engine/capi/EngineHandlerObjects.h"
#include "platform/engine/capi/EngineObjects.h"

#ifdef __cplusplus
extern "C" {
#endif

// Declares the function tables through which the program and the engine call each other about
// windows and what they show. The program calls the views, layouts, displays and overlay
// controllers; the engine calls the delegates, passing the view concerned. A table's first member,
// `base`, is its parent's table, so a window pointer also serves as a panel, view or
// reference-counted pointer, and the `as_*` functions lead safely back down. Panels hold child
// views and place them with a layout, and a window is the outermost panel. Slot order is a binary
// contract: a member inserted, dropped or moved shifts the ones after it.
typedef enum {
  CEF_BUTTON_STATE_NORMAL = 0,
  CEF_BUTTON_STATE_HOVERED,
  CEF_BUTTON_STATE_PRESSED,
  CEF_BUTTON_STATE_DISABLED,
} cef_button_state_t;

typedef enum {
  CEF_MENU_ANCHOR_TOPLEFT = 0,
  CEF_MENU_ANCHOR_TOPRIGHT,
  CEF_MENU_ANCHOR_BOTTOMCENTER,
} cef_menu_anchor_position_t;

// Counts from 1 (top left) to 5 (custom), so a zero-filled value names no mode. The mode is chosen
// once, in `add_overlay_view`; the overlay controller can only read it back.
typedef enum {
  CEF_DOCKING_MODE_TOP_LEFT = 1,
  CEF_DOCKING_MODE_TOP_RIGHT,
  CEF_DOCKING_MODE_BOTTOM_LEFT,
  CEF_DOCKING_MODE_BOTTOM_RIGHT,
  CEF_DOCKING_MODE_CUSTOM,
} cef_docking_mode_t;

/* The edit commands of a text field. */
typedef enum {
  // Numbered from 1, so cut is 1 and select all is 6. `is_command_enabled` and `execute_command`
  // take these as a plain int, so the compiler does not reject a number outside that range.
  CEF_TFC_CUT = 1,
  CEF_TFC_COPY,
  CEF_TFC_PASTE,
  CEF_TFC_UNDO,
  CEF_TFC_DELETE,
  CEF_TFC_SELECT_ALL,
} cef_text_field_commands_t;

// These are ordinals, not flags, and must not be or-ed: italic | strike is 1 | 2 = 3, which is
// diagonal strike. Bold italic text takes two `apply_text_style` calls.
typedef enum {
  CEF_TEXT_STYLE_BOLD = 0,
  CEF_TEXT_STYLE_ITALIC,
  CEF_TEXT_STYLE_STRIKE,
  CEF_TEXT_STYLE_DIAGONAL_STRIKE,
  CEF_TEXT_STYLE_UNDERLINE,
} cef_text_style_t;

typedef enum {
  CEF_MAIN_AXIS_ALIGNMENT_START = 0,
  CEF_MAIN_AXIS_ALIGNMENT_CENTER,
  CEF_MAIN_AXIS_ALIGNMENT_END,
} cef_main_axis_alignment_t;

// Zero means stretch here, while zero in the main-axis enumeration means start. The two START
// values therefore differ (1 and 0) and cannot stand in for each other.
typedef enum {
  CEF_CROSS_AXIS_ALIGNMENT_STRETCH = 0,
  CEF_CROSS_AXIS_ALIGNMENT_START,
  CEF_CROSS_AXIS_ALIGNMENT_CENTER,
  CEF_CROSS_AXIS_ALIGNMENT_END,
} cef_cross_axis_alignment_t;

// Counts from 1: a delegate that wants no toolbar must return CEF_CTT_NONE, not 0.
typedef enum {
  CEF_CTT_NONE = 1,
  CEF_CTT_NORMAL,
  CEF_CTT_LOCATION,
} cef_chrome_toolbar_type_t;

// Also counts from 1, so `get_initial_show_state` has to return a named state; 0 is none of them.
typedef enum {
  CEF_SHOW_STATE_NORMAL = 1,
  CEF_SHOW_STATE_MINIMIZED,
  CEF_SHOW_STATE_MAXIMIZED,
  CEF_SHOW_STATE_FULLSCREEN,
} cef_show_state_t;

// The settings of a box layout, which places a panel's children one after another along a main
// axis. They are passed once, to `set_to_box_layout`; afterwards the layout's own functions change
// only the flex of single views.
typedef struct _cef_box_layout_settings_t {
  // Nonzero makes the main axis horizontal (a row), zero makes it vertical (a column). The meaning
  // of the alignments and of the cross-axis size below turns with it.
  int horizontal;
  int inside_border_horizontal_spacing;
  int inside_border_vertical_spacing;
  cef_insets_t inside_border_insets;
  // Applies between neighbours only: three children with a spacing of 8 use 16 along the main
  // axis, not 24.
  int between_child_spacing;
  cef_main_axis_alignment_t main_axis_alignment;
  cef_cross_axis_alignment_t cross_axis_alignment;
  int minimum_cross_axis_size;
  // The flex of children that `set_flex_for_view` has not been called for. Zero keeps a child at
  // its preferred size; otherwise free space is shared in proportion, so 100 spare units with
  // flexes 1 and 3 become 25 and 75.
  int default_flex;
} cef_box_layout_settings_t;

// Delegates and views name each other in their parameters before both are defined, and a pointer
// to an incomplete type is enough for that. Without these lines, C would take a tag first seen
// inside a parameter list as a new type local to that prototype, and later assignments would not
// match.
struct _cef_view_t;
struct _cef_window_t;
struct _cef_panel_t;
struct _cef_button_t;
struct _cef_label_button_t;
struct _cef_menu_button_t;
struct _cef_browser_view_t;
struct _cef_scroll_view_t;
struct _cef_textfield_t;
struct _cef_layout_t;
struct _cef_box_layout_t;
struct _cef_fill_layout_t;
struct _cef_display_t;
struct _cef_overlay_controller_t;
struct _cef_view_delegate_t;
struct _cef_browser_view_delegate_t;

// Filled in by the program and called by the engine. `self` is the pointer the program handed
// over, so an implementation can put its own data behind this structure and cast `self` back to
// reach it. By CEF's convention, object pointers passed besides `self` carry a reference that the
// receiver must release.
typedef struct _cef_view_delegate_t {
  cef_base_ref_counted_t base;
  cef_size_t(CEF_CALLBACK* get_preferred_size)(struct _cef_view_delegate_t* self, struct _cef_view_t* view);
  cef_size_t(CEF_CALLBACK* get_minimum_size)(struct _cef_view_delegate_t* self, struct _cef_view_t* view);
  cef_size_t(CEF_CALLBACK* get_maximum_size)(struct _cef_view_delegate_t* self, struct _cef_view_t* view);
  // For content whose height depends on its width: text that fits two lines at width 200 may need
  // four at 100, which a single preferred size cannot express.
  int(CEF_CALLBACK* get_height_for_width)(struct _cef_view_delegate_t* self, struct _cef_view_t* view,
                                          int width);
  // Reports both directions: `added` is nonzero when the view joins `parent` and zero when it
  // leaves. Adding a child tells the child's delegate here and the parent's delegate through
  // `on_child_view_changed`.
  void(CEF_CALLBACK* on_parent_view_changed)(struct _cef_view_delegate_t* self, struct _cef_view_t* view,
                                             int added, struct _cef_view_t* parent);
  void(CEF_CALLBACK* on_child_view_changed)(struct _cef_view_delegate_t* self, struct _cef_view_t* view,
                                            int added, struct _cef_view_t* child);
  void(CEF_CALLBACK* on_window_changed)(struct _cef_view_delegate_t* self, struct _cef_view_t* view, int added);
  // `new_bounds` is lent for the length of the call; copy the rectangle if it is needed later.
  void(CEF_CALLBACK* on_layout_changed)(struct _cef_view_delegate_t* self, struct _cef_view_t* view,
                                        const cef_rect_t* new_bounds);
  void(CEF_CALLBACK* on_focus)(struct _cef_view_delegate_t* self, struct _cef_view_t* view);
  void(CEF_CALLBACK* on_blur)(struct _cef_view_delegate_t* self, struct _cef_view_t* view);
} cef_view_delegate_t;

// Adds no slot of its own, but keeps the delegate chain parallel to view, panel, window. A window
// delegate's own functions thus start right after those of the view delegate.
typedef struct _cef_panel_delegate_t {
  cef_view_delegate_t base;
} cef_panel_delegate_t;

// Sets up a window and follows its life. The bounds, show state and frame questions are asked
// while the window is being made, so changing the answers later does not alter an existing window.
typedef struct _cef_window_delegate_t {
  cef_panel_delegate_t base;
  void(CEF_CALLBACK* on_window_created)(struct _cef_window_delegate_t* self, struct _cef_window_t* window);
  // The last use of the window: drop the references held to it and call nothing on it once this
  // returns.
  void(CEF_CALLBACK* on_window_destroyed)(struct _cef_window_delegate_t* self, struct _cef_window_t* window);
  void(CEF_CALLBACK* on_window_activation_changed)(struct _cef_window_delegate_t* self,
                                                   struct _cef_window_t* window, int active);
  // Answers in three places: the returned parent (null for none) and the two integers written
  // through the pointers. `can_activate_menu` matters only when `is_menu` is set; a menu window is
  // not clipped to its parent's bounds.
  struct _cef_window_t*(CEF_CALLBACK* get_parent_window)(struct _cef_window_delegate_t* self,
                                                         struct _cef_window_t* window, int* is_menu,
                                                         int* can_activate_menu);
  cef_rect_t(CEF_CALLBACK* get_initial_bounds)(struct _cef_window_delegate_t* self,
                                               struct _cef_window_t* window);
  cef_show_state_t(CEF_CALLBACK* get_initial_show_state)(struct _cef_window_delegate_t* self,
                                                         struct _cef_window_t* window);
  int(CEF_CALLBACK* is_frameless)(struct _cef_window_delegate_t* self, struct _cef_window_t* window);
  int(CEF_CALLBACK* can_resize)(struct _cef_window_delegate_t* self, struct _cef_window_t* window);
  int(CEF_CALLBACK* can_maximize)(struct _cef_window_delegate_t* self, struct _cef_window_t* window);
  int(CEF_CALLBACK* can_minimize)(struct _cef_window_delegate_t* self, struct _cef_window_t* window);
  // Asked when the user closes the window and also when the program calls `close`; returning zero
  // keeps the window open in both cases.
  int(CEF_CALLBACK* can_close)(struct _cef_window_delegate_t* self, struct _cef_window_t* window);
  // `command_id` is the number registered with the window's `set_accelerator`. A nonzero return
  // says the key was handled.
  int(CEF_CALLBACK* on_accelerator)(struct _cef_window_delegate_t* self, struct _cef_window_t* window,
                                    int command_id);
  // Comes after the window's controls have had their chance at the key, unlike the text field's
  // `on_key_event`, which runs before the field's default handling.
  int(CEF_CALLBACK* on_key_event)(struct _cef_window_delegate_t* self, struct _cef_window_t* window,
                                  const cef_key_event_t* event);
} cef_window_delegate_t;

typedef struct _cef_button_delegate_t {
  cef_view_delegate_t base;
  void(CEF_CALLBACK* on_button_pressed)(struct _cef_button_delegate_t* self, struct _cef_button_t* button);
  // Does not pass the new state; read it from the button with `get_state`.
  void(CEF_CALLBACK* on_button_state_changed)(struct _cef_button_delegate_t* self,
                                              struct _cef_button_t* button);
} cef_button_delegate_t;

// Has no operation besides reference counting, because its lifetime is its effect: the menu button
// stays drawn as pressed while a reference is held, and a leaked reference leaves it pressed.
typedef struct _cef_menu_button_pressed_lock_t {
  cef_base_ref_counted_t base;
} cef_menu_button_pressed_lock_t;

typedef struct _cef_menu_button_delegate_t {
  cef_button_delegate_t base;
  // The place to open the menu, usually by passing `screen_point` on to the button's `show_menu`.
  // Keep `button_pressed_lock` for as long as the button should look pressed, then release it.
  void(CEF_CALLBACK* on_menu_button_pressed)(struct _cef_menu_button_delegate_t* self,
                                             struct _cef_menu_button_t* menu_button,
                                             const cef_point_t* screen_point,
                                             cef_menu_button_pressed_lock_t* button_pressed_lock);
} cef_menu_button_delegate_t;

typedef struct _cef_textfield_delegate_t {
  cef_view_delegate_t base;
  int(CEF_CALLBACK* on_key_event)(struct _cef_textfield_delegate_t* self, struct _cef_textfield_t* textfield,
                                  const cef_key_event_t* event);
  void(CEF_CALLBACK* on_after_user_action)(struct _cef_textfield_delegate_t* self,
                                           struct _cef_textfield_t* textfield);
} cef_textfield_delegate_t;

typedef struct _cef_browser_view_delegate_t {
  cef_view_delegate_t base;
  void(CEF_CALLBACK* on_browser_created)(struct _cef_browser_view_delegate_t* self,
                                         struct _cef_browser_view_t* browser_view, cef_browser_t* browser);
  void(CEF_CALLBACK* on_browser_destroyed)(struct _cef_browser_view_delegate_t* self,
                                           struct _cef_browser_view_t* browser_view, cef_browser_t* browser);
  // The first of two steps for a popup: the delegate returned here is given to the popup's browser
  // view, which is then offered to `on_popup_browser_view_created`.
  struct _cef_browser_view_delegate_t*(CEF_CALLBACK* get_delegate_for_popup_browser_view)(
      struct _cef_browser_view_delegate_t* self, struct _cef_browser_view_t* browser_view,
      const cef_browser_settings_t* settings, cef_client_t* client, int is_devtools);
  // Return nonzero only after putting `popup_browser_view` into a window of the program's own; on
  // zero the engine makes a default window for it.
  int(CEF_CALLBACK* on_popup_browser_view_created)(struct _cef_browser_view_delegate_t* self,
                                                   struct _cef_browser_view_t* browser_view,
                                                   struct _cef_browser_view_t* popup_browser_view,
                                                   int is_devtools);
  // Gets no browser view, so the answer holds per delegate: views that need different toolbars
  // need different delegates.
  cef_chrome_toolbar_type_t(CEF_CALLBACK* get_chrome_toolbar_type)(struct _cef_browser_view_delegate_t* self);
} cef_browser_view_delegate_t;

// The common part of what can be placed in a window. A view pointer is a counted handle that can
// outlive the view behind it, so code that keeps one should ask `is_valid` before relying on it.
typedef struct _cef_view_t {
  cef_base_ref_counted_t base;
  // The `as_*` functions return null when the view is of another kind, which a plain cast could
  // not detect. Deeper kinds take several steps: a menu button is reached through `as_button`,
  // `as_label_button` and `as_menu_button`, a window through `as_panel` and `as_window`.
  struct _cef_browser_view_t*(CEF_CALLBACK* as_browser_view)(struct _cef_view_t* self);
  struct _cef_button_t*(CEF_CALLBACK* as_button)(struct _cef_view_t* self);
  struct _cef_panel_t*(CEF_CALLBACK* as_panel)(struct _cef_view_t* self);
  struct _cef_scroll_view_t*(CEF_CALLBACK* as_scroll_view)(struct _cef_view_t* self);
  struct _cef_textfield_t*(CEF_CALLBACK* as_textfield)(struct _cef_view_t* self);
  // A `cef_string_userfree_t` belongs to the caller, who must free it with the library's userfree
  // function; this holds for the other text getters below too.
  cef_string_userfree_t(CEF_CALLBACK* get_type_string)(struct _cef_view_t* self);
  cef_string_userfree_t(CEF_CALLBACK* to_string)(struct _cef_view_t* self, int include_children);
  int(CEF_CALLBACK* is_valid)(struct _cef_view_t* self);
  int(CEF_CALLBACK* is_attached)(struct _cef_view_t* self);
  // Compare views with this rather than by pointer, since two handles may stand for the same view.
  int(CEF_CALLBACK* is_same)(struct _cef_view_t* self, struct _cef_view_t* that);
  struct _cef_view_delegate_t*(CEF_CALLBACK* get_delegate)(struct _cef_view_t* self);
  struct _cef_window_t*(CEF_CALLBACK* get_window)(struct _cef_view_t* self);
  int(CEF_CALLBACK* get_id)(struct _cef_view_t* self);
  void(CEF_CALLBACK* set_id)(struct _cef_view_t* self, int id);
  int(CEF_CALLBACK* get_group_id)(struct _cef_view_t* self);
  void(CEF_CALLBACK* set_group_id)(struct _cef_view_t* self, int group_id);
  struct _cef_view_t*(CEF_CALLBACK* get_parent_view)(struct _cef_view_t* self);
  // Searches this view and its descendants. Ids are not checked for uniqueness and 0 is the
  // default, so give a distinct nonzero id to a view that is to be found.
  struct _cef_view_t*(CEF_CALLBACK* get_view_for_id)(struct _cef_view_t* self, int id);
  // In the parent's coordinates. A panel's layout may overwrite these bounds the next time it
  // runs.
  void(CEF_CALLBACK* set_bounds)(struct _cef_view_t* self, const cef_rect_t* bounds);
  cef_rect_t(CEF_CALLBACK* get_bounds)(struct _cef_view_t* self);
  // The same rectangle in screen coordinates: a view at (10, 20) in a parent whose origin is at
  // (100, 200) on screen is reported at (110, 220).
  cef_rect_t(CEF_CALLBACK* get_bounds_in_screen)(struct _cef_view_t* self);
  void(CEF_CALLBACK* set_size)(struct _cef_view_t* self, const cef_size_t* size);
  cef_size_t(CEF_CALLBACK* get_size)(struct _cef_view_t* self);
  void(CEF_CALLBACK* set_position)(struct _cef_view_t* self, const cef_point_t* position);
  cef_point_t(CEF_CALLBACK* get_position)(struct _cef_view_t* self);
  void(CEF_CALLBACK* set_insets)(struct _cef_view_t* self, const cef_insets_t* insets);
  cef_insets_t(CEF_CALLBACK* get_insets)(struct _cef_view_t* self);
  cef_size_t(CEF_CALLBACK* get_preferred_size)(struct _cef_view_t* self);
  void(CEF_CALLBACK* size_to_preferred_size)(struct _cef_view_t* self);
  cef_size_t(CEF_CALLBACK* get_minimum_size)(struct _cef_view_t* self);
  cef_size_t(CEF_CALLBACK* get_maximum_size)(struct _cef_view_t* self);
  int(CEF_CALLBACK* get_height_for_width)(struct _cef_view_t* self, int width);
  void(CEF_CALLBACK* invalidate_layout)(struct _cef_view_t* self);
  void(CEF_CALLBACK* set_visible)(struct _cef_view_t* self, int visible);
  int(CEF_CALLBACK* is_visible)(struct _cef_view_t* self);
  // Stricter than `is_visible`, which can be true while a hidden ancestor keeps the view off the
  // screen.
  int(CEF_CALLBACK* is_drawn)(struct _cef_view_t* self);
  void(CEF_CALLBACK* set_enabled)(struct _cef_view_t* self, int enabled);
  int(CEF_CALLBACK* is_enabled)(struct _cef_view_t* self);
  void(CEF_CALLBACK* set_focusable)(struct _cef_view_t* self, int focusable);
  int(CEF_CALLBACK* is_focusable)(struct _cef_view_t* self);
  int(CEF_CALLBACK* is_accessibility_focusable)(struct _cef_view_t* self);
  void(CEF_CALLBACK* request_focus)(struct _cef_view_t* self);
  void(CEF_CALLBACK* set_background_color)(struct _cef_view_t* self, cef_color_t color);
  cef_color_t(CEF_CALLBACK* get_background_color)(struct _cef_view_t* self);
  // The conversions overwrite `point`, so keep a copy if the original is still needed. Use the
  // result only when the return is nonzero; it is zero when the view has no place to convert from,
  // such as outside a window.
  int(CEF_CALLBACK* convert_point_to_screen)(struct _cef_view_t* self, cef_point_t* point);
  int(CEF_CALLBACK* convert_point_from_screen)(struct _cef_view_t* self, cef_point_t* point);
  int(CEF_CALLBACK* convert_point_to_window)(struct _cef_view_t* self, cef_point_t* point);
  int(CEF_CALLBACK* convert_point_from_window)(struct _cef_view_t* self, cef_point_t* point);
  // Both views must be in the same window, though neither has to contain the other.
  int(CEF_CALLBACK* convert_point_to_view)(struct _cef_view_t* self, struct _cef_view_t* view,
                                           cef_point_t* point);
  int(CEF_CALLBACK* convert_point_from_view)(struct _cef_view_t* self, struct _cef_view_t* view,
                                             cef_point_t* point);
} cef_view_t;

// Belongs to the panel it was set on, and a panel has one at a time: setting another replaces it,
// after which `is_valid` tells that a kept pointer is stale.
typedef struct _cef_layout_t {
  cef_base_ref_counted_t base;
  struct _cef_box_layout_t*(CEF_CALLBACK* as_box_layout)(struct _cef_layout_t* self);
  struct _cef_fill_layout_t*(CEF_CALLBACK* as_fill_layout)(struct _cef_layout_t* self);
  int(CEF_CALLBACK* is_valid)(struct _cef_layout_t* self);
} cef_layout_t;

typedef struct _cef_box_layout_t {
  cef_layout_t base;
  void(CEF_CALLBACK* set_flex_for_view)(struct _cef_box_layout_t* self, cef_view_t* view, int flex);
  void(CEF_CALLBACK* clear_flex_for_view)(struct _cef_box_layout_t* self, cef_view_t* view);
} cef_box_layout_t;

// Carries no settings: it sizes the panel's child to the panel's own bounds, so it suits a panel
// with a single child.
typedef struct _cef_fill_layout_t {
  cef_layout_t base;
} cef_fill_layout_t;

typedef struct _cef_panel_t {
  cef_view_t base;
  struct _cef_window_t*(CEF_CALLBACK* as_window)(struct _cef_panel_t* self);
  cef_fill_layout_t*(CEF_CALLBACK* set_to_fill_layout)(struct _cef_panel_t* self);
  cef_box_layout_t*(CEF_CALLBACK* set_to_box_layout)(struct _cef_panel_t* self,
                                                     const cef_box_layout_settings_t* settings);
  cef_layout_t*(CEF_CALLBACK* get_layout)(struct _cef_panel_t* self);
  // Places the children now, by the current layout; `invalidate_layout` of the view instead marks
  // the layout as needing to be done again.
  void(CEF_CALLBACK* layout)(struct _cef_panel_t* self);
  void(CEF_CALLBACK* add_child_view)(struct _cef_panel_t* self, cef_view_t* view);
  void(CEF_CALLBACK* add_child_view_at)(struct _cef_panel_t* self, cef_view_t* view, int index);
  void(CEF_CALLBACK* reorder_child_view)(struct _cef_panel_t* self, cef_view_t* view, int index);
  void(CEF_CALLBACK* remove_child_view)(struct _cef_panel_t* self, cef_view_t* view);
  void(CEF_CALLBACK* remove_all_child_views)(struct _cef_panel_t* self);
  // The count is a size_t but positions are int, so cast before comparing. Three children have
  // positions 0 to 2; when removing by position, go from the last down, as a removal shifts those
  // behind it.
  size_t(CEF_CALLBACK* get_child_view_count)(struct _cef_panel_t* self);
  cef_view_t*(CEF_CALLBACK* get_child_view_at)(struct _cef_panel_t* self, int index);
} cef_panel_t;

typedef struct _cef_display_t {
  cef_base_ref_counted_t base;
  int64(CEF_CALLBACK* get_id)(struct _cef_display_t* self);
  float(CEF_CALLBACK* get_device_scale_factor)(struct _cef_display_t* self);
  // Scales `point` in place by the device scale factor: at 1.5, (100, 40) becomes (150, 60).
  // `convert_point_from_pixels` undoes it, up to rounding.
  void(CEF_CALLBACK* convert_point_to_pixels)(struct _cef_display_t* self, cef_point_t* point);
  void(CEF_CALLBACK* convert_point_from_pixels)(struct _cef_display_t* self, cef_point_t* point);
  cef_rect_t(CEF_CALLBACK* get_bounds)(struct _cef_display_t* self);
  cef_rect_t(CEF_CALLBACK* get_work_area)(struct _cef_display_t* self);
  int(CEF_CALLBACK* get_rotation)(struct _cef_display_t* self);
} cef_display_t;

// Steers a view that floats above a window's other children. Setting bounds, size or position is
// for the custom docking mode; a corner-docked overlay is moved with `set_insets` and resized with
// `size_to_preferred_size`.
typedef struct _cef_overlay_controller_t {
  cef_base_ref_counted_t base;
  int(CEF_CALLBACK* is_valid)(struct _cef_overlay_controller_t* self);
  int(CEF_CALLBACK* is_same)(struct _cef_overlay_controller_t* self, struct _cef_overlay_controller_t* that);
  cef_view_t*(CEF_CALLBACK* get_contents_view)(struct _cef_overlay_controller_t* self);
  struct _cef_window_t*(CEF_CALLBACK* get_window)(struct _cef_overlay_controller_t* self);
  cef_docking_mode_t(CEF_CALLBACK* get_docking_mode)(struct _cef_overlay_controller_t* self);
  void(CEF_CALLBACK* destroy)(struct _cef_overlay_controller_t* self);
  void(CEF_CALLBACK* set_bounds)(struct _cef_overlay_controller_t* self, const cef_rect_t* bounds);
  cef_rect_t(CEF_CALLBACK* get_bounds)(struct _cef_overlay_controller_t* self);
  cef_rect_t(CEF_CALLBACK* get_bounds_in_screen)(struct _cef_overlay_controller_t* self);
  void(CEF_CALLBACK* set_size)(struct _cef_overlay_controller_t* self, const cef_size_t* size);
  cef_size_t(CEF_CALLBACK* get_size)(struct _cef_overlay_controller_t* self);
  void(CEF_CALLBACK* set_position)(struct _cef_overlay_controller_t* self, const cef_point_t* position);
  cef_point_t(CEF_CALLBACK* get_position)(struct _cef_overlay_controller_t* self);
  void(CEF_CALLBACK* set_insets)(struct _cef_overlay_controller_t* self, const cef_insets_t* insets);
  cef_insets_t(CEF_CALLBACK* get_insets)(struct _cef_overlay_controller_t* self);
  void(CEF_CALLBACK* size_to_preferred_size)(struct _cef_overlay_controller_t* self);
  void(CEF_CALLBACK* set_visible)(struct _cef_overlay_controller_t* self, int visible);
  int(CEF_CALLBACK* is_visible)(struct _cef_overlay_controller_t* self);
  int(CEF_CALLBACK* is_drawn)(struct _cef_overlay_controller_t* self);
} cef_overlay_controller_t;

typedef struct _cef_window_t {
  cef_panel_t base;
  void(CEF_CALLBACK* show)(struct _cef_window_t* self);
  void(CEF_CALLBACK* hide)(struct _cef_window_t* self);
  void(CEF_CALLBACK* center_window)(struct _cef_window_t* self, const cef_size_t* size);
  void(CEF_CALLBACK* close)(struct _cef_window_t* self);
  int(CEF_CALLBACK* is_closed)(struct _cef_window_t* self);
  void(CEF_CALLBACK* activate)(struct _cef_window_t* self);
  void(CEF_CALLBACK* deactivate)(struct _cef_window_t* self);
  int(CEF_CALLBACK* is_active)(struct _cef_window_t* self);
  void(CEF_CALLBACK* bring_to_top)(struct _cef_window_t* self);
  void(CEF_CALLBACK* set_always_on_top)(struct _cef_window_t* self, int on_top);
  int(CEF_CALLBACK* is_always_on_top)(struct _cef_window_t* self);
  void(CEF_CALLBACK* maximize)(struct _cef_window_t* self);
  void(CEF_CALLBACK* minimize)(struct _cef_window_t* self);
  void(CEF_CALLBACK* restore)(struct _cef_window_t* self);
  void(CEF_CALLBACK* set_fullscreen)(struct _cef_window_t* self, int fullscreen);
  int(CEF_CALLBACK* is_maximized)(struct _cef_window_t* self);
  int(CEF_CALLBACK* is_minimized)(struct _cef_window_t* self);
  int(CEF_CALLBACK* is_fullscreen)(struct _cef_window_t* self);
  void(CEF_CALLBACK* set_title)(struct _cef_window_t* self, const cef_string_t* title);
  cef_string_userfree_t(CEF_CALLBACK* get_title)(struct _cef_window_t* self);
  void(CEF_CALLBACK* set_window_icon)(struct _cef_window_t* self, cef_image_t* image);
  cef_image_t*(CEF_CALLBACK* get_window_icon)(struct _cef_window_t* self);
  void(CEF_CALLBACK* set_window_app_icon)(struct _cef_window_t* self, cef_image_t* image);
  cef_image_t*(CEF_CALLBACK* get_window_app_icon)(struct _cef_window_t* self);
  // The overlay starts hidden, so the caller has to keep the returned controller and call its
  // `set_visible` before anything shows.
  cef_overlay_controller_t*(CEF_CALLBACK* add_overlay_view)(struct _cef_window_t* self, cef_view_t* view,
                                                            cef_docking_mode_t docking_mode);
  void(CEF_CALLBACK* show_menu)(struct _cef_window_t* self, cef_menu_model_t* menu_model,
                                const cef_point_t* screen_point, cef_menu_anchor_position_t anchor_position);
  void(CEF_CALLBACK* cancel_menu)(struct _cef_window_t* self);
  cef_display_t*(CEF_CALLBACK* get_display)(struct _cef_window_t* self);
  cef_rect_t(CEF_CALLBACK* get_client_area_bounds_in_screen)(struct _cef_window_t* self);
  // `regions` points to `regionsCount` records and replaces the earlier set; a count of 0 clears
  // it.
  void(CEF_CALLBACK* set_draggable_regions)(struct _cef_window_t* self, size_t regionsCount,
                                            const cef_draggable_region_t* regions);
  cef_window_handle_t(CEF_CALLBACK* get_window_handle)(struct _cef_window_t* self);
  void(CEF_CALLBACK* send_key_press)(struct _cef_window_t* self, int key_code, uint32 event_flags);
  void(CEF_CALLBACK* send_mouse_move)(struct _cef_window_t* self, int screen_x, int screen_y);
  // Has no coordinates: the press or release happens where the pointer is, so call
  // `send_mouse_move` first. Setting both `mouse_down` and `mouse_up` makes a full click.
  void(CEF_CALLBACK* send_mouse_events)(struct _cef_window_t* self, cef_mouse_button_type_t button,
                                        int mouse_down, int mouse_up);
  // Ties a key combination to `command_id`, the number the delegate's `on_accelerator` receives
  // and `remove_accelerator` takes.
  void(CEF_CALLBACK* set_accelerator)(struct _cef_window_t* self, int command_id, int key_code,
                                      int shift_pressed, int ctrl_pressed, int alt_pressed);
  void(CEF_CALLBACK* remove_accelerator)(struct _cef_window_t* self, int command_id);
  void(CEF_CALLBACK* remove_all_accelerators)(struct _cef_window_t* self);
} cef_window_t;

typedef struct _cef_button_t {
  cef_view_t base;
  struct _cef_label_button_t*(CEF_CALLBACK* as_label_button)(struct _cef_button_t* self);
  void(CEF_CALLBACK* set_state)(struct _cef_button_t* self, cef_button_state_t state);
  cef_button_state_t(CEF_CALLBACK* get_state)(struct _cef_button_t* self);
  void(CEF_CALLBACK* set_ink_drop_enabled)(struct _cef_button_t* self, int enabled);
  void(CEF_CALLBACK* set_tooltip_text)(struct _cef_button_t* self, const cef_string_t* tooltip_text);
  void(CEF_CALLBACK* set_accessible_name)(struct _cef_button_t* self, const cef_string_t* name);
} cef_button_t;

typedef struct _cef_label_button_t {
  cef_button_t base;
  struct _cef_menu_button_t*(CEF_CALLBACK* as_menu_button)(struct _cef_label_button_t* self);
  void(CEF_CALLBACK* set_text)(struct _cef_label_button_t* self, const cef_string_t* text);
  cef_string_userfree_t(CEF_CALLBACK* get_text)(struct _cef_label_button_t* self);
  void(CEF_CALLBACK* set_image)(struct _cef_label_button_t* self, cef_button_state_t button_state,
                                cef_image_t* image);
  // Falls back to the normal state's image when none was set for `button_state`, so a result does
  // not prove that this state has its own.
  cef_image_t*(CEF_CALLBACK* get_image)(struct _cef_label_button_t* self, cef_button_state_t button_state);
  void(CEF_CALLBACK* set_text_color)(struct _cef_label_button_t* self, cef_button_state_t for_state,
                                     cef_color_t color);
  // Sets the normal, hovered and pressed colors at once; the disabled one still needs
  // `set_text_color`.
  void(CEF_CALLBACK* set_enabled_text_colors)(struct _cef_label_button_t* self, cef_color_t color);
  void(CEF_CALLBACK* set_font_list)(struct _cef_label_button_t* self, const cef_string_t* font_list);
  void(CEF_CALLBACK* set_horizontal_alignment)(struct _cef_label_button_t* self,
                                               cef_horizontal_alignment_t alignment);
  void(CEF_CALLBACK* set_minimum_size)(struct _cef_label_button_t* self, const cef_size_t* size);
  void(CEF_CALLBACK* set_maximum_size)(struct _cef_label_button_t* self, const cef_size_t* size);
} cef_label_button_t;

typedef struct _cef_menu_button_t {
  cef_label_button_t base;
  void(CEF_CALLBACK* show_menu)(struct _cef_menu_button_t* self, cef_menu_model_t* menu_model,
                                const cef_point_t* screen_point, cef_menu_anchor_position_t anchor_position);
  // Acts like a click: it leads to the delegate's `on_menu_button_pressed`, which then decides
  // whether to call `show_menu`. With no such delegate, nothing opens.
  void(CEF_CALLBACK* trigger_menu)(struct _cef_menu_button_t* self);
} cef_menu_button_t;

typedef struct _cef_browser_view_t {
  cef_view_t base;
  // Null until the browser has been created and again after it is destroyed; the delegate's
  // `on_browser_created` tells when it is there.
  cef_browser_t*(CEF_CALLBACK* get_browser)(struct _cef_browser_view_t* self);
  cef_view_t*(CEF_CALLBACK* get_chrome_toolbar)(struct _cef_browser_view_t* self);
  // Nonzero lets the window's accelerators act before the page sees the key; zero offers the key
  // to the page first.
  void(CEF_CALLBACK* set_prefer_accelerators)(struct _cef_browser_view_t* self, int prefer_accelerators);
} cef_browser_view_t;

typedef struct _cef_scroll_view_t {
  cef_view_t base;
  void(CEF_CALLBACK* set_content_view)(struct _cef_scroll_view_t* self, cef_view_t* view);
  cef_view_t*(CEF_CALLBACK* get_content_view)(struct _cef_scroll_view_t* self);
  cef_rect_t(CEF_CALLBACK* get_visible_content_rect)(struct _cef_scroll_view_t* self);
  int(CEF_CALLBACK* has_horizontal_scrollbar)(struct _cef_scroll_view_t* self);
  int(CEF_CALLBACK* get_horizontal_scrollbar_height)(struct _cef_scroll_view_t* self);
  int(CEF_CALLBACK* has_vertical_scrollbar)(struct _cef_scroll_view_t* self);
  int(CEF_CALLBACK* get_vertical_scrollbar_width)(struct _cef_scroll_view_t* self);
} cef_scroll_view_t;

typedef struct _cef_textfield_t {
  cef_view_t base;
  void(CEF_CALLBACK* set_password_input)(struct _cef_textfield_t* self, int password_input);
  int(CEF_CALLBACK* is_password_input)(struct _cef_textfield_t* self);
  void(CEF_CALLBACK* set_read_only)(struct _cef_textfield_t* self, int read_only);
  int(CEF_CALLBACK* is_read_only)(struct _cef_textfield_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_text)(struct _cef_textfield_t* self);
  void(CEF_CALLBACK* set_text)(struct _cef_textfield_t* self, const cef_string_t* text);
  void(CEF_CALLBACK* append_text)(struct _cef_textfield_t* self, const cef_string_t* text);
  // Replaces the selection, or inserts at the cursor when nothing is selected; `append_text` adds
  // at the end regardless of either.
  void(CEF_CALLBACK* insert_or_replace_text)(struct _cef_textfield_t* self, const cef_string_t* text);
  int(CEF_CALLBACK* has_selection)(struct _cef_textfield_t* self);
  cef_string_userfree_t(CEF_CALLBACK* get_selected_text)(struct _cef_textfield_t* self);
  // Nonzero `reversed` ends the selection at the start of the text, so a text longer than the
  // field shows its beginning.
  void(CEF_CALLBACK* select_all)(struct _cef_textfield_t* self, int reversed);
  void(CEF_CALLBACK* clear_selection)(struct _cef_textfield_t* self);
  cef_range_t(CEF_CALLBACK* get_selected_range)(struct _cef_textfield_t* self);
  void(CEF_CALLBACK* select_range)(struct _cef_textfield_t* self, const cef_range_t* range);
  size_t(CEF_CALLBACK* get_cursor_position)(struct _cef_textfield_t* self);
  void(CEF_CALLBACK* set_text_color)(struct _cef_textfield_t* self, cef_color_t color);
  cef_color_t(CEF_CALLBACK* get_text_color)(struct _cef_textfield_t* self);
  void(CEF_CALLBACK* set_selection_text_color)(struct _cef_textfield_t* self, cef_color_t color);
  cef_color_t(CEF_CALLBACK* get_selection_text_color)(struct _cef_textfield_t* self);
  void(CEF_CALLBACK* set_selection_background_color)(struct _cef_textfield_t* self, cef_color_t color);
  cef_color_t(CEF_CALLBACK* get_selection_background_color)(struct _cef_textfield_t* self);
  void(CEF_CALLBACK* set_font_list)(struct _cef_textfield_t* self, const cef_string_t* font_list);
  // An empty range applies the color to the whole text, so skip the call when a computed range
  // turns out empty and nothing should change.
  void(CEF_CALLBACK* apply_text_color)(struct _cef_textfield_t* self, cef_color_t color,
                                       const cef_range_t* range);
  // Changes one style per call: nonzero `add` sets it, zero removes it. An empty range again means
  // the whole text.
  void(CEF_CALLBACK* apply_text_style)(struct _cef_textfield_t* self, cef_text_style_t style, int add,
                                       const cef_range_t* range);
  int(CEF_CALLBACK* is_command_enabled)(struct _cef_textfield_t* self, int command_id);
  void(CEF_CALLBACK* execute_command)(struct _cef_textfield_t* self, int command_id);
  void(CEF_CALLBACK* clear_edit_history)(struct _cef_textfield_t* self);
  void(CEF_CALLBACK* set_placeholder_text)(struct _cef_textfield_t* self, const cef_string_t* text);
  cef_string_userfree_t(CEF_CALLBACK* get_placeholder_text)(struct _cef_textfield_t* self);
  void(CEF_CALLBACK* set_placeholder_text_color)(struct _cef_textfield_t* self, cef_color_t color);
  void(CEF_CALLBACK* set_accessible_name)(struct _cef_textfield_t* self, const cef_string_t* name);
} cef_textfield_t;

#ifdef __cplusplus
}
#endif

#endif  // TMX_PLATFORM_ENGINE_CAPI_ENGINEVIEWS_H_
