/*
 * Turns errno values into the program's failure codes, messages and reasons. Several errors share
 * a code, and the reason tells a file-size limit from a full disk.
 */
#include <cerrno>
#include <cstring>

#include "platform/errors/system_error.h"

namespace kovisk::platform {

FailureCode FailureCodeFromSystemError(unsigned long error, Refusal refusal) {
  switch (static_cast<int>(error)) {
    case ENOENT:
      return FailureCode::kFileNotFound;
    case ENOTDIR:
      return FailureCode::kPathNotFound;
    case EISDIR:
    case ELOOP:
      return FailureCode::kPathFileAccessError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FailureCode::kDiskFull;
    case EMFILE:
    case ENFILE:
      return FailureCode::kTooManyFiles;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return FailureCode::kBadFileName;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
      // The same EACCES gives 70 for an open and 75 for a delete or rename.
      return refusal == Refusal::kOpen ? FailureCode::kPermissionDenied
                                       : FailureCode::kPathFileAccessError;
    case EXDEV:
      return FailureCode::kRenameAcrossDisks;
    case EEXIST:
    case ENOTEMPTY:
      return FailureCode::kFileAlreadyExists;
    case EBADF:
      return FailureCode::kBadFileMode;
    case ENOMEM:
      return FailureCode::kOutOfMemory;
    case ENXIO:
    case ENODEV:
      return FailureCode::kDiskNotReady;
    default:
      // Errors without a case of their own, EIO among them, end up as code 57.
      return FailureCode::kDeviceIoError;
  }
}

std::string SystemErrorMessage(unsigned long error) {
  return std::strerror(static_cast<int>(error));
}

FailureReason SystemErrorReason(unsigned long error) {
  return error == EFBIG ? FailureReason::kFileSizeLimit : FailureReason::kNone;
}

// Read this directly after the failed call, since a later library call may change errno.
unsigned long LastSystemError() { return static_cast<unsigned long>(errno); }

}  // namespace kovisk::platform
