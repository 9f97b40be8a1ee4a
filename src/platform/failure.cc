/*
 * Builds a Failure from an error code, its message and whatever context is current on the throwing
 * thread. Scope objects on the stack put an operation name or a pair of paths in thread-local
 * pointers and restore the previous value when they end, so a Failure takes its context from the
 * innermost live scopes.
 */
#include "platform/failure.h"

namespace kovisk::platform {

namespace {

struct CodeMessage {
  int code;
  std::string_view message;
};

constexpr CodeMessage kMessages[] = {
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {14, "Out of string space"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Advanced feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};

thread_local const char* current_operation = nullptr;
thread_local const PathScope* current_path = nullptr;

}  // namespace

std::string_view FailureMessage(int code) {
  for (const CodeMessage& entry : kMessages) {
    if (entry.code == code) return entry.message;
  }
  // A code outside the table, such as 9, still gets a text.
  return "Unprintable error";
}

Failure::Failure(FailureCode code) : Failure(static_cast<int>(code)) {}

Failure::Failure(int code) : code_(code) {
  if (current_operation != nullptr) operation_ = current_operation;
  if (current_path != nullptr) {
    dos_path_ = current_path->dos_path_;
    host_path_ = current_path->host_path_;
  }
  what_ = std::string(FailureMessage(code));
  // With code 53 inside an operation named "OPEN" the text becomes "File not found in OPEN";
  // without an operation it stays "File not found".
  if (!operation_.empty()) what_ += " in " + operation_;
}

OperationScope::OperationScope(const char* name) : previous_(current_operation) {
  current_operation = name;
}

OperationScope::~OperationScope() { current_operation = previous_; }

PathScope::PathScope(std::string_view dos_path, std::string_view host_path)
    : dos_path_(dos_path), host_path_(host_path), previous_(current_path) {
  // The scope's own address is stored, so it must stay in place until its destructor runs.
  current_path = this;
}

PathScope::~PathScope() { current_path = previous_; }

const char* CurrentOperation() { return current_operation; }

}  // namespace kovisk::platform
