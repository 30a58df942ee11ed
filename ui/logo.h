// The logo image, loaded at start-up and drawn by every paint.
#pragma once

namespace Gdiplus {
class Image;
}

namespace ui {
extern Gdiplus::Image* logoImage;
}
