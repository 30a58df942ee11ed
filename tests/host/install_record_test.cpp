/*
 * Pins the text format of the install record. MergeInstallRecord builds a record from an earlier
 * one, a location, the new file paths and an optional version. FormatInstallRecord writes it, and
 * ParseInstallRecord reads it back, refusing bad lines one by one. Paths are kept only when they
 * stay inside the install directory, and earlier paths survive only for the same location.
 */
#include "core/install_record.h"

#include <gtest/gtest.h>

namespace core {
namespace {

using Paths = std::vector<std::string>;

TEST(InstallRecord, WrittenRecordReadsBackTheSame) {
  const InstallRecord record =
      MergeInstallRecord({}, "C:\\Veldan\\VERezazi2025\\", {"Uninstall.exe", "x64\\lib\\a.dll"});
  const InstallRecord read = ParseInstallRecord(FormatInstallRecord(record));
  EXPECT_EQ(read.location, "C:\\Veldan\\VERezazi2025\\");
  EXPECT_EQ(read.paths, (Paths{"Uninstall.exe", "x64\\lib\\a.dll"}));
  EXPECT_TRUE(read.refused.empty());
}

// The installed version is what an update is compared with: it reads back as written, a record
// of an older installer has none, and a value with a line break cannot add lines of its own.
TEST(InstallRecord, TheInstalledVersionReadsBackAndCannotAddLines) {
  struct Case {
    const char* name;
    std::string version;
    std::string expected;
  };
  // The third case shows that a version containing CR/LF is not written in a way that could inject
  // a "path=" line. It reads back as no version, with only "a.dll" listed.
  for (const Case& c : {Case{"a version", "1.0.0.7", "1.0.0.7"}, Case{"none", "", ""},
                        Case{"a line break", "1.0\r\npath=..\\x.dll", ""}}) {
    SCOPED_TRACE(c.name);
    const InstallRecord read = ParseInstallRecord(
        FormatInstallRecord(MergeInstallRecord({}, "C:\\A\\", {"a.dll"}, c.version)));
    EXPECT_EQ(read.version, c.expected);
    EXPECT_EQ(read.root, "");
    EXPECT_EQ(read.paths, (Paths{"a.dll"}));
    EXPECT_TRUE(read.refused.empty());
  }
  // A record with a valid first line but no version line reads as version "". This is how a record
  // from an older installer looks.
  EXPECT_EQ(ParseInstallRecord("Tessaro install record 1\nlocation=C:\\A\\\n").version, "");
  InstallRecord rooted = MergeInstallRecord({}, "C:\\A\\", {});
  // Root is written and read back unchanged. Its content is treated as opaque here.
  rooted.root = "1a2b3c4d-0001000000000a1f";
  EXPECT_EQ(ParseInstallRecord(FormatInstallRecord(rooted)).root, rooted.root);
}

TEST(InstallRecord, LaterReleaseKeepsWhatAnEarlierOneListedForTheSameLocation) {
  const InstallRecord earlier = ParseInstallRecord(
      "Tessaro install record 1\r\nlocation=D:\\Veldan\\VERezazi2025\\\r\n"
      "path=old\\dropped.dll\r\npath=Uninstall.exe\r\n");
  struct Case {
    const char* name;
    std::string location;
    Paths expected;
  };
  // A same-location match ignores letter case. It keeps the earlier paths in their order and their
  // spelling, then appends new ones. "UNINSTALL.EXE" is a duplicate of "Uninstall.exe", so it is
  // not added again. Another location keeps only the new list.
  for (const Case& c : {
           Case{"same location",
                "D:\\Veldan\\VERezazi2025\\",
                {"old\\dropped.dll", "Uninstall.exe", "new.dll"}},
           Case{"same location in other letter case",
                "d:\\veldan\\verezazi2025\\",
                {"old\\dropped.dll", "Uninstall.exe", "new.dll"}},
           Case{"another location", "E:\\Tools\\VERezazi2025\\", {"UNINSTALL.EXE", "new.dll"}},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MergeInstallRecord(earlier, c.location, {"UNINSTALL.EXE", "new.dll"}).paths,
              c.expected);
  }
}

TEST(InstallRecord, LinesThatCannotNameAFileAreRefusedOneByOne) {
  const InstallRecord read = ParseInstallRecord(
      "Tessaro install record 1\nlocation=C:\\P\\VERezazi2025\npath=fonts\\NUL.ttf\n"
      "path=..\\..\\Windows\\win.ini\npath=a\x01"
      "b.dll\npath=C:\\Windows\\x.dll\n"
      "path=sub/ok.dll\nstray line\npath=CON\n");
  EXPECT_EQ(read.location, "C:\\P\\VERezazi2025\\");  // the trailing "\" is added
  EXPECT_EQ(read.paths, (Paths{"sub\\ok.dll"}));
  // Six lines are refused: a device name, a ".." escape, a control character, an absolute path, a
  // stray line without "path=", and "CON". Only "sub/ok.dll" is kept, with its slash turned into a
  // backslash.
  EXPECT_EQ(read.refused.size(), 6u);
}

TEST(InstallRecord, TextWithoutTheFirstLineIsNoRecord) {
  // Without the exact first line, format number 1, nothing after it is read. That covers empty
  // text, text lacking the line, and another format number.
  for (const char* text : {"", "location=C:\\X\\\npath=a.dll\n", "Tessaro install record 2\n"}) {
    SCOPED_TRACE(text);
    const InstallRecord read = ParseInstallRecord(text);
    EXPECT_TRUE(read.location.empty());
    EXPECT_TRUE(read.paths.empty());
  }
}

TEST(InstallRecord, MergeLeavesOutUnsafePaths) {
  // Unsafe paths and a repeated path are left out, so only the first "a.dll" remains.
  EXPECT_EQ(MergeInstallRecord({}, "C:\\X\\", {"a.dll", "..\\b.dll", "AUX.txt", "a.dll"}).paths,
            (Paths{"a.dll"}));
}

}  // namespace
}  // namespace core
