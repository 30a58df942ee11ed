// One whole install run on a clean machine, then the machine is read back.
#include <shlobj.h>

#include "engine/integration.h"
#include "engine_fixture.h"
#include "system/protected_data.h"
#include "system/uninstall_entry.h"
#include "win/text_encoding.h"

namespace engine {
namespace {

using testing_support::EngineTest;
using testing_support::FileExists;
using testing_support::ReadFileBytes;
using testing_support::ReadRegistryValue;
using testing_support::ServedFile;
using testing_support::WriteFileBytes;

// Returns the shell folder's path without a trailing separator, so callers add "\\" before a file
// name.
std::wstring Folder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, 0, path);
  return path;
}

// Installs a product with executables, a font, three add-in manifests, a nested library and an
// uninstaller, then reads back files, record, registry, shortcuts, the command's log and the final
// screen.
TEST_F(EngineTest, FullRunLeavesAWorkingInstallation) {
  const std::string font = ReadFileBytes(
      testing_support::UnixToWinePath("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  // The helper program stands in for every executable; when run it leaves a log, which is how the
  // command's run is seen at the end.
  const std::string helper = ReadFileBytes(testing_support::ProgramDir() + L"\\fake_installer.exe");
  ASSERT_FALSE(font.empty());
  const std::vector<ServedFile> files = {{"ZEVoduru.exe", helper},
                                         {"tools/post.exe", helper},
                                         {"fonts/TessaroSans.ttf", font},
                                         {"VERezazi2025.Word.vsto", "<vsto/>"},
                                         {"VERezazi2025.Excel.vsto", "<vsto/>"},
                                         {"VERezazi2025.PPT.vsto", "<vsto/>"},
                                         {"x64/lib/a.dll", "library bytes"},
                                         {"logo.ico", "icon"},
                                         {"Uninstall.exe", helper},
                                         {"ZEVoduruStart.pptx", "pptx"}};
  // Removes shortcuts from earlier runs so the FileExists checks below show that this run made
  // them.
  for (const wchar_t* link : {L"\\Tessaro说明书.lnk"}) {
    DeleteFileW((Folder(CSIDL_DESKTOP) + link).c_str());
    DeleteFileW((Folder(CSIDL_STARTMENU) + link).c_str());
  }
  // A user's file where the installer once wrote its copy's new version: not used, not changed.
  WriteFileBytes(dir_ + L".tessaro-installed.json.new", "{\"Files\":[]} the user's");
  // The second argument adds manifest keys as a JSON fragment starting with a comma: a description
  // for the add-ins and a command to run from the product.
  ServeProduct(files, R"(,"AppDes":"办公插件","Cmd":"tools/post.exe")");
  RunWorker();

  EXPECT_EQ(screen_.status(), "安装完成！");
  // ASSERT because boxes()[0] is read on the next line.
  ASSERT_EQ(Captions(), std::vector<std::string>{"安装成功"});
  EXPECT_EQ(boxes_->boxes()[0].text, "Tessaro 已成功安装！");
  // Each served file is compared by SHA-256 of the installed bytes against the bytes served, with
  // its path in the message.
  for (const ServedFile& f : files) {
    EXPECT_EQ(testing_support::Sha256Hex(ReadFileBytes(InstallPath(f.path))),
              testing_support::Sha256Hex(f.content))
        << f.path;
  }
  // The user's ".new" file keeps its bytes, and the installed record holds none of its text.
  EXPECT_EQ(ReadFileBytes(dir_ + L".tessaro-installed.json.new"), "{\"Files\":[]} the user's");
  EXPECT_EQ(ReadFileBytes(dir_ + L".tessaro-installed.json").find("the user's"), std::string::npos);
  const std::optional<sys::InstalledCopy> installed = sys::ReadInstalledCopy();
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->version, "1.0.0.6");
  // The record stores the install directory in UTF-8, the same path as dir_.
  EXPECT_EQ(installed->location, win::WideToUtf8(dir_));

  const std::wstring excel = L"SOFTWARE\\Microsoft\\Office\\Excel\\Addins\\VERezazi2025.Excel";
  const auto manifest = ReadRegistryValue(HKEY_CURRENT_USER, excel, 0, L"Manifest");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->text.c_str(), L"file:///" + dir_ + L"VERezazi2025.Excel.vsto|vstolocal");
  const auto description = ReadRegistryValue(HKEY_CURRENT_USER, excel, 0, L"Description");
  ASSERT_TRUE(description);
  EXPECT_EQ(description->text.c_str(), std::wstring(L"办公插件"));
  // The PPT add-in is looked for in a machine-wide key read through the 32-bit registry view
  // (KEY_WOW64_32KEY).
  EXPECT_TRUE(ReadRegistryValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Kingsoft\\Office\\WPP\\AddinsWL",
                                KEY_WOW64_32KEY, L"VERezazi2025.PPT"));
  EXPECT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER,
                                L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0,
                                L"TessaroSans (TrueType)"));
  EXPECT_TRUE(FileExists(Folder(CSIDL_DESKTOP) + L"\\Tessaro说明书.lnk"));
  EXPECT_TRUE(FileExists(Folder(CSIDL_STARTMENU) + L"\\Tessaro说明书.lnk"));
  EXPECT_NE(ReadFileBytes(dir_ + L"post.exe.log"), "") << "the manifest command ran, from its copy";

  EXPECT_FALSE(state_.Installing());
  // "进入Office" in place of the install controls, and the bar at 100 (hidden there).
  EXPECT_TRUE(screen_.finishedControlsShown());
  // ASSERT so that back() is never called on an empty progress list.
  ASSERT_FALSE(screen_.progress().empty());
  EXPECT_EQ(screen_.progress().back(), 100);
}

// With runtimes reported absent and no runtime installers in the product, the run still finishes,
// but its one box carries a warning caption, the warning icon and numbered manual steps.
TEST_F(EngineTest, FinalBoxWarnsWhenARuntimeMayHaveFailed) {
  SetRuntimesPresent(false);  // and no installer files in the product
  ServeProduct({{"a.txt", "a"}});
  RunWorker();
  ASSERT_EQ(Captions(), std::vector<std::string>{"安装完成（有警告）"});
  EXPECT_EQ(boxes_->boxes()[0].flags, static_cast<unsigned>(MB_ICONWARNING));
  EXPECT_NE(boxes_->boxes()[0].text.find("1. 手动安装 .NET Framework 4.8"), std::string::npos);
  EXPECT_EQ(screen_.status(), "安装完成！");
  EXPECT_TRUE(screen_.finishedControlsShown());
}

// Two commands that point outside the install directory, one climbing out with "..", one absolute;
// neither may run, and the install still completes.
TEST_F(EngineTest, CommandOutsideTheInstallDirectoryIsNotRun) {
  const std::string helper = ReadFileBytes(testing_support::ProgramDir() + L"\\fake_installer.exe");
  const std::wstring outside = testing_support::MakeTempDir(L"outside") + L"\\evil.exe";
  testing_support::WriteFileBytes(outside, helper);
  struct Row {
    std::string cmd;
  } rows[] = {{"..\\\\tessaro-test-outside\\\\evil.exe"}, {win::WideToUtf8(outside)}};
  for (const Row& r : rows) {
    std::string escaped;
    // Backslashes are doubled only for the absolute path (the one with a colon): the relative row
    // is written already escaped, so "..\\tessaro-test-outside\\evil.exe" decodes in JSON to
    // single backslashes, while "C:\x\evil.exe" would otherwise be read as escapes.
    for (char c : r.cmd)
      escaped += (c == '\\' && r.cmd.find(':') != std::string::npos) ? "\\\\" : std::string(1, c);
    ServeProduct({{"a.txt", "a"}}, R"(,"Cmd":")" + escaped + "\"");
    RunWorker();
    EXPECT_EQ(screen_.status(), "安装完成！");
    // A run of the helper would leave outside + ".log"; its absence shows the command was not
    // started.
    EXPECT_FALSE(FileExists(outside + L".log")) << r.cmd;
  }
}

// The command runs elevated: a program in its place that is not the verified download, and not
// signed when the manifest lists no hash for it, is skipped without a word.
TEST_F(EngineTest, CommandRunsOnlyWhenTrusted) {
  // Trusting the test CA lets the signed dummy programs pass signature checks, so only a row's own
  // property decides whether it runs.
  ASSERT_TRUE(testing_support::TrustTestCa());
  for (const testing_support::PlantedProgram& r : testing_support::kPlantedPrograms) {
    RunValues run;
    run.appName = "Tessaro";
    run.command = "tools/post.exe";
    run.installDir = dir_;
    const std::string bytes = testing_support::DummyProgramBytes(r.program);
    // The row decides the file entries handed to integration for tools\post.exe, from the
    // program's bytes.
    run.files = testing_support::EntriesFor(r, "tools\\post.exe", bytes);
    CreateDirectoryW((dir_ + L"tools").c_str(), nullptr);
    // The program is written in place and RunIntegration called directly, with no download step
    // before it.
    testing_support::WriteFileBytes(InstallPath("tools/post.exe"), bytes);
    // It runs from its copy in an administrators-only folder: its log comes to dir_.
    DeleteFileW((dir_ + L"post.exe.log").c_str());
    RunIntegration(state_, run);
    EXPECT_EQ(FileExists(dir_ + L"post.exe.log"), r.runs) << r.name;
    EXPECT_FALSE(FileExists(InstallPath("tools/post.exe.log"))) << "never from its own place";
    EXPECT_EQ(screen_.status(), "安装完成！") << r.name;
  }
  // Each planted row ends in one success box, whether or not its command ran.
  EXPECT_EQ(Captions(),
            std::vector<std::string>(std::size(testing_support::kPlantedPrograms), "安装成功"));
}

// In a keyed build only the signed manifest's hash vouches for the command: a validly signed
// program it does not list is not run.
TEST_F(EngineTest, AKeyedBuildRunsOnlyACommandListedWithItsHash) {
  ASSERT_TRUE(testing_support::TrustTestCa());
  const std::string bytes = testing_support::DummyProgramBytes(testing_support::DummyProgram::Signed);
  // Unlisted first, then listed with the SHA-256 of the exact bytes written; the listed entry's
  // URL is never fetched here.
  for (const bool listed : {false, true}) {
    RunValues run;
    run.appName = "Tessaro";
    run.command = "post.exe";
    run.installDir = dir_;
    run.keyed = true;
    if (listed) run.files = {{"http://127.0.0.1/unused", "post.exe", testing_support::Sha256Hex(bytes)}};
    testing_support::WriteFileBytes(InstallPath("post.exe"), bytes);
    DeleteFileW((dir_ + L"post.exe.log").c_str());
    RunIntegration(state_, run);
    // With run.keyed set, only the listed program leaves a log, even though both are validly
    // signed.
    EXPECT_EQ(FileExists(dir_ + L"post.exe.log"), listed) << (listed ? "listed" : "unlisted");
  }
}

}  // namespace
}  // namespace engine
