// Failures the program goes on from leave one readable line for support (OutputDebugStringW),
// caught here as a debugger would see it; a step's result carries the same code.
#include <gtest/gtest.h>

#include "net/http.h"
#include "trace_capture.h"
#include "win/registry.h"
#include "win/text_encoding.h"

namespace {

using testing_support::AllTraceLines;
using testing_support::TraceCapture;
using testing_support::Traced;

TEST(TraceTest, AFailingRegistryWriteLeavesALine) {
  TraceCapture capture;
  // A key name over the registry's 255-character limit cannot be created.
  const std::wstring tooLong = L"Software\\TessaroTraceTest\\" + std::wstring(300, L'x');
  EXPECT_FALSE(win::CreateKey(HKEY_CURRENT_USER, tooLong));
  EXPECT_TRUE(Traced("RegCreateKeyExW HKCU\\Software\\TessaroTraceTest\\xxx")) << AllTraceLines();
  // A value written through a handle opened for reading only.
  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
  const win::Result written = win::SetString(readOnly, L"TessaroTraceValue", L"x");
  EXPECT_FALSE(written);
  EXPECT_EQ(written.code(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "the caller gets the code";
  RegCloseKey(readOnly);
  EXPECT_TRUE(Traced("RegSetValueExW TessaroTraceValue: error 5 (")) << AllTraceLines();
}

TEST(TraceTest, AFailedDownloadLeavesALine) {
  TraceCapture capture;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // Nothing listens on port 1: every attempt is refused (about two seconds of pauses).
  EXPECT_FALSE(net::HttpDownloadToFile("http://127.0.0.1:1/none.bin",
                                       std::wstring(temp) + L"tessaro-trace.bin"));
  EXPECT_TRUE(Traced("HttpSendRequestW http://127.0.0.1:1/none.bin: error 12029"))
      << AllTraceLines();
}

}  // namespace
