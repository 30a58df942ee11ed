// winsock2.h must come before windows.h.
#include <winsock2.h>

#include "test_support.h"

#include <bcrypt.h>
#include <shellapi.h>
#include <wincrypt.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "win/text_encoding.h"

namespace testing_support {

// An unset variable gives an empty string, so callers cannot tell unset from set-but-empty.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string FileServer::BaseUrl() {
  const std::string url = Env("TESSARO_TEST_SERVER");
  if (url.empty()) throw std::runtime_error("TESSARO_TEST_SERVER is not set");
  return url;
}

// Plain HTTP/1.0 over Winsock: the control channel must not depend on the WinINet code that
// the tests examine.
std::string FileServer::Control(const std::string& method, const std::string& path,
                                const std::string& body) {
  // The static initializer makes WSAStartup run once per process, on the first control call. Its
  // result is not checked; a failed start would show up as the connect below failing.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
  const std::string base = BaseUrl();
  const int port = std::atoi(base.substr(base.rfind(':') + 1).c_str());
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    closesocket(s);
    throw std::runtime_error("cannot reach the file server");
  }
  // Content-Length is sent even for an empty body; there is no Host header.
  const std::string request = method + " " + path +
                              " HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\n\r\n" + body;
  send(s, request.data(), static_cast<int>(request.size()), 0);
  std::string response;
  char buffer[4096];
  int n;
  while ((n = recv(s, buffer, sizeof buffer, 0)) > 0) response.append(buffer, n);
  closesocket(s);
  const auto split = response.find("\r\n\r\n");
  // Only status 200 is accepted, from either HTTP version; anything else throws with the first 200
  // characters of the response.
  if (response.compare(0, 12, "HTTP/1.0 200") != 0 &&
      response.compare(0, 12, "HTTP/1.1 200") != 0) {
    throw std::runtime_error("control request failed: " + response.substr(0, 200));
  }
  // The body is what follows the first blank line; a response without one gives an empty body.
  return split == std::string::npos ? "" : response.substr(split + 4);
}

void FileServer::Reset() { Control("POST", "/__control/reset"); }

void FileServer::Put(const std::string& path, const std::string& body) {
  Control("PUT", "/__control/files/" + path, body);
}

void FileServer::SetRule(const std::string& path, const std::string& ruleJson) {
  Control("POST", "/__control/rules/" + path, ruleJson);
}

// The log comes back as lines "time<TAB>user agent<TAB>path".
std::vector<Request> FileServer::Log() {
  std::vector<Request> requests;
  const std::string text = Control("GET", "/__control/log");
  std::size_t start = 0;
  // Each line is split at its first two tabs. For example, "1.5\tua\t/install.json?7" gives the
  // path "/install.json?7", the agent "ua" and the time 1.5. Lines with fewer than two tabs are
  // skipped.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const auto t1 = line.find('\t');
    const auto t2 = line.find('\t', t1 + 1);
    if (t1 != std::string::npos && t2 != std::string::npos) {
      requests.push_back({line.substr(t2 + 1), line.substr(t1 + 1, t2 - t1 - 1),
                          std::atof(line.substr(0, t1).c_str())});
    }
    // The last line may lack a newline; end is then text.size(), and end + 1 ends the loop.
    start = end + 1;
  }
  return requests;
}

int FileServer::Listen(const std::string& optionsJson) {
  // The server answers with a number in the body; atoi gives 0 when the body is not numeric.
  return std::atoi(Control("POST", "/__control/listen", optionsJson).c_str());
}

// Prefixes the Z: drive and turns slashes into backslashes, e.g. "/tmp/ca.der" becomes
// "Z:\\tmp\\ca.der".
std::wstring UnixToWinePath(const std::string& unixPath) {
  std::wstring path = L"Z:" + win::Utf8ToWide(unixPath);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

// GetTempPathW ends with a backslash, so the name is appended directly. Any earlier folder of the
// same name is removed first, so every test starts with an empty folder. The result has no
// trailing backslash.
std::wstring MakeTempDir(const std::wstring& name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring dir = std::wstring(temp) + L"tessaro-test-" + name;
  RemoveTree(dir);
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  // CREATE_ALWAYS truncates an existing file; with no sharing, the write cannot interleave with
  // another open handle.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write test file");
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

std::string ReadFileBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // A missing or locked file reads as empty, the same as an empty file.
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    bytes.append(buffer, read);
  }
  CloseHandle(file);
  return bytes;
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveTree(const std::wstring& path) {
  // SHFileOperationW needs a list ending in two NULs: the appended L'\0' stays in the string, and
  // c_str() adds the second.
  std::wstring from = path + L'\0';  // double NUL terminated
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // FOF_NO_UI shows no confirmation or progress. Errors, including a missing path, are ignored.
  op.fFlags = FOF_NO_UI;
  SHFileOperationW(&op);
}

// Hashes in memory with BCrypt, separately from the code under test. It returns 64 lowercase hex
// characters; a byte 0x0a, for example, becomes "0a".
std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[32] = {};
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  BCRYPT_HASH_HANDLE hash = nullptr;
  BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0);
  BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                 static_cast<ULONG>(bytes.size()), 0);
  BCryptFinishHash(hash, digest, sizeof digest, 0);
  BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(alg, 0);
  std::string hex;
  char pair[3];
  for (unsigned char b : digest) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    hex += pair;
  }
  return hex;
}

}  // namespace testing_support

namespace testing_support {

std::string DummyProgramBytes(DummyProgram kind) {
  std::string bytes = ReadFileBytes(ProgramDir() + (kind == DummyProgram::Unsigned
                                                        ? L"\\fake_installer.exe"
                                                        : L"\\fake_installer_signed.exe"));
  // Both Signed and SignedAltered read the signed program. SignedAltered then flips the lowest bit
  // of byte 0x700, when the file is longer than that, so the bytes no longer match their
  // signature.
  if (kind == DummyProgram::SignedAltered && bytes.size() > 0x700) bytes[0x700] ^= 0x01;
  return bytes;
}

bool TrustTestCa() {
  const std::string der = ReadFileBytes(UnixToWinePath(Env("TESSARO_TEST_CERTS") + "/ca.der"));
  if (der.empty()) return false;
  HCERTSTORE store =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (store == nullptr) return false;
  const bool added = CertAddEncodedCertificateToStore(
      store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
      static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  CertCloseStore(store, 0);
  return added;
}

std::wstring ProgramDir() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dir = self;
  // The folder of the running executable, without a trailing backslash.
  return dir.substr(0, dir.rfind(L'\\'));
}

std::optional<RegistryValue> ReadRegistryValue(HKEY root, const std::wstring& path, REGSAM view,
                                               const wchar_t* name) {
  HKEY key = nullptr;
  // view adds a registry view flag to the access mask. A missing key or value gives an empty
  // optional, and so does a value larger than the 4096-byte buffer.
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return {};
  BYTE data[4096] = {};
  RegistryValue value;
  value.size = sizeof data;
  const LONG result = RegQueryValueExW(key, name, nullptr, &value.type, data, &value.size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return {};
  if (value.type == REG_SZ) {
    // The size counts a stored terminator, so "abc" stored with its NUL (8 bytes) gives 4
    // characters, the last being L'\0'. Types other than REG_SZ and REG_DWORD leave text and dword
    // unset.
    value.text.assign(reinterpret_cast<wchar_t*>(data), value.size / sizeof(wchar_t));
  }
  if (value.type == REG_DWORD) std::memcpy(&value.dword, data, sizeof value.dword);
  return value;
}

void WriteRegistryValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type,
                        const void* data, DWORD size) {
  HKEY key = nullptr;
  // Creates the key when it is missing; the results of both calls are ignored.
  RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

void WriteRegistryDword(HKEY root, const std::wstring& path, const wchar_t* name, DWORD value) {
  WriteRegistryValue(root, path, name, REG_DWORD, &value, sizeof value);
}

void WriteRegistryText(HKEY root, const std::wstring& path, const wchar_t* name,
                       const std::wstring& text) {
  // The size counts the terminating NUL, so "abc" is written as 8 bytes.
  WriteRegistryValue(root, path, name, REG_SZ, text.c_str(),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void DeleteRegistryTree(HKEY root, const std::wstring& path, REGSAM view) {
  // Deletes the tree in the default view, then again through a handle opened with the view flag,
  // so both views are cleared. A view of 0 skips the second delete.
  RegDeleteTreeW(root, path.c_str());
  HKEY key = nullptr;
  if (view != 0 && RegOpenKeyExW(root, nullptr, 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
    RegDeleteTreeW(key, path.c_str());
    RegCloseKey(key);
  }
}

std::string RunAndCapture(const std::wstring& commandLine, DWORD timeoutMs) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  CreatePipe(&readEnd, &writeEnd, &inherit, 0);
  // Only the child may inherit the write end. The parent closes its own copy once the child
  // starts, so ReadFile fails at end of output when the child exits, instead of blocking forever.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi{};
  std::wstring line = commandLine;
  std::string output;
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                     nullptr, &si, &pi)) {
    CloseHandle(writeEnd);
    writeEnd = nullptr;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0) {
      output.append(buffer, read);
    }
    // Reading the output has no time limit; timeoutMs bounds only the wait for the exit that
    // follows it.
    WaitForSingleObject(pi.hProcess, timeoutMs);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  // If CreateProcessW failed, the write end is still open here, and the output stays empty.
  if (writeEnd) CloseHandle(writeEnd);
  CloseHandle(readEnd);
  return output;
}

}  // namespace testing_support

namespace testing_support {
namespace {

// Shared between the polling thread, which counts up, and answered(), which reads it.
std::atomic<int> dialogsAnswered{0};

BOOL CALLBACK AnswerDialog(HWND window, LPARAM) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  // Only visible windows of this process with the standard dialog class "#32770" get a posted
  // IDOK. Returning TRUE keeps the enumeration going over all top-level windows.
  if (pid == GetCurrentProcessId() && IsWindowVisible(window) && wcscmp(cls, L"#32770") == 0) {
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    ++dialogsAnswered;
  }
  return TRUE;
}

DWORD WINAPI AnswerLoop(LPVOID stop) {
  while (WaitForSingleObject(stop, 100) == WAIT_TIMEOUT) EnumWindows(AnswerDialog, 0);
  return 0;
}

}  // namespace

SystemDialogAnswerer::SystemDialogAnswerer() {
  // The count is reset, so answered() covers only this answerer's lifetime. The event is
  // manual-reset, so once set it stays set for the loop's next wait.
  dialogsAnswered = 0;
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, AnswerLoop, stop_, 0, nullptr);
}

SystemDialogAnswerer::~SystemDialogAnswerer() {
  // Signals the thread and waits for it to finish before closing the event it waits on.
  SetEvent(stop_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  CloseHandle(stop_);
}

int SystemDialogAnswerer::answered() const { return dialogsAnswered.load(); }

}  // namespace testing_support
