// The window's fonts, made once per family and size: a GDI+ font looks its family up in the
// system's font list when it is made, a cost that each paint would otherwise pay again.
// Window thread only; owned by the window, released before GDI+ shuts down.
#pragma once
#include <windows.h>

#include <gdiplus.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {

class FontCache {
 public:
  // "Microsoft YaHei", regular, emPixels high.
  const Gdiplus::Font& Text(float emPixels);
  // "Arial", regular: the registered mark beside the logo.
  const Gdiplus::Font& Mark(float emPixels);
  void Clear() { cache_.clear(); }

 private:
  struct Entry {
    std::wstring family;
    float emPixels;
    std::unique_ptr<Gdiplus::FontFamily> familyObject;
    std::unique_ptr<Gdiplus::Font> font;
  };
  const Gdiplus::Font& Of(const wchar_t* family, float emPixels);
  // A handful of entries (one per text size on screen): a list is the simplest lookup.
  std::vector<Entry> cache_;
};

}  // namespace ui
