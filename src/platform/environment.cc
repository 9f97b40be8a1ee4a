#include "platform/environment.h"

namespace kovisk::platform {

std::optional<std::string> MapEnvironment::Get(std::string_view name) const {
  auto found = variables_.find(name);
  if (found == variables_.end()) return std::nullopt;
  return found->second;
}

}  // namespace kovisk::platform
