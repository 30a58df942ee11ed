// The logo image, loaded at start-up and drawn by every paint.
#pragma once
#include <windows.h>

#include <gdiplus.h>

#include <memory>

namespace ui {

// The logo from the embedded PNG (RCDATA 102 of module), else from "src\logo.png" in the
// current directory; null when neither gives a usable image.
std::unique_ptr<Gdiplus::Image> LoadLogo(HINSTANCE module);

}  // namespace ui
