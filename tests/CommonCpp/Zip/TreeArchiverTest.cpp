#include "CommonCpp/Zip/TreeArchiver.hpp"

#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "CommonCpp/String.hpp"
#include "CommonCpp/Zflate/Workers.hpp"
#include "CommonCpp/Zip/TreeUnarchiver.hpp"
#include "Support/NormalUser.hpp"
#include "Support/SampleTree.hpp"
#include "Support/ScratchFolder.hpp"
#include "ZipTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

// A change made at the very moment the archiver reads a link's target or lists an item's
// extended attributes: this binary's readlink, readlinkat, listxattr and llistxattr stand in
// front of the C library's (the code under test calls these) and, while a change is armed,
// make it once at the first such call that names the armed item, by its path or through a
// descriptor's /proc/self/fd entry. The change comes after a target is read and before
// attributes are listed. Calls on the test's thread only (the archiver makes both there).
namespace ReadHook {

enum class Moment {
  TargetRead,        // just after a link's target was read
  AttributeListing,  // just before an item's attribute names are listed
};

struct Armed {
  std::string item;
  std::string resolvedItem;  // as /proc/self/fd names it: no links on the way
  Moment moment;
  std::function<void()> change;
  bool made = false;
};
std::atomic<Armed*> armed = nullptr;

template <typename Function>
Function* Real(char const* name) {
  return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

// Whether path names the armed item, directly or as the /proc/self/fd entry of a descriptor
// open on it (or relative to folder, a descriptor, when path is empty).
bool NamesArmedItem(int folder, char const* path) {
  std::string named = path;
  if (named.empty()) {
    named = "/proc/self/fd/" + std::to_string(folder);
  } else if (named[0] != '/' && folder != AT_FDCWD) {
    return false;
  }
  if (named.rfind("/proc/self/fd/", 0) == 0) {
    char resolved[4096];
    static auto* const realReadlink = Real<ssize_t(char const*, char*, size_t)>("readlink");
    ssize_t const n = realReadlink(named.c_str(), resolved, sizeof(resolved));
    if (n < 0) {
      return false;
    }
    named.assign(resolved, static_cast<size_t>(n));
  }
  Armed const* const state = armed.load();
  return named == state->item || named == state->resolvedItem;
}

void MakeArmedChange(Moment moment, int folder, char const* path) {
  Armed* const state = armed.load();
  if (state != nullptr && !state->made && state->moment == moment && NamesArmedItem(folder, path)) {
    state->made = true;
    state->change();
  }
}

// The item's path with the links on the way to it resolved (not a final link).
std::string Resolve(std::string const& item) {
  std::filesystem::path const path(item);
  return (std::filesystem::canonical(path.parent_path()) / path.filename()).string();
}

// Arms a change for the time it lives.
struct Arming {
  Arming(std::string const& item, Moment moment, std::function<void()> change)
      : state{item, Resolve(item), moment, std::move(change)} {
    armed = &state;
  }
  ~Arming() { armed = nullptr; }
  Armed state;
};

}  // namespace ReadHook

extern "C" ssize_t readlink(char const* path, char* buffer, size_t size) noexcept {
  static auto* const real = ReadHook::Real<ssize_t(char const*, char*, size_t)>("readlink");
  ssize_t const n = real(path, buffer, size);
  ReadHook::MakeArmedChange(ReadHook::Moment::TargetRead, AT_FDCWD, path);
  return n;
}

extern "C" ssize_t readlinkat(int folder, char const* path, char* buffer, size_t size) noexcept {
  static auto* const real = ReadHook::Real<ssize_t(int, char const*, char*, size_t)>("readlinkat");
  ssize_t const n = real(folder, path, buffer, size);
  ReadHook::MakeArmedChange(ReadHook::Moment::TargetRead, folder, path);
  return n;
}

extern "C" ssize_t listxattr(char const* path, char* list, size_t size) noexcept {
  static auto* const real = ReadHook::Real<ssize_t(char const*, char*, size_t)>("listxattr");
  ReadHook::MakeArmedChange(ReadHook::Moment::AttributeListing, AT_FDCWD, path);
  return real(path, list, size);
}

extern "C" ssize_t llistxattr(char const* path, char* list, size_t size) noexcept {
  static auto* const real = ReadHook::Real<ssize_t(char const*, char*, size_t)>("llistxattr");
  ReadHook::MakeArmedChange(ReadHook::Moment::AttributeListing, AT_FDCWD, path);
  return real(path, list, size);
}

namespace {

namespace TreeArchiver = Main::Zip::TreeArchiver;
using Main::FileSystem::FileKind;
using Main::Testing::SampleTree;
using Main::Testing::ScratchFolder;
using TreeArchiver::ErrorKind;
using TreeArchiver::ExtendedAttributesPolicy;
using ZipTest::P;

// Prints one sorted line per item (name|mode|contents or link target|mtime / 2) of an extracted
// tree ("tree", or "tree-dirs" without the folders' modes) or of an archive read by Python's
// zipfile ("zip"), leaving out everything under "__MACOSX".
constexpr char const* kManifestScript = R"PY(
import os, stat, sys, time, zipfile

def line(name, mode, data, mtime):
    return '%s|%o|%s|%s' % (name, mode, data, mtime)

def tree(root):
    out = []
    for folder, dirs, files in os.walk(root):
        for n in dirs + files:
            p = os.path.join(folder, n)
            rel = os.path.relpath(p, root)
            if rel.split('/')[0] == '__MACOSX':
                continue
            st = os.lstat(p)
            if stat.S_ISLNK(st.st_mode):
                out.append(line(rel, st.st_mode, os.readlink(p), ''))
            elif stat.S_ISREG(st.st_mode):
                out.append(line(rel, st.st_mode, open(p, 'rb').read().hex(), int(st.st_mtime) // 2))
            else:
                out.append(line(rel, st.st_mode if kind == 'tree' else 0, '', ''))
    return out

def archive(path):
    out = []
    with zipfile.ZipFile(path) as z:
        for i in z.infolist():
            name = i.filename.rstrip('/')
            if name.split('/')[0] == '__MACOSX':
                continue
            mode = i.external_attr >> 16
            if stat.S_ISLNK(mode):
                out.append(line(name, mode, z.read(i).decode(), ''))
            elif stat.S_ISREG(mode):
                mtime = int(time.mktime(i.date_time + (0, 0, -1))) // 2
                out.append(line(name, mode, z.read(i).hex(), mtime))
            else:
                out.append(line(name, mode, '', ''))
    return out

args = sys.argv[1:]
for kind, path in zip(args[0::2], args[1::2]):
    print('\n'.join(sorted(archive(path) if kind == 'zip' else tree(path))))
    print('====')
)PY";

// The manifests of several (kind, path) pairs, in one run of Python.
std::vector<std::string> Manifests(ScratchFolder const& scratch,
                                   std::vector<std::pair<std::string, std::string>> const& requests) {
  ZipTest::WriteFile(scratch / "manifest.py", kManifestScript);
  std::string command = "python3 '" + scratch / "manifest.py" + "'";
  for (auto const& [kind, path] : requests) {
    command += " " + kind + " '" + path + "'";
  }
  const ZipTest::CommandResult r = ZipTest::Run(command);
  EXPECT_EQ(r.status, 0) << r.output;
  std::vector<std::string> manifests;
  std::string current;
  for (size_t start = 0; start < r.output.size();) {
    size_t end = r.output.find('\n', start);
    end = end == std::string::npos ? r.output.size() : end;
    const std::string line = r.output.substr(start, end - start);
    if (line == "====") {
      manifests.push_back(current);
      current.clear();
    } else {
      current += line + "\n";
    }
    start = end + 1;
  }
  manifests.resize(requests.size());
  return manifests;
}

std::vector<std::string> Lines(std::string const& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

size_t CountTemporaryItems() {
  std::error_code error;
  const std::filesystem::path folder(Main::FileSystem::GetTemporaryFolder().GetStdString());
  size_t count = 0;
  for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::directory_iterator();
       it.increment(error)) {
    ++count;
  }
  return count;
}

struct Outcome {
  TreeArchiver::Result result;
  std::vector<int64_t> progress;
};

Outcome Archive(std::string const& source, FileKind kind, std::string const& base, std::string const& archive,
                ExtendedAttributesPolicy policy,
                std::function<void(int64_t, bool&)> const& hook = {}) {
  Outcome outcome;
  outcome.result = TreeArchiver::Archive(P(source), kind, P(base), P(archive), policy, [&](int64_t bytes, bool& cancel) {
    outcome.progress.push_back(bytes);
    if (hook) {
      hook(bytes, cancel);
    }
  });
  return outcome;
}

TEST(TreeArchiver, TreeOpensInOutsideToolsWithSameContentsModesAndLinks) {
  SampleTree tree;
  ASSERT_EQ(::chmod((tree / "file.txt").c_str(), 0640), 0);
  ASSERT_EQ(::chmod((tree / "folder/nested").c_str(), 0750), 0);
  ASSERT_EQ(::chmod((tree / "folder/nested/deep.txt").c_str(), 0755), 0);
  const struct timespec old[2] = {{1600000000, 0}, {1600000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (tree / "file.txt").c_str(), old, 0), 0);

  ScratchFolder out;
  const std::string archive = out / "tree.zip";
  const size_t temporaryItems = CountTemporaryItems();
  const Outcome o = Archive(tree.Root(), FileKind::Directory, "tree", archive,
                            ExtendedAttributesPolicy::StoreAsAppleDouble);
  ASSERT_FALSE(o.result.error) << static_cast<int>(o.result.error->kind) << " " << o.result.error->path.GetStdString();
  EXPECT_FALSE(o.result.canceled);
  // Content bytes only ("hello", "x", "deep"), never decreasing.
  ASSERT_FALSE(o.progress.empty());
  EXPECT_EQ(o.progress.back(), 10);
  EXPECT_TRUE(std::is_sorted(o.progress.begin(), o.progress.end()));
  // The pack file is gone.
  EXPECT_EQ(CountTemporaryItems(), temporaryItems);

  struct Tool {
    char const* name;
    std::string command;  // extracts the archive into "extracted-<name>"
    char const* manifest;
  };
  // UnZip 6.00 sets a folder's mode only when its entry creates the folder, and here a folder's
  // entry comes after its contents: it leaves the modes of non-empty folders alone.
  const std::vector<Tool> tools = {
      {"unzip", "unzip -q '" + archive + "' -d '" + out / "extracted-unzip" + "'", "tree-dirs"},
      {"7z", "7z x -y -bd '-o" + out / "extracted-7z" + "' '" + archive + "'", "tree"},
      {"bsdtar",
       "mkdir -p '" + out / "extracted-bsdtar" + "' && bsdtar -xpf '" + archive + "' -C '" + out / "extracted-bsdtar" + "'",
       "tree"},
  };
  std::vector<std::pair<std::string, std::string>> requests = {
      {"tree", tree.Scratch().Get()}, {"tree-dirs", tree.Scratch().Get()}, {"zip", archive}};
  for (Tool const& tool : tools) {
    const ZipTest::CommandResult r = ZipTest::Run(tool.command);
    ASSERT_EQ(r.status, 0) << tool.name << ": " << r.output;
    const std::string folder = out / (std::string("extracted-") + tool.name);
    requests.emplace_back(tool.manifest, folder);
    if (tree.HasAttributes()) {
      EXPECT_TRUE(std::filesystem::exists(folder + "/__MACOSX/tree/._attributes.txt")) << tool.name;
    }
  }
  const std::vector<std::string> manifests = Manifests(out, requests);
  const std::string& expected = manifests[0];
  EXPECT_NE(expected.find("tree/folder/empty|40"), std::string::npos) << expected;
  EXPECT_NE(expected.find("tree/dangling|120777|missing-target|"), std::string::npos) << expected;
  EXPECT_NE(expected.find("tree/Grüße.txt|100"), std::string::npos) << expected;
  EXPECT_EQ(manifests[2], expected) << "Python zipfile";
  for (size_t i = 0; i < tools.size(); ++i) {
    EXPECT_EQ(manifests[3 + i], manifests[tools[i].manifest == std::string("tree") ? 0 : 1]) << tools[i].name;
  }

  // Entry order: folders after their contents, each AppleDouble entry right after its item.
  const ZipTest::CommandResult listing = ZipTest::Run("unzip -Z1 '" + archive + "'");
  ASSERT_EQ(listing.status, 0) << listing.output;
  const std::vector<std::string> names = Lines(listing.output);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "tree/");
  const auto item = std::find(names.begin(), names.end(), "tree/attributes.txt");
  ASSERT_NE(item, names.end());
  const auto macCount = std::count_if(names.begin(), names.end(),
                                      [](std::string const& n) { return n.rfind("__MACOSX/", 0) == 0; });
  if (tree.HasAttributes()) {
    ASSERT_NE(item + 1, names.end());
    EXPECT_EQ(*(item + 1), "__MACOSX/tree/._attributes.txt");
    EXPECT_EQ(macCount, 1);
    // Stored without the "user." prefix.
    const ZipTest::CommandResult image = ZipTest::Run("unzip -p '" + archive + "' __MACOSX/tree/._attributes.txt");
    EXPECT_NE(image.output.find(SampleTree::kAttributeName), std::string::npos);
    EXPECT_NE(image.output.find(SampleTree::kAttributeValue), std::string::npos);
    EXPECT_EQ(image.output.find("user."), std::string::npos);
  } else {
    EXPECT_EQ(macCount, 0);
  }
}

TEST(TreeArchiver, SingleFileSourceAndPolicies) {
  SampleTree tree;
  ScratchFolder out;
  struct Case {
    char const* file;
    ExtendedAttributesPolicy policy;
    int64_t size;
    std::string expectedNames;
  };
  const std::vector<Case> cases = {
      {"file.txt", ExtendedAttributesPolicy::StoreAsAppleDouble, 5, "copy\n"},
      {"attributes.txt", ExtendedAttributesPolicy::Omit, 1, "copy\n"},
      {"attributes.txt", static_cast<ExtendedAttributesPolicy>(7), 1, "copy\n"},
      {"attributes.txt", ExtendedAttributesPolicy::StoreAsAppleDouble, 1,
       tree.HasAttributes() ? "copy\n__MACOSX/._copy\n" : "copy\n"},
  };
  for (Case const& c : cases) {
    const std::string archive = out / "single.zip";
    const Outcome o = Archive(tree / c.file, FileKind::RegularFile, "copy", archive, c.policy);
    ASSERT_FALSE(o.result.error) << c.file;
    ASSERT_FALSE(o.progress.empty());
    EXPECT_EQ(o.progress.back(), c.size) << c.file;
    EXPECT_EQ(ZipTest::Run("unzip -Z1 '" + archive + "'").output, c.expectedNames) << c.file;
  }
}

// Restores with the program's own policy for Zip backups.
Main::Zip::TreeUnarchiver::Result Restore(std::string const& archive, std::string const& destination) {
  return Main::Zip::TreeUnarchiver::Unarchive(P(archive), P(destination),
                                              Main::GenericArchiving::ExistingFileNamePolicy::AddHyphenNumber,
                                              Main::Zip::TreeUnarchiver::AppleMacExtendedAttributesPolicy{1, 0}, {}, {});
}

// name -> contents of every file below folder (relative names).
std::map<std::string, std::string> Files(std::string const& folder) {
  std::map<std::string, std::string> files;
  for (auto const& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) {
      files[e.path().lexically_relative(folder).string()] = ZipTest::ReadFile(e.path().string());
    }
  }
  return files;
}

// A Linux name is any bytes but "/" and NUL: "\\" is an ordinary byte, and a name need not be
// UTF-8 (only UTF-8 names are flagged as such, bit 11).
TEST(TreeArchiver, NamesWithBackslashesOrNotUtf8RoundTrip) {
  // Backslashes at the start, at the end, alone and twice in a row; a lone Latin-1 byte (in an
  // extension too), an encoded surrogate, and real UTF-8.
  const std::vector<std::string> names = {"\\",      "\\a",      "a\\",              "a\\\\b",
                                          "caf\xe9", "x.caf\xe9", "\xed\xa0\x80.txt", "Grüße"};
  ScratchFolder dir;
  dir.MakeFolder("src/T/sub\\");
  std::map<std::string, std::string> expected;
  for (std::string const& name : names) {
    ZipTest::WriteFile(dir / "src/T/" + name, "<" + name + ">");
    expected["T/" + name] = "<" + name + ">";
  }
  // (Not 0xFF: Info-ZIP's unzip leaves that byte out of the names it creates.)
  ZipTest::WriteFile(dir / "src/T/sub\\/\\x\xfe", "deep");
  expected["T/sub\\/\\x\xfe"] = "deep";
  // Its extended attribute goes to "__MACOSX/T/._\\a", whose name must pass as well.
  const bool attributes = ::setxattr((dir / "src/T/\\a").c_str(), "user.test", "v", 1, 0) == 0;

  const std::string archive = dir / "names.zip";
  const Outcome o = Archive(dir / "src/T", FileKind::Directory, "T", archive, ExtendedAttributesPolicy::StoreAsAppleDouble);
  ASSERT_FALSE(o.result.error) << static_cast<int>(o.result.error->kind);

  const std::vector<ZipTest::CentralEntry> entries = ZipTest::ReadCentralDirectory(ZipTest::ReadFile(archive));
  std::set<std::string> stored;
  for (ZipTest::CentralEntry const& e : entries) {
    stored.insert(e.name);
    EXPECT_EQ((e.flags >> 11) & 1, Main::IsValidUtf8(e.name) ? 1 : 0) << e.name;
  }
  EXPECT_EQ(stored.count("T/caf\xe9"), 1u);
  EXPECT_EQ(stored.count("__MACOSX/T/._\\a"), attributes ? 1u : 0u);

  const auto restored = Restore(archive, dir / "ours");
  ASSERT_FALSE(restored.error) << static_cast<int>(restored.error->kind) << " " << restored.error->path.GetStdString();
  EXPECT_EQ(Files(dir / "ours"), expected);
  if (attributes) {
    char value[8] = {};
    EXPECT_EQ(::getxattr((dir / "ours/T/\\a").c_str(), "user.test", value, sizeof(value)), 1);
    EXPECT_STREQ(value, "v");
  }

  // The outside tools test the archive and extract the same bytes.
  for (std::string const& command : {"unzip -tq '" + archive + "'", "7z t -bd '" + archive + "'"}) {
    const auto r = ZipTest::Run(command);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.output;
  }
  const auto listed = ZipTest::Run("bsdtar -tf '" + archive + "'");
  EXPECT_EQ(listed.status, 0) << listed.output;
  EXPECT_EQ(Lines(listed.output).size(), entries.size()) << listed.output;
  for (auto const& [tool, command] : std::vector<std::pair<std::string, std::string>>{
           {"unzip", "unzip -q '" + archive + "' -x '__MACOSX/*' -d '" + dir / "unzip" + "'"},
           {"7z", "7z x -y -bd '-x!__MACOSX' '-o" + dir / "7z" + "' '" + archive + "'"},
           {"bsdtar", "mkdir '" + dir / "bsdtar" + "' && bsdtar -xf '" + archive + "' -C '" + dir / "bsdtar" +
                          "' --exclude '__MACOSX'"}}) {
    const auto r = ZipTest::Run(command);
    ASSERT_EQ(r.status, 0) << tool << ": " << r.output;
    EXPECT_EQ(Files(dir / tool), expected) << tool;
  }
  // Python's zipfile decodes names without the flag as code page 437; the bytes are the same.
  const auto python = ZipTest::Run(
      "python3 -c \"import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist():\n"
      "  sys.stdout.buffer.write(i.orig_filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437') + b'\\n')\" '" +
      archive + "'");
  ASSERT_EQ(python.status, 0) << python.output;
  const std::vector<std::string> pythonNames = Lines(python.output);
  EXPECT_EQ(std::set<std::string>(pythonNames.begin(), pythonNames.end()), stored);
}

// More entries than the classic end record can count: the Zip64 end record holds the count.
TEST(TreeArchiver, FolderOf70000FilesRoundTrips) {
  constexpr int kFiles = 70000;
  ScratchFolder dir;
  dir.MakeFolder("src/M");
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = dir / ("src/M/f" + std::to_string(i));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ::close(fd);
  }
  const std::string archive = dir / "many.zip";
  const Outcome o = Archive(dir / "src/M", FileKind::Directory, "M", archive, ExtendedAttributesPolicy::StoreAsAppleDouble);
  ASSERT_FALSE(o.result.error) << static_cast<int>(o.result.error->kind);
  const ZipTest::EndRecords end = ZipTest::ReadEndRecords(ZipTest::ReadFile(archive));
  EXPECT_TRUE(end.zip64);
  EXPECT_EQ(end.count, uint64_t{kFiles + 1});
  EXPECT_EQ(end.classicCount, 0xFFFFu);

  const std::string entries = std::to_string(kFiles + 1);
  const std::vector<std::string> commands = {
      "unzip -tq '" + archive + "'",
      "7z t -bd '" + archive + "' | grep '^Files: " + std::to_string(kFiles) + "$'",
      "test $(bsdtar -tf '" + archive + "' | wc -l) = " + entries,
      "python3 -c \"import sys, zipfile; assert len(zipfile.ZipFile(sys.argv[1]).infolist()) == " + entries +
          "\" '" + archive + "'"};
  EXPECT_EQ(ZipTest::RunConcurrently(commands), "") << testing::PrintToString(commands);

  const auto restored = Restore(archive, dir / "out");
  ASSERT_FALSE(restored.error) << static_cast<int>(restored.error->kind) << " " << restored.error->path.GetStdString();
  size_t count = 0;
  for (auto it = std::filesystem::directory_iterator(dir / "out/M"); it != std::filesystem::directory_iterator(); ++it) {
    ++count;
  }
  EXPECT_EQ(count, static_cast<size_t>(kFiles));
}

TEST(TreeArchiver, ShouldCompressPathByExtension) {
  const std::vector<std::pair<char const*, bool>> cases = {
      {"photo.jpg", false}, {"PHOTO.JPG", false}, {"dir.d/README", true}, {"a.tar.gz", false},
      {"a.tar", true},      {".gz", true},        {"x.Tar-Gz", false},    {"notes.txt", true},
      {"a.z", false},       {"a.zipx", false},    {"trailing.", true},    {"/abs/movie.MoV", false},
      {"x.caf\xe9", true},  {"\xff.gz", false},
  };
  for (auto const& [name, compress] : cases) {
    EXPECT_EQ(Main::Zip::ShouldCompressPath(P(name)), compress) << name;
  }
}

TEST(TreeArchiver, CancelAndFailuresLeaveNoArchive) {
  ScratchFolder dir;
  dir.MakeFolder("src/d");
  ZipTest::WriteFile(dir / "src/big.bin", std::string(3 * 262144 + 7, 'a'));
  ZipTest::WriteFile(dir / "src/d/one", "1");
  ZipTest::WriteFile(dir / "src/d/two", "2");
  const std::string archive = dir / "out.zip";
  const size_t temporaryItems = CountTemporaryItems();

  // Canceled inside the large file: no error, no archive, no further progress.
  {
    const Outcome o = Archive(dir / "src", FileKind::Directory, "src", archive,
                              ExtendedAttributesPolicy::StoreAsAppleDouble,
                              [](int64_t bytes, bool& cancel) { cancel = bytes >= 262144 && bytes < 3 * 262144; });
    EXPECT_FALSE(o.result.error);
    EXPECT_TRUE(o.result.canceled);
    EXPECT_LE(o.progress.back(), 3 * 262144);
    EXPECT_FALSE(std::filesystem::exists(archive));
  }
  std::filesystem::remove(dir / "src/big.bin");

  // A link as the source is refused.
  {
    dir.MakeLink("link", "src");
    const Outcome o = Archive(dir / "link", FileKind::SymbolicLink, "link", archive,
                              ExtendedAttributesPolicy::StoreAsAppleDouble);
    ASSERT_TRUE(o.result.error);
    EXPECT_EQ(o.result.error->kind, ErrorKind::UnsupportedInput);
    EXPECT_EQ(o.result.error->path.GetStdString(), dir / "link");
    EXPECT_FALSE(o.result.canceled);
    EXPECT_FALSE(std::filesystem::exists(archive));
  }

  // A file that vanishes before its turn cannot be read: the walk goes on, the archive goes.
  {
    bool removed = false;
    const Outcome o = Archive(dir / "src", FileKind::Directory, "src", archive, ExtendedAttributesPolicy::Omit,
                              [&](int64_t, bool&) {
                                // The first call comes while the first of the two files is written.
                                if (!removed) {
                                  removed = true;
                                  std::filesystem::remove(dir / "src/d/one");
                                  std::filesystem::remove(dir / "src/d/two");
                                }
                              });
    ASSERT_TRUE(o.result.error);
    EXPECT_EQ(o.result.error->kind, ErrorKind::ReadFailed);
    const std::string path = o.result.error->path.GetStdString();
    EXPECT_TRUE(path == dir / "src/d/one" || path == dir / "src/d/two") << path;
    EXPECT_FALSE(std::filesystem::exists(archive));
  }

  // A source named like the area of extended-attribute data would be taken for that data when
  // restored: refused before anything is written.
  {
    dir.MakeFolder("__MACOSX");
    const Outcome o = Archive(dir / "__MACOSX", FileKind::Directory, "__MACOSX", archive,
                              ExtendedAttributesPolicy::StoreAsAppleDouble);
    ASSERT_TRUE(o.result.error);
    EXPECT_EQ(o.result.error->kind, ErrorKind::UnsupportedInput);
    EXPECT_EQ(o.result.error->path.GetStdString(), dir / "__MACOSX");
    EXPECT_FALSE(std::filesystem::exists(archive));
  }

  // An archive that cannot be created: nothing is written.
  {
    const Outcome o = Archive(dir / "src", FileKind::Directory, "src", dir / "missing/out.zip",
                              ExtendedAttributesPolicy::StoreAsAppleDouble);
    ASSERT_TRUE(o.result.error);
    EXPECT_EQ(o.result.error->kind, ErrorKind::WriteFailed);
    EXPECT_EQ(o.result.error->path.GetStdString(), dir / "missing/out.zip");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  }

  EXPECT_EQ(CountTemporaryItems(), temporaryItems);
}

// A folder changed after the walk listed it, before its entry is written (its entry comes
// after its contents), fails the backup with a read error naming it, on one worker and on
// many: a backup that reports success restores every folder as a folder.
TEST(TreeArchiver, AFolderChangedSinceTheWalkListedItFails) {
  struct Case {
    const char* change;
    // Changes src/z/sub, which holds the file f.
    std::function<void(ScratchFolder const& dir)> apply;
  };
  const auto emptied = [](ScratchFolder const& dir) {
    std::filesystem::remove(dir / "src/z/sub/f");
    std::filesystem::remove(dir / "src/z/sub");
  };
  const std::vector<Case> cases = {
      {"left alone", [](ScratchFolder const&) {}},
      {"moved aside for a link to its moved self",
       [](ScratchFolder const& dir) {
         std::filesystem::rename(dir / "src/z/sub", dir / "aside");
         std::filesystem::create_directory_symlink(dir / "aside", dir / "src/z/sub");
       }},
      {"emptied and replaced by a link",
       [&](ScratchFolder const& dir) {
         emptied(dir);
         std::filesystem::create_directory_symlink(dir / "other", dir / "src/z/sub");
       }},
      {"emptied and replaced by a file",
       [&](ScratchFolder const& dir) {
         emptied(dir);
         ZipTest::WriteFile(dir / "src/z/sub", "a file now");
       }},
      {"emptied and replaced by a named pipe",
       [&](ScratchFolder const& dir) {
         emptied(dir);
         ASSERT_EQ(::mkfifo((dir / "src/z/sub").c_str(), 0644), 0);
       }},
      {"moved aside for another folder",
       [](ScratchFolder const& dir) {
         std::filesystem::rename(dir / "src/z/sub", dir / "aside");
         std::filesystem::create_directory(dir / "src/z/sub");
       }},
  };
  for (const int workers : {1, 4}) {
    Main::Zflate::SetWorkerCount(workers);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.change << ", workers " << workers);
      ScratchFolder dir;
      dir.MakeFolder("other");
      ZipTest::WriteFile(dir / "src/z/sub/f", "the only file");
      const std::string archive = dir / "out.zip";
      bool changed = false;
      // The first call comes while f is written: the walk has opened sub by then, to list f.
      const Outcome o = Archive(dir / "src", FileKind::Directory, "src", archive, ExtendedAttributesPolicy::Omit,
                                [&](int64_t, bool&) {
                                  if (!changed) {
                                    changed = true;
                                    c.apply(dir);
                                  }
                                });
      EXPECT_TRUE(changed);
      EXPECT_FALSE(o.result.canceled);
      if (!o.result.error) {
        // A backup that reports success restores, every folder as a folder.
        const Main::Zip::TreeUnarchiver::Result restored = Restore(archive, dir / "out");
        EXPECT_FALSE(restored.error) << static_cast<int>(restored.error->kind);
        EXPECT_TRUE(std::filesystem::is_directory(dir / "out/src/z/sub"));
      }
      if (std::string(c.change) == "left alone") {
        EXPECT_FALSE(o.result.error);
        EXPECT_EQ(Files(dir / "out"), (std::map<std::string, std::string>{{"src/z/sub/f", "the only file"}}));
        continue;
      }
      EXPECT_TRUE(o.result.error);
      if (o.result.error) {
        EXPECT_EQ(o.result.error->kind, ErrorKind::ReadFailed);
        EXPECT_EQ(o.result.error->path.GetStdString(), dir / "src/z/sub");
        EXPECT_FALSE(std::filesystem::exists(archive));
      }
    }
  }
  Main::Zflate::SetWorkerCount(0);
}

// A folder or a link swapped for another item while its entry is made lends the entry nothing
// of that item: neither its attributes (the swap comes as they are listed) nor, for a link, its
// kind, mode and time (the swap comes once the target is read). The entry and its attributes
// are those of the item that was checked, and restore as that item.
TEST(TreeArchiver, AnItemSwappedWhileItsEntryIsMadeLendsItNothing) {
  {
    ScratchFolder probe;
    if (::setxattr(probe.Get().c_str(), "user.origin", "x", 1, 0) != 0) {
      GTEST_SKIP() << "the temporary file system takes no user attributes";
    }
  }
  const auto folderFrom = [](std::string const& path, char const* origin) {
    ASSERT_TRUE(std::filesystem::create_directory(path)) << path;
    ASSERT_EQ(::setxattr(path.c_str(), "user.origin", origin, std::strlen(origin), 0), 0) << path;
  };
  struct Case {
    const char* swap;
    const char* item;  // in src
    ReadHook::Moment moment;
    std::function<void(ScratchFolder const& dir)> apply;
  };
  const std::vector<Case> cases = {
      {"a folder for another folder", "sub", ReadHook::Moment::AttributeListing,
       [&](ScratchFolder const& dir) {
         std::filesystem::rename(dir / "src/sub", dir / "aside");
         folderFrom(dir / "src/sub", "swapped");
       }},
      {"a link for a folder", "link", ReadHook::Moment::AttributeListing,
       [&](ScratchFolder const& dir) {
         std::filesystem::remove(dir / "src/link");
         folderFrom(dir / "src/link", "swapped");
       }},
      {"a link for a file, once its target is read", "link", ReadHook::Moment::TargetRead,
       [](ScratchFolder const& dir) {
         std::filesystem::remove(dir / "src/link");
         ZipTest::WriteFile(dir / "src/link", "a file now");
       }},
      {"a link for a folder, once its target is read", "link", ReadHook::Moment::TargetRead,
       [&](ScratchFolder const& dir) {
         std::filesystem::remove(dir / "src/link");
         folderFrom(dir / "src/link", "swapped");
       }},
  };
  // One case: an assertion ends that case only.
  const auto check = [&](Case const& c) {
    ScratchFolder dir;
    folderFrom(dir / "src", "top");
    folderFrom(dir / "src/sub", "listed");
    dir.MakeLink("src/link", "target");
    const std::string archive = dir / "out.zip";
    ReadHook::Arming hook(dir / "src" + "/" + c.item, c.moment, [&] { c.apply(dir); });
    const Outcome o =
        Archive(dir / "src", FileKind::Directory, "src", archive, ExtendedAttributesPolicy::StoreAsAppleDouble);
    ASSERT_TRUE(hook.state.made);
    ASSERT_FALSE(o.result.error) << static_cast<int>(o.result.error->kind) << " " << o.result.error->path.GetStdString();

    const Main::Zip::TreeUnarchiver::Result restored = Restore(archive, dir / "out");
    ASSERT_FALSE(restored.error) << static_cast<int>(restored.error->kind) << " "
                                 << restored.error->path.GetStdString();
    char origin[16] = {};
    EXPECT_EQ(::getxattr((dir / "out/src/sub").c_str(), "user.origin", origin, sizeof(origin) - 1), 6);
    EXPECT_STREQ(origin, "listed");
    std::error_code error;
    EXPECT_EQ(std::filesystem::read_symlink(dir / "out/src/link", error).string(), "target") << error.message();
    std::set<std::string> names;
    for (ZipTest::CentralEntry const& e : ZipTest::ReadCentralDirectory(ZipTest::ReadFile(archive))) {
      names.insert(e.name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"src/", "__MACOSX/._src", "src/sub/", "__MACOSX/src/._sub",
                                            "src/link"}));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.swap);
    check(c);
  }
}

// A folder the user may no longer read when its entry is made (its contents were listed and
// archived before) is archived as it is: its status and attributes need no read permission.
TEST(TreeArchiver, AFolderUnreadableByTheTimeItsEntryIsMadeIsArchived) {
  QUORVANE_RUN_AS_NORMAL_USER();
  ScratchFolder dir;
  ZipTest::WriteFile(dir / "src/sub/f", "inside");
  const std::string archive = dir / "out.zip";
  bool changed = false;
  // The first call comes while f is written: the walk has listed sub by then.
  const Outcome o = Archive(dir / "src", FileKind::Directory, "src", archive,
                            ExtendedAttributesPolicy::StoreAsAppleDouble, [&](int64_t, bool&) {
                              if (!changed) {
                                changed = true;
                                ASSERT_EQ(::chmod((dir / "src/sub").c_str(), 0300), 0);
                              }
                            });
  ::chmod((dir / "src/sub").c_str(), 0755);
  EXPECT_TRUE(changed);
  ASSERT_FALSE(o.result.error) << static_cast<int>(o.result.error->kind) << " " << o.result.error->path.GetStdString();
  const ZipTest::CommandResult mode = ZipTest::Run(
      "python3 -c \"import sys, zipfile\n"
      "print('%o' % (zipfile.ZipFile(sys.argv[1]).getinfo('src/sub/').external_attr >> 16))\" '" +
      archive + "'");
  EXPECT_EQ(mode.output, "40300\n");
}

// A folder or file the user may not read ends the walk with a read error
// naming it, and leaves no archive.
TEST(TreeArchiver, UnreadableInputIsAReadFailure) {
  QUORVANE_RUN_AS_NORMAL_USER();
  ScratchFolder dir;
  dir.MakeFolder("src/d");
  ZipTest::WriteFile(dir / "src/d/one", "1");
  ZipTest::WriteFile(dir / "src/secret", "2");
  const std::string archive = dir / "out.zip";
  for (const char* item : {"src/d", "src/secret"}) {
    struct stat status {};
    ASSERT_EQ(::stat((dir / item).c_str(), &status), 0);
    ASSERT_EQ(::chmod((dir / item).c_str(), 0), 0);
    const Outcome o = Archive(dir / "src", FileKind::Directory, "src", archive, ExtendedAttributesPolicy::Omit);
    ::chmod((dir / item).c_str(), status.st_mode & 07777);
    ASSERT_TRUE(o.result.error) << item;
    EXPECT_EQ(o.result.error->kind, ErrorKind::ReadFailed) << item;
    EXPECT_EQ(o.result.error->path.GetStdString(), dir / item);
    EXPECT_FALSE(std::filesystem::exists(archive)) << item;
  }
}

}  // namespace
