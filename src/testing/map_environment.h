/*
 * Answers environment lookups from a map held in memory, so a test does not depend on the
 * variables of the real process. Names are compared exactly, case included, and setting a name
 * again replaces its value.
 */
#ifndef KOVISK_TESTING_MAP_ENVIRONMENT_H_
#define KOVISK_TESTING_MAP_ENVIRONMENT_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system/environment.h"

namespace kovisk::test_support {

// A fixed set of variables, for tests.
class MapEnvironment : public platform::Environment {
 public:
  MapEnvironment() = default;
  explicit MapEnvironment(std::map<std::string, std::string, std::less<>> variables)
      : variables_(std::move(variables)) {}
  void Set(std::string name, std::string value) { variables_[std::move(name)] = std::move(value); }
  std::optional<std::string> Get(std::string_view name) const override {
    auto found = variables_.find(name);
    if (found == variables_.end()) return std::nullopt;
    return found->second;
  }

 private:
  // The transparent comparison std::less<> lets Get search with a string_view without building a
  // string.
  std::map<std::string, std::string, std::less<>> variables_;
};

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_MAP_ENVIRONMENT_H_
