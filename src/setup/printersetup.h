// The Printer Setup screen: the fifteen control codes of PrinterCodes as a grid
// of 15 rows of 10 byte fields, typed as decimal numbers, with F2 load, F3
// save, F4 clear and F1 help on the row.
#pragma once

#include <cstdint>

#include "toolkit/entry.h"

// Grid geometry: code entry e (0-14) is on row e + 3, code byte j (1-10) in the
// field at column 21 + 6 * (j - 1), bracketed at 20 + 6 * (j - 1) and 24 + 6 * (j - 1).
constexpr int PrinterSetupFirstRow = 3;
constexpr int PrinterSetupFirstColumn = 21;
constexpr int PrinterSetupColumnStep = 6;
// Field e * 10 + (j - 1) asks for help topic e + 15.
constexpr uint16_t PrinterSetupFirstHelp = 15;

// The screen's entry form, built afresh each time the screen opens.
extern EntryScreen PrinterSetupScreen;

// Runs the screen until Esc; the codes are kept in PrinterCodes as the fields
// are left, and every CodeLength is recomputed on the way out. A file that
// fails to load on F2 leaves the codes as they were (the error box says why).
void PrinterSetup();
