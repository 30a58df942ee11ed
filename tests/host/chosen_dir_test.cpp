/*
 * Checks by table how NormalChosenDir turns a "/D=" folder value into one normalised full local
 * path or gives the problem that stops it, and how SameFolder decides two folder texts name one
 * folder.
 */
#include "core/chosen_dir.h"

#include <gtest/gtest.h>

namespace core {
namespace {

// "/D=" as administrators write it: one plain full path, or the reason it cannot be one.
TEST(ChosenDirTest, OnePlainFullPathOrItsReason) {
  // Each row gives the input, the expected normalised path and the expected problem. For example,
  // "c:\\\\Apps\\\\x\\" becomes "C:\\Apps\\x": the drive letter is uppercased, doubled separators
  // collapse, and the trailing one goes. ".." never climbs above the drive root.
  const struct {
    const wchar_t* given;
    const wchar_t* path;
    ChosenDirProblem problem;
  } rows[] = {
      {L"C:\\Apps", L"C:\\Apps", ChosenDirProblem::None},
      {L"C:\\Apps\\", L"C:\\Apps", ChosenDirProblem::None},
      {L"C:/Apps3", L"C:\\Apps3", ChosenDirProblem::None},
      {L"c:\\\\Apps\\\\x\\", L"C:\\Apps\\x", ChosenDirProblem::None},
      {L"D:\\a\\.\\b\\..\\c", L"D:\\a\\c", ChosenDirProblem::None},
      {L"D:\\..\\..", L"D:\\", ChosenDirProblem::None},
      {L"D:\\", L"D:\\", ChosenDirProblem::None},
      {L"", L"", ChosenDirProblem::Empty},
      {L"Apps", L"", ChosenDirProblem::Relative},
      {L"C:Apps", L"", ChosenDirProblem::Relative},
      {L"\\Apps", L"", ChosenDirProblem::Relative},
      {L"\\\\server\\share\\Apps", L"", ChosenDirProblem::Network},
      {L"//server/share", L"", ChosenDirProblem::Network},
      {L"\\\\?\\C:\\Apps", L"", ChosenDirProblem::Network},
      {L"C:\\My Apps", L"C:\\My Apps", ChosenDirProblem::Space},
  };
  for (const auto& row : rows) {
    const ChosenDir chosen = NormalChosenDir(row.given);
    EXPECT_EQ(chosen.problem, row.problem) << testing::PrintToString(std::wstring(row.given));
    // Only None and Space still carry a path, so the path is compared just for those. Space flags
    // a usable path that contains a blank.
    if (row.problem == ChosenDirProblem::None || row.problem == ChosenDirProblem::Space) {
      EXPECT_EQ(chosen.path, row.path) << testing::PrintToString(std::wstring(row.given));
    }
  }
}

TEST(ChosenDirTest, SameFolderIgnoresCaseAndATrailingSeparator) {
  EXPECT_TRUE(SameFolder(L"C:\\Apps\\VERezazi2025\\", L"c:\\apps\\verezazi2025"));
  EXPECT_TRUE(SameFolder(L"C:/Apps/x", L"C:\\Apps\\x\\"));
  EXPECT_FALSE(SameFolder(L"C:\\Apps2\\VERezazi2025", L"C:\\Apps\\VERezazi2025"));
  // The names differ only past the shared prefix "C:\\测", so a prefix match is not enough.
  EXPECT_FALSE(SameFolder(L"C:\\测试", L"C:\\测"));
}

}  // namespace
}  // namespace core
