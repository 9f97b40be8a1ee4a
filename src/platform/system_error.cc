/*
 * Builds a Failure from a system error number: its code first, then the system's message.
 */
#include "platform/system_error.h"

namespace kovisk::platform {

Failure SystemFailure(unsigned long error, Refusal refusal) {
  Failure failure(FailureCodeFromSystemError(error, refusal));
  failure.WithSystemMessage(SystemErrorMessage(error));
  return failure;
}

}  // namespace kovisk::platform
