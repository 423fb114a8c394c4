/*
 * Turns the headless Video cells into row text, glyphs and hex attributes for expectations, and
 * lets tests wrap Platform.waitKey to record a snapshot at each wait. ScreensAtWait and HelpCalls
 * are globals that HeadlessScreenTest::SetUp empties along with the screen, so records never carry
 * over between tests.
 */
#include "support/screen_text.h"

#include <cstdio>

#include "platform/cp437.h"

// One byte per cell, so an offset in the result maps directly to a column.
std::string ScreenRowBytes(int row) {
  std::string text;
  for (int column = 1; column <= ScreenCols; ++column)
    text.push_back(static_cast<char>(ScreenCell(column, row).ch));
  return text;
}

std::string ScreenRowText(int row) {
  std::string text;
  for (int column = 1; column <= ScreenCols; ++column)
    AppendCp437Glyph(text, ScreenCell(column, row).ch);
  return text;
}

std::string ScreenRowAttrs(int row, int fromColumn, int toColumn) {
  std::string text;
  char hex[4];
  for (int column = fromColumn; column <= toColumn; ++column) {
    std::snprintf(hex, sizeof hex, "%02X", ScreenCell(column, row).attr);
    if (!text.empty()) text.push_back(' ');
    text += hex;
  }
  return text;
}

std::string ScreenGlyphs(int row, int column, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) AppendCp437Glyph(text, ScreenCell(column + i, row).ch);
  return text;
}

void FillScreenPattern() {
  // Characters cycle every 26 cells and attributes every 251, so cells 0 and 26 share a letter but
  // not an attribute.
  for (int i = 0; i < ScreenRows * ScreenCols; ++i)
    Video.cells[i] = Cell{uint8_t('A' + i % 26), uint8_t(i % 251)};
}

std::string KeysText(const std::vector<KeyCode>& keys) {
  std::string text;
  char buffer[8];
  for (KeyCode key : keys) {
    std::snprintf(buffer, sizeof buffer, "%04X ", key);
    text += buffer;
  }
  return text;
}

std::string ScreenDump() {
  std::string dump;
  for (int row = 1; row <= ScreenRows; ++row) dump += ScreenRowText(row) + "\n";
  return dump;
}

std::vector<std::string> ScreensAtWait;
std::vector<HelpCall> HelpCalls;

void RecordHelpCall(uint8_t moduleCode, void* pointer, uint16_t topic) {
  HelpCalls.push_back({moduleCode, pointer, topic});
}

namespace {
std::string (*waitSnapshot)() = nullptr;
bool (*headlessWaitKey)(int, KeyCode&) = nullptr;

bool SnapshotThenWait(int timeoutMs, KeyCode& key) {
  ScreensAtWait.push_back(waitSnapshot());
  return headlessWaitKey(timeoutMs, key);
}
}  // namespace

void SnapshotAtEachWait(std::string (*snapshot)()) {
  waitSnapshot = snapshot;
  // Saving only when the wrapper is not already in place keeps a second call from making
  // SnapshotThenWait call itself; a later call just changes the snapshot function.
  if (Platform.waitKey != SnapshotThenWait) {
    headlessWaitKey = Platform.waitKey;
    Platform.waitKey = SnapshotThenWait;
  }
}

void HeadlessScreenTest::SetUp() {
  PlatformUseHeadless();
  ScreensAtWait.clear();
  HelpCalls.clear();
  Video = VideoState{};
  ScreenStartup();
}

void HeadlessScreenTest::TearDown() {
  // Hides windows until none is left, then PlatformUseHeadless puts the plain backend back,
  // dropping any waitKey wrapper a test installed.
  while (WindowHideTop()) {
  }
  PlatformUseHeadless();
  Video = VideoState{};
}
