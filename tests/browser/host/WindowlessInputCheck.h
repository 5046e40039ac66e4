// The windowless browser component on a real back end (the test that includes this says which): the
// page records what reaches it and the test reads it back. Typed text, a click and a wheel turn go
// through the component's forwarding operations; text dragged over the program's window goes through
// its drag-and-drop bridge (the window's drag events, as the system delivers them) to the page's drop
// zone; text the page starts to drag goes to the program's drag-and-drop manager and its drag loop.
// A hidden browser paints nothing. Offscreen.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "browser/bindings/CefDownloadRef.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/ChromiumCore.h"
#include "tests/browser/host/EngineTestSupport.h"

namespace tmx::test {

// A text field at the top left, a text to drag at the top right, a drop zone below them, and a page
// tall enough to scroll.
inline constexpr const char* kWindowlessInputPage =
    "data:text/html;charset=utf-8,<body style='margin:0;height:3000px'>"
    "<input id='field' style='position:absolute;left:10px;top:10px;width:150px;height:20px'>"
    "<div id='zone' style='position:fixed;left:10px;top:100px;width:280px;height:90px;background:%23ccc'></div>"
    "<div id='source' draggable='true' style='position:fixed;left:200px;top:10px;width:80px;height:40px'>x</div>"
    "<script>"
    "document.addEventListener('click', e => console.log('click=' + e.clientX + ',' + e.clientY));"
    "document.addEventListener('wheel', e => console.log('wheel=' + Math.sign(e.deltaY)));"
    "document.addEventListener('keydown', e => console.log('keydown=' + [e.key, e.code, e.location,"
    "  e.getModifierState('CapsLock'), e.getModifierState('NumLock')].join(' ')));"
    "document.addEventListener('touchstart', e => console.log('touch=' + e.touches.length + ' at ' +"
    "  Math.round(e.touches[0].clientX) + ',' + Math.round(e.touches[0].clientY)));"
    "document.addEventListener('touchend', e => console.log('touches left=' + e.touches.length));"
    "const zone = document.getElementById('zone');"
    "zone.addEventListener('dragover', e => e.preventDefault());"
    "zone.addEventListener('drop', e => { e.preventDefault();"
    "  console.log('dropped=' + e.dataTransfer.getData('text/plain')); });"
    "const source = document.getElementById('source');"
    "source.addEventListener('dragstart', e => { e.dataTransfer.setData('text/plain', 'levado');"
    "  e.dataTransfer.effectAllowed = 'copyMove'; });"
    "source.addEventListener('dragend', e => console.log('drag ended=' + e.dataTransfer.dropEffect));"
    "console.log('ready');"
    "</script></body>";

inline bool Has(const std::vector<std::string>& aLines, const std::string& aLine) {
  return std::find(aLines.begin(), aLines.end(), aLine) != aLines.end();
}

// What the back end under test carries beyond the rest.
struct WindowlessCarries {
  bool touch = false;        // touches reach the page
  bool replacement = false;  // an input method's text takes the place of a range of the field
  bool page_drag = false;    // a drag the page starts goes to the program
  bool physical_keys = false;  // a key event's physical key and lock state reach the page
};

inline std::string Lines(const std::vector<std::string>& aLines) {
  std::string seen;
  for (const auto& line : aLines) seen += line + "\n";
  return seen;
}

inline void CheckWindowlessInput(WindowlessCarries aCarries) {
  QTemporaryDir cache;
  TCefApplicationCore app;
  StartEngine(app, cache);
  if (::testing::Test::HasFatalFailure()) return;

  std::vector<std::string> console;
  bool painted = false, created = false, closed = false;
  int paints = 0;
  std::uint32_t body_pixel = 0;  // BGRA of the page's background between the text to drag and the drop zone
  {
    QWidget window;  // the program's window the browser is painted in
    window.setGeometry(0, 0, 300, 200);
    window.show();

    TChromium chromium(nullptr);
    chromium.SetDefaultUrl(kWindowlessInputPage);
    chromium.OnAfterCreated = [&](TObject*, const Ref<ICefBrowser>&) { created = true; };
    chromium.OnBeforeClose = [&](TObject*, const Ref<ICefBrowser>&) { closed = true; };
    chromium.OnConsoleMessage = [&](TObject*, const Ref<ICefBrowser>&, std::uint32_t, const std::string& aText,
                                    const std::string&, int, bool&) { console.push_back(aText); };
    chromium.OnGetViewRect = [](TObject*, const Ref<ICefBrowser>&, TCefRect& aRect) { aRect = {0, 0, 300, 200}; };
    chromium.OnPaint = [&](TObject*, const Ref<ICefBrowser>&, TCefPaintElementType, std::size_t, PCefRectArray,
                           const void* aBuffer, int aWidth, int aHeight) {
      painted = true;
      ++paints;
      if (aWidth > 270 && aHeight > 70)
        std::memcpy(&body_pixel, static_cast<const std::uint8_t*>(aBuffer) + (70 * aWidth + 270) * 4, 4);
    };
    ASSERT_TRUE(chromium.CreateBrowser(0, TRect{}));
    ASSERT_TRUE(PumpUntil([&] { return created && chromium.Initialized(); }));
    ASSERT_TRUE(chromium.IsOSR());
    ASSERT_TRUE(PumpUntil([&] { return painted && Has(console, "ready"); }));
    chromium.InitializeDragAndDrop(&window);
    ASSERT_TRUE(chromium.DragAndDropInitialized());

    // A click on the field, and text typed into it.
    chromium.SetFocus(true);
    const TCefMouseEvent field{40, 20, EVENTFLAG_NONE};
    chromium.SendMouseMoveEvent(&field, false);
    chromium.SendMouseClickEvent(&field, MBT_LEFT, false, 1);
    chromium.SendMouseClickEvent(&field, MBT_LEFT, true, 1);
    EXPECT_TRUE(PumpUntil([&] { return Has(console, "click=40,20"); }));
    for (char16_t c : std::u16string(u"olá")) {
      TCefKeyEvent key{};
      key.type = KEYEVENT_CHAR;
      key.windows_key_code = c;
      key.character = c;
      key.unmodified_character = c;
      chromium.SendKeyEvent(&key);
    }
    const auto field_holds = [&](const std::string& aText) {
      int tries = 0;
      return PumpUntil([&] {
        if (tries++ % 20 == 0)  // asked again twice a second
          chromium.ExecuteJavaScript("console.log('typed=' + document.getElementById('field').value)",
                                     "about:blank");
        return Has(console, "typed=" + aText);
      });
    };
    EXPECT_TRUE(field_holds("olá"));

    // An input method's text: shown, then finished; committed at once; shown and cancelled.
    const TCefRange end{3, 3};
    chromium.IMESetComposition("çã", {}, nullptr, &end);
    chromium.IMEFinishComposingText(false);
    chromium.IMECommitText("!", nullptr, 0);
    chromium.IMESetComposition("zz", {}, nullptr, nullptr);
    chromium.IMECancelComposition();
    EXPECT_TRUE(field_holds("oláçã!")) << Lines(console);

    if (aCarries.replacement) {
      // Shown in place of "lá" with the cursor after it, then finished; committed in place of "o".
      const TCefRange la{1, 3}, o{0, 1}, after{2, 2};
      chromium.IMESetComposition("XY", {}, &la, &after);
      chromium.IMEFinishComposingText(false);
      EXPECT_TRUE(field_holds("oXYçã!")) << Lines(console);
      chromium.IMECommitText("Z", &o, 0);
      EXPECT_TRUE(field_holds("ZXYçã!")) << Lines(console);
    }

    // A wheel turned towards the operator scrolls down.
    const TCefMouseEvent middle{150, 150, EVENTFLAG_NONE};
    chromium.SendMouseWheelEvent(&middle, 0, -120);
    EXPECT_TRUE(PumpUntil([&] { return Has(console, "wheel=1"); }));

    if (aCarries.physical_keys) {
      // The program's key events name their physical key by its X keycode and carry the locks: F5
      // (keycode 71) with both locks on, and the keypad's 1 (87, Num Lock on) typed nothing.
      const auto press = [&](int aWindowsCode, int aKeycode, std::uint32_t aFlags) {
        TCefKeyEvent key{};
        key.windows_key_code = aWindowsCode;
        key.native_key_code = aKeycode;
        key.modifiers = aFlags;
        for (const auto type : {KEYEVENT_RAWKEYDOWN, KEYEVENT_KEYUP}) {
          key.type = type;
          chromium.SendKeyEvent(&key);
        }
      };
      press(0x74, 71, EVENTFLAG_CAPS_LOCK_ON | EVENTFLAG_NUM_LOCK_ON);
      press(0x23, 87, EVENTFLAG_IS_KEY_PAD);
      press(0x14, 66, EVENTFLAG_NONE);
      EXPECT_TRUE(PumpUntil([&] {
        return Has(console, "keydown=F5 F5 0 true true") && Has(console, "keydown=End Numpad1 3 false false") &&
               Has(console, "keydown=CapsLock CapsLock 0 false false");
      })) << Lines(console);

      // Keys pressed at once one after another, the locks changed at each: each key reads the locks it
      // carried, however far the page is behind.
      constexpr int kPresses = 40;
      const auto lock_flags = [](int aPress) -> std::uint32_t {
        return aPress % 2 == 0 ? EVENTFLAG_CAPS_LOCK_ON | EVENTFLAG_NUM_LOCK_ON : EVENTFLAG_NONE;
      };
      for (int i = 0; i < kPresses; ++i) press(0x75, 72, lock_flags(i));  // F6
      const auto f6_read = [&] {
        std::vector<std::string> read;
        for (const auto& line : console)
          if (line.rfind("keydown=F6 ", 0) == 0) read.push_back(line);
        return read;
      };
      EXPECT_TRUE(PumpUntil([&] { return f6_read().size() >= kPresses; })) << Lines(console);
      std::vector<std::string> expected;
      for (int i = 0; i < kPresses; ++i)
        expected.push_back(lock_flags(i) != EVENTFLAG_NONE ? "keydown=F6 F6 0 true true"
                                                           : "keydown=F6 F6 0 false false");
      EXPECT_EQ(f6_read(), expected);
    }

    if (aCarries.touch) {
      TCefTouchEvent touch{};
      touch.id = 1;
      touch.x = 60;
      touch.y = 70;
      touch.radius_x = touch.radius_y = 1;
      touch.pressure = 1;
      touch.type = CEF_TET_PRESSED;
      touch.pointer_type = CEF_POINTER_TYPE_TOUCH;
      chromium.SendTouchEvent(&touch);
      touch.type = CEF_TET_RELEASED;
      chromium.SendTouchEvent(&touch);
      EXPECT_TRUE(PumpUntil([&] { return Has(console, "touch=1 at 60,70") && Has(console, "touches left=0"); }))
          << Lines(console);
    }

    // Text dragged over the program's window and dropped on the page's zone.
    QMimeData data;
    data.setText("arrastado");
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(QPoint(150, 120), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    for (int y = 121; y < 150; y += 5) {
      QDragMoveEvent move(QPoint(150, y), offered, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&window, &move);
      for (int i = 0; i < 4; ++i) Pump();
    }
    // The window takes the drag (an operation other than none), else the system would never drop it.
    const bool accepted = PumpUntil([&] {
      QDragMoveEvent move(QPoint(150, 150), offered, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&window, &move);
      return move.isAccepted() && move.dropAction() != Qt::IgnoreAction && chromium.DragOperations() != 0;
    });
    EXPECT_TRUE(accepted) << "the window answered the system's drag with none";
    if (accepted) {
      QDropEvent drop(QPointF(150, 150), offered, &data, Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&window, &drop);
      EXPECT_TRUE(PumpUntil([&] { return Has(console, "dropped=arrastado"); }));
    } else {
      QDragLeaveEvent leave;
      QCoreApplication::sendEvent(&window, &leave);
    }

    // The operator's mouse pressed on the text to drag and moved away with it, then let go.
    const auto drag_from_source = [&] {
      TCefMouseEvent at{240, 30, EVENTFLAG_NONE};
      chromium.SendMouseMoveEvent(&at, false);
      chromium.SendMouseClickEvent(&at, MBT_LEFT, false, 1);
      at.modifiers = EVENTFLAG_LEFT_MOUSE_BUTTON;
      for (int step = 1; step <= 8; ++step) {
        at.x = 240 - 5 * step;
        at.y = 30 + 5 * step;
        chromium.SendMouseMoveEvent(&at, false);
        for (int i = 0; i < 4; ++i) Pump();
      }
    };
    const auto release_mouse = [&] {
      const TCefMouseEvent at{200, 70, EVENTFLAG_NONE};
      chromium.SendMouseClickEvent(&at, MBT_LEFT, true, 1);
    };
    const auto drags_ended = [&] {
      return std::count_if(console.begin(), console.end(),
                           [](const std::string& aLine) { return aLine.rfind("drag ended=", 0) == 0; });
    };

    if (aCarries.page_drag) {
      // Text dragged out of the page reaches the program's drag-and-drop manager with its text and the
      // operations the page allows, and the program's drag loop runs it; no one drops it here (the
      // Escape key ends the loop), and the page's drag ends.
      std::string dragged;
      std::uint32_t allowed = 0;
      bool taken = false;
      chromium.OnStartDragging = [&](TObject*, const Ref<ICefBrowser>&, const Ref<ICefDragData>& aData,
                                     std::uint32_t aOps, int, int, bool& aResult) {
        dragged = aData ? aData->GetFragmentText() : "";
        allowed = aOps;
        taken = aResult;
      };
      QTimer escape;
      QObject::connect(&escape, &QTimer::timeout, [&window] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &key);
      });
      escape.start(100);
      drag_from_source();
      EXPECT_TRUE(PumpUntil([&] { return !dragged.empty(); })) << "the page's drag never reached the program";
      EXPECT_EQ(dragged, "levado");
      EXPECT_EQ(allowed, static_cast<std::uint32_t>(DRAG_OPERATION_COPY | DRAG_OPERATION_MOVE));
      EXPECT_TRUE(taken) << "the drag-and-drop manager refused the page's drag";
      EXPECT_TRUE(PumpUntil([&] { return Has(console, "drag ended=none"); })) << Lines(console);
      escape.stop();
      release_mouse();
      chromium.OnStartDragging = nullptr;
    }

    // Hidden, the browser paints nothing, also while its page changes; shown again, it paints the page
    // as it is now.
    chromium.WasHidden(true);
    const auto round_trip = [&](const std::string& aLine) {
      chromium.ExecuteJavaScript("console.log('" + aLine + "')", "about:blank");
      return PumpUntil([&] { return Has(console, aLine); });
    };
    ASSERT_TRUE(round_trip("hidden"));
    paints = 0;
    // A page that is not hidden would have painted the change long before it says so.
    chromium.ExecuteJavaScript(
        "document.body.style.background = 'rgb(255, 0, 0)';"
        "setTimeout(() => console.log('repainted'), 500);",
        "about:blank");
    EXPECT_TRUE(PumpUntil([&] { return Has(console, "repainted"); }));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(round_trip("while hidden " + std::to_string(i)));
    EXPECT_EQ(paints, 0) << "a hidden browser painted";
    chromium.WasHidden(false);
    EXPECT_TRUE(PumpUntil([&] { return paints > 0 && body_pixel == 0xFFFF0000u; }))
        << "shown again, no frame of the changed page came; pixel " << std::hex << body_pixel;

    chromium.ShutdownDragAndDrop();

    if (aCarries.page_drag) {
      // A program that runs the page's drag itself and drops it on the page: the drop zone gets the
      // text, and the page's drag ends once.
      bool started = false;
      chromium.OnStartDragging = [&](TObject*, const Ref<ICefBrowser>&, const Ref<ICefDragData>&, std::uint32_t,
                                     int, int, bool& aResult) {
        started = true;
        aResult = true;
      };
      const auto ended_before = drags_ended();
      drag_from_source();
      ASSERT_TRUE(PumpUntil([&] { return started; })) << "the page's drag never reached the program";
      Ref<ICefDragData> data = TCefDragDataRef::New();
      ASSERT_TRUE(data);
      data->SetFragmentText("levado");
      const TCefMouseEvent zone{150, 150, EVENTFLAG_LEFT_MOUSE_BUTTON};
      chromium.DragTargetDragEnter(data, &zone, DRAG_OPERATION_COPY | DRAG_OPERATION_MOVE);
      chromium.DragTargetDragOver(&zone, DRAG_OPERATION_COPY | DRAG_OPERATION_MOVE);
      chromium.DragTargetDrop(&zone);
      chromium.DragSourceEndedAt(150, 150, DRAG_OPERATION_COPY);
      chromium.DragSourceSystemDragEnded();
      EXPECT_TRUE(PumpUntil([&] { return Has(console, "dropped=levado") && drags_ended() > ended_before; }))
          << Lines(console);
      release_mouse();
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(round_trip("after the drop " + std::to_string(i)));
      EXPECT_EQ(drags_ended(), ended_before + 1) << Lines(console);
      chromium.OnStartDragging = nullptr;
    }

    chromium.CloseBrowser(true);
    ASSERT_TRUE(PumpUntil([&] { return closed; }));
  }
  app.ShutDown();
}

}  // namespace tmx::test
