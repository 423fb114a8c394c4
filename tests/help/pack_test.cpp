// The help packer: topic source markup, the checks against the viewer's
// limits, the block's header, name records and order list, the round trip
// through the viewer's unpacker, and the program's own HelpData.
#include "help/pack/helppack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "help/help.h"

namespace {

using helppack::Topic;

// Parses one topic under the file name "t.txt", so error messages begin with "t.txt:". A failed
// parse is recorded as a non-fatal failure that shows the parser's message, and the caller still
// gets whatever the topic holds.
Topic Parsed(std::string_view source) {
  Topic topic;
  std::string error;
  EXPECT_TRUE(helppack::ParseTopic(source, "t.txt", topic, error)) << error;
  return topic;
}

// Expects HelpInitOk. On any other result it hands back the pointer as HelpInit left it, so
// callers check it with ASSERT_TRUE before using it.
std::unique_ptr<HelpRec> Init(const std::vector<uint8_t>& block) {
  std::unique_ptr<HelpRec> help;
  EXPECT_EQ(HelpInit(block, 21, 8, 19, 2, HelpColours{}, help), HelpInitOk);
  return help;
}

// Copies exactly textLength bytes from the unpacked buffer. The round-trip test shows that this
// count covers the topic's bytes, its zero end byte and at most one spare byte.
std::string Unpacked(const HelpRec& help) {
  return std::string(help.text.begin(), help.text.begin() + long(help.textLength));
}

// Blank lines at the end are dropped, and lines are joined by a bare 0x0D. A @page line adds 0x0C
// after the line break. A cross-reference {label|n} becomes 0x04, n as two bytes low byte first,
// then the label between two 0x05 bytes. For 300 = 0x012C that gives 0x2C then 0x01. The explicit
// lengths keep the zero high byte inside the expected string.
TEST(HelpPacker, MarkupBecomesTheHelpBytes) {
  struct Case {
    const char* source;
    std::string text;
  } cases[] = {
      {"@topic 3 \"Three\"\nab\ncd\n\n\n", "ab\rcd"},
      {"@topic 3 \"Three\"\nab\n@page\ncd", "ab\r\x0C" "cd"},
      {"@topic 3 \"Three\"\nsee {More|12} now", std::string("see \x04\x0C\x00\x05More\x05 now", 17)},
      {"@topic 3 \"Three\"\n{x|300}", std::string("\x04\x2C\x01\x05x\x05", 6)},
      {"@topic 3 \"Three\"\n\\{a\\|b\\}\\\\ \\x18\\xDB", "{a|b}\\ \x18\xDB"},
      {"@topic 3 \"Three\"\r\nwindows\r\nends", "windows\rends"},
  };
  // Every case is a topic numbered 3 and named "Three", so only the packed text differs between
  // cases.
  for (const Case& c : cases) {
    Topic topic = Parsed(c.source);
    EXPECT_EQ(topic.number, 3);
    EXPECT_EQ(topic.name, "Three");
    EXPECT_EQ(topic.text, c.text) << c.source;
  }
  // Spaces inside the quotes are kept as part of the name, including trailing ones.
  EXPECT_EQ(Parsed("@topic 17 \"Condense On  \"\nx").name, "Condense On  ");
}

TEST(HelpPacker, BadSourcesAreRefusedWithTheirLine) {
  struct Case {
    const char* source;
    const char* where;
  } cases[] = {
      {"no header\n", "t.txt:1:"},
      {"@topic 0 \"Zero\"\n", "t.txt:1:"},
      {"@topic 5 Unquoted\n", "t.txt:1:"},
      {"@topic 5 \"Five\"\nok\n{open|7\n", "t.txt:3:"},
      {"@topic 5 \"Five\"\n{no target}\n", "t.txt:2:"},
      {"@topic 5 \"Five\"\n{|7}\n", "t.txt:2:"},
      {"@topic 5 \"Five\"\nstray } brace\n", "t.txt:2:"},
      {"@topic 5 \"Five\"\n\\x0D is markup\n", "t.txt:2:"},
      {"@topic 5 \"Five\"\n\\q\n", "t.txt:2:"},
      {"@topic 5 \"Five\"\ntab\there\n", "t.txt:2:"},
  };
  for (const Case& c : cases) {
    Topic topic;
    std::string error;
    EXPECT_FALSE(helppack::ParseTopic(c.source, "t.txt", topic, error)) << c.source;
    // rfind with a start position of 0 can only match at the front, so this checks that the error
    // begins with c.where.
    EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.source << " -> " << error;
  }
}

// A line of 36 characters passes and one of 37 fails. In a cross-reference only the label counts
// toward the width: 30 label characters plus 7 digits make 37 columns, and the target and markup
// bytes add nothing. Ten lines on each side of a @page pass. A reference is accepted once its
// target topic exists with text.
TEST(HelpPacker, TopicsBreakingTheViewersLimitsAreRefused) {
  std::string tenLines;
  for (int i = 0; i < 10; ++i) tenLines += "line\n";
  std::string twentyPages = "@topic 1 \"One\"\n";
  for (int i = 0; i < 20; ++i) twentyPages += "page\n@page\n";
  std::string manyReferences = "@topic 1 \"One\"\n";
  for (int i = 0; i < 51; ++i) manyReferences += "{x|1}\n";
  struct Case {
    std::vector<std::string> sources;
    const char* complaint;
  } cases[] = {
      {{"@topic 1 \"One\"\n" + std::string(36, 'x')}, nullptr},
      {{"@topic 1 \"One\"\n" + std::string(37, 'x')}, "37 columns"},
      {{"@topic 1 \"One\"\n{" + std::string(30, 'x') + "|1}1234567"}, "37 columns"},
      {{"@topic 1 \"One\"\n" + tenLines + "@page\n" + tenLines}, nullptr},
      {{twentyPages}, "20 pages"},
      {{manyReferences}, "cross-references"},
      {{"@topic 1 \"One\"\n{to two|2}"}, "topic 2, which has no text"},
      {{"@topic 1 \"One\"\n{to two|2}", "@topic 2 \"Two\"\nhere"}, nullptr},
      {{"@topic 1 \"One\"\nx", "@topic 1 \"Again\"\ny"}, "given twice"},
      {{"@topic 1 \"" + std::string(22, 'N') + "\"\nx"}, "longer than 21"},
  };
  // A null complaint means the topics must pass. Otherwise they must fail, with the complaint's
  // phrase somewhere in the error.
  for (const Case& c : cases) {
    std::vector<Topic> topics;
    for (const std::string& source : c.sources) topics.push_back(Parsed(source));
    std::string error;
    bool accepted = helppack::CheckTopics(topics, error);
    if (!c.complaint) {
      EXPECT_TRUE(accepted) << c.sources[0] << " -> " << error;
    } else {
      EXPECT_FALSE(accepted) << c.sources[0];
      EXPECT_NE(error.find(c.complaint), std::string::npos) << error;
    }
  }
}

// Faults in a topic from a file name the file and its line as compilers do,
// so an editor can jump there: the header is line 1 and @page counts as a line.
TEST(HelpPacker, FaultsOfATopicFileNameItsFileAndLine) {
  // One column more than the 36 the checker allows.
  const std::string wide(37, 'x');
  struct Case {
    std::vector<std::string> sources;
    const char* message;
  } cases[] = {
      {{"@topic 1 \"One\"\nfirst\n" + wide + "\nlast"},
       "topics/one.txt:3: the line is 37 columns wide, more than 36"},
      {{"@topic 1 \"One\"\nfirst\n@page\nsecond\n@page\n" + wide},
       "topics/one.txt:6: the line is 37 columns wide, more than 36"},
      {{"@topic 1 \"One\"\na\n@page\nsee {two|2}"},
       "topics/one.txt:4: a cross-reference to topic 2, which has no text"},
      {{"@topic 1 \"One\"\nx", "@topic 1 \"Again\"\ny"},
       "topics/two.txt:1: topic 1 is given twice (also in topics/one.txt)"},
  };
  for (const Case& c : cases) {
    std::vector<Topic> topics;
    for (const std::string& source : c.sources) topics.push_back(Parsed(source));
    std::vector<std::string> fileNames = {"topics/one.txt", "topics/two.txt"};
    std::string error;
    EXPECT_FALSE(helppack::CheckTopics(topics, error, fileNames)) << c.sources[0];
    EXPECT_EQ(error, c.message);
  }
}

// Topics 1, 4 and 7 have no text, and 7 also has an empty name. The topic count still reaches 7,
// the highest number given, while the index count of 4 covers only the named topics.
TEST(HelpPacker, HeaderNameRecordsAndOrderList) {
  std::vector<Topic> topics = {
      {.number = 2, .name = "Underlined On  ", .text = "a"},
      {.number = 3, .name = "UnderLined Off  ", .text = "b"},
      {.number = 5, .name = "apple", .text = "c"},
      {.number = 6, .name = "Zebra", .text = "d"},
      {.number = 7, .name = "", .text = ""},
  };
  std::vector<uint8_t> block = helppack::BuildBlock(topics);
  auto help = Init(block);
  ASSERT_TRUE(help);
  EXPECT_EQ(std::string(block.begin(), block.begin() + 4), "KHD2");
  EXPECT_EQ(HelpTopicCount(*help), 7);
  EXPECT_EQ(HelpIndexCount(*help), 4);
  EXPECT_EQ(HelpNameSize(*help), 22);
  EXPECT_EQ(HelpWindowWidth(*help), 40);
  // Upper case before lower case; the unnamed topics 1, 4 and 7 last in order.
  std::vector<uint16_t> order;
  // The order compares name bytes. In "UnderLined" versus "Underlined", 'L' (0x4C) sorts before
  // 'l' (0x6C), so topic 3 comes before topic 2, and 'Z' sorts before 'a', so topic 6 comes before
  // topic 5.
  for (size_t i = 0; i < 7; ++i) order.push_back(HelpOrderEntry(*help, i));
  EXPECT_EQ(order, (std::vector<uint16_t>{3, 2, 6, 5, 1, 4, 7}));
  // Name records: the length, the name, zeros to the record's end.
  size_t record = 28 + 22 * 2;
  // 16 is the length of "UnderLined Off  ", whose two trailing spaces count toward it.
  EXPECT_EQ(block[record], 16);
  EXPECT_EQ(std::string(block.begin() + long(record) + 1, block.begin() + long(record) + 17), "UnderLined Off  ");
  EXPECT_TRUE(std::all_of(block.begin() + long(record) + 17, block.begin() + long(record) + 22,
                          [](uint8_t b) { return b == 0; }));
  // Topics without text have no packed text.
  for (uint16_t n : {1, 4, 7}) {
    // The 6-byte entries follow all seven name records, starting at 28 + 7 * 22 = 182. A topic
    // without text has four 0xFF bytes followed by two zeros.
    size_t entry = 28 + 7 * 22 + (n - 1) * 6;
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + long(entry), block.begin() + long(entry) + 6),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0}))
        << n;
    EXPECT_FALSE(HelpOpenTopic(*help, n)) << n;
  }
}

TEST(HelpPacker, CharacterTableHoldsTheFifteenCommonestBytes) {
  // 'a' most often, then 'b', ...; 'p' and 'q' come once each and miss the table.
  std::string text;
  // Letter 'a' + i appears 40 - i times, so counts run from 40 for 'a' down to 26 for 'o'. These
  // counts are all distinct, which fixes the table's order.
  for (int i = 0; i < 15; ++i) text += std::string(size_t(40 - i), char('a' + i));
  text += "pq";
  std::vector<uint8_t> block = helppack::BuildBlock({{.number = 1, .name = "T", .text = text}});
  // The 15-byte table occupies header bytes 12 to 26, commonest byte first.
  EXPECT_EQ(std::string(block.begin() + 12, block.begin() + 27), "abcdefghijklmno");
}

TEST(HelpPacker, EveryTopicRoundTripsThroughTheUnpacker) {
  // Bytes 0 to 5, 0x0C and 0x0D are left out because the packer reads them as markup or line
  // structure. Every other byte value is round-tripped as plain text.
  std::string everyByte;
  for (int b = 6; b < 256; ++b)
    if (b != 0x0C && b != 0x0D) everyByte.push_back(char(b));
  std::vector<Topic> topics = {
      {.number = 1, .name = "Odd", .text = "aaaa"},
      {.number = 2, .name = "Even", .text = "aaa"},
      {.number = 3, .name = "Literals", .text = everyByte},  // mostly code 15 escapes
      {.number = 4, .name = "Markup", .text = std::string("x\r\x0C\x04\x01\x00\x05y\x05", 9)},
      {.number = 5, .name = "Just a literal", .text = "\xFE"},
  };
  std::vector<uint8_t> block = helppack::BuildBlock(topics);
  auto help = Init(block);
  ASSERT_TRUE(help);
  size_t largest = 0;
  for (const Topic& topic : topics) {
    ASSERT_TRUE(HelpOpenTopic(*help, topic.number)) << topic.name;
    // Each topic's unpacked text must equal its source bytes followed by the zero end byte, with
    // room for one optional spare byte after it.
    std::string text = Unpacked(*help);
    // The text and its end; a spare half byte may add one more byte after it.
    ASSERT_GE(text.size(), topic.text.size() + 1) << topic.name;
    EXPECT_LE(text.size(), topic.text.size() + 2) << topic.name;
    EXPECT_EQ(text.substr(0, topic.text.size() + 1), topic.text + '\0') << topic.name;
    largest = std::max(largest, text.size());
  }
  // "aaaa" and its end make five codes, so a spare code follows; "aaa" makes four.
  ASSERT_TRUE(HelpOpenTopic(*help, 1));
  EXPECT_EQ(help->textLength, 6u);
  ASSERT_TRUE(HelpOpenTopic(*help, 2));
  EXPECT_EQ(help->textLength, 4u);
  // The viewer's buffer size must equal the longest unpacked text, spare bytes included.
  EXPECT_EQ(HelpBufferSize(*help), largest);
}

TEST(HelpPacker, GeneratedSourceDefinesTheBlock) {
  // Each byte is written as upper-case hex followed by a comma, the last byte included.
  std::string source = helppack::BlockSource({0x4B, 0x48, 0x44, 0x32, 0x00, 0xFF});
  EXPECT_NE(source.find("const uint8_t HelpData[] = {"), std::string::npos);
  EXPECT_NE(source.find("0x4B, 0x48, 0x44, 0x32, 0x00, 0xFF,"), std::string::npos);
  EXPECT_NE(source.find("const size_t HelpDataSize = sizeof HelpData;"), std::string::npos);
}

// Checks the program's real help block with the same layout arguments as Init. names is indexed by
// topic number, so entry 0 is unused. An empty name marks a topic that has no text.
TEST(ProgramHelpData, TopicsAndNames) {
  std::unique_ptr<HelpRec> help;
  ASSERT_EQ(HelpInit({HelpData, HelpDataSize}, 21, 8, 19, 2, HelpColours{}, help), HelpInitOk);
  EXPECT_EQ(HelpTopicCount(*help), 52);
  EXPECT_EQ(HelpIndexCount(*help), 37);
  EXPECT_EQ(HelpNameSize(*help), 22);
  EXPECT_EQ(HelpWindowWidth(*help), 40);
  EXPECT_EQ(help->indexColumns, 1);
  const char* names[53] = {
      nullptr, "Define Label ", "Printer Setup", "Product Information", "Exit", "", "",
      "Number of Labels", "Height of Labels", "Width of Labels", "Space Between Labels",
      "Left Margin", "Labels per Line", "Numeric Sequence", "Blank Label", "Emphasis On",
      "Emphasis Off", "Condense On  ", "Condense Off  ", "Double Wide On  ", "Double Wide Off  ",
      // Named after the Printer Setup rows that ask for them.
      "Italics On  ", "Italics Off  ", "Underline On  ", "Underline Off  ", "User A On  ",
      "User A Off  ", "User B On  ", "User B Off  ", "Reset Printer  ", "Printer Settings ",
      // Reached through cross-references and the index.
      "Editing a Code Byte", "Using Help",
      // 40-42 are the Product Information pages' menu keys, which F1 there asks for.
      "", "", "", "", "", "", "", "", "", "", "", "", "", "Print Preview", "Page Printing",
      "Printing from a List", "QR Codes and Barcodes", "Print To", "Print To: Output", "Print To: Pages"};
  int multiPage = 0;
  for (uint16_t n = 1; n <= 52; ++n) {
    EXPECT_EQ(HelpTopicName(*help, n), names[n]) << n;
    // A topic opens only when it is named. Unnamed numbers such as 5 and 6 must refuse to open.
    bool named = names[n][0] != 0;
    EXPECT_EQ(HelpOpenTopic(*help, n), named) << n;
    if (!named) continue;
    EXPECT_GT(help->layout.referenceCount, 0) << n;
    if (help->layout.pageCount > 1) ++multiPage;
    // Every line of every page fits the window's visible columns.
    int column = 0;
    // Walks the text up to textLength or the zero end byte. After 0x04 the two target bytes are
    // skipped so they are not counted as glyphs. 0x0D and 0x0C start a new line, 0x05 and the
    // other control bytes take no column, and every byte above 0x05 takes one column.
    for (size_t i = 0; i < help->textLength && help->text[i]; ++i) {
      uint8_t byte = help->text[i];
      if (byte == 0x04) {
        i += 2;
      } else if (byte == 0x0D || byte == 0x0C) {
        column = 0;
      } else if (byte > 0x05) {
        EXPECT_LE(++column, 36) << n;
      }
    }
    // Every cross-reference must point at a named topic, which is also a topic that opens.
    for (uint8_t r = 0; r < help->layout.referenceCount; ++r)
      EXPECT_FALSE(HelpTopicName(*help, help->layout.references[r].target).empty()) << n;
  }
  EXPECT_GE(multiPage, 3);
  // The index lists the named topics in byte order of their names.
  for (size_t i = 1; i < 37; ++i)
    EXPECT_LT(HelpTopicName(*help, HelpOrderEntry(*help, i - 1)), HelpTopicName(*help, HelpOrderEntry(*help, i)));
  // The entries after the 37 named topics begin with 5 and 6, the lowest-numbered unnamed topics.
  EXPECT_EQ(HelpOrderEntry(*help, 37), 5);
  EXPECT_EQ(HelpOrderEntry(*help, 38), 6);
}

}  // namespace
