// The logo image, loaded at start-up and drawn by every paint.
#pragma once
#include <windows.h>

#include <gdiplus.h>

#include <memory>

namespace ui {

// The logo from the embedded PNG (RCDATA 102 of module); null when it gives no usable image.
// Never from a file: the elevated installer's working folder is usually the user's Downloads
// folder, where anybody's "src\logo.png" could be waiting for the image decoder.
std::unique_ptr<Gdiplus::Image> LoadLogo(HINSTANCE module);

}  // namespace ui
