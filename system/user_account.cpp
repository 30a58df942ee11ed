/*
 * Keeps one process-wide record of the account the installation targets and answers registry,
 * token and name queries from it. ChooseUserAccount fills the record: unless running as SYSTEM it
 * keeps the Self default; as SYSTEM it takes the console session's token, turns its SID into text
 * and opens that SID's key under HKEY_USERS, settling on NobodySignedIn when either step fails.
 * The accessors only read the record, so they reflect the console user only after that call. The
 * test seam replaces it with a given registry root, name and folder map, which the accessors
 * prefer while it is set.
 */
#include "system/user_account.h"

#include <sddl.h>

#include <vector>

#include "system/install_dir.h"
#include "win/handles.h"
#include "win/process.h"
#include "win/system_dlls.h"
#include "win/trace.h"

namespace sys {
namespace {

struct Account {
  InstallFor kind = InstallFor::Self;
  win::KernelHandle token;  // the console user's
  win::RegKey hive;         // HKEY_USERS\<sid>
  std::wstring sid;
  std::wstring name;
  bool testing = false;
  HKEY testRoot = nullptr;
  // Keyed by CSIDL; TestFolder answers from it only while testing is set.
  std::map<int, std::wstring> testFolders;
};

// A function-local static: one record for the whole process, built on first use.
Account& Current() {
  static Account account;
  return account;
}

// WTSQueryUserToken lives in wtsapi32.dll, not a KnownDLL: looked up from System32 when needed.
bool ConsoleUserToken(HANDLE* token) {
  const DWORD session = WTSGetActiveConsoleSessionId();
  // WTSGetActiveConsoleSessionId gives 0xFFFFFFFF when no session is attached to the console.
  if (session == 0xFFFFFFFF) return false;
  const HMODULE wtsapi = win::LoadSystemDll(L"wtsapi32.dll");
  if (wtsapi == nullptr) return false;
  using Query = BOOL(WINAPI*)(ULONG, PHANDLE);
  const auto query =
      reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(wtsapi, "WTSQueryUserToken")));
  return query != nullptr && query(session, token);
}

// The token's TOKEN_USER, as bytes; empty when it cannot be read.
std::vector<BYTE> TokenUserOf(HANDLE token) {
  DWORD size = 0;
  // Called without a buffer only to learn the size; that call fails by design, so its result is
  // ignored and size decides.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  return buffer;
}

PSID SidOf(std::vector<BYTE>& tokenUser) {
  // The SID points into tokenUser's bytes, so it is valid only while that vector lives and is
  // unchanged.
  return reinterpret_cast<TOKEN_USER*>(tokenUser.data())->User.Sid;
}

std::wstring SidText(HANDLE token) {
  std::vector<BYTE> user = TokenUserOf(token);
  wchar_t* text = nullptr;
  if (user.empty() || !ConvertSidToStringSidW(SidOf(user), &text)) return {};
  std::wstring sid = text;
  // ConvertSidToStringSidW allocates the text with LocalAlloc, so it is copied into sid before
  // being freed.
  LocalFree(text);
  return sid;
}

std::wstring AccountNameOf(HANDLE token) {
  std::vector<BYTE> user = TokenUserOf(token);
  return user.empty() ? std::wstring() : win::AccountName(SidOf(user));
}

}  // namespace

InstallFor ChooseUserAccount() {
  Account& account = Current();
  // Under the seam, or when not running as SYSTEM, nothing is queried and the recorded kind, Self
  // by default, is returned.
  if (account.testing || !RunsAsSystem()) return account.kind;
  HANDLE token = nullptr;
  if (!ConsoleUserToken(&token)) {
    win::TraceFailure(L"WTSQueryUserToken", L"console session", GetLastError());
    account.kind = InstallFor::NobodySignedIn;
    return account.kind;
  }
  // Owned by the record from here, so the handle is closed when reset or replaced.
  account.token = win::KernelHandle(token);
  account.sid = SidText(token);
  account.name = AccountNameOf(token);
  HKEY hive = nullptr;
  // The signed-in user's hive is loaded while they are signed in.
  const LSTATUS opened = RegOpenKeyExW(HKEY_USERS, account.sid.c_str(), 0, KEY_ALL_ACCESS, &hive);
  // An empty sid would name HKEY_USERS itself rather than a user's hive, so it counts as failure
  // too; dropping the token makes UserToken return null.
  if (account.sid.empty() || opened != ERROR_SUCCESS) {
    win::TraceFailure(L"RegOpenKeyExW", L"HKEY_USERS\\" + account.sid, static_cast<DWORD>(opened));
    account.token.reset();
    account.kind = InstallFor::NobodySignedIn;
    return account.kind;
  }
  account.hive = win::RegKey(hive);
  account.kind = InstallFor::ConsoleUser;
  return account.kind;
}

HKEY UserRegistry() {
  const Account& account = Current();
  if (account.testing) return account.testRoot;
  // Without a hive, as for Self or NobodySignedIn, the process's own HKEY_CURRENT_USER is used.
  return account.hive ? account.hive.get() : HKEY_CURRENT_USER;
}

std::wstring UserRegistryName() {
  const Account& account = Current();
  if (account.testing) return L"HKU\\(test)";
  return account.hive ? L"HKU\\" + account.sid : L"HKCU";
}

HANDLE UserToken() { return Current().token.get(); }

std::wstring UserAccountName() {
  const Account& account = Current();
  // Self and NobodySignedIn both report the process's own account.
  if (account.testing || account.kind == InstallFor::ConsoleUser) return account.name;
  return win::ProcessAccountName();
}

void SetUserAccountForTesting(HKEY root, const std::wstring& name,
                              const std::map<int, std::wstring>& folders) {
  Account& account = Current();
  account.testing = true;
  // Marks the record as a console-user install without giving it a token or hive, so UserToken
  // stays null under the seam.
  account.kind = InstallFor::ConsoleUser;
  account.testRoot = root;
  account.name = name;
  account.testFolders = folders;
}

void ResetUserAccountForTesting() {
  Account& account = Current();
  account.testing = false;
  // Returns the seam's fields to their defaults; a token, hive or sid set by ChooseUserAccount is
  // left as it was.
  account.kind = InstallFor::Self;
  account.testRoot = nullptr;
  account.name.clear();
  account.testFolders.clear();
}

const std::wstring* TestFolder(int csidl) {
  const Account& account = Current();
  if (!account.testing) return nullptr;
  const auto found = account.testFolders.find(csidl);
  // Points into the record's map, so it is valid only until the seam is set or reset again.
  return found == account.testFolders.end() ? nullptr : &found->second;
}

}  // namespace sys
