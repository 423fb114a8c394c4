// Screen, keyboard and windows on top of the platform's video memory.
//
// Video memory is linear, as on the PC: a write that runs past column 80
// continues on the next row; writes past the last cell are dropped so that a
// careless caller cannot reach outside the array.
// The keyboard queue is the PC's ring of 16 slots (at most 15 keys waiting),
// filled from the platform only when it is empty.
#include "toolkit/screen.h"

#include <algorithm>
#include <deque>
#include <new>

#include "platform/files.h"
#include "toolkit/scoped.h"

// Attribute that FillRect uses for clears and scrolls; WindowShow sets it to the window's
// attribute and WindowHideTop puts back the caller's.
uint8_t ScreenAttr = PlainAttr;
// The region that window-relative calls (PutStringInWindow, PutStringCentred, CursorMove) measure
// from; WindowShow sets it to a window's inside and WindowHideTop restores the caller's.
TextRect TextWindow;
// Indexed by the Box* constants; WindowOpen copies it into each framed window, so changing it only
// affects windows opened afterwards.
uint8_t BoxChars[6] = {0xD5, 0xD4, 0xB8, 0xBE, 0xCD, 0xB3};
// When false, MonoAdjust returns every attribute unchanged even in mode 7.
bool ColourAdapt = true;
// While false, a Ctrl-Break key (0) is still queued but sets no breakFlag, so KeyReadChar does not
// end the program; the pick selection loop clears it for its duration.
bool BreakCheck = true;
// Read only by WindowOpen, so it decides shadows for windows opened later, not for ones already
// made.
bool WindowShadows = false;
// Passed through MonoAdjust into each window's shadowAttr at WindowOpen.
uint8_t ShadowColour = PlainAttr;
// Always windowStack.back(), or null when no window is shown.
WindowRec* TopWindow = nullptr;
// 7 selects the monochrome path in MonoAdjust and the cursor shapes; any other value is treated as
// colour.
uint8_t VideoMode = 3;
// Set by RingPop each time a Key::Mouse is taken from the ring, so it describes the mouse key read
// most recently.
MouseEvent MouseLast;
PastedText PasteLast;

namespace {

// ScreenStartup copies this into BoxChars, undoing any change from an earlier run.
constexpr uint8_t StartBoxChars[6] = {0xD5, 0xD4, 0xB8, 0xBE, 0xCD, 0xB3};
// Maps each 4-bit colour to one of 0, 1, 7 or 15 for MonoAdjust; see the worked values there.
constexpr uint8_t MonoMap[16] = {0, 1, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 15, 15};

// Windows in the order shown; WindowHideTop only ever removes the last, so windows must be hidden
// in reverse order of showing.
std::vector<WindowRec*> windowStack;

// Keyboard ring: head is the next key to read, tail the next free slot.
KeyCode keyRing[16];
// Slot-parallel to keyRing: the event is stored in the same index as its key.
MouseEvent mouseRing[16];  // the event behind each Key::Mouse in keyRing
// Not slot-indexed: entries are taken front first as Key::Paste keys are popped, which keeps them
// matched because both are first-in first-out.
std::deque<PastedText> pasteQueue;  // the text behind each Key::Paste in keyRing, in order
// Equal values mean empty; one slot is always left free, so a 16-slot ring holds at most 15 keys.
unsigned ringHead = 0, ringTail = 0;
// Non-zero after KeyReadChar returned 0 for an extended key; the next call returns this scan code
// without reading.
uint8_t pendingScan = 0;  // scan code KeyReadChar keeps for its next call
// Set by FetchKey, acted on (and cleared) by KeyReadChar.
bool breakFlag = false;

// Only the whole array is bounds-checked, not the column: on row 1, column ScreenCols + 1 gives
// the cell of column 1 on row 2. Null only before the first or past the last cell.
Cell* CellAt(int column, int row) {
  int index = (row - 1) * ScreenCols + (column - 1);
  if (index < 0 || index >= ScreenRows * ScreenCols) return nullptr;
  return &Video.cells[index];
}

// Each character is checked on its own, so a run that starts before the array or runs past its end
// writes just its in-range part.
void WriteRun(std::string_view text, int row, int column, uint8_t attr) {
  int index = (row - 1) * ScreenCols + (column - 1);
  for (unsigned char ch : text) {
    if (index >= 0 && index < ScreenRows * ScreenCols) Video.cells[index] = Cell{ch, attr};
    ++index;
  }
}

bool RingEmpty() { return ringHead == ringTail; }

// The mouse event and paste text are taken from the platform now, while the key enters the ring,
// so later platform events cannot change what the key means.
void RingPush(KeyCode key) {
  unsigned next = (ringTail + 1) % 16;
  if (next == ringHead) return;  // full: the key is dropped, as the BIOS does
  keyRing[ringTail] = key;
  if (key == Key::Mouse) mouseRing[ringTail] = PlatformMouse;
  if (key == Key::Paste) pasteQueue.push_back(PlatformPaste);
  ringTail = next;
}

// Counts the changes of what the screen shows as a whole: a window shown or
// hidden, a text window cleared (a screen drawn anew).
unsigned long viewChanges = 0;
// The last left press that was not dropped, and the viewChanges count when it came; StaleClick
// compares a new press with these.
MouseEvent lastClick;
unsigned long lastClickView = 0;
// Longest gap in milliseconds between the two presses for the second to count as part of a double
// click.
constexpr int64_t DoubleClickMs = 500;

// The second click of a double click, when the first one changed the view (it
// opened a screen or a box, or closed one): it was aimed at what the screen
// showed before, so it is dropped. Clicks of unknown time are never dropped.
bool StaleClick(const MouseEvent& event) {
  // Only left presses are judged; releases, other buttons and wheel turns never drop and do not
  // replace lastClick.
  if (!event.press || event.button != MouseButton::Left) return false;
  // All must hold: both times known (above 0), the view changed since the first press, at most 500
  // ms apart, and the same cell. Example: a press at 1000 ms opens a window, a press at 1300 ms on
  // the same cell is stale.
  bool stale = event.timeMs > 0 && lastClick.timeMs > 0 && viewChanges != lastClickView &&
               event.timeMs - lastClick.timeMs <= DoubleClickMs && event.column == lastClick.column &&
               event.row == lastClick.row;
  // A dropped click is not recorded, so a third press is still compared with the first.
  if (!stale) {
    lastClick = event;
    lastClickView = viewChanges;
  }
  return stale;
}

// Caller must check the ring is not empty. A paste key with no queued text yields empty PastedText
// rather than failing.
KeyCode RingPop() {
  KeyCode key = keyRing[ringHead];
  if (key == Key::Mouse) MouseLast = mouseRing[ringHead];
  if (key == Key::Paste) {
    PasteLast = pasteQueue.empty() ? PastedText{} : std::move(pasteQueue.front());
    if (!pasteQueue.empty()) pasteQueue.pop_front();
  }
  ringHead = (ringHead + 1) % 16;
  return key;
}

// Drops stale clicks (StaleClick) from the head of the ring.
void DropStaleClicks() {
  // Looks only at the head and stops at the first key that is not a stale click; StaleClick
  // records each non-stale press it sees here.
  while (!RingEmpty() && keyRing[ringHead] == Key::Mouse && StaleClick(mouseRing[ringHead]))
    ringHead = (ringHead + 1) % 16;
}

void Flush() {
  if (Platform.flush) Platform.flush();
}

// Takes one key from the platform into the ring; false when none came in time.
bool FetchKey(int timeoutMs) {
  // KeyWait passes -1 and KeyReady 0 or the undecided wait; with no platform reader nothing is
  // fetched.
  if (!Platform.waitKey) return false;
  KeyCode key = 0;
  if (!Platform.waitKey(timeoutMs, key)) return false;
  // Ctrl-Break arrives as 0x0000; the break handler only notes it.
  if (key == 0 && BreakCheck) breakFlag = true;
  // The break key itself is still queued, so KeyReadChar reads it and returns 3 before acting on
  // breakFlag.
  RingPush(key);
  DropStaleClicks();
  return true;
}

// Writes like the BIOS teletype service: CR and LF move the cursor, other
// characters keep the attribute already in the cell.
void TeletypeWrite(std::string_view text) {
  // Video's cursor is 0-based here. CR goes to column 0; LF on the last row scrolls the whole
  // screen up, filling the new row with the bottom-left cell's attribute by swapping ScreenAttr
  // for the call.
  for (unsigned char ch : text) {
    if (ch == '\r') {
      Video.cursorCol = 0;
    } else if (ch == '\n') {
      if (Video.cursorRow + 1 < ScreenRows) {
        ++Video.cursorRow;
      } else {
        uint8_t attr = ScreenAttr;
        ScreenAttr = Video.cells[(ScreenRows - 1) * ScreenCols].attr;
        ScrollRegionUp(1, 1, ScreenCols, ScreenRows, 1);
        ScreenAttr = attr;
      }
    } else {
      // Only the character is written; at the last column the cursor stays put, so further
      // characters overwrite that cell instead of wrapping.
      Video.cells[Video.cursorRow * ScreenCols + Video.cursorCol].ch = ch;
      if (Video.cursorCol + 1 < ScreenCols) ++Video.cursorCol;
    }
  }
}

// Takes 1-based absolute positions, clamps them onto the screen and stores them 0-based.
void SetCursorAbs(int column, int row) {
  Video.cursorCol = static_cast<uint8_t>(std::clamp(column, 1, int(ScreenCols)) - 1);
  Video.cursorRow = static_cast<uint8_t>(std::clamp(row, 1, int(ScreenRows)) - 1);
}

void FillRect(int left, int top, int right, int bottom, uint8_t attr) {
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column)
      if (Cell* cell = CellAt(column, row)) *cell = Cell{' ', attr};
}

// Copies column by column within one call; ScrollRegionUp and ScrollRegionDown order their rows so
// no source row is overwritten before it is copied.
void CopyRow(int fromRow, int toRow, int left, int right) {
  for (int column = left; column <= right; ++column) {
    Cell* from = CellAt(column, fromRow);
    Cell* to = CellAt(column, toRow);
    if (from && to) *to = *from;
  }
}

// The cells beside and below a window that its shadow darkens, in save order:
// the row below (columns left + 2 .. right + 2), then the two columns right of
// it on rows top .. bottom.
template <typename Visit>
void ForShadowCells(const WindowRec& window, Visit visit) {
  // Visits width + 2 * height cells, matching the shadow buffer WindowOpen allocates: a 10-by-5
  // window has 10 + 10 = 20 cells, 40 bytes. The third argument is false for the two cells beside
  // the top row, which are saved and restored but never darkened.
  const TextRect& r = window.outer;
  for (int column = r.left + 2; column <= r.right + 2; ++column) visit(column, r.bottom + 1, true);
  for (int row = r.top; row <= r.bottom; ++row) {
    visit(r.right + 1, row, row > r.top);
    visit(r.right + 2, row, row > r.top);
  }
}

}  // namespace

// ---- Start-up and video detection ----

void DetectVideo() {
  VideoMode = Platform.monochrome ? 7 : 3;
  TextWindow = TextRect{};
}

void ScreenStartup() {
  DetectVideo();
  // Takes the attribute under the cursor with the top bit cleared; DetectVideo runs first so
  // CursorUnderline below sees the right mode.
  Cell under = Video.cells[Video.cursorRow * ScreenCols + Video.cursorCol];
  ScreenAttr = under.attr & 0x7F;
  std::copy(std::begin(StartBoxChars), std::end(StartBoxChars), BoxChars);
  BreakCheck = true;
  WindowShadows = false;
  ShadowColour = PlainAttr;
  windowStack.clear();
  TopWindow = nullptr;
  ringHead = ringTail = 0;
  pendingScan = 0;
  breakFlag = false;
  MouseLast = MouseEvent{};
  PasteLast = PastedText{};
  pasteQueue.clear();
  lastClick = MouseEvent{};
  CursorUnderline();
}

// ---- Screen output ----

void PutString(std::string_view text, int row, int column, uint8_t attr) {
  // Absolute position, attribute used as given without MonoAdjust.
  WriteRun(text, row, column, attr);
}

void PutStringInWindow(std::string_view text, int row, int column, uint8_t attr) {
  // Not clipped to the text window: text longer than the window continues into the following
  // screen cells.
  WriteRun(text, TextWindow.top + row - 1, TextWindow.left + column - 1, MonoAdjust(attr));
}

void PutStringCentred(std::string_view text, int row, uint8_t attr) {
  int length = static_cast<int>(text.size());
  // Centres on the text window's columns: with left 1, right 80 and 10 characters, (1 + 80 - 1) /
  // 2 - 5 + 1 = 36, so the text fills columns 36 to 45. The attribute is not MonoAdjusted.
  int column = (TextWindow.left + TextWindow.right - 1) / 2 - length / 2 + 1;
  WriteRun(text, TextWindow.top + row - 1, column, attr);
}

void PutCharRun(int count, uint8_t ch, int row, int column, uint8_t attr) {
  if (count <= 0) return;
  WriteRun(std::string(count, static_cast<char>(ch)), row, column, attr);
}

// Changes attributes only, keeping the characters; runs past a row end continue on the next row.
void PaintCells(int count, int row, int column, uint8_t attr) {
  int index = (row - 1) * ScreenCols + (column - 1);
  for (int i = 0; i < count; ++i, ++index)
    if (index >= 0 && index < ScreenRows * ScreenCols) Video.cells[index].attr = attr;
}

void DrawBox(int left, int top, int right, int bottom, uint8_t frameAttr, uint8_t headerAttr,
             std::string_view header) {
  // The header is written over the top edge, cut to width - 2 and centred: width 20 with a
  // 30-character header gives 18 characters from left + 1.
  int width = right - left + 1;
  auto edge = [&](int row, uint8_t first, uint8_t last) {
    WriteRun(std::string(1, static_cast<char>(first)), row, left, frameAttr);
    PutCharRun(width - 2, BoxChars[BoxHorizontal], row, left + 1, frameAttr);
    WriteRun(std::string(1, static_cast<char>(last)), row, right, frameAttr);
  };
  edge(top, BoxChars[BoxTopLeft], BoxChars[BoxTopRight]);
  std::string vertical(1, static_cast<char>(BoxChars[BoxVertical]));
  for (int row = top + 1; row <= bottom - 1; ++row) {
    WriteRun(vertical, row, left, frameAttr);
    WriteRun(vertical, row, right, frameAttr);
  }
  edge(bottom, BoxChars[BoxBottomLeft], BoxChars[BoxBottomRight]);
  if (!header.empty()) {
    std::string_view cut = header.substr(0, std::max(0, width - 2));
    WriteRun(cut, top, left + (width - static_cast<int>(cut.size())) / 2, headerAttr);
  }
}

// Any rectangle off the screen or inverted is ignored without a change; a valid one also puts the
// cursor at its top-left.
void SetTextWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || left > right || top > bottom || right > ScreenCols ||
      bottom > ScreenRows)
    return;
  TextWindow = TextRect{uint8_t(left), uint8_t(top), uint8_t(right), uint8_t(bottom)};
  SetCursorAbs(left, top);
}

void ClearTextWindow() {
  // Counts as a view change for StaleClick before filling with ScreenAttr.
  ++viewChanges;
  FillRect(TextWindow.left, TextWindow.top, TextWindow.right, TextWindow.bottom, ScreenAttr);
  SetCursorAbs(TextWindow.left, TextWindow.top);
}

// Zero, negative or too many lines, or a one-row region, clear the whole region. Example: rows 5
// to 10 up by 2 copy rows 7-10 onto 5-8 and clear 9-10.
void ScrollRegionUp(int left, int top, int right, int bottom, int lines) {
  int height = bottom - top + 1;
  if (lines <= 0 || lines >= height || height == 1) {
    FillRect(left, top, right, bottom, ScreenAttr);
    return;
  }
  for (int row = top; row <= bottom - lines; ++row) CopyRow(row + lines, row, left, right);
  FillRect(left, bottom - lines + 1, right, bottom, ScreenAttr);
}

// Same rules as ScrollRegionUp, copying from the bottom row upward so lower rows are written
// before their sources change.
void ScrollRegionDown(int left, int top, int right, int bottom, int lines) {
  int height = bottom - top + 1;
  if (lines <= 0 || lines >= height || height == 1) {
    FillRect(left, top, right, bottom, ScreenAttr);
    return;
  }
  for (int row = bottom; row >= top + lines; --row) CopyRow(row - lines, row, left, right);
  FillRect(left, top, right, top + lines - 1, ScreenAttr);
}

// Two bytes per cell (character, attribute), row by row. Without allocate the existing buffer is
// filled only as far as its size; cells off the screen are stored as a space with attribute 0.
// False only when allocation fails.
bool CopyScreenRect(int left, int top, int right, int bottom, bool allocate,
                    ScreenBuffer& buffer) {
  size_t size = size_t(right - left + 1) * size_t(bottom - top + 1) * 2;
  if (allocate) {
    try {
      buffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  size_t at = 0;
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) {
      Cell* cell = CellAt(column, row);
      if (at + 2 > buffer.size()) return true;
      buffer[at++] = cell ? cell->ch : ' ';
      buffer[at++] = cell ? cell->attr : 0;
    }
  return true;
}

// Reads the layout CopyScreenRect writes and stops at the buffer's end; release frees the buffer's
// memory by swapping with an empty one.
void PutScreenRect(int left, int top, int right, int bottom, bool release, ScreenBuffer& buffer) {
  size_t at = 0;
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) {
      if (at + 2 > buffer.size()) break;
      if (Cell* cell = CellAt(column, row)) *cell = Cell{buffer[at], buffer[at + 1]};
      at += 2;
    }
  if (release) ScreenBuffer().swap(buffer);
}

// Only in mode 7 with ColourAdapt. Traced: 0x1E gives foreground 15, background 1 then 0, so 0x0F;
// 0x70 gives foreground 0, so 0x70; 0x07 stays 0x07. Bit 7 is carried over unchanged.
uint8_t MonoAdjust(uint8_t attr) {
  if (!ColourAdapt || VideoMode != 7) return attr;
  uint8_t foreground = MonoMap[attr & 0x0F];
  uint8_t background = MonoMap[attr >> 4];
  background &= 7;
  if (foreground != 0 || background != 0) {
    if (foreground == 0 || background == 7) {
      foreground = 0;
      background = 7;
    } else {
      background = 0;
    }
  }
  uint8_t result = uint8_t(background * 16 + foreground);
  if (attr & 0x80) result |= 0x80;
  return result;
}

// A default Cell for positions off the screen.
Cell ScreenCell(int column, int row) {
  Cell* cell = CellAt(column, row);
  return cell ? *cell : Cell{};
}

// ---- Cursor ----

void CursorMove(int column, int row) {
  // Window-relative; positions outside the text window are ignored, leaving the cursor where it
  // was.
  int absColumn = TextWindow.left + column - 1;
  int absRow = TextWindow.top + row - 1;
  if (column < 1 || row < 1 || absColumn > TextWindow.right || absRow > TextWindow.bottom) return;
  SetCursorAbs(absColumn, absRow);
}

void CursorMoveAbs(int column, int row) { SetCursorAbs(column, row); }
uint8_t CursorColAbs() { return Video.cursorCol + 1; }
uint8_t CursorRowAbs() { return Video.cursorRow + 1; }
// Row in the high byte, column in the low byte, as CursorRestore decodes it.
uint16_t CursorPlaceAbs() { return uint16_t(CursorRowAbs() << 8 | CursorColAbs()); }
uint16_t CursorLines() { return uint16_t(Video.cursorStart << 8 | Video.cursorEnd); }
uint8_t CursorTopLine() { return Video.cursorStart; }
uint8_t CursorBottomLine() { return Video.cursorEnd; }

void CursorSetLines(uint8_t start, uint8_t end) {
  Video.cursorStart = start;
  Video.cursorEnd = end;
}

// Mode 7 uses cursor lines up to 12, other modes up to 7.
void CursorUnderline() { VideoMode == 7 ? CursorSetLines(11, 12) : CursorSetLines(6, 7); }
void CursorThick() { VideoMode == 7 ? CursorSetLines(9, 12) : CursorSetLines(5, 7); }
void CursorFull() { VideoMode == 7 ? CursorSetLines(0, 12) : CursorSetLines(0, 7); }
void CursorOff() { CursorSetLines(0x20, 0); }

void CursorSave(uint16_t& position, uint16_t& lines) {
  position = CursorPlaceAbs();
  lines = CursorLines();
}

// Shape is restored before position; the position goes through absolute, clamped placement, not
// the text window.
void CursorRestore(uint16_t position, uint16_t lines) {
  CursorSetLines(uint8_t(lines >> 8), uint8_t(lines & 0xFF));
  CursorMoveAbs(position & 0xFF, position >> 8);
}

// ---- Keyboard, timing, sound ----

KeyCode KeyWait() {
  // Loops because a fetch may bring nothing or bring a stale click that DropStaleClicks removes at
  // once; output is flushed before each wait so the screen is current.
  while (RingEmpty()) {
    Flush();
    FetchKey(-1);
  }
  return RingPop();
}

// An extended key comes back as 0, with its scan code returned by the next call; key 0
// (Ctrl-Break) comes back as 3.
uint8_t KeyReadChar() {
  uint8_t result;
  if (pendingScan != 0) {
    result = pendingScan;
    pendingScan = 0;
  } else {
    KeyCode key = KeyWait();
    uint8_t ch = key & 0xFF, scan = key >> 8;
    if (ch == 0 && scan == 0) {
      result = 3;
    } else if (ch == 0) {
      result = 0;
      pendingScan = scan;
    } else {
      result = ch;
    }
  }
  // Checked after the key is read, so the break is acted on when the break key reaches the reader:
  // the queue is emptied, ^C written, then the program exits with 255.
  if (breakFlag) {
    breakFlag = false;
    KeyFlushQueue();
    TeletypeWrite("^C\r\n");
    // Changed work is kept in recovery files, as when SIGTERM ends the program.
    RunEmergencySaves();
    ProgramExit(255);
  }
  return result;
}

// Does not remove a key; a fetched key stays in the ring for the next reader.
bool KeyReady() {
  if (pendingScan != 0 || !RingEmpty()) return true;
  Flush();
  if (FetchKey(0)) return true;
  // A key the terminal has only begun (an Esc that Alt's next byte may yet
  // follow) is waited for until it is decided, so this check sees it and no
  // later reader is left with it.
  int undecided = Platform.keyUndecidedMs ? Platform.keyUndecidedMs() : -1;
  // Waits one millisecond past the platform's undecided time, so the pending key is settled before
  // answering.
  return undecided >= 0 && FetchKey(undecided + 1);
}

void ScreenUpdate() { Flush(); }

void KeyPush(KeyCode key) { RingPush(key); }

// Uses MouseLast, so it describes only the mouse key popped most recently.
bool MouseClicked(KeyCode key) {
  return key == Key::Mouse && MouseLast.press && MouseLast.button == MouseButton::Left;
}

int MouseWheel(KeyCode key) {
  if (key != Key::Mouse || !MouseLast.press) return 0;
  return MouseLast.button == MouseButton::WheelUp ? -1 : MouseLast.button == MouseButton::WheelDown ? 1 : 0;
}

// Stale mouseRing slots are left but unreachable once head equals tail.
void KeyFlushQueue() {
  ringHead = ringTail = 0;
  pasteQueue.clear();
  pendingScan = 0;
}

void PauseMs(uint16_t ms) {
  Flush();
  if (ms != 0 && Platform.sleepMs) Platform.sleepMs(ms);
}

// Any frequency above 18 just rings the platform bell once; the pitch is not used.
void ToneOn(uint16_t hertz) {
  if (hertz <= 18) return;
  Flush();
  if (Platform.ringBell) Platform.ringBell();
}

void ToneOff() {}

// ---- Windows ----

bool WindowOpen(WindowRec*& window, int left, int top, int right, int bottom, bool framed,
                bool clearOnShow, bool saveContents, uint8_t windowAttr, uint8_t frameAttr,
                uint8_t headerAttr, std::string_view header) {
  // window is null on every failure path, so callers test it or the result.
  window = nullptr;
  if (left < 1 || top < 1 || right > ScreenCols || bottom > ScreenRows || left > right ||
      top > bottom)
    return false;
  WindowRec* made = new (std::nothrow) WindowRec;
  if (!made) return false;
  int width = right - left + 1, height = bottom - top + 1;
  try {
    made->cover.assign(size_t(width * height * 2), 0);
    if (saveContents) made->contents.assign(size_t(width * height * 2), 0);
    made->header.assign(header);
    // A shadow needs two columns to the right and one row below inside the screen: with 80
    // columns, right must be at most 78.
    made->shadowed = WindowShadows && right <= ScreenCols - 2 && bottom <= ScreenRows - 1;
    if (made->shadowed) made->shadow.assign(size_t((2 * height + width) * 2), 0);
  } catch (const std::bad_alloc&) {
    delete made;
    return false;
  }
  made->outer = TextRect{uint8_t(left), uint8_t(top), uint8_t(right), uint8_t(bottom)};
  made->windowAttr = MonoAdjust(windowAttr);
  made->frameAttr = MonoAdjust(frameAttr);
  made->headerAttr = MonoAdjust(headerAttr);
  made->shadowAttr = MonoAdjust(ShadowColour);
  // Too small for a frame and an inside: the window goes unframed.
  if (width < 3 || height <= 2) framed = false;
  made->framed = framed;
  if (framed) {
    made->inner = TextRect{uint8_t(left + 1), uint8_t(top + 1), uint8_t(right - 1),
                           uint8_t(bottom - 1)};
    std::copy(std::begin(BoxChars), std::end(BoxChars), made->frameChars);
  } else {
    made->inner = made->outer;
  }
  if (made->inner.left > made->inner.right || made->inner.top > made->inner.bottom) {
    delete made;
    return false;
  }
  made->clearOnShow = clearOnShow;
  made->saveContents = saveContents;
  // Cursor shape and position saved per window; WindowShow applies them and WindowHideTop updates
  // them.
  made->cursorStart = CursorTopLine();
  made->cursorEnd = CursorBottomLine();
  made->cursorCol = made->inner.left;
  made->cursorRow = made->inner.top;
  window = made;
  return true;
}

bool WindowShow(WindowRec* window) {
  // Fails on null or a window already shown; a window is on the stack at most once.
  if (!window || window->active) return false;
  ++viewChanges;
  try {
    windowStack.push_back(window);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Caller's text window, cursor and attribute are saved first so WindowHideTop can restore them
  // exactly.
  window->callerWindow = TextWindow;
  window->callerCursorStart = CursorTopLine();
  window->callerCursorEnd = CursorBottomLine();
  window->callerCursorCol = CursorColAbs();
  window->callerCursorRow = CursorRowAbs();
  window->callerAttr = ScreenAttr;
  CursorOff();

  const TextRect& outer = window->outer;
  // Cells under the window are saved before anything is drawn, and shadow cells before they are
  // darkened.
  CopyScreenRect(outer.left, outer.top, outer.right, outer.bottom, false, window->cover);
  if (window->shadowed) {
    size_t at = 0;
    ForShadowCells(*window, [&](int column, int row, bool) {
      Cell cell = ScreenCell(column, row);
      window->shadow[at++] = cell.ch;
      window->shadow[at++] = cell.attr;
    });
  }

  // ClearTextWindow below fills TextWindow with ScreenAttr, so both must be the window's first.
  ScreenAttr = window->windowAttr;
  TextWindow = window->inner;
  // BoxChars is restored when WindowShow returns, after DrawBox has used the window's own frame
  // characters.
  ScopedArray boxChars(BoxChars);
  std::copy(std::begin(window->frameChars), std::end(window->frameChars), BoxChars);
  // A saveContents window shown again gets its last contents back instead of a fresh frame and
  // clear.
  if (window->saveContents && window->shownBefore) {
    PutScreenRect(outer.left, outer.top, outer.right, outer.bottom, false, window->contents);
  } else {
    if (window->framed)
      DrawBox(outer.left, outer.top, outer.right, outer.bottom, window->frameAttr,
              window->headerAttr, window->header);
    if (window->clearOnShow) ClearTextWindow();
  }
  if (window->shadowed) {
    ForShadowCells(*window, [&](int column, int row, bool painted) {
      if (!painted) return;
      // Only the attribute changes; the character under the shadow stays.
      Video.cells[(row - 1) * ScreenCols + (column - 1)].attr = window->shadowAttr;
    });
  }
  TextWindow = window->inner;
  CursorSetLines(window->cursorStart, window->cursorEnd);
  CursorMoveAbs(window->cursorCol, window->cursorRow);
  TopWindow = window;
  window->active = true;
  window->shownBefore = true;
  return true;
}

// Hides only the top window and returns it; the window is not freed and can be shown again.
WindowRec* WindowHideTop() {
  if (windowStack.empty()) return nullptr;
  ++viewChanges;
  WindowRec* window = windowStack.back();
  window->cursorStart = CursorTopLine();
  window->cursorEnd = CursorBottomLine();
  // A clearOnShow window reopens cleared, so its cursor is reset to the inside's top-left rather
  // than kept.
  if (window->clearOnShow) {
    window->cursorCol = window->inner.left;
    window->cursorRow = window->inner.top;
  } else {
    window->cursorCol = CursorColAbs();
    window->cursorRow = CursorRowAbs();
  }
  CursorOff();
  const TextRect& outer = window->outer;
  // Contents are saved before the cover overwrites them, for the next WindowShow.
  if (window->saveContents)
    CopyScreenRect(outer.left, outer.top, outer.right, outer.bottom, false, window->contents);
  if (window->shadowed) {
    size_t at = 0;
    ForShadowCells(*window, [&](int column, int row, bool) {
      Video.cells[(row - 1) * ScreenCols + (column - 1)] =
          Cell{window->shadow[at], window->shadow[at + 1]};
      at += 2;
    });
  }
  PutScreenRect(outer.left, outer.top, outer.right, outer.bottom, false, window->cover);
  ScreenAttr = window->callerAttr;
  TextWindow = window->callerWindow;
  CursorSetLines(window->callerCursorStart, window->callerCursorEnd);
  CursorMoveAbs(window->callerCursorCol, window->callerCursorRow);
  window->active = false;
  windowStack.pop_back();
  TopWindow = windowStack.empty() ? nullptr : windowStack.back();
  return window;
}

// Only deletes: a shown window stays on the window stack, so it must be hidden with WindowHideTop
// first.
void WindowFree(WindowRec*& window) {
  delete window;
  window = nullptr;
}
