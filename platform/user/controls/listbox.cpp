// The listbox control ("LISTBOX"). Registered so that dialog templates naming it get the class;
// its behaviour follows.

#include "user/dialog_internal.h"
#include "user/wnd.h"

namespace plat::user {

void RegisterListBoxClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "LISTBOX";
  RegisterClass(&wc);
}

}  // namespace plat::user
