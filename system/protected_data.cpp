#include "system/protected_data.h"

#include <shlobj.h>

#include "system/file_tree.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace sys {

VeldanData HoldVeldanData(bool create) {
  VeldanData data;
  const std::wstring programData = ShellFolder(CSIDL_COMMON_APPDATA);
  if (programData.empty()) return data;
  data.programData = win::HeldFolder::Open(programData);
  if (create || data.programData.EntryAttributes(core::kRecordParent) != INVALID_FILE_ATTRIBUTES) {
    data.veldan = data.programData.AdministratorsChild(core::kRecordParent);
  }
  return data;
}

ProtectedRecord ProtectedRecord::Open(bool create) {
  ProtectedRecord record;
  record.parents_ = HoldVeldanData(create);
  if (!record.parents_) return record;
  const win::HeldFolder& veldan = record.parents_.veldan;
  if (create || veldan.EntryAttributes(core::kRecordFolder) != INVALID_FILE_ATTRIBUTES) {
    record.held_ = veldan.AdministratorsChild(core::kRecordFolder);
  }
  return record;
}

core::InstallRecord ProtectedRecord::Read() const {
  if (!held_) return {};
  const win::FileHandle file =
      win::OpenRelative(held_.get(), core::kRecordFile, GENERIC_READ, FILE_SHARE_READ, FILE_OPEN,
                        FILE_NON_DIRECTORY_FILE);
  return core::ParseInstallRecord(ReadAllBytes(file.get()));
}

bool ProtectedRecord::Replace(const std::wstring& name, const void* bytes, DWORD size,
                              HANDLE from) const {
  if (!held_) return false;
  const std::wstring fresh = name + L".new";
  held_.RemoveFile(fresh);  // what an interrupted run left
  win::FileHandle file =
      win::OpenRelative(held_.get(), fresh, GENERIC_READ | GENERIC_WRITE | DELETE, 0, FILE_CREATE,
                        FILE_NON_DIRECTORY_FILE);
  DWORD written = 0;
  const bool complete = file &&
                        (from != nullptr ? CopyAllBytes(from, file.get())
                                         : WriteFile(file.get(), bytes, size, &written, nullptr) &&
                                               written == size) &&
                        FlushFileBuffers(file.get());
  if (complete && held_.MoveInto(file.get(), name)) return true;
  win::TraceFailure(L"ProtectedRecord", folder() + L"\\" + name, GetLastError());
  if (file) win::MarkForDeletion(file.get());
  return false;
}

bool ProtectedRecord::Write(const core::InstallRecord& record) const {
  const std::string text = core::FormatInstallRecord(record);
  return Replace(core::kRecordFile, text.data(), static_cast<DWORD>(text.size()), nullptr);
}

bool ProtectedRecord::CopyUninstaller(HANDLE uninstaller) const {
  return Replace(core::kRecordUninstaller, nullptr, 0, uninstaller);
}

bool ProtectedRecord::RemoveRecord() const { return held_ && held_.RemoveFile(core::kRecordFile); }

bool ProtectedRecord::RemoveUninstaller() const {
  return held_ && held_.RemoveFile(core::kRecordUninstaller);
}

std::wstring ProtectedRecord::uninstaller() const {
  return held_ ? folder() + L"\\" + core::kRecordUninstaller : std::wstring();
}

}  // namespace sys
