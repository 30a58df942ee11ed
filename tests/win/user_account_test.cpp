// Run as SYSTEM by a deployment tool, the product goes to the user signed in at the console:
// their registry hive and their folders. Wine has no SYSTEM account and no second user, so the
// account is set through the seam (a key standing for the user's hive, folders standing for
// theirs), and every per-user part is looked for there and not in this process's own.
#include "system/user_account.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include "system/addin_registration.h"
#include "system/file_tree.h"
#include "system/fonts.h"
#include "system/removal.h"
#include "system/uninstall_entry.h"
#include "test_support.h"
#include "win/text_encoding.h"

namespace sys {
namespace {

using testing_support::ReadFileBytes;
using testing_support::ReadRegistryValue;

constexpr wchar_t kHive[] = L"Software\\TessaroTest\\ConsoleUser";
constexpr wchar_t kFontsKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VERezazi2025";
constexpr wchar_t kWordAddin[] = L"SOFTWARE\\Microsoft\\Office\\Word\\Addins\\VERezazi2025.Word";

class UserAccountTest : public testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kHive);
    RegCreateKeyExW(HKEY_CURRENT_USER, kHive, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hive_,
                    nullptr);
    HKEY fonts = nullptr;  // Windows always has the user's Fonts key
    RegCreateKeyExW(hive_, kFontsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &fonts, nullptr);
    RegCloseKey(fonts);
    home_ = testing_support::MakeTempDir(L"consoleuser");
    for (const wchar_t* sub : {L"\\Roaming", L"\\Local"}) {
      CreateDirectoryW((home_ + sub).c_str(), nullptr);
    }
    SetUserAccountForTesting(
        hive_, L"TESTPC\\signedin",
        {{CSIDL_APPDATA, home_ + L"\\Roaming"}, {CSIDL_LOCAL_APPDATA, home_ + L"\\Local"}});
  }
  void TearDown() override {
    ResetUserAccountForTesting();
    RegCloseKey(hive_);
    RegDeleteTreeW(HKEY_CURRENT_USER, kHive);
  }
  std::wstring InHive(const wchar_t* key) const { return std::wstring(kHive) + L"\\" + key; }

  HKEY hive_ = nullptr;
  std::wstring home_;
};

TEST_F(UserAccountTest, EveryPerUserPartGoesToTheSignedInUser) {
  EXPECT_EQ(UserRegistry(), hive_);
  EXPECT_EQ(UserAccountName(), L"TESTPC\\signedin");
  EXPECT_EQ(ShellFolder(CSIDL_APPDATA), home_ + L"\\Roaming");

  const std::wstring dir = home_ + L"\\Roaming\\Veldan\\VERezazi2025\\";
  const auto before = ReadRegistryValue(HKEY_CURRENT_USER, kUninstallKey, 0, L"DisplayVersion");
  ASSERT_TRUE(WriteUninstallEntry("1.0.0.7", "Tessaro", dir));
  const auto entry =
      ReadRegistryValue(HKEY_CURRENT_USER, InHive(kUninstallKey), 0, L"InstallLocation");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->text, dir + L'\0');
  const auto after = ReadRegistryValue(HKEY_CURRENT_USER, kUninstallKey, 0, L"DisplayVersion");
  EXPECT_EQ(static_cast<bool>(before), static_cast<bool>(after)) << "this process's own untouched";
  ASSERT_TRUE(ReadUninstallRecord());
  EXPECT_EQ(ReadUninstallRecord()->version, "1.0.0.7");

  ASSERT_TRUE(RegisterAddins("Tessaro", "让办公更简单", dir));
  const auto manifest = ReadRegistryValue(HKEY_CURRENT_USER, InHive(kWordAddin), 0, L"Manifest");
  ASSERT_TRUE(manifest) << "the user hive's add-in key is the signed-in user's";

  const std::string font = ReadFileBytes(
      testing_support::UnixToWinePath("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
  ASSERT_FALSE(font.empty());
  CreateDirectoryW((dir.substr(0, dir.size() - 1)).c_str(), nullptr);
  SHCreateDirectoryExW(nullptr, (dir + L"fonts").c_str(), nullptr);
  testing_support::WriteFileBytes(dir + L"fonts\\DejaVuSansMono.ttf", font);
  EXPECT_TRUE(InstallFonts(dir, {L"DejaVuSansMono.ttf"}));
  const std::wstring fontFile = home_ + L"\\Local\\Microsoft\\Windows\\Fonts\\DejaVuSansMono.ttf";
  EXPECT_EQ(ReadFileBytes(fontFile), font);
  const auto fontValue =
      ReadRegistryValue(HKEY_CURRENT_USER, InHive(kFontsKey), 0, L"DejaVuSansMono (TrueType)");
  ASSERT_TRUE(fontValue);
  EXPECT_EQ(fontValue->text, fontFile + L'\0');

  // The uninstaller, run as SYSTEM the same way, removes them there.
  RemovalReport report;
  RemoveUninstallEntry(report);
  UnregisterAddins(report);
  UninstallFonts({L"DejaVuSansMono.ttf"}, report);
  EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, InHive(kUninstallKey), 0, L"InstallLocation"));
  EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, InHive(kWordAddin), 0, L"Manifest"));
  EXPECT_FALSE(testing_support::FileExists(fontFile));
}

}  // namespace
}  // namespace sys
