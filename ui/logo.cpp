#include "ui/logo.h"

#include <shlwapi.h>

#include <string_view>

#include "win/handles.h"
#include "win/module_resource.h"

namespace ui {

namespace {

constexpr int kLogoResourceId = 102;

}  // namespace

std::unique_ptr<Gdiplus::Image> LoadLogo(HINSTANCE instance) {
  // GetLastStatus resets itself once read: keep only an image that loaded.
  const auto usable = [](Gdiplus::Image* image) {
    std::unique_ptr<Gdiplus::Image> owned(image);
    if (owned && owned->GetLastStatus() != Gdiplus::Ok) owned.reset();
    return owned;
  };
  const std::string_view png = win::RcData(instance, MAKEINTRESOURCEW(kLogoResourceId));
  if (png.empty()) return nullptr;
  // The image keeps its own reference to the stream, which holds a copy of the bytes.
  win::ComPtr<IStream> stream;
  *stream.put() =
      SHCreateMemStream(reinterpret_cast<const BYTE*>(png.data()), static_cast<UINT>(png.size()));
  return stream ? usable(Gdiplus::Image::FromStream(stream.get())) : nullptr;
}

}  // namespace ui
