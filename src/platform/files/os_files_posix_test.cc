/*
 * Pins the code reported for each errno, once as a refused open and once as a refused delete or
 * rename.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/errors/system_error.h"

namespace kovisk::platform {
namespace {

TEST(OsFilesPosixTest, MapsErrnoToTheReportedCodes) {
  struct Case {
    int error;
    // The two columns part only for EACCES, EPERM and EROFS: 70 when an open is refused, 75 when a
    // delete or rename is.
    int open_code;
    int delete_code;
  } cases[] = {
      {ENOENT, 53, 53}, {ENOTDIR, 76, 76}, {EISDIR, 75, 75}, {ENOSPC, 61, 61},
      {EMFILE, 67, 67}, {ENFILE, 67, 67},  {EIO, 57, 57},    {ENAMETOOLONG, 64, 64},
      {EACCES, 70, 75}, {EPERM, 70, 75},   {EROFS, 70, 75},  {EXDEV, 74, 74},
      {EDQUOT, 61, 61}, {ELOOP, 75, 75},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(FailureCodeFromSystemError(c.error, Refusal::kOpen)), c.open_code)
        << c.error;
    EXPECT_EQ(static_cast<int>(FailureCodeFromSystemError(c.error, Refusal::kDeleteOrRename)),
              c.delete_code)
        << c.error;
  }
}

}  // namespace
}  // namespace kovisk::platform
