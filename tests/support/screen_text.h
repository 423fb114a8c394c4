// Test support: a headless screen set up afresh for each test, and readers
// that turn the 80 x 25 cells into rows of text and attributes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "toolkit/screen.h"

// Characters of one screen row (1-based), as raw code page 437 bytes.
std::string ScreenRowBytes(int row);
// Characters of one screen row shown as UTF-8 glyphs, for readable expectations.
std::string ScreenRowText(int row);
// Attributes of one row as two hex digits per cell, "17 17 1B ...".
std::string ScreenRowAttrs(int row, int fromColumn = 1, int toColumn = ScreenCols);
// count cells of a row from a column, as UTF-8 glyphs.
std::string ScreenGlyphs(int row, int column, int count);
// The whole screen as 25 lines of glyphs, for failure messages.
std::string ScreenDump();

// Fills the screen with a pattern that differs from cell to cell, so a restore
// that puts back the wrong cell shows.
void FillScreenPattern();

// A typed character as its key code (scan code 0), and key codes as hex text
// for failure messages.
inline KeyCode Char(char c) { return static_cast<uint8_t>(c); }
std::string KeysText(const std::vector<KeyCode>& keys);

// What the screen showed each time the program waited or polled for a key:
// after SnapshotAtEachWait(snapshot), every wait appends snapshot() here.
// HeadlessScreenTest clears both before each test.
extern std::vector<std::string> ScreensAtWait;
void SnapshotAtEachWait(std::string (*snapshot)());

// Help hook calls recorded by RecordHelpCall, which fits both the menu and the
// entry help hooks. HeadlessScreenTest clears them before each test.
struct HelpCall {
  uint8_t moduleCode;
  void* pointer;
  uint16_t topic;
};
extern std::vector<HelpCall> HelpCalls;
void RecordHelpCall(uint8_t moduleCode, void* pointer, uint16_t topic);

// Fixture: headless backend, blank light-grey-on-black screen, screen layer started.
class HeadlessScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};
