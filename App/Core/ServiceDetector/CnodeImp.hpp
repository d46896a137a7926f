/*
 * Declares the final implementation of the service-detector node. It holds its delegate only
 * weakly, so it never keeps the delegate alive, and keeps a hash map from each Service to a folder
 * path.
 */
#pragma once

#include <unordered_map>

#include "Core/ServiceDetector/Cnode.hpp"

namespace Main::Core::ServiceDetector {

class CnodeImp final : public Cnode {
 public:
  explicit CnodeImp(std::shared_ptr<CnodeDelegate> const& delegate);
  ~CnodeImp() override = default;

  void DetectServices() override;
  void Detach() override;
  void EnumerateAvailableServices(std::function<void(Service)> const& function) override;
  void EnumerateAvailableServices(std::function<void(Service, bool*)> const& function) override;
  std::optional<Service> GetFirstServiceQ() override;
  FileSystem::Path const& GetServicePath(Service service) override;

 private:
  std::weak_ptr<CnodeDelegate> delegate_;
  std::unordered_map<Service, FileSystem::Path> folders_;
};

}  // namespace Main::Core::ServiceDetector
