// For benchmarks: an address list of a given length, as a merge run reads it.
#pragma once

#include <cstdio>
#include <string>

namespace bench {

// A list of `count` records of four fields, as an address list holds them.
inline bool WriteAddressList(const std::string& path, long count) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  for (long i = 1; i <= count; ++i) {
    std::fprintf(file, "Customer %ld,\"%ld Long Street, Flat %ld\",Town %ld,%05ld\n", i, i, i % 97,
                 i % 1000, i % 100000);
  }
  return std::fclose(file) == 0;
}

}  // namespace bench
