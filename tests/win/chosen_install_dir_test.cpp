// A folder chosen with "更改目录" or "/D=": refused with a space or where the user could not
// write, else stored as the install directory.
#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "engine/install_dir.h"
#include "engine_support.h"
#include "system/install_dir.h"
#include "test_support.h"
#include "win/text_encoding.h"

namespace engine {
namespace {

using testing_support::FileExists;
using testing_support::MakeTempDir;
using testing_support::WriteFileBytes;

TEST(ChosenInstallDirTest, IsCheckedAndStored) {
  testing_support::MessageBoxRecorder boxes;
  EngineState state;
  state.model.installDir = "C:\\before\\";
  const std::wstring fit = MakeTempDir(L"chosen");

  ApplyChosenInstallDir(state, L"C:\\Program Files\\Tools");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].caption, "错误");
  EXPECT_EQ(boxes.boxes()[0].text, "安装路径不能包含空格！");
  EXPECT_EQ(state.model.installDir, "C:\\before\\");

  ApplyChosenInstallDir(state, L"relative-unfit");
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[1].caption, "目录不可用");
  EXPECT_EQ(boxes.boxes()[1].flags, static_cast<unsigned>(MB_ICONWARNING));
  EXPECT_EQ(state.model.installDir, "C:\\before\\");

  ApplyChosenInstallDir(state, fit);
  EXPECT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(state.model.installDir, win::WideToUtf8(fit) + "\\VERezazi2025\\");
  EXPECT_TRUE(FileExists(fit + L"\\VERezazi2025")) << "created at once when fit";

  // A file where the directory would be: nothing can be installed into it.
  const std::wstring blocked = MakeTempDir(L"blocked");
  WriteFileBytes(blocked + L"\\VERezazi2025", "a file");
  ApplyChosenInstallDir(state, blocked);
  ASSERT_EQ(boxes.boxes().size(), 3u);
  EXPECT_EQ(boxes.boxes()[2].caption, "目录不可用");
  EXPECT_EQ(state.model.installDir, win::WideToUtf8(fit) + "\\VERezazi2025\\");
  EXPECT_FALSE(sys::CheckInstallDir(blocked + L"\\VERezazi2025\\"));
}

}  // namespace
}  // namespace engine
