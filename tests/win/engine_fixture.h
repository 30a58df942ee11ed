// The installer's state with a recording screen in place of the window, a served manifest and
// recorded message boxes: what the install engine needs to run for real under Wine.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/manifest.h"
#include "engine/engine_state.h"
#include "engine_support.h"
#include "test_support.h"

namespace testing_support {

struct ServedFile {
  std::string path;     // manifest path ("/" separators)
  std::string content;  // served bytes
  enum Hash { Right, Upper, None, Wrong } hash = Right;
  std::uint64_t size = 0;  // "size" written when not 0
};

// A program found where the installer is about to run one elevated, and whether it may run.
struct PlantedProgram {
  const char* name;
  DummyProgram program;
  enum Hash { OfTheFile, OfOtherBytes, NoEntry } hash;  // what the run's entry for it says
  bool runs;
};
// The cases every such place is tested with: verified bytes, other bytes, unlisted unsigned,
// unlisted signed, unlisted signed then altered.
extern const PlantedProgram kPlantedPrograms[5];
// The run's file entries for a program at path (manifest form) whose bytes are these.
std::vector<core::FileEntry> EntriesFor(const PlantedProgram& c, const std::string& path,
                                        const std::string& bytes);

class EngineTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Serves the files and puts a manifest listing them ("[host]files/<path>" URLs) on offer, as
  // the start-up fetch leaves it; returns the manifest.
  std::string ServeProduct(const std::vector<ServedFile>& files, const std::string& extraKeys = "");
  // Puts manifest on offer, as the start-up fetch leaves it.
  void Offer(const std::string& manifest);
  // Starts the install thread as the install command does, and waits for it to end.
  void RunWorker();
  std::size_t RequestsFor(const std::string& path) const;
  std::wstring InstallPath(const std::string& relative) const;
  std::vector<std::string> Captions() const;

  static void SetRuntimesPresent(bool present);
  // An earlier installation of version in dir, as the installer keeps it: the record only
  // administrators can change, and the user's uninstall entry.
  static void SetInstalled(const std::string& version, const std::string& dir);

  RecordingScreen screen_;     // made first: the state's threads use it until they end
  engine::EngineState state_;  // waits for its threads when it goes
  std::unique_ptr<MessageBoxRecorder> boxes_;
  std::wstring dir_;  // install directory with its trailing backslash
};

}  // namespace testing_support
