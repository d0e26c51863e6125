// The combobox control ("COMBOBOX"). Registered so that dialog templates naming it get the class;
// its behaviour follows.

#include "user/dialog_internal.h"
#include "user/wnd.h"

namespace plat::user {

void RegisterComboBoxClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "COMBOBOX";
  RegisterClass(&wc);
}

}  // namespace plat::user
