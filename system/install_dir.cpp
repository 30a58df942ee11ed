#include "system/install_dir.h"

#include <aclapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <knownfolders.h>

#include "core/shared_places.h"
#include "system/file_tree.h"
#include "win/handles.h"
#include "win/text_encoding.h"

namespace sys {
namespace {

// The process token restricted as an ordinary user's: Administrators deny-only, no privileges
// but change-notify, duplicated for impersonation (what AccessCheck needs).
win::KernelHandle OrdinaryUserToken() {
  win::KernelHandle processToken;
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
  if (!CreateRestrictedToken(processToken.get(), DISABLE_MAX_PRIVILEGE, 1, &disable, 0, nullptr, 0,
                             nullptr, restricted.put())) {
    restricted.release();
    return {};
  }
  win::KernelHandle impersonation;
  if (!DuplicateToken(restricted.get(), SecurityImpersonation, impersonation.put())) {
    impersonation.release();
  }
  return impersonation;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

bool IsSharedInstallPlace(const std::wstring& path) {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD tempLength = GetTempPathW(MAX_PATH + 1, temp);
  return core::IsSharedPlace(
      path, {ShellFolder(CSIDL_COMMON_APPDATA), KnownFolder(FOLDERID_Public),
             ShellFolder(CSIDL_WINDOWS), tempLength > 0 && tempLength <= MAX_PATH ? temp : L""});
}

std::wstring NearestExistingPlace(const std::wstring& path) {
  std::wstring candidate = path;
  while (!PathFileExistsW(candidate.c_str())) {
    const std::size_t sep = candidate.find_last_of(L"\\/");
    if (sep == std::wstring::npos || sep <= 1) return {};
    candidate.resize(sep);
    if (candidate.size() == 2 && candidate[1] == L':') return candidate + L'\\';
  }
  return candidate;
}

bool OrdinaryUserMayAddTo(PSECURITY_DESCRIPTOR descriptor) {
  win::KernelHandle token = OrdinaryUserToken();
  if (!token) return false;

  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                          FILE_ALL_ACCESS};
  DWORD desired = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
  MapGenericMask(&desired, &mapping);
  BYTE privileges[20] = {};
  DWORD privilegesLength = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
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
  if (GetNamedSecurityInfoW(
          place.c_str(), SE_FILE_OBJECT,
          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
          nullptr, nullptr, nullptr, nullptr, descriptor.put()) != ERROR_SUCCESS) {
    descriptor.release();
    return false;
  }
  if (!OrdinaryUserMayAddTo(descriptor.get())) return false;
  const int result = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  // "Already exists" is also the answer for a file of that name, which no file can go into.
  return (result == ERROR_SUCCESS || result == ERROR_FILE_EXISTS ||
          result == ERROR_ALREADY_EXISTS) &&
         PathIsDirectoryW(path.c_str());
}

}  // namespace sys
