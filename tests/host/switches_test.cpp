/*
 * Tests ParseSwitches, which reads an installer command line into the silent, closeApps and help
 * flags, optional dir and log paths, and the text it did not recognize. It also tests ExitCodeFor,
 * which maps how a run ended to a process exit code. The cases follow the quoting that deployment
 * tools and shells produce. The first token is the program, and switches ignore case and accept
 * "-" in place of "/".
 */
#include "core/switches.h"

#include <gtest/gtest.h>

namespace core {
namespace {

// Rules the cases pin down. /D= takes the rest of the line except a trailing /LOG= or -LOG=.
// Quotes around a value, or around a whole switch, are stripped, and trailing spaces are trimmed.
// A /D= or /LOG= with no value is reported as unknown. /norestart is accepted while /reboot is
// reported. "/Dir=" is unknown, so /D= must match exactly. A bare word such as "S" is unknown too.
TEST(Switches, CommandLinesAsDeploymentToolsWriteThem) {
  struct Case {
    const wchar_t* line;
    bool silent, closeApps, help;
    const wchar_t* dir;  // null: none
    const wchar_t* log;  // null: none
    // Empty when every token was recognized.
    const wchar_t* unknown;
  } cases[] = {
      {L"TessaroInstaller.exe", false, false, false, nullptr, nullptr, L""},
      {L"\"C:\\Down loads\\TessaroInstaller.exe\"   ", false, false, false, nullptr, nullptr, L""},
      {L"\"C:\\Down loads\\TessaroInstaller.exe\" /S", true, false, false, nullptr, nullptr, L""},
      {L"setup.exe /s /closeapps", true, true, false, nullptr, nullptr, L""},
      {L"setup.exe /CloseApps /S /D=C:\\Apps", true, true, false, L"C:\\Apps", nullptr, L""},
      // /D= runs to the end of the line: what follows is part of the path, not a switch
      {L"setup.exe /D=C:\\My Apps /S", false, false, false, L"C:\\My Apps /S", nullptr, L""},
      {L"setup.exe /S /D=\"D:\\Apps\"  ", true, false, false, L"D:\\Apps", nullptr, L""},
      {L"setup.exe /S \"/D=D:\\My Apps\"", true, false, false, L"D:\\My Apps", nullptr, L""},
      {L"setup.exe /LOG=C:\\log.txt /S", true, false, false, nullptr, L"C:\\log.txt", L""},
      {L"setup.exe /LOG=\"C:\\my logs\\a.txt\" /S", true, false, false, nullptr,
       L"C:\\my logs\\a.txt", L""},
      {L"setup.exe \"/LOG=C:\\my logs\\a.txt\"", false, false, false, nullptr,
       L"C:\\my logs\\a.txt", L""},
      {L"setup.exe /?", false, false, true, nullptr, nullptr, L""},
      {L"setup.exe /S /quiet /x", true, false, false, nullptr, nullptr, L"/x"},
      // the silent switches of other installers, and "-" for "/"
      {L"setup.exe /SILENT", true, false, false, nullptr, nullptr, L""},
      {L"setup.exe /VERYSILENT", true, false, false, nullptr, nullptr, L""},
      {L"setup.exe /quiet", true, false, false, nullptr, nullptr, L""},
      {L"setup.exe /q", true, false, false, nullptr, nullptr, L""},
      {L"setup.exe -S -closeapps", true, true, false, nullptr, nullptr, L""},
      {L"setup.exe /S /norestart", true, false, false, nullptr, nullptr, L""},
      {L"setup.exe /S /reboot", true, false, false, nullptr, nullptr, L"/reboot"},
      // "/LOG=" after "/D=" is still the log
      {L"setup.exe /S /D=C:\\Apps /LOG=x", true, false, false, L"C:\\Apps", L"x", L""},
      {L"setup.exe /D=C:\\Apps\\ /LOG=x", false, false, false, L"C:\\Apps\\", L"x", L""},
      {L"setup.exe /S /D=C:\\My Apps -LOG=\"C:\\my logs\\a.txt\"", true, false, false,
       L"C:\\My Apps", L"C:\\my logs\\a.txt", L""},
      {L"setup.exe /S -D=C:/Apps", true, false, false, L"C:/Apps", nullptr, L""},
      {L"setup.exe /S S", true, false, false, nullptr, nullptr, L"S"},
      {L"setup.exe /LOG= /S", true, false, false, nullptr, nullptr, L"/LOG="},
      {L"setup.exe /S /D=   ", true, false, false, nullptr, nullptr, L"/D="},
      {L"setup.exe /Dir=C:\\x", false, false, false, nullptr, nullptr, L"/Dir=C:\\x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
    const Switches s = ParseSwitches(c.line);
    EXPECT_EQ(s.silent, c.silent);
    EXPECT_EQ(s.closeApps, c.closeApps);
    EXPECT_EQ(s.help, c.help);
    // nullptr maps to nullopt, so a case can say that no directory was given, as opposed to an
    // empty one.
    EXPECT_EQ(s.dir, c.dir ? std::optional<std::wstring>(c.dir) : std::nullopt);
    EXPECT_EQ(s.log, c.log ? std::optional<std::wstring>(c.log) : std::nullopt);
    EXPECT_EQ(s.unknown, c.unknown);
  }
}

// A parent that starts the installer with no command line leaves the program's path bare, with
// its spaces: it is the program, not a switch.
TEST(Switches, TheProgramsOwnPathWithSpacesUnquoted) {
  // Holds spaces, so a plain whitespace split would turn its later pieces into unknown switches.
  const wchar_t* program = L"C:\\Users\\John Smith\\Downloads\\TessaroInstaller.exe";
  struct Case {
    const wchar_t* line;
    bool silent;
    const wchar_t* unknown;
  } cases[] = {
      {L"C:\\Users\\John Smith\\Downloads\\TessaroInstaller.exe", false, L""},
      {L"C:\\Users\\John Smith\\Downloads\\TessaroInstaller.exe /S", true, L""},
      {L"  c:\\users\\john smith\\downloads\\tessaroinstaller.exe  /s", true, L""},
      {L"\"C:\\Users\\John Smith\\Downloads\\TessaroInstaller.exe\" /S", true, L""},
      {L"TessaroInstaller.exe /S", true, L""},  // a relative name, as a shell writes it
      // the path followed by more letters is another program's name: the usual split applies
      {L"C:\\Users\\John Smith\\Downloads\\TessaroInstaller.exe2 /S", true,
       L"Smith\\Downloads\\TessaroInstaller.exe2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
    const Switches s = ParseSwitches(c.line, program);
    EXPECT_EQ(s.silent, c.silent);
    EXPECT_EQ(s.unknown, c.unknown);
  }
}

// A clean install gives 0 and one with warnings gives 1. A needed restart gives 3010 whether or
// not there were warnings. Each failure has its own code, and DownloadsAborted shares 5 with None.
TEST(Switches, ExitCodeOfAnInstallRun) {
  struct Case {
    RunEnd end;
    bool warned, restart;
    int code;
  } cases[] = {
      {RunEnd::Installed, false, false, 0},
      {RunEnd::Installed, true, false, 1},
      {RunEnd::Installed, false, true, 3010},
      {RunEnd::Installed, true, true, 3010},  // the restart wins; the log names both
      {RunEnd::ManifestUnusable, false, false, 2},
      {RunEnd::DirectoryUnusable, false, false, 4},
      {RunEnd::DownloadsAborted, true, false, 5},
      {RunEnd::RecordUnusable, false, false, 6},
      {RunEnd::DiskFull, false, false, 8},
      {RunEnd::None, false, false, 5},
  };
  for (const Case& c : cases) {
    // RunEnd has no printer here, so it is cast to int for the failure message.
    EXPECT_EQ(ExitCodeFor(c.end, c.warned, c.restart), c.code)
        << static_cast<int>(c.end) << " " << c.warned << " " << c.restart;
  }
}

}  // namespace
}  // namespace core
