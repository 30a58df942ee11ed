// Every text the install engine shows (status line, message boxes), exactly as shown (UTF-8).
#pragma once
#include <array>

namespace engine::text {

// The char texts are UTF-8 bytes, so any call that takes wide text needs them converted first;
// each Caption text is the title of a message box whose body is the text next to it.
inline constexpr char kDefaultAppName[] = "Tessaro";
inline constexpr char kDefaultAppDescription[] = "让办公更简单";

inline constexpr char kNetworkErrorCaption[] = "网络错误";
inline constexpr char kCannotReachServer[] = "无法连接到服务器，请检查网络连接。";
inline constexpr char kSecurityWarningCaption[] = "安全警告";
// The compiler joins adjacent string literals into one text, and each \n\n leaves a blank line
// between paragraphs in the box.
inline constexpr char kManifestUnverified[] =
    "无法验证安装信息，安装无法继续。\n\n安装信息可能已被篡改或已过期。"
    "请稍后重试，或从官方网站重新下载安装程序。";

// The status text is the short form; the prefix and the suffix go around a directory name to make
// the box's longer message.
inline constexpr char kCannotCreateDirStatus[] = "无法创建安装目录，请检查权限。";
inline constexpr char kCannotCreateDirPrefix[] = "无法创建安装目录：";
inline constexpr char kCannotCreateDirSuffix[] = "\n\n请选择其他目录或以管理员身份运行安装程序。";
inline constexpr char kDirErrorCaption[] = "目录错误";
inline constexpr char kEmptyFileList[] = "文件清单为空或解析失败，请联系作者。";
// Texts ending in a colon and a space are prefixes, with a file path appended after them.
inline constexpr char kChecking[] = "正在检查文件完整性...";
inline constexpr char kVerifying[] = "正在验证: ";
inline constexpr char kDownloading[] = "正在下载: ";
inline constexpr char kDownloadFailed[] = "下载失败: ";
inline constexpr char kVerifyFailed[] = "校验失败: ";
inline constexpr char kAborted[] = "多个文件下载失败，安装中止。";
inline constexpr char kDownloadErrorCaption[] = "下载错误";
inline constexpr char kDownloadError[] =
    "文件下载或校验失败，请检查网络连接后重试。\n\n如问题持续，请联系技术支持。";
inline constexpr char kWarningCaption[] = "警告";
// The prefix and the suffix go around a file count: a count of 3 is written between them. The
// prefix keeps its trailing space and the suffix its leading one.
inline constexpr char kSomeFailedPrefix[] = "有 ";
inline constexpr char kSomeFailedSuffix[] =
    " 个文件下载失败，但安装将继续。\n\n如果程序运行异常，请重新安装。";

// The count is part of the type. With fewer initializers, the remaining entries are null pointers;
// with more, the code does not compile. Adding or removing a tip means changing 7 as well.
inline constexpr std::array<const char*, 7> kInstallTips = {
    "安装进度跑完后，请观察 Office 功能区是否有“Tessaro”",
    "有功能不会使用？按下 Ctrl 键再点那个功能打开说明书",
    "有事没事，点开用户中心看看，可能有惊喜",
    "Tessaro支持 MicroSoft Office 和 WPS",
    "如果 WPS 中不显示，请查看说明书中的解决办法",
    "平时留心 @Veldan 公众号的文章，有惊喜",
    "如果安装后有文件被误报病毒，请还原并信任"};

inline constexpr char kRegistering[] = "正在注册 Office 插件...";
inline constexpr char kInstallingFonts[] = "正在安装基础字体...";
inline constexpr char kCreatingShortcuts[] = "正在创建桌面快捷方式...";
inline constexpr char kDone[] = "安装完成！";
// The leading backslash lets this name be appended to a folder path that has no trailing
// separator.
inline constexpr wchar_t kShortcutFile[] = L"\\Tessaro说明书.lnk";
inline constexpr wchar_t kShortcutDescription[] = L"Tessaro说明书";
inline constexpr wchar_t kShortcutTarget[] = L"ZEVoduru.exe";
inline constexpr char kDoneWithWarningCaption[] = "安装完成（有警告）";
inline constexpr char kDoneWithWarning[] =
    "Tessaro 安装完成，但部分依赖组件安装可能失败。\n\n如果程序运行异常，请尝试：\n"
    "1. 手动安装 .NET Framework 4.8\n2. 手动安装 VSTO Runtime 2010\n3. 手动安装 WebView2 运行时\n"
    "4. 重启计算机后再次运行";
inline constexpr char kSuccessCaption[] = "安装成功";
inline constexpr char kSuccess[] = "Tessaro 已成功安装！";

// Each runtime has one text for each stage: installing, may have failed, and cancelled or failed.
// The last of its texts covers a missing installer file, or, for VSTO, a failed download.
inline constexpr char kDotNetInstalling[] = "正在安装 .NET Framework 4.8...";
inline constexpr char kDotNetMayHaveFailed[] = ".NET Framework 4.8 安装可能失败。";
inline constexpr char kDotNetNotStarted[] = ".NET Framework 4.8 安装被取消或失败。";
inline constexpr char kDotNetMissing[] = "未找到 .NET Framework 4.8 安装文件。";
inline constexpr char kWebView2Installing[] = "正在安装 WebView2 运行时...";
inline constexpr char kWebView2MayHaveFailed[] = "WebView2 安装可能失败。";
inline constexpr char kWebView2NotStarted[] = "WebView2 安装被取消或失败。";
inline constexpr char kWebView2Missing[] = "未找到 WebView2 安装文件。";
inline constexpr char kVstoDownloading[] = "正在下载 VSTO 运行时...";
inline constexpr char kVstoInstalling[] = "正在安装 VSTO 运行时...";
inline constexpr char kVstoMayHaveFailed[] = "VSTO 运行时安装可能失败。";
inline constexpr char kVstoNotStarted[] = "VSTO 运行时安装被取消或失败。";
inline constexpr char kVstoDownloadFailed[] = "VSTO 运行时下载失败。";

}  // namespace engine::text
