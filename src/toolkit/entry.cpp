// Entry screens and their fields.
//
// A screen holds its fields in a doubly linked list in the order they were
// added; field n is the n-th added. Positions in the records are 1-based and
// relative to the screen's 0-based window, which is always the whole screen.
// A field's edit text is in picture form; the editors work on a copy and hand
// it back only when it passes the checks, and EditEntryScreen then converts it
// into the variable. Values that do not parse or are out of range never reach
// a variable: the number kinds validate with CheckNumber before leaving.
#include "toolkit/entry.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "toolkit/keys.h"
#include "toolkit/scoped.h"

// AddField copies these options into each new field, so SetTrimBlanks and SetNumericEntry affect
// only fields added after the call; ReadFieldString changes them just for its own field.
uint16_t EntryOptions = EntryDefaultOptions;
// Shared by both editors and every screen: ToggleInsert flips it for good, so the mode carries
// over to the next field and the next screen, and ApplyInsertShape keeps the cursor shape in step
// with it.
bool InsertMode = true;
// When set, WriteFieldText shows each byte below 0x20 as the letter 0x40 above it, in the field's
// ctrlCharAttr; 0x01, for example, shows as 'A'.
bool ShowCtrlChars = true;
EntryHelpProc EntryHelpHook = nullptr;
ReadKeyProc EntryReadKeyHook = KeyWait;
// Raised by one each time an editor leaves a field whose text changed during the visit and passed
// its checks; read-only screens and QuitScreen never raise it.
unsigned long EntryEdits = 0;
// Called before each key with the text as the editor currently holds it (picture form), so a
// screen can show a preview; never called on a read-only screen.
EntryPendingProc EntryPendingHook = nullptr;
// Each bit is a command number; ReadEntryCommand turns any command whose bit is clear into
// NoCommand, so a set decides what an editor can do.
EntryCommandSet EntryPictureCommands;
EntryCommandSet EntryNumberCommands;
EntryCommandSet EntryReadOnlyCommands;

namespace {

using Cmd = EntryCommand;
// Shorthand for the byte form of an entry command, the form ReadCommand returns and the editors
// compare against.
constexpr uint8_t C(Cmd command) { return CommandByte(command); }

// The attributes and pad character that AddField gives each new field; the Set*Colour calls change
// them after MonoAdjust.
uint8_t promptColour = 0x07, fieldColour = 0x07, selectedColour = 0x07, ctrlCharColour = 0x07;
uint8_t padCharacter = ' ';
constexpr uint16_t BeepHertz = 700, BeepMs = 100;

// Both ends are included: CommandRange(4, 9) sets bits 4, 5, 6, 7, 8 and 9.
EntryCommandSet CommandRange(int from, int to) {
  EntryCommandSet set;
  for (int command = from; command <= to; ++command) set.set(command);
  return set;
}

// Static start values, so the sets are right even before EntryStartup runs.
struct StartValues {
  // Constructing this static object runs EntryStartup during static initialisation, so the command
  // sets and colours already hold their start values before any code calls EntryStartup itself.
  StartValues() { EntryStartup(); }
} startValues;

void Beep() {
  ToneOn(BeepHertz);
  PauseMs(BeepMs);
  ToneOff();
}

// A screen counts as set up only when InitEntryScreen wrote both marks; AddField treats an
// unmarked screen as fatal, while drawing and editing return without doing anything.
bool Valid(const EntryScreen& screen) {
  return screen.checkValue == EntryScreenCheckValue && screen.checkZero == 0;
}

// The screen's error hook reports only when there is a message; an empty message, or no hook,
// gives a beep instead.
void ReportError(EntryScreen& screen, uint8_t code, std::string_view message) {
  if (screen.errorHook && !message.empty())
    screen.errorHook(screen, code, message);
  else
    Beep();
}

// Reports through the screen as usual, then ends the process with exit code 1; an empty message
// stands for a screen that InitEntryScreen never prepared.
[[noreturn]] void FatalError(EntryScreen& screen, uint8_t code, std::string_view message) {
  ReportError(screen, code, message);
  std::string line = "cannot build an entry screen: ";
  line += message.empty() ? std::string_view("the screen was not initialised") : message;
  ProgramExitWithMessage(1, line);
}

// Only these three picture characters take input; every other character is a literal that is shown
// as it stands and that the cursor skips.
bool IsEditPosition(uint8_t picture) { return picture == 'X' || picture == '9' || picture == '#'; }

// 'X' takes any byte, '9' a digit or blank, and '#' also '-' and '.'; a literal position accepts
// nothing.
bool Accepts(uint8_t picture, uint8_t ch) {
  bool digit = ch >= '0' && ch <= '9';
  switch (picture) {
    case 'X': return true;
    case '9': return digit || ch == ' ';
    case '#': return digit || ch == ' ' || ch == '-' || ch == '.';
    default: return false;
  }
}

// 0-based indexes of the picture's edit positions.
std::vector<int> EditPositions(const std::string& picture) {
  // For example, the picture "99/99" gives 0, 1, 3, 4.
  std::vector<int> positions;
  for (size_t i = 0; i < picture.size(); ++i)
    if (IsEditPosition(uint8_t(picture[i]))) positions.push_back(int(i));
  return positions;
}

// All-blank or empty text gives an empty view; only blanks are trimmed, not other white space.
std::string_view TrimmedBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// The characters of text at the picture's edit positions.
std::string EditCharacters(const EntryField& field, std::string_view text) {
  // Positions past the picture's end count as edit positions. With the picture "9,999" the text
  // "1,234" gives "1234".
  std::string characters;
  for (size_t i = 0; i < text.size(); ++i)
    if (i >= field.picture.size() || IsEditPosition(uint8_t(field.picture[i])))
      characters.push_back(text[i]);
  return characters;
}

// Text laid into the edit positions of the picture, literals kept: from the
// left keeping the first characters, or from the right keeping the last.
std::string LayIntoPicture(const std::string& picture, std::string_view text, bool fromRight) {
  // Edit positions are blanked first and literals kept. Laying "42" into "999" gives "42 " from
  // the left and " 42" from the right; "1234" from the right keeps the last three characters,
  // giving "234".
  std::string out = picture;
  std::vector<int> positions = EditPositions(picture);
  for (int position : positions) out[position] = ' ';
  size_t count = std::min(text.size(), positions.size());
  for (size_t j = 0; j < count; ++j) {
    if (fromRight)
      out[positions[positions.size() - 1 - j]] = text[text.size() - 1 - j];
    else
      out[positions[j]] = text[j];
  }
  return out;
}

int AbsColumn(const EntryScreen& screen, int column) { return screen.windowLeft + column; }
int AbsRow(const EntryScreen& screen, int row) { return screen.windowTop + row; }

// width characters of text from after scroll, padded with the pad character;
// control characters as letters in their own attribute when ShowCtrlChars.
void WriteFieldText(const EntryScreen& screen, const EntryField& field, std::string_view text,
                    uint8_t attr, size_t scroll) {
  // A scroll past the text's end shows only padding; the text is cut to the field's width and
  // padded up to it.
  std::string shown(text.substr(std::min(scroll, text.size()), field.width));
  shown.resize(field.width, char(field.padChar));
  int row = AbsRow(screen, field.fieldRow), column = AbsColumn(screen, field.fieldColumn);
  // When the text is already drawn in the control-character attribute, a byte-by-byte write would
  // look the same, so it is written in one piece.
  if (!ShowCtrlChars || attr == field.ctrlCharAttr) {
    PutString(shown, row, column, attr);
    return;
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    uint8_t ch = uint8_t(shown[i]);
    if (ch < 0x20)
      PutString(std::string(1, char(ch + 0x40)), row, column + int(i), field.ctrlCharAttr);
    else
      PutString(std::string_view(&shown[i], 1), row, column + int(i), attr);
  }
}

void DrawField(const EntryScreen& screen, const EntryField& field, bool current) {
  // Delimiters go one column either side of the field, and only when both are set; the current
  // field's pair uses its own attribute.
  if (screen.leftDelimiter != 0 && screen.rightDelimiter != 0) {
    uint8_t attr = current ? screen.currentDelimiterAttr : screen.delimiterAttr;
    int row = AbsRow(screen, field.fieldRow), column = AbsColumn(screen, field.fieldColumn);
    PutString(std::string(1, char(screen.leftDelimiter)), row, column - 1, attr);
    PutString(std::string(1, char(screen.rightDelimiter)), row, column + field.width, attr);
  }
  // Draws the accepted edit text from its start in fieldAttr; while a field is being edited, the
  // editors draw over it in selectedAttr with their own scroll.
  WriteFieldText(screen, field, field.editText, field.fieldAttr, 0);
}

// Thick cursor for insert mode, underline for overwrite.
void ApplyInsertShape() { InsertMode ? CursorThick() : CursorUnderline(); }

// Puts back the cursor shape an editor found on entry.
class CursorShapeKeeper {
 public:
  // Saves the cursor's start and end lines as one word on construction and puts them back on
  // destruction, so an editor may change the shape freely.
  CursorShapeKeeper() : lines_(CursorLines()) {}
  ~CursorShapeKeeper() { CursorSetLines(uint8_t(lines_ >> 8), uint8_t(lines_ & 0xFF)); }

 private:
  uint16_t lines_;
};

// The field and column a click asked for, and the field whose next edit
// starts at a clicked column.
EntryField* clickedField = nullptr;
// The column is absolute on the screen; MouseCommand sets both values and EditEntryScreen reads
// them when a field is left with FieldClicked.
int clickedColumn = 0;
// Set by EntryPlaceCursorAt and taken by the next EditPictureField of that field; both editors
// clear it when they start, and DisposeEntryScreen clears it when its field is deleted.
EntryField* placeField = nullptr;
int placeColumn = 0;

bool Editable(const EntryField* field);

// A click as an entry command: on a field FieldClicked, elsewhere
// ClickedOutside or nothing; any other mouse event is nothing.
uint8_t MouseCommand(const EntryScreen& screen) {
  // Mouse events other than a click give no command.
  if (!MouseClicked(Key::Mouse)) return C(Cmd::NoCommand);
  // EntryFieldAt finds only editable fields, so a click on a skipped field counts as a click
  // outside.
  clickedField = EntryFieldAt(screen, MouseLast.column, MouseLast.row);
  clickedColumn = MouseLast.column;
  if (clickedField) return C(Cmd::FieldClicked);
  return screen.endOnClickOutside ? C(Cmd::ClickedOutside) : C(Cmd::NoCommand);
}

// A command from the entry key table, as the editor with the given set takes it.
uint8_t ReadEntryCommand(const EntryScreen& screen, const EntryCommandSet& allowed, KeyCode& key) {
  uint8_t command = ReadCommand(EntryKeyTable, EntryReadKeyHook, key);
  // Mouse commands return before the command set is checked, so a click is acted on even on a
  // read-only screen and never beeps.
  if (key == Key::Mouse) return MouseCommand(screen);
  // A paste replaces whatever the table gave, then meets the set check like any command; the
  // read-only set leaves out Pasted (45), so a paste does nothing there.
  if (key == Key::Paste) command = C(Cmd::Pasted);
  // A key that carries a character but is bound to Increment or Decrement is typed as that
  // character instead.
  if ((command == C(Cmd::Increment) || command == C(Cmd::Decrement)) && Key::KeyChar(key) != 0)
    command = C(Cmd::TypeChar);
  // Numbers beyond the set's size count as not allowed; with beepOnRejected each refused command
  // beeps.
  if (command >= allowed.size() || !allowed.test(command)) command = C(Cmd::NoCommand);
  if (command == C(Cmd::NoCommand) && screen.beepOnRejected) Beep();
  return command;
}

// In a one-field screen only Enter and the commands that end a screen leave the field.
bool MayLeave(const EntryField& field, uint8_t trigger) {
  // Trigger values from PageDown (26) up include PageUp, FirstField, LastField, the user exits,
  // DoneScreen, QuitScreen and the mouse and paste commands; PrevField, FieldDown and FieldUp, the
  // commands between, keep the cursor in an only field.
  if (!(field.positionFlags & EntryOnlyFieldFlag)) return true;
  return trigger == C(Cmd::NextField) || trigger >= C(Cmd::PageDown);
}

void CallHelp(const EntryField& field) {
  // Without a help hook, FieldHelp does nothing.
  if (EntryHelpHook) EntryHelpHook(EntryHelpModuleCode, nullptr, field.helpNumber);
}

// Runs the field's validation on text; on refusal the edit text is put back
// and the error reported. True when the text became the field's edit text.
bool Validate(EntryScreen& screen, EntryField& field, const std::string& text) {
  // The candidate becomes the edit text before validation, because validators such as CheckNumber
  // read field.editText; on refusal the old text comes back and preEditHook runs again, so the
  // screen can show its state before the edit.
  std::string previous = field.editText;
  field.editText = text;
  if (!field.validate) return true;
  uint8_t code = 0;
  std::string message;
  if (field.validate(field, code, message)) return true;
  field.editText = previous;
  ReportError(screen, code, message);
  if (screen.preEditHook) screen.preEditHook(screen);
  return false;
}

// A paste as the characters a field types: its line breaks are left out (a
// blank in their place would be a digit's place in a number's picture).
std::string PasteTyped(std::string_view text) {
  std::string typed(text);
  // Only '\n' is removed; a '\r' stays and is typed or refused like any other byte.
  std::erase(typed, '\n');
  return typed;
}

// A field counts as numeric by its validator, so any field validated with CheckNumber pastes
// numbers this way.
bool IsNumberField(const EntryField& field) { return field.validate == CheckNumber; }

// A paste into a number field gives it the first whole number in the paste,
// its leading zeros dropped and a "-" just before it kept where the picture
// takes one. A paste with no digit, or whose number has more digits than the
// field has places, is refused as a number out of range is (nothing: it
// would be cut into another number).
std::optional<std::string> PastedNumber(EntryScreen& screen, const EntryField& field) {
  // For the paste "Qty: -007 units" into "#####", the first digit is at index 6 and the digits
  // "007" become "7"; the '-' at index 5 is kept because the last edit position, '#', takes '-',
  // so the result is "-7".
  std::string_view text = PasteLast.text;
  size_t first = text.find_first_of("0123456789");
  if (first == std::string_view::npos) {
    ReportError(screen, EntryErrorNumberFormat, "Invalid number format.");
    return std::nullopt;
  }
  size_t end = text.find_first_not_of("0123456789", first);
  std::string_view digits = text.substr(first, end == std::string_view::npos ? end : end - first);
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  std::vector<int> places = EditPositions(field.picture);
  // The sign is kept only when the last edit position's picture character takes '-', and never for
  // zero, so "-0" is never produced.
  bool sign = first > 0 && text[first - 1] == '-' && digits != "0" && !places.empty() &&
              Accepts(uint8_t(field.picture[places.back()]), '-');
  std::string number = (sign ? "-" : "") + std::string(digits);
  // The sign uses a place, so "-123" needs four edit positions.
  if (number.size() > places.size()) {
    ReportError(screen, EntryErrorNumberRange, "Number is out of range.");
    return std::nullopt;
  }
  return number;
}

// ---- The picture editor ----

struct PictureEditor {
  EntryScreen& screen;
  EntryField& field;
  // The editor's copy of the edit text, always as long as the picture; the field's edit text
  // changes only through Validate when the field is left.
  std::string work;
  std::vector<int> edits;
  int cursor = 0;  // index into edits; edits.size() is past the end
  // The first character of work shown when the picture is wider than the field; Draw moves it to
  // keep the cursor visible.
  size_t scroll = 0;

  int Count() const { return int(edits.size()); }
  char& At(int index) { return work[edits[index]]; }
  // Returns an index into edits, or -1 when every edit position is blank.
  int LastNonBlank() {
    for (int i = Count() - 1; i >= 0; --i)
      if (At(i) != ' ') return i;
    return -1;
  }
  // Removes the character at index; the rest move left and a blank enters at the end.
  void RemoveAt(int index) {
    // Characters move only between edit positions, so the literals stay where they are.
    for (int i = index; i < Count() - 1; ++i) At(i) = At(i + 1);
    At(Count() - 1) = ' ';
  }
  void Load() {
    // The text is padded or cut to the picture's length, so every index in edits falls inside
    // work.
    work = field.editText;
    work.resize(field.picture.size(), ' ');
  }

  // Start modes: 0 gives the first edit position; 1 the last (arriving by CursorLeft); 2 the start
  // of the last run of adjacent edit positions (PrevTab); 3 the start of the last word (WordLeft).
  // For "99-999", edits are 0,1,3,4,5, and mode 2 walks from index 4 back to index 2, which is
  // column 3.
  void Place(int startMode) {
    int last = Count() - 1;
    cursor = 0;
    if (last < 0) return;
    if (startMode == 1) {
      cursor = last;
    } else if (startMode == 2) {
      cursor = last;
      while (cursor > 0 && edits[cursor - 1] == edits[cursor] - 1) --cursor;
    } else if (startMode == 3) {
      int word = LastNonBlank();
      cursor = std::max(word, 0);
      while (cursor > 0 && At(cursor - 1) != ' ') --cursor;
    }
  }

  void Draw() {
    // The cursor may stand one past the last position after typing; clamping brings it back onto a
    // real position before drawing.
    cursor = std::clamp(cursor, 0, std::max(Count() - 1, 0));
    size_t position = edits.empty() ? 0 : size_t(edits[cursor]);
    if (position < scroll) scroll = position;
    // With width 10 and the cursor at column 14 from scroll 0, scroll becomes 5, so columns 5 to
    // 14 are shown.
    if (field.width > 0 && position >= scroll + field.width) scroll = position - field.width + 1;
    WriteFieldText(screen, field, work, field.selectedAttr, scroll);
    CursorMoveAbs(AbsColumn(screen, field.fieldColumn) + int(position - scroll),
                  AbsRow(screen, field.fieldRow));
  }

  // Moves past the end: with AutoAdvance the field is left, else the cursor stays on the last.
  uint8_t PastEnd() {
    // With AutoAdvance, running past the end leaves the field as NextField would; otherwise the
    // cursor rests on the last position and typing overwrites it.
    if (field.options & EntryAutoAdvance) return C(Cmd::NextField);
    cursor = Count() - 1;
    return 0;
  }

  uint8_t Type(uint8_t ch) {
    // Each character is checked against the picture character under the cursor; a field with no
    // edit positions takes nothing.
    if (Count() == 0 || !Accepts(uint8_t(field.picture[edits[cursor]]), ch)) {
      if (screen.beepOnRejected) Beep();
      return 0;
    }
    int last = Count() - 1;
    // Insert mode shifts the characters from the cursor right by one. When the last position holds
    // a character, typing is refused unless EntryPushOverflow lets that character drop off. At the
    // last position, or in a one-position field, the character overwrites.
    if (InsertMode && Count() > 1 && cursor < last) {
      if (At(last) != ' ' && !(field.options & EntryPushOverflow)) return 0;
      for (int i = last; i > cursor; --i) At(i) = At(i - 1);
    }
    At(cursor) = char(ch);
    if (++cursor > last) return PastEnd();
    return 0;
  }

  // A paste typed from the cursor, stopping at the field's end: it never
  // leaves the field. Characters the picture refuses are left out. A number
  // field takes the paste's number in place of its own.
  void TypePaste() {
    // The paste's number replaces the whole field, laid in from the left with blanks after it; the
    // cursor goes just after the number, or onto the last place when it fills the field.
    if (IsNumberField(field)) {
      std::optional<std::string> number = PastedNumber(screen, field);
      if (!number) return;
      for (int i = 0; i < Count(); ++i) At(i) = i < int(number->size()) ? (*number)[size_t(i)] : ' ';
      cursor = std::min(int(number->size()), Count() - 1);
      return;
    }
    bool refused = false;
    for (uint8_t ch : PasteTyped(PasteLast.text)) {
      if (Count() == 0) return;
      if (!Accepts(uint8_t(field.picture[edits[cursor]]), ch)) {
        refused = true;
        continue;
      }
      bool atLast = cursor == Count() - 1;
      // A paste stops once a character lands in the last position or Type asks to leave, and the
      // cursor is put on the last position, so the paste never leaves the field.
      if (Type(ch) != 0 || atLast) {
        cursor = Count() - 1;
        break;
      }
    }
    if (refused && screen.beepOnRejected) Beep();
  }

  // Acts on one command; returns the command the field is left with, or 0.
  uint8_t Act(uint8_t command, KeyCode key) {
    // Computed once, before the command changes anything.
    int count = Count(), last = count - 1, lastNonBlank = LastNonBlank();
    bool exitLeft = field.options & EntryExitLeft;
    switch (Cmd(command)) {
      case Cmd::TypeChar: return Type(Key::KeyChar(key));
      case Cmd::Literal: {
        // When control characters share the selected attribute they could not be told apart on
        // screen, so literal entry does nothing.
        if (field.ctrlCharAttr == field.selectedAttr) return 0;
        // While the literal key is awaited the cursor is a full block; the next key is taken raw,
        // so a control key is typed as its byte.
        CursorFull();
        KeyCode literal = EntryReadKeyHook();
        ApplyInsertShape();
        // A click or a paste is no character to take literally.
        if (literal == Key::Mouse || literal == Key::Paste) return 0;
        return Type(Key::KeyChar(literal));
      }
      // Restore goes back to the field's accepted edit text, which is the text on entry or the
      // last text that passed the checks.
      case Cmd::Restore: Load(); cursor = 0; return 0;
      case Cmd::FieldStart: cursor = 0; return 0;
      // Just after the last non-blank character, but never past the last position: with five
      // places, "ab   " puts the cursor on index 2, and a full field puts it on index 4.
      case Cmd::FieldEnd: cursor = std::min(lastNonBlank + 1, std::max(last, 0)); return 0;
      case Cmd::CursorLeft:
        // At the first position with EntryExitLeft, CursorLeft leaves the field, and
        // EditEntryScreen starts the previous field at its last position.
        if (cursor > 0) --cursor;
        else if (exitLeft) return command;
        return 0;
      case Cmd::CursorRight:
        if (cursor < last) ++cursor;
        else if (field.options & EntryAutoAdvance) return C(Cmd::NextField);
        return 0;
      case Cmd::WordLeft: {
        // From the first position, WordLeft leaves the field only with EntryExitLeft.
        if (cursor == 0) return exitLeft ? command : 0;
        int i = cursor - 1;
        while (i > 0 && (i > lastNonBlank || At(i) == ' ')) --i;
        while (i > 0 && At(i - 1) != ' ') --i;
        cursor = i;
        return 0;
      }
      case Cmd::WordRight: {
        if (count == 0) return 0;
        // On or past the last word, WordRight acts as a move past the end.
        if (cursor >= lastNonBlank) return PastEnd();
        int i = cursor;
        while (i < count && At(i) != ' ') ++i;
        while (i < count && At(i) == ' ') ++i;
        cursor = std::min(i, lastNonBlank + 1);
        return cursor > last ? PastEnd() : 0;
      }
      case Cmd::DeleteLeft:
        // Backspace and Delete pull the rest of the edit positions left, and a blank enters at the
        // end; a one-position field ignores them.
        if (count > 1 && cursor > 0) RemoveAt(--cursor);
        return 0;
      case Cmd::DeleteChar:
        if (count > 1 && cursor <= lastNonBlank) RemoveAt(cursor);
        return 0;
      case Cmd::ClearField:
        if (count > 1) {
          for (int i = 0; i < count; ++i) At(i) = ' ';
          cursor = 0;
        }
        return 0;
      case Cmd::DeleteToEnd:
        // Blanks from the cursor to the end of the edit positions.
        if (cursor != last)
          for (int i = cursor; i < count; ++i) At(i) = ' ';
        return 0;
      case Cmd::DeleteToStart:
        // Removing the first character cursor times drops everything before the cursor and pulls
        // the rest to the start.
        for (int n = cursor; n > 0; --n) RemoveAt(0);
        cursor = 0;
        return 0;
      case Cmd::DeleteWord: {
        if (count == 0 || cursor > lastNonBlank) return 0;
        // Removes the word under the cursor; each removal pulls in a blank at the end, and the
        // count bound ends the loop even when the field holds one word.
        for (int n = 0; n < count && At(cursor) != ' '; ++n) RemoveAt(cursor);
        bool textFollows = false;
        for (int i = cursor + 1; i < count; ++i) textFollows |= At(i) != ' ';
        // Blanks after the word are removed only when more text follows, so the next word moves up
        // to the cursor.
        if (textFollows)
          for (int n = 0; n < count && At(cursor) == ' '; ++n) RemoveAt(cursor);
        return 0;
      }
      case Cmd::ToggleInsert:
        InsertMode = !InsertMode;
        ApplyInsertShape();
        return 0;
      case Cmd::FieldHelp: CallHelp(field); return 0;
      // For edits 0,1,3,4,5 with the cursor on index 0, index 2 starts a new run at column 3, so
      // the cursor moves there.
      case Cmd::NextTab: {
        // To the next run of edit positions, or out of the field from the last run.
        for (int i = cursor + 1; i < count; ++i)
          if (edits[i] != edits[i - 1] + 1) {
            cursor = i;
            return 0;
          }
        return C(Cmd::NextField);
      }
      // PrevTab always leaves the field backwards; the previous field then starts at its last run.
      case Cmd::PrevTab: return command;
      // Drops the edits of this visit; EditEntryScreen then rebuilds the text from the variable,
      // so nothing changes.
      case Cmd::QuitScreen: Load(); return command;
      case Cmd::FieldClicked:
        // A click on another field leaves this one through its checks; a click on this field only
        // moves the cursor.
        if (clickedField != &field) return command;
        PlaceAt(clickedColumn);
        return 0;
      case Cmd::ClickedOutside: return command;
      case Cmd::Pasted:
        if (screen.endOnPaste) return command;
        TypePaste();
        return 0;
      default:
        // NextField (22) through DoneScreen (41) leave the field when not handled above; any other
        // command does nothing here.
        if (command >= C(Cmd::NextField) && command <= C(Cmd::DoneScreen)) return command;
        return 0;
    }
  }

  // The cursor to the edit position at or before an absolute screen column.
  void PlaceAt(int column) {
    // The column becomes an index into work, counting the scroll. With the field at column 10,
    // scroll 0 and edits 0,1,3,4, a click at column 13 puts the cursor on index 2, and a click on
    // the literal at column 12 puts it on index 1.
    int offset = column - AbsColumn(screen, field.fieldColumn) + int(scroll);
    cursor = 0;
    while (cursor + 1 < Count() && edits[cursor + 1] <= offset) ++cursor;
  }
};

// ---- The right-aligned number editor ----

struct NumberEditor {
  EntryScreen& screen;
  EntryField& field;
  std::vector<int> edits;
  std::string digits;  // as typed, without blanks
  // Whether a '-' is shown before the digits; when set, it uses one edit position.
  bool sign = false;

  // The places left after the digits; when the sign is set it takes one of them, and callers
  // subtract it.
  int Free() const { return int(edits.size()) - int(digits.size()); }

  void Load() {
    // Only edit positions count, so the literals of the picture drop out; "0" becomes no digits,
    // and more digits than places keep the rightmost ones.
    std::string text(TrimmedBlanks(EditCharacters(field, field.editText)));
    sign = !text.empty() && text[0] == '-';
    if (sign) text.erase(0, 1);
    if (text == "0") text.clear();
    if (text.size() > edits.size()) text.erase(0, text.size() - edits.size());
    digits = text;
  }

  // Empty digits show as "0". With the picture "9999", the digits "12" and the sign set, the text
  // "-12" is laid from the right, giving " -12".
  std::string Display() const {
    std::string text = sign ? "-" : "";
    text += digits.empty() ? "0" : digits;
    return LayIntoPicture(field.picture, text, true);
  }

  void Draw() {
    WriteFieldText(screen, field, Display(), field.selectedAttr, 0);
    // The cursor always sits on the last edit position, because digits enter from the right.
    int last = edits.empty() ? 0 : edits.back();
    CursorMoveAbs(AbsColumn(screen, field.fieldColumn) + last, AbsRow(screen, field.fieldRow));
  }

  uint8_t Type(uint8_t ch) {
    int count = int(edits.size());
    // Blanks are refused, and every character is checked against the last edit position's picture
    // character only.
    if (count == 0 || ch == ' ' || !Accepts(uint8_t(field.picture[edits.back()]), ch)) {
      if (screen.beepOnRejected) Beep();
      return 0;
    }
    // A '-' toggles the sign; it can be set only while a place is free.
    if (ch == '-') {
      if (sign) sign = false;
      else if (Free() > 0) sign = true;
    } else if (InsertMode && Free() > (sign ? 1 : 0)) {
      if (!(digits.empty() && ch == '0')) digits.push_back(char(ch));
    } else if (!InsertMode || count == 1) {
      if (ch != '0') {
        if (digits.empty()) digits.push_back(char(ch));
        else digits.back() = char(ch);
      }
    }
    // With three places, the digits "12" and the sign set, no place is left, so with AutoAdvance
    // the field is left at once.
    if (Free() - (sign ? 1 : 0) <= 0 && (field.options & EntryAutoAdvance))
      return C(Cmd::NextField);
    return 0;
  }

  // As typed, up to a full field: it never leaves the field. A number field
  // takes the paste's number in place of its own.
  void TypePaste() {
    if (IsNumberField(field)) {
      std::optional<std::string> number = PastedNumber(screen, field);
      if (!number) return;
      // PastedNumber has already checked that the number, sign included, fits the places.
      sign = (*number)[0] == '-';
      digits = number->substr(sign ? 1 : 0);
      if (digits == "0") digits.clear();
      return;
    }
    bool refused = false;
    for (uint8_t ch : PasteTyped(PasteLast.text)) {
      if (edits.empty()) return;
      if (ch == ' ' || !Accepts(uint8_t(field.picture[edits.back()]), ch)) {
        refused = true;
        continue;
      }
      // Type asks to leave only when the field is full and has AutoAdvance; the paste stops there
      // and stays in the field.
      if (Type(ch) != 0) break;
    }
    if (refused && screen.beepOnRejected) Beep();
  }

  uint8_t Act(uint8_t command, KeyCode key) {
    switch (Cmd(command)) {
      case Cmd::TypeChar: return Type(Key::KeyChar(key));
      case Cmd::DeleteLeft:
      case Cmd::DeleteChar:
        // Backspace and Delete both drop the rightmost digit; with no digits left they clear the
        // sign.
        if (digits.empty()) {
          sign = false;
        } else {
          digits.pop_back();
          if (digits == "0") digits.clear();
        }
        return 0;
      case Cmd::ClearField: digits.clear(); sign = false; return 0;
      case Cmd::Restore: Load(); return 0;
      case Cmd::QuitScreen: Load(); return command;
      // The cursor never moves inside a number, so the right-moving commands go straight to the
      // next field.
      case Cmd::CursorRight:
      case Cmd::WordRight:
      case Cmd::NextTab: return C(Cmd::NextField);
      case Cmd::CursorLeft:
      case Cmd::WordLeft:
      // The left-moving commands leave backwards at once, whatever EntryExitLeft says.
      case Cmd::PrevTab: return command;
      case Cmd::ToggleInsert:
        InsertMode = !InsertMode;
        ApplyInsertShape();
        return 0;
      case Cmd::FieldHelp: CallHelp(field); return 0;
      // The cursor of a number stays at its right end.
      case Cmd::FieldClicked: return clickedField == &field ? 0 : command;
      case Cmd::ClickedOutside: return command;
      case Cmd::Pasted:
        if (screen.endOnPaste) return command;
        TypePaste();
        return 0;
      default:
        if (command >= C(Cmd::NextField) && command <= C(Cmd::DoneScreen)) return command;
        return 0;
    }
  }
};

// ---- Moving between fields ----

bool Editable(const EntryField* field) { return field && !(field->options & EntrySkip); }

// Walks back past fields marked EntrySkip; returns null when no editable field lies before.
EntryField* PrevEditable(EntryField* field) {
  for (field = field->prev; field && !Editable(field); field = field->prev) {
  }
  return field;
}

// Walks forward past fields marked EntrySkip; returns null when no editable field follows.
EntryField* NextEditable(EntryField* field) {
  for (field = field->next; field && !Editable(field); field = field->next) {
  }
  return field;
}

// The first field added on the row, whatever its column or skip option.
EntryField* FirstOnRow(const EntryScreen& screen, int row) {
  for (EntryField* field = screen.firstField; field; field = field->next)
    if (field->fieldRow == row) return field;
  return nullptr;
}

EntryField* NextOnRow(EntryField* field) {
  int row = field->fieldRow;
  for (field = field->next; field; field = field->next)
    if (field->fieldRow == row) return field;
  return nullptr;
}

// The field on a row under the cursor column: the last one starting at or left
// of it, else the nearest editable one to the right.
EntryField* ChooseOnRow(EntryField* first, int column) {
  // With editable fields at columns 5, 20 and 40 and the cursor at column 25, the walk stops at 20
  // and chooses it. If 20 were skipped, 5 would be chosen; with the cursor at column 2 and 5
  // skipped, the next editable field to the right is chosen.
  EntryField* walk = first;
  EntryField* remembered = nullptr;
  for (EntryField* next = NextOnRow(walk); next && next->fieldColumn <= column;
       next = NextOnRow(walk)) {
    if (Editable(walk)) remembered = walk;
    walk = next;
  }
  if (Editable(walk)) return walk;
  if (remembered) return remembered;
  for (EntryField* right = NextOnRow(walk); right; right = NextOnRow(right))
    if (Editable(right)) return right;
  return nullptr;
}

// Up (step -1) or down (step +1) by rows; null means before the first or past the last.
EntryField* FieldByRow(const EntryScreen& screen, EntryField* current, int column, int step) {
  // Finds the nearest row in the given direction that has fields and chooses on it; when it has no
  // editable field, the search goes on to the row after it.
  int row = current->fieldRow;
  EntryField* field = current;
  for (;;) {
    EntryField* candidate = step < 0 ? field->prev : field->next;
    while (candidate && !(step < 0 ? candidate->fieldRow < row : candidate->fieldRow > row))
      candidate = step < 0 ? candidate->prev : candidate->next;
    if (!candidate) return nullptr;
    row = candidate->fieldRow;
    field = FirstOnRow(screen, row);
    if (EntryField* chosen = ChooseOnRow(field, column)) return chosen;
    // Upward, the search goes on from the first field on the row just tried; downward it goes on
    // from the field that reached that row.
    if (step > 0) field = candidate;
  }
}

EntryField* FieldByNumber(const EntryScreen& screen, uint16_t number) {
  for (EntryField* field = screen.firstField; field; field = field->next)
    if (field->number == number) return field;
  return nullptr;
}

void PreparePositions(EntryScreen& screen) {
  EntryField* first = screen.firstField;
  EntryField* last = screen.lastField;
  while (first && !Editable(first)) first = first->next;
  while (last && !Editable(last)) last = last->prev;
  // Rows of the first and last editable fields, 0 when none is editable.
  screen.firstRow = first ? first->fieldRow : 0;
  screen.lastRow = last ? last->fieldRow : 0;
  // A one-field screen ends with PageUp or PageDown when left, cannot auto-advance or exit left,
  // and is marked as the only field, so MayLeave holds it there.
  if (screen.fieldCount == 1) {
    screen.wrapMode = 2;
    first = screen.firstField;
    first->options &= uint16_t(~(EntryAutoAdvance | EntryExitLeft));
    first->positionFlags |= EntryFirstFieldFlag | EntryLastFieldFlag | EntryOnlyFieldFlag;
  } else if (screen.wrapMode == 0) {
    screen.firstField->options &= uint16_t(~EntryExitLeft);
    screen.firstField->positionFlags |= EntryFirstFieldFlag;
    screen.lastField->options &= uint16_t(~EntryAutoAdvance);
    screen.lastField->positionFlags |= EntryLastFieldFlag;
  }
}

// Direction 0 rebuilds the edit text from the variable; direction 1 stores the edit text into the
// variable; a field without a converter does neither.
void Convert(EntryField& field, int direction) {
  if (field.convert) field.convert(field, direction);
}

void TrimField(EntryField& field) {
  // Trimming happens only when every picture character is an edit position, so no literal is moved
  // off its place.
  if (!(field.options & EntryTrimBlanks)) return;
  for (unsigned char ch : field.picture)
    if (!IsEditPosition(ch)) return;
  field.editText = std::string(TrimmedBlanks(field.editText));
}

bool Blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// Text that does not parse stores 0.
int32_t ReadOrZero(const EntryField& field) {
  int32_t value = 0;
  return ReadNumberText(field, field.editText, value) ? value : 0;
}

template <typename T>
T* NumberVariable(EntryField& field) {
  // Null when the field's variable holds another type, and then the conversion does nothing.
  T* const* variable = std::get_if<T*>(&field.variable);
  return variable ? *variable : nullptr;
}

template <typename T>
void ConvertNumber(EntryField& field, int direction) {
  T* variable = NumberVariable<T>(field);
  if (!variable) return;
  if (direction == 0)
    field.editText = NumberEditText(field, int32_t(*variable));
  else
    *variable = T(uint32_t(ReadOrZero(field)));  // the low bits of the value, as stored
}

EntryField* AddField(EntryScreen& screen, std::string_view prompt, int promptRow, int promptColumn,
                     std::string_view picture, int fieldRow, int fieldColumn, int width) {
  // Adding to a screen that InitEntryScreen never prepared ends the program.
  if (!Valid(screen)) FatalError(screen, EntryErrorInvalidScreen, "");
  if (screen.fieldCount >= EntryMaxFields)
    FatalError(screen, EntryErrorTooManyFields, "Too many edit fields.");
  // Rows above 127 are refused; so are positions no byte can hold.
  auto outside = [](int value, int high) { return value < 0 || value > high; };
  // Rows above 127 and columns above 255 end the program, as do negative values.
  if (outside(fieldRow, 127) || outside(promptRow, 127) || outside(fieldColumn, 255) ||
      outside(promptColumn, 255))
    FatalError(screen, EntryErrorRowOutOfRange, "Number is out of range.");
  width = std::clamp(width, 0, 255);
  EntryField* field = nullptr;
  try {
    field = new EntryField;
    // An empty picture becomes width times 'X'; a picture keeps at most 254 characters.
    field->picture = picture.empty() ? std::string(size_t(width), 'X')
                                     : std::string(picture.substr(0, 254));
    if (field->picture.size() > 254) field->picture.resize(254);
    field->prompt = std::string(prompt.substr(0, 255));
    field->editText.reserve(field->picture.size());
  } catch (const std::bad_alloc&) {
    delete field;
    FatalError(screen, EntryErrorNoMemory, "Insufficient memory");
  }
  // A width of 0, or one at least the picture's length, gives the full length; a narrower width
  // makes the field scroll, so a 40-character picture with width 20 shows 20 at a time.
  if (width == 0 || size_t(width) >= field->picture.size()) width = int(field->picture.size());
  field->width = uint8_t(width);
  field->promptRow = uint8_t(promptRow);
  field->promptColumn = uint8_t(promptColumn);
  field->fieldRow = uint8_t(fieldRow);
  field->fieldColumn = uint8_t(fieldColumn);
  field->promptAttr = promptColour;
  field->fieldAttr = fieldColour;
  field->selectedAttr = selectedColour;
  field->ctrlCharAttr = ctrlCharColour;
  field->padChar = padCharacter;
  field->options = EntryOptions;
  // A '.', '$' or ',' in the picture marks the field EntryFormatted.
  if (field->picture.find_first_of(".$,") != std::string::npos) field->options |= EntryFormatted;
  // Field numbers count from 0 in the order fields are added, which is also their order in the
  // list.
  field->number = screen.fieldCount++;
  field->prev = screen.lastField;
  if (screen.lastField)
    screen.lastField->next = field;
  else
    screen.firstField = field;
  screen.lastField = field;
  return field;
}

template <typename T>
void AddNumberField(EntryScreen& screen, std::string_view prompt, int promptRow, int promptColumn,
                    std::string_view picture, int fieldRow, int fieldColumn, uint16_t helpNumber,
                    T low, T high, T& variable, EntryConvertProc convert) {
  // A number field is as wide as its picture.
  EntryField* field =
      AddField(screen, prompt, promptRow, promptColumn, picture, fieldRow, fieldColumn, 0);
  // Every number field is validated by CheckNumber against the range below before its text can
  // reach the variable.
  field->helpNumber = helpNumber;
  field->validate = CheckNumber;
  field->convert = convert;
  field->variable = &variable;
  // Equal bounds mean no range: 0 and 0 for a uint8_t becomes 0 to 255.
  if (low == high) {
    low = std::numeric_limits<T>::min();
    high = std::numeric_limits<T>::max();
  }
  field->rangeLow = int32_t(low);
  field->rangeHigh = int32_t(high);
}

}  // namespace

void EntryStartup() {
  EntryOptions = EntryDefaultOptions;
  promptColour = fieldColour = selectedColour = ctrlCharColour = 0x07;
  padCharacter = ' ';
  InsertMode = true;
  ShowCtrlChars = true;
  EntryHelpHook = nullptr;
  EntryReadKeyHook = KeyWait;
  EntryPendingHook = nullptr;
  // Both editors allow all commands from TypeChar to Pasted; the number editor then loses Literal
  // and the three delete-to commands, which need a cursor inside the text.
  EntryPictureCommands = CommandRange(1, 45);
  EntryNumberCommands = CommandRange(1, 45);
  for (Cmd removed : {Cmd::Literal, Cmd::DeleteToEnd, Cmd::DeleteToStart, Cmd::DeleteWord})
    EntryNumberCommands.reset(C(removed));
  // Read-only screens get only moves, help, insert toggle, tabs, field changes, screen endings and
  // the two mouse commands: no typing, deleting or pasting.
  EntryReadOnlyCommands = CommandRange(4, 9) | CommandRange(16, 19) | CommandRange(22, 44);
}

// ---- Setting up ----

void InitEntryScreen(EntryScreen& screen) {
  // Starts from empty fields and hooks; the window is always the whole screen, 0-based.
  screen = EntryScreen{};
  screen.checkValue = EntryScreenCheckValue;
  screen.checkZero = 0;
  screen.windowLeft = 0;
  screen.windowTop = 0;
  screen.windowRight = ScreenCols - 1;
  screen.windowBottom = ScreenRows - 1;
  screen.scrollAttr = ScreenAttr;
}

// 0 stops at the first and last fields, 1 wraps around, 2 ends the screen with PageUp or PageDown.
void SetWrapMode(EntryScreen& screen, uint8_t mode) { screen.wrapMode = mode; }

void SetDelimiters(EntryScreen& screen, uint8_t left, uint8_t right, uint8_t attr,
                   uint8_t currentAttr) {
  screen.leftDelimiter = left;
  screen.rightDelimiter = right;
  screen.delimiterAttr = attr;
  screen.currentDelimiterAttr = currentAttr;
}

void SetPostEditHook(EntryScreen& screen, EntryScreenProc hook) { screen.postEditHook = hook; }

// Each colour goes through MonoAdjust and applies only to fields added later.
void SetPromptColour(uint8_t attr) { promptColour = MonoAdjust(attr); }
void SetFieldColour(uint8_t attr) { fieldColour = MonoAdjust(attr); }
void SetSelectedColour(uint8_t attr) { selectedColour = MonoAdjust(attr); }
void SetCtrlCharColour(uint8_t attr) { ctrlCharColour = MonoAdjust(attr); }

void SetTrimBlanks(bool on) {
  EntryOptions = on ? EntryOptions | EntryTrimBlanks : EntryOptions & ~EntryTrimBlanks;
}

void SetNumericEntry(bool on) {
  EntryOptions = on ? EntryOptions | EntryNumericEntry : EntryOptions & ~EntryNumericEntry;
}

void AddStringField(EntryScreen& screen, std::string_view prompt, int promptRow, int promptColumn,
                    std::string_view picture, int fieldRow, int fieldColumn, int width,
                    uint16_t helpNumber, EntryValidateProc validate, std::string& variable,
                    size_t maxLength) {
  EntryField* field =
      AddField(screen, prompt, promptRow, promptColumn, picture, fieldRow, fieldColumn, width);
  field->helpNumber = helpNumber;
  field->validate = validate;
  field->convert = ConvertString;
  field->variable = EntryStringVariable{&variable, maxLength};
}

void AddLongIntField(EntryScreen& screen, std::string_view prompt, int promptRow, int promptColumn,
                     std::string_view picture, int fieldRow, int fieldColumn, uint16_t helpNumber,
                     int32_t low, int32_t high, int32_t& variable) {
  AddNumberField(screen, prompt, promptRow, promptColumn, picture, fieldRow, fieldColumn,
                 helpNumber, low, high, variable, ConvertLongInt);
}

void AddWordField(EntryScreen& screen, std::string_view prompt, int promptRow, int promptColumn,
                  std::string_view picture, int fieldRow, int fieldColumn, uint16_t helpNumber,
                  uint16_t low, uint16_t high, uint16_t& variable) {
  AddNumberField(screen, prompt, promptRow, promptColumn, picture, fieldRow, fieldColumn,
                 helpNumber, low, high, variable, ConvertWord);
}

void AddByteField(EntryScreen& screen, std::string_view prompt, int promptRow, int promptColumn,
                  std::string_view picture, int fieldRow, int fieldColumn, uint16_t helpNumber,
                  uint8_t low, uint8_t high, uint8_t& variable) {
  AddNumberField(screen, prompt, promptRow, promptColumn, picture, fieldRow, fieldColumn,
                 helpNumber, low, high, variable, ConvertByte);
}

void AddShortIntField(EntryScreen& screen, std::string_view prompt, int promptRow,
                      int promptColumn, std::string_view picture, int fieldRow, int fieldColumn,
                      uint16_t helpNumber, int8_t low, int8_t high, int8_t& variable) {
  AddNumberField(screen, prompt, promptRow, promptColumn, picture, fieldRow, fieldColumn,
                 helpNumber, low, high, variable, ConvertShortInt);
}

// ---- Using ----

void DrawEntryScreen(EntryScreen& screen) {
  if (!Valid(screen)) return;
  int rows = screen.windowBottom - screen.windowTop + 1;
  // The screen needs scrolling when its last field's row lies below the window.
  screen.needsScrolling = screen.lastField && screen.lastField->fieldRow > rows;
  for (EntryField* field = screen.firstField; field; field = field->next) {
    // Each field's text is rebuilt from its variable before drawing, so the screen shows the
    // variables' current values.
    Convert(*field, 0);
    // Fields whose prompt row lies outside the window are drawn neither prompt nor field.
    if (field->promptRow < 1 || field->promptRow > rows) continue;
    PutString(field->prompt, AbsRow(screen, field->promptRow),
              AbsColumn(screen, field->promptColumn), field->promptAttr);
    DrawField(screen, *field, field->number == screen.currentFieldNumber);
  }
}

uint8_t EditEntryScreen(EntryScreen& screen, uint16_t startField, bool readOnly) {
  if (!Valid(screen)) return 0;
  screen.readOnly = readOnly;
  if (screen.fieldCount == 0) return 0;
  // A start field number that does not exist becomes field 0.
  if (startField >= screen.fieldCount) startField = 0;
  EntryField* field = FieldByNumber(screen, startField);
  PreparePositions(screen);
  screen.currentField = field;
  screen.currentFieldNumber = field->number;
  DrawEntryScreen(screen);

  uint8_t arrivedWith = 0;
  for (;;) {
    screen.currentField = field;
    screen.currentFieldNumber = field->number;
    Convert(*field, 0);
    if (screen.preEditHook) screen.preEditHook(screen);
    // How the previous field was left sets where the cursor starts in this one.
    int startMode = arrivedWith == C(Cmd::CursorLeft) ? 1
                    : arrivedWith == C(Cmd::PrevTab)  ? 2
                    : arrivedWith == C(Cmd::WordLeft) ? 3
                                                      : 0;
    DrawField(screen, *field, true);
    uint8_t command;
    int leftAtColumn;
    for (;;) {
      {
        // Break checking is off while a key is being edited and comes back afterwards.
        Scoped<bool> noBreak(BreakCheck, false);
        command = (field->options & EntryNumericEntry) ? EditNumberField(screen, *field)
                                                       : EditPictureField(screen, *field, startMode);
      }
      // The absolute cursor column where the field was left; FieldUp and FieldDown use it to
      // choose the field under the cursor.
      leftAtColumn = CursorColAbs();
      screen.leftAtColumn = uint8_t(leftAtColumn);
      // A read-only screen leaves without trimming or the required check.
      if (command == C(Cmd::QuitScreen) || readOnly) break;
      TrimField(*field);
      bool userExit = command >= C(Cmd::UserExit0) && command <= C(Cmd::UserExitLast);
      // A required field that is blank is refused unless a user exit ends the screen, and editing
      // starts again at the field's start.
      if (!userExit && (field->options & EntryRequired) && Blank(field->editText)) {
        ReportError(screen, EntryErrorRequired, "Field is required.");
        startMode = 0;
        continue;
      }
      break;
    }
    // Leaving with QuitScreen keeps the variable exactly as it was: its text is
    // the one the field was entered with, rebuilt from that variable.
    if (command != C(Cmd::QuitScreen)) Convert(*field, 1);
    Convert(*field, 0);
    DrawField(screen, *field, false);
    if (screen.postEditHook) screen.postEditHook(screen);

    EntryField* next = field;
    uint8_t ending = 0;
    // Moving back from the first editable field: wrap mode 1 goes to the last field, mode 2 ends
    // the screen with PageUp, and mode 0 stays.
    auto beforeFirst = [&] {
      if (screen.wrapMode == 1) next = screen.lastField;
      else if (screen.wrapMode == 2) ending = C(Cmd::PageUp);
    };
    // Moving on from the last editable field: wrap mode 1 goes to the first field, mode 2 ends the
    // screen with PageDown, and mode 0 stays.
    auto pastLast = [&] {
      if (screen.wrapMode == 1) next = screen.firstField;
      else if (screen.wrapMode == 2) ending = C(Cmd::PageDown);
    };
    switch (Cmd(command)) {
      case Cmd::PrevTab:
      case Cmd::CursorLeft:
      case Cmd::WordLeft:
      case Cmd::PrevField:
        if (EntryField* previous = PrevEditable(field)) next = previous;
        else beforeFirst();
        break;
      case Cmd::NextField:
        if (EntryField* following = NextEditable(field)) next = following;
        else pastLast();
        break;
      case Cmd::FirstField:
        next = Editable(screen.firstField) ? screen.firstField : NextEditable(screen.firstField);
        break;
      case Cmd::LastField:
        next = Editable(screen.lastField) ? screen.lastField : PrevEditable(screen.lastField);
        break;
      case Cmd::FieldUp:
        if (EntryField* above = FieldByRow(screen, field, leftAtColumn, -1)) next = above;
        else beforeFirst();
        break;
      case Cmd::FieldDown:
        if (EntryField* below = FieldByRow(screen, field, leftAtColumn, +1)) next = below;
        else pastLast();
        break;
      case Cmd::FieldClicked:
        // The click's column is kept so that the clicked field's picture editor starts with the
        // cursor there.
        if (clickedField) {
          next = clickedField;
          EntryPlaceCursorAt(*next, clickedColumn);
        }
        break;
      case Cmd::ClickedOutside:
      case Cmd::Pasted: ending = command; break;
      default:
        // PageDown through QuitScreen end the screen, the user exits and DoneScreen among them,
        // and are returned to the caller.
        if (command >= C(Cmd::PageDown) && command <= C(Cmd::QuitScreen)) ending = command;
        break;
    }
    if (ending != 0) return ending;
    // With nowhere to go, the same field is edited again.
    if (!next) next = field;
    arrivedWith = command;
    field = next;
  }
}

EntryField* EntryFieldAt(const EntryScreen& screen, int column, int row) {
  for (EntryField* field = screen.firstField; field; field = field->next) {
    int left = AbsColumn(screen, field->fieldColumn);
    // Only editable fields count, and only the columns the field shows on screen, not its whole
    // picture.
    if (Editable(field) && AbsRow(screen, field->fieldRow) == row && column >= left &&
        column < left + field->width)
      return field;
  }
  return nullptr;
}

void EntryPlaceCursorAt(EntryField& field, int column) {
  // The placement is kept until the field's next picture edit starts.
  placeField = &field;
  placeColumn = column;
}

bool EntryStoreText(EntryField& field, std::string_view text) {
  // The text must be in picture form, exactly as long as the picture.
  if (text.size() != field.picture.size()) return false;
  // The number editor takes only what its picture allows as it is typed.
  bool numeric = field.options & EntryNumericEntry;
  // In a picture field, each edit position must accept its character; a number field skips this
  // check.
  for (size_t i = 0; i < text.size() && !numeric; ++i) {
    uint8_t picture = uint8_t(field.picture[i]);
    if (IsEditPosition(picture) && !Accepts(picture, uint8_t(text[i]))) return false;
  }
  // The text is put in editText for the validator, trimming and conversion, which all read it
  // there.
  Scoped<std::string> kept(field.editText, std::string(text));
  uint8_t code = 0;
  std::string message;
  if (field.validate && !field.validate(field, code, message)) return false;
  TrimField(field);
  Convert(field, 1);
  return true;
}

void DisposeEntryScreen(EntryScreen& screen) {
  // Pointers to a deleted field are cleared, so a later click or placement cannot use it; the
  // screen is then fresh and can take new fields.
  for (EntryField* field = screen.firstField; field;) {
    EntryField* next = field->next;
    if (field == clickedField) clickedField = nullptr;
    if (field == placeField) placeField = nullptr;
    delete field;
    field = next;
  }
  InitEntryScreen(screen);
}

// ---- Field editors ----

uint8_t EditPictureField(EntryScreen& screen, EntryField& field, int startMode) {
  CursorShapeKeeper shape;
  ApplyInsertShape();
  PictureEditor editor{screen, field, {}, EditPositions(field.picture)};
  editor.Load();
  editor.Place(startMode);
  // A pending click placement applies only to this field and is dropped either way.
  if (placeField == &field) editor.PlaceAt(placeColumn);
  placeField = nullptr;
  const EntryCommandSet& allowed = screen.readOnly ? EntryReadOnlyCommands : EntryPictureCommands;
  bool touched = false;
  for (;;) {
    editor.Draw();
    if (EntryPendingHook && !screen.readOnly) EntryPendingHook(screen, field, editor.work);
    int before = editor.cursor;
    KeyCode key = 0;
    uint8_t command = ReadEntryCommand(screen, allowed, key);
    std::string textBefore = editor.work;
    uint8_t leaving = editor.Act(command, key);
    // Records whether the text differed after any command in this visit, even when later commands
    // put it back.
    touched = touched || editor.work != textBefore;
    if (leaving == 0 || !MayLeave(field, command)) continue;
    // QuitScreen leaves without any check.
    if (leaving == C(Cmd::QuitScreen)) return leaving;
    if (!screen.readOnly) {
      // Text from the variable or a restore may hold characters the picture refuses; the cursor
      // goes to the first of them and the field stays.
      int illegal = -1;
      for (int i = 0; i < editor.Count() && illegal < 0; ++i)
        if (!Accepts(uint8_t(field.picture[editor.edits[i]]), uint8_t(editor.At(i)))) illegal = i;
      if (illegal >= 0) {
        editor.cursor = illegal;
        ReportError(screen, EntryErrorIllegalChar, "Illegal character entered.");
        continue;
      }
      if (!Validate(screen, field, editor.work)) {
        // After a refused validation the cursor goes back to where it stood before the leaving
        // command.
        editor.cursor = before;
        continue;
      }
    }
    if (touched && !screen.readOnly) ++EntryEdits;
    return leaving;
  }
}

uint8_t EditNumberField(EntryScreen& screen, EntryField& field) {
  CursorShapeKeeper shape;
  ApplyInsertShape();
  NumberEditor editor{screen, field, EditPositions(field.picture), {}};
  editor.Load();
  // The number editor has no cursor to place, so a pending placement is dropped.
  placeField = nullptr;
  const EntryCommandSet& allowed = screen.readOnly ? EntryReadOnlyCommands : EntryNumberCommands;
  bool touched = false;
  for (;;) {
    editor.Draw();
    if (EntryPendingHook && !screen.readOnly) EntryPendingHook(screen, field, editor.Display());
    KeyCode key = 0;
    uint8_t command = ReadEntryCommand(screen, allowed, key);
    std::string textBefore = editor.Display();
    uint8_t leaving = editor.Act(command, key);
    touched = touched || editor.Display() != textBefore;
    if (leaving == 0 || !MayLeave(field, command)) continue;
    // A read-only number field leaves without validation.
    if (leaving == C(Cmd::QuitScreen) || screen.readOnly) return leaving;
    if (!Validate(screen, field, editor.Display())) {
      // Validate has put back the last accepted text, and the digits are reloaded from it.
      editor.Load();
      continue;
    }
    if (touched) ++EntryEdits;
    return leaving;
  }
}

// ---- Numbers and conversions ----

bool ReadNumberText(const EntryField& field, std::string_view text, int32_t& value) {
  // Optional '+' or '-', then an optional '$' for hexadecimal, then at least one digit. Literals
  // of the picture drop out, so "-$1F" gives -31, and "1,234" in "9,999" gives 1234.
  std::string characters = EditCharacters(field, text);
  std::string_view number = TrimmedBlanks(characters);
  size_t i = 0;
  bool negative = false;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
  int base = 10;
  if (i < number.size() && number[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == number.size()) return false;
  int64_t magnitude = 0;
  for (; i < number.size(); ++i) {
    char ch = number[i];
    int digit = ch >= '0' && ch <= '9'                  ? ch - '0'
                : base == 16 && ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                : base == 16 && ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                       : -1;
    if (digit < 0) return false;
    magnitude = magnitude * base + digit;
    // The magnitude must stay below 2147483648, so values run from -2147483647 to 2147483647.
    if (magnitude >= 2147483648LL) return false;
  }
  value = int32_t(negative ? -magnitude : magnitude);
  return true;
}

std::string NumberEditText(const EntryField& field, int32_t value) {
  // Number-entry fields lay the digits in from the right, others from the left: 5 in "999" gives "
  // 5" or "5  ".
  return LayIntoPicture(field.picture, std::to_string(value), field.options & EntryNumericEntry);
}

bool CheckNumber(EntryField& field, uint8_t& code, std::string& message) {
  int32_t value = 0;
  if (!ReadNumberText(field, field.editText, value)) {
    code = EntryErrorNumberFormat;
    message = "Invalid number format.";
    return false;
  }
  if (value < field.rangeLow || value > field.rangeHigh) {
    code = EntryErrorNumberRange;
    message = "Number is out of range.";
    return false;
  }
  return true;
}

// Direction 0 cuts or pads the variable to the picture's length; direction 1 stores at most
// maxLength characters of the edit text.
void ConvertString(EntryField& field, int direction) {
  auto* variable = std::get_if<EntryStringVariable>(&field.variable);
  if (!variable || !variable->text) return;
  if (direction == 0) {
    field.editText = variable->text->substr(0, field.picture.size());
    field.editText.resize(field.picture.size(), ' ');
  } else {
    *variable->text = field.editText.substr(0, variable->maxLength);
  }
}

void ConvertLongInt(EntryField& field, int direction) { ConvertNumber<int32_t>(field, direction); }
void ConvertWord(EntryField& field, int direction) { ConvertNumber<uint16_t>(field, direction); }
void ConvertByte(EntryField& field, int direction) { ConvertNumber<uint8_t>(field, direction); }
void ConvertShortInt(EntryField& field, int direction) { ConvertNumber<int8_t>(field, direction); }

// ---- The one-field read ----

void ReadFieldString(std::string_view prompt, int row, int column, int width,
                     std::string_view picture, uint16_t helpNumber, bool& escaped,
                     std::string& text) {
  // A one-field screen built for this call only and disposed of before returning.
  EntryScreen screen;
  InitEntryScreen(screen);
  // A name typed in a dialog is no edit of the screen's record.
  Scoped<unsigned long> edits(EntryEdits);
  Scoped<EntryPendingProc> pending(EntryPendingHook, nullptr);
  // The field cannot be skipped, required, protected or a choice, whatever the caller has set.
  Scoped<uint16_t> options(EntryOptions, uint16_t(EntryOptions & ~(EntrySkip | EntryRequired |
                                                                   EntryProtected | EntryChoice)));
  // A '$' or ',' in the picture switches to the right-aligned number editor.
  if (picture.find_first_of("$,") != std::string_view::npos) EntryOptions |= EntryNumericEntry;
  EntryCommandSet& commands =
      (EntryOptions & EntryNumericEntry) ? EntryNumberCommands : EntryPictureCommands;
  // PrevField through DoneScreen are taken out for this call, so the field is left only by
  // NextField, QuitScreen, a click or a paste.
  Scoped<EntryCommandSet> savedCommands(commands, commands & ~CommandRange(23, 41));
  // The field starts just after the prompt, and the variable can take the longer of the picture
  // and the width.
  AddStringField(screen, prompt, row, column, picture, row, column + int(prompt.size()), width,
                 helpNumber, nullptr, text, std::max(picture.size(), size_t(width)));
  // A one-field screen wraps in mode 2, so NextField finds no next field and ends the screen with
  // PageDown after storing the text; QuitScreen leaves the text as it was.
  escaped = EditEntryScreen(screen, 0, false) == C(Cmd::QuitScreen);
  DisposeEntryScreen(screen);
}
