// The window as the keyboard, screen readers, high contrast and large text meet it: focus order
// per phase, what each part is called, the colours' contrast, the layout at every text size.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/accessible_model.h"
#include "core/element_table.h"
#include "core/layout.h"
#include "core/palette.h"
#include "core/ui_element.h"

namespace core {
namespace {

// The elements as the window makes them from the table.
ElementList MakeElements() {
  ElementList list;
  for (const ElementRow& row : kElementTable) list.push_back(MakeElement(row));
  return list;
}

// Linear search by id that throws when the id is absent, so a wrong id fails the test rather than
// using a missing element. The entries are reached through ->, so even a const list hands back an
// element the caller may change.
UiElement& At(const ElementList& list, std::int32_t id) {
  for (const auto& element : list) {
    if (element->id == id) return *element;
  }
  throw std::runtime_error("no element " + std::to_string(id));
}

// Each phase as the window's screen and commands leave the elements.
enum class Phase {
  Fetching,
  Ready,
  AgreementUnchecked,
  AdvancedOpen,
  InstallBegun,
  Installing,
  Finished,
  Failed
};

// Builds each phase from the table's defaults rather than from the previous phase. Fetching
// applies nothing here, so the install button keeps its table state and the version tag stays
// hidden; every other phase makes the button Normal and shows the tag with a version text.
ElementList InPhase(Phase phase) {
  ElementList list = MakeElements();
  auto& install = At(list, kInstallButtonId);
  auto& tag = At(list, kVersionTagId);
  if (phase != Phase::Fetching) {
    install.state = ElementState::Normal;
    // Any version text serves; the describe test expects it inside the tag's spoken name.
    tag.label = "1.0.0.7";
    tag.visible = true;
  }
  if (phase == Phase::AgreementUnchecked) {
    // The table leaves the box ticked, as the Ready describe row expects; the cast relies on this
    // id being a check box element in the table.
    static_cast<CheckboxElement&>(At(list, kAgreementCheckboxId)).checked = false;
  }
  if (phase == Phase::AdvancedOpen) At(list, kChangeDirButtonId).visible = true;
  // Both phases hide the check box, but only InstallBegun keeps the advanced button; the next step
  // hides it for Installing.
  if (phase == Phase::InstallBegun || phase == Phase::Installing) {
    install.state = ElementState::Disabled;
    At(list, kAgreementCheckboxId).visible = false;
  }
  if (phase == Phase::Installing || phase == Phase::Finished || phase == Phase::Failed) {
    for (std::int32_t id :
         {kInstallButtonId, kAdvancedButtonId, kChangeDirButtonId, kAgreementCheckboxId}) {
      At(list, id).visible = false;
    }
    // Finished and Failed keep the progress bar hidden, so only Installing shows it.
    At(list, kProgressBarId).visible = phase == Phase::Installing;
  }
  if (phase == Phase::Finished) At(list, kEnterOfficeButtonId).visible = true;
  if (phase == Phase::Failed) install.visible = true;  // the run's end brings it back
  return list;
}

// Each row lists what FocusOrder must return: the visible, enabled controls in reading order. The
// install-begun row also leaves out the agreement link, which InPhase does not hide itself, so the
// expected order ties the link to its check box.
TEST(FocusOrderTest, VisibleEnabledControlsInReadingOrderPerPhase) {
  const std::int32_t close = kCloseButtonId, tag = kVersionTagId, install = kInstallButtonId,
                     box = kAgreementCheckboxId, link = kAgreementLinkId,
                     advanced = kAdvancedButtonId, change = kChangeDirButtonId,
                     enter = kEnterOfficeButtonId;
  const struct {
    const char* name;
    Phase phase;
    std::vector<std::int32_t> order;
  } rows[] = {
      {"fetching: the install button cannot be used yet",
       Phase::Fetching,
       {close, box, link, advanced}},
      {"ready", Phase::Ready, {close, tag, install, box, link, advanced}},
      {"agreement unchecked: still reachable",
       Phase::AgreementUnchecked,
       {close, tag, install, box, link, advanced}},
      {"advanced panel open",
       Phase::AdvancedOpen,
       {close, tag, install, box, link, advanced, change}},
      {"install begun", Phase::InstallBegun, {close, tag, advanced}},
      {"installing", Phase::Installing, {close, tag}},
      {"finished", Phase::Finished, {close, tag, enter}},
      {"failed", Phase::Failed, {close, tag, install}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(FocusOrder(InPhase(row.phase)), row.order) << row.name;
  }
}

// With the order 3, 1, 7: forward from 3 gives 1, forward from 7 wraps to 3, backwards from 3
// wraps to 7. Starting from 0 (no focus) or from 5 (not in the order) gives the first id going
// forward and the last going back; an empty order gives 0.
TEST(FocusOrderTest, TabWrapsAndStartsFromNothing) {
  const std::vector<std::int32_t> order = {3, 1, 7};
  const struct {
    std::int32_t from;
    bool backwards;
    std::int32_t to;
  } rows[] = {{3, false, 1}, {7, false, 3}, {3, true, 7},  {1, true, 3},
              {0, false, 3}, {0, true, 7},  {5, false, 3}, {5, true, 7}};
  for (const auto& row : rows) {
    EXPECT_EQ(NextFocus(order, row.from, row.backwards), row.to)
        << row.from << (row.backwards ? " back" : " forward");
  }
  EXPECT_EQ(NextFocus({}, 3, false), 0);
}

TEST(DescribeTest, NamesRolesStatesAndActions) {
  ElementList list = InPhase(Phase::Ready);
  // Hidden in this phase, yet its value is still described: 0.374 is expected to read "37%".
  static_cast<ProgressBarElement&>(At(list, kProgressBarId)).progress = 0.374f;
  At(list, kStatusLineId).label = "正在下载: a.dll";
  At(list, kStatusLineId).visible = true;
  // The box Describe reports for the agreement link; the last checks confirm the item carries it
  // and that the unknown id 99 has part number 0.
  const Bounds link{300, 233, 48, 16};
  const struct {
    std::int32_t id;
    const char* name;
    AccessibleRole role;
    bool visible, focusable, checked, unavailable;
    const char* value;
    const char* action;
  } rows[] = {
      {kCloseButtonId, "关闭", AccessibleRole::PushButton, true, true, false, false, "", "按下"},
      {kVersionTagId, "版本 1.0.0.7，查看更新记录", AccessibleRole::Link, true, true, false, false,
       "", "打开"},
      {kInstallButtonId, "立即安装", AccessibleRole::PushButton, true, true, false, false, "",
       "按下"},
      {kEnterOfficeButtonId, "进入Office", AccessibleRole::PushButton, false, false, false, false,
       "", "按下"},
      {kProgressBarId, "安装进度", AccessibleRole::ProgressBar, false, false, false, false, "37%",
       ""},
      {kAgreementCheckboxId, "已阅读并同意 用户协议", AccessibleRole::CheckBox, true, true, true,
       false, "", "取消勾选"},
      {kAgreementLinkId, "用户协议", AccessibleRole::Link, true, true, false, false, "", "打开"},
      {kStatusLineId, "正在下载: a.dll", AccessibleRole::StaticText, true, false, false, false, "",
       ""},
      {kAdvancedButtonId, "高级设置", AccessibleRole::PushButton, true, true, false, false, "",
       "按下"},
      {kInstallPathId, "", AccessibleRole::StaticText, false, false, false, false, "", ""},
      {kChangeDirButtonId, "更改 >", AccessibleRole::PushButton, false, false, false, false, "",
       "按下"},
  };
  // The rows follow kReadingOrder one for one, so each row's position checks both its place in the
  // reading order and its part number, which is that position plus one.
  ASSERT_EQ(std::size(rows), kReadingOrder.size());
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    EXPECT_EQ(kReadingOrder[i], row.id) << "reading order";
    EXPECT_EQ(PartNumber(row.id), static_cast<std::int32_t>(i) + 1);
    // The install button is passed as the focused id, so it alone must report focused.
    const AccessibleItem item = Describe(list, row.id, kInstallButtonId, link);
    SCOPED_TRACE(row.name);
    EXPECT_EQ(item.name, row.name);
    EXPECT_EQ(item.role, row.role);
    EXPECT_EQ(item.visible, row.visible);
    EXPECT_EQ(item.focusable, row.focusable);
    EXPECT_EQ(item.focused, row.id == kInstallButtonId);
    EXPECT_EQ(item.checked, row.checked);
    EXPECT_EQ(item.unavailable, row.unavailable);
    EXPECT_EQ(item.value, row.value);
    EXPECT_EQ(item.defaultAction, row.action);
  }
  EXPECT_TRUE(Describe(list, kAgreementLinkId, 0, link).bounds.Contains(300, 233));
  EXPECT_EQ(PartNumber(99), 0);
}

// In Fetching the table's install button is disabled: it reads as unavailable and is neither
// focusable nor focused even when named as the focus. An unticked box offers the opposite default
// action to a ticked one.
TEST(DescribeTest, ADisabledInstallButtonIsUnavailableAndTakesNoFocus) {
  const ElementList list = InPhase(Phase::Fetching);
  const AccessibleItem item = Describe(list, kInstallButtonId, kInstallButtonId, {});
  EXPECT_TRUE(item.unavailable);
  EXPECT_FALSE(item.focusable);
  EXPECT_FALSE(item.focused);
  const ElementList unticked = InPhase(Phase::AgreementUnchecked);
  EXPECT_EQ(Describe(unticked, kAgreementCheckboxId, 0, {}).defaultAction, "勾选");
}

TEST(ElementAtTest, StaticTextsAreNeverHit) {
  ElementList list = InPhase(Phase::Ready);
  // Given bounds and text so a miss cannot come from an empty or zero-sized line: the point 10,
  // 260 lies inside it.
  At(list, kStatusLineId).bounds = {0, 255, 480, 20};
  At(list, kStatusLineId).label = "安装完成！";
  EXPECT_EQ(ElementAt(list, 10, 260), nullptr) << "the pointer drags the window there";
}

// Windows' high-contrast schemes (the classic four and the Windows 11 themes): every text
// against what it is drawn on at 4.5:1 at least, the focus ring and the shapes at 3:1.
TEST(PaletteTest, HighContrastSchemesKeepEveryTextReadable) {
  // Each scheme gives eight colours in the order of SystemColours' fields; HighContrastPalette
  // builds the whole palette from them.
  const struct {
    const char* name;
    SystemColours colours;
  } schemes[] = {
      {"High Contrast Black",
       {0xFF000000, 0xFFFFFFFF, 0xFF1AEBFF, 0xFF000000, 0xFFFFFF00, 0xFF3FF23F, 0xFF000000,
        0xFFFFFFFF}},
      {"High Contrast White",
       {0xFFFFFFFF, 0xFF000000, 0xFF37006E, 0xFFFFFFFF, 0xFF00009F, 0xFF600000, 0xFFFFFFFF,
        0xFF000000}},
      {"Aquatic",
       {0xFF202020, 0xFFFFFFFF, 0xFF8EE3F0, 0xFF263B50, 0xFF75E9FC, 0xFFA6A6A6, 0xFF202020,
        0xFFFFFFFF}},
      {"Desert",
       {0xFFFFFAEF, 0xFF3D3D3D, 0xFF903909, 0xFFFFF5E3, 0xFF1C5E75, 0xFF676767, 0xFFFFFAEF,
        0xFF202020}},
      {"Dusk",
       {0xFF2D3236, 0xFFFFFFFF, 0xFFA1BFDE, 0xFF212D3B, 0xFF70EBDE, 0xFFA6A6A6, 0xFF2D3236,
        0xFFFFFFFF}},
      {"Night sky",
       {0xFF000000, 0xFFFFFFFF, 0xFFD6B4FD, 0xFF2B2B2B, 0xFF8080FF, 0xFFA6A6A6, 0xFF000000,
        0xFFFFFFFF}},
  };
  for (const auto& scheme : schemes) {
    SCOPED_TRACE(scheme.name);
    const Palette p = HighContrastPalette(scheme.colours);
    const struct {
      const char* what;
      Argb fore, back;
      double least;
    } pairs[] = {
        {"title", p.title, p.background, 4.5},
        {"status line", p.statusText, p.background, 4.5},
        {"install path", p.pathText, p.pathBoxFill, 4.5},
        {"button", p.primaryText[0], p.primaryFill[0], 4.5},
        {"button under the pointer", p.primaryText[1], p.primaryFill[1], 4.5},
        {"button pressed", p.primaryText[2], p.primaryFill[2], 4.5},
        {"link", p.linkText, p.background, 4.5},
        {"link under the pointer", p.linkTextHover, p.background, 4.5},
        {"agreement", p.checkboxText, p.background, 4.5},
        {"agreement link", p.agreementLink, p.background, 4.5},
        {"version tag", p.tagText, p.tagNewer, 4.5},
        {"version tag under the pointer", p.tagTextHover, p.tagNewerHover, 4.5},
        {"close cross", p.closeCross, p.background, 3.0},
        {"close cross under the pointer", p.closeHotCross, p.closeHotFill, 3.0},
        {"check box outline", p.checkboxOutline, p.background, 3.0},
        {"tick", p.tick, p.checkboxFill, 3.0},
        {"progress", p.bar, p.background, 3.0},
        {"focus ring", p.focusRing, p.background, 3.0},
        {"window border", p.border, p.background, 3.0},
    };
    // Any pair below its least ratio fails and names the pair; the scheme's name comes from the
    // trace above.
    for (const auto& pair : pairs) {
      EXPECT_GE(ContrastRatio(pair.fore, pair.back), pair.least) << pair.what;
    }
  }
}

// Black on white is the largest ratio, 21, and a colour against itself the smallest, 1; grey
// 0x767676 on white sits just above the 4.5 text threshold.
TEST(PaletteTest, ContrastRatioAndTheProductsFocusRing) {
  EXPECT_NEAR(ContrastRatio(0xFF000000, 0xFFFFFFFF), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(0xFFFFFFFF, 0xFFFFFFFF), 1.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(0xFF767676, 0xFFFFFFFF), 4.54, 0.01);
  const Palette p = ProductPalette();
  EXPECT_GE(ContrastRatio(p.focusRing, p.background), 3.0);
  // Only the focus ring is bound by contrast here; the primary fill must stay the product's exact
  // colour.
  EXPECT_EQ(p.primaryFill[0], 0xFF07C160u) << "the product's own colours stay";
}

// Percentages are clamped into 100 to 225: 0, 99 and -5 give 1.0, while 226 and 4294967295, the
// largest DWORD, give 2.25. The parameter is 64-bit, so that value reaches the function unchanged.
TEST(LayoutTest, TextSizeReadFromTheRegistryValue) {
  const struct {
    std::int64_t percent;
    float scale;
  } rows[] = {{100, 1.0f}, {150, 1.5f},  {225, 2.25f}, {0, 1.0f},
              {99, 1.0f},  {226, 2.25f}, {-5, 1.0f},   {4294967295LL, 2.25f}};
  for (const auto& row : rows) EXPECT_FLOAT_EQ(TextScaleFromPercent(row.percent), row.scale);
}

// Half-open boxes: two that only touch, such as when a.x + a.width equals b.x, do not overlap.
bool Overlap(const Bounds& a, const Bounds& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// True when b lies within a width by height window whose origin is 0, 0; reaching the far edge
// exactly is still inside.
bool Inside(const Bounds& b, std::int32_t width, std::int32_t height) {
  return b.x >= 0 && b.y >= 0 && b.x + b.width <= width && b.y + b.height <= height;
}

// At every text size and display scale: nothing leaves the window, no two things that are seen
// together overlap, and every box that holds text grew with the text.
TEST(LayoutTest, LargerTextGrowsTheWindowWithoutCutsOrOverlaps) {
  for (float display : {1.0f, 1.5f}) {
    for (float text : {1.0f, 1.5f, 2.25f}) {
      SCOPED_TRACE(testing::Message() << "display " << display << ", text " << text);
      const Scales scales = MakeScales(display, text);
      const WindowLayout l = ComputeLayout(scales);
      // The tag's size is passed in rather than measured, growing in step with scales.text.
      const Bounds tag = VersionTagBounds(scales, l.width, 55.0f * scales.text / 10.0f * 1.3f,
                                          14.0f * scales.text / 10.0f * 1.3f);
      const std::map<std::string, Bounds> closed = {{"close", l.closeButton},
                                                    {"logo", l.logo},
                                                    {"version tag", tag},
                                                    {"install", l.installButton},
                                                    {"agreement", l.agreementCheckbox},
                                                    {"status", l.statusLine},
                                                    {"advanced", l.advancedButton}};
      for (const auto& [name, b] : closed) {
        EXPECT_TRUE(Inside(b, l.width, l.height)) << name;
      }
      EXPECT_TRUE(Inside(l.progressBar, l.width, l.height));
      // The advanced panel's parts lie in the strip the window gains when expanded: inside the
      // expanded height but at or below the closed height.
      for (const Bounds& b : {l.installPathBox, l.installPathText, l.changeDirButton}) {
        EXPECT_TRUE(Inside(b, l.width, l.heightExpanded));
        EXPECT_GE(b.y, l.height) << "the panel is below the closed window's edge";
      }
      EXPECT_FALSE(Overlap(l.installPathBox, l.changeDirButton));
      // Each unordered pair of closed-window parts is checked once, because the inner loop starts
      // just after the outer one.
      for (auto a = closed.begin(); a != closed.end(); ++a) {
        for (auto b = std::next(a); b != closed.end(); ++b) {
          // The product's design at 100 %: the advanced link's box reaches 10 into the status
          // line's (their texts do not meet).
          if (text == 1.0f && a->first == "advanced" && b->first == "status") continue;
          EXPECT_FALSE(Overlap(a->second, b->second)) << a->first << " / " << b->first;
        }
      }
      EXPECT_FALSE(Overlap(l.progressBar, l.agreementCheckbox));
      // These boxes hold text, so each must be at least its 100 % size put through the text scale.
      EXPECT_GE(l.installButton.height, Scaled(scales.text, 40));
      EXPECT_GE(l.agreementCheckbox.width, Scaled(scales.text, 200));
      EXPECT_GE(l.statusLine.height, Scaled(scales.text, 20));
      EXPECT_GE(l.title.height, Scaled(scales.text, 35));
      EXPECT_LE(l.title.y + l.title.height, l.installButton.y);
      // The close button's distance from the right edge follows the display scale alone, whatever
      // the text size.
      EXPECT_EQ(l.width - l.closeButton.x, Scaled(display, 40)) << "the close button does not";
      // At 100 % text the window must match ComputeLayout for the display scale alone, the
      // product's own layout.
      if (text == 1.0f) {
        const WindowLayout product = ComputeLayout(display);
        EXPECT_EQ(l.width, product.width);
        EXPECT_EQ(l.height, product.height);
      }
    }
  }
  // The largest window (225 % text at 144 dpi) still fits a 1920 x 1080 screen above its
  // taskbar.
  const WindowLayout largest = ComputeLayout(MakeScales(1.5f, 2.25f));
  EXPECT_LE(largest.width, 1920);
  // The expanded height is the tallest the window gets, so it alone is checked against the
  // screen's height.
  EXPECT_LE(largest.heightExpanded, 1040);
}

}  // namespace
}  // namespace core
