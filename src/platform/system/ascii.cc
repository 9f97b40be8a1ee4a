/*
 * Applies the ASCII rules for single characters to whole texts, working on a copy.
 */
#include "platform/system/ascii.h"

namespace kovisk::platform {

std::string ToUpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = ToUpperAscii(c);
  return result;
}

std::string ToLowerAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = ToLowerAscii(c);
  return result;
}

std::optional<char> DriveLetterOf(std::string_view text) {
  if (!StartsWithDrive(text)) return std::nullopt;
  // The check above guarantees a letter at index 0.
  return ToUpperAscii(text[0]);
}

}  // namespace kovisk::platform
