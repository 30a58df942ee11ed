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

TEST_F(LogoTest, EmbeddedImageElseSrcLogoElseNone) {
  const std::string png = testing_support::ReadFileBytes(
      testing_support::UnixToWinePath(TESSARO_SOURCE_DIR "/resources/logo.png"));
  ASSERT_FALSE(png.empty());
  struct Row {
    const char* name;
    const char* srcLogo;  // bytes of "src\logo.png" in the current directory, nullptr: none
    bool loaded;
  } rows[] = {{"NoFile", nullptr, false},
              {"Png", png.c_str(), true},
              {"NotAnImage", "not an image", false},
              {"Empty", "", false}};
  // The test program embeds no logo: what the current directory holds decides.
  for (const Row& r : rows) {
    const std::wstring dir = testing_support::MakeTempDir(L"logo");
    if (r.srcLogo != nullptr) {
      CreateDirectoryW((dir + L"\\src").c_str(), nullptr);
      const std::string bytes = r.srcLogo == png.c_str() ? png : std::string(r.srcLogo);
      testing_support::WriteFileBytes(dir + L"\\src\\logo.png", bytes);
    }
    SetCurrentDirectoryW(dir.c_str());
    std::unique_ptr<Gdiplus::Image> logo(LoadLogo(GetModuleHandleW(nullptr)));
    EXPECT_EQ(logo != nullptr, r.loaded) << r.name;
    if (logo) {
      EXPECT_EQ(logo->GetWidth(), 256u) << r.name;
    }
  }

  // The installer's own image, whatever the current directory holds.
  const std::wstring installer = testing_support::ProgramDir() + L"\\..\\..\\TessaroInstaller.exe";
  HMODULE module = LoadLibraryExW(installer.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  std::unique_ptr<Gdiplus::Image> embedded(LoadLogo(module));
  EXPECT_NE(embedded, nullptr);
  FreeLibrary(module);
}

}  // namespace
}  // namespace ui
