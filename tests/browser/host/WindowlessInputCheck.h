// The windowless browser component on a real back end (the test that includes this says which): the
// page records what reaches it and the test reads it back. Typed text, a click and a wheel turn go
// through the component's forwarding operations; text dragged over the program's window goes through
// its drag-and-drop bridge (the window's drag events, as the system delivers them) to the page's drop
// zone. Offscreen.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "browser/host/CefApplicationCore.h"
#include "browser/host/ChromiumCore.h"
#include "tests/browser/host/EngineTestSupport.h"

namespace tmx::test {

// A text field at the top left, a drop zone below it, and a page tall enough to scroll.
inline constexpr const char* kWindowlessInputPage =
    "data:text/html;charset=utf-8,<body style='margin:0;height:3000px'>"
    "<input id='field' style='position:absolute;left:10px;top:10px;width:150px;height:20px'>"
    "<div id='zone' style='position:fixed;left:10px;top:100px;width:280px;height:90px;background:%23ccc'></div>"
    "<script>"
    "document.addEventListener('click', e => console.log('click=' + e.clientX + ',' + e.clientY));"
    "document.addEventListener('wheel', e => console.log('wheel=' + Math.sign(e.deltaY)));"
    "document.addEventListener('touchstart', e => console.log('touch=' + e.touches.length + ' at ' +"
    "  Math.round(e.touches[0].clientX) + ',' + Math.round(e.touches[0].clientY)));"
    "document.addEventListener('touchend', e => console.log('touches left=' + e.touches.length));"
    "const zone = document.getElementById('zone');"
    "zone.addEventListener('dragover', e => e.preventDefault());"
    "zone.addEventListener('drop', e => { e.preventDefault();"
    "  console.log('dropped=' + e.dataTransfer.getData('text/plain')); });"
    "console.log('ready');"
    "</script></body>";

inline bool Has(const std::vector<std::string>& aLines, const std::string& aLine) {
  return std::find(aLines.begin(), aLines.end(), aLine) != aLines.end();
}

// aCarriesTouch: touches reach the page.
inline void CheckWindowlessInput(bool aCarriesTouch) {
  QTemporaryDir cache;
  TCefApplicationCore app;
  StartEngine(app, cache);
  if (::testing::Test::HasFatalFailure()) return;

  std::vector<std::string> console;
  bool painted = false, created = false, closed = false;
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
                           const void*, int, int) { painted = true; };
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
    EXPECT_TRUE(field_holds("oláçã!")) << [&] {
      std::string seen;
      for (const auto& line : console) seen += line + "\n";
      return seen;
    }();

    // A wheel turned towards the operator scrolls down.
    const TCefMouseEvent middle{150, 150, EVENTFLAG_NONE};
    chromium.SendMouseWheelEvent(&middle, 0, -120);
    EXPECT_TRUE(PumpUntil([&] { return Has(console, "wheel=1"); }));

    if (aCarriesTouch) {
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
      EXPECT_TRUE(PumpUntil([&] { return Has(console, "touch=1 at 60,70") && Has(console, "touches left=0"); }));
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

    chromium.ShutdownDragAndDrop();
    chromium.CloseBrowser(true);
    ASSERT_TRUE(PumpUntil([&] { return closed; }));
  }
  app.ShutDown();
}

}  // namespace tmx::test
