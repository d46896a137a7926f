/*
 * Exercises the depth-first directory walker and the one-level directory reader against sample and
 * scratch trees. Each test drives a walker through Begin, repeated Next and End. It checks every
 * Result's status, event, name, path and kind against the walker's relative path. A status of 1 is
 * success, 0 is a failure for one entry after which the walk continues, and a result without an
 * event is the end. WalkAll collects steps that the ordering checks search with IndexOf.
 * DescriptorSqueeze uses up the open-file limit so that opening a subfolder fails.
 */
#include <gtest/gtest.h>

#include "CommonCpp/FileSystem/DirectoryReader.hpp"
#include "CommonCpp/FileSystem/DirectoryWalker.hpp"
#include "Support/SampleTree.hpp"
#include "Support/ScratchFolder.hpp"

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Main::FileSystem {
namespace {

using Event = DirectoryWalker::Event;

// Hands MakePath a fresh temporary string, leaving the caller's text as it is.
Path P(std::string const& text) { return MakePath(std::string(text)); }

// One walker result as WalkAll records it: the event, the path relative to the start folder with
// '/' separators, and the reported kind.
struct Step {
  Event event;
  std::string relative;
  FileKind kind;
};

// Walks to the end; fails the test on a failure result.
std::vector<Step> WalkAll(DirectoryWalker& walker, std::string const& root) {
  std::vector<Step> steps;
  EXPECT_TRUE(walker.Begin(P(root)));
  // The guard caps the walk at 1000 results, so a walker that never reports its end fails the test
  // instead of hanging.
  for (int guard = 0; guard < 1000; ++guard) {
    DirectoryWalker::Result const result = walker.Next();
    EXPECT_EQ(result.status, 1u);
    // Stops on the first failure as well as on the end (no event), so a failing walk yields only
    // the steps seen before it.
    if (result.status != 1 || !result.event) {
      break;
    }
    std::string const relative = walker.GetRelativePath().GetStdString();
    // The full path is the start path joined to the relative path with '/'.
    EXPECT_EQ(result.path->GetStdString(), root + "/" + relative);
    // The name is whatever follows the last '/'. For folder/nested/deep.txt, rfind gives 13 and
    // substr(14) is deep.txt. For a top-level item rfind gives npos, and npos + 1 wraps to 0, so
    // the name is the whole relative path.
    EXPECT_EQ(result.name->GetStdString(), relative.substr(relative.rfind('/') + 1));
    steps.push_back({*result.event, relative, result.kind});
  }
  // End is reached even after an early break, returning the walker to idle for the caller.
  walker.End();
  return steps;
}

// Returns the position of the first step with this event and relative path. When none matches, it
// adds a non-fatal failure and returns steps.size(), so callers continue with an index past the
// end.
size_t IndexOf(std::vector<Step> const& steps, Event event, std::string const& relative) {
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].event == event && steps[i].relative == relative) {
      return i;
    }
  }
  ADD_FAILURE() << "missing " << relative;
  return steps.size();
}

TEST(DirectoryWalkerTest, WalksTheSampleTreeDepthFirstWithoutFollowingLinks) {
  Testing::SampleTree const tree;
  DirectoryWalkerPtr walker = MakeDirectoryWalker();
  std::vector<Step> const steps = WalkAll(*walker, tree.Root());

  // Maps each relative path to its kind from every event except DirectoryEnd. A false second from
  // emplace flags a path reported twice, for example both as a folder's Begin and as an Item.
  std::map<std::string, FileKind> items;
  for (Step const& step : steps) {
    if (step.event != Event::DirectoryEnd) {
      EXPECT_TRUE(items.emplace(step.relative, step.kind).second) << step.relative;
    }
  }
  // There are no entries under folder-link, so a link to a folder is reported as a SymbolicLink
  // item and not entered; the dangling link is reported too.
  std::map<std::string, FileKind> const expected = {
      {"file.txt", FileKind::RegularFile},       {"attributes.txt", FileKind::RegularFile},
      {"Grüße.txt", FileKind::RegularFile},      {".hidden", FileKind::RegularFile},
      {"folder", FileKind::Directory},           {"folder/nested", FileKind::Directory},
      {"folder/nested/deep.txt", FileKind::RegularFile}, {"folder/empty", FileKind::Directory},
      {"dangling", FileKind::SymbolicLink},      {"folder-link", FileKind::SymbolicLink},
  };
  EXPECT_EQ(items, expected);
  // Ten items plus the End events of folder, folder/nested and folder/empty make 13 steps.
  EXPECT_EQ(steps.size(), expected.size() + 3);  // one DirectoryEnd per folder

  // Begin comes before the contents, End after them; an empty folder's End
  // follows its Begin at once.
  for (std::string const folder : {"folder", "folder/nested", "folder/empty"}) {
    size_t const begin = IndexOf(steps, Event::DirectoryBegin, folder);
    size_t const end = IndexOf(steps, Event::DirectoryEnd, folder);
    EXPECT_LT(begin, end);
    for (size_t i = 0; i < steps.size(); ++i) {
      // rfind with position 0 can only match at the start, so it is a starts-with test. The added
      // '/' keeps folder from matching the sibling folder-link.
      bool const inside = steps[i].relative.rfind(folder + "/", 0) == 0;
      // A step lies under the folder exactly when it falls strictly between the folder's Begin and
      // End, so the folder's contents form one unbroken run.
      EXPECT_EQ(inside, i > begin && i < end) << steps[i].relative;
    }
  }
  EXPECT_EQ(IndexOf(steps, Event::DirectoryEnd, "folder/empty"),
            IndexOf(steps, Event::DirectoryBegin, "folder/empty") + 1);
  // Begin and End events come only for folders, so their kind must be Directory.
  for (Step const& step : steps) {
    if (step.event != Event::Item) {
      EXPECT_EQ(step.kind, FileKind::Directory);
    }
  }
}

TEST(DirectoryWalkerTest, RelativePathsWithAnotherSeparatorAndAfterDirectoryEnd) {
  Testing::ScratchFolder const scratch;
  scratch.MakeFolder("D/E");
  scratch.MakeFile("D/E/b");
  DirectoryWalkerPtr walker = MakeDirectoryWalker();
  ASSERT_TRUE(walker->Begin(P(scratch.Get())));
  EXPECT_EQ(walker->GetStartPath().GetStdString(), scratch.Get());
  std::vector<std::string> seen;
  while (true) {
    DirectoryWalker::Result const result = walker->Next();
    ASSERT_EQ(result.status, 1u);
    if (!result.event) {
      EXPECT_FALSE(result.name.has_value());
      EXPECT_FALSE(result.path.has_value());
      break;
    }
    // Records the event's numeric value with the relative path built using '::' as the separator,
    // so the expected list checks both order and separator.
    seen.push_back(std::to_string(static_cast<int>(*result.event)) + " " +
                   walker->GetRelativePath(P("::")).GetStdString());
  }
  walker->End();
  EXPECT_FALSE(walker->IsBegun());
  // Item is 0, DirectoryBegin 1 and DirectoryEnd 2. E's End follows its only file and precedes D's
  // End.
  EXPECT_EQ(seen, (std::vector<std::string>{"1 D", "1 D::E", "0 D::E::b", "2 D::E", "2 D"}));
  // A walker can be begun again.
  ASSERT_TRUE(walker->Begin(P(scratch / "D/E")));
  EXPECT_EQ(walker->Next().event, Event::Item);
  EXPECT_EQ(walker->GetRelativePath().GetStdString(), "b");
  walker->End();
}

TEST(DirectoryWalkerTest, EdgeStartsAndOtherKinds) {
  Testing::SampleTree const tree;
  DirectoryWalkerPtr walker = MakeDirectoryWalker();
  // Not a folder, missing, or a link to a folder: refused, walker stays idle.
  for (std::string const start : {"file.txt", "missing", "folder-link"}) {
    EXPECT_FALSE(walker->Begin(P(tree / start))) << start;
    EXPECT_FALSE(walker->IsBegun());
  }
  // An empty folder ends at once.
  ASSERT_TRUE(walker->Begin(P(tree / "folder/empty")));
  DirectoryWalker::Result const end = walker->Next();
  EXPECT_EQ(end.status, 1u);
  EXPECT_FALSE(end.event.has_value());
  walker->End();

  // A FIFO is an Item of kind Other.
  ASSERT_EQ(::mkfifo((tree / "folder/empty/pipe").c_str(), 0600), 0);
  ASSERT_TRUE(walker->Begin(P(tree / "folder/empty")));
  DirectoryWalker::Result const pipe = walker->Next();
  EXPECT_EQ(pipe.event, Event::Item);
  EXPECT_EQ(pipe.kind, FileKind::Other);
  walker->End();
}

// Leaves exactly one descriptor free while it lives.
class DescriptorSqueeze {
 public:
  // Lowers the soft descriptor limit to 256, then opens /dev/null until open fails. It closes the
  // last descriptor so exactly one slot stays free. If nothing could be opened, fillers_ stays
  // empty and Works reports false.
  DescriptorSqueeze() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit tight = saved_;
    // Only the soft limit changes, and the destructor may raise it back up to the saved value.
    tight.rlim_cur = 256;
    ::setrlimit(RLIMIT_NOFILE, &tight);
    while (true) {
      // O_CLOEXEC keeps the fillers out of any child process started meanwhile.
      int const fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        break;
      }
      fillers_.push_back(fd);
    }
    if (!fillers_.empty()) {
      ::close(fillers_.back());
      fillers_.pop_back();
    }
  }
  bool Works() const { return !fillers_.empty(); }
  // Closes the fillers and then restores the saved limit.
  ~DescriptorSqueeze() {
    for (int fd : fillers_) {
      ::close(fd);
    }
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  // Copying is deleted because two copies would close the same descriptors twice.
  DescriptorSqueeze(DescriptorSqueeze const&) = delete;
  DescriptorSqueeze& operator=(DescriptorSqueeze const&) = delete;

 private:
  // The limit as found at construction, put back by the destructor.
  rlimit saved_{};
  // Descriptors held open only to use up the limit.
  std::vector<int> fillers_;
};

TEST(DirectoryWalkerTest, SubdirectoryThatCannotBeOpenedIsAFailureAndTheWalkGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer runtimes need descriptors of their own";
#endif
  Testing::ScratchFolder const scratch;
  scratch.MakeFolder("start/sub");
  scratch.MakeFile("start/sub/inside");
  scratch.MakeFile("start/a");
  scratch.MakeFile("start/b");
  DirectoryWalkerPtr walker = MakeDirectoryWalker();
  std::vector<std::string> seen;
  bool failedOnSub = false;
  {
    // No descriptor is left for the subfolder once the start folder is open.
    DescriptorSqueeze const squeeze;
    if (!squeeze.Works()) {
      GTEST_SKIP() << "too many descriptors open already";
    }
    ASSERT_TRUE(walker->Begin(P(scratch / "start")));
    for (int guard = 0; guard < 100; ++guard) {
      DirectoryWalker::Result const result = walker->Next();
      // Status 0 is the failure to open sub: it carries sub's path but no event, and the loop goes
      // on to the remaining entries.
      if (result.status == 0) {
        EXPECT_EQ(result.path->GetStdString(), scratch / "start/sub");
        EXPECT_FALSE(result.event.has_value());
        failedOnSub = true;
        continue;
      }
      if (!result.event) {
        break;
      }
      seen.push_back(result.name->GetStdString());
    }
  }
  // The squeeze scope has already closed the fillers and restored the limit by the time the walk
  // is ended.
  walker->End();
  EXPECT_TRUE(failedOnSub);
  // Sorted because a and b arrive in directory-read order.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));  // no Begin or End for sub
}

TEST(DirectoryReaderTest, ListsOneLevelAndSkipsOnlyDotEntries) {
  Testing::SampleTree const tree;
  DirectoryReaderPtr reader = MakeDirectoryReader();
  EXPECT_FALSE(reader->IsOpen());
  EXPECT_FALSE(reader->Open(P(tree / "missing")));
  EXPECT_FALSE(reader->IsOpen());
  ASSERT_TRUE(reader->Open(P(tree / "folder")));
  EXPECT_EQ(reader->GetPath().GetStdString(), tree / "folder");
  std::map<std::string, FileKind> entries;
  int skipped = 0;
  while (true) {
    DirectoryReader::Result const result = reader->Next();
    ASSERT_TRUE(result.succeeded);
    // succeeded with no entry is the end of the folder.
    if (!result.hasEntry) {
      break;
    }
    // Skipped entries carry no name. Here they are the two dot entries, as the count of 2 checks.
    if (result.skipped) {
      EXPECT_FALSE(result.name.has_value());
      ++skipped;
      continue;
    }
    entries[result.name->GetStdString()] = result.kind;
  }
  EXPECT_EQ(skipped, 2);
  EXPECT_EQ(entries, (std::map<std::string, FileKind>{{"nested", FileKind::Directory},
                                                       {"empty", FileKind::Directory}}));
  // Close returns 0 on success and leaves the reader closed.
  EXPECT_EQ(reader->Close(), 0);
  EXPECT_FALSE(reader->IsOpen());
  // The caller's own folder may be reached through a link.
  EXPECT_TRUE(reader->Open(P(tree / "folder-link")));
}

TEST(DirectoryWalkerDeathTest, MisuseStops) {
  Testing::ScratchFolder const scratch;
  std::string const root = scratch.Get();
  // Next or End before Begin stops the process with a check failure, and so do the reader's Next
  // and Close before Open.
  EXPECT_DEATH(MakeDirectoryWalker()->Next(), "Check failed");
  EXPECT_DEATH(MakeDirectoryWalker()->End(), "Check failed");
  EXPECT_DEATH(MakeDirectoryReader()->Next(), "Check failed");
  EXPECT_DEATH(MakeDirectoryReader()->Close(), "Check failed");
  EXPECT_DEATH(
      {
        DirectoryWalkerPtr walker = MakeDirectoryWalker();
        walker->Begin(P(root));
        walker->GetRelativePath();  // no result yet
      },
      "Check failed");
  // The scratch folder is empty, so the first Next is already the end and a second Next is a
  // misuse.
  EXPECT_DEATH(
      {
        DirectoryWalkerPtr walker = MakeDirectoryWalker();
        walker->Begin(P(root));
        walker->Next();  // the end
        walker->Next();
      },
      "Check failed");
}

}  // namespace
}  // namespace Main::FileSystem
