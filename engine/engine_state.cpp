#include "engine/engine_state.h"

#include "core/texts.h"
#include "engine/install_worker.h"
#include "engine/startup_fetch.h"
#include "win/run_log.h"

namespace engine {
namespace {

// Before the window exists and after it is gone, what the engine shows goes nowhere.
class NoScreen final : public Screen {
 public:
  void ShowStatus(const std::string&) override {}
  void ShowProgress(int) override {}
  void ShowIdleControls() override {}
  void ShowFinishedControls() override {}
  void ShowOffer(bool, const char*) override {}
  void EnableInstall() override {}
  void ShowAll() override {}
};

}  // namespace

EngineState::~EngineState() { StopThreads(INFINITE); }

ModelTexts EngineState::TextsToDraw() {
  ModelLock lock(modelMutex);
  return {model.productName, model.installDir, model.offer.version, model.installedVersion};
}

std::string EngineState::InstallDir() {
  ModelLock lock(modelMutex);
  return model.installDir;
}

Screen& EngineState::screen() {
  static NoScreen none;
  Screen* set = screen_.load();
  return set != nullptr ? *set : none;
}

void EngineState::SetStatusText(const std::string& text) {
  win::LogLine(core::text::kLogStatus, text);
  screen().ShowStatus(text);
}

void EngineState::RestoreIdleControls() {
  phase.store(Phase::Ready);
  screen().ShowIdleControls();
}

void EngineState::EndRun(core::RunEnd end, const std::string& status) {
  runEnd.store(end);
  SetStatusText(status);
  RestoreIdleControls();
}

bool EngineState::StartFetch() {
  fetchThread_ = win::KernelHandle(CreateThread(nullptr, 0, StartupFetch, this, 0, nullptr));
  return static_cast<bool>(fetchThread_);
}

bool EngineState::StartInstall() {
  // A new run starts only from Ready or Finished, which an earlier run's thread sets as its last
  // steps: it is not waited for here, on the window thread, whose messages its last screen call
  // may still need.
  installThread_ = win::KernelHandle(CreateThread(nullptr, 0, InstallWorker, this, 0, nullptr));
  return static_cast<bool>(installThread_);
}

bool EngineState::StopThreads(DWORD timeoutMs) {
  quitRequested.store(true);
  HANDLE threads[2];
  DWORD count = 0;
  for (const win::KernelHandle* thread : {&fetchThread_, &installThread_}) {
    if (*thread) threads[count++] = thread->get();
  }
  if (count == 0) return true;
  return WaitForMultipleObjects(count, threads, TRUE, timeoutMs) != WAIT_TIMEOUT;
}

void EngineState::WaitForInstall() {
  if (installThread_) WaitForSingleObject(installThread_.get(), INFINITE);
}

}  // namespace engine
