#include "system/install_dir.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <shlobj.h>

#include "test_support.h"
#include "win/text_encoding.h"

namespace sys {
namespace {

using testing_support::FileExists;

TEST(InstallDirTest, NearestExistingPlaceWalksUpToAnExistingAncestor) {
  const std::wstring temp = testing_support::MakeTempDir(L"walk");
  struct Row {
    std::wstring path;
    std::wstring expected;
  } rows[] = {
      {temp, temp},
      {temp + L"\\new\\deeper\\", temp},
      {temp + L"/new/deeper", temp},
      {L"C:\\tessaro-no-such-dir", L"C:\\"},
      {L"C:\\tessaro-no-such-dir\\VERezazi2025\\", L"C:\\"},
      {L"C:\\", L"C:\\"},
      {L"relative-name-that-does-not-exist", L""},
      {L"\\tessaro-no-such", L""},
      {L"a\\tessaro-no-such", L""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(NearestExistingPlace(r.path), r.expected) << win::WideToUtf8(r.path);
  }
  EXPECT_FALSE(FileExists(temp + L"\\new")) << "the walk creates nothing";
}

TEST(InstallDirTest, DefaultDirectoryPassesAndIsCreatedWithItsParents) {
  wchar_t appData[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
  const std::wstring base = std::wstring(appData) + L"\\Veldan-test";
  testing_support::RemoveTree(base);
  const std::wstring dir = base + L"\\VERezazi2025\\";
  EXPECT_TRUE(CheckInstallDir(dir));
  EXPECT_TRUE(FileExists(base + L"\\VERezazi2025"));
  EXPECT_TRUE(CheckInstallDir(dir)) << "an existing directory passes again";
  testing_support::RemoveTree(base);
}

TEST(InstallDirTest, RelativePathFailsWithoutTouchingTheDisk) {
  EXPECT_FALSE(CheckInstallDir(L"tessaro-relative\\dir"));
  EXPECT_FALSE(FileExists(L"tessaro-relative"));
}

// Wine keeps no DACL set on a file (it reports a default one that lets the user in), so the
// decision is shown on descriptors built here, through the real restricted token and
// AccessCheck: a place only Administrators may write to is unfit for the user Office runs as.
// The process's user restricted as an ordinary user (fit), and, as a run as SYSTEM judges, the
// groups every signed-in user has (usersFit), entries in order.
TEST(InstallDirTest, OrdinaryUserRightsDecide) {
  struct Row {
    const char* name;
    const wchar_t* sddl;
    bool fit;
    bool usersFit;
  } rows[] = {
      {"AdministratorsAndSystemOnly", L"O:BAG:BAD:P(A;OICI;GA;;;BA)(A;OICI;GA;;;SY)", false, false},
      {"UsersMayOnlyRead", L"O:BAG:BAD:P(A;;GA;;;BA)(A;;GR;;;BU)(A;;GR;;;WD)", false, false},
      {"UsersMayAdd", L"O:BAG:BAD:P(A;;GA;;;BA)(A;;0x6;;;BU)", true, true},
      {"EveryoneFull", L"O:BAG:BAD:(A;;GA;;;WD)", true, true},
      {"AdminsDeniedEveryoneAllowed", L"O:BAG:BAD:(D;;GA;;;BA)(A;;GA;;;WD)", true, true},
      {"FileAddOnly", L"O:BAG:BAD:(A;;0x2;;;WD)", false, false},
      {"AddSplitOverTwoGroups", L"O:BAG:BAD:(A;;0x2;;;AU)(A;;0x4;;;IU)", true, true},
      {"UsersDeniedBeforeEveryone", L"O:BAG:BAD:(D;;0x4;;;BU)(A;;GA;;;WD)", false, false},
      {"OnlyForWhatIsMadeInIt", L"O:BAG:BAD:(A;OICIIO;GA;;;BU)", false, false},
      {"NoDacl", L"O:BAG:BA", true, true},
  };
  for (const Row& r : rows) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(
        ConvertStringSecurityDescriptorToSecurityDescriptorW(r.sddl, SDDL_REVISION_1, &sd, nullptr))
        << r.name;
    EXPECT_EQ(OrdinaryUserMayAddTo(sd), r.fit) << r.name;
    EXPECT_EQ(UsersGroupMayAddTo(sd), r.usersFit) << r.name;
    LocalFree(sd);
  }
  EXPECT_FALSE(RunsAsSystem()) << "Wine has no SYSTEM account: tests run as the prefix's user";
}

}  // namespace
}  // namespace sys
