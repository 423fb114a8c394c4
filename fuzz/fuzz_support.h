// Shared by the fuzz targets that drive screens: a failed invariant aborts
// with its description, and keys come from the input, then Esc until the
// screen is left (a screen that will not be left is a finding too).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/keycodes.h"

inline void Check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

struct FuzzKeys {
  std::vector<KeyCode> keys;
  size_t next = 0;
  void (*atWait)() = nullptr;  // checks to make whenever the program waits for a key
};
inline FuzzKeys fuzzKeys;

// For Platform.waitKey.
inline bool FuzzWaitKey(int timeoutMs, KeyCode& key) {
  constexpr size_t EscapeLimit = 100;
  if (fuzzKeys.atWait) fuzzKeys.atWait();
  if (fuzzKeys.next >= fuzzKeys.keys.size()) {
    if (timeoutMs >= 0) return false;
    Check(fuzzKeys.next++ < fuzzKeys.keys.size() + EscapeLimit, "Esc leaves the screen");
    key = Key::Esc;
    return true;
  }
  key = fuzzKeys.keys[fuzzKeys.next++];
  return true;
}
