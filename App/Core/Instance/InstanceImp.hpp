/*
 * Declares the concrete core instance, which is both the Instance the shell drives and the
 * delegate of every node except the key manager. Each node receives it cast to its own delegate
 * interface and reaches its sibling nodes through these accessors. It must be created through
 * MakeInstance, since StartUp calls shared_from_this.
 */
#pragma once

#include <memory>
#include <optional>

#include "Core/Instance/Instance.hpp"

namespace Main::Core {

class InstanceImp final : public std::enable_shared_from_this<InstanceImp>,
                          public Instance,
                          public PlacesCnodeDelegate,
                          public SelectedPlacesCnodeDelegate,
                          public Backuper::CnodeDelegate,
                          public Extractor::CnodeDelegate,
                          public Monitor::CnodeDelegate,
                          public ServiceDetector::CnodeDelegate,
                          public History::CnodeDelegate,
                          public Settings::CnodeDelegate {
 public:
  // Makes no nodes; StartUp does.
  InstanceImp() = default;
  // Releases the nodes still held, settings first, key manager last.
  ~InstanceImp() override;

  std::optional<Error> StartUp() override;
  void ShutDown() override;
  // Also the items' and the settings' delegate operation.
  FileSystem::Path const& GetDataFolderPath() override;
  // Also the delegate operations of the nodes that follow these.
  std::shared_ptr<KeyManager::Cnode> GetKeyManagerCnode() override;
  std::shared_ptr<PlacesCnode> GetPlacesCnode() override;
  std::shared_ptr<SelectedPlacesCnode> GetSelectedPlacesCnode() override;
  bool HasBackuperCnode() override;
  std::shared_ptr<Backuper::Cnode> GetBackuperCnode() override;
  bool HasExtractorCnode() override;
  std::shared_ptr<Extractor::Cnode> GetExtractorCnode() override;
  std::shared_ptr<Monitor::Cnode> GetMonitorCnode() override;
  std::shared_ptr<ServiceDetector::Cnode> GetServiceDetectorCnode() override;
  std::shared_ptr<History::Cnode> GetHistoryCnode() override;
  std::shared_ptr<Settings::Cnode> GetSettingsCnode() override;

 private:
  // Set by the first StartUp and never cleared, so StartUp can run only once even after it fails.
  bool started_ = false;
  // Empty until StartUp; GetDataFolderPath stops the program while it is empty.
  std::optional<FileSystem::Path> dataFolderPath_;
  // Each stays null until StartUp reaches it; ShutDown resets every one except places_ and
  // selectedPlaces_.
  std::shared_ptr<KeyManager::Cnode> keyManager_;
  std::shared_ptr<PlacesCnode> places_;
  std::shared_ptr<SelectedPlacesCnode> selectedPlaces_;
  std::shared_ptr<Backuper::Cnode> backuper_;
  std::shared_ptr<Extractor::Cnode> extractor_;
  std::shared_ptr<Monitor::Cnode> monitor_;
  std::shared_ptr<ServiceDetector::Cnode> serviceDetector_;
  std::shared_ptr<History::Cnode> history_;
  std::shared_ptr<Settings::Cnode> settings_;
};

}  // namespace Main::Core
