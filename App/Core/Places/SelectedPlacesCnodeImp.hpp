#pragma once

#include "Core/Places/SelectedPlacesCnode.hpp"

namespace Main::Core {

class SelectedPlacesCnodeImp final : public SelectedPlacesCnode {
 public:
  explicit SelectedPlacesCnodeImp(std::shared_ptr<SelectedPlacesCnodeDelegate> const& delegate);
  ~SelectedPlacesCnodeImp() override = default;

  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  void Attach() override;
  void Detach() override;
  Main::OrderedIdSet const& GetSelectedPlaceIds() override;
  void Select(Changeflow::Context& context, PlaceId id) override;
  void Deselect(Changeflow::Context& context, PlaceId id) override;
  void SelectAll(Changeflow::Context& context) override;
  void DeselectAll(Changeflow::Context& context) override;

 private:
  std::shared_ptr<PlacesCnode> GetPlacesCnode();
  void EmitGeneric(Changeflow::Context& context);

  std::weak_ptr<SelectedPlacesCnodeDelegate> delegate_;
  Main::OrderedIdSet selection_;
};

}  // namespace Main::Core
