// Owners release their handle on every path without hiding why that path was taken.
#include "win/handles.h"

#include <gtest/gtest.h>

namespace win {
namespace {

// A stale handle value: closing it fails and would set the error of its own.
HANDLE Stale() { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x7ff0)); }

TEST(UniqueHandleTest, ResetKeepsTheThreadsLastError) {
  KernelHandle stale(Stale());
  SetLastError(ERROR_FILE_NOT_FOUND);
  stale.reset();
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(UniqueHandleTest, DestructorKeepsTheThreadsLastError) {
  {
    KernelHandle stale(Stale());
    SetLastError(ERROR_FILE_NOT_FOUND);
  }
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace win
