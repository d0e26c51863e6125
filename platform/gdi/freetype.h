// FreeType, loaded the first time an outline font is built rather than linked: the library
// and the ones under it (libpng, brotli, libm) then cost nothing to a run that only draws
// the bitmap strikes, such as every batch conversion without plain-text blocks. The outline
// fonts call FreeType through the table below; its types come from FreeType's own header,
// so an entry that does not match FreeType's declaration fails to compile.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

namespace plat::gdi {

// The FreeType functions the outline fonts use.
struct FreeTypeApi {
  decltype(&::FT_Init_FreeType) Init_FreeType;
  decltype(&::FT_Done_FreeType) Done_FreeType;
  decltype(&::FT_Open_Face) Open_Face;
  decltype(&::FT_Done_Face) Done_Face;
  decltype(&::FT_Set_Char_Size) Set_Char_Size;
  decltype(&::FT_Get_Char_Index) Get_Char_Index;
  decltype(&::FT_Load_Char) Load_Char;
  decltype(&::FT_Load_Glyph) Load_Glyph;
};

// The functions, the library loaded on the first call; null when the library or one of its
// functions is missing (outline fonts then keep their metrics and draw nothing).
const FreeTypeApi* FreeType();

// For tests: while set, FreeType() gives null as it does when the library is not installed.
void SimulateMissingFreeType(bool missing);

}  // namespace plat::gdi
