/*
 * Dispatches qvtool subcommands. Registration objects fill a name-keyed registry at static
 * initialisation; main runs the function registered under argv[1] with the remaining arguments.
 */
#include "Command.hpp"

#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <string>

namespace Qvtool {
namespace {

struct Entry {
  std::string usage;
  CommandFunction function;
};

// A function-local static is built on first use, so it exists whichever file's registration runs
// first.
std::map<std::string, Entry>& Registry() {
  static std::map<std::string, Entry> registry;
  return registry;
}

}  // namespace

CommandRegistration::CommandRegistration(const char* name, const char* usage,
                                         CommandFunction function) {
  // Registering a name twice keeps the later entry.
  Registry()[name] = Entry{usage, function};
}

}  // namespace Qvtool

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  auto& registry = Qvtool::Registry();
  // With a missing or unknown command, every usage line is printed in name order, and the exit
  // status is 2.
  if (argc < 2 || registry.find(argv[1]) == registry.end()) {
    std::fprintf(stderr, "usage:\n");
    for (const auto& [name, entry] : registry) {
      std::fprintf(stderr, "  qvtool %s %s\n", name.c_str(), entry.usage.c_str());
    }
    return 2;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  return registry[argv[1]].function(args);
}
