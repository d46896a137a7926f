/*
 * Builds the per-run value table and stores values into it; a second store for one reference fails
 * the CHECK.
 */
#include "Toolkit/Layout/ComputedValues.hpp"

#include "CommonCpp/Check.hpp"

namespace Main::Ui::Framer {

ComputedValues MakeComputedValues() {
  ComputedValues values;
  values.max_load_factor(1.0f);
  return values;
}

void StoreComputedValue(ComputedValues& values, ObjectAttributeRef const& ref, double value) {
  bool const inserted = values.emplace(ref, value).second;
  CHECK(inserted);
}

}  // namespace Main::Ui::Framer
