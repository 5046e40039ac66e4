/*
 * Lets program code walk the navigation history as the engine hands it over. The constructor puts
 * one C callback into the structure; the engine calls it with an entry, it finds the program
 * object behind the structure, and the virtual Visit decides whether to go on. The variants differ
 * in who answers: a fixed stop, a closure or the browser component's events.
 */
#include "browser/bindings/CefNavigationEntryVisitor.h"

#include "browser/bindings/CefNavigationEntryRef.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"

namespace tmx {

// One function pointer follows the base. A further member would be a slot the constructor does not
// fill, so the build stops instead.
static_assert(sizeof(cef_navigation_entry_visitor_t) == sizeof(cef_base_ref_counted_t) + sizeof(void*));

int CEF_CALLBACK cef_navigation_entry_visitor_visit(cef_navigation_entry_visitor_t* self,
                                                    cef_navigation_entry_t* entry, int current, int index,
                                                    int total) {
  return GuardEngineCallback("cef_navigation_entry_visitor_visit", 0, [&] {
    // The entry's reference is the program's whatever happens: the wrapper gives it back.
    const Ref<ICefNavigationEntry> wrapped = TCefNavigationEntryRef::UnWrap(entry);
    auto* visitor = dynamic_cast<TCefNavigationEntryVisitorOwn*>(CefGetObject(self));
    if (visitor == nullptr) return 0;
    return visitor->Visit(wrapped, current != 0, index, total) ? 1 : 0;
  });
}

TCefNavigationEntryVisitorOwn::TCefNavigationEntryVisitorOwn()
    : TCefBaseRefCountedOwn(sizeof(cef_navigation_entry_visitor_t)) {
  // Derived visitors need no callback of their own, because this one reaches them through the
  // virtual Visit.
  DataAs<cef_navigation_entry_visitor_t>()->visit = cef_navigation_entry_visitor_visit;
}

bool TCefNavigationEntryVisitorOwn::Visit(const Ref<ICefNavigationEntry>& aEntry, bool aCurrent, int aIndex,
                                          int aTotal) {
  (void)aEntry;
  (void)aCurrent;
  (void)aIndex;
  (void)aTotal;
  return false;
}

bool TCefFastNavigationEntryVisitor::Visit(const Ref<ICefNavigationEntry>& aEntry, bool aCurrent, int aIndex,
                                           int aTotal) {
  // An empty closure is not called; it counts as the answer to stop.
  return FVisitor ? FVisitor(aEntry, aCurrent, aIndex, aTotal) : false;
}

bool TCustomCefNavigationEntryVisitor::Visit(const Ref<ICefNavigationEntry>& aEntry, bool aCurrent,
                                             int aIndex, int aTotal) {
  // The closure below writes this by reference, so it has to run before Report returns; if it does
  // not run, false remains and the walk stops.
  bool result = false;
  FEvents.Report("TCustomCefNavigationEntryVisitor.Visit", false, [&](IChromiumEvents& aEvents) {
    result = aEvents.doNavigationVisitorResultAvailable(aEntry, aCurrent, aIndex, aTotal);
  });
  return result;
}

}  // namespace tmx
