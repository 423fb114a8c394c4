// The help packer: turns the help topic sources of src/help/topics into the
// packed help block the viewer reads. It runs at build time as its own small
// program and uses nothing but the standard library.
//
// A topic source is plain text. Its first line is
//   @topic NUMBER "Name as stored"
// and every following line is one line of the topic, ended by a line end;
// trailing empty lines are dropped. Markup inside the text:
//   @page            (a line of its own) a page break
//   {text|N}         a cross-reference to topic N showing text
//   \{ \} \| \\      the character itself
//   \xHH             the code page 437 byte HH (0x18 to 0x1B are the arrows)
// Block layout (little-endian): "KHD2", topic count, text buffer size, index
// count, name record size, window width, a 16-byte character table, then the
// name records, topic table, order list and packed texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace helppack {

constexpr uint8_t NameRecordSize = 22;
constexpr uint8_t WindowWidth = 40;
constexpr int VisibleColumns = 36;  // window width less frame and margins
constexpr int LinesPerPage = 10;
constexpr int PageLimit = 19;
constexpr int CrossReferenceLimit = 50;

// Markup bytes of an unpacked text.
constexpr uint8_t EndOfText = 0x00, LineEnd = 0x0D, PageBreak = 0x0C, ReferenceStart = 0x04,
                  ReferenceQuote = 0x05;

struct Topic {
  uint16_t number = 0;
  std::string name;  // as stored, blanks included
  std::string text;  // unpacked, without the closing 0x00
};

// Reads one topic source; on failure error says where and why.
bool ParseTopic(std::string_view source, std::string_view fileName, Topic& topic, std::string& error);

// Checks what the viewer relies on: every line fits the visible columns, at most
// 19 pages and 50 cross-references, cross-references lead to topics with text,
// names fit their records, and each number is used once. fileNames[i], when
// given, is the source of topics[i]: a fault there is reported as
// "FILE:LINE: why", counting the file's lines from 1 as an editor does.
bool CheckTopics(const std::vector<Topic>& topics, std::string& error,
                 const std::vector<std::string>& fileNames = {});

// The packed block for the topics (numbered 1 to the highest number used).
std::vector<uint8_t> BuildBlock(const std::vector<Topic>& topics);

// The block as C++ source defining HelpData and HelpDataSize.
std::string BlockSource(const std::vector<uint8_t>& block);

}  // namespace helppack
