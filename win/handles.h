// Owning types for Win32 handles: each releases its handle on every path, copying is
// forbidden, moving is allowed. One line per kind.
#pragma once
#include <windows.h>

#include <shlobj.h>
#include <wincrypt.h>
#include <wininet.h>

#include <utility>

namespace win {

template <typename T, auto Close, auto Invalid>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(T value) : value_(value) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : value_(std::exchange(other.value_, Empty())) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.value_, Empty()));
    return *this;
  }
  ~UniqueHandle() { reset(); }

  T get() const { return value_; }
  T* put() {  // for out-parameters: releases what is held first
    reset();
    return &value_;
  }
  explicit operator bool() const { return value_ != Empty(); }
  // Keeps the thread's last error: a handle closed on a failure path must not hide why.
  void reset(T value = Empty()) {
    if (value_ != Empty()) {
      const DWORD error = GetLastError();
      Close(value_);
      SetLastError(error);
    }
    value_ = value;
  }
  T release() { return std::exchange(value_, Empty()); }

 private:
  static T Empty() { return (T)(INT_PTR)Invalid; }  // pointer or integer handle kinds
  T value_ = Empty();
};

inline void CloseRegKey(HKEY key) { RegCloseKey(key); }
inline void CloseInternet(HINTERNET h) { InternetCloseHandle(h); }
inline void ReleaseCryptProvider(HCRYPTPROV p) { CryptReleaseContext(p, 0); }
inline void DestroyCryptHash(HCRYPTHASH h) { CryptDestroyHash(h); }
inline void DestroyCryptKey(HCRYPTKEY k) { CryptDestroyKey(k); }
inline void CloseFind(HANDLE h) { FindClose(h); }
inline void CloseWinHandle(HANDLE h) { CloseHandle(h); }
inline void FreeLocal(PSECURITY_DESCRIPTOR p) { LocalFree(p); }
inline void FreeSidPtr(PSID sid) { FreeSid(sid); }
inline void FreeTaskMem(LPITEMIDLIST p) { CoTaskMemFree(p); }
inline void DeleteGdiDc(HDC dc) { DeleteDC(dc); }
inline void DeleteGdiBitmap(HBITMAP b) { DeleteObject(b); }
inline void DeleteGdiBrush(HBRUSH b) { DeleteObject(b); }

using RegKey = UniqueHandle<HKEY, CloseRegKey, 0>;                        // empty: null
using InternetHandle = UniqueHandle<HINTERNET, CloseInternet, 0>;         // empty: null
using CryptProvider = UniqueHandle<HCRYPTPROV, ReleaseCryptProvider, 0>;  // empty: 0
using CryptHash = UniqueHandle<HCRYPTHASH, DestroyCryptHash, 0>;          // empty: 0
using CryptKey = UniqueHandle<HCRYPTKEY, DestroyCryptKey, 0>;             // empty: 0
using FindHandle = UniqueHandle<HANDLE, CloseFind, -1>;        // empty: INVALID_HANDLE_VALUE
using FileHandle = UniqueHandle<HANDLE, CloseWinHandle, -1>;   // empty: INVALID_HANDLE_VALUE
using KernelHandle = UniqueHandle<HANDLE, CloseWinHandle, 0>;  // processes, tokens: null
using LocalMemory = UniqueHandle<PSECURITY_DESCRIPTOR, FreeLocal, 0>;
using Sid = UniqueHandle<PSID, FreeSidPtr, 0>;
using ItemIdList = UniqueHandle<LPITEMIDLIST, FreeTaskMem, 0>;
using MemoryDc = UniqueHandle<HDC, DeleteGdiDc, 0>;
using GdiBitmap = UniqueHandle<HBITMAP, DeleteGdiBitmap, 0>;
using GdiBrush = UniqueHandle<HBRUSH, DeleteGdiBrush, 0>;

// A window's device context (the screen's for a null window) from GetDC to ReleaseDC.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() {
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
  }
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// One BeginPaint/EndPaint pair: the invalid area (rcPaint) and the DC to draw it into.
class PaintScope {
 public:
  explicit PaintScope(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  ~PaintScope() { EndPaint(window_, &paint_); }
  HDC dc() const { return dc_; }
  const RECT& area() const { return paint_.rcPaint; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_ = nullptr;
};

// One OleInitialize/OleUninitialize pair (what the shell's new-style dialogs need on a thread).
class ScopedOle {
 public:
  ScopedOle() : initialised_(SUCCEEDED(OleInitialize(nullptr))) {}
  ScopedOle(const ScopedOle&) = delete;
  ScopedOle& operator=(const ScopedOle&) = delete;
  ~ScopedOle() {
    if (initialised_) OleUninitialize();
  }

 private:
  bool initialised_;
};

// One CoInitialize/CoUninitialize pair for the scope that holds it. A failed initialisation
// (the thread is already in another apartment) is not undone: that would end the thread's
// COM under whoever initialised it.
class ScopedCom {
 public:
  ScopedCom() : initialised_(SUCCEEDED(CoInitialize(nullptr))) {}
  ScopedCom(const ScopedCom&) = delete;
  ScopedCom& operator=(const ScopedCom&) = delete;
  ~ScopedCom() {
    if (initialised_) CoUninitialize();
  }

 private:
  bool initialised_;
};

// One SelectObject and its undoing: the object selected before comes back when the scope
// ends (an object still selected into a DC cannot be deleted).
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  ~SelectedObject() {
    if (previous_ != nullptr && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
  }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// COM interface pointer released when the scope ends.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      reset();
      ptr_ = std::exchange(other.ptr_, nullptr);
    }
    return *this;
  }
  ~ComPtr() { reset(); }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  // For out-parameters: releases what is held first.
  void** put() {
    reset();
    return reinterpret_cast<void**>(&ptr_);
  }
  void reset() {
    if (ptr_) std::exchange(ptr_, nullptr)->Release();
  }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};

}  // namespace win
