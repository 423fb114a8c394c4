// Menus: boxes (levels) of entries with a highlight bar moved by the cursor
// keys or a hot letter, returning the chosen entry's 32-bit key.
//
// A menu is built once (MenuCreate, MenuAddLevel, MenuAddEntry per entry,
// MenuCloseLevel, MenuRewind) and kept; MenuRun shows and drives it, MenuRemove
// takes it off the screen. A level's entry may own a child level (pull-down).
// Positions are 1-based absolute screen columns and rows; a level's box grows
// as entries are added and is clipped to column ScreenCols - 2 and row
// ScreenRows - 1. Building calls work on the "menu under construction" and do
// nothing once MenuBuildFailed is set.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/screen.h"

enum MenuLayout : uint8_t { MenuVertical = 0, MenuHorizontal = 1 };

// The eight colours of a level, in this order. Colours 0 to 5 pass through
// MonoAdjust when drawn; the unselectable colour is used as given.
enum MenuColourIndex {
  MenuFrameColour,
  MenuHeaderColour,
  MenuBodyColour,
  MenuSelectedColour,
  MenuHotColour,
  MenuHelpRowColour,
  MenuUnselectableColour,
  MenuShadowColour,
};
using MenuColours = std::array<uint8_t, 8>;
// In BoxChars order; six 0xFF bytes mean the level has no frame.
using MenuFrameChars = std::array<uint8_t, 6>;
constexpr MenuFrameChars MenuNoFrame = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Key values (a character, or an extended key's scan code + 0x80) that end a
// choice at once with the current entry.
using MenuKeySet = std::bitset<256>;

struct MenuEntry;
struct MenuLevel;
struct MenuRec;

// May rewrite an entry's text before it is drawn.
using MenuEntryFilter = void (*)(const MenuEntry& entry, std::string& text);
// Help on F1: module code 3, the menu, the topic (low 16 bits of the entry's key).
using MenuHelpProc = void (*)(uint8_t moduleCode, void* menu, uint16_t topic);

struct MenuEntry {
  uint8_t displayPos = 1;  // row (vertical) or column (horizontal) within the level
  uint8_t hotPos = 0;      // position of the hot letter in name; 0 none
  int32_t key = 0;
  std::string name;
  std::string helpText;
  MenuEntry* next = nullptr;
  MenuEntry* prev = nullptr;
  MenuLevel* child = nullptr;
  bool selectable = true;
};

struct MenuLevel {
  uint8_t left = 1, top = 1, right = 1, bottom = 1;  // the box, inclusive
  uint8_t helpRow = 0;                               // 0: none
  MenuLayout layout = MenuVertical;
  MenuFrameChars frameChars = MenuNoFrame;
  MenuColours colours{};
  bool unframed = true;
  std::string header;
  MenuEntry* first = nullptr;
  MenuEntry* last = nullptr;
  MenuEntry* current = nullptr;
  // While shown: the cells under the box, and those of the help row.
  bool shown = false;
  ScreenBuffer cover;
  bool helpRowSaved = false;
  ScreenBuffer helpRowSave;
};

struct MenuRec {
  MenuLevel* root = nullptr;
  std::vector<MenuLevel*> openLevels;  // oldest first; back() is the current level
  MenuEntryFilter entryFilter = nullptr;
  MenuKeySet exitKeys;
  bool active = false;
  // Storage of every level and entry; the links above point into it.
  std::vector<std::unique_ptr<MenuLevel>> levels;
  std::vector<std::unique_ptr<MenuEntry>> entries;
};

// ---- Module state ----
extern bool MenuBuildFailed;
extern MenuHelpProc MenuHelpHook;
extern ReadKeyProc MenuReadKeyHook;
extern bool MenuHideCursor;

// Start-up: no build failure, nothing under construction, no help hook, keys
// read with KeyWait.
void MenuStartup();

// ---- Building ----
MenuRec* MenuCreate(const MenuKeySet& exitKeys, MenuEntryFilter entryFilter);
void MenuAddLevel(int left, int top, int helpRow, MenuLayout layout, const MenuFrameChars& frameChars,
                  const MenuColours& colours, std::string_view header);
void MenuAddEntry(std::string_view name, int displayPos, int hotPos, int32_t key,
                  std::string_view helpText);
void MenuCloseLevel();
// First entry current in the root level and, recursively, in every child level.
void MenuRewind(MenuRec* menu);
// Releases a menu and everything in it. The program keeps its menus for the
// whole run; this is for code that builds menus of passing use (and tests).
void MenuDispose(MenuRec*& menu);

// ---- Using ----
// Shows the menu unless it is shown, runs the command loop and returns the
// chosen entry's key. lastKey gets the character of the key that ended the
// choice, or an extended key's scan code + 0x80 (Esc 27, Enter and hot letters 13).
// After a build failure it returns 0 with lastKey 0 at once.
int32_t MenuRun(MenuRec* menu, uint8_t& lastKey);
// Erases every open level from the top down, restoring the screen under each,
// marks the menu inactive and, when rewind is set, rewinds it.
void MenuRemove(MenuRec* menu, bool rewind);
