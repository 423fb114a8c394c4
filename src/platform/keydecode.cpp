// Terminal key decoder. Bytes wait in `pending` until they form a whole key;
// each parse step looks at the pending bytes from one position and either
// needs more bytes or consumes a known number of them, yielding a key code or
// 0 (dropped; 0x0000 is Ctrl-Break, which no byte sequence stands for). A step's
// outcome depends only on the bytes it has seen, so input split across Feed
// calls decodes exactly as it would in one call. When the delay has passed
// (`final`), steps that would wait decide with what they have instead.
#include "platform/keydecode.h"

#include <array>
#include <deque>
#include <iterator>
#include <string>
#include <utility>

#include "platform/charset.h"
#include "platform/cp437.h"

constexpr ByteKey ByteKeys[] = {
    {.byte = 0x00, .key = 0x0300},  // Ctrl-@ / Ctrl-2
    {.byte = 0x01, .key = 0x1E01},  // Ctrl-A
    {.byte = 0x02, .key = 0x3002},  // Ctrl-B
    {.byte = 0x03, .key = 0x2E03},  // Ctrl-C
    {.byte = 0x04, .key = 0x2004},  // Ctrl-D
    {.byte = 0x05, .key = 0x1205},  // Ctrl-E
    {.byte = 0x06, .key = 0x2106},  // Ctrl-F
    {.byte = 0x07, .key = 0x2207},  // Ctrl-G
    {.byte = 0x08, .key = 0x0E08},  // Backspace (Ctrl-H)
    {.byte = 0x09, .key = 0x0F09},  // Tab (Ctrl-I)
    {.byte = 0x0A, .key = 0x240A},  // Ctrl-J (LF)
    {.byte = 0x0B, .key = 0x250B},  // Ctrl-K
    {.byte = 0x0C, .key = 0x260C},  // Ctrl-L
    {.byte = 0x0D, .key = 0x1C0D},  // Enter (CR, Ctrl-M)
    {.byte = 0x0E, .key = 0x310E},  // Ctrl-N
    {.byte = 0x0F, .key = 0x180F},  // Ctrl-O
    {.byte = 0x10, .key = 0x1910},  // Ctrl-P
    {.byte = 0x11, .key = 0x1011},  // Ctrl-Q
    {.byte = 0x12, .key = 0x1312},  // Ctrl-R
    {.byte = 0x13, .key = 0x1F13},  // Ctrl-S
    {.byte = 0x14, .key = 0x1414},  // Ctrl-T
    {.byte = 0x15, .key = 0x1615},  // Ctrl-U
    {.byte = 0x16, .key = 0x2F16},  // Ctrl-V
    {.byte = 0x17, .key = 0x1117},  // Ctrl-W
    {.byte = 0x18, .key = 0x2D18},  // Ctrl-X
    {.byte = 0x19, .key = 0x1519},  // Ctrl-Y
    {.byte = 0x1A, .key = 0x2C1A},  // Ctrl-Z
    {.byte = 0x1B, .key = 0x011B},  // Esc
    {.byte = 0x1C, .key = 0x2B1C},  // Ctrl-backslash
    {.byte = 0x1D, .key = 0x1B1D},  // Ctrl-]
    {.byte = 0x1E, .key = 0x071E},  // Ctrl-^ (Ctrl-6)
    {.byte = 0x1F, .key = 0x0C1F},  // Ctrl-_ (Ctrl--)
    // Printable ASCII, US keyboard layout.
    {.byte = ' ', .key = 0x3920}, {.byte = '!', .key = 0x0221}, {.byte = '"', .key = 0x2822},
    {.byte = '#', .key = 0x0423}, {.byte = '$', .key = 0x0524}, {.byte = '%', .key = 0x0625},
    {.byte = '&', .key = 0x0826}, {.byte = '\'', .key = 0x2827}, {.byte = '(', .key = 0x0A28},
    {.byte = ')', .key = 0x0B29}, {.byte = '*', .key = 0x092A}, {.byte = '+', .key = 0x0D2B},
    {.byte = ',', .key = 0x332C}, {.byte = '-', .key = 0x0C2D}, {.byte = '.', .key = 0x342E},
    {.byte = '/', .key = 0x352F}, {.byte = '0', .key = 0x0B30}, {.byte = '1', .key = 0x0231},
    {.byte = '2', .key = 0x0332}, {.byte = '3', .key = 0x0433}, {.byte = '4', .key = 0x0534},
    {.byte = '5', .key = 0x0635}, {.byte = '6', .key = 0x0736}, {.byte = '7', .key = 0x0837},
    {.byte = '8', .key = 0x0938}, {.byte = '9', .key = 0x0A39}, {.byte = ':', .key = 0x273A},
    {.byte = ';', .key = 0x273B}, {.byte = '<', .key = 0x333C}, {.byte = '=', .key = 0x0D3D},
    {.byte = '>', .key = 0x343E}, {.byte = '?', .key = 0x353F}, {.byte = '@', .key = 0x0340},
    {.byte = 'A', .key = 0x1E41}, {.byte = 'B', .key = 0x3042}, {.byte = 'C', .key = 0x2E43},
    {.byte = 'D', .key = 0x2044}, {.byte = 'E', .key = 0x1245}, {.byte = 'F', .key = 0x2146},
    {.byte = 'G', .key = 0x2247}, {.byte = 'H', .key = 0x2348}, {.byte = 'I', .key = 0x1749},
    {.byte = 'J', .key = 0x244A}, {.byte = 'K', .key = 0x254B}, {.byte = 'L', .key = 0x264C},
    {.byte = 'M', .key = 0x324D}, {.byte = 'N', .key = 0x314E}, {.byte = 'O', .key = 0x184F},
    {.byte = 'P', .key = 0x1950}, {.byte = 'Q', .key = 0x1051}, {.byte = 'R', .key = 0x1352},
    {.byte = 'S', .key = 0x1F53}, {.byte = 'T', .key = 0x1454}, {.byte = 'U', .key = 0x1655},
    {.byte = 'V', .key = 0x2F56}, {.byte = 'W', .key = 0x1157}, {.byte = 'X', .key = 0x2D58},
    {.byte = 'Y', .key = 0x1559}, {.byte = 'Z', .key = 0x2C5A}, {.byte = '[', .key = 0x1A5B},
    {.byte = '\\', .key = 0x2B5C}, {.byte = ']', .key = 0x1B5D}, {.byte = '^', .key = 0x075E},
    {.byte = '_', .key = 0x0C5F}, {.byte = '`', .key = 0x2960}, {.byte = 'a', .key = 0x1E61},
    {.byte = 'b', .key = 0x3062}, {.byte = 'c', .key = 0x2E63}, {.byte = 'd', .key = 0x2064},
    {.byte = 'e', .key = 0x1265}, {.byte = 'f', .key = 0x2166}, {.byte = 'g', .key = 0x2267},
    {.byte = 'h', .key = 0x2368}, {.byte = 'i', .key = 0x1769}, {.byte = 'j', .key = 0x246A},
    {.byte = 'k', .key = 0x256B}, {.byte = 'l', .key = 0x266C}, {.byte = 'm', .key = 0x326D},
    {.byte = 'n', .key = 0x316E}, {.byte = 'o', .key = 0x186F}, {.byte = 'p', .key = 0x1970},
    {.byte = 'q', .key = 0x1071}, {.byte = 'r', .key = 0x1372}, {.byte = 's', .key = 0x1F73},
    {.byte = 't', .key = 0x1474}, {.byte = 'u', .key = 0x1675}, {.byte = 'v', .key = 0x2F76},
    {.byte = 'w', .key = 0x1177}, {.byte = 'x', .key = 0x2D78}, {.byte = 'y', .key = 0x1579},
    {.byte = 'z', .key = 0x2C7A}, {.byte = '{', .key = 0x1A7B}, {.byte = '|', .key = 0x2B7C},
    {.byte = '}', .key = 0x1B7D}, {.byte = '~', .key = 0x297E},
    {.byte = 0x7F, .key = 0x0E08},  // Backspace (DEL)
};
const size_t ByteKeyCount = std::size(ByteKeys);

// Enhanced-keyboard codes. Shift does not change the grey cursor keys on the PC.
constexpr ExtendedKey ExtendedKeys[] = {
    {.id = PcKey::F1, .name = "F1", .plain = 0x3B00, .shift = 0x5400, .ctrl = 0x5E00, .alt = 0x6800},
    {.id = PcKey::F2, .name = "F2", .plain = 0x3C00, .shift = 0x5500, .ctrl = 0x5F00, .alt = 0x6900},
    {.id = PcKey::F3, .name = "F3", .plain = 0x3D00, .shift = 0x5600, .ctrl = 0x6000, .alt = 0x6A00},
    {.id = PcKey::F4, .name = "F4", .plain = 0x3E00, .shift = 0x5700, .ctrl = 0x6100, .alt = 0x6B00},
    {.id = PcKey::F5, .name = "F5", .plain = 0x3F00, .shift = 0x5800, .ctrl = 0x6200, .alt = 0x6C00},
    {.id = PcKey::F6, .name = "F6", .plain = 0x4000, .shift = 0x5900, .ctrl = 0x6300, .alt = 0x6D00},
    {.id = PcKey::F7, .name = "F7", .plain = 0x4100, .shift = 0x5A00, .ctrl = 0x6400, .alt = 0x6E00},
    {.id = PcKey::F8, .name = "F8", .plain = 0x4200, .shift = 0x5B00, .ctrl = 0x6500, .alt = 0x6F00},
    {.id = PcKey::F9, .name = "F9", .plain = 0x4300, .shift = 0x5C00, .ctrl = 0x6600, .alt = 0x7000},
    {.id = PcKey::F10, .name = "F10", .plain = 0x4400, .shift = 0x5D00, .ctrl = 0x6700, .alt = 0x7100},
    {.id = PcKey::F11, .name = "F11", .plain = 0x8500, .shift = 0x8700, .ctrl = 0x8900, .alt = 0x8B00},
    {.id = PcKey::F12, .name = "F12", .plain = 0x8600, .shift = 0x8800, .ctrl = 0x8A00, .alt = 0x8C00},
    {.id = PcKey::Home, .name = "Home", .plain = 0x4700, .shift = 0x4700, .ctrl = 0x7700, .alt = 0x9700},
    {.id = PcKey::Up, .name = "Up", .plain = 0x4800, .shift = 0x4800, .ctrl = 0x8D00, .alt = 0x9800},
    {.id = PcKey::PgUp, .name = "PgUp", .plain = 0x4900, .shift = 0x4900, .ctrl = 0x8400, .alt = 0x9900},
    {.id = PcKey::Left, .name = "Left", .plain = 0x4B00, .shift = 0x4B00, .ctrl = 0x7300, .alt = 0x9B00},
    {.id = PcKey::Right, .name = "Right", .plain = 0x4D00, .shift = 0x4D00, .ctrl = 0x7400, .alt = 0x9D00},
    {.id = PcKey::End, .name = "End", .plain = 0x4F00, .shift = 0x4F00, .ctrl = 0x7500, .alt = 0x9F00},
    {.id = PcKey::Down, .name = "Down", .plain = 0x5000, .shift = 0x5000, .ctrl = 0x9100, .alt = 0xA000},
    {.id = PcKey::PgDn, .name = "PgDn", .plain = 0x5100, .shift = 0x5100, .ctrl = 0x7600, .alt = 0xA100},
    {.id = PcKey::Ins, .name = "Ins", .plain = 0x5200, .shift = 0x5200, .ctrl = 0x9200, .alt = 0xA200},
    {.id = PcKey::Del, .name = "Del", .plain = 0x5300, .shift = 0x5300, .ctrl = 0x9300, .alt = 0xA300},
    {.id = PcKey::Tab, .name = "Tab", .plain = 0x0F09, .shift = 0x0F00, .ctrl = 0x9400, .alt = 0xA500},
};
const size_t ExtendedKeyCount = std::size(ExtendedKeys);

// Alt with the main keyboard. Alt-Space gives plain Space on the PC.
constexpr AltKey AltKeys[] = {
    {.scan = 0x01, .key = 0x0100},  // Esc
    {.scan = 0x02, .key = 0x7800}, {.scan = 0x03, .key = 0x7900}, {.scan = 0x04, .key = 0x7A00},
    {.scan = 0x05, .key = 0x7B00}, {.scan = 0x06, .key = 0x7C00}, {.scan = 0x07, .key = 0x7D00},
    {.scan = 0x08, .key = 0x7E00}, {.scan = 0x09, .key = 0x7F00}, {.scan = 0x0A, .key = 0x8000},
    {.scan = 0x0B, .key = 0x8100},  // 0
    {.scan = 0x0C, .key = 0x8200},  // -
    {.scan = 0x0D, .key = 0x8300},  // =
    {.scan = 0x0E, .key = 0x0E00},  // Backspace
    {.scan = 0x0F, .key = 0xA500},  // Tab
    {.scan = 0x10, .key = 0x1000}, {.scan = 0x11, .key = 0x1100}, {.scan = 0x12, .key = 0x1200},
    {.scan = 0x13, .key = 0x1300}, {.scan = 0x14, .key = 0x1400}, {.scan = 0x15, .key = 0x1500},
    {.scan = 0x16, .key = 0x1600}, {.scan = 0x17, .key = 0x1700}, {.scan = 0x18, .key = 0x1800},
    {.scan = 0x19, .key = 0x1900},  // P
    {.scan = 0x1A, .key = 0x1A00}, {.scan = 0x1B, .key = 0x1B00},  // [ ]
    {.scan = 0x1C, .key = 0x1C00},  // Enter
    {.scan = 0x1E, .key = 0x1E00}, {.scan = 0x1F, .key = 0x1F00}, {.scan = 0x20, .key = 0x2000},
    {.scan = 0x21, .key = 0x2100}, {.scan = 0x22, .key = 0x2200}, {.scan = 0x23, .key = 0x2300},
    {.scan = 0x24, .key = 0x2400}, {.scan = 0x25, .key = 0x2500}, {.scan = 0x26, .key = 0x2600},
    {.scan = 0x27, .key = 0x2700}, {.scan = 0x28, .key = 0x2800}, {.scan = 0x29, .key = 0x2900},  // ; ' `
    {.scan = 0x2B, .key = 0x2B00},  // backslash
    {.scan = 0x2C, .key = 0x2C00}, {.scan = 0x2D, .key = 0x2D00}, {.scan = 0x2E, .key = 0x2E00},
    {.scan = 0x2F, .key = 0x2F00}, {.scan = 0x30, .key = 0x3000}, {.scan = 0x31, .key = 0x3100},
    {.scan = 0x32, .key = 0x3200},  // M
    {.scan = 0x33, .key = 0x3300}, {.scan = 0x34, .key = 0x3400}, {.scan = 0x35, .key = 0x3500},  // , . /
    {.scan = 0x39, .key = 0x3920},  // Space
};
const size_t AltKeyCount = std::size(AltKeys);

// The capability numbering follows xterm's terminfo: kf13-kf24 Shift, kf25-kf36
// Ctrl, kf49-kf60 Alt; suffix 5 is Ctrl and 3 is Alt on the cursor keys.
const TerminfoKey TerminfoKeys[] = {
    {"kf1", 0x3B00}, {"kf2", 0x3C00}, {"kf3", 0x3D00}, {"kf4", 0x3E00}, {"kf5", 0x3F00},
    {"kf6", 0x4000}, {"kf7", 0x4100}, {"kf8", 0x4200}, {"kf9", 0x4300}, {"kf10", 0x4400},
    {"kf11", 0x8500}, {"kf12", 0x8600},
    {"kf13", 0x5400}, {"kf14", 0x5500}, {"kf15", 0x5600}, {"kf16", 0x5700}, {"kf17", 0x5800},
    {"kf18", 0x5900}, {"kf19", 0x5A00}, {"kf20", 0x5B00}, {"kf21", 0x5C00}, {"kf22", 0x5D00},
    {"kf23", 0x8700}, {"kf24", 0x8800},
    {"kf25", 0x5E00}, {"kf26", 0x5F00}, {"kf27", 0x6000}, {"kf28", 0x6100}, {"kf29", 0x6200},
    {"kf30", 0x6300}, {"kf31", 0x6400}, {"kf32", 0x6500}, {"kf33", 0x6600}, {"kf34", 0x6700},
    {"kf35", 0x8900}, {"kf36", 0x8A00},
    {"kf49", 0x6800}, {"kf50", 0x6900}, {"kf51", 0x6A00}, {"kf52", 0x6B00}, {"kf53", 0x6C00},
    {"kf54", 0x6D00}, {"kf55", 0x6E00}, {"kf56", 0x6F00}, {"kf57", 0x7000}, {"kf58", 0x7100},
    {"kf59", 0x8B00}, {"kf60", 0x8C00},
    {"kcuu1", 0x4800}, {"kcud1", 0x5000}, {"kcub1", 0x4B00}, {"kcuf1", 0x4D00},
    {"khome", 0x4700}, {"kend", 0x4F00}, {"kpp", 0x4900}, {"knp", 0x5100},
    {"kich1", 0x5200}, {"kdch1", 0x5300}, {"kcbt", 0x0F00},
    {"kUP5", 0x8D00}, {"kDN5", 0x9100}, {"kLFT5", 0x7300}, {"kRIT5", 0x7400},
    {"kHOM5", 0x7700}, {"kEND5", 0x7500}, {"kPRV5", 0x8400}, {"kNXT5", 0x7600},
    {"kIC5", 0x9200}, {"kDC5", 0x9300},
    {"kUP3", 0x9800}, {"kDN3", 0xA000}, {"kLFT3", 0x9B00}, {"kRIT3", 0x9D00},
    {"kHOM3", 0x9700}, {"kEND3", 0x9F00}, {"kPRV3", 0x9900}, {"kNXT3", 0xA100},
    {"kIC3", 0xA200}, {"kDC3", 0xA300},
};
const size_t TerminfoKeyCount = std::size(TerminfoKeys);

namespace {

constexpr char Esc = 0x1B;
// Longer parameter strings than this are no key; the rest of such a sequence
// is skipped up to its final byte.
constexpr size_t MaxSequenceParams = 32;

// The number in CSI n~ (and rxvt's n^ n$ n@), with the modifier it implies.
struct TildeKey {
  uint8_t number;
  PcKey key;
  bool shifted;
};
constexpr TildeKey TildeKeys[] = {
    {.number = 1, .key = PcKey::Home, .shifted = false},
    {.number = 2, .key = PcKey::Ins, .shifted = false},
    {.number = 3, .key = PcKey::Del, .shifted = false},
    {.number = 4, .key = PcKey::End, .shifted = false},
    {.number = 5, .key = PcKey::PgUp, .shifted = false},
    {.number = 6, .key = PcKey::PgDn, .shifted = false},
    {.number = 7, .key = PcKey::Home, .shifted = false},
    {.number = 8, .key = PcKey::End, .shifted = false},
    {.number = 11, .key = PcKey::F1, .shifted = false},
    {.number = 12, .key = PcKey::F2, .shifted = false},
    {.number = 13, .key = PcKey::F3, .shifted = false},
    {.number = 14, .key = PcKey::F4, .shifted = false},
    {.number = 15, .key = PcKey::F5, .shifted = false},
    {.number = 17, .key = PcKey::F6, .shifted = false},
    {.number = 18, .key = PcKey::F7, .shifted = false},
    {.number = 19, .key = PcKey::F8, .shifted = false},
    {.number = 20, .key = PcKey::F9, .shifted = false},
    {.number = 21, .key = PcKey::F10, .shifted = false},
    {.number = 23, .key = PcKey::F11, .shifted = false},
    {.number = 24, .key = PcKey::F12, .shifted = false},
    // Shift-F3 .. Shift-F10 on the Linux console and rxvt.
    {.number = 25, .key = PcKey::F3, .shifted = true},
    {.number = 26, .key = PcKey::F4, .shifted = true},
    {.number = 28, .key = PcKey::F5, .shifted = true},
    {.number = 29, .key = PcKey::F6, .shifted = true},
    {.number = 31, .key = PcKey::F7, .shifted = true},
    {.number = 32, .key = PcKey::F8, .shifted = true},
    {.number = 33, .key = PcKey::F9, .shifted = true},
    {.number = 34, .key = PcKey::F10, .shifted = true},
};
// The Linux console's default keymap and rxvt send F11's and F12's sequences
// for Shift-F1 and Shift-F2; the program needs those, F11 and F12 it does not.
constexpr TildeKey LinuxTildeKeys[] = {
    {.number = 23, .key = PcKey::F1, .shifted = true},
    {.number = 24, .key = PcKey::F2, .shifted = true},
};

// Final byte of CSI/SS3 cursor and F1-F4 forms.
struct FinalKey {
  char final;
  PcKey key;
};
constexpr FinalKey FinalKeys[] = {
    {.final = 'A', .key = PcKey::Up},    {.final = 'B', .key = PcKey::Down},
    {.final = 'C', .key = PcKey::Right}, {.final = 'D', .key = PcKey::Left},
    {.final = 'H', .key = PcKey::Home},  {.final = 'F', .key = PcKey::End},
    {.final = 'P', .key = PcKey::F1},    {.final = 'Q', .key = PcKey::F2},
    {.final = 'R', .key = PcKey::F3},    {.final = 'S', .key = PcKey::F4},
};

constexpr int ShiftBit = 1, AltBit = 2, CtrlBit = 4, MetaBit = 8;

struct DecoderState {
  bool linuxConsole = false;
  std::string pending;
  uint64_t lastArrival = 0;
  // Inside an over-long CSI sequence: bytes up to its final byte are dropped.
  bool skipping = false;
  std::vector<std::pair<std::string, KeyCode>> added;
  bool mouse = false;
  std::deque<MouseEvent> mice;  // behind the Key::Mouse codes handed out
  // Inside a bracketed paste: its bytes are text, not keys, up to the end mark.
  bool inPaste = false;
  PastedText paste;          // the paste being read
  std::string pasteRaw;      // the bytes of a character not yet complete
  bool pasteAfterCr = false;  // an LF right after a CR is the same line break
  std::deque<PastedText> pastes;  // behind the Key::Paste codes handed out
  int terminalId = -1;  // the first parameter of a secondary device attributes answer
  const Charset* charset = nullptr;  // null: UTF-8
};
DecoderState State;

constexpr std::string_view PasteStart = "\033[200~", PasteEnd = "\033[201~";

constexpr std::array<KeyCode, 128> BuildByteTable() {
  std::array<KeyCode, 128> table{};
  for (const ByteKey& entry : ByteKeys) table[entry.byte] = entry.key;
  return table;
}
constexpr std::array<KeyCode, 128> ByteTable = BuildByteTable();

struct Step {
  bool needMore = false;
  size_t length = 0;
  KeyCode key = 0;
  bool skip = false;
  MouseEvent mouse{};  // when key is Key::Mouse
  bool pasteStart = false;
};
constexpr Step NeedMore{.needMore = true};
Step Done(size_t length, KeyCode key = 0) { return Step{.length = length, .key = key}; }

uint8_t At(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

const ExtendedKey& Row(PcKey key) { return ExtendedKeys[static_cast<size_t>(key)]; }

// Parameters of a CSI/SS3 sequence: decimal numbers separated by ';', empty
// ones 0. False for private or sub-parameter forms (< = > ? :), which are
// reports, not keys.
bool SplitParams(std::string_view text, std::vector<int>& params) {
  params.clear();
  if (text.empty()) return true;
  int value = 0;
  for (char c : text) {
    if (c == ';') {
      params.push_back(value);
      value = 0;
    } else if (c >= '0' && c <= '9') {
      if (value < 10000) value = value * 10 + (c - '0');
    } else {
      return false;
    }
  }
  params.push_back(value);
  return true;
}

KeyCode TildeKeyCode(int number, int modifier, bool linuxConsole) {
  const TildeKey* found = nullptr;
  if (linuxConsole)
    for (const TildeKey& entry : LinuxTildeKeys)
      if (entry.number == number) found = &entry;
  if (!found)
    for (const TildeKey& entry : TildeKeys)
      if (entry.number == number) found = &entry;
  if (!found || modifier < 1 || modifier > 16) return 0;
  if (found->shifted) modifier = ((modifier - 1) | ShiftBit) + 1;
  return ExtendedKeyCode(found->key, modifier);
}

KeyCode FinalKeyCode(char final, int modifier) {
  for (const FinalKey& entry : FinalKeys)
    if (entry.final == final) return ExtendedKeyCode(entry.key, modifier);
  return 0;
}

KeyCode DecodeCsi(std::string_view paramText, char final, bool linuxConsole) {
  std::vector<int> params;
  if (!SplitParams(paramText, params)) return 0;
  int second = params.size() >= 2 ? params[1] : 1;
  switch (final) {
    case '~':
      return params.empty() ? 0 : TildeKeyCode(params[0], second, linuxConsole);
    // rxvt marks Ctrl, Shift and Ctrl-Shift by the final byte.
    case '^':
      return params.size() == 1 ? TildeKeyCode(params[0], 1 + CtrlBit, linuxConsole) : 0;
    case '$':
      return params.size() == 1 ? TildeKeyCode(params[0], 1 + ShiftBit, linuxConsole) : 0;
    case '@':
      return params.size() == 1 ? TildeKeyCode(params[0], 1 + CtrlBit + ShiftBit, linuxConsole) : 0;
    case 'a': case 'b': case 'c': case 'd':  // rxvt Shift-arrows
      return params.empty() ? FinalKeyCode(static_cast<char>(final - 'a' + 'A'), 1 + ShiftBit) : 0;
    case 'Z':
      return Row(PcKey::Tab).shift;
    default:
      return params.size() <= 2 ? FinalKeyCode(final, second) : 0;
  }
}

KeyCode DecodeSs3(std::string_view paramText, char final) {
  std::vector<int> params;
  if (!SplitParams(paramText, params) || params.size() > 2) return 0;
  // SS3 1;2P and the older SS3 2P both carry the modifier last.
  int modifier = params.empty() ? 1 : params.back();
  if (final >= 'a' && final <= 'd')  // rxvt Ctrl-arrows
    return params.empty() ? FinalKeyCode(static_cast<char>(final - 'a' + 'A'), 1 + CtrlBit) : 0;
  // Keypad in application mode: the keys it stands for on the main keyboard.
  if (final == 'M') return KeyForByte('\r');
  if (final == 'X') return KeyForByte('=');
  if (final >= 'j' && final <= 'y') return KeyForByte(static_cast<uint8_t>("*+,-./0123456789"[final - 'j']));
  return FinalKeyCode(final, modifier);
}

KeyCode AddedKey(std::string_view sequence) {
  for (const auto& [bytes, key] : State.added)
    if (bytes == sequence) return key;
  return 0;
}

// s starts with ESC '[' or ESC 'O'.
Step ParseSequence(std::string_view s, bool final, bool useAdded) {
  bool csi = s[1] == '[';
  if (s.size() == 2) return final ? Done(2, AltKeyFor(KeyForByte(At(s, 1)))) : NeedMore;
  if (csi && s[2] == '[') {  // Linux console F1-F5: CSI [A .. CSI [E
    if (s.size() == 3) return final ? Done(3) : NeedMore;
    uint8_t c = At(s, 3);
    if (c < 0x40 || c > 0x7E) return Done(3);
    return Done(4, c >= 'A' && c <= 'E' ? Row(static_cast<PcKey>(c - 'A')).plain : 0);
  }
  // rxvt ends its Shift forms with '$', an intermediate byte by the standard;
  // terminals send no other CSI with '$' unasked, so '$' ends the sequence.
  size_t end = 2;
  while (end < s.size() && At(s, end) >= 0x20 && At(s, end) <= 0x3F && !(csi && s[end] == '$')) {
    ++end;
    if (end - 2 > MaxSequenceParams) return Step{.length = end, .skip = true};
  }
  if (end == s.size()) return final ? Done(end) : NeedMore;
  char last = s[end];
  // Malformed: the byte that broke the sequence is decoded on its own.
  if ((At(s, end) < 0x40 || At(s, end) > 0x7E) && last != '$') return Done(end);
  size_t length = end + 1;
  std::string_view params = s.substr(2, end - 2);
  if (csi && last == '~' && params == "200") return Step{.length = length, .pasteStart = true};
  if (csi && last == 'c' && params.starts_with('>')) {  // CSI > Pp ; Pv ; Pc c: who the terminal is
    std::vector<int> numbers;
    if (SplitParams(params.substr(1), numbers) && !numbers.empty()) State.terminalId = numbers[0];
    return Done(length);
  }
  MouseEvent event;  // an SGR mouse report, when asked for; any other is no key
  if (csi && State.mouse && params.starts_with('<') && MouseReportEvent(params.substr(1), last, event))
    return Step{.length = length, .key = Key::Mouse, .mouse = event};
  if (csi && last == 'M' && params.empty()) {  // X10 mouse report: three raw bytes follow
    if (s.size() < length + 3) return final ? Done(s.size()) : NeedMore;
    return Done(length + 3);
  }
  KeyCode key = csi ? DecodeCsi(params, last, State.linuxConsole) : DecodeSs3(params, last);
  if (key == 0 && useAdded) key = AddedKey(s.substr(0, length));
  return Done(length, key);
}

// s starts with a byte other than ESC.
Step ParseCharacter(std::string_view s, bool final) {
  uint8_t lead = At(s, 0);
  if (lead < 0x80) return Done(1, KeyForByte(lead));
  if (State.charset) {
    int code = CharsetToCp437(*State.charset, lead);
    return Done(1, code < 0x80 ? 0 : static_cast<KeyCode>(code));
  }
  size_t count;
  uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  char32_t value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    count = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 3, value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 4, value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return Done(1);  // stray continuation byte or invalid lead
  }
  for (size_t i = 1; i < count; ++i) {
    if (i >= s.size()) return final ? Done(1) : NeedMore;
    uint8_t c = At(s, i);
    if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return Done(i);
    value = (value << 6) | (c & 0x3F);
  }
  int code = UnicodeToCp437(value);
  return Done(count, code < 0 ? 0 : static_cast<KeyCode>(code));
}

Step Parse(std::string_view s, bool final) {
  if (s[0] != Esc) return ParseCharacter(s, final);
  if (s.size() == 1) return final ? Done(1, Key::Esc) : NeedMore;
  char next = s[1];
  if (next == '[' || next == 'O') return ParseSequence(s, final, true);
  if (next == Esc) {
    if (s.size() == 2) return final ? Done(1, Key::Esc) : NeedMore;
    if (s[2] != '[' && s[2] != 'O') return Done(1, Key::Esc);
    // A bare ESC [ at the deadline is Alt-[ on its own, after a plain Esc.
    if (final && s.size() == 3) return Done(1, Key::Esc);
    Step inner = ParseSequence(s.substr(1), final, true);
    if (inner.needMore) return inner;
    return Step{.length = inner.length + 1, .key = AltKeyFor(inner.key), .skip = inner.skip};
  }
  Step inner = ParseCharacter(s.substr(1), final);
  if (inner.needMore) return inner;
  return Done(inner.length + 1, AltKeyFor(inner.key));
}

// One pasted character, as code page 437 into the paste's text.
void PasteCharacter(char32_t c) {
  PastedText& paste = State.paste;
  bool afterCr = State.pasteAfterCr;
  State.pasteAfterCr = c == '\r';
  if (c == '\n' && afterCr) return;
  int code = c == '\r' || c == '\n' ? '\n' : c == '\t' ? ' ' : UnicodeToCp437(c);
  if (code < 0 || paste.text.size() >= PasteTextMax)
    ++paste.leftOut;
  else
    paste.text.push_back(char(code));
}

// Pasted bytes: whole UTF-8 characters go into the text; the bytes of one
// not yet complete wait in pasteRaw. At the end (`final`) they count as one
// character left out, as does each byte that begins no character.
void PasteBytes(std::string_view bytes, bool final) {
  if (State.charset) {
    for (char byte : bytes) {
      char32_t c = uint8_t(byte) < 0x80 ? char32_t(uint8_t(byte)) : State.charset->unicode[uint8_t(byte)];
      if (c == 0) {
        ++State.paste.leftOut;
        State.pasteAfterCr = false;
      } else {
        PasteCharacter(c);
      }
    }
    return;
  }
  std::string& raw = State.pasteRaw;
  raw.append(bytes);
  size_t at = 0;
  while (at < raw.size()) {
    std::string_view rest = std::string_view(raw).substr(at);
    char32_t value = 0;
    size_t length = Utf8CharAt(rest, 0, value);
    if (length == 0 && !final && Utf8Incomplete(rest)) break;
    if (length == 0) {
      ++State.paste.leftOut;
      State.pasteAfterCr = false;
      ++at;
      while (at < raw.size() && (uint8_t(raw[at]) & 0xC0) == 0x80) ++at;
      continue;
    }
    PasteCharacter(value);
    at += length;
  }
  raw.erase(0, at);
}

// Reads pasted bytes from s up to the end mark; returns how many it took. The
// paste ends at the mark, or with what came when `final` (no end mark came in
// time). A mark split across reads waits for its rest.
size_t PasteUntilEnd(std::string_view s, bool final, std::vector<KeyCode>& out) {
  size_t end = s.find(PasteEnd);
  size_t taken = end == std::string_view::npos ? s.size() : end;
  if (end == std::string_view::npos && !final) {
    // Keep back a tail that may be the start of the end mark.
    for (size_t keep = std::min(s.size(), PasteEnd.size() - 1); keep > 0; --keep)
      if (PasteEnd.starts_with(s.substr(s.size() - keep))) {
        taken = s.size() - keep;
        break;
      }
  }
  bool ends = end != std::string_view::npos || final;
  PasteBytes(s.substr(0, taken), ends);
  if (!ends) return taken;
  State.inPaste = false;
  State.pasteAfterCr = false;
  State.pastes.push_back(std::move(State.paste));
  State.paste = PastedText{};
  out.push_back(Key::Paste);
  return end == std::string_view::npos ? s.size() : end + PasteEnd.size();
}

void Decode(bool final, std::vector<KeyCode>& out) {
  std::string_view s = State.pending;
  size_t pos = 0;
  while (pos < s.size() || (State.inPaste && final)) {
    if (State.inPaste) {
      size_t taken = PasteUntilEnd(s.substr(pos), final, out);
      pos += taken;
      if (State.inPaste) break;
      continue;
    }
    if (State.skipping) {
      uint8_t c = At(s, pos);
      if (c >= 0x20 && c <= 0x7E) {
        ++pos;
        if (c >= 0x40) State.skipping = false;
        continue;
      }
      State.skipping = false;
    }
    Step step = Parse(s.substr(pos), final);
    if (step.needMore) break;
    pos += step.length;
    if (step.key != 0) out.push_back(step.key);
    if (step.key == Key::Mouse) {
      step.mouse.timeMs = int64_t(State.lastArrival);
      State.mice.push_back(step.mouse);
    }
    if (step.skip) State.skipping = true;
    if (step.pasteStart) State.inPaste = true;
  }
  State.pending.erase(0, pos);
}

bool Waiting() { return !State.pending.empty() || State.skipping || State.inPaste; }

// A lone Esc is decided after EscDelayMs; a paste whose end mark does not come
// ends after PasteQuietMs without a byte.
uint64_t DelayMs() { return State.inPaste ? PasteQuietMs : EscDelayMs; }

}  // namespace

KeyCode KeyForByte(uint8_t byte) { return byte < 0x80 ? ByteTable[byte] : 0; }

KeyCode ExtendedKeyCode(PcKey key, int modifier) {
  if (modifier < 1 || modifier > 16) return 0;
  const ExtendedKey& row = Row(key);
  int bits = modifier - 1;
  if ((bits & (AltBit | MetaBit)) && row.alt) return row.alt;
  if ((bits & CtrlBit) && row.ctrl) return row.ctrl;
  if ((bits & ShiftBit) && row.shift) return row.shift;
  return bits == 0 ? row.plain : 0;
}

KeyCode AltKeyFor(KeyCode key) {
  if (key == 0) return 0;
  uint8_t scan = key >> 8;
  if ((key & 0xFF) != 0) {
    for (const AltKey& entry : AltKeys)
      if (entry.scan == scan) return entry.key;
    return 0;
  }
  for (const ExtendedKey& row : ExtendedKeys)
    if (key == row.plain || key == row.shift || key == row.ctrl || key == row.alt) return row.alt;
  return 0;
}

void KeyDecoderReset(bool linuxConsole) {
  State = DecoderState{};
  State.linuxConsole = linuxConsole;
}

void KeyDecoderAdd(std::string_view bytes, KeyCode key) {
  if (key == 0 || bytes.size() < 3 || bytes[0] != Esc || (bytes[1] != '[' && bytes[1] != 'O')) return;
  Step step = ParseSequence(bytes, true, false);
  if (step.needMore || step.skip || step.length != bytes.size() || step.key != 0) return;
  if (AddedKey(bytes) != 0) return;
  State.added.emplace_back(std::string(bytes), key);
}

void KeyDecoderMouse(bool on) { State.mouse = on; }

int KeyDecoderTerminalId() { return State.terminalId; }

void KeyDecoderCharset(const Charset* charset) { State.charset = charset; }

PastedText KeyDecoderNextPaste() {
  if (State.pastes.empty()) return PastedText{};
  PastedText paste = std::move(State.pastes.front());
  State.pastes.pop_front();
  return paste;
}

MouseEvent KeyDecoderNextMouse() {
  if (State.mice.empty()) return MouseEvent{};
  MouseEvent event = State.mice.front();
  State.mice.pop_front();
  return event;
}

bool MouseReportEvent(std::string_view params, char final, MouseEvent& event) {
  if (final != 'M' && final != 'm') return false;
  int values[3] = {};
  size_t count = 0;
  bool digits = false;
  for (char c : params) {
    if (c == ';') {
      if (!digits || ++count == 3) return false;
      digits = false;
    } else if (c >= '0' && c <= '9') {
      if (values[count] < 10000) values[count] = values[count] * 10 + (c - '0');
      digits = true;
    } else {
      return false;
    }
  }
  if (!digits || count != 2) return false;
  auto [code, column, row] = values;
  if (column < 1 || column > ScreenCols || row < 1 || row > ScreenRows) return false;
  constexpr int ShiftFlag = 4, AltFlag = 8, CtrlFlag = 16, WheelFlag = 64;
  int button = code & ~(ShiftFlag | AltFlag | CtrlFlag);
  bool press = final == 'M';
  MouseEvent found{.column = uint8_t(column), .row = uint8_t(row), .press = press,
                   .shift = (code & ShiftFlag) != 0, .alt = (code & AltFlag) != 0,
                   .ctrl = (code & CtrlFlag) != 0};
  switch (button) {
    case 0: found.button = MouseButton::Left; break;
    case 1: found.button = MouseButton::Middle; break;
    case 2: found.button = MouseButton::Right; break;
    // A wheel turn is a press; no terminal sends its release.
    case WheelFlag: found.button = MouseButton::WheelUp; if (!press) return false; break;
    case WheelFlag + 1: found.button = MouseButton::WheelDown; if (!press) return false; break;
    default: return false;  // motion (32 added), sideways wheel, extra buttons
  }
  event = found;
  return true;
}

void KeyDecoderFeed(std::string_view bytes, uint64_t nowMs, std::vector<KeyCode>& out) {
  if (bytes.empty()) return;
  KeyDecoderExpire(nowMs, out);
  State.pending.append(bytes);
  State.lastArrival = nowMs;
  Decode(false, out);
}

int KeyDecoderWaitMs(uint64_t nowMs) {
  if (!Waiting()) return -1;
  uint64_t deadline = State.lastArrival + DelayMs();
  return nowMs >= deadline ? 0 : static_cast<int>(deadline - nowMs);
}

void KeyDecoderExpire(uint64_t nowMs, std::vector<KeyCode>& out) {
  if (!Waiting() || nowMs < State.lastArrival + DelayMs()) return;
  Decode(true, out);
  State.skipping = false;
}
