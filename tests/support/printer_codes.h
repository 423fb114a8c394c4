// Printer definitions for tests of print runs: one that sends no codes, and
// one whose every code can be told apart and taken out of a stream.
#pragma once

#include "settings/settings.h"

// Every code empty.
PrinterCodesRecord NoCodes();
// Entry n (up to ResetPrinter) sends ESC, 'a' + n and then tail when it is
// not 0: two or three bytes, no label character among them.
PrinterCodesRecord LetteredCodes(char tail = 0);
