// Alt-P of Define Label: the Print To window, an entry form over a copy of
// the print setup (pages/pages.h) that chooses what F4 prints to. F2 on a
// field picks its value from a list (or the file picker), F1 helps on it;
// Esc ends the form and, when something changed, asks whether to save the
// choices in print.conf, use them for this run only, or drop them.
//
// Screen positions are absolute columns and rows. Names are shown in code
// page 437 and kept as they were read unless the user types over them, so a
// name the form cannot show whole is never cut by passing through it.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "label/label.h"
#include "label/labelkeys.h"
#include "pages/pages.h"
#include "platform/cp437.h"
#include "toolkit/entry.h"
#include "toolkit/errorbox.h"
#include "toolkit/filepick.h"
#include "toolkit/keys.h"
#include "toolkit/pick.h"
#include "toolkit/scoped.h"
#include "toolkit/screen.h"

namespace {

using Cmd = EntryCommand;

// The window's corners are absolute screen positions. With Left 3 and Right 78, FieldColumn is 3 +
// 18 = 21 and NameWidth is 78 - 21 - 1 = 56, so the name field stops one column short of the right
// border.
constexpr uint8_t WindowAttr = 0x70, FieldAttr = 0x1F, NoteAttr = 0x74;
constexpr int Left = 3, Top = 4, Right = 78, Bottom = 21;
constexpr int PromptColumn = Left + 2, FieldColumn = Left + 18, NameWidth = Right - FieldColumn - 1;
constexpr const char* Header = " Print To ";
// These colours serve every pick list the form opens and the file picker as well.
constexpr PickColours ListColours = {0x70, 0x70, 0x70, 0x0F, 0x70, 0x0F};

// The fields, in field order, and their help topics.
enum Field : uint16_t { OutputField, NameField, StockField, FirstField, OutlinesField, FitField, DpiField,
                        // SetupOf reports a fault with these values, and PickForField compares the
                        // screen's current field number with them. Their order therefore has to
                        // follow the order in which BuildForm adds the fields.
                        UserAField, UserBField };
// OutputHelp and StockHelp are the same topic, so the first four fields share one help page.
// LookHelp and CodeHelp are also the same topic, so outlines, fit, dpi and both codes share the
// other.
constexpr uint16_t OutputHelp = 51, StockHelp = 51, LookHelp = 52, CodeHelp = 52;

// The form edits with the built-in keys (Define Label's are put back after
// it); F2 ends it to choose from a list, and Esc keeps the field's text.
constexpr KeyBinding PrintToOpen[] = {
    {.command = Cmd::UserExit1, .keyCount = 1, .first = Key::F(2), .second = 0},
    {.command = Cmd::DoneScreen, .keyCount = 1, .first = Key::Esc, .second = 0}};
// This undoes PrintToOpen's two keys: F2 goes back to no command and Esc back to QuitScreen.
constexpr KeyBinding PrintToClose[] = {
    {.command = Cmd::NoCommand, .keyCount = 1, .first = Key::F(2), .second = 0},
    {.command = Cmd::QuitScreen, .keyCount = 1, .first = Key::Esc, .second = 0}};
// The count of 2 in each list is the number of entries in its array.
const KeyBindingList PrintToOpenBindings = {PrintToOpen, 2}, PrintToCloseBindings = {PrintToClose, 2};

// What the form edits: the setup's values as the fields hold them.
struct PrintToForm {
  // Outlines and fit hold "Y" or "N". userA and userB hold a code type's short name as listed by
  // CodeTypes.
  std::string output, name, stock, outlines, fit, userA, userB;
  // The defaults of 1 and 300 are always replaced by FormOf. These are int32_t because
  // AddLongIntField edits them.
  int32_t first = 1, dpi = 300;
  std::string nameShown, stockShown;  // as first shown: unchanged, the setup's own names stay
};

// This is a linear search of the code type table. A type not in the table gives "", which
// FindCodeType never matches, so SetupOf refuses it until a name is typed or picked.
std::string CodeName(CodeType type) {
  for (const CodeTypeInfo& info : CodeTypes()) {
    if (info.type == type) return info.name;
  }
  return "";
}

// The text here is code page 437, one byte per character, so cutting bytes cuts whole characters.
std::string Cut(std::string text, size_t width) {
  if (text.size() > width) text.resize(width);
  return text;
}

// The name and stock are converted with '?' for characters code page 437 lacks. They are cut to
// their field widths (56 and 24). The shown copies let SetupOf tell a field the user never
// touched.
PrintToForm FormOf(const PrintSetup& setup) {
  PrintToForm form;
  form.output = PrintOutputName(setup.output);
  form.name = form.nameShown = Cut(Utf8ToCp437(setup.target, '?'), NameWidth);
  form.stock = form.stockShown = Cut(Utf8ToCp437(setup.stock, '?'), 24);
  form.first = int32_t(setup.first);
  form.outlines = setup.outlines ? "Y" : "N";
  form.fit = setup.fit ? "Y" : "N";
  form.dpi = setup.dpi;
  form.userA = CodeName(setup.userA);
  form.userB = CodeName(setup.userB);
  return form;
}

// Only blanks are trimmed, so "  pdf " gives "pdf". Text that is empty or all blanks gives "".
std::string Trim(const std::string& text) {
  size_t start = text.find_first_not_of(' '), end = text.find_last_not_of(' ');
  return start == std::string::npos ? "" : text.substr(start, end - start + 1);
}

// Typed code page 437 text as the UTF-8 the file keeps.
std::string Utf8Of(const std::string& text) {
  // Every byte, ASCII included, goes through AppendCp437Glyph, so typed box and accented
  // characters reach the file as their UTF-8 glyphs.
  std::string utf8;
  for (char c : text) AppendCp437Glyph(utf8, uint8_t(c));
  return utf8;
}

// On any word other than Y, y, N or n this returns false and leaves value as it was.
bool YesNo(const std::string& text, bool& value) {
  std::string word = Trim(text);
  if (word == "Y" || word == "y") value = true;
  else if (word == "N" || word == "n") value = false;
  else return false;
  return true;
}

// The setup the form holds, over before; false with the reason and the field at fault.
bool SetupOf(const PrintToForm& form, const PrintSetup& before, PrintSetup& setup, std::string& fault,
             uint16_t& field) {
  // Starting from before keeps every setup value the form does not show. Each check first sets
  // field, so a failure leaves field pointing at the field to go back to.
  setup = before;
  field = OutputField;
  if (!FindPrintOutput(Trim(form.output), setup.output)) {
    fault = "F4 prints to printer, queue, command, pdf, png or svg.";
    return false;
  }
  field = NameField;
  std::string name = Trim(form.name);
  // This compares the untrimmed text with what was shown. An untouched name keeps the setup's full
  // UTF-8 target, not the cut, '?'-substituted copy. A typed name is trimmed and converted.
  setup.target = form.name == form.nameShown ? before.target : Utf8Of(name);
  // The character printer takes no target, so whatever was typed is dropped.
  if (setup.output == PrintOutput::Printer) {
    setup.target.clear();
  } else if (Trim(setup.target).empty()) {
    fault = setup.output == PrintOutput::Queue     ? "Give the queue's name (F2 lists the queues)."
            : setup.output == PrintOutput::Command ? "Give the print command."
                                                   : "Give the file's name.";
    return false;
  } else if (setup.output == PrintOutput::Queue && setup.target.find(' ') != std::string::npos) {
    fault = "A queue's name has no blanks.";
    return false;
  }
  field = StockField;
  // The stock follows the same rule as the name. An untouched field keeps before.stock unchanged.
  setup.stock = form.stock == form.stockShown ? before.stock : Utf8Of(Trim(form.stock));
  Stock stock;
  std::string error;
  // An empty stock is refused before FindStock is called. Any result other than Found shows
  // FindStock's own error text.
  if (setup.stock.empty() || FindStock(setup.stock, stock, error) != StockFound::Found) {
    fault = setup.stock.empty() ? "Give a stock (F2 lists them)." : Utf8ToCp437(error, '?');
    return false;
  }
  field = FirstField;
  // A value below 1 is raised to 1. The entry field already limits it to 1..99999.
  setup.first = uint32_t(std::max(form.first, 1));
  PageOptions options;
  options.stock = stock;
  options.first = setup.first;
  // Only sheets are checked, since a roll has no last place. For example, a sheet of 3 columns and
  // 10 rows with first 31 fails with "has 30 labels".
  if (!stock.roll && !PageFirstFault(options).empty()) {
    fault = "The first label is past the sheet: " + Utf8ToCp437(stock.name, '?') + " has " +
            std::to_string(stock.columns * stock.rows) + " labels.";
    return false;
  }
  field = OutlinesField;
  if (!YesNo(form.outlines, setup.outlines)) {
    fault = "Outlines: Y or N.";
    return false;
  }
  field = FitField;
  if (!YesNo(form.fit, setup.fit)) {
    fault = "Fit: Y or N.";
    return false;
  }
  // The dpi is clamped into range rather than refused.
  setup.dpi = std::clamp(int(form.dpi), PageDpiMin, PageDpiMax);
  // The names and their targets are paired through pointers, so one loop and one message serve
  // both codes.
  const std::string* names[2] = {&form.userA, &form.userB};
  CodeType* types[2] = {&setup.userA, &setup.userB};
  for (int i = 0; i < 2; ++i) {
    field = uint16_t(UserAField + i);
    const CodeTypeInfo* info = FindCodeType(Trim(*names[i]));
    if (!info) {
      fault = std::string(i == 0 ? "User A" : "User B") + ": no such code type (F2 lists them).";
      return false;
    }
    *types[i] = info->type;
  }
  return true;
}

// A pick list in the window's place; the item chosen (from 1), or 0.
uint16_t PickFrom(const std::vector<std::string>& items, std::string_view header) {
  // An empty list returns 0 without showing anything.
  if (items.empty()) return 0;
  uint16_t choice = 1;
  // Each item is cut to Right - Left - 5 = 70 characters and padded with one blank on each side.
  auto text = [&items](uint16_t item) { return " " + Cut(items[item - 1], Right - Left - 5) + " "; };
  // At most 500 items are offered. Any way out other than a selection, Esc for instance, returns
  // 0, and the caller then leaves the field alone.
  if (!PickList(text, uint16_t(std::min<size_t>(items.size(), 500)), Left + 1, Top + 2, Right - 1, Bottom - 1,
                true, ListColours, header, choice) ||
      LastPickCommand != uint8_t(PickCommand::PickSelect)) {
    return 0;
  }
  return choice;
}

// Each line of text, and its first word.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // Empty lines are skipped and a last line needs no '\n', so "a\n\nb" gives "a" and "b".
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) lines.push_back(text.substr(at, end - at));
  }
  return lines;
}
// A line with no blank is returned whole.
std::string FirstWord(const std::string& line) { return line.substr(0, line.find(' ')); }

// F2 on a field: its value from a list, or a file from the file picker.
void PickForField(uint16_t field, PrintToForm& form) {
  if (field == OutputField) {
    // Each item begins with its output's name followed by blanks, so FirstWord gives the name back
    // for the field.
    static const std::vector<std::string> outputs = {
        "printer   the character printer, as F4 always printed",
        "queue     pages to a CUPS print queue, at the stock's true size",
        "command   pages (one PDF) to a print command's standard input",
        "pdf       pages into a PDF file",
        "png       pages into PNG files, one per page",
        "svg       pages into SVG files, one per page"};
    if (uint16_t item = PickFrom(outputs, " F4 Prints To ")) form.output = FirstWord(outputs[item - 1]);
  } else if (field == NameField) {
    // If the output field's text is not an output name, this stays Printer and F2 on the name
    // field does nothing.
    PrintOutput output = PrintOutput::Printer;
    FindPrintOutput(Trim(form.output), output);
    if (output == PrintOutput::Queue) {
      std::vector<QueueInfo> queues;
      std::string error;
      if (!ListQueueInfo(queues, error)) {
        ShowErrorBoxDetails("The print queues cannot be listed.", {Utf8ToCp437(error, '?')});
        return;
      }
      if (queues.empty()) {
        ShowErrorBox("The print system knows no queues.");
        return;
      }
      std::vector<std::string> items;
      for (const QueueInfo& queue : queues) {
        std::string line = Utf8ToCp437(queue.name, '?');
        // The name is padded to at least 20 columns and always gets at least one blank. A
        // 5-character name becomes 20 columns, a 25-character name 26.
        line.resize(std::max<size_t>(line.size() + 1, 20), ' ');
        items.push_back(line + "default media " + Utf8ToCp437(queue.media, '?'));
      }
      // The field takes the queue's own name, not the item's text with its media note.
      if (uint16_t item = PickFrom(items, " Print Queues ")) form.name = Utf8ToCp437(queues[item - 1].name, '?');
    } else if (output == PrintOutput::Pdf || output == PrintOutput::Png || output == PrintOutput::Svg) {
      // Only the file outputs get the file picker. Printer and command offer no list.
      std::string mask = output == PrintOutput::Pdf ? "*.PDF" : output == PrintOutput::Png ? "*.PNG" : "*.SVG";
      std::string chosen;
      // These picker settings hold only for this pick and are put back when the branch ends.
      Scoped<bool> extensions(FilePickShowExtensions, true);
      Scoped<bool> keepCase(FilePickKeepCase, true);
      // A non-zero result is taken to mean no file matches the mask. An empty choice means nothing
      // was picked, and the name stays as it was.
      if (PickFile(mask, 0x3F, 12, 6, 20, 5, ListColours, chosen) != 0) {
        ShowErrorBox("No such files here: type the new file's name.");
      } else if (!chosen.empty()) {
        form.name = Cut(Utf8ToCp437(chosen, '?'), NameWidth);
      }
    }
  } else if (field == StockField) {
    std::vector<std::string> errors;
    // Faulty stock files still let the rest be listed. Only the first fault is shown, after the
    // pick.
    std::vector<std::string> items = Lines(Utf8ToCp437(StockListText(errors), '?'));
    if (uint16_t item = PickFrom(items, " Stocks ")) form.stock = FirstWord(items[item - 1]);
    if (!errors.empty()) ShowErrorBoxDetails("A stock file is faulty.", {Utf8ToCp437(errors.front(), '?')});
  } else if (field == UserAField || field == UserBField) {
    // CodeTypeListText pads each name to 12 columns, so FirstWord yields the name that
    // FindCodeType accepts.
    std::vector<std::string> items = Lines(CodeTypeListText());
    if (uint16_t item = PickFrom(items, field == UserAField ? " User A Code " : " User B Code ")) {
      (field == UserAField ? form.userA : form.userB) = FirstWord(items[item - 1]);
    }
  }
}

// This is the validator for the Y/N fields. Text YesNo does not take is refused with
// EntryErrorIllegalChar and the message.
bool CheckYesNo(EntryField& field, uint8_t& code, std::string& message) {
  bool value;
  if (YesNo(field.editText, value)) return true;
  code = EntryErrorIllegalChar;
  message = "Type Y or N.";
  return false;
}

// The fields are added in Field order. SetupOf reads form once editing ends, so the fields write
// into its members.
void BuildForm(EntryScreen& screen, PrintToForm& form) {
  InitEntryScreen(screen);
  SetWrapMode(screen, 1);
  SetPromptColour(WindowAttr);
  SetFieldColour(FieldAttr);
  SetSelectedColour(FieldAttr);
  SetCtrlCharColour(FieldAttr);
  // The default entry options hold only while the fields are added.
  Scoped<uint16_t> options(EntryOptions, EntryDefaultOptions);
  int row = Top + 1;
  AddStringField(screen, "F4 prints to  :", row, PromptColumn, "XXXXXXX", row, FieldColumn, 0, OutputHelp,
                 nullptr, form.output);
  ++row;
  // The prompt is too long for the field to sit beside it, so this field goes on the next row.
  // That is why row then steps by 2.
  AddStringField(screen, "Queue/command/file:", row, PromptColumn, std::string(NameWidth, 'X'), row + 1,
                 FieldColumn, 0, OutputHelp, nullptr, form.name);
  row += 2;
  AddStringField(screen, "Stock         :", row, PromptColumn, std::string(24, 'X'), row, FieldColumn, 0,
                 StockHelp, nullptr, form.stock);
  ++row;
  // The first label runs from 1 to 99999, and the dpi field below from PageDpiMin to PageDpiMax.
  AddLongIntField(screen, "First label   :", row, PromptColumn, "99999", row, FieldColumn, StockHelp, 1, 99999,
                  form.first);
  ++row;
  AddStringField(screen, "Outlines      :", row, PromptColumn, "X", row, FieldColumn, 0, LookHelp, CheckYesNo,
                 form.outlines);
  ++row;
  AddStringField(screen, "Fit           :", row, PromptColumn, "X", row, FieldColumn, 0, LookHelp, CheckYesNo,
                 form.fit);
  ++row;
  AddLongIntField(screen, "PNG dpi       :", row, PromptColumn, "9999", row, FieldColumn, LookHelp, PageDpiMin,
                  PageDpiMax, form.dpi);
  ++row;
  AddStringField(screen, "User A code   :", row, PromptColumn, std::string(12, 'X'), row, FieldColumn, 0,
                 CodeHelp, nullptr, form.userA);
  ++row;
  AddStringField(screen, "User B code   :", row, PromptColumn, std::string(12, 'X'), row, FieldColumn, 0,
                 CodeHelp, nullptr, form.userB);
}

// The lines under the form: what each field takes, which environment
// variable wins over the form, and the keys.
void DrawNotes(const F4Destination& where) {
  // Each note stands on its field's row, just past the field. Output sits at Top+1; outlines, fit
  // and dpi at Top+6..8. The offsets 9, 3 and 6 clear fields 7, 1 and 4 wide.
  PutString("(printer queue command pdf png svg)", Top + 1, FieldColumn + 9, WindowAttr);
  PutString("Y or N: each place's edges drawn", Top + 6, FieldColumn + 3, WindowAttr);
  PutString("Y or N: the label scaled to fill its place", Top + 7, FieldColumn + 3, WindowAttr);
  PutString("pixels per inch of PNG pages", Top + 8, FieldColumn + 6, WindowAttr);
  // The notes start at Top+12, two rows below the User B field at Top+10.
  int row = Top + 12;
  if (!where.printerFrom.empty()) {
    // Each variable's text is cut to fit inside the window's borders.
    PutString(Cut(Utf8ToCp437(where.printerFrom, '?'), Right - Left - 3), row++, PromptColumn, NoteAttr);
    PutString("is set: F4 prints there, not to the output above.", row++, PromptColumn, NoteAttr);
  }
  if (!where.stockFrom.empty()) {
    PutString(Cut(Utf8ToCp437(where.stockFrom, '?'), Right - Left - 3) + " is set: F4 prints pages of it.",
              row++, PromptColumn, NoteAttr);
  }
  PutString("F1:Help  F2:Choose from a list  Esc:Done", Bottom - 1, PromptColumn, WindowAttr);
}

}  // namespace

// The flow is: open the window and draw the form; edit until Done or Quit; check the form with
// SetupOf, going back to the field at fault; then ask what to do with a changed setup.
void ChoosePrintTo() {
  Scoped<bool> shadows(WindowShadows, true);
  // A faulty print.conf is reported once, before the form shows the defaults in use.
  std::string note = TakePrintSetupNote();
  if (!note.empty()) ShowNoticeBox("The print setup is faulty: the defaults are used.", Utf8ToCp437(note, '?'));
  const PrintSetup before = CurrentPrintSetup();
  PageOptions unused;
  std::string unusedError;
  F4Destination where;
  // Only the destination notes are wanted from this call; its page options and error are ignored.
  F4PageOptions(unused, unusedError, &where);
  PrintToForm form = FormOf(before);
  WindowRec* window = nullptr;
  if (!WindowOpen(window, Left, Top, Right, Bottom, true, true, false, WindowAttr, WindowAttr, WindowAttr,
                  Header)) {
    return;
  }
  if (!WindowShow(window)) {
    // The window is freed here because the teardown at the end is never reached on this path.
    WindowFree(window);
    return;
  }
  // What is typed here is no edit of the label.
  Scoped<unsigned long> edits(EntryEdits);
  Scoped<EntryPendingProc> pending(EntryPendingHook, nullptr);
  // Define Label's bindings are swapped for the built-in ones first and then overlaid with this
  // form's. The scoped objects undo this in reverse order on return.
  ScopedEntryBindings builtIn(DefineLabelCloseBindings, DefineLabelOpenBindings);
  ScopedEntryBindings own(PrintToOpenBindings, PrintToCloseBindings);
  EntryScreen screen;
  BuildForm(screen, form);
  DrawNotes(where);
  DrawEntryScreen(screen);
  uint16_t field = 0;
  for (;;) {
    // field says where editing resumes. After a pick it is the same field; after a fault it is the
    // field SetupOf named.
    uint8_t command = EditEntryScreen(screen, field, false);
    field = screen.currentFieldNumber;
    if (command == uint8_t(Cmd::UserExit1)) {
      PickForField(field, form);
      // The form is redrawn so the picked value appears and the list's place is repainted.
      DrawEntryScreen(screen);
      continue;
    }
    // Any other command simply goes on editing.
    if (command != uint8_t(Cmd::DoneScreen) && command != uint8_t(Cmd::QuitScreen)) continue;
    PrintSetup chosen;
    std::string fault;
    if (!SetupOf(form, before, chosen, fault, field)) {
      ShowErrorBox(fault);
      continue;
    }
    // An unchanged setup ends the form without asking anything.
    if (chosen == before) break;
    // S saves and U uses the choices for this run only. D drops them. Any other answer, Esc
    // included, goes back to the form.
    int answer = AskAnswer(Header, "Save these choices in print.conf for later runs?",
                           "S Save   U Use them without saving   D Drop them   Esc Go back");
    if (answer == 'S') {
      // A failure returns an errno value, shown with the file's path (cut to 70 columns), and
      // editing resumes.
      if (int error = SavePrintSetup(chosen)) {
        ShowErrorBoxDetails("The print setup cannot be saved.",
                            {Cut(Utf8ToCp437(PrintSetupPath(), '?'), 70), std::strerror(error)});
        continue;
      }
    } else if (answer == 'U') {
      UsePrintSetup(chosen);
    } else if (answer != 'D') {
      continue;
    }
    // Reached after a successful save, after U or after D.
    break;
  }
  // The screen's fields are disposed of before the window is hidden and freed, and the F-key
  // legend is redrawn for Define Label.
  DisposeEntryScreen(screen);
  WindowHideTop();
  WindowFree(window);
  DrawFKeyLegend();
}
