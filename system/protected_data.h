// What the elevated installer and uninstaller keep where ordinary users cannot change it:
// %ProgramFiles%\Veldan, owned by the Administrators group and writable by administrators only.
// Only administrators may make names in %ProgramFiles% (in %ProgramData% every user may, and
// so could make Veldan first). The uninstall record lives there, and elevated programs run from
// copies there.
#pragma once
#include <windows.h>

#include <string>

#include "core/install_record.h"
#include "system/uninstall_entry.h"
#include "win/held_folder.h"

namespace sys {

// %ProgramFiles% and its Veldan folder, held; with create made when missing. Veldan is empty
// when it is missing (without create), or is no folder only administrators can change (never
// adopted; traced).
struct VeldanData {
  win::HeldFolder programFiles;
  win::HeldFolder veldan;
  explicit operator bool() const { return static_cast<bool>(veldan); }
};
VeldanData HoldVeldanData(bool create = true);

// The uninstall record's folder, Veldan\VERezazi2025, held: the install record and the copy of
// Uninstall.exe that the uninstall entry names.
class ProtectedRecord {
 public:
  // With create, the folder is made when missing; without, a missing one leaves this empty.
  static ProtectedRecord Open(bool create);

  // The record; location empty when there is none or it cannot be read.
  core::InstallRecord Read() const;
  // Replaces the record whole (written under another name, then moved over it).
  bool Write(const core::InstallRecord& record) const;
  // Replaces the uninstaller copy with the bytes of uninstaller (open for reading, verified).
  bool CopyUninstaller(HANDLE uninstaller) const;

  // Deletes the record, or the uninstaller copy; true when it is gone.
  bool RemoveRecord() const;
  bool RemoveUninstaller() const;

  const std::wstring& folder() const { return held_.path(); }  // without a trailing "\"
  HANDLE held() const { return held_.get(); }                  // the record's folder
  std::wstring uninstaller() const;
  explicit operator bool() const { return static_cast<bool>(held_); }

 private:
  bool Replace(const std::wstring& name, const void* bytes, DWORD size, HANDLE from) const;
  VeldanData parents_;
  win::HeldFolder held_;
};

// The record of the installation: the one in %ProgramFiles%\Veldan, else the earlier release's
// (ReadEarlierRecord). Location empty when there is neither.
core::InstallRecord ReadKeptRecord();

// The installed copy as the protected record names it (location and version; the version is
// empty in an earlier release's record); nothing when there is no record. The user's own
// uninstall entry never counts: anything the elevated installer takes from it, the user chose.
std::optional<InstalledCopy> ReadInstalledCopy();

// The record an earlier release of the installer kept in %ProgramData%\Veldan\VERezazi2025,
// read only when that folder and Veldan are still folders only administrators can change (as
// that release made them); location empty otherwise. It carries over an installation into the
// new place once.
core::InstallRecord ReadEarlierRecord();
// Removes that earlier record, its uninstaller copy and the folders they leave empty, by handle.
void RemoveEarlierRecord();

}  // namespace sys
