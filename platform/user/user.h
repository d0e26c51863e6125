// USER as the rest of the platform sees it: set-up and tear-down, called by the platform's
// Initialize and Shutdown.
#pragma once

#include "win16/platform.h"

namespace plat::user {

// Forgets every class, window, message and key state (the handle table is the caller's).
// In batch mode (config.batchOutput set) message boxes are written to standard error.
void Initialize(const Config& config);
// Destroys the windows that are left, quietly (no messages reach the program), and forgets
// the queue.
void Shutdown();

}  // namespace plat::user
