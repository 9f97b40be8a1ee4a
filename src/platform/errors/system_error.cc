/*
 * Builds the failure of a system call from the three lookups that each system supplies for itself.
 */
#include "platform/errors/system_error.h"

namespace kovisk::platform {

Failure SystemFailure(unsigned long error, Refusal refusal) {
  Failure failure(FailureCodeFromSystemError(error, refusal));
  failure.WithSystemMessage(SystemErrorMessage(error));
  failure.WithReason(SystemErrorReason(error));
  return failure;
}

}  // namespace kovisk::platform
