// Texts and fixed names of the system integration steps, exactly as the product uses them.
#pragma once

namespace sys::text {

inline constexpr char kSpaceCaption[] = "错误";
inline constexpr char kSpaceInPath[] = "安装路径不能包含空格！";
inline constexpr char kDirUnfitCaption[] = "目录不可用";
inline constexpr char kDirUnfit[] =
    "该目录不适合安装本插件。\n\n原因：Office/WPS "
    "以普通用户权限运行，插件需要在安装目录读写数据。\n"
    "系统目录（如 Program Files）普通用户无法写入。\n\n建议选择：\n• 用户目录（AppData、文档等）\n"
    "• 自建目录（如 D:\\MyApps）";
inline constexpr wchar_t kBrowseTitle[] = L"选择安装目录";

inline constexpr wchar_t kUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VERezazi2025";
inline constexpr wchar_t kLegacyUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZEVoduru";
inline constexpr wchar_t kPublisher[] = L"Veldan";
inline constexpr unsigned kEstimatedSizeKb = 28045;

}  // namespace sys::text
