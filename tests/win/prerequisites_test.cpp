#include "engine/prerequisites.h"

#include <shlobj.h>

#include <algorithm>

#include "engine_fixture.h"
#include "system/file_tree.h"
#include "win/text_encoding.h"

namespace engine {
namespace {

using testing_support::DeleteRegistryTree;
using testing_support::DummyProgram;
using testing_support::DummyProgramBytes;
using testing_support::EngineTest;
using testing_support::EntriesFor;
using testing_support::FileExists;
using testing_support::FileServer;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;
using testing_support::WriteRegistryDword;
using testing_support::WriteRegistryText;
using testing_support::WriteRegistryValue;

constexpr wchar_t kDotNetKey[] = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
constexpr wchar_t kWebViewPlain[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kWebViewWow[] =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-"
    L"00C3A9A7E4C5}";

void ClearVsto() {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    for (const wchar_t* path : {L"SOFTWARE\\Microsoft\\VSTO Runtime Setup",
                                L"SOFTWARE\\Wow6432Node\\Microsoft\\VSTO Runtime Setup"}) {
      DeleteRegistryTree(root, path);
    }
  }
}

// The UTF-16 bytes of an ASCII text, with its NUL.
std::string Utf16Bytes(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) bytes += std::string{c, '\0'};
  return bytes + std::string(2, '\0');
}

// "Release" is read as 4 bytes and "pv" as text whatever type the value was stored with: a
// runtime that is there is not installed again.
TEST_F(EngineTest, RuntimeValuesOfAnyTypeAreRead) {
  const wchar_t* kWebViewHklm = kWebViewPlain;
  struct Row {
    const char* name;
    const wchar_t* key;
    const wchar_t* value;
    DWORD type;
    std::string bytes;
    bool present;
  } rows[] = {
      {"ReleaseAsBinary", kDotNetKey, L"Release", REG_BINARY, std::string("\xa8\x0e\x08\x00", 4),
       true},
      {"ReleaseAsBinaryOneBelow", kDotNetKey, L"Release", REG_BINARY,
       std::string("\xa7\x0e\x08\x00", 4), false},
      {"ReleaseLongerThanFourBytes", kDotNetKey, L"Release", REG_BINARY,
       std::string("\xa8\x0e\x08\x00\x00\x00\x00\x00", 8), false},
      {"PvAsExpandString", kWebViewHklm, L"pv", REG_EXPAND_SZ, Utf16Bytes("1.0"), true},
  };
  for (const Row& r : rows) {
    SetRuntimesPresent(true);
    WriteRegistryValue(HKEY_LOCAL_MACHINE, r.key, r.value, r.type, r.bytes.data(),
                       static_cast<DWORD>(r.bytes.size()));
    bool warning = false;
    warning = InstallPrerequisites(state_, dir_, "", {});
    // With no installer files, a runtime taken for missing ends in its "not found" text.
    EXPECT_EQ(warning, !r.present) << r.name << ": " << screen_.status();
  }
}

// Runtime installers are started as they always were: "runas", a normal window, and the mask
// SEE_MASK_NOCLOSEPROCESS alone; the working folder is the copy's own.
TEST(RuntimeInstallerStartTest, AsksTheShellForRunasWithTheProcessOnly) {
  const std::wstring folder = L"C:\\Program Files\\Veldan\\run-1-2";
  const win::ProgramStart start =
      RuntimeInstallerStart(folder + L"\\ndp48-web.exe", L"/passive", folder);
  EXPECT_EQ(start.mask, 0x40u);
  EXPECT_STREQ(start.verb, L"runas");
  EXPECT_EQ(start.show, SW_SHOWNORMAL);
  EXPECT_STREQ(start.directory, folder.c_str());
  EXPECT_STREQ(start.parameters, L"/passive");
}

TEST_F(EngineTest, VstoDetectionBoundaries) {
  const std::wstring v4r = L"SOFTWARE\\Microsoft\\VSTO Runtime Setup\\v4R";
  const std::wstring wowV4 = L"SOFTWARE\\Wow6432Node\\Microsoft\\VSTO Runtime Setup\\v4";
  struct Row {
    const char* name;
    HKEY root;
    std::wstring path;
    DWORD type;
    std::string bytes;  // raw value data
    bool present;
  } rows[] = {
      {"DwordAtLimit", HKEY_LOCAL_MACHINE, v4r, REG_DWORD, std::string("\x80\x96\x98\x00", 4),
       true},
      {"DwordOneBelow", HKEY_LOCAL_MACHINE, v4r, REG_DWORD, std::string("\x7f\x96\x98\x00", 4),
       false},
      {"DwordWrongSize", HKEY_LOCAL_MACHINE, v4r, REG_DWORD, std::string("\x80\x96\x98", 3), false},
      {"TextTen", HKEY_CURRENT_USER, wowV4, REG_SZ, Utf16Bytes("10.0.60828"), true},
      {"TextNine", HKEY_LOCAL_MACHINE, wowV4, REG_SZ, Utf16Bytes("9.0"), false},
      {"TextWithoutNulOddSize", HKEY_LOCAL_MACHINE, v4r, REG_SZ,
       Utf16Bytes("12").substr(0, 4) + "x", true},  // "12", then half a unit
      {"TextNoDigits", HKEY_LOCAL_MACHINE, v4r, REG_SZ, Utf16Bytes("v10"), false},
      {"OtherType", HKEY_LOCAL_MACHINE, v4r, REG_BINARY, std::string("\xff\xff\xff\xff", 4), false},
      {"TextLongerThan64Units", HKEY_LOCAL_MACHINE, v4r, REG_SZ,
       Utf16Bytes("10.0.60828" + std::string(70, ' ')), true},
  };
  for (const Row& r : rows) {
    ClearVsto();
    WriteRegistryValue(r.root, r.path, L"Version", r.type, r.bytes.data(),
                       static_cast<DWORD>(r.bytes.size()));
    EXPECT_EQ(IsVstoRuntimeInstalled(), r.present) << r.name;
  }
  ClearVsto();
  EXPECT_FALSE(IsVstoRuntimeInstalled());
}

// A dummy installer in the install directory that logs its command line and exits with code.
void PlaceInstaller(const std::wstring& dir, const wchar_t* name, int code) {
  const std::wstring path = dir + name;
  CopyFileW((testing_support::ProgramDir() + L"\\fake_installer.exe").c_str(), path.c_str(), FALSE);
  WriteFileBytes(path + L".code", std::to_string(code));
}
std::string LogOf(const std::wstring& dir, const wchar_t* name) {
  return ReadFileBytes(dir + name + L".log");
}

// The run's file entries for these names, with the hashes of the files now in dir (what a run
// that downloaded and verified them would hold).
std::vector<core::FileEntry> VerifiedEntries(const std::wstring& dir,
                                             std::initializer_list<const wchar_t*> names) {
  std::vector<core::FileEntry> files;
  for (const wchar_t* name : names) {
    if (!FileExists(dir + name)) continue;
    files.push_back({"http://127.0.0.1/unused", win::WideToUtf8(name),
                     testing_support::Sha256Hex(ReadFileBytes(dir + name))});
  }
  return files;
}

struct PrereqCase {
  const char* name;
  DWORD release = 0;            // .NET "Release" (0: no key)
  const wchar_t* pv = nullptr;  // WebView2 "pv" in HKCU plain path (nullptr: no key; L"" empty)
  bool vstoPresent = false;
  int dotNetCode = 0;  // -1: no installer file, -2: a file that is not a program
  int webViewCode = 0;
  int vstoCode = 0;
  bool warning = false;
  std::vector<std::string> ran = {};  // installers that ran, in order
  std::string lastStatus = {};
};
void PrintTo(const PrereqCase& c, std::ostream* os) { *os << c.name; }

class PrerequisiteTest : public EngineTest, public testing::WithParamInterface<PrereqCase> {};

TEST_P(PrerequisiteTest, DetectsInstallsAndJudgesExitCodes) {
  const PrereqCase& c = GetParam();
  SetRuntimesPresent(false);
  ClearVsto();
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    DeleteRegistryTree(root, kWebViewPlain);
    DeleteRegistryTree(root, kWebViewWow);
  }
  if (c.release != 0) WriteRegistryDword(HKEY_LOCAL_MACHINE, kDotNetKey, L"Release", c.release);
  if (c.pv != nullptr) {
    // An empty "pv" in all four places does not count; a value anywhere does.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      WriteRegistryText(root, kWebViewPlain, L"pv", L"");
      WriteRegistryText(root, kWebViewWow, L"pv", L"");
    }
    WriteRegistryText(HKEY_CURRENT_USER, kWebViewPlain, L"pv", c.pv);
  }
  if (c.vstoPresent) {
    WriteRegistryDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\VSTO Runtime Setup\\v4",
                       L"Version", 10000000);
  }
  const std::pair<const wchar_t*, int> installers[] = {
      {L"ndp48-web.exe", c.dotNetCode},
      {L"MicrosoftEdgeWebview2Setup.exe", c.webViewCode},
      {L"vstor_redist.exe", c.vstoCode}};
  for (const auto& [name, code] : installers) {
    if (code == -2) WriteFileBytes(dir_ + name, "not a program");
    if (code >= 0) PlaceInstaller(dir_, name, code);
  }

  bool warning = false;
  // The shell reports a file that is not a program in a box of its own: answer it like a user.
  testing_support::SystemDialogAnswerer answerer;
  const std::vector<core::FileEntry> files = VerifiedEntries(
      dir_, {L"ndp48-web.exe", L"MicrosoftEdgeWebview2Setup.exe", L"vstor_redist.exe"});
  warning = InstallPrerequisites(state_, dir_, "", files);
  EXPECT_EQ(answerer.answered() > 0, c.dotNetCode == -2);

  EXPECT_EQ(warning, c.warning);
  std::vector<std::string> ran;
  const std::pair<const wchar_t*, const char*> expectedArgs[] = {
      {L"ndp48-web.exe", "/showfinalerror /passive /norestart"},
      {L"MicrosoftEdgeWebview2Setup.exe", "/silent /install"},
      {L"vstor_redist.exe", "/quiet /norestart"}};
  for (const auto& [name, args] : expectedArgs) {
    const std::string log = LogOf(dir_, name);
    if (log.empty()) continue;
    ran.push_back(win::WideToUtf8(name));
    EXPECT_NE(log.find(args), std::string::npos) << log;
  }
  EXPECT_EQ(ran, c.ran);
  EXPECT_EQ(screen_.status(), c.lastStatus);
  EXPECT_FALSE(FileExists(dir_ + L"vstor_redist.exe") && !c.vstoPresent)
      << "vstor_redist.exe is removed after an install attempt";
  EXPECT_EQ(FileExists(dir_ + L"ndp48-web.exe"), c.dotNetCode != -1) << "the .NET installer stays";
}

INSTANTIATE_TEST_SUITE_P(
    Runtimes, PrerequisiteTest,
    testing::Values(
        PrereqCase{.name = "AllPresent", .release = 528040, .pv = L"0.0.0.0", .vstoPresent = true},
        PrereqCase{.name = "DotNetOneBelowRuns",
                   .release = 527999,
                   .pv = L"1.0",
                   .vstoPresent = true,
                   .ran = {"ndp48-web.exe"},
                   .lastStatus = "正在安装 .NET Framework 4.8..."},
        PrereqCase{.name = "DotNet3010IsSuccess",
                   .pv = L"1.0",
                   .vstoPresent = true,
                   .dotNetCode = 3010,
                   .ran = {"ndp48-web.exe"},
                   .lastStatus = "正在安装 .NET Framework 4.8..."},
        PrereqCase{.name = "DotNetFailureCode",
                   .pv = L"1.0",
                   .vstoPresent = true,
                   .dotNetCode = 1,
                   .warning = true,
                   .ran = {"ndp48-web.exe"},
                   .lastStatus = ".NET Framework 4.8 安装可能失败。"},
        PrereqCase{.name = "DotNetInstallerMissing",
                   .pv = L"1.0",
                   .vstoPresent = true,
                   .dotNetCode = -1,
                   .warning = true,
                   .lastStatus = "未找到 .NET Framework 4.8 安装文件。"},
        PrereqCase{.name = "DotNetNotAProgramThenWebView",
                   .pv = L"",
                   .vstoPresent = true,
                   .dotNetCode = -2,
                   .warning = true,
                   .ran = {"MicrosoftEdgeWebview2Setup.exe"},
                   .lastStatus = "正在安装 WebView2 运行时..."},
        PrereqCase{.name = "WebViewEmptyEverywhereRuns",
                   .release = 528040,
                   .pv = L"",
                   .vstoPresent = true,
                   .ran = {"MicrosoftEdgeWebview2Setup.exe"},
                   .lastStatus = "正在安装 WebView2 运行时..."},
        PrereqCase{.name = "WebView3010IsFailure",
                   .release = 528040,
                   .vstoPresent = true,
                   .webViewCode = 3010,
                   .warning = true,
                   .ran = {"MicrosoftEdgeWebview2Setup.exe"},
                   .lastStatus = "WebView2 安装可能失败。"},
        PrereqCase{.name = "WebViewMissing",
                   .release = 528040,
                   .vstoPresent = true,
                   .webViewCode = -1,
                   .warning = true,
                   .lastStatus = "未找到 WebView2 安装文件。"},
        PrereqCase{.name = "Vsto3010IsSuccess",
                   .release = 528040,
                   .pv = L"1",
                   .vstoCode = 3010,
                   .ran = {"vstor_redist.exe"},
                   .lastStatus = "正在安装 VSTO 运行时..."},
        PrereqCase{.name = "VstoFailureCode",
                   .release = 528040,
                   .pv = L"1",
                   .vstoCode = 1,
                   .warning = true,
                   .ran = {"vstor_redist.exe"},
                   .lastStatus = "VSTO 运行时安装可能失败。"},
        PrereqCase{.name = "VstoNoInstallerNoUrl",
                   .release = 528040,
                   .pv = L"1",
                   .vstoCode = -1,
                   .warning = true,
                   .lastStatus = "VSTO 运行时下载失败。"},
        PrereqCase{.name = "EverythingMissingInOrder",
                   .ran = {"ndp48-web.exe", "MicrosoftEdgeWebview2Setup.exe", "vstor_redist.exe"},
                   .lastStatus = "正在安装 VSTO 运行时..."}),
    [](const auto& info) { return std::string(info.param.name); });

// The "VSTO" URL has no hash in the file list: the downloaded installer runs only when it is
// signed by a trusted publisher, or, in a keyed build, only when it is the pinned bytes
// ("VSTOHash": without one it is not even fetched), and only when it came over https.
TEST_F(EngineTest, VstoInstallerIsDownloadedFromTheManifestUrlWhenAbsent) {
  ASSERT_TRUE(testing_support::TrustTestCa());
  const std::string unsignedHash =
      testing_support::Sha256Hex(DummyProgramBytes(DummyProgram::Unsigned));
  enum Fetched { Ran, NotRun, NotFetched };
  struct Row {
    const char* name;
    DummyProgram served;
    VstoPolicy policy;
    bool https;
    Fetched outcome;
  } rows[] = {
      {"Signed", DummyProgram::Signed, {}, false, Ran},
      {"Unsigned", DummyProgram::Unsigned, {}, false, NotRun},
      {"SignedThenAltered", DummyProgram::SignedAltered, {}, false, NotRun},
      {"PinnedUnsigned", DummyProgram::Unsigned, {unsignedHash, false}, false, Ran},
      // A trusted signature is not enough for a keyed build.
      {"KeyedWithoutVstoHash", DummyProgram::Signed, {"", true}, true, NotFetched},
      {"KeyedPinned", DummyProgram::Unsigned, {unsignedHash, true}, true, Ran},
      {"KeyedPinnedOtherBytes", DummyProgram::Signed, {unsignedHash, true}, true, NotRun},
      {"KeyedOverHttp", DummyProgram::Unsigned, {unsignedHash, true}, false, NotFetched},
  };
  for (const Row& r : rows) {
    SetRuntimesPresent(true);
    ClearVsto();
    FileServer::Reset();
    FileServer::Put("vsto/vstor_redist.exe", DummyProgramBytes(r.served));
    const std::string base =
        r.https
            ? "https://127.0.0.1:" + std::to_string(FileServer::Listen(R"({"tls":"trusted"})")) +
                  "/"
            : FileServer::BaseUrl();
    DeleteFileW((dir_ + L"vstor_redist.exe.log").c_str());
    const std::size_t earlier = screen_.statuses().size();
    bool warning = false;
    warning = InstallPrerequisites(state_, dir_, base + "vsto/vstor_redist.exe", {}, r.policy);
    EXPECT_EQ(warning, r.outcome != Ran) << r.name;
    EXPECT_EQ(RequestsFor("/vsto/vstor_redist.exe"), r.outcome == NotFetched ? 0u : 1u) << r.name;
    EXPECT_EQ(LogOf(dir_, L"vstor_redist.exe").find("/quiet /norestart") != std::string::npos,
              r.outcome == Ran)
        << r.name;
    EXPECT_FALSE(FileExists(dir_ + L"vstor_redist.exe")) << r.name;
    auto statuses = screen_.statuses();
    statuses.erase(statuses.begin(), statuses.begin() + static_cast<std::ptrdiff_t>(earlier));
    statuses.erase(std::remove(statuses.begin(), statuses.end(), ""), statuses.end());
    std::vector<std::string> expected{"正在下载 VSTO 运行时..."};
    if (r.outcome == NotFetched) {
      expected.push_back("VSTO 运行时下载失败。");
    } else {
      expected.push_back("正在安装 VSTO 运行时...");
      if (r.outcome == NotRun) expected.push_back("VSTO 运行时安装被取消或失败。");
    }
    EXPECT_EQ(statuses, expected) << r.name;
  }
}

// A program someone left in the install directory under an installer's name: it runs only
// when it is the bytes this run verified, or, with no hash for it, when it is signed.
TEST_F(EngineTest, RuntimeInstallersRunOnlyWhenTrusted) {
  ASSERT_TRUE(testing_support::TrustTestCa());
  struct Target {
    const wchar_t* name;
    const char* notStarted;
  } targets[] = {{L"ndp48-web.exe", ".NET Framework 4.8 安装被取消或失败。"},
                 {L"MicrosoftEdgeWebview2Setup.exe", "WebView2 安装被取消或失败。"},
                 {L"vstor_redist.exe", "VSTO 运行时安装被取消或失败。"}};
  for (const Target& t : targets) {
    for (const testing_support::PlantedProgram& r : testing_support::kPlantedPrograms) {
      const std::string label = win::WideToUtf8(t.name) + " " + r.name;
      // Only this runtime is missing.
      SetRuntimesPresent(true);
      if (std::wstring(t.name) == L"vstor_redist.exe") ClearVsto();
      if (std::wstring(t.name) == L"ndp48-web.exe")
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kDotNetKey);
      if (std::wstring(t.name) == L"MicrosoftEdgeWebview2Setup.exe") {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
          DeleteRegistryTree(root, kWebViewPlain);
          DeleteRegistryTree(root, kWebViewWow);
        }
      }
      const std::string bytes = DummyProgramBytes(r.program);
      WriteFileBytes(dir_ + t.name, bytes);
      DeleteFileW((dir_ + t.name + L".log").c_str());
      const std::vector<core::FileEntry> files = EntriesFor(r, win::WideToUtf8(t.name), bytes);
      bool warning = false;
      warning = InstallPrerequisites(state_, dir_, "", files);
      // A VSTO runtime the manifest does not list is never taken from the install directory:
      // it would be downloaded, and this run has no "VSTO" URL.
      const bool unlistedVsto = std::wstring(t.name) == L"vstor_redist.exe" &&
                                r.hash == testing_support::PlantedProgram::NoEntry;
      const bool runs = r.runs && !unlistedVsto;
      EXPECT_EQ(!LogOf(dir_, t.name).empty(), runs) << label;
      EXPECT_EQ(warning, !runs) << label;
      if (!runs) {
        EXPECT_EQ(screen_.status(), unlistedVsto ? "VSTO 运行时下载失败。" : t.notStarted) << label;
      }
      DeleteFileW((dir_ + t.name).c_str());
    }
  }
}

// A vstor_redist.exe that the file list names without a hash runs as the other runtimes'
// installers do: when it is signed by a trusted publisher. A keyed build takes only a hashed one
// (its runtime is pinned bytes), and without a "VSTO" URL then has none to install.
TEST_F(EngineTest, AListedVstoRuntimeWithoutAHashRunsWhenSigned) {
  ASSERT_TRUE(testing_support::TrustTestCa());
  struct Row {
    const char* name;
    bool present;
    DummyProgram program;
    bool keyed;
    bool runs;
    const char* lastStatus;
  } rows[] = {
      {"signed", true, DummyProgram::Signed, false, true, "正在安装 VSTO 运行时..."},
      {"unsigned", true, DummyProgram::Unsigned, false, false, "VSTO 运行时安装被取消或失败。"},
      {"signed, then altered", true, DummyProgram::SignedAltered, false, false,
       "VSTO 运行时安装被取消或失败。"},
      {"keyed build", true, DummyProgram::Signed, true, false, "VSTO 运行时下载失败。"},
      {"listed but not there", false, DummyProgram::Signed, false, false, "VSTO 运行时下载失败。"},
  };
  for (const Row& r : rows) {
    SetRuntimesPresent(true);
    ClearVsto();
    DeleteFileW((dir_ + L"vstor_redist.exe.log").c_str());
    if (r.present) WriteFileBytes(dir_ + L"vstor_redist.exe", DummyProgramBytes(r.program));
    core::FileEntry entry;
    entry.url = "http://127.0.0.1/vstor_redist.exe";
    entry.path = "vstor_redist.exe";
    VstoPolicy policy;
    policy.keyed = r.keyed;
    const bool warning = InstallPrerequisites(state_, dir_, "", {entry}, policy);
    EXPECT_EQ(!LogOf(dir_, L"vstor_redist.exe").empty(), r.runs) << r.name;
    EXPECT_EQ(warning, !r.runs) << r.name;
    EXPECT_EQ(screen_.status(), r.lastStatus) << r.name;
    if (!r.keyed) {
      EXPECT_FALSE(FileExists(dir_ + L"vstor_redist.exe")) << r.name << ": removed after the try";
    }
    DeleteFileW((dir_ + L"vstor_redist.exe").c_str());
  }
}

// A runtime installer runs from a verified copy in a folder only administrators can write, with
// that folder as its working folder (so DLLs beside the install directory's file never load),
// and the folder is gone afterwards.
TEST_F(EngineTest, ARuntimeInstallerRunsFromAnAdministratorsOnlyCopy) {
  SetRuntimesPresent(true);
  DeleteRegistryTree(HKEY_LOCAL_MACHINE, kDotNetKey);
  PlaceInstaller(dir_, L"ndp48-web.exe", 0);
  WriteFileBytes(dir_ + L"version.dll", "a DLL someone left beside it");
  const std::vector<core::FileEntry> files = VerifiedEntries(dir_, {L"ndp48-web.exe"});
  bool warning = true;
  warning = InstallPrerequisites(state_, dir_, "", files);
  EXPECT_FALSE(warning);
  const std::string log = LogOf(dir_, L"ndp48-web.exe");
  const std::string programFiles = win::WideToUtf8(sys::ShellFolder(CSIDL_PROGRAM_FILES));
  EXPECT_EQ(log.find("\"" + programFiles + "\\Veldan\\run-"), 0u) << log;
  EXPECT_EQ(log.find(win::WideToUtf8(dir_)), std::string::npos) << "not from the install directory";
  WIN32_FIND_DATAW found{};
  const std::wstring runs = sys::ShellFolder(CSIDL_PROGRAM_FILES) + L"\\Veldan\\run-*";
  const HANDLE search = FindFirstFileW(runs.c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "the copy's folder is removed";
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

TEST_F(EngineTest, VstoWithEmptyUrlMakesNoRequest) {
  ClearVsto();
  InstallPrerequisites(state_, dir_, "", {});
  EXPECT_TRUE(FileServer::Log().empty());
  EXPECT_EQ(screen_.status(), "VSTO 运行时下载失败。");
}

}  // namespace
}  // namespace engine
