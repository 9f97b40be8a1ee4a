/*
 * Folds ASCII letters and cuts DOS paths into components that point into the caller's text.
 */
#include "platform/dos_path.h"

namespace kovisk::platform {

std::string ToUpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = ToUpperAscii(c);
  return result;
}

std::vector<std::string_view> SplitDosPath(std::string_view path) {
  std::vector<std::string_view> components;
  size_t start = 0;
  // Goes one past the end so that the last component, "b" in "a\b", is pushed too.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > start) components.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return components;
}

}  // namespace kovisk::platform
