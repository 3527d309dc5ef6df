// Key codes name the key, whatever the layout types on it: real key events
// of US, French, German and Russian keyboards, read with their real keymaps.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/forms/Keys.h"
#include "support/Keymaps.h"

using namespace testing_support;

namespace {

// X keycodes of a PC keyboard, named by the key a US keyboard has there.
enum XKey : uint32_t {
  k1 = 10, k2 = 11, k3 = 12, k5 = 14, k6 = 15, k0 = 19, kEqual = 21,
  kQ = 24, kW = 25, kY = 29, kA = 38, kSemicolon = 47, kBackslash = 51, kZ = 52, kM = 58,
  kComma = 59, kPeriod = 60, kSlash = 61, kSpace = 65, kNumLock = 77, kKeypad5 = 84, kKeypad0 = 90,
  kRightAlt = 108, kMenu = 135,
};

}  // namespace

TEST(KeyCodes, AKeyHasOneCodeWhateverItTypes) {
  struct Case {
    const char* layouts;
    uint32_t key;
    uint32_t state;  // Shift, Caps Lock, Num Lock, the layout group
    QString text;    // what the key types then (checks the row against the layout)
    int code;
  };
  const uint32_t none = 0, shift = kXShift, caps = kXCapsLock;
  const Case cases[] = {
      // US: letters, digits and comma, with Shift or Caps Lock alike.
      {"us", kA, none, "a", 65},
      {"us", kA, shift, "A", 65},
      {"us", kA, caps, "A", 65},
      {"us", k6, none, "6", 54},
      {"us", k6, shift, "^", 54},
      {"us", kComma, none, ",", 188},
      {"us", kComma, shift, "<", 188},
      {"us", kSemicolon, none, ";", 186},
      {"us", kSpace, none, " ", 32},
      // The numeric keypad as Num Lock makes it type: a digit, or a move.
      {"us", kKeypad5, kXNumLock, "5", 101},
      {"us", kKeypad0, kXNumLock, "0", 96},
      {"us", kKeypad5, none, "", 12},
      // Keys that type nothing.
      {"us", kRightAlt, none, "", 18},
      {"us", kMenu, none, "", 93},
      {"us", kNumLock, none, "", 144},
      // French: the digit row prints no digit without Shift; letters stand
      // elsewhere (A and Q, Z and W swapped, M beside L), and the comma where
      // a US keyboard has M.
      {"fr", k1, none, "&", 49},
      {"fr", k1, shift, "1", 49},
      {"fr", k2, none, QStringLiteral("é"), 50},
      {"fr", k2, caps, QStringLiteral("É"), 50},
      {"fr", k2, shift, "2", 50},
      {"fr", k5, none, "(", 53},
      {"fr", k6, none, "-", 54},
      {"fr", k6, shift, "6", 54},
      {"fr", k0, none, QStringLiteral("à"), 48},
      {"fr", kQ, none, "a", 65},
      {"fr", kQ, caps, "A", 65},
      {"fr", kA, none, "q", 81},
      {"fr", kW, none, "z", 90},
      {"fr", kZ, none, "w", 87},
      {"fr", kY, shift, "Y", 89},
      {"fr", kSemicolon, none, "m", 77},
      {"fr", kM, none, ",", 188},
      {"fr", kM, shift, "?", 188},
      {"fr", kComma, none, ";", 186},
      {"fr", kComma, shift, ".", 186},
      {"fr", kRightAlt, none, "", 18},  // AltGr
      // German: Y and Z swapped; "#" and Shift+6 are not the 3 and 7 keys.
      {"de", kY, none, "z", 90},
      {"de", kZ, none, "y", 89},
      {"de", k3, shift, QStringLiteral("§"), 51},
      {"de", k6, shift, "&", 54},
      {"de", kBackslash, none, "#", 220},
      {"de", kSemicolon, none, QStringLiteral("ö"), 186},
      {"de", kSemicolon, caps, QStringLiteral("Ö"), 186},
      {"de", kComma, shift, ";", 188},
      {"de", kSlash, none, "-", 189},
      {"de", kEqual, none, "", 187},  // a dead key
      {"de", kRightAlt, none, "", 18},
      // Russian: a Cyrillic letter has the code of the US letter at its place.
      {"ru", kA, none, QStringLiteral("ф"), 65},
      {"ru", kA, shift, QStringLiteral("Ф"), 65},
      {"ru", kA, caps, QStringLiteral("Ф"), 65},
      {"ru", kY, none, QStringLiteral("н"), 89},
      {"ru", kComma, none, QStringLiteral("б"), 188},
      {"ru", kSemicolon, none, QStringLiteral("ж"), 186},
      {"ru", k6, shift, ":", 54},
      {"ru", kSlash, none, ".", 190},
      {"ru", kSlash, shift, ",", 190},
      // Two layouts: the event's group chooses the layout the key is read in.
      {"us,fr", kQ, none, "q", 81},
      {"us,fr", kQ, xGroup(1), "a", 65},
      {"us,fr", kM, xGroup(1) | shift, "?", 188},
      {"us,ru", kComma, none, ",", 188},
      {"us,ru", kComma, xGroup(1), QStringLiteral("б"), 188},
      {"us,ru", kA, xGroup(1) | caps, QStringLiteral("Ф"), 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layouts) + " keycode " + std::to_string(c.key) + " state " +
                 std::to_string(c.state) + " \"" + c.text.toStdString() + "\"");
    xkb_keymap* keymap = layoutKeymap(c.layouts);
    const Typed typed = typeOn(keymap, c.key, c.state);
    ASSERT_EQ(typed.text, c.text);
    EXPECT_EQ(forms::keyCodeOfKey(c.key, typed.keysym, forms::baseKeysym(keymap, c.key, c.state)), c.code);
  }
}

TEST(KeyCodes, EachLetterDigitAndTheCommaIsOneKeyOnEachLayout) {
  // Over the typing keys of a PC keyboard, with no modifier, Shift or Caps
  // Lock: each of the codes 48-57, 65-90 and 188 comes from exactly one key.
  std::vector<int> wanted;
  for (int c = 48; c <= 57; ++c) wanted.push_back(c);
  for (int c = 65; c <= 90; ++c) wanted.push_back(c);
  wanted.push_back(188);
  for (const char* layouts : {"us", "fr", "de", "ru"}) {
    xkb_keymap* keymap = layoutKeymap(layouts);
    for (uint32_t state : {0u, kXShift, kXCapsLock}) {
      SCOPED_TRACE(std::string(layouts) + " state " + std::to_string(state));
      std::map<int, std::vector<uint32_t>> keysOf;  // code -> X keycodes
      for (uint32_t key = 10; key <= 94; ++key)
        keysOf[forms::keyCodeOfKey(key, typeOn(keymap, key, state).keysym, forms::baseKeysym(keymap, key, state))]
            .push_back(key);
      for (int code : wanted) EXPECT_EQ(keysOf[code].size(), 1u) << "code " << code;
    }
  }
}
