/*
 * Trace lines go to the debugger and the optional sink, unless a TraceBuffer on the same thread
 * holds them back. Emit sends each line to the innermost buffer or out through Write. Buffers
 * stack per thread through outer_, so a buffer that ends replays its lines into the next outer
 * buffer, or out when none is left.
 */
#include <windows.h>

#include "win/trace.h"

#include <atomic>

namespace win {
namespace {

std::atomic<TraceSink> traceSink{nullptr};
thread_local TraceBuffer* heldBack = nullptr;  // the innermost buffer of this thread

void Write(const std::wstring& line) {
  OutputDebugStringW((L"Tessaro: " + line + L"\n").c_str());
  if (const TraceSink sink = traceSink.load()) sink(line);
}

}  // namespace

void Emit(const std::wstring& line) {
  if (heldBack != nullptr) {
    heldBack->lines_.push_back(line);
  } else {
    Write(line);
  }
}

TraceBuffer::TraceBuffer() : outer_(heldBack) { heldBack = this; }

// heldBack is restored before the replay so each line goes to the outer buffer, not back into
// lines_ while it is being iterated.
TraceBuffer::~TraceBuffer() {
  heldBack = outer_;
  for (const std::wstring& line : lines_) Emit(line);
}

void TraceBuffer::Discard() { lines_.clear(); }

std::size_t TraceBuffer::size() const { return lines_.size(); }

void SetTraceSink(TraceSink sink) { traceSink.store(sink); }

std::wstring SystemMessage(unsigned long error) {
  wchar_t* text = nullptr;
  // WinINet's codes (12000 to 12175) are described by WinINet itself, when it is loaded.
  const HMODULE wininet =
      error >= 12000 && error <= 12175 ? GetModuleHandleW(L"wininet.dll") : nullptr;
  // Language 0 lets the system choose the language; the handle is ignored unless
  // FORMAT_MESSAGE_FROM_HMODULE is set.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
          (wininet != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM),
      wininet, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 ? std::wstring(text, length) : std::wstring();
  LocalFree(text);
  // Strips the trailing "\r\n", spaces and period so the text fits inside the parentheses of a
  // trace line.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return message;
}

void TraceFailure(const wchar_t* operation, const std::wstring& subject, unsigned long error,
                  bool systemError) {
  // Formatting and OutputDebugStringW may overwrite the last error, which callers can still read
  // after tracing.
  const DWORD kept = GetLastError();
  std::wstring line =
      std::wstring(operation) + L" " + subject + L": error " + std::to_wstring(error);
  const std::wstring message = systemError ? SystemMessage(error) : std::wstring();
  if (!message.empty()) line += L" (" + message + L")";
  Emit(line);
  SetLastError(kept);
}

void TraceProblem(const wchar_t* problem, const std::wstring& subject) {
  const DWORD kept = GetLastError();
  Emit(std::wstring(problem) + L" " + subject);
  SetLastError(kept);
}

}  // namespace win
