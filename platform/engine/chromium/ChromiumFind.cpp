/*
 * Searches by running a script in the page and passes the two numbers it returns to the find
 * handler. Each search is one evaluation with its own identifier, and nothing is kept between
 * searches but the counter: the place to go on from is the page's own selection.
 */
#include "platform/engine/chromium/ChromiumFind.h"
#include "platform/engine/chromium/DevToolsFields.h"

#include <QString>

#include "platform/engine/EngineBrowser.h"
#include "platform/engine/EngineHandlers.h"

namespace tmx::engine::chromium {

namespace {

// Selects the next match (wrapping) and answers [matches, the selected one's ordinal (0: none)]. The
// text counted is that of the page's text nodes outside scripts and styles, as window.find sees it.
constexpr const char* kFindScript = R"JS(((text, forward, matchCase) => {
  const norm = s => matchCase ? s : s.toLowerCase();
  const needle = norm(text);
  const hidden = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE']);
  const root = document.body || document.documentElement;
  if (!root || !needle) return [0, 0];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, {
    acceptNode: n => n.parentElement && hidden.has(n.parentElement.tagName) ? NodeFilter.FILTER_REJECT
                                                                             : NodeFilter.FILTER_ACCEPT});
  const nodes = [];
  for (let n; (n = walker.nextNode());) nodes.push(n);
  const count = s => {
    let c = 0;
    for (let i = s.indexOf(needle); i >= 0; i = s.indexOf(needle, i + needle.length)) ++c;
    return c;
  };
  const total = count(nodes.map(n => norm(n.data)).join(''));
  if (!total || !window.find(text, matchCase, !forward, true, false, false, false)) return [total, 0];
  const selection = window.getSelection();
  if (!selection.rangeCount) return [total, 0];
  const start = selection.getRangeAt(0);
  let before = '';
  for (const n of nodes) {
    if (n === start.startContainer) { before += norm(n.data.slice(0, start.startOffset)); break; }
    before += norm(n.data);
  }
  return [total, count(before) + 1];
}))JS";

}  // namespace

// The script counts matches without overlap over the joined text nodes, then numbers the selected
// one by counting those before it. In "cat dog cat" with the second "cat" selected, the text
// before it holds one match, so the answer is [2, 2].
void ChromiumFind::Find(const ChromiumPage& page, const std::u16string& text, bool forward, bool match_case) {
  DevToolsClient* client = link_.client();
  // Without a client or session nothing is evaluated, and the find handler gets no result for this
  // call.
  if (!client || page.session().empty()) return;
  const int identifier = ++last_identifier_;
  // Dumping the arguments as JSON quotes and escapes the text, so quotes or backslashes in it stay
  // part of the string. The call ends up as (...["cat",true,false]), which spreads the array over
  // the script's three parameters.
  const Json arguments = Json::array({QString::fromStdU16String(text).toStdString(), forward, match_case});
  std::weak_ptr<BrowserState> weak = page.State();
  client->Call(
      "Runtime.evaluate",
      {{"expression", std::string(kFindScript) + "(..." + arguments.dump() + ")"}, {"returnByValue", true}},
      page.session(), [weak, identifier](const Json& result, const std::string& error) {
        // The reply comes later, so the browser is held weakly and may be gone or closed. The
        // callback doesn't use `this`, so it needs no liveness flag.
        auto state = weak.lock();
        if (!state || state->phase() == BrowserState::Phase::kClosed) return;
        const Json value = Field(Field(result, "result", Json::object()), "value", Json::array());
        // A failed evaluation or an answer of another shape is reported as 0 matches, so the
        // handler still gets its final result.
        const bool counted = error.empty() && value.size() == 2;
        events::FindResult(*state, identifier, counted ? As<int>(value[0]) : 0, counted ? As<int>(value[1]) : 0, true);
      });
}

// No search is left running between calls, so the selection is the only thing to undo; when the
// caller wants to keep it, nothing is sent.
void ChromiumFind::StopFinding(const ChromiumPage& page, bool clear_selection) {
  DevToolsClient* client = link_.client();
  if (!client || page.session().empty() || !clear_selection) return;
  client->Call("Runtime.evaluate", {{"expression", "window.getSelection().removeAllRanges()"}},
               page.session());
}

}  // namespace tmx::engine::chromium
