/*
 * Cuts DOS path texts into components and resolves "." and ".." on the text alone. The components
 * are views, so the caller's text must outlive them.
 */
#include "platform/files/dos_path.h"

namespace kovisk::platform {

std::vector<std::string_view> SplitDosPath(std::string_view path) {
  std::vector<std::string_view> components;
  size_t start = 0;
  // The end counts as a separator, which emits the last piece.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > start) components.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return components;
}

DosComponents NormalizeDosPath(std::string_view path) {
  DosComponents text;
  for (std::string_view component : SplitDosPath(path)) {
    // Overwritten for each component, so the last one decides.
    text.names_directory = component == "." || component == "..";
    if (component == ".") continue;
    if (component == "..") {
      if (text.components.empty()) {
        ++text.climbs;
      } else {
        text.components.pop_back();
      }
      continue;
    }
    text.components.push_back(component);
  }
  return text;
}

}  // namespace kovisk::platform
