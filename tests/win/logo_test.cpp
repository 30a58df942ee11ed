// Whether the logo (and with it the registered mark beside it) is drawn is decided once, by
// whether an image could be loaded at start-up.
#include <windows.h>

#include "ui/logo.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <memory>

#include "test_support.h"
#include "ui/gdiplus_session.h"

namespace ui {
namespace {

class LogoTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gdiplus_.started());
    GetCurrentDirectoryW(MAX_PATH, previous_);
  }
  void TearDown() override { SetCurrentDirectoryW(previous_); }
  GdiplusSession gdiplus_;
  wchar_t previous_[MAX_PATH] = {};
};

// Only the embedded image: a "src\logo.png" in the working folder (the user's Downloads folder,
// for an elevated installer) is never read, whatever it holds.
TEST_F(LogoTest, OnlyTheEmbeddedImageNeverAFileOfTheWorkingFolder) {
  const std::string png = testing_support::ReadFileBytes(
      testing_support::UnixToWinePath(TESSARO_SOURCE_DIR "/resources/logo.png"));
  ASSERT_FALSE(png.empty());
  const std::wstring installer = testing_support::ProgramDir() + L"\\..\\..\\TessaroInstaller.exe";
  HMODULE module = LoadLibraryExW(installer.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  struct Row {
    const char* name;
    const char* srcLogo;  // bytes of "src\logo.png" in the working folder, nullptr: none
  } rows[] = {{"NoFile", nullptr}, {"Png", png.c_str()}, {"NotAnImage", "not an image"}};
  for (const Row& r : rows) {
    const std::wstring dir = testing_support::MakeTempDir(L"logo");
    if (r.srcLogo != nullptr) {
      CreateDirectoryW((dir + L"\\src").c_str(), nullptr);
      const std::string bytes = r.srcLogo == png.c_str() ? png : std::string(r.srcLogo);
      testing_support::WriteFileBytes(dir + L"\\src\\logo.png", bytes);
    }
    SetCurrentDirectoryW(dir.c_str());
    // The test program embeds no logo: nothing, even with a usable file there.
    EXPECT_EQ(LoadLogo(GetModuleHandleW(nullptr)), nullptr) << r.name;
    // The installer's own image, whatever the folder holds.
    std::unique_ptr<Gdiplus::Image> embedded(LoadLogo(module));
    ASSERT_NE(embedded, nullptr) << r.name;
    EXPECT_EQ(embedded->GetWidth(), 256u) << r.name;
  }
  FreeLibrary(module);
}

}  // namespace
}  // namespace ui
