// Terminal key decoder: turns the bytes a terminal sends into the PC's 16-bit
// key codes (scan code high byte, character low byte; character 0 for extended
// keys). Pure logic, no I/O: the terminal backend feeds it bytes with their
// arrival time and asks when to call back for a pending Esc.
//
// What it understands:
// - single bytes: printable ASCII with its US-keyboard scan code, control bytes
//   as the PC's Ctrl keys (0x7F and 0x08 are both Backspace);
// - xterm CSI/SS3 forms with modifiers (CSI 1;5D, SS3 P, CSI 15;2~), the
//   tmux/screen/rxvt forms (CSI 1~/4~/7~/8~, rxvt's ^ $ @ finals, CSI a-d,
//   SS3 a-d), the Linux console forms (CSI [A-[E), the keypad's SS3 forms, and
//   sequences the backend adds from terminfo;
// - Esc followed within EscDelayMs by a key is Alt with that key; a lone Esc is
//   delivered once EscDelayMs have passed;
// - UTF-8 characters that code page 437 has, as that byte with scan code 0.
// - SGR mouse reports (CSI < b;x;y M, m for a release) while KeyDecoderMouse is
//   on, as the key Key::Mouse with its MouseEvent (KeyDecoderNextMouse);
// - bracketed pastes (CSI 200~ text CSI 201~) as the key Key::Paste with their
//   text (KeyDecoderNextPaste): the bytes between the marks are never keys;
// Anything it cannot place (unknown CSI sequences, mouse reports not asked for
// or malformed, other mouse and focus reports, keys the PC has no code for,
// invalid UTF-8) is consumed and dropped.
//
// Modifier rule for modified extended keys: the PC's code for the strongest
// modifier held that it has a code for (Alt, then Ctrl, then Shift); Meta
// counts as Alt. A modified key the PC has no code for at all is dropped.
//
// Esc Esc: two Escs, except when the second Esc begins an escape sequence
// (ESC ESC [ A, as rxvt sends for Alt-Up): then it is Alt with that key.
// ESC [ or ESC O with nothing after it for the delay is Alt-[ or Alt-O; any
// longer incomplete sequence is dropped when the delay has passed.
//
// Sequences the backend adds from terminfo never override a built-in form:
// KeyDecoderAdd takes only complete CSI/SS3 sequences the built-in tables do not
// already decode. So on TERM=linux and rxvt, whose terminfo lists CSI 23~ ..
// CSI 34~ as kf11..kf20, KeyDecoderReset(true) keeps Shift-F1 .. Shift-F10 there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/platform.h"

// ---- Key code tables ----

// What a single byte from the terminal means (bytes 0x00-0x7F that have a key;
// a byte not listed is dropped). Esc is listed for the lone Esc.
struct ByteKey {
  uint8_t byte;
  KeyCode key;
};
extern const ByteKey ByteKeys[];
extern const size_t ByteKeyCount;

// The key code for one byte 0x00-0x7F, or 0 when it has none.
KeyCode KeyForByte(uint8_t byte);

// The extended keys terminals send as sequences, with the PC code for each
// modifier (0: the PC has none). Indexed by PcKey.
enum class PcKey : uint8_t {
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del, Tab,
};
struct ExtendedKey {
  PcKey id;
  const char* name;
  KeyCode plain, shift, ctrl, alt;
};
extern const ExtendedKey ExtendedKeys[];
extern const size_t ExtendedKeyCount;

// The PC code for key with an xterm modifier parameter (1 none, 2 Shift,
// 3 Alt, 5 Ctrl, combinations add up, 9 and above add Meta), or 0.
KeyCode ExtendedKeyCode(PcKey key, int modifier);

// Alt with a main-keyboard key, by scan code (Alt-E 0x1200, Alt-1 0x7800).
struct AltKey {
  uint8_t scan;
  KeyCode key;
};
extern const AltKey AltKeys[];
extern const size_t AltKeyCount;

// The Alt form of a key code (Alt-E for 'e', 'E' or Ctrl-E; Alt-Up for Up or
// Ctrl-Up), or 0 when the PC has none.
KeyCode AltKeyFor(KeyCode key);

// The terminfo key capabilities the terminal backend looks up, each with the
// PC key it stands for.
struct TerminfoKey {
  const char* capname;
  KeyCode key;
};
extern const TerminfoKey TerminfoKeys[];
extern const size_t TerminfoKeyCount;

// ---- Decoder ----

constexpr int EscDelayMs = 50;
// A paste whose end mark has not come after this long without a byte ends
// with what came, so a lost mark cannot swallow the keys typed after it.
constexpr int PasteQuietMs = 1000;

// Starts afresh with the built-in xterm forms; linuxConsole adds/overrides the
// forms of the Linux console, which the rxvt family shares (CSI 23~ and 24~ are
// Shift-F1 and Shift-F2, not F11, F12).
void KeyDecoderReset(bool linuxConsole);

// Adds a terminal's own sequence for a key (from terminfo). Ignored unless it is
// a complete CSI or SS3 sequence that the built-in forms do not decode; the first
// key added for a sequence stays.
void KeyDecoderAdd(std::string_view bytes, KeyCode key);

// Decodes bytes that arrived at time nowMs (monotonic ms); complete keys are
// appended to out. Pending bytes whose delay has passed are resolved first.
void KeyDecoderFeed(std::string_view bytes, uint64_t nowMs, std::vector<KeyCode>& out);

// Milliseconds to wait before KeyDecoderExpire must run, or -1 when nothing is pending.
int KeyDecoderWaitMs(uint64_t nowMs);

// Whether mouse reports are asked for; off after KeyDecoderReset. While off a
// report is dropped like any sequence that is no key.
void KeyDecoderMouse(bool on);
// The event of the oldest Key::Mouse handed out and not yet taken; one call per
// Key::Mouse, in the order the keys came.
MouseEvent KeyDecoderNextMouse();
// The event an SGR report's parameters (what stands between "CSI <" and the
// final byte) and final byte describe; false when it is malformed, outside the
// 80 x 25 screen, or a kind the program does not use (motion, other buttons).
bool MouseReportEvent(std::string_view params, char final, MouseEvent& event);

// The terminal's kind from its answer to a secondary device attributes request
// (CSI > c): 83 is GNU screen, 84 tmux, 41 xterm; -1 before an answer came.
// The answer is no key.
int KeyDecoderTerminalId();
constexpr int TerminalIdScreen = 83;

// Bytes from 0x80 up, typed or pasted, are read in this 8-bit character set
// instead of as UTF-8; null (after KeyDecoderReset too) for UTF-8.
struct Charset;
void KeyDecoderCharset(const Charset* charset);

// The text of the oldest Key::Paste handed out and not yet taken; one call per
// Key::Paste, in the order the keys came.
PastedText KeyDecoderNextPaste();

// Resolves pending bytes once their delay has passed: a lone Esc becomes 0x011B;
// an incomplete escape sequence is dropped. Does nothing before the delay.
void KeyDecoderExpire(uint64_t nowMs, std::vector<KeyCode>& out);
