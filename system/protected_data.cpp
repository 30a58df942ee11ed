/*
 * Opens by handle the folders below %ProgramFiles%, and, for an earlier release's record, below
 * %ProgramData%, that hold the install record and the uninstaller copy. It reads, replaces and
 * removes files there. Each folder is opened relative to its held parent's handle rather than by a
 * full path. ProtectedRecord::Open holds both parents and the record folder, and Read, Replace and
 * the removals then work relative to that handle. ReadKeptRecord prefers this record and falls
 * back to the earlier one, and ReadInstalledCopy reduces the result to version and location.
 */
#include "system/protected_data.h"

#include <shlobj.h>

#include "system/file_tree.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace sys {

VeldanData HoldVeldanData(bool create) {
  VeldanData data;
  const std::wstring programFiles = ShellFolder(CSIDL_PROGRAM_FILES);
  if (programFiles.empty()) return data;
  data.programFiles = win::HeldFolder::Open(programFiles);
  // Without create, Veldan is opened only when an entry of that name already exists, so a missing
  // folder leaves veldan empty instead of being made.
  if (create || data.programFiles.EntryAttributes(core::kRecordParent) != INVALID_FILE_ATTRIBUTES) {
    data.veldan = data.programFiles.AdministratorsChild(core::kRecordParent);
  }
  return data;
}

namespace {

// The earlier place's record folder, held, when it is still as that release made it: no link,
// changeable by administrators only (Veldan and the record folder both).
struct EarlierPlace {
  win::HeldFolder programData;
  win::HeldFolder veldan;
  win::HeldFolder record;
};

EarlierPlace HoldEarlierPlace() {
  EarlierPlace place;
  const std::wstring programData = ShellFolder(CSIDL_COMMON_APPDATA);
  if (programData.empty()) return place;
  place.programData = win::HeldFolder::Open(programData);
  if (place.programData.EntryAttributes(core::kRecordParent) == INVALID_FILE_ATTRIBUTES) {
    return place;
  }
  place.veldan = place.programData.Child(core::kRecordParent, false);
  // Each level is checked before its child is opened. A failure at any level returns with record
  // still empty, which readers treat as no earlier record.
  if (!place.veldan || !win::OnlyAdministratorsMayChange(place.veldan.get()) ||
      place.veldan.EntryAttributes(core::kRecordFolder) == INVALID_FILE_ATTRIBUTES) {
    return place;
  }
  win::HeldFolder record = place.veldan.Child(core::kRecordFolder, false);
  if (record && win::OnlyAdministratorsMayChange(record.get())) place.record = std::move(record);
  return place;
}

}  // namespace

core::InstallRecord ReadEarlierRecord() {
  const EarlierPlace place = HoldEarlierPlace();
  if (!place.record) return {};
  const win::FileHandle file =
      win::OpenRelative(place.record.get(), core::kRecordFile, GENERIC_READ | READ_CONTROL,
                        FILE_SHARE_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE);
  // The record file itself must also be changeable only by administrators. READ_CONTROL is
  // requested so its security can be read.
  if (!file || !win::OnlyAdministratorsMayChange(file.get())) return {};
  return core::ParseInstallRecord(ReadAllBytes(file.get()));
}

core::InstallRecord ReadKeptRecord() {
  core::InstallRecord record = ProtectedRecord::Open(false).Read();
  // A record with an empty location counts as absent; only then is the earlier place consulted.
  return record.location.empty() ? ReadEarlierRecord() : record;
}

std::optional<InstalledCopy> ReadInstalledCopy() {
  const core::InstallRecord record = ReadKeptRecord();
  if (record.location.empty()) return std::nullopt;
  return InstalledCopy{record.version, record.location};
}

void RemoveEarlierRecord() {
  EarlierPlace place = HoldEarlierPlace();
  if (!place.record) return;
  place.record.RemoveFile(core::kRecordFile);
  place.record.RemoveFile(core::kRecordUninstaller);
  place.record = win::HeldFolder();  // released, so that it can go
  // Veldan's handle is dropped only after its child folder went, and Veldan itself is removed from
  // %ProgramData% only if it is empty.
  if (place.veldan.RemoveEmptyFolder(core::kRecordFolder)) {
    place.veldan = win::HeldFolder();
    place.programData.RemoveEmptyFolder(core::kRecordParent);
  }
}

ProtectedRecord ProtectedRecord::Open(bool create) {
  ProtectedRecord record;
  record.parents_ = HoldVeldanData(create);
  if (!record.parents_) return record;
  const win::HeldFolder& veldan = record.parents_.veldan;
  // Same rule as for Veldan: without create, the record folder is opened only when its entry
  // exists.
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
  // The content is written under name.new and then moved over name, so name is touched only after
  // the new bytes are complete and flushed.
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
  // A partly written or unmoved file is marked for deletion through its handle.
  if (file) win::MarkForDeletion(file.get());
  return false;
}

bool ProtectedRecord::Write(const core::InstallRecord& record) const {
  const std::string text = core::FormatInstallRecord(record);
  // The formatted text's length becomes the byte count, with no terminating NUL.
  return Replace(core::kRecordFile, text.data(), static_cast<DWORD>(text.size()), nullptr);
}

bool ProtectedRecord::CopyUninstaller(HANDLE uninstaller) const {
  // bytes is null and size 0 because the content comes from the uninstaller handle.
  return Replace(core::kRecordUninstaller, nullptr, 0, uninstaller);
}

// Returns false when no record folder is held.
bool ProtectedRecord::RemoveRecord() const { return held_ && held_.RemoveFile(core::kRecordFile); }

bool ProtectedRecord::RemoveUninstaller() const {
  return held_ && held_.RemoveFile(core::kRecordUninstaller);
}

std::wstring ProtectedRecord::uninstaller() const {
  return held_ ? folder() + L"\\" + core::kRecordUninstaller : std::wstring();
}

}  // namespace sys
