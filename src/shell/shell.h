// The program's entry and exit: module start-up in a fixed order, the main
// screen, and the main loop that dispatches to the work areas.
#pragma once

#include <string_view>

// Runs the program; returns the process exit code.
int ShellMain(int argc, char** argv);
// Draws the main screen (frame, title, separators, prompt).
void DrawMainScreen();
// The layout every full page of the shell shares: the whole screen cleared in
// white on blue inside a frame, the title centred on row 3, separators on row 5
// and on lowerSeparatorRow, and the prompt centred on row 24.
void DrawShellPage(std::string_view title, int lowerSeparatorRow, std::string_view prompt);
