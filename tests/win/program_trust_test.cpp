#include "net/program_trust.h"

#include <gtest/gtest.h>
#include <wincrypt.h>

#include "test_support.h"

namespace net {
namespace {

using testing_support::DummyProgram;
using testing_support::DummyProgramBytes;
using testing_support::Sha256Hex;
using testing_support::WriteFileBytes;

class ProgramTrustTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testing_support::TrustTestCa()) << "test CA"; }
  void SetUp() override { path_ = testing_support::MakeTempDir(L"trust") + L"\\setup.exe"; }
  std::wstring path_;
};

TEST_F(ProgramTrustTest, RunsOnlyTheVerifiedBytesOrATrustedSignature) {
  enum Expected { None, OfTheFile, OfOtherBytes, OfTheFileUpperCase };
  struct Row {
    const char* name;
    DummyProgram program;
    Expected hash;
    bool trusted;
  } rows[] = {
      {"VerifiedBytes", DummyProgram::Unsigned, OfTheFile, true},
      {"VerifiedBytesHashInCapitals", DummyProgram::Unsigned, OfTheFileUpperCase, true},
      {"OtherBytesThanVerified", DummyProgram::Unsigned, OfOtherBytes, false},
      {"UnsignedWithoutHash", DummyProgram::Unsigned, None, false},
      {"SignedWithoutHash", DummyProgram::Signed, None, true},
      {"SignedThenAlteredWithoutHash", DummyProgram::SignedAltered, None, false},
      // A hash, when there is one, decides: a signature does not excuse other bytes.
      {"SignedButNotTheVerifiedBytes", DummyProgram::Signed, OfOtherBytes, false},
  };
  for (const Row& r : rows) {
    const std::string bytes = DummyProgramBytes(r.program);
    ASSERT_GT(bytes.size(), 4096u) << r.name;
    WriteFileBytes(path_, bytes);
    std::string hash;
    if (r.hash == OfTheFile) hash = Sha256Hex(bytes);
    if (r.hash == OfTheFileUpperCase) {
      hash = Sha256Hex(bytes);
      for (char& c : hash) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    if (r.hash == OfOtherBytes) hash = Sha256Hex(bytes + "x");
    EXPECT_EQ(static_cast<bool>(OpenTrustedProgram(path_, hash)), r.trusted) << r.name;
  }
}

// The same signed file, once its CA is no longer a trusted root of the machine. Judged by a
// fresh process each time: a process keeps the root certificates it saw first.
TEST_F(ProgramTrustTest, ASignatureMustChainToATrustedRoot) {
  WriteFileBytes(path_, DummyProgramBytes(DummyProgram::Signed));
  const std::wstring probe =
      L"\"" + testing_support::ProgramDir() + L"\\trust_probe.exe\" \"" + path_ + L"\"";
  const auto verdict = [&] { return testing_support::RunAndCapture(probe).substr(0, 7); };
  ASSERT_EQ(verdict(), "trusted");
  // Taken out of the registry, where a new process reads the machine's roots from.
  const std::string der = testing_support::ReadFileBytes(
      testing_support::UnixToWinePath(testing_support::Env("TESSARO_TEST_CERTS") + "/ca.der"));
  PCCERT_CONTEXT ca = CertCreateCertificateContext(
      X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()));
  ASSERT_NE(ca, nullptr);
  BYTE sha1[20];
  DWORD size = sizeof sha1;
  ASSERT_TRUE(CertGetCertificateContextProperty(ca, CERT_SHA1_HASH_PROP_ID, sha1, &size));
  CertFreeCertificateContext(ca);
  std::wstring key = L"SOFTWARE\\Microsoft\\SystemCertificates\\Root\\Certificates\\";
  for (BYTE b : sha1) {
    wchar_t hex[3];
    swprintf(hex, 3, L"%02X", b);
    key += hex;
  }
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str()), ERROR_SUCCESS) << "CA was trusted";
  EXPECT_EQ(verdict(), "refused");
  ASSERT_TRUE(testing_support::TrustTestCa());
  EXPECT_EQ(verdict(), "trusted");
}

TEST_F(ProgramTrustTest, MissingFileIsNotTrusted) {
  EXPECT_FALSE(OpenTrustedProgram(path_, Sha256Hex("")));
  EXPECT_FALSE(OpenTrustedProgram(path_, ""));
}

// Between the check and the start nobody may change the file: the held handle shares reading
// only, and a file someone else holds open for writing is never trusted.
TEST_F(ProgramTrustTest, TheCheckedFileCannotChangeUntilReleased) {
  const std::string bytes = DummyProgramBytes(DummyProgram::Unsigned);
  WriteFileBytes(path_, bytes);
  {
    win::FileHandle held = OpenTrustedProgram(path_, Sha256Hex(bytes));
    ASSERT_TRUE(held);
    HANDLE writer = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileW(path_.c_str()));
    EXPECT_FALSE(MoveFileW(path_.c_str(), (path_ + L".old").c_str()));
  }
  win::FileHandle writer(CreateFileW(path_.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                     nullptr));
  ASSERT_TRUE(writer) << "released after the check";
  EXPECT_FALSE(OpenTrustedProgram(path_, Sha256Hex(bytes)));
}

}  // namespace
}  // namespace net
