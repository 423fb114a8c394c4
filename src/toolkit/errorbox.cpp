// The error box. Screen positions are 1-based; the window's inner rows are
// exactly as wide as the widest line, so the box grows with the message.
#include "toolkit/errorbox.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "toolkit/scoped.h"
#include "toolkit/screen.h"

namespace {
constexpr uint8_t FrameAttr = 0x47;  // light grey on red
constexpr uint8_t TextAttr = 0x4F;   // white on red
// The widest inner row that leaves room for the frame and the shadow.
constexpr size_t InnerMost = 74;
constexpr int Clicked = 0x100;  // ReadAnswerKey's value for a left click, beyond any character

// The next key as a character, Clicked for a left click (MouseLast says
// where), 0 for any other extended key. KeyReadChar gives an extended key as
// 0 and then its scan code.
int ReadAnswerKey() {
  uint8_t character = KeyReadChar();
  if (character != 0) return character;
  return KeyReadChar() == Key::KeyScan(Key::Mouse) && MouseClicked(Key::Mouse) ? Clicked : 0;
}

// Reads keys until Esc or a click anywhere, which counts as Esc.
void WaitForEscOrClick() {
  for (int key = 0; key != Key::KeyChar(Key::Esc) && key != Clicked;) key = ReadAnswerKey();
}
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
      WaitForEscOrClick();
      WindowHideTop();
    }
    WindowFree(window);
  }
}

namespace {
constexpr uint8_t DialogAttr = 0x70;  // black on light grey, as the file dialogs
constexpr std::string_view UnsavedAnswers = "S Save   L Leave without saving   Esc Go back";
constexpr std::string_view FileChangedAnswers =
    "O Overwrite   S Save under another name   Esc Go back";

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

int AskAnswer(std::string_view header, std::string_view message, std::string_view answers) {
  Scoped shadows(WindowShadows, true);
  WindowRec* window = OpenDialog(header, {message, "", answers});
  const int esc = Key::KeyChar(Key::Esc);
  if (!window) return esc;
  // The answers row is the box's third, centred as OpenDialog centres it.
  const int answersRow = window->inner.top + 2;
  const int innerWidth = window->inner.right - window->inner.left + 1;
  const int answersColumn = window->inner.left + (innerWidth - int(answers.size())) / 2;
  auto upper = [](int ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; };
  auto offered = [&](int letter) {
    if (letter == 'E' || letter == 0) return false;
    for (size_t at = 0; at != std::string_view::npos; at = answers.find("   ", at)) {
      while (at < answers.size() && answers[at] == ' ') ++at;
      if (at < answers.size() && answers[at] == letter) return true;
    }
    return false;
  };
  int answer = 0;
  for (;;) {
    int ch = ReadAnswerKey();
    if (ch == Clicked) {
      if (MouseLast.row != answersRow) continue;
      int offset = MouseLast.column - answersColumn;
      if (offset < 0 || offset >= int(answers.size()) || answers[offset] == ' ') continue;
      // The answer is the key letter that starts the clicked word group.
      size_t start = answers.rfind("   ", offset);
      ch = answers[start == std::string_view::npos ? 0 : start + 3];
      if (ch == 'E') ch = esc;
    }
    if (ch == esc) answer = esc;
    else if (offered(upper(ch))) answer = upper(ch);
    else continue;
    break;
  }
  CloseDialog(window);
  return answer;
}

UnsavedAnswer AskUnsavedChanges(std::string_view message) {
  switch (AskAnswer(" Unsaved Changes ", message, UnsavedAnswers)) {
    case 'S': return UnsavedAnswer::Save;
    case 'L': return UnsavedAnswer::Leave;
    default: return UnsavedAnswer::Back;
  }
}

FileChangedAnswer AskFileChanged(std::string_view message) {
  switch (AskAnswer(" File Changed on Disk ", message, FileChangedAnswers)) {
    case 'O': return FileChangedAnswer::Overwrite;
    case 'S': return FileChangedAnswer::SaveAs;
    default: return FileChangedAnswer::Back;
  }
}

void ShowNoticeBox(std::string_view message, std::string_view detail) {
  Scoped shadows(WindowShadows, true);
  WindowRec* window = detail.empty() ? OpenDialog(" NOTE ", {message, "Press ESC."})
                                     : OpenDialog(" NOTE ", {message, detail, "Press ESC."});
  if (!window) return;
  WaitForEscOrClick();
  CloseDialog(window);
}
