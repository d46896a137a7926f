// Environment variables a test sets for the core it starts (its data and
// home folders), each put back as it was, or unset, when the test is done.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

class KeptEnvironment {
 public:
  // Sets the variable, keeping its value (or its absence) for Restore.
  void Set(char const* name, std::string const& value) {
    char const* previous = std::getenv(name);
    kept_.emplace_back(name, previous ? std::optional<std::string>(previous) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }

  // Puts back every variable set, in the order they were set.
  void Restore() const {
    for (auto const& [name, value] : kept_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

}  // namespace TestSupport
