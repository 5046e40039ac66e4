// What the Qt back end's browsers and views share about input: the engine's key events and Qt's
// (Windows key codes as the engine's handlers expect them), the engine's event flags as Qt's modifiers
// and buttons, and menus of the engine's menu models shown as Qt menus.
#pragma once

#include <QKeyEvent>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

#include "platform/engine/EngineMenu.h"

class QMenu;
class QWidget;

namespace tmx::engine {

// The Windows key code of a Qt key, 0 for keys without one.
int WindowsKeyCode(int key);
// The engine's key event of a Qt key event, with the lock keys' state where the window system gives it.
cef_key_event_t KeyEventOf(const QKeyEvent& e);
// The Qt key of a Windows key code (the reverse of WindowsKeyCode, and of the keypad's own codes that
// KeyEventOf gives a key with Qt::KeypadModifier), Qt::Key_unknown for others.
int QtKeyOf(int windows_code);
Qt::KeyboardModifiers QtModifiersOf(uint32 flags);
Qt::MouseButtons QtButtonsOf(uint32 flags);
// The text a key event types: its character when it is one that prints.
QString TypedText(const cef_key_event_t& e);

// Shows the menu at `where` (screen coordinates) over `owner`; `chosen` gets the command or -1, once.
// The menu is returned (it deletes itself when it closes), so that its owner can close it early.
QMenu* PopUpMenu(QWidget* owner, QPoint where, const std::shared_ptr<MenuData>& menu,
                 std::function<void(int)> chosen);

}  // namespace tmx::engine
