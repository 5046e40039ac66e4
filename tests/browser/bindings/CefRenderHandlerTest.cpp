// The render handler called the way the engine calls it, through its
// structure: what reaches the browser component, the view rectangle's
// fallback size, in/out records written back, every engine object given back
// once, and no exception crossing into the engine.
#include "browser/bindings/CefRenderHandler.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "browser/bindings/CefClientHandler.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "tests/browser/bindings/RecordingChromiumEvents.h"
#include "tests/browser/bindings/TestEngineObject.h"

namespace tmx {
namespace {

using test::RecordingChromiumEvents;
using test::Structure;
using test::TestEngineObject;

// A windowless component: answers the rectangle it is given and keeps what
// the paint and drag entries received.
class WindowlessEvents : public RecordingChromiumEvents {
 public:
  // The base counts the call first, so a raising one is counted as well. After that Width and
  // Height are applied independently, and a null pointer leaves that field as the engine sent it.
  void doOnGetViewRect(const Ref<ICefBrowser>& browser, TCefRect& rect) override {
    RecordingChromiumEvents::doOnGetViewRect(browser, rect);
    if (Raise) throw Exception("no view");
    if (Width) rect.width = *Width;
    if (Height) rect.height = *Height;
  }
  void doOnPaint(const Ref<ICefBrowser>& browser, TCefPaintElementType type, std::size_t dirtyRectsCount,
                 PCefRectArray dirtyRects, const void* buffer, int width, int height) override {
    RecordingChromiumEvents::doOnPaint(browser, type, dirtyRectsCount, dirtyRects, buffer, width, height);
    // Stores only the address, not the pixels. It is good for comparison with the engine's pointer
    // and must not be read after the buffer is gone.
    PaintBuffer = buffer;
    PaintRects = dirtyRectsCount;
    PaintWidth = width;
    PaintHeight = height;
    HadBrowser = static_cast<bool>(browser);
  }
  bool doOnStartDragging(const Ref<ICefBrowser>& browser, const Ref<ICefDragData>& dragData,
                         std::uint32_t allowedOps, int x, int y) override {
    HadDragData = static_cast<bool>(dragData);
    // The answer comes from the recording base, which the test steers through Answers.
    return RecordingChromiumEvents::doOnStartDragging(browser, dragData, allowedOps, x, y);
  }
  void doGetTouchHandleSize(const Ref<ICefBrowser>& browser, TCefHorizontalAlignment orientation,
                            TCefSize& size) override {
    RecordingChromiumEvents::doGetTouchHandleSize(browser, orientation, size);
    // Adds to the size instead of setting it, so the result shows both that the engine's values
    // came in and that the changed ones went back.
    size.width += 10;
    size.height += 20;
  }
  // Set on construction, because the client test below expects a render handler from this
  // component and none from one without the flag.
  WindowlessEvents() { Windowless = true; }

  // Pointers, so that "gives no answer" (null) can be told apart from an answer of 0.
  const int* Width = nullptr;
  const int* Height = nullptr;
  bool Raise = false;
  const void* PaintBuffer = nullptr;
  std::size_t PaintRects = 0;
  int PaintWidth = 0, PaintHeight = 0;
  bool HadBrowser = false;
  // Starts at true, so the check after a drag without data can only pass if the call set it to
  // false.
  bool HadDragData = true;
};

// A width or height that is not positive is replaced, each on its own: 800 for the width, 600 for
// the height. With -5 and 300 the engine gets 800 by 300. The position 7, 9 stays as it was, also
// when the component raises.
TEST(CefRenderHandlerTest, TheViewRectangleFallsBackTo800By600AndKeepsItsPosition) {
  const int zero = 0, minus = -5, three_hundred = 300, wide = 1024;
  struct Case {
    const char* name;
    const int* width;
    const int* height;
    bool raise;
    cef_rect_t expected;
  } cases[] = {{"left at zero", &zero, &zero, false, {7, 9, 800, 600}},
               {"negative width", &minus, &three_hundred, false, {7, 9, 800, 300}},
               {"answered", &wide, &three_hundred, false, {7, 9, 1024, 300}},
               {"raised", nullptr, nullptr, true, {7, 9, 800, 600}}};
  // Shared by all the cases and the calls after them, so one count at the end covers six
  // hand-overs: four from the table and two without a component.
  TestEngineObject<cef_browser_t> browser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowlessEvents events;
    events.Width = c.width;
    events.Height = c.height;
    events.Raise = c.raise;
    const Ref<ICefRenderHandler> handler = MakeRef<TCustomRenderHandler>(&events);
    auto* s = Structure<cef_render_handler_t>(handler);
    // The size starts at zero. In the raised case the component sets nothing, so these zeros are
    // what the fallback replaces.
    cef_rect_t rect{7, 9, 0, 0};
    ::testing::internal::CaptureStderr();
    // Stderr is captured around the call just to keep the raised case's report out of the test
    // output; the captured text is not checked.
    s->get_view_rect(s, browser.HandOver(), &rect);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(events.Count("doOnGetViewRect"), 1);
    EXPECT_EQ(rect.x, c.expected.x);
    EXPECT_EQ(rect.y, c.expected.y);
    EXPECT_EQ(rect.width, c.expected.width);
    EXPECT_EQ(rect.height, c.expected.height);
  }
  // Without a component behind it the engine still gets a view.
  const Ref<ICefRenderHandler> orphan = MakeRef<TCefRenderHandlerOwn>();
  auto* s = Structure<cef_render_handler_t>(orphan);
  // Only the width needs the fallback here: -1 becomes 800 and the 50 is kept, which shows that
  // the rule does not depend on a component being present.
  cef_rect_t rect{1, 2, -1, 50};
  s->get_view_rect(s, browser.HandOver(), &rect);
  EXPECT_EQ(rect.width, 800);
  EXPECT_EQ(rect.height, 50);
  // With no rectangle there is nothing to fill in, yet the browser's reference still has to be
  // given back.
  s->get_view_rect(s, browser.HandOver(), nullptr);
  EXPECT_EQ(browser.refs, 1) << "each browser handed over is given back once";
}

TEST(CefRenderHandlerTest, PaintsDragsAndTouchHandlesReachTheComponentUnchanged) {
  WindowlessEvents events;
  const Ref<ICefRenderHandler> handler = MakeRef<TCustomRenderHandler>(&events);
  auto* s = Structure<cef_render_handler_t>(handler);
  TestEngineObject<cef_browser_t> browser;
  TestEngineObject<cef_drag_data_t> drag;

  // Two by two pixels of four bytes each, 16 in all, matching the width and height passed to
  // on_paint.
  const unsigned char pixels[2 * 2 * 4] = {};
  const cef_rect_t dirty[2] = {{0, 0, 1, 1}, {1, 1, 1, 1}};
  s->on_paint(s, browser.HandOver(), PET_VIEW, 2, dirty, pixels, 2, 2);
  EXPECT_EQ(events.PaintBuffer, pixels) << "the engine's buffer is handed on, not copied";
  EXPECT_EQ(events.PaintRects, 2u);
  EXPECT_EQ(events.PaintWidth, 2);
  EXPECT_EQ(events.PaintHeight, 2);
  EXPECT_TRUE(events.HadBrowser);

  // Answers is looked up by the method's name. The true set here comes back to the engine as the
  // int 1, for both drags that follow.
  events.Answers["doOnStartDragging"] = true;
  EXPECT_EQ(s->start_dragging(s, browser.HandOver(), drag.HandOver(), DRAG_OPERATION_COPY, 3, 4), 1);
  // The missing drag data does not stop the call: the component is still asked and its answer
  // still returned.
  EXPECT_EQ(s->start_dragging(s, browser.HandOver(), nullptr, DRAG_OPERATION_COPY, 3, 4), 1);
  EXPECT_FALSE(events.HadDragData) << "no drag data: a nil interface";

  cef_size_t size{1, 2};
  s->get_touch_handle_size(s, browser.HandOver(), CEF_HORIZONTAL_ALIGNMENT_LEFT, &size);
  EXPECT_EQ(size.width, 11);
  EXPECT_EQ(size.height, 22);
  // Without a size or state record the component is not called at all, but the browsers handed
  // over with these two calls must still be released.
  s->get_touch_handle_size(s, browser.HandOver(), CEF_HORIZONTAL_ALIGNMENT_LEFT, nullptr);
  s->on_touch_handle_state_changed(s, browser.HandOver(), nullptr);
  EXPECT_EQ(events.Count("doGetTouchHandleSize"), 1) << "no size record: nothing called";
  EXPECT_EQ(events.Count("doOnTouchHandleStateChanged"), 0);

  // Four queries the component does not answer. The zeros and the null pointer show what the
  // engine gets then, and the sum of four counts proves that the component was asked and not
  // bypassed.
  cef_rect_t root{};
  int x = 0, y = 0;
  cef_screen_info_t screen{};
  EXPECT_EQ(s->get_root_screen_rect(s, browser.HandOver(), &root), 0);
  EXPECT_EQ(s->get_screen_point(s, browser.HandOver(), 1, 2, &x, &y), 0);
  EXPECT_EQ(s->get_screen_info(s, browser.HandOver(), &screen), 0);
  EXPECT_EQ(s->get_accessibility_handler(s), nullptr);
  EXPECT_EQ(events.Count("doOnGetRootScreenRect") + events.Count("doOnGetScreenPoint") +
                events.Count("doOnGetScreenInfo") + events.Count("doOnGetAccessibilityHandler"),
            4);

  // Once the component has cut the handler off, nothing reaches it.
  handler->RemoveReferences();
  // The structure outlives the cut-off, so the engine can still call it. The paint is dropped, the
  // count stays at 1 from the first one, and the browser is released all the same.
  s->on_paint(s, browser.HandOver(), PET_VIEW, 0, nullptr, pixels, 2, 2);
  EXPECT_EQ(events.Count("doOnPaint"), 1);
  EXPECT_EQ(browser.refs + drag.refs, 2) << "every engine object given back once";
}

// Asks two clients for their render handler, one with a windowless component and one without. Only
// the first may return one; the second answers null.
TEST(CefRenderHandlerTest, AWindowlessComponentsClientHandsOutItsRenderHandler) {
  WindowlessEvents windowless;
  RecordingChromiumEvents windowed;
  // The casts bring both objects to one pointer type, which the braced list needs for its elements
  // and the comparison with &windowless relies on too.
  for (auto* events :
       {static_cast<IChromiumEvents*>(&windowless), static_cast<IChromiumEvents*>(&windowed)}) {
    const Ref<ICefClient> client = MakeRef<TCustomClientHandler>(events, false);
    // CefGetData hands out a reference with the structure, given back by the last statement of the
    // loop body.
    auto* s = static_cast<cef_client_t*>(CefGetData(client));
    cef_render_handler_t* render = s->get_render_handler(s);
    EXPECT_EQ(render != nullptr, events == &windowless);
    // The returned handler carries a reference for the caller, so it must be dropped here or the
    // handler would outlive its client.
    if (render != nullptr) render->base.release(&render->base);
    // Cuts the client off from the events object before the references go, so that a later call
    // through the structure could not reach the component.
    client->RemoveReferences();
    s->base.release(&s->base);
  }
}

}  // namespace
}  // namespace tmx
