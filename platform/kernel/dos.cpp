// The DOS drive and directory services (interrupt 21h functions 0Eh, 19h, 3Bh, 47h) over the
// drive table of dosfs.
#include <algorithm>

#include "core/bounded.h"
#include "kernel/dosfs.h"
#include "win16/kernel.h"

namespace {

constexpr int kMinimumLogicalDrives = 5;  // DOS never reports fewer (LASTDRIVE=E)
constexpr int kErrorPathNotFound = 3;
constexpr int kErrorInvalidDrive = 15;
constexpr int kErrorBufferTooSmall = 111;

}  // namespace

// Selecting a drive that is not mapped changes nothing, as DOS ignores it; the caller reads
// the current drive back to see whether it took. The count of logical drives covers the
// highest mapped letter and is at least 5.
int DosSelectDisk(int drive) {
  plat::dosfs::SelectDrive(drive);
  std::vector<int> drives = plat::dosfs::Drives();
  int highest = drives.empty() ? 0 : drives.back() + 1;
  return std::max(kMinimumLogicalDrives, highest);
}

int DosGetCurrentDisk() {
  return plat::dosfs::CurrentDrive();
}

int DosChangeDir(LPCSTR dosPath) {
  if (dosPath == nullptr) return kErrorPathNotFound;
  std::string_view path = dosPath;
  if (path.size() >= 2 && path[1] == ':') {
    char letter = static_cast<char>(path[0] | 0x20);
    if (letter < 'a' || letter > 'z' || !plat::dosfs::DriveExists(letter - 'a'))
      return kErrorInvalidDrive;
    if (path.size() == 2) return 0;  // the drive alone names its current directory
  }
  return plat::dosfs::ChangeDirectory(path) ? 0 : kErrorPathNotFound;
}

// A buffer too small for the path and its NUL is left untouched and reported as an error,
// where DOS would write its fixed 64 bytes.
int DosGetCurrentDir(int drive, char* buffer, int capacity) {
  int number = drive == 0 ? plat::dosfs::CurrentDrive() : drive - 1;
  auto dir = plat::dosfs::CurrentDirectory(number);
  if (!dir) return kErrorInvalidDrive;
  if (buffer == nullptr || capacity <= 0 || dir->size() + 1 > static_cast<std::size_t>(capacity))
    return kErrorBufferTooSmall;
  plat::CopyBounded(buffer, capacity, *dir);
  return 0;
}

DWORD DosDriveMask() {
  DWORD mask = 0;
  for (int drive : plat::dosfs::Drives()) mask |= DWORD{1} << drive;
  return mask;
}
