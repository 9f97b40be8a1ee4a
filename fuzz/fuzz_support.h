#ifndef KOVISK_FUZZ_FUZZ_SUPPORT_H_
#define KOVISK_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/errors/failure.h"

// Helpers shared by the fuzz targets.
namespace kovisk::fuzz {

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Splits the input at its first line feed: the line before it and the rest. Without a line
// feed the whole input is the rest.
inline std::pair<std::string_view, std::string_view> SplitFirstLine(std::string_view input) {
  size_t end = input.find('\n');
  if (end == std::string_view::npos) return {std::string_view(), input};
  return {input.substr(0, end), input.substr(end + 1)};
}

// Runs a call that may end in the program's own failure, which is how a reader of a damaged
// host file is meant to stop. Any other exception escapes and is a finding.
inline void AllowFailure(const std::function<void()>& call) {
  try {
    call();
  } catch (const platform::Failure&) {
  }
}

// Stops the fuzzer on a broken property, with a message.
inline void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

}  // namespace kovisk::fuzz

#endif  // KOVISK_FUZZ_FUZZ_SUPPORT_H_
