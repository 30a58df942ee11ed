// Held folders: what the elevated installer changes in the install directory it reaches from
// the directory's handle down. Links themselves are shown end to end (LinkTest), where a test
// can make a Unix symlink in the prefix.
#include "win/held_folder.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include "test_support.h"

namespace win {
namespace {

using testing_support::FileExists;
using testing_support::MakeTempDir;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// Whether an ACE of the DACL lets one of the ordinary users' groups (Everyone, Users,
// Authenticated Users) write, add or delete.
bool OrdinaryUsersMayWrite(PACL dacl) {
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)) ||
        ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) {
      continue;
    }
    wchar_t* sid = nullptr;
    ConvertSidToStringSidW(&ace->SidStart, &sid);
    const std::wstring who = sid != nullptr ? sid : L"";
    LocalFree(sid);
    const bool ordinary = who == L"S-1-1-0" || who == L"S-1-5-32-545" || who == L"S-1-5-11";
    const DWORD writes = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | FILE_DELETE_CHILD |
                         WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
    if (ordinary && (ace->Mask & writes) != 0) return true;
  }
  return false;
}

// The staging folder: made new with a protected DACL for SYSTEM and Administrators only. Read
// back, no ordinary users' group may write it (Windows returns exactly the DACL given; Wine
// keeps file DACLs as Unix mode bits here and returns those).
TEST(HeldFolderTest, AFolderMadeForAdministratorsOnlyIsNewAndNotWritableByUsers) {
  const LocalMemory adminsOnly = AdministratorsOnly();
  ASSERT_TRUE(adminsOnly);
  wchar_t* sddl = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
      adminsOnly.get(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, nullptr));
  EXPECT_STREQ(sddl, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
  LocalFree(sddl);

  const std::wstring dir = MakeTempDir(L"held-acl");
  const HeldFolder root = HeldFolder::Open(dir);
  ASSERT_TRUE(root);
  const HeldFolder staging = root.Child(L".tessaro-staging", true, adminsOnly.get());
  ASSERT_TRUE(staging);
  PSECURITY_DESCRIPTOR read = nullptr;
  PACL dacl = nullptr;
  ASSERT_EQ(GetSecurityInfo(staging.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &read),
            ERROR_SUCCESS);
  const LocalMemory owned(read);
  EXPECT_FALSE(OrdinaryUsersMayWrite(dacl));
  EXPECT_FALSE(root.Child(L".tessaro-staging", true, adminsOnly.get()))
      << "an existing folder is never taken for a new one";
}

TEST(HeldFolderTest, ChildrenAreReachedMadeAndRefusedByKind) {
  const std::wstring dir = MakeTempDir(L"held-child");
  WriteFileBytes(dir + L"\\a-file", "x");
  const HeldFolder root = HeldFolder::Open(dir);
  ASSERT_TRUE(root);
  EXPECT_FALSE(root.Child(L"missing", false));
  EXPECT_TRUE(root.Child(L"made", true));
  EXPECT_TRUE(FileExists(dir + L"\\made"));
  EXPECT_FALSE(root.Child(L"a-file", false)) << "a file is no folder";
  EXPECT_FALSE(root.Child(L"a\\b", true)) << "one component at a time";
  EXPECT_FALSE(root.IsLink(L"made"));
  EXPECT_FALSE(HeldFolder::Open(dir + L"\\a-file"));
}

// A file moves by handle into a held folder, replacing what is there.
TEST(HeldFolderTest, MoveIntoReplacesTheTarget) {
  const std::wstring dir = MakeTempDir(L"held-move");
  CreateDirectoryW((dir + L"\\from").c_str(), nullptr);
  CreateDirectoryW((dir + L"\\to").c_str(), nullptr);
  WriteFileBytes(dir + L"\\from\\new.dll", "new");
  WriteFileBytes(dir + L"\\to\\a.dll", "old");
  HeldTree tree(HeldFolder::Open(dir));
  const HeldFolder* from = tree.Folder(L"from", false);
  const HeldFolder* to = tree.Folder(L"to", false);
  ASSERT_TRUE(from != nullptr && to != nullptr);
  FileHandle file = OpenRelative(from->get(), L"new.dll", DELETE | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE);
  ASSERT_TRUE(file);
  EXPECT_TRUE(to->MoveInto(file.get(), L"a.dll"));
  file.reset();
  EXPECT_EQ(ReadFileBytes(dir + L"\\to\\a.dll"), "new");
  EXPECT_FALSE(FileExists(dir + L"\\from\\new.dll"));
  HeldTree::Reach reach = HeldTree::Reach::Held;
  EXPECT_EQ(tree.Folder(L"to\\not\\there", false, &reach), nullptr);
  EXPECT_EQ(reach, HeldTree::Reach::Missing);
  EXPECT_NE(tree.Folder(L"to\\made\\here", true, &reach), nullptr);
  EXPECT_EQ(reach, HeldTree::Reach::Held);
}

TEST(HeldFolderTest, DeleteTreeRemovesEverythingBelowReadOnlyFilesToo) {
  const std::wstring dir = MakeTempDir(L"held-delete");
  CreateDirectoryW((dir + L"\\tree").c_str(), nullptr);
  CreateDirectoryW((dir + L"\\tree\\sub").c_str(), nullptr);
  for (int i = 0; i < 40; ++i) WriteFileBytes(dir + L"\\tree\\sub\\" + std::to_wstring(i), "x");
  WriteFileBytes(dir + L"\\tree\\locked.txt", "r");
  SetFileAttributesW((dir + L"\\tree\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  const HeldFolder root = HeldFolder::Open(dir);
  EXPECT_TRUE(root.DeleteTree(L"tree"));
  EXPECT_FALSE(FileExists(dir + L"\\tree"));
  EXPECT_TRUE(root.DeleteTree(L"tree")) << "nothing there is nothing left";
}

}  // namespace
}  // namespace win
