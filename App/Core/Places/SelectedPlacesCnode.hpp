// The selection node: which places (by id) the user has selected, in the order
// of selection. It follows the items node: a reload empties the selection and
// a deleted place leaves it. Every change is announced with ".Generic".
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Model/OrderedIdSet.hpp"
#include "Core/Places/PlacesCnode.hpp"

namespace Main::Core {

class SelectedPlacesCnodeDelegate : public virtual Main::Interface {
 public:
  virtual std::shared_ptr<PlacesCnode> GetPlacesCnode() = 0;
};

class SelectedPlacesCnode : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  // ".Generic", without data.
  static Main::String const& Signal_Generic();

  // Subscribes to the items node's "Total" and "Delete".
  virtual void Attach() = 0;
  virtual void Detach() = 0;
  virtual Main::OrderedIdSet const& GetSelectedPlaceIds() = 0;
  // An id that is already selected stops the program.
  virtual void Select(Changeflow::Context& context, PlaceId id) = 0;
  // An id that is not selected stops the program.
  virtual void Deselect(Changeflow::Context& context, PlaceId id) = 0;
  // Selects every listed place, in list order.
  virtual void SelectAll(Changeflow::Context& context) = 0;
  virtual void DeselectAll(Changeflow::Context& context) = 0;

 protected:
  SelectedPlacesCnode() = default;
};

// A null delegate stops the program.
std::shared_ptr<SelectedPlacesCnode> MakeSelectedPlacesCnode(
    std::shared_ptr<SelectedPlacesCnodeDelegate> const& delegate);

}  // namespace Main::Core
