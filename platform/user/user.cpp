// USER's set-up and tear-down.

#include "user/user.h"

#include "user/wnd.h"

namespace plat::user {

void SetBatchMode(bool batch);  // msgbox.cpp

void Initialize(const Config& config) {
  ClearQueue();
  ClearKeyState();
  ClearFocusState();
  ClearClasses();
  SetBatchMode(!config.batchOutput.empty());
}

void Shutdown() {
  DestroyAllWindows();
  ClearQueue();
  ClearKeyState();
  ClearClasses();
}

}  // namespace plat::user
