#include <windows.h>

#include "system/shortcuts.h"

#include <objidl.h>
#include <shlobj.h>

#include "win/handles.h"
#include "win/held_folder.h"
#include "win/trace.h"

namespace sys {

std::wstring WorkingDirectoryOf(const std::wstring& target) {
  const std::size_t slash = target.rfind(L'\\');
  return slash == std::wstring::npos ? target : target.substr(0, slash);
}

win::Result CreateShortcut(const std::wstring& target, const std::wstring& linkPath,
                           const std::wstring& description) {
  win::ScopedCom com;  // one initialise/uninitialise pair per call
  win::ComPtr<IShellLinkW> link;
  const HRESULT created =
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put());
  if (FAILED(created)) {
    win::TraceFailure(L"CoCreateInstance(ShellLink)", linkPath, static_cast<DWORD>(created));
    return win::Result::Failed(created);
  }
  link->SetPath(target.c_str());
  link->SetDescription(description.c_str());
  link->SetWorkingDirectory(WorkingDirectoryOf(target).c_str());
  link->SetIconLocation(target.c_str(), 0);
  win::ComPtr<IPersistFile> file;
  const HRESULT persist = link->QueryInterface(IID_IPersistFile, file.put());
  if (FAILED(persist)) {
    win::TraceFailure(L"QueryInterface(IPersistFile)", linkPath, static_cast<DWORD>(persist));
    return win::Result::Failed(persist);
  }
  // The user may link folders and files of their own: the shortcut's folder is held (and no
  // link), the shortcut is saved there under a new temporary name and renamed into place by
  // handle, so nothing is written through a link that stands where it goes.
  const std::size_t slash = linkPath.rfind(L'\\');
  if (slash == std::wstring::npos) return win::Result::Failed(ERROR_BAD_PATHNAME);
  const win::HeldFolder folder = win::HeldFolder::Open(linkPath.substr(0, slash));
  const std::wstring name = linkPath.substr(slash + 1);
  const std::wstring temporary = L".tessaro-" + name + L".new";
  if (!folder || folder.IsLink(temporary) || !folder.DeleteTree(temporary)) {
    win::TraceFailure(L"CreateShortcut (its folder or name is a link)", linkPath,
                      ERROR_CANT_ACCESS_FILE);
    return win::Result::Failed(ERROR_CANT_ACCESS_FILE);
  }
  const std::wstring temporaryPath = linkPath.substr(0, slash + 1) + temporary;
  const HRESULT saved = file->Save(temporaryPath.c_str(), TRUE);
  if (FAILED(saved)) {
    win::TraceFailure(L"IPersistFile::Save", temporaryPath, static_cast<DWORD>(saved));
    return win::Result::Failed(saved);
  }
  win::FileHandle written =
      win::OpenRelative(folder.get(), temporary, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                        FILE_OPEN, FILE_NON_DIRECTORY_FILE);
  if (written && folder.MoveInto(written.get(), name)) return win::Result::Done();
  const win::Result failed = win::Result::FromLastError();
  win::TraceFailure(L"CreateShortcut (moving it into place)", linkPath, failed.code());
  written.reset();
  folder.DeleteTree(temporary);
  return failed;
}

void RemoveShortcut(const std::wstring& linkPath, const std::wstring& target,
                    RemovalReport& report) {
  if (GetFileAttributesW(linkPath.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  {
    win::ScopedCom com;
    win::ComPtr<IShellLinkW> link;
    win::ComPtr<IPersistFile> file;
    wchar_t points[MAX_PATH] = {};
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.put())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, file.put())) ||
        FAILED(file->Load(linkPath.c_str(), STGM_READ)) ||
        FAILED(link->GetPath(points, MAX_PATH, nullptr, SLGP_RAWPATH)) ||
        lstrcmpiW(points, target.c_str()) != 0) {
      return;  // a link of the same name that starts something else is the user's
    }
  }
  if (!DeleteFileW(linkPath.c_str())) report.Failed(linkPath, GetLastError());
}

}  // namespace sys
