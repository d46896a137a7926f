// zip: a Zip backup of a file or a folder from the command line, with the
// settings a backup of kind Zip uses in the program (the source resolved as the
// backup engine resolves it, extended attributes as AppleDouble entries).
#include "ArchiveSource.hpp"
#include "Command.hpp"
#include "Report.hpp"

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Zip/TreeArchiver.hpp"

#include <cstdio>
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
  const ArchiveSource archiveSource = ChooseArchiveSource("zip", *source, args[0], args[1]);
  if (!archiveSource.chosen) {
    return archiveSource.status;
  }
  const Main::GenericArchiving::OutputDestination& chosen = *archiveSource.chosen;

  const TreeArchiver::Result result =
      TreeArchiver::Archive(*chosen.resolvedPath, chosen.fileKind, *chosen.name, *output,
                            TreeArchiver::ExtendedAttributesPolicy::StoreAsAppleDouble, {});
  if (result.error) {
    PrintFailed(static_cast<unsigned>(result.error->kind), DescribeErrorKind(result.error->kind),
                result.error->path.GetCString());
  } else if (result.canceled) {
    PrintCanceled();
  } else {
    PrintDone();
  }
  std::fflush(stdout);
  return result.error || result.canceled ? 1 : 0;
}

const CommandRegistration zipRegistration("zip", "SOURCE OUTPUT.zip", Zip);

}  // namespace
}  // namespace Qvtool
