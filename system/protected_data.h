// What the elevated installer and uninstaller keep where ordinary users cannot change it:
// %ProgramData%\Veldan, owned by the Administrators group and writable by administrators only.
// The uninstall record lives there, and elevated programs run from copies there.
#pragma once
#include <windows.h>

#include <string>

#include "core/install_record.h"
#include "win/held_folder.h"

namespace sys {

// %ProgramData% and its Veldan folder, held; with create made when missing, and made the
// administrators' own when somebody else made it first. Veldan is empty when it is missing
// (without create) or that cannot be done (traced).
struct VeldanData {
  win::HeldFolder programData;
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
  std::wstring uninstaller() const;
  explicit operator bool() const { return static_cast<bool>(held_); }

 private:
  bool Replace(const std::wstring& name, const void* bytes, DWORD size, HANDLE from) const;
  VeldanData parents_;
  win::HeldFolder held_;
};

}  // namespace sys
