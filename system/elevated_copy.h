// A verified program is run elevated from a copy in a folder that only administrators can
// write, never from the install directory: no DLL a user leaves beside it loads, and no path a
// user can re-point between the check and the start.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "system/protected_data.h"
#include "win/held_folder.h"

namespace sys {

class ElevatedCopy {
 public:
  // Copies the bytes of program (open for reading, already verified) as name into a new
  // folder %ProgramFiles%\Veldan\run-<process>-<tick>\ made for SYSTEM and Administrators
  // only, and holds it. Empty when any step fails (traced).
  static std::unique_ptr<ElevatedCopy> Make(HANDLE program, const std::wstring& name);
  // The same folder with nothing in it yet: path() is where a download may put the program.
  static std::unique_ptr<ElevatedCopy> MakeEmpty(const std::wstring& name);
  ElevatedCopy(const ElevatedCopy&) = delete;
  ElevatedCopy& operator=(const ElevatedCopy&) = delete;
  // Removes the folder with the copy, unless kept.
  ~ElevatedCopy();
  // Leaves the folder for the program that runs from it, which removes it itself.
  void Keep() { kept_ = true; }

  const std::wstring& path() const { return path_; }      // the copy
  const std::wstring& folder() const { return folder_; }  // its folder, without a trailing "\"

 private:
  ElevatedCopy() = default;
  VeldanData parents_;  // %ProgramFiles% and Veldan, held
  win::HeldFolder run_;
  std::wstring runName_;
  std::wstring folder_;
  std::wstring path_;
  bool kept_ = false;
};

}  // namespace sys
