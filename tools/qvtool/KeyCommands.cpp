// key-export and key-import: the passphrase-protected key file from the
// command line, for interoperability checks.
#include "Command.hpp"

#include "Core/Cryptor/SecretKey.hpp"
#include "Core/Cryptor/SecretKeyText.hpp"
#include "Core/KeyManager/KeyFile.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Qvtool {
namespace {

using Main::Core::KeyFileExportResult;
using Main::Core::KeyFileImportResult;
using Main::Core::Cryptor::SecretKey;

// Maps each import result to the text printed on stderr; the return after the switch covers a
// value outside the listed enumerators.
const char* DescribeImportResult(KeyFileImportResult result) {
  switch (result) {
    case KeyFileImportResult::Success:
      return "success";
    case KeyFileImportResult::BadSize:
      return "not a key file (wrong size)";
    case KeyFileImportResult::BadVersion:
      return "unsupported key file version";
    case KeyFileImportResult::KeyDerivationFailed:
      return "key derivation failed";
    case KeyFileImportResult::WrongPassphrase:
      return "wrong passphrase or damaged file";
  }
  return "unknown result";
}

// Both commands call this before any key work; on failure it names the calling command, and the
// caller exits with 1.
bool StartSodium(const char* command) {
  if (!Main::Core::IsSodiumReady()) {
    std::fprintf(stderr, "%s: libsodium cannot be initialised\n", command);
    return false;
  }
  return true;
}

// key-export KEY_HEX PASSPHRASE OUTPUT
int KeyExport(const std::vector<std::string>& args) {
  // Exit statuses: 2 for bad arguments or input, 1 for a failure while running, 0 on success.
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: qvtool key-export KEY_HEX PASSPHRASE OUTPUT\n");
    return 2;
  }
  if (!StartSodium("key-export")) {
    return 1;
  }
  // The key text lives only in the inner block, so it is gone before the passphrase is checked.
  SecretKey key;
  {
    Main::Core::SecretKeyText text;
    // Decoding runs only after this check passes; any other form, such as uppercase digits or the
    // wrong length, exits with 2.
    if (!Main::Core::IsValidSecretKeyText(text, args[0].data(), args[0].size())) {
      std::fprintf(stderr, "key-export: KEY_HEX must be 64 lowercase hexadecimal digits\n");
      return 2;
    }
    Main::Core::DecodeSecretKeyText(text, key);
  }
  if (args[1].empty()) {
    std::fprintf(stderr, "key-export: the passphrase must not be empty\n");
    return 2;
  }
  std::vector<uint8_t> image;
  // Every result other than Success is reported as a key derivation failure.
  if (Main::Core::EncryptSecretKeyWithPassphrase(key, args[1].data(), args[1].size(), image) !=
      KeyFileExportResult::Success) {
    std::fprintf(stderr, "key-export: key derivation failed\n");
    return 1;
  }
  // The message shows whatever errno holds after WriteKeyFile returns false.
  if (!Main::Core::WriteKeyFile(args[2], image)) {
    std::fprintf(stderr, "key-export: cannot write %s: %s\n", args[2].c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}

// key-import FILE PASSPHRASE: prints the key's 64 hexadecimal digits. The exit
// status is the import result (1 bad size, 2 bad version, 3 key derivation
// failed, 4 wrong passphrase), or 5 when the file cannot be read.
int KeyImport(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: qvtool key-import FILE PASSPHRASE\n");
    return 2;
  }
  // Here the passphrase is checked before libsodium is started, so an empty passphrase exits with
  // 2 even when libsodium cannot start.
  if (args[1].empty()) {
    std::fprintf(stderr, "key-import: the passphrase must not be empty\n");
    return 2;
  }
  if (!StartSodium("key-import")) {
    return 1;
  }
  std::vector<uint8_t> image;
  if (!Main::Core::ReadKeyFile(args[0], image)) {
    std::fprintf(stderr, "key-import: cannot read %s: %s\n", args[0].c_str(), std::strerror(errno));
    // 5 is outside the 1–4 range of import results, so a read failure is never confused with a
    // decryption outcome.
    return 5;
  }
  SecretKey key;
  const KeyFileImportResult result =
      Main::Core::DecryptSecretKeyWithPassphrase(image, args[1].data(), args[1].size(), key);
  if (result != KeyFileImportResult::Success) {
    std::fprintf(stderr, "key-import: %s\n", DescribeImportResult(result));
    // The exit status is the enumerator's numeric value, which the comment above the function maps
    // to 1–4; Success never reaches this line.
    return static_cast<int>(result);
  }
  Main::Core::SecretKeyText text;
  Main::Core::EncodeSecretKeyText(text, key);
  // Exactly kSize characters are written, with no terminator assumed in the text, and then a
  // newline.
  std::fwrite(text.GetData(), 1, Main::Core::SecretKeyText::kSize, stdout);
  std::fputc('\n', stdout);
  // A failed flush becomes exit 1, so the key is not reported as printed when stdout could not
  // take it.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// These objects are constructed during static initialisation, before main runs, and that is when
// they add the commands to the registry.
const CommandRegistration exportRegistration("key-export", "KEY_HEX PASSPHRASE OUTPUT", KeyExport);
const CommandRegistration importRegistration("key-import", "FILE PASSPHRASE", KeyImport);

}  // namespace
}  // namespace Qvtool
