// The entries through which the engine tasks report to the browser component
// (IChromiumEvents) and to a views component (ICefViewDelegateEvents).
//
// A task keeps an uncounted pointer to its events object: it never keeps
// the component alive.
#pragma once

#include "browser/bindings/CefChromiumEvents.h"

namespace tmx {

class ICefViewDelegateEvents {
 public:
  virtual void doCreateCustomView() = 0;

 protected:
  virtual ~ICefViewDelegateEvents() = default;
};

}  // namespace tmx
