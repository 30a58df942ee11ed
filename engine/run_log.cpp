/*
 * Writes the run log as time-stamped lines to one shared file. OpenRunLog must come first: before
 * it, or after it fails, LogLine writes nothing. One mutex guards the handle, so lines from
 * different threads never interleave. Opening the log also sends trace lines through TraceToLog
 * into the same file.
 */
#include <windows.h>

#include "engine/run_log.h"

#include <cstdio>
#include <mutex>

#include "core/texts.h"
#include "win/handles.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace engine {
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

bool OpenRunLog(const std::wstring& path) {
  {
    std::lock_guard<std::mutex> lock(LogMutex());
    // Written through: what a killed run did is on disk, line by line.
    LogFile() = win::FileHandle(
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!LogFile()) return false;
    // The byte order mark comes first, before any line.
    WriteAll(LogFile().get(), "\xEF\xBB\xBF");
  }
  // Set after the lock is released: TraceToLog goes through LogLine, which takes the same lock
  // itself.
  win::SetTraceSink(TraceToLog);
  return true;
}

void LogLine(const char* tag, const std::string& text) {
  std::lock_guard<std::mutex> lock(LogMutex());
  if (!LogFile()) return;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char stamp[32];
  // The stamp plus its trailing space is 20 characters, well within the 32-byte buffer.
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond);
  std::string line = stamp + std::string(tag) + text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';  // a box's text stays one line
  }
  WriteAll(LogFile().get(), line + "\r\n");
}

}  // namespace engine
