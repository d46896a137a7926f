/*
 * Section-id helpers for sources with one section: filling only marks the id as filled, and every
 * filled id is valid and names section 0.
 */
#include "Toolkit/List/Source.hpp"

#include "CommonCpp/Check.hpp"

namespace Main::Ui::List {
namespace {

// Shared checks for the validity and find questions: the id is non-null, is a
// SingleSectionLogicalId and is filled.
SingleSectionLogicalId const* CastNamedSingleSectionId(SectionLogicalId const* id) {
  CHECK(id != nullptr);
  auto const* single = dynamic_cast<SingleSectionLogicalId const*>(id);
  CHECK(single != nullptr);
  CHECK(!single->IsEmpty());
  return single;
}

}  // namespace

SingleSectionLogicalId* FillSingleSectionLogicalId(SectionLogicalId* id, int64_t section) {
  CHECK(id != nullptr);
  CHECK(section == 0);
  auto* const single = dynamic_cast<SingleSectionLogicalId*>(id);
  CHECK(single != nullptr);
  single->MarkFilled();
  return single;
}

bool IsSingleSectionLogicalIdValid(SectionLogicalId const* id) {
  CastNamedSingleSectionId(id);
  return true;
}

int64_t FindSingleSectionIndex(SectionLogicalId const* id) {
  CastNamedSingleSectionId(id);
  return 0;
}

}  // namespace Main::Ui::List
