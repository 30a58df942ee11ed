#include "win/held_folder.h"

#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <cstdio>
#include <cwctype>
#include <vector>

#include "win/trace.h"

namespace win {
namespace {

#ifndef FILE_OPEN_REPARSE_POINT
constexpr ULONG FILE_OPEN_REPARSE_POINT = 0x00200000;
#endif

using NtCreateFileFunction = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES,
                                              PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG, ULONG, ULONG,
                                              ULONG, PVOID, ULONG);
using RtlNtStatusToDosErrorFunction = ULONG(NTAPI*)(NTSTATUS);
using NtSetInformationFileFunction = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, int);
constexpr int kFileRenameInformation = 10;

template <typename Function>
Function Ntdll(const char* name) {
  // ntdll is in every process; nothing is loaded here.
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A held folder may be read and written by others, but not renamed or deleted.
constexpr ULONG kShareHeld = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The names in folder, with their attributes, read through its handle.
std::vector<std::pair<std::wstring, DWORD>> Entries(HANDLE held) {
  std::vector<std::pair<std::wstring, DWORD>> entries;
  // A handle of its own for each listing: Wine keeps a handle's first listing for good, so the
  // held handle would not show what was made or removed since.
  const FileHandle fresh(
      ReOpenFile(held, FILE_LIST_DIRECTORY | SYNCHRONIZE, kShareAll, FILE_FLAG_BACKUP_SEMANTICS));
  const HANDLE folder = fresh ? fresh.get() : held;
  std::vector<unsigned char> buffer(64 * 1024);
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(folder, kind, buffer.data(),
                                      static_cast<DWORD>(buffer.size()))) {
    kind = FileIdBothDirectoryInfo;
    for (std::size_t offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + offset);
      std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..")
        entries.emplace_back(std::move(name), entry->FileAttributes);
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
  return entries;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The attributes of the entry name of folder as its directory lists them; INVALID_FILE_ATTRIBUTES
// when there is none. Unlike an open handle under Wine, the listing tells a link from its target.
DWORD ListedAttributes(HANDLE folder, const std::wstring& name) {
  for (const auto& [entry, attributes] : Entries(folder)) {
    if (SameName(entry, name)) return attributes;
  }
  return INVALID_FILE_ATTRIBUTES;
}

bool ClearReadOnly(HANDLE file) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return false;
  if ((basic.FileAttributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
  basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

// Sets the DACL of security on the open object, protected from inheritance; with
// administratorsOwn, the Administrators group becomes its owner too (an owner may change the
// DACL, so a folder somebody else made is not ours until then).
bool ApplyDacl(HANDLE object, PSECURITY_DESCRIPTOR security, bool administratorsOwn = false) {
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(security, &present, &dacl, &defaulted) || !present) return false;
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof administrators;
  if (administratorsOwn &&
      !CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size)) {
    return false;
  }
  const DWORD status =
      SetSecurityInfo(object, SE_FILE_OBJECT,
                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION |
                          (administratorsOwn ? OWNER_SECURITY_INFORMATION : 0),
                      administratorsOwn ? administrators : nullptr, nullptr, dacl, nullptr);
  SetLastError(status);
  return status == ERROR_SUCCESS;
}

}  // namespace

FileHandle OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
                        ULONG disposition, ULONG options, PSECURITY_DESCRIPTOR security) {
  static const auto create = Ntdll<NtCreateFileFunction>("NtCreateFile");
  static const auto toDosError = Ntdll<RtlNtStatusToDosErrorFunction>("RtlNtStatusToDosError");
  if (create == nullptr || toDosError == nullptr || name.empty() ||
      name.find(L'\\') != std::wstring::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return {};
  }
  std::wstring buffer = name;
  UNICODE_STRING unicode{};
  unicode.Buffer = buffer.data();
  unicode.Length = unicode.MaximumLength = static_cast<USHORT>(buffer.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &unicode, OBJ_CASE_INSENSITIVE, folder, security);
  IO_STATUS_BLOCK io{};
  HANDLE handle = nullptr;
  const NTSTATUS status = create(
      &handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
      disposition, options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (status < 0) {
    SetLastError(toDosError(status));
    return {};
  }
  return FileHandle(handle);
}

bool MarkForDeletion(HANDLE file) {
  // Windows 10 1709 and later: gone from its folder as soon as this handle closes, read-only
  // or not; elsewhere the classic request, after clearing read-only.
  struct DispositionEx {
    ULONG flags;
  } ex{0x1 | 0x2 | 0x10};  // DELETE | POSIX_SEMANTICS | IGNORE_READONLY_ATTRIBUTE
  constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
  if (SetFileInformationByHandle(file, kFileDispositionInfoEx, &ex, sizeof ex)) return true;
  if (!IsReparsePoint(file)) ClearReadOnly(file);
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

bool IsReparsePoint(HANDLE file) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  return GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) &&
         (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

HeldFolder HeldFolder::Open(const std::wstring& path) {
  // The starting folder as its path names it: the caller chose it (and checked the install
  // directory); a mount point there is a volume, not an attack. Everything below is reached
  // through Child, where no link is followed.
  FileHandle handle(
      CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
                  kShareHeld, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!handle || !GetFileInformationByHandle(handle.get(), &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    TraceFailure(L"HeldFolder (missing or no folder)", path,
                 handle ? ERROR_DIRECTORY : GetLastError());
    return {};
  }
  return HeldFolder(std::move(handle), path);
}

DWORD HeldFolder::EntryAttributes(const std::wstring& name) const {
  return ListedAttributes(get(), name);
}

bool HeldFolder::IsLink(const std::wstring& name) const {
  const DWORD attributes = EntryAttributes(name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

HeldFolder HeldFolder::Child(const std::wstring& name, bool create,
                             PSECURITY_DESCRIPTOR security) const {
  const std::wstring childPath = path_ + L"\\" + name;
  if (!*this) return {};
  if (IsLink(name)) {
    TraceFailure(L"HeldFolder (a link, not followed)", childPath, ERROR_CANT_ACCESS_FILE);
    return {};
  }
  FileHandle handle = OpenRelative(get(), name,
                                   FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE |
                                       READ_CONTROL | (security != nullptr ? WRITE_DAC : 0),
                                   kShareHeld,
                                   !create               ? FILE_OPEN
                                   : security != nullptr ? FILE_CREATE
                                                         : FILE_OPEN_IF,
                                   FILE_DIRECTORY_FILE, security);
  if (!handle) {
    TraceFailure(L"HeldFolder", childPath, GetLastError());
    return {};
  }
  // Windows applies security at creation, with no moment of another DACL; Wine ignores it
  // there and takes it only afterwards.
  if (security != nullptr && !ApplyDacl(handle.get(), security)) {
    TraceFailure(L"SetSecurityInfo", childPath, GetLastError());
    return {};
  }
  // Checked again through the handle: on Windows this is the entry itself, never its target.
  if (IsReparsePoint(handle.get()) || IsLink(name)) {
    TraceFailure(L"HeldFolder (a link, not followed)", childPath, ERROR_CANT_ACCESS_FILE);
    return {};
  }
  return HeldFolder(std::move(handle), childPath);
}

std::pair<std::wstring, std::wstring> SplitFolderAndName(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'\\');
  if (slash == std::wstring::npos) return {L"", path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

HeldFolder HeldFolder::AdministratorsChild(const std::wstring& name) const {
  const std::wstring childPath = path_ + L"\\" + name;
  const LocalMemory adminsOnly = AdministratorsOnly();
  if (!*this || !adminsOnly) return {};
  if (IsLink(name)) {
    TraceFailure(L"HeldFolder (a link, not followed)", childPath, ERROR_CANT_ACCESS_FILE);
    return {};
  }
  constexpr ACCESS_MASK kAccess =
      FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE | READ_CONTROL;
  FileHandle handle = OpenRelative(get(), name, kAccess | WRITE_DAC | WRITE_OWNER, kShareHeld,
                                   FILE_CREATE, FILE_DIRECTORY_FILE, adminsOnly.get());
  if (handle) {
    // Ours from its first moment on Windows; Wine takes the security only afterwards.
    if (!ApplyDacl(handle.get(), adminsOnly.get(), true)) {
      TraceFailure(L"HeldFolder (administrators only)", childPath, GetLastError());
      return {};
    }
  } else if (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS) {
    handle = OpenRelative(get(), name, kAccess, kShareHeld, FILE_OPEN, FILE_DIRECTORY_FILE);
    if (handle && !OnlyAdministratorsMayChange(handle.get())) {
      TraceFailure(L"HeldFolder (made by someone else; not taken)", childPath,
                   ERROR_ACCESS_DENIED);
      return {};
    }
  }
  if (!handle) {
    TraceFailure(L"HeldFolder (administrators only)", childPath, GetLastError());
    return {};
  }
  if (IsReparsePoint(handle.get()) || IsLink(name)) {
    TraceFailure(L"HeldFolder (a link, not followed)", childPath, ERROR_CANT_ACCESS_FILE);
    return {};
  }
  return HeldFolder(std::move(handle), childPath);
}

bool HeldFolder::RemoveFile(const std::wstring& name) const {
  const DWORD listed = ListedAttributes(get(), name);
  if (listed == INVALID_FILE_ATTRIBUTES) return true;
  if ((listed & FILE_ATTRIBUTE_DIRECTORY) != 0 && (listed & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    TraceFailure(L"RemoveFile (a folder, not a file)", path_ + L"\\" + name, ERROR_DIRECTORY);
    SetLastError(ERROR_DIRECTORY);
    return false;
  }
  return DeleteTree(name);
}

bool HeldFolder::RemoveEmptyFolder(const std::wstring& name) const {
  const DWORD listed = ListedAttributes(get(), name);
  if (listed == INVALID_FILE_ATTRIBUTES) return true;
  if ((listed & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return DeleteTree(name);  // the link alone
  if ((listed & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  FileHandle folder = OpenRelative(get(), name, DELETE | FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                                   FILE_DIRECTORY_FILE);
  if (!folder || IsReparsePoint(folder.get()) || !MarkForDeletion(folder.get())) return false;
  folder.reset();
  return ListedAttributes(get(), name) == INVALID_FILE_ATTRIBUTES;
}

bool HeldFolder::MoveInto(HANDLE file, const std::wstring& name) const {
  if (IsLink(name)) {
    TraceFailure(L"MoveInto (the target is a link)", path_ + L"\\" + name, ERROR_CANT_ACCESS_FILE);
    return false;
  }
  const std::size_t size = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(size, 0);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = get();  // the name is resolved in this held folder, nowhere else
  rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  name.copy(rename->FileName, name.size());
  // Straight to ntdll: kernelbase turns the name into a full path first (Wine does), which
  // would resolve it again from the top.
  static const auto set = Ntdll<NtSetInformationFileFunction>("NtSetInformationFile");
  static const auto toDosError = Ntdll<RtlNtStatusToDosErrorFunction>("RtlNtStatusToDosError");
  IO_STATUS_BLOCK io{};
  const NTSTATUS status =
      set == nullptr ? static_cast<NTSTATUS>(0xC0000002L)  // STATUS_NOT_IMPLEMENTED
                     : set(file, &io, rename, static_cast<ULONG>(size), kFileRenameInformation);
  if (status < 0) {
    TraceFailure(L"NtSetInformationFile(FileRenameInformation)", path_ + L"\\" + name,
                 toDosError != nullptr ? toDosError(status) : ERROR_INVALID_FUNCTION);
    return false;
  }
  return true;
}

bool HeldFolder::DeleteTree(const std::wstring& name) const {
  const DWORD listed = ListedAttributes(get(), name);
  if (listed == INVALID_FILE_ATTRIBUTES) return true;
  const std::wstring childPath = path_ + L"\\" + name;
  const bool link = (listed & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!link && (listed & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // Emptied through a held folder, which is released before the folder itself goes.
    const HeldFolder folder = Child(name, false);
    if (folder) {
      for (const auto& entry : Entries(folder.get())) folder.DeleteTree(entry.first);
    }
  }
  FileHandle entry = OpenRelative(
      get(), name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, FILE_OPEN, 0);
  if (!entry) {
    TraceFailure(L"DeleteTree", childPath, GetLastError());
    return false;
  }
  if (link && !IsReparsePoint(entry.get())) {
    // The system opened the link's target (Wine): deleting through this handle would delete
    // the target. The link stays.
    TraceFailure(L"DeleteTree (a link the system follows; left)", childPath,
                 ERROR_CANT_ACCESS_FILE);
    return false;
  }
  // A link (Windows opens the link itself here) goes alone; a file goes even when read-only.
  if (!MarkForDeletion(entry.get())) {
    TraceFailure(L"DeleteTree", childPath, GetLastError());
    return false;
  }
  entry.reset();
  return ListedAttributes(get(), name) == INVALID_FILE_ATTRIBUTES;
}

const HeldFolder* HeldTree::Folder(const std::wstring& folder, bool create, Reach* reach) {
  Reach outcome = Reach::Held;
  const HeldFolder* current = &root_;
  std::wstring key;
  std::size_t start = 0;
  while (current != nullptr && start < folder.size()) {
    std::size_t end = folder.find(L'\\', start);
    if (end == std::wstring::npos) end = folder.size();
    const std::wstring name = folder.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == L".") continue;
    if (!key.empty()) key += L'\\';
    for (wchar_t c : name) key += static_cast<wchar_t>(towlower(c));
    const HeldFolder* found = nullptr;
    for (const auto& [path, held] : held_) {
      if (path == key) found = &held;
    }
    if (found == nullptr) {
      if (!create && current->EntryAttributes(name) == INVALID_FILE_ATTRIBUTES) {
        outcome = Reach::Missing;
        current = nullptr;
        break;
      }
      HeldFolder child = current->Child(name, create);
      if (!child) {
        outcome = Reach::Refused;
        current = nullptr;
        break;
      }
      held_.emplace_back(key, std::move(child));
      found = &held_.back().second;
    }
    current = found;
  }
  if (reach != nullptr) *reach = outcome;
  return current;
}

void HeldTree::Forget(const std::wstring& folder) {
  std::wstring key;
  for (wchar_t c : folder) key += static_cast<wchar_t>(towlower(c));
  held_.remove_if([&key](const std::pair<std::wstring, HeldFolder>& held) {
    return held.first == key || held.first.compare(0, key.size() + 1, key + L"\\") == 0;
  });
}

void HeldTree::RemoveEmptyFolders(std::wstring folder) {
  while (!folder.empty()) {
    Forget(folder);
    const std::size_t slash = folder.rfind(L'\\');
    const std::wstring parentPath = slash == std::wstring::npos ? L"" : folder.substr(0, slash);
    const HeldFolder* parent = Folder(parentPath, false);
    if (parent == nullptr || !parent->RemoveEmptyFolder(folder.substr(slash + 1))) return;
    folder = parentPath;
  }
}

bool EnableRedirectionGuard() {
  using SetPolicy = BOOL(WINAPI*)(int, PVOID, SIZE_T);
  const auto set = reinterpret_cast<SetPolicy>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetProcessMitigationPolicy")));
  constexpr int kProcessRedirectionTrustPolicy = 16;
  DWORD enforce = 1;  // PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY: EnforceRedirectionTrust
  return set != nullptr && set(kProcessRedirectionTrustPolicy, &enforce, sizeof enforce);
}

std::string FolderIdentity(HANDLE object) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(object, &information)) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%08lx-%08lx%08lx",
                static_cast<unsigned long>(information.dwVolumeSerialNumber),
                static_cast<unsigned long>(information.nFileIndexHigh),
                static_cast<unsigned long>(information.nFileIndexLow));
  return text;
}

bool InheritFromParent(HANDLE object) {
  ACL empty{};
  if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) return false;
  const DWORD status =
      SetSecurityInfo(object, SE_FILE_OBJECT,
                      DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                      nullptr, &empty, nullptr);
  if (status != ERROR_SUCCESS) {
    TraceFailure(L"SetSecurityInfo (inherit from the parent)", L"", status);
    SetLastError(status);
  }
  return status == ERROR_SUCCESS;
}

namespace {

// SYSTEM, Administrators, TrustedInstaller or this process's own user (self, ProcessUserSid).
bool IsAdministratorsSid(PSID sid, std::vector<BYTE>& self) {
  if (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid))
    return true;
  if (!self.empty() && EqualSid(sid, self.data())) return true;
  // NT SERVICE\TrustedInstaller, which owns what Windows installs.
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return false;
  const bool installer =
      std::wstring(text) == L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  LocalFree(text);
  return installer;
}

}  // namespace

std::vector<BYTE> ProcessUserSid() {
  KernelHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) {
    token.release();
    return {};
  }
  BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
  DWORD size = 0;
  if (!GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size)) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
  std::vector<BYTE> copy(GetLengthSid(sid));
  if (!CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) return {};
  return copy;
}

bool OwnedByAdministrators(HANDLE object) {
  PSECURITY_DESCRIPTOR read = nullptr;
  PSID owner = nullptr;
  if (GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                      nullptr, nullptr, &read) != ERROR_SUCCESS) {
    return false;
  }
  const LocalMemory owned(read);
  std::vector<BYTE> self = ProcessUserSid();
  return owner != nullptr && IsAdministratorsSid(owner, self);
}

bool OnlyAdministratorsMayChange(HANDLE object) {
  if (!OwnedByAdministrators(object)) return false;
  PSECURITY_DESCRIPTOR read = nullptr;
  PACL dacl = nullptr;
  if (GetSecurityInfo(object, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                      nullptr, &read) != ERROR_SUCCESS) {
    return false;
  }
  const LocalMemory owned(read);
  if (dacl == nullptr) return false;  // no DACL: everybody may do everything
  std::vector<BYTE> self = ProcessUserSid();
  constexpr DWORD kChanges = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                             FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                             WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) return false;
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;  // denials only take away
    // Any other kind (a conditional or object grant) is not read here: refused, as unknown.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
    const auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    PSID sid = const_cast<DWORD*>(&ace->SidStart);
    // CREATOR OWNER stands for whoever makes a name in it, and who may is an entry of its own.
    if ((ace->Mask & kChanges) != 0 && !IsAdministratorsSid(sid, self) &&
        !IsWellKnownSid(sid, WinCreatorOwnerSid)) {
      return false;
    }
  }
  return true;
}

LocalMemory AdministratorsOnly() {
  // Protected (no inherited entry), full control for SYSTEM and the Administrators group,
  // inherited by files and folders below.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1, &descriptor, nullptr)) {
    TraceFailure(L"ConvertStringSecurityDescriptorToSecurityDescriptorW", L"", GetLastError());
    return {};
  }
  return LocalMemory(descriptor);
}

}  // namespace win
