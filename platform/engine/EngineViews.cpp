// The views toolkit's structures and bookkeeping, common to the back ends (see EngineViews.h).
//
// Ownership: a parent holds one reference to each child, a scroll view one to its content, a panel
// one to its layout; a child knows its parent without a reference (the parent clears it). A top-level
// window holds a reference to itself from its creation until it closes, as the engine keeps its windows
// open whatever the program holds. Every view holds one reference to its delegate until it dies.
#include "platform/engine/EngineViews.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/engine/EngineBrowser.h"
#include "platform/engine/EngineRuntime.h"

namespace tmx::engine {

namespace {

// Reference helpers over the counted header, which starts every structure however deeply nested.
cef_base_ref_counted_t* HeaderOf(void* s) {
  // The casts here and in the callers rest on the structure layout: each derived structure holds
  // its base as first member, down to the counted header, so one address serves for all of them.
  return static_cast<cef_base_ref_counted_t*>(s);
}
// Gives one reference back. A null pointer or a structure without a release entry is passed over,
// so callers may hand in the result of an exchange without testing it first.
void ReleaseAnyStruct(void* s) {
  if (s && HeaderOf(s)->release) HeaderOf(s)->release(HeaderOf(s));
}
// Adds a reference and returns the same pointer, so a stored structure can be handed to the
// program in one expression while the stored reference stays where it is. Null comes back as null.
template <class S>
S* ShareAny(S* s) {
  if (s && HeaderOf(s)->add_ref) HeaderOf(s)->add_ref(HeaderOf(s));
  return s;
}

// Owns one reference handed in with an argument for the length of a call.
template <class S>
class Owned {
 public:
  // Takes over the caller's reference without adding one. The structure functions create it before
  // they look at `self`, so that every early return still gives the argument's reference back.
  explicit Owned(S* s) : s_(s) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { ReleaseAnyStruct(s_); }
  // Hands the reference on to a new owner: the destructor then sees null and releases nothing.
  // Call it only once the new owner is certain to keep or release the pointer.
  S* Take() { return std::exchange(s_, nullptr); }

 private:
  S* s_;
};

class ViewNode;
class LayoutObject;

// Keeps an object alive for a scope (a program callback may drop the last reference it holds).
class Hold {
 public:
  // The reference is added before anything else in the scope runs and given back last, so a member
  // function may still use its object after calling into the program. The object must be alive on
  // entry.
  explicit Hold(EngineObject& object) : object_(object) { object_.AddRef(); }
  ~Hold() { object_.Release(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  EngineObject& object_;
};

// One class stands behind both the fill and the box layout. It is built over the box structure,
// which starts with the common layout part, and `kind` decides which of the two conversions
// answers.
class LayoutObject : public ApiObject<cef_box_layout_t> {
 public:
  LayoutObject(ViewNode* panel, LayoutKind kind);
  ViewNode* panel;  // uncounted; cleared when the panel changes its layout or dies
  // Fixed for the object's life: a panel that changes its kind of layout gets a new LayoutObject
  // from SetLayout, and handles to the old one turn invalid instead of changing meaning.
  const LayoutKind kind;
};

// The tree side of a view, independent of which structure the program sees. It pairs the program's
// delegate with the back end's widget (the peer) and keeps the links to other views. Apart from
// destruction, which may start on another thread, the tree is used on the UI thread.
class ViewNode {
 public:
  // Takes over the delegate's reference, which may be null. The peer exists from here on but
  // reports nothing useful until ConnectPeer has run, since Object() and ViewApi() are pure
  // virtual at this stage.
  ViewNode(ViewKind kind, cef_view_delegate_t* delegate) : delegate_(delegate), peer_(MakeViewPeer(kind)) {}
  virtual ~ViewNode();

  // The counted object this node is part of. Lifetime always goes through it: a node is released
  // with Object().Release() and is not deleted directly.
  virtual EngineObject& Object() = 0;
  virtual cef_view_t* ViewApi() = 0;
  // The structure with one more reference, for passing to a callback or returning to the program,
  // which then owns that reference. Use ViewApi() where no reference changes hands.
  cef_view_t* ViewOut() {
    Object().AddRef();
    return ViewApi();
  }
  // Asked of the peer, so it must not be called once the destructor has moved the peer away.
  ViewKind kind() const { return peer_->kind(); }
  ViewPeer& peer() { return *peer_; }
  cef_view_delegate_t* delegate() const { return delegate_; }
  // An unchecked cast: the delegate's real type depends on the kind of view. Callers may form the
  // pointer for any view, but must check the kind before they read an entry that only the derived
  // delegate has.
  template <class D>
  D* DelegateAs() const {
    return reinterpret_cast<D*>(delegate_);
  }

  // Wires the peer's reports to the delegate (after construction: needs the complete object).
  void ConnectPeer();

  // Set by AddChild and cleared by RemoveChild or by the parent's destructor. It stays null for
  // windows and for views that lie over a window, as AddChild turns both away.
  ViewNode* parent = nullptr;
  // In the order of the peer's children: AddChild and reorder_child_view use the same index for
  // both lists, and an index given by the program refers to this order.
  std::vector<ViewNode*> children;  // one reference each
  std::map<ViewNode*, int> flex;
  LayoutObject* layout = nullptr;  // one reference
  ViewNode* content = nullptr;     // scroll views; one reference
  // In the order they were added. Each view in here has its `overlay_host` set to this window;
  // AddOverlay and RemoveOverlay change the two together.
  std::vector<ViewNode*> overlays;  // windows: their overlays' views, one reference each
  ViewNode* overlay_host = nullptr;  // an overlay's view: its window (uncounted; the window clears it)
  cef_docking_mode_t docking = CEF_DOCKING_MODE_CUSTOM;  // an overlay's view: where it sits
  cef_insets_t docking_insets{};                         // and how far from the window's edges
  int id = 0;
  // The value for a view that belongs to no group; get_group_id also answers it for a structure
  // that is not a view.
  int group_id = -1;
  // Goes from false to true once and never back. It is set before the closing callbacks run, so
  // code called from them already finds the window closed.
  bool closed = false;                    // windows
  // Tells CloseWindow whether there is a self reference to give back; it is exchanged for false
  // there, so the reference cannot be released twice.
  bool self_held = false;                 // windows: the reference the open window holds on itself
  cef_button_state_t button_state = CEF_BUTTON_STATE_NORMAL;
  // One reference for each image that is not null. Windows and buttons use different meanings for
  // the keys, which cannot clash because a node is only ever one kind.
  std::map<int, cef_image_t*> images;     // label buttons by state, windows (0 icon, 1 app icon)
  // Null before the browser is created, when creation fails, and again once CloseBrowsersBelow has
  // taken it out. Whoever takes it out also requests the close.
  std::shared_ptr<BrowserState> browser;  // browser views

 private:
  cef_view_delegate_t* delegate_;  // one reference
  std::unique_ptr<ViewPeer> peer_;
};

// Joins the two halves of a view: ApiObject supplies the reference count and the structure S that
// the program calls, ViewNode the tree and the peer. The kind given must fit S, since the
// conversions between structures go by kind alone.
template <class S>
class ViewObject : public ApiObject<S>, public ViewNode {
 public:
  ViewObject(ViewKind kind, cef_view_delegate_t* delegate) : ViewNode(kind, delegate) {}
  EngineObject& Object() override { return *this; }
  // Valid for each S used here because its first members lead down to cef_view_t, as with a
  // window, whose structure starts with a panel and that with a view.
  cef_view_t* ViewApi() override { return reinterpret_cast<cef_view_t*>(this->Api()); }
};

// Gets from a structure pointer to its node: first to the owning object, then across to the
// ViewNode base by a dynamic cast. Null, or an object that is no view, gives null, which the
// structure functions treat as "do nothing".
ViewNode* NodeOf(const void* api) {
  return api ? dynamic_cast<ViewNode*>(EngineObject::OwnerOf(api)) : nullptr;
}

template <class S>
S* As(ViewNode* node) {
  return node ? reinterpret_cast<S*>(node->ViewApi()) : nullptr;
}
// A view's structure as type S with one reference for the receiver, or null for a null node. S is
// not checked against the view's kind; the caller has done that, as in as_scroll_view.
template <class S>
S* Out(ViewNode* node) {
  return node ? reinterpret_cast<S*>(node->ViewOut()) : nullptr;
}

// Browser views alive, for cef_browser_view_get_for_browser; a view leaves it when it dies, on
// whatever thread let go of it last.
std::mutex& BrowserViewsMutex() {
  static std::mutex mutex;
  return mutex;
}
// Uncounted pointers, to be read and changed under BrowserViewsMutex only. The destructor takes a
// node out before it dismantles it, so a node found here under the lock still has its members.
std::set<ViewNode*>& BrowserViews() {
  static std::set<ViewNode*> views;
  return views;
}

// Top-level windows open (UI thread).
std::set<ViewNode*>& OpenWindows() {
  // Uncounted too: the reference each open window holds on itself keeps its entry valid, and
  // CloseWindow erases the entry before it gives that reference back.
  static std::set<ViewNode*> windows;
  return windows;
}

// The creation functions and the browser lookup refuse when this is false. The initialized test
// comes first, so the thread is asked about only when the runtime is up.
bool OnUi() {
  return Runtime::Get().Initialized() && Runtime::Get().OnUiThread();
}

// ---- Delegate notifications

void NotifyWindowChanged(ViewNode& node, bool added) {
  // Keeps the view while its delegate runs and its subtree is told; the callback may drop the
  // program's reference to it.
  Hold hold(node.Object());
  if (auto* d = node.delegate(); d && d->on_window_changed) d->on_window_changed(d, node.ViewOut(), added ? 1 : 0);
  // A copy, because a callback may add or remove children of this view, which would invalidate the
  // iterators of the member vector during the loop.
  const std::vector<ViewNode*> children = node.children;
  for (ViewNode* child : children) NotifyWindowChanged(*child, added);
}

// The child's delegate hears first, then the parent's. Both callbacks get both views, each with a
// reference of its own, so one call to each delegate hands out four references in all.
void NotifyParentAndChild(ViewNode& parent, ViewNode& child, bool added) {
  if (auto* d = child.delegate(); d && d->on_parent_view_changed)
    d->on_parent_view_changed(d, child.ViewOut(), added ? 1 : 0, parent.ViewOut());
  if (auto* d = parent.delegate(); d && d->on_child_view_changed)
    d->on_child_view_changed(d, parent.ViewOut(), added ? 1 : 0, child.ViewOut());
}

// The view's window: up through its parents, and from an overlay's view to the window it lies over.
ViewNode* WindowOf(ViewNode* node) {
  while (node && (node->parent || node->overlay_host)) node = node->parent ? node->parent : node->overlay_host;
  return node && node->kind() == ViewKind::kWindow ? node : nullptr;
}

// Declared early because the layout report below needs it: docked overlays depend on the window's
// size and must be placed again when it changes.
void PlaceOverlays(ViewNode& window);

// The lambdas keep a bare pointer to the node, as a counted one would keep the view alive through
// its own peer. The destructor replaces the whole sink before the node goes, which ends their use.
// Entries are assigned one by one, so a creator may add further ones afterwards, as the top-level
// window does with close_requested.
void ViewNode::ConnectPeer() {
  ViewNode* self = this;
  peer_->sink.layout = [self](const cef_rect_t& bounds) {
    // Overlays are placed before the delegate is told, so the program finds docked ones already in
    // their corners for the new size.
    if (self->kind() == ViewKind::kWindow) PlaceOverlays(*self);
    if (auto* d = self->delegate(); d && d->on_layout_changed) d->on_layout_changed(d, self->ViewOut(), &bounds);
  };
  peer_->sink.focus = [self] {
    if (auto* d = self->delegate(); d && d->on_focus) d->on_focus(d, self->ViewOut());
  };
  peer_->sink.blur = [self] {
    if (auto* d = self->delegate(); d && d->on_blur) d->on_blur(d, self->ViewOut());
  };
  peer_->sink.pressed = [self] {
    // A press often leads the program to close a window or drop the button; the hold keeps `self`
    // valid until the lambda returns.
    Hold hold(self->Object());
    // A menu button's press goes to its own entry when the delegate has one, and only otherwise to
    // the plain button entry below, so one press is reported once.
    if (self->kind() == ViewKind::kMenuButton) {
      auto* d = self->DelegateAs<cef_menu_button_delegate_t>();
      if (d && d->on_menu_button_pressed) {
        const cef_rect_t r = self->peer().Bounds();
        const cef_point_t origin = self->peer().ScreenOrigin();
        // The point just under the button's bottom-left corner, in screen coordinates: a button at
        // (100, 50) that is 30 high gives (100, 80), where a menu would open below it.
        const cef_point_t below{origin.x, origin.y + r.height};
        d->on_menu_button_pressed(d, Out<cef_menu_button_t>(self), &below, nullptr);
        return;
      }
    }
    auto* d = self->DelegateAs<cef_button_delegate_t>();
    if (d && d->on_button_pressed) d->on_button_pressed(d, Out<cef_button_t>(self));
  };
  peer_->sink.text_edited = [self] {
    auto* d = self->DelegateAs<cef_textfield_delegate_t>();
    if (self->kind() == ViewKind::kTextfield && d && d->on_after_user_action)
      d->on_after_user_action(d, Out<cef_textfield_t>(self));
  };
  // Returns whether the delegate handled the key. Only text fields and windows have such an entry
  // in their delegates; for the other kinds the answer is false and the peer goes on with the key.
  peer_->sink.key_event = [self](const cef_key_event_t& event) {
    Hold hold(self->Object());
    if (self->kind() == ViewKind::kTextfield) {
      auto* d = self->DelegateAs<cef_textfield_delegate_t>();
      return d && d->on_key_event && d->on_key_event(d, Out<cef_textfield_t>(self), &event) != 0;
    }
    // The cast alone reads nothing. The kind is tested before the entry is, as another kind's
    // delegate has different contents at that place.
    auto* d = self->DelegateAs<cef_window_delegate_t>();
    return self->kind() == ViewKind::kWindow && d && d->on_key_event &&
           d->on_key_event(d, Out<cef_window_t>(self), &event) != 0;
  };
  peer_->sink.accelerator = [self](int command_id) {
    Hold hold(self->Object());
    auto* d = self->DelegateAs<cef_window_delegate_t>();
    if (self->kind() == ViewKind::kWindow && d && d->on_accelerator)
      d->on_accelerator(d, Out<cef_window_t>(self), command_id);
  };
  // Windows only, with the new state as 1 or 0; the same test of the kind before the delegate's
  // entry applies as for keys.
  peer_->sink.activation = [self](bool active) {
    Hold hold(self->Object());
    auto* d = self->DelegateAs<cef_window_delegate_t>();
    if (self->kind() == ViewKind::kWindow && d && d->on_window_activation_changed)
      d->on_window_activation_changed(d, Out<cef_window_t>(self), active ? 1 : 0);
  };
}

// ---- Children

// Takes over the reference of `child`.
void AddChild(ViewNode& parent, ViewNode* child, int index);

// Gives back the parent's reference to `child` (the child may go).
void RemoveChild(ViewNode& parent, ViewNode* child) {
  // A view that is not a child of this parent is left alone, so the call does no harm when a
  // callback has already removed it.
  auto it = std::find(parent.children.begin(), parent.children.end(), child);
  if (it == parent.children.end()) return;
  // The child is kept by the list's reference, which is released at the very end; the parent has
  // no such guard during the callbacks, so it gets one here.
  Hold hold(parent.Object());
  parent.children.erase(it);
  parent.flex.erase(child);
  // Lists and links are brought up to date before any delegate is called: the program then sees
  // the child already detached if it asks for its parent or adds it elsewhere from the callback.
  parent.peer().RemoveChild(child->peer());
  child->parent = nullptr;
  // The window change is reported only when the parent is in a window. Removal tells of the window
  // first and of the parent second, the reverse of the order in AddChild.
  if (WindowOf(&parent)) NotifyWindowChanged(*child, false);
  NotifyParentAndChild(parent, *child, false);
  // The last use of `child` here: without other references it is destroyed by this call.
  child->Object().Release();
}

void AddChild(ViewNode& parent, ViewNode* child, int index) {
  // Refused are the parent itself, a top-level window and an overlay's view. WindowOf returns the
  // node itself just for a window, which has nothing above it. The reference handed in is given
  // back, as this function owns it on every path.
  if (!child || child == &parent || WindowOf(child) == child || child->overlay_host) {
    if (child) child->Object().Release();
    return;
  }
  // A view has one parent: it moves.
  if (child->parent) {
    // RemoveChild releases the old parent's reference and calls the program; this extra one makes
    // sure the view lasts through the move whatever the callbacks let go of.
    child->Object().AddRef();
    RemoveChild(*child->parent, child);
    child->Object().Release();
  }
  // Counted after the view has left its old parent, so with the same parent the index refers to
  // the list without it. In a panel of three, moving the first to index 2 puts it last.
  const int count = static_cast<int>(parent.children.size());
  // A negative index, such as the -1 of add_child_view, or one past the end appends.
  if (index < 0 || index > count) index = count;
  parent.children.insert(parent.children.begin() + index, child);
  child->parent = &parent;
  parent.peer().InsertChild(child->peer(), index);
  // From here on the delegates run. The structure and the peer are complete by now, so they may
  // look at or change the tree.
  Hold hold(parent.Object());
  NotifyParentAndChild(parent, *child, true);
  if (WindowOf(&parent)) NotifyWindowChanged(*child, true);
}

void RemoveAllChildren(ViewNode& parent) {
  while (!parent.children.empty()) RemoveChild(parent, parent.children.back());
}

// ---- Overlays

cef_size_t Preferred(ViewNode& node);

// Takes over the reference of `view`, which lies over the window's contents from now on, as the engine
// adds overlays: hidden until shown, at its preferred size, in the top-left corner or where it docks.
void AddOverlay(ViewNode& window, ViewNode* view, cef_docking_mode_t docking) {
  // placeholder
  view->overlay_host = &window;
  view->docking = docking;
  window.overlays.push_back(view);
  // Hidden before the peer is laid over the window, so it does not show up until the program calls
  // the controller's set_visible.
  view->peer().SetVisible(false);
  // May call the delegate's get_preferred_size; the view already has its host at this point, so
  // get_window answers there.
  const cef_size_t size = Preferred(*view);
  view->peer().SetBounds(cef_rect_t{0, 0, size.width, size.height});
  window.peer().AddOverlay(view->peer());
  // Places the docked overlays at once; with a custom docking mode the view stays at (0, 0).
  PlaceOverlays(window);
}

// Gives back the window's reference to an overlay's view.
void RemoveOverlay(ViewNode& window, ViewNode* view) {
  // Searched first so that a second call, for instance destroy on a controller whose window is
  // closing, finds nothing and releases nothing.
  auto it = std::find(window.overlays.begin(), window.overlays.end(), view);
  if (it == window.overlays.end()) return;
  window.overlays.erase(it);
  // The peer is detached while the view still has the window's reference; the release below may
  // destroy it.
  window.peer().RemoveOverlay(view->peer());
  view->overlay_host = nullptr;
  view->Object().Release();
}

void RemoveAllOverlays(ViewNode& window) {
  while (!window.overlays.empty()) RemoveOverlay(window, window.overlays.back());
}

// A docked overlay keeps its size in its corner of the window, its insets away from the edges.
void PlaceOverlay(ViewNode& window, ViewNode& view) {
  // A custom overlay stays where the program put it, and its insets have no effect on its
  // position.
  if (view.docking == CEF_DOCKING_MODE_CUSTOM) return;
  // Only width and height of this matter: the overlay's position is relative to the window's
  // contents, not to the screen.
  const cef_rect_t area = window.peer().Bounds();
  cef_rect_t b = view.peer().Bounds();
  const cef_insets_t& in = view.docking_insets;
  const bool right = view.docking == CEF_DOCKING_MODE_TOP_RIGHT || view.docking == CEF_DOCKING_MODE_BOTTOM_RIGHT;
  const bool bottom = view.docking == CEF_DOCKING_MODE_BOTTOM_LEFT || view.docking == CEF_DOCKING_MODE_BOTTOM_RIGHT;
  // Measured from the near or the far edge: in a window 800 wide, an overlay 200 wide with a right
  // inset of 10 gets x = 800 - 200 - 10 = 590 on the right, and its left inset on the left. The
  // vertical works the same way.
  b.x = right ? area.width - b.width - in.right : in.left;
  b.y = bottom ? area.height - b.height - in.bottom : in.top;
  const cef_rect_t now = view.peer().Bounds();
  // Bounds are set only when the position really changes, which spares the widget a needless
  // update each time the window reports a layout.
  if (now.x != b.x || now.y != b.y) view.peer().SetBounds(b);
}

void PlaceOverlays(ViewNode& window) {
  for (ViewNode* view : window.overlays) PlaceOverlay(window, *view);
}

// Closes the browsers of browser views in the tree below `node`, telling their delegates first.
void CloseBrowsersBelow(ViewNode& node) {
  if (node.kind() == ViewKind::kBrowserView && node.browser) {
    // Taken out of the node before the callback, so neither a nested call nor the view's later
    // destruction requests the close a second time. The local pointer keeps the state for the two
    // calls that follow.
    const auto state = std::exchange(node.browser, nullptr);
    auto* d = node.DelegateAs<cef_browser_view_delegate_t>();
    if (d && d->on_browser_destroyed) d->on_browser_destroyed(d, Out<cef_browser_view_t>(&node), state->BrowserOut());
    RequestClose(state, true);
  }
  for (ViewNode* child : node.children) CloseBrowsersBelow(*child);
}

// Closes a window: the delegate may refuse (unless `force`); true when it is closed.
bool CloseWindow(ViewNode& window, bool force) {
  // Closing twice counts as success, and this also ends calls that come back in from the callbacks
  // below.
  if (window.closed) return true;
  // The window gives up its own reference near the end, and the program may drop others in
  // callbacks. The hold keeps the window, and with it the delegate in `d`, until the function is
  // done.
  Hold hold(window.Object());
  auto* d = window.DelegateAs<cef_window_delegate_t>();
  // A missing delegate or entry means consent. The window is still open during this question, and
  // on a refusal nothing has been changed.
  if (!force && d && d->can_close && d->can_close(d, Out<cef_window_t>(&window)) == 0) return false;
  window.closed = true;
  // Browsers go while their views still hang in the window; after RemoveAllChildren the walk from
  // the window would no longer reach them.
  CloseBrowsersBelow(window);
  window.peer().CancelMenu();
  window.peer().Close();
  if (d && d->on_window_destroyed) d->on_window_destroyed(d, Out<cef_window_t>(&window));
  // The window is still the top of the tree while the views are taken out, so the children's
  // delegates get their on_window_changed and on_parent_view_changed for the removal.
  RemoveAllOverlays(window);
  RemoveAllChildren(window);
  OpenWindows().erase(&window);
  // Releases only the reference of the open window. References the program holds keep the
  // structure usable afterwards, with is_closed answering 1.
  if (std::exchange(window.self_held, false)) window.Object().Release();
  return true;
}

// What a view held, given back on the UI thread: widgets live there and the tree is touched only there.
struct ViewLeftovers {
  // Still the parent of the children's widgets, so it has to outlast the loops in Release.
  std::unique_ptr<ViewPeer> peer;
  std::vector<ViewNode*> children;
  std::vector<ViewNode*> overlays;
  ViewNode* content = nullptr;
  LayoutObject* layout = nullptr;
  std::map<int, cef_image_t*> images;
  cef_view_delegate_t* delegate = nullptr;
  std::shared_ptr<BrowserState> browser;

  // Runs once, after the node is gone. The parts go in an order that detaches each child widget
  // from the peer before the child's reference is dropped, as that drop may destroy the child's
  // own peer. The peer itself goes last.
  void Release() {
    // Only set when the view died without its window closing first, since CloseBrowsersBelow
    // empties it otherwise.
    if (browser) RequestClose(std::exchange(browser, nullptr), true);
    for (ViewNode* child : children) {
      peer->RemoveChild(child->peer());
      child->Object().Release();
    }
    for (ViewNode* overlay : overlays) {
      peer->RemoveOverlay(overlay->peer());
      overlay->Object().Release();
    }
    if (content) {
      // The peer lets go of the content's widget before the content itself may be destroyed.
      peer->SetContent(nullptr);
      content->Object().Release();
    }
    if (layout) layout->Release();
    // Entries may be null; ReleaseAnyStruct passes over them.
    for (auto& [state, image] : images) ReleaseAnyStruct(image);
    ReleaseAnyStruct(delegate);
    peer.reset();
  }
};

// May run on any thread, so it only cuts links and moves the contents out; work on widgets and
// other views is left to ViewLeftovers on the UI thread.
ViewNode::~ViewNode() {
  {
    // The lock covers just the erasing: cef_browser_view_get_for_browser either finds the node
    // before this or not at all.
    std::lock_guard lock(BrowserViewsMutex());
    BrowserViews().erase(this);
  }
  OpenWindows().erase(this);  // an open window holds itself: only a closed one, already gone from there, dies
  // Nothing reaches this node any more: not its peer's reports, its children or its layout.
  peer_->sink = ViewSink{};
  // Children, overlays and the layout may outlive this node because the program holds them. Their
  // uncounted back pointers are cleared now, or they would lead to freed memory.
  for (ViewNode* child : children) child->parent = nullptr;
  for (ViewNode* overlay : overlays) overlay->overlay_host = nullptr;
  if (layout) layout->panel = nullptr;
  // Shared so that both the task and the fallback at the end can use it, whichever of them comes
  // to run.
  auto leftovers = std::make_shared<ViewLeftovers>();
  leftovers->peer = std::move(peer_);
  leftovers->children = std::move(children);
  leftovers->overlays = std::move(overlays);
  leftovers->content = std::exchange(content, nullptr);
  leftovers->layout = std::exchange(layout, nullptr);
  leftovers->images = std::move(images);
  leftovers->delegate = std::exchange(delegate_, nullptr);
  leftovers->browser = std::move(browser);
  // The program may let go of its last reference on any thread.
  if (!Runtime::Get().RunOnUi([leftovers] { leftovers->Release(); })) leftovers->Release();
}

// ---- Strings and geometry

std::u16string TypeName(ViewKind kind) {
  switch (kind) {
    case ViewKind::kPanel: return u"Panel";
    case ViewKind::kWindow: return u"Window";
    case ViewKind::kLabelButton: return u"LabelButton";
    case ViewKind::kMenuButton: return u"MenuButton";
    case ViewKind::kBrowserView: return u"BrowserView";
    case ViewKind::kScrollView: return u"ScrollView";
    case ViewKind::kTextfield: return u"Textfield";
  }
  return u"View";
}

// One line per view, two spaces of indent per level, children below their parent: a panel inside a
// window gives a second line such as "  Panel id=3 bounds=0,0 200x100". No newline follows the
// last line.
std::u16string Describe(ViewNode& node, bool include_children, int depth) {
  const cef_rect_t b = node.peer().Bounds();
  std::u16string line(static_cast<size_t>(depth) * 2, u' ');
  line += TypeName(node.kind()) + FromUtf8(" id=" + std::to_string(node.id) + " bounds=" + std::to_string(b.x) +
                                           "," + std::to_string(b.y) + " " + std::to_string(b.width) + "x" +
                                           std::to_string(b.height));
  if (include_children)
    for (ViewNode* child : node.children) {
      line += u'\n';
      line += Describe(*child, true, depth + 1);
    }
  return line;
}

// Searches depth first, the view itself before its children and these in order, so of several
// views with the same id the first in that order is found. As ids start at 0, looking for 0 finds
// the first view that was never given one.
ViewNode* FindById(ViewNode& node, int id) {
  if (node.id == id) return &node;
  for (ViewNode* child : node.children)
    if (ViewNode* found = FindById(*child, id)) return found;
  return nullptr;
}

// The zero point for a view outside any window; the conversions to and from a window test for that
// case beforehand.
cef_point_t WindowOrigin(ViewNode& node) {
  ViewNode* window = WindowOf(&node);
  return window ? window->peer().ScreenOrigin() : cef_point_t{0, 0};
}

// The delegate's answer wins over the widget's own size as soon as one of its sides is positive:
// {0, 40} is taken as it is, {0, 0} means no opinion. Runs program code, so it may have side
// effects.
cef_size_t Preferred(ViewNode& node) {
  if (auto* d = node.delegate(); d && d->get_preferred_size) {
    const cef_size_t size = d->get_preferred_size(d, node.ViewOut());
    if (size.width > 0 || size.height > 0) return size;
  }
  return node.peer().PreferredSize();
}

// Asks one of the delegate's size entries, chosen by a pointer to member, so minimum and maximum
// share this code. {0, 0} stands for a missing delegate or entry.
cef_size_t AskedSize(ViewNode& node, cef_size_t(CEF_CALLBACK* cef_view_delegate_t::*entry)(cef_view_delegate_t*,
                                                                                             cef_view_t*)) {
  auto* d = node.delegate();
  return d && d->*entry ? (d->*entry)(d, node.ViewOut()) : cef_size_t{0, 0};
}

// Moves a point by an offset, added with sign +1 or subtracted with -1. The conversions below
// chain two of these through screen coordinates.
void Shift(cef_point_t* point, cef_point_t by, int sign) {
  point->x += sign * by.x;
  point->y += sign * by.y;
}

// ---- Structure functions

#define TMX_NODE(default_value)      \
  ViewNode* n = NodeOf(self);        \
  if (!n) return default_value

// Fills in the functions every kind of view shares. Each one finds its node through TMX_NODE and
// answers a neutral value when `self` is no view. The lambdas capture nothing, as they become
// plain C entries; all state comes from the node.
void FillView(cef_view_t* v) {
  v->as_browser_view = Catching([](cef_view_t* self) -> cef_browser_view_t* {
    TMX_NODE(nullptr);
    return n->kind() == ViewKind::kBrowserView ? Out<cef_browser_view_t>(n) : nullptr;
  });
  v->as_button = Catching([](cef_view_t* self) -> cef_button_t* {
    TMX_NODE(nullptr);
    // Both button kinds count, since the structures of label and menu buttons start with the plain
    // button's.
    const bool button = n->kind() == ViewKind::kLabelButton || n->kind() == ViewKind::kMenuButton;
    return button ? Out<cef_button_t>(n) : nullptr;
  });
  v->as_panel = Catching([](cef_view_t* self) -> cef_panel_t* {
    TMX_NODE(nullptr);
    // A window is a panel as well: its structure starts with the panel's, and children are added
    // to it through that part.
    const bool panel = n->kind() == ViewKind::kPanel || n->kind() == ViewKind::kWindow;
    return panel ? Out<cef_panel_t>(n) : nullptr;
  });
  v->as_scroll_view = Catching([](cef_view_t* self) -> cef_scroll_view_t* {
    TMX_NODE(nullptr);
    return n->kind() == ViewKind::kScrollView ? Out<cef_scroll_view_t>(n) : nullptr;
  });
  v->as_textfield = Catching([](cef_view_t* self) -> cef_textfield_t* {
    TMX_NODE(nullptr);
    return n->kind() == ViewKind::kTextfield ? Out<cef_textfield_t>(n) : nullptr;
  });
  v->get_type_string = Catching([](cef_view_t* self) -> cef_string_userfree_t {
    TMX_NODE(nullptr);
    return NewUserFree(TypeName(n->kind()));
  });
  v->to_string = Catching([](cef_view_t* self, int include_children) -> cef_string_userfree_t {
    TMX_NODE(nullptr);
    return NewUserFree(Describe(*n, include_children != 0, 0));
  });
  v->is_valid = Catching([](cef_view_t* self) -> int {
    TMX_NODE(0);
    ViewNode* window = WindowOf(n);
    // Invalid only inside a closed window, the closed window itself included. A view in no window,
    // new or removed, counts as valid.
    return window && window->closed ? 0 : 1;
  });
  v->is_attached = Catching([](cef_view_t* self) -> int {
    TMX_NODE(0);
    return n->parent != nullptr ? 1 : 0;
  });
  v->is_same = Catching([](cef_view_t* self, cef_view_t* that) -> int {
    // The argument arrives with a reference that is the callee's to give back; `other` does so on
    // leaving, after the comparison has used the pointer.
    Owned<cef_view_t> other(that);
    TMX_NODE(0);
    // Compares nodes and not pointers handed in, so an argument that is no view never equals
    // anything here.
    return NodeOf(that) == n ? 1 : 0;
  });
  v->get_delegate = Catching([](cef_view_t* self) -> cef_view_delegate_t* {
    TMX_NODE(nullptr);
    return ShareAny(n->delegate());
  });
  v->get_window = Catching([](cef_view_t* self) -> cef_window_t* {
    TMX_NODE(nullptr);
    return Out<cef_window_t>(WindowOf(n));
  });
  v->get_id = Catching([](cef_view_t* self) -> int {
    TMX_NODE(0);
    return n->id;
  });
  v->set_id = Catching([](cef_view_t* self, int id) {
    TMX_NODE();
    n->id = id;
  });
  v->get_group_id = Catching([](cef_view_t* self) -> int {
    TMX_NODE(-1);
    return n->group_id;
  });
  v->set_group_id = Catching([](cef_view_t* self, int group_id) {
    TMX_NODE();
    n->group_id = group_id;
  });
  v->get_parent_view = Catching([](cef_view_t* self) -> cef_view_t* {
    TMX_NODE(nullptr);
    return n->parent ? n->parent->ViewOut() : nullptr;
  });
  v->get_view_for_id = Catching([](cef_view_t* self, int id) -> cef_view_t* {
    TMX_NODE(nullptr);
    ViewNode* found = FindById(*n, id);
    return found ? found->ViewOut() : nullptr;
  });
  v->set_bounds = Catching([](cef_view_t* self, const cef_rect_t* bounds) {
    TMX_NODE();
    if (bounds) n->peer().SetBounds(*bounds);
  });
  v->get_bounds = Catching([](cef_view_t* self) -> cef_rect_t {
    TMX_NODE(cef_rect_t{});
    return n->peer().Bounds();
  });
  v->get_bounds_in_screen = Catching([](cef_view_t* self) -> cef_rect_t {
    TMX_NODE(cef_rect_t{});
    // Width and height come from the bounds, the position from the screen origin: the bounds' own
    // x and y are relative to the parent and would be wrong here.
    const cef_rect_t b = n->peer().Bounds();
    const cef_point_t origin = n->peer().ScreenOrigin();
    return cef_rect_t{origin.x, origin.y, b.width, b.height};
  });
  v->set_size = Catching([](cef_view_t* self, const cef_size_t* size) {
    TMX_NODE();
    if (!size) return;
    // The peer takes only whole rectangles, so the part not being changed is read back first; here
    // the position is kept, in set_position the size.
    cef_rect_t b = n->peer().Bounds();
    b.width = size->width;
    b.height = size->height;
    n->peer().SetBounds(b);
  });
  v->get_size = Catching([](cef_view_t* self) -> cef_size_t {
    TMX_NODE(cef_size_t{});
    const cef_rect_t b = n->peer().Bounds();
    return cef_size_t{b.width, b.height};
  });
  v->set_position = Catching([](cef_view_t* self, const cef_point_t* position) {
    TMX_NODE();
    if (!position) return;
    cef_rect_t b = n->peer().Bounds();
    b.x = position->x;
    b.y = position->y;
    n->peer().SetBounds(b);
  });
  v->get_position = Catching([](cef_view_t* self) -> cef_point_t {
    TMX_NODE(cef_point_t{});
    const cef_rect_t b = n->peer().Bounds();
    return cef_point_t{b.x, b.y};
  });
  v->set_insets = Catching([](cef_view_t* self, const cef_insets_t* insets) {
    TMX_NODE();
    if (insets) n->peer().SetInsets(*insets);
  });
  v->get_insets = Catching([](cef_view_t* self) -> cef_insets_t {
    TMX_NODE(cef_insets_t{});
    return n->peer().Insets();
  });
  v->get_preferred_size = Catching([](cef_view_t* self) -> cef_size_t {
    TMX_NODE(cef_size_t{});
    return Preferred(*n);
  });
  v->size_to_preferred_size = Catching([](cef_view_t* self) {
    TMX_NODE();
    cef_rect_t b = n->peer().Bounds();
    const cef_size_t size = Preferred(*n);
    b.width = size.width;
    b.height = size.height;
    n->peer().SetBounds(b);
  });
  v->get_minimum_size = Catching([](cef_view_t* self) -> cef_size_t {
    TMX_NODE(cef_size_t{});
    return AskedSize(*n, &cef_view_delegate_t::get_minimum_size);
  });
  v->get_maximum_size = Catching([](cef_view_t* self) -> cef_size_t {
    TMX_NODE(cef_size_t{});
    return AskedSize(*n, &cef_view_delegate_t::get_maximum_size);
  });
  v->get_height_for_width = Catching([](cef_view_t* self, int width) -> int {
    TMX_NODE(0);
    if (auto* d = n->delegate(); d && d->get_height_for_width) {
      // Zero or less means the delegate has no answer for this width, and the preferred height
      // serves instead.
      const int height = d->get_height_for_width(d, n->ViewOut(), width);
      if (height > 0) return height;
    }
    return Preferred(*n).height;
  });
  v->invalidate_layout = Catching([](cef_view_t* self) {
    TMX_NODE();
    n->peer().Layout();
  });
  v->set_visible = Catching([](cef_view_t* self, int visible) {
    TMX_NODE();
    n->peer().SetVisible(visible != 0);
  });
  v->is_visible = Catching([](cef_view_t* self) -> int {
    TMX_NODE(0);
    return n->peer().Visible() ? 1 : 0;
  });
  v->is_drawn = Catching([](cef_view_t* self) -> int {
    TMX_NODE(0);
    // Drawn: visible itself and every view above it, up to a window that is shown.
    for (ViewNode* up = n; up; up = up->parent ? up->parent : up->overlay_host)
      if (!up->peer().Visible()) return 0;
    // The walk above also ends for a tree that hangs in no window; that one is not drawn, however
    // visible its views are.
    ViewNode* window = WindowOf(n);
    return window && !window->closed ? 1 : 0;
  });
  v->set_enabled = Catching([](cef_view_t* self, int enabled) {
    TMX_NODE();
    n->peer().SetEnabled(enabled != 0);
  });
  v->is_enabled = Catching([](cef_view_t* self) -> int {
    TMX_NODE(0);
    return n->peer().Enabled() ? 1 : 0;
  });
  v->set_focusable = Catching([](cef_view_t* self, int focusable) {
    TMX_NODE();
    n->peer().SetFocusable(focusable != 0);
  });
  v->is_focusable = Catching([](cef_view_t* self) -> int {
    TMX_NODE(0);
    return n->peer().Focusable() ? 1 : 0;
  });
  v->is_accessibility_focusable = Catching([](cef_view_t* self) -> int {
    TMX_NODE(0);
    return n->peer().Focusable() ? 1 : 0;
  });
  v->request_focus = Catching([](cef_view_t* self) {
    TMX_NODE();
    // A view that does not take focus ignores the request.
    if (n->peer().Focusable()) n->peer().RequestFocus();
  });
  v->set_background_color = Catching([](cef_view_t* self, cef_color_t color) {
    TMX_NODE();
    n->peer().SetBackgroundColor(color);
  });
  v->get_background_color = Catching([](cef_view_t* self) -> cef_color_t {
    TMX_NODE(0);
    return n->peer().BackgroundColor();
  });
  v->convert_point_to_screen = Catching([](cef_view_t* self, cef_point_t* point) -> int {
    TMX_NODE(0);
    if (!point) return 0;
    // Points are relative to the view's top-left corner, so adding its screen origin is the whole
    // conversion. The caller's point is changed in place, and 0 is returned when there is none to
    // change.
    Shift(point, n->peer().ScreenOrigin(), +1);
    return 1;
  });
  v->convert_point_from_screen = Catching([](cef_view_t* self, cef_point_t* point) -> int {
    TMX_NODE(0);
    if (!point) return 0;
    Shift(point, n->peer().ScreenOrigin(), -1);
    return 1;
  });
  v->convert_point_to_window = Catching([](cef_view_t* self, cef_point_t* point) -> int {
    TMX_NODE(0);
    if (!point || !WindowOf(n)) return 0;
    // Through the screen: with the view at (130, 250) and the window at (100, 200), the point (5,
    // 5) becomes (135, 255) and then (35, 55).
    Shift(point, n->peer().ScreenOrigin(), +1);
    Shift(point, WindowOrigin(*n), -1);
    return 1;
  });
  v->convert_point_from_window = Catching([](cef_view_t* self, cef_point_t* point) -> int {
    TMX_NODE(0);
    if (!point || !WindowOf(n)) return 0;
    Shift(point, WindowOrigin(*n), +1);
    Shift(point, n->peer().ScreenOrigin(), -1);
    return 1;
  });
  v->convert_point_to_view = Catching([](cef_view_t* self, cef_view_t* view, cef_point_t* point) -> int {
    Owned<cef_view_t> other_ref(view);
    TMX_NODE(0);
    ViewNode* other = NodeOf(view);
    if (!other || !point) return 0;
    // The two views need not share a window, as the way leads over the screen: out by this view's
    // origin, in by the other's.
    Shift(point, n->peer().ScreenOrigin(), +1);
    Shift(point, other->peer().ScreenOrigin(), -1);
    return 1;
  });
  v->convert_point_from_view = Catching([](cef_view_t* self, cef_view_t* view, cef_point_t* point) -> int {
    Owned<cef_view_t> other_ref(view);
    TMX_NODE(0);
    ViewNode* other = NodeOf(view);
    if (!other || !point) return 0;
    Shift(point, other->peer().ScreenOrigin(), +1);
    Shift(point, n->peer().ScreenOrigin(), -1);
    return 1;
  });
}

// Fills the layout's structure. Every function tests `panel`, directly or through validity, where
// it would touch the panel: a program may keep a layout long after the panel replaced it or died.
LayoutObject::LayoutObject(ViewNode* panel, LayoutKind kind) : panel(panel), kind(kind) {
  cef_box_layout_t* box = Api();
  box->base.as_box_layout = Catching([](cef_layout_t* self) -> cef_box_layout_t* {
    auto* layout = ApiObject<cef_box_layout_t>::From<LayoutObject>(reinterpret_cast<cef_box_layout_t*>(self));
    return layout && layout->kind == LayoutKind::kBox ? layout->Out() : nullptr;
  });
  box->base.as_fill_layout = Catching([](cef_layout_t* self) -> cef_fill_layout_t* {
    auto* layout = ApiObject<cef_box_layout_t>::From<LayoutObject>(reinterpret_cast<cef_box_layout_t*>(self));
    // The fill structure consists of the common layout part, with which the box structure also
    // begins, so the same object can be passed as either.
    return layout && layout->kind == LayoutKind::kFill ? reinterpret_cast<cef_fill_layout_t*>(layout->Out())
                                                       : nullptr;
  });
  box->base.is_valid = Catching([](cef_layout_t* self) -> int {
    auto* layout = ApiObject<cef_box_layout_t>::From<LayoutObject>(reinterpret_cast<cef_box_layout_t*>(self));
    return layout && layout->panel ? 1 : 0;
  });
  box->set_flex_for_view = Catching([](cef_box_layout_t* self, cef_view_t* view, int flex) {
    Owned<cef_view_t> view_ref(view);
    auto* layout = ApiObject<cef_box_layout_t>::From<LayoutObject>(self);
    ViewNode* child = NodeOf(view);
    // Flex applies to direct children of the panel that still uses this layout; for anything else
    // the call has no effect beyond giving the view's reference back.
    if (!layout || !layout->panel || !child || child->parent != layout->panel) return;
    layout->panel->flex[child] = flex;
    layout->panel->peer().SetFlex(child->peer(), flex);
  });
  box->clear_flex_for_view = Catching([](cef_box_layout_t* self, cef_view_t* view) {
    Owned<cef_view_t> view_ref(view);
    auto* layout = ApiObject<cef_box_layout_t>::From<LayoutObject>(self);
    ViewNode* child = NodeOf(view);
    if (!layout || !layout->panel || !child || child->parent != layout->panel) return;
    layout->panel->flex.erase(child);
    // A flex of 0 puts the child back to what a view has that was never given one.
    layout->panel->peer().SetFlex(child->peer(), 0);
  });
}

// A new layout for the panel, replacing its earlier one; one reference for the receiver.
LayoutObject* SetLayout(ViewNode& panel, LayoutKind kind, const cef_box_layout_settings_t* settings) {
  if (panel.layout) {
    // The old layout is cut off before its release, as the program may still hold it; its is_valid
    // then answers 0.
    panel.layout->panel = nullptr;
    panel.layout->Release();
  }
  // The reference the object is created with belongs to the panel; the one added below is the
  // receiver's.
  panel.layout = new LayoutObject(&panel, kind);
  panel.flex.clear();
  panel.peer().SetLayout(kind, settings);
  panel.layout->AddRef();
  return panel.layout;
}

// A panel's functions on top of a view's. FillWindow builds on this in turn, so what is set here
// also works for windows.
void FillPanel(cef_panel_t* p) {
  FillView(&p->base);
  p->as_window = Catching([](cef_panel_t* self) -> cef_window_t* {
    TMX_NODE(nullptr);
    return n->kind() == ViewKind::kWindow ? Out<cef_window_t>(n) : nullptr;
  });
  p->set_to_fill_layout = Catching([](cef_panel_t* self) -> cef_fill_layout_t* {
    TMX_NODE(nullptr);
    return reinterpret_cast<cef_fill_layout_t*>(SetLayout(*n, LayoutKind::kFill, nullptr)->Api());
  });
  p->set_to_box_layout = Catching([](cef_panel_t* self, const cef_box_layout_settings_t* settings) -> cef_box_layout_t* {
    TMX_NODE(nullptr);
    // A null pointer becomes zeroed settings, so a box layout is always set up from a real
    // structure.
    cef_box_layout_settings_t copy{};
    if (settings) copy = *settings;
    return SetLayout(*n, LayoutKind::kBox, &copy)->Api();
  });
  p->get_layout = Catching([](cef_panel_t* self) -> cef_layout_t* {
    TMX_NODE(nullptr);
    return n->layout ? &n->layout->Out()->base : nullptr;
  });
  p->layout = Catching([](cef_panel_t* self) {
    TMX_NODE();
    n->peer().Layout();
  });
  p->add_child_view = Catching([](cef_panel_t* self, cef_view_t* view) {
    Owned<cef_view_t> view_ref(view);
    TMX_NODE();
    // The reference is taken from its guard only when the argument is a view; AddChild then owns
    // it and gives it back if it refuses the view.
    if (NodeOf(view)) AddChild(*n, NodeOf(view_ref.Take()), -1);
  });
  p->add_child_view_at = Catching([](cef_panel_t* self, cef_view_t* view, int index) {
    Owned<cef_view_t> view_ref(view);
    TMX_NODE();
    if (NodeOf(view)) AddChild(*n, NodeOf(view_ref.Take()), index);
  });
  p->reorder_child_view = Catching([](cef_panel_t* self, cef_view_t* view, int index) {
    Owned<cef_view_t> view_ref(view);
    TMX_NODE();
    ViewNode* child = NodeOf(view);
    // A null child, from an argument that is no view, is not in the list either, so this one test
    // covers both cases.
    auto it = std::find(n->children.begin(), n->children.end(), child);
    if (it == n->children.end()) return;
    n->children.erase(it);
    // The index counts places after the child has been taken out: in [A, B, C], moving A to 1
    // gives [B, A, C]. The parent does not change, so no delegate is told.
    const int count = static_cast<int>(n->children.size());
    if (index < 0 || index > count) index = count;
    n->children.insert(n->children.begin() + index, child);
    n->peer().RemoveChild(child->peer());
    n->peer().InsertChild(child->peer(), index);
  });
  p->remove_child_view = Catching([](cef_panel_t* self, cef_view_t* view) {
    Owned<cef_view_t> view_ref(view);
    TMX_NODE();
    // The argument's own reference lasts until the function returns, so the child survives
    // RemoveChild's release at least that long.
    if (ViewNode* child = NodeOf(view)) RemoveChild(*n, child);
  });
  p->remove_all_child_views = Catching([](cef_panel_t* self) {
    TMX_NODE();
    RemoveAllChildren(*n);
  });
  p->get_child_view_count = Catching([](cef_panel_t* self) -> size_t {
    TMX_NODE(0);
    return n->children.size();
  });
  p->get_child_view_at = Catching([](cef_panel_t* self, int index) -> cef_view_t* {
    TMX_NODE(nullptr);
    // Tested while still signed: a negative index turned into size_t would be a huge one.
    if (index < 0 || index >= static_cast<int>(n->children.size())) return nullptr;
    return n->children[static_cast<size_t>(index)]->ViewOut();
  });
}

// The controller of an overlay: holds the overlay's view; valid while the view lies over its window.
class OverlayObject : public ApiObject<cef_overlay_controller_t> {
 public:
  // Fills the controller's functions; the reference taken here is separate from the window's, so
  // the view stays reachable through the controller after the overlay was removed.
  explicit OverlayObject(ViewNode* contents);  // takes over one reference
  ~OverlayObject() override { contents_->Object().Release(); }

  ViewNode& contents() const { return *contents_; }
  // The window, while the overlay lies over it and it is open.
  ViewNode* window() const {
    // Null as soon as the window is marked closed, even before RemoveAllOverlays has cleared the
    // host. Most setters below do nothing from then on.
    ViewNode* host = contents_->overlay_host;
    return host && !host->closed ? host : nullptr;
  }
  static OverlayObject* Of(cef_overlay_controller_t* self) { return From<OverlayObject>(self); }

 private:
  ViewNode* contents_;
};

#define TMX_OVERLAY(default_value)          \
  OverlayObject* o = OverlayObject::Of(self); \
  if (!o) return default_value

// Sets the overlay view's bounds and keeps a docked one in its corner.
void SetOverlayBounds(OverlayObject& o, const cef_rect_t& bounds) {
  // The whole rectangle is set first so that a new size counts; for a docked view the position is
  // then computed anew. Setting 200x50 on one docked bottom right in an 800x600 window without
  // insets ends at (600, 550).
  o.contents().peer().SetBounds(bounds);
  if (ViewNode* window = o.window()) PlaceOverlay(*window, o.contents());
}

OverlayObject::OverlayObject(ViewNode* contents) : contents_(contents) {
  cef_overlay_controller_t* c = Api();
  c->is_valid = Catching([](cef_overlay_controller_t* self) -> int {
    TMX_OVERLAY(0);
    return o->window() ? 1 : 0;
  });
  c->is_same = Catching([](cef_overlay_controller_t* self, cef_overlay_controller_t* that) -> int {
    Owned<cef_overlay_controller_t> that_ref(that);
    TMX_OVERLAY(0);
    OverlayObject* other = Of(that);
    // Two controllers are the same when they control the same view, even if they are different
    // objects.
    return other && &other->contents() == &o->contents() ? 1 : 0;
  });
  c->get_contents_view = Catching([](cef_overlay_controller_t* self) -> cef_view_t* {
    TMX_OVERLAY(nullptr);
    return o->contents().ViewOut();
  });
  c->get_window = Catching([](cef_overlay_controller_t* self) -> cef_window_t* {
    TMX_OVERLAY(nullptr);
    // The namespace is named because inside this class a plain Out would be found as the member
    // function of ApiObject.
    return engine::Out<cef_window_t>(o->window());
  });
  c->get_docking_mode = Catching([](cef_overlay_controller_t* self) -> cef_docking_mode_t {
    TMX_OVERLAY(CEF_DOCKING_MODE_CUSTOM);
    return o->contents().docking;
  });
  c->destroy = Catching([](cef_overlay_controller_t* self) {
    TMX_OVERLAY();
    ViewNode& contents = o->contents();
    // Ends the overlay but not the controller or its view: the controller's reference remains
    // until the program releases it, and is_valid answers 0.
    if (ViewNode* host = contents.overlay_host) RemoveOverlay(*host, &contents);
  });
  c->set_bounds = Catching([](cef_overlay_controller_t* self, const cef_rect_t* bounds) {
    TMX_OVERLAY();
    if (bounds && o->window()) SetOverlayBounds(*o, *bounds);
  });
  c->get_bounds = Catching([](cef_overlay_controller_t* self) -> cef_rect_t {
    TMX_OVERLAY(cef_rect_t{});
    return o->contents().peer().Bounds();
  });
  c->get_bounds_in_screen = Catching([](cef_overlay_controller_t* self) -> cef_rect_t {
    TMX_OVERLAY(cef_rect_t{});
    const cef_rect_t b = o->contents().peer().Bounds();
    const cef_point_t origin = o->contents().peer().ScreenOrigin();
    return cef_rect_t{origin.x, origin.y, b.width, b.height};
  });
  c->set_size = Catching([](cef_overlay_controller_t* self, const cef_size_t* size) {
    TMX_OVERLAY();
    if (!size || !o->window()) return;
    cef_rect_t b = o->contents().peer().Bounds();
    b.width = size->width;
    b.height = size->height;
    SetOverlayBounds(*o, b);
  });
  c->get_size = Catching([](cef_overlay_controller_t* self) -> cef_size_t {
    TMX_OVERLAY(cef_size_t{});
    const cef_rect_t b = o->contents().peer().Bounds();
    return cef_size_t{b.width, b.height};
  });
  // A docked overlay's position follows its corner: only a custom one is placed by the program.
  c->set_position = Catching([](cef_overlay_controller_t* self, const cef_point_t* position) {
    TMX_OVERLAY();
    if (!position || !o->window() || o->contents().docking != CEF_DOCKING_MODE_CUSTOM) return;
    cef_rect_t b = o->contents().peer().Bounds();
    b.x = position->x;
    b.y = position->y;
    SetOverlayBounds(*o, b);
  });
  c->get_position = Catching([](cef_overlay_controller_t* self) -> cef_point_t {
    TMX_OVERLAY(cef_point_t{});
    const cef_rect_t b = o->contents().peer().Bounds();
    return cef_point_t{b.x, b.y};
  });
  c->set_insets = Catching([](cef_overlay_controller_t* self, const cef_insets_t* insets) {
    TMX_OVERLAY();
    if (!insets || !o->window()) return;
    // Remembered for a custom overlay too, although PlaceOverlay leaves that one where it is.
    o->contents().docking_insets = *insets;
    PlaceOverlay(*o->window(), o->contents());
  });
  c->get_insets = Catching([](cef_overlay_controller_t* self) -> cef_insets_t {
    TMX_OVERLAY(cef_insets_t{});
    return o->contents().docking_insets;
  });
  c->size_to_preferred_size = Catching([](cef_overlay_controller_t* self) {
    TMX_OVERLAY();
    if (!o->window()) return;
    cef_rect_t b = o->contents().peer().Bounds();
    const cef_size_t size = Preferred(o->contents());
    b.width = size.width;
    b.height = size.height;
    SetOverlayBounds(*o, b);
  });
  c->set_visible = Catching([](cef_overlay_controller_t* self, int visible) {
    TMX_OVERLAY();
    if (o->window()) o->contents().peer().SetVisible(visible != 0);
  });
  c->is_visible = Catching([](cef_overlay_controller_t* self) -> int {
    TMX_OVERLAY(0);
    return o->window() && o->contents().peer().Visible() ? 1 : 0;
  });
  c->is_drawn = Catching([](cef_overlay_controller_t* self) -> int {
    TMX_OVERLAY(0);
    ViewNode* window = o->window();
    // The window's visibility is asked separately, as the overlay's own flag says nothing about
    // the window below it.
    return window && window->peer().Visible() && o->contents().peer().Visible() ? 1 : 0;
  });
}

#undef TMX_OVERLAY

// Shows the program's menu model over the view's peer; the menu's delegate hears it shown, the command
// chosen and the menu closed, each with a reference to the model.
void ShowMenuModel(ViewNode& node, cef_menu_model_t* model, const cef_point_t* at) {
  // Takes over the reference to the model. A structure without menu data or a missing point means
  // there is nothing to show, and the reference goes back at once.
  const std::shared_ptr<MenuData> menu = MenuDataOf(model);
  if (!menu || !at) return ReleaseAnyStruct(model);
  // From here the reference belongs to a shared pointer that the menu's callback copies: the
  // model, and the delegate next to it, last as long as the menu may still report.
  const std::shared_ptr<cef_menu_model_t> held(model, [](cef_menu_model_t* m) { ReleaseAnyStruct(m); });
  const std::shared_ptr<cef_menu_model_delegate_t> d = menu->delegate;
  if (d && d->menu_will_show) d->menu_will_show(d.get(), ShareAny(model));
  // The snapshot is taken after menu_will_show, so that changes the delegate makes to the model in
  // that call appear in the menu.
  auto shown = std::make_shared<MenuData>(MenuSnapshot(model));
  node.peer().ShowMenu(shown, *at, [held, d](int command_id) {
    GuardedVoid("views menu", [&] {
      // A negative id means that the menu closed without a choice. The command always comes before
      // menu_closed, and each call gets its own reference to the model.
      if (command_id >= 0 && d && d->execute_command)
        d->execute_command(d.get(), ShareAny(held.get()), command_id, EVENTFLAG_NONE);
      if (d && d->menu_closed) d->menu_closed(d.get(), ShareAny(held.get()));
    });
  });
}

// Adds the window's functions to those of a panel. Those that show the window or send input test
// `closed`, since the program may keep and use the structure after closing.
void FillWindow(cef_window_t* w) {
  FillPanel(&w->base);
  w->show = Catching([](cef_window_t* self) {
    TMX_NODE();
    if (!n->closed) n->peer().Show();
  });
  w->hide = Catching([](cef_window_t* self) {
    TMX_NODE();
    n->peer().Hide();
  });
  w->center_window = Catching([](cef_window_t* self, const cef_size_t* size) {
    TMX_NODE();
    if (!size) return;
    const std::vector<DisplayInfo> displays = BackendDisplays();
    // The first display's work area, or an area of the window's own size when no display is known,
    // which puts the window at (0, 0).
    const cef_rect_t area = displays.empty() ? cef_rect_t{0, 0, size->width, size->height} : displays.front().work_area;
    // Half of the space left over goes before the window: 800 wide in an area of 1920 from 0 gives
    // x = 560. A window larger than the area gets a position before its start.
    n->peer().SetBounds(cef_rect_t{area.x + (area.width - size->width) / 2, area.y + (area.height - size->height) / 2,
                                   size->width, size->height});
  });
  w->close = Catching([](cef_window_t* self) {
    TMX_NODE();
    // The program's own call asks can_close as well; only CloseAllViewWindows skips the question.
    CloseWindow(*n, false);
  });
  w->is_closed = Catching([](cef_window_t* self) -> int {
    TMX_NODE(1);
    return n->closed ? 1 : 0;
  });
  w->activate = Catching([](cef_window_t* self) {
    TMX_NODE();
    n->peer().Activate();
  });
  w->deactivate = Catching([](cef_window_t* self) {
    TMX_NODE();
    n->peer().Deactivate();
  });
  w->is_active = Catching([](cef_window_t* self) -> int {
    TMX_NODE(0);
    return n->peer().Active() ? 1 : 0;
  });
  w->bring_to_top = Catching([](cef_window_t* self) {
    TMX_NODE();
    n->peer().Activate();
  });
  w->set_always_on_top = Catching([](cef_window_t* self, int on_top) {
    TMX_NODE();
    n->peer().SetAlwaysOnTop(on_top != 0);
  });
  w->is_always_on_top = Catching([](cef_window_t* self) -> int {
    TMX_NODE(0);
    return n->peer().AlwaysOnTop() ? 1 : 0;
  });
  w->maximize = Catching([](cef_window_t* self) {
    TMX_NODE();
    n->peer().SetShowState(CEF_SHOW_STATE_MAXIMIZED);
  });
  w->minimize = Catching([](cef_window_t* self) {
    TMX_NODE();
    n->peer().SetShowState(CEF_SHOW_STATE_MINIMIZED);
  });
  w->restore = Catching([](cef_window_t* self) {
    TMX_NODE();
    n->peer().SetShowState(CEF_SHOW_STATE_NORMAL);
  });
  w->set_fullscreen = Catching([](cef_window_t* self, int fullscreen) {
    TMX_NODE();
    n->peer().SetShowState(fullscreen ? CEF_SHOW_STATE_FULLSCREEN : CEF_SHOW_STATE_NORMAL);
  });
  w->is_maximized = Catching([](cef_window_t* self) -> int {
    TMX_NODE(0);
    return n->peer().ShowState() == CEF_SHOW_STATE_MAXIMIZED ? 1 : 0;
  });
  w->is_minimized = Catching([](cef_window_t* self) -> int {
    TMX_NODE(0);
    return n->peer().ShowState() == CEF_SHOW_STATE_MINIMIZED ? 1 : 0;
  });
  w->is_fullscreen = Catching([](cef_window_t* self) -> int {
    TMX_NODE(0);
    return n->peer().ShowState() == CEF_SHOW_STATE_FULLSCREEN ? 1 : 0;
  });
  w->set_title = Catching([](cef_window_t* self, const cef_string_t* title) {
    TMX_NODE();
    n->peer().SetTitle(ToU16(title));
  });
  w->get_title = Catching([](cef_window_t* self) -> cef_string_userfree_t {
    TMX_NODE(nullptr);
    return NewUserFree(n->peer().Title(), true);
  });
  w->set_window_icon = Catching([](cef_window_t* self, cef_image_t* image) {
    Owned<cef_image_t> image_ref(image);
    TMX_NODE();
    // The new image's reference moves into the map and the previous one comes out to be released.
    // A first icon finds the null that operator[] has just made, and a null image clears the icon.
    ReleaseAnyStruct(std::exchange(n->images[0], image_ref.Take()));
  });
  w->get_window_icon = Catching([](cef_window_t* self) -> cef_image_t* {
    TMX_NODE(nullptr);
    return ShareAny(n->images[0]);
  });
  w->set_window_app_icon = Catching([](cef_window_t* self, cef_image_t* image) {
    Owned<cef_image_t> image_ref(image);
    TMX_NODE();
    ReleaseAnyStruct(std::exchange(n->images[1], image_ref.Take()));
  });
  w->get_window_app_icon = Catching([](cef_window_t* self) -> cef_image_t* {
    TMX_NODE(nullptr);
    return ShareAny(n->images[1]);
  });
  // A view that has no parent, lies over no window and is none becomes the overlay.
  w->add_overlay_view = Catching(
      [](cef_window_t* self, cef_view_t* view, cef_docking_mode_t docking) -> cef_overlay_controller_t* {
        Owned<cef_view_t> view_ref(view);
        TMX_NODE(nullptr);
        ViewNode* contents = NodeOf(view);
        // On refusal the view's reference is given back by its guard and the window is left as it
        // was. The test for a parent matters because a view can be in one place only.
        if (n->closed || !contents || contents->parent || contents->overlay_host ||
            contents->kind() == ViewKind::kWindow)
          return nullptr;
        contents->Object().AddRef();  // the controller's; the window takes over the one handed in
        AddOverlay(*n, NodeOf(view_ref.Take()), docking);
        return (new OverlayObject(contents))->Api();
      });
  // The anchor is the engine's hint for where a menu opens beside the point: Qt places a menu at it.
  w->show_menu = Catching(
      [](cef_window_t* self, cef_menu_model_t* menu, const cef_point_t* at, cef_menu_anchor_position_t) {
        // TMX_NODE is not used here: the early return has to give the menu's reference back as
        // well.
        ViewNode* n = NodeOf(self);
        if (!n || n->closed) return ReleaseAnyStruct(menu);
        ShowMenuModel(*n, menu, at);
      });
  w->cancel_menu = Catching([](cef_window_t* self) {
    TMX_NODE();
    n->peer().CancelMenu();
  });
  w->get_display = Catching([](cef_window_t* self) -> cef_display_t* {
    TMX_NODE(nullptr);
    const cef_point_t origin = n->peer().ScreenOrigin();
    return DisplayNear(origin.x, origin.y);
  });
  w->get_client_area_bounds_in_screen = Catching([](cef_window_t* self) -> cef_rect_t {
    TMX_NODE(cef_rect_t{});
    const cef_rect_t b = n->peer().Bounds();
    const cef_point_t origin = n->peer().ScreenOrigin();
    return cef_rect_t{origin.x, origin.y, b.width, b.height};
  });
  w->set_draggable_regions = Catching([](cef_window_t* self, size_t count, const cef_draggable_region_t* regions) {
    TMX_NODE();
    // A null pointer gives an empty list whatever the count says, which clears the regions set
    // before.
    n->peer().SetDraggableRegions(regions ? std::vector<cef_draggable_region_t>(regions, regions + count)
                                          : std::vector<cef_draggable_region_t>{});
  });
  w->get_window_handle = Catching([](cef_window_t* self) -> cef_window_handle_t {
    TMX_NODE(0);
    return n->peer().Handle();
  });
  w->send_key_press = Catching([](cef_window_t* self, int key_code, uint32 flags) {
    TMX_NODE();
    // Sent input can come back through the peer's reports into the program, which may let go of
    // the window there; the hold covers the call.
    Hold hold(n->Object());
    if (!n->closed) n->peer().SendKeyPress(key_code, flags);
  });
  w->send_mouse_move = Catching([](cef_window_t* self, int screen_x, int screen_y) {
    TMX_NODE();
    Hold hold(n->Object());
    if (!n->closed) n->peer().SendMouseMove(screen_x, screen_y);
  });
  w->send_mouse_events = Catching([](cef_window_t* self, cef_mouse_button_type_t button, int down, int up) {
    TMX_NODE();
    Hold hold(n->Object());
    if (!n->closed) n->peer().SendMouseEvents(button, down != 0, up != 0);
  });
  w->set_accelerator = Catching([](cef_window_t* self, int command_id, int key_code, int shift, int ctrl, int alt) {
    TMX_NODE();
    n->peer().SetAccelerator(command_id, Accelerator{key_code, shift != 0, ctrl != 0, alt != 0});
  });
  w->remove_accelerator = Catching([](cef_window_t* self, int command_id) {
    TMX_NODE();
    n->peer().RemoveAccelerator(command_id);
  });
  w->remove_all_accelerators = Catching([](cef_window_t* self) {
    TMX_NODE();
    n->peer().RemoveAllAccelerators();
  });
}

// The functions common to both kinds of button. FillLabelButton and FillMenuButton build on it,
// each for the structure that starts with the previous one.
void FillButton(cef_button_t* b) {
  FillView(&b->base);
  b->as_label_button = Catching([](cef_button_t* self) -> cef_label_button_t* {
    TMX_NODE(nullptr);
    // Not tested for the kind, as each button made here is a label button or a menu button, whose
    // structure starts with a label button.
    return Out<cef_label_button_t>(n);
  });
  b->set_state = Catching([](cef_button_t* self, cef_button_state_t state) {
    TMX_NODE();
    // The new state is stored first and the delegate told only of a real change, so setting the
    // same state again from the callback does not loop.
    if (std::exchange(n->button_state, state) == state) return;
    auto* d = n->DelegateAs<cef_button_delegate_t>();
    if (d && d->on_button_state_changed) d->on_button_state_changed(d, Out<cef_button_t>(n));
  });
  b->get_state = Catching([](cef_button_t* self) -> cef_button_state_t {
    TMX_NODE(CEF_BUTTON_STATE_NORMAL);
    return n->button_state;
  });
  b->set_ink_drop_enabled = Catching([](cef_button_t*, int) {});
  b->set_tooltip_text = Catching([](cef_button_t* self, const cef_string_t* text) {
    TMX_NODE();
    n->peer().SetTooltip(ToU16(text));
  });
  b->set_accessible_name = Catching([](cef_button_t* self, const cef_string_t* name) {
    TMX_NODE();
    n->peer().SetAccessibleName(ToU16(name));
  });
}

void FillLabelButton(cef_label_button_t* l) {
  FillButton(&l->base);
  l->as_menu_button = Catching([](cef_label_button_t* self) -> cef_menu_button_t* {
    TMX_NODE(nullptr);
    return n->kind() == ViewKind::kMenuButton ? Out<cef_menu_button_t>(n) : nullptr;
  });
  l->set_text = Catching([](cef_label_button_t* self, const cef_string_t* text) {
    TMX_NODE();
    n->peer().SetText(ToU16(text));
  });
  l->get_text = Catching([](cef_label_button_t* self) -> cef_string_userfree_t {
    TMX_NODE(nullptr);
    return NewUserFree(n->peer().Text(), true);
  });
  l->set_image = Catching([](cef_label_button_t* self, cef_button_state_t state, cef_image_t* image) {
    Owned<cef_image_t> image_ref(image);
    TMX_NODE();
    // One image per state; setting a state's image again releases the earlier one, and null takes
    // it away.
    ReleaseAnyStruct(std::exchange(n->images[static_cast<int>(state)], image_ref.Take()));
  });
  l->get_image = Catching([](cef_label_button_t* self, cef_button_state_t state) -> cef_image_t* {
    TMX_NODE(nullptr);
    // Looked up with find, so asking for a state without an image adds no entry.
    auto it = n->images.find(static_cast<int>(state));
    return it != n->images.end() ? ShareAny(it->second) : nullptr;
  });
  // A Qt button has one text colour while enabled and one while disabled: the normal state's colour is
  // the enabled one; hovered and pressed colours are not carried (NeutralEntryPoints.cpp).
  l->set_text_color = Catching([](cef_label_button_t* self, cef_button_state_t state, cef_color_t color) {
    TMX_NODE();
    if (state == CEF_BUTTON_STATE_NORMAL) n->peer().SetTextColor(color);
    else if (state == CEF_BUTTON_STATE_DISABLED) n->peer().SetDisabledTextColor(color);
  });
  l->set_enabled_text_colors = Catching([](cef_label_button_t* self, cef_color_t color) {
    TMX_NODE();
    n->peer().SetTextColor(color);
  });
  l->set_font_list = Catching([](cef_label_button_t* self, const cef_string_t* fonts) {
    TMX_NODE();
    n->peer().SetFontList(ToU16(fonts));
  });
  l->set_horizontal_alignment = Catching([](cef_label_button_t*, cef_horizontal_alignment_t) {});
  l->set_minimum_size = Catching([](cef_label_button_t* self, const cef_size_t* size) {
    TMX_NODE();
    // The flag tells the peer which limit is meant: true the minimum, here, and false the maximum,
    // below.
    if (size) n->peer().SetSizeLimits(*size, true);
  });
  l->set_maximum_size = Catching([](cef_label_button_t* self, const cef_size_t* size) {
    TMX_NODE();
    if (size) n->peer().SetSizeLimits(*size, false);
  });
}

void FillMenuButton(cef_menu_button_t* m) {
  FillLabelButton(&m->base);
  m->show_menu = Catching(
      [](cef_menu_button_t* self, cef_menu_model_t* menu, const cef_point_t* at, cef_menu_anchor_position_t) {
        ViewNode* n = NodeOf(self);
        // As for windows, the model's reference must be given back even when `self` is no view.
        if (!n) return ReleaseAnyStruct(menu);
        ShowMenuModel(*n, menu, at);
      });
  m->trigger_menu = Catching([](cef_menu_button_t* self) {
    TMX_NODE();
    n->peer().Click();
  });
}

void FillBrowserView(cef_browser_view_t* b) {
  FillView(&b->base);
  b->get_browser = Catching([](cef_browser_view_t* self) -> cef_browser_t* {
    TMX_NODE(nullptr);
    // Null when the browser was never created or has already been taken out for closing.
    return n->browser ? n->browser->BrowserOut() : nullptr;
  });
  b->get_chrome_toolbar = Catching([](cef_browser_view_t*) -> cef_view_t* { return nullptr; });
  b->set_prefer_accelerators = Catching([](cef_browser_view_t*, int) {});
}

void FillScrollView(cef_scroll_view_t* s) {
  FillView(&s->base);
  s->set_content_view = Catching([](cef_scroll_view_t* self, cef_view_t* view) {
    Owned<cef_view_t> view_ref(view);
    TMX_NODE();
    ViewNode* content = NodeOf(view);
    // A view cannot scroll itself, and one that has a parent stays there. The argument's reference
    // is given back by its guard in both cases.
    if (content == n || (content && content->parent)) return;
    if (n->content) n->content->Object().Release();
    // The reference is taken over only for a real view. Null clears the content, and the peer is
    // told null to match.
    n->content = content ? NodeOf(view_ref.Take()) : nullptr;
    n->peer().SetContent(content ? &content->peer() : nullptr);
  });
  s->get_content_view = Catching([](cef_scroll_view_t* self) -> cef_view_t* {
    TMX_NODE(nullptr);
    return n->content ? n->content->ViewOut() : nullptr;
  });
  s->get_visible_content_rect = Catching([](cef_scroll_view_t* self) -> cef_rect_t {
    TMX_NODE(cef_rect_t{});
    return n->peer().VisibleContentRect();
  });
  s->has_horizontal_scrollbar = Catching([](cef_scroll_view_t* self) -> int {
    TMX_NODE(0);
    // The peer answers a thickness, 0 for a bar that is not there; false asks for the horizontal
    // bar and true for the vertical one.
    return n->peer().ScrollbarSize(false) > 0 ? 1 : 0;
  });
  s->get_horizontal_scrollbar_height = Catching([](cef_scroll_view_t* self) -> int {
    TMX_NODE(0);
    return n->peer().ScrollbarSize(false);
  });
  s->has_vertical_scrollbar = Catching([](cef_scroll_view_t* self) -> int {
    TMX_NODE(0);
    return n->peer().ScrollbarSize(true) > 0 ? 1 : 0;
  });
  s->get_vertical_scrollbar_width = Catching([](cef_scroll_view_t* self) -> int {
    TMX_NODE(0);
    return n->peer().ScrollbarSize(true);
  });
}

// The text itself lives in the peer: nothing is cached in the node, so what the user types and
// what the program sets are read from the same place.
void FillTextfield(cef_textfield_t* t) {
  FillView(&t->base);
  t->set_password_input = Catching([](cef_textfield_t* self, int password) {
    TMX_NODE();
    n->peer().SetPasswordInput(password != 0);
  });
  t->is_password_input = Catching([](cef_textfield_t* self) -> int {
    TMX_NODE(0);
    return n->peer().PasswordInput() ? 1 : 0;
  });
  t->set_read_only = Catching([](cef_textfield_t* self, int read_only) {
    TMX_NODE();
    n->peer().SetReadOnly(read_only != 0);
  });
  t->is_read_only = Catching([](cef_textfield_t* self) -> int {
    TMX_NODE(0);
    return n->peer().ReadOnly() ? 1 : 0;
  });
  t->get_text = Catching([](cef_textfield_t* self) -> cef_string_userfree_t {
    TMX_NODE(nullptr);
    return NewUserFree(n->peer().Text(), true);
  });
  t->set_text = Catching([](cef_textfield_t* self, const cef_string_t* text) {
    TMX_NODE();
    n->peer().SetText(ToU16(text));
  });
  t->append_text = Catching([](cef_textfield_t* self, const cef_string_t* text) {
    TMX_NODE();
    n->peer().SetText(n->peer().Text() + ToU16(text));
  });
  t->insert_or_replace_text = Catching([](cef_textfield_t* self, const cef_string_t* text) {
    TMX_NODE();
    const cef_range_t r = n->peer().Selection();
    std::u16string current = n->peer().Text();
    // A selection may run backwards and may reach past the text, so the ends are put in order and
    // cut to its length; replace would throw for a start beyond the end.
    const size_t from = std::min<size_t>(std::min(r.from, r.to), current.size());
    const size_t to = std::min<size_t>(std::max(r.from, r.to), current.size());
    const std::u16string inserted = ToU16(text);
    // With "hello", the selection 1 to 3 and "XY" to insert, this gives "hXYlo" and the cursor
    // goes to 1 + 2 = 3. An empty selection just inserts at the cursor.
    current.replace(from, to - from, inserted);
    n->peer().SetText(current);
    n->peer().Select(from + inserted.size(), from + inserted.size());
  });
  t->has_selection = Catching([](cef_textfield_t* self) -> int {
    TMX_NODE(0);
    return n->peer().SelectedText().empty() ? 0 : 1;
  });
  t->get_selected_text = Catching([](cef_textfield_t* self) -> cef_string_userfree_t {
    TMX_NODE(nullptr);
    return NewUserFree(n->peer().SelectedText(), true);
  });
  t->select_all = Catching([](cef_textfield_t* self, int reversed) {
    TMX_NODE();
    const size_t size = n->peer().Text().size();
    // The same characters either way, but the range runs from the end to the start when reversed.
    if (reversed) n->peer().Select(size, 0);
    else n->peer().Select(0, size);
  });
  t->clear_selection = Catching([](cef_textfield_t* self) {
    TMX_NODE();
    const size_t cursor = n->peer().CursorPosition();
    // An empty range at the cursor drops the selection without moving the cursor.
    n->peer().Select(cursor, cursor);
  });
  t->get_selected_range = Catching([](cef_textfield_t* self) -> cef_range_t {
    TMX_NODE(cef_range_t{});
    return n->peer().Selection();
  });
  t->select_range = Catching([](cef_textfield_t* self, const cef_range_t* range) {
    TMX_NODE();
    if (range) n->peer().Select(range->from, range->to);
  });
  t->get_cursor_position = Catching([](cef_textfield_t* self) -> size_t {
    TMX_NODE(0);
    return n->peer().CursorPosition();
  });
  t->set_text_color = Catching([](cef_textfield_t* self, cef_color_t color) {
    TMX_NODE();
    n->peer().SetTextColor(color);
  });
  t->get_text_color = Catching([](cef_textfield_t* self) -> cef_color_t {
    TMX_NODE(0);
    return n->peer().TextColor();
  });
  t->set_selection_text_color = Catching([](cef_textfield_t* self, cef_color_t color) {
    TMX_NODE();
    n->peer().SetSelectionTextColor(color);
  });
  t->get_selection_text_color = Catching([](cef_textfield_t* self) -> cef_color_t {
    TMX_NODE(0);
    return n->peer().SelectionTextColor();
  });
  t->set_selection_background_color = Catching([](cef_textfield_t* self, cef_color_t color) {
    TMX_NODE();
    n->peer().SetSelectionBackgroundColor(color);
  });
  t->get_selection_background_color = Catching([](cef_textfield_t* self) -> cef_color_t {
    TMX_NODE(0);
    return n->peer().SelectionBackgroundColor();
  });
  t->set_font_list = Catching([](cef_textfield_t* self, const cef_string_t* fonts) {
    TMX_NODE();
    n->peer().SetFontList(ToU16(fonts));
  });
  // A line edit draws its whole text in one colour and one style: a range that is not the whole
  // text is not carried (NeutralEntryPoints.cpp).
  t->apply_text_color = Catching([](cef_textfield_t* self, cef_color_t color, const cef_range_t* range) {
    TMX_NODE();
    n->peer().ApplyTextColor(color, range);
  });
  t->apply_text_style = Catching([](cef_textfield_t* self, cef_text_style_t style, int add, const cef_range_t* range) {
    TMX_NODE();
    n->peer().ApplyTextStyle(style, add != 0, range);
  });
  t->is_command_enabled = Catching([](cef_textfield_t* self, int command_id) -> int {
    TMX_NODE(0);
    return n->peer().IsCommandEnabled(command_id) ? 1 : 0;
  });
  t->execute_command = Catching([](cef_textfield_t* self, int command_id) {
    TMX_NODE();
    n->peer().ExecuteCommand(command_id);
  });
  t->clear_edit_history = Catching([](cef_textfield_t* self) {
    TMX_NODE();
    n->peer().ClearEditHistory();
  });
  t->set_placeholder_text = Catching([](cef_textfield_t* self, const cef_string_t* text) {
    TMX_NODE();
    n->peer().SetPlaceholder(ToU16(text));
  });
  t->get_placeholder_text = Catching([](cef_textfield_t* self) -> cef_string_userfree_t {
    TMX_NODE(nullptr);
    return NewUserFree(n->peer().Placeholder(), true);
  });
  t->set_placeholder_text_color = Catching([](cef_textfield_t* self, cef_color_t color) {
    TMX_NODE();
    n->peer().SetPlaceholderColor(color);
  });
  t->set_accessible_name = Catching([](cef_textfield_t* self, const cef_string_t* name) {
    TMX_NODE();
    n->peer().SetAccessibleName(ToU16(name));
  });
}

#undef TMX_NODE

// A new view of a kind over structure S, filled by `fill`; takes over the delegate's reference.
template <class S>
ViewObject<S>* NewView(ViewKind kind, void* delegate, void (*fill)(S*)) {
  // The delegate comes as void* since its type differs from kind to kind; each of them starts with
  // the view delegate. The object is created with one reference, which the creation functions pass
  // on to the program by returning Api().
  auto* object = new ViewObject<S>(kind, static_cast<cef_view_delegate_t*>(delegate));
  fill(object->Api());
  // After the constructor and the filling, because the reports hand out the view's structure,
  // which must be complete by then.
  object->ConnectPeer();
  return object;
}

// What the window's delegate allows of its frame.
WindowFrame FrameOf(ViewNode& window) {
  WindowFrame frame;
  auto* d = window.DelegateAs<cef_window_delegate_t>();
  if (!d) return frame;
  const auto ask = [&](int(CEF_CALLBACK * cef_window_delegate_t::*entry)(cef_window_delegate_t*, cef_window_t*),
                       bool fallback) {
    // Every question passes the window with a reference of its own.
    return d->*entry ? (d->*entry)(d, Out<cef_window_t>(&window)) != 0 : fallback;
  };
  frame.frameless = ask(&cef_window_delegate_t::is_frameless, false);
  frame.can_resize = ask(&cef_window_delegate_t::can_resize, true);
  frame.can_maximize = ask(&cef_window_delegate_t::can_maximize, true);
  frame.can_minimize = ask(&cef_window_delegate_t::can_minimize, true);
  return frame;
}

}  // namespace

void CloseAllViewWindows() {
  // A copy, because CloseWindow erases each window from the set while the loop runs.
  const std::set<ViewNode*> open = OpenWindows();
  // Forced: can_close is not asked, so no delegate can keep a window open.
  for (ViewNode* window : open) CloseWindow(*window, true);
}

}  // namespace tmx::engine

using namespace tmx::engine;

extern "C" {

CEF_EXPORT cef_panel_t* cef_panel_create(cef_panel_delegate_t* delegate) {
  return Guarded("cef_panel_create", static_cast<cef_panel_t*>(nullptr), [&]() -> cef_panel_t* {
    Owned<cef_panel_delegate_t> delegate_ref(delegate);
    // On the wrong thread or before initialization the result is null, and the guard above still
    // gives the delegate's reference back. The other creation functions follow the same pattern.
    if (!OnUi()) return nullptr;
    return NewView(ViewKind::kPanel, delegate_ref.Take(), FillPanel)->Api();
  });
}

CEF_EXPORT cef_window_t* cef_window_create_top_level(cef_window_delegate_t* delegate) {
  return Guarded("cef_window_create_top_level", static_cast<cef_window_t*>(nullptr), [&]() -> cef_window_t* {
    Owned<cef_window_delegate_t> delegate_ref(delegate);
    if (!OnUi()) return nullptr;
    auto* window = NewView(ViewKind::kWindow, delegate_ref.Take(), FillWindow);
    // Flag and reference go together: CloseWindow releases the reference exactly when the flag is
    // set.
    window->self_held = true;
    window->AddRef();
    OpenWindows().insert(window);
    // Set after NewView, which has already connected the common reports. The user's attempt to
    // close takes the same path as the program's close, and the answer tells the peer whether the
    // window closed.
    window->peer().sink.close_requested = [window] { return CloseWindow(*window, false); };
    auto* d = window->DelegateAs<cef_window_delegate_t>();
    if (d && d->get_initial_bounds) {
      const cef_rect_t bounds = d->get_initial_bounds(d, window->Out());
      // An empty rectangle, in either direction, means the delegate has no wish, and the peer's
      // own bounds stay.
      if (bounds.width > 0 && bounds.height > 0) window->peer().SetBounds(bounds);
    }
    if (d && d->get_initial_show_state) window->peer().SetShowState(d->get_initial_show_state(d, window->Out()));
    window->peer().SetFrame(FrameOf(*window));
    // Comes last, when bounds, state and frame are set. Should the program close the window in
    // here, the reference from its creation still keeps it for the return below.
    if (d && d->on_window_created) d->on_window_created(d, window->Out());
    return window->Api();
  });
}

CEF_EXPORT cef_label_button_t* cef_label_button_create(cef_button_delegate_t* delegate, const cef_string_t* text) {
  return Guarded("cef_label_button_create", static_cast<cef_label_button_t*>(nullptr), [&]() -> cef_label_button_t* {
    Owned<cef_button_delegate_t> delegate_ref(delegate);
    if (!OnUi()) return nullptr;
    auto* button = NewView(ViewKind::kLabelButton, delegate_ref.Take(), FillLabelButton);
    button->peer().SetText(ToU16(text));
    return button->Api();
  });
}

CEF_EXPORT cef_menu_button_t* cef_menu_button_create(cef_menu_button_delegate_t* delegate, const cef_string_t* text) {
  return Guarded("cef_menu_button_create", static_cast<cef_menu_button_t*>(nullptr), [&]() -> cef_menu_button_t* {
    Owned<cef_menu_button_delegate_t> delegate_ref(delegate);
    if (!OnUi()) return nullptr;
    auto* button = NewView(ViewKind::kMenuButton, delegate_ref.Take(), FillMenuButton);
    button->peer().SetText(ToU16(text));
    return button->Api();
  });
}

CEF_EXPORT cef_scroll_view_t* cef_scroll_view_create(cef_view_delegate_t* delegate) {
  return Guarded("cef_scroll_view_create", static_cast<cef_scroll_view_t*>(nullptr), [&]() -> cef_scroll_view_t* {
    Owned<cef_view_delegate_t> delegate_ref(delegate);
    if (!OnUi()) return nullptr;
    return NewView(ViewKind::kScrollView, delegate_ref.Take(), FillScrollView)->Api();
  });
}

CEF_EXPORT cef_textfield_t* cef_textfield_create(cef_textfield_delegate_t* delegate) {
  return Guarded("cef_textfield_create", static_cast<cef_textfield_t*>(nullptr), [&]() -> cef_textfield_t* {
    Owned<cef_textfield_delegate_t> delegate_ref(delegate);
    if (!OnUi()) return nullptr;
    auto* field = NewView(ViewKind::kTextfield, delegate_ref.Take(), FillTextfield);
    // Set here so that a text field takes focus without the program asking for it.
    field->peer().SetFocusable(true);
    return field->Api();
  });
}

CEF_EXPORT cef_browser_view_t* cef_browser_view_create(cef_client_t* client, const cef_string_t* url,
                                                       const cef_browser_settings_t*,
                                                       cef_dictionary_value_t* extra_info,
                                                       cef_request_context_t* request_context,
                                                       cef_browser_view_delegate_t* delegate) {
  return Guarded("cef_browser_view_create", static_cast<cef_browser_view_t*>(nullptr), [&]() -> cef_browser_view_t* {
    Owned<cef_client_t> client_ref(client);
    Owned<cef_dictionary_value_t> extra_ref(extra_info);
    Owned<cef_request_context_t> context_ref(request_context);
    Owned<cef_browser_view_delegate_t> delegate_ref(delegate);
    // A browser needs a client. All four references are in guards by now, so refusing gives every
    // one of them back.
    if (!OnUi() || !client) return nullptr;
    auto* view = NewView(ViewKind::kBrowserView, delegate_ref.Take(), FillBrowserView);
    view->peer().SetFocusable(true);
    // The toolbar type is asked as the engine asks it; no back end draws a toolbar to apply it to.
    if (auto* d = view->DelegateAs<cef_browser_view_delegate_t>(); d && d->get_chrome_toolbar_type)
      d->get_chrome_toolbar_type(d);
    {
      // The braces end the lock before the browser is created, which may call the program. Until
      // `browser` is set, the lookup passes over this view.
      std::lock_guard lock(BrowserViewsMutex());
      BrowserViews().insert(view);
    }
    cef_window_info_t window{};
    window.parent_window = view->peer().Handle();
    // The client's reference moves on to the new browser, while the request context is only looked
    // at and released by its guard.
    view->browser = CreateBrowserOnUi(window, client_ref.Take(), ToU16(url), false, 0, ContextOf(request_context));
    // If creation fails the view is returned all the same, without a browser, and
    // on_browser_created is not called.
    if (view->browser) {
      view->peer().BrowserEmbedded();
      auto* d = view->DelegateAs<cef_browser_view_delegate_t>();
      if (d && d->on_browser_created) d->on_browser_created(d, view->Out(), view->browser->BrowserOut());
    }
    return view->Api();
  });
}

CEF_EXPORT cef_browser_view_t* cef_browser_view_get_for_browser(cef_browser_t* browser) {
  return Guarded("cef_browser_view_get_for_browser", static_cast<cef_browser_view_t*>(nullptr),
                 [&]() -> cef_browser_view_t* {
                   Owned<cef_browser_t> browser_ref(browser);
                   if (!OnUi() || !browser) return nullptr;
                   // Matched by identifier and not by address, so different structures for one
                   // browser lead to the same view.
                   const int id = browser->get_identifier(browser);
                   // Held through the search and until the result has its reference, since a view
                   // may be dying on another thread at the same time.
                   std::lock_guard lock(BrowserViewsMutex());
                   for (ViewNode* view : BrowserViews())
                     if (view->browser && view->browser->id() == id && view->Object().HasAtLeastOneRef())
                       return Out<cef_browser_view_t>(view);
                   return nullptr;
                 });
}

}  // extern "C"
