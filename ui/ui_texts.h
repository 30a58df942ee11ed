// Every text the installer window shows, exactly as the product shows it (UTF-8).
#pragma once

namespace ui::text {

// Each array holds UTF-8 bytes, so sizeof counts bytes plus the terminator, not characters.
inline constexpr char kWindowTitle[] = "Tessaro 安装程序";
inline constexpr char kWindowClass[] = "InstallerClass";
inline constexpr char kInstallNow[] = "立即安装";
inline constexpr char kReinstall[] = "覆盖安装";
inline constexpr char kUpdate[] = "一键更新";
// Keep these three in step: the label is the prefix followed by the link text.
inline constexpr char kAgreementLabel[] = "已阅读并同意 用户协议";
inline constexpr char kAgreementPrefix[] = "已阅读并同意 ";
inline constexpr char kAgreementLink[] = "用户协议";
inline constexpr char kChangeDir[] = "更改 >";
inline constexpr char kAdvanced[] = "高级设置";
inline constexpr char kCollapse[] = "收起";
inline constexpr char kEnterOffice[] = "进入Office";
// A single character, yet sizeof is 3: two UTF-8 bytes and the terminator.
inline constexpr char kRegisteredMark[] = "®";

inline constexpr char kNetworkErrorCaption[] = "网络错误";
inline constexpr char kNetworkErrorRestart[] =
    "无法连接到服务器，安装不可用。\n\n请检查网络连接后重启安装程序。";
inline constexpr char kHintCaption[] = "提示";
inline constexpr char kWaitForManifest[] = "正在获取安装信息，请稍候...";
inline constexpr char kAcceptAgreementFirst[] = "请先阅读并同意用户协议";
inline constexpr char kImportantCaption[] = "重要提示";
// The adjacent literals join into one string at compile time, with no separator between them.
inline constexpr char kOfficeRunning[] =
    "Office 或 WPS 还在运行，点【确定】将为你强制彻底退出 Office 和 WPS 全部窗口，"
    "请确保文件已经保存。";
inline constexpr char kDirUnfitCaption[] = "目录不可用";
// Names the advanced-settings text above, so change both together.
inline constexpr char kInstallDirUnfit[] =
    "当前安装目录不适合安装本插件。\n\n请点击“高级设置”选择其他目录。";
inline constexpr char kErrorCaption[] = "错误";
inline constexpr char kStartupErrorCaption[] = "无法启动";
inline constexpr char kGdiplusMissing[] =
    "无法加载系统组件 GDI+（gdiplus.dll），安装程序无法显示窗口。\n\n请修复 Windows 系统后重试。";
// Repeats the file name of kStartDocument below, so keep them in step.
inline constexpr char kStartDocumentMissing[] = "找不到 ZEVoduruStart.pptx 文件！";

// Percent-encoded path parts, so they can follow a base address without further escaping.
inline constexpr char kAgreementPath[] =
    "/%E5%85%A5%E9%97%A8/7.%E7%94%A8%E6%88%B7%E5%8D%8F%E8%AE%AE.html";
inline constexpr char kChangeLogPath[] =
    "/%E5%85%A5%E9%97%A8/3.%E7%89%88%E6%9C%AC%E6%9B%B4%E6%96%B0%E8%AE%B0%E5%BD%95.html";
inline constexpr char kStartDocument[] = "ZEVoduruStart.pptx";

// The "更改目录" flow.
inline constexpr char kSpaceCaption[] = "错误";
inline constexpr char kSpaceInPath[] = "安装路径不能包含空格！";
// The doubled backslash yields one backslash, each \n is a line break, and the bullets are part of
// the text.
inline constexpr char kDirUnfit[] =
    "该目录不适合安装本插件。\n\n原因：Office/WPS "
    "以普通用户权限运行，插件需要在安装目录读写数据。\n"
    "系统目录（如 Program Files）普通用户无法写入。\n\n建议选择：\n• 用户目录（AppData、文档等）\n"
    "• 自建目录（如 D:\\MyApps）";
// A wide literal, unlike the others, so it needs no UTF-8 conversion.
inline constexpr wchar_t kBrowseTitle[] = L"选择安装目录";

}  // namespace ui::text
