// A window with its eight elements, a served manifest and recorded message boxes: what the
// install engine needs to run for real under Wine.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/installer_state.h"
#include "test_support.h"

namespace testing_support {

struct ServedFile {
  std::string path;     // manifest path ("/" separators)
  std::string content;  // served bytes
  enum Hash { Right, Upper, None, Wrong } hash = Right;
};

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

  std::unique_ptr<TestWindow> window_;
  std::unique_ptr<MessageBoxRecorder> boxes_;
  std::wstring dir_;  // install directory with its trailing backslash
};

}  // namespace testing_support
