// The error box. Screen positions are 1-based; the window's inner rows are
// exactly as wide as the widest line, so the box grows with the message.
#include "toolkit/errorbox.h"

#include <algorithm>
#include <string>

#include "toolkit/scoped.h"
#include "toolkit/screen.h"

namespace {
constexpr uint8_t FrameAttr = 0x47;  // light grey on red
constexpr uint8_t TextAttr = 0x4F;   // white on red
// The widest inner row that leaves room for the frame and the shadow.
constexpr size_t InnerMost = 74;
}  // namespace

void ShowErrorBox(std::string_view message) { ShowErrorBoxDetails(message, {}); }

void ShowErrorBoxDetails(std::string_view message, const std::vector<std::string>& details) {
  Scoped shadows(WindowShadows, true);
  std::string text = " " + std::string(message) + "  Press ESC. ";
  if (text.size() > 255) text.resize(255);
  std::vector<std::string> lines;
  size_t length = text.size();
  // Details stay within the screen (a message longer than it is the caller's).
  size_t detailRows = std::min<size_t>(details.size(), 8);
  for (size_t i = 0; i < detailRows; ++i) {
    std::string line = " " + details[i].substr(0, InnerMost - 2) + " ";
    length = std::max(length, line.size());
    lines.push_back(line);
  }
  int left = (80 - int(length)) / 2;
  int top = 11 - int(detailRows) / 2;
  WindowRec* window = nullptr;
  if (WindowOpen(window, left, top, left + int(length) + 1, top + 2 + int(detailRows), true, true,
                 false, FrameAttr, FrameAttr, TextAttr, " ERROR ")) {
    if (WindowShow(window)) {
      PutStringInWindow(text, 1, 1, TextAttr);
      for (size_t i = 0; i < lines.size(); ++i) PutStringInWindow(lines[i], int(i) + 2, 1, TextAttr);
      // A click anywhere counts as Esc. KeyReadChar gives an extended key as
      // 0 and then its scan code.
      for (;;) {
        uint8_t character = KeyReadChar();
        if (character == Key::KeyChar(Key::Esc)) break;
        if (character == 0 && KeyReadChar() == Key::KeyScan(Key::Mouse) && MouseClicked(Key::Mouse)) break;
      }
      WindowHideTop();
    }
    WindowFree(window);
  }
}
