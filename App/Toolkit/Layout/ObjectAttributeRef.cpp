#include "Toolkit/Layout/ObjectAttributeRef.hpp"

#include <sstream>

#include "CommonCpp/Check.hpp"

namespace Main::Ui::Framer {

size_t ObjectAttributeRef::Hash() const {
  return objectId_.GetHash() ^ attribute_.Hash() ^ static_cast<size_t>(isAuto_ ? 1 : 0);
}

bool ObjectAttributeRef::operator==(ObjectAttributeRef const& other) const {
  return objectId_ == other.objectId_ && attribute_ == other.attribute_ && isAuto_ == other.isAuto_;
}

Main::String ObjectAttributeRef::ToString() const {
  std::ostringstream stream;
  stream << objectId_.GetText().GetStdString() << "." << attribute_.GetText().GetStdString();
  return Main::String(stream.str());
}

bool CompareObjectAttributeRefs(ObjectAttributeRef const& a, ObjectAttributeRef const& b) {
  if (!(a.GetObjectId() == b.GetObjectId())) {
    return a.GetObjectId() < b.GetObjectId();
  }
  if (!(a.GetAttributeName() == b.GetAttributeName())) {
    return a.GetAttributeName() < b.GetAttributeName();
  }
  return a.IsAuto() > b.IsAuto();
}

namespace {

AreaMembers MakeEmptyMembers() {
  AreaMembers members;
  members.max_load_factor(1.0F);
  return members;
}

template <typename Set>
auto& FindMembers(Definition::Instance const& definition, Set& areas, Definition::Node const* area) {
  CHECK(area != nullptr);
  auto* slot = area == definition.horizontalRoot.get() ? &areas.horizontal
               : area == definition.verticalRoot.get() ? &areas.vertical
               : area == definition.commonRoot.get()   ? &areas.common
                                                       : nullptr;
  CHECK(slot != nullptr);
  CHECK(slot->has_value());
  return **slot;
}

}  // namespace

void ResetAreaSet(Definition::Instance const& definition, AreaSet& areas) {
  if (definition.horizontalRoot) areas.horizontal = MakeEmptyMembers();
  if (definition.verticalRoot) areas.vertical = MakeEmptyMembers();
  if (definition.commonRoot) areas.common = MakeEmptyMembers();
}

AreaMembers& GetAreaMembers(Definition::Instance const& definition, AreaSet& areas, Definition::Node const* area) {
  return FindMembers(definition, areas, area);
}

AreaMembers const& GetAreaMembers(Definition::Instance const& definition, AreaSet const& areas,
                                  Definition::Node const* area) {
  return FindMembers(definition, areas, area);
}

Definition::Node* GetAreaForAxis(Definition::Instance const& definition, uint32_t axis) {
  CHECK(axis == 0 || axis == 1);
  Definition::Node* own = axis == 0 ? definition.horizontalRoot.get() : definition.verticalRoot.get();
  Definition::Node* area = own != nullptr ? own : definition.commonRoot.get();
  CHECK(area != nullptr);
  return area;
}

}  // namespace Main::Ui::Framer
