/*
 * Tests IsSharedPlace, which decides whether an install directory is a drive root, a bare share
 * root, or lies inside one of the given shared directories. The comparison ignores case, slash
 * direction, and doubled or trailing separators.
 */
#include "core/shared_places.h"

#include <gtest/gtest.h>

namespace core {
namespace {

// "ProgramDataX" shows that a list entry matches only whole path components. The empty entry does
// not match every directory, and a share with a subfolder is not treated as a root.
TEST(SharedPlaces, RootsAndSharedTreesAreRefusedTheUsersOwnFoldersAreNot) {
  const std::vector<std::wstring> shared = {L"C:\\ProgramData", L"C:\\Users\\Public\\",
                                            L"C:\\Windows", L"C:\\Users\\ann\\AppData\\Local\\Temp",
                                            L""};
  struct Case {
    const wchar_t* dir;
    bool shared;
  };
  for (const Case& c : {
           Case{L"C:\\", true},
           Case{L"D:", true},
           Case{L"d:/", true},
           Case{L"\\\\server\\share\\", true},
           Case{L"C:\\ProgramData\\", true},
           Case{L"c:\\programdata\\Veldan\\VERezazi2025\\", true},
           Case{L"C:/ProgramData/x", true},
           Case{L"C:\\ProgramData\\\\x", true},
           Case{L"C:\\Users\\Public", true},
           Case{L"C:\\WINDOWS\\System32\\", true},
           Case{L"C:\\Users\\ann\\AppData\\Local\\Temp\\VERezazi2025\\", true},
           Case{L"C:\\ProgramDataX\\VERezazi2025\\", false},
           Case{L"C:\\Users\\ann\\AppData\\Roaming\\Veldan\\VERezazi2025\\", false},
           Case{L"D:\\Apps\\VERezazi2025\\", false},
           Case{L"\\\\server\\share\\Apps\\", false},
       }) {
    // Wrapping the text in a wstring lets gtest print the directory in the trace.
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.dir)));
    EXPECT_EQ(IsSharedPlace(c.dir, shared), c.shared);
  }
}

}  // namespace
}  // namespace core
