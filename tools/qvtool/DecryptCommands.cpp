// decrypt: restores an encrypted backup into a folder from the command line,
// with the settings an extraction of kind Encrypted uses in the program: a
// top-level name that is taken gets a hyphen-minus and a number, no progress
// listener but a progress function (here it prints to standard error at most
// every 0.2 s). The key is given on the command line, which is acceptable for
// a developer tool only: the program itself takes it from the keyring.
#include "Command.hpp"
#include "Report.hpp"

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/GenericArchiving/OutputNames.hpp"
#include "Core/Cryptor/Decryptor.hpp"
#include "Core/Cryptor/SecretKey.hpp"
#include "Core/Cryptor/SecretKeyText.hpp"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace Qvtool {
namespace {

using Main::Core::Cryptor::Decryptor;
using Main::FileSystem::Path;

const char* DescribeErrorKind(Decryptor::ErrorKind kind) {
  switch (kind) {
    case Decryptor::ErrorKind::CouldNotCreateDirectory:
      return "CouldNotCreateDirectory";
    case Decryptor::ErrorKind::CouldNotDeleteFile:
      return "CouldNotDeleteFile";
    case Decryptor::ErrorKind::FileAlreadyExists:
      return "FileAlreadyExists";
    case Decryptor::ErrorKind::MacAttributesError:
      return "MacAttributesError";
    case Decryptor::ErrorKind::ExtendedAttributesError:
      return "ExtendedAttributesError";
    case Decryptor::ErrorKind::CouldNotReadFile:
      return "CouldNotReadFile";
    case Decryptor::ErrorKind::StreamError:
      return "StreamError (wrong key, or a damaged or incomplete file)";
    case Decryptor::ErrorKind::PlaintextStreamError:
      return "PlaintextStreamError";
    case Decryptor::ErrorKind::UnixAttributesError:
      return "UnixAttributesError";
    case Decryptor::ErrorKind::SymbolicLinkError:
      return "SymbolicLinkError";
    case Decryptor::ErrorKind::UnsupportedVersion:
      return "UnsupportedVersion";
    case Decryptor::ErrorKind::CouldNotWriteFile:
      return "CouldNotWriteFile";
  }
  return "unknown";
}

// decrypt ARCHIVE.encrypted DESTINATION_FOLDER --key-hex HEX. Prints the
// result code (0 done, 1 failed, 2 canceled); on failure the error kind and
// its path, on success one "NAME -> CHOSEN" line per top-level item. The exit
// status is 0 only on success (2 for bad arguments).
int Decrypt(const std::vector<std::string>& args) {
  if (args.size() != 4 || args[2] != "--key-hex") {
    std::fprintf(stderr, "usage: qvtool decrypt ARCHIVE.encrypted DESTINATION_FOLDER --key-hex HEX\n");
    return 2;
  }
  const std::optional<Path> archive = Main::FileSystem::MakePathQ(args[0]);
  const std::optional<Path> destination = Main::FileSystem::MakePathQ(args[1]);
  if (!archive || !destination) {
    std::fprintf(stderr, "decrypt: ARCHIVE and DESTINATION_FOLDER must be paths\n");
    return 2;
  }
  if (!Main::Core::IsSodiumReady()) {
    std::fprintf(stderr, "decrypt: libsodium cannot be initialised\n");
    return 1;
  }
  Main::Core::Cryptor::SecretKey key;
  {
    Main::Core::SecretKeyText text;
    if (!Main::Core::IsValidSecretKeyText(text, args[3].data(), args[3].size())) {
      std::fprintf(stderr, "decrypt: HEX must be 64 lowercase hexadecimal digits\n");
      return 2;
    }
    Main::Core::DecodeSecretKeyText(text, key);
  }

  using Clock = std::chrono::steady_clock;
  Clock::time_point lastReport = Clock::now();
  Decryptor::Source source;
  source.file = *archive;
  source.key = &key;
  Decryptor::Destination target;
  target.folder = *destination;
  target.policy = Main::GenericArchiving::ExistingFileNamePolicy::AddHyphenNumber;
  target.listener = nullptr;
  target.progress = [&lastReport](int64_t processed, int64_t total, bool&) {
    const Clock::time_point now = Clock::now();
    if (now - lastReport > std::chrono::milliseconds(200)) {
      lastReport = now;
      std::fprintf(stderr, "decrypt: %lld of %lld bytes\n", static_cast<long long>(processed),
                   static_cast<long long>(total));
    }
  };
  const Decryptor::Result result = Main::Core::Cryptor::MakeDecryptor()->Decrypt(source, target);
  key.Wipe();

  switch (result.code) {
    case Decryptor::Code::Done:
      PrintDone();
      PrintTopLevelNames(result.topLevelNames);
      break;
    case Decryptor::Code::Failed:
      PrintFailed(static_cast<unsigned>(result.error->kind), DescribeErrorKind(result.error->kind),
                  result.error->path ? result.error->path->GetCString() : "");
      break;
    case Decryptor::Code::Canceled:
      PrintCanceled();
      break;
  }
  if (std::fflush(stdout) != 0) {
    return 1;
  }
  return result.code == Decryptor::Code::Done ? 0 : 1;
}

const CommandRegistration decryptRegistration("decrypt", "ARCHIVE.encrypted DESTINATION_FOLDER --key-hex HEX",
                                              Decrypt);

}  // namespace
}  // namespace Qvtool
