// Code page 437 tables: the glyph each code shows and the way back from typed
// characters. Expected glyphs are written as UTF-8 literals, independent of the
// table's own hex values.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace {

std::string Glyph(uint8_t code) {
  std::string out;
  AppendCp437Glyph(out, code);
  return out;
}

// Decodes one well-formed UTF-8 character; -1 if the text is not exactly one.
long DecodeOne(const std::string& text) {
  if (text.empty()) return -1;
  auto lead = static_cast<uint8_t>(text[0]);
  size_t count = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (text.size() != count) return -1;
  long value = count == 1 ? lead : lead & (0x7F >> count);
  for (size_t i = 1; i < count; ++i) {
    auto c = static_cast<uint8_t>(text[i]);
    if ((c & 0xC0) != 0x80) return -1;
    value = (value << 6) | (c & 0x3F);
  }
  return value;
}

TEST(Cp437Glyphs, KnownCodesShowTheirPcGlyph) {
  struct Case {
    uint8_t code;
    const char* utf8;
  };
  const Case cases[] = {
      {0x00, " "},  {0x01, "☺"}, {0x02, "☻"}, {0x03, "♥"},  {0x07, "•"}, {0x08, "◘"},
      {0x0A, "◙"},  {0x0D, "♪"}, {0x10, "►"}, {0x14, "¶"},  {0x15, "§"}, {0x18, "↑"},
      {0x19, "↓"},  {0x1A, "→"}, {0x1B, "←"}, {0x1C, "∟"},  {0x1F, "▼"}, {0x20, " "},
      {0x41, "A"},  {0x7E, "~"}, {0x7F, "⌂"}, {0x80, "Ç"},  {0x82, "é"}, {0x9E, "₧"},
      {0xB0, "░"},  {0xB3, "│"}, {0xB8, "╕"}, {0xC4, "─"},  {0xC9, "╔"}, {0xCD, "═"},
      {0xD5, "╒"},  {0xDB, "█"}, {0xE1, "ß"}, {0xE6, "µ"},  {0xEC, "∞"}, {0xF9, "∙"},
      {0xFA, "·"},  {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Glyph(c.code), c.utf8) << "code 0x" << std::hex << int(c.code);
}

TEST(Cp437Glyphs, EveryCodeIsOnePrintableCharacterMatchingTheTable) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
    std::string glyph = Glyph(static_cast<uint8_t>(code));
    EXPECT_EQ(DecodeOne(glyph), static_cast<long>(Cp437ToUnicode[code]));
    // A control character reaching the terminal would move its cursor.
    EXPECT_GE(Cp437ToUnicode[code], 0x20u);
    EXPECT_FALSE(Cp437ToUnicode[code] >= 0x7F && Cp437ToUnicode[code] < 0xA0);
    if (code != 0x00 && code != 0x20) {
      EXPECT_TRUE(seen.insert(Cp437ToUnicode[code]).second);
    }
  }
}

TEST(Cp437Glyphs, AppendKeepsWhatIsThere) {
  std::string out = "x";
  AppendCp437Glyph(out, 0xC9);
  AppendCp437Glyph(out, 'y');
  EXPECT_EQ(out, "x╔y");
}

TEST(UnicodeToCp437, UpperHalfAndAsciiRoundTrip) {
  for (int code = 0x80; code < 0x100; ++code)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode[code]), code) << "code 0x" << std::hex << code;
  for (int code = 0x20; code < 0x7F; ++code) EXPECT_EQ(UnicodeToCp437(char32_t(code)), code);
}

TEST(UnicodeToCp437, NeverGivesAControlByte) {
  // The pictographs of 0x01-0x1F and 0x7F show on screen but typing them must
  // not turn into a control key.
  for (int code = 0x01; code < 0x20; ++code)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode[code]), -1) << "code 0x" << std::hex << code;
  EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode[0x7F]), -1);
  for (char32_t c = 0; c < 0x20; ++c) EXPECT_EQ(UnicodeToCp437(c), -1) << "U+" << std::hex << int(c);
  EXPECT_EQ(UnicodeToCp437(0x7F), -1);
}

TEST(UnicodeToCp437, CharactersOutsideTheCodePageHaveNone) {
  for (char32_t c : {char32_t(0x20AC), char32_t(0x00C0), char32_t(0x03B2), char32_t(0x1F600),
                     char32_t(0xFFFD), char32_t(0x0080), char32_t(0x10FFFF)})
    EXPECT_EQ(UnicodeToCp437(c), -1) << "U+" << std::hex << int(c);
}

}  // namespace
