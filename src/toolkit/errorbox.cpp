// The error box. Screen positions are 1-based; the window's inner row is
// exactly as wide as the text, so the box grows with the message.
#include "toolkit/errorbox.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "toolkit/scoped.h"
#include "toolkit/screen.h"

namespace {
constexpr uint8_t FrameAttr = 0x47;  // light grey on red
constexpr uint8_t TextAttr = 0x4F;   // white on red
}  // namespace

void ShowErrorBox(std::string_view message) {
  Scoped shadows(WindowShadows, true);
  std::string text = " " + std::string(message) + "  Press ESC. ";
  if (text.size() > 255) text.resize(255);
  int length = int(text.size());
  int left = (80 - length) / 2;
  WindowRec* window = nullptr;
  if (WindowOpen(window, left, 11, left + length + 1, 13, true, true, false, FrameAttr, FrameAttr,
                 TextAttr, " ERROR ")) {
    if (WindowShow(window)) {
      PutStringInWindow(text, 1, 1, TextAttr);
      while (KeyReadChar() != Key::KeyChar(Key::Esc)) {
      }
      WindowHideTop();
    }
    WindowFree(window);
  }
}

namespace {
constexpr uint8_t DialogAttr = 0x70;  // black on light grey, as the file dialogs
constexpr std::string_view UnsavedAnswers = "S Save   L Leave without saving   Esc Go back";

// Opens and shows a grey window holding lines centred, as wide as the
// longest; null when it cannot be made.
WindowRec* OpenDialog(std::string_view header, std::initializer_list<std::string_view> lines) {
  size_t width = 0;
  for (std::string_view line : lines) width = std::max(width, line.size() + 2);
  width = std::min<size_t>(width, 78);
  int left = (80 - int(width) - 2) / 2 + 1;
  int top = 12 - int(lines.size() + 1) / 2;
  WindowRec* window = nullptr;
  if (!WindowOpen(window, left, top, left + int(width) + 1, top + int(lines.size()) + 1, true, true,
                  false, DialogAttr, DialogAttr, DialogAttr, header))
    return nullptr;
  if (!WindowShow(window)) {
    WindowFree(window);
    return nullptr;
  }
  int row = 1;
  for (std::string_view line : lines) {
    std::string text(width, ' ');
    size_t length = std::min(line.size(), width);
    text.replace((width - length) / 2, length, line.substr(0, length));
    PutStringInWindow(text, row++, 1, DialogAttr);
  }
  return window;
}

void CloseDialog(WindowRec* window) {
  WindowHideTop();
  WindowFree(window);
}
}  // namespace

UnsavedAnswer AskUnsavedChanges(std::string_view message) {
  Scoped shadows(WindowShadows, true);
  WindowRec* window = OpenDialog(" Unsaved Changes ", {message, "", UnsavedAnswers});
  if (!window) return UnsavedAnswer::Back;
  UnsavedAnswer answer;
  for (;;) {
    uint8_t ch = KeyReadChar();
    if (ch == Key::KeyChar(Key::Esc)) answer = UnsavedAnswer::Back;
    else if (ch == 'S' || ch == 's') answer = UnsavedAnswer::Save;
    else if (ch == 'L' || ch == 'l') answer = UnsavedAnswer::Leave;
    else continue;
    break;
  }
  CloseDialog(window);
  return answer;
}

void ShowNoticeBox(std::string_view message) {
  Scoped shadows(WindowShadows, true);
  WindowRec* window = OpenDialog(" NOTE ", {message, "Press ESC."});
  if (!window) return;
  while (KeyReadChar() != Key::KeyChar(Key::Esc)) {
  }
  CloseDialog(window);
}
