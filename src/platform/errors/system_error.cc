#include "platform/errors/system_error.h"

namespace kovisk::platform {

Failure SystemFailure(unsigned long error, Refusal refusal) {
  Failure failure(FailureCodeFromSystemError(error, refusal));
  failure.WithSystemMessage(SystemErrorMessage(error));
  if (std::string hint = SystemErrorHint(error); !hint.empty()) failure.WithHint(std::move(hint));
  return failure;
}

std::string FailureWords(FailureCode code, std::string_view system_message) {
  const std::string_view message = FailureMessage(static_cast<int>(code));
  std::string words(message);
  if (!system_message.empty() && system_message != message) {
    words += " (" + std::string(system_message) + ")";
  }
  return words;
}

}  // namespace kovisk::platform
