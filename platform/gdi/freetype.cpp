// Loads FreeType with dlopen and resolves the functions of FreeTypeApi (see gdi/freetype.h).
// The library stays loaded for the rest of the run, as the faces opened from it do.
#include "gdi/freetype.h"

#include <dlfcn.h>

#include <optional>

namespace plat::gdi {

namespace {

constexpr const char* kLibraryName = "libfreetype.so.6";
bool g_simulateMissing = false;

template <typename Function>
bool Resolve(void* library, Function& function, const char* name) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

std::optional<FreeTypeApi> Load() {
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  FreeTypeApi api{};
#define QW_FT_RESOLVE(name) Resolve(library, api.name, "FT_" #name)
  bool complete = QW_FT_RESOLVE(Init_FreeType) && QW_FT_RESOLVE(Done_FreeType) &&
                  QW_FT_RESOLVE(Open_Face) && QW_FT_RESOLVE(Done_Face) &&
                  QW_FT_RESOLVE(Set_Char_Size) && QW_FT_RESOLVE(Get_Char_Index) &&
                  QW_FT_RESOLVE(Load_Char) && QW_FT_RESOLVE(Load_Glyph);
#undef QW_FT_RESOLVE
  if (!complete) {
    dlclose(library);
    return std::nullopt;
  }
  return api;
}

}  // namespace

const FreeTypeApi* FreeType() {
  if (g_simulateMissing) return nullptr;
  static const std::optional<FreeTypeApi> api = Load();
  return api ? &*api : nullptr;
}

void SimulateMissingFreeType(bool missing) {
  g_simulateMissing = missing;
}

}  // namespace plat::gdi
