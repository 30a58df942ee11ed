// Documents and pages the installer opens for the user ("进入Office", the website's pages) open
// as the desktop's user, not with the installer's elevated token: PowerPoint or a browser
// started elevated would run with administrator rights, a document the user can replace and
// the user's own file associations.
#pragma once
#include <string>

namespace win {

// Opens target (a file or a URL) through the desktop shell's own ShellExecute (its
// IShellDispatch2, as installers do for "run as the original user"); when this process is not
// elevated, through a plain ShellExecute, which is the same. When neither is possible, nothing
// is opened. True when target was handed over.
bool OpenAsDesktopUser(const std::wstring& target);

// True when this process runs with an elevated token.
bool IsElevated();

}  // namespace win
