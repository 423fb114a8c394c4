// The program's entry and exit: module start-up in a fixed order, the main
// screen, and the main loop that dispatches to the work areas.
#pragma once

// Runs the program; returns the process exit code.
int ShellMain(int argc, char** argv);
// Draws the main screen (frame, title, separators, prompt).
void DrawMainScreen();
