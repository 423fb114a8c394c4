// 8-bit terminal character sets: the tables the system's converter gives, the
// bytes each code page 437 glyph goes out as (the charset's own byte, else the
// alternate characters in the nearest form, else an ASCII stand-in), and typed
// bytes read back through the table, in the key decoder too.
#include "platform/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keydecode.h"

namespace {

// xterm's alternate characters: each VT100 character stands for itself.
constexpr const char* XtermAcsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
const std::string Smacs = "\033(0", Rmacs = "\033(B";

std::string Acs(char c) { return Smacs + c + Rmacs; }

TEST(Charset, TablesComeFromTheSystem) {
  Charset latin1, koi8, cp437;
  ASSERT_TRUE(CharsetLoad("ISO-8859-1", latin1));
  ASSERT_TRUE(CharsetLoad("KOI8-R", koi8));
  ASSERT_TRUE(CharsetLoad("CP437", cp437));
  EXPECT_EQ(latin1.unicode[0xE9], U'\u00E9');
  EXPECT_EQ(latin1.unicode['A'], U'A');
  EXPECT_EQ(koi8.unicode[0x80], U'\u2500');
  EXPECT_EQ(cp437.unicode[0xCD], U'\u2550');
  Charset unknown;
  EXPECT_FALSE(CharsetLoad("NO-SUCH-SET", unknown));
}

// Only sets with one byte per character that keep ASCII can drive a terminal
// cell by cell; the others say why they were not loaded.
TEST(Charset, SetsOfMoreThanOneByteOrWithoutAsciiAreNotForATerminal) {
  struct Case {
    const char* name;
    bool loads;
    CharsetFault fault;
  } cases[] = {
      {"ISO-8859-1", true, {}},  {"KOI8-R", true, {}},     {"CP1252", true, {}},
      {"ISO-8859-3", true, {}},  // unused codes are no lead bytes
      {"NO-SUCH-SET", false, CharsetFault::Unknown},
      {"GB18030", false, CharsetFault::NotForTerminal},   {"GBK", false, CharsetFault::NotForTerminal},
      {"BIG5", false, CharsetFault::NotForTerminal},      {"EUC-JP", false, CharsetFault::NotForTerminal},
      {"EUC-KR", false, CharsetFault::NotForTerminal},    {"SHIFT_JIS", false, CharsetFault::NotForTerminal},
      {"ISO-2022-JP", false, CharsetFault::NotForTerminal}, {"UTF-16", false, CharsetFault::NotForTerminal},
      {"UTF-32", false, CharsetFault::NotForTerminal},    {"UCS-2", false, CharsetFault::NotForTerminal},
      {"UCS-4", false, CharsetFault::NotForTerminal},     {"IBM037", false, CharsetFault::NotForTerminal},
  };
  for (const Case& c : cases) {
    Charset charset;
    charset.unicode['A'] = U'?';  // left as it was when refused
    CharsetFault fault = c.loads ? CharsetFault::Unknown : CharsetFault(99);
    EXPECT_EQ(CharsetLoad(c.name, charset, &fault), c.loads) << c.name;
    if (!c.loads) {
      EXPECT_EQ(fault, c.fault) << c.name;
      EXPECT_EQ(charset.unicode['A'], U'?') << c.name;
    }
  }
}

TEST(Charset, GlyphsTakeTheCharsetsByteThenTheAlternateCharactersThenAStandIn) {
  Charset latin1, koi8;
  ASSERT_TRUE(CharsetLoad("ISO-8859-1", latin1));
  ASSERT_TRUE(CharsetLoad("KOI8-R", koi8));
  std::string withAcs[256], withoutAcs[256], inKoi8[256];
  CharsetGlyphs(latin1, XtermAcsc, Smacs, Rmacs, withAcs);
  CharsetGlyphs(latin1, "", "", "", withoutAcs);
  CharsetGlyphs(koi8, XtermAcsc, Smacs, Rmacs, inKoi8);
  struct Case {
    uint8_t code;
    std::string withAcs, withoutAcs, inKoi8;
  } cases[] = {
      {'A', "A", "A", "A"},
      {0x00, " ", " ", " "},
      {0x82, "\xE9", "\xE9", "?"},             // é
      {0xF8, "\xB0", "\xB0", "\x9C"},          // °: Latin-1 and KOI8-R have it
      {0xC4, Acs('q'), "-", "\x80"},          // ─
      {0xCD, Acs('q'), "-", "\xA0"},          // ═: KOI8-R has the double line
      {0xD5, Acs('l'), "+", "\xA2"},          // ╒
      {0xB3, Acs('x'), "|", "\x81"},          // │
      {0xE3, Acs('{'), "?", Acs('{')},        // π
      {0x18, "^", "^", "^"},                  // ↑: xterm's acsc lists no arrows
      {0xDB, "#", "#", "\x8D"},               // █: nor the block
      {0x01, "?", "?", "?"},                  // ☺
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withAcs[c.code], c.withAcs) << "code " << int(c.code);
    EXPECT_EQ(withoutAcs[c.code], c.withoutAcs) << "code " << int(c.code);
    EXPECT_EQ(inKoi8[c.code], c.inKoi8) << "code " << int(c.code);
  }
  // No glyph of an 8-bit terminal is a C1 control byte.
  for (const std::string& glyph : withAcs)
    for (char byte : glyph) EXPECT_FALSE(uint8_t(byte) >= 0x80 && uint8_t(byte) < 0xA0) << glyph;
}

TEST(Charset, TypedBytesAreReadInTheCharset) {
  Charset latin1;
  ASSERT_TRUE(CharsetLoad("ISO-8859-1", latin1));
  EXPECT_EQ(CharsetToCp437(latin1, 0xE9), 0x82);  // é
  EXPECT_EQ(CharsetToCp437(latin1, 0xBD), 0xAB);  // ½
  EXPECT_EQ(CharsetToCp437(latin1, 0xFC), 0x81);  // ü
  EXPECT_EQ(CharsetToCp437(latin1, 0xA4), -1);    // ¤: code page 437 has none
  KeyDecoderReset(false);
  KeyDecoderCharset(&latin1);
  std::vector<KeyCode> out;
  KeyDecoderFeed("\xE9\xA4\x9B" "a\033[200~\xFC\xA4\033[201~", 1000, out);
  EXPECT_EQ(out, (std::vector<KeyCode>{0x0082, 0x1E61, Key::Paste}));
  PastedText paste = KeyDecoderNextPaste();
  EXPECT_EQ(paste.text, "\x81");
  EXPECT_EQ(paste.leftOut, 1u);
  KeyDecoderReset(false);
}

}  // namespace
