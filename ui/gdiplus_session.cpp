#include "ui/gdiplus_session.h"

#include <gdiplus.h>

#include "win/system_dlls.h"

namespace ui {

GdiplusSession::GdiplusSession() {
  // GDI+ is delay-loaded: loading it first from the system directory keeps the first call
  // from raising the delay-load helper's exception when it is missing.
  if (win::LoadSystemDll(L"gdiplus.dll") == nullptr) return;
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) token_ = token;
}

GdiplusSession::~GdiplusSession() {
  if (!started()) return;
  Gdiplus::GdiplusShutdown(token_);
}

}  // namespace ui
