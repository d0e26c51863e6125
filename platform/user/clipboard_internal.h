// The clipboard as the rest of the platform sees it.
#pragma once

#include <string>

#include "win16/types.h"

namespace plat::user {

// Deletes what the clipboard holds and closes it (platform set-up and tear-down).
void ResetClipboard();
// The handle offered in a format, 0 when none, whether or not the clipboard is open.
HANDLE ClipboardData(UINT format);
// Writes the CF_DIB contents as a BMP file (the script's `clipboard` command); false when
// there is none or the file cannot be written.
bool WriteClipboardDib(const std::string& path);

}  // namespace plat::user
