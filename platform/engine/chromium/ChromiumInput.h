// The page's input events and frames as the DevTools protocol carries them, shared by the widget that
// shows a page (ChromiumView) and the windowless view (ChromiumOffscreen): mouse, wheel and key events
// built from the operator's Qt events or the program's engine events, and screencast frames decoded.
#pragma once

#include <QImage>
#include <QPointF>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/capi/EngineTypes.h"

namespace tmx::engine::chromium {

// The protocol's modifier bits (Alt 1, Ctrl 2, Meta 4, Shift 8) and pressed buttons (left 1, right 2,
// middle 4).
int ProtocolModifiers(bool alt, bool control, bool meta, bool shift);
int ModifiersOfFlags(uint32 engine_flags);
int ButtonsOfFlags(uint32 engine_flags);
int ButtonBit(cef_mouse_button_type_t button);
const char* ButtonName(cef_mouse_button_type_t button);

// Input.dispatchMouseEvent parameters. `button` "left", "middle", "right" or "none".
nlohmann::json MouseParams(const char* type, QPointF at, const char* button, int buttons, int click_count,
                           int modifiers);
// A wheel turn; deltas as the engine and Qt count them (positive: away from the user, up or left).
nlohmann::json WheelParams(QPointF at, int delta_x, int delta_y, int modifiers);

// The DOM key name of a key that types no text, by Windows key code; null for the others.
const char* NamedKeyOfCode(int windows_key_code);
// Input.dispatchKeyEvent parameters of a key that types no text, or of text typed with its key.
nlohmann::json NamedKeyParams(const char* type, int windows_key_code, int modifiers);
nlohmann::json TextKeyParams(const char* type, const std::string& text, int windows_key_code, int modifiers);
// The DOM code of a physical key by its XKB keycode (an X server's keycode); null for an unknown one.
const char* DomCodeOfKeycode(int keycode);
// Adds a key event's physical key to its parameters: its code, its side or the keypad, and whether it
// repeats (EVENTFLAG_IS_KEY_PAD, EVENTFLAG_IS_REPEAT). An unknown keycode adds no code.
void AddPhysicalKey(nlohmann::json& params, int keycode, uint32 engine_flags);

// The lock keys' state a key event carries. The protocol's modifiers have no bit for it, so the page
// reads it from a state of its own (kKeyLocksScript), set before a key event that carries another.
struct KeyLocks {
  bool caps = false;
  bool num = false;
  bool operator==(const KeyLocks&) const = default;
};
KeyLocks LocksOfFlags(uint32 engine_flags);
// Run in every new document: its trusted key events answer getModifierState("CapsLock"/"NumLock") from
// that state (a frame from its top page's, when it may read it).
extern const char* const kKeyLocksScript;
// The expression that sets the page's lock state.
std::string KeyLocksExpression(KeyLocks locks);

// A Page.screencastFrame event's picture (null when it cannot be decoded).
QImage DecodeFrame(const nlohmann::json& params);

}  // namespace tmx::engine::chromium
