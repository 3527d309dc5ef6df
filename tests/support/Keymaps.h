// Keymaps of real keyboard layouts, built from the system's layout data
// (xkb-data), and keys typed on them as the X server reports them.
#pragma once

#include <QString>
#include <cstdint>

struct xkb_keymap;

namespace testing_support {

// The bits of an X event's state: Shift held, Caps Lock and Num Lock on, and
// the layout group (the second layout of "us,ru" is group 1).
constexpr uint32_t kXShift = 1, kXCapsLock = 2, kXNumLock = 16;
constexpr uint32_t xGroup(uint32_t group) { return group << 13; }

// The keymap of a PC keyboard of 105 keys with these layouts ("fr",
// "us,ru"); built once for the test program.
xkb_keymap* layoutKeymap(const QString& layouts);

// What a key types in an X state: its symbol and its text.
struct Typed {
  uint32_t keysym;
  QString text;
};
Typed typeOn(xkb_keymap* keymap, uint32_t xKeycode, uint32_t xState);

// While it lives, the windows read key events with the keymap of these
// layouts instead of the X server's.
class KeyboardLayout {
 public:
  explicit KeyboardLayout(const QString& layouts);
  ~KeyboardLayout();
  KeyboardLayout(const KeyboardLayout&) = delete;
  KeyboardLayout& operator=(const KeyboardLayout&) = delete;
  xkb_keymap* keymap() const { return keymap_; }

 private:
  xkb_keymap* keymap_;
};

}  // namespace testing_support
