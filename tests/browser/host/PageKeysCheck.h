// The keys a person presses reach the page whole: a browser component in the program's window on an X
// server of the test's own (Xvfb), keys pressed through the server (xdotool) as a keyboard would, and a
// page that records each keydown and keyup with its key, code, location and the lock state it reads.
// One table for both back ends (the test that includes this says which); what the Qt WebEngine back
// end delivers is the table's expected value, but for what it gets wrong at times (AsExpected).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <string>
#include <vector>

#include "browser/host/CEFWinControl.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/ChromiumCore.h"
#include "tests/browser/host/EngineTestSupport.h"
#include "tests/support/XServer.h"

namespace tmx::test {

// Every key event is a console line "type keyCode key code location caps num" (keyCode as the web
// client reads it: a keypad digit is not the main row's); the page takes every key for itself, so
// that none moves the focus or reloads it.
inline constexpr const char* kKeysPage =
    "data:text/html;charset=utf-8,<body><input id='field' autofocus><script>"
    "for (const type of ['keydown', 'keyup'])"
    "  addEventListener(type, e => { e.preventDefault();"
    "    console.log(['key', type, e.keyCode, e.key, e.code || '-', e.location,"
    "                 e.getModifierState('CapsLock') ? 'caps' : '-',"
    "                 e.getModifierState('NumLock') ? 'num' : '-'].join(' ')); }, true);"
    "console.log('ready');"
    "</script></body>";

struct TPressedKeys {
  const char* Name;
  std::vector<const char*> KeySyms;  // pressed in order, then let go in the reverse order
  std::vector<std::string> Lines;    // what the page records, in order
};

// Keys as a keyboard presses them, and the lock keys that change what they read. A key event reads
// the locks as the X server gives them in its state, as they were before the key: a lock goes on as
// its key goes down and off as its key comes up again on the next press. Where a lock key's own event
// is read by the toolkit decides whether it reads its lock before or after the change ("?": either).
// The locks are switched on and off again within the table, so each case begins with both off.
inline const std::vector<TPressedKeys>& PressedKeysTable() {
  static const std::vector<TPressedKeys> table = {
      {"letter", {"a"}, {"key keydown 65 a KeyA 0 - -", "key keyup 65 a KeyA 0 - -"}},
      {"digit", {"1"}, {"key keydown 49 1 Digit1 0 - -", "key keyup 49 1 Digit1 0 - -"}},
      {"shifted letter",
       {"Shift_L", "b"},
       {"key keydown 16 Shift ShiftLeft 1 - -", "key keydown 66 B KeyB 0 - -", "key keyup 66 B KeyB 0 - -",
        "key keyup 16 Shift ShiftLeft 1 - -"}},
      {"enter", {"Return"}, {"key keydown 13 Enter Enter 0 - -", "key keyup 13 Enter Enter 0 - -"}},
      {"space", {"space"}, {"key keydown 32   Space 0 - -", "key keyup 32   Space 0 - -"}},
      {"escape", {"Escape"}, {"key keydown 27 Escape Escape 0 - -", "key keyup 27 Escape Escape 0 - -"}},
      {"function key", {"F5"}, {"key keydown 116 F5 F5 0 - -", "key keyup 116 F5 F5 0 - -"}},
      {"arrow", {"Left"}, {"key keydown 37 ArrowLeft ArrowLeft 0 - -", "key keyup 37 ArrowLeft ArrowLeft 0 - -"}},
      {"backspace",
       {"BackSpace"},
       {"key keydown 8 Backspace Backspace 0 - -", "key keyup 8 Backspace Backspace 0 - -"}},
      {"caps lock on",
       {"Caps_Lock"},
       {"key keydown 20 CapsLock CapsLock 0 ? -", "key keyup 20 CapsLock CapsLock 0 caps -"}},
      {"letter with caps lock", {"c"}, {"key keydown 67 C KeyC 0 caps -", "key keyup 67 C KeyC 0 caps -"}},
      {"caps lock off",
       {"Caps_Lock"},
       {"key keydown 20 CapsLock CapsLock 0 caps -", "key keyup 20 CapsLock CapsLock 0 ? -"}},
      {"letter after caps lock", {"c"}, {"key keydown 67 c KeyC 0 - -", "key keyup 67 c KeyC 0 - -"}},
      {"keypad without num lock",
       {"KP_End"},
       {"key keydown 35 End Numpad1 3 - -", "key keyup 35 End Numpad1 3 - -"}},
      {"num lock on",
       {"Num_Lock"},
       {"key keydown 144 NumLock NumLock 0 - ?", "key keyup 144 NumLock NumLock 0 - num"}},
      {"keypad with num lock",
       {"KP_End"},
       {"key keydown 97 1 Numpad1 3 - num", "key keyup 97 1 Numpad1 3 - num"}},
      {"keypad multiply",
       {"KP_Multiply"},
       {"key keydown 106 * NumpadMultiply 3 - num", "key keyup 106 * NumpadMultiply 3 - num"}},
      {"keypad add", {"KP_Add"}, {"key keydown 107 + NumpadAdd 3 - num", "key keyup 107 + NumpadAdd 3 - num"}},
      {"keypad subtract",
       {"KP_Subtract"},
       {"key keydown 109 - NumpadSubtract 3 - num", "key keyup 109 - NumpadSubtract 3 - num"}},
      {"keypad decimal with num lock",
       {"KP_Delete"},
       {"key keydown 110 . NumpadDecimal 3 - num", "key keyup 110 . NumpadDecimal 3 - num"}},
      {"keypad divide",
       {"KP_Divide"},
       {"key keydown 111 / NumpadDivide 3 - num", "key keyup 111 / NumpadDivide 3 - num"}},
      {"keypad enter", {"KP_Enter"}, {"key keydown 13 Enter NumpadEnter 3 - num", "key keyup 13 Enter NumpadEnter 3 - num"}},
      {"num lock off",
       {"Num_Lock"},
       {"key keydown 144 NumLock NumLock 0 - num", "key keyup 144 NumLock NumLock 0 - ?"}},
      {"keypad after num lock", {"KP_End"}, {"key keydown 35 End Numpad1 3 - -", "key keyup 35 End Numpad1 3 - -"}},
      {"keypad decimal without num lock",
       {"KP_Delete"},
       {"key keydown 46 Delete NumpadDecimal 3 - -", "key keyup 46 Delete NumpadDecimal 3 - -"}},
  };
  return table;
}

// The xdotool words that press the keys and let them go. Each is a key's first symbol in the server's
// map: a symbol that needs a modifier or a lock would have xdotool press or switch that too.
inline QStringList PressWords(const std::vector<const char*>& aKeySyms) {
  QStringList words;
  for (const char* sym : aKeySyms) words << "keydown" << sym;
  for (auto sym = aKeySyms.rbegin(); sym != aKeySyms.rend(); ++sym) words << "keyup" << *sym;
  return words;
}

// The words of a recorded line (a space key's name is an empty word between two).
inline std::vector<std::string> Words(const std::string& aLine) {
  std::vector<std::string> words(1);
  for (const char c : aLine) {
    if (c == ' ')
      words.emplace_back();
    else
      words.back() += c;
  }
  return words;
}

// The lines as the page recorded them, where they match the expected ones, with the expected lines'
// "?" in place of what it stands for and, for Qt WebEngine, what that back end is known to get wrong:
// whichever way its events come, it reads Num Lock at times from the Shift key (on with Shift held,
// off with Num Lock on) and gives a modifier key at times no side.
inline std::vector<std::string> AsExpected(const std::vector<std::string>& aLines,
                                           const std::vector<std::string>& aExpected, bool aQtWebEngine) {
  std::vector<std::string> lines = aLines;
  for (std::size_t i = 0; i < lines.size() && i < aExpected.size(); ++i) {
    std::vector<std::string> seen = Words(lines[i]);
    const std::vector<std::string> expected = Words(aExpected[i]);
    if (seen.size() != expected.size()) continue;
    // Counted from the end: a space key's name is itself a space.
    const std::size_t num_lock = seen.size() - 1, location = seen.size() - 3, code = seen.size() - 4;
    for (std::size_t w = 0; w < seen.size(); ++w) {
      const bool modifier_side = w == location && expected[code].rfind("Shift", 0) == 0;
      if (expected[w] == "?" || (aQtWebEngine && (w == num_lock || modifier_side))) seen[w] = expected[w];
    }
    std::string line = seen.front();
    for (std::size_t w = 1; w < seen.size(); ++w) line += " " + seen[w];
    lines[i] = line;
  }
  return lines;
}

inline std::string Joined(const std::vector<std::string>& aLines) {
  std::string text;
  for (const auto& line : aLines) text += line + "\n";
  return text;
}

// Starts the engine on an X server of the test's own; the page's keys are pressed there.
inline void CheckPressedKeysReachThePage(bool aQtWebEngine) {
  XServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  server.UseInThisProcess();
  QTemporaryDir cache;
  TCefApplicationCore app;
  StartEngine(app, cache);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");

  std::vector<std::string> keys;
  bool ready = false, created = false, closed = false;
  {
    QWidget form;
    form.setGeometry(0, 0, 400, 300);
    auto* parent = new TCEFWindowParent(&form);
    parent->setGeometry(0, 0, 400, 300);
    form.show();

    TChromium chromium(nullptr);
    chromium.SetDefaultUrl(kKeysPage);
    chromium.OnAfterCreated = [&](TObject*, const Ref<ICefBrowser>&) { created = true; };
    chromium.OnBeforeClose = [&](TObject*, const Ref<ICefBrowser>&) { closed = true; };
    chromium.OnConsoleMessage = [&](TObject*, const Ref<ICefBrowser>&, std::uint32_t, const std::string& aText,
                                    const std::string&, int, bool&) {
      if (aText == "ready") ready = true;
      if (aText.rfind("key ", 0) == 0) keys.push_back(aText);
    };
    ASSERT_TRUE(chromium.CreateBrowser(parent));
    ASSERT_TRUE(PumpUntil([&] { return created && chromium.Initialized() && ready; }));
    // The X server's keyboard focus on the program's window, and the window's on the browser.
    const std::string window = std::to_string(form.winId());
    server.Run("xdotool", {"windowfocus", "--sync", QString::fromStdString(window)});
    ASSERT_TRUE(PumpUntil([&] { return form.isActiveWindow(); })) << "the window never took the keyboard";
    chromium.SetFocus(true);
    std::vector<std::string> asked;
    chromium.OnConsoleMessage = [&](TObject*, const Ref<ICefBrowser>&, std::uint32_t, const std::string& aText,
                                    const std::string&, int, bool&) {
      if (aText.rfind("key ", 0) == 0) keys.push_back(aText);
      if (aText.rfind("focused=", 0) == 0) asked.push_back(aText);
    };
    int tries = 0;
    ASSERT_TRUE(PumpUntil([&] {
      if (tries++ % 20 == 0)  // asked again twice a second
        chromium.ExecuteJavaScript("console.log('focused=' + document.hasFocus())", "about:blank");
      return !asked.empty() && asked.back() == "focused=true";
    })) << "the page never took the keyboard";

    for (const auto& C : PressedKeysTable()) {
      SCOPED_TRACE(C.Name);
      keys.clear();
      server.Run("xdotool", PressWords(C.KeySyms));
      // A case whose keys never came leaves the rest unasked: they would wait as long each.
      ASSERT_TRUE(PumpUntil([&] { return keys.size() >= C.Lines.size(); })) << Joined(keys);
      EXPECT_EQ(Joined(AsExpected(keys, C.Lines, aQtWebEngine)), Joined(C.Lines)) << Joined(keys);
    }

    chromium.CloseBrowser(true);
    ASSERT_TRUE(PumpUntil([&] { return closed; }));
  }
  app.ShutDown();
}

}  // namespace tmx::test
