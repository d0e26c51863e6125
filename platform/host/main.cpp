// The program's entry: names the program to the platform, then runs the Linux start-up that
// sets the platform up and calls WinMain.
#include "platform/core/identity.h"
#include "platform/host/host.h"

// The long title of the program's string table, the caption of its message boxes.
constexpr unsigned kLongTitleString = 1510;

int main(int argc, char** argv) {
  plat::SetIdentity({"qwviewer", QW_VERSION,
                     "View GIF files: one picture, or several files of one directory as a slide "
                     "show.\n",
                     kLongTitleString});
  return plat::host::Run(argc, argv, WinMain);
}
