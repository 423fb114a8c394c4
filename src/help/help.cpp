// The help viewer: unpacking and paginating a topic of the help block, the
// help window with its pages, cross-references, history and topic index.
//
// Every read of the block and of the text buffer is checked against its size:
// a damaged block makes a topic that cannot be opened, never a stray read.
#include "help/help.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "toolkit/commands.h"
#include "toolkit/keys.h"
#include "toolkit/pick.h"
#include "toolkit/scoped.h"

// The help block opened for the program. ContextHelp does nothing while this is empty.
std::unique_ptr<HelpRec> ProgramHelp;
// The key reader the viewer's command loop uses. HelpStartup sets it back to KeyWait.
ReadKeyProc HelpReadKeyHook = KeyWait;

namespace {

// Bytes of the unpacked text. A reference is 0x04, the target topic as two bytes (low first), then
// 0x05. Its words follow and end at the next 0x05, and each 0x05 toggles the reference colour
// level.
constexpr uint8_t EndOfText = 0x00, LineEnd = 0x0D, PageBreak = 0x0C, ReferenceStart = 0x04,
                  ReferenceQuote = 0x05;
// A table offset with this value marks a topic that has no text.
constexpr uint32_t NoText = 0xFFFFFFFF;
// The colour used while no level is open.
constexpr uint8_t NoLevelColour = HelpTextColour;
// The flag is kept in a level's colour byte, so the level is still matched by its plain colour.
constexpr uint8_t ShownSelected = 0x80;  // level flag: a selected reference, drawn in colour 3

// Little-endian. Callers keep at + 1 inside the span (the sizes are checked in HelpInit).
uint16_t Read16(std::span<const uint8_t> bytes, size_t at) {
  return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

uint32_t Read32(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

// The window's height less two rows.
int LinesPerPage(const HelpRec& help) { return help.height - 2; }

// Attribute switch: closes the innermost level when it has this colour,
// otherwise opens a level with it (a seventh level is not opened).
void SwitchLevel(HelpLevels& levels, uint8_t colour, bool selected = false) {
  // The selected flag is masked off, so a selected reference's closing quote still closes its
  // level. Only the innermost level is compared. With levels [A, B], switch B closes to [A], but
  // switch A opens a third level.
  if (levels.depth > 0 && (levels.colours[levels.depth - 1] & ~ShownSelected) == colour) {
    --levels.depth;
  } else if (levels.depth < HelpLevelLimit) {
    // At HelpLevelLimit the switch is dropped, and the colour stays that of the innermost level.
    levels.colours[levels.depth++] = uint8_t(colour | (selected ? ShownSelected : 0));
  }
}

uint8_t LevelColour(const HelpLevels& levels) {
  if (levels.depth == 0) return NoLevelColour;
  uint8_t colour = levels.colours[levels.depth - 1];
  // A selected reference is drawn in HelpSelectedColour, whatever its own colour.
  return (colour & ShownSelected) ? uint8_t(HelpSelectedColour) : colour;
}

bool IsSwitch(uint8_t byte) { return byte >= 0x01 && byte <= 0x03; }
// Bytes 1, 2 and 3 map to HelpSwitch1Colour, HelpSwitch1Colour + 1 and HelpSwitch1Colour + 2.
uint8_t SwitchColour(uint8_t byte) { return uint8_t(HelpSwitch1Colour + byte - 1); }

bool Unpack(HelpRec& help, uint16_t topic) {
  // Cleared first, so a failed unpack leaves no topic open.
  help.topic = 0;
  help.textLength = 0;
  if (topic == 0 || topic > HelpTopicCount(help)) return false;
  // Each topic's table entry is 6 bytes: a 32-bit offset into the block and a 16-bit packed
  // length.
  size_t entry = help.tableAt + size_t(topic - 1) * 6;
  uint32_t offset = Read32(help.block, entry);
  size_t length = Read16(help.block, entry + 4);
  // Written as length > size - offset, so the sum cannot overflow once offset is known to be
  // within the block.
  if (offset == NoText || offset > help.block.size() || length > help.block.size() - offset)
    return false;
  std::span<const uint8_t> packed = help.block.subspan(offset, length);
  // Each packed byte gives two 4-bit codes, low nibble first: 0xA3 gives 3, then A.
  auto code = [&](size_t k) -> uint8_t { return k % 2 ? packed[k / 2] >> 4 : packed[k / 2] & 0x0F; };
  const size_t codes = length * 2;
  size_t out = 0;
  for (size_t k = 0; k < codes;) {
    uint8_t c = code(k++);
    uint8_t byte;
    // Codes 0 to 14 look up the header's 15-byte table at bytes 12 to 26. Code 15 escapes a
    // literal byte made from the next two nibbles, low first: nibbles F, 1, 4 give 0x41.
    if (c < 15) {
      byte = help.header[12 + c];
    } else {
      // An escape cut short by the end of the packed data fails the topic.
      if (codes - k < 2) return false;
      uint8_t low = code(k++);
      byte = uint8_t(low | code(k++) << 4);
    }
    // Text longer than the buffer sized from the header fails rather than being cut.
    if (out >= help.text.size()) return false;
    help.text[out++] = byte;
  }
  help.textLength = out;
  help.topic = topic;
  return true;
}

bool Paginate(HelpRec& help) {
  HelpLayout& layout = help.layout;
  layout = HelpLayout{};
  // Cells past lastColumn are clipped by PutHelpChar and are never matched by ReferenceAt.
  layout.lastColumn = uint8_t(std::max(0, HelpWindowWidth(help) - 3));
  const uint8_t* text = help.text.data();
  const size_t length = help.textLength;
  const int linesPerPage = LinesPerPage(help);
  HelpLevels levels, startLevels;
  size_t pageStart = 0;
  // Columns restart at 2 after each line end; references record this count as their column.
  int line = 0, column = 2;

  // False when the page limit is reached: the text beyond is never shown.
  auto endPage = [&](size_t position) {
    // The same test as pageCount >= HelpPageLimit. pageStart is written at index pageCount after
    // the increment, so it holds one more entry than there are pages.
    if (layout.pageCount + 1 >= HelpPageLimit + 1) return false;
    layout.pageStart[layout.pageCount] = uint16_t(pageStart);
    layout.pageLevels[layout.pageCount] = startLevels;
    ++layout.pageCount;
    // The next page starts after the breaking byte. The entry just past the last page is clamped
    // to the length, so DrawPage can use it as that page's end.
    pageStart = position + 1;
    layout.pageStart[layout.pageCount] = uint16_t(std::min(pageStart, length));
    line = 0;
    // The levels open at the break are carried to the next page, so DrawPage can start it in the
    // right colours.
    startLevels = levels;
    return true;
  };

  for (size_t position = 0;; ++position) {
    // A text that runs to textLength with no 0 byte cannot be opened.
    if (position >= length) return false;  // no end of text inside the buffer
    uint8_t byte = text[position];
    if (byte == LineEnd) {
      ++line;
      column = 2;
      // A page holds LinesPerPage line ends: a height of 20 gives pages of 18 lines.
      if (line == linesPerPage && !endPage(position)) break;
    } else if (byte == PageBreak) {
      if (position == pageStart) {
        // A page break right after a page that ended on its last line would make an empty page; it
        // is skipped by moving the start past it.
        ++pageStart;  // no empty page
      } else {
        column = 2;
        if (!endPage(position)) break;
      }
    } else if (byte == EndOfText) {
      // The last page is recorded only when it holds something.
      if (position != pageStart) endPage(position);
      break;
    } else if (IsSwitch(byte)) {
      SwitchLevel(levels, SwitchColour(byte));
    } else if (byte == ReferenceQuote) {
      SwitchLevel(levels, HelpReferenceColour);
    } else if (byte == ReferenceStart) {
      // A reference needs its two number bytes and its opening quote inside the text.
      if (position + 3 >= length || text[position + 3] != ReferenceQuote) return false;
      uint16_t target = uint16_t(text[position + 1] | text[position + 2] << 8);
      if (target == 0 || target > HelpTopicCount(help)) return false;
      // Past the last page the limit allows nothing is shown: no reference there.
      if (layout.referenceCount < HelpReferenceLimit && layout.pageCount < HelpPageLimit) {
        // Page and line are 1-based. The column is capped to fit a byte. position is the opening
        // quote, so drawing starts just after it.
        layout.references[layout.referenceCount++] =
            HelpReference{.page = uint8_t(layout.pageCount + 1),
                          .line = uint8_t(line + 1),
                          .column = uint8_t(std::min(column, 255)),
                          .position = uint16_t(position + 3),
                          .target = target};
      }
      // Skips the number bytes. The loop's increment lands on the quote, which opens the
      // reference's level.
      position += 2;
    } else {
      // Every byte not handled above takes one cell, whether shown or clipped.
      ++column;
    }
  }
  // A text that starts with its end byte still gets one page, so currentPage 1 is always valid.
  if (layout.pageCount == 0) {  // a text with nothing to show: one empty page
    layout.pageCount = 1;
    layout.pageStart[0] = layout.pageStart[1] = 0;
  }
  return true;
}

// ---- Drawing ----

void PutHelpChar(const HelpRec& help, uint8_t byte, int row, int column, uint8_t colour) {
  if (column > help.layout.lastColumn || row > LinesPerPage(help)) return;
  PutStringInWindow(std::string_view(reinterpret_cast<const char*>(&byte), 1), row, column,
                    help.colours[colour]);
}

void DrawPage(const HelpRec& help) {
  const HelpLayout& layout = help.layout;
  ClearTextWindow();
  // The selected reference's opening quote, matched below to draw that reference in the selected
  // colour.
  uint16_t selectedAt = layout.selected ? layout.references[layout.selected - 1].position : 0;
  // The page starts with the levels saved by Paginate for it.
  HelpLevels levels = layout.pageLevels[layout.currentPage - 1];
  // The next page's start is this page's end.
  size_t end = std::min<size_t>(layout.pageStart[layout.currentPage], help.textLength);
  int row = 1, column = layout.firstColumn;
  for (size_t position = layout.pageStart[layout.currentPage - 1]; position < end; ++position) {
    uint8_t byte = help.text[position];
    if (byte == EndOfText || byte == PageBreak) break;
    if (byte == LineEnd) {
      ++row;
      column = layout.firstColumn;
    } else if (IsSwitch(byte)) {
      SwitchLevel(levels, SwitchColour(byte));
    } else if (byte == ReferenceQuote) {
      SwitchLevel(levels, HelpReferenceColour, layout.selected && position == selectedAt);
    } else if (byte == ReferenceStart) {
      // The topic number is skipped; the quote that follows opens the reference level.
      position += 2;
    } else {
      PutHelpChar(help, byte, row, column++, LevelColour(levels));
    }
  }
}

void DrawReference(const HelpRec& help, uint8_t number) {
  const HelpLayout& layout = help.layout;
  if (number == 0 || number > layout.referenceCount) return;
  const HelpReference& reference = layout.references[number - 1];
  // Only references on the shown page are redrawn.
  if (reference.page != layout.currentPage) return;
  uint8_t colour = number == layout.selected ? HelpSelectedColour : HelpReferenceColour;
  int row = reference.line, column = reference.column;
  // Starts after the reference's opening quote and stops at its closing one. Bytes 1 to 5 inside
  // take no cell, just as in DrawPage.
  for (size_t position = reference.position + 1u; position < help.textLength; ++position) {
    uint8_t byte = help.text[position];
    if (byte == ReferenceQuote || byte == PageBreak || byte == EndOfText) break;
    if (byte == LineEnd) {
      ++row;
      column = layout.firstColumn;
    } else if (byte > ReferenceQuote) {
      PutHelpChar(help, byte, row, column++, colour);
    }
  }
}

void DrawPageIndicator(const HelpRec& help) {
  const HelpLayout& layout = help.layout;
  int width = HelpWindowWidth(help);
  if (layout.pageCount <= 1 || !help.framed || !help.pageIndicator || width < 17) return;
  // 11 cells of frame line. On the first of three pages it becomes five frame characters, a space,
  // then "PgDn ".
  std::string text(11, char(help.frameChars[BoxHorizontal]));
  text[5] = ' ';
  bool before = layout.currentPage > 1, after = layout.currentPage < layout.pageCount;
  if (before) text.replace(0, 5, " PgUp");
  if (after) text.replace(6, 5, "PgDn ");
  // On a middle page: " PgUp/PgDn ".
  if (before && after) text[5] = '/';
  // Drawn on the frame's bottom row, 14 columns left of the window's width, which needs a width of
  // at least 17.
  PutString(text, help.top + help.height - 1, help.left + width - 14,
            MonoAdjust(help.colours[HelpFrameColour]));
}

// The cross-reference of the current page drawn on a window-relative cell, or 0.
uint8_t ReferenceAt(const HelpRec& help, int row, int column) {
  const HelpLayout& layout = help.layout;
  for (uint8_t number = 1; number <= layout.referenceCount; ++number) {
    const HelpReference& reference = layout.references[number - 1];
    if (reference.page != layout.currentPage) continue;
    int line = reference.line, at = reference.column;
    // Walks the words with the same rules as DrawReference and returns the first reference drawn
    // on that cell.
    for (size_t position = reference.position + 1u; position < help.textLength; ++position) {
      uint8_t byte = help.text[position];
      if (byte == ReferenceQuote || byte == PageBreak || byte == EndOfText) break;
      if (byte == LineEnd) {
        ++line;
        at = layout.firstColumn;
      } else if (byte > ReferenceQuote) {
        if (line == row && at == column && at <= layout.lastColumn) return number;
        ++at;
      }
    }
  }
  return 0;
}

std::string WindowHeader(const HelpRec& help, uint16_t topic) {
  std::string name = HelpTopicName(help, topic);
  // Padded for the frame's header; an empty name gives no header.
  return name.empty() ? name : " " + name + " ";
}

int WindowRight(const HelpRec& help) {
  // The framed window ends at left + width - 1, and the unframed one two columns further in.
  return help.left + HelpWindowWidth(help) - (help.framed ? 1 : 3);
}

void DrawFrame(const HelpRec& help, std::string_view header) {
  if (!help.framed) return;
  DrawBox(help.left, help.top, WindowRight(help), help.top + help.height - 1,
          MonoAdjust(help.colours[HelpFrameColour]), MonoAdjust(help.colours[HelpHeaderColour]),
          header);
}

// ---- Cross-reference selection ----

uint8_t FirstReferenceOnPage(const HelpLayout& layout) {
  for (uint8_t i = 0; i < layout.referenceCount; ++i)
    if (layout.references[i].page == layout.currentPage) return uint8_t(i + 1);
  return 0;
}

// The next cross-reference on the current page in a direction, wrapping; the
// starting one when no other is on the page.
uint8_t StepReference(const HelpLayout& layout, uint8_t from, int direction) {
  uint8_t at = from;
  do {
    // A 1-based wrap. With 4 references, going -1 from 1 gives (0 - 1 + 4) % 4 + 1 = 4, and going
    // +1 from 4 gives 1.
    at = uint8_t((at - 1 + direction + layout.referenceCount) % layout.referenceCount + 1);
  } while (at != from && layout.references[at - 1].page != layout.currentPage);
  return at;
}

void MoveSelection(HelpRec& help, int direction, bool toAnotherLine) {
  HelpLayout& layout = help.layout;
  uint8_t from = layout.selected;
  if (from == 0) return;
  uint8_t at = StepReference(layout, from, direction);
  if (toAnotherLine)
    while (at != from && layout.references[at - 1].line == layout.references[from - 1].line)
      at = StepReference(layout, at, direction);
  if (at == from) return;
  layout.selected = at;
  // The old selection is redrawn in the reference colour and the new one in the selected colour,
  // without redrawing the page.
  DrawReference(help, from);
  DrawReference(help, at);
}

// ---- The viewer loop ----

struct Viewer {
  HelpRec& help;
  WindowRec* window;
  // 0 forces the next Show to redraw the page.
  int drawnPage = 0;
  int restore = -1;  // a selection to put back when the page is next drawn

  void Push() {
    // Saves the place so that Back returns to the same page and selection.
    HistoryPush(help.history, {help.topic, help.layout.currentPage, help.layout.selected});
  }

  // Opens another topic in the window at its first page.
  bool Open(uint16_t topic) {
    if (!HelpOpenTopic(help, topic)) return false;
    DrawFrame(help, WindowHeader(help, topic));
    // The new topic's page 1 must be drawn even if the old one was also on page 1.
    drawnPage = 0;
    return true;
  }

  void Show() {
    HelpLayout& layout = help.layout;
    // Skipped when the page is already shown, so a selection moved by MoveSelection stands.
    if (layout.currentPage == drawnPage) return;
    // A restored selection is used only when that reference is on this page; otherwise the page's
    // first reference is selected.
    if (restore > 0 && restore <= layout.referenceCount &&
        layout.references[restore - 1].page == layout.currentPage)
      layout.selected = uint8_t(restore);
    else
      layout.selected = FirstReferenceOnPage(layout);
    restore = -1;
    DrawPage(help);
    DrawPageIndicator(help);
    drawnPage = layout.currentPage;
  }

  void GoToPage(int page) {
    // Clamped, so PgUp on page 1 stays on page 1 and Show then draws nothing.
    help.layout.currentPage = uint8_t(std::clamp(page, 1, int(help.layout.pageCount)));
  }

  // 0 to carry on, 1 to leave with true, 2 to leave with false.
  int Index();

  // The wheel turns pages; a click on a cross-reference selects and follows it.
  HelpCommand MouseCommand() {
    if (int turn = MouseWheel(Key::Mouse))
      return turn < 0 ? HelpCommand::HelpPageUp : HelpCommand::HelpPageDown;
    if (!MouseClicked(Key::Mouse)) return HelpCommand::NoCommand;
    // Screen cells are made 1-based within the text window, as ReferenceAt expects.
    uint8_t number = ReferenceAt(help, MouseLast.row - TextWindow.top + 1,
                                 MouseLast.column - TextWindow.left + 1);
    if (number == 0) return HelpCommand::NoCommand;
    help.layout.selected = number;
    return HelpCommand::HelpFollow;
  }

  bool Run() {
    for (;;) {
      Show();
      KeyCode lastKey;
      auto command = HelpCommand(ReadCommand(HelpKeyTable, HelpReadKeyHook, lastKey));
      HelpLayout& layout = help.layout;
      // A mouse event's command comes from the wheel or the click, not from the key table.
      if (lastKey == Key::Mouse) command = MouseCommand();
      switch (command) {
        case HelpCommand::HelpPageUp: GoToPage(layout.currentPage - 1); break;
        case HelpCommand::HelpPageDown: GoToPage(layout.currentPage + 1); break;
        case HelpCommand::HelpFirstPage: GoToPage(1); break;
        case HelpCommand::HelpLastPage: GoToPage(layout.pageCount); break;
        case HelpCommand::HelpXrefUp: MoveSelection(help, -1, true); break;
        case HelpCommand::HelpXrefDown: MoveSelection(help, 1, true); break;
        case HelpCommand::HelpXrefLeft: MoveSelection(help, -1, false); break;
        case HelpCommand::HelpXrefRight: MoveSelection(help, 1, false); break;
        case HelpCommand::HelpQuit:
        case HelpCommand::HelpUser15:
        case HelpCommand::HelpUser16:
        case HelpCommand::HelpUser17:
        case HelpCommand::HelpUser18:
          // The place goes into help.history, which outlives this viewer.
          Push();
          return true;
        case HelpCommand::HelpFollow:
          if (layout.selected) {
            uint16_t target = layout.references[layout.selected - 1].target;
            Push();
            // A topic that cannot be opened leaves the viewer with false.
            if (!Open(target)) return false;
          }
          break;
        case HelpCommand::HelpBack: {
          HelpHistoryEntry entry;
          // With an empty history, Back does nothing.
          if (HistoryTake(help.history, entry)) {
            if (!Open(entry.topic)) return false;
            GoToPage(entry.page);
            // The selection that was saved is put back when that page is drawn.
            restore = entry.reference;
          }
          break;
        }
        case HelpCommand::HelpIndex:
          if (int outcome = Index(); outcome != 0) return outcome == 1;
          break;
        default: break;
      }
    }
  }
};

int Viewer::Index() {
  // The index lists no more entries than there are topics.
  uint16_t count = std::min(HelpIndexCount(help), HelpTopicCount(help));
  if (count == 0 || help.indexColumns == 0) return 0;
  int keyCount;
  KeyCode first, second;
  // The keys bound to Back are bound in the pick list to PickUser17, so Back leaves the index for
  // the topic. Unbind clears them on every return.
  FindKeys(HelpKeyTable, CommandByte(HelpCommand::HelpBack), keyCount, first, second);
  // With no Back key, or when binding fails, there is no index.
  if (keyCount == 0 || !BindPickKeys(CommandByte(PickCommand::PickUser17), keyCount, first, second))
    return 0;
  struct Unbind {
    int keyCount;
    KeyCode first, second;
    ~Unbind() { BindPickKeys(CommandByte(PickCommand::NoCommand), keyCount, first, second); }
  } unbind{keyCount, first, second};

  DrawFrame(help, " Topics ");
  ClearTextWindow();
  const HelpColours& c = help.colours;
  PickColours colours{.items = c[HelpTextColour],
                      .frame = c[HelpFrameColour],
                      .header = c[HelpHeaderColour],
                      .bar = c[HelpSelectedColour],
                      .altItem = c[HelpTextColour],
                      .altBar = c[HelpSelectedColour]};
  // The pick starts on the first entry with the bar on row 1.
  uint16_t choice = 1;
  uint8_t barRow = 1;
  {
    // PickColumns holds the index's column count for this pick only.
    Scoped<uint8_t> columns(PickColumns, help.indexColumns);
    PickInWindow(
        window, [this](uint16_t item) { return " " + HelpTopicName(help, HelpOrderEntry(help, item - 1u)); },
        count, colours, choice, barRow);
  }
  switch (PickCommand(LastPickCommand)) {
    case PickCommand::PickSelect:
      Push();
      // A chosen topic is opened after the current place is saved; if it cannot be opened, the
      // viewer leaves with false.
      return Open(HelpOrderEntry(help, choice - 1u)) ? 0 : 2;
    case PickCommand::PickUser17:
      DrawFrame(help, WindowHeader(help, help.topic));
      // The text window was cleared, so the page is drawn again with its selection put back.
      restore = help.layout.selected;
      drawnPage = 0;
      return 0;
    default:
      // Any other end of the pick leaves the viewer with true.
      return 1;
  }
}

}  // namespace

void HistoryPush(TopicHistory& history, const HelpHistoryEntry& entry) {
  history.slots[history.head] = entry;
  history.head = uint8_t((history.head + 1) % HelpHistorySlots);
  // When the ring is full, the oldest entry is dropped, so at most HelpHistorySlots - 1 entries
  // are kept.
  if (history.head == history.tail) history.tail = uint8_t((history.tail + 1) % HelpHistorySlots);
}

bool HistoryTake(TopicHistory& history, HelpHistoryEntry& entry) {
  if (history.head == history.tail) return false;
  // The newest entry is taken first; the ring is empty when head equals tail.
  history.head = uint8_t((history.head + HelpHistorySlots - 1) % HelpHistorySlots);
  entry = history.slots[history.head];
  return true;
}

// Header: bytes 4–5 topic count, 6–7 buffer size, 8–9 index count, 10 name record size, 11 window
// width, 12–26 the nibble table.
uint16_t HelpTopicCount(const HelpRec& help) { return Read16(help.header, 4); }
uint16_t HelpBufferSize(const HelpRec& help) { return Read16(help.header, 6); }
uint16_t HelpIndexCount(const HelpRec& help) { return Read16(help.header, 8); }
uint8_t HelpNameSize(const HelpRec& help) { return help.header[10]; }
uint8_t HelpWindowWidth(const HelpRec& help) { return help.header[11]; }

std::string HelpTopicName(const HelpRec& help, uint16_t topic) {
  if (topic == 0 || topic > HelpTopicCount(help)) return "";
  size_t record = help.namesAt + size_t(topic - 1) * HelpNameSize(help);
  // Each record is a length byte and then the name, with the length capped at the record's size
  // less one.
  size_t length = std::min<size_t>(help.block[record], HelpNameSize(help) - 1u);
  return std::string(reinterpret_cast<const char*>(&help.block[record + 1]), length);
}

uint16_t HelpOrderEntry(const HelpRec& help, size_t i) {
  if (i >= HelpTopicCount(help)) return 0;
  // The order table holds 16-bit topic numbers in index order.
  return Read16(help.block, help.orderAt + 2 * i);
}

int HelpInit(std::span<const uint8_t> block, int left, int top, int bottom, int indexColumns,
             const HelpColours& colours, std::unique_ptr<HelpRec>& help) {
  help.reset();
  if (block.size() < HelpHeaderSize || std::memcmp(block.data(), "KHD2", 4) != 0) return HelpNotHelpData;
  size_t topics = Read16(block, 4), nameSize = block[10];
  // Each topic needs a name record, a 6-byte table entry and a 2-byte order entry. With 10 topics
  // and 20-byte names, the header plus 280 bytes must fit.
  if (nameSize < 2 || HelpHeaderSize + topics * (nameSize + 8) > block.size()) return HelpNotHelpData;
  std::unique_ptr<HelpRec> made(new (std::nothrow) HelpRec);
  if (!made) return HelpNoMemory;
  try {
    // The text buffer gets the size from header bytes 6–7; a failed allocation reports no memory.
    made->text.resize(Read16(block, 6));
  } catch (const std::bad_alloc&) {
    return HelpNoMemory;
  }
  std::memcpy(made->header, block.data(), HelpHeaderSize);
  // The span does not copy, so the caller's block must outlive the HelpRec.
  made->block = block;
  made->namesAt = HelpHeaderSize;
  made->tableAt = made->namesAt + topics * nameSize;
  made->orderAt = made->tableAt + topics * 6;
  made->top = uint8_t(top);
  made->left = uint8_t(left);
  made->height = uint8_t(std::max(0, bottom - top + 1));
  made->indexColumns = uint8_t(std::clamp(
      std::min(indexColumns, (HelpWindowWidth(*made) - 4) / int(nameSize - 1)), 0, 255));
  made->colours = colours;
  std::copy(std::begin(BoxChars), std::end(BoxChars), made->frameChars);
  made->framed = true;
  made->pageIndicator = made->framed;
  // help is set only on success; the earlier reset leaves it empty on any failure.
  help = std::move(made);
  return HelpInitOk;
}

bool HelpOpenTopic(HelpRec& help, uint16_t topic) {
  return Unpack(help, topic) && Paginate(help);
}

bool ShowHelpTopic(HelpRec& help, uint16_t topic) {
  if (std::memcmp(help.header, "KHD2", 4) != 0 || topic == 0 || topic > HelpTopicCount(help))
    return false;
  if (!HelpOpenTopic(help, topic)) return false;
  // BoxChars is restored when the scope ends; the help's frame characters are used while the
  // window is drawn.
  ScopedArray<uint8_t, 6> savedBoxChars(BoxChars);
  std::copy(std::begin(help.frameChars), std::end(help.frameChars), BoxChars);
  WindowRec* window = nullptr;
  if (!WindowOpen(window, help.left, help.top, WindowRight(help), help.top + help.height - 1,
                  help.framed, true, false, help.colours[HelpTextColour],
                  help.colours[HelpFrameColour], help.colours[HelpHeaderColour],
                  WindowHeader(help, topic)))
    return false;
  if (!WindowShow(window)) {
    // A window that cannot be shown is freed before leaving.
    WindowFree(window);
    return false;
  }
  CursorOff();
  Viewer viewer{help, window};
  bool result = viewer.Run();
  WindowHideTop();
  WindowFree(window);
  return result;
}

void HelpStartup() { HelpReadKeyHook = KeyWait; }

void ContextHelp(uint8_t, void*, uint16_t helpNumber) {
  if (!ProgramHelp) return;
  Scoped<bool> shadows(WindowShadows, true);
  // Shadows are on only while the help is shown.
  ShowHelpTopic(*ProgramHelp, helpNumber);
}
