/*
 * Compiles keyboard layouts with libxkbcommon and works out what a key types on them. layoutKeymap
 * keeps each compiled keymap in a static cache that owns it, so callers must not unref the
 * pointer. typeOn uses a short-lived state for each key, while KeyboardLayout lends a cached
 * keymap to the forms for its own lifetime.
 */
#include "support/Keymaps.h"

#include <map>
#include <stdexcept>
#include <xkbcommon/xkbcommon.h>

#include "platform/forms/Keys.h"

namespace testing_support {

xkb_keymap* layoutKeymap(const QString& layouts) {
  // Built once, freed at the test program's exit.
  static struct Built {
    // Only the system's layout data: neither a user's own layouts nor the
    // environment's choice of rules change what a test reads.
    xkb_context* context =
        xkb_context_new(xkb_context_flags(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    std::map<QString, xkb_keymap*> keymaps;
    Built() {
      if (context) xkb_context_include_path_append(context, "/usr/share/X11/xkb");
    }
    ~Built() {
      for (auto& [name, keymap] : keymaps) xkb_keymap_unref(keymap);
      xkb_context_unref(context);
    }
  } built;
  // A reference to the map's slot, which starts out null. If compiling fails the slot stays null,
  // so a later call tries again.
  xkb_keymap*& keymap = built.keymaps[layouts];
  if (!keymap) {
    // The rules below only point into this array, so it must live until the keymap is compiled.
    const QByteArray names = layouts.toLatin1();
    const xkb_rule_names rules{"evdev", "pc105", names.constData(), "", ""};
    if (built.context) keymap = xkb_keymap_new_from_names(built.context, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) throw std::runtime_error("no keymap for the layouts " + names.toStdString());
  }
  return keymap;
}

Typed typeOn(xkb_keymap* keymap, uint32_t xKeycode, uint32_t xState) {
  auto mask = [keymap](const char* name) { return xkb_mod_mask_t(1) << xkb_keymap_mod_get_index(keymap, name); };
  xkb_state* state = xkb_state_new(keymap);
  const xkb_mod_mask_t held = xState & kXShift ? mask(XKB_MOD_NAME_SHIFT) : 0;
  const xkb_mod_mask_t locked =
      (xState & kXCapsLock ? mask(XKB_MOD_NAME_CAPS) : 0) | (xState & kXNumLock ? mask(XKB_MOD_NAME_NUM) : 0);
  // The group sits in bits 13 and 14 of the X state: xGroup(1) is 8192, and 8192 >> 13 gives back
  // 1. It is passed as the locked layout.
  xkb_state_update_mask(state, held, 0, locked, 0, 0, (xState >> 13) & 3);
  char text[16] = {};
  xkb_state_key_get_utf8(state, xKeycode, text, sizeof text);
  const Typed typed{xkb_state_key_get_one_sym(state, xKeycode), QString::fromUtf8(text)};
  xkb_state_unref(state);
  return typed;
}

KeyboardLayout::KeyboardLayout(const QString& layouts) : keymap_(layoutKeymap(layouts)) {
  forms::setKeymap(keymap_);
}
// Sets no keymap rather than the previous one, so two of these must not overlap.
KeyboardLayout::~KeyboardLayout() { forms::setKeymap(nullptr); }

}  // namespace testing_support
