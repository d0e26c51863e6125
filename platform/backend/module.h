// The SDL backend as a module: found beside the running program (the build tree) or in the
// program's library directory (an installed program), opened with dlopen the first time a
// window is needed, and wrapped so that a script is delivered on its real clock.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "backend/backend.h"
#include "backend/script.h"

namespace plat::backend {

// The files the module is looked for in, in order: in `directory` alone when one is given,
// else beside the program and then in its library directory.
std::vector<std::string> SdlModuleCandidates(const std::string& directory);

// Opens the module and its display; nullptr with `error` set (a missing or broken module,
// no display).
// `scale` as SdlOptions::scale.
std::unique_ptr<Backend> OpenSdlModule(const std::string& directory, int scale,
                                       std::optional<Script> script, std::string* error);

}  // namespace plat::backend
