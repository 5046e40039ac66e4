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
// The Windows key code of a Qt key that types no text; 0 for the others.
int CodeOfQtKey(int qt_key);
// Input.dispatchKeyEvent parameters of a key that types no text, or of text typed with its key.
nlohmann::json NamedKeyParams(const char* type, int windows_key_code, int modifiers);
nlohmann::json TextKeyParams(const char* type, const std::string& text, int windows_key_code, int modifiers);

// A Page.screencastFrame event's picture (null when it cannot be decoded).
QImage DecodeFrame(const nlohmann::json& params);

}  // namespace tmx::engine::chromium
