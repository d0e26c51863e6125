// Internal control of the fault-injection counters.
#pragma once

namespace plat {

// Clears every armed fault and sets every call counter back to zero.
void ResetFaults();

}  // namespace plat
