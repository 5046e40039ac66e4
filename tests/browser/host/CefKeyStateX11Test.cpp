// The key, lock and mouse-button state the input helpers read on an X
// display: a Qt application on an X server of the test's own (Xvfb), whose
// keys and buttons are pressed and locks switched through the server
// (xdotool, xset). Each of those tools has the server's answer before it
// ends, so the state is in place when the helpers ask.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QProcess>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "browser/host/CefFileChecks.h"

#include <X11/Xlib.h>

extern char** environ;

namespace tmx::test {
namespace {

// Xvfb on a display number it picks itself; empty Display() when it did not
// start. The server does not reset when its last client leaves, so the
// state the tools leave behind stays.
class TXvfb {
 public:
  TXvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string writeFd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", writeFd.c_str(), "-noreset", "-nolisten", "tcp",
                          "-screen",  "0",         "640x480x24",   nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawnp(&FPid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The server writes its number once it accepts clients.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    while (FPid > 0 && ::poll(&wait, 1, 30000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) FDisplay = ":" + number;
  }
  ~TXvfb() {
    if (FPid <= 0) return;
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
  }
  const std::string& Display() const { return FDisplay; }

 private:
  pid_t FPid = -1;
  std::string FDisplay;
};

// Runs a tool on the test's display; its exit code, or -1.
int RunTool(const QString& aProgram, const QStringList& aArguments) {
  QProcess tool;
  tool.start(aProgram, aArguments);
  if (!tool.waitForFinished(30000)) {
    tool.kill();
    tool.waitForFinished(5000);
    return -1;
  }
  return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

class CefKeyStateX11Test : public ::testing::Test {
 protected:
  // One X server and one application on it for the whole executable; the
  // application goes first, as Qt ends a process whose X server went away.
  static void SetUpTestSuite() {
    Server = new TXvfb;
    if (Server->Display().empty()) return;
    ::setenv("DISPLAY", Server->Display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "tmx-test";
    static char* argv[] = {name, nullptr};
    App = new QGuiApplication(argc, argv);
    Keyboard = XOpenDisplay(Server->Display().c_str());
  }
  static void TearDownTestSuite() {
    if (Keyboard != nullptr) XCloseDisplay(Keyboard);
    delete App;
    delete Server;
  }
  void SetUp() override {
    ASSERT_NE(App, nullptr) << "Xvfb did not start";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_NE(Keyboard, nullptr);
  }

  // Presses or releases a key by its keycode in the server's map: xdotool
  // given a right-hand modifier by name presses the left-hand one as well.
  // A one-digit number is a digit's name to xdotool, so a key with such a
  // code goes by its name.
  static int Key(const char* aAction, const char* aKeySym) {
    const unsigned code = XKeysymToKeycode(Keyboard, XStringToKeysym(aKeySym));
    EXPECT_NE(code, 0u) << aKeySym << " is not on the server's keyboard";
    return RunTool("xdotool", {aAction, code < 10 ? QString(aKeySym) : QString::number(code)});
  }
  static int Xdo(const QStringList& aArguments) { return RunTool("xdotool", aArguments); }
  static int Xset(const QStringList& aArguments) { return RunTool("xset", aArguments); }

  // The keys and buttons of the given list that read as down.
  static std::set<int> KeysDown(const std::vector<int>& aKeys) {
    std::set<int> down;
    for (const int key : aKeys)
      if (CefIsKeyDown(key)) down.insert(key);
    return down;
  }
  static std::set<int> KeysToggled(const std::vector<int>& aKeys) {
    std::set<int> toggled;
    for (const int key : aKeys)
      if (CefIsKeyToggled(key)) toggled.insert(key);
    return toggled;
  }

  static inline TXvfb* Server = nullptr;
  static inline QGuiApplication* App = nullptr;
  static inline Display* Keyboard = nullptr;
};

constexpr int VK_F5 = VK_F1 + 4;
constexpr int VK_NUMPAD1 = VK_NUMPAD0 + 1;
const std::vector<int> AllKeys = {
    VK_LBUTTON, VK_MBUTTON, VK_RBUTTON, VK_SHIFT, VK_LSHIFT,  VK_RSHIFT, VK_CONTROL, VK_LCONTROL, VK_RCONTROL,
    VK_MENU,    VK_LMENU,   VK_RMENU,   VK_CAPITAL, VK_NUMLOCK, VK_SCROLL, 'A',        'Z',         '1',
    VK_RETURN,  VK_F1,      VK_F5,      VK_LEFT,  VK_RIGHT,   VK_HOME,   VK_END,     VK_SPACE,    VK_ESCAPE,
    VK_TAB,     VK_BACK,    VK_DELETE,  VK_NUMPAD1, VK_ADD,   VK_OEM_MINUS, VK_OEM_COMMA};
const std::vector<int> LockKeys = {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL};

// A held key or button reads as down, under its generic and its own
// side's name, and no other does (the keypad's 1 is not End); released,
// none does.
TEST_F(CefKeyStateX11Test, AHeldKeyOrButtonReadsDownUntilReleased) {
  struct {
    const char* KeySym;  // or nullptr for a mouse button
    int Button;
    std::set<int> Down;
  } Cases[] = {
      {"Shift_L", 0, {VK_SHIFT, VK_LSHIFT}},       {"Shift_R", 0, {VK_SHIFT, VK_RSHIFT}},
      {"Control_L", 0, {VK_CONTROL, VK_LCONTROL}}, {"Control_R", 0, {VK_CONTROL, VK_RCONTROL}},
      {"Alt_L", 0, {VK_MENU, VK_LMENU}},           {"Num_Lock", 0, {VK_NUMLOCK}},
      {"a", 0, {'A'}},                             {"z", 0, {'Z'}},
      {"1", 0, {'1'}},                             {"Return", 0, {VK_RETURN}},
      {"KP_Enter", 0, {VK_RETURN}},                {"F5", 0, {VK_F5}},
      {"Left", 0, {VK_LEFT}},                      {"End", 0, {VK_END}},
      {"space", 0, {VK_SPACE}},                    {"Escape", 0, {VK_ESCAPE}},
      {"Tab", 0, {VK_TAB}},                        {"BackSpace", 0, {VK_BACK}},
      {"KP_1", 0, {VK_NUMPAD1}},                   {"KP_Add", 0, {VK_ADD}},
      {"minus", 0, {VK_OEM_MINUS}},                {"comma", 0, {VK_OEM_COMMA}},
      {nullptr, 1, {VK_LBUTTON}},                  {nullptr, 2, {VK_MBUTTON}},
      {nullptr, 3, {VK_RBUTTON}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.KeySym != nullptr ? C.KeySym : "button " + std::to_string(C.Button));
    ASSERT_EQ(KeysDown(AllKeys), std::set<int>{});
    if (C.KeySym != nullptr) {
      ASSERT_EQ(Key("keydown", C.KeySym), 0);
    } else {
      ASSERT_EQ(Xdo({"mousedown", QString::number(C.Button)}), 0);
    }
    EXPECT_EQ(KeysDown(AllKeys), C.Down);
    if (C.KeySym != nullptr) {
      ASSERT_EQ(Key("keyup", C.KeySym), 0);
    } else {
      ASSERT_EQ(Xdo({"mouseup", QString::number(C.Button)}), 0);
    }
    EXPECT_EQ(KeysDown(AllKeys), std::set<int>{});
  }
  // The Num Lock press locked it: the next test starts with no lock on.
  ASSERT_EQ(Xdo({"key", "Num_Lock"}), 0);
}

// A lock key reads as toggled while its indicator is on, and only it; the
// engine's mouse flags carry Caps Lock and Num Lock. Caps Lock and Num Lock
// are switched by their keys; the server's keyboard map gives the Scroll
// Lock key no lock, so its indicator is lit as a program lights it.
TEST_F(CefKeyStateX11Test, ALockKeyReadsToggledWhileItsIndicatorIsOn) {
  const auto press = [](const char* aKeySym) {
    return [aKeySym] { return Xdo({"key", aKeySym}); };
  };
  struct {
    int Key;
    std::function<int()> On, Off;
    std::uint32_t Flag;
  } Cases[] = {
      {VK_CAPITAL, press("Caps_Lock"), press("Caps_Lock"), EVENTFLAG_CAPS_LOCK_ON},
      {VK_NUMLOCK, press("Num_Lock"), press("Num_Lock"), EVENTFLAG_NUM_LOCK_ON},
      {VK_SCROLL, [] { return Xset({"led", "named", "Scroll Lock"}); },
       [] { return Xset({"-led", "named", "Scroll Lock"}); }, EVENTFLAG_NONE},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Key);
    ASSERT_EQ(KeysToggled(AllKeys), std::set<int>{});
    ASSERT_EQ(C.On(), 0);
    EXPECT_EQ(KeysToggled(AllKeys), std::set<int>{C.Key});
    EXPECT_EQ(GetCefMouseModifiers(MK_LBUTTON), EVENTFLAG_LEFT_MOUSE_BUTTON | C.Flag);
    ASSERT_EQ(C.Off(), 0);
    EXPECT_EQ(KeysToggled(AllKeys), std::set<int>{});
    EXPECT_EQ(GetCefMouseModifiers(MK_LBUTTON), static_cast<std::uint32_t>(EVENTFLAG_LEFT_MOUSE_BUTTON));
  }
}

// Alt is read from the server, Shift and Control from the message's key
// flags: a held Alt with Caps Lock on gives both flags, a held Shift none.
TEST_F(CefKeyStateX11Test, TheMouseFlagsReadAltFromTheKeyboard) {
  ASSERT_EQ(Xdo({"key", "Caps_Lock"}), 0);
  ASSERT_EQ(Key("keydown", "Alt_L"), 0);
  EXPECT_EQ(GetCefMouseModifiers(0), EVENTFLAG_ALT_DOWN | EVENTFLAG_CAPS_LOCK_ON);
  ASSERT_EQ(Key("keyup", "Alt_L"), 0);
  ASSERT_EQ(Key("keydown", "Shift_L"), 0);
  EXPECT_EQ(GetCefMouseModifiers(MK_CONTROL), EVENTFLAG_CONTROL_DOWN | EVENTFLAG_CAPS_LOCK_ON);
  ASSERT_EQ(Key("keyup", "Shift_L"), 0);
  ASSERT_EQ(Xdo({"key", "Caps_Lock"}), 0);
  EXPECT_EQ(KeysToggled(AllKeys), std::set<int>{});
}

}  // namespace
}  // namespace tmx::test
