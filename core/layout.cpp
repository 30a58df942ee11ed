#include "core/layout.h"

namespace core {

WindowLayout ComputeLayout(float s) {
  WindowLayout l{};
  const auto t = [s](float v) { return Scaled(s, v); };
  l.width = t(kWindowWidth);
  l.height = t(kWindowHeight);
  l.heightExpanded = t(kWindowHeightExpanded);
  l.cornerEllipse = t(kCornerEllipse);
  const std::int32_t w = l.width;
  l.closeButton = {w - t(40), 0, t(40), t(30)};
  l.installButton = {(w - t(180)) / 2, t(175), t(180), t(40)};
  l.agreementCheckbox = {(w - t(200)) / 2 + t(30), t(230), t(200), t(20)};
  const std::int32_t a = t(280) + t(8);
  l.changeDirButton = {a + (w - a - t(80)) / 2, t(305) + t(20), t(80), t(36)};
  l.advancedButton = {(w - t(80)) / 2, t(265), t(80), t(30)};
  l.enterOfficeButton = l.installButton;
  l.progressBar = {(w - t(240)) / 2, l.height - t(100), t(240), t(6)};
  const std::int32_t px = (w - t(280) - t(8) - t(80)) / 2;
  const std::int32_t py = t(305) + t(20);
  l.installPathBox = {px, py, t(280), t(36)};
  l.installPathText = {px + t(10), py, t(280) - t(20), t(36)};
  l.statusLine = {0, t(255), w, t(20)};
  return l;
}

}  // namespace core
