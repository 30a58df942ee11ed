/*
 * Implements the EngineTest fixture and the planted-program cases. SetUp resets the file server
 * and installs a box recorder. It points the state at the recording screen, gives each test its
 * own temp install folder, and removes any uninstall entry and protected record. It then marks the
 * runtimes present. Helpers serve files and build a manifest naming them, run the install thread
 * to its end, and query the server's request log. TearDown stops the threads before removing what
 * a run recorded.
 */
#include "engine_fixture.h"

#include <stdexcept>
#include <string>

#include "core/offer.h"
#include "core/texts.h"
#include "engine/manifest_trust.h"
#include "system/protected_data.h"
#include "system/uninstall_entry.h"
#include "win/text_encoding.h"

namespace testing_support {
namespace {

// Used to write upper-case hex for ServedFile::Upper. The cast to unsigned char keeps toupper
// defined for bytes above 0x7F.
std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// Of the five cases, only verified bytes and an unlisted signed program are expected to run.
const PlantedProgram kPlantedPrograms[5] = {
    {"VerifiedBytes", DummyProgram::Unsigned, PlantedProgram::OfTheFile, true},
    {"OtherBytesThanVerified", DummyProgram::Unsigned, PlantedProgram::OfOtherBytes, false},
    {"UnlistedUnsigned", DummyProgram::Unsigned, PlantedProgram::NoEntry, false},
    {"UnlistedSigned", DummyProgram::Signed, PlantedProgram::NoEntry, true},
    {"UnlistedSignedThenAltered", DummyProgram::SignedAltered, PlantedProgram::NoEntry, false}};

// NoEntry yields no entries. OfOtherBytes hashes the bytes plus "x", so its hash cannot match the
// file.
std::vector<core::FileEntry> EntriesFor(const PlantedProgram& c, const std::string& path,
                                        const std::string& bytes) {
  if (c.hash == PlantedProgram::NoEntry) return {};
  return {{"http://127.0.0.1/unused", path,
           Sha256Hex(c.hash == PlantedProgram::OfTheFile ? bytes : bytes + "x")}};
}

// All three keys are deleted first, so false leaves none and true writes fresh values.
void EngineTest::SetRuntimesPresent(bool present) {
  const wchar_t* kDotNet = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
  const wchar_t* kWebView =
      L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
  const wchar_t* kVsto = L"SOFTWARE\\Microsoft\\VSTO Runtime Setup\\v4R";
  DeleteRegistryTree(HKEY_LOCAL_MACHINE, kDotNet);
  DeleteRegistryTree(HKEY_LOCAL_MACHINE, kWebView);
  DeleteRegistryTree(HKEY_LOCAL_MACHINE, kVsto);
  if (!present) return;
  WriteRegistryDword(HKEY_LOCAL_MACHINE, kDotNet, L"Release", 528040);
  WriteRegistryText(HKEY_LOCAL_MACHINE, kWebView, L"pv", L"120.0.2210.91");
  WriteRegistryDword(HKEY_LOCAL_MACHINE, kVsto, L"Version", 10000000);
}

// A failed ASSERT here returns only from this helper. The calling test goes on, with the failure
// recorded.
void EngineTest::SetInstalled(const std::string& version, const std::string& dir) {
  ASSERT_TRUE(sys::ProtectedRecord::Open(true).Write(core::MergeInstallRecord({}, dir, {}, version)));
  ASSERT_TRUE(sys::WriteUninstallEntry(version, "Tessaro", win::Utf8ToWide(dir)));
}

void EngineTest::SetUp() {
  FileServer::Reset();
  boxes_ = std::make_unique<MessageBoxRecorder>();
  state_.SetScreen(&screen_);
  // Non-alphanumeric characters become '-'. The name is then pure ASCII, so widening it byte by
  // byte gives the same text.
  std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : name) {
    if (!isalnum(static_cast<unsigned char>(c))) c = '-';
  }
  // dir_ keeps a trailing backslash, and installDir is its UTF-8 form.
  dir_ = MakeTempDir(L"engine-" + std::wstring(name.begin(), name.end())) + L"\\";
  state_.model.installDir = win::WideToUtf8(dir_);
  // Runtime installers run from the installer's copy elsewhere: their logs come here.
  SetEnvironmentVariableW(L"TESSARO_FAKE_INSTALLER_HOME", dir_.substr(0, dir_.size() - 1).c_str());
  // Removes an uninstall entry left by an earlier test, which the engine could otherwise read as
  // an installation.
  DeleteRegistryTree(HKEY_CURRENT_USER, core::text::kUninstallKey);
  {
    // A record that cannot be removed stops the test here.
    const sys::ProtectedRecord record = sys::ProtectedRecord::Open(false);
    if (record) {
      ASSERT_TRUE(record.RemoveRecord());
      ASSERT_TRUE(record.RemoveUninstaller());
    }
  }
  // Runtimes count as present by default, and a test wanting them absent calls
  // SetRuntimesPresent(false).
  SetRuntimesPresent(true);
  // Windows always has the user's Fonts key (the installer never creates it).
  HKEY fonts = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0,
                  nullptr, 0, KEY_WRITE, nullptr, &fonts, nullptr);
  RegCloseKey(fonts);
}

void EngineTest::TearDown() {
  // Threads are stopped first, so none can write the record after it is removed below.
  state_.StopThreads(INFINITE);
  // The record a run kept names this test's folder: no later test, and no end-to-end run in the
  // same prefix, may take it for an installation.
  if (const sys::ProtectedRecord record = sys::ProtectedRecord::Open(false)) {
    EXPECT_TRUE(record.RemoveRecord());
    EXPECT_TRUE(record.RemoveUninstaller());
  }
  // Resets the manifest key override that a test may have set.
  engine::OverrideManifestKeyForTests("");
  // Destroying the recorder removes the message-box hook.
  boxes_.reset();
}

// Each file becomes one JSON object: url "[host]files/<path>", path, then hash (true, upper-case,
// omitted or 64 zeros) and size when nonzero. Paths are not escaped. extraKeys is placed after the
// version key, so it must begin with a comma.
std::string EngineTest::ServeProduct(const std::vector<ServedFile>& files,
                                     const std::string& extraKeys) {
  std::string list;
  for (const ServedFile& f : files) {
    FileServer::Put("files/" + f.path, f.content);
    std::string hash;
    switch (f.hash) {
      case ServedFile::Right:
        hash = Sha256Hex(f.content);
        break;
      case ServedFile::Upper:
        hash = UpperCase(Sha256Hex(f.content));
        break;
      case ServedFile::None:
        break;
      case ServedFile::Wrong:
        hash = std::string(64, '0');
        break;
    }
    if (!list.empty()) list += ",\n";
    list += R"({"url":"[host]files/)" + f.path + R"(","path":")" + f.path + "\"";
    if (f.hash != ServedFile::None) list += R"(,"hash":")" + hash + "\"";
    if (f.size != 0) list += R"(,"size":)" + std::to_string(f.size);
    list += "}";
  }
  const std::string manifest =
      R"({"AppName":"Tessaro","Vison":"1.0.0.6")" + extraKeys + ",\n\"Files\":[\n" + list + "\n]}";
  Offer(manifest);
  return manifest;
}

void EngineTest::Offer(const std::string& manifest) {
  // Holds the model mutex, since the state's threads read the model too.
  engine::ModelLock lock(state_.modelMutex);
  state_.model.offer = core::ReadOffer(manifest);
}

void EngineTest::RunWorker() {
  // The phase is set before the thread starts. If starting fails, the ASSERT leaves before
  // waiting.
  state_.phase.store(engine::Phase::Installing);
  ASSERT_TRUE(state_.StartInstall());
  state_.WaitForInstall();
}

std::size_t EngineTest::RequestsFor(const std::string& path) const {
  std::size_t n = 0;
  // Counts exact path matches. Each comparison adds 1 or 0.
  for (const auto& r : FileServer::Log()) n += (r.path == path);
  return n;
}

// Turns manifest separators into backslashes under dir_.
std::wstring EngineTest::InstallPath(const std::string& relative) const {
  std::wstring path = dir_ + win::Utf8ToWide(relative);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

std::vector<std::string> EngineTest::Captions() const {
  std::vector<std::string> captions;
  for (const auto& box : boxes_->boxes()) captions.push_back(box.caption);
  return captions;
}

}  // namespace testing_support
