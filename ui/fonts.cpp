#include "ui/fonts.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

struct CachedFont {
  std::wstring family;
  float emPixels;
  std::unique_ptr<Gdiplus::FontFamily> familyObject;
  std::unique_ptr<Gdiplus::Font> font;
};

// A handful of entries (one per text size on screen): a list is the simplest lookup.
std::vector<CachedFont>& Cache() {
  static std::vector<CachedFont> cache;
  return cache;
}

const Gdiplus::Font& FontOf(const wchar_t* family, float emPixels) {
  for (const CachedFont& entry : Cache()) {
    if (entry.emPixels == emPixels && entry.family == family) return *entry.font;
  }
  CachedFont entry{family, emPixels, std::make_unique<Gdiplus::FontFamily>(family), nullptr};
  entry.font = std::make_unique<Gdiplus::Font>(entry.familyObject.get(), emPixels,
                                               Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  Cache().push_back(std::move(entry));
  return *Cache().back().font;
}

}  // namespace

const Gdiplus::Font& TextFont(float emPixels) { return FontOf(L"Microsoft YaHei", emPixels); }

const Gdiplus::Font& MarkFont(float emPixels) { return FontOf(L"Arial", emPixels); }

void ReleaseFonts() { Cache().clear(); }

}  // namespace ui
