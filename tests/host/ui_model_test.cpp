/*
 * Tests the installer window model. ElementAt performs the hit test over a list of UiElements, and
 * kElementTable is the fixed list of window elements with their ids, kinds and initial state.
 * ComputeLayout gives pixel rectangles for a display scale, and CenteredOrigin centres the window.
 * The layout and the table are checked against literal numbers, so any change to either shows up
 * here.
 */
#include <gtest/gtest.h>

#include "core/element_table.h"
#include "core/layout.h"
#include "core/ui_element.h"

namespace core {
namespace {

// A plain element: the hit test belongs to the base class.
struct PlainElement : UiElement {
  // Sets the base fields directly and keeps the base class's hit test unchanged.
  PlainElement(Bounds b, bool isVisible) : UiElement(ElementKind::LinkButton) {
    bounds = b;
    visible = isVisible;
  }
};

// Bounds are x, y, width, height with half-open edges, so {10,10,20,20} covers 10 through 29 and a
// probe at 30 misses. At 25,25 both visible elements contain the point and the first in the list
// wins. The hidden element is never hit, and an empty list gives nullptr.
TEST(ElementAtTest, HalfOpenEdgesHiddenElementsAndListOrder) {
  std::vector<std::unique_ptr<UiElement>> list;
  list.push_back(std::make_unique<PlainElement>(Bounds{10, 10, 20, 20}, true));
  list.push_back(std::make_unique<PlainElement>(Bounds{20, 20, 20, 20}, true));
  list.push_back(std::make_unique<PlainElement>(Bounds{100, 100, 10, 10}, false));
  UiElement* first = list[0].get();
  UiElement* overlapping = list[1].get();
  struct Probe {
    int x, y;
    UiElement* expected;
  } probes[] = {
      {10, 10, first},     {29, 29, first},       {30, 10, nullptr},     {10, 30, nullptr},
      {25, 25, first},     {30, 30, overlapping}, {39, 39, overlapping}, {40, 39, nullptr},
      {105, 105, nullptr}, {9, 10, nullptr},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(ElementAt(list, p.x, p.y), p.expected) << p.x << "," << p.y;
  }
  EXPECT_EQ(ElementAt({}, 0, 0), nullptr);
}

// Table order is creation order and differs from id order. Index 3 is the install button, disabled
// and carrying its label. Index 4 is the agreement checkbox, checked and carrying its prefix text.
// Indices 5, 7, 8 and 9 start hidden.
TEST(ElementTableTest, InstancesInCreationOrderWithIdsAndFlags) {
  const std::vector<std::pair<std::string, std::int32_t>> expected = {
      {"statusLine", 11},    {"installPath", 12},      {"closeButton", 3},
      {"installButton", 1},  {"agreementCheckbox", 7}, {"changeDirButton", 2},
      {"advancedButton", 6}, {"enterOfficeButton", 5}, {"progressBar", 4},
      {"versionTag", 10}};
  ASSERT_EQ(kElementTable.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(kElementTable[i].name, expected[i].first);
    EXPECT_EQ(kElementTable[i].id, expected[i].second);
  }
  EXPECT_EQ(kElementTable[0].kind, ElementKind::StaticText);
  EXPECT_EQ(kElementTable[1].kind, ElementKind::StaticText);
  EXPECT_EQ(kElementTable[3].state, ElementState::Disabled);
  EXPECT_STREQ(kElementTable[3].label, "立即安装");
  EXPECT_TRUE(kElementTable[4].checked);
  EXPECT_STREQ(kElementTable[4].prefixText, "已阅读并同意 ");
  EXPECT_FALSE(kElementTable[5].visible);
  EXPECT_FALSE(kElementTable[7].visible);
  EXPECT_FALSE(kElementTable[8].visible);
  EXPECT_FALSE(kElementTable[9].visible);
}

// Lets rows be written as brace lists and compared field by field with a Bounds.
struct Rect {
  int x, y, w, h;
  bool operator==(const Bounds& b) const {
    return x == b.x && y == b.y && w == b.width && h == b.height;
  }
};

// Each number is the scale-1.0 value multiplied by the scale and truncated, each value scaled on
// its own; for example, the install button's y at 1.25 is 175 × 1.25 = 218.75, which becomes 218.
// The close button's right edge always equals the window width, as in 440 + 40 = 480.
TEST(LayoutTest, RectanglesAtFourScales) {
  struct Row {
    float scale;
    int width, height, expanded, corner;
    Rect close, install, checkbox, change, advanced, progress, pathBox, pathText, status;
  } rows[] = {
      {1.0f,
       480,
       305,
       390,
       10,
       {440, 0, 40, 30},
       {150, 175, 180, 40},
       {170, 230, 200, 20},
       {344, 325, 80, 36},
       {200, 265, 80, 30},
       {120, 205, 240, 6},
       {56, 325, 280, 36},
       {66, 325, 260, 36},
       {0, 255, 480, 20}},
      {1.25f,
       600,
       381,
       487,
       12,
       {550, 0, 50, 37},
       {187, 218, 225, 50},
       {212, 287, 250, 25},
       {430, 406, 100, 45},
       {250, 331, 100, 37},
       {150, 256, 300, 7},
       {70, 406, 350, 45},
       {82, 406, 325, 45},
       {0, 318, 600, 25}},
      // 112 dpi: 480 * (112/96) is 560 in single precision; wider intermediates give 559.
      {112.0f / 96.0f,
       560,
       355,
       454,
       11,
       {514, 0, 46, 35},
       {175, 204, 210, 46},
       {198, 268, 233, 23},
       {401, 378, 93, 42},
       {233, 309, 93, 35},
       {140, 239, 280, 7},
       {66, 378, 326, 42},
       {77, 378, 303, 42},
       {0, 297, 560, 23}},
      {1.5f,
       720,
       457,
       585,
       15,
       {660, 0, 60, 45},
       {225, 262, 270, 60},
       {255, 345, 300, 30},
       {516, 487, 120, 54},
       {300, 397, 120, 45},
       {180, 307, 360, 9},
       {84, 487, 420, 54},
       {99, 487, 390, 54},
       {0, 382, 720, 30}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.scale);
    const WindowLayout l = ComputeLayout(r.scale);
    EXPECT_EQ(l.width, r.width);
    EXPECT_EQ(l.height, r.height);
    EXPECT_EQ(l.heightExpanded, r.expanded);
    EXPECT_EQ(l.cornerEllipse, r.corner);
    EXPECT_TRUE(r.close == l.closeButton);
    EXPECT_TRUE(r.install == l.installButton);
    // The enter-office button occupies the same rectangle as the install button.
    EXPECT_TRUE(r.install == l.enterOfficeButton);
    EXPECT_TRUE(r.checkbox == l.agreementCheckbox);
    EXPECT_TRUE(r.change == l.changeDirButton);
    EXPECT_TRUE(r.advanced == l.advancedButton);
    EXPECT_TRUE(r.progress == l.progressBar);
    EXPECT_TRUE(r.pathBox == l.installPathBox);
    EXPECT_TRUE(r.pathText == l.installPathText);
    EXPECT_TRUE(r.status == l.statusLine);
  }
}

// Computes (screen − window) / 2 with integer division, so (1000 − 1025) / 2 = −12.5 becomes −12,
// not −13, and (1081 − 305) / 2 = 388.
TEST(LayoutTest, CentringTruncatesTowardZero) {
  EXPECT_EQ(CenteredOrigin(1000, 1025), -12);
  EXPECT_EQ(CenteredOrigin(1920, 480), 720);
  EXPECT_EQ(CenteredOrigin(1081, 305), 388);
}

}  // namespace
}  // namespace core
