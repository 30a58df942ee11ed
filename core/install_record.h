// The uninstall record the installer keeps where only administrators can write: the install
// location, and every path any installed release listed there (so that files a later release
// dropped are removed too). One UTF-8 text file:
//   Tessaro install record 1
//   location=C:\Veldan\VERezazi2025\ (with its trailing backslash)
//   version=1.0.0.7 (the installed release: what an update is compared with)
//   root=1a2b3c4d-0001000000000a1f (the install directory's volume serial and file ID, hex)
//   path=x64\lib\a.dll
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The folder of the record under %ProgramFiles%, where only administrators can make names, and
// the names in it.
inline constexpr wchar_t kRecordParent[] = L"Veldan";
inline constexpr wchar_t kRecordFolder[] = L"VERezazi2025";
inline constexpr wchar_t kRecordFile[] = L"install-record.txt";
inline constexpr wchar_t kRecordUninstaller[] = L"Uninstall.exe";

struct InstallRecord {
  std::string location;              // with its trailing "\"; empty when the text has none
  std::string version;               // the installed release; empty in records of older installers
  std::string root;                  // the install directory's identity; empty when not known
  std::vector<std::string> paths;    // "\" separators, each safe inside the install directory
  std::vector<std::string> refused;  // lines that name no file there (kept out of paths)
};

// Reads a record; a text without the first line is no record (location empty). A path that
// could not name a file inside the install directory (a DOS device name, a control character,
// "..") is refused, never a reason to drop the rest.
InstallRecord ParseInstallRecord(std::string_view text);

// The record of location and version with paths added to earlier's when earlier was kept for
// the same location (ASCII case ignored, as Windows compares names); a repeated path is listed
// once.
InstallRecord MergeInstallRecord(const InstallRecord& earlier, const std::string& location,
                                 const std::vector<std::string>& paths,
                                 const std::string& version = {});

std::string FormatInstallRecord(const InstallRecord& record);

}  // namespace core
