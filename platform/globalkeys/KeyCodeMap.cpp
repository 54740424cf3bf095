#include "platform/globalkeys/KeyCodeMap.h"

#include <linux/input-event-codes.h>

namespace zorel::platform {

namespace {
constexpr std::uint64_t kShift = 1ull << 17, kControl = 1ull << 18, kOption = 1ull << 19, kCommand = 1ull << 20,
                        kFunctionBit = 1ull << 23;
}

std::uint16_t macKeyCodeFromEvdev(std::uint16_t c) {
  switch (c) {
    case KEY_RIGHTMETA: return mac_key::kRightCommand;
    case KEY_LEFTMETA: return mac_key::kLeftCommand;
    case KEY_LEFTSHIFT: return mac_key::kLeftShift;
    case KEY_CAPSLOCK: return mac_key::kCapsLock;
    case KEY_LEFTALT: return mac_key::kLeftOption;
    case KEY_LEFTCTRL: return mac_key::kLeftControl;
    case KEY_RIGHTSHIFT: return mac_key::kRightShift;
    case KEY_RIGHTALT: return mac_key::kRightOption;
    case KEY_RIGHTCTRL: return mac_key::kRightControl;
    case KEY_FN: return mac_key::kFunction;
    case KEY_ESC: return mac_key::kEscape;
    case KEY_A: return 0;
    case KEY_S: return 1;
    case KEY_D: return 2;
    case KEY_F: return 3;
    case KEY_H: return 4;
    case KEY_G: return 5;
    case KEY_Z: return 6;
    case KEY_X: return 7;
    case KEY_C: return 8;
    case KEY_V: return mac_key::kV;
    case KEY_B: return 11;
    case KEY_Q: return 12;
    case KEY_W: return 13;
    case KEY_E: return 14;
    case KEY_R: return 15;
    case KEY_Y: return 16;
    case KEY_T: return 17;
    case KEY_1: return 18;
    case KEY_2: return 19;
    case KEY_3: return 20;
    case KEY_4: return 21;
    case KEY_6: return 22;
    case KEY_5: return 23;
    case KEY_EQUAL: return 24;
    case KEY_9: return 25;
    case KEY_7: return 26;
    case KEY_MINUS: return 27;
    case KEY_8: return 28;
    case KEY_0: return 29;
    case KEY_RIGHTBRACE: return 30;
    case KEY_O: return 31;
    case KEY_U: return 32;
    case KEY_LEFTBRACE: return 33;
    case KEY_I: return 34;
    case KEY_P: return 35;
    case KEY_ENTER: return 36;
    case KEY_L: return 37;
    case KEY_J: return 38;
    case KEY_APOSTROPHE: return 39;
    case KEY_K: return 40;
    case KEY_SEMICOLON: return 41;
    case KEY_BACKSLASH: return 42;
    case KEY_COMMA: return 43;
    case KEY_SLASH: return 44;
    case KEY_N: return 45;
    case KEY_M: return 46;
    case KEY_DOT: return 47;
    case KEY_TAB: return 48;
    case KEY_SPACE: return 49;
    case KEY_GRAVE: return 50;
    case KEY_BACKSPACE: return 51;
    default: return mac_key::kUnmapped;
  }
}

std::optional<std::uint64_t> modifierFlagsOfEvdevKey(std::uint16_t c) {
  switch (c) {
    case KEY_LEFTMETA: return kCommand | 0x08;
    case KEY_RIGHTMETA: return kCommand | 0x10;
    case KEY_LEFTALT: return kOption | 0x20;
    case KEY_RIGHTALT: return kOption | 0x40;
    case KEY_LEFTCTRL: return kControl | 0x01;
    case KEY_RIGHTCTRL: return kControl | 0x2000;
    case KEY_LEFTSHIFT: return kShift | 0x02;
    case KEY_RIGHTSHIFT: return kShift | 0x04;
    case KEY_FN: return kFunctionBit;
    case KEY_CAPSLOCK: return 0;  // caps lock is ignored by every hotkey rule
    default: return std::nullopt;
  }
}

}  // namespace zorel::platform
