// A windowless browser component over the engine library's fake back end, which writes down every
// input call its browser host receives: the component's forwarding operations reach the host with
// their arguments only once the browser is initialized; the drag-and-drop bridge is made once, only
// for a windowless browser; a system drag over the program's window reaches the page and is answered
// with the operation the page last reported; a drag the page starts is taken over only when it can be
// copied, and then run later on the GUI thread, ending at the browser's host.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/bindings/CefDownloadRef.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefFileChecks.h"
#include "browser/host/ChromiumCore.h"
#include "tests/platform/engine/QtEventPump.h"
#include "tests/browser/host/FakeEngineFunctions.h"

namespace tmx {
namespace {

using test::FakeFlush;
using test::FakeFunction;

// The input the browser's host received since the last look.
std::string InputLog(int aBrowserId) {
  char buffer[8192] = {};
  FakeFlush();
  const int lines = FakeFunction<int (*)(int, char*, size_t)>("tmx_fake_input_log")(aBrowserId, buffer, sizeof buffer);
  EXPECT_GE(lines, 0);
  return buffer;
}

// The toolkit's application (the drop-target window) and the engine, once per test program.
class WindowlessEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "windowless-test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    FQt = std::make_unique<QApplication>(argc, argv);
    test::StartFakeEngine(FApp);
  }
  void TearDown() override {
    FApp->ShutDown();
    FApp.reset();
    FQt.reset();
  }

 private:
  std::unique_ptr<QApplication> FQt;
  std::unique_ptr<TCefApplicationCore> FApp;
};

const ::testing::Environment* const kEngine = ::testing::AddGlobalTestEnvironment(new WindowlessEnvironment);

class WindowlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FWindow.setGeometry(100, 50, 400, 300);
    FChromium = std::make_unique<TChromium>(nullptr);
    FChromium->SetDefaultUrl("about:blank");
  }
  void TearDown() override {
    if (FChromium->BrowserCount() > 0) {
      FChromium->CloseAllBrowsers();
      FakeFlush();
    }
    FChromium.reset();
  }
  void CreateWindowless() {
    ASSERT_TRUE(FChromium->CreateBrowser(0, TRect{}));
    FakeFlush();
    ASSERT_TRUE(FChromium->Initialized());
    ASSERT_TRUE(FChromium->IsOSR());
    InputLog(FChromium->BrowserId());  // what the creation sent is not looked at
  }
  // Runs the component's queued messages (the start of a page's drag).
  static void RunQueued() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  std::string Log() { return InputLog(FChromium->BrowserId()); }
  // The view coordinates of a point of the window (the application's device scale applied).
  static std::string At(int aX, int aY) {
    TCefMouseEvent event{aX, aY, 0};
    DeviceToLogical(event, GlobalCEFApp->DeviceScaleFactor());
    return std::to_string(event.x) + " " + std::to_string(event.y);
  }

  QWidget FWindow;
  std::unique_ptr<TChromium> FChromium;
};

TEST_F(WindowlessTest, EachInputCallReachesTheBrowserHostWithItsArgumentsOnceInitialized) {
  TCefKeyEvent key{};
  key.type = KEYEVENT_CHAR;
  key.windows_key_code = 65;
  key.character = u'á';
  const TCefMouseEvent mouse{12, 34, EVENTFLAG_SHIFT_DOWN};
  TCefTouchEvent touch{};
  touch.id = 3;
  touch.x = 7;
  touch.y = 8;
  touch.type = CEF_TET_PRESSED;
  const TCefRange replacement{1, 2};
  const TCefRange selection{3, 3};
  const std::vector<TCefCompositionUnderline> underlines(2);
  Ref<ICefDragData> drag = TCefDragDataRef::New();
  drag->SetFragmentText("arrastado");
  struct TCall {
    std::function<void(TChromium&)> Run;
    std::string Line;
  };
  const std::vector<TCall> calls = {
      {[](TChromium& c) { c.WasResized(); }, "WasResized"},
      {[](TChromium& c) { c.WasHidden(true); }, "WasHidden 1"},
      {[](TChromium& c) { c.NotifyScreenInfoChanged(); }, "NotifyScreenInfoChanged"},
      {[](TChromium& c) { c.SendExternalBeginFrame(); }, "SendExternalBeginFrame"},
      {[&](TChromium& c) { c.SendKeyEvent(&key); }, "SendKey 3 65 225 0"},
      {[&](TChromium& c) { c.SendMouseClickEvent(&mouse, MBT_RIGHT, true, 2); }, "SendMouseClick 12 34 2 2 1 2"},
      {[&](TChromium& c) { c.SendMouseMoveEvent(&mouse, true); }, "SendMouseMove 12 34 2 1"},
      {[&](TChromium& c) { c.SendMouseWheelEvent(&mouse, -5, 120); }, "SendMouseWheel 12 34 2 -5 120"},
      {[](TChromium& c) { c.SimulateMouseWheel(0, -120); }, "SendMouseWheel 0 0 0 0 -120"},
      {[&](TChromium& c) { c.SendTouchEvent(&touch); }, "SendTouch 3 7 8 1 0"},
      {[](TChromium& c) { c.SendCaptureLostEvent(); }, "SendCaptureLost"},
      {[](TChromium& c) { c.SetFocus(true); }, "SetFocus 1"},
      {[](TChromium& c) { c.SetAccessibilityState(STATE_ENABLED); }, "SetAccessibilityState 1"},
      {[&](TChromium& c) { c.IMESetComposition("çõ", underlines, &replacement, &selection); },
       "ImeSetComposition çõ 2 1 2 3 3"},
      {[&](TChromium& c) { c.IMESetComposition("x", {}, nullptr, nullptr); }, "ImeSetComposition x 0 -1 -1 -1 -1"},
      {[&](TChromium& c) { c.IMECommitText("ok", nullptr, 1); }, "ImeCommitText ok -1 -1 1"},
      {[](TChromium& c) { c.IMEFinishComposingText(true); }, "ImeFinishComposingText 1"},
      {[](TChromium& c) { c.IMECancelComposition(); }, "ImeCancelComposition"},
      {[&](TChromium& c) { c.DragTargetDragEnter(drag, &mouse, DRAG_OPERATION_COPY); },
       "DragEnter arrastado 12 34 2 1"},
      {[&](TChromium& c) { c.DragTargetDragOver(&mouse, DRAG_OPERATION_MOVE); }, "DragOver 12 34 2 16"},
      {[](TChromium& c) { c.DragTargetDragLeave(); }, "DragLeave"},
      {[&](TChromium& c) { c.DragTargetDrop(&mouse); }, "Drop 12 34 2"},
      {[](TChromium& c) { c.DragSourceEndedAt(5, 6, DRAG_OPERATION_LINK); }, "DragSourceEndedAt 5 6 2"},
      {[](TChromium& c) { c.DragSourceSystemDragEnded(); }, "DragSourceSystemDragEnded"},
  };
  // Before the browser exists nothing goes anywhere (and nothing fails).
  for (const TCall& call : calls) call.Run(*FChromium);
  CreateWindowless();
  EXPECT_EQ(Log(), "") << "nothing sent before the creation arrives later";

  std::string expected;
  for (const TCall& call : calls) {
    call.Run(*FChromium);
    expected += call.Line + "\n";
  }
  EXPECT_EQ(Log(), expected);
}

TEST_F(WindowlessTest, TheDragAndDropBridgeIsMadeOnceAndOnlyForAWindowlessBrowser) {
  // A browser shown in a window of its own takes its drags there.
  QWidget host;
  ASSERT_TRUE(FChromium->CreateBrowser(reinterpret_cast<TCefWindowHandle>(&host), TRect{0, 0, 100, 100}));
  FakeFlush();
  ASSERT_TRUE(FChromium->Initialized());
  ASSERT_FALSE(FChromium->IsOSR());
  FChromium->InitializeDragAndDrop(&FWindow);
  EXPECT_FALSE(FChromium->DragAndDropInitialized());
  EXPECT_FALSE(FWindow.acceptDrops());
  FChromium->CloseAllBrowsers();
  FakeFlush();

  auto windowless = std::make_unique<TChromium>(nullptr);
  windowless->SetDefaultUrl("about:blank");
  ASSERT_TRUE(windowless->CreateBrowser(0, TRect{}));
  FakeFlush();
  windowless->InitializeDragAndDrop(static_cast<QWidget*>(nullptr));
  EXPECT_FALSE(windowless->DragAndDropInitialized()) << "no control, no bridge";
  windowless->InitializeDragAndDrop(&FWindow);
  EXPECT_TRUE(windowless->DragAndDropInitialized());
  EXPECT_TRUE(FWindow.acceptDrops());

  QWidget other;
  windowless->InitializeDragAndDrop(&other);
  EXPECT_FALSE(other.acceptDrops()) << "a second bridge is not made";

  windowless->ShutdownDragAndDrop();
  EXPECT_FALSE(windowless->DragAndDropInitialized());
  EXPECT_FALSE(FWindow.acceptDrops());
  windowless->InitializeDragAndDrop(&other);
  EXPECT_FALSE(windowless->DragAndDropInitialized()) << "the manager of the first one still exists";
  EXPECT_FALSE(other.acceptDrops());

  // The component goes before its window: the window's drags reach nothing of it any more.
  windowless->InitializeDragAndDrop(&FWindow);
  windowless->CloseAllBrowsers();
  FakeFlush();
  windowless.reset();
  QMimeData data;
  data.setText("late");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&FWindow, &enter);
}

TEST_F(WindowlessTest, ASystemDragOverTheWindowReachesThePageAndIsAnsweredWithThePagesOperation) {
  CreateWindowless();
  FChromium->InitializeDragAndDrop(&FWindow);
  ASSERT_TRUE(FChromium->DragAndDropInitialized());
  const std::string mouse = std::to_string(EVENTFLAG_LEFT_MOUSE_BUTTON);
  const std::string copyOrMove = std::to_string(DRAG_OPERATION_COPY | DRAG_OPERATION_MOVE);

  QMimeData data;
  data.setText("olá");
  QDragEnterEvent enter(QPoint(30, 40), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&FWindow, &enter);
  EXPECT_EQ(Log(), "DragEnter olá " + At(30, 40) + " " + mouse + " " + copyOrMove + "\nDragOver " + At(30, 40) +
                       " " + mouse + " " + copyOrMove + "\n");
  EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction) << "the page has not said what it would do: nothing";

  // The page reports that it would copy: the next answer says so.
  const auto update = FakeFunction<int (*)(int, std::uint32_t)>("tmx_fake_update_drag_cursor");
  ASSERT_EQ(update(FChromium->BrowserId(), DRAG_OPERATION_COPY), 1);
  EXPECT_EQ(FChromium->DragOperations(), static_cast<std::uint32_t>(DRAG_OPERATION_COPY));
  QDragMoveEvent move(QPoint(35, 45), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&FWindow, &move);
  EXPECT_TRUE(move.isAccepted());
  EXPECT_EQ(move.dropAction(), Qt::CopyAction);

  EXPECT_EQ(Log(), "DragOver " + At(35, 45) + " " + mouse + " " + copyOrMove + "\n");
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(&FWindow, &leave);
  EXPECT_EQ(Log(), "DragLeave\n");

  // Back over the window, and dropped.
  QDragEnterEvent again(QPoint(30, 40), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&FWindow, &again);
  EXPECT_EQ(again.dropAction(), Qt::CopyAction);
  Log();
  QDropEvent drop(QPointF(36, 46), Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&FWindow, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  EXPECT_EQ(Log(), "DragOver " + At(36, 46) + " 0 " + copyOrMove + "\nDrop " + At(36, 46) + " 0\n");
}

TEST_F(WindowlessTest, APagesDragIsTakenOverOnlyWhenItCanBeCopiedAndEndsAtTheBrowserHost) {
  CreateWindowless();
  const auto start = FakeFunction<int (*)(int, const char*, std::uint32_t, int, int)>("tmx_fake_start_dragging");
  const auto update = FakeFunction<int (*)(int, std::uint32_t)>("tmx_fake_update_drag_cursor");
  const int id = FChromium->BrowserId();

  // Without the bridge: the page keeps its drag, and the cursor reports are not kept.
  EXPECT_EQ(start(id, "texto", DRAG_OPERATION_COPY, 5, 5), 0);
  ASSERT_EQ(update(id, DRAG_OPERATION_MOVE), 1);
  EXPECT_EQ(FChromium->DragOperations(), 0u);

  FChromium->InitializeDragAndDrop(&FWindow);
  // Nothing to carry: refused, and no drag loop follows.
  EXPECT_EQ(start(id, "", DRAG_OPERATION_COPY, 5, 5), 0);
  RunQueued();
  EXPECT_EQ(Log(), "");
  // The program's handler has the last word.
  bool asked = false;
  FChromium->OnStartDragging = [&](TObject*, const Ref<ICefBrowser>&, const Ref<ICefDragData>& aData,
                                   std::uint32_t aOps, int aX, int aY, bool& aResult) {
    asked = aData && aOps == DRAG_OPERATION_COPY && aX == 5 && aY == 5;
    aResult = true;
  };
  EXPECT_EQ(start(id, "", DRAG_OPERATION_COPY, 5, 5), 1);
  EXPECT_TRUE(asked);
  RunQueued();
  EXPECT_EQ(Log(), "") << "the program took it over itself: the component runs no drag";
  FChromium->OnStartDragging = nullptr;

  // A drag with text: taken over, and run later on the GUI thread, where the system's drag loop ends
  // (here at once: no one drops it, or the Escape key cancels it).
  ASSERT_EQ(update(id, DRAG_OPERATION_COPY), 1);
  EXPECT_EQ(start(id, "texto", DRAG_OPERATION_COPY, 5, 5), 1);
  QTimer escape;
  QObject::connect(&escape, &QTimer::timeout, [this] {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&FWindow, &key);
  });
  escape.start(100);
  RunQueued();
  escape.stop();
  const std::string log = Log();
  EXPECT_NE(log.find("DragSourceEndedAt "), std::string::npos) << log;
  EXPECT_NE(log.find(" 0\nDragSourceSystemDragEnded\n"), std::string::npos) << log;
  EXPECT_EQ(FChromium->DragOperations(), 0u) << "the operation of the page's own drag is not kept";
}

}  // namespace
}  // namespace tmx
