#include "Core/Places/SelectedPlacesCnodeImp.hpp"

#include "CommonCpp/Check.hpp"

namespace Main::Core {

Main::String const& SelectedPlacesCnode::Signal_Generic() {
  static Main::String const name = Changeflow::GenericSignalName();
  return name;
}

std::shared_ptr<SelectedPlacesCnode> MakeSelectedPlacesCnode(
    std::shared_ptr<SelectedPlacesCnodeDelegate> const& delegate) {
  CHECK(delegate);
  return std::make_shared<SelectedPlacesCnodeImp>(delegate);
}

SelectedPlacesCnodeImp::SelectedPlacesCnodeImp(std::shared_ptr<SelectedPlacesCnodeDelegate> const& delegate)
    : delegate_(delegate) {
  CHECK(delegate);
}

std::shared_ptr<PlacesCnode> SelectedPlacesCnodeImp::GetPlacesCnode() {
  std::shared_ptr<PlacesCnode> places = Main::LockWeakDelegateChecked(delegate_)->GetPlacesCnode();
  CHECK(places);
  return places;
}

void SelectedPlacesCnodeImp::EmitGeneric(Changeflow::Context& context) {
  EmitWithoutData(context, Signal_Generic());
}

void SelectedPlacesCnodeImp::Attach() {
  std::shared_ptr<PlacesCnode> const places = GetPlacesCnode();
  places->AddListener(shared_from_this(), PlacesCnode::Signal_Total());
  places->AddListener(shared_from_this(), PlacesCnode::Signal_Delete());
}

void SelectedPlacesCnodeImp::Detach() { GetPlacesCnode()->RemoveListener(shared_from_this()); }

Main::OrderedIdSet const& SelectedPlacesCnodeImp::GetSelectedPlaceIds() { return selection_; }

void SelectedPlacesCnodeImp::Select(Changeflow::Context& context, PlaceId id) {
  selection_.Add(id);
  EmitGeneric(context);
}

void SelectedPlacesCnodeImp::Deselect(Changeflow::Context& context, PlaceId id) {
  selection_.Remove(id);
  EmitGeneric(context);
}

void SelectedPlacesCnodeImp::SelectAll(Changeflow::Context& context) {
  std::shared_ptr<PlacesCnode> const places = GetPlacesCnode();
  int64_t const count = places->GetPlaceCount();
  if (selection_.GetCount() == count) {
    return;
  }
  selection_.Clear();
  for (int64_t i = 0; i < count; ++i) {
    selection_.Add(places->GetPlaceIdAt(i));
  }
  EmitGeneric(context);
}

void SelectedPlacesCnodeImp::DeselectAll(Changeflow::Context& context) {
  if (selection_.IsEmpty()) {
    return;
  }
  selection_.Clear();
  EmitGeneric(context);
}

void SelectedPlacesCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                                     std::shared_ptr<Changeflow::NodeBase> const& source,
                                                     Main::String const& signal, Main::String const&,
                                                     Changeflow::SignalData const& data) {
  std::shared_ptr<PlacesCnode> const places = GetPlacesCnode();
  CHECK(source.get() == static_cast<Changeflow::NodeBase*>(places.get()));
  if (signal == PlacesCnode::Signal_Total()) {
    selection_.Clear();
    EmitGeneric(context);
    return;
  }
  CHECK(signal == PlacesCnode::Signal_Delete());
  auto const found = data.find(PlacesCnode::Key_PlaceID());
  CHECK(found != data.end() && found->second != nullptr);
  int64_t const id = *static_cast<int64_t const*>(found->second);
  if (selection_.Contains(id)) {
    selection_.Remove(id);
    EmitGeneric(context);
  }
}

}  // namespace Main::Core
