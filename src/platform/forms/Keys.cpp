#include "platform/forms/Keys.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <utility>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace forms {

namespace {

// What the keys of a US keyboard type with no modifier, by Linux input code
// (the X keycode minus 8); "_" where a key types no character.
constexpr char kUsKeys[] =
    "__1234567890-=__"    // 0-15: Esc, the digit row, Backspace, Tab
    "qwertyuiop[]__as"    // 16-31: Enter, left Control
    "dfghjkl;'`_\\zxcv"   // 32-47: left Shift
    "bnm,./";             // 48-53

uint32_t usKeyAt(uint32_t inputCode) {
  const char c = inputCode < sizeof kUsKeys - 1 ? kUsKeys[inputCode] : '_';
  return c == '_' ? 0 : uint32_t(c);
}

// The code of a key that types this character on a US keyboard with no
// modifier; 0 for any other character.
int codeOfUsCharacter(uint32_t c) {
  if (c >= 'a' && c <= 'z') return int(c - 'a') + 65;
  if (c >= 'A' && c <= 'Z') return int(c - 'A') + 65;
  if (c >= '0' && c <= '9') return int(c - '0') + 48;
  switch (c) {
    case ' ': return 32;
    case ';': return 186;
    case '=': return 187;
    case ',': return 188;
    case '-': return 189;
    case '.': return 190;
    case '/': return 191;
    case '`': return 192;
    case '[': return 219;
    case '\\': return 220;
    case ']': return 221;
    case '\'': return 222;
    default: return 0;
  }
}

// The numeric keypad, by what it types: with Num Lock on its digits and
// point, with Num Lock off (or Shift held) the moves.
int keypadCode(uint32_t sym) {
  if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9) return int(sym - XKB_KEY_KP_0) + 96;
  static constexpr std::pair<uint32_t, int> kKeypad[] = {
      {XKB_KEY_KP_Multiply, 106}, {XKB_KEY_KP_Add, 107},    {XKB_KEY_KP_Separator, 108},
      {XKB_KEY_KP_Subtract, 109}, {XKB_KEY_KP_Decimal, 110}, {XKB_KEY_KP_Divide, 111},
      {XKB_KEY_KP_Enter, 13},     {XKB_KEY_KP_Space, 32},    {XKB_KEY_KP_Tab, 9},
      {XKB_KEY_KP_Begin, 12},     {XKB_KEY_KP_Home, 36},     {XKB_KEY_KP_End, 35},
      {XKB_KEY_KP_Prior, 33},     {XKB_KEY_KP_Next, 34},     {XKB_KEY_KP_Left, 37},
      {XKB_KEY_KP_Up, 38},        {XKB_KEY_KP_Right, 39},    {XKB_KEY_KP_Down, 40},
      {XKB_KEY_KP_Insert, 45},    {XKB_KEY_KP_Delete, 46},
  };
  for (auto [s, vk] : kKeypad)
    if (s == sym) return vk;
  return 0;
}

// Keys that type no character, by their symbol.
int controlKeyCode(uint32_t sym) {
  if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24) return int(sym - XKB_KEY_F1) + 112;
  static constexpr std::pair<uint32_t, int> kControl[] = {
      {XKB_KEY_BackSpace, 8},   {XKB_KEY_Tab, 9},        {XKB_KEY_Return, 13},
      {XKB_KEY_Shift_L, 16},    {XKB_KEY_Shift_R, 16},   {XKB_KEY_Control_L, 17},
      {XKB_KEY_Control_R, 17},  {XKB_KEY_Alt_L, 18},     {XKB_KEY_Alt_R, 18},
      {XKB_KEY_ISO_Level3_Shift, 18},  // AltGr
      {XKB_KEY_Pause, 19},      {XKB_KEY_Caps_Lock, 20}, {XKB_KEY_Escape, 27},
      {XKB_KEY_Prior, 33},      {XKB_KEY_Next, 34},      {XKB_KEY_End, 35},
      {XKB_KEY_Home, 36},       {XKB_KEY_Left, 37},      {XKB_KEY_Up, 38},
      {XKB_KEY_Right, 39},      {XKB_KEY_Down, 40},      {XKB_KEY_Print, 44},
      {XKB_KEY_Insert, 45},     {XKB_KEY_Delete, 46},    {XKB_KEY_Super_L, 91},
      {XKB_KEY_Super_R, 92},    {XKB_KEY_Menu, 93},      {XKB_KEY_Num_Lock, 144},
      {XKB_KEY_Scroll_Lock, 145},
  };
  for (auto [s, vk] : kControl)
    if (s == sym) return vk;
  return 0;
}

// The X server's keymap, fetched at the first key and again after the
// server's keymap changes (another layout chosen, keys remapped).
class ServerKeymap : public QAbstractNativeEventFilter {
 public:
  static ServerKeymap& instance() {
    // Never destroyed: it stays a native event filter for the program's life.
    static ServerKeymap* keymap = new ServerKeymap;
    return *keymap;
  }

  xkb_keymap* keymap() {
    if (keymap_ || !qGuiApp) return keymap_;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return nullptr;
    if (!extension_) {
      if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                       XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstEvent_,
                                       nullptr))
        return nullptr;
      extension_ = true;
      qGuiApp->installNativeEventFilter(this);
    }
    if (!context_) context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (context_ && device >= 0)
      keymap_ = xkb_x11_keymap_new_from_device(context_, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    return keymap_;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != firstEvent_) return false;
    // The kind of XKB event, in its second byte (the numbers of <xcb/xkb.h>,
    // a header that does not compile as C++).
    constexpr uint8_t kNewKeyboardNotify = 0, kMapNotify = 1;
    const uint8_t xkbType = reinterpret_cast<const uint8_t*>(event)[1];
    if (xkbType == kNewKeyboardNotify || xkbType == kMapNotify) {
      xkb_keymap_unref(keymap_);
      keymap_ = nullptr;
    }
    return false;  // the toolkit reads the keymap anew as well
  }

 private:
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  bool extension_ = false;
  uint8_t firstEvent_ = 0;
};

xkb_keymap* givenKeymap = nullptr;

}  // namespace

int keyCodeOfKey(uint32_t xKeycode, uint32_t typedKeysym, uint32_t baseKeysym) {
  if (int vk = keypadCode(typedKeysym)) return vk;
  const uint32_t inputCode = xKeycode >= 8 ? xKeycode - 8 : 0;
  // The digit row by its place, whatever the layout prints on it.
  if (inputCode >= 2 && inputCode <= 11) return codeOfUsCharacter(usKeyAt(inputCode));
  // A letter where the layout puts it, and the punctuation of a US keyboard
  // where the layout puts that.
  if (int vk = codeOfUsCharacter(baseKeysym)) return vk;
  if (int vk = controlKeyCode(baseKeysym)) return vk;
  // Any other key where one types: the code of the US key at its place (the
  // Latin letter under a Cyrillic one, the US semicolon key under an "ö").
  if (int vk = codeOfUsCharacter(usKeyAt(inputCode))) return vk;
  if (inputCode == 86) return 226;  // the key between left Shift and Z of European keyboards
  return 0;
}

uint32_t baseKeysym(xkb_keymap* keymap, uint32_t xKeycode, uint32_t xState) {
  // The state resolves a group beyond the key's own layouts as the keymap says.
  xkb_state* state = xkb_state_new(keymap);
  if (!state) return 0;
  xkb_state_update_mask(state, 0, 0, 0, 0, 0, (xState >> 13) & 3);
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state, xKeycode);
  xkb_state_unref(state);
  if (layout == XKB_LAYOUT_INVALID) return 0;
  const xkb_keysym_t* syms = nullptr;
  return xkb_keymap_key_get_syms_by_level(keymap, xKeycode, layout, 0, &syms) == 1 ? syms[0] : 0;
}

int virtualKeyCode(const QKeyEvent& event) {
  if (const uint32_t keycode = event.nativeScanCode()) {
    if (xkb_keymap* keymap = givenKeymap ? givenKeymap : ServerKeymap::instance().keymap())
      return keyCodeOfKey(keycode, event.nativeVirtualKey(), baseKeysym(keymap, keycode, event.nativeModifiers()));
  }
  return virtualKeyCode(event.key(), event.modifiers() & Qt::KeypadModifier);
}

int virtualKeyCode(int key, bool keypad) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 65 + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return (keypad ? 96 : 48) + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
  // Shifted keys of a US keyboard give the code of the key itself.
  static const std::pair<int, int> kMap[] = {
      {Qt::Key_Comma, 188},     {Qt::Key_Less, 188},       {Qt::Key_Period, keypad ? 110 : 190},
      {Qt::Key_Greater, 190},   {Qt::Key_Slash, keypad ? 111 : 191}, {Qt::Key_Question, 191},
      {Qt::Key_Semicolon, 186}, {Qt::Key_Colon, 186},      {Qt::Key_Equal, 187},
      {Qt::Key_Plus, keypad ? 107 : 187}, {Qt::Key_Minus, keypad ? 109 : 189}, {Qt::Key_Underscore, 189},
      {Qt::Key_Asterisk, keypad ? 106 : 56}, {Qt::Key_QuoteLeft, 192}, {Qt::Key_AsciiTilde, 192},
      {Qt::Key_BracketLeft, 219}, {Qt::Key_BraceLeft, 219}, {Qt::Key_Backslash, 220},
      {Qt::Key_Bar, 220},       {Qt::Key_BracketRight, 221}, {Qt::Key_BraceRight, 221},
      {Qt::Key_Apostrophe, 222}, {Qt::Key_QuoteDbl, 222},   {Qt::Key_Exclam, 49},
      {Qt::Key_At, 50},         {Qt::Key_NumberSign, 51},  {Qt::Key_Dollar, 52},
      {Qt::Key_Percent, 53},    {Qt::Key_AsciiCircum, 54}, {Qt::Key_Ampersand, 55},
      {Qt::Key_ParenLeft, 57},  {Qt::Key_ParenRight, 48},  {Qt::Key_Space, 32},
      {Qt::Key_Return, 13},     {Qt::Key_Enter, 13},       {Qt::Key_Escape, 27},
      {Qt::Key_Backspace, 8},   {Qt::Key_Tab, 9},          {Qt::Key_Backtab, 9},
      {Qt::Key_Shift, 16},      {Qt::Key_Control, 17},     {Qt::Key_Alt, 18},
      {Qt::Key_Left, 37},       {Qt::Key_Up, 38},          {Qt::Key_Right, 39},
      {Qt::Key_Down, 40},       {Qt::Key_Insert, 45},      {Qt::Key_Delete, 46},
      {Qt::Key_Home, 36},       {Qt::Key_End, 35},         {Qt::Key_PageUp, 33},
      {Qt::Key_PageDown, 34},   {Qt::Key_CapsLock, 20},    {Qt::Key_Pause, 19},
  };
  for (auto [qt, vk] : kMap)
    if (qt == key) return vk;
  return 0;
}

void setKeymap(xkb_keymap* keymap) { givenKeymap = keymap; }

}  // namespace forms
