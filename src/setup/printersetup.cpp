// The Printer Setup screen. The form's fields are bound straight to the code
// bytes, so F2, F3 and F4 always act on the codes as the user left them.
#include "setup/printersetup.h"

#include <cstring>
#include <string>

#include "setup/setupkeys.h"
#include "settings/settings.h"
#include "toolkit/entry.h"
#include "toolkit/keys.h"
#include "toolkit/scoped.h"
#include "toolkit/screen.h"

EntryScreen PrinterSetupScreen;

namespace {

using Cmd = EntryCommand;
constexpr uint8_t C(Cmd command) { return uint8_t(command); }

constexpr uint8_t PageAttr = 0x17, HeaderAttr = 0x1F, HintAttr = 0x1B;
constexpr uint8_t PromptAttr = 0x1E, FieldAttr = 0x1F, EditingAttr = 0x1C, CtrlCharAttr = 0x1C;
constexpr int SeparatorRow = 19;

void BuildScreen() {
  InitEntryScreen(PrinterSetupScreen);
  SetPromptColour(PromptAttr);
  SetFieldColour(FieldAttr);
  SetSelectedColour(EditingAttr);
  SetCtrlCharColour(CtrlCharAttr);
  SetDelimiters(PrinterSetupScreen, '[', ']', FieldAttr, FieldAttr);
  Scoped<uint16_t> options(EntryOptions);
  SetNumericEntry(true);
  for (int e = 0; e < PrinterCodeCount; ++e) {
    int row = PrinterSetupFirstRow + e;
    for (int j = 1; j <= PrinterCodeMax; ++j) {
      // The row's label is the first field's prompt; the others have none.
      bool first = j == 1;
      AddByteField(PrinterSetupScreen, first ? PrinterCodeLabels[e] : "", row, first ? 3 : 1,
                   "999", row, PrinterSetupFirstColumn + PrinterSetupColumnStep * (j - 1),
                   uint16_t(PrinterSetupFirstHelp + e), 0, 255, PrinterCodes.entry[e].code[j - 1]);
    }
  }
}

void DrawBackground() {
  SetTextWindow(1, 1, ScreenCols, ScreenRows);
  ScreenAttr = PageAttr;
  ClearTextWindow();
  DrawBox(1, 1, ScreenCols, ScreenRows, PageAttr, HeaderAttr, " Kestrova Printer Setup ");
  // A separator whose ends join the frame's single sides.
  PutString("\xC6" + std::string(ScreenCols - 2, '\xCD') + "\xB5", SeparatorRow, 1, PageAttr);
  PutStringCentred("Hit [Esc] for the main menu.", 21, HintAttr);
  PutStringCentred("Use the \x18\x19\x1A\x1B keys to select a field to edit", 22, HintAttr);
  PutStringCentred("F1:Help   F2:Load Settings   F3:Save Settings   F4:Clear Settings", 23,
                   HintAttr);
}

// The codes as F3 would save them with the number typed so far.
void KeepTypedCode(EntryScreen&, EntryField& field, std::string_view text) {
  const PrinterCodesRecord saved = PrinterCodes;
  if (EntryStoreText(field, text)) KeepTypedPrinter(PrinterCodes);
  else DropTypedWork();
  PrinterCodes = saved;
}

}  // namespace

void PrinterSetup() {
  BuildScreen();
  DrawBackground();
  {
    ScopedEntryBindings setupKeys(PrinterSetupOpenBindings, PrinterSetupCloseBindings);
    unsigned long edits = EntryEdits;
    for (;;) {
      uint8_t command;
      {
        Scoped<EntryPendingProc> typed(EntryPendingHook, KeepTypedCode);
        command = EditEntryScreen(PrinterSetupScreen, PrinterSetupScreen.currentFieldNumber, false);
      }
      DropTypedWork();
      NoteRecordChanges(SettingsRecord::Printer, EntryEdits != edits);
      edits = EntryEdits;
      if (command == C(Cmd::UserExit1)) {
        // A failed load has changed nothing, and the error box has said why:
        // the codes on screen are still the user's. The save the question
        // offers reads its name with the normal keys, as F3's does.
        bool keep;
        {
          ScopedEntryBindings normalKeys(PrinterSetupCloseBindings, PrinterSetupOpenBindings);
          keep = KeepUnsavedWork(SettingsRecord::Printer);
        }
        if (keep)
          LoadSettingsFile("*.PRN", "printer definition", sizeof PrinterCodes, &PrinterCodes,
                           PrinterFileName);
      } else if (command == C(Cmd::UserExit2)) {
        // The name is read with the normal keys, so Esc there abandons the save.
        ScopedEntryBindings normalKeys(PrinterSetupCloseBindings, PrinterSetupOpenBindings);
        TrimPrinterCodes();
        SaveSettingsFile("PRN", sizeof PrinterCodes, &PrinterCodes, PrinterFileName);
      } else if (command == C(Cmd::UserExit3)) {
        std::memset(&PrinterCodes, 0, sizeof PrinterCodes);
      } else if (command == C(Cmd::DoneScreen) || command == 0) {
        break;
      }
    }
  }
  DisposeEntryScreen(PrinterSetupScreen);
  TrimPrinterCodes();
}
