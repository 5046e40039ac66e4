// Program objects that visit a browser's navigation history one entry at a
// time: the visitor that answers stop by default, and the form that asks a
// closure (made by the browser host wrapper's GetNavigationEntriesProc).
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefChromiumEventsLink.h"

namespace tmx {

class TCefNavigationEntryVisitorOwn : public TCefBaseRefCountedOwn, public ICefNavigationEntryVisitor {
 public:
  TCefNavigationEntryVisitorOwn();
  bool Visit(const Ref<ICefNavigationEntry>& aEntry, bool aCurrent, int aIndex, int aTotal) override;

 protected:
  ~TCefNavigationEntryVisitorOwn() override = default;
};

class TCefFastNavigationEntryVisitor : public TCefNavigationEntryVisitorOwn {
 public:
  explicit TCefFastNavigationEntryVisitor(TCefNavigationEntryVisitorProc aVisitor)
      : FVisitor(std::move(aVisitor)) {}
  bool Visit(const Ref<ICefNavigationEntry>& aEntry, bool aCurrent, int aIndex, int aTotal) override;

 protected:
  ~TCefFastNavigationEntryVisitor() override = default;

 private:
  TCefNavigationEntryVisitorProc FVisitor;
};

// Hands each history entry to the browser component, which answers whether
// to go on (stop when it does not answer).
class TCustomCefNavigationEntryVisitor : public TCefNavigationEntryVisitorOwn {
 public:
  explicit TCustomCefNavigationEntryVisitor(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  bool Visit(const Ref<ICefNavigationEntry>& aEntry, bool aCurrent, int aIndex, int aTotal) override;

 protected:
  ~TCustomCefNavigationEntryVisitor() override = default;

 private:
  TChromiumEventsLink FEvents;
};

// The engine's visit callback of every TCefNavigationEntryVisitorOwn: 1 goes
// on to the next entry, 0 stops.
int CEF_CALLBACK cef_navigation_entry_visitor_visit(cef_navigation_entry_visitor_t* self,
                                                    cef_navigation_entry_t* entry, int current, int index,
                                                    int total);

}  // namespace tmx
