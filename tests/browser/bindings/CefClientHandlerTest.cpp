// The client the browser component hands to the engine: which handlers it
// creates for which assigned events, asked for the way the engine asks (the
// client structure's getters), with every reference the engine takes given
// back; and the link to the component that RemoveReferences cuts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "browser/bindings/CefClientHandler.h"
#include "browser/host/CefBindingHelpers.h"
#include "tests/browser/bindings/RecordingChromiumEvents.h"
#include "tests/browser/bindings/TestEngineObject.h"

namespace tmx {
namespace {

using test::RecordingChromiumEvents;
using test::TestEngineObject;

// The kinds the engine can ask a client for, by getter.
struct Getter {
  // The label goes into the set KindsAnswered returns, so the expected sets in the cases must
  // spell it exactly the same, spaces and capitals included.
  const char* kind;
  // The getters return different structure types, so the table keeps them behind one signature
  // returning an untyped pointer; KindsAnswered casts the result to the counted base.
  void* (*get)(cef_client_t*);
};

// The lambda captures nothing, which lets it convert to the plain function pointer in Getter. The
// structure is passed to its own callback as the self argument, as the C interface requires, and
// the spelled-out void* return type makes all entries fit one field.
#define TMX_GETTER(kind, field)                                \
  {                                                            \
    kind, [](cef_client_t* c) -> void* { return c->field(c); } \
  }
// A kind missing from this table is never asked for, so a new getter needs a line here before the
// cases can expect its handler.
const Getter kGetters[] = {
    TMX_GETTER("audio", get_audio_handler),
    TMX_GETTER("command", get_command_handler),
    TMX_GETTER("context menu", get_context_menu_handler),
    TMX_GETTER("dialog", get_dialog_handler),
    TMX_GETTER("display", get_display_handler),
    TMX_GETTER("download", get_download_handler),
    TMX_GETTER("drag", get_drag_handler),
    TMX_GETTER("find", get_find_handler),
    TMX_GETTER("focus", get_focus_handler),
    TMX_GETTER("frame", get_frame_handler),
    TMX_GETTER("permission", get_permission_handler),
    TMX_GETTER("JavaScript dialog", get_jsdialog_handler),
    TMX_GETTER("keyboard", get_keyboard_handler),
    TMX_GETTER("life span", get_life_span_handler),
    TMX_GETTER("load", get_load_handler),
    TMX_GETTER("print", get_print_handler),
    TMX_GETTER("render", get_render_handler),
    TMX_GETTER("request", get_request_handler),
};
#undef TMX_GETTER

// The kinds the engine gets from the client; each handler it receives is
// released again, as the engine does when it is done with it.
std::set<std::string> KindsAnswered(const Ref<ICefClient>& aClient) {
  // CefGetData adds a reference for the structure pointer it returns. The release after the loop
  // pays it back; without it HasOneRef would fail in the callers.
  auto* client = static_cast<cef_client_t*>(CefGetData(aClient));
  std::set<std::string> kinds;
  for (const Getter& g : kGetters) {
    // The cast works because a counted engine structure starts with its cef_base_ref_counted_t, so
    // the handler can be released without knowing its type.
    auto* handler = static_cast<cef_base_ref_counted_t*>(g.get(client));
    if (handler == nullptr) continue;
    kinds.insert(g.kind);
    handler->release(handler);
  }
  client->base.release(&client->base);
  return kinds;
}

// Runs a table of assigned events through a fresh component and client per case, then compares the
// kinds of handler that come back with the expected set.
TEST(CefClientHandlerTest, CreatesExactlyTheHandlersOfTheAssignedEvents) {
  struct Case {
    const char* name;
    // These are event names beginning with On; the preset answers in other tests are keyed by the
    // component's entry names, which begin with doOn.
    std::set<std::string> assigned;
    bool devTools;
    std::set<std::string> kinds;
  };
  // Several events can share one handler: OnConsoleMessage and OnTitleChange together give just
  // "display". An ordinary client adds "life span" and "request" even with nothing assigned. A
  // DevTools client leaves those two out and answers only for the keyboard, so OnConsoleMessage
  // with OnPreKeyEvent gives {"keyboard"} and no display handler.
  const Case cases[] = {
      {"nothing assigned", {}, false, {"life span", "request"}},
      {"console and title",
       {"OnConsoleMessage", "OnTitleChange"},
       false,
       {"display", "life span", "request"}},
      {"the console window's events",
       {"OnBeforeContextMenu", "OnTitleChange", "OnConsoleMessage", "OnBeforeDownload", "OnDownloadUpdated",
        "OnBeforePopup", "OnAfterCreated", "OnBeforeClose", "OnClose", "OnOpenUrlFromTab"},
       false,
       {"context menu", "display", "download", "life span", "request"}},
      {"one event of each other kind",
       {"OnAudioStreamError", "OnChromeCommand", "OnLoadEnd", "OnGotFocus", "OnFileDialog", "OnKeyEvent",
        "OnJsdialog", "OnDragEnter", "OnFindResult", "OnPrintReset", "OnFrameCreated",
        "OnShowPermissionPrompt"},
       false,
       {"audio", "command", "load", "focus", "dialog", "keyboard", "JavaScript dialog", "drag", "find",
        "print", "frame", "permission", "life span", "request"}},
      {"resource and cookie events make no client handler",
       {"OnBeforeResourceLoad", "OnCanSendCookie"},
       false,
       {"life span", "request"}},
      {"DevTools client without keyboard events", {"OnConsoleMessage", "OnLoadEnd"}, true, {}},
      {"DevTools client with a keyboard event", {"OnPreKeyEvent", "OnConsoleMessage"}, true, {"keyboard"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the client so that it is destroyed after it; the client is given only a
    // plain pointer to the component.
    RecordingChromiumEvents events;
    events.Assigned = c.assigned;
    const Ref<ICefClient> client = MakeRef<TCustomClientHandler>(&events, c.devTools);
    EXPECT_EQ(KindsAnswered(client), c.kinds);
    EXPECT_TRUE(client->HasOneRef()) << "every handler and client reference given back";
  }
}

// With a null component even the life span and request handlers, which an ordinary client
// otherwise has, are withheld.
TEST(CefClientHandlerTest, AClientWithoutComponentAnswersNothing) {
  const Ref<ICefClient> client = MakeRef<TCustomClientHandler>(nullptr, false);
  EXPECT_TRUE(KindsAnswered(client).empty());
  auto* s = static_cast<cef_client_t*>(CefGetData(client));
  TestEngineObject<cef_browser_t> browser;
  TestEngineObject<cef_process_message_t> message;
  // HandOver adds the reference that the callee has to give back. A count of 1 afterwards shows
  // that the browser and the message were released although nobody handled the message; the frame
  // is null here.
  EXPECT_EQ(s->on_process_message_received(s, browser.HandOver(), nullptr, PID_RENDERER, message.HandOver()),
            0);
  EXPECT_EQ(browser.refs, 1);
  EXPECT_EQ(message.refs, 1);
  s->base.release(&s->base);
}

TEST(CefClientHandlerTest, AStructureWithoutClientBehindItGetsNoHandler) {
  RecordingChromiumEvents events;
  events.Assigned = {"OnConsoleMessage"};
  const Ref<ICefClient> client = MakeRef<TCustomClientHandler>(&events, false);
  // The same callbacks in a structure whose hidden word leads to no object.
  struct {
    // The callbacks find their owning object through the word directly in front of the structure,
    // so this member must stay right before s. Null stands for no owner.
    void* hidden = nullptr;
    cef_client_t s{};
  } copy;
  auto* own = static_cast<cef_client_t*>(CefGetData(client));
  // The assignment copies the function pointers and the base but not the word in front of the
  // original, so the copy runs the same code without an owner.
  copy.s = *own;
  own->base.release(&own->base);
  // OnConsoleMessage is assigned, so the genuine structure would answer with a display handler;
  // the null here comes from the missing owner.
  for (const Getter& g : kGetters) EXPECT_EQ(g.get(&copy.s), nullptr) << g.kind;
  EXPECT_TRUE(client->HasOneRef());
}

TEST(CefClientHandlerTest, ProcessMessagesReachTheComponentAndAnswerOne) {
  RecordingChromiumEvents events;
  // Assigned stays untouched in this test: process messages go to the component without a matching
  // assigned event.
  events.Answers["doOnProcessMessageReceived"] = true;
  const Ref<ICefClient> client = MakeRef<TCustomClientHandler>(&events, false);
  auto* s = static_cast<cef_client_t*>(CefGetData(client));
  TestEngineObject<cef_browser_t> browser;
  TestEngineObject<cef_frame_t> frame;
  TestEngineObject<cef_process_message_t> message;
  EXPECT_EQ(s->on_process_message_received(s, browser.HandOver(), frame.HandOver(), PID_RENDERER,
                                           message.HandOver()),
            1);
  EXPECT_EQ(events.Count("doOnProcessMessageReceived"), 1);
  // The structure pointer stays usable after this, because the reference from CefGetData is
  // released only at the end of the test.
  client->RemoveReferences();
  // The preset answer is still true, so the 0 can only come from the cut link.
  EXPECT_EQ(s->on_process_message_received(s, browser.HandOver(), frame.HandOver(), PID_RENDERER,
                                           message.HandOver()),
            0);
  EXPECT_EQ(events.Count("doOnProcessMessageReceived"), 1) << "no entry after RemoveReferences";
  // Each of the three objects was handed over twice, once to the handled call and once to the
  // refused one, and both paths gave the reference back.
  EXPECT_EQ(browser.refs, 1);
  EXPECT_EQ(frame.refs, 1);
  EXPECT_EQ(message.refs, 1);
  s->base.release(&s->base);
}

// After RemoveReferences every handler the client made answers its base
// default and reaches no entry of the component, though the engine still
// holds the handlers.
TEST(CefClientHandlerTest, RemoveReferencesLeavesOnlyTheDefaults) {
  RecordingChromiumEvents events;
  // These five events bring out the display, download, focus, JavaScript dialog and keyboard
  // handlers. The life span and request handlers need no event.
  events.Assigned = {"OnConsoleMessage", "OnCanDownload", "OnSetFocus", "OnJsdialog", "OnKeyEvent"};
  // With all entries preset to true, a linked handler answers 1, which differs from the default 0
  // everywhere except can_download, whose default is 1 too.
  for (const char* entry : {"doOnConsoleMessage", "doOnCanDownload", "doOnSetFocus", "doOnJsdialog",
                            "doOnKeyEvent", "doOnClose", "doOnBeforeBrowse"})
    events.Answers[entry] = true;
  const Ref<ICefClient> client = MakeRef<TCustomClientHandler>(&events, false);
  auto* c = static_cast<cef_client_t*>(CefGetData(client));
  // The handlers are fetched while the link still exists. Each getter hands over a reference, and
  // the loop at the end returns all seven.
  auto* display = c->get_display_handler(c);
  auto* download = c->get_download_handler(c);
  auto* focus = c->get_focus_handler(c);
  auto* js = c->get_jsdialog_handler(c);
  auto* keyboard = c->get_keyboard_handler(c);
  auto* lifeSpan = c->get_life_span_handler(c);
  auto* request = c->get_request_handler(c);
  TestEngineObject<cef_browser_t> browser;
  const cef_string_t empty{};
  // Starts at 1 so that the 0 checked at the end must have been written by an on_jsdialog call.
  int suppress = 1;

  // Answers of the forwarding handlers while linked, then after the cut.
  const auto answers = [&] {
    // The order of the calls fixes the positions in the expected vectors: console, download,
    // focus, dialog, key, close, browse.
    std::vector<int> a;
    a.push_back(
        display->on_console_message(display, browser.HandOver(), LOGSEVERITY_INFO, &empty, &empty, 1));
    a.push_back(download->can_download(download, browser.HandOver(), &empty, &empty));
    a.push_back(focus->on_set_focus(focus, browser.HandOver(), FOCUS_SOURCE_SYSTEM));
    a.push_back(js->on_jsdialog(js, browser.HandOver(), &empty, JSDIALOGTYPE_ALERT, &empty, &empty, nullptr,
                                &suppress));
    a.push_back(keyboard->on_key_event(keyboard, browser.HandOver(), nullptr, nullptr));
    a.push_back(lifeSpan->do_close(lifeSpan, browser.HandOver()));
    a.push_back(request->on_before_browse(request, browser.HandOver(), nullptr, nullptr, 0, 0));
    return a;
  };
  EXPECT_EQ(answers(), (std::vector<int>{1, 1, 1, 1, 1, 1, 1}));
  // Remembering the length of the whole log catches a call to any recorded entry. It is needed for
  // can_download, whose answer is 1 before and after the cut and so cannot tell whether the
  // component was asked.
  const std::size_t reached = events.Log().size();
  client->RemoveReferences();
  EXPECT_EQ(answers(), (std::vector<int>{0, 1, 0, 0, 0, 0, 0})) << "can_download stays allowed";
  EXPECT_EQ(events.Log().size(), reached) << "no entry reached after the cut";
  EXPECT_EQ(suppress, 0);
  // Two rounds of seven calls made fourteen hand-overs, all returned.
  EXPECT_EQ(browser.refs, 1);

  for (cef_base_ref_counted_t* h : {&display->base, &download->base, &focus->base, &js->base, &keyboard->base,
                                    &lifeSpan->base, &request->base})
    h->release(h);
  c->base.release(&c->base);
  EXPECT_TRUE(client->HasOneRef());
}

}  // namespace
}  // namespace tmx
