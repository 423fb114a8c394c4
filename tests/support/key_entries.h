// Reading a command key table back in tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Key bytes and command of every live entry, sorted, so two tables can be
// compared regardless of where entries were placed.
inline std::vector<std::vector<uint8_t>> LiveEntries(const uint8_t* table) {
  std::vector<std::vector<uint8_t>> entries;
  for (size_t i = 0; table[i] != 0; i += table[i] + 1) {
    std::vector<uint8_t> entry(table + i + 1, table + i + table[i] + 1);
    bool disabled = entry.back() == 0 &&
                    std::all_of(entry.begin(), entry.end() - 1, [](uint8_t b) { return b == 0xFF; });
    if (!disabled) entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}
