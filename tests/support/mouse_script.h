// Test support for the mouse on the headless backend: clicks scripted at a
// cell, or at a text found on the screen at the moment the program waits (so a
// test need not know where a screen puts an entry).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"

// "Left press at 3,4 ctrl", for failure messages.
std::ostream& operator<<(std::ostream& out, const MouseEvent& event);

MouseEvent LeftClick(int column, int row);
MouseEvent LeftRelease(int column, int row);
MouseEvent RightClick(int column, int row);
MouseEvent WheelTurn(bool down, int column = 40, int row = 12);

// One step of a script: a key, a mouse event, or a left click (press and
// release) on the first cell of a text as it is on the screen when the
// program next waits with the script empty; the offset moves the click right.
struct ScriptStep {
  enum Kind { KeyStep, MouseStep, ClickOnText } kind = KeyStep;
  KeyCode key = 0;
  MouseEvent event{};
  std::string text;
  int offset = 0;
};
ScriptStep Press(KeyCode key);
ScriptStep Mouse(const MouseEvent& event);
ScriptStep ClickOn(std::string text, int offset = 0);

// Runs the steps through the headless backend, each once the one before has
// been read; a text not on the screen fails the test and is dropped. The
// fixture's PlatformUseHeadless puts the plain backend back.
void StartStepScript(std::vector<ScriptStep> steps);
size_t StepsRemaining();
