#include "ui/window_screen.h"

#include <atomic>
#include <bit>
#include <cstdint>

#include "core/layout.h"
#include "ui/installer_window.h"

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

struct Offer {
  bool versionTagShown;
  const char* installLabel;
};

// The progress bar with a margin for its anti-aliased edge: all that a progress value changes.
RECT ProgressBarArea(const core::WindowLayout& layout) {
  const core::Bounds b = layout.progressBar;
  return RECT{b.x - 2, b.y - 2, b.x + b.width + 2, b.y + b.height + 2};
}

void FinishedControls(InstallerWindow& w) {
  for (std::int32_t id :
       {core::kInstallButtonId, core::kChangeDirButtonId, core::kAdvancedButtonId}) {
    if (core::UiElement* hidden = w.FindElement(id)) hidden->visible = false;
  }
  if (core::UiElement* enter = w.FindElement(core::kEnterOfficeButtonId)) {
    enter->visible = true;
    enter->state = core::ElementState::Normal;
  }
  PaintNow(w.handle());
}

void OfferShown(InstallerWindow& w, const Offer& offer) {
  if (core::UiElement* tag = w.FindElement(core::kVersionTagId); tag && offer.versionTagShown) {
    tag->visible = true;
  }
  if (core::UiElement* install = w.FindElement(core::kInstallButtonId)) {
    install->label = offer.installLabel;
  }
}

}  // namespace

void WindowScreen::Progress(InstallerWindow& w, int percent) {
  auto* bar = w.Find<core::ProgressBarElement>(core::kProgressBarId);
  if (bar == nullptr) return;
  float fraction = static_cast<float>(percent) / 100.0f;
  if (fraction > 1.0f) fraction = 1.0f;
  // Compared as stored bits: the x87 unit keeps the fresh quotient wider than a float.
  const bool changed =
      bar->visible != (percent < 100) ||
      std::bit_cast<std::uint32_t>(bar->progress) != std::bit_cast<std::uint32_t>(fraction);
  bar->visible = percent < 100;
  bar->progress = fraction;
  shownPercent_.store(percent);
  bool controlsHidden = false;
  if (state_.Installing()) {
    for (std::int32_t id : {core::kAdvancedButtonId, core::kInstallButtonId,
                            core::kChangeDirButtonId, core::kAgreementCheckboxId}) {
      core::UiElement* element = w.FindElement(id);
      if (element == nullptr) continue;
      controlsHidden = controlsHidden || element->visible;
      element->visible = false;
    }
  }
  preInstallHidden_.store(state_.Installing());
  // The check phase reports every file but the percentage moves only every few files; a value
  // already on screen needs no second paint. Hidden controls need the whole window.
  if (controlsHidden) {
    PaintNow(window_);
  } else if (changed) {
    const RECT area = ProgressBarArea(w.layout());
    PaintNow(window_, &area);
  }
}

void WindowScreen::IdleControls(InstallerWindow& w) {
  shownPercent_.store(-1);
  preInstallHidden_.store(false);
  for (std::int32_t id : {core::kInstallButtonId, core::kChangeDirButtonId}) {
    if (core::UiElement* button = w.FindElement(id)) {
      button->state = core::ElementState::Normal;
      button->visible = true;
    }
  }
  PaintNow(window_);
}

RECT StatusLineArea(const core::WindowLayout& layout) {
  const core::Bounds b = layout.statusLine;
  return RECT{b.x + 1, b.y - 2, b.x + b.width - 1, b.y + b.height + 2};
}

void PaintNow(HWND window, const RECT* area) {
  InvalidateRect(window, area, FALSE);
  // The window has no children, so its own WM_PAINT is the whole update. Sent on its own
  // thread it is a plain call; UpdateWindow would ask Wine's server for the update regions of
  // the whole window tree first, once per status text of a run.
  SendMessageW(window, WM_PAINT, 0, 0);
  // Every change of the elements ends here: screen readers hear of it now.
  if (InstallerWindow* w = InstallerWindow::Of(window)) w->Announce();
}

WindowScreen::WindowScreen(engine::EngineState& state, HWND window)
    : state_(state), window_(window) {
  if (InstallerWindow* w = InstallerWindow::Of(window_)) w->SetScreen(this);
}

WindowScreen::~WindowScreen() {
  InstallerWindow* w = InstallerWindow::Of(window_);
  if (w != nullptr && w->screen() == this) w->SetScreen(nullptr);
}

WindowScreen* ScreenOf(HWND window) {
  const InstallerWindow* w = InstallerWindow::Of(window);
  return w != nullptr ? w->screen() : nullptr;
}

void WindowScreen::ShowStatus(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(statusMutex_);
    status_ = text;
  }
  Send(static_cast<WPARAM>(Operation::Status));
}

std::string WindowScreen::StatusText() const {
  std::lock_guard<std::mutex> lock(statusMutex_);
  return status_;
}

void WindowScreen::ShowProgress(int percent) {
  if (percent == shownPercent_.load() && (!state_.Installing() || preInstallHidden_.load())) {
    return;
  }
  Send(static_cast<WPARAM>(Operation::Progress), percent);
}

void WindowScreen::ShowIdleControls() { Send(static_cast<WPARAM>(Operation::IdleControls)); }
void WindowScreen::ShowFinishedControls() {
  Send(static_cast<WPARAM>(Operation::FinishedControls));
}
void WindowScreen::ShowOffer(bool versionTagShown, const char* installLabel) {
  Offer offer{versionTagShown, installLabel};
  // SendMessage waits for it
  Send(static_cast<WPARAM>(Operation::Offer), reinterpret_cast<LPARAM>(&offer));
}
void WindowScreen::EnableInstall() { Send(static_cast<WPARAM>(Operation::EnableInstall)); }
void WindowScreen::ShowAll() { Send(static_cast<WPARAM>(Operation::All)); }

// From the window thread this is a plain call; from a worker it waits for the window thread.
// A window that is gone takes nothing.
void WindowScreen::Send(WPARAM operation, LPARAM argument) {
  if (!IsWindow(window_)) return;
  SendMessageW(window_, kScreenMessage, operation, argument);
}

LRESULT WindowScreen::Carry(WPARAM operation, LPARAM argument) {
  InstallerWindow* w = InstallerWindow::Of(window_);
  if (w == nullptr) return 0;
  switch (static_cast<Operation>(operation)) {
    case Operation::Status: {
      const RECT line = StatusLineArea(w->layout());
      PaintNow(window_, &line);
      break;
    }
    case Operation::Progress:
      Progress(*w, static_cast<int>(argument));
      break;
    case Operation::IdleControls:
      IdleControls(*w);
      break;
    case Operation::FinishedControls:
      FinishedControls(*w);
      break;
    case Operation::Offer:
      OfferShown(*w, *reinterpret_cast<const Offer*>(argument));
      break;
    case Operation::EnableInstall:
      if (core::UiElement* install = w->FindElement(core::kInstallButtonId)) {
        install->state = core::ElementState::Normal;
      }
      PaintNow(window_);
      break;
    case Operation::All:
      PaintNow(window_);
      break;
  }
  return 0;
}

LRESULT HandleScreenMessage(HWND window, WPARAM operation, LPARAM argument) {
  WindowScreen* screen = ScreenOf(window);
  return screen != nullptr ? screen->Carry(operation, argument) : 0;
}

}  // namespace ui
