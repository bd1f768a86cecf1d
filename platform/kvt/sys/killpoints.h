// The kill points' share of the fault-hook set.
#pragma once

namespace kvt {

// Clears every kill point (kvtFaultReset).
void resetKillPoints();

}  // namespace kvt
