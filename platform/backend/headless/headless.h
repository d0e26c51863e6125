// The headless backend: the same window tree and pixels in memory, a virtual clock, input
// from a script, and in batch conversion the Enter key pressed for a program that has waited
// one virtual second for input.
#pragma once

#include <memory>
#include <optional>

#include "backend/backend.h"
#include "backend/script.h"

namespace plat::backend {

struct HeadlessOptions {
  int screenWidth = 640;
  int screenHeight = 480;
  bool batch = false;            // no script: press Enter after each idle virtual second
  std::optional<Script> script;  // none: the script counts as used up from the start
};

std::unique_ptr<Backend> MakeHeadlessBackend(HeadlessOptions options);

}  // namespace plat::backend
