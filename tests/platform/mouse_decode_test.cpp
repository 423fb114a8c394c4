// The mouse in the platform layer: SGR reports through the key decoder (a table
// of well-formed reports, then malformed and unasked-for ones that must change
// nothing), the start and restore strings, and which terminals are asked.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/keydecode.h"
#include "platform/termout.h"
#include "support/mouse_script.h"

namespace {

constexpr uint64_t T0 = 1000;

std::string KeysText(const std::vector<KeyCode>& keys) {
  std::string text;
  char hex[8];
  for (KeyCode key : keys) {
    std::snprintf(hex, sizeof hex, "%s%04X", text.empty() ? "" : " ", key);
    text += hex;
  }
  return text;
}

class MouseDecoderTest : public testing::Test {
 protected:
  void SetUp() override {
    KeyDecoderReset(false);
    KeyDecoderMouse(true);
  }
  void TearDown() override { KeyDecoderReset(false); }

  // Keys of bytes that arrived together, after the delay; mice gets the event
  // behind each Key::Mouse.
  static std::vector<KeyCode> Decode(std::string_view bytes, std::vector<MouseEvent>& mice) {
    std::vector<KeyCode> out;
    KeyDecoderFeed(bytes, T0, out);
    KeyDecoderExpire(T0 + EscDelayMs, out);
    for (KeyCode key : out)
      if (key == Key::Mouse) mice.push_back(KeyDecoderNextMouse());
    return out;
  }
};

TEST_F(MouseDecoderTest, SgrReportsBecomeMouseEvents) {
  using B = MouseButton;
  struct Case {
    const char* bytes;
    MouseEvent event;
  } cases[] = {
      {"\033[<0;1;1M", {.column = 1, .row = 1, .button = B::Left}},
      {"\033[<0;80;25M", {.column = 80, .row = 25, .button = B::Left}},
      {"\033[<0;12;7m", {.column = 12, .row = 7, .button = B::Left, .press = false}},
      {"\033[<1;3;4M", {.column = 3, .row = 4, .button = B::Middle}},
      {"\033[<2;3;4m", {.column = 3, .row = 4, .button = B::Right, .press = false}},
      {"\033[<64;40;12M", {.column = 40, .row = 12, .button = B::WheelUp}},
      {"\033[<65;40;12M", {.column = 40, .row = 12, .button = B::WheelDown}},
      {"\033[<4;5;6M", {.column = 5, .row = 6, .button = B::Left, .shift = true}},
      {"\033[<8;5;6M", {.column = 5, .row = 6, .button = B::Left, .alt = true}},
      {"\033[<16;5;6M", {.column = 5, .row = 6, .button = B::Left, .ctrl = true}},
      {"\033[<80;5;6M", {.column = 5, .row = 6, .button = B::WheelUp, .ctrl = true}},
      {"\033[<0;007;09M", {.column = 7, .row = 9, .button = B::Left}},  // leading zeros
  };
  for (const Case& c : cases) {
    std::vector<MouseEvent> mice;
    EXPECT_EQ(KeysText(Decode(c.bytes, mice)), KeysText({Key::Mouse})) << c.bytes + 1;
    ASSERT_EQ(mice.size(), 1u) << c.bytes + 1;
    EXPECT_EQ(mice[0], c.event) << c.bytes + 1;
  }
}

// Reports between keys, and split anywhere, keep their order and their events.
TEST_F(MouseDecoderTest, ReportsAmongKeysAndSplitAnywhere) {
  std::string input = "a\033[<0;10;5M\033[<0;10;5mb\033[A\033[<65;1;2M";
  std::vector<KeyCode> expected = {0x1E61, Key::Mouse, Key::Mouse, 0x3062, Key::Up, Key::Mouse};
  std::vector<MouseEvent> expectedMice = {
      {.column = 10, .row = 5},
      {.column = 10, .row = 5, .press = false},
      {.column = 1, .row = 2, .button = MouseButton::WheelDown}};
  for (size_t split = 0; split <= input.size(); ++split) {
    KeyDecoderReset(false);
    KeyDecoderMouse(true);
    std::vector<KeyCode> out;
    KeyDecoderFeed(std::string_view(input).substr(0, split), T0, out);
    KeyDecoderFeed(std::string_view(input).substr(split), T0 + 1, out);
    KeyDecoderExpire(T0 + 1 + EscDelayMs, out);
    EXPECT_EQ(KeysText(out), KeysText(expected)) << "split at " << split;
    std::vector<MouseEvent> mice;
    for (KeyCode key : out)
      if (key == Key::Mouse) mice.push_back(KeyDecoderNextMouse());
    EXPECT_EQ(mice, expectedMice) << "split at " << split;
  }
}

// Malformed reports, kinds the program did not ask for and reports outside the
// 80 x 25 screen are consumed whole: no key, no text, and the key after them
// arrives intact.
TEST_F(MouseDecoderTest, MalformedAndUnusedReportsChangeNothing) {
  const char* cases[] = {
      "\033[<0;10M",          // two numbers
      "\033[<0;10;5;1M",      // four numbers
      "\033[<;10;5M",         // empty button
      "\033[<0;;5M",          // empty column
      "\033[<0;10;M",         // empty row
      "\033[<0;0;5M",         // column 0
      "\033[<0;81;5M",        // right of the screen
      "\033[<0;10;26M",       // below the screen
      "\033[<0;99999999;5M",  // huge
      "\033[<32;10;5M",       // motion with the left button (drag)
      "\033[<35;10;5M",       // motion without a button
      "\033[<3;10;5M",        // no button
      "\033[<66;10;5M",       // sideways wheel
      "\033[<128;10;5M",      // button 8
      "\033[<64;10;5m",       // a wheel "release"
      "\033[<0;10;5H",        // wrong final
      "\033[<0:1;10;5M",      // sub-parameters
      "\033[M !!",            // X10 form, never asked for
      "\033[0;10;5M",         // urxvt's 1015 form, never asked for
      "\033\033[<0;10;5M",    // behind Esc (Alt): no key
  };
  for (const char* bytes : cases) {
    std::vector<MouseEvent> mice;
    std::string input = std::string(bytes) + "x";
    EXPECT_EQ(KeysText(Decode(input, mice)), KeysText({0x2D78})) << bytes + 1;
    EXPECT_TRUE(mice.empty()) << bytes + 1;
  }
}

// A terminal that sends reports nobody asked for changes nothing either.
TEST_F(MouseDecoderTest, ReportsNotAskedForAreDropped) {
  KeyDecoderMouse(false);
  std::vector<MouseEvent> mice;
  EXPECT_EQ(KeysText(Decode("\033[<0;10;5M\033[<0;10;5mq", mice)), KeysText({0x1071}));
  EXPECT_TRUE(mice.empty());
}

TEST(MouseTerminal, StartAndRestoreStrings) {
  TermCodes codes;
  TermCodesAnsi(codes, TermColours::Sixteen);
  std::string plainEnter = TermEnterString(codes), plainRestore = TermRestoreString(codes);
  EXPECT_EQ(plainEnter.find("\033[?1000"), std::string::npos);
  EXPECT_EQ(plainRestore.find("\033[?1000"), std::string::npos);
  codes.mouse = true;
  // Asked for last on the way in, switched off first on the way out.
  EXPECT_EQ(TermEnterString(codes), plainEnter + "\033[?1000h\033[?1006h");
  EXPECT_EQ(TermRestoreString(codes), "\033[?1006l\033[?1000l" + plainRestore);
}

TEST(MouseTerminal, WhichTerminalsAreAsked) {
  struct Case {
    const char* term;
    bool listsMouseKey, asked;
  } cases[] = {
      {"xterm", true, true},           {"xterm-256color", true, true},
      {"screen", true, true},          {"screen-256color", true, true},
      {"tmux-256color", true, true},   {"rxvt-unicode-256color", true, true},
      {"st-256color", false, true},    {"putty-256color", false, true},
      {"linux", true, false},          {"linux-16color", true, false},
      {"dumb", false, false},          {"vt100", false, false},
      {"vt220", false, false},         {"ansi", false, false},
      {"foo", true, true},
      {"", false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TermReportsMouse(c.term, c.listsMouseKey), c.asked) << "TERM=" << c.term;
}

}  // namespace
