// Between the class table (user/class.cpp) and the state file that shares the classes with
// the other instances (user/class_share.cpp).
#pragma once

#include <memory>
#include <string_view>

#include "user/wnd.h"
#include "win16/platform.h"

namespace plat::user {

// Class and export names compare case-insensitively.
bool SameName(std::string_view a, std::string_view b);
// The procedure the module's EXPORTS list names so; nullptr when none.
WNDPROC ExportedProc(std::string_view name);

// Turns sharing on for a run that takes the instance lock; the first instance empties the
// state file left by an earlier session.
void ConfigureClassSharing(const Config& config);
// Writes a class registered here to the state file (only one whose procedure is exported).
void PublishClass(const WindowClass& cls);
// Takes a class unregistered here out of the state file.
void WithdrawClass(std::string_view name);
// A class that another instance registered, made this instance's own (not yet in the
// table); nullptr when the state file has no such class or its procedure is not exported
// here.
std::shared_ptr<WindowClass> FindSharedClass(std::string_view name);

}  // namespace plat::user
