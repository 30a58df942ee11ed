// The user the product is installed for. Normally the user who runs the installer (elevated
// through UAC: still their profile and their HKEY_CURRENT_USER). Run as SYSTEM by a deployment
// tool, the user signed in at the console: their folders, their registry hive and their
// rights, never SYSTEM's own profile (no user's Office reads it).
#pragma once
#include <windows.h>

#include <map>
#include <string>

namespace sys {

enum class InstallFor {
  Self,           // this process's user
  ConsoleUser,    // run as SYSTEM: the user signed in at the console
  NobodySignedIn  // run as SYSTEM with no user at the console: nothing to install for
};

// Decides once, at start: Self unless run as SYSTEM; then the console session's user, whose
// token and registry hive the rest of the run uses.
InstallFor ChooseUserAccount();

// The root of that user's registry: HKEY_CURRENT_USER, or HKEY_USERS\<sid> of the console user.
HKEY UserRegistry();
// "HKCU" or "HKU\<sid>": the root's name for traces and the log.
std::wstring UserRegistryName();
// That user's token (null: this process's own), for folder lookups and access checks.
HANDLE UserToken();
// "DOMAIN\user" of that user.
std::wstring UserAccountName();

// Test seam, as for a run as SYSTEM on a machine where nobody else can be signed in (Wine): the
// user's registry root, and folders by CSIDL (those not named keep this process's).
void SetUserAccountForTesting(HKEY root, const std::wstring& name,
                              const std::map<int, std::wstring>& folders);
void ResetUserAccountForTesting();

// The seam's folder for csidl, if it names one.
const std::wstring* TestFolder(int csidl);

}  // namespace sys
