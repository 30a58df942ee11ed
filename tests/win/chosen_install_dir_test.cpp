// A folder chosen with "更改目录" or "/D=": refused with a space or where the user could not
// write, else stored as the install directory.
#include <gtest/gtest.h>
#include <shlobj.h>

#include "engine/engine_state.h"
#include "engine/install_dir.h"
#include "engine_support.h"
#include "system/file_tree.h"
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
  // The user's own folders (a temp folder is shared: refused below).
  wchar_t appData[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
  const std::wstring base = std::wstring(appData) + L"\\Veldan-chosen-test";
  testing_support::RemoveTree(base);
  ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
  const std::wstring fit = base + L"\\fit";
  ASSERT_TRUE(CreateDirectoryW(fit.c_str(), nullptr));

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
  const std::wstring blocked = base + L"\\blocked";
  ASSERT_TRUE(CreateDirectoryW(blocked.c_str(), nullptr));
  WriteFileBytes(blocked + L"\\VERezazi2025", "a file");
  ApplyChosenInstallDir(state, blocked);
  ASSERT_EQ(boxes.boxes().size(), 3u);
  EXPECT_EQ(boxes.boxes()[2].caption, "目录不可用");
  EXPECT_EQ(state.model.installDir, win::WideToUtf8(fit) + "\\VERezazi2025\\");
  EXPECT_FALSE(sys::CheckInstallDir(blocked + L"\\VERezazi2025\\"));

  // Folders other users share, however writable: refused with the same box, nothing made.
  for (const int shared : {CSIDL_COMMON_APPDATA, CSIDL_WINDOWS}) {
    const std::wstring folder = sys::ShellFolder(shared);
    ApplyChosenInstallDir(state, folder);
    EXPECT_EQ(boxes.boxes().back().caption, "目录不可用") << win::WideToUtf8(folder);
    EXPECT_FALSE(FileExists(folder + L"\\VERezazi2025"));
  }
  ApplyChosenInstallDir(state, MakeTempDir(L"chosen-temp"));
  EXPECT_EQ(boxes.boxes().size(), 6u) << "a temp folder is shared too";
  EXPECT_EQ(state.model.installDir, win::WideToUtf8(fit) + "\\VERezazi2025\\");
  testing_support::RemoveTree(base);
}

}  // namespace
}  // namespace engine
