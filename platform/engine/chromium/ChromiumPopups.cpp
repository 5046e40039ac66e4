/*
 * Joins two reports of one popup, the opener's Page.windowOpen and the browser's
 * Target.targetCreated, which can arrive in either order. The first to come waits in a queue under
 * the opener's target id, openings_ or targets_, and the second takes the oldest entry from the
 * other queue. Each wait is bounded by a delayed UI task: a lone target is offered with its
 * address alone, a lone opening is dropped. Offer asks the opener's handler and then has the
 * target adopted by a new browser or closed.
 */
#include "platform/engine/chromium/ChromiumPopups.h"
#include "platform/engine/chromium/DevToolsFields.h"

#include <QString>
#include <algorithm>

#include "platform/engine/EngineBrowser.h"
#include "platform/engine/EngineObject.h"
#include "platform/engine/EngineRuntime.h"

namespace tmx::engine::chromium {

namespace {

// How long a popup target waits for its opener's word before it is offered without it.
constexpr int kPairingBoundMs = 1000;

// "left=10", "width=300", ...: the window's place and size, when the page gave them.
cef_popup_features_t FeaturesOf(const std::vector<std::string>& features) {
  cef_popup_features_t f{};
  // The bars are reported visible whatever the page asked for; the loop reads only place and size.
  f.menuBarVisible = f.statusBarVisible = f.toolBarVisible = f.scrollbarsVisible = 1;
  for (const std::string& feature : features) {
    const size_t equals = feature.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = feature.substr(0, equals);
    // For "width=300" the '=' is at 5, so the name is "width" and the value 300. Text that is no
    // number reads as 0 and still marks the field as set.
    const int value = std::atoi(feature.c_str() + equals + 1);
    if (name == "left" || name == "screenx") f.x = value, f.xSet = 1;
    if (name == "top" || name == "screeny") f.y = value, f.ySet = 1;
    if (name == "width" || name == "innerwidth") f.width = value, f.widthSet = 1;
    if (name == "height" || name == "innerheight") f.height = value, f.heightSet = 1;
  }
  return f;
}

// Takes the oldest entry under `key`; `out` is left alone when there is none. An emptied queue
// leaves the map, so openers with nothing waiting take no room.
template <class T>
bool PopFront(std::map<std::string, std::deque<T>>& queues, const std::string& key, T& out) {
  auto it = queues.find(key);
  if (it == queues.end() || it->second.empty()) return false;
  out = std::move(it->second.front());
  it->second.pop_front();
  if (it->second.empty()) queues.erase(it);
  return true;
}

}  // namespace

bool ChromiumPopups::OnEvent(const std::string& method, const Json& params) {
  if (method == "Target.targetDestroyed") {
    ClosedByItself(Field(params, "targetId", std::string()));
    return false;
  }
  if (method != "Target.targetCreated") return false;
  const Json info = Field(params, "targetInfo", Json::object());
  const std::string opener = Field(info, "openerId", std::string());
  // Only a page target whose opener is a page link_ knows is a popup here; other targets are left
  // to the caller.
  if (Field(info, "type", std::string()) != "page" || opener.empty() || !link_.page(opener)) return false;
  const std::string target = Field(info, "targetId", std::string());
  Opening opening;
  if (PopFront(openings_, opener, opening)) {
    Offer(opener, target, opening);
    return true;
  }
  targets_[opener].push_back(target);
  // The task may run after this object is gone: it holds a weak pointer to alive_ and touches
  // members only when that still locks.
  std::weak_ptr<bool> alive = alive_;
  Runtime::Get().Post(
      TID_UI,
      [this, alive, opener, target, url = Field(info, "url", std::string())] {
        if (alive.lock()) OfferUnpaired(opener, target, url);
      },
      kPairingBoundMs);
  return true;
}

void ChromiumPopups::OnPageEvent(const ChromiumPage& page, const std::string& method, const Json& params) {
  if (method != "Page.windowOpen") return;
  Opening opening;
  opening.url = Field(params, "url", std::string());
  opening.name = Field(params, "windowName", std::string());
  opening.user_gesture = Field(params, "userGesture", false);
  for (const Json& feature : Field(params, "windowFeatures", Json::array()))
    if (feature.is_string()) opening.features.push_back(feature.get<std::string>());
  std::string target;
  if (PopFront(targets_, page.target(), target)) return Offer(page.target(), target, opening);
  // An opening no new target follows (a named window the page opened before, now navigated) is
  // dropped after the same bound, so that it is never paired with a later popup.
  opening.serial = ++last_serial_;
  openings_[page.target()].push_back(opening);
  std::weak_ptr<bool> alive = alive_;
  Runtime::Get().Post(
      TID_UI,
      [this, alive, opener = page.target(), serial = opening.serial] {
        if (!alive.lock()) return;
        auto it = openings_.find(opener);
        if (it == openings_.end()) return;
        // Found by serial, since openings ahead of it may have been paired and two can have the
        // same address. When this one was paired, nothing matches.
        std::erase_if(it->second, [serial](const Opening& o) { return o.serial == serial; });
        if (it->second.empty()) openings_.erase(it);
      },
      kPairingBoundMs);
}

void ChromiumPopups::OfferUnpaired(const std::string& opener, const std::string& target,
                                   const std::string& url) {
  auto it = targets_.find(opener);
  if (it == targets_.end()) return;
  auto& waiting = it->second;
  const auto found = std::find(waiting.begin(), waiting.end(), target);
  if (found == waiting.end()) return;  // paired meanwhile
  waiting.erase(found);
  if (waiting.empty()) targets_.erase(it);
  // With no word from the page, the name and features stay empty and user_gesture stays false, and
  // the handler is told so.
  Opening opening;
  opening.url = url;
  Offer(opener, target, opening);
}

// A page that closed itself (a popup's window.close()) closes its browser in the engine's order; the
// targets the engine closes are no open page by then.
void ChromiumPopups::ClosedByItself(const std::string& target) {
  ChromiumPage* page = link_.page(target);
  auto state = page ? page->State() : nullptr;
  if (state) RequestClose(state, false);
}

void ChromiumPopups::Offer(const std::string& opener, const std::string& target, const Opening& opening) {
  ChromiumPage* page = link_.page(opener);
  // An opener that is gone leaves `state` null: the handler is not asked and the target is closed.
  auto state = page ? page->State() : nullptr;
  const cef_popup_features_t features = FeaturesOf(opening.features);
  cef_window_info_t window{};
  // Bounds are given only with both sizes; "width=300" alone leaves them zero. A missing left or
  // top counts as 0.
  if (features.widthSet && features.heightSet)
    window.bounds = {features.x, features.y, features.width, features.height};
  cef_client_t* client = state ? Share(state->client()) : nullptr;
  const bool allowed =
      state && events::BeforePopup(*state, FromUtf8(opening.url), FromUtf8(opening.name),
                                   WOD_NEW_FOREGROUND_TAB, opening.user_gesture, features, window, &client);
  std::shared_ptr<BrowserState> popup;
  if (allowed) {
    const cef_window_handle_t opener_window = state->core() ? state->core()->WindowHandle() : 0;
    // The lambda holds references to this call's locals, so it must run before Offer returns.
    popup = CreateBrowserOnUi(
        window, client, u"", true, opener_window, state->context(),
        [&](const std::shared_ptr<BrowserState>& s) { return link_.adopt(s, window, target); });
    client = nullptr;  // taken over by the browser, made or not
  }
  ReleaseStruct(client);
  if (popup) return;
  // Reached on a refusal and also when the browser could not be made; the target would otherwise
  // stay open without a browser.
  if (DevToolsClient* devtools = link_.client()) devtools->Call("Target.closeTarget", {{"targetId", target}});
}

}  // namespace tmx::engine::chromium
