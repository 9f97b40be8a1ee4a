/*
 * Holds the process helpers that need no system calls of their own, built on StartProcess,
 * WaitProcess and kConsoleLineEnd, which each system defines for itself.
 */
#include "testing/process.h"

#include <string_view>

namespace kovisk::test_support {

ProcessResult RunProcess(const ProcessSpec& spec) { return WaitProcess(StartProcess(spec)); }

std::string DescribeEnd(const ProcessResult& result) {
  // A program killed by a signal has status -1 as well, so the signal has to be looked at first.
  if (result.signal != 0) return "killed by signal " + std::to_string(result.signal);
  if (result.status < 0) return "not started";
  return "exit status " + std::to_string(result.status);
}

std::string WithNewlines(std::string text) {
  const std::string_view line_end = kConsoleLineEnd;
  if (line_end == "\n") return text;
  std::string out;
  out.reserve(text.size());
  // With "\r\n", "a\r\nb" is found at 1, gives "a\n", goes on at 3 and ends with the rest, "b". A
  // lone "\r" stays.
  for (size_t start = 0;;) {
    size_t found = text.find(line_end, start);
    if (found == std::string::npos) {
      out.append(text, start);
      return out;
    }
    out.append(text, start, found - start);
    out += '\n';
    start = found + line_end.size();
  }
}

}  // namespace kovisk::test_support
