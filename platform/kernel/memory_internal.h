// Internal queries on memory blocks, for tests and leak reports.
#pragma once

#include "win16/types.h"

namespace plat::kernel {

// The lock count of a live global block (every GlobalLock minus every GlobalUnlock), or -1
// for a handle that names no live block.
int LockCount(HGLOBAL mem);
// The same for a local block.
int LocalLockCount(HLOCAL mem);

}  // namespace plat::kernel
