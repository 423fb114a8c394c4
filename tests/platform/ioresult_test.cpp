// The I/O result: the errno table behind CombinedIoResult and the capture of
// device errors.
#include "platform/ioresult.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/printer.h"

namespace {

// Capture installed and nothing pending; the capture removed afterwards.
class IoResult : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCriticalErrorHandler();
    CombinedIoResult();
  }
  void TearDown() override {
    RestoreCriticalErrorHandler();
    CombinedIoResult();
  }
};

TEST_F(IoResult, CombinedResultFollowsTheErrnoTable) {
  struct Case {
    int error;
    bool printer;
    uint16_t expected;
  } cases[] = {
      {ENOSPC, true, 9 << 8 | 101},      // out of paper
      {ENOSPC, false, 101},              // a full disk is a plain write error
      {PrinterDiskFull, true, 101},      // and so is a file destination on one
      {EIO, true, 2 << 8 | 152},         // not ready
      {ETIMEDOUT, true, 2 << 8 | 152},   // the time-out too
      {EPIPE, true, 0x0A << 8 | 160},    // write fault
      {EROFS, false, 13 << 8 | 150},     // write-protect: code 0 shows as 13
      {ENOENT, false, 2},                // not found is no device error
      {EACCES, true, 5},
      {EINVAL, true, 0x0C << 8 | 162},   // anything else: general failure
      {PrinterCommandFailed, true, 0x0A << 8 | 160},
  };
  for (const Case& c : cases) {
    NoteIoError(c.error, c.printer);
    EXPECT_EQ(CombinedIoResult(), c.expected) << "errno " << c.error << " printer " << c.printer;
    EXPECT_EQ(CombinedIoResult(), 0) << "reading clears, errno " << c.error;
  }
  RestoreCriticalErrorHandler();
  NoteIoError(EIO, true);
  EXPECT_EQ(CombinedIoResult(), 152) << "without the capture no device code is recorded";
}

}  // namespace
