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

// The administrators' folder is made new, owned by the Administrators group (read back on
// Windows: Wine reports the process's user as every file's owner). One that exists already is
// taken only as it is, when nobody else may change it; one somebody else may change is refused
// and left untouched (never adopted: a handle its maker kept could undo a takeover).
TEST(HeldFolderTest, AnAdministratorsFolderIsMadeNewOrTakenOnlyWhenNobodyElseMayChangeIt) {
  const std::wstring dir = MakeTempDir(L"held-admins");
  const HeldFolder root = HeldFolder::Open(dir);
  const auto daclOf = [](const std::wstring& path, std::wstring* owner = nullptr) {
    const FileHandle fresh(CreateFileW(path.c_str(), READ_CONTROL,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    PSECURITY_DESCRIPTOR read = nullptr;
    EXPECT_EQ(GetSecurityInfo(fresh.get(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &read),
              ERROR_SUCCESS);
    const LocalMemory owned(read);
    wchar_t* sddl = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(read, SDDL_REVISION_1,
                                                         DACL_SECURITY_INFORMATION, &sddl, nullptr);
    const std::wstring text = sddl != nullptr ? sddl : L"";
    LocalFree(sddl);
    if (owner != nullptr) {
      PSID sid = nullptr;
      BOOL defaulted = FALSE;
      GetSecurityDescriptorOwner(read, &sid, &defaulted);
      wchar_t* ownerText = nullptr;
      if (sid != nullptr && ConvertSidToStringSidW(sid, &ownerText)) *owner = ownerText;
      LocalFree(ownerText);
    }
    return text;
  };
  const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;

  // Made new: administrators only.
  const HeldFolder made = root.AdministratorsChild(L"Veldan");
  ASSERT_TRUE(made);
  std::wstring owner;
  const std::wstring madeDacl = daclOf(made.path(), &owner);
  if (!wine) {
    EXPECT_EQ(owner, L"S-1-5-32-544") << "Administrators own it";
  }

  // Found again, as an administrator left it: taken as it is.
  const HeldFolder again = root.AdministratorsChild(L"Veldan");
  EXPECT_TRUE(again);
  EXPECT_EQ(daclOf(again.path()), madeDacl);

  // Made first by somebody else, who let everybody change it: refused and left as it was.
  ASSERT_TRUE(CreateDirectoryW((dir + L"\\Squatted").c_str(), nullptr));
  WriteFileBytes(dir + L"\\Squatted\\left-by-someone", "x");
  ASSERT_EQ(SetNamedSecurityInfoW(const_cast<wchar_t*>((dir + L"\\Squatted").c_str()),
                                  SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  nullptr, nullptr),
            ERROR_SUCCESS) << "no DACL: everybody may do everything";
  const std::wstring squattedDacl = daclOf(dir + L"\\Squatted");
  EXPECT_FALSE(root.AdministratorsChild(L"Squatted"));
  EXPECT_EQ(daclOf(dir + L"\\Squatted"), squattedDacl) << "not taken over";
  EXPECT_TRUE(FileExists(dir + L"\\Squatted\\left-by-someone")) << "nothing in it is touched";

  // A file of that name is no folder.
  WriteFileBytes(dir + L"\\AFile", "x");
  EXPECT_FALSE(root.AdministratorsChild(L"AFile"));
}

// A file moved out of the administrators-only staging folder is given an empty, unprotected DACL
// through its handle, so that Windows fills in what the install directory passes down. Wine
// keeps DACLs as mode bits and shows the same DACL either way; what it does show is that the
// call needs a handle opened for WRITE_DAC, as the move's handle is.
TEST(HeldFolderTest, InheritFromParentWorksThroughAHandleWithWriteDac) {
  const std::wstring dir = MakeTempDir(L"held-inherit");
  WriteFileBytes(dir + L"\\moved.dll", "x");
  const HeldFolder root = HeldFolder::Open(dir);
  const FileHandle without = OpenRelative(root.get(), L"moved.dll", READ_CONTROL, FILE_SHARE_READ,
                                          FILE_OPEN, FILE_NON_DIRECTORY_FILE);
  ASSERT_TRUE(without);
  EXPECT_FALSE(InheritFromParent(without.get()));
  const FileHandle with = OpenRelative(root.get(), L"moved.dll", READ_CONTROL | WRITE_DAC,
                                       FILE_SHARE_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE);
  ASSERT_TRUE(with);
  EXPECT_TRUE(InheritFromParent(with.get()));
  EXPECT_EQ(ReadFileBytes(dir + L"\\moved.dll"), "x");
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
