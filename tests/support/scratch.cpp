/*
 * Makes a mkdtemp directory under /tmp, resolves its real path and can enter it, then on
 * destruction returns to the saved directory and removes the tree through the shell; each failure
 * is reported to the running test rather than thrown. WriteTestFile and DirectoryListing let tests
 * fill and list it.
 */
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "platform/files.h"

ScratchDirectory::ScratchDirectory(bool makeCurrent) {
  char pattern[] = "/tmp/kestrova-test-XXXXXX";
  char full[PATH_MAX];
  if (!mkdtemp(pattern) || !realpath(pattern, full)) {
    ADD_FAILURE() << "no temporary directory";
    return;
  }
  path_ = full;
  if (!makeCurrent) return;
  char current[PATH_MAX];
  if (!getcwd(current, sizeof current) || chdir(path_.c_str()) != 0) {
    ADD_FAILURE() << "cannot enter " << path_;
    return;
  }
  // Set only once chdir has succeeded, so the destructor changes back only when it actually left.
  previous_ = current;
}

ScratchDirectory::~ScratchDirectory() {
  if (!previous_.empty()) {
    EXPECT_EQ(chdir(previous_.c_str()), 0);
  }
  if (path_.empty()) return;
  // Permissions are restored first so rm can enter and delete what a test made unreadable.
  std::string command = "chmod -R u+rwx '" + path_ + "' && rm -rf '" + path_ + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

void WriteTestFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), std::streamsize(size));
}

std::vector<std::string> DirectoryListing(const std::string& directory) {
  std::vector<DirEntry> entries;
  EXPECT_EQ(SearchDirectory(directory, "*", 0x3F, 1000, entries), 0);
  std::vector<std::string> names;
  for (const DirEntry& entry : entries)
    if (entry.name != "..") names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}
