// Folders held open while the elevated installer works in a folder that ordinary users may
// write. A held folder was reached from its parent's handle (no path resolved again), is no
// link, and is open without FILE_SHARE_DELETE: until it is released Windows refuses to rename
// or delete it, so nobody can swap it for a link. Wine neither enforces that nor opens a link
// itself (it follows it): there, a link is recognised by its directory entry, and never
// followed for a change.
#pragma once
#include <windows.h>

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "win/handles.h"

namespace win {

class HeldFolder {
 public:
  HeldFolder() = default;

  // The folder path (absolute) names, a link or mount point at path itself included (it is the
  // caller's choice); empty when it is missing or no folder.
  static HeldFolder Open(const std::wstring& path);

  // The child folder name (one component) of this folder; with create, made when missing
  // (inheriting), or, with security, made new with it (an existing one is refused). Empty when
  // it is a link, a file, or cannot be opened or made; the reason is traced.
  HeldFolder Child(const std::wstring& name, bool create,
                   PSECURITY_DESCRIPTOR security = nullptr) const;

  // The child folder name that only administrators can change: made new (FILE_CREATE) with
  // AdministratorsOnly() and the Administrators group as owner, or, when it exists, taken as it
  // is only when OnlyAdministratorsMayChange says so. A folder somebody else made is never
  // adopted: a handle they opened before would still let them change its DACL. Empty when it
  // is refused, a link or a file, or cannot be made (traced).
  HeldFolder AdministratorsChild(const std::wstring& name) const;

  // Deletes the file name of this folder (read-only too; a link is removed itself, never
  // followed). True when nothing of that name is left; a folder of that name is no file and
  // stays (false).
  bool RemoveFile(const std::wstring& name) const;
  // Deletes the folder name of this folder when it is empty (a link there goes alone). True when
  // nothing of that name is left.
  bool RemoveEmptyFolder(const std::wstring& name) const;

  // True when name is an entry of this folder that is a link or junction (a reparse point).
  bool IsLink(const std::wstring& name) const;
  // The attributes of the entry name as this folder lists it; INVALID_FILE_ATTRIBUTES when
  // there is none.
  DWORD EntryAttributes(const std::wstring& name) const;

  // Moves file (open with DELETE access) to name in this folder, replacing a file there.
  // True when it did; the reason of a failure is traced.
  bool MoveInto(HANDLE file, const std::wstring& name) const;

  // Deletes the entry name of this folder: a file (read-only too), or a folder with
  // everything below it, reached through held folders. A link is removed itself and never
  // followed; where the system would follow it (Wine), it stays. True when nothing of name is
  // left.
  bool DeleteTree(const std::wstring& name) const;

  explicit operator bool() const { return static_cast<bool>(handle_); }
  HANDLE get() const { return handle_.get(); }
  const std::wstring& path() const { return path_; }

 private:
  HeldFolder(FileHandle handle, std::wstring path)
      : handle_(std::move(handle)), path_(std::move(path)) {}
  FileHandle handle_;
  std::wstring path_;  // for traces and for calls that take a path
};

// The folder part ("" for a name alone) and the last name of a path with "\\" separators: how a
// relative path splits into a HeldTree folder and a name in it.
std::pair<std::wstring, std::wstring> SplitFolderAndName(const std::wstring& path);

// The held folders below a held root, by relative folder path ("a\\b"), each reached from its
// parent's handle and kept until the tree is destroyed: while they are held, a path through
// them resolves to the same folders.
class HeldTree {
 public:
  explicit HeldTree(HeldFolder root) : root_(std::move(root)) {}
  HeldTree(const HeldTree&) = delete;
  HeldTree& operator=(const HeldTree&) = delete;

  enum class Reach { Held, Missing, Refused };
  // The held folder of relative path folder ("" for the root); with create, missing folders are
  // made. Null when not Held: Missing (without create) or Refused (a component is a link, or
  // cannot be opened or made).
  const HeldFolder* Folder(const std::wstring& folder, bool create, Reach* reach = nullptr);
  const HeldFolder& root() const { return root_; }

  // Releases the held folder of relative path folder and every one held below it.
  void Forget(const std::wstring& folder);
  // Removes the relative folder and then each parent while it is empty, never the root; a link
  // standing for one of them goes alone (where the system lets it).
  void RemoveEmptyFolders(std::wstring folder);

 private:
  HeldFolder root_;
  std::list<std::pair<std::wstring, HeldFolder>> held_;  // lower-case relative path, folder
};

// Opens name (one component) relative to folder without following a final link (NtCreateFile
// with a root directory and FILE_OPEN_REPARSE_POINT). disposition is FILE_OPEN, FILE_CREATE
// or FILE_OPEN_IF; options are NtCreateFile's (FILE_DIRECTORY_FILE, FILE_NON_DIRECTORY_FILE).
// Empty on failure, with the Win32 error as the thread's last error.
FileHandle OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
                        ULONG disposition, ULONG options, PSECURITY_DESCRIPTOR security = nullptr);

// Where Windows has it (RedirectionGuard, Windows 10 21H2 and later), makes the system refuse
// for this process every junction that a non-administrator made: a second wall behind the held
// folders. Looked up at run time; elsewhere nothing happens. True when it is on.
bool EnableRedirectionGuard();

// Deletes the open file or empty folder (opened with DELETE access), read-only too, through
// that handle: no path is resolved again. True when the system took the request.
bool MarkForDeletion(HANDLE file);

// True when the open file is a reparse point (by its handle).
bool IsReparsePoint(HANDLE file);

// The open file's or folder's identity: its volume serial number and file ID, in hex, as
// "vvvvvvvv-iiiiiiiiiiiiiiii"; empty when it cannot be read. A link put in a folder's place
// leads to another identity.
std::string FolderIdentity(HANDLE object);

// The SID of this process's user (its token's), as bytes; empty when it cannot be read.
std::vector<BYTE> ProcessUserSid();

// True when the open object's owner is SYSTEM, the Administrators group, TrustedInstaller or
// this process's own user (an administrator's elevated run may own what it made, and Wine
// reports that user as every file's owner).
bool OwnedByAdministrators(HANDLE object);

// True when only SYSTEM, the Administrators group, TrustedInstaller and this process's own user
// may change the open object or what it holds: its owner is one of them, and its DACL grants no
// one else any right to write, delete or change its security (a missing DACL grants everybody
// everything). An inherit-only entry counts too: it is what new names in it would get.
bool OnlyAdministratorsMayChange(HANDLE object);

// Makes the open object's DACL the one its folder's inheritable entries give (an empty,
// unprotected DACL: Windows fills in what the parent passes down). A file staged in an
// administrators-only folder keeps that folder's DACL when it is renamed into the install
// directory; without this, the user's own Office could not read it. The handle needs
// WRITE_DAC. True when the system took it (traced otherwise).
bool InheritFromParent(HANDLE object);

// A security descriptor that grants full control to SYSTEM and Administrators only, inherited
// by everything created below, with no entry inherited from above; empty when it cannot be
// made.
LocalMemory AdministratorsOnly();

}  // namespace win
