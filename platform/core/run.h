// The configuration of the current run. The lowest layer keeps it so that every layer can
// read it (CurrentConfig, the batch queries); the composition root (host/layers.cpp) hands
// it over before it starts the layers.
#pragma once

#include "win16/platform.h"

namespace plat::run {

// Takes the configuration of a new run and forgets the batch outcome and picture of the
// last one.
void Begin(const Config& config);

}  // namespace plat::run
