// The PC key codes the program names: scan code in the high byte, character in
// the low byte (0 for extended keys). Ctrl-Break arrives as 0x0000.
#pragma once

#include <cstdint>

using KeyCode = uint16_t;

namespace Key {
constexpr KeyCode CtrlBreak = 0x0000;
constexpr KeyCode Esc = 0x011B;
constexpr KeyCode Enter = 0x1C0D;
constexpr KeyCode CtrlEnter = 0x240A;  // Ctrl-J, line feed
constexpr KeyCode Tab = 0x0F09;
constexpr KeyCode ShiftTab = 0x0F00;
constexpr KeyCode Backspace = 0x0E08;
constexpr KeyCode CtrlBackspace = 0x0E7F;
constexpr KeyCode Space = 0x3920;
constexpr KeyCode Minus = 0x0C2D;
constexpr KeyCode Plus = 0x0D2B;

constexpr KeyCode Home = 0x4700;
constexpr KeyCode Up = 0x4800;
constexpr KeyCode PgUp = 0x4900;
constexpr KeyCode Left = 0x4B00;
constexpr KeyCode Right = 0x4D00;
constexpr KeyCode End = 0x4F00;
constexpr KeyCode Down = 0x5000;
constexpr KeyCode PgDn = 0x5100;
constexpr KeyCode Ins = 0x5200;
constexpr KeyCode Del = 0x5300;
constexpr KeyCode CtrlLeft = 0x7300;
constexpr KeyCode CtrlRight = 0x7400;
constexpr KeyCode CtrlEnd = 0x7500;
constexpr KeyCode CtrlPgDn = 0x7600;
constexpr KeyCode CtrlHome = 0x7700;
constexpr KeyCode CtrlPgUp = 0x8400;

// F1..F10 and their Shift, Ctrl and Alt forms; n is 1..10.
constexpr KeyCode F(int n) { return static_cast<KeyCode>((0x3A + n) << 8); }
constexpr KeyCode ShiftF(int n) { return static_cast<KeyCode>((0x53 + n) << 8); }
constexpr KeyCode CtrlF(int n) { return static_cast<KeyCode>((0x5D + n) << 8); }
constexpr KeyCode AltF(int n) { return static_cast<KeyCode>((0x67 + n) << 8); }
constexpr KeyCode F11 = 0x8500;
constexpr KeyCode F12 = 0x8600;

// A mouse report: no PC key has this code. What the mouse did is in the
// record the reader of the key keeps (MouseLast in the toolkit).
constexpr KeyCode Mouse = 0xFF00;
// A bracketed paste: no PC key has this code either. The pasted text is in the
// record the reader of the key keeps (PasteLast in the toolkit).
constexpr KeyCode Paste = 0xFE00;

// Alt with a letter: character 0, the letter's scan code.
constexpr KeyCode AltA = 0x1E00, AltB = 0x3000, AltC = 0x2E00, AltD = 0x2000, AltE = 0x1200,
                  AltI = 0x1700, AltL = 0x2600, AltN = 0x3100, AltP = 0x1900, AltR = 0x1300, AltU = 0x1600;

// A control character as the key bindings name it: character only (Ctrl-Y 0x0019).
constexpr KeyCode Ctrl(char letter) { return static_cast<KeyCode>(letter & 0x1F); }

// The character and scan code of a key.
constexpr uint8_t KeyChar(KeyCode key) { return key & 0xFF; }
constexpr uint8_t KeyScan(KeyCode key) { return key >> 8; }
}  // namespace Key
