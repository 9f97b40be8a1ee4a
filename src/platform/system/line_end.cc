/*
 * Copies the text piece by piece between line feeds and puts the system's line end in place of
 * each one.
 */
#include "platform/system/line_end.h"

namespace kovisk::platform {

std::string WithSystemLineEnds(std::string_view text) {
  const std::string_view end = SystemLineEnd();
  if (end == "\n") return std::string(text);
  std::string converted;
  // One spare byte for every 32 covers CR LF when lines average 32 bytes or more; with shorter
  // ones the string may have to grow.
  converted.reserve(text.size() + text.size() / 32);
  for (size_t start = 0; start < text.size();) {
    size_t line_feed = text.find('\n', start);
    if (line_feed == std::string_view::npos) {
      converted.append(text.substr(start));
      break;
    }
    converted.append(text.substr(start, line_feed - start));
    converted.append(end);
    start = line_feed + 1;
  }
  return converted;
}

}  // namespace kovisk::platform
