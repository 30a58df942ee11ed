/*
 * Creates and removes shell shortcut files by handle. CreateShortcut fills a ShellLink object,
 * serialises it to bytes in memory, writes them into a fresh temporary file in the held
 * destination folder, and renames that file into place. RemoveShortcut reads an existing file
 * through the held folder and loads its bytes into a ShellLink object. It deletes the file only
 * when the stored raw target equals the given target, ignoring case. SavedBytes and LoadBytes
 * convert between object and bytes through an HGLOBAL-backed stream.
 */
#include <windows.h>

#include "system/shortcuts.h"

#include <objidl.h>
#include <shlobj.h>

#include "system/file_tree.h"
#include "win/handles.h"
#include "win/held_folder.h"
#include "win/trace.h"

namespace sys {
namespace {

// What the object saves, as bytes: the shortcut file's content, made in memory.
std::string SavedBytes(IPersistStream* object) {
  win::ComPtr<IStream> stream;
  // TRUE for CreateStreamOnHGlobal makes the stream free its memory on release. TRUE for Save
  // clears the object's dirty flag.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, reinterpret_cast<IStream**>(stream.put()))) ||
      FAILED(object->Save(stream.get(), TRUE))) {
    return {};
  }
  STATSTG status{};
  // A size above 1u << 20 (1048576 bytes) is refused, as is a failed Stat; both give empty bytes.
  if (FAILED(stream->Stat(&status, STATFLAG_NONAME)) || status.cbSize.QuadPart > (1u << 20)) {
    return {};
  }
  std::string bytes(static_cast<std::size_t>(status.cbSize.QuadPart), '\0');
  LARGE_INTEGER start{};
  ULONG read = 0;
  // Save leaves the position at the end, so the stream is rewound before reading, and a short read
  // gives empty bytes.
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) ||
      FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) ||
      read != bytes.size()) {
    return {};
  }
  return bytes;
}

// Loads the object from bytes read elsewhere (by handle).
bool LoadBytes(IPersistStream* object, const std::string& bytes) {
  win::ComPtr<IStream> stream;
  ULONG written = 0;
  LARGE_INTEGER start{};
  return SUCCEEDED(
             CreateStreamOnHGlobal(nullptr, TRUE, reinterpret_cast<IStream**>(stream.put()))) &&
         SUCCEEDED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) &&
         written == bytes.size() && SUCCEEDED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) &&
         SUCCEEDED(object->Load(stream.get()));
}

}  // namespace

std::wstring WorkingDirectoryOf(const std::wstring& target) {
  const std::size_t slash = target.rfind(L'\\');
  // With no backslash, the target itself is returned; "C:\a\b.exe" gives "C:\a".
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
  // The shortcut's icon is the target's first icon, at index 0.
  link->SetIconLocation(target.c_str(), 0);
  win::ComPtr<IPersistStream> stream;
  const HRESULT persist = link->QueryInterface(IID_IPersistStream, stream.put());
  if (FAILED(persist)) {
    win::TraceFailure(L"QueryInterface(IPersistStream)", linkPath, static_cast<DWORD>(persist));
    return win::Result::Failed(persist);
  }
  // The user may link folders and files of their own: the shortcut's bytes are made in memory,
  // written into a new file (FILE_CREATE: never through a name somebody placed) in the held
  // shortcut folder, and renamed into place by handle. No path is resolved again.
  const std::string bytes = SavedBytes(stream.get());
  // Empty bytes mean Save, Stat, the size limit or the read failed.
  if (bytes.empty()) {
    win::TraceFailure(L"IPersistStream::Save", linkPath, ERROR_INVALID_DATA);
    return win::Result::Failed(ERROR_INVALID_DATA);
  }
  const std::size_t slash = linkPath.rfind(L'\\');
  // A path without a backslash has no folder to hold.
  if (slash == std::wstring::npos) return win::Result::Failed(ERROR_BAD_PATHNAME);
  const win::HeldFolder folder = win::HeldFolder::Open(linkPath.substr(0, slash));
  const std::wstring name = linkPath.substr(slash + 1);
  // The temporary name is the shortcut's name with a fixed prefix and ".new" added, in the same
  // folder, so the rename stays within it.
  const std::wstring temporary = L".tessaro-" + name + L".new";
  // A link at the temporary name refuses the whole call. A plain leftover there is cleared first,
  // so FILE_CREATE can succeed.
  if (!folder || folder.IsLink(temporary) || !folder.DeleteTree(temporary)) {
    win::TraceFailure(L"CreateShortcut (its folder or name is a link)", linkPath,
                      ERROR_CANT_ACCESS_FILE);
    return win::Result::Failed(ERROR_CANT_ACCESS_FILE);
  }
  win::FileHandle written = win::OpenRelative(folder.get(), temporary, GENERIC_WRITE | DELETE, 0,
                                              FILE_CREATE, FILE_NON_DIRECTORY_FILE);
  DWORD count = 0;
  if (written &&
      WriteFile(written.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr) &&
      count == bytes.size() && folder.MoveInto(written.get(), name)) {
    return win::Result::Done();
  }
  // The last error belongs to whichever step failed: the open, the write, or the move.
  const win::Result failed = win::Result::FromLastError();
  win::TraceFailure(L"CreateShortcut (writing it into place)", linkPath, failed.code());
  // The temporary file is marked for deletion through its handle rather than by name.
  if (written) win::MarkForDeletion(written.get());
  return failed;
}

void RemoveShortcut(const std::wstring& linkPath, const std::wstring& target,
                    RemovalReport& report) {
  const std::size_t slash = linkPath.rfind(L'\\');
  // A path with no folder part is skipped without a report.
  if (slash == std::wstring::npos) return;
  const win::HeldFolder folder = win::HeldFolder::Open(linkPath.substr(0, slash));
  const std::wstring name = linkPath.substr(slash + 1);
  if (!folder || folder.EntryAttributes(name) == INVALID_FILE_ATTRIBUTES || folder.IsLink(name)) {
    return;  // none, or a link of the user's
  }
  {
    // Read through the held folder, judged from its bytes.
    const win::FileHandle file = win::OpenRelative(
        folder.get(), name, GENERIC_READ, FILE_SHARE_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE);
    const std::string bytes = ReadAllBytes(file.get());
    win::ScopedCom com;
    win::ComPtr<IShellLinkW> link;
    win::ComPtr<IPersistStream> stream;
    wchar_t points[MAX_PATH] = {};
    if (bytes.empty() ||
        FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.put())) ||
        FAILED(link->QueryInterface(IID_IPersistStream, stream.put())) ||
        !LoadBytes(stream.get(), bytes) ||
        FAILED(link->GetPath(points, MAX_PATH, nullptr, SLGP_RAWPATH)) ||
        lstrcmpiW(points, target.c_str()) != 0) {
      return;  // a link of the same name that starts something else is the user's
    }
  }
  // Only a failed delete of a matching shortcut is reported.
  if (!folder.RemoveFile(name)) report.Failed(linkPath, GetLastError());
}

}  // namespace sys
