#pragma once

#include <optional>

#include "Core/Extractor/Cnode.hpp"
#include "Core/Extractor/Extraction.hpp"

namespace Main::Core::Extractor {

class CnodeImp final : public virtual Cnode, public virtual InternalDelegate {
 public:
  explicit CnodeImp(std::shared_ptr<CnodeDelegate> const& delegate);
  ~CnodeImp() override = default;

  void Attach() override;
  void Detach() override;
  bool IsExtracting() const override;
  std::optional<PlaceId> GetPlaceIdQ() const override;
  FileSystem::Path const& GetBackupName() const override;
  Phase GetPhase() const override;
  int64_t GetMeasuredByteCount() const override;
  int64_t GetUnarchivedByteCount() const override;
  int64_t GetTotalByteCount() const override;
  std::optional<int64_t> GetRemainingSecondsQ() const override;
  void Extract(std::optional<PlaceId> placeIdQ, BackupKind kind, FileSystem::Path const& backup,
               FileSystem::Path const& destination) override;
  void Cancel() override;
  bool IsErrorReported() const override;
  void MarkErrorReported() override;

  // InternalDelegate.
  std::shared_ptr<KeyManager::Cnode> GetKeyManagerCnode() override;
  void HandleMeasurementProgress(int64_t measuredBytes, bool* cancel) override;
  void HandleUnarchivingProgress(int64_t doneBytes, int64_t totalBytes, bool* cancel) override;

 private:
  void Complete(BackupKind kind, FileSystem::Path const& destination, ExtractionResult const& result);
  void EmitWithoutData(Main::String const& signal);

  std::weak_ptr<CnodeDelegate> delegate_;
  bool extracting_ = false;
  std::optional<PlaceId> placeIdQ_;
  std::optional<FileSystem::Path> backupNameQ_;
  Phase phase_ = Phase::Measuring;
  int64_t measuredByteCount_ = 0;
  int64_t unarchivedByteCount_ = 0;
  int64_t totalByteCount_ = 0;
  std::optional<double> unarchivingStartTimeQ_;
  bool cancelRequested_ = false;
  bool errorReported_ = false;
  // The key manager holding the key retained for the running encrypted
  // extraction: taken on the main thread before the job starts and dropped by
  // the completion, so the job never reaches the core instance and the key
  // outlives the core's shut-down for as long as the job runs.
  std::shared_ptr<KeyManager::Cnode> runKeyManager_;
};

}  // namespace Main::Core::Extractor
