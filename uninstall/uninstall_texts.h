// Every text the uninstaller shows, exactly as shown.
#pragma once

namespace uninstall {

// Exit codes, as its usage box lists them.
inline constexpr int kExitRemoved = 0;        // removed, or nothing was installed
inline constexpr int kExitNotAllRemoved = 1;  // something could not be removed (listed)
inline constexpr int kExitCancelled = 2;      // the user said no
inline constexpr int kExitOfficeRunning = 3;  // silent, Office or WPS running, no /CLOSEAPPS
inline constexpr int kExitNoUser = 4;         // run as SYSTEM with nobody signed in
inline constexpr int kExitBadCommandLine = 87;

}  // namespace uninstall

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

// The command line: its usage box (also for a switch not understood) and a refused log.
inline constexpr wchar_t kUsage[] =
    L"用法：Uninstall.exe [/S] [/CLOSEAPPS] [/LOG=<日志文件>]\n\n"
    L"/S — 静默卸载：不显示窗口和提示框（也可写作 /SILENT、/VERYSILENT、/quiet、/q、-S）\n"
    L"/CLOSEAPPS — 与 /S 一起使用：关闭正在运行的 Office 和 WPS\n"
    L"/LOG=<文件> — 将卸载过程写入 UTF-8 日志文件（相对路径在 %TEMP% 下）\n"
    L"/? — 显示此说明\n\n"
    L"退出代码：\n"
    L"0 — 已卸载（或未安装）\n"
    L"1 — 部分项目未能删除\n"
    L"2 — 已取消\n"
    L"3 — 未卸载：Office 或 WPS 正在运行（静默卸载且未指定 /CLOSEAPPS）\n"
    L"4 — 未卸载：以 SYSTEM 运行时没有已登录的用户\n"
    L"87 — 命令行参数无法识别";
inline constexpr wchar_t kUnknownSwitch[] = L"无法识别的命令行参数：";
inline constexpr wchar_t kLogRefused[] = L"无法使用日志文件：";

// What screen readers call the window's progress bar.
inline constexpr wchar_t kProgressName[] = L"卸载进度";

}  // namespace uninstall::text
