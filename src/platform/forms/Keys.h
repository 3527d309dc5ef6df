// Virtual-key codes of key events.  A code names the key, not the character
// it types: letters 65-90 where the layout puts the letter (on a layout of
// another script, the US letter at the key's place), the main keyboard's
// digits 48-57 whatever the layout prints on them, the numeric keypad's
// digits 96-105 while Num Lock is on, comma 188, and the other keys of a PC
// keyboard.  Shift and Caps Lock never change a code.
#pragma once

#include <cstdint>

class QKeyEvent;
struct xkb_keymap;

namespace forms {

// The code of a key event: from the key itself when the event carries its X
// keycode and a keymap is at hand, from Qt's key otherwise.
int virtualKeyCode(const QKeyEvent& event);

// The code of a key from its X keycode, the symbol it typed (with Shift, Caps
// Lock and Num Lock as they were) and its symbol at level 0 of its layout,
// the one it types with no modifier.
int keyCodeOfKey(uint32_t xKeycode, uint32_t typedKeysym, uint32_t baseKeysym);

// A key's symbol at level 0 of the layout an event's X state chooses (its
// group, in bits 13 and 14); 0 where the keymap has none.
uint32_t baseKeysym(xkb_keymap* keymap, uint32_t xKeycode, uint32_t xState);

// The code from Qt's key alone, where the platform tells nothing of the key:
// the character typed, read as on a US keyboard.
int virtualKeyCode(int qtKey, bool keypad);

// The keymap that key events are read with: the X server's unless one is
// given here (the caller keeps it alive until it gives nullptr again).
void setKeymap(xkb_keymap* keymap);

}  // namespace forms
