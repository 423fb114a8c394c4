// Key decoder: the key code tables entry by entry, then what real terminals
// send (xterm, tmux/screen, rxvt, the Linux console) decoded as whole inputs,
// split inputs, and with explicit times for Esc versus Alt. Keys are compared
// as hex strings so a failure shows the codes plainly.
#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include "support/screen_text.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

// Base time, in milliseconds, for every feed in these tests; later arrivals and expiries are
// placed by adding small offsets or EscDelayMs to it.
constexpr uint64_t T0 = 1000;


// Renders input bytes for failure messages: Esc becomes \e, other control bytes and every byte
// from 0x7F up become \xNN, and printable ASCII is kept. For example, "\x1b[A" prints as \e[A and
// UTF-8 é (C3 A9) as \xC3\xA9. The 8-byte buffer holds the five characters of \xNN plus the
// terminating NUL.
std::string Printable(std::string_view bytes) {
  std::string text;
  char buffer[8];
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    if (b == 0x1B) {
      text += "\\e";
    } else if (b < 0x20 || b >= 0x7F) {
      std::snprintf(buffer, sizeof buffer, "\\x%02X", b);
      text += buffer;
    } else {
      text += c;
    }
  }
  return text;
}

// Indexes ExtendedKeys directly by the PcKey value. This is only correct because each row's id
// equals its index, which ExtendedKeysInOrderWithPcCodes checks.
const ExtendedKey& Row(PcKey key) { return ExtendedKeys[static_cast<size_t>(key)]; }

// The decoder is module state: every test starts from and leaves the start values.
class KeyDecoderTest : public testing::Test {
 protected:
  // Setup and teardown pass false, the same flag ExpectDecodes takes from
  // SequenceCase::linuxConsole, so each test starts in the default mode and leaves no added
  // sequences or pending bytes behind.
  void SetUp() override { KeyDecoderReset(false); }
  void TearDown() override { KeyDecoderReset(false); }

  // Bytes arriving together at T0, then the delay passing.
  static std::vector<KeyCode> DecodeAll(std::string_view bytes) {
    std::vector<KeyCode> out;
    KeyDecoderFeed(bytes, T0, out);
    // Expiring exactly EscDelayMs after the feed flushes a trailing lone Esc or an unfinished
    // sequence. LoneEscArrivesExactlyAfterTheDelay shows that this exact time is enough.
    KeyDecoderExpire(T0 + EscDelayMs, out);
    return out;
  }
};

// ---- Tables ----

TEST(KeyTables, ByteKeysCoverEachByteOnceWithPcCodes) {
  // Collects the bytes already seen so that a byte listed twice in ByteKeys fails.
  std::set<uint8_t> bytes;
  for (size_t i = 0; i < ByteKeyCount; ++i) {
    const ByteKey& entry = ByteKeys[i];
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(entry.byte));
    EXPECT_TRUE(bytes.insert(entry.byte).second) << "listed twice";
    EXPECT_EQ(KeyForByte(entry.byte), entry.key);
    // The high byte of a KeyCode is the scan code, so every byte in the table must map to a
    // nonzero scan code.
    EXPECT_NE(entry.key >> 8, 0) << "every key from a byte has a scan code";
    if (entry.byte >= 0x20 && entry.byte < 0x7F) {
      // Printable ASCII keeps its own byte as the low (character) half, as in 'a' giving 0x1E61.
      EXPECT_EQ(entry.key & 0xFF, entry.byte);
    }
  }
  // Bytes 0x80 to 0xFF get no single-byte key (0); the decoder handles them as UTF-8, as
  // Utf8BecomesCodePage437OrIsDropped shows.
  for (int b = 0x80; b < 0x100; ++b) EXPECT_EQ(KeyForByte(uint8_t(b)), 0);
}

TEST(KeyTables, LettersAndTheirCtrlKeysShareTheScanCode) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    SCOPED_TRACE(letter);
    // letter + 32 is the lowercase letter, so 'A' (0x41) pairs with 'a' (0x61).
    KeyCode upper = KeyForByte(letter), lower = KeyForByte(letter + 32);
    EXPECT_EQ(upper >> 8, lower >> 8);
    // Ctrl plus a letter is the letter minus '@'. For 'A' that is 0x01, expected as (0x1E41 &
    // 0xFF00) | 0x01 = 0x1E01. Ctrl-J (0x0A) is still checked and gives 0x240A. Bytes 0x08, 0x09
    // and 0x0D are skipped because they decode as Backspace 0x0E08, Tab 0x0F09 and Enter 0x1C0D,
    // which have their own scan codes.
    uint8_t control = letter - '@';
    if (control != 0x08 && control != 0x09 && control != 0x0D) {
      EXPECT_EQ(KeyForByte(control), (upper & 0xFF00) | control);
    }
  }
}

TEST(KeyTables, ByteKeysTheProgramRelies) {
  struct Case {
    uint8_t byte;
    KeyCode key;
  };
  // Fixed codes other code depends on. Backspace 0x08 and Delete 0x7F both give 0x0E08, and NUL
  // gives 0x0300.
  const Case cases[] = {
      {0x1B, 0x011B}, {0x0D, 0x1C0D}, {0x0A, 0x240A}, {0x09, 0x0F09}, {0x08, 0x0E08},
      {0x7F, 0x0E08}, {'a', 0x1E61},  {'A', 0x1E41},  {' ', 0x3920},  {'-', 0x0C2D},
      {'1', 0x0231},  {'0', 0x0B30},  {'=', 0x0D3D},  {'/', 0x352F},  {'\\', 0x2B5C},
      {0x01, 0x1E01}, {0x03, 0x2E03}, {0x11, 0x1011}, {0x12, 0x1312}, {0x13, 0x1F13},
      {0x14, 0x1414}, {0x19, 0x1519}, {0x1A, 0x2C1A}, {0x00, 0x0300},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyForByte(c.byte), c.key) << "byte 0x" << std::hex << int(c.byte);
}

TEST(KeyTables, ExtendedKeysInOrderWithPcCodes) {
  // The count is checked against Tab's id plus one, so Tab must be the last row.
  ASSERT_EQ(ExtendedKeyCount, size_t(PcKey::Tab) + 1);
  for (size_t i = 0; i < ExtendedKeyCount; ++i) EXPECT_EQ(size_t(ExtendedKeys[i].id), i) << ExtendedKeys[i].name;
  // The first ten rows are F1 to F10, each form stepping 0x100 per key from its own base. For
  // example, F3 (i = 2) is plain 0x3D00, shift 0x5600, ctrl 0x6000 and alt 0x6A00.
  for (int i = 0; i < 10; ++i) {
    const ExtendedKey& f = ExtendedKeys[i];
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.plain, 0x3B00 + i * 0x100);
    EXPECT_EQ(f.shift, 0x5400 + i * 0x100);
    EXPECT_EQ(f.ctrl, 0x5E00 + i * 0x100);
    EXPECT_EQ(f.alt, 0x6800 + i * 0x100);
  }
  struct Case {
    PcKey key;
    KeyCode plain, ctrl;
  };
  // Spot checks for the rows after F10. Tab's plain code is the byte key 0x0F09 rather than a
  // scan-only code.
  const Case cases[] = {
      {PcKey::F11, 0x8500, 0x8900},   {PcKey::F12, 0x8600, 0x8A00},  {PcKey::Home, 0x4700, 0x7700},
      {PcKey::Up, 0x4800, 0x8D00},    {PcKey::PgUp, 0x4900, 0x8400}, {PcKey::Left, 0x4B00, 0x7300},
      {PcKey::Right, 0x4D00, 0x7400}, {PcKey::End, 0x4F00, 0x7500},  {PcKey::Down, 0x5000, 0x9100},
      {PcKey::PgDn, 0x5100, 0x7600},  {PcKey::Ins, 0x5200, 0x9200},  {PcKey::Del, 0x5300, 0x9300},
      {PcKey::Tab, 0x0F09, 0x9400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Row(c.key).name);
    EXPECT_EQ(Row(c.key).plain, c.plain);
    EXPECT_EQ(Row(c.key).ctrl, c.ctrl);
  }
  EXPECT_EQ(Row(PcKey::Tab).shift, 0x0F00);
}

TEST(KeyTables, NoCodeBelongsToTwoExtendedKeys) {
  // AltKeyFor finds a key's row by any of its codes.
  std::map<KeyCode, std::string> owner;
  for (size_t i = 0; i < ExtendedKeyCount; ++i) {
    const ExtendedKey& row = ExtendedKeys[i];
    for (KeyCode code : {row.plain, row.shift, row.ctrl, row.alt}) {
      // The first row to claim a code owns it. A code repeated within one row passes; only a code
      // shared by two different rows fails.
      auto [it, inserted] = owner.emplace(code, row.name);
      EXPECT_TRUE(inserted || it->second == row.name) << std::hex << code << " in " << row.name << " and " << it->second;
    }
  }
}

TEST(KeyTables, ModifiersMapToTheStrongestThePcHas) {
  struct Case {
    PcKey key;
    int modifier;
    KeyCode expected;
  };
  // The modifier follows xterm's 1 + bits numbering, and each combination maps to the strongest
  // form the row has. Ctrl+Shift (6) gives Ctrl, 7 to 9 give Alt, and Shift-Left falls back to
  // plain Left (0x4B00). Out-of-range values 0 and 17 give 0.
  const Case cases[] = {
      {PcKey::F1, 1, 0x3B00},   {PcKey::F1, 2, 0x5400},  {PcKey::F1, 3, 0x6800},
      {PcKey::F1, 5, 0x5E00},   {PcKey::F1, 6, 0x5E00},  {PcKey::F1, 7, 0x6800},
      {PcKey::F1, 8, 0x6800},   {PcKey::F1, 9, 0x6800},  {PcKey::F10, 2, 0x5D00},
      {PcKey::Left, 2, 0x4B00}, {PcKey::Left, 5, 0x7300}, {PcKey::Left, 6, 0x7300},
      {PcKey::Left, 0, 0},      {PcKey::Left, 17, 0},    {PcKey::Tab, 2, 0x0F00},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExtendedKeyCode(c.key, c.modifier), c.expected) << Row(c.key).name << " modifier " << c.modifier;
}

TEST(KeyTables, AltForms) {
  for (size_t i = 0; i < AltKeyCount; ++i) {
    // Alt with a letter key is the letter's scan code alone.
    uint8_t scan = AltKeys[i].scan;
    // These three scan-code ranges are the letter rows, so their Alt forms must be scan << 8 with
    // no character. For example, scan 0x12 gives 0x1200.
    if ((scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) || (scan >= 0x2C && scan <= 0x32)) {
      EXPECT_EQ(AltKeys[i].key, scan << 8) << "scan 0x" << std::hex << int(scan);
    }
  }
  struct Case {
    KeyCode key, alt;
  };
  // AltKeyFor maps lower, upper and Ctrl forms of a letter (0x1265, 0x1245, 0x1205) to one Alt
  // code. It also maps '1' and '!' to 0x7800, Up and Ctrl-Up to 0x9800, Ctrl-F1 to Alt-F1, and Tab
  // and Shift-Tab to 0xA500. Space stays 0x3920; a code-page character (0x0082) and NUL give 0.
  const Case cases[] = {
      {0x1265, 0x1200}, {0x1245, 0x1200}, {0x1205, 0x1200}, {0x316E, 0x3100}, {0x0231, 0x7800},
      {0x0221, 0x7800}, {0x0A39, 0x8000}, {0x0B30, 0x8100}, {0x0C2D, 0x8200}, {0x0D3D, 0x8300},
      {0x4800, 0x9800}, {0x8D00, 0x9800}, {0x5E00, 0x6800}, {0x0F00, 0xA500}, {0x0F09, 0xA500},
      {0x1C0D, 0x1C00}, {0x0E08, 0x0E00}, {0x3920, 0x3920}, {0x0082, 0},      {0x0300, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(AltKeyFor(c.key), c.alt) << "key " << std::hex << c.key;
}

TEST(KeyTables, TerminfoCapabilitiesNameTheirKeys) {
  // Capabilities with a known code. The loop adds kf1 to kf12, kf13 to kf24, kf25 to kf36 and kf49
  // to kf60 as the plain, shift, ctrl and alt forms of F1 to F12. For example, kf14 is F2's shift
  // form 0x5500.
  std::map<std::string, KeyCode> expected = {
      {"kcuu1", 0x4800}, {"kcud1", 0x5000}, {"kcub1", 0x4B00}, {"kcuf1", 0x4D00}, {"khome", 0x4700},
      {"kend", 0x4F00},  {"kpp", 0x4900},   {"knp", 0x5100},   {"kich1", 0x5200}, {"kdch1", 0x5300},
      {"kcbt", 0x0F00},  {"kLFT5", 0x7300}, {"kRIT5", 0x7400}, {"kEND5", 0x7500}, {"kHOM5", 0x7700},
      {"kNXT5", 0x7600}, {"kPRV5", 0x8400},
  };
  for (int n = 1; n <= 12; ++n) {
    const ExtendedKey& f = ExtendedKeys[n - 1];
    expected["kf" + std::to_string(n)] = f.plain;
    expected["kf" + std::to_string(n + 12)] = f.shift;
    expected["kf" + std::to_string(n + 24)] = f.ctrl;
    expected["kf" + std::to_string(n + 48)] = f.alt;
  }
  // Collects capability names so that a name listed twice fails, and so the last loop can find any
  // expected name that is missing.
  std::set<std::string> names;
  for (size_t i = 0; i < TerminfoKeyCount; ++i) {
    const TerminfoKey& entry = TerminfoKeys[i];
    EXPECT_TRUE(names.insert(entry.capname).second) << entry.capname << " listed twice";
    auto it = expected.find(entry.capname);
    if (it != expected.end()) {
      EXPECT_EQ(entry.key, it->second) << entry.capname;
    } else {
      // The remaining Ctrl and Alt cursor-key capabilities: kXXX5 and kXXX3.
      std::string name = entry.capname;
      // base becomes the code of the listed kXXX5 sibling: same length, same stem, ending in '5'.
      // It stays 0 when no such sibling is in expected.
      KeyCode base = 0;
      for (const auto& [cap, code] : expected)
        if (cap.size() == name.size() && cap.back() == '5' && cap.substr(0, cap.size() - 1) == name.substr(0, name.size() - 1))
          base = code;
      bool known = false;
      // An unlisted name ending in '5' must be some row's ctrl code. One ending in '3' must be
      // some row's alt code, and when a sibling is listed, the row must be the one whose ctrl is
      // that base. For example, kLFT3 must be Left's alt, because kLFT5 is 0x7300.
      for (size_t k = 0; k < ExtendedKeyCount; ++k) {
        const ExtendedKey& row = ExtendedKeys[k];
        if (name.back() == '5' && entry.key == row.ctrl) known = true;
        if (name.back() == '3' && entry.key == row.alt && (base == 0 || base == row.ctrl)) known = true;
      }
      EXPECT_TRUE(known) << entry.capname << " " << std::hex << entry.key;
    }
  }
  for (const auto& [cap, code] : expected) EXPECT_TRUE(names.count(cap)) << cap << " missing";
}

// ---- What terminals send ----

struct SequenceCase {
  // Names the terminal or key in failure messages only.
  const char* terminal;
  std::string bytes;
  std::vector<KeyCode> keys;
  // Passed to KeyDecoderReset before the case. True selects the console mode, where CSI 23~ and
  // the codes after it are shifted F1 to F10 (see LinuxConsole).
  bool linuxConsole = false;
};

// Decodes each case from a fresh reset with its own mode, feeding all bytes at T0 and then
// expiring. Keys are compared through KeysText so that a mismatch shows hex codes, with Printable
// showing the input.
void ExpectDecodes(const std::vector<SequenceCase>& cases) {
  for (const SequenceCase& c : cases) {
    KeyDecoderReset(c.linuxConsole);
    std::vector<KeyCode> out;
    KeyDecoderFeed(c.bytes, T0, out);
    KeyDecoderExpire(T0 + EscDelayMs, out);
    EXPECT_EQ(KeysText(out), KeysText(c.keys)) << c.terminal << ": " << Printable(c.bytes);
  }
  // Restores the default mode so the fixture's teardown and later calls see the start state.
  KeyDecoderReset(false);
}

TEST_F(KeyDecoderTest, SingleBytes) {
  // Each byte goes through the byte table. "ab\r" shows that several bytes fed together give their
  // keys in order.
  ExpectDecodes({
      {"any", "\r", {0x1C0D}},         {"any", "\n", {0x240A}},        {"any", "\t", {0x0F09}},
      {"any", "\x7f", {0x0E08}},       {"any", "\x08", {0x0E08}},      {"any", "a", {0x1E61}},
      {"any", "A", {0x1E41}},          {"any", " ", {0x3920}},         {"any", "-", {0x0C2D}},
      {"any", "1", {0x0231}},          {"any", "\x01", {0x1E01}},      {"any", "\x03", {0x2E03}},
      {"any", "\x11", {0x1011}},       {"any", "\x13", {0x1F13}},      {"any", "\x1a", {0x2C1A}},
      {"any", std::string(1, '\0'), {0x0300}},
      {"any", "ab\r", {0x1E61, 0x3062, 0x1C0D}},
  });
}

TEST_F(KeyDecoderTest, Xterm) {
  // Literals are split as "\x1b" "e" because C++ would otherwise read \x1be as one hex escape. Esc
  // before a plain byte is Alt (Alt-E 0x1200, Alt-Enter 0x1C00). Modified forms go through
  // ExtendedKeyCode, so Shift-Left (CSI 1;2D) is plain Left. Keypad SS3 forms give characters: SS3
  // p is 0x0B30.
  ExpectDecodes({
      {"xterm", "\x1bOP", {0x3B00}},          {"xterm", "\x1bOQ", {0x3C00}},
      {"xterm", "\x1bOR", {0x3D00}},          {"xterm", "\x1bOS", {0x3E00}},
      {"xterm", "\x1b[15~", {0x3F00}},        {"xterm", "\x1b[17~", {0x4000}},
      {"xterm", "\x1b[18~", {0x4100}},        {"xterm", "\x1b[19~", {0x4200}},
      {"xterm", "\x1b[20~", {0x4300}},        {"xterm", "\x1b[21~", {0x4400}},
      {"xterm", "\x1b[23~", {0x8500}},        {"xterm", "\x1b[24~", {0x8600}},
      {"xterm", "\x1b[1;2P", {0x5400}},       {"xterm", "\x1b[1;2S", {0x5700}},
      {"xterm", "\x1b[15;2~", {0x5800}},      {"xterm", "\x1b[21;2~", {0x5D00}},
      {"xterm", "\x1b[1;5P", {0x5E00}},       {"xterm", "\x1b[21;5~", {0x6700}},
      {"xterm", "\x1b[1;3P", {0x6800}},       {"xterm", "\x1b[21;3~", {0x7100}},
      {"xterm", "\x1b[24;2~", {0x8800}},      {"xterm", "\x1b[23;3~", {0x8B00}},
      {"xterm old", "\x1bO1;2P", {0x5400}},   {"xterm old", "\x1bO2P", {0x5400}},
      {"xterm", "\x1b[A", {0x4800}},          {"xterm", "\x1bOA", {0x4800}},
      {"xterm", "\x1b[B", {0x5000}},          {"xterm", "\x1bOB", {0x5000}},
      {"xterm", "\x1b[C", {0x4D00}},          {"xterm", "\x1bOC", {0x4D00}},
      {"xterm", "\x1b[D", {0x4B00}},          {"xterm", "\x1bOD", {0x4B00}},
      {"xterm", "\x1b[H", {0x4700}},          {"xterm", "\x1bOH", {0x4700}},
      {"xterm", "\x1b[F", {0x4F00}},          {"xterm", "\x1bOF", {0x4F00}},
      {"xterm", "\x1b[5~", {0x4900}},         {"xterm", "\x1b[6~", {0x5100}},
      {"xterm", "\x1b[2~", {0x5200}},         {"xterm", "\x1b[3~", {0x5300}},
      {"xterm", "\x1b[1;5D", {0x7300}},       {"xterm", "\x1b[1;5C", {0x7400}},
      {"xterm", "\x1b[1;5F", {0x7500}},       {"xterm", "\x1b[6;5~", {0x7600}},
      {"xterm", "\x1b[1;5H", {0x7700}},       {"xterm", "\x1b[5;5~", {0x8400}},
      {"xterm", "\x1b[1;2D", {0x4B00}},       {"xterm", "\x1b[1;6D", {0x7300}},
      {"xterm", "\x1b[1;3A", {0x9800}},       {"xterm", "\x1b[3;5~", {0x9300}},
      {"xterm", "\x1b[Z", {0x0F00}},          {"xterm", "\x1bOM", {0x1C0D}},
      {"xterm", "\x1bOp", {0x0B30}},          {"xterm", "\x1bOk", {0x0D2B}},
      {"xterm", "\x1b" "e", {0x1200}},        {"xterm", "\x1bN", {0x3100}},
      {"xterm", "\x1b" "1", {0x7800}},        {"xterm", "\x1b\r", {0x1C00}},
      {"xterm", "\x1b[A\x1b[B", {0x4800, 0x5000}},
  });
}

TEST_F(KeyDecoderTest, TmuxAndScreen) {
  // screen uses CSI 1~ and 4~ for Home and End, and CSI 11~ to 14~ as a second form of F1 to F4.
  ExpectDecodes({
      {"screen", "\x1b[1~", {0x4700}},        {"screen", "\x1b[4~", {0x4F00}},
      {"screen", "\x1bOP", {0x3B00}},         {"screen", "\x1b[11~", {0x3B00}},
      {"screen", "\x1b[14~", {0x3E00}},       {"tmux", "\x1b[1;2P", {0x5400}},
      {"tmux", "\x1b[21;2~", {0x5D00}},       {"tmux", "\x1b[1;5H", {0x7700}},
      {"tmux", "\x1b[1;5F", {0x7500}},        {"tmux", "\x1b[5;5~", {0x8400}},
      {"tmux", "\x1b[1;3P", {0x6800}},        {"tmux", "\x1b[Z", {0x0F00}},
  });
}

TEST_F(KeyDecoderTest, Rxvt) {
  // rxvt marks Ctrl with a final '^'. In the default mode, CSI 23$ gives 0x8700 and the following
  // 'x' is its own key. A doubled Esc before a sequence gives its Alt form: Alt-Up 0x9800, Alt-F1
  // 0x6800.
  ExpectDecodes({
      {"rxvt", "\x1b[7~", {0x4700}},          {"rxvt", "\x1b[8~", {0x4F00}},
      {"rxvt", "\x1b[7^", {0x7700}},          {"rxvt", "\x1b[8^", {0x7500}},
      {"rxvt", "\x1b[5^", {0x8400}},          {"rxvt", "\x1b[6^", {0x7600}},
      {"rxvt", "\x1b[11^", {0x5E00}},         {"rxvt", "\x1b[23$x", {0x8700, 0x2D78}},
      {"rxvt", "\x1bOd", {0x7300}},           {"rxvt", "\x1bOc", {0x7400}},
      {"rxvt", "\x1b[d", {0x4B00}},           {"rxvt", "\x1b[25~", {0x5600}},
      {"rxvt", "\x1b[34~", {0x5D00}},         {"rxvt", "\x1b\x1b[A", {0x9800}},
      {"rxvt", "\x1b\x1bOP", {0x6800}},
  });
}

// Every key the program binds, as rxvt-unicode sends it with its default
// resources (keypad mode on, as the program asks), decoded with the forms the
// terminal backend chooses for TERM=rxvt*.
TEST_F(KeyDecoderTest, RxvtEveryKeyOfTheProgram) {
  // Every case sets the console flag, which is what makes CSI 23~ Shift-F1 here. The xterm check
  // after the list shows the same bytes giving F11 without it.
  const std::vector<SequenceCase> cases = {
      {"F1", "\x1b[11~", {0x3B00}, true},         {"F2", "\x1b[12~", {0x3C00}, true},
      {"F3", "\x1b[13~", {0x3D00}, true},         {"F4", "\x1b[14~", {0x3E00}, true},
      {"F5", "\x1b[15~", {0x3F00}, true},         {"F6", "\x1b[17~", {0x4000}, true},
      {"F7", "\x1b[18~", {0x4100}, true},         {"F8", "\x1b[19~", {0x4200}, true},
      {"F9", "\x1b[20~", {0x4300}, true},         {"F10", "\x1b[21~", {0x4400}, true},
      {"Shift-F1", "\x1b[23~", {0x5400}, true},   {"Shift-F2", "\x1b[24~", {0x5500}, true},
      {"Shift-F3", "\x1b[25~", {0x5600}, true},   {"Shift-F10", "\x1b[34~", {0x5D00}, true},
      {"Alt-A", "\x1b" "a", {0x1E00}, true},      {"Alt-B", "\x1b" "b", {0x3000}, true},
      {"Alt-C", "\x1b" "c", {0x2E00}, true},      {"Alt-D", "\x1b" "d", {0x2000}, true},
      {"Alt-E", "\x1b" "e", {0x1200}, true},      {"Alt-I", "\x1b" "i", {0x1700}, true},
      {"Alt-N", "\x1b" "n", {0x3100}, true},      {"Alt-R", "\x1b" "r", {0x1300}, true},
      {"Alt-U", "\x1b" "u", {0x1600}, true},      {"Up", "\x1b[A", {0x4800}, true},
      {"Down", "\x1b[B", {0x5000}, true},         {"Right", "\x1b[C", {0x4D00}, true},
      {"Left", "\x1b[D", {0x4B00}, true},         {"Ctrl-Up", "\x1bOa", {0x8D00}, true},
      {"Ctrl-Down", "\x1bOb", {0x9100}, true},    {"Ctrl-Right", "\x1bOc", {0x7400}, true},
      {"Ctrl-Left", "\x1bOd", {0x7300}, true},    {"PgUp", "\x1b[5~", {0x4900}, true},
      {"PgDn", "\x1b[6~", {0x5100}, true},        {"Ctrl-PgUp", "\x1b[5^", {0x8400}, true},
      {"Ctrl-PgDn", "\x1b[6^", {0x7600}, true},   {"Home", "\x1b[7~", {0x4700}, true},
      {"End", "\x1b[8~", {0x4F00}, true},         {"Ctrl-Home", "\x1b[7^", {0x7700}, true},
      {"Ctrl-End", "\x1b[8^", {0x7500}, true},    {"Ins", "\x1b[2~", {0x5200}, true},
      {"Del", "\x1b[3~", {0x5300}, true},         {"Tab", "\t", {0x0F09}, true},
      {"Shift-Tab", "\x1b[Z", {0x0F00}, true},    {"Backspace", "\x7f", {0x0E08}, true},
      {"Enter", "\r", {0x1C0D}, true},            {"Esc", "\x1b", {0x011B}, true},
  };
  ExpectDecodes(cases);
  // Without the rxvt forms CSI 23~ is F11 and Shift-F1 would be lost.
  ExpectDecodes({{"xterm", "\x1b[23~", {0x8500}}});
}

TEST_F(KeyDecoderTest, LinuxConsole) {
  // CSI [A to [E are F1 to F5, and CSI 23~ to 34~, skipping 27 and 30, are Shift-F1 to Shift-F10.
  // CSI G and CSI [F are consumed with no key.
  ExpectDecodes({
      {"linux", "\x1b[[A", {0x3B00}, true},   {"linux", "\x1b[[B", {0x3C00}, true},
      {"linux", "\x1b[[E", {0x3F00}, true},   {"linux", "\x1b[17~", {0x4000}, true},
      {"linux", "\x1b[21~", {0x4400}, true},  {"linux", "\x1b[23~", {0x5400}, true},
      {"linux", "\x1b[24~", {0x5500}, true},  {"linux", "\x1b[25~", {0x5600}, true},
      {"linux", "\x1b[26~", {0x5700}, true},  {"linux", "\x1b[28~", {0x5800}, true},
      {"linux", "\x1b[29~", {0x5900}, true},  {"linux", "\x1b[31~", {0x5A00}, true},
      {"linux", "\x1b[32~", {0x5B00}, true},  {"linux", "\x1b[33~", {0x5C00}, true},
      {"linux", "\x1b[34~", {0x5D00}, true},  {"linux", "\x1b[1~", {0x4700}, true},
      {"linux", "\x1b[4~", {0x4F00}, true},   {"linux", "\x1b[2~", {0x5200}, true},
      {"linux", "\x1b[3~", {0x5300}, true},   {"linux", "\x1b[5~", {0x4900}, true},
      {"linux", "\x1b[6~", {0x5100}, true},   {"linux", "\x1b[A", {0x4800}, true},
      {"linux", "\x1b[D", {0x4B00}, true},    {"linux", "\x1b[G", {}, true},
      {"linux", "\x1b[[F", {}, true},         {"linux", "\x1b" "e", {0x1200}, true},
  });
}

TEST_F(KeyDecoderTest, Utf8BecomesCodePage437OrIsDropped) {
  // A character with a code-page 437 byte becomes that byte with scan 0: é gives 0x82, ╔ gives
  // 0xC9 and no-break space gives 0xFF. Characters with no such byte, and malformed input, give
  // nothing. Malformed input covers stray continuations, bad leads, overlong forms, surrogates,
  // values above U+10FFFF and truncation. The 'x' after each (0x2D78) shows decoding resumes right
  // after the dropped bytes, and an Esc cutting a sequence short still starts its own key.
  ExpectDecodes({
      {"utf-8", "é", {0x0082}},                  {"utf-8", "╔", {0x00C9}},
      {"utf-8", "ß", {0x00E1}},                  {"utf-8", "\u00A0", {0x00FF}},
      {"utf-8", "€x", {0x2D78}},                 {"utf-8", "☺x", {0x2D78}},
      {"utf-8", "😀x", {0x2D78}},                {"stray", "\x80x", {0x2D78}},
      {"stray", "\xBF\xBFx", {0x2D78}},          {"bad lead", "\xC0\xAFx", {0x2D78}},
      {"bad lead", "\xF8x", {0x2D78}},           {"overlong", "\xE0\x80\xAFx", {0x2D78}},
      {"overlong", "\xF0\x80\x80\xAFx", {0x2D78}}, {"surrogate", "\xED\xA0\x80x", {0x2D78}},
      {"too big", "\xF4\x90\x80\x80x", {0x2D78}}, {"truncated", "\xC3x", {0x2D78}},
      {"truncated", "\xE2\x95x", {0x2D78}},      {"truncated", "\xC3\x1b[A", {0x4800}},
      {"truncated at end", "x\xE2\x95", {0x2D78}},
      {"Alt+é has no PC code", "\x1b\xC3\xA9x", {0x2D78}},
  });
}

TEST_F(KeyDecoderTest, UnknownSequencesAreConsumedWhole) {
  // Each unrecognised sequence is swallowed to its end, so the trailing 'x' is the only key. X10
  // mouse reports take three bytes after CSI M, even 0xFF. A control byte or Esc inside a sequence
  // abandons it and is decoded itself. An unfinished sequence at the end gives nothing once
  // expired.
  ExpectDecodes({
      {"focus in", "\x1b[Ix", {0x2D78}},             {"focus out", "\x1b[Ox", {0x2D78}},
      {"SGR mouse", "\x1b[<0;12;5Mx", {0x2D78}},      {"SGR mouse", "\x1b[<0;12;5mx", {0x2D78}},
      {"X10 mouse", "\x1b[M !!x", {0x2D78}},          {"X10 mouse", "\x1b[M \xff\xffx", {0x2D78}},
      {"device attrs", "\x1b[?1;2cx", {0x2D78}},      {"terminal id", "\x1b[>41;379;0cx", {0x2D78}},
      {"unknown ~", "\x1b[99~x", {0x2D78}},           {"keypad 5", "\x1b[Ex", {0x2D78}},
      {"bad modifier", "\x1b[1;0Ax", {0x2D78}},       {"bad modifier", "\x1b[1;99Ax", {0x2D78}},
      {"kitty", "\x1b[97;5ux", {0x2D78}},             {"intermediate", "\x1b[1 qx", {0x2D78}},
      {"SS3 unknown", "\x1bOzx", {0x2D78}},
      {"over-long", "\x1b[" + std::string(100, '1') + "~x", {0x2D78}},
      {"over-long ends at final", "\x1b[" + std::string(40, ';') + "Ax", {0x2D78}},
      {"broken by control", "\x1b[1;\x01", {0x1E01}},
      {"broken by Esc", "\x1b[1\x1b[A", {0x4800}},
      {"incomplete at end", "\x1b[1;5", {}},
      {"incomplete mouse", "\x1b[M !", {}},
  });
}

TEST_F(KeyDecoderTest, SplitInputDecodesAsWhole) {
  // Mixes most forms above, including UTF-8, mouse reports, an over-long parameter run, double Esc
  // and a trailing partial UTF-8 and Esc. Any boundary bug then shows as a difference from the
  // whole decode.
  const std::string input =
      "a\x1b[1;5D\x1bOP\x1b[15;2~é\x1b" "e\x1b\x1b[A\x1b[<0;1;2M\x1b[M \xff!x╔\xC3(\x1b[[A"
      "\x1b[" + std::string(40, '2') + "~q\x1b\x1bx\x1b[23~\xE2\x95\x1b";
  std::vector<KeyCode> whole;
  KeyDecoderFeed(input, T0, whole);
  KeyDecoderExpire(T0 + EscDelayMs, whole);
  // Guards against a reference that decoded to almost nothing and would match broken splits
  // trivially.
  ASSERT_GE(whole.size(), 10u);

  // Every cut point, with both halves fed at T0, must give the same keys as the whole. This shows
  // partial sequences are carried across feeds.
  for (size_t cut = 1; cut < input.size(); ++cut) {
    KeyDecoderReset(false);
    std::vector<KeyCode> out;
    KeyDecoderFeed(std::string_view(input).substr(0, cut), T0, out);
    KeyDecoderFeed(std::string_view(input).substr(cut), T0, out);
    KeyDecoderExpire(T0 + EscDelayMs, out);
    EXPECT_EQ(KeysText(out), KeysText(whole)) << "cut after " << cut << ": " << Printable(input.substr(0, cut));
  }
  KeyDecoderReset(false);
  std::vector<KeyCode> bytewise;
  // i % EscDelayMs / 2 is (i % EscDelayMs) / 2, so every arrival falls less than half the delay
  // after T0 and no byte times out between feeds.
  for (size_t i = 0; i < input.size(); ++i) KeyDecoderFeed(input.substr(i, 1), T0 + i % EscDelayMs / 2, bytewise);
  // A late expiry flushes the trailing Esc, as in the whole run.
  KeyDecoderExpire(T0 + 1000, bytewise);
  EXPECT_EQ(KeysText(bytewise), KeysText(whole));
}

// ---- Esc and Alt over time ----

TEST_F(KeyDecoderTest, LoneEscArrivesExactlyAfterTheDelay) {
  std::vector<KeyCode> out;
  // -1 means nothing is pending and no timer is needed.
  EXPECT_EQ(KeyDecoderWaitMs(T0), -1);
  KeyDecoderFeed("\x1b", T0, out);
  EXPECT_TRUE(out.empty());
  // After an Esc, the wait counts down from EscDelayMs: 20 ms later it is EscDelayMs - 20. Once
  // overdue (7 ms late), it is 0 rather than negative.
  EXPECT_EQ(KeyDecoderWaitMs(T0), EscDelayMs);
  EXPECT_EQ(KeyDecoderWaitMs(T0 + 20), EscDelayMs - 20);
  // One millisecond early, nothing is released; at exactly T0 + EscDelayMs the Esc comes out and
  // the wait returns to -1.
  KeyDecoderExpire(T0 + EscDelayMs - 1, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(KeyDecoderWaitMs(T0 + EscDelayMs + 7), 0);
  KeyDecoderExpire(T0 + EscDelayMs, out);
  EXPECT_EQ(KeysText(out), KeysText({0x011B}));
  EXPECT_EQ(KeyDecoderWaitMs(T0 + EscDelayMs), -1);
}

TEST_F(KeyDecoderTest, EscThenKeyOverTime) {
  struct Arrival {
    uint64_t atMs;
    std::string bytes;
  };
  struct Case {
    const char* name;
    std::vector<Arrival> arrivals;
    std::vector<KeyCode> keys;
  };
  // A byte counts as part of an Esc sequence only if it arrives before late. At late - 1, "e"
  // joins to make Alt-E; at late, Esc is released alone first and "e" is typed text.
  const uint64_t late = T0 + EscDelayMs;
  // Esc Esc x gives Esc, then Alt-X 0x2D00. Esc [ and Esc O left alone become Alt-[ (0x1A00) and
  // Alt-O (0x1800). A sequence rest arriving late is typed text: "D" gives 0x2044. The last case
  // passes only if EscDelayMs exceeds 40, since each gap of 40 ms must keep the sequence open.
  const Case cases[] = {
      {"Esc e within the delay is Alt-E", {{T0, "\x1b"}, {late - 1, "e"}}, {0x1200}},
      {"Esc e at the delay is Esc, e", {{T0, "\x1b"}, {late, "e"}}, {0x011B, 0x1265}},
      {"Esc n is Alt-N", {{T0, "\x1b"}, {T0 + 5, "n"}}, {0x3100}},
      {"Esc then CSI rest", {{T0, "\x1b"}, {T0 + 10, "[1;5D"}}, {0x7300}},
      {"Esc, Esc CSI is Alt form", {{T0, "\x1b"}, {T0 + 10, "\x1b[1;2P"}}, {0x6800}},
      {"Esc Esc alone is two Escs", {{T0, "\x1b\x1b"}}, {0x011B, 0x011B}},
      {"Esc Esc x is Esc, Alt-X", {{T0, "\x1b\x1b"}, {T0 + 10, "x"}}, {0x011B, 0x2D00}},
      {"Esc Esc Esc", {{T0, "\x1b\x1b\x1b"}}, {0x011B, 0x011B, 0x011B}},
      {"Esc [ alone is Alt-[", {{T0, "\x1b["}}, {0x1A00}},
      {"Esc O alone is Alt-O", {{T0, "\x1bO"}}, {0x1800}},
      {"Esc Esc [ alone", {{T0, "\x1b\x1b["}}, {0x011B, 0x1A00}},
      {"incomplete sequence dropped, next key kept", {{T0, "\x1b[1;"}, {late + 1, "x"}}, {0x2D78}},
      {"late rest of a sequence is typed text", {{T0, "\x1b[1;5"}, {late, "D"}}, {0x2044}},
      {"each byte restarts the delay", {{T0, "\x1b["}, {T0 + 40, "1;5"}, {T0 + 80, "D"}}, {0x7300}},
  };
  for (const Case& c : cases) {
    KeyDecoderReset(false);
    std::vector<KeyCode> out;
    for (const Arrival& a : c.arrivals) KeyDecoderFeed(a.bytes, a.atMs, out);
    // Expires one delay after the final arrival, so anything still held is released or dropped.
    KeyDecoderExpire(c.arrivals.back().atMs + EscDelayMs, out);
    EXPECT_EQ(KeysText(out), KeysText(c.keys)) << c.name;
    // Nothing may be left waiting after that expiry.
    EXPECT_EQ(KeyDecoderWaitMs(c.arrivals.back().atMs + EscDelayMs), -1) << c.name;
  }
}

TEST_F(KeyDecoderTest, IncompleteUtf8WaitsThenIsDropped) {
  std::vector<KeyCode> out;
  // Two of ╔'s three bytes wait like an Esc, for EscDelayMs.
  KeyDecoderFeed("\xE2\x95", T0, out);
  EXPECT_EQ(KeyDecoderWaitMs(T0), EscDelayMs);
  // The third byte, 10 ms later, completes ╔ as 0xC9.
  KeyDecoderFeed("\x94", T0 + 10, out);
  EXPECT_EQ(KeysText(out), KeysText({0x00C9}));
  // A lone C3 lead expires unfinished and is dropped. The A9 fed afterwards is then a stray
  // continuation and is dropped too, so ╔ stays the only key.
  KeyDecoderFeed("\xC3", T0 + 20, out);
  KeyDecoderExpire(T0 + 20 + EscDelayMs, out);
  KeyDecoderFeed("\xA9", T0 + 100, out);
  EXPECT_EQ(KeysText(out), KeysText({0x00C9}));
}

// ---- Terminal's own sequences ----

TEST_F(KeyDecoderTest, AddedSequencesFillGapsOnly) {
  // KeyDecoderAdd fills gaps only. An unknown CSI/SS3 sequence is taken, and a repeat keeps its
  // first code. Built-in forms, single bytes, Esc plus a plain byte and unfinished sequences are
  // left as they were.
  KeyDecoderAdd("\x1b[35~", 0x8600);        // unknown here: taken
  KeyDecoderAdd("\x1b[35~", 0x8500);        // same sequence again: first stays
  KeyDecoderAdd("\x1b[A", 0x3F00);          // built-in Up stays
  KeyDecoderAdd("\x1bOw", 0x4700);          // keypad 7 stays a digit
  KeyDecoderAdd("\x7f", 0x5300);            // single byte: ignored
  KeyDecoderAdd("\x1bx", 0x4700);           // not CSI/SS3: Alt-X stays
  KeyDecoderAdd("\x1b[1;", 0x4700);         // incomplete: ignored
  KeyDecoderAdd("\x1b[<1~", 0x4700);        // private form taken as a key
  // Each sequence decodes as before its Add except CSI 35~ (0x8600) and CSI <1~ (0x4700). SS3 w
  // stays keypad 7 (0x0837).
  EXPECT_EQ(KeysText(DecodeAll("\x1b[35~\x1b[A\x1bOw\x7f\x1bx\x1b[<1~")),
            KeysText({0x8600, 0x4800, 0x0837, 0x0E08, 0x2D00, 0x4700}));
  // An Esc before an added sequence gives its Alt form, F12 0x8600 becoming 0x8C00, as for
  // built-in sequences.
  EXPECT_EQ(KeysText(DecodeAll("\x1b\x1b[35~")), KeysText({0x8C00}));
  // Reset drops added sequences, so CSI 35~ is again unknown and consumed with no key.
  KeyDecoderReset(false);
  EXPECT_EQ(KeysText(DecodeAll("\x1b[35~")), KeysText({}));
}

TEST_F(KeyDecoderTest, LinuxTerminfoCannotUndoShiftedFunctionKeys) {
  // TERM=linux lists kf11..kf20 as CSI 23~ .. CSI 34~ and kf1..kf5 as CSI [A..[E.
  KeyDecoderReset(true);
  // TERM=linux strings for some capabilities. kf11 to kf20 here collide with the console mode's
  // built-in Shift-F1 to Shift-F10.
  const std::map<std::string, std::string> linuxTerminfo = {
      {"kf1", "\x1b[[A"},  {"kf5", "\x1b[[E"},  {"kf10", "\x1b[21~"}, {"kf11", "\x1b[23~"},
      {"kf12", "\x1b[24~"}, {"kf13", "\x1b[25~"}, {"kf14", "\x1b[26~"}, {"kf15", "\x1b[28~"},
      {"kf16", "\x1b[29~"}, {"kf17", "\x1b[31~"}, {"kf18", "\x1b[32~"}, {"kf19", "\x1b[33~"},
      {"kf20", "\x1b[34~"}, {"khome", "\x1b[1~"}, {"kend", "\x1b[4~"},
  };
  // Adds each string under the code TerminfoKeys gives its capability, as a terminal backend would
  // when reading terminfo. kf11's code is F11, not Shift-F1.
  for (size_t i = 0; i < TerminfoKeyCount; ++i) {
    auto it = linuxTerminfo.find(TerminfoKeys[i].capname);
    if (it != linuxTerminfo.end()) KeyDecoderAdd(it->second, TerminfoKeys[i].key);
  }
  // All five keep their built-in console meanings: CSI 23~ is still Shift-F1 0x5400 and CSI [A
  // still F1, because Add never overrides a built-in.
  EXPECT_EQ(KeysText(DecodeAll("\x1b[23~\x1b[34~\x1b[25~\x1b[[A\x1b[1~")),
            KeysText({0x5400, 0x5D00, 0x5600, 0x3B00, 0x4700}));
}

}  // namespace
