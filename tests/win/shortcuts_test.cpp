/*
 * Tests for WorkingDirectoryOf and CreateShortcut. WorkingDirectoryOf should cut a path at its
 * last backslash. CreateShortcut should write a .lnk that the shell's IShellLinkW reads back with
 * the expected target, working folder, description and icon; LoadLink is the helper that reads
 * those fields. A second call on the same link path must overwrite the file rather than add one. A
 * link into a folder that does not exist must fail and leave no file behind.
 */
#include "system/shortcuts.h"

#include <gtest/gtest.h>
#include <objidl.h>
#include <shlobj.h>

#include "test_support.h"

namespace sys {
namespace {

// iconIndex starts at -1, so a link that was never loaded cannot pass the check for index 0.
struct LinkFields {
  std::wstring path, workingDir, description, iconPath;
  int iconIndex = -1;
};

// Reads a .lnk back through the shell's own IShellLinkW.
bool LoadLink(const std::wstring& linkPath, LinkFields& out) {
  // COM is started here and stopped before every return, so a test can call this without setting
  // COM up itself.
  CoInitialize(nullptr);
  bool ok = false;
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      if (SUCCEEDED(file->Load(linkPath.c_str(), STGM_READ))) {
        wchar_t buffer[MAX_PATH] = {};
        // SLGP_RAWPATH gives the path as stored, without expanding environment strings. One buffer
        // is reused, and each getter overwrites it before it is copied out.
        link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH);
        out.path = buffer;
        link->GetWorkingDirectory(buffer, MAX_PATH);
        out.workingDir = buffer;
        link->GetDescription(buffer, MAX_PATH);
        out.description = buffer;
        link->GetIconLocation(buffer, MAX_PATH, &out.iconIndex);
        out.iconPath = buffer;
        // Only Load is checked; the getters' results are not, so ok means the file was read, not
        // that every field was filled.
        ok = true;
      }
      file->Release();
    }
    link->Release();
  }
  CoUninitialize();
  return ok;
}

// "Tool.exe" has no backslash and comes back whole. "C:\\Tool.exe" gives "C:", with no trailing
// backslash.
TEST(ShortcutsTest, WorkingDirectoryIsCutAtTheLastBackslash) {
  EXPECT_EQ(WorkingDirectoryOf(L"D:\\Apps\\Tool.exe"), L"D:\\Apps");
  EXPECT_EQ(WorkingDirectoryOf(L"Tool.exe"), L"Tool.exe");
  EXPECT_EQ(WorkingDirectoryOf(L"C:\\Tool.exe"), L"C:");
}

TEST(ShortcutsTest, WritesALinkTheShellReadsBackAndOverwritesItInPlace) {
  const std::wstring dir = testing_support::MakeTempDir(L"links");
  const std::wstring target = dir + L"\\Install Dir\\ZEVoduru.exe";
  // A folder name with a space, so the target path needs no quoting in the link.
  CreateDirectoryW((dir + L"\\Install Dir").c_str(), nullptr);
  testing_support::WriteFileBytes(target, "MZ");
  // A non-ASCII link name checks that the wide-character path reaches the file system intact.
  const std::wstring link = dir + L"\\Tessaro说明书.lnk";

  EXPECT_TRUE(CreateShortcut(target, link, L"first"));
  // Same link path again: the fields checked below must come from this call, not the first.
  EXPECT_TRUE(CreateShortcut(target, link, L"Tessaro说明书"));
  LinkFields fields;
  ASSERT_TRUE(LoadLink(link, fields));
  EXPECT_EQ(fields.path, target);
  EXPECT_EQ(fields.workingDir, dir + L"\\Install Dir");
  EXPECT_EQ(fields.description, L"Tessaro说明书");
  EXPECT_EQ(fields.iconPath, target);
  EXPECT_EQ(fields.iconIndex, 0);

  // Exactly one .lnk in the folder shows that the second call replaced the file rather than adding
  // another.
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((dir + L"\\*.lnk").c_str(), &found);
  int links = 0;
  if (find != INVALID_HANDLE_VALUE) {
    do ++links;
    while (FindNextFileW(find, &found));
    FindClose(find);
  }
  EXPECT_EQ(links, 1);
}

TEST(ShortcutsTest, MissingFolderWritesNothing) {
  const std::wstring dir = testing_support::MakeTempDir(L"links-missing");
  const std::wstring link = dir + L"\\no such folder\\x.lnk";
  EXPECT_FALSE(CreateShortcut(L"C:\\x.exe", link, L"x"));
  EXPECT_FALSE(testing_support::FileExists(link));
}

}  // namespace
}  // namespace sys
