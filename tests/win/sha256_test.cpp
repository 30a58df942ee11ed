#include <windows.h>

#include "net/sha256.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace net {
namespace {

using testing_support::MakeTempDir;
using testing_support::Sha256Hex;
using testing_support::WriteFileBytes;

TEST(Sha256Test, DigestsOfFilesOfSeveralSizes) {
  const std::wstring dir = MakeTempDir(L"sha");
  struct Row {
    const char* name;
    std::size_t size;
  } rows[] = {{"empty", 0},
              {"one", 1},
              {"block", 8192},
              {"block-plus-one", 8193},
              {"few-mb", 3 * 1024 * 1024 + 17}};
  for (const Row& r : rows) {
    std::string data(r.size, '\0');
    for (std::size_t i = 0; i < r.size; ++i) data[i] = static_cast<char>(i * 131 + 7);
    const std::wstring path = dir + L"\\" + std::wstring(r.name, r.name + strlen(r.name));
    WriteFileBytes(path, data);
    const std::string digest = ComputeFileSha256(path);
    EXPECT_EQ(digest.size(), 64u) << r.name;
    EXPECT_EQ(digest, Sha256Hex(data)) << r.name;
  }
  EXPECT_EQ(ComputeFileSha256(dir + L"\\empty"),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Sha256Test, AgreesWithSha256sumOfTheSameBytes) {
  // The runner's checksum of the served test file is the reference from outside Wine.
  const std::string expected = testing_support::Env("TESSARO_TEST_SHA256_REFERENCE");
  ASSERT_FALSE(expected.empty()) << "run through wine-run.sh with TESSARO_WITH_FILESERVER=1";
  const std::string file = testing_support::Env("TESSARO_TEST_SHA256_FILE");
  EXPECT_EQ(ComputeFileSha256(testing_support::UnixToWinePath(file)), expected);
}

TEST(Sha256Test, MissingOrLockedFileGivesEmptyText) {
  const std::wstring dir = MakeTempDir(L"sha-locked");
  EXPECT_EQ(ComputeFileSha256(dir + L"\\missing.bin"), "");
  const std::wstring path = dir + L"\\locked.bin";
  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ComputeFileSha256(path), "");
  CloseHandle(writer);
  EXPECT_EQ(ComputeFileSha256(path).size(), 64u);
}

// A read that fails must not give the digest of what was read before it. Wine applies no
// byte-range lock to reads, so the failure is staged at the first read: Linux refuses to read
// address 0 of a process's memory file (the loop this replaces returned the digest of nothing).
TEST(Sha256Test, AReadErrorGivesEmptyText) {
  const std::wstring unreadable = testing_support::UnixToWinePath("/proc/self/mem");
  HANDLE file = CreateFileW(unreadable.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char probe[16];
  DWORD read = 0;
  ASSERT_FALSE(ReadFile(file, probe, sizeof probe, &read, nullptr)) << "staging: unreadable";
  EXPECT_EQ(ComputeHandleSha256(file), "");
  EXPECT_EQ(ComputeFileSha256(unreadable), "");
  CloseHandle(file);
}

// Each digest releases its own context; the provider's DLL must not be unloaded and loaded
// again for every file (a reload costs milliseconds under Wine).
TEST(Sha256Test, TheProviderStaysLoadedBetweenDigests) {
  const std::wstring path = MakeTempDir(L"sha-provider") + L"\\one.bin";
  WriteFileBytes(path, "x");
  ASSERT_EQ(ComputeFileSha256(path).size(), 64u);
  EXPECT_NE(GetModuleHandleA("rsaenh.dll"), nullptr);
}

}  // namespace
}  // namespace net
