// Held folders: what the elevated installer changes in the install directory it reaches from
// the directory's handle down. Links themselves are shown end to end (LinkTest), where a test
// can make a Unix symlink in the prefix.
#include "win/held_folder.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include "test_support.h"
#include "win/text_encoding.h"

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

// A folder somebody else made first (as an ordinary user may under %ProgramData%) becomes the
// administrators' own: its owner and DACL are replaced, read back through a fresh handle (the
// owner only on Windows: Wine does not keep it).
TEST(HeldFolderTest, AnAdministratorsFolderIsTakenOverWhenItAlreadyExists) {
  const std::wstring dir = MakeTempDir(L"held-admins");
  ASSERT_TRUE(CreateDirectoryW((dir + L"\\Veldan").c_str(), nullptr));
  WriteFileBytes(dir + L"\\Veldan\\left-by-someone", "x");
  const HeldFolder root = HeldFolder::Open(dir);
  for (int run = 0; run < 2; ++run) {  // made, then found
    const HeldFolder made = root.AdministratorsChild(run == 0 ? L"Veldan" : L"New");
    ASSERT_TRUE(made);
    const FileHandle fresh(CreateFileW(made.path().c_str(), READ_CONTROL,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    PSECURITY_DESCRIPTOR read = nullptr;
    PACL dacl = nullptr;
    PSID owner = nullptr;
    ASSERT_EQ(GetSecurityInfo(fresh.get(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &read),
              ERROR_SUCCESS);
    const LocalMemory owned(read);
    EXPECT_FALSE(OrdinaryUsersMayWrite(dacl));
    wchar_t* sid = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(owner, &sid));
    // Wine keeps a file's owner as its Unix owner and reports the process's user whatever was
    // set; Windows stores the owner given.
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (!wine) {
      EXPECT_STREQ(sid, L"S-1-5-32-544") << "Administrators own it";
    }
    LocalFree(sid);
  }
  EXPECT_TRUE(FileExists(dir + L"\\Veldan\\left-by-someone")) << "nothing in it is touched";
}

// What the uninstaller deletes by name: a file (read-only too), never a folder of that name;
// a folder only when it is empty.
TEST(HeldFolderTest, RemoveFileAndRemoveEmptyFolderTakeOnlyTheirKind) {
  const std::wstring dir = MakeTempDir(L"held-remove");
  WriteFileBytes(dir + L"\\plain", "x");
  WriteFileBytes(dir + L"\\read-only", "x");
  SetFileAttributesW((dir + L"\\read-only").c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(CreateDirectoryW((dir + L"\\a-folder").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((dir + L"\\full").c_str(), nullptr));
  WriteFileBytes(dir + L"\\full\\kept", "x");
  const HeldFolder root = HeldFolder::Open(dir);
  struct Row {
    const wchar_t* name;
    bool file;     // RemoveFile, else RemoveEmptyFolder
    bool removed;  // what it returns
    bool stays;    // the entry is still there
  } rows[] = {{L"plain", true, true, false},    {L"read-only", true, true, false},
              {L"missing", true, true, false},  {L"a-folder", true, false, true},
              {L"full", false, false, true},    {L"missing", false, true, false},
              {L"a-folder", false, true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(WideToUtf8(row.name));
    EXPECT_EQ(row.file ? root.RemoveFile(row.name) : root.RemoveEmptyFolder(row.name), row.removed);
    EXPECT_EQ(FileExists(dir + L"\\" + row.name), row.stays);
  }
  EXPECT_TRUE(FileExists(dir + L"\\full\\kept"));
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
