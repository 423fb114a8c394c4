// The error box. Screen positions are 1-based; the window's inner row is
// exactly as wide as the text, so the box grows with the message.
#include "toolkit/errorbox.h"

#include <string>

#include "toolkit/screen.h"

void ShowErrorBox(std::string_view message) {
  bool shadows = WindowShadows;
  WindowShadows = true;
  std::string text = " " + std::string(message) + "  Press ESC. ";
  if (text.size() > 255) text.resize(255);
  int length = int(text.size());
  int left = (80 - length) / 2;
  WindowRec* window = nullptr;
  if (WindowOpen(window, left, 11, left + length + 1, 13, true, true, false, 0x47, 0x47, 0x4F,
                 " ERROR ")) {
    if (WindowShow(window)) {
      PutStringInWindow(text, 1, 1, 0x4F);
      while (KeyReadChar() != 27) {
      }
      WindowHideTop();
    }
    WindowFree(window);
  }
  WindowShadows = shadows;
}
