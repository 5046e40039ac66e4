// The Qt back end's input helpers, shared by its browsers (qt/QtBackend.cpp) and its views (QtViews.cpp).
#include "platform/engine/QtInput.h"

#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

namespace tmx::engine {

// Pairs Qt keys with Windows virtual-key codes. QtKeyOf searches through this method for the
// reverse, so a code changed here changes both directions.
int WindowsKeyCode(int key) {
  // Qt gives digits and capital letters their ASCII values, which are the Windows codes too:
  // Qt::Key_A is 0x41 and passes through unchanged.
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return key;
  // Both sides number the function keys in one run, so the offset from F1 carries over: F5 is 4
  // past F1, giving 0x74.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return 0x08;
    case Qt::Key_Tab:
      return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 0x0D;
    case Qt::Key_Shift:
      return 0x10;
    case Qt::Key_Control:
      return 0x11;
    case Qt::Key_Alt:
      return 0x12;
    case Qt::Key_Pause:
      return 0x13;
    case Qt::Key_CapsLock:
      return 0x14;
    case Qt::Key_Escape:
      return 0x1B;
    case Qt::Key_Space:
      return 0x20;
    case Qt::Key_PageUp:
      return 0x21;
    case Qt::Key_PageDown:
      return 0x22;
    case Qt::Key_End:
      return 0x23;
    case Qt::Key_Home:
      return 0x24;
    case Qt::Key_Left:
      return 0x25;
    case Qt::Key_Up:
      return 0x26;
    case Qt::Key_Right:
      return 0x27;
    case Qt::Key_Down:
      return 0x28;
    case Qt::Key_Print:
      return 0x2C;
    case Qt::Key_Insert:
      return 0x2D;
    case Qt::Key_Delete:
      return 0x2E;
    case Qt::Key_Meta:
      return 0x5B;
    case Qt::Key_Menu:
      return 0x5D;
    case Qt::Key_NumLock:
      return 0x90;
    case Qt::Key_ScrollLock:
      return 0x91;
    default:
      return 0;
  }
}

namespace {

// The keypad's own Windows key codes, as the web client reads them (keyCode):
// its digits with Num Lock on (0x60 VK_NUMPAD0 on) and its operators (0x6A
// VK_MULTIPLY to 0x6F VK_DIVIDE), not the main row's; 0 for its other keys,
// which share their codes (Enter, the arrows and the rest without Num Lock).
struct KeypadKey {
  int key;
  int code;
};
// Read in both directions: by key in KeypadKeyCode, by code in QtKeyOf. Each key and each code
// must therefore stay unique.
constexpr KeypadKey kKeypadKeys[] = {
    {Qt::Key_0, 0x60},     {Qt::Key_1, 0x61},    {Qt::Key_2, 0x62},     {Qt::Key_3, 0x63},
    {Qt::Key_4, 0x64},     {Qt::Key_5, 0x65},    {Qt::Key_6, 0x66},     {Qt::Key_7, 0x67},
    {Qt::Key_8, 0x68},     {Qt::Key_9, 0x69},    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},
    {Qt::Key_Comma, 0x6C}, {Qt::Key_Minus, 0x6D}, {Qt::Key_Period, 0x6E}, {Qt::Key_Slash, 0x6F},
};

int KeypadKeyCode(int key) {
  for (const KeypadKey& k : kKeypadKeys)
    if (k.key == key) return k.code;
  return 0;
}

// The lock keys' state a key event carries. Only on X does Qt pass it on, in the event's state as the
// server sent it (the state before the key): the Lock modifier, and Num Lock's, which keyboard maps
// put on Mod2.
uint32 LockFlagsOf(const QKeyEvent& e) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return 0;
  constexpr quint32 kLockMask = 0x02, kMod2Mask = 0x10;
  return (e.nativeModifiers() & kLockMask ? EVENTFLAG_CAPS_LOCK_ON : 0) |
         (e.nativeModifiers() & kMod2Mask ? EVENTFLAG_NUM_LOCK_ON : 0);
}

}  // namespace

// Anything but a release becomes a raw key-down. The text travels in `character` of the same
// event, where TypedText can read it back.
cef_key_event_t KeyEventOf(const QKeyEvent& e) {
  cef_key_event_t event{};
  event.type = e.type() == QEvent::KeyRelease ? KEYEVENT_KEYUP : KEYEVENT_RAWKEYDOWN;
  uint32 modifiers = 0;
  if (e.modifiers() & Qt::ShiftModifier) modifiers |= EVENTFLAG_SHIFT_DOWN;
  if (e.modifiers() & Qt::ControlModifier) modifiers |= EVENTFLAG_CONTROL_DOWN;
  if (e.modifiers() & Qt::AltModifier) modifiers |= EVENTFLAG_ALT_DOWN;
  if (e.modifiers() & Qt::KeypadModifier) modifiers |= EVENTFLAG_IS_KEY_PAD;
  if (e.isAutoRepeat()) modifiers |= EVENTFLAG_IS_REPEAT;
  modifiers |= LockFlagsOf(e);
  event.modifiers = modifiers;
  // Qt reports the same key for both 5s and tells them apart by KeypadModifier: the keypad's
  // becomes 0x65, the main row's 0x35. Keypad Enter is not in the table, so it gets 0 here and
  // then 0x0D from WindowsKeyCode.
  const int keypad = e.modifiers() & Qt::KeypadModifier ? KeypadKeyCode(e.key()) : 0;
  event.windows_key_code = keypad != 0 ? keypad : WindowsKeyCode(e.key());
  event.native_key_code = static_cast<int>(e.nativeScanCode());
  const QString text = e.text();
  // Takes the first UTF-16 unit of the text; keys that type nothing, such as the arrows, give 0.
  event.character = text.isEmpty() ? 0 : text.at(0).unicode();
  event.unmodified_character = event.character;
  return event;
}

// Tries digits and letters, the named keys, the function keys and then the keypad. A keypad code
// gives the plain key (0x65 gives Qt::Key_5), so the caller has to add Qt::KeypadModifier itself,
// as QtModifiersOf does from the flags.
int QtKeyOf(int windows_code) {
  if ((windows_code >= '0' && windows_code <= '9') || (windows_code >= 'A' && windows_code <= 'Z'))
    return windows_code;
  // Return stands here without Enter, since both map to 0x0D and the reverse needs a single
  // answer.
  static const int kKeys[] = {
      Qt::Key_Backspace, Qt::Key_Tab,   Qt::Key_Return, Qt::Key_Shift,    Qt::Key_Control, Qt::Key_Alt,
      Qt::Key_Escape,    Qt::Key_Space, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End,     Qt::Key_Home,
      Qt::Key_Left,      Qt::Key_Up,    Qt::Key_Right,  Qt::Key_Down,     Qt::Key_Insert,  Qt::Key_Delete};
  for (int key : kKeys)
    if (WindowsKeyCode(key) == windows_code) return key;
  // The upper bound is exclusive: 0x87 is F24 and 0x88 falls through.
  if (windows_code >= 0x70 && windows_code < 0x70 + 24) return Qt::Key_F1 + (windows_code - 0x70);
  for (const KeypadKey& k : kKeypadKeys)
    if (k.code == windows_code) return k.key;
  return Qt::Key_unknown;
}

Qt::KeyboardModifiers QtModifiersOf(uint32 flags) {
  Qt::KeyboardModifiers modifiers;
  if (flags & EVENTFLAG_SHIFT_DOWN) modifiers |= Qt::ShiftModifier;
  if (flags & EVENTFLAG_CONTROL_DOWN) modifiers |= Qt::ControlModifier;
  if (flags & EVENTFLAG_ALT_DOWN) modifiers |= Qt::AltModifier;
  if (flags & EVENTFLAG_IS_KEY_PAD) modifiers |= Qt::KeypadModifier;
  return modifiers;
}

Qt::MouseButtons QtButtonsOf(uint32 flags) {
  Qt::MouseButtons buttons;
  if (flags & EVENTFLAG_LEFT_MOUSE_BUTTON) buttons |= Qt::LeftButton;
  if (flags & EVENTFLAG_MIDDLE_MOUSE_BUTTON) buttons |= Qt::MiddleButton;
  if (flags & EVENTFLAG_RIGHT_MOUSE_BUTTON) buttons |= Qt::RightButton;
  return buttons;
}

// Control characters and DEL type nothing: Ctrl+C may carry 0x03, which yields an empty string.
QString TypedText(const cef_key_event_t& e) {
  const char16_t c = e.character;
  return c >= 0x20 && c != 0x7F ? QString(QChar(c)) : QString();
}

namespace {

QString QStr(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// Adds the model's visible items in order and recurses into submenus. The whole tree shares one
// `choose`, so a command picked at any depth gives the one answer. A submenu item without a model
// becomes an ordinary action.
void FillQMenu(QMenu& qmenu, const MenuData& menu, const std::shared_ptr<std::function<void(int)>>& choose) {
  for (const MenuItem& item : menu.items) {
    if (!item.visible) continue;
    if (item.type == MENUITEMTYPE_SEPARATOR) {
      qmenu.addSeparator();
    } else if (item.type == MENUITEMTYPE_SUBMENU && item.submenu) {
      QMenu* sub = qmenu.addMenu(QStr(item.label));
      sub->setEnabled(item.enabled);
      FillQMenu(*sub, *item.submenu, choose);
    } else {
      QAction* action = qmenu.addAction(QStr(item.label));
      action->setEnabled(item.enabled);
      action->setCheckable(item.type == MENUITEMTYPE_CHECK || item.type == MENUITEMTYPE_RADIO);
      action->setChecked(item.checked);
      // Copied, because `item` refers into the menu model and the action may be triggered after
      // that model is gone.
      int id = item.command_id;
      QObject::connect(action, &QAction::triggered, [choose, id] { (*choose)(id); });
    }
  }
}

}  // namespace

QMenu* PopUpMenu(QWidget* owner, QPoint where, const std::shared_ptr<MenuData>& menu,
                 std::function<void(int)> chosen) {
  // Shared by the actions and the hide handler, so the answer outlives this call and, if need be,
  // the menu itself.
  auto once = std::make_shared<std::function<void(int)>>();
  auto done = std::make_shared<bool>(false);
  *once = [chosen, done](int id) {
    // The first answer wins. When command 7 is picked, hiding queues -1, the trigger answers 7,
    // and the queued -1 returns here; when the menu is dismissed, -1 is the only answer.
    if (*done) return;
    *done = true;
    chosen(id);
  };
  auto* qmenu = new QMenu(owner);
  qmenu->setAttribute(Qt::WA_DeleteOnClose);
  FillQMenu(*qmenu, *menu, once);
  // An action's trigger comes after the menu hid itself: the "none" answer waits for it.
  QObject::connect(qmenu, &QMenu::aboutToHide, [once] { QTimer::singleShot(0, [once] { (*once)(-1); }); });
  // popup() returns at once, unlike exec(), so `chosen` is called later from the event loop.
  qmenu->popup(where);
  return qmenu;
}

}  // namespace tmx::engine
