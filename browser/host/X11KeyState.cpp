#include "browser/host/X11KeyState.h"

// Qt's headers come before Xlib's, whose macros (None, Bool, Status, ...)
// would clash with names in them.
#include <QGuiApplication>
#include <array>

#include "browser/host/CefFileChecks.h"
#include "browser/host/X11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tmx {
namespace {

// The keys a virtual key stands for, by the symbols they bear in the keyboard's map (a virtual key
// follows the layout, as the symbols do): the generic modifier keys are either side's key, Enter
// either Enter key. The keypad's keys are its digits; the arrows and the keys above them are the
// keys of their own.
using TKeySyms = std::array<KeySym, 2>;  // NoSymbol where there is only one
struct TVirtualKeySyms {
  int VirtualKey;
  TKeySyms Syms;
};
constexpr TVirtualKeySyms kVirtualKeySyms[] = {
    {VK_SHIFT, {XK_Shift_L, XK_Shift_R}},      {VK_CONTROL, {XK_Control_L, XK_Control_R}},
    {VK_MENU, {XK_Alt_L, XK_Alt_R}},           {VK_LSHIFT, {XK_Shift_L, NoSymbol}},
    {VK_RSHIFT, {XK_Shift_R, NoSymbol}},       {VK_LCONTROL, {XK_Control_L, NoSymbol}},
    {VK_RCONTROL, {XK_Control_R, NoSymbol}},   {VK_LMENU, {XK_Alt_L, NoSymbol}},
    {VK_RMENU, {XK_Alt_R, NoSymbol}},          {VK_CAPITAL, {XK_Caps_Lock, NoSymbol}},
    {VK_NUMLOCK, {XK_Num_Lock, NoSymbol}},     {VK_SCROLL, {XK_Scroll_Lock, NoSymbol}},
    {VK_BACK, {XK_BackSpace, NoSymbol}},       {VK_TAB, {XK_Tab, XK_ISO_Left_Tab}},
    {VK_RETURN, {XK_Return, XK_KP_Enter}},     {VK_PAUSE, {XK_Pause, NoSymbol}},
    {VK_ESCAPE, {XK_Escape, NoSymbol}},        {VK_SPACE, {XK_space, NoSymbol}},
    {VK_PRIOR, {XK_Prior, NoSymbol}},          {VK_NEXT, {XK_Next, NoSymbol}},
    {VK_END, {XK_End, NoSymbol}},              {VK_HOME, {XK_Home, NoSymbol}},
    {VK_LEFT, {XK_Left, NoSymbol}},            {VK_UP, {XK_Up, NoSymbol}},
    {VK_RIGHT, {XK_Right, NoSymbol}},          {VK_DOWN, {XK_Down, NoSymbol}},
    {VK_SNAPSHOT, {XK_Print, NoSymbol}},       {VK_INSERT, {XK_Insert, NoSymbol}},
    {VK_DELETE, {XK_Delete, NoSymbol}},        {VK_LWIN, {XK_Super_L, NoSymbol}},
    {VK_RWIN, {XK_Super_R, NoSymbol}},         {VK_APPS, {XK_Menu, NoSymbol}},
    {VK_MULTIPLY, {XK_KP_Multiply, NoSymbol}}, {VK_ADD, {XK_KP_Add, NoSymbol}},
    {VK_SUBTRACT, {XK_KP_Subtract, NoSymbol}}, {VK_DECIMAL, {XK_KP_Decimal, NoSymbol}},
    {VK_DIVIDE, {XK_KP_Divide, NoSymbol}},     {VK_OEM_1, {XK_semicolon, NoSymbol}},
    {VK_OEM_PLUS, {XK_equal, NoSymbol}},       {VK_OEM_COMMA, {XK_comma, NoSymbol}},
    {VK_OEM_MINUS, {XK_minus, NoSymbol}},      {VK_OEM_PERIOD, {XK_period, NoSymbol}},
    {VK_OEM_2, {XK_slash, NoSymbol}},          {VK_OEM_3, {XK_grave, NoSymbol}},
    {VK_OEM_4, {XK_bracketleft, NoSymbol}},    {VK_OEM_5, {XK_backslash, NoSymbol}},
    {VK_OEM_6, {XK_bracketright, NoSymbol}},   {VK_OEM_7, {XK_apostrophe, NoSymbol}},
    {VK_OEM_102, {XK_less, NoSymbol}},
};

// The symbols of a virtual key; none for a number with no key.
TKeySyms KeySymsOf(int aVirtualKey) {
  // The key `aVirtualKey - aFirstKey` places after the symbol `aFirstSym` (never before it: each caller
  // checked the key is in its run).
  const auto InRun = [aVirtualKey](KeySym aFirstSym, int aFirstKey) -> TKeySyms {
    return {aFirstSym + static_cast<KeySym>(aVirtualKey - aFirstKey), NoSymbol};
  };
  if (aVirtualKey >= 'A' && aVirtualKey <= 'Z') return InRun(XK_a, 'A');
  if (aVirtualKey >= '0' && aVirtualKey <= '9') return InRun(XK_0, '0');
  if (aVirtualKey >= VK_NUMPAD0 && aVirtualKey <= VK_NUMPAD0 + 9) return InRun(XK_KP_0, VK_NUMPAD0);
  if (aVirtualKey >= VK_F1 && aVirtualKey < VK_F1 + 24) return InRun(XK_F1, VK_F1);
  for (const auto& entry : kVirtualKeySyms)
    if (entry.VirtualKey == aVirtualKey) return entry.Syms;
  return {NoSymbol, NoSymbol};
}

// The pointer's state bit of a mouse button's virtual key (X numbers the
// middle button 2 and the right one 3), or 0.
unsigned ButtonMaskOf(int aVirtualKey) {
  switch (aVirtualKey) {
    case VK_LBUTTON:
      return Button1Mask;
    case VK_MBUTTON:
      return Button2Mask;
    case VK_RBUTTON:
      return Button3Mask;
    default:
      return 0;
  }
}

bool IsButtonDown(Display* aDisplay, unsigned aMask) {
  Window root = 0;
  Window child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned state = 0;
  XQueryPointer(aDisplay, DefaultRootWindow(aDisplay), &root, &child, &rootX, &rootY, &x, &y, &state);
  return (state & aMask) != 0;
}

bool IsAnyKeyDown(Display* aDisplay, const TKeySyms& aSyms) {
  std::array<char, 32> keys{};
  XQueryKeymap(aDisplay, keys.data());
  for (const KeySym sym : aSyms) {
    if (sym == NoSymbol) continue;
    const unsigned code = XKeysymToKeycode(aDisplay, sym);
    // Keycode 0: the keyboard's map has no key for it.
    if (code != 0 && (static_cast<unsigned char>(keys[code / 8]) & (1u << (code % 8))) != 0) return true;
  }
  return false;
}

// The indicator X names after a lock key, or nullptr.
const char* IndicatorOf(int aVirtualKey) {
  switch (aVirtualKey) {
    case VK_CAPITAL:
      return "Caps Lock";
    case VK_NUMLOCK:
      return "Num Lock";
    case VK_SCROLL:
      return "Scroll Lock";
    default:
      return nullptr;
  }
}

}  // namespace

std::optional<bool> X11IsKeyDown(int aVirtualKey) {
  Display* display = ApplicationDisplay();
  if (display == nullptr) return std::nullopt;
  if (const unsigned mask = ButtonMaskOf(aVirtualKey)) return IsButtonDown(display, mask);
  return IsAnyKeyDown(display, KeySymsOf(aVirtualKey));
}

std::optional<bool> X11IsKeyToggled(int aVirtualKey) {
  Display* display = ApplicationDisplay();
  if (display == nullptr) return std::nullopt;
  const char* name = IndicatorOf(aVirtualKey);
  if (name == nullptr) return false;
  // The server's own atom only: a keyboard without the indicator has none
  // on, and asking creates no atom.
  const Atom indicator = XInternAtom(display, name, True);
  if (indicator == 0) return false;
  Bool on = False;
  if (!XkbGetNamedIndicator(display, indicator, nullptr, &on, nullptr, nullptr)) return false;
  return on != False;
}

}  // namespace tmx
