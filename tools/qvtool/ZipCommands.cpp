// zip: a Zip backup of a file or a folder from the command line, with the
// settings a backup of kind Zip uses in the program (the source resolved as the
// backup engine resolves it, extended attributes as AppleDouble entries).
#include "Command.hpp"

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/GenericArchiving/OutputNames.hpp"
#include "CommonCpp/Zip/TreeArchiver.hpp"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace Qvtool {
namespace {

namespace TreeArchiver = Main::Zip::TreeArchiver;
using Main::FileSystem::Path;

const char* DescribeErrorKind(TreeArchiver::ErrorKind kind) {
  switch (kind) {
    case TreeArchiver::ErrorKind::CreateFolderFailed:
      return "CreateFolderFailed";
    case TreeArchiver::ErrorKind::RemoveItemFailed:
      return "RemoveItemFailed";
    case TreeArchiver::ErrorKind::PackExtendedAttributesFailed:
      return "PackExtendedAttributesFailed";
    case TreeArchiver::ErrorKind::UnsupportedInput:
      return "UnsupportedInput";
    case TreeArchiver::ErrorKind::ReadFailed:
      return "ReadFailed";
    case TreeArchiver::ErrorKind::WriteFailed:
      return "WriteFailed";
  }
  return "unknown";
}

// The real path of the folder that will hold the output, followed by the output's name.
std::optional<std::string> ResolveOutput(std::string const& output) {
  const std::string::size_type slash = output.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : output.substr(0, slash));
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved) == nullptr) {
    return std::nullopt;
  }
  return std::string(resolved) + "/" + output.substr(slash == std::string::npos ? 0 : slash + 1);
}

// zip SOURCE OUTPUT.zip. Prints the result code (0 done, 1 failed, 2 canceled)
// and, on failure, the error kind and its path; the exit status is 0 only on success.
int Zip(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: qvtool zip SOURCE OUTPUT.zip\n");
    return 2;
  }
  const std::optional<Path> source = Main::FileSystem::MakePathQ(args[0]);
  const std::optional<Path> output = Main::FileSystem::MakePathQ(args[1]);
  if (!source || !output || !Main::FileSystem::GetPathNameQ(*source)) {
    std::fprintf(stderr, "zip: SOURCE and OUTPUT must be paths, SOURCE with a last component\n");
    return 2;
  }
  const Main::GenericArchiving::OutputDestination chosen =
      Main::GenericArchiving::ChooseOutputPathQ(*source, std::nullopt);
  if (chosen.problem) {
    std::fprintf(stderr, "zip: cannot archive %s (problem %u)\n", args[0].c_str(),
                 static_cast<unsigned>(chosen.problem->kind));
    return 1;
  }
  // An archive written inside its own source would archive itself while it grows.
  const std::optional<std::string> resolvedOutput = ResolveOutput(args[1]);
  if (!resolvedOutput) {
    std::fprintf(stderr, "zip: the folder of %s does not exist\n", args[1].c_str());
    return 1;
  }
  const std::optional<bool> inside = Main::FileSystem::IsInsidePathQ(
      *chosen.resolvedPath, Main::FileSystem::MakePath(*resolvedOutput));
  if (inside.value_or(false)) {
    std::fprintf(stderr, "zip: OUTPUT must not lie inside SOURCE\n");
    return 2;
  }

  const TreeArchiver::Result result =
      TreeArchiver::Archive(*chosen.resolvedPath, chosen.fileKind, *chosen.name, *output,
                            TreeArchiver::ExtendedAttributesPolicy::StoreAsAppleDouble, {});
  if (result.error) {
    std::printf("result 1 (Failed), error %u (%s): %s\n", static_cast<unsigned>(result.error->kind),
                DescribeErrorKind(result.error->kind), result.error->path.GetCString());
  } else if (result.canceled) {
    std::printf("result 2 (Canceled)\n");
  } else {
    std::printf("result 0 (Done)\n");
  }
  std::fflush(stdout);
  return result.error || result.canceled ? 1 : 0;
}

const CommandRegistration zipRegistration("zip", "SOURCE OUTPUT.zip", Zip);

}  // namespace
}  // namespace Qvtool
