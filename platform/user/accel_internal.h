// Building accelerator tables from resource tables, for the resource loader.
#pragma once

#include <vector>

#include "win16/user.h"

namespace plat::user {

struct AccelSpec {
  BYTE flags = 0;  // FVIRTKEY, FSHIFT, FCONTROL, FALT, FNOINVERT
  WORD key = 0;    // a virtual key with FVIRTKEY, else a character
  WORD command = 0;
};

HACCEL BuildAccelerators(const std::vector<AccelSpec>& entries);

}  // namespace plat::user
