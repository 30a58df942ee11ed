/*
 * Decides whether a proposed install directory suits a non-elevated user, and creates it when it
 * does. CheckInstallDir first rejects shared places. It then walks up to the nearest existing
 * ancestor and reads that ancestor's owner, group and DACL. Two ways of judging the DACL exist:
 * AccessCheck with an ordinary user's token, or, when running as SYSTEM with no console user
 * token, a direct reading of the entries for the groups every signed-in user has. Only after both
 * tests pass is the directory made, together with its missing parents.
 */
#include "system/install_dir.h"

#include <aclapi.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "core/shared_places.h"
#include "system/file_tree.h"
#include "system/user_account.h"
#include "win/handles.h"
#include "win/held_folder.h"
#include "win/text_encoding.h"

namespace sys {
namespace {

// The process token restricted as an ordinary user's: Administrators deny-only, no privileges
// but change-notify, duplicated for impersonation (what AccessCheck needs).
win::KernelHandle OrdinaryUserToken() {
  win::KernelHandle processToken;
  // Every failure in this function returns an empty handle, which OrdinaryUserMayAddTo turns into
  // a false answer.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, processToken.put())) {
    processToken.release();
    return {};
  }
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  win::Sid admins;
  if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, admins.put())) {
    admins.release();
    return {};
  }
  SID_AND_ATTRIBUTES disable{admins.get(), 0};
  win::KernelHandle restricted;
  // DISABLE_MAX_PRIVILEGE drops every privilege except change-notify. The single SID passed with
  // attribute 0 becomes deny-only, so Administrators can still deny access but never grant it.
  if (!CreateRestrictedToken(processToken.get(), DISABLE_MAX_PRIVILEGE, 1, &disable, 0, nullptr, 0,
                             nullptr, restricted.put())) {
    restricted.release();
    return {};
  }
  win::KernelHandle impersonation;
  // AccessCheck needs an impersonation token, while CreateRestrictedToken yields a primary one,
  // hence the duplicate. If duplication fails, the returned handle is empty.
  if (!DuplicateToken(restricted.get(), SecurityImpersonation, impersonation.put())) {
    impersonation.release();
  }
  return impersonation;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::wstring folder;
  // KF_FLAG_DONT_VERIFY skips the check that the folder exists, and a failed lookup leaves the
  // result empty. CoTaskMemFree accepts null, so the free is unconditional.
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

bool UsersGroupMayAddTo(PSECURITY_DESCRIPTOR descriptor) {
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) return false;
  if (!present || dacl == nullptr) return true;  // no DACL: everybody may do everything
  const auto everybodys = [](PSID sid) {
    return IsWellKnownSid(sid, WinWorldSid) || IsWellKnownSid(sid, WinAuthenticatedUserSid) ||
           IsWellKnownSid(sid, WinBuiltinUsersSid) || IsWellKnownSid(sid, WinInteractiveSid);
  };
  // File generic mapping: an entry granting GENERIC_WRITE counts as FILE_GENERIC_WRITE. That
  // includes FILE_ADD_FILE (the same bit as FILE_WRITE_DATA) and FILE_ADD_SUBDIRECTORY (the same
  // bit as FILE_APPEND_DATA).
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                          FILE_ALL_ACCESS};
  const DWORD wanted = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
  DWORD granted = 0;
  // The walk stops once both rights are granted, since later entries can no longer take them away.
  // For example, [allow Users write, deny Everyone add-file] yields true, and the reverse order
  // yields false.
  for (DWORD i = 0; i < dacl->AceCount && (granted & wanted) != wanted; ++i) {
    ACE_HEADER* header = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) return false;
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;  // for what is made in it
    // Object, callback and other entry kinds are skipped, so they neither grant nor deny here.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE) {
      continue;
    }
    // Both kinds have the same layout: header, mask, SID.
    const auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    if (!everybodys(const_cast<DWORD*>(&ace->SidStart))) continue;
    DWORD mask = ace->Mask;
    MapGenericMask(&mask, &mapping);
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
      // A denial counts only for bits not yet granted, so a denial after a full grant has no
      // effect.
      if ((mask & wanted & ~granted) != 0) return false;
    } else {
      granted |= mask & wanted;
    }
  }
  // An allow of FILE_ADD_FILE alone leaves granted at 2 against a wanted value of 6, so the answer
  // is false.
  return (granted & wanted) == wanted;
}

bool RunsAsSystem() {
  std::vector<BYTE> user = win::ProcessUserSid();
  // An empty SID, from a failed lookup, counts as not SYSTEM.
  return !user.empty() && IsWellKnownSid(user.data(), WinLocalSystemSid);
}

bool IsSharedInstallPlace(const std::wstring& path) {
  wchar_t temp[MAX_PATH + 1] = {};
  // GetTempPathW returns the path length when the path fits, and a larger required size when it
  // doesn't. Only a length of 1 to MAX_PATH therefore means temp holds a path; otherwise an empty
  // string stands in its slot.
  const DWORD tempLength = GetTempPathW(MAX_PATH + 1, temp);
  return core::IsSharedPlace(
      path, {ShellFolder(CSIDL_COMMON_APPDATA), KnownFolder(FOLDERID_Public),
             ShellFolder(CSIDL_WINDOWS), tempLength > 0 && tempLength <= MAX_PATH ? temp : L""});
}

std::wstring NearestExistingPlace(const std::wstring& path) {
  std::wstring candidate = path;
  // Example: for "C:\a\b\c" where only "C:\a" exists, the loop tries "C:\a\b\c", then "C:\a\b",
  // and returns "C:\a". For a missing "C:\x", it cuts to "C:" and returns "C:\".
  while (!PathFileExistsW(candidate.c_str())) {
    const std::size_t sep = candidate.find_last_of(L"\\/");
    // A separator at index 0 or 1, as in "\\server" or "\x", leaves no drive to fall back to, so
    // the result is empty.
    if (sep == std::wstring::npos || sep <= 1) return {};
    candidate.resize(sep);
    if (candidate.size() == 2 && candidate[1] == L':') return candidate + L'\\';
  }
  return candidate;
}

bool OrdinaryUserMayAddTo(PSECURITY_DESCRIPTOR descriptor) {
  // Installing for the console user (run as SYSTEM): their own rights decide.
  win::KernelHandle token;
  // An identification-level duplicate of the user's token suffices for AccessCheck and is owned by
  // token. If the duplicate fails, token stays empty and the answer is false.
  if (HANDLE user = UserToken()) {
    HANDLE identification = nullptr;
    if (DuplicateToken(user, SecurityIdentification, &identification)) {
      token = win::KernelHandle(identification);
    }
  } else {
    token = OrdinaryUserToken();
  }
  if (!token) return false;

  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                          FILE_ALL_ACCESS};
  DWORD desired = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
  MapGenericMask(&desired, &mapping);
  // 20 bytes hold a PRIVILEGE_SET with one entry. If AccessCheck needs more, it fails, and the
  // answer is false.
  BYTE privileges[20] = {};
  DWORD privilegesLength = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  // The answer is true only when the check itself succeeds and grants both rights.
  return AccessCheck(descriptor, token.get(), desired, &mapping,
                     reinterpret_cast<PPRIVILEGE_SET>(privileges), &privilegesLength, &granted,
                     &allowed) &&
         allowed;
}

bool CheckInstallDir(const std::wstring& path) {
  if (IsSharedInstallPlace(path)) return false;
  const std::wstring place = NearestExistingPlace(path);
  if (place.empty()) return false;
  win::LocalMemory descriptor;
  // Owner and group are read along with the DACL because AccessCheck rejects a descriptor that
  // lacks them.
  if (GetNamedSecurityInfoW(
          place.c_str(), SE_FILE_OBJECT,
          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
          nullptr, nullptr, nullptr, nullptr, descriptor.put()) != ERROR_SUCCESS) {
    descriptor.release();
    return false;
  }
  // As SYSTEM, restricting the process token would still be SYSTEM, which may write anywhere:
  // the folder is judged for the groups every signed-in user has.
  if (!(RunsAsSystem() && UserToken() == nullptr ? UsersGroupMayAddTo(descriptor.get())
                                                 : OrdinaryUserMayAddTo(descriptor.get()))) {
    return false;
  }
  // SHCreateDirectoryExW returns its error code directly rather than through GetLastError, and it
  // makes every missing parent.
  const int result = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  // "Already exists" is also the answer for a file of that name, which no file can go into.
  return (result == ERROR_SUCCESS || result == ERROR_FILE_EXISTS ||
          result == ERROR_ALREADY_EXISTS) &&
         PathIsDirectoryW(path.c_str());
}

}  // namespace sys
