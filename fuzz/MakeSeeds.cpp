// Writes the seed corpora of the fuzz targets from the program's own outputs:
// Zip archives and record streams of a small tree (and of hostile variants
// that try to write outside the destination), key files and key text, JSON
// files, AppleDouble images. Run by hand after a format changes:
//
//   build-fuzz/fuzz/fuzz_make_seeds fuzz/corpus
#include "Targets.hpp"

#include "CommonCpp/Zip/BasicArchiver.hpp"
#include "CommonCpp/Zip/TreeArchiver.hpp"
#include "Core/Star/BasicArchiver.hpp"

#include <QCoreApplication>

#include <sys/xattr.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using QuorvaneFuzz::P;
using QuorvaneFuzz::Sandbox;
using Bytes = std::vector<uint8_t>;

std::string outputRoot;

void Save(std::string const& target, std::string const& name, void const* data, size_t size) {
  std::string const folder = outputRoot + "/" + target;
  Sandbox::MakeFolder(folder);
  Sandbox::WriteFile(folder + "/" + name, data, size);
  std::printf("%s/%s: %zu bytes\n", target.c_str(), name.c_str(), size);
}

void Save(std::string const& target, std::string const& name, std::string const& text) {
  Save(target, name, text.data(), text.size());
}

void Save(std::string const& target, std::string const& name, Bytes const& bytes) {
  Save(target, name, bytes.data(), bytes.size());
}

void Check(bool condition, char const* what) {
  if (!condition) {
    Sandbox::Fail(std::string("making the seeds: ") + what);
  }
}

// Top/ hello.txt (with a user attribute), notes.txt (compressible), sub/deep.txt, sub/empty/, link -> hello.txt
void MakeTree(std::string const& root) {
  Sandbox::MakeFolder(root + "/Top");
  Sandbox::MakeFolder(root + "/Top/sub");
  Sandbox::MakeFolder(root + "/Top/sub/empty");
  Sandbox::WriteFile(root + "/Top/hello.txt", "hello", 5);
  std::string notes;
  for (int i = 0; i < 40; ++i) {
    notes += "a line of notes that repeats\n";
  }
  Sandbox::WriteFile(root + "/Top/notes.txt", notes.data(), notes.size());
  Sandbox::WriteFile(root + "/Top/sub/deep.txt", "deep", 4);
  ::setxattr((root + "/Top/hello.txt").c_str(), "user.org.quorvane.test", "value", 5, 0);
  Check(::symlink("hello.txt", (root + "/Top/link").c_str()) == 0, "link");
  // Items of the hostile archives.
  Check(::symlink("../sentinel", (root + "/escape-link").c_str()) == 0, "escape link");
  Sandbox::WriteFile(root + "/evil.txt", "evil", 4);
}

void MakeZipSeeds(std::string const& root) {
  using namespace Main::Zip;
  for (auto policy : {TreeArchiver::ExtendedAttributesPolicy::StoreAsAppleDouble, TreeArchiver::ExtendedAttributesPolicy::Omit}) {
    std::string const archive = root + "/tree.zip";
    TreeArchiver::Result const result =
        TreeArchiver::Archive(P(root + "/Top"), Main::FileSystem::FileKind::Directory, P("Top"), P(archive), policy, {});
    Check(!result.error, "Zip archive of the tree");
    std::string const bytes = Sandbox::ReadFile(archive);
    std::string const name =
        policy == TreeArchiver::ExtendedAttributesPolicy::Omit ? "tree.zip" : "tree-with-attributes.zip";
    Save("zip_reader", name, bytes);
    Save("zip_tree", name, bytes);
  }
  // Names and links that try to leave the destination.
  struct Hostile {
    char const* name;
    std::vector<std::pair<std::string, std::string>> entries;  // in-archive name, item ("@" prefix: a link)
  };
  std::vector<Hostile> const hostile = {
      {"dotdot.zip", {{"../escape.txt", "evil.txt"}, {"a/../../escape2.txt", "evil.txt"}}},
      {"through-link.zip", {{"s", "@escape-link"}, {"s/evil.txt", "evil.txt"}}},
      {"macosx-through-link.zip", {{"s", "@escape-link"}, {"__MACOSX/._s", "evil.txt"}}},
  };
  for (Hostile const& h : hostile) {
    std::string const archive = root + "/" + h.name;
    auto writer = MakeBasicArchiver();
    Check(!writer->Open(P(archive)), "open Zip writer");
    for (auto const& [name, item] : h.entries) {
      if (item[0] == '@') {
        (void)writer->AddSymbolicLink(P(root + "/" + item.substr(1)), P("../sentinel"), P(name));
      } else {
        (void)writer->AddFile(P(root + "/" + item), P(name), false, {});
      }
    }
    (void)writer->Close();
    std::string const bytes = Sandbox::ReadFile(archive);
    Save("zip_reader", h.name, bytes);
    Save("zip_tree", h.name, bytes);
  }
}

class Collector : public Main::Core::Star::BasicArchiver::Instance::Delegate {
 public:
  explicit Collector(std::string const& scratch) : region_(4096), scratch_(P(scratch)) {}
  Main::Core::Star::BasicArchiver::Region GetOutputBuffer() override {
    return {region_.data(), static_cast<int64_t>(region_.size())};
  }
  bool PrefersFullBuffers() override { return false; }
  void HandleOutput(int64_t count, bool&) override { output.insert(output.end(), region_.begin(), region_.begin() + count); }
  Main::FileSystem::Path const& GetScratchFilePath() override { return scratch_; }
  Bytes output;

 private:
  Bytes region_;
  Main::FileSystem::Path scratch_;
};

Bytes MakeStarStream(std::string const& root, bool hostile) {
  using namespace Main::Core::Star;
  Collector collector(root + "/scratch");
  auto writer = BasicArchiver::MakeInstance();
  Check(writer->Begin(&collector, std::nullopt), "record writer");
  if (hostile) {
    // The writer refuses unsafe names: this one is patched in afterwards.
    writer->AddFile(P(root + "/evil.txt"), P("XX/escape.txt"), false, kAttributesPolicyUnix);
    writer->AddSymbolicLink(P(root + "/escape-link"), P("s"), false);
    writer->AddFile(P(root + "/evil.txt"), P("s/evil.txt"), false, kAttributesPolicyAll);
  } else {
    std::string const top = root + "/Top";
    writer->AddDirectory(P(top), P("Top"), kAttributesPolicyAll);
    writer->AddFile(P(top + "/hello.txt"), P("Top/hello.txt"), false, kAttributesPolicyAll);
    writer->AddFile(P(top + "/notes.txt"), P("Top/notes.txt"), true, kAttributesPolicyUnix);
    writer->AddDirectory(P(top + "/sub"), P("Top/sub"), kAttributesPolicyUnix);
    writer->AddFile(P(top + "/sub/deep.txt"), P("Top/sub/deep.txt"), true, kAttributesPolicyAll);
    writer->AddSymbolicLink(P(top + "/link"), P("Top/link"), false);
  }
  Check(writer->End(), "record writer end");
  Bytes stream = collector.output;
  std::string const placeholder = "XX/escape.txt";
  auto at = std::search(stream.begin(), stream.end(), placeholder.begin(), placeholder.end());
  if (at != stream.end()) {
    at[0] = '.';
    at[1] = '.';
  }
  return stream;
}

void MakeStarAndDecryptorSeeds(std::string const& root) {
  for (bool hostile : {false, true}) {
    Bytes const stream = MakeStarStream(root, hostile);
    std::string const name = hostile ? "hostile-names.star" : "tree.star";
    Save("star_records", name, stream);
    // The decryptor: the stream sealed by the target itself (control 1), and a sealed file as it is.
    Bytes sealed = {1};
    sealed.insert(sealed.end(), stream.begin(), stream.end());
    Save("decryptor", "sealed-" + name, sealed);
    if (!hostile) {
      Bytes raw = {0};
      Bytes const file = QuorvaneFuzz::SealForDecryptor(1, stream.data(), stream.size());
      raw.insert(raw.end(), file.begin(), file.end());
      Save("decryptor", "file-" + name, raw);
    }
  }
  Save("decryptor", "sealed-empty", Bytes{1});
  Save("decryptor", "sealed-no-final", Bytes{3, 0, 10, 0, 0, 0});
}

void MakeKeySeeds() {
  using namespace Main::Core;
  Check(IsSodiumReady(), "libsodium");
  Cryptor::SecretKey key;
  for (size_t i = 0; i < Cryptor::SecretKey::kSize; ++i) {
    key.GetMutableBytes()[i] = static_cast<uint8_t>(0xa0 + i);
  }
  Bytes image;
  Check(EncryptSecretKeyWithPassphrase(key, QuorvaneFuzz::kKeyFilePassphrase,
                                       sizeof QuorvaneFuzz::kKeyFilePassphrase - 1, image) ==
            KeyFileExportResult::Success,
        "key file");
  Save("key_file", "exported.key", image);
  SecretKeyText text;
  EncodeSecretKeyText(text, key);
  Save("key_file", "key-text", text.GetData(), SecretKeyText::kSize);
}

void MakeAppleDoubleSeeds() {
  using namespace Main::FileSystem;
  AppleDoubleContents contents;
  contents.finderInfo[0] = 'T';
  contents.finderInfo[4] = 'C';
  contents.attributes.push_back({"org.quorvane.test", {'v', 'a', 'l', 'u', 'e'}});
  contents.attributes.push_back({"com.example.empty", {}});
  contents.resourceFork = {1, 2, 3, 4, 5, 6, 7};
  std::optional<Bytes> image = EncodeAppleDoubleQ(contents);
  Check(image.has_value(), "AppleDouble image");
  Save("apple_double", "attributes", *image);
  Save("apple_double", "empty", EmptyAppleDoubleTemplate);
  AppleDoubleContents attributesOnly;
  attributesOnly.attributes.push_back({"a", {'1'}});
  Save("apple_double", "one-attribute", *EncodeAppleDoubleQ(attributesOnly));
}

void MakeJsonSeeds() {
  using namespace Main::Core;
  Place first;
  first.title = Main::MakeStringFromLiteral("Documents");
  first.source = P("/home/user/Documents");
  first.destination = P("/media/backup");
  first.backupKind = BackupKind::Encrypted;
  Place second;
  second.title = Main::MakeStringFromLiteral("Photos \u00e9t\u00e9");
  second.source = P("/home/user/Pictures/\u00e9t\u00e9");
  second.destination = P("/home/user/Dropbox");
  second.backupKind = BackupKind::Zip;
  std::optional<std::string> places = RenderPlacesFile({&first, &second});
  Check(places.has_value(), "Places.json");
  Save("places_json", "two-places.json", *places);
  Save("places_json", "no-places.json", *RenderPlacesFile({}));

  Settings::Values values;
  values.lastUsedPlaceSourcePath = P("/home/user/Documents");
  values.lastUsedPlaceDestinationDirectoryPath = P("/media/backup");
  values.lastUsedPlaceBackupKind = BackupKind::Zip;
  values.pruningMode = History::PruningMode::Keep5MostRecentBackups;
  std::optional<std::string> settings = Settings::RenderSettingsFile(values);
  Check(settings.has_value(), "Settings.json");
  Save("settings_json", "all-set.json", *settings);
  Save("settings_json", "defaults.json", *Settings::RenderSettingsFile(Settings::Values{}));

  // Dropbox's own file, as its client writes it.
  Save("dropbox_info", "personal.json",
       std::string(R"json({"personal": {"path": "/home/user/Dropbox", "host": 123456789, "is_team": false, "subscription_type": "Basic"}})json"));
  Save("dropbox_info", "business.json",
       std::string(R"json({"business": {"path": "/home/user/Dropbox (Work)", "host": 1}, "personal": {"path": "/home/user/Dropbox (Personal)", "host": 2}})json"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  outputRoot = argv[1];
  QCoreApplication application(argc, argv);
  Sandbox sandbox;
  std::string const root = sandbox.Work();
  MakeTree(root);
  MakeZipSeeds(root);
  MakeStarAndDecryptorSeeds(root);
  MakeKeySeeds();
  MakeAppleDoubleSeeds();
  MakeJsonSeeds();
  return 0;
}
