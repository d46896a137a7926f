// unzip: extracts a Zip archive with the settings the program uses for backups of kind Zip
// (numbered free names with a hyphen-minus, extended attributes applied from the AppleDouble
// entries, unmatched AppleDouble entries skipped), for interoperability checks.
#include "Command.hpp"
#include "Report.hpp"

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/GenericArchiving/OutputNames.hpp"
#include "CommonCpp/Zip/TreeUnarchiver.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace Qvtool {
namespace {

namespace Tree = Main::Zip::TreeUnarchiver;

const char* DescribeErrorKind(Tree::ErrorKind kind) {
  switch (kind) {
    case Tree::ErrorKind::CouldNotCreateDirectory:
      return "could not create directory";
    case Tree::ErrorKind::CouldNotCreateSymbolicLink:
      return "could not create symbolic link";
    case Tree::ErrorKind::BadEntryName:
      return "bad entry name";
    case Tree::ErrorKind::CouldNotDeleteFile:
      return "could not delete file";
    case Tree::ErrorKind::UnexpectedExtendedAttributesEntry:
      return "unexpected extended-attributes entry";
    case Tree::ErrorKind::UnsupportedExtendedAttributesTarget:
      return "unsupported extended-attributes target";
    case Tree::ErrorKind::CouldNotApplyExtendedAttributes:
      return "could not apply extended attributes";
    case Tree::ErrorKind::ItemExists:
      return "item exists";
    case Tree::ErrorKind::ArchiveError:
      return "archive error (damaged or unreadable)";
    case Tree::ErrorKind::BadSymbolicLinkTarget:
      return "bad symbolic link target";
    case Tree::ErrorKind::EntryKindMismatch:
      return "entry kind mismatch";
    case Tree::ErrorKind::UnsupportedEntryKind:
      return "unsupported entry kind";
    case Tree::ErrorKind::UnsafeEntryName:
      return "unsafe entry name";
    case Tree::ErrorKind::CouldNotWriteFile:
      return "could not write file";
  }
  return "unknown error";
}

// unzip ARCHIVE.zip DESTINATION_FOLDER: prints "result: N" (0 done, 1 failed, 2 cancelled),
// then on failure "error: KIND (text) PATH", on success one "TOP-LEVEL -> NAME" line per item.
// The exit status is 0 on success, 1 on failure, 2 for bad arguments.
int Unzip(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: qvtool unzip ARCHIVE.zip DESTINATION_FOLDER\n");
    return 2;
  }
  const auto archive = Main::FileSystem::MakePathQ(args[0]);
  const auto destination = Main::FileSystem::MakePathQ(args[1]);
  if (!archive || !destination) {
    std::fprintf(stderr, "unzip: the archive and the destination must not be empty\n");
    return 2;
  }
  const Tree::AppleMacExtendedAttributesPolicy appleMacPolicy{1, 0};
  const Tree::Result result =
      Tree::Unarchive(*archive, *destination, Main::GenericArchiving::ExistingFileNamePolicy::AddHyphenNumber,
                      appleMacPolicy, {}, {});
  const int code = result.error ? 1 : (result.cancelled ? 2 : 0);
  std::printf("result: %d\n", code);
  if (result.error) {
    std::printf("error: %u (%s) %s\n", static_cast<unsigned>(result.error->kind),
                DescribeErrorKind(result.error->kind), result.error->path.GetCString());
  } else {
    PrintTopLevelNames(result.topLevelNames);
  }
  if (std::fflush(stdout) != 0) {
    return 1;
  }
  return code == 0 ? 0 : 1;
}

const CommandRegistration unzipRegistration("unzip", "ARCHIVE.zip DESTINATION_FOLDER", Unzip);

}  // namespace
}  // namespace Qvtool
