// Failures the program goes on from leave one readable line for support (OutputDebugStringW),
// caught here as a debugger would see it.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "net/http.h"
#include "win/registry.h"
#include "win/text_encoding.h"

namespace {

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

std::string AllLines() {
  std::string all;
  for (const std::string& line : TraceCapture::Lines()) all += line;
  return all;
}

bool Traced(const std::string& piece) {
  for (const std::string& line : TraceCapture::Lines()) {
    if (line.rfind("Tessaro: ", 0) == 0 && line.find(piece) != std::string::npos) return true;
  }
  return false;
}

TEST(TraceTest, AFailingRegistryWriteLeavesALine) {
  TraceCapture capture;
  // A key name over the registry's 255-character limit cannot be created.
  const std::wstring tooLong = L"Software\\TessaroTraceTest\\" + std::wstring(300, L'x');
  EXPECT_FALSE(win::CreateKey(HKEY_CURRENT_USER, tooLong));
  EXPECT_TRUE(Traced("RegCreateKeyExW HKCU\\Software\\TessaroTraceTest\\xxx")) << AllLines();
  // A value written through a handle opened for reading only.
  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
  EXPECT_FALSE(win::SetString(readOnly, L"TessaroTraceValue", L"x"));
  RegCloseKey(readOnly);
  EXPECT_TRUE(Traced("RegSetValueExW TessaroTraceValue: error 5 (")) << AllLines();
}

TEST(TraceTest, AFailedDownloadLeavesALine) {
  TraceCapture capture;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // Nothing listens on port 1: every attempt is refused (about two seconds of pauses).
  EXPECT_FALSE(net::HttpDownloadToFile("http://127.0.0.1:1/none.bin",
                                       std::wstring(temp) + L"tessaro-trace.bin"));
  EXPECT_TRUE(Traced("InternetOpenUrlW http://127.0.0.1:1/none.bin: error 12029")) << AllLines();
}

}  // namespace
