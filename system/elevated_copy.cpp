#include "system/elevated_copy.h"

#include "system/file_tree.h"
#include "win/trace.h"

namespace sys {

std::unique_ptr<ElevatedCopy> ElevatedCopy::MakeEmpty(const std::wstring& name) {
  const win::LocalMemory adminsOnly = win::AdministratorsOnly();
  if (!adminsOnly) return nullptr;
  std::unique_ptr<ElevatedCopy> copy(new ElevatedCopy());
  copy->parents_ = HoldVeldanData();
  if (!copy->parents_) return nullptr;
  copy->runName_ =
      L"run-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
  copy->run_ = copy->parents_.veldan.Child(copy->runName_, true, adminsOnly.get());
  if (!copy->run_) return nullptr;
  copy->folder_ = copy->run_.path();
  copy->path_ = copy->folder_ + L"\\" + name;
  return copy;
}

std::unique_ptr<ElevatedCopy> ElevatedCopy::Make(HANDLE program, const std::wstring& name) {
  std::unique_ptr<ElevatedCopy> copy = MakeEmpty(name);
  if (!copy) return nullptr;
  win::FileHandle out = win::OpenRelative(copy->run_.get(), name, GENERIC_WRITE, FILE_SHARE_READ,
                                          FILE_CREATE, FILE_NON_DIRECTORY_FILE);
  if (!out || !CopyAllBytes(program, out.get())) {
    win::TraceFailure(L"ElevatedCopy", copy->path_, GetLastError());
    return nullptr;
  }
  return copy;
}

ElevatedCopy::~ElevatedCopy() {
  if (!parents_ || !run_ || kept_) return;
  run_ = win::HeldFolder();  // released, so that it can go
  // The program that ran here had the folder as its working folder: the system may release it
  // a moment after the process has ended.
  // Only the last try's failure is a fault worth a line.
  for (int attempt = 0; attempt < 40; ++attempt) {
    win::TraceBuffer early;
    if (parents_.veldan.DeleteTree(runName_)) {
      early.Discard();
      return;
    }
    if (attempt < 39) early.Discard();
    Sleep(50);
  }
}

}  // namespace sys
