// Internal set-up of the KERNEL services. The platform's start-up calls Initialize and then
// hands over its configuration (drives through dosfs::SetDrives, the Windows directory,
// the budget limit); tests of the kernel alone call these directly.
#pragma once

#include <string>

namespace plat::kernel {

// Frees whatever an earlier run left, clears the fault counters, restores the default
// drive table (C: is the host root) and forgets the Windows directory.
void Initialize();
// Frees every live global and local block, closes every open file and drops the procedure
// instances. Safe with objects still live and safe to call twice.
void Shutdown();

// The host directory in which bare profile file names (qw.ini) live.
void SetWindowsDir(std::string hostDir);
const std::string& WindowsDir();

}  // namespace plat::kernel
