/*
 * Tests sys::FontFileNames and sys::InstallFonts against the per-user Fonts registry key and the
 * per-user fonts folder. SetUp makes sure the key exists, deletes every value the tests look for,
 * and makes a temporary install directory with a "fonts" subfolder. The first test filters a list
 * of product paths down to TrueType names, installs twice, and checks the registry values, the
 * copied bytes, that GDI can enumerate the family, and that our value names appear just twice. The
 * second test covers an empty list and an install directory without a "fonts" folder.
 */
#include "system/fonts.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include "test_support.h"
#include "win/text_encoding.h"

namespace sys {
namespace {

using testing_support::FileExists;
using testing_support::ReadFileBytes;
using testing_support::ReadRegistryValue;

// The per-user Fonts key under HKEY_CURRENT_USER, where InstallFonts writes one value per
// installed font.
constexpr wchar_t kFontsKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// Local application data plus "\Microsoft\Windows\Fonts\"; the trailing backslash lets file names
// be appended directly, as in the expected registry values.
std::wstring UserFontsDir() {
  wchar_t local[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local);
  return std::wstring(local) + L"\\Microsoft\\Windows\\Fonts\\";
}

// EnumFontFamiliesExW callback: counts each face reported through the LPARAM pointer and returns 1
// so enumeration goes on.
int CALLBACK CountFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  ++*reinterpret_cast<int*>(found);
  return 1;
}

// Asks GDI, on the screen's device context, for faces of this name in any character set; a count
// above zero means the font is loaded and usable.
bool FamilyAvailable(const wchar_t* family) {
  HDC dc = GetDC(nullptr);
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  wcscpy(query.lfFaceName, family);
  int found = 0;
  EnumFontFamiliesExW(dc, &query, CountFamily, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found > 0;
}

// Returns "<missing>" for an absent value; otherwise the text up to its first null character, or
// all of it when find gives npos.
std::wstring FontValue(const wchar_t* name) {
  const auto value = ReadRegistryValue(HKEY_CURRENT_USER, kFontsKey, 0, name);
  if (!value) return L"<missing>";
  return value->text.substr(0, value->text.find(L'\0'));
}

class FontsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Windows always has the user's Fonts key; InstallFonts never creates it.
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kFontsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    RegCloseKey(key);
    // Deleting these values first keeps an earlier run's entries from making the expectations
    // pass; deleting a value that is not there is simply ignored.
    for (const wchar_t* v : {L"DejaVuSansMono (TrueType)", L"A.B (TrueType)", L"Extra (TrueType)",
                             L"Other (TrueType)", L"Collection (TrueType)"}) {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kFontsKey, v);
    }
    // The install directory is passed with a trailing backslash, so "fonts" and file names are
    // appended without a separator.
    install_ = testing_support::MakeTempDir(L"fonts") + L"\\";
    CreateDirectoryW((install_ + L"fonts").c_str(), nullptr);
  }
  std::wstring install_;
};

TEST_F(FontsTest, CopiesLoadsAndRegistersTrueTypeFilesOnly) {
  const std::wstring dejavu =
      testing_support::UnixToWinePath("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  const std::string bytes = ReadFileBytes(dejavu);
  ASSERT_FALSE(bytes.empty()) << "fonts-dejavu-core is needed";
  testing_support::WriteFileBytes(install_ + L"fonts\\DejaVuSansMono.ttf", bytes);
  testing_support::WriteFileBytes(install_ + L"fonts\\A.B.ttf", bytes);
  testing_support::WriteFileBytes(install_ + L"fonts\\Other.otf", "not installed");
  testing_support::WriteFileBytes(install_ + L"fonts\\Collection.ttc", "not installed");
  // A TrueType file the list does not name is somebody else's: not installed.
  testing_support::WriteFileBytes(install_ + L"fonts\\Extra.ttf", bytes);
  // Only .ttf names directly under "fonts\" are kept, matched without regard to case, and the name
  // keeps its own case: "FONTS\A.B.TTF" gives "A.B.TTF", while .otf, .ttc, a deeper folder and
  // another folder are dropped.
  const std::vector<std::wstring> names = FontFileNames(
      {L"fonts\\DejaVuSansMono.ttf", L"FONTS\\A.B.TTF", L"fonts\\Other.otf", L"fonts\\Collection.ttc",
       L"fonts\\sub\\Deeper.ttf", L"x64\\Side.ttf"});
  ASSERT_EQ(names, (std::vector<std::wstring>{L"DejaVuSansMono.ttf", L"A.B.TTF"}));

  // The second pass must find everything as the first left it: same values, same bytes.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "second run");
    EXPECT_TRUE(InstallFonts(install_, {L"DejaVuSansMono.ttf", L"A.B.ttf"}));
    EXPECT_EQ(FontValue(L"Extra (TrueType)"), L"<missing>");
    EXPECT_EQ(FontValue(L"DejaVuSansMono (TrueType)"), UserFontsDir() + L"DejaVuSansMono.ttf");
    // Only the last extension is stripped for the value name, so "A.B.ttf" becomes "A.B
    // (TrueType)".
    EXPECT_EQ(FontValue(L"A.B (TrueType)"), UserFontsDir() + L"A.B.ttf");
    EXPECT_EQ(FontValue(L"Other (TrueType)"), L"<missing>");
    EXPECT_EQ(FontValue(L"Collection (TrueType)"), L"<missing>");
    EXPECT_EQ(ReadFileBytes(UserFontsDir() + L"DejaVuSansMono.ttf"), bytes);
    EXPECT_FALSE(FileExists(UserFontsDir() + L"Other.otf"));
  }
  EXPECT_TRUE(FamilyAvailable(L"DejaVu Sans Mono"));

  HKEY key = nullptr;
  RegOpenKeyExW(HKEY_CURRENT_USER, kFontsKey, 0, KEY_READ, &key);
  int ours = 0;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    // RegEnumValueW overwrites length with the name's length, so it is reset to the buffer size
    // before each call; the loop ends at the first error, which includes ERROR_NO_MORE_ITEMS.
    DWORD length = 256;
    if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      break;
    }
    const std::wstring n = name;
    ours += (n == L"DejaVuSansMono (TrueType)" || n == L"A.B (TrueType)");
  }
  RegCloseKey(key);
  EXPECT_EQ(ours, 2) << "a second run adds no duplicate values";
}

TEST_F(FontsTest, NoTrueTypeFileOrNoFolderWritesNothing) {
  testing_support::WriteFileBytes(install_ + L"fonts\\Extra.otf", "x");
  // With only an .otf in the folder and an empty list, nothing is registered, yet the call
  // succeeds.
  EXPECT_TRUE(InstallFonts(install_, {})) << "nothing to install is no failure";
  EXPECT_EQ(FontValue(L"Extra (TrueType)"), L"<missing>");
  EXPECT_TRUE(FileExists(UserFontsDir())) << "the destination folder is still prepared";

  // A fresh directory with no "fonts" subfolder: even a listed .ttf leads to no registry value.
  const std::wstring empty = testing_support::MakeTempDir(L"fonts-none") + L"\\";
  EXPECT_TRUE(InstallFonts(empty, {L"Extra.ttf"}));  // no "fonts" folder: returns at once
  EXPECT_EQ(FontValue(L"Extra (TrueType)"), L"<missing>");
}

}  // namespace
}  // namespace sys
