// The main menu, the product topics menu and the product information pages.
//
// Both menus are unframed single levels on the blue main screen. The product
// information page carries the topics menu on row 23; each topic has two pages
// of text, paged with PgUp and PgDn and left with Esc. Page texts are code
// page 437 lines of at most 76 characters, written from column 3.
#include "shell/mainmenu.h"

#include <array>
#include <string>
#include <string_view>

#include "help/help.h"
#include "shell/shell.h"
#include "toolkit/screen.h"

// Both menus are built by MainMenuStartup and stay null until then, so MainMenuChoice,
// ProductMenuChoice and ProductInformation need it to have run first.
MenuRec* MainMenu = nullptr;
MenuRec* ProductMenu = nullptr;

namespace {

// The topic keys run from FirstTopicKey to FirstTopicKey + TopicCount - 1 (40, 41 and 42).
// ProductInformation subtracts FirstTopicKey to find the topic, so a choice of 41 becomes topic 1,
// Printing.
constexpr int32_t FirstTopicKey = 40;
// TopicCount and PagesPerTopic size topicPages and bound the paging. The entries of topicItems
// must keep the order of topicPages' rows.
constexpr int TopicCount = 3;
constexpr int PagesPerTopic = 2;

// MenuRun's last key after Esc.
constexpr uint8_t EscLastKey = Key::KeyChar(Key::Esc);

// One entry as MenuAddEntry takes it. hotPos is the 1-based character to highlight: in "Product
// Information" 9 picks the I, after the eight characters of "Product ". key is the value MenuRun
// returns when the entry is chosen.
struct MenuItem {
  std::string_view name;
  int displayPos;
  int hotPos;
  int32_t key;
};

// Each key is returned to the caller of MainMenuChoice as the user's choice.
constexpr MenuItem mainMenuItems[] = {
    {.name = "Define Label", .displayPos = 1, .hotPos = 1, .key = ChoiceDefineLabel},
    {.name = "Printer Setup", .displayPos = 3, .hotPos = 1, .key = ChoicePrinterSetup},
    {.name = "Product Information", .displayPos = 5, .hotPos = 9, .key = ChoiceProductInformation},
    {.name = "Exit to Dos", .displayPos = 7, .hotPos = 1, .key = ChoiceExit},
};
constexpr MenuColours mainMenuColours = {0x00, 0x00, 0x1F, 0x71, 0x1E, 0x00, 0x00, 0x00};

constexpr MenuItem topicItems[] = {
    {.name = "Labels", .displayPos = 1, .hotPos = 1, .key = FirstTopicKey},
    {.name = "Printing", .displayPos = 21, .hotPos = 1, .key = FirstTopicKey + 1},
    {.name = "Files", .displayPos = 40, .hotPos = 1, .key = FirstTopicKey + 2},
};
constexpr MenuColours topicMenuColours = {0x00, 0x00, 0x1E, 0x71, 0x1E, 0x00, 0x00, 0x00};

// A page always holds 15 lines, padded with empty strings, so every page fills rows 7 to 21.
struct InfoPage {
  std::string_view title;
  std::array<std::string_view, 15> lines;
};

constexpr std::string_view InformationTitle = "Kestrova Product Information";
// These lines go in rows 7 to 21 above the separator at row 22, leaving row 23 for the topics
// menu.
constexpr std::array<std::string_view, 15> informationLines = {
    "Kestrova designs labels and prints them on a character printer.",
    "",
    "You describe a label: how many to print, its height and width, how many",
    "stand side by side, the blank lines after each row, the left margin and a",
    "running sequence number. Then you type its text, up to 13 lines of 70",
    "characters, mark stretches of it with print attributes and draw frames",
    "with box characters. A printer definition holds the control codes that",
    "switch each attribute on and off on your printer.",
    "",
    "In the main menu, \x18 and \x19 move the highlight, Home and End jump to the",
    "first and last item, and Enter or the item's yellow letter chooses it.",
    "",
    "Pick a topic below with \x1B and \x1A and Enter, or type its first letter.",
    "Esc returns to the main menu.",
    "",
};

// Indexed as topicPages[topic][page]. Row order matches topicItems: Labels, Printing, Files.
constexpr InfoPage topicPages[TopicCount][PagesPerTopic] = {
    {
        {"Labels: the Define Label screen",
         {
             "Define Label has two parts: the label's text at the top, in an area that",
             "takes the label's size, and below it a form with the label's settings.",
             "",
             "The settings are the number of labels to print, the height of a label",
             "in lines and its width in characters, how many labels stand side by",
             "side, how many blank lines follow each row of labels, the left margin,",
             "and the sequence number: the value it starts at and how many digits",
             "it prints with.",
             "",
             "Move between the settings with Enter, Tab and the cursor keys. A value",
             "outside its range is refused with a beep. Changing the height or the",
             "width lays the text area out again.",
             "",
             "Esc takes you back to the main menu; the label stays in memory.",
             "",
         }},
        {"Labels: keys in the label text",
         {
             "F2  Load a label definition          F3  Save it under a name",
             "F4  Print the labels                 Shift-F1  Clear the label",
             "",
             "Print attributes, switched on or off from the cursor to the label's end:",
             "  Alt-E  emphasis       Alt-C  condensed      Alt-D  double wide",
             "  Alt-U  underline      Alt-I  italics",
             "  Alt-A, Alt-B  the two attributes you define in Printer Setup",
             "  Alt-R  printer reset, at the character under the cursor only",
             "The status line shows the attributes of the character under the cursor.",
             "",
             "F5 to F10 type the box characters of the chosen frame set; Shift-F10",
             "chooses one of the four sets. Alt-N types the marker that is replaced",
             "by the sequence number when the labels are printed.",
             "",
             "",
         }},
    },
    {
        {"Printing: Printer Setup",
         {
             "Printer Setup holds, for your printer, the control codes that switch",
             "each print attribute on and off, and the code that resets the printer.",
             "",
             "Each code is up to ten bytes, typed as decimal numbers from the left,",
             "as your printer's manual lists them: for emphasis on an Epson-style",
             "printer, 27 in the first field and 69 in the second. A 0 at the end",
             "of a code means no byte.",
             "",
             "F2  Load a printer definition        F3  Save it under a name",
             "F4  Clear all codes                  Esc Back to the main menu",
             "",
             "F4 in Define Label prints the labels with these codes. Esc stops a",
             "print run between rows of labels.",
             "",
             "",
         }},
        {"Printing: where the labels go",
         {
             "Kestrova sends its output to one printer destination, chosen when it",
             "starts:",
             "",
             "  KESTROVA_PRINTER=/dev/usb/lp1            a printer device, or a file",
             "                                           that each run is added to",
             "  KESTROVA_PRINTER='|lp -d labels -o raw'  a command that receives",
             "                                           each run as one job",
             "",
             "Without KESTROVA_PRINTER it uses /dev/usb/lp0 when that exists, else",
             "/dev/lp0. kestrova --help names the destination in use.",
             "",
             "To print without the screens, for example from a script:",
             "  kestrova-print [-o FILE] LABEL.LBL [PRINTER.PRN]",
             "prints a saved label with a printer definition (DEFAULT.PRN when none",
             "is named), to the printer destination or with -o to FILE.",
         }},
    },
    {
        {"Files: label and printer definitions",
         {
             "Kestrova keeps two kinds of file:",
             "",
             "  .LBL  label definitions: the settings, text and attributes of a label",
             "  .PRN  printer definitions: the control codes of a printer",
             "",
             "When it starts, Kestrova loads DEFAULT.PRN from the current directory",
             "if that file exists, so save the codes of the printer you use most",
             "under that name. Without it the printer codes start empty.",
             "",
             "Files named on the command line (kestrova LABEL.LBL PRINTER.PRN) are",
             "loaded at start-up and are then the files in use.",
             "",
             "When the label or the printer codes have changes not yet saved, Exit",
             "asks first: S saves them, L leaves without saving, Esc goes back.",
             "",
         }},
        {"Files: loading and saving",
         {
             "F2 lists the files of the right kind in the current directory,",
             "directories first. Move with the cursor keys and press Enter to load",
             "a file or to open a directory; \"..\" goes one level up. Esc loads",
             "nothing.",
             "",
             "F3 offers the name of the file last loaded or saved, and Enter saves",
             "back to it; the extension is added to a name you type. The file is",
             "written in full before it replaces the old one, so a failed save",
             "leaves the old file as it was.",
             "",
             "A file that cannot be loaded is reported in a red box, with its name",
             "and the cause; press Esc to go on. A failed save is reported in the",
             "save window. Either way the settings in memory stay as they were.",
             "",
             "",
         }},
    },
};

// Creates the menu with a single unframed level at left and top, and adds the entries in array
// order. It then closes the level and rewinds the menu so that it is ready for MenuRun.
void BuildMenu(MenuRec*& menu, int left, int top, MenuLayout layout, const MenuColours& colours,
               const MenuItem* items, size_t count) {
  menu = MenuCreate(MenuKeySet{}, nullptr);
  MenuAddLevel(left, top, 0, layout, MenuNoFrame, colours, "");
  for (size_t i = 0; i < count; ++i)
    MenuAddEntry(items[i].name, items[i].displayPos, items[i].hotPos, items[i].key, "");
  MenuCloseLevel();
  MenuRewind(menu);
}

// The frame, title and prompt shared by all pages; the text goes in rows 7 on.
void DrawPage(std::string_view title, const std::array<std::string_view, 15>& lines,
              int separatorRow, std::string_view prompt) {
  // The loop stops before the separator row so the text never overwrites it. With 15 lines, both
  // 22 and 23 give rows 7 to 21.
  DrawShellPage(title, separatorRow, prompt);
  for (size_t i = 0; i < lines.size() && 7 + static_cast<int>(i) < separatorRow; ++i)
    PutString(lines[i], 7 + static_cast<int>(i), 3, PageAttr);
}

void DrawInformationPage() {
  // Row 22 is the separator here, so the topics menu that ProductMenuChoice runs on row 23 sits
  // below the text.
  DrawPage(InformationTitle, informationLines, 22,
           "Use \x1B \x1A keys to pick a topic. Press Enter to read it, Esc to leave.");
}

void DrawTopicPage(int topic, int page) {
  // For page 0 this gives "Page 1 of 2   PgDn: next page   Esc: back to the topics". With two
  // pages, each page offers the one move that leads somewhere.
  std::string prompt = "Page " + std::to_string(page + 1) + " of " + std::to_string(PagesPerTopic);
  prompt += page + 1 < PagesPerTopic ? "   PgDn: next page" : "   PgUp: previous page";
  prompt += "   Esc: back to the topics";
  // Row 23 takes the prompt, because no menu shares these pages.
  DrawPage(topicPages[topic][page].title, topicPages[topic][page].lines, 23, prompt);
}

// PgUp and PgDn turn the pages of one topic; Esc goes back to the topics.
void ShowTopicPages(int topic) {
  // Each topic opens at its first page.
  int page = 0;
  DrawTopicPage(topic, page);
  for (;;) {
    KeyCode key = KeyWait();
    // A click counts as Esc, the wheel turns the pages.
    if (Key::KeyChar(key) == Key::KeyChar(Key::Esc) || MouseClicked(key)) return;
    // A negative wheel turn becomes PgUp and a positive one PgDn. Any other key keeps its code and
    // falls through to the page checks.
    if (int turn = MouseWheel(key)) key = turn < 0 ? Key::PgUp : Key::PgDn;
    // A turn past either end, or any key other than PgUp and PgDn, leaves next equal to page. In
    // that case nothing is redrawn.
    int next = page;
    if (key == Key::PgDn && page + 1 < PagesPerTopic) ++next;
    if (key == Key::PgUp && page > 0) --next;
    if (next != page) {
      page = next;
      DrawTopicPage(topic, page);
    }
  }
}

}  // namespace

// The main menu is vertical at column 31, row 11, and the topics menu is horizontal on row 23.
// Setting MenuHelpHook routes help asked for in a menu to ContextHelp.
void MainMenuStartup() {
  BuildMenu(MainMenu, 31, 11, MenuVertical, mainMenuColours, mainMenuItems, std::size(mainMenuItems));
  BuildMenu(ProductMenu, 15, 23, MenuHorizontal, topicMenuColours, topicItems, std::size(topicItems));
  MenuHelpHook = ContextHelp;
}

// Esc does nothing in the main menu: MenuRun runs again until the menu is left with another key.
// The result is therefore always a choice made some other way.
int32_t MainMenuChoice() {
  uint8_t lastKey = 0;
  int32_t key;
  do {
    key = MenuRun(MainMenu, lastKey);
  } while (lastKey == EscLastKey);
  return key;
}

// Leaving with Esc gives 0, which ProductInformation takes as the way out. Any other result is
// passed on as MenuRun gave it.
int32_t ProductMenuChoice() {
  uint8_t lastKey = 0;
  int32_t key = MenuRun(ProductMenu, lastKey);
  return lastKey == EscLastKey ? 0 : key;
}

// The information page is redrawn on every pass, because a topic's pages cover it.
void ProductInformation() {
  for (;;) {
    DrawInformationPage();
    int32_t choice = ProductMenuChoice();
    // A result outside the topic keys reads no topic. Unless it is 0, the loop just shows the
    // information page again.
    if (choice >= FirstTopicKey && choice < FirstTopicKey + TopicCount)
      ShowTopicPages(choice - FirstTopicKey);
    // The topics menu is removed after every run, whether a topic was read or Esc was pressed,
    // before the loop either returns or runs the menu again.
    MenuRemove(ProductMenu, false);
    if (choice == 0) return;
  }
}
