// The entries through which the engine tasks report to the browser component
// (IChromiumEvents) and to a views component (ICefViewDelegateEvents).
//
// A task keeps an uncounted pointer to its events object: it never keeps
// the component alive. These interfaces hold the entries the tasks call; the
// browser component's other entries join IChromiumEvents with the component.
#pragma once

#include <cstdint>

namespace tmx {

enum TCefBrowserNavigation { bnBack, bnForward, bnReload, bnReloadIgnoreCache, bnStopLoad };

class IChromiumEvents {
 public:
  virtual void doUpdateOwnPreferences() = 0;
  virtual bool doSavePreferences() = 0;
  virtual void doOnExecuteTaskOnCefThread(std::uint32_t aTaskID) = 0;
  virtual void doUpdateZoomStep(bool aInc) = 0;
  virtual void doUpdateZoomPct(bool aInc) = 0;
  virtual void doReadZoom() = 0;
  virtual void doSetZoomLevel(double aValue) = 0;
  virtual void doSetZoomPct(double aValue) = 0;
  virtual void doSetZoomStep(std::uint8_t aValue) = 0;
  virtual void doBrowserNavigation(TCefBrowserNavigation aTask) = 0;
  virtual void doSetAudioMuted(bool aValue) = 0;
  virtual void doToggleAudioMuted() = 0;

 protected:
  virtual ~IChromiumEvents() = default;
};

class ICefViewDelegateEvents {
 public:
  virtual void doCreateCustomView() = 0;

 protected:
  virtual ~ICefViewDelegateEvents() = default;
};

}  // namespace tmx
