/*
 * Hands out GDI+ fonts made once per family and pixel size: a lookup miss builds the family, then
 * a regular pixel-unit font from it, and appends both.
 */
#include "ui/fonts.h"

namespace ui {

const Gdiplus::Font& FontCache::Of(const wchar_t* family, float emPixels) {
  for (const Entry& entry : cache_) {
    if (entry.emPixels == emPixels && entry.family == family) return *entry.font;
  }
  Entry entry{family, emPixels, std::make_unique<Gdiplus::FontFamily>(family), nullptr};
  entry.font = std::make_unique<Gdiplus::Font>(entry.familyObject.get(), emPixels,
                                               Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  // References stay valid as the vector grows, because each Font sits on the heap behind its
  // unique_ptr.
  cache_.push_back(std::move(entry));
  return *cache_.back().font;
}

const Gdiplus::Font& FontCache::Text(float emPixels) { return Of(L"Microsoft YaHei", emPixels); }

const Gdiplus::Font& FontCache::Mark(float emPixels) { return Of(L"Arial", emPixels); }

}  // namespace ui
