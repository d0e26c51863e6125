#include "backend/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "backend/sdl/sdl_module.h"
#include "gdi/surface.h"
#include "win16/user.h"

#ifndef QW_MODULE_RELDIR
#error "QW_MODULE_RELDIR names the module directory relative to the program's directory"
#endif

namespace plat::backend {

namespace {

// The directory of the running program, from the kernel's link to it.
std::string ProgramDirectory() {
  std::vector<char> path(PATH_MAX + 1, '\0');
  ssize_t n = readlink("/proc/self/exe", path.data(), PATH_MAX);
  if (n <= 0) return std::string();
  std::string exe(path.data(), static_cast<std::size_t>(n));
  std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// The module's backend with the script, when there is one, delivered on the backend's own
// clock; the script's next command bounds a wait for host input.
class ModuleBackend final : public Backend {
 public:
  ModuleBackend(std::unique_ptr<Backend> host, std::optional<Script> script)
      : host_(std::move(host)), script_(std::move(script)) {}

  DWORD Ticks() override { return host_->Ticks(); }
  void Poll(bool queueBusy, int emptyPolls, std::vector<Event>& out) override {
    host_->Poll(queueBusy, emptyPolls, out);
    if (script_) script_->Poll(host_->Ticks(), out);
  }
  void WaitForInput(DWORD limit) override {
    if (script_) {
      DWORD now = host_->Ticks();
      DWORD wake = script_->WakeTime(now);
      if (wake <= now) return;
      limit = std::min(limit, wake - now);
    }
    host_->WaitForInput(limit);
  }
  bool WantsPresent() override { return host_->WantsPresent(); }
  void Present(const PresentedWindow& window, const gdi::Surface& surface) override {
    host_->Present(window, surface);
  }
  void SetTitle(HWND window, const std::string& text) override { host_->SetTitle(window, text); }
  void WindowDestroyed(HWND window) override { host_->WindowDestroyed(window); }
  void Beep() override { host_->Beep(); }
  bool OffersClipboard() override { return host_->OffersClipboard(); }
  void SetClipboard(ClipboardImage&& image) override { host_->SetClipboard(std::move(image)); }
  SIZE ScreenSize() override { return host_->ScreenSize(); }

 private:
  std::unique_ptr<Backend> host_;
  std::optional<Script> script_;
};

// The entry point of the first candidate that exists: a broken module there is reported,
// never passed over for another. The module stays loaded for the process's life (its
// backend's code must outlive every use).
SdlModuleEntry LoadEntry(const std::string& directory, std::string* error) {
  static SdlModuleEntry entry = nullptr;
  if (entry != nullptr) return entry;
  std::string problems;
  for (const std::string& file : SdlModuleCandidates(directory)) {
    if (access(file.c_str(), F_OK) != 0) continue;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      problems = "cannot load the SDL backend module: " + std::string(why ? why : file);
      break;
    }
    entry = reinterpret_cast<SdlModuleEntry>(dlsym(handle, kSdlModuleEntry));
    if (entry == nullptr) {
      problems = file + " is not the SDL backend module (no " + kSdlModuleEntry + ")";
      dlclose(handle);
    }
    break;
  }
  if (entry == nullptr && error != nullptr) {
    if (problems.empty()) {
      problems = std::string("the SDL backend module ") + kSdlModuleFile + " is missing (looked in";
      for (const std::string& file : SdlModuleCandidates(directory)) problems += " " + file;
      problems += ")";
    }
    *error = problems;
  }
  return entry;
}

}  // namespace

std::vector<std::string> SdlModuleCandidates(const std::string& directory) {
  if (!directory.empty()) return {directory + "/" + kSdlModuleFile};
  std::string dir = ProgramDirectory();
  if (dir.empty()) return {};
  // QW_MODULE_RELDIR: the install's library directory relative to its program directory.
  return {dir + "/" + kSdlModuleFile, dir + "/" QW_MODULE_RELDIR "/" + kSdlModuleFile};
}

std::unique_ptr<Backend> OpenSdlModule(const std::string& directory, int scale,
                                       std::optional<Script> script, std::string* error) {
  SdlModuleEntry entry = LoadEntry(directory, error);
  if (entry == nullptr) return nullptr;
  SdlOptions options;
  options.surfaceToRgb = &gdi::SurfaceToRgb;
  options.drawCount = &gdi::DrawCount;
  options.sizingFrame = GetSystemMetrics(SM_CXFRAME);
  options.captionHeight = GetSystemMetrics(SM_CYCAPTION);
  options.scale = scale;
  std::unique_ptr<Backend> host(entry(options, error));
  if (!host) return nullptr;
  return std::make_unique<ModuleBackend>(std::move(host), std::move(script));
}

}  // namespace plat::backend
