// How many threads compress, and decompress, the contents of one archive at once.
#pragma once

namespace Main::Zflate {

// The number set last, or else the QUORVANE_WORKERS environment variable when it holds a
// positive number, or else the machine's processor count. At least 1.
int GetWorkerCount();

// Sets the count for archives begun from now on; 0 goes back to the default.
void SetWorkerCount(int count);

}  // namespace Main::Zflate
