#include "platform/engine/chromium/ChromiumInput.h"
#include "platform/engine/chromium/DevToolsFields.h"

#include <QByteArray>

namespace tmx::engine::chromium {

namespace {

// The DOM key name and Windows key code of the keys that type no text, with their Qt key.
struct NamedKey {
  int qt;
  const char* name;
  int code;
};
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Return, "Enter", 13},    {Qt::Key_Enter, "Enter", 13},       {Qt::Key_Backspace, "Backspace", 8},
    {Qt::Key_Tab, "Tab", 9},          {Qt::Key_Escape, "Escape", 27},     {Qt::Key_Delete, "Delete", 46},
    {Qt::Key_Left, "ArrowLeft", 37},  {Qt::Key_Up, "ArrowUp", 38},        {Qt::Key_Right, "ArrowRight", 39},
    {Qt::Key_Down, "ArrowDown", 40},  {Qt::Key_Home, "Home", 36},         {Qt::Key_End, "End", 35},
    {Qt::Key_PageUp, "PageUp", 33},   {Qt::Key_PageDown, "PageDown", 34}, {Qt::Key_Shift, "Shift", 16},
    {Qt::Key_Control, "Control", 17}, {Qt::Key_Alt, "Alt", 18},
};

}  // namespace

int ProtocolModifiers(bool alt, bool control, bool meta, bool shift) {
  return (alt ? 1 : 0) | (control ? 2 : 0) | (meta ? 4 : 0) | (shift ? 8 : 0);
}

int ModifiersOfFlags(uint32 f) {
  return ProtocolModifiers(f & EVENTFLAG_ALT_DOWN, f & EVENTFLAG_CONTROL_DOWN, f & EVENTFLAG_COMMAND_DOWN,
                           f & EVENTFLAG_SHIFT_DOWN);
}

int ButtonsOfFlags(uint32 f) {
  return (f & EVENTFLAG_LEFT_MOUSE_BUTTON ? 1 : 0) | (f & EVENTFLAG_RIGHT_MOUSE_BUTTON ? 2 : 0) |
         (f & EVENTFLAG_MIDDLE_MOUSE_BUTTON ? 4 : 0);
}

int ButtonBit(cef_mouse_button_type_t button) {
  return button == MBT_RIGHT ? 2 : button == MBT_MIDDLE ? 4 : 1;
}

const char* ButtonName(cef_mouse_button_type_t button) {
  return button == MBT_RIGHT ? "right" : button == MBT_MIDDLE ? "middle" : "left";
}

nlohmann::json MouseParams(const char* type, QPointF at, const char* button, int buttons, int click_count,
                           int modifiers) {
  return {{"type", type},          {"x", at.x()},        {"y", at.y()},
          {"button", button},      {"buttons", buttons}, {"clickCount", click_count},
          {"modifiers", modifiers}};
}

nlohmann::json WheelParams(QPointF at, int delta_x, int delta_y, int modifiers) {
  // The protocol counts the other way: positive scrolls down or right.
  return {{"type", "mouseWheel"}, {"x", at.x()},        {"y", at.y()},
          {"deltaX", -delta_x},   {"deltaY", -delta_y}, {"modifiers", modifiers}};
}

const char* NamedKeyOfCode(int windows_key_code) {
  for (const auto& k : kNamedKeys)
    if (k.code == windows_key_code) return k.name;
  return nullptr;
}

int CodeOfQtKey(int qt_key) {
  for (const auto& k : kNamedKeys)
    if (k.qt == qt_key) return k.code;
  return 0;
}

nlohmann::json NamedKeyParams(const char* type, int windows_key_code, int modifiers) {
  const char* name = NamedKeyOfCode(windows_key_code);
  return {{"type", type},
          {"key", name ? name : ""},
          {"windowsVirtualKeyCode", windows_key_code},
          {"modifiers", modifiers}};
}

nlohmann::json TextKeyParams(const char* type, const std::string& text, int windows_key_code, int modifiers) {
  nlohmann::json params = {
      {"type", type}, {"key", text}, {"windowsVirtualKeyCode", windows_key_code}, {"modifiers", modifiers}};
  // Only a key down types: a raw key down leaves it to the character event that follows.
  if (std::string(type) == "keyDown") params["text"] = text;
  return params;
}

QImage DecodeFrame(const nlohmann::json& params) {
  const std::string data = Field(params, "data", std::string());
  return QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(data)));
}

}  // namespace tmx::engine::chromium
