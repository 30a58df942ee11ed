// What the uninstaller removes: the inverse of everything the installer writes, limited to what
// is the product's.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace uninstall {

// The installed copy the uninstaller works on.
struct Installation {
  std::wstring dir;              // with a trailing "\"; empty when no product folder is known
  bool recorded = false;         // the uninstall entry exists
  bool protectedRecord = false;  // the record only administrators can change exists
  std::wstring recordLocation;   // the install location it names, with "\"; maybe empty
  std::vector<std::wstring> recordedPaths;  // every path it lists, when dir is its location
  std::string rootId;  // the identity the record keeps of dir (win::FolderIdentity), or empty
};

// Where the product is installed, judged from the uninstaller's own folder (ending "\"): that
// folder when it holds the installer's manifest copy or is the location the protected record
// names, else that location. The copy in the protected record's folder goes by the record
// alone; the user's registry values never steer it.
Installation FindInstallation(const std::wstring& ownFolder);

// The product's files in dir, relative with "\": the paths the protected record lists (every
// path any installed release listed), or without such paths the last installed manifest's list
// (read with the installer's own code) when its copy is there; and the fixed names the
// installer writes.
std::vector<std::wstring> ProductFiles(const std::wstring& dir,
                                       const std::vector<std::wstring>& recordedPaths);

// The install directory (dir without its "\\") and, when it sits in the installer's default
// "Veldan" folder, that folder: the folders that go once empty, in this order.
std::vector<std::wstring> InstallFolders(const std::wstring& dir);

struct Outcome {
  std::vector<std::wstring> failures;   // what stayed, and why
  std::vector<std::wstring> keptFiles;  // files in the install directory that are not the product's
  bool recordRemoved = false;           // the protected record went: its uninstaller copy goes next
};

// Removes the add-in registration, the fonts, the shortcuts, the product's files and folders
// and, when everything else went, the uninstall record. step is told each phase's text.
// skipFile (a full path, maybe empty) is neither deleted nor reported as kept: the running
// uninstaller.
Outcome RemoveProduct(const Installation& installation, const std::wstring& skipFile,
                      const std::function<void(const wchar_t*)>& step);

}  // namespace uninstall
