// The logo image, loaded at start-up and drawn by every paint.
#pragma once
#include <windows.h>

namespace Gdiplus {
class Image;
}

namespace ui {

// Null when neither the embedded PNG nor "src\logo.png" could be loaded: decided once at
// start-up, so no paint draws the registered mark without the logo.
extern Gdiplus::Image* logoImage;

// The logo from the embedded PNG (RCDATA 102 of module), else from "src\logo.png" in the
// current directory; null when neither gives a usable image.
Gdiplus::Image* LoadLogo(HINSTANCE module);

}  // namespace ui
