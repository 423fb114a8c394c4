// The main menu module: the program's two menus (the main menu and the row of
// product topics on the product information page), the choice operations the
// main loop uses, and the product information pages.
//
// Both menus are built once at start-up and never rewound afterwards, so each
// keeps its highlight on the entry last chosen.
#pragma once

#include <cstdint>

#include "toolkit/menu.h"

// Keys of the main menu's entries, as MainMenuChoice returns them.
enum MainMenuKey : int32_t {
  ChoiceDefineLabel = 1,
  ChoicePrinterSetup = 2,
  ChoiceProductInformation = 3,
  ChoiceExit = 4,
};

extern MenuRec* MainMenu;
extern MenuRec* ProductMenu;

// Start-up: builds MainMenu, then ProductMenu.
void MainMenuStartup();
// Runs the main menu until an entry is chosen (Esc keeps it up); returns the
// entry's key, 1 to 4. Returns 0 only when the menus could not be built.
int32_t MainMenuChoice();
// Runs the product topics once: 0 after Esc, else the topic's key (40 to 42).
int32_t ProductMenuChoice();
// The product information page with its topics, each topic two pages long;
// returns when the user leaves with Esc.
void ProductInformation();
