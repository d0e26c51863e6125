// The clipboard: one set of formats with an owner window. Objects handed over with
// SetClipboardData belong to the clipboard from then on (they are not the task's leaks) and
// are deleted when the clipboard is emptied or the platform shuts down. At a CloseClipboard
// after a change, a backend that offers the clipboard to the host desktop gets its picture.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "backend/backend.h"
#include "core/handles.h"
#include "core/sizes.h"
#include "core/trace.h"
#include "core/zeroed.h"
#include "gdi/surface.h"
#include "user/clipboard_internal.h"
#include "win16/gdi.h"
#include "win16/kernel.h"
#include "win16/user.h"

namespace plat::user {
namespace {

struct ClipboardState {
  bool open = false;
  bool changed = false;  // emptied or given data since it was opened
  HWND owner = 0;
  std::vector<std::pair<UINT, HANDLE>> formats;  // in the order offered
};

ClipboardState& State() {
  static ClipboardState state;
  return state;
}

const char* FormatName(UINT format) {
  switch (format) {
    case CF_TEXT: return "CF_TEXT";
    case CF_BITMAP: return "CF_BITMAP";
    case CF_DIB: return "CF_DIB";
    case CF_PALETTE: return "CF_PALETTE";
    default: return "CF_UNKNOWN";
  }
}

// Gives an object back to the task and deletes it the way its kind is deleted.
void DeleteClipboardObject(HANDLE handle) {
  Kind kind = Handles().KindOf(handle);
  if (Object* object = Handles().Get(handle, kind); object != nullptr)
    object->clipboardOwned = false;
  switch (kind) {
    case Kind::Bitmap:
    case Kind::Palette: DeleteObject(handle); break;
    case Kind::Global: GlobalFree(handle); break;
    default: break;
  }
}

void DropContents() {
  for (auto& [format, handle] : State().formats) DeleteClipboardObject(handle);
  State().formats.clear();
}

}  // namespace

void ResetClipboard() {
  DropContents();
  State() = ClipboardState{};
}

HANDLE ClipboardData(UINT format) {
  for (auto& [f, handle] : State().formats)
    if (f == format) return handle;
  return 0;
}

namespace {

// The clipboard's CF_DIB as a BMP file: a file header, then the block as it stands; with
// its pixels in `image` when one is given. False when it holds no CF_DIB (or not a DIB).
bool ClipboardBmp(std::vector<std::uint8_t>& bmp, backend::ClipboardImage* image) {
  HGLOBAL dib = ClipboardData(CF_DIB);
  if (dib == 0) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(dib));
  if (bytes == nullptr) return false;
  DWORD size = GlobalSize(dib);
  BITMAPINFOHEADER header{};
  bool ok = size >= sizeof header;
  if (ok) std::memcpy(&header, bytes, sizeof header);
  // Colour table entries: biClrUsed when set, else 2^bits up to 8 bits per pixel.
  const std::size_t colors = header.biClrUsed != 0    ? header.biClrUsed
                             : header.biBitCount <= 8 ? (std::size_t{1} << header.biBitCount)
                                                      : 0;
  // The file header's 32-bit fields must hold the file's size and the bits' offset.
  const sizes::Size fileSize = sizes::FitDword(sizes::Add(sizeof(BITMAPFILEHEADER), size));
  const sizes::Size offBits = sizes::FitDword(
      sizes::Add(sizes::Add(sizeof(BITMAPFILEHEADER), header.biSize), sizes::Multiply(colors, 4)));
  ok = ok && fileSize && offBits && TryAssign(bmp, *fileSize, std::uint8_t{0});
  if (ok) {
    BITMAPFILEHEADER fileHeader{0x4D42, static_cast<DWORD>(*fileSize), 0, 0,
                                static_cast<DWORD>(*offBits)};
    std::memcpy(bmp.data(), &fileHeader, sizeof fileHeader);
    std::memcpy(bmp.data() + sizeof fileHeader, bytes, size);
  }
  if (ok && image != nullptr)
    ok = gdi::PackedDibToRgb(bytes, size, image->width, image->height, image->rgb);
  GlobalUnlock(dib);
  return ok;
}

// Offers the host desktop what the clipboard now holds, when the backend does so.
void OfferToDesktop() {
  backend::Backend& b = backend::Current();
  if (!b.OffersClipboard()) return;
  backend::ClipboardImage image;
  if (!ClipboardBmp(image.bmp, &image)) image = backend::ClipboardImage{};
  b.SetClipboard(std::move(image));
}

}  // namespace

bool WriteClipboardDib(const std::string& path) {
  std::vector<std::uint8_t> bmp;
  if (!ClipboardBmp(bmp, nullptr)) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bmp.data(), 1, bmp.size(), file) == bmp.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace plat::user

using plat::user::State;

BOOL OpenClipboard(HWND owner) {
  if (State().open) return FALSE;  // another caller holds it
  State().open = true;
  State().owner = owner;
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!State().open) return FALSE;
  plat::user::DropContents();
  State().changed = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  if (!State().open || data == 0) return 0;
  plat::Kind kind = plat::Handles().KindOf(data);
  plat::Object* object = plat::Handles().Get(data, kind);
  if (object == nullptr) return 0;
  for (auto& [f, handle] : State().formats) {
    if (f == format) {
      if (handle != data) plat::user::DeleteClipboardObject(handle);
      handle = data;
      object->clipboardOwned = true;
      State().changed = true;
      return data;
    }
  }
  State().formats.emplace_back(format, data);
  object->clipboardOwned = true;
  State().changed = true;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  if (!State().open) return 0;
  return plat::user::ClipboardData(format);
}

BOOL IsClipboardFormatAvailable(UINT format) {
  return plat::user::ClipboardData(format) != 0 ? TRUE : FALSE;
}

BOOL CloseClipboard() {
  if (!State().open) return FALSE;
  State().open = false;
  if (State().changed) plat::user::OfferToDesktop();
  State().changed = false;
  std::string list = "[";
  for (std::size_t i = 0; i < State().formats.size(); ++i) {
    if (i > 0) list += ",";
    list += "\"";
    list += plat::user::FormatName(State().formats[i].first);
    list += "\"";
  }
  list += "]";
  plat::trace::Event("clipboard").Json("formats", list);
  return TRUE;
}
