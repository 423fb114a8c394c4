// Entry screens: forms that bind program variables to fields on the text screen.
//
// A caller builds an EntryScreen (InitEntryScreen, the Set* calls, one Add*Field
// per variable in field-number order), draws it, and calls EditEntryScreen until
// the command it returns says the screen is done; then DisposeEntryScreen.
// A field's variable is written every time the user leaves the field, and only
// with a value that passed the field's checks.
//
// Positions are 1-based; with the whole-screen window every screen has, they are
// absolute screen columns and rows. A field's picture has one character per
// position of its text: "X" takes any byte, "9" a digit or blank, "#" a digit,
// blank, "-" or "."; any other picture character is a literal the cursor skips.
// Field texts ("edit texts") are kept in picture form, one byte per position.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "toolkit/commands.h"
#include "toolkit/screen.h"

// ---- Option bits of a field (copied from EntryOptions when it is added) ----
constexpr uint16_t EntrySkip = 0x0001;           // passed over by every move
constexpr uint16_t EntryRequired = 0x0002;       // may not be left empty
constexpr uint16_t EntryProtected = 0x0004;      // read-only field
constexpr uint16_t EntryTrimBlanks = 0x0008;     // leading/trailing blanks removed on leaving
constexpr uint16_t EntryChoice = 0x0010;         // choice field (not used by this program)
constexpr uint16_t EntryAutoAdvance = 0x0020;    // running past the end leaves as Enter does
constexpr uint16_t EntryExitLeft = 0x0040;       // moving left of the start leaves backwards
constexpr uint16_t EntryFormatted = 0x0100;      // picture holds ".", "$" or ","
constexpr uint16_t EntryPushOverflow = 0x0200;   // insert may push the last character out
constexpr uint16_t EntryNumericEntry = 0x8000;   // edited as a right-aligned number
constexpr uint16_t EntryDefaultOptions = 0x0268;

// Position flags EditEntryScreen sets on fields.
constexpr uint16_t EntryFirstFieldFlag = 0x0001;
constexpr uint16_t EntryLastFieldFlag = 0x0002;
constexpr uint16_t EntryOnlyFieldFlag = 0x0004;

constexpr uint16_t EntryScreenCheckValue = 0x2B32;
constexpr uint16_t EntryMaxFields = 254;
constexpr uint8_t EntryHelpModuleCode = 4;

// Error codes and messages reported through a screen's error hook (or the beep).
enum EntryError : uint8_t {
  EntryErrorInvalidScreen = 0,
  EntryErrorTooManyFields = 1,
  EntryErrorRowOutOfRange = 2,
  EntryErrorNoMemory = 3,
  EntryErrorNumberFormat = 4,
  EntryErrorNumberRange = 5,
  EntryErrorRequired = 6,
  EntryErrorIllegalChar = 9,
};

struct EntryScreen;
struct EntryField;

using EntryScreenProc = void (*)(EntryScreen& screen);
using EntryErrorProc = void (*)(EntryScreen& screen, uint8_t code, std::string_view message);
// Checks a field's edit text before it may be left; false with a code and message refuses.
using EntryValidateProc = bool (*)(EntryField& field, uint8_t& code, std::string& message);
// Direction 0: variable into edit text; 1: edit text into variable.
using EntryConvertProc = void (*)(EntryField& field, int direction);
// Help on F1: module code 4, a null pointer, the field's help number.
using EntryHelpProc = void (*)(uint8_t moduleCode, void* pointer, uint16_t helpNumber);

// A string variable with the most characters it may hold.
struct EntryStringVariable {
  std::string* text = nullptr;
  size_t maxLength = 255;
};
// The variable a field edits, typed by the field's kind.
using EntryVariable =
    std::variant<std::monostate, EntryStringVariable, int32_t*, uint16_t*, uint8_t*, int8_t*>;

struct EntryField {
  uint16_t number = 0;
  std::string prompt;
  uint8_t promptRow = 1, promptColumn = 1, promptAttr = 0x07;
  std::string picture;
  uint8_t fieldRow = 1, fieldColumn = 1, width = 0;
  uint8_t padChar = ' ';
  uint8_t selectedAttr = 0x07, fieldAttr = 0x07, ctrlCharAttr = 0x07;
  uint16_t options = 0;
  uint16_t positionFlags = 0;
  uint16_t helpNumber = 0;
  std::string editText;
  EntryValidateProc validate = nullptr;
  int32_t rangeLow = 0, rangeHigh = 0;
  EntryConvertProc convert = nullptr;
  EntryVariable variable;
  EntryField* prev = nullptr;
  EntryField* next = nullptr;
};

struct EntryScreen {
  uint16_t checkValue = 0;
  uint16_t checkZero = 0;
  EntryField* firstField = nullptr;
  EntryField* lastField = nullptr;
  EntryField* currentField = nullptr;
  uint16_t currentFieldNumber = 0;
  uint16_t fieldCount = 0;
  uint8_t wrapMode = 0;  // 0 stay, 1 wrap around, 2 end the screen
  bool beepOnRejected = false;
  uint8_t leftDelimiter = 0, rightDelimiter = 0;
  uint8_t delimiterAttr = 0, currentDelimiterAttr = 0;
  EntryScreenProc preEditHook = nullptr;
  EntryScreenProc postEditHook = nullptr;
  EntryErrorProc errorHook = nullptr;
  bool readOnly = false;
  int8_t verticalScroll = 0;
  uint8_t scrollAttr = 0;
  uint8_t windowLeft = 0, windowTop = 0, windowRight = 0, windowBottom = 0;  // 0-based
  bool needsScrolling = false;
  bool framed = false;
  uint8_t frameChars[6] = {};
  uint8_t frameAttr = 0;
  uint8_t firstRow = 0, lastRow = 0;
  // A click outside every field ends the screen with ClickedOutside (after the
  // field's checks); otherwise such a click is dropped.
  bool endOnClickOutside = false;
  // A paste ends the screen with Pasted (after the field's checks), for a
  // caller that places it itself (PasteLast); otherwise the field types it,
  // and a number field takes the first whole number in it in place of its
  // value (none, or one too long for the field, is refused with the beep).
  bool endOnPaste = false;
  // The absolute cursor column when the last field was left.
  uint8_t leftAtColumn = 0;
};

// Which commands (0..45) a field editor acts on; others count as NoCommand.
using EntryCommandSet = std::bitset<46>;

// ---- Module-wide settings ----
extern uint16_t EntryOptions;
extern bool InsertMode;
extern bool ShowCtrlChars;
extern EntryHelpProc EntryHelpHook;
extern ReadKeyProc EntryReadKeyHook;
// Counts the fields left (other than by QuitScreen) after a key changed their
// text, even when it was typed back; the screens compare it to see edits.
extern unsigned long EntryEdits;
// Called before each key a field editor of an editable screen waits for, with
// the field's text as on screen: the work being typed, for those who must
// keep it (a recovery file) before the field is left. Null: nobody.
using EntryPendingProc = void (*)(EntryScreen& screen, EntryField& field, std::string_view text);
extern EntryPendingProc EntryPendingHook;
extern EntryCommandSet EntryPictureCommands;
extern EntryCommandSet EntryNumberCommands;
extern EntryCommandSet EntryReadOnlyCommands;

// Start-up: every module-wide setting to its start value.
void EntryStartup();

// ---- Setting up a screen ----
void InitEntryScreen(EntryScreen& screen);
void SetWrapMode(EntryScreen& screen, uint8_t mode);
void SetDelimiters(EntryScreen& screen, uint8_t left, uint8_t right, uint8_t attr,
                   uint8_t currentAttr);
void SetPostEditHook(EntryScreen& screen, EntryScreenProc hook);
// Module-wide, for fields added from now on; stored after MonoAdjust.
void SetPromptColour(uint8_t attr);
void SetFieldColour(uint8_t attr);
void SetSelectedColour(uint8_t attr);
void SetCtrlCharColour(uint8_t attr);
void SetTrimBlanks(bool on);
void SetNumericEntry(bool on);

// Adding fields. A screen that is not initialised, a 255th field, a row above
// 127 or a shortage of memory ends the program with exit code 1.
// Width 0 means the picture length; an empty picture is "X" width times.
void AddStringField(EntryScreen& screen, std::string_view prompt, int promptRow, int promptColumn,
                    std::string_view picture, int fieldRow, int fieldColumn, int width,
                    uint16_t helpNumber, EntryValidateProc validate, std::string& variable,
                    size_t maxLength = 255);
// Number fields are as wide as their picture; low == high means the type's whole range.
void AddLongIntField(EntryScreen& screen, std::string_view prompt, int promptRow, int promptColumn,
                     std::string_view picture, int fieldRow, int fieldColumn, uint16_t helpNumber,
                     int32_t low, int32_t high, int32_t& variable);
void AddWordField(EntryScreen& screen, std::string_view prompt, int promptRow, int promptColumn,
                  std::string_view picture, int fieldRow, int fieldColumn, uint16_t helpNumber,
                  uint16_t low, uint16_t high, uint16_t& variable);
void AddByteField(EntryScreen& screen, std::string_view prompt, int promptRow, int promptColumn,
                  std::string_view picture, int fieldRow, int fieldColumn, uint16_t helpNumber,
                  uint8_t low, uint8_t high, uint8_t& variable);
void AddShortIntField(EntryScreen& screen, std::string_view prompt, int promptRow,
                      int promptColumn, std::string_view picture, int fieldRow, int fieldColumn,
                      uint16_t helpNumber, int8_t low, int8_t high, int8_t& variable);

// ---- Using a screen ----
// Draws every prompt and field from the variables' current values.
void DrawEntryScreen(EntryScreen& screen);
// Edits from field startField (0 when out of range) until a command ends the
// screen; returns that command (an EntryCommand byte), 0 for an invalid screen.
uint8_t EditEntryScreen(EntryScreen& screen, uint16_t startField, bool readOnly);
// The mouse: a click on a field moves the cursor to that field and position
// (leaving the current field through its checks, as a key does); the field
// under an absolute screen cell, or null when it is on none that may be edited.
EntryField* EntryFieldAt(const EntryScreen& screen, int column, int row);
// The next edit of field starts with the cursor at an absolute screen column,
// as a click there would place it.
void EntryPlaceCursorAt(EntryField& field, int column);
// Stores text into the field's variable as leaving the field with it would:
// only when the picture and the field's checks accept it, and without
// reporting anything. False, and nothing stored, otherwise.
bool EntryStoreText(EntryField& field, std::string_view text);
// Releases every field, leaving the screen initialised and empty.
void DisposeEntryScreen(EntryScreen& screen);

// ---- Fields ----
// The two field editors; EditEntryScreen chooses one by NumericEntry.
// Start modes: 0 first edit position, 1 last, 2 start of the last run of edit
// positions, 3 start of the last word.
uint8_t EditPictureField(EntryScreen& screen, EntryField& field, int startMode);
uint8_t EditNumberField(EntryScreen& screen, EntryField& field);
// The validation routine of the number kinds: code 4 unreadable, 5 out of range.
bool CheckNumber(EntryField& field, uint8_t& code, std::string& message);
// The conversion routines of the five field kinds.
void ConvertString(EntryField& field, int direction);
void ConvertLongInt(EntryField& field, int direction);
void ConvertWord(EntryField& field, int direction);
void ConvertByte(EntryField& field, int direction);
void ConvertShortInt(EntryField& field, int direction);

// Number text of a field: the characters at its edit positions read as a
// decimal ("+"/"-" sign, "$" for hexadecimal); false when unreadable.
bool ReadNumberText(const EntryField& field, std::string_view text, int32_t& value);
// The value's decimal text laid into the field's edit positions: from the left
// with blanks after it, or from the right with NumericEntry.
std::string NumberEditText(const EntryField& field, int32_t value);

// Reads one string in a one-field screen at (row, column); the field follows
// the prompt. escaped is true when the user left with QuitScreen, and then the
// text is unchanged.
void ReadFieldString(std::string_view prompt, int row, int column, int width,
                     std::string_view picture, uint16_t helpNumber, bool& escaped,
                     std::string& text);
