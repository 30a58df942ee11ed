// A folder chosen with "更改目录" or "/D=": refused with a space or where the user could not
// write, else stored as the install directory.
#include <gtest/gtest.h>
#include <shlobj.h>

#include "engine/engine_state.h"
#include "engine/install_dir.h"
#include "engine_fixture.h"
#include "engine_support.h"
#include "system/file_tree.h"
#include "system/install_dir.h"
#include "test_support.h"
#include "win/text_encoding.h"

namespace engine {
namespace {

using testing_support::EngineTest;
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
  EXPECT_EQ(boxes.boxes()[1].text, "安装目录必须是完整路径（例如 D:\\MyApps）：relative-unfit");
  EXPECT_EQ(boxes.boxes()[1].flags, static_cast<unsigned>(MB_ICONERROR));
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

// "/D=" as administrators write it: one plain full path stored, or a refusal naming its reason.
TEST(ChosenInstallDirTest, EachRefusalNamesItsReasonAndPathsAreMadePlain) {
  testing_support::MessageBoxRecorder boxes;
  EngineState state;
  wchar_t appData[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
  const std::wstring base = std::wstring(appData) + L"\\Veldan-plain-test";
  testing_support::RemoveTree(base);
  ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
  WriteFileBytes(base + L"\\afile", "a file, not a folder");
  const std::string stored = win::WideToUtf8(base) + "\\VERezazi2025\\";
  std::wstring slashes = base + L"\\\\";
  for (wchar_t& c : slashes) {
    if (c == L'\\') c = L'/';
  }
  const struct {
    const char* name;
    std::wstring given;
    const char* text;  // the refusal's text begins so; null: stored
  } rows[] = {
      {"a trailing backslash", base + L"\\", nullptr},
      {"forward and doubled slashes", slashes, nullptr},
      {"a network path", L"\\\\server\\share\\Apps", "安装目录不能是网络路径："},
      {"a missing drive", L"Q:\\Apps", "找不到该驱动器：Q:"},
      {"a file", base + L"\\afile", "该路径是一个文件，不是文件夹："},
      {"drive-relative", L"C:Apps", "安装目录必须是完整路径"},
  };
  for (const auto& row : rows) {
    state.model.installDir.clear();
    const std::size_t before = boxes.boxes().size();
    const bool stored_ = ApplyChosenInstallDir(state, row.given);
    EXPECT_EQ(stored_, row.text == nullptr) << row.name;
    if (row.text == nullptr) {
      EXPECT_EQ(state.model.installDir, stored) << row.name;
      EXPECT_EQ(boxes.boxes().size(), before) << row.name;
    } else {
      ASSERT_EQ(boxes.boxes().size(), before + 1) << row.name;
      EXPECT_EQ(boxes.boxes().back().text.rfind(row.text, 0), 0u)
          << row.name << ": " << boxes.boxes().back().text;
      EXPECT_TRUE(state.model.installDir.empty()) << row.name;
    }
  }
  testing_support::RemoveTree(base);
}

// With a copy installed, another folder is refused: the first copy would stay where no
// uninstall finds it. The same folder, written otherwise, is taken.
TEST_F(EngineTest, AnotherFolderWhileInstalledElsewhereIsRefused) {
  wchar_t appData[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
  const std::wstring first = std::wstring(appData) + L"\\Veldan-first";
  const std::wstring second = std::wstring(appData) + L"\\Veldan-second";
  for (const std::wstring& folder : {first, second}) {
    testing_support::RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  }
  SetInstalled("1.0.0.6", win::WideToUtf8(first) + "\\VERezazi2025\\");
  EXPECT_FALSE(ApplyChosenInstallDir(state_, second));
  ASSERT_EQ(Captions(), std::vector<std::string>{"目录不可用"});
  EXPECT_EQ(boxes_->boxes()[0].text.rfind("Tessaro 已安装在 " + win::WideToUtf8(first), 0), 0u)
      << boxes_->boxes()[0].text;
  EXPECT_FALSE(FileExists(second + L"\\VERezazi2025"));
  EXPECT_TRUE(ApplyChosenInstallDir(state_, first + L"\\"));
  for (const std::wstring& folder : {first, second}) testing_support::RemoveTree(folder);
}

}  // namespace
}  // namespace engine
