// Files dropped on a window: the backend's DropFiles event becomes WM_DROPFILES.
#pragma once

#include "backend/backend.h"

namespace plat::user {

// Posts WM_DROPFILES with a new HDROP to the target window when it accepts files and is
// enabled; a drop on any other window is ignored, as the desktop refuses it there.
void DeliverDroppedFiles(HWND target, const backend::Event& e);

}  // namespace plat::user
