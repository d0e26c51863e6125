// USER's set-up and tear-down.

#include "user/clipboard_internal.h"
#include "user/user.h"

#include "user/dialog_internal.h"
#include "user/wnd.h"

namespace plat::user {

void SetBatchMode(bool batch);  // msgbox.cpp

void Initialize(const Config& config) {
  ClearQueue();
  ClearKeyState();
  ClearFocusState();
  ClearClasses();
  ResetClipboard();
  SetBatchMode(!config.batchOutput.empty());
  RegisterSystemClasses();
}

void Shutdown() {
  ResetClipboard();
  DestroyAllWindows();
  ClearQueue();
  ClearKeyState();
  ClearClasses();
}

}  // namespace plat::user
