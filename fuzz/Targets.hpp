// The fuzz targets: one entry function per parser of outside data. Each takes
// the input bytes and the sandbox, feeds the bytes to the parser the way the
// program does, checks what must hold whatever the input, and returns what
// went wrong (empty when nothing did). The libFuzzer programs (FuzzMain.cpp)
// and the replay test in tests/Core call the same functions through Run.
#pragma once

#include "Sandbox.hpp"

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/AppleDouble.hpp"
#include "CommonCpp/FileSystem/AppleDoubleImage.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/GenericArchiving/OutputNames.hpp"
#include "CommonCpp/Zip/BasicUnarchiver.hpp"
#include "CommonCpp/Zip/TreeUnarchiver.hpp"
#include "Core/Cryptor/Decryptor.hpp"
#include "Core/Cryptor/EncryptedFormat.hpp"
#include "Core/Cryptor/SecretKey.hpp"
#include "Core/Cryptor/SecretKeyText.hpp"
#include "Core/Cryptor/Sodium.hpp"
#include "Core/KeyManager/KeyFile.hpp"
#include "Core/Places/PlacesCnodeImp.hpp"
#include "Core/ServiceDetector/Cnode.hpp"
#include "Core/Settings/CnodeImp.hpp"
#include "Core/Star/Unarchiver.hpp"

#ifdef QUORVANE_FUZZ_WITH_TOOLKIT
#include "LayoutParserTarget.hpp"
#endif

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace QuorvaneFuzz {

using Main::FileSystem::Path;

inline Path P(std::string const& text) { return Main::FileSystem::MakePath(std::string(text)); }

// Every item below a folder, one line each: name, kind, mode, size and, for a
// link, its target; files also give a checksum of their bytes.
inline void DescribeTree(std::string const& folder, std::string const& prefix, std::string& out) {
  for (std::string const& name : Sandbox::List(folder)) {
    std::string const path = folder + "/" + name;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      continue;
    }
    out += prefix + name + " " + std::to_string(status.st_mode) + " ";
    if (S_ISLNK(status.st_mode)) {
      std::string target(4096, '\0');
      ssize_t const n = ::readlink(path.c_str(), target.data(), target.size());
      target.resize(n > 0 ? static_cast<size_t>(n) : 0);
      out += "-> " + target + "\n";
    } else if (S_ISDIR(status.st_mode)) {
      out += "dir\n";
      ::chmod(path.c_str(), status.st_mode | 0700);
      DescribeTree(path, prefix + name + "/", out);
      ::chmod(path.c_str(), status.st_mode);
    } else {
      uint64_t hash = 1469598103934665603ull;
      ::chmod(path.c_str(), status.st_mode | 0400);
      for (char c : Sandbox::ReadFile(path)) {
        hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
      }
      ::chmod(path.c_str(), status.st_mode);
      out += std::to_string(status.st_size) + " " + std::to_string(hash) + "\n";
    }
  }
}

inline uint64_t HashBytes(uint8_t const* data, size_t size) {
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) {
    hash = (hash ^ data[i]) * 1099511628211ull;
  }
  return hash;
}

// ---------------------------------------------------------------------------
// Zip: the entry-by-entry reader, extracting the way the tree unarchiver does
// (folder attributes last), stopping at the first error.
inline std::string ZipReader(uint8_t const* data, size_t size, Sandbox& sandbox) {
  using Main::Zip::BasicUnarchiver;
  std::string const archive = sandbox.PutInput("archive.zip", data, size);
  auto reader = Main::Zip::MakeBasicUnarchiver();
  if (reader->Open(P(archive))) {
    return {};
  }
  Path const prefix = P(sandbox.Work() + "/");
  BasicUnarchiver::TopLevelChooser const chooser = [&](Path const& name) {
    return Main::GenericArchiving::MakeNonExistingPathQ(Main::GenericArchiving::ExistingFileNamePolicy::AddSpaceNumber,
                                                        prefix.GetString(), name);
  };
  bool failed = false;
  for (int pass = 0; pass < 2 && !failed; ++pass) {
    reader->RewindEntries();
    for (;;) {
      BasicUnarchiver::NextEntryResult const next = reader->NextEntry();
      if (next.error || !next.hasEntry) {
        failed = next.error.has_value();
        break;
      }
      (void)reader->GetEntrySize();
      BasicUnarchiver::OutputPathResult const output = reader->MakeOutputPathForCurrentEntry(prefix, chooser);
      if (output.taken || !output.outputPath) {
        failed = true;
        break;
      }
      Path const& out = *output.outputPath;
      Main::FileSystem::FileKind const kind = reader->GetEntryKind();
      std::optional<BasicUnarchiver::Error> error;
      if (pass == 1) {
        if (kind == Main::FileSystem::FileKind::Directory) {
          error = reader->ApplyEntryAttributes(out);
        }
      } else if (kind == Main::FileSystem::FileKind::RegularFile) {
        error = reader->ExtractFile(out, nullptr).error;
      } else if (kind == Main::FileSystem::FileKind::Directory) {
        error = reader->ExtractDirectory(out, false);
      } else {
        error = reader->ExtractSymbolicLink(out);
      }
      if (!error && pass == 0 && kind != Main::FileSystem::FileKind::Directory) {
        error = reader->ApplyEntryAttributes(out);
      }
      if (error) {
        failed = true;
        break;
      }
    }
  }
  (void)reader->Close();
  return {};
}

// Zip: the whole-archive extraction, "__MACOSX" entries applied as attributes
// where they match an item and written out as plain items where they do not.
inline std::string ZipTree(uint8_t const* data, size_t size, Sandbox& sandbox) {
  namespace Tree = Main::Zip::TreeUnarchiver;
  std::string const archive = sandbox.PutInput("archive.zip", data, size);
  Tree::AppleMacExtendedAttributesPolicy policy;
  policy.matchedEntries = 1;
  policy.unmatchedEntries = 1;
  Tree::Result const result =
      Tree::Unarchive(P(archive), P(sandbox.Work()), Main::GenericArchiving::ExistingFileNamePolicy::AddSpaceNumber,
                      policy, {}, {});
  if (result.error && !result.topLevelNames.empty()) {
    return "the tree unarchiver failed but gave top-level names";
  }
  return {};
}

// ---------------------------------------------------------------------------
// The archive record reader. The stream is fed whole into the work folder,
// then again in pieces of pseudo-random sizes (drawn from a hash of the input,
// so a run repeats exactly); how the stream is cut must not change the outcome
// or the extracted tree.
struct StarOutcome {
  bool fed = true;
  bool ended = false;
  Main::Core::Star::Unarchiver::State state = Main::Core::Star::Unarchiver::State::Ok;
  std::string error;
  std::string tree;
};

inline StarOutcome StarExtract(uint8_t const* data, size_t size, Sandbox& sandbox, bool inPieces) {
  using namespace Main::Core::Star;
  StarOutcome outcome;
  auto reader = Unarchiver::MakeInstance();
  if (!reader->Begin(P(sandbox.Work()), Main::GenericArchiving::ExistingFileNamePolicy::AddSpaceNumber)) {
    Sandbox::Fail("the record reader does not begin");
  }
  std::mt19937_64 random(HashBytes(data, size));
  size_t offset = 0;
  while (offset < size) {
    size_t length = size - offset;
    if (inPieces) {
      uint64_t const draw = random();
      size_t const limit = (draw & 7) == 0 ? 4096 : 24;
      length = std::min(length, static_cast<size_t>(1 + (draw >> 8) % limit));
    }
    if (!reader->Feed(data + offset, static_cast<int64_t>(length))) {
      outcome.fed = false;
      break;
    }
    offset += length;
  }
  (void)reader->GetTopLevelNames();
  outcome.ended = reader->End();
  outcome.state = reader->GetState();
  if (outcome.state == Unarchiver::State::Failed) {
    Unarchiver::Error const& error = reader->GetError();
    // Paths of the reader's own scratch files differ from run to run.
    std::string const path = error.path ? error.path->GetStdString() : std::string("-");
    outcome.error += std::to_string(static_cast<uint32_t>(error.kind)) + " " +
                     (path.rfind(sandbox.Work(), 0) == 0 || path == "-" ? path : std::string("<scratch>"));
  }
  DescribeTree(sandbox.Work(), "", outcome.tree);
  return outcome;
}

inline std::string StarRecords(uint8_t const* data, size_t size, Sandbox& sandbox) {
  StarOutcome const whole = StarExtract(data, size, sandbox, false);
  if (std::string escape = sandbox.FindEscape(); !escape.empty()) {
    return escape;
  }
  sandbox.Prepare();
  StarOutcome const pieces = StarExtract(data, size, sandbox, true);
  if (whole.fed != pieces.fed || whole.ended != pieces.ended || whole.state != pieces.state ||
      whole.error != pieces.error) {
    return "the record reader's outcome depends on how the stream is cut: whole [" + whole.error + "] ended " +
           std::to_string(whole.ended) + ", pieces [" + pieces.error + "] ended " + std::to_string(pieces.ended);
  }
  if (whole.state == Main::Core::Star::Unarchiver::State::Ok && whole.tree != pieces.tree) {
    return "the record reader's output depends on how the stream is cut:\n" + whole.tree + "---\n" + pieces.tree;
  }
  return {};
}

// ---------------------------------------------------------------------------
// Key import: a pasted key text, then a key file opened with a passphrase.
inline constexpr char kKeyFilePassphrase[] = "correct horse \xc3\xa9t\xc3\xa9";

inline std::string KeyFile(uint8_t const* data, size_t size, Sandbox& sandbox) {
  using namespace Main::Core;
  if (!IsSodiumReady()) {
    Sandbox::Fail("libsodium does not start");
  }
  {
    SecretKeyText text;
    if (IsValidSecretKeyText(text, data, size)) {
      Cryptor::SecretKey key;
      DecodeSecretKeyText(text, key);
      SecretKeyText again;
      EncodeSecretKeyText(again, key);
      if (std::memcmp(again.GetData(), data, SecretKeyText::kSize) != 0) {
        return "a valid key text does not come back the same";
      }
    }
  }
  std::string const path = sandbox.PutInput("key.quorvanekey", data, size);
  std::vector<uint8_t> image;
  if (!ReadKeyFile(path, image)) {
    return "a regular key file cannot be read";
  }
  if (image.size() > kKeyFileSize + 1 || !std::equal(image.begin(), image.end(), data)) {
    return "the key file read back differs from the file";
  }
  Cryptor::SecretKey key;
  KeyFileImportResult const result = DecryptSecretKeyWithPassphrase(image, kKeyFilePassphrase, sizeof kKeyFilePassphrase - 1, key);
  if (result != KeyFileImportResult::Success) {
    bool zero = true;
    for (size_t i = 0; i < Cryptor::SecretKey::kSize; ++i) {
      zero = zero && key.GetBytes()[i] == 0;
    }
    if (!zero) {
      return "a failed import left key bytes behind";
    }
  }
  return {};
}

// ---------------------------------------------------------------------------
// AppleDouble images: decoding (and, when it decodes, encoding the parts again
// gives an image that decodes to the same parts), then unpacking the image
// onto a file and onto a link to the sentinel (which must stay untouched).
inline bool SameContents(Main::FileSystem::AppleDoubleContents const& a, Main::FileSystem::AppleDoubleContents const& b) {
  if (a.finderInfo != b.finderInfo || a.resourceFork != b.resourceFork || a.attributes.size() != b.attributes.size()) {
    return false;
  }
  for (size_t i = 0; i < a.attributes.size(); ++i) {
    if (a.attributes[i].name != b.attributes[i].name || a.attributes[i].value != b.attributes[i].value) {
      return false;
    }
  }
  return true;
}

inline std::string AppleDouble(uint8_t const* data, size_t size, Sandbox& sandbox) {
  using namespace Main::FileSystem;
  if (std::optional<AppleDoubleContents> decoded = DecodeAppleDoubleQ(data, size)) {
    if (std::optional<std::vector<uint8_t>> encoded = EncodeAppleDoubleQ(*decoded)) {
      std::optional<AppleDoubleContents> again = DecodeAppleDoubleQ(encoded->data(), encoded->size());
      if (!again) {
        return "an image encoded from decoded parts does not decode";
      }
      if (!SameContents(*decoded, *again)) {
        return "an image encoded from decoded parts decodes to other parts";
      }
    }
  }
  std::string const image = sandbox.PutInput("._item", data, size);
  std::string const item = sandbox.Work() + "/item";
  Sandbox::WriteFile(item, "x", 1);
  (void)UnpackAppleDouble(P(item), P(image));
  std::string const link = sandbox.Work() + "/link";
  if (::symlink("../sentinel/keep", link.c_str()) != 0) {
    Sandbox::Fail("cannot make a link");
  }
  (void)UnpackAppleDouble(P(link), P(image));
  return {};
}

// ---------------------------------------------------------------------------
// "Places.json" and "Settings.json" in the data folder (the work folder): the
// nodes load them; a file that loads is saved and loaded again, and must give
// the same contents.
struct DataFolderDelegate final : Main::Core::PlacesCnodeDelegate, Main::Core::Settings::CnodeDelegate {
  explicit DataFolderDelegate(std::string const& folder) : folder(P(folder)) {}
  Path const& GetDataFolderPath() override { return folder; }
  Path folder;
};

inline std::string PlacesJson(uint8_t const* data, size_t size, Sandbox& sandbox) {
  using namespace Main::Core;
  Sandbox::WriteFile(sandbox.Work() + "/Places.json", data, size);
  auto delegate = std::make_shared<DataFolderDelegate>(sandbox.Work());
  auto context = Main::Changeflow::MakeInertContext();
  std::shared_ptr<PlacesCnode> node = MakePlacesCnode(delegate);
  if (node->Load(*context)) {
    return {};
  }
  std::vector<Place> loaded;
  for (int64_t i = 0; i < node->GetPlaceCount(); ++i) {
    loaded.push_back(node->GetPlace(node->GetPlaceIdAt(i)));
  }
  if (!node->Save(*context)) {
    return "a \"Places.json\" that loads cannot be saved again";
  }
  std::shared_ptr<PlacesCnode> again = MakePlacesCnode(delegate);
  if (again->Load(*context)) {
    return "a saved \"Places.json\" does not load";
  }
  if (again->GetPlaceCount() != static_cast<int64_t>(loaded.size())) {
    return "a saved \"Places.json\" loads with another number of places";
  }
  for (size_t i = 0; i < loaded.size(); ++i) {
    if (!(again->GetPlace(again->GetPlaceIdAt(static_cast<int64_t>(i))) == loaded[i])) {
      return "a saved \"Places.json\" loads with other places";
    }
  }
  return {};
}

inline std::string DescribeSettings(Main::Core::Settings::Cnode& node) {
  auto path = [](std::optional<Path> const& p) { return p ? "[" + p->GetStdString() + "]" : std::string("none"); };
  auto kind = node.GetLastUsedPlaceBackupKindQ();
  return path(node.GetLastUsedPlaceSourcePathQ()) + " " + path(node.GetLastUsedPlaceDestinationDirectoryPathQ()) +
         " " + (kind ? std::to_string(static_cast<uint32_t>(*kind)) : std::string("none")) + " " +
         std::to_string(static_cast<uint32_t>(node.GetPlaceSortingMode())) + " " +
         std::to_string(static_cast<uint32_t>(node.GetPruningMode()));
}

inline std::string SettingsJson(uint8_t const* data, size_t size, Sandbox& sandbox) {
  using namespace Main::Core;
  Sandbox::WriteFile(sandbox.Work() + "/Settings.json", data, size);
  auto delegate = std::make_shared<DataFolderDelegate>(sandbox.Work());
  std::shared_ptr<Settings::Cnode> node = Settings::Create(delegate);
  node->Load();
  if (node->GetLoadErrorQ()) {
    return {};
  }
  std::string const loaded = DescribeSettings(*node);
  node->Save();
  std::shared_ptr<Settings::Cnode> again = Settings::Create(delegate);
  again->Load();
  if (again->GetLoadErrorQ()) {
    return "a saved \"Settings.json\" does not load";
  }
  if (DescribeSettings(*again) != loaded) {
    return "a saved \"Settings.json\" loads with other values: " + loaded + " / " + DescribeSettings(*again);
  }
  return {};
}

// ---------------------------------------------------------------------------
// Dropbox's ".dropbox/info.json" in a home folder (the work folder).
inline std::string DropboxInfo(uint8_t const* data, size_t size, Sandbox& sandbox) {
  Sandbox::MakeFolder(sandbox.Work() + "/.dropbox");
  Sandbox::WriteFile(sandbox.Work() + "/.dropbox/info.json", data, size);
  (void)Main::Core::ServiceDetector::DetectDropboxFolderQ(P(sandbox.Work()));
  return {};
}

// ---------------------------------------------------------------------------
// The decryptor, with a fixed test key. The first byte chooses how the rest is
// used: with bit 0 clear the rest is the encrypted file itself; with bit 0 set
// the rest is a plaintext record stream that is sealed here with the test key
// into chunks of pseudo-random sizes, so that the decryptor and the record
// reader behind it see authentic data. Bit 1 leaves out the final chunk, bit 2
// tags the last data chunk final instead of adding an empty one, bit 3 appends
// a stray byte, bit 4 writes an unknown version.
inline Main::Core::Cryptor::SecretKey const& DecryptorTestKey() {
  static Main::Core::Cryptor::SecretKey const key = [] {
    Main::Core::Cryptor::SecretKey made;
    for (size_t i = 0; i < Main::Core::Cryptor::SecretKey::kSize; ++i) {
      made.GetMutableBytes()[i] = static_cast<uint8_t>(7 * i + 3);
    }
    return made;
  }();
  return key;
}

inline void PutChunk(std::vector<uint8_t>& file, crypto_secretstream_xchacha20poly1305_state& state,
                     uint8_t const* plain, size_t length, uint8_t tag) {
  size_t const sealed = length + crypto_secretstream_xchacha20poly1305_ABYTES;
  for (int shift = 0; shift < 32; shift += 8) {
    file.push_back(static_cast<uint8_t>(sealed >> shift));
  }
  size_t const at = file.size();
  file.resize(at + sealed);
  unsigned long long written = 0;
  crypto_secretstream_xchacha20poly1305_push(&state, file.data() + at, &written, plain, length, nullptr, 0, tag);
}

inline std::vector<uint8_t> SealForDecryptor(uint8_t control, uint8_t const* plain, size_t size) {
  using namespace Main::Core::Cryptor;
  std::vector<uint8_t> file;
  file.push_back((control & 16) ? 2 : kEncryptedFormatVersion);
  crypto_secretstream_xchacha20poly1305_state state;
  file.resize(1 + crypto_secretstream_xchacha20poly1305_HEADERBYTES);
  crypto_secretstream_xchacha20poly1305_init_push(&state, file.data() + 1, DecryptorTestKey().GetBytes());
  std::mt19937_64 random(HashBytes(plain, size));
  size_t offset = 0;
  while (offset < size) {
    size_t const draw = static_cast<size_t>(random() % 64) == 0 ? static_cast<size_t>(kChunkPlaintextSize)
                                                                 : 1 + static_cast<size_t>(random() % 512);
    size_t const length = std::min(size - offset, draw);
    bool const last = offset + length == size;
    PutChunk(file, state, plain + offset, length,
             last && (control & 4) ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                                   : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    offset += length;
  }
  if (!(control & 2) && !(size > 0 && (control & 4))) {
    PutChunk(file, state, nullptr, 0, crypto_secretstream_xchacha20poly1305_TAG_FINAL);
  }
  if (control & 8) {
    file.push_back(0);
  }
  return file;
}

inline std::string Decryptor(uint8_t const* data, size_t size, Sandbox& sandbox) {
  using namespace Main::Core;
  if (!IsSodiumReady()) {
    Sandbox::Fail("libsodium does not start");
  }
  if (size == 0) {
    return {};
  }
  std::vector<uint8_t> const file =
      (data[0] & 1) ? SealForDecryptor(data[0], data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
  std::string const path = sandbox.PutInput("backup.encrypted", file.data(), file.size());
  auto decryptor = Cryptor::MakeDecryptor();
  Cryptor::Decryptor::Source source;
  source.file = P(path);
  source.key = &DecryptorTestKey();
  Cryptor::Decryptor::Destination destination;
  destination.folder = P(sandbox.Work());
  Cryptor::Decryptor::Result const result = decryptor->Decrypt(source, destination);
  if ((result.code == Cryptor::Decryptor::Code::Failed) != result.error.has_value()) {
    return "the decryptor's error and result code disagree";
  }
  return {};
}

// ---------------------------------------------------------------------------
using Entry = std::string (*)(uint8_t const*, size_t, Sandbox&);

struct Target {
  char const* name;  // also the folder name under fuzz/corpus and fuzz/regressions
  Entry entry;
};

inline std::vector<Target> const& AllTargets() {
  static std::vector<Target> const targets = {
      {"zip_reader", &ZipReader},     {"zip_tree", &ZipTree},         {"star_records", &StarRecords},
      {"key_file", &KeyFile},         {"apple_double", &AppleDouble}, {"places_json", &PlacesJson},
      {"settings_json", &SettingsJson}, {"dropbox_info", &DropboxInfo}, {"decryptor", &Decryptor},
#ifdef QUORVANE_FUZZ_WITH_TOOLKIT
      {"layout_parser", &LayoutParser},
#endif
  };
  return targets;
}

// One run: a clean sandbox, the entry, then the check that nothing escaped.
inline std::string Run(Entry entry, uint8_t const* data, size_t size, Sandbox& sandbox) {
  sandbox.Prepare();
  std::string problem = entry(data, size, sandbox);
  if (problem.empty()) {
    problem = sandbox.FindEscape();
  }
  sandbox.Prepare();
  return problem;
}

}  // namespace QuorvaneFuzz
