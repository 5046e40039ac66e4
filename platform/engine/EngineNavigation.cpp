// Navigation entries: read-only copies of one history entry, handed to the program's visitors.
#include "platform/engine/EngineBrowser.h"

namespace tmx::engine {

namespace {

using E = cef_navigation_entry_t;

// Holds its own copy of the entry, so the structure stays readable after the history it came from
// has changed. The constructor only fills the function table; each data getter finds the object
// again through Me, and a structure of another kind gets a neutral answer: 0, null text or
// TT_EXPLICIT.
class NavigationEntryImpl : public ApiObject<E> {
 public:
  explicit NavigationEntryImpl(NavigationEntryData data) : data_(std::move(data)) {
    E* a = Api();
    a->is_valid = Catching([](E* self) -> int { return Me(self) ? 1 : 0; });
    a->get_url =
        Catching([](E* self) -> cef_string_userfree_t { return Text(self, &NavigationEntryData::url); });
    a->get_display_url = Catching(
        [](E* self) -> cef_string_userfree_t { return Text(self, &NavigationEntryData::display_url); });
    a->get_original_url = Catching(
        [](E* self) -> cef_string_userfree_t { return Text(self, &NavigationEntryData::original_url); });
    a->get_title =
        Catching([](E* self) -> cef_string_userfree_t { return Text(self, &NavigationEntryData::title); });
    a->get_transition_type = Catching(
        [](E* self) -> cef_transition_type_t { return Me(self) ? Me(self)->data_.transition : TT_EXPLICIT; });
    a->has_post_data =
        Catching([](E* self) -> int { return Me(self) && Me(self)->data_.has_post_data ? 1 : 0; });
    a->get_completion_time =
        Catching([](E* self) -> cef_basetime_t { return {Me(self) ? Me(self)->data_.completion_time : 0}; });
    a->get_http_status_code =
        Catching([](E* self) -> int { return Me(self) ? Me(self)->data_.http_status : 0; });
    // No certificate information reaches the library from either back end.
    a->get_sslstatus = Catching([](E*) -> struct _cef_sslstatus_t* { return nullptr; });
  }

 private:
  static NavigationEntryImpl* Me(E* self) { return From<NavigationEntryImpl>(self); }
  // The member pointer picks which text to hand out, so the four text getters share one lookup.
  // Empty text and a structure of another kind both come back as null; anything else is a new
  // string for the receiver.
  static cef_string_userfree_t Text(E* self, std::u16string NavigationEntryData::*field) {
    return Guarded("cef_navigation_entry_t", static_cast<cef_string_userfree_t>(nullptr),
                   [&]() -> cef_string_userfree_t {
                     auto* me = Me(self);
                     return me ? NewUserFree(me->data_.*field, true) : nullptr;
                   });
  }

  NavigationEntryData data_;
};

// Calls the visitor once; false when it asks to stop.
bool VisitOne(cef_navigation_entry_visitor_t* visitor, const NavigationEntryData& entry, bool current,
              int index, int total) {
  // The new object starts with a count of 1, and that one reference goes to the visitor, which is
  // why nothing is released here.
  cef_navigation_entry_t* out = NewNavigationEntry(entry);
  // A visitor that throws counts as one that asked to stop.
  return Guarded("cef_navigation_entry_visitor_t.visit", false,
                 [&] { return visitor->visit(visitor, out, current ? 1 : 0, index, total) != 0; });
}

}  // namespace

cef_navigation_entry_t* NewNavigationEntry(const NavigationEntryData& data) {
  return (new NavigationEntryImpl(data))->Api();
}

void VisitNavigationEntries(const NavigationHistory& history, bool current_only,
                            cef_navigation_entry_visitor_t* visitor) {
  if (!visitor || !visitor->visit) return;
  const int total = static_cast<int>(history.entries.size());
  if (current_only) {
    // A lone current entry is reported as index 0 of 1 wherever it stands: with 5 entries and
    // current at 3, the visitor sees 0 and 1. A current of -1 or past the end means no call at
    // all.
    if (history.current >= 0 && history.current < total)
      VisitOne(visitor, history.entries[static_cast<size_t>(history.current)], true, 0, 1);
    return;
  }
  for (int i = 0; i < total; ++i) {
    if (!VisitOne(visitor, history.entries[static_cast<size_t>(i)], i == history.current, i, total)) break;
  }
}

}  // namespace tmx::engine
