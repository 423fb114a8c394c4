// Menus: building levels and entries, showing and erasing levels, and the
// command loop of MenuRun.
//
// Frame width f is 1 for a framed level and 0 for an unframed one. A vertical
// level's entry stands on row top + f + displayPos - 1 from column left + f; a
// horizontal one on row top + f from column left + f + displayPos - 1. Every
// cell a level writes lies inside its box (the saved rectangle), so erasing a
// level puts the screen back exactly.
#include "toolkit/menu.h"

#include <algorithm>
#include <new>

#include "toolkit/commands.h"
#include "toolkit/keys.h"
#include "toolkit/scoped.h"

bool MenuBuildFailed = false;
MenuHelpProc MenuHelpHook = nullptr;
ReadKeyProc MenuReadKeyHook = KeyWait;
bool MenuHideCursor = true;

namespace {

MenuRec* underConstruction = nullptr;

// MenuRun's lastKey for Esc, and for Enter and hot letters.
constexpr uint8_t EscLastKey = Key::KeyChar(Key::Esc);
constexpr uint8_t EnterLastKey = Key::KeyChar(Key::Enter);

constexpr uint8_t HelpModuleCode = 3;

int FrameWidth(const MenuLevel& level) { return level.unframed ? 0 : 1; }

void ClipLevel(MenuLevel& level) {
  level.right = static_cast<uint8_t>(std::min<int>(level.right, ScreenCols - 2));
  level.bottom = static_cast<uint8_t>(std::min<int>(level.bottom, ScreenRows - 1));
}

// Grows an edge to at least wanted, clipped at limit. The edges are bytes, so
// the clip comes before the store: a long name must not wrap the edge round.
uint8_t GrownEdge(uint8_t edge, int wanted, int limit) {
  return static_cast<uint8_t>(std::max<int>(edge, std::min(wanted, limit)));
}

bool BoxIsEmpty(const MenuLevel& level) {
  return level.right < level.left || level.bottom < level.top;
}

uint8_t Colour(const MenuLevel& level, MenuColourIndex index) {
  return index == MenuUnselectableColour ? level.colours[index] : MonoAdjust(level.colours[index]);
}

MenuLevel* CurrentLevel(MenuRec& menu) {
  return menu.openLevels.empty() ? nullptr : menu.openLevels.back();
}

MenuLevel* ParentLevel(MenuRec& menu) {
  size_t count = menu.openLevels.size();
  return count < 2 ? nullptr : menu.openLevels[count - 2];
}

uint8_t UpperCase(uint8_t character) {
  return character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character;
}

// ---- Drawing ----

void DrawEntry(MenuRec& menu, MenuLevel& level, const MenuEntry& entry, bool current) {
  int f = FrameWidth(level);
  int row, column;
  size_t hot;  // 1-based in text, 0 none
  std::string text;
  if (level.layout == MenuVertical) {
    row = level.top + f + entry.displayPos - 1;
    column = level.left + f;
    text = f ? " " + entry.name : entry.name;
    size_t width = static_cast<size_t>(std::max(0, level.right - level.left + 1 - 2 * f));
    if (text.size() < width) text.append(width - text.size(), ' ');
    hot = entry.hotPos ? entry.hotPos + f : 0;
  } else {
    row = level.top + f;
    column = level.left + f + entry.displayPos - 1;
    text = entry.name;
    hot = entry.hotPos;
  }
  if (menu.entryFilter) menu.entryFilter(entry, text);

  // Cut to the inside of the box, which never passes the screen edge. A
  // position of 0 (or 256, wrapped) would stand before the inside: not drawn.
  int lastColumn = level.right - f;
  bool drawn = row >= level.top + f && row <= level.bottom - f && column >= level.left + f &&
               column <= lastColumn && !text.empty();
  size_t visible =
      drawn ? std::min<size_t>(text.size(), static_cast<size_t>(lastColumn - column + 1)) : 0;
  std::string_view shown(text.data(), visible);

  if (drawn && !entry.selectable) {
    PutString(shown, row, column, Colour(level, MenuUnselectableColour));
  } else if (drawn && current) {
    PutString(shown, row, column, Colour(level, MenuSelectedColour));
    CursorMoveAbs(column, row);
  } else if (drawn) {
    uint8_t body = Colour(level, MenuBodyColour);
    if (hot == 0 || hot > visible) {
      PutString(shown, row, column, body);
    } else {
      PutString(shown.substr(0, hot - 1), row, column, body);
      PutString(shown.substr(hot - 1, 1), row, column + static_cast<int>(hot) - 1,
                Colour(level, MenuHotColour));
      PutString(shown.substr(hot), row, column + static_cast<int>(hot), body);
    }
  }
  // The help row belongs to whichever entry is current, drawn or not, so it
  // never keeps the text of the entry the bar came from.
  if (current && entry.selectable && level.helpRow != 0) {
    std::string help = entry.helpText.substr(0, ScreenCols);
    help.append(ScreenCols - help.size(), ' ');
    PutString(help, level.helpRow, 1, Colour(level, MenuHelpRowColour));
  }
}

MenuEntry* NextSelectable(MenuLevel& level, MenuEntry* from, bool forward) {
  if (!from) return nullptr;
  MenuEntry* entry = from;
  do {
    entry = forward ? (entry->next ? entry->next : level.first) : (entry->prev ? entry->prev : level.last);
    if (entry->selectable) return entry;
  } while (entry != from);
  return from;
}

// Shows a level; false (with MenuBuildFailed set) when its cells cannot be saved.
bool ShowLevel(MenuRec& menu, MenuLevel& level) {
  ClipLevel(level);
  if (level.helpRow != 0) {
    if (!CopyScreenRect(1, level.helpRow, ScreenCols, level.helpRow, true, level.helpRowSave)) {
      MenuBuildFailed = true;
      return false;
    }
    level.helpRowSaved = true;
    PutCharRun(ScreenCols, ' ', level.helpRow, 1, Colour(level, MenuHelpRowColour));
  }
  if (!BoxIsEmpty(level)) {
    if (!CopyScreenRect(level.left, level.top, level.right, level.bottom, true, level.cover)) {
      MenuBuildFailed = true;
      return false;
    }
    level.shown = true;
    uint8_t body = Colour(level, MenuBodyColour);
    for (int row = level.top; row <= level.bottom; ++row)
      PutCharRun(level.right - level.left + 1, ' ', row, level.left, body);
    int width = level.right - level.left + 1;
    if (!level.unframed && width >= 2 && level.bottom > level.top) {
      {
        ScopedArray boxChars(BoxChars);
        std::copy(level.frameChars.begin(), level.frameChars.end(), BoxChars);
        uint8_t frame = Colour(level, MenuFrameColour);
        DrawBox(level.left, level.top, level.right, level.bottom, frame, frame, "");
      }
      if (!level.header.empty()) {
        std::string_view header(level.header);
        header = header.substr(0, static_cast<size_t>(width));
        PutString(header, level.top, level.left + (width - static_cast<int>(header.size())) / 2,
                  Colour(level, MenuHeaderColour));
      }
    }
  }
  if (level.current && !level.current->selectable)
    level.current = NextSelectable(level, level.current, true);
  for (MenuEntry* entry = level.first; entry; entry = entry->next)
    DrawEntry(menu, level, *entry, entry == level.current);
  return true;
}

void EraseLevel(MenuLevel& level) {
  if (level.shown) {
    PutScreenRect(level.left, level.top, level.right, level.bottom, true, level.cover);
    level.shown = false;
  }
  if (level.helpRowSaved) {
    PutScreenRect(1, level.helpRow, ScreenCols, level.helpRow, true, level.helpRowSave);
    level.helpRowSaved = false;
  }
}

void MoveTo(MenuRec& menu, MenuLevel& level, MenuEntry* entry) {
  if (!entry) return;
  MenuEntry* old = level.current;
  level.current = entry;
  if (old && old != entry) DrawEntry(menu, level, *old, false);
  DrawEntry(menu, level, *entry, true);
}

void OpenChild(MenuRec& menu, MenuLevel& child) {
  menu.openLevels.push_back(&child);
  ShowLevel(menu, child);
}

void CloseTop(MenuRec& menu) {
  EraseLevel(*menu.openLevels.back());
  menu.openLevels.pop_back();
}

// Leaves a child level for the parent's previous or next entry, opening that
// entry's own child if it has one.
void MoveInParent(MenuRec& menu, bool forward) {
  CloseTop(menu);
  MenuLevel& parent = *CurrentLevel(menu);
  MoveTo(menu, parent, NextSelectable(parent, parent.current, forward));
  if (parent.current && parent.current->child) OpenChild(menu, *parent.current->child);
}

// The across-the-level move: on a vertical level Up/Down, on a horizontal one Left/Right.
void MoveAlong(MenuRec& menu, MenuLevel& level, bool forward) {
  MoveTo(menu, level, NextSelectable(level, level.current, forward));
}

// The crosswise move: into the current entry's child, or over to the
// neighbouring entry of a parent laid out the other way.
void MoveAcross(MenuRec& menu, MenuLevel& level, bool forward, MenuLayout parentLayout) {
  MenuLevel* parent = ParentLevel(menu);
  bool parentFirst = level.layout == MenuVertical;  // Left/Right look at the parent first
  if (parentFirst && parent && parent->layout == parentLayout) {
    MoveInParent(menu, forward);
  } else if (level.current && level.current->child) {
    OpenChild(menu, *level.current->child);
  } else if (!parentFirst && parent && parent->layout == parentLayout) {
    MoveInParent(menu, forward);
  }
}

void RewindLevel(MenuLevel* level) {
  if (!level) return;
  level->current = level->first;
  for (MenuEntry* entry = level->first; entry; entry = entry->next) RewindLevel(entry->child);
}

// ---- The command loop ----

struct RunState {
  MenuRec& menu;
  int32_t chosen = 0;
  uint8_t lastKey = 0;
  bool finished = false;
};

int32_t CurrentKey(const MenuLevel& level) { return level.current ? level.current->key : 0; }

// The first selectable entry whose hot letter is the character, in any case.
MenuEntry* HotLetterEntry(MenuLevel& level, uint8_t character) {
  if (character < 0x20 || character > 0x7F) return nullptr;
  for (MenuEntry* entry = level.first; entry; entry = entry->next)
    if (entry->selectable && entry->hotPos != 0 && entry->hotPos <= entry->name.size() &&
        UpperCase(entry->name[entry->hotPos - 1]) == UpperCase(character))
      return entry;
  return nullptr;
}

// Up and Down move along a vertical level and across a horizontal one; Left
// and Right the other way round.
void StepMove(RunState& run, MenuLevel& level, bool vertical, bool forward) {
  if ((level.layout == MenuVertical) == vertical)
    MoveAlong(run.menu, level, forward);
  else
    MoveAcross(run.menu, level, forward, vertical ? MenuVertical : MenuHorizontal);
}

// Esc leaves a child level for its parent, and the menu from the root level.
void StepQuit(RunState& run, MenuLevel& level) {
  if (run.menu.openLevels.size() <= 1) {
    run.chosen = CurrentKey(level);
    run.lastKey = EscLastKey;
    run.finished = true;
    return;
  }
  CloseTop(run.menu);
  if (MenuLevel* parent = CurrentLevel(run.menu); parent->current)
    DrawEntry(run.menu, *parent, *parent->current, true);
}

// Enter opens the current entry's child level, or chooses the entry.
void StepSelect(RunState& run, MenuLevel& level) {
  if (level.current && level.current->child) {
    OpenChild(run.menu, *level.current->child);
    return;
  }
  run.chosen = CurrentKey(level);
  run.finished = true;
}

void StepHelp(RunState& run, MenuLevel& level) {
  if (MenuHelpHook)
    MenuHelpHook(HelpModuleCode, &run.menu, static_cast<uint16_t>(CurrentKey(level) & 0xFFFF));
}

// Whether the cell is part of the entry as drawn: its whole row inside the
// box on a vertical level, its name on a horizontal one.
bool EntryCovers(const MenuLevel& level, const MenuEntry& entry, int column, int row) {
  int f = FrameWidth(level);
  int entryRow, first, last;
  if (level.layout == MenuVertical) {
    entryRow = level.top + f + entry.displayPos - 1;
    first = level.left + f;
    last = level.right - f;
  } else {
    entryRow = level.top + f;
    first = level.left + f + entry.displayPos - 1;
    last = std::min<int>(first + static_cast<int>(entry.name.size()) - 1, level.right - f);
  }
  return row == entryRow && row <= level.bottom - f && column >= first && column <= last;
}

// A click on an entry of any open level closes the levels above it and
// chooses the entry as Enter would; the wheel moves along the current level.
void StepMouse(RunState& run) {
  MenuRec& menu = run.menu;
  if (int turn = MouseWheel(Key::Mouse)) {
    MenuLevel& level = *CurrentLevel(menu);
    MoveAlong(menu, level, turn > 0);
    return;
  }
  if (!MouseClicked(Key::Mouse)) return;
  for (size_t depth = menu.openLevels.size(); depth-- > 0;) {
    MenuLevel& level = *menu.openLevels[depth];
    for (MenuEntry* entry = level.first; entry; entry = entry->next) {
      if (!EntryCovers(level, *entry, MouseLast.column, MouseLast.row)) continue;
      if (!entry->selectable) return;
      while (menu.openLevels.size() > depth + 1) CloseTop(menu);
      MoveTo(menu, level, entry);
      run.lastKey = EnterLastKey;
      StepSelect(run, level);
      return;
    }
  }
}

void Step(RunState& run, MenuLevel& level, MenuCommand command) {
  switch (command) {
    case MenuCommand::Up: StepMove(run, level, true, false); break;
    case MenuCommand::Down: StepMove(run, level, true, true); break;
    case MenuCommand::Left: StepMove(run, level, false, false); break;
    case MenuCommand::Right: StepMove(run, level, false, true); break;
    case MenuCommand::Quit: StepQuit(run, level); break;
    case MenuCommand::Select: StepSelect(run, level); break;
    case MenuCommand::Help: StepHelp(run, level); break;
    case MenuCommand::First: MoveTo(run.menu, level, level.first); break;
    case MenuCommand::Last: MoveTo(run.menu, level, level.last); break;
    default: break;
  }
}

}  // namespace

void MenuStartup() {
  MenuBuildFailed = false;
  underConstruction = nullptr;
  MenuHelpHook = nullptr;
  MenuReadKeyHook = KeyWait;
  MenuHideCursor = true;
}

MenuRec* MenuCreate(const MenuKeySet& exitKeys, MenuEntryFilter entryFilter) {
  if (MenuBuildFailed) return nullptr;
  MenuRec* menu = new (std::nothrow) MenuRec;
  if (!menu) {
    MenuBuildFailed = true;
    return nullptr;
  }
  menu->exitKeys = exitKeys;
  menu->entryFilter = entryFilter;
  underConstruction = menu;
  return menu;
}

void MenuAddLevel(int left, int top, int helpRow, MenuLayout layout, const MenuFrameChars& frameChars,
                  const MenuColours& colours, std::string_view header) {
  if (MenuBuildFailed || !underConstruction) return;
  MenuRec& menu = *underConstruction;
  try {
    auto owned = std::make_unique<MenuLevel>();
    MenuLevel& level = *owned;
    level.left = static_cast<uint8_t>(left);
    level.top = static_cast<uint8_t>(top);
    level.helpRow = static_cast<uint8_t>(helpRow);
    level.layout = layout;
    level.frameChars = frameChars;
    level.colours = colours;
    level.unframed = frameChars == MenuNoFrame;
    level.header = header;
    int f = FrameWidth(level);
    level.right = static_cast<uint8_t>(std::min(left + 4 * f - 1, ScreenCols - 2));
    level.bottom = static_cast<uint8_t>(
        std::min(top + 2 * f - (layout == MenuVertical ? 1 : 0), ScreenRows - 1));
    ClipLevel(level);
    menu.levels.push_back(std::move(owned));
    menu.openLevels.reserve(menu.openLevels.size() + 1);

    MenuLevel* parent = CurrentLevel(menu);
    if (parent && parent->current) parent->current->child = &level;
    if (!menu.root) menu.root = &level;
    menu.openLevels.push_back(&level);
  } catch (const std::bad_alloc&) {
    MenuBuildFailed = true;
  }
}

void MenuAddEntry(std::string_view name, int displayPos, int hotPos, int32_t key,
                  std::string_view helpText) {
  if (MenuBuildFailed || !underConstruction) return;
  MenuRec& menu = *underConstruction;
  MenuLevel* level = CurrentLevel(menu);
  if (!level) return;
  try {
    auto owned = std::make_unique<MenuEntry>();
    MenuEntry& entry = *owned;
    entry.displayPos = static_cast<uint8_t>(displayPos);
    entry.hotPos = static_cast<uint8_t>(hotPos);
    entry.key = key;
    entry.name = name;
    entry.helpText = helpText;
    menu.entries.push_back(std::move(owned));

    if (level->current) {
      entry.prev = level->current;
      entry.next = level->current->next;
      if (entry.next)
        entry.next->prev = &entry;
      else
        level->last = &entry;
      level->current->next = &entry;
    } else {
      level->first = level->last = &entry;
    }
    level->current = &entry;

    int f = FrameWidth(*level);
    int length = static_cast<int>(entry.name.size());
    if (level->layout == MenuVertical) {
      level->bottom = GrownEdge(level->bottom, level->top - 1 + 2 * f + displayPos, ScreenRows - 1);
      level->right = GrownEdge(level->right, level->left - 1 + 4 * f + length, ScreenCols - 2);
    } else {
      level->right =
          GrownEdge(level->right, level->left + 3 * f - 2 + displayPos + length, ScreenCols - 2);
    }
    ClipLevel(*level);
  } catch (const std::bad_alloc&) {
    MenuBuildFailed = true;
  }
}

void MenuCloseLevel() {
  if (MenuBuildFailed || !underConstruction || underConstruction->openLevels.empty()) return;
  underConstruction->openLevels.pop_back();
}

void MenuRewind(MenuRec* menu) {
  if (MenuBuildFailed || !menu) return;
  RewindLevel(menu->root);
}

void MenuDispose(MenuRec*& menu) {
  if (!menu) return;
  if (underConstruction == menu) underConstruction = nullptr;
  delete menu;
  menu = nullptr;
}

int32_t MenuRun(MenuRec* menu, uint8_t& lastKey) {
  if (MenuBuildFailed || !menu || !menu->root) {
    lastKey = 0;
    return 0;
  }
  uint16_t cursorPosition, cursorLines;
  CursorSave(cursorPosition, cursorLines);
  if (MenuHideCursor) CursorOff();

  if (menu->active) {
    MenuLevel& level = *CurrentLevel(*menu);
    if (level.current) DrawEntry(*menu, level, *level.current, true);
  } else {
    menu->openLevels.clear();
    menu->openLevels.push_back(menu->root);
    ShowLevel(*menu, *menu->root);
    menu->active = true;
  }

  RunState run{.menu = *menu};
  while (!run.finished) {
    if (MenuBuildFailed) {
      run.chosen = 0;
      run.lastKey = 0;
      break;
    }
    MenuLevel& level = *CurrentLevel(*menu);
    KeyCode key = 0;
    auto command = static_cast<MenuCommand>(ReadCommand(MenuKeyTable, MenuReadKeyHook, key));
    if (key == Key::Mouse) {
      StepMouse(run);
      continue;
    }
    uint8_t character = Key::KeyChar(key);
    run.lastKey = character ? character : static_cast<uint8_t>(Key::KeyScan(key) + 0x80);

    if (menu->exitKeys.test(run.lastKey)) {
      run.chosen = CurrentKey(level);
      break;
    }
    if (command == MenuCommand::TypeChar) {
      MenuEntry* match = HotLetterEntry(level, character);
      run.lastKey = EnterLastKey;
      if (!match) continue;
      MoveTo(*menu, level, match);
      command = MenuCommand::Select;
    }
    Step(run, level, command);
  }
  lastKey = run.lastKey;
  CursorRestore(cursorPosition, cursorLines);
  return run.chosen;
}

void MenuRemove(MenuRec* menu, bool rewind) {
  if (!menu) return;
  while (!menu->openLevels.empty()) CloseTop(*menu);
  menu->active = false;
  if (rewind) MenuRewind(menu);
}
