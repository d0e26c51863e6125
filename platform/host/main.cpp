// The program's entry: the Linux start-up that sets the platform up and calls WinMain.
#include "platform/host/host.h"

int main(int argc, char** argv) {
  return plat::host::Run(argc, argv, WinMain);
}
