// qvtool: a developer tool that drives the archiving, encryption and key-file
// code from the command line, for benchmarks and interoperability checks.
// Each command lives in its own source file and registers itself here.
#pragma once

#include <string>
#include <vector>

namespace Qvtool {

using CommandFunction = int (*)(const std::vector<std::string>& args);

struct CommandRegistration {
  CommandRegistration(const char* name, const char* usage, CommandFunction function);
};

}  // namespace Qvtool
