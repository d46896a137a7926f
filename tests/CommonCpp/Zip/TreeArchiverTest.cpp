#include "CommonCpp/Zip/TreeArchiver.hpp"

#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "Support/SampleTree.hpp"
#include "Support/ScratchFolder.hpp"
#include "ZipTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

TEST(TreeArchiver, ShouldCompressPathByExtension) {
  const std::vector<std::pair<char const*, bool>> cases = {
      {"photo.jpg", false}, {"PHOTO.JPG", false}, {"dir.d/README", true}, {"a.tar.gz", false},
      {"a.tar", true},      {".gz", true},        {"x.Tar-Gz", false},    {"notes.txt", true},
      {"a.z", false},       {"a.zipx", false},    {"trailing.", true},    {"/abs/movie.MoV", false},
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

  // A folder that cannot be read ends the walk (permissions do not stop the superuser).
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod((dir / "src/d").c_str(), 0), 0);
    const Outcome o = Archive(dir / "src", FileKind::Directory, "src", archive, ExtendedAttributesPolicy::Omit);
    ::chmod((dir / "src/d").c_str(), 0755);
    ASSERT_TRUE(o.result.error);
    EXPECT_EQ(o.result.error->kind, ErrorKind::ReadFailed);
    EXPECT_EQ(o.result.error->path.GetStdString(), dir / "src/d");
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

}  // namespace
