/*
 * Checks the current uninstall record against the registry values it stores and reads back, and
 * checks the removal of a legacy install. A fixture wipes both the current and the legacy
 * uninstall keys under HKEY_CURRENT_USER around each test. Tests write through WriteUninstallEntry
 * and read through ReadUninstallRecord, or store raw units with SetRaw to reach edge cases. The
 * legacy tests plant a batch file and poll for the marker it writes. IsLegacyLocation is tested
 * directly against a table of paths.
 */
#include "system/uninstall_entry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/texts.h"
#include "test_support.h"
#include "win/text_encoding.h"

namespace sys {
namespace {

using testing_support::DeleteRegistryTree;
using testing_support::ReadRegistryValue;

// Cleaning both before and after means a test never sees a record left by an earlier one, whether
// that test passed or failed.
class UninstallEntryTest : public testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    DeleteRegistryTree(HKEY_CURRENT_USER, core::text::kUninstallKey);
    DeleteRegistryTree(HKEY_CURRENT_USER, core::text::kLegacyUninstallKey);
  }
  // Stores raw units as a value of the record (also without a terminating NUL).
  static void SetRaw(const wchar_t* name, const std::wstring& units, DWORD type = REG_SZ) {
    HKEY key = nullptr;
    // The value holds exactly units.size() wide characters, so a caller gets a terminating NUL
    // only by putting one in units.
    RegCreateKeyExW(HKEY_CURRENT_USER, core::text::kUninstallKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                    &key, nullptr);
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(units.data()),
                   static_cast<DWORD>(units.size() * sizeof(wchar_t)));
    RegCloseKey(key);
  }
};

TEST_F(UninstallEntryTest, WriteThenReadBack) {
  // The folder ends with a backslash, so each expected path below is made by appending a file name
  // straight to it.
  const std::string dir = "C:\\users\\测试\\AppData\\Roaming\\Veldan\\VERezazi2025\\";
  EXPECT_TRUE(WriteUninstallEntry("1.0.0.6", "Tessaro", win::Utf8ToWide(dir)));
  std::optional<InstalledCopy> installed = ReadUninstallRecord();
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->version, "1.0.0.6");
  EXPECT_EQ(installed->location, dir);

  struct Expected {
    const wchar_t* name;
    std::wstring text;
  } strings[] = {{L"DisplayName", L"Tessaro"},
                 {L"DisplayIcon", win::Utf8ToWide(dir) + L"logo.ico"},
                 {L"Publisher", L"Veldan"},
                 {L"UninstallString", L"\"" + win::Utf8ToWide(dir) + L"Uninstall.exe\""},
                 {L"QuietUninstallString", L"\"" + win::Utf8ToWide(dir) + L"Uninstall.exe\" /S"},
                 {L"InstallLocation", win::Utf8ToWide(dir)},
                 {L"DisplayVersion", L"1.0.0.6"},
                 {L"URLInfoAbout", win::Utf8ToWide(TESSARO_WEBSITE_URL)}};
  for (const Expected& e : strings) {
    const auto value = ReadRegistryValue(HKEY_CURRENT_USER, core::text::kUninstallKey, 0, e.name);
    ASSERT_TRUE(value) << win::WideToUtf8(e.name);
    // ReadRegistryValue returns the text with its stored terminator, so each expectation adds one
    // NUL.
    EXPECT_EQ(value->text, e.text + L'\0') << win::WideToUtf8(e.name);
  }
  const auto size =
      ReadRegistryValue(HKEY_CURRENT_USER, core::text::kUninstallKey, 0, L"EstimatedSize");
  ASSERT_TRUE(size);
  // A fixed figure written as a REG_DWORD; only the stored number is compared.
  EXPECT_EQ(size->dword, 28045u);
  for (const wchar_t* flag : {L"NoModify", L"NoRepair"}) {
    const auto value = ReadRegistryValue(HKEY_CURRENT_USER, core::text::kUninstallKey, 0, flag);
    ASSERT_TRUE(value) << win::WideToUtf8(flag);
    EXPECT_EQ(value->dword, 1u) << win::WideToUtf8(flag);
  }
  const auto date =
      ReadRegistryValue(HKEY_CURRENT_USER, core::text::kUninstallKey, 0, L"InstallDate");
  ASSERT_TRUE(date);
  SYSTEMTIME today{};
  GetLocalTime(&today);
  wchar_t expectedDate[16] = {};
  // Each field is zero-padded to four, two and two digits, so the text is always eight characters;
  // the buffer of 16 leaves room for the terminator.
  swprintf(expectedDate, 16, L"%04u%02u%02u", today.wYear, today.wMonth, today.wDay);
  EXPECT_EQ(date->text, std::wstring(expectedDate) + L'\0')
      << "yyyymmdd, as Windows Installer writes it";

  // A second install overwrites the record; its uninstaller is the protected copy.
  ASSERT_TRUE(WriteUninstallEntry("1.0.0.7", "Tessaro", L"D:\\Tessaro\\",
                                  L"C:\\Program Files\\Veldan\\VERezazi2025\\Uninstall.exe"));
  // With a fourth argument, UninstallString holds that path, quoted, instead of the install folder
  // followed by Uninstall.exe.
  const auto uninstaller =
      ReadRegistryValue(HKEY_CURRENT_USER, core::text::kUninstallKey, 0, L"UninstallString");
  ASSERT_TRUE(uninstaller);
  EXPECT_EQ(uninstaller->text,
            std::wstring(L"\"C:\\Program Files\\Veldan\\VERezazi2025\\Uninstall.exe\"") + L'\0');
  installed = ReadUninstallRecord();
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->version, "1.0.0.7");
  EXPECT_EQ(installed->location, "D:\\Tessaro\\");
}

TEST_F(UninstallEntryTest, TheEntrysValuesAsRead) {
  struct Row {
    const char* name;
    std::wstring version;  // raw units stored; "-" for no value
    std::wstring location;
    std::string expectedVersion;
    std::string expectedLocation;
    // Also used for InstallLocation, so REG_EXPAND_SZ is tested on both values at once.
    DWORD type = REG_SZ;  // of both values
  } rows[] = {
      {"EmptyVersion", std::wstring(1, L'\0'), L"C:\\A\\", "", "C:\\A\\"},
      {"MissingVersion", L"-", L"C:\\A\\", "", "C:\\A\\"},
      {"VersionTooLong", std::wstring(64, L'9') + L'\0', L"C:\\A\\", "", "C:\\A\\"},
      {"LongestVersion", std::wstring(63, L'9') + L'\0', L"C:\\A\\", std::string(63, '9'),
       "C:\\A\\"},
      {"VersionWithoutNul", std::wstring(10, L'8'), L"C:\\A\\", std::string(10, '8'), "C:\\A\\"},
      {"LocationTooLong", std::wstring(L"1.0") + L'\0', L"C:\\" + std::wstring(260, L'x'), "1.0",
       ""},
      {"ExpandStrings", std::wstring(L"1.0.0.6") + L'\0', L"C:\\A\\", "1.0.0.6", "C:\\A\\",
       REG_EXPAND_SZ},
  };
  // Rows share the fixture, so Clean runs at the start of each one. A missing or rejected version
  // still gives a record with an empty version. The 64-character version is rejected and the
  // 63-character one is kept, so 63 is the longest accepted. A version stored without a NUL is
  // read in full. A location of 263 characters reads as empty.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Clean();
    if (r.version != L"-") SetRaw(L"DisplayVersion", r.version, r.type);
    SetRaw(L"InstallLocation", r.location + L'\0', r.type);
    const std::optional<InstalledCopy> record = ReadUninstallRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->version, r.expectedVersion);
    EXPECT_EQ(record->location, r.expectedLocation);
  }
  // Once neither value exists, no record is returned at all.
  Clean();
  EXPECT_FALSE(ReadUninstallRecord());
}

TEST_F(UninstallEntryTest, WinesUninstallerListsTheEntry) {
  ASSERT_TRUE(WriteUninstallEntry("2.4.1", "Tessaro 办公助手", L"C:\\Tessaro\\"));
  const std::string list = testing_support::RunAndCapture(L"uninstaller.exe --list");
  // Only the ASCII start of the display name is searched for in the captured output.
  EXPECT_NE(list.find("Tessaro"), std::string::npos) << list;
}

// A legacy record whose batch file writes a marker; returns the marker's path.
std::wstring PlantLegacyRecord(const std::wstring& dir, const std::wstring& location) {
  // The batch file writes the marker, so the marker's existence shows that the file ran. The
  // location is passed separately from dir so that a test can store a relative path while the file
  // lives in an absolute folder.
  const std::wstring marker = dir + L"\\ran.txt";
  testing_support::WriteFileBytes(
      dir + L"\\_uninstall.bat", "@echo off\r\necho done> \"" + win::WideToUtf8(marker) + "\"\r\n");
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, core::text::kLegacyUninstallKey, 0, nullptr, 0, KEY_WRITE,
                  nullptr, &key, nullptr);
  RegSetValueExW(key, L"InstallLocation", 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(location.c_str()),
                 static_cast<DWORD>((location.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return marker;
}

bool AppearsWithin(const std::wstring& path, int milliseconds) {
  // Checks every 100 ms, e.g. 10000 ms gives 100 checks. The check after the loop counts a file
  // that appeared during the last pause.
  for (int waited = 0; waited < milliseconds; waited += 100) {
    if (testing_support::FileExists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return testing_support::FileExists(path);
}

TEST_F(UninstallEntryTest, LegacyUninstallerStartedThroughTheShellWithoutWaiting) {
  const std::wstring dir = testing_support::MakeTempDir(L"legacy");
  const std::wstring marker = PlantLegacyRecord(dir, dir + L"\\");
  const auto start = std::chrono::steady_clock::now();
  RemoveLegacyVersion();
  // Under three seconds shows that RemoveLegacyVersion returned without waiting for the batch
  // file, which may still finish up to ten seconds later.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(AppearsWithin(marker, 10000)) << "the batch file ran";
}

// A relative location resolves against the current directory (usually Downloads): the batch
// file a stranger left there must not run elevated.
TEST_F(UninstallEntryTest, LegacyUninstallerNotStartedFromARelativeLocation) {
  const std::wstring downloads = testing_support::MakeTempDir(L"downloads");
  CreateDirectoryW((downloads + L"\\legacy").c_str(), nullptr);
  const std::wstring marker = PlantLegacyRecord(downloads + L"\\legacy", L"legacy\\");
  wchar_t previous[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, previous);
  // From this directory the relative "legacy\\" reaches the planted batch file, so only a check on
  // the path itself can stop it.
  SetCurrentDirectoryW(downloads.c_str());
  RemoveLegacyVersion();
  // The directory is restored before the expectation, so later tests run from the usual directory
  // whatever the outcome.
  SetCurrentDirectoryW(previous);
  // Three seconds without the marker is the only evidence that nothing was started.
  EXPECT_FALSE(AppearsWithin(marker, 3000));
}

// Only the first row is accepted: an existing folder, drive-absolute, ending in a backslash. Each
// other row breaks exactly one of these conditions.
TEST(LegacyLocationTest, OnlyADriveAbsoluteExistingDirectoryWithItsBackslash) {
  const std::wstring dir = testing_support::MakeTempDir(L"legacy-rules");
  testing_support::WriteFileBytes(dir + L"\\file", "x");
  struct Row {
    std::wstring location;
    bool accepted;
  } rows[] = {{dir + L"\\", true},
              {dir, false},                     // no trailing backslash
              {dir + L"\\missing\\", false},    // no such directory
              {dir + L"\\file\\", false},       // a file
              {L"legacy\\", false},             // relative
              {L"\\windows\\", false},          // relative to the current drive
              {L"C:windows\\", false},          // relative to drive C's current directory
              {L"\\\\server\\share\\", false},  // a network share
              {L"", false}};
  for (const Row& r : rows) {
    EXPECT_EQ(IsLegacyLocation(r.location), r.accepted) << win::WideToUtf8(r.location);
  }
}

}  // namespace
}  // namespace sys
