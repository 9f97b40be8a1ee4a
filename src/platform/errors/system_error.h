#ifndef KOVISK_PLATFORM_ERRORS_SYSTEM_ERROR_H_
#define KOVISK_PLATFORM_ERRORS_SYSTEM_ERROR_H_

#include <string>

#include "platform/errors/failure.h"

namespace kovisk::platform {

// The system's own error numbers: errno values on POSIX systems, GetLastError() values on
// Windows. The one place that knows them is each system's system_error_*.cc.

// What a refused access means: refused opens are 70 "Permission denied", a refused delete or
// rename is 75 "Path/File access error".
enum class Refusal { kOpen, kDeleteOrRename };

// The failure code the program reports for the system's error number.
FailureCode FailureCodeFromSystemError(unsigned long error, Refusal refusal);

// What the system says of its error number ("No space left on device").
std::string SystemErrorMessage(unsigned long error);

// Why a call failed, for an error number whose failure code says it only in part (a file-size
// limit is code 61, as a full disk is); FailureReason::kNone for the others.
FailureReason SystemErrorReason(unsigned long error);

// The error number of the system call that failed last on this thread.
unsigned long LastSystemError();

// The failure of a system call: its code, the system's own words as its system message, and
// SystemErrorReason as its reason.
Failure SystemFailure(unsigned long error, Refusal refusal = Refusal::kOpen);

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_ERRORS_SYSTEM_ERROR_H_
