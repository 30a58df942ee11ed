/*
 * Owns the window's elements in unique_ptrs, built from the element table with the layout's
 * bounds, and checks the calling thread on every access. CreateWindowElements records its thread
 * as owner. Each accessor, and destroy, traces a call from any other thread and aborts while
 * violations are fatal. DestroyWindowElements frees the elements and clears the owner, so pointers
 * from FindElement or ElementAt are invalid after it or after a new creation.
 */
#include <windows.h>

#include "ui/elements.h"

#include <atomic>
#include <cstdlib>

#include "core/element_table.h"
#include "win/trace.h"

namespace ui {
namespace {

std::vector<std::unique_ptr<core::UiElement>> elements;
// The thread that made the elements, the window thread (0: none made).
std::atomic<DWORD> ownerThread{0};
// Off by default: a violation is only traced unless a caller turns this on.
std::atomic<bool> threadViolationsFatal{false};

std::unique_ptr<core::UiElement> Make(const core::ElementRow& row) {
  switch (row.kind) {
    case core::ElementKind::PrimaryButton:
      return std::make_unique<core::ButtonElement>(row.id, true, row.label);
    case core::ElementKind::LinkButton:
      return std::make_unique<core::ButtonElement>(row.id, false, row.label);
    case core::ElementKind::Checkbox: {
      auto box = std::make_unique<core::CheckboxElement>();
      box->label = row.label;
      box->prefixText = row.prefixText;
      box->linkText = row.linkText;
      box->checked = row.checked;
      return box;
    }
    case core::ElementKind::CloseButton:
      return std::make_unique<core::CloseButtonElement>();
    case core::ElementKind::ProgressBar:
      return std::make_unique<core::ProgressBarElement>();
    case core::ElementKind::VersionTag:
      return std::make_unique<core::VersionTagElement>();
  }
  return nullptr;
}

core::Bounds BoundsFor(std::int32_t id, const core::WindowLayout& l) {
  switch (id) {
    case core::kCloseButtonId:
      return l.closeButton;
    case core::kInstallButtonId:
      return l.installButton;
    case core::kAgreementCheckboxId:
      return l.agreementCheckbox;
    case core::kChangeDirButtonId:
      return l.changeDirButton;
    case core::kAdvancedButtonId:
      return l.advancedButton;
    case core::kEnterOfficeButtonId:
      return l.enterOfficeButton;
    case core::kProgressBarId:
      return l.progressBar;
    default:
      return {};  // the version tag sets its bounds when drawn
  }
}

}  // namespace

void CheckWindowThread() {
  const DWORD owner = ownerThread.load();
  // 0 means no elements exist, so any thread passes; the check is one atomic load, with no lock.
  if (owner == 0 || owner == GetCurrentThreadId()) return;
  win::TraceProblem(L"an element was touched off the window thread", L"ui::Elements");
  // When not fatal, the call goes on after the trace.
  if (threadViolationsFatal.load()) std::abort();
}

// Returns the previous setting, so a caller can restore it afterwards.
bool SetWindowThreadViolationsFatal(bool fatal) { return threadViolationsFatal.exchange(fatal); }

const std::vector<std::unique_ptr<core::UiElement>>& Elements() {
  CheckWindowThread();
  return elements;
}

void CreateWindowElements(const core::WindowLayout& layout) {
  // Creation does not check the thread; the calling thread becomes the new owner.
  ownerThread.store(GetCurrentThreadId());
  // Clearing first frees the elements of an earlier call.
  elements.clear();
  for (const core::ElementRow& row : core::kElementTable) {
    std::unique_ptr<core::UiElement> element = Make(row);
    element->id = row.id;
    element->state = row.state;
    element->visible = row.visible;
    element->bounds = BoundsFor(row.id, layout);
    elements.push_back(std::move(element));
  }
}

void DestroyWindowElements() {
  CheckWindowThread();
  elements.clear();
  // The owner is cleared only after the elements are freed, so this call itself is still checked
  // against the old owner.
  ownerThread.store(0);
}

core::UiElement* FindElement(std::int32_t id) {
  CheckWindowThread();
  for (const auto& element : elements) {
    if (element->id == id) return element.get();
  }
  return nullptr;
}

core::UiElement* ElementAt(std::int32_t x, std::int32_t y) {
  CheckWindowThread();
  // Hit-testing goes through the list in table order.
  return core::ElementAt(elements, x, y);
}

}  // namespace ui
