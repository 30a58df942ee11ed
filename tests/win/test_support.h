// Helpers shared by the Windows tests of every layer: the loopback file server's control
// interface, temporary folders and files, registry values, the dummy programs, processes.
#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// The loopback file server started by the test runner (TESSARO_WITH_FILESERVER=1).
struct Request {
  std::string path;
  std::string userAgent;
  double time;
};
class FileServer {
 public:
  static std::string BaseUrl();  // "http://127.0.0.1:PORT/"
  static void Reset();           // forget rules, log and served files
  static void Put(const std::string& path, const std::string& body);
  // rule: JSON object such as {"status":404} or {"fail":2,"status":500}
  static void SetRule(const std::string& path, const std::string& ruleJson);
  static std::vector<Request> Log();
  static std::string Control(const std::string& method, const std::string& path,
                             const std::string& body = {});
  // Starts one more listener on the same root and rules; returns its port.
  static int Listen(const std::string& optionsJson);
};

std::string Env(const char* name);
std::wstring UnixToWinePath(const std::string& unixPath);  // "/a/b" -> "Z:\a\b"
std::wstring MakeTempDir(const std::wstring& name);        // fresh, empty, under %TEMP%
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
std::string ReadFileBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);
void RemoveTree(const std::wstring& path);
std::string Sha256Hex(const std::string& bytes);  // independent of the code under test
// Trusts the throwaway test CA (TESSARO_TEST_CERTS) as a root of this prefix: its server and
// code-signing certificates then validate. False when the CA cannot be read or added.
bool TrustTestCa();

}  // namespace testing_support

namespace testing_support {

// Folder of the running test program (helpers are built beside it).
std::wstring ProgramDir();

// The dummy installer (helpers/fake_installer.cpp) as built, as signed with the test CA's
// code-signing certificate, or signed and then altered in one byte of its code (so the
// signature no longer matches the file).
enum class DummyProgram { Unsigned, Signed, SignedAltered };
std::string DummyProgramBytes(DummyProgram kind);

// A registry value as stored: its type, its text (REG_SZ, as stored, NULs included) or its
// number (REG_DWORD), and its byte count.
struct RegistryValue {
  DWORD type = 0;
  std::wstring text;
  DWORD dword = 0;
  DWORD size = 0;
};
// Reads a registry value; nothing when it cannot be read.
std::optional<RegistryValue> ReadRegistryValue(HKEY root, const std::wstring& path, REGSAM view,
                                               const wchar_t* name);

// Writes a value, creating the key (raw bytes, a DWORD, or a text with its NUL).
void WriteRegistryValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type,
                        const void* data, DWORD size);
void WriteRegistryDword(HKEY root, const std::wstring& path, const wchar_t* name, DWORD value);
void WriteRegistryText(HKEY root, const std::wstring& path, const wchar_t* name,
                       const std::wstring& text);

// Deletes a key tree (ignoring errors).
void DeleteRegistryTree(HKEY root, const std::wstring& path, REGSAM view = 0);

// Runs a command line, waits at most timeoutMs and returns what it wrote to stdout.
std::string RunAndCapture(const std::wstring& commandLine, DWORD timeoutMs = 20000);

}  // namespace testing_support

namespace testing_support {

// While alive, closes every dialog box (class "#32770") that this process shows and that did
// not come through the message-box hook, as a user pressing its button would.
class SystemDialogAnswerer {
 public:
  SystemDialogAnswerer();
  ~SystemDialogAnswerer();
  SystemDialogAnswerer(const SystemDialogAnswerer&) = delete;  // its thread is stopped once
  SystemDialogAnswerer& operator=(const SystemDialogAnswerer&) = delete;
  int answered() const;

 private:
  HANDLE stop_;
  HANDLE thread_;
};

}  // namespace testing_support
