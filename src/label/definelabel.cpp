// The Define Label screen: its layout, its two entry screens over
// LabelDefinition and the loop that acts on the command each edit returns.
//
// Both entry screens write the record whenever a field is left, so load, save,
// print and clear always see the record as the user left it. The label lines
// and the two multi-byte numbers are stored in file form (a length byte and
// characters, little-endian bytes), so their fields carry conversions of their
// own instead of a plain bound variable.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "label/label.h"
#include "label/labelkeys.h"
#include "pages/pages.h"
#include "printing/labelprint.h"
#include "settings/settings.h"
#include "toolkit/entry.h"
#include "toolkit/keys.h"
#include "toolkit/scoped.h"
#include "toolkit/screen.h"

EntryScreen LabelForm;
EntryScreen LabelTextScreen;
LabelEditArea EditArea = LabelEditArea::Form;
uint8_t LayoutHeight = 0, LayoutWidth = 0;
uint8_t TextLeft = 0, TextTop = 0;

namespace {

using Cmd = EntryCommand;

constexpr uint8_t FrameAttr = 0x17, HeaderAttr = 0x1F, LegendAttr = 0x1B;
constexpr uint8_t FormPromptAttr = 0x1E, FormFieldAttr = 0x1F;
constexpr uint8_t TextPromptAttr = 0x1F, TextAttr = 0x70, TextCtrlAttr = 0x7F;
constexpr int SeparatorRow = 17, TextAreaTop = 2, TextAreaBottom = 16;
constexpr uint16_t LineHelp = 14;

// The two record numbers that are not host integers, edited through these.
uint16_t labelCountValue;
int32_t sequenceStartValue;

void ConvertLabelCount(EntryField& field, int direction) {
  if (direction == 0) labelCountValue = LabelDefinition.LabelCount;
  ConvertWord(field, direction);
  if (direction == 1) LabelDefinition.LabelCount = labelCountValue;
}

void ConvertSequenceStart(EntryField& field, int direction) {
  if (direction == 0) sequenceStartValue = LabelDefinition.SequenceStart;
  ConvertLongInt(field, direction);
  if (direction == 1) LabelDefinition.SequenceStart = sequenceStartValue;
}

// Field n - 1 edits label line n: its characters, blank-padded to the field.
void ConvertLabelLine(EntryField& field, int direction) {
  if (field.number >= LabelLineCount) return;
  LabelLineRec& line = LabelDefinition.LabelLines[field.number];
  if (direction == 0) {
    size_t length = std::min<size_t>(line.length, LabelLineMax);
    field.editText.assign(reinterpret_cast<const char*>(line.chars), length);
    field.editText.resize(field.picture.size(), ' ');
  } else {
    size_t length = std::min(field.editText.size(), size_t(LabelLineMax));
    std::memcpy(line.chars, field.editText.data(), length);
    line.length = uint8_t(length);
  }
}

void UseConversion(EntryScreen& screen, EntryConvertProc convert) {
  screen.lastField->convert = convert;
}

void ClearAttrs() { std::memset(LabelDefinition.CellAttrs, 0, sizeof LabelDefinition.CellAttrs); }
void ClearLines() { std::memset(LabelDefinition.LabelLines, 0, sizeof LabelDefinition.LabelLines); }

void DrawScreenFrame() {
  SetTextWindow(1, 1, ScreenCols, ScreenRows);
  ScreenAttr = FrameAttr;
  ClearTextWindow();
  DrawBox(1, 1, ScreenCols, ScreenRows, FrameAttr, HeaderAttr, " Define Labels ");
  PutString("\xC6", SeparatorRow, 1, FrameAttr);
  PutCharRun(ScreenCols - 2, 0xCD, SeparatorRow, 2, FrameAttr);
  PutString("\xB5", SeparatorRow, ScreenCols, FrameAttr);
}

uint8_t EditLabelText() {
  // The attribute keys work exactly while the label text is edited.
  Scoped<ReadKeyProc> reader(EntryReadKeyHook, LabelKeyRoutine);
  LabelKeyRoutineStart();
  return EditEntryScreen(LabelTextScreen, LabelTextScreen.currentFieldNumber, false);
}

void LoadLabel() {
  if (!KeepUnsavedWork(SettingsRecord::Label)) return;
  if (!LoadSettingsFile("*.LBL", "", sizeof LabelDefinition, &LabelDefinition, LabelFileName))
    return;
  RelayoutLabelText(true);
  // The form shows the loaded values at once, not only when it is next entered.
  DrawEntryScreen(LabelForm);
}

void ClearLabel() {
  ClearLines();
  ClearAttrs();
  DrawEntryScreen(LabelTextScreen);
}

// A click outside the fields of the part being edited: on a field of the other
// part, editing goes on there at the clicked place.
void FollowClick() {
  bool inForm = EditArea == LabelEditArea::Form;
  EntryScreen& other = inForm ? LabelTextScreen : LabelForm;
  EntryField* field = EntryFieldAt(other, MouseLast.column, MouseLast.row);
  if (!field) return;
  other.currentFieldNumber = field->number;
  EntryPlaceCursorAt(*field, MouseLast.column);
  EditArea = inForm ? LabelEditArea::Text : LabelEditArea::Form;
}

// A paste in the label text: placed from the cursor on, the editing going on
// after it; row 17 says how much was left out (the paste's own left-out
// characters, without a code page 437 form, counted with them).
bool PasteIntoLabel() {
  LabelPlace from{LabelTextScreen.currentFieldNumber + 1, LabelTextScreen.leftAtColumn - TextLeft};
  unsigned leftOut = PasteLast.leftOut;
  std::string before(reinterpret_cast<const char*>(LabelDefinition.LabelLines),
                     sizeof LabelDefinition.LabelLines);
  LabelPlace to = PasteLabelText(PasteLast.text, from, leftOut);
  DrawEntryScreen(LabelTextScreen);
  LabelTextScreen.currentFieldNumber = uint16_t(to.line - 1);
  if (EntryField* field = EntryFieldAt(LabelTextScreen, TextLeft + to.column, TextTop + to.line))
    EntryPlaceCursorAt(*field, TextLeft + to.column);
  NoteLeftOut(leftOut);
  return before != std::string_view(reinterpret_cast<const char*>(LabelDefinition.LabelLines),
                                    sizeof LabelDefinition.LabelLines);
}

// The label as F3 would save it with the text typed so far: the field left
// with it (and the text laid out anew after a new height or width, as the
// form's hook does), taken as an image while the record stays as it is.
void KeepTypedText(EntryScreen& screen, EntryField& field, std::string_view text) {
  const LabelDefinitionRecord saved = LabelDefinition;
  const uint16_t count = labelCountValue;
  const int32_t start = sequenceStartValue;
  if (EntryStoreText(field, text)) {
    if (&screen == &LabelForm &&
        (LabelDefinition.LabelHeight != LayoutHeight || LabelDefinition.LabelWidth != LayoutWidth)) {
      ClearAttrs();
      if (LabelDefinition.LabelWidth < LayoutWidth) ClearLines();
    }
    KeepTypedLabel(LabelDefinition);
  } else {
    DropTypedWork();
  }
  LabelDefinition = saved;
  labelCountValue = count;
  sequenceStartValue = start;
}

void ChangeFrame() {
  {
    // The list reads keys through the pick table; the entry keys are put back meanwhile.
    ScopedEntryBindings standard(DefineLabelCloseBindings, DefineLabelOpenBindings);
    SelectFrame();
  }
  DrawFKeyLegend();
}

}  // namespace

void BuildLabelForm() {
  InitEntryScreen(LabelForm);
  SetPostEditHook(LabelForm, LabelFormHook);
  SetWrapMode(LabelForm, 2);
  LabelForm.endOnClickOutside = true;
  SetPromptColour(FormPromptAttr);
  SetFieldColour(FormFieldAttr);
  SetSelectedColour(FormFieldAttr);
  SetCtrlCharColour(FormFieldAttr);
  Scoped<uint16_t> options(EntryOptions, EntryDefaultOptions);
  LabelDefinitionRecord& label = LabelDefinition;
  AddWordField(LabelForm, "Number of labels     :", 18, 9, "9999", 18, 32, 7, 0, 9999,
               labelCountValue);
  UseConversion(LabelForm, ConvertLabelCount);
  AddByteField(LabelForm, "Height of labels     :", 18, 46, "99", 18, 69, 8, 2, 13,
               label.LabelHeight);
  AddByteField(LabelForm, "Width of labels      :", 19, 9, "99", 19, 32, 9, 1, 70,
               label.LabelWidth);
  AddByteField(LabelForm, "Space Between labels :", 19, 46, "99", 19, 69, 10, 0, 99,
               label.LabelSpacing);
  AddByteField(LabelForm, "Left Margin          :", 20, 9, "99", 20, 32, 11, 0, 99,
               label.LeftMargin);
  AddByteField(LabelForm, "Labels per line      :", 20, 46, "99", 20, 69, 12, 0, 8,
               label.LabelsPerLine);
  AddLongIntField(LabelForm, "Start # for Sequence :", 21, 9, "9999999999", 21, 32, 13, 0,
                  2147483647, sequenceStartValue);
  UseConversion(LabelForm, ConvertSequenceStart);
  AddShortIntField(LabelForm, "Width of Sequence    :", 21, 46, "###", 21, 69, 13, -10, 10,
                   label.SequenceWidth);
}

void BuildLabelText(bool keepText) {
  InitEntryScreen(LabelTextScreen);
  SetWrapMode(LabelTextScreen, 2);
  LabelTextScreen.endOnClickOutside = true;
  LabelTextScreen.endOnPaste = true;
  SetPromptColour(TextPromptAttr);
  SetFieldColour(TextAttr);
  SetSelectedColour(TextAttr);
  SetCtrlCharColour(TextCtrlAttr);
  // Lines keep their trailing blanks: they are part of the label.
  Scoped<uint16_t> options(EntryOptions, uint16_t(EntryDefaultOptions & ~EntryTrimBlanks));
  if (!keepText && LabelDefinition.LabelWidth < LayoutWidth) ClearLines();

  // A loaded record holds at most 14 lines of at most 70 (the loader refuses
  // more), so the area stays within rows 2-16 and columns 2-79.
  int height = std::clamp<int>(LabelDefinition.LabelHeight, 1, LabelLineCount);
  int width = std::clamp<int>(LabelDefinition.LabelWidth, 1, LabelLineMax);
  int left = (75 - width) / 2 + 1;
  int top = (14 - height) / 2 + 2;
  TextLeft = uint8_t(left + 4);
  TextTop = uint8_t(top);
  std::string picture(size_t(width), 'X');
  static std::string unused;  // the lines are converted by ConvertLabelLine
  for (int line = 1; line <= height; ++line) {
    char prompt[16];
    std::snprintf(prompt, sizeof prompt, "%2d : ", line);
    AddStringField(LabelTextScreen, prompt, top + line, left, picture, top + line, left + 5, width,
                   LineHelp, nullptr, unused);
    UseConversion(LabelTextScreen, ConvertLabelLine);
    LabelTextScreen.lastField->variable = std::monostate{};
  }
}

void RelayoutLabelText(bool afterLoad) {
  uint8_t height = LabelDefinition.LabelHeight, width = LabelDefinition.LabelWidth;
  if (!afterLoad && height == LayoutHeight && width == LayoutWidth) return;
  if (!afterLoad) ClearAttrs();
  DisposeEntryScreen(LabelTextScreen);
  BuildLabelText(afterLoad);
  if (height < LayoutHeight || width < LayoutWidth)
    for (int row = TextAreaTop; row <= TextAreaBottom; ++row)
      PutCharRun(ScreenCols - 2, ' ', row, 2, HeaderAttr);
  DrawEntryScreen(LabelTextScreen);
  LayoutHeight = height;
  LayoutWidth = width;
}

void LabelFormHook(EntryScreen& screen) {
  if (screen.currentFieldNumber == 1 || screen.currentFieldNumber == 2) RelayoutLabelText(false);
}

void DrawFKeyLegend() {
  static const char* const keyNames[6] = {"  F5:", "  F6:", "  F7:", "  F8:", "  F9:", "  F10:"};
  uint16_t set = SelectedFrameSet >= 1 && SelectedFrameSet <= FrameSetCount ? SelectedFrameSet : 1;
  // With a list chosen F4 prints it, and the legend says so.
  bool list = !ChosenLabelList.path.empty();
  std::string keys = list ? "F1:Help  F2:Load  F3:Save  F4:Print List" : "F1:Help  F2:Load  F3:Save  F4:Print";
  for (int i = 0; i < 6; ++i) {
    keys += keyNames[i];
    keys.push_back(char(FrameSet[set - 1][i]));
  }
  PutCharRun(ScreenCols - 2, ' ', 23, 2, LegendAttr);
  PutStringCentred(keys, 23, LegendAttr);
  PutStringCentred("Esc:Main Menu  Shift-F1:Clear Label  Shift-F10:Change Frame  Alt-P:Print To", 24,
                   LegendAttr);
}

void DefineLabelScreen() {
  DrawScreenFrame();
  LayoutHeight = LabelDefinition.LabelHeight;
  LayoutWidth = LabelDefinition.LabelWidth;
  EditArea = LabelEditArea::Form;
  ScopedEntryBindings bindings(DefineLabelOpenBindings, DefineLabelCloseBindings);
  BuildLabelForm();
  DrawEntryScreen(LabelForm);
  BuildLabelText(false);
  DrawEntryScreen(LabelTextScreen);
  DrawFKeyLegend();

  unsigned long edits = EntryEdits;
  for (;;) {
    uint8_t command;
    {
      Scoped<EntryPendingProc> typed(EntryPendingHook, KeepTypedText);
      command = EditArea == LabelEditArea::Form
                    ? EditEntryScreen(LabelForm, LabelForm.currentFieldNumber, false)
                    : EditLabelText();
    }
    DropTypedWork();
    NoteRecordChanges(SettingsRecord::Label, EntryEdits != edits);
    edits = EntryEdits;
    switch (Cmd(command)) {
      case Cmd::PageDown: EditArea = LabelEditArea::Form; break;
      case Cmd::PageUp: EditArea = LabelEditArea::Text; break;
      case Cmd::UserExit1: LoadLabel(); break;
      case Cmd::UserExit2:
        SaveSettingsFile("LBL", sizeof LabelDefinition, &LabelDefinition, LabelFileName);
        break;
      case Cmd::UserExit3:
        PrintLabelsOrPages(ChosenLabelList.path.empty() ? nullptr : &ChosenLabelList);
        break;
      case Cmd::UserExit4: ClearLabel(); break;
      case Cmd::UserExit5: ChangeFrame(); break;
      case Cmd::UserExit6:
        PreviewLabelsOrPages(ChosenLabelList.path.empty() ? nullptr : &ChosenLabelList);
        break;
      case Cmd::UserExit7: ChooseLabelList(); break;
      case Cmd::UserExit8: ChoosePrintTo(); break;
      case Cmd::ClickedOutside: FollowClick(); break;
      case Cmd::Pasted:
        if (PasteIntoLabel()) NoteRecordChanges(SettingsRecord::Label, true);
        break;
      case Cmd::DoneScreen:
        DisposeEntryScreen(LabelTextScreen);
        DisposeEntryScreen(LabelForm);
        return;
      default: break;
    }
  }
}
