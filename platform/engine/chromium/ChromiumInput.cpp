/*
 * Translates the engine's input values into the protocol's: event flags into modifier and button
 * masks, key codes into DOM names, and mouse, wheel and key events into JSON parameters. The
 * functions keep no state, and the tables are constant. A key event is built in two steps: one of
 * the key functions makes the parameters, then AddPhysicalKey adds what depends on the physical
 * key. The key-lock script and its expression are a pair as well: the script has to be in the page
 * before the expression has any effect. Decoding a frame's picture is the one step in the other
 * direction, from protocol to engine.
 */
#include "platform/engine/chromium/ChromiumInput.h"
#include "platform/engine/chromium/DevToolsFields.h"

#include <QByteArray>
#include <iterator>
#include <string_view>

namespace tmx::engine::chromium {

namespace {

// The DOM key name of the keys that type no text, by their Windows key code.
struct NamedKey {
  const char* name;
  int code;
};
// Searched from the front for the first match. The codes don't meet the function keys' range of
// 112 to 135, so the order of the two lookups in NamedKeyOfCode makes no difference.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", 13},     {"Backspace", 8},   {"Tab", 9},          {"Escape", 27},      {"Delete", 46},
    {"ArrowLeft", 37}, {"ArrowUp", 38},    {"ArrowRight", 39},  {"ArrowDown", 40},   {"Home", 36},
    {"End", 35},       {"PageUp", 33},     {"PageDown", 34},    {"Shift", 16},       {"Control", 17},
    {"Alt", 18},       {"CapsLock", 20},   {"NumLock", 144},    {"ScrollLock", 145}, {"Insert", 45},
    {"Pause", 19},     {"PrintScreen", 44}, {"ContextMenu", 93}, {"Meta", 91},
};

// The function keys F1 to F24: Windows key codes 0x70 on.
constexpr const char* kFunctionKeys[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                         "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                         "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
// kFunctionKeys is indexed by the distance from this code, so its names must stay in order and
// without gaps.
constexpr int kF1 = 0x70;

// The DOM code of each physical key by its XKB keycode (the X server's and the compositor's keycode:
// the kernel's evdev code plus 8), as a PC keyboard numbers its keys whatever its layout.
struct PhysicalKey {
  int keycode;
  const char* code;
};
// The A key, for example, is evdev code 30, so its keycode is 38 and its code "KeyA", even where
// the layout types another letter. Numbers left out, such as 92 and 93, have no DOM code here.
constexpr PhysicalKey kPhysicalKeys[] = {
    {9, "Escape"},          {10, "Digit1"},         {11, "Digit2"},         {12, "Digit3"},
    {13, "Digit4"},         {14, "Digit5"},         {15, "Digit6"},         {16, "Digit7"},
    {17, "Digit8"},         {18, "Digit9"},         {19, "Digit0"},         {20, "Minus"},
    {21, "Equal"},          {22, "Backspace"},      {23, "Tab"},            {24, "KeyQ"},
    {25, "KeyW"},           {26, "KeyE"},           {27, "KeyR"},           {28, "KeyT"},
    {29, "KeyY"},           {30, "KeyU"},           {31, "KeyI"},           {32, "KeyO"},
    {33, "KeyP"},           {34, "BracketLeft"},    {35, "BracketRight"},   {36, "Enter"},
    {37, "ControlLeft"},    {38, "KeyA"},           {39, "KeyS"},           {40, "KeyD"},
    {41, "KeyF"},           {42, "KeyG"},           {43, "KeyH"},           {44, "KeyJ"},
    {45, "KeyK"},           {46, "KeyL"},           {47, "Semicolon"},      {48, "Quote"},
    {49, "Backquote"},      {50, "ShiftLeft"},      {51, "Backslash"},      {52, "KeyZ"},
    {53, "KeyX"},           {54, "KeyC"},           {55, "KeyV"},           {56, "KeyB"},
    {57, "KeyN"},           {58, "KeyM"},           {59, "Comma"},          {60, "Period"},
    {61, "Slash"},          {62, "ShiftRight"},     {63, "NumpadMultiply"}, {64, "AltLeft"},
    {65, "Space"},          {66, "CapsLock"},       {67, "F1"},             {68, "F2"},
    {69, "F3"},             {70, "F4"},             {71, "F5"},             {72, "F6"},
    {73, "F7"},             {74, "F8"},             {75, "F9"},             {76, "F10"},
    {77, "NumLock"},        {78, "ScrollLock"},     {79, "Numpad7"},        {80, "Numpad8"},
    {81, "Numpad9"},        {82, "NumpadSubtract"}, {83, "Numpad4"},        {84, "Numpad5"},
    {85, "Numpad6"},        {86, "NumpadAdd"},      {87, "Numpad1"},        {88, "Numpad2"},
    {89, "Numpad3"},        {90, "Numpad0"},        {91, "NumpadDecimal"},  {94, "IntlBackslash"},
    {95, "F11"},            {96, "F12"},            {97, "IntlRo"},         {104, "NumpadEnter"},
    {105, "ControlRight"},  {106, "NumpadDivide"},  {107, "PrintScreen"},   {108, "AltRight"},
    {110, "Home"},          {111, "ArrowUp"},       {112, "PageUp"},        {113, "ArrowLeft"},
    {114, "ArrowRight"},    {115, "End"},           {116, "ArrowDown"},     {117, "PageDown"},
    {118, "Insert"},        {119, "Delete"},        {121, "AudioVolumeMute"}, {122, "AudioVolumeDown"},
    {123, "AudioVolumeUp"}, {125, "NumpadEqual"},   {127, "Pause"},         {129, "NumpadComma"},
    {132, "IntlYen"},       {133, "MetaLeft"},      {134, "MetaRight"},     {135, "ContextMenu"},
    {191, "F13"},           {192, "F14"},           {193, "F15"},           {194, "F16"},
    {195, "F17"},           {196, "F18"},           {197, "F19"},           {198, "F20"},
    {199, "F21"},           {200, "F22"},           {201, "F23"},           {202, "F24"},
};

// The length is compared first because the subtraction is unsigned and would wrap round for a text
// shorter than the ending.
bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// One bit for each modifier, as the protocol numbers them: control with shift gives 2 | 8 = 10.
int ProtocolModifiers(bool alt, bool control, bool meta, bool shift) {
  return (alt ? 1 : 0) | (control ? 2 : 0) | (meta ? 4 : 0) | (shift ? 8 : 0);
}

// The engine's command flag becomes the protocol's meta bit.
int ModifiersOfFlags(uint32 f) {
  return ProtocolModifiers(f & EVENTFLAG_ALT_DOWN, f & EVENTFLAG_CONTROL_DOWN, f & EVENTFLAG_COMMAND_DOWN,
                           f & EVENTFLAG_SHIFT_DOWN);
}

// The mask of buttons held down, with the right button before the middle one, as in the DOM's
// `buttons`: left and middle together give 1 | 4 = 5.
int ButtonsOfFlags(uint32 f) {
  return (f & EVENTFLAG_LEFT_MOUSE_BUTTON ? 1 : 0) | (f & EVENTFLAG_RIGHT_MOUSE_BUTTON ? 2 : 0) |
         (f & EVENTFLAG_MIDDLE_MOUSE_BUTTON ? 4 : 0);
}

// The bit of a single button, matching the mask of ButtonsOfFlags. A value that is neither right
// nor middle counts as left, as in ButtonName, so the two agree.
int ButtonBit(cef_mouse_button_type_t button) {
  return button == MBT_RIGHT ? 2 : button == MBT_MIDDLE ? 4 : 1;
}

const char* ButtonName(cef_mouse_button_type_t button) {
  return button == MBT_RIGHT ? "right" : button == MBT_MIDDLE ? "middle" : "left";
}

// `button` is the one this event is about and `buttons` the mask of those held, so the two may
// differ.
nlohmann::json MouseParams(const char* type, QPointF at, const char* button, int buttons, int click_count,
                           int modifiers) {
  return {{"type", type},          {"x", at.x()},        {"y", at.y()},
          {"button", button},      {"buttons", buttons}, {"clickCount", click_count},
          {"modifiers", modifiers}};
}

// An engine delta_y of -120 is therefore sent as 120, which scrolls down.
nlohmann::json WheelParams(QPointF at, int delta_x, int delta_y, int modifiers) {
  // The protocol counts the other way: positive scrolls down or right.
  return {{"type", "mouseWheel"}, {"x", at.x()},        {"y", at.y()},
          {"deltaX", -delta_x},   {"deltaY", -delta_y}, {"modifiers", modifiers}};
}

// Code 113 is 0x71, one past kF1, and gives index 1, "F2"; 135 is the last, "F24". Null means the
// key has no name here, and callers have to allow for that.
const char* NamedKeyOfCode(int windows_key_code) {
  for (const auto& k : kNamedKeys)
    if (k.code == windows_key_code) return k.name;
  if (windows_key_code >= kF1 && windows_key_code < kF1 + static_cast<int>(std::size(kFunctionKeys)))
    return kFunctionKeys[windows_key_code - kF1];
  return nullptr;
}

// Null for a keycode the table doesn't hold; AddPhysicalKey then adds nothing.
const char* DomCodeOfKeycode(int keycode) {
  for (const auto& k : kPhysicalKeys)
    if (k.keycode == keycode) return k.code;
  return nullptr;
}

// Adds to parameters already built and leaves them untouched for an unknown keycode. The keypad
// test comes first, so a keypad key gets no left or right location. Keycode 50, "ShiftLeft", gets
// location 1 and 108, "AltRight", gets 2. The arrows and brackets are excluded because their names
// end in a side without the key having a twin.
void AddPhysicalKey(nlohmann::json& params, int keycode, uint32 engine_flags) {
  const char* code = DomCodeOfKeycode(keycode);
  if (code == nullptr) return;
  const std::string_view name = code;
  params["code"] = code;
  // The page's location: the side of a key that a keyboard has twice, or the keypad.
  if (name.rfind("Numpad", 0) == 0 || (engine_flags & EVENTFLAG_IS_KEY_PAD))
    params["isKeypad"] = true;
  else if (EndsWith(name, "Left") && name != "ArrowLeft" && name != "BracketLeft")
    params["location"] = 1;
  else if (EndsWith(name, "Right") && name != "ArrowRight" && name != "BracketRight")
    params["location"] = 2;
  // Added only for a repeat, and independent of the location chosen above.
  if (engine_flags & EVENTFLAG_IS_REPEAT) params["autoRepeat"] = true;
}

// For keys that type nothing, so no text is set. A key without a name is sent with an empty `key`,
// and only its Windows code identifies it.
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
  // With "keyDown" and "a" both `key` and `text` are "a"; with another type only `key` is set and
  // nothing is typed by this event.
  return params;
}

// The flags are compared with 0 to give plain bools, in the order caps, num that KeyLocks is
// filled in.
KeyLocks LocksOfFlags(uint32 f) {
  return {(f & EVENTFLAG_CAPS_LOCK_ON) != 0, (f & EVENTFLAG_NUM_LOCK_ON) != 0};
}

// Makes getModifierState answer for CapsLock and NumLock from an object that KeyLocksExpression
// updates. A frame inside the page reads the top window's object, and falls back to its own where
// reaching the top one throws, as it does across origins. Events made by page scripts are not
// trusted and keep the original answer, as do the other modifier keys.
const char* const kKeyLocksScript = R"JS((() => {
  const locks = {CapsLock: false, NumLock: false};
  Object.defineProperty(globalThis, '__tmxKeyLocks', {value: locks});
  const own = KeyboardEvent.prototype.getModifierState;
  const pageLocks = () => {
    try { return (window.top !== window && window.top.__tmxKeyLocks) || locks; } catch (e) { return locks; }
  };
  Object.defineProperty(KeyboardEvent.prototype, 'getModifierState', {
    configurable: true, writable: true,
    value: function getModifierState(key) {
      if (this.isTrusted && (key === 'CapsLock' || key === 'NumLock')) return pageLocks()[key];
      return own.call(this, key);
    }});
})();)JS";

// Object.assign changes the existing object, since the property holding it is not writable. The &&
// skips a page where the script has not run, and the closing undefined leaves no value to send
// back. With caps on and num off it assigns {CapsLock: true, NumLock: false}.
std::string KeyLocksExpression(KeyLocks locks) {
  return std::string("globalThis.__tmxKeyLocks && Object.assign(globalThis.__tmxKeyLocks, {CapsLock: ") +
         (locks.caps ? "true" : "false") + ", NumLock: " + (locks.num ? "true" : "false") + "}), undefined";
}

// The picture comes as base64 text, and QImage finds out its format from the bytes. Missing or
// unreadable data gives a null image, which the caller can test with isNull().
QImage DecodeFrame(const nlohmann::json& params) {
  const std::string data = Field(params, "data", std::string());
  return QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(data)));
}

}  // namespace tmx::engine::chromium
