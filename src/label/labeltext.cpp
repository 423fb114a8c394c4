// The label text editor's key routine, the attribute status line and the
// Select Frame list.
//
// The picture editor edits the text; this routine sees every key first and
// moves CellAttrs the way the editor is about to move the characters, so each
// attribute stays with its character. The cell under the cursor is found from
// the cursor position the editor left: label column c = column - TextLeft,
// label line n = row - TextTop, element k = CellIndex(n, c).
#include <algorithm>
#include <string>

#include "label/label.h"
#include "settings/settings.h"
#include "toolkit/errorbox.h"
#include "toolkit/keys.h"
#include "toolkit/pick.h"
#include "toolkit/scoped.h"
#include "toolkit/screen.h"

namespace {

constexpr int StatusRow = 17;
constexpr uint8_t StatusLineAttr = 0x17, StatusWordAttr = 0x1F;
// The column of each attribute's word on the status line, in PrintAttrTable order.
constexpr int StatusColumns[8] = {5, 15, 25, 37, 48, 57, 64, 71};

struct AttrKey {
  KeyCode key;
  uint8_t bit;
  bool single;  // this cell only, else from this cell to the end
};
constexpr AttrKey AttrKeys[] = {
    {.key = Key::AltE, .bit = PrintAttr::Emphasis, .single = false},
    {.key = Key::AltR, .bit = PrintAttr::Reset, .single = true},
    {.key = Key::AltU, .bit = PrintAttr::Underline, .single = false},
    {.key = Key::AltI, .bit = PrintAttr::Italics, .single = false},
    {.key = Key::AltA, .bit = PrintAttr::UserA, .single = false},
    {.key = Key::AltD, .bit = PrintAttr::DoubleWide, .single = false},
    {.key = Key::AltC, .bit = PrintAttr::Condense, .single = false},
    {.key = Key::AltB, .bit = PrintAttr::UserB, .single = false},
};

constexpr PickColours FrameListColours = {0x70, 0x70, 0x70, 0x0F, 0x00, 0x00};

uint8_t& Attr(int k) { return LabelDefinition.CellAttrs[k - 1]; }

// The line's cells from c on move one place left; the last cell keeps its value.
void ShiftLeft(int k, int column, int width) {
  for (int i = 0; i < width - column; ++i) Attr(k + i) = Attr(k + i + 1);
}

// The line's cells from c on move one place right; the last cell's value is lost.
void ShiftRight(int k, int column, int width) {
  for (int i = width - column; i > 0; --i) Attr(k + i) = Attr(k + i - 1);
}

// Set after a key that begins a two-key command (Ctrl-K, Ctrl-Q): the next
// key completes that command and types nothing, so it moves no attribute.
// A key that completes a pair, or that Ctrl-P makes a literal, begins none.
bool secondKeyDue = false;
bool literalDue = false;
// Characters the last paste left out, shown on row 17 until the next key.
unsigned leftOutNote = 0;

const uint8_t* SelectedFrame() {
  uint16_t set = SelectedFrameSet >= 1 && SelectedFrameSet <= FrameSetCount ? SelectedFrameSet : 1;
  return FrameSet[set - 1];
}

}  // namespace

void NoteLeftOut(unsigned count) { leftOutNote = count; }

LabelPlace PasteLabelText(std::string_view text, LabelPlace from, unsigned& leftOut) {
  int width = std::clamp<int>(LabelDefinition.LabelWidth, 1, LabelLineMax);
  int height = std::clamp<int>(LabelDefinition.LabelHeight, 1, LabelLineCount);
  // The cursor is always on a label line; a place off the text is put on it.
  from = {std::clamp(from.line, 1, height), std::clamp(from.column, 1, width)};
  LabelPlace at = from, end = from;
  for (char c : text) {
    if (c == '\n') {
      ++at.line;
      at.column = 1;
      if (at.line <= height) end = at;
      continue;
    }
    if (at.line > height || at.column > width) {
      ++leftOut;
      continue;
    }
    LabelLineRec& line = LabelDefinition.LabelLines[at.line - 1];
    // A shorter stored line is blank up to the label's width, as its field shows it.
    for (int i = line.length; i < width; ++i) line.chars[i] = ' ';
    line.length = uint8_t(std::max<int>(line.length, width));
    int k = CellIndex(at.line, at.column);
    if (InsertMode) {
      if (line.chars[width - 1] != ' ') {
        ++leftOut;
        continue;
      }
      for (int i = width - 1; i > at.column - 1; --i) line.chars[i] = line.chars[i - 1];
      if (at.column < width) ShiftRight(k, at.column, width);
    }
    line.chars[at.column - 1] = uint8_t(c);
    ++at.column;
    end = at;
  }
  end.column = std::min(end.column, width);
  return end;
}

void ShowAttrStatus(int k) {
  PutCharRun(ScreenCols - 2, 0xCD, StatusRow, 2, StatusLineAttr);
  if (k < 1 || k > CellAttrCount) return;
  for (int i = 0; i < 8; ++i)
    if (Attr(k) & PrintAttrTable[i].bit)
      PutString(PrintAttrTable[i].word, StatusRow, StatusColumns[i], StatusWordAttr);
}

void ToggleAttr(uint8_t bit, int k, bool single) {
  if (k < 1) return;
  if (single) {
    if (k <= CellAttrCount) Attr(k) ^= bit;
    return;
  }
  for (int i = k; i <= CellAttrCount; ++i) Attr(i) ^= bit;
}

void LabelKeyRoutineStart() {
  secondKeyDue = false;
  literalDue = false;
}

KeyCode LabelKeyRoutine() {
  int width = LabelDefinition.LabelWidth, height = LabelDefinition.LabelHeight;
  int column = CursorColAbs() - TextLeft, line = CursorRowAbs() - TextTop;
  // Outside a label line there is no cell: nothing of CellAttrs is touched.
  bool inLine = column >= 1 && column <= width && line >= 1 && line <= height &&
                line <= LabelLineCount && width <= LabelLineMax;
  int k = inLine ? CellIndex(line, column) : 0;
  ShowAttrStatus(k);
  if (leftOutNote > 0) {
    std::string note = " " + std::to_string(leftOutNote) + " pasted character" +
                       (leftOutNote == 1 ? " was" : "s were") + " left out ";
    PutStringCentred(note, StatusRow, StatusWordAttr);
    leftOutNote = 0;
  }

  KeyCode key = KeyWait();
  bool secondKey = secondKeyDue, literal = literalDue;
  bool first = !secondKey && !literal;
  secondKeyDue = first && KeyStartsSequence(EntryKeyTable, key);
  literalDue = first && KeyCommand(EntryKeyTable, key) == CommandByte(EntryCommand::Literal);
  uint8_t character = Key::KeyChar(key);
  if (character == 0) {
    uint8_t scan = Key::KeyScan(key);
    if (scan >= Key::KeyScan(Key::F(5)) && scan <= Key::KeyScan(Key::F(10)))
      return SelectedFrame()[scan - Key::KeyScan(Key::F(5))];
    if (key == Key::AltN) {
      // Ctrl-P asks the editor for a literal: the marker pushed here.
      KeyPush(SequenceMarker);
      literalDue = first;
      return Key::Ctrl('P');
    }
  }
  if (k == 0 || secondKey) return key;
  if (character == 0) {
    for (const AttrKey& attrKey : AttrKeys)
      if (key == attrKey.key) ToggleAttr(attrKey.bit, k, attrKey.single);
    if (key == Key::Del && column < width) ShiftLeft(k, column, width);
  } else if (character == 0x08) {
    if (column != 1) {
      Attr(k - 1) = Attr(k);
      ShiftLeft(k, column, width);
    }
  } else if (character >= 0x20 && character <= 0x7A) {
    if (column < width && InsertMode) ShiftRight(k, column, width);
  }
  return key;
}

std::string FrameItemText(uint16_t item) {
  if (item < 1 || item > FrameSetCount) return {};
  std::string text = "  ";
  for (uint8_t ch : FrameSet[item - 1]) {
    text.push_back(char(ch));
    text += "  ";
  }
  return text;
}

void SelectFrame() {
  Scoped<bool> shadows(WindowShadows, true);
  uint16_t choice = SelectedFrameSet;
  if (!PickList(FrameItemText, FrameSetCount, 29, 10, 50, 15, true, FrameListColours,
                "Select Frame", choice)) {
    ShowErrorBox("Opening Window.");
    return;
  }
  SelectedFrameSet = choice;
}
