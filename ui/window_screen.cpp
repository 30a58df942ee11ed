#include "ui/window_screen.h"

#include <atomic>
#include <bit>
#include <cstdint>

#include "core/layout.h"
#include "engine/installer_state.h"
#include "ui/elements.h"
#include "ui/window.h"

namespace ui {
namespace {

enum class Operation : WPARAM {
  Status,
  Progress,
  IdleControls,
  FinishedControls,
  Offer,
  EnableInstall,
  All
};

// What the progress bar shows, as the window thread last set it (-1: not known), and whether the
// pre-install controls are hidden. A worker reports progress for every file but the value moves
// only every few files: it reads these to skip the round trip to the window thread when nothing
// on screen would change.
std::atomic<int> shownPercent{-1};
std::atomic<bool> preInstallHidden{false};

struct Offer {
  bool versionTagShown;
  const char* installLabel;
};

class Window final : public engine::Screen {
 public:
  void ShowStatus() override { Send(Operation::Status); }
  void ShowProgress(int percent) override {
    if (percent == shownPercent.load() && (!engine::Installing() || preInstallHidden.load())) {
      return;
    }
    Send(Operation::Progress, percent);
  }
  void ShowIdleControls() override { Send(Operation::IdleControls); }
  void ShowFinishedControls() override { Send(Operation::FinishedControls); }
  void ShowOffer(bool versionTagShown, const char* installLabel) override {
    Offer offer{versionTagShown, installLabel};
    Send(Operation::Offer, reinterpret_cast<LPARAM>(&offer));  // SendMessage waits for it
  }
  void EnableInstall() override { Send(Operation::EnableInstall); }
  void ShowAll() override { Send(Operation::All); }

 private:
  // From the window thread this is a plain call; from a worker it waits for the window thread.
  static void Send(Operation operation, LPARAM argument = 0) {
    if (!engine::WindowAlive()) return;
    SendMessageW(engine::mainWindow.load(), kScreenMessage, static_cast<WPARAM>(operation),
                 argument);
  }
};

// The progress bar with a margin for its anti-aliased edge: all that a progress value changes.
RECT ProgressBarArea() {
  const core::Bounds b = core::ComputeLayout(dpiScale).progressBar;
  return RECT{b.x - 2, b.y - 2, b.x + b.width + 2, b.y + b.height + 2};
}

void ShowProgress(HWND window, int percent) {
  auto* bar = Find<core::ProgressBarElement>(core::kProgressBarId);
  if (bar == nullptr) return;
  float fraction = static_cast<float>(percent) / 100.0f;
  if (fraction > 1.0f) fraction = 1.0f;
  // Compared as stored bits: the x87 unit keeps the fresh quotient wider than a float.
  const bool changed =
      bar->visible != (percent < 100) ||
      std::bit_cast<std::uint32_t>(bar->progress) != std::bit_cast<std::uint32_t>(fraction);
  bar->visible = percent < 100;
  bar->progress = fraction;
  shownPercent.store(percent);
  bool controlsHidden = false;
  if (engine::Installing()) {
    for (std::int32_t id : {core::kAdvancedButtonId, core::kInstallButtonId,
                            core::kChangeDirButtonId, core::kAgreementCheckboxId}) {
      core::UiElement* element = FindElement(id);
      if (element == nullptr) continue;
      controlsHidden = controlsHidden || element->visible;
      element->visible = false;
    }
  }
  preInstallHidden.store(engine::Installing());
  // The check phase reports every file but the percentage moves only every few files; a value
  // already on screen needs no second paint. Hidden controls need the whole window.
  if (controlsHidden) {
    PaintNow(window);
  } else if (changed) {
    const RECT area = ProgressBarArea();
    PaintNow(window, &area);
  }
}

void ShowIdleControls(HWND window) {
  ForgetShownProgress();
  for (std::int32_t id : {core::kInstallButtonId, core::kChangeDirButtonId}) {
    if (core::UiElement* button = FindElement(id)) {
      button->state = core::ElementState::Normal;
      button->visible = true;
    }
  }
  PaintNow(window);
}

void ShowFinishedControls(HWND window) {
  for (std::int32_t id :
       {core::kInstallButtonId, core::kChangeDirButtonId, core::kAdvancedButtonId}) {
    if (core::UiElement* hidden = FindElement(id)) hidden->visible = false;
  }
  if (core::UiElement* enter = FindElement(core::kEnterOfficeButtonId)) {
    enter->visible = true;
    enter->state = core::ElementState::Normal;
  }
  PaintNow(window);
}

void ShowOffer(const Offer& offer) {
  if (core::UiElement* tag = FindElement(core::kVersionTagId); tag && offer.versionTagShown) {
    tag->visible = true;
  }
  if (core::UiElement* install = FindElement(core::kInstallButtonId);
      install && offer.installLabel != nullptr) {
    install->label = offer.installLabel;
  }
}

}  // namespace

RECT StatusLineArea(float scale) {
  const core::Bounds b = core::ComputeLayout(scale).statusLine;
  return RECT{b.x + 1, b.y - 2, b.x + b.width - 1, b.y + b.height + 2};
}

void ForgetShownProgress() {
  shownPercent.store(-1);
  preInstallHidden.store(false);
}

engine::Screen& WindowScreen() {
  static Window screen;
  return screen;
}

void PaintNow(HWND window, const RECT* area) {
  InvalidateRect(window, area, FALSE);
  // The window has no children, so its own WM_PAINT is the whole update. Sent on its own
  // thread it is a plain call; UpdateWindow would ask Wine's server for the update regions of
  // the whole window tree first, once per status text of a run.
  SendMessageW(window, WM_PAINT, 0, 0);
}

LRESULT HandleScreenMessage(HWND window, WPARAM operation, LPARAM argument) {
  switch (static_cast<Operation>(operation)) {
    case Operation::Status: {
      const RECT line = StatusLineArea(dpiScale);
      PaintNow(window, &line);
      break;
    }
    case Operation::Progress:
      ShowProgress(window, static_cast<int>(argument));
      break;
    case Operation::IdleControls:
      ShowIdleControls(window);
      break;
    case Operation::FinishedControls:
      ShowFinishedControls(window);
      break;
    case Operation::Offer:
      ShowOffer(*reinterpret_cast<const Offer*>(argument));
      break;
    case Operation::EnableInstall:
      if (core::UiElement* install = FindElement(core::kInstallButtonId)) {
        install->state = core::ElementState::Normal;
      }
      PaintNow(window);
      break;
    case Operation::All:
      PaintNow(window);
      break;
  }
  return 0;
}

}  // namespace ui
