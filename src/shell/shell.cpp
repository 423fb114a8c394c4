// Start-up, the main screen, the main loop and the exit.
//
// Start-up runs each module's start step in a fixed order: a later step may use
// what an earlier one set up (the menus are built before the first menu call,
// the printer channel is open before any printing, DEFAULT.PRN is loaded after
// the settings defaults are set).
#include "shell/shell.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "help/help.h"
#include "label/label.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "printing/channel.h"
#include "setup/printersetup.h"
#include "settings/settings.h"
#include "shell/mainmenu.h"
#include "toolkit/entry.h"
#include "toolkit/errorbox.h"
#include "toolkit/menu.h"
#include "toolkit/pick.h"
#include "toolkit/screen.h"

namespace {

constexpr char Title[] = "Kestrova - Label Design and Printing System.  Version 5.01.";
static_assert(sizeof Title - 1 == 59);

constexpr uint8_t UpArrow = 0x18, DownArrow = 0x19;

// The help window: columns 21 to 60 (the block gives the width), rows 8 to 19.
constexpr int HelpLeft = 21, HelpTop = 8, HelpBottom = 19, HelpIndexColumns = 2;
constexpr HelpColours ProgramHelpColours = {0x70, 0x70, 0x70, 0x07, 0x70, 0x00, 0x00, 0x00};

// Help that cannot be made (short memory, a damaged block) leaves F1 doing nothing.
void StartHelp() {
  HelpInit(std::span<const uint8_t>(HelpData, HelpDataSize), HelpLeft, HelpTop, HelpBottom,
           HelpIndexColumns, ProgramHelpColours, ProgramHelp);
  EntryHelpHook = ContextHelp;
}

void PrintUsage(FILE* out) {
  std::fputs(
      "Usage: kestrova [OPTION]... [LABEL.LBL] [PRINTER.PRN]\n"
      "\n"
      "Kestrova designs labels and prints them on a character printer, full screen\n"
      "in a terminal of at least 80 x 24. Files named are loaded at start-up, as F2\n"
      "would load them, and are then the files in use (F3 saves back to them); a\n"
      "name that does not exist yet starts a new label or printer definition under\n"
      "that name. A .LBL or .PRN extension (any case) tells them apart, else the\n"
      "file's size. A file that cannot be loaded is named in an error box.\n"
      "\n"
      "  -h, --help      show this text\n"
      "  -V, --version   show the version\n"
      "      --no-mouse  leave the mouse to the terminal (for selecting text);\n"
      "                  KESTROVA_MOUSE=0 does the same\n"
      "\n"
      "Keys: the arrow keys move in menus and forms, Home and End too except in\n"
      "Printer Setup; Enter chooses; F1 shows help on the menu entry or field under\n"
      "the cursor; Esc leaves a screen or the help (the main menu ends with Exit).\n"
      "The mouse chooses menu entries and list items, places the cursor in forms\n"
      "and turns help pages with the wheel.\n"
      "\n"
      "Printing goes to KESTROVA_PRINTER when set (a path, or |command for one job\n"
      "per print run), else /dev/usb/lp0 if it exists, else /dev/lp0. With\n"
      "KESTROVA_STOCK naming a stock (roll, letter-30, a4-21, ...: see\n"
      "kestrova-print --stocks), F4 sends the labels as a PDF of its pages instead.\n"
      "Alt-P on Define Label chooses what F4 prints to without them (pages to a CUPS\n"
      "queue, a command, PDF, PNG or SVG files) and can keep the choice in\n"
      "$XDG_CONFIG_HOME/kestrova/print.conf; the variables win over it.\n",
      out);
  std::fprintf(out, "Printer destination: %s\n", PrinterDestinationName().c_str());
}

// The end of --help and --version: exit code 1 when the answer could not be
// written (a full disk, a closed standard output).
int AnswerWritten() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "kestrova: cannot write standard output: %s\n", std::strerror(errno));
  return 1;
}

// A usage error: what is wrong in one line, the argument's control bytes as
// "?" so it cannot garble the terminal, then where to read more.
int UsageError(const char* what, std::string argument) {
  for (char& c : argument) {
    if (uint8_t(c) < 0x20 || c == 0x7F) c = '?';
  }
  std::fprintf(stderr, "kestrova: %s '%s'\nTry 'kestrova --help'.\n", what, argument.c_str());
  return 2;
}

// The files named on the command line, to be loaded at start-up.
struct NamedFiles {
  std::string label;
  std::string printer;
};
NamedFiles StartFiles;

int AnswerVersion() {
  std::printf("kestrova (Kestrova) %s\n"
              "Copyright (c) 2026 The Kestrova developers.\n"
              "Free software under the MIT licence; there is NO WARRANTY.\n",
              KESTROVA_VERSION);
  return AnswerWritten();
}

// The command line by the GNU conventions: --help, --version, their short
// forms, which may be grouped (-hV: the first one answers, as in
// kestrova-print), and "--"; the operands are a label file and a printer
// definition. Returns the exit code when the program has answered, -1 when it
// is to run.
int AnswerCommandLine(int argc, char** argv) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (arg.empty()) return UsageError("empty file name", std::string(arg));
      bool label = SettingsRecordOfFile(std::string(arg)) == SettingsRecord::Label;
      std::string& slot = label ? StartFiles.label : StartFiles.printer;
      if (!slot.empty()) {
        return UsageError(label ? "a second label file" : "a second printer definition",
                          std::string(arg));
      }
      slot = arg;
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help") {
      PrintUsage(stdout);
      return AnswerWritten();
    } else if (arg == "--version") {
      return AnswerVersion();
    } else if (arg == "--no-mouse") {
      PlatformMouseWanted = false;
    } else if (arg[1] == '-') {
      return UsageError("unknown option", std::string(arg.substr(0, arg.find('='))));
    } else if (arg[1] == 'h') {
      // A group of short options: its first letter answers.
      PrintUsage(stdout);
      return AnswerWritten();
    } else if (arg[1] == 'V') {
      return AnswerVersion();
    } else {
      return UsageError("unknown option", std::string("-") + arg[1]);
    }
  }
  return -1;
}

// The files of the command line, over DEFAULT.PRN; a failed one is named in
// the error box once the main screen is up.
void LoadStartFiles() {
  struct Named {
    const std::string& name;
    SettingsRecord which;
    const char* description;
  } named[] = {{StartFiles.printer, SettingsRecord::Printer, "printer definition"},
               {StartFiles.label, SettingsRecord::Label, "label"}};
  for (const Named& file : named) {
    LoadReport report;
    if (!file.name.empty() && !LoadNamedFile(file.name, file.which, report))
      ShowLoadError(file.description, file.name, report);
  }
}

// A separator that meets the frame's single vertical sides.
void DrawSeparator(int row) {
  PutString("\xC6", row, 1, PageAttr);
  PutCharRun(78, 0xCD, row, 2, PageAttr);
  PutString("\xB5", row, 80, PageAttr);
}

void StartModules() {
  ScreenStartup();
  MenuStartup();
  InstallCriticalErrorHandler();
  PickStartup();
  HelpStartup();
  EntryStartup();
  ResetSettings();
  OpenPrinterChannel(false);
  MainMenuStartup();
  SelectedFrameSet = 1;
}

// Exit over unsaved changes asks first; saving goes through the F3 dialog of
// each changed record in turn, and any that stays unsaved keeps the program.
bool MayLeaveProgram() { return KeepUnsavedWork(true, true); }

// Once per recovery file: the first start after it was written says so, and
// says when work could be kept nowhere.
void AnnounceRecoveryFiles() {
  for (const std::string& name : TakeRecoveryNotices("."))
    ShowNoticeBox("Unsaved work was kept in " + Utf8ToCp437(name) + "; F2 loads it.");
  std::string state = RecoveryStateDirectory();
  if (!state.empty()) {
    // Shown under "~" where it is in the home directory.
    const char* home = std::getenv("HOME");
    std::string shown = state;
    if (home && home[0] == '/' && state.rfind(std::string(home) + "/", 0) == 0)
      shown = "~" + state.substr(std::string(home).size());
    for (const std::string& name : TakeRecoveryNotices(state))
      ShowNoticeBox("Unsaved work was kept in the state directory:",
                    Utf8ToCp437(shown + "/" + name));
  }
  if (TakeLostWorkNotice())
    ShowNoticeBox("Unsaved work could not be kept when the program last ended.");
}

// Returns false when the menus could not be built, so there is nothing to choose.
bool MainLoop() {
  for (;;) {
    DrawMainScreen();
    int32_t choice;
    do {
      choice = MainMenuChoice();
      if (choice == 0 && MenuBuildFailed) return false;
    } while (choice < ChoiceDefineLabel || choice > ChoiceExit);
    // Not rewound: the entry last chosen stays highlighted next time.
    MenuRemove(MainMenu, false);
    switch (choice) {
      case ChoiceDefineLabel: DefineLabelScreen(); break;
      case ChoicePrinterSetup: PrinterSetup(); break;
      case ChoiceProductInformation: ProductInformation(); break;
      case ChoiceExit:
        if (MayLeaveProgram()) return true;
        break;
    }
  }
}

}  // namespace

void DrawShellPage(std::string_view title, int lowerSeparatorRow, std::string_view prompt) {
  SetTextWindow(1, 1, ScreenCols, ScreenRows);
  ScreenAttr = PageAttr;
  ClearTextWindow();
  DrawBox(1, 1, ScreenCols, ScreenRows, PageAttr, PageAttr, "");
  PutStringCentred(title, 3, TitleAttr);
  DrawSeparator(5);
  DrawSeparator(lowerSeparatorRow);
  PutStringCentred(prompt, 24, TitleAttr);
}

void DrawMainScreen() {
  std::string prompt = "Use ";
  prompt.push_back(char(UpArrow));
  prompt.push_back(char(DownArrow));
  prompt += " keys to select item. Press F1 for help.";
  DrawShellPage(Title, 23, prompt);
}

int ShellMain(int argc, char** argv) {
  if (const char* mouse = std::getenv("KESTROVA_MOUSE"); mouse && std::strcmp(mouse, "0") == 0)
    PlatformMouseWanted = false;
  int answered = AnswerCommandLine(argc, argv);
  if (answered >= 0) return answered;
  IgnoreFileSizeSignal();
  std::string error;
  if (!PlatformUseTerminal(error)) {
    std::fprintf(stderr, "kestrova: %s\n", error.c_str());
    return 1;
  }
  StartModules();
  DetectVideo();
  CursorOff();
  StartHelp();
  LoadDefaultPrinterCodes();
  // A closed terminal or SIGTERM keeps unsaved work in recovery files.
  AddTerminationAction([](int sig) {
    if (sig == SIGTERM || sig == SIGHUP) RunEmergencySaves();
  });
  DrawMainScreen();
  LoadStartFiles();
  AnnounceRecoveryFiles();
  bool chosen = MainLoop();
  ScreenAttr = PlainAttr;
  ClearTextWindow();
  CursorUnderline();
  if (!chosen) {
    Platform.shutdown();
    std::fputs("kestrova: not enough memory for the menus\n", stderr);
    ProgramExit(1);
  }
  ProgramExit(0);
}
