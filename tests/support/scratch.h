// A temporary directory for one test: made under /tmp, optionally the current
// directory while it lives, and removed with everything in it afterwards
// (permissions a test took away are given back first).
#pragma once

#include <string>
#include <vector>

class ScratchDirectory {
 public:
  explicit ScratchDirectory(bool makeCurrent);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  // The full path, symbolic links resolved; empty when it could not be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;  // the current directory to go back to; empty when unchanged
};

// Writes size bytes as the whole file.
void WriteTestFile(const std::string& path, const void* data, size_t size);

// The names in a directory as the platform's directory search lists them
// (".." left out), sorted.
std::vector<std::string> DirectoryListing(const std::string& directory = ".");
