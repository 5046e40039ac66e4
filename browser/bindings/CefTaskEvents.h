// The entries through which the engine tasks report to the browser component
// (IChromiumEvents) and to a views component (ICefViewDelegateEvents).
//
// A task keeps an uncounted pointer to its events object: it never keeps
// the component alive.
#pragma once

#include "browser/bindings/CefChromiumEvents.h"

namespace tmx {

class ICefView;

// The views component's entries: the delegate's notifications (views
// module) and the creation of its view on the engine's UI thread.
class ICefViewDelegateEvents {
 public:
  virtual void doOnGetPreferredSize(const Ref<ICefView>&, TCefSize&) {}
  virtual void doOnGetMinimumSize(const Ref<ICefView>&, TCefSize&) {}
  virtual void doOnGetMaximumSize(const Ref<ICefView>&, TCefSize&) {}
  virtual void doOnGetHeightForWidth(const Ref<ICefView>&, int, int&) {}
  virtual void doOnParentViewChanged(const Ref<ICefView>&, bool, const Ref<ICefView>&) {}
  virtual void doOnChildViewChanged(const Ref<ICefView>&, bool, const Ref<ICefView>&) {}
  virtual void doOnWindowChanged(const Ref<ICefView>&, bool) {}
  virtual void doOnLayoutChanged(const Ref<ICefView>&, const TCefRect&) {}
  virtual void doOnFocus(const Ref<ICefView>&) {}
  virtual void doOnBlur(const Ref<ICefView>&) {}
  virtual void doCreateCustomView() = 0;

 protected:
  virtual ~ICefViewDelegateEvents() = default;
};

}  // namespace tmx
