// The values one layout run computes, in points, one per attribute reference:
// the run step stores each exactly once, before anything reads it.
#pragma once

#include <unordered_map>

#include "Toolkit/Layout/ObjectAttributeRef.hpp"

namespace Main::Ui::Framer {

using ComputedValues = std::unordered_map<ObjectAttributeRef, double>;

// An empty table with maximum load factor 1.0.
ComputedValues MakeComputedValues();

// A reference that already has a value stops the program: two equations for
// one quantity mean the program does not belong to its views.
void StoreComputedValue(ComputedValues& values, ObjectAttributeRef const& ref, double value);

// The strict lookup: a missing value throws std::out_of_range.
inline double GetComputedValue(ComputedValues const& values, ObjectAttributeRef const& ref) { return values.at(ref); }

}  // namespace Main::Ui::Framer
