// Placeholder for the Open and Save dialogs, which are built on their own: until they land
// both report a cancelled dialog. Delete this file when the dialogs define these.
#include "filedlg/filedlg.h"

std::int16_t tooManyFiles;

int RunOpenDialog() {
  return 0;
}
int RunSaveDialog() {
  return 0;
}
