// The error box. Screen positions are 1-based; the window's inner row is
// exactly as wide as the text, so the box grows with the message.
#include "toolkit/errorbox.h"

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
