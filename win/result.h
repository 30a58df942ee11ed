// What a step that can fail gives back: done, or the code of its first failure (a Win32 error
// code or an HRESULT, as the call that failed gave it). The type is [[nodiscard]]: a caller that
// goes on past a failure says why where it drops the result.
#pragma once
#include <windows.h>

namespace win {

class [[nodiscard]] Result {
 public:
  static Result Done() { return Result(ERROR_SUCCESS); }
  // 0 is no failure's code: ERROR_GEN_FAILURE stands in for it.
  static Result Failed(DWORD code) {
    return Result(code != ERROR_SUCCESS ? code : ERROR_GEN_FAILURE);
  }
  static Result Failed(HRESULT code) { return Failed(static_cast<DWORD>(code)); }
  static Result FromLastError() { return Failed(GetLastError()); }

  explicit operator bool() const { return code_ == ERROR_SUCCESS; }
  DWORD code() const { return code_; }

  // For a step that goes on after a failure: the first failure is the one kept.
  Result& operator&=(const Result& next) {
    if (code_ == ERROR_SUCCESS) code_ = next.code_;
    return *this;
  }

 private:
  explicit Result(DWORD code) : code_(code) {}
  DWORD code_;
};

}  // namespace win
