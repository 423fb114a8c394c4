// Bracketed paste through the key decoder: the bytes between CSI 200~ and
// CSI 201~ are one Key::Paste whose text is code page 437, never keys, however
// the terminal's writes cut them; a paste whose end mark never comes ends after
// a quiet second; and GNU screen is told by its CSI > c answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keydecode.h"

namespace {

constexpr uint64_t T0 = 1000;

class PasteDecoderTest : public testing::Test {
 protected:
  void SetUp() override { KeyDecoderReset(false); }
  void TearDown() override { KeyDecoderReset(false); }
};

TEST_F(PasteDecoderTest, PastesAreTextWhereverTheWritesCutThem) {
  struct Case {
    const char* name;
    std::string bytes;
    PastedText paste;
  } cases[] = {
      {"keys are text", "\033[200~d\033[A\r\033\033[201~", {"d[A\n", 2}},
      {"CR LF, LF and CR are one line break each", "\033[200~a\r\nb\nc\rd\033[201~", {"a\nb\nc\nd", 0}},
      {"a tab is a blank", "\033[200~a\tb\033[201~", {"a b", 0}},
      {"UTF-8 as code page 437", "\033[200~\xc3\xa9\xe2\x94\x80\033[201~", {"\x82\xc4", 0}},
      {"no code page 437 form", "\033[200~\xe2\x82\xac!\033[201~", {"!", 1}},
      {"not UTF-8", "\033[200~a\xff\xc3(b\033[201~", {"a(b", 2}},
      {"empty", "\033[200~\033[201~", {"", 0}},
  };
  for (const Case& c : cases) {
    // Whole, and cut after every byte.
    for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      KeyDecoderReset(false);
      std::vector<KeyCode> out;
      KeyDecoderFeed(std::string_view(c.bytes).substr(0, cut), T0, out);
      KeyDecoderFeed(std::string_view(c.bytes).substr(cut), T0 + 10, out);
      ASSERT_EQ(out, std::vector<KeyCode>{Key::Paste}) << c.name << ", cut at " << cut;
      PastedText paste = KeyDecoderNextPaste();
      EXPECT_EQ(paste.text, c.paste.text) << c.name << ", cut at " << cut;
      EXPECT_EQ(paste.leftOut, c.paste.leftOut) << c.name << ", cut at " << cut;
      EXPECT_EQ(KeyDecoderWaitMs(T0 + 10), -1) << c.name;
    }
  }
}

TEST_F(PasteDecoderTest, KeysAroundAPasteStayKeys) {
  std::vector<KeyCode> out;
  KeyDecoderFeed("x\033[200~y\033[201~\033[A", T0, out);
  EXPECT_EQ(out, (std::vector<KeyCode>{0x2D78, Key::Paste, Key::Up}));
  EXPECT_EQ(KeyDecoderNextPaste().text, "y");
}

TEST_F(PasteDecoderTest, AMissingEndMarkEndsThePasteAfterAQuietSecond) {
  std::vector<KeyCode> out;
  KeyDecoderFeed("\033[200~ab\033[20", T0, out);
  KeyDecoderExpire(T0 + EscDelayMs, out);  // an Esc's delay is not enough
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(KeyDecoderWaitMs(T0 + EscDelayMs), PasteQuietMs - EscDelayMs);
  KeyDecoderExpire(T0 + PasteQuietMs, out);
  ASSERT_EQ(out, std::vector<KeyCode>{Key::Paste});
  PastedText paste = KeyDecoderNextPaste();
  EXPECT_EQ(paste.text, "ab[20");
  EXPECT_EQ(paste.leftOut, 1u);  // the Esc of the broken mark
  KeyDecoderFeed("q", T0 + PasteQuietMs + 1, out);
  EXPECT_EQ(out.back(), 0x1071);
}

TEST_F(PasteDecoderTest, ALongPasteKeepsItsFirstPartAndCountsTheRest) {
  std::string bytes = "\033[200~" + std::string(PasteTextMax + 5, 'a') + "\033[201~";
  std::vector<KeyCode> out;
  KeyDecoderFeed(bytes, T0, out);
  PastedText paste = KeyDecoderNextPaste();
  EXPECT_EQ(paste.text.size(), PasteTextMax);
  EXPECT_EQ(paste.leftOut, 5u);
}

TEST_F(PasteDecoderTest, TheTerminalsAnswerNamesIt) {
  struct Case {
    const char* bytes;
    int id;
  } cases[] = {{"\033[>83;40900;0c", TerminalIdScreen}, {"\033[>84;0;0c", 84}, {"\033[>41;379;0c", 41}};
  for (const Case& c : cases) {
    KeyDecoderReset(false);
    EXPECT_EQ(KeyDecoderTerminalId(), -1);
    std::vector<KeyCode> out;
    KeyDecoderFeed(c.bytes, T0, out);
    EXPECT_TRUE(out.empty()) << c.bytes;
    EXPECT_EQ(KeyDecoderTerminalId(), c.id) << c.bytes;
  }
}

}  // namespace
