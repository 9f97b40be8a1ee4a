/*
 * Keeps, for each thread, the innermost scope of each kind, which a new Failure copies from. Every
 * scope remembers the one before it and puts it back at its end, so scopes must end in the reverse
 * order of their start.
 */
#include "platform/errors/failure.h"

namespace kovisk::platform {

namespace {

thread_local const char* current_operation = nullptr;
thread_local const PathScope* current_path = nullptr;
thread_local const AdviceScope* current_advice = nullptr;
thread_local const CauseScope* current_cause = nullptr;

}  // namespace

Failure::Failure(FailureCode code) : code_(static_cast<int>(code)) {
  if (current_operation != nullptr) operation_ = current_operation;
  if (current_path != nullptr) {
    // The texts are copied, so the failure stays whole after the scopes are gone.
    dos_path_ = current_path->dos_path_;
    host_path_ = current_path->host_path_;
  }
  if (current_advice != nullptr) {
    hint_ = current_advice->hint_;
    consequence_ = current_advice->consequence_;
  }
  if (current_cause != nullptr) WithCause(current_cause->handled_);
  // Built once here, so what is added later, such as a hint, does not show in it.
  what_ = std::string(FailureMessage(code_));
  if (!operation_.empty()) what_ += " in " + operation_;
}

Failure& Failure::WithCause(const Failure& cause) {
  cause_ = std::make_shared<const Failure>(cause);
  return *this;
}

OperationScope::OperationScope(const char* name) : previous_(current_operation) {
  // Only the pointer is kept: the name must live as long as the scope.
  current_operation = name;
}

OperationScope::~OperationScope() { current_operation = previous_; }

PathScope::PathScope(std::string_view dos_path, std::string_view host_path)
    : dos_path_(dos_path), host_path_(host_path), previous_(current_path) {
  current_path = this;
}

PathScope::~PathScope() { current_path = previous_; }

AdviceScope::AdviceScope(std::string_view hint, std::string_view consequence)
    : hint_(hint), consequence_(consequence), previous_(current_advice) {
  current_advice = this;
}

AdviceScope::~AdviceScope() { current_advice = previous_; }

CauseScope::CauseScope(const Failure& handled) : handled_(handled), previous_(current_cause) {
  current_cause = this;
}

CauseScope::~CauseScope() { current_cause = previous_; }

}  // namespace kovisk::platform
