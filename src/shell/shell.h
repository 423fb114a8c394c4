// The program's entry and exit: module start-up in a fixed order, the main
// screen, and the main loop that dispatches to the work areas.
#pragma once

#include <cstdint>
#include <string_view>

// The colours of the shell's pages.
constexpr uint8_t PageAttr = 0x17;   // white on blue
constexpr uint8_t TitleAttr = 0x1B;  // light cyan on blue

// Runs the program; returns the process exit code.
int ShellMain(int argc, char** argv);
// Draws the main screen (frame, title, separators, prompt).
void DrawMainScreen();
// The layout every full page of the shell shares: the whole screen cleared in
// white on blue inside a frame, the title centred on row 3, separators on row 5
// and on lowerSeparatorRow, and the prompt centred on row 24.
void DrawShellPage(std::string_view title, int lowerSeparatorRow, std::string_view prompt);
