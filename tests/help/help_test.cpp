// The help viewer: unpacking guarded against damaged blocks, pagination and
// cross-references over small hand-made blocks, TopicHistory, and the help
// window on the headless screen (paging, the page indicator, selection,
// following, going back, the topic index, and the screen put back on return).
#include "help/help.h"

#include <gtest/gtest.h>

#include <cstring>

#include "help/pack/helppack.h"
#include "support/screen_text.h"
#include "toolkit/commands.h"
#include "toolkit/keys.h"
#include "toolkit/pick.h"
#include "toolkit/scoped.h"

namespace {

using helppack::Topic;

// Every colour here is 0x70 or 0x00 except the one 0x07, so any cell that Selected() finds with
// attribute 0x07 belongs to the selected cross-reference.
constexpr HelpColours ProgramColours = {0x70, 0x70, 0x70, 0x07, 0x70, 0x00, 0x00, 0x00};

// A parse failure is reported with the parser's message, but the topic is still returned so the
// test goes on and fails at its own checks.
Topic Parsed(std::string_view source) {
  Topic topic;
  std::string error;
  EXPECT_TRUE(helppack::ParseTopic(source, "t.txt", topic, error)) << error;
  return topic;
}

// A topic whose pages each hold one line naming the page.
std::string Pages(int number, const char* name, int count) {
  // For example, Pages(1, "Three", 3) gives the topic line, "Three page 1", "@page", "Three page
  // 2", "@page" and "Three page 3", each ending in a newline; "@page" goes before every page but
  // the first.
  std::string source = "@topic " + std::to_string(number) + " \"" + name + "\"\n";
  for (int page = 1; page <= count; ++page) {
    if (page > 1) source += "@page\n";
    source += std::string(name) + " page " + std::to_string(page) + "\n";
  }
  return source;
}

std::string Trim(std::string text) {
  size_t end = text.find_last_not_of(' ');
  size_t start = text.find_first_not_of(' ');
  // An all-blank or empty text makes end npos and gives ""; otherwise start is valid too. For
  // example, "  ab " gives start 2 and end 3, so substr(2, 2) is "ab".
  return end == std::string::npos ? "" : text.substr(start, end - start + 1);
}

// The window's inner row r (1 to 10), columns 22 to 59.
std::string InnerRow(int r) { return ScreenGlyphs(8 + r, 22, 38); }
// Row 8 is the top frame. Each "═" arrives as its three UTF-8 bytes and is skipped whole, while
// blanks are kept, so the name comes back padded as drawn, e.g. " Three ".
std::string Header() {
  std::string top = ScreenGlyphs(8, 22, 38);
  std::string name;
  for (size_t at = 0; at < top.size();) {
    if (top.compare(at, 3, "═") == 0) {
      at += 3;
    } else {
      name += top[at++];
    }
  }
  return name;
}
// The last 11 cells of the bottom frame (row 19, columns 47 to 57), where the page indicator such
// as "═════ PgDn " is drawn.
std::string Indicator() { return ScreenGlyphs(19, 47, 11); }
// The text drawn in the selected cross-reference colour inside the window.
std::string Selected() {
  // Scans the ten inner rows left to right and top to bottom, so a reference that runs over two
  // lines comes out as one text.
  std::string text;
  for (int row = 9; row <= 18; ++row)
    for (int column = 22; column <= 59; ++column)
      if (ScreenCell(column, row).attr == 0x07) text += char(ScreenCell(column, row).ch);
  return Trim(text);
}

// What the user sees at each key wait: header, first line, selection, indicator.
std::string Describe() {
  // For example, " Three |Three page 1||═════ PgDn ": the empty third field means that no
  // cross-reference is selected.
  return Header() + "|" + Trim(InnerRow(1)) + "|" + Selected() + "|" + Indicator();
}

class HelpViewer : public HeadlessScreenTest {
 protected:
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    // The pick keys and the help module are set up afresh for each test. TearDown frees the
    // program's help and runs PickStartup again, so no test sees another test's state.
    PickStartup();
    HelpStartup();
  }
  void TearDown() override {
    ProgramHelp.reset();
    PickStartup();
    HeadlessScreenTest::TearDown();
  }
  // The topic index binds Alt-F1 in the pick keys and disables it again, which
  // leaves a disabled entry behind: other tests expect the table as built.
  ScopedArray<uint8_t, PickKeyTableSize> pickKeys{PickKeyTable};
  void Make(const std::vector<std::string>& sources) {
    std::vector<Topic> topics;
    for (const std::string& source : sources) topics.push_back(Parsed(source));
    block = helppack::BuildBlock(topics);
    // The help window is given columns 21 to 60 and rows 8 to 19; the inner helpers above read the
    // cells just inside that frame.
    ASSERT_EQ(HelpInit(block, 21, 8, 19, 2, ProgramColours, help), HelpInitOk);
  }
  // Runs a topic with the keys (an Esc is added) and returns the screens seen.
  std::vector<std::string> Run(uint16_t topic, const std::vector<KeyCode>& keys) {
    // All keys are queued before the viewer starts. The Esc added last ensures that it returns
    // even when the listed keys leave it open.
    for (KeyCode key : keys) PlatformScriptKey(key);
    PlatformScriptKey(Key::Esc);
    // Cleared so that a second Run in the same test returns only its own screens. Each key wait
    // gives one screen, including the wait that reads the Esc, so n keys give n + 1 screens.
    ScreensAtWait.clear();
    SnapshotAtEachWait(Describe);
    EXPECT_TRUE(ShowHelpTopic(*help, topic));
    // Zero shows that the viewer read every scripted key, the Esc included, and did not leave
    // early.
    EXPECT_EQ(PlatformScriptRemaining(), 0u);
    return ScreensAtWait;
  }
  std::vector<uint8_t> block;
  std::unique_ptr<HelpRec> help;
};

// ---- Unpacking and pagination ----

TEST(HelpHistory, RingOfTwentyKeepsNineteen) {
  TopicHistory history;
  HelpHistoryEntry entry;
  EXPECT_FALSE(HistoryTake(history, entry));
  // Twenty-five pushes, each with a page and reference derived from n so that the stored fields
  // differ from push to push.
  for (uint16_t n = 1; n <= 25; ++n) HistoryPush(history, {n, uint8_t(n % 7), uint8_t(n % 3)});
  std::vector<uint16_t> taken;
  while (HistoryTake(history, entry)) taken.push_back(entry.topic);
  // Only the newest 19 survive and come back newest first: 25 down to 7 is 25 - 7 + 1 = 19 topics.
  ASSERT_EQ(taken.size(), 19u);
  EXPECT_EQ(taken.front(), 25);
  EXPECT_EQ(taken.back(), 7);
  HistoryPush(history, {4, 2, 1});
  ASSERT_TRUE(HistoryTake(history, entry));
  EXPECT_EQ(entry.topic, 4);
  EXPECT_EQ(entry.page, 2);
  EXPECT_EQ(entry.reference, 1);
}

// In these raw texts, "\r" ends a line and "\x0C" breaks a page. "\x04" starts a reference and is
// followed by two bytes of target topic; the damaged-block cases below call these bytes the target
// topic. Two "\x05" bytes then enclose the reference's text.
TEST(HelpPagination, PagesAndCrossReferences) {
  std::string tenLines;
  for (int i = 0; i < 10; ++i) tenLines += "L\r";
  std::string twentyFivePages;
  for (int i = 0; i < 25; ++i) twentyFivePages += "p\x0C";
  std::string referenceOnPage20;
  for (int i = 0; i < 19; ++i) referenceOnPage20 += "p\x0C";
  // The explicit length is needed because the literal holds a zero byte, which would otherwise end
  // the string early.
  referenceOnPage20 += std::string("\x04\x01\x00\x05r\x05\x0C", 7);
  std::string sixtyReferences;
  for (int i = 0; i < 60; ++i) sixtyReferences += std::string("\x04\x01\x00\x05r\x05", 6);
  struct Case {
    const char* what;
    std::string text;
    std::vector<uint16_t> starts;  // page starts and the end of the last page
    int references;
  } cases[] = {
      {"a page break at a page start is ignored", "\x0C" "ab\rcd\x0C" "ef", {1, 7, 10}, 0},
      {"a break right before the end makes no page", "ab\x0C", {0, 3}, 0},
      {"ten lines fill a page", tenLines + "x", {0, 20, 22}, 0},
      {"a break after ten lines makes no empty page", tenLines + "\x0C" "y", {0, 21, 23}, 0},
      {"at most 19 pages", twentyFivePages, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38}, 0},
      {"no cross-reference on a page past the 19th", referenceOnPage20, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38}, 0},
      {"at most 50 cross-references", sixtyReferences, {0, 361}, 50},
      {"a text of nothing but a break shows one empty page", "\x0C", {0, 0}, 0},
  };
  for (const Case& c : cases) {
    // The topic is built directly rather than parsed, so the control bytes reach the block exactly
    // as written.
    std::vector<uint8_t> block = helppack::BuildBlock({{.number = 1, .name = "T", .text = c.text}});
    std::unique_ptr<HelpRec> help;
    ASSERT_EQ(HelpInit(block, 21, 8, 19, 2, ProgramColours, help), HelpInitOk);
    ASSERT_TRUE(HelpOpenTopic(*help, 1)) << c.what;
    const HelpLayout& layout = help->layout;
    // pageStart holds pageCount + 1 values: one start per page, then the end of the last page. For
    // ten "L\r" lines and "x", the x at byte 20 opens page 2 with no break.
    std::vector<uint16_t> starts(layout.pageStart, layout.pageStart + layout.pageCount + 1);
    EXPECT_EQ(starts, c.starts) << c.what;
    EXPECT_EQ(layout.referenceCount, c.references) << c.what;
  }
}

TEST(HelpPagination, CrossReferencePlaces) {
  std::vector<uint8_t> block = helppack::BuildBlock(
      {Parsed("@topic 1 \"T\"\nab{x|2}\nc{y|3}\n@page\n{z|3}"), Parsed("@topic 2 \"U\"\nu"),
       Parsed("@topic 3 \"V\"\nv")});
  std::unique_ptr<HelpRec> help;
  ASSERT_EQ(HelpInit(block, 21, 8, 19, 2, ProgramColours, help), HelpInitOk);
  ASSERT_TRUE(HelpOpenTopic(*help, 1));
  const HelpLayout& layout = help->layout;
  // "ab{x|2}" and "c{y|3}" sit on page 1, and "{z|3}" is alone on page 2. The expected columns (4,
  // 3 and 2) are each one past the 1-based place of the reference's first letter in its line.
  ASSERT_EQ(layout.referenceCount, 3);
  struct Place {
    int page, line, column, target;
    char opening;
  } expected[] = {{1, 1, 4, 2, 0x05}, {1, 2, 3, 3, 0x05}, {2, 1, 2, 3, 0x05}};
  for (int i = 0; i < 3; ++i) {
    const HelpReference& r = layout.references[i];
    EXPECT_EQ(r.page, expected[i].page) << i;
    EXPECT_EQ(r.line, expected[i].line) << i;
    EXPECT_EQ(r.column, expected[i].column) << i;
    EXPECT_EQ(r.target, expected[i].target) << i;
    // A reference's position points at the "\x05" that opens its text, not at the "\x04" that
    // starts it.
    EXPECT_EQ(help->text[r.position], expected[i].opening) << i;
  }
  // The inner area spans columns 22 to 59, which is 38 cells; the layout reports 37 as its last
  // column.
  EXPECT_EQ(layout.lastColumn, 37);
}

// ---- Damaged blocks ----

struct Damaged {
  std::vector<uint8_t> good;
  // Topic entries follow a 28-byte header and a table of 22-byte entries counted by byte 4. Each
  // topic entry is 6 bytes: a 4-byte little-endian offset and then a 2-byte length. Only byte 4 is
  // read, which is enough for these small blocks.
  size_t topicEntry(uint16_t n) const { return 28 + size_t(good[4]) * 22 + (n - 1) * 6; }
  uint32_t offset(uint16_t n) const {
    size_t at = topicEntry(n);
    return uint32_t(good[at] | good[at + 1] << 8 | good[at + 2] << 16 | good[at + 3] << 24);
  }
};

TEST(HelpDamagedBlock, RefusedAtEachGuard) {
  // Topic 2, the last text in the block, is the one damaged.
  std::vector<Topic> topics = {Parsed("@topic 1 \"Good\"\nfine {see|2}"),
                               Parsed("@topic 2 \"Hurt\"\nsome words\nand {more|1}")};
  Damaged d{helppack::BuildBlock(topics)};
  auto put16 = [](std::vector<uint8_t>& b, size_t at, unsigned v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
  };
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  // A topic text made to order, packed in place of topic 2's.
  auto withText = [&](const std::string& text) {
    // The block is rebuilt with topic 2's text replaced by raw bytes, so each reference case
    // reaches the unpacker exactly as written.
    std::vector<Topic> changed = topics;
    changed[1].text = text;
    return helppack::BuildBlock(changed);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    int initResult;
  };
  std::vector<Case> cases;
  cases.push_back({"intact", d.good, HelpInitOk});
  {
    auto b = d.good;
    b[3] = '1';
    // Byte 3 is part of the identification that HelpInit checks, so this change is refused
    // outright.
    cases.push_back({"wrong identification", b, HelpNotHelpData});
  }
  {
    auto b = d.good;
    // With 4000 table entries of 22 bytes, the tables would run far past the block, which is
    // refused at HelpInit.
    put16(b, 4, 4000);
    cases.push_back({"tables past the block's end", b, HelpNotHelpData});
  }
  cases.push_back({"shorter than a header", std::vector<uint8_t>(d.good.begin(), d.good.begin() + 20), HelpNotHelpData});
  {
    auto b = d.good;
    put32(b, d.topicEntry(2), uint32_t(b.size() + 1));
    cases.push_back({"offset past the end", b, HelpInitOk});
  }
  {
    auto b = d.good;
    // The length is set to one more byte than remains after topic 2's offset. HelpInit still
    // accepts the block, and only opening topic 2 fails.
    put16(b, d.topicEntry(2) + 4, unsigned(b.size() - d.offset(2) + 1));
    cases.push_back({"length past the end", b, HelpInitOk});
  }
  {
    auto b = d.good;
    // Bytes 6 and 7 hold the text buffer's size. A size of 8 is accepted at HelpInit but is too
    // small for topic 2's text.
    put16(b, 6, 8);
    cases.push_back({"text longer than the buffer", b, HelpInitOk});
  }
  {
    auto b = d.good;
    put16(b, d.topicEntry(2) + 4, 3);
    cases.push_back({"text without its end", b, HelpInitOk});
  }
  {
    auto b = d.good;
    // Keeps the low nibble of the block's last byte, which belongs to topic 2's text, and sets its
    // high nibble to 0xF.
    b.back() = uint8_t((b.back() & 0x0F) | 0xF0);
    cases.push_back({"an escape cut short", b, HelpInitOk});
  }
  cases.push_back({"reference to topic 0", withText(std::string("\x04\x00\x00\x05x\x05", 6)), HelpInitOk});
  cases.push_back({"reference past the topic count", withText(std::string("\x04\x03\x00\x05x\x05", 6)), HelpInitOk});
  // The reference stops after the first byte of its target, inside the "\x04" sequence.
  cases.push_back({"reference cut short", withText(std::string("ab\x04\x01", 4)), HelpInitOk});
  cases.push_back({"reference without its text", withText(std::string("\x04\x01\x00", 3)), HelpInitOk});

  for (Case& c : cases) {
    // An exact-size copy, so a read past the end shows under the sanitizers.
    std::vector<uint8_t> exact(c.block);
    std::unique_ptr<HelpRec> help;
    ASSERT_EQ(HelpInit(exact, 21, 8, 19, 2, ProgramColours, help), c.initResult) << c.what;
    // A refused block must leave help empty, so nothing is opened for it.
    if (c.initResult != HelpInitOk) {
      EXPECT_FALSE(help) << c.what;
      continue;
    }
    bool intact = std::string(c.what) == "intact";
    EXPECT_EQ(HelpOpenTopic(*help, 2), intact) << c.what;
    // Topic 1 is opened for damaged blocks as well, so the sanitizers would catch any bad read.
    // Only the intact block is required to open it.
    EXPECT_TRUE(HelpOpenTopic(*help, 1) || !intact) << c.what;
  }
}

TEST_F(HelpViewer, DamagedTopicShowsNothing) {
  Make({"@topic 1 \"One\"\nfine", "@topic 2 \"Two\"\nfine too"});
  // Only the block kept by the fixture is edited. The HelpInit that follows replaces the help that
  // Make built from the unedited block.
  block[6] = 2;  // buffer too small for any text
  block[7] = 0;
  ASSERT_EQ(HelpInit(block, 21, 8, 19, 2, ProgramColours, help), HelpInitOk);
  // The patterned screen makes any drawn or uncleared cell differ from the copy in before.
  FillScreenPattern();
  VideoState before = Video;
  EXPECT_FALSE(ShowHelpTopic(*help, 1));
  EXPECT_EQ(std::memcmp(before.cells, Video.cells, sizeof Video.cells), 0);
}

// ---- The help window ----

TEST_F(HelpViewer, ContextHelpShowsTheTopicAndRestoresEverything) {
  ASSERT_EQ(HelpInit({HelpData, HelpDataSize}, 21, 8, 19, 2, ProgramColours, ProgramHelp), HelpInitOk);
  FillScreenPattern();
  CursorMoveAbs(5, 22);
  CursorSetLines(6, 7);
  // Shadows are off on entry. The check after ContextHelp returns shows that it leaves the setting
  // as it found it, and Scoped restores the value when the test ends.
  Scoped<bool> shadows(WindowShadows, false);
  VideoState before = Video;
  std::vector<std::string> frame;
  auto snapshot = [] {
    std::string rows;
    for (int row = 7; row <= 21; ++row) rows += ScreenGlyphs(row, 20, 43) + "\n";
    return rows;
  };
  // The single Esc ends the help after its first key wait, so exactly one screen is captured.
  PlatformScriptKey(Key::Esc);
  SnapshotAtEachWait(snapshot);
  ContextHelp(4, nullptr, 7);
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  const std::string& shown = ScreensAtWait[0];
  // Row 8 from column 21: the frame with the name between two blanks, centred.
  EXPECT_NE(shown.find("╒══════════ Number of Labels ══════════╕"), std::string::npos) << shown;
  EXPECT_NE(shown.find("│ Number of labels: how many labels    │"), std::string::npos) << shown;
  EXPECT_NE(shown.find("╘══════════════════════════════════════╛"), std::string::npos) << shown;
  // Every cell, the cursor's place and the cursor's lines must be back as they were before
  // ContextHelp.
  EXPECT_EQ(std::memcmp(before.cells, Video.cells, sizeof Video.cells), 0);
  EXPECT_EQ(Video.cursorCol, before.cursorCol);
  EXPECT_EQ(Video.cursorRow, before.cursorRow);
  EXPECT_EQ(Video.cursorStart, before.cursorStart);
  EXPECT_EQ(Video.cursorEnd, before.cursorEnd);
  EXPECT_FALSE(WindowShadows);
  EXPECT_EQ(TopWindow, nullptr);
}

TEST_F(HelpViewer, WindowHasAShadowAndHidesTheCursor) {
  ASSERT_EQ(HelpInit({HelpData, HelpDataSize}, 21, 8, 19, 2, ProgramColours, ProgramHelp), HelpInitOk);
  FillScreenPattern();
  PlatformScriptKey(Key::Esc);
  // The cells are row 20 at column 23 (below the window) and row 9 at columns 61 and 62 (to its
  // right), followed by bit 0x20 of the cursor's start line.
  SnapshotAtEachWait([] {
    return ScreenRowAttrs(20, 23, 23) + " " + ScreenRowAttrs(9, 61, 62) + " " +
           std::to_string(Video.cursorStart & 0x20);
  });
  ContextHelp(3, nullptr, 1);
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  char shadow[3];
  // Two hex digits plus the terminating zero fill the three bytes exactly.
  std::snprintf(shadow, sizeof shadow, "%02X", ShadowColour);
  EXPECT_EQ(ScreensAtWait[0], std::string(shadow) + " " + shadow + " " + shadow + " 32");
}

TEST_F(HelpViewer, NothingShownForTopicsThatCannotBeOpened) {
  ASSERT_EQ(HelpInit({HelpData, HelpDataSize}, 21, 8, 19, 2, ProgramColours, ProgramHelp), HelpInitOk);
  FillScreenPattern();
  VideoState before = Video;
  // ContextHelp with any of these topics must draw nothing, and with no loaded help at all, after
  // the reset, it must draw nothing either.
  for (uint16_t topic : {0, 5, 6, 31, 40}) ContextHelp(3, nullptr, topic);  // no key is read
  EXPECT_EQ(std::memcmp(before.cells, Video.cells, sizeof Video.cells), 0);
  ProgramHelp.reset();
  ContextHelp(3, nullptr, 1);
  EXPECT_EQ(std::memcmp(before.cells, Video.cells, sizeof Video.cells), 0);
}

TEST_F(HelpViewer, PagingAndThePageIndicator) {
  Make({Pages(1, "Three", 3), Pages(2, "Single", 1)});
  using namespace Key;
  // PgUp on page 1 and PgDn on page 3 change nothing. Home and End jump to the first and last
  // page, and Ctrl-R and Ctrl-C step back and forward one page. Eight keys plus Esc give nine
  // screens.
  std::vector<std::string> seen = Run(1, {PgUp, PgDn, PgDn, PgDn, Home, End, Ctrl('R'), Ctrl('C')});
  const std::string first = " Three |Three page 1||═════ PgDn ";
  const std::string second = " Three |Three page 2|| PgUp/PgDn ";
  const std::string third = " Three |Three page 3|| PgUp ═════";
  EXPECT_EQ(seen, (std::vector<std::string>{first, first, second, third, third, first, third, second, third}));
  // A one-page topic leaves the indicator cells as plain frame.
  EXPECT_EQ(Run(2, {}), (std::vector<std::string>{" Single |Single page 1||═══════════"}));
}

TEST_F(HelpViewer, CrossReferenceSelection) {
  Make({"@topic 1 \"Refs\"\n{A|2} and {B|2}\n{C|2}\nplain\n{D|2} {E|2}\n@page\n{F|2}\n@page\nnone",
        "@topic 2 \"Target\"\nhere"});
  using namespace Key;
  // Right and Left wrap around the page's references (E to A and A to E), and Down from E on the
  // last line wraps to A. Up from C lands on B, and after PgDn the one reference F stays selected.
  std::vector<KeyCode> keys = {Right, Right, Right, Right, Right, Left, Down, Down, Down, Up, Up,
                               PgDn,  Left,  Right, PgDn,  Left,  Right, Up, PgUp};
  std::vector<std::string> selections;
  for (const std::string& screen : Run(1, keys)) {
    size_t end = screen.rfind('|'), start = screen.rfind('|', end - 1);
    selections.push_back(screen.substr(start + 1, end - start - 1));
  }
  // The page with no references shows an empty selection whatever key is pressed, and PgUp back to
  // the previous page selects F again.
  EXPECT_EQ(selections, (std::vector<std::string>{"A", "B", "C", "D", "E", "A", "E", "A", "C", "D",
                                                  "C", "B", "F", "F", "F", "", "", "", "", "F"}))
      << KeysText(keys);
}

TEST_F(HelpViewer, FollowingAndGoingBack) {
  Make({"@topic 1 \"First\"\npage one\n@page\n{to two|2} or {to three|3}",
        "@topic 2 \"Second\"\n{onward|3}", "@topic 3 \"Third\"\nend"});
  using namespace Key;
  // Topic 2 is never visited. Alt-F1 returns to page 2 of First with "to three" still selected, so
  // the history keeps the page and the selection, and a second Alt-F1 finds the history empty.
  std::vector<std::string> seen = Run(1, {PgDn, Right, Enter, Enter, AltF(1), AltF(1), AltF(1)});
  EXPECT_EQ(seen, (std::vector<std::string>{
                      " First |page one||═════ PgDn ",
                      " First |to two or to three|to two| PgUp ═════",
                      " First |to two or to three|to three| PgUp ═════",
                      " Third |end||═══════════",
                      " Third |end||═══════════",  // no cross-reference: Enter does nothing
                      " First |to two or to three|to three| PgUp ═════",
                      " First |to two or to three|to three| PgUp ═════",  // history empty
                      " First |to two or to three|to three| PgUp ═════",
                  }));
}

TEST_F(HelpViewer, TwentyJumpsGoBackAtMostNineteen) {
  std::vector<std::string> chain;
  for (int n = 1; n <= 22; ++n)
    chain.push_back("@topic " + std::to_string(n) + " \"T" + std::to_string(n) + "\"\n{next|" +
                    std::to_string(n == 22 ? 1 : n + 1) + "}");
  Make(chain);
  // Topic 22 links back to 1, so twenty Enters walk from T1 to T21. The 21 Alt-F1 presses then try
  // to go back more often than the history can hold.
  std::vector<KeyCode> keys(20, Key::Enter);
  keys.insert(keys.end(), 21, Key::AltF(1));
  std::vector<std::string> seen = Run(1, keys);
  ASSERT_EQ(seen.size(), 42u);
  EXPECT_EQ(Trim(seen[20].substr(0, seen[20].find('|'))), "T21");
  for (int back = 1; back <= 19; ++back)
    EXPECT_EQ(Trim(seen[20 + back].substr(0, seen[20 + back].find('|'))), "T" + std::to_string(21 - back));
  // The 21st Alt-F1 finds nothing left, so T2 stays on screen: T1 was pushed out of the ring of
  // twenty.
  EXPECT_EQ(Trim(seen[41].substr(0, seen[41].find('|'))), "T2");
}

TEST_F(HelpViewer, TheTopicOnScreenAtEscIsTheNewestInHistory) {
  Make({Pages(1, "One", 1), "@topic 2 \"Two\"\n{one|1}\n@page\n{again|1}", Pages(3, "Three", 1)});
  using namespace Key;
  Run(2, {PgDn});
  // The first run left by Esc on page 2 of Two. That topic, with its page and selection, is what
  // Alt-F1 returns to in the next run, so the history survives between ShowHelpTopic calls on the
  // same help.
  EXPECT_EQ(Run(3, {AltF(1)}).back(), " Two |again|again| PgUp ═════");
}

TEST_F(HelpViewer, TopicIndex) {
  Make({Pages(1, "Zulu", 2), "@topic 2 \"Alpha\"\n{zulu|1} and {alpha|2}", Pages(4, "Mike", 1)});
  using namespace Key;
  // Eight keys plus Esc give nine screens. The index lists its topics as Alpha, Mike and Zulu and
  // opens on Alpha; Enter on Mike shows that topic.
  std::vector<std::string> seen = Run(2, {Right, F(1), Down, Enter, F(1), AltF(1), AltF(1), F(1)});
  ASSERT_EQ(seen.size(), 9u);
  EXPECT_EQ(seen[1], " Alpha |zulu and alpha|alpha|═══════════");
  EXPECT_EQ(seen[2], " Topics |Alpha|Alpha|═══════════");  // the index opens on its first entry
  EXPECT_EQ(seen[3], " Topics |Alpha|Mike|═══════════");
  EXPECT_EQ(seen[4], " Mike |Mike page 1||═══════════");
  EXPECT_EQ(seen[6], " Mike |Mike page 1||═══════════");  // Alt-F1 in the index: back to the topic
  EXPECT_EQ(seen[7], " Alpha |zulu and alpha|alpha|═══════════");  // history: the topic before
  // The index's Alt-F1 binding is gone again, and PickColumns is as it was.
  int count;
  KeyCode first, second;
  // Looks up which keys are still bound to the command that the index borrows for Alt-F1; a count
  // of 0 means none.
  FindKeys(PickKeyTable, CommandByte(PickCommand::PickUser17), count, first, second);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(PickColumns, 1);
}

TEST_F(HelpViewer, EscInTheIndexLeavesHelpWithoutHistory) {
  Make({Pages(1, "One", 1), Pages(2, "Two", 1)});
  Run(2, {});  // history: Two
  // F1 opens the index over topic 1, and Esc there leaves help altogether: no window is left open.
  PlatformScriptKeys({Key::F(1), Key::Esc});
  EXPECT_TRUE(ShowHelpTopic(*help, 1));
  EXPECT_EQ(TopWindow, nullptr);
  // Alt-F1 goes back to Two, so topic 1, left from the index, was not recorded in the history.
  EXPECT_EQ(Run(1, {Key::AltF(1)}).back(), " Two |Two page 1||═══════════");
}

TEST_F(HelpViewer, FollowingIntoATopicWithoutTextClosesHelp) {
  // Topic 3 is given no name and no text, so following the reference to it cannot show anything.
  block = helppack::BuildBlock({Parsed("@topic 1 \"One\"\n{nothing|3}"), {.number = 3, .name = "", .text = ""}});
  ASSERT_EQ(HelpInit(block, 21, 8, 19, 2, ProgramColours, help), HelpInitOk);
  FillScreenPattern();
  VideoState before = Video;
  // Only Enter is queued: help closes on following the reference, with no Esc to read, and the
  // screen is put back cell for cell.
  PlatformScriptKeys({Key::Enter});
  EXPECT_FALSE(ShowHelpTopic(*help, 1));
  EXPECT_EQ(std::memcmp(before.cells, Video.cells, sizeof Video.cells), 0);
}

}  // namespace
