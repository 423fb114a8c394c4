// The headless backend: the video memory stays in memory for tests to read,
// keys come from a script, time and sound are only counted.
#include <deque>

#include "platform/platform.h"

HeadlessCounters Headless;

namespace {
std::deque<KeyCode> script;
std::deque<MouseEvent> scriptedMice;  // one per Key::Mouse in the script, in order
std::deque<PastedText> scriptedPastes;  // one per Key::Paste in the script, in order

bool HeadlessWaitKey(int timeoutMs, KeyCode& key) {
  if (script.empty()) {
    if (timeoutMs >= 0) return false;
    throw HeadlessScriptExhausted{"the program waited for a key after the end of the key script"};
  }
  key = script.front();
  script.pop_front();
  if (key == Key::Mouse && !scriptedMice.empty()) {
    PlatformMouse = scriptedMice.front();
    scriptedMice.pop_front();
  }
  if (key == Key::Paste && !scriptedPastes.empty()) {
    PlatformPaste = scriptedPastes.front();
    scriptedPastes.pop_front();
  }
  return true;
}
}  // namespace

void PlatformUseHeadless() {
  script.clear();
  scriptedMice.clear();
  scriptedPastes.clear();
  PlatformMouse = {};
  PlatformPaste = {};
  Headless = {};
  Platform = PlatformOps{};
  Platform.flush = [] { ++Headless.flushes; };
  Platform.waitKey = HeadlessWaitKey;
  Platform.ringBell = [] { ++Headless.bells; };
  Platform.sleepMs = [](unsigned ms) { Headless.sleptMs += ms; };
  Platform.monochrome = false;
}

void PlatformScriptKeys(std::initializer_list<KeyCode> keys) {
  for (KeyCode key : keys) script.push_back(key);
}
void PlatformScriptKey(KeyCode key) { script.push_back(key); }
void PlatformScriptMouse(const MouseEvent& event) {
  script.push_back(Key::Mouse);
  scriptedMice.push_back(event);
}
void PlatformScriptPaste(const PastedText& paste) {
  script.push_back(Key::Paste);
  scriptedPastes.push_back(paste);
}
size_t PlatformScriptRemaining() { return script.size(); }
