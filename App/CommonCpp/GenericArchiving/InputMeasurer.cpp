/*
 * Measures bytes by pulling issues from an owned InputEnumerator in before-contents order and
 * adding the size of each regular or alias file to a running total. Begin resets the total, each
 * Step moves the enumerator one issue and turns its end, error or item into a measurer issue, and
 * GetResult reads the total at any point while begun. Enumerator errors map onto the measurer's
 * two codes, and a file whose size cannot be read becomes a ReadFailed error without ending the
 * measurement.
 */
#include "CommonCpp/GenericArchiving/InputMeasurer.hpp"

#include <string>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"

namespace Main::GenericArchiving {

using FileSystem::FileKind;
using FileSystem::Path;

namespace {

// The base name given to the enumerator for every source. The measurer never
// uses in-archive paths, so it takes no name from the source path (whose last
// component may be none, "." or "..").
Path const& GetMeasuringBaseName() {
  // Built once on first use and shared by every Begin of every measurer.
  static Path const name = FileSystem::MakePath(std::string("-"));
  return name;
}

Path const& GetMeasuringSeparator() {
  static Path const separator = FileSystem::MakePath(std::string("/"));
  return separator;
}

InputMeasurer::Issue MakeIssueOfKind(uint32_t kind) {
  InputMeasurer::Issue issue;
  issue.kind = kind;
  return issue;
}

}  // namespace

InputMeasurer::Issue MakeError(InputMeasurer::ErrorCode code, Path const& path) {
  InputMeasurer::Issue issue;
  issue.kind = InputMeasurer::Issue::Error;
  issue.errorCode = static_cast<uint32_t>(code);
  issue.errorPath = path;
  return issue;
}

uint32_t GetKind(InputMeasurer::Issue const& issue) { return issue.kind; }

InputMeasurer::ErrorCode GetErrorCode(InputMeasurer::Issue const& issue) {
  CHECK(issue.kind == InputMeasurer::Issue::Error);
  return static_cast<InputMeasurer::ErrorCode>(issue.errorCode);
}

Path const& GetErrorPath(InputMeasurer::Issue const& issue) {
  CHECK(issue.kind == InputMeasurer::Issue::Error);
  CHECK(issue.errorPath.has_value());
  return *issue.errorPath;
}

InputMeasurerPtr MakeInputMeasurer() { return InputMeasurerPtr(new InputMeasurerImp()); }

InputMeasurerImp::InputMeasurerImp() : enumerator_(MakeInputEnumerator()) {}

InputMeasurerImp::~InputMeasurerImp() = default;

bool InputMeasurerImp::IsBegun() const { return begun_; }

void InputMeasurerImp::Begin(Path const& source, FileKind sourceKind) {
  CHECK(!begun_);
  begun_ = true;
  enumerator_->Begin(source, sourceKind, GetMeasuringBaseName(),
                     InputEnumerator::DirectoryOrder::DirectoryBeforeContents, GetMeasuringSeparator());
  total_ = 0;
}

void InputMeasurerImp::End() {
  CHECK(begun_);
  begun_ = false;
  enumerator_->End();
}

InputMeasurer::Issue InputMeasurerImp::Step() {
  CHECK(begun_);
  InputEnumerator::Issue const issue = enumerator_->Next();
  if (IsError(issue)) {
    // DirectoryReadFailed becomes ReadFailed; any other enumerator code becomes
    // UnsupportedSourceKind.
    ErrorCode const code = GetErrorCode(issue) == InputEnumerator::ErrorCode::DirectoryReadFailed
                               ? ErrorCode::ReadFailed
                               : ErrorCode::UnsupportedSourceKind;
    return MakeError(code, GetErrorPath(issue));
  }
  if (!IsItem(issue)) {
    return MakeIssueOfKind(Issue::End);
  }
  FileKind const kind = GetFileKind(issue);
  // Alias files count by their own size; folders, links and other kinds add nothing.
  if (kind == FileKind::RegularFile || kind == FileKind::AliasFile) {
    std::optional<int64_t> const size = FileSystem::GetFileSizeQ(GetSourcePath(issue));
    // The size is read now rather than when the item was listed, so a file removed meanwhile gives
    // ReadFailed with its path and leaves the total unchanged.
    if (!size) {
      return MakeError(ErrorCode::ReadFailed, GetSourcePath(issue));
    }
    // Added before the item issue returns, so GetResult includes this file as soon as Step
    // returns.
    total_ += *size;
  }
  return MakeIssueOfKind(Issue::Item);
}

int64_t InputMeasurerImp::GetResult() const {
  // Only valid while begun; the total is reset by the next Begin.
  CHECK(begun_);
  return total_;
}

}  // namespace Main::GenericArchiving
