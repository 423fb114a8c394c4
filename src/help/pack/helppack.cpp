// The help packer's work: parsing topic sources, checking them against the
// viewer's limits, and packing them into the help block.
#include "help/pack/helppack.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>

#include "platform/cp437.h"

namespace helppack {

namespace {

// Covers 0x00-0x05, 0x0C and 0x0D, so the attribute switches 0x01-0x03 count as markup too and a
// source has no way to write any of these bytes.
bool IsMarkupByte(uint8_t byte) { return byte <= ReferenceQuote || byte == PageBreak || byte == LineEnd; }

std::string Where(std::string_view fileName, size_t line) {
  return std::string(fileName) + ":" + std::to_string(line) + ": ";
}

// One character of a text line at `at`, escapes resolved; false on a bad escape
// or a byte the markup reserves.
bool TakeCharacter(std::string_view line, size_t& at, uint8_t& byte, std::string& why) {
  // A plain byte must be 0x20-0x7E, which already keeps the control bytes that carry markup out of
  // the text.
  uint8_t c = uint8_t(line[at]);
  if (c != '\\') {
    if (c < 0x20 || c >= 0x7F) {
      why = "only printable ASCII in the text; write other bytes as \\xHH";
      return false;
    }
    byte = c;
    ++at;
    return true;
  }
  if (at + 1 >= line.size()) {
    why = "a lone \\ at the end of the line";
    return false;
  }
  char next = line[at + 1];
  if (next == '{' || next == '}' || next == '|' || next == '\\') {
    byte = uint8_t(next);
    at += 2;
    return true;
  }
  // Both hex digits must be present and valid. For example, \x41 gives 4 * 16 + 1 = 0x41, and \x4
  // at the end of a line is reported as an unknown escape.
  if (next == 'x' && at + 3 < line.size() && HexDigit(line[at + 2]) >= 0 && HexDigit(line[at + 3]) >= 0) {
    byte = uint8_t(HexDigit(line[at + 2]) * 16 + HexDigit(line[at + 3]));
    if (IsMarkupByte(byte)) {
      why = "\\x escapes cannot stand for the markup bytes 00-05, 0C and 0D";
      return false;
    }
    at += 4;
    return true;
  }
  why = "unknown escape \\" + std::string(1, next);
  return false;
}

bool ParseLine(std::string_view line, std::string& out, std::string& why) {
  size_t at = 0;
  while (at < line.size()) {
    char c = line[at];
    // { opens a cross-reference, so a bare } or | can only come from a malformed one. Written as
    // \} or \| they pass through TakeCharacter instead.
    if (c == '}' || c == '|') {
      why = std::string("unexpected ") + c + " outside a cross-reference";
      return false;
    }
    if (c != '{') {
      uint8_t byte;
      if (!TakeCharacter(line, at, byte, why)) return false;
      out.push_back(char(byte));
      continue;
    }
    // {visible text|N}
    ++at;
    // The visible text goes through TakeCharacter, so it never holds 0x05. This keeps the closing
    // quote in the output unambiguous.
    std::string visible;
    while (at < line.size() && line[at] != '|' && line[at] != '}') {
      if (line[at] == '{') {
        why = "a cross-reference inside a cross-reference";
        return false;
      }
      uint8_t byte;
      if (!TakeCharacter(line, at, byte, why)) return false;
      visible.push_back(char(byte));
    }
    if (at >= line.size() || line[at] != '|') {
      why = "a cross-reference needs {text|topic number} on one line";
      return false;
    }
    ++at;
    unsigned target = 0;
    size_t digits = 0;
    // Reading stops after five digits. With a sixth digit, `at` rests on that digit and the }
    // check below fails.
    while (at < line.size() && line[at] >= '0' && line[at] <= '9' && digits < 5) {
      target = target * 10 + unsigned(line[at] - '0');
      ++at;
      ++digits;
    }
    // A target of 0 or above 65535 is rejected here; for example, {x|70000} fails.
    if (digits == 0 || at >= line.size() || line[at] != '}' || target == 0 || target > 0xFFFF) {
      why = "a cross-reference needs {text|topic number} on one line";
      return false;
    }
    if (visible.empty()) {
      why = "a cross-reference with no text";
      return false;
    }
    ++at;
    // For example, {Keys|300} becomes 04 2C 01 05 'K' 'e' 'y' 's' 05, because 300 is 0x012C and is
    // stored low byte first.
    out.push_back(char(ReferenceStart));
    out.push_back(char(target & 0xFF));
    out.push_back(char(target >> 8));
    out.push_back(char(ReferenceQuote));
    out += visible;
    out.push_back(char(ReferenceQuote));
  }
  return true;
}

bool ParseHeader(std::string_view line, Topic& topic) {
  constexpr std::string_view keyword = "@topic ";
  if (line.substr(0, keyword.size()) != keyword) return false;
  size_t at = keyword.size();
  unsigned number = 0;
  size_t digits = 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9' && digits < 5) {
    number = number * 10 + unsigned(line[at++] - '0');
    ++digits;
  }
  if (digits == 0 || number == 0 || number > 0xFFFF) return false;
  // The "@topic " prefix has already matched, so the line is not empty and back() is valid.
  if (line.substr(at, 2) != " \"" || line.back() != '"' || line.size() < at + 3) return false;
  topic.number = uint16_t(number);
  // For `@topic 12 "Keys"`, at is 9 and the line is 16 long, so the name is the 16 - 9 - 3 = 4
  // bytes from column 11.
  topic.name = std::string(line.substr(at + 2, line.size() - at - 3));
  return !topic.name.empty() && topic.name.find('"') == std::string::npos;
}

// Walks a text as the viewer paginates it, reporting each line's width. Lines
// are numbered as in the source: the header is line 1 and each @page a line.
struct TextShape {
  int pages = 0;
  int references = 0;
  int widestLine = 0;
  int widestLineNumber = 0;
  std::vector<uint16_t> targets;
  std::vector<int> targetLines;
};

TextShape Shape(const std::string& text) {
  TextShape shape;
  int lineCount = 0, column = 0, sourceLine = 2;
  bool pageOpen = false;
  auto endLine = [&] {
    if (column > shape.widestLine) {
      shape.widestLine = column;
      shape.widestLineNumber = sourceLine;
    }
    column = 0;
  };
  auto endPage = [&] {
    // A page is counted only if something was put on it. Because of this, an @page right after a
    // full ten-line page adds no empty page.
    if (pageOpen) ++shape.pages;
    pageOpen = false;
    lineCount = 0;
  };
  for (size_t at = 0; at < text.size(); ++at) {
    uint8_t byte = uint8_t(text[at]);
    if (byte == LineEnd) {
      endLine();
      ++sourceLine;
      pageOpen = true;
      // The tenth line end closes the page, matching the viewer's ten-line pages.
      if (++lineCount == LinesPerPage) endPage();
    } else if (byte == PageBreak) {
      endLine();
      endPage();
      ++sourceLine;
    } else if (byte == ReferenceStart) {
      // A reference cut short by the end of the text ends the walk instead of reading past it.
      if (at + 2 >= text.size()) break;
      ++shape.references;
      shape.targets.push_back(uint16_t(uint8_t(text[at + 1]) | uint8_t(text[at + 2]) << 8));
      shape.targetLines.push_back(sourceLine);
      at += 2;
    } else if (byte > ReferenceQuote) {
      ++column;
      pageOpen = true;
    }
  }
  // The last text line has no line end after it, so it is measured here.
  endLine();
  endPage();
  return shape;
}

// Little-endian, matching every 16-bit field of the block.
void Put16(std::vector<uint8_t>& out, size_t at, unsigned value) {
  out[at] = uint8_t(value);
  out[at + 1] = uint8_t(value >> 8);
}

}  // namespace

bool ParseTopic(std::string_view source, std::string_view fileName, Topic& topic, std::string& error) {
  std::vector<std::string_view> lines;
  // Using <= yields a final empty line after a trailing newline. The pop loop below removes it
  // together with any other trailing empty lines.
  for (size_t start = 0; start <= source.size();) {
    size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(start, end - start);
    // Strips the \r of CRLF files so that "@page" and the header still match exactly.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty() || !ParseHeader(lines[0], topic)) {
    error = Where(fileName, 1) + "the first line must be @topic NUMBER \"Name\"";
    return false;
  }
  topic.text.clear();
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i] == "@page") {
      topic.text.push_back(char(PageBreak));
      continue;
    }
    std::string why;
    if (!ParseLine(lines[i], topic.text, why)) {
      error = Where(fileName, i + 1) + why;
      return false;
    }
    // Line ends go between lines only. An @page line takes none, so "a", "@page", "b" becomes 'a'
    // 0D 0C 'b'.
    if (i + 1 < lines.size()) topic.text.push_back(char(LineEnd));
  }
  return true;
}

namespace {

// "FILE:LINE: " for a topic read from a file, else "topic N "Name": ".
std::string TopicWhere(const Topic& topic, std::string_view fileName, int line) {
  if (!fileName.empty()) return Where(fileName, size_t(line));
  return "topic " + std::to_string(topic.number) + " \"" + topic.name + "\": ";
}

}  // namespace

bool CheckTopics(const std::vector<Topic>& topics, std::string& error,
                 const std::vector<std::string>& fileNames) {
  // Finds a topic's file by its position in topics, so fileNames must be in the same order.
  auto fileOf = [&](const Topic& topic) -> std::string_view {
    size_t i = size_t(&topic - topics.data());
    return i < fileNames.size() ? std::string_view(fileNames[i]) : std::string_view();
  };
  auto where = [&](const Topic& topic, int line) { return TopicWhere(topic, fileOf(topic), line); };
  std::map<uint16_t, const Topic*> byNumber;
  for (const Topic& topic : topics) {
    // On a duplicate number, earlier points at the first topic with that number.
    auto [earlier, added] = byNumber.emplace(topic.number, &topic);
    if (!added) {
      error = where(topic, 1) + "topic " + std::to_string(topic.number) + " is given twice";
      if (!fileOf(*earlier->second).empty())
        error += " (also in " + std::string(fileOf(*earlier->second)) + ")";
      return false;
    }
    // One byte of each record holds the name's length, which leaves 21 bytes for the name.
    if (topic.name.size() > NameRecordSize - 1u) {
      error = where(topic, 1) + "the name is longer than " +
              std::to_string(NameRecordSize - 1) + " characters";
      return false;
    }
  }
  // The first loop has filled byNumber completely by now, so references to topics later in the
  // list are found.
  for (const Topic& topic : topics) {
    TextShape shape = Shape(topic.text);
    if (shape.widestLine > VisibleColumns) {
      error = where(topic, shape.widestLineNumber) + "the line is " +
              std::to_string(shape.widestLine) + " columns wide, more than " +
              std::to_string(VisibleColumns);
      return false;
    }
    if (shape.pages > PageLimit) {
      error = where(topic, 1) + std::to_string(shape.pages) + " pages, more than " +
              std::to_string(PageLimit);
      return false;
    }
    if (shape.references > CrossReferenceLimit) {
      error = where(topic, 1) + "more than " + std::to_string(CrossReferenceLimit) +
              " cross-references";
      return false;
    }
    for (size_t i = 0; i < shape.targets.size(); ++i) {
      uint16_t target = shape.targets[i];
      auto found = byNumber.find(target);
      if (found == byNumber.end() || found->second->text.empty()) {
        error = where(topic, shape.targetLines[i]) + "a cross-reference to topic " +
                std::to_string(target) + ", which has no text";
        return false;
      }
    }
  }
  return true;
}

std::vector<uint8_t> BuildBlock(const std::vector<Topic>& topics) {
  uint16_t count = 0;
  // Topics are numbered 1 to the highest number. Unused numbers stay empty slots, and with no
  // topics count is 0.
  for (const Topic& topic : topics) count = std::max(count, topic.number);
  std::vector<const Topic*> slots(count + 1, nullptr);
  // If a number were given twice, the later topic would replace the earlier one.
  for (const Topic& topic : topics) slots[topic.number] = &topic;

  // The character table: the 15 bytes used most often, ties to the lower byte.
  std::array<size_t, 256> frequency{};
  for (const Topic& topic : topics) {
    if (topic.text.empty()) continue;
    for (char c : topic.text) ++frequency[uint8_t(c)];
    // Each packed text gets one 0x00 appended, so it is counted once per topic with text.
    ++frequency[EndOfText];
  }
  std::array<int, 256> order;
  for (int i = 0; i < 256; ++i) order[i] = i;
  // stable_sort keeps equal counts in byte order, which is how ties go to the lower byte.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return frequency[a] > frequency[b]; });
  std::array<int, 256> codeOf;
  codeOf.fill(15);
  uint8_t table[16] = {};
  // Codes 0-14 go to the 15 most frequent bytes. Code 15 is the escape, and table[15] stays 0.
  for (int i = 0; i < 15; ++i) {
    table[i] = uint8_t(order[i]);
    codeOf[order[i]] = i;
  }

  // Packed texts, and the largest unpacked size including a spare half byte.
  std::vector<std::vector<uint8_t>> packed(count + 1);
  size_t bufferSize = 1;
  for (uint16_t n = 1; n <= count; ++n) {
    if (!slots[n] || slots[n]->text.empty()) continue;
    std::string text = slots[n]->text;
    text.push_back(char(EndOfText));
    std::vector<uint8_t> codes;
    size_t produced = 0;
    for (char c : text) {
      uint8_t byte = uint8_t(c);
      if (codeOf[byte] < 15) {
        codes.push_back(uint8_t(codeOf[byte]));
      } else {
        // A byte outside the table takes three nibbles, the escape and then its low and high
        // nibbles; for example, 0xB3 becomes 15, 3, 11.
        codes.push_back(15);
        codes.push_back(byte & 0x0F);
        codes.push_back(byte >> 4);
      }
      ++produced;
    }
    // A spare half byte is still decoded: a plain code keeps it inside the text.
    if (codes.size() % 2) {
      codes.push_back(0);
      // The padding nibble 0 decodes as table[0], one more byte, so it is added to the buffer size
      // the text needs.
      ++produced;
    }
    // The first nibble of each pair goes in the low half of the byte.
    for (size_t i = 0; i < codes.size(); i += 2) packed[n].push_back(uint8_t(codes[i] | codes[i + 1] << 4));
    bufferSize = std::max(bufferSize, produced);
  }

  // Named topics by the bytes of their names, then the unnamed ones.
  std::vector<uint16_t> orderList;
  for (uint16_t n = 1; n <= count; ++n) orderList.push_back(n);
  auto nameOf = [&](uint16_t n) { return slots[n] ? slots[n]->name : std::string(); };
  std::stable_sort(orderList.begin(), orderList.end(), [&](uint16_t a, uint16_t b) {
    std::string nameA = nameOf(a), nameB = nameOf(b);
    // Named numbers sort before unnamed ones, and names compare byte by byte, so "Keys" comes
    // before "keys" because 0x4B < 0x6B.
    if (nameA.empty() != nameB.empty()) return nameB.empty();
    return nameA < nameB;
  });
  // The named topics lead the order list, so its first indexCount entries are exactly the index.
  size_t indexCount = std::count_if(orderList.begin(), orderList.end(),
                                    [&](uint16_t n) { return !nameOf(n).empty(); });

  // Section offsets follow the 28-byte header. With count 3, the names start at 28, the topic
  // table at 94, the order list at 112 and the texts at 118.
  const size_t namesAt = 28, tableAt = namesAt + count * NameRecordSize, orderAt = tableAt + count * 6,
               textsAt = orderAt + count * 2;
  std::vector<uint8_t> block(textsAt, 0);
  std::copy_n("KHD2", 4, block.begin());
  Put16(block, 4, count);
  Put16(block, 6, unsigned(bufferSize));
  Put16(block, 8, unsigned(indexCount));
  block[10] = NameRecordSize;
  block[11] = WindowWidth;
  std::copy(std::begin(table), std::end(table), block.begin() + 12);
  for (uint16_t n = 1; n <= count; ++n) {
    std::string name = nameOf(n);
    size_t record = namesAt + (n - 1) * NameRecordSize;
    block[record] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), block.begin() + record + 1);
    size_t entry = tableAt + (n - 1) * 6;
    // A topic's offset is the block size just before its packed text is appended, counted from the
    // start of the block. Topics without text get 0xFFFFFFFF and length 0.
    uint32_t offset = packed[n].empty() ? 0xFFFFFFFFu : uint32_t(block.size());
    for (int i = 0; i < 4; ++i) block[entry + i] = uint8_t(offset >> (8 * i));
    Put16(block, entry + 4, unsigned(packed[n].size()));
    block.insert(block.end(), packed[n].begin(), packed[n].end());
  }
  for (size_t i = 0; i < orderList.size(); ++i) Put16(block, orderAt + 2 * i, orderList[i]);
  return block;
}

std::string BlockSource(const std::vector<uint8_t>& block) {
  std::string out =
      "// Made at build time by the help packer from src/help/topics; never edit by hand.\n"
      "#include <cstddef>\n#include <cstdint>\n\n"
      "extern const uint8_t HelpData[];\nextern const size_t HelpDataSize;\n\n"
      "const uint8_t HelpData[] = {";
  char hex[8];
  for (size_t i = 0; i < block.size(); ++i) {
    // Each row of the output holds 16 bytes.
    out += i % 16 ? " " : "\n    ";
    // Each byte is written as "0xHH,", six characters with the terminator, which fits hex.
    std::snprintf(hex, sizeof hex, "0x%02X,", block[i]);
    out += hex;
  }
  // The trailing comma after the last byte is allowed in a C++ initializer list.
  out += "\n};\nconst size_t HelpDataSize = sizeof HelpData;\n";
  return out;
}

}  // namespace helppack
