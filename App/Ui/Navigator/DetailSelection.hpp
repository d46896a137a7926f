// Which screen the primary window's detail area shows: the navigator's
// selection, one row of its list each.
#pragma once

#include <cstdint>

namespace Main::Ui::Navigator {

enum class DetailSelection : uint32_t {
  Files = 0,
  History = 1,
  Settings = 2,
};

// Rows 0 to 2 give the same value; any other index stops the program.
DetailSelection DetailSelectionFromRowIndex(int64_t index);

}  // namespace Main::Ui::Navigator
