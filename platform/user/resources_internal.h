// The objects behind icon and cursor handles, for the parts of USER and the backends that
// draw or show them. Both kinds are loaded for the task's life and are not counted as leaks.
#pragma once

#include "core/handles.h"
#include "win16/resdata.h"

namespace plat::res {

struct IconObject : Object {
  const IconResource* image = nullptr;
};

// The predefined cursors, by their IDC_ numbers (32512 arrow, 32513 I-beam, 32514 hour glass,
// 32515 cross, 32516 up arrow).
struct CursorObject : Object {
  int shape = 0;
};

// The image behind an icon handle, or nullptr for a handle that is no live icon.
const IconResource* IconImage(HICON icon);
// The IDC_ number behind a cursor handle, or 0.
int CursorShape(HCURSOR cursor);

}  // namespace plat::res
