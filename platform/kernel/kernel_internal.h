// What the kernel's set-up and tear-down call in its parts.
#pragma once

namespace plat::kernel {

// Frees every live global and local block and every procedure instance.
void FreeAllMemory();
// Closes every open file.
void CloseAllFiles();

}  // namespace plat::kernel
