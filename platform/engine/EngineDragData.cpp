/*
 * Keeps the contents of a drag behind the C drag-data structure. NewDragData moves a plain record
 * into a new object, the program reads and edits it through the function table, and ContentsOf
 * copies the record out again for the back end. Whether an object can be edited is fixed when it
 * is made; the setters and file calls of a read-only one change nothing and report nothing. No
 * lock guards the contents, so edits and reads of one object must not run at the same time.
 */
#include "platform/engine/EngineDragData.h"

namespace tmx::engine {

namespace {

using D = cef_drag_data_t;

class DragDataImpl : public ApiObject<D> {
 public:
  DragDataImpl(DragContents contents, bool read_only)
      : contents_(std::move(contents)), read_only_(read_only) {
    D* a = Api();
    a->clone = Catching([](D* self) -> D* {
      // The clone is writable even when its source is read-only. It gets a copy of the contents,
      // so edits to it do not show in the source.
      auto* me = Me(self);
      return me ? NewDragData(me->contents_, false) : nullptr;
    });
    a->is_read_only = Catching([](D* self) -> int { return Me(self) && Me(self)->read_only_ ? 1 : 0; });
    // The kind is worked out from what is filled in, not stored. A drag with a link and a file is
    // both at once, and setting an empty link address makes it stop being a link.
    a->is_link =
        Catching([](D* self) -> int { return Me(self) && !Me(self)->contents_.link_url.empty() ? 1 : 0; });
    a->is_fragment = Catching([](D* self) -> int {
      auto* me = Me(self);
      return me && (!me->contents_.fragment_text.empty() || !me->contents_.fragment_html.empty()) ? 1 : 0;
    });
    a->is_file =
        Catching([](D* self) -> int { return Me(self) && !Me(self)->contents_.files.empty() ? 1 : 0; });
    a->get_link_url = Text<&DragContents::link_url>();
    a->get_link_title = Text<&DragContents::link_title>();
    a->get_link_metadata = Text<&DragContents::link_metadata>();
    a->get_fragment_text = Text<&DragContents::fragment_text>();
    a->get_fragment_html = Text<&DragContents::fragment_html>();
    a->get_fragment_base_url = Text<&DragContents::fragment_base_url>();
    // Gives the display name of the first file, the second half of the pair, and null when there
    // are no files.
    a->get_file_name = Catching([](D* self) -> cef_string_userfree_t {
      auto* me = Me(self);
      return me && !me->contents_.files.empty() ? NewUserFree(me->contents_.files.front().second, true)
                                                : nullptr;
    });
    // File contents exist only for a drag that leaves the engine: none here.
    a->get_file_contents = Catching([](D*, struct _cef_stream_writer_t* writer) -> size_t {
      // The call receives a reference to the writer, which has to be released although nothing is
      // written. The cast works because the API's reference-counted structures begin with the same
      // base.
      ReleaseStruct(reinterpret_cast<cef_completion_callback_t*>(writer));
      return 0;
    });
    a->get_file_names = Catching([](D* self, cef_string_list_t names) -> int {
      auto* me = Me(self);
      if (!me || !names || me->contents_.files.empty()) return 0;
      for (const auto& file : me->contents_.files) {
        // The path stands in for a missing display name: ("/tmp/a.txt", "") adds "/tmp/a.txt",
        // while ("/tmp/a.txt", "Notes") adds "Notes". The list makes its own copy, so a view of
        // the string is enough.
        const cef_string_t name = View(file.second.empty() ? file.first : file.second);
        cef_string_list_append(names, &name);
      }
      return 1;
    });
    a->set_link_url = SetText<&DragContents::link_url>();
    a->set_link_title = SetText<&DragContents::link_title>();
    a->set_link_metadata = SetText<&DragContents::link_metadata>();
    a->set_fragment_text = SetText<&DragContents::fragment_text>();
    a->set_fragment_html = SetText<&DragContents::fragment_html>();
    a->set_fragment_base_url = SetText<&DragContents::fragment_base_url>();
    // There are no file contents to reset, but the entry is filled so that the program can call
    // it.
    a->reset_file_contents = Catching([](D*) {});
    a->add_file = Catching([](D* self, const cef_string_t* path, const cef_string_t* display_name) {
      auto* me = Me(self);
      // A file without a path is not added, nor is one offered to a read-only drag.
      if (me && !me->read_only_ && path && path->length)
        me->contents_.files.emplace_back(ToU16(path), ToU16(display_name));
    });
    a->clear_filenames = Catching([](D* self) {
      if (auto* me = Me(self); me && !me->read_only_) me->contents_.files.clear();
    });
    a->get_image = Catching([](D*) -> cef_image_t* { return nullptr; });  // this library has no images
    a->get_image_hotspot = Catching([](D*) -> cef_point_t { return {0, 0}; });
    a->has_image = Catching([](D*) -> int { return 0; });
  }

  const DragContents& contents() const { return contents_; }

 private:
  static DragDataImpl* Me(D* self) { return From<DragDataImpl>(self); }

  // The field is a template argument rather than a captured variable, because the function table
  // holds plain C function pointers, which cannot carry captures. Each field thus gets a getter of
  // its own.
  template <std::u16string DragContents::*Field>
  static decltype(D::get_link_url) Text() {
    return Catching([](D* self) -> cef_string_userfree_t {
      auto* me = Me(self);
      return me ? NewUserFree(me->contents_.*Field, true) : nullptr;
    });
  }
  // A read-only drag keeps what it carries.
  template <std::u16string DragContents::*Field>
  static decltype(D::set_link_url) SetText() {
    return Catching([](D* self, const cef_string_t* text) {
      if (auto* me = Me(self); me && !me->read_only_) me->contents_.*Field = ToU16(text);
    });
  }

  DragContents contents_;
  // Fixed for the object's life; a program that wants to edit a read-only drag has to clone it.
  const bool read_only_;
};

}  // namespace

cef_drag_data_t* NewDragData(DragContents contents, bool read_only) {
  return (new DragDataImpl(std::move(contents), read_only))->Api();
}

// Returns a copy and leaves the caller's reference to `data` alone, so the caller still has to
// release it.
DragContents ContentsOf(cef_drag_data_t* data) {
  auto* impl = ApiObject<D>::From<DragDataImpl>(data);
  return impl ? impl->contents() : DragContents();
}

}  // namespace tmx::engine

using namespace tmx::engine;

extern "C" {

CEF_EXPORT struct _cef_drag_data_t* cef_drag_data_create(void) {
  // Starts empty and writable, ready for the program's setters.
  return Guarded("cef_drag_data_create", static_cast<cef_drag_data_t*>(nullptr),
                 [] { return NewDragData(DragContents(), false); });
}

}  // extern "C"
