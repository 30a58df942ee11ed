// Catches what OutputDebugStringW reports, as a debugger would see it: the failure trace.
#pragma once
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "win/text_encoding.h"

namespace testing_support {

// Collects what OutputDebugString reports, from the exception it raises for a debugger.
class TraceCapture {
 public:
  TraceCapture() { handler_ = AddVectoredExceptionHandler(1, &TraceCapture::Handler); }
  ~TraceCapture() { RemoveVectoredExceptionHandler(handler_); }
  static std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(Mutex());
    return Store();
  }

 private:
  static constexpr DWORD kPrint = 0x40010006;      // DBG_PRINTEXCEPTION_C
  static constexpr DWORD kPrintWide = 0x4001000A;  // DBG_PRINTEXCEPTION_WIDE_C
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<std::string>& Store() {
    static std::vector<std::string> lines;
    return lines;
  }
  static LONG CALLBACK Handler(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if ((record->ExceptionCode == kPrint || record->ExceptionCode == kPrintWide) &&
        record->NumberParameters >= 2) {
      std::lock_guard<std::mutex> lock(Mutex());
      const ULONG_PTR text = record->ExceptionInformation[1];
      // The wide form carries the text as written; the narrow one in the ANSI code page.
      Store().push_back(record->ExceptionCode == kPrintWide
                            ? win::WideToUtf8(reinterpret_cast<const wchar_t*>(text))
                            : std::string(reinterpret_cast<const char*>(text)));
    }
    return EXCEPTION_CONTINUE_SEARCH;
  }
  void* handler_ = nullptr;
};

inline std::string AllTraceLines() {
  std::string all;
  for (const std::string& line : TraceCapture::Lines()) all += line;
  return all;
}

inline bool Traced(const std::string& piece) {
  for (const std::string& line : TraceCapture::Lines()) {
    if (line.rfind("Tessaro: ", 0) == 0 && line.find(piece) != std::string::npos) return true;
  }
  return false;
}

}  // namespace testing_support
