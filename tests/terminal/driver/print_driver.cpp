// A test stand-in for F4 of the Define Label screen: starts the modules as the
// program does, loads a label file (and a printer file), and prints it with
// PrintLabels on the real terminal each time F4 is pressed. It lists the keys
// read after the last print, so a test sees whether a key typed during the run
// reached the screen that follows. F10 ends it.
//
//   print_driver LABEL.LBL [PRINTER.PRN]
#include <cstdio>
#include <string>

#include "platform/keycodes.h"
#include "platform/platform.h"
#include "printing/channel.h"
#include "printing/labelprint.h"
#include "settings/settings.h"
#include "toolkit/screen.h"

namespace {

void Draw(int runs, const std::string& keys) {
  SetTextWindow(1, 1, ScreenCols, ScreenRows);
  ScreenAttr = 0x17;
  ClearTextWindow();
  PutString("Print driver: F4 prints, F10 ends.", 2, 3, 0x1F);
  PutString("Runs: " + std::to_string(runs) + ".", 4, 3, 0x17);
  PutString("Keys since the last run:" + keys, 5, 3, 0x17);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: print_driver LABEL.LBL [PRINTER.PRN]\n", stderr);
    return 2;
  }
  std::string error;
  if (!PlatformUseTerminal(error)) {
    std::fprintf(stderr, "print_driver: %s\n", error.c_str());
    return 1;
  }
  ScreenStartup();
  InstallCriticalErrorHandler();
  ResetSettings();
  OpenPrinterChannel();
  DetectVideo();
  CursorOff();
  if (!LoadBlock(argv[1], sizeof LabelDefinition, &LabelDefinition) ||
      (argc > 2 && !LoadBlock(argv[2], sizeof PrinterCodes, &PrinterCodes))) {
    Platform.shutdown();
    std::fputs("print_driver: cannot load the files\n", stderr);
    ProgramExit(1);
  }
  int runs = 0;
  std::string keys;
  for (;;) {
    Draw(runs, keys);
    KeyCode key = KeyWait();
    if (key == Key::F(10)) break;
    if (key == Key::F(4)) {
      PrintLabels();
      ++runs;
      keys.clear();
    } else {
      char code[8];
      std::snprintf(code, sizeof code, " %04X", unsigned(key));
      keys += code;
    }
  }
  ProgramExit(0);
}
