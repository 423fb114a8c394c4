/*
 * Feeds a queue of script steps to the headless backend one at a time by standing in for
 * Platform.waitKey: whenever the program waits and the backend's own script is empty, the next
 * step is scripted, so a text to click on is looked up on the screen as it is at that wait.
 * StartStepScript fills the queue and installs StepWaitKey; StepsRemaining counts queued steps
 * plus events the backend has not yet read. The remaining functions build mouse events and steps
 * for tests.
 */
#include "support/mouse_script.h"

#include <gtest/gtest.h>

#include <deque>

#include "support/screen_text.h"

namespace {

std::deque<ScriptStep> pending;
bool (*headlessWaitKey)(int, KeyCode&) = nullptr;

// The first cell of text on the screen as raw bytes; false when it is not there.
bool FindText(const std::string& text, int& column, int& row) {
  // Searches raw bytes, one per cell, so the 0-based find offset plus one is the column; on
  // failure column is left untouched.
  for (row = 1; row <= ScreenRows; ++row) {
    size_t at = ScreenRowBytes(row).find(text);
    if (at != std::string::npos) {
      column = int(at) + 1;
      return true;
    }
  }
  return false;
}

void ScriptNextStep() {
  ScriptStep step = pending.front();
  pending.pop_front();
  switch (step.kind) {
    case ScriptStep::KeyStep: PlatformScriptKey(step.key); break;
    case ScriptStep::MouseStep: PlatformScriptMouse(step.event); break;
    // A found text gives a press and a release at column + offset; a missing one adds a failure
    // and the step is dropped with nothing scripted.
    case ScriptStep::ClickOnText: {
      int column = 0, row = 0;
      if (!FindText(step.text, column, row)) {
        ADD_FAILURE() << "no \"" << step.text << "\" on the screen:\n" << ScreenDump();
        break;
      }
      PlatformScriptMouse(LeftClick(column + step.offset, row));
      PlatformScriptMouse(LeftRelease(column + step.offset, row));
      break;
    }
  }
}

bool StepWaitKey(int timeoutMs, KeyCode& key) {
  // Waiting for the backend script to empty keeps a click's press and release together and puts
  // each text lookup after the step before it has been read.
  if (PlatformScriptRemaining() == 0 && !pending.empty()) ScriptNextStep();
  return headlessWaitKey(timeoutMs, key);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const MouseEvent& event) {
  // Indexed by the button's enumerator value, so the names follow MouseButton's order.
  static const char* const names[] = {"Left", "Middle", "Right", "WheelUp", "WheelDown"};
  return out << names[int(event.button)] << (event.press ? " press" : " release") << " at "
             << int(event.column) << "," << int(event.row) << (event.shift ? " shift" : "")
             << (event.alt ? " alt" : "") << (event.ctrl ? " ctrl" : "");
}

MouseEvent LeftClick(int column, int row) {
  return MouseEvent{.column = uint8_t(column), .row = uint8_t(row)};
}
MouseEvent LeftRelease(int column, int row) {
  return MouseEvent{.column = uint8_t(column), .row = uint8_t(row), .press = false};
}
MouseEvent RightClick(int column, int row) {
  return MouseEvent{.column = uint8_t(column), .row = uint8_t(row), .button = MouseButton::Right};
}
MouseEvent WheelTurn(bool down, int column, int row) {
  return MouseEvent{.column = uint8_t(column), .row = uint8_t(row),
                    .button = down ? MouseButton::WheelDown : MouseButton::WheelUp};
}

ScriptStep Press(KeyCode key) {
  ScriptStep step;
  step.kind = ScriptStep::KeyStep;
  step.key = key;
  return step;
}
ScriptStep Mouse(const MouseEvent& event) {
  ScriptStep step;
  step.kind = ScriptStep::MouseStep;
  step.event = event;
  return step;
}
ScriptStep ClickOn(std::string text, int offset) {
  ScriptStep step;
  step.kind = ScriptStep::ClickOnText;
  step.text = std::move(text);
  step.offset = offset;
  return step;
}

void StartStepScript(std::vector<ScriptStep> steps) {
  pending.assign(steps.begin(), steps.end());
  // The backend's waitKey is saved only when StepWaitKey is not already installed; otherwise a
  // second script would make StepWaitKey call itself.
  if (Platform.waitKey != StepWaitKey) headlessWaitKey = Platform.waitKey;
  Platform.waitKey = StepWaitKey;
}

size_t StepsRemaining() { return pending.size() + PlatformScriptRemaining(); }
