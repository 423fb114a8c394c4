// Screen, keyboard and windows: the bottom layer of the user interface.
//
// The screen is 80 x 25 cells of a code page 437 character and an attribute
// (low nibble foreground, high nibble background, bit 7 blink). Columns (X) and
// rows (Y) are 1-based. "Absolute" positions count from the top-left cell of the
// screen; "window-relative" ones from the top-left cell of the TextWindow.
// Texts are code page 437 byte strings of at most 255 characters. No operation
// clips at the screen edge except where stated; callers keep within it.
//
// Windows form a strict last-in first-out stack; each one restores exactly the
// cells, text window, cursor and ScreenAttr that were in effect when it was shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

struct TextRect {
  uint8_t left = 1, top = 1, right = ScreenCols, bottom = ScreenRows;
  bool operator==(const TextRect&) const = default;
};

// Saved cells: row by row, each cell its character then its attribute.
// "None" is the empty buffer.
using ScreenBuffer = std::vector<uint8_t>;

// BoxChars order: top-left, bottom-left, top-right, bottom-right, horizontal, vertical.
enum BoxCharIndex { BoxTopLeft, BoxBottomLeft, BoxTopRight, BoxBottomRight, BoxHorizontal, BoxVertical };

struct WindowRec {
  bool framed = false;
  bool shadowed = false;
  TextRect outer;
  uint8_t frameAttr = 0, windowAttr = 0, headerAttr = 0, shadowAttr = 0;  // after MonoAdjust
  ScreenBuffer cover;
  ScreenBuffer shadow;
  TextRect inner;
  std::string header;
  uint8_t frameChars[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  // The window's own cursor, put into effect whenever it comes on top.
  uint8_t cursorStart = 0, cursorEnd = 0, cursorCol = 1, cursorRow = 1;
  // The caller's state, put back when the window is hidden.
  TextRect callerWindow;
  uint8_t callerCursorStart = 0, callerCursorEnd = 0, callerCursorCol = 1, callerCursorRow = 1;
  uint8_t callerAttr = 0;
  ScreenBuffer contents;
  bool clearOnShow = false, saveContents = false;
  bool active = false;
  bool shownBefore = false;
};

// ---- Screen state (module level) ----
extern uint8_t ScreenAttr;
extern TextRect TextWindow;
extern uint8_t BoxChars[6];
extern bool ColourAdapt;
extern bool BreakCheck;
extern bool WindowShadows;
extern uint8_t ShadowColour;
extern WindowRec* TopWindow;
extern uint8_t VideoMode;  // 3 colour text, 7 monochrome

// Start-up: video detection, break handling, window stack empty.
void ScreenStartup();
// Video detection again (start-up step of the shell); resets TextWindow.
void DetectVideo();

// ---- Screen output ----
void PutString(std::string_view text, int row, int column, uint8_t attr);
void PutStringInWindow(std::string_view text, int row, int column, uint8_t attr);
void PutStringCentred(std::string_view text, int row, uint8_t attr);
void PutCharRun(int count, uint8_t ch, int row, int column, uint8_t attr);
void PaintCells(int count, int row, int column, uint8_t attr);
void DrawBox(int left, int top, int right, int bottom, uint8_t frameAttr, uint8_t headerAttr,
             std::string_view header);
void SetTextWindow(int left, int top, int right, int bottom);
void ClearTextWindow();
void ScrollRegionUp(int left, int top, int right, int bottom, int lines);
void ScrollRegionDown(int left, int top, int right, int bottom, int lines);
bool CopyScreenRect(int left, int top, int right, int bottom, bool allocate, ScreenBuffer& buffer);
void PutScreenRect(int left, int top, int right, int bottom, bool release, ScreenBuffer& buffer);
uint8_t MonoAdjust(uint8_t attr);
// The cell at an absolute position, for readers of the screen (tests, menus).
Cell ScreenCell(int column, int row);

// ---- Cursor ----
void CursorMove(int column, int row);
void CursorMoveAbs(int column, int row);
uint8_t CursorColAbs();
uint8_t CursorRowAbs();
uint16_t CursorPlaceAbs();
uint16_t CursorLines();
uint8_t CursorTopLine();
uint8_t CursorBottomLine();
void CursorSetLines(uint8_t start, uint8_t end);
void CursorUnderline();
void CursorThick();
void CursorFull();
void CursorOff();
void CursorSave(uint16_t& position, uint16_t& lines);
void CursorRestore(uint16_t position, uint16_t lines);

// ---- Keyboard, timing, sound ----
using ReadKeyProc = KeyCode (*)();
KeyCode KeyWait();
uint8_t KeyReadChar();
// Whether a key is waiting; a key the terminal has only partly sent is first
// waited for (at most the Esc-versus-Alt delay) until it is decided.
bool KeyReady();
void KeyPush(KeyCode key);
// The mouse arrives as the key Key::Mouse; MouseLast is the event of the one
// read last (column and row absolute, 1-based). A key pushed as Key::Mouse
// carries the platform's latest event.
extern MouseEvent MouseLast;
// The second click of a double click that arrives after the first one changed
// the view (opened or closed a screen or a box) is dropped before any reader
// sees it.
// A paste arrives as the key Key::Paste; PasteLast is the text of the one read
// last. Entry fields type it; menus, lists and boxes drop it.
extern PastedText PasteLast;
// True for a press of the left button (a click).
bool MouseClicked(KeyCode key);
// -1 for a wheel turn up, 1 down, 0 for anything else.
int MouseWheel(KeyCode key);
void PauseMs(uint16_t ms);
// Brings the terminal up to date now, before a long step that reads no key.
void ScreenUpdate();
void ToneOn(uint16_t hertz);
void ToneOff();
// Empties the keyboard queue and any pending scan code.
void KeyFlushQueue();

// ---- Windows ----
bool WindowOpen(WindowRec*& window, int left, int top, int right, int bottom, bool framed,
                bool clearOnShow, bool saveContents, uint8_t windowAttr, uint8_t frameAttr,
                uint8_t headerAttr, std::string_view header);
bool WindowShow(WindowRec* window);
WindowRec* WindowHideTop();
void WindowFree(WindowRec*& window);
