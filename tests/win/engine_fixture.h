// A window with its eight elements, a served manifest and recorded message boxes: what the
// install engine needs to run for real under Wine.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/manifest.h"
#include "core/ui_element.h"
#include "engine/installer_state.h"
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

  // Serves the files and returns a manifest listing them ("[host]files/<path>" URLs).
  std::string ServeProduct(const std::vector<ServedFile>& files, const std::string& extraKeys = "");
  // Runs InstallWorker on its own thread while this thread is the window thread.
  void RunWorker();
  std::size_t RequestsFor(const std::string& path) const;
  std::wstring InstallPath(const std::string& relative) const;
  std::vector<std::string> Captions() const;

  static void SetRuntimesPresent(bool present);
  // The window's element with the id (the test fails when there is none).
  static core::UiElement& Element(std::int32_t id);

  std::unique_ptr<TestWindow> window_;
  std::unique_ptr<MessageBoxRecorder> boxes_;
  std::wstring dir_;  // install directory with its trailing backslash
};

}  // namespace testing_support
