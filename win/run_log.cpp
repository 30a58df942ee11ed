#include <windows.h>

#include "win/run_log.h"

#include <shlwapi.h>

#include <cstdio>
#include <mutex>

#include "core/texts.h"
#include "win/handles.h"
#include "win/held_folder.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace win {
namespace {

std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

win::FileHandle& LogFile() {
  static win::FileHandle file;
  return file;
}

void WriteAll(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void TraceToLog(const std::wstring& line) { LogLine(core::text::kLogTrace, win::WideToUtf8(line)); }

}  // namespace

LogRefusal OpenRunLog(const std::wstring& given, std::wstring* opened) {
  // A relative name goes under %TEMP%: a deployment tool's working folder is often System32,
  // or one that is gone when the run ends.
  std::wstring wanted = given;
  if (PathIsRelativeW(given.c_str())) {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return LogRefusal::NoFolder;
    wanted = std::wstring(temp, length) + given;
  }
  wchar_t full[MAX_PATH * 4] = {};
  const DWORD length = GetFullPathNameW(wanted.c_str(), MAX_PATH * 4, full, nullptr);
  if (length == 0 || length >= MAX_PATH * 4) return LogRefusal::NoFolder;
  const std::wstring path(full, length);
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash + 1 == path.size()) return LogRefusal::NoFolder;
  const std::wstring name = path.substr(slash + 1);
  // On a drive, missing folders on the way are made, each through the one above it (a link on
  // the way is refused); elsewhere (a share) the folder must be there.
  const bool onDrive = path.size() > 3 && path[1] == L':' && path[2] == L'\\';
  HeldTree tree(onDrive ? HeldFolder::Open(path.substr(0, 3)) : HeldFolder());
  HeldFolder share;
  const HeldFolder* held = nullptr;
  if (onDrive) {
    HeldTree::Reach reach = HeldTree::Reach::Held;
    held = slash == 2 ? &tree.root() : tree.Folder(path.substr(3, slash - 3), true, &reach);
    if (held == nullptr || !*held)
      return reach == HeldTree::Reach::Refused ? LogRefusal::Link : LogRefusal::NoFolder;
  } else {
    share = HeldFolder::Open(path.substr(0, slash));
    if (!share) return LogRefusal::NoFolder;
    held = &share;
  }
  const HeldFolder& folder = *held;
  // The listing tells a link from its target where an open handle (Wine) would not.
  const DWORD listed = folder.EntryAttributes(name);
  if (listed != INVALID_FILE_ATTRIBUTES && (listed & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return LogRefusal::Link;
  }
  constexpr ACCESS_MASK kAccess = GENERIC_WRITE | READ_CONTROL | FILE_READ_ATTRIBUTES;
  win::FileHandle file =
      win::OpenRelative(folder.get(), name, kAccess, FILE_SHARE_READ,
                        listed == INVALID_FILE_ATTRIBUTES ? FILE_CREATE : FILE_OPEN,
                        // Written through: what a killed run did is on disk, line by line.
                        FILE_NON_DIRECTORY_FILE | FILE_WRITE_THROUGH);
  if (!file) return LogRefusal::CannotWrite;
  if (win::IsReparsePoint(file.get())) return LogRefusal::Link;
  if (listed != INVALID_FILE_ATTRIBUTES) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information)) return LogRefusal::CannotWrite;
    if (information.nNumberOfLinks > 1) return LogRefusal::HardLinked;
    if (!win::OwnedByAdministrators(file.get())) return LogRefusal::ForeignOwner;
    FILE_END_OF_FILE_INFO end{};
    if (!SetFileInformationByHandle(file.get(), FileEndOfFileInfo, &end, sizeof end)) {
      return LogRefusal::CannotWrite;
    }
  }
  {
    std::lock_guard<std::mutex> lock(LogMutex());
    LogFile() = std::move(file);
    WriteAll(LogFile().get(), "\xEF\xBB\xBF");
  }
  win::SetTraceSink(TraceToLog);
  if (opened != nullptr) *opened = path;
  return LogRefusal::None;
}

void LogLine(const char* tag, const std::string& text) {
  std::lock_guard<std::mutex> lock(LogMutex());
  if (!LogFile()) return;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond);
  std::string line = stamp + std::string(tag) + text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';  // a box's text stays one line
  }
  WriteAll(LogFile().get(), line + "\r\n");
}

}  // namespace win
