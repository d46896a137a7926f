// encrypt: an encrypted backup of a file or a folder from the command line,
// with the settings a backup of kind Encrypted uses in the program: the source
// resolved as the backup engine resolves it, its measured size recorded in
// the archive's header, and the output created new (an existing file is never
// replaced). The key is given on the command line, which is acceptable for a
// developer tool only: the program itself takes it from the keyring.
#include "ArchiveSource.hpp"
#include "Command.hpp"
#include "Report.hpp"

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/GenericArchiving/InputMeasurer.hpp"
#include "Core/Cryptor/Encryptor.hpp"
#include "Core/Cryptor/SecretKey.hpp"
#include "Core/Cryptor/SecretKeyText.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace Qvtool {
namespace {

using Main::Core::Cryptor::Encryptor;
using Main::FileSystem::Path;

const char* DescribeErrorKind(Encryptor::ErrorKind kind) {
  switch (kind) {
    case Encryptor::ErrorKind::CouldNotCreateDirectory:
      return "CouldNotCreateDirectory";
    case Encryptor::ErrorKind::CouldNotDeleteFile:
      return "CouldNotDeleteFile";
    case Encryptor::ErrorKind::BadKindOfFile:
      return "BadKindOfFile";
    case Encryptor::ErrorKind::ExtendedAttributesError:
      return "ExtendedAttributesError";
    case Encryptor::ErrorKind::CouldNotReadFile:
      return "CouldNotReadFile";
    case Encryptor::ErrorKind::UnixAttributesError:
      return "UnixAttributesError";
    case Encryptor::ErrorKind::CouldNotWriteFile:
      return "CouldNotWriteFile";
  }
  return "unknown";
}

// The measured size of the source, as the backup engine measures it before
// archiving; none (with a message) when the source cannot be measured.
std::optional<int64_t> Measure(Path const& source, Main::FileSystem::FileKind kind) {
  Main::GenericArchiving::InputMeasurerPtr measurer = Main::GenericArchiving::MakeInputMeasurer();
  measurer->Begin(source, kind);
  std::optional<int64_t> total;
  for (;;) {
    const Main::GenericArchiving::InputMeasurer::Issue issue = measurer->Step();
    if (issue.kind == Main::GenericArchiving::InputMeasurer::Issue::End) {
      total = measurer->GetResult();
      break;
    }
    if (issue.kind == Main::GenericArchiving::InputMeasurer::Issue::Error) {
      std::fprintf(stderr, "encrypt: cannot measure %s (error %u)\n",
                   Main::GenericArchiving::GetErrorPath(issue).GetCString(), issue.errorCode);
      break;
    }
  }
  measurer->End();
  return total;
}

// encrypt SOURCE OUTPUT.encrypted --key-hex HEX. Prints the result code (0
// done, 1 failed, 2 canceled) and, on failure, the error kind and its path;
// the exit status is 0 only on success.
int Encrypt(const std::vector<std::string>& args) {
  if (args.size() != 4 || args[2] != "--key-hex") {
    std::fprintf(stderr, "usage: qvtool encrypt SOURCE OUTPUT.encrypted --key-hex HEX\n");
    return 2;
  }
  const std::optional<Path> source = Main::FileSystem::MakePathQ(args[0]);
  const std::optional<Path> output = Main::FileSystem::MakePathQ(args[1]);
  if (!source || !output || !Main::FileSystem::GetPathNameQ(*source)) {
    std::fprintf(stderr, "encrypt: SOURCE and OUTPUT must be paths, SOURCE with a last component\n");
    return 2;
  }
  if (!Main::Core::IsSodiumReady()) {
    std::fprintf(stderr, "encrypt: libsodium cannot be initialised\n");
    return 1;
  }
  Main::Core::Cryptor::SecretKey key;
  {
    Main::Core::SecretKeyText text;
    if (!Main::Core::IsValidSecretKeyText(text, args[3].data(), args[3].size())) {
      std::fprintf(stderr, "encrypt: HEX must be 64 lowercase hexadecimal digits\n");
      return 2;
    }
    Main::Core::DecodeSecretKeyText(text, key);
  }

  const ArchiveSource archiveSource = ChooseArchiveSource("encrypt", *source, args[0], args[1]);
  if (!archiveSource.chosen) {
    return archiveSource.status;
  }
  const Main::GenericArchiving::OutputDestination& chosen = *archiveSource.chosen;
  const std::optional<int64_t> total = Measure(*chosen.resolvedPath, chosen.fileKind);
  if (!total) {
    return 1;
  }

  Encryptor::Source input;
  input.source = *chosen.resolvedPath;
  input.kind = chosen.fileKind;
  input.name = *chosen.name;
  input.expectedTotalBytes = *total;
  input.key = &key;
  Encryptor::Destination destination;
  destination.file = *output;
  const Encryptor::Result result = Main::Core::Cryptor::MakeEncryptor()->Encrypt(input, destination);
  switch (result.code) {
    case Encryptor::Code::Done:
      std::printf("result 0 (Done), %lld bytes\n", static_cast<long long>(result.encryptedBytes));
      break;
    case Encryptor::Code::Failed:
      PrintFailed(static_cast<unsigned>(result.error->kind), DescribeErrorKind(result.error->kind),
                  result.error->path ? result.error->path->GetCString() : "");
      break;
    case Encryptor::Code::Canceled:
      PrintCanceled();
      break;
  }
  std::fflush(stdout);
  return result.code == Encryptor::Code::Done ? 0 : 1;
}

const CommandRegistration encryptRegistration("encrypt", "SOURCE OUTPUT.encrypted --key-hex HEX", Encrypt);

}  // namespace
}  // namespace Qvtool
