// Every text the uninstaller shows, exactly as shown.
#pragma once

namespace uninstall::text {

inline constexpr wchar_t kCaption[] = L"卸载 Tessaro";          // every box
inline constexpr wchar_t kWindowTitle[] = L"Tessaro 卸载程序";  // the window while it works
inline constexpr wchar_t kConfirm[] = L"确定要卸载 Tessaro 及其所有组件吗？";
inline constexpr wchar_t kDone[] = L"Tessaro 已成功卸载。";
inline constexpr wchar_t kNotInstalled[] = L"未找到已安装的 Tessaro，无需卸载。";
inline constexpr wchar_t kKeptFiles[] =
    L"\n\n安装目录中的以下文件不属于 Tessaro，已保留（安装目录因此也保留）：\n";
inline constexpr wchar_t kNotRemoved[] = L"卸载未能全部完成，以下项目未能删除：\n";
inline constexpr wchar_t kAndMorePrefix[] = L"……以及另外 ";
inline constexpr wchar_t kAndMoreSuffix[] = L" 项";
inline constexpr wchar_t kNotRemovedHint[] =
    L"\n\n请关闭正在使用这些文件的程序，然后在“程序和功能”中再次卸载 Tessaro。";

inline constexpr wchar_t kRemovingRegistration[] = L"正在删除 Office 插件注册...";
inline constexpr wchar_t kRemovingFonts[] = L"正在删除字体...";
inline constexpr wchar_t kRemovingShortcuts[] = L"正在删除快捷方式...";
inline constexpr wchar_t kRemovingFiles[] = L"正在删除文件...";
inline constexpr wchar_t kRemovingEntry[] = L"正在删除卸载信息...";
// The steps in their order: the progress bar stands at a step's place among them.
inline constexpr const wchar_t* kSteps[] = {kRemovingRegistration, kRemovingFonts,
                                            kRemovingShortcuts, kRemovingFiles, kRemovingEntry};

// What screen readers call the window's progress bar.
inline constexpr wchar_t kProgressName[] = L"卸载进度";

}  // namespace uninstall::text
