// Set-up and tear-down of the KERNEL services.
#include "kernel/kernel.h"

#include "core/faults_internal.h"
#include "kernel/dosfs.h"
#include "kernel/kernel_internal.h"

namespace plat::kernel {

namespace {
// While this is empty, ProfilePath places no bare file name, so key lookups give the default and
// writes fail.
std::string g_windowsDir;
}  // namespace

void Initialize() {
  Shutdown();
  ResetFaults();
  dosfs::SetDrives({});
  g_windowsDir.clear();
}

// The Windows directory outlives this call; Initialize clears it separately.
void Shutdown() {
  CloseAllFiles();
  FreeAllMemory();
}

void SetWindowsDir(std::string hostDir) {
  g_windowsDir = std::move(hostDir);
}

const std::string& WindowsDir() {
  return g_windowsDir;
}

}  // namespace plat::kernel
