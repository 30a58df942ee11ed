// Every text the installer shows and every fixed name it writes, exactly as the product uses
// them: the window (UTF-8), the install run's status line and boxes (UTF-8), and the system
// integration's keys, file names and texts (UTF-16).
#pragma once
#include <array>

namespace core::text {

// The window.
inline constexpr char kWindowTitle[] = "Tessaro 安装程序";
inline constexpr char kWindowClass[] = "InstallerClass";
inline constexpr char kInstallNow[] = "立即安装";
inline constexpr char kReinstall[] = "覆盖安装";
inline constexpr char kUpdate[] = "一键更新";
inline constexpr char kAgreementLabel[] = "已阅读并同意 用户协议";
inline constexpr char kAgreementPrefix[] = "已阅读并同意 ";
inline constexpr char kAgreementLink[] = "用户协议";
inline constexpr char kChangeDir[] = "更改 >";
inline constexpr char kAdvanced[] = "高级设置";
inline constexpr char kCollapse[] = "收起";
inline constexpr char kEnterOffice[] = "进入Office";
inline constexpr char kRegisteredMark[] = "®";

inline constexpr char kNetworkErrorCaption[] = "网络错误";
inline constexpr char kNetworkErrorRestart[] =
    "无法连接到服务器，安装不可用。\n\n请检查网络连接后重启安装程序。";
inline constexpr char kHintCaption[] = "提示";
inline constexpr char kWaitForManifest[] = "正在获取安装信息，请稍候...";
inline constexpr char kAcceptAgreementFirst[] = "请先阅读并同意用户协议";
inline constexpr char kImportantCaption[] = "重要提示";
inline constexpr char kOfficeRunning[] =
    "Office 或 WPS 还在运行，点【确定】将为你强制彻底退出 Office 和 WPS 全部窗口，"
    "请确保文件已经保存。";
inline constexpr char kDirUnfitCaption[] = "目录不可用";
inline constexpr char kInstallDirUnfit[] =
    "当前安装目录不适合安装本插件。\n\n请点击“高级设置”选择其他目录。";
inline constexpr char kErrorCaption[] = "错误";
inline constexpr char kStartupErrorCaption[] = "无法启动";
inline constexpr char kGdiplusMissing[] =
    "无法加载系统组件 GDI+（gdiplus.dll），安装程序无法显示窗口。\n\n请修复 Windows 系统后重试。";
inline constexpr char kStartDocumentMissing[] = "找不到 ZEVoduruStart.pptx 文件！";

inline constexpr char kAgreementPath[] =
    "/%E5%85%A5%E9%97%A8/7.%E7%94%A8%E6%88%B7%E5%8D%8F%E8%AE%AE.html";
inline constexpr char kChangeLogPath[] =
    "/%E5%85%A5%E9%97%A8/3.%E7%89%88%E6%9C%AC%E6%9B%B4%E6%96%B0%E8%AE%B0%E5%BD%95.html";
inline constexpr char kStartDocument[] = "ZEVoduruStart.pptx";

// What screen readers say of the window's parts that show no text of their own, and the
// default action of each kind of control.
inline constexpr char kCloseName[] = "关闭";
inline constexpr char kProgressName[] = "安装进度";
inline constexpr char kVersionTagPrefix[] = "版本 ";
inline constexpr char kVersionTagSuffix[] = "，查看更新记录";
inline constexpr char kPressAction[] = "按下";
inline constexpr char kCheckAction[] = "勾选";
inline constexpr char kUncheckAction[] = "取消勾选";
inline constexpr char kOpenAction[] = "打开";

// The "更改目录" flow.
inline constexpr char kSpaceCaption[] = "错误";
inline constexpr char kSpaceInPath[] = "安装路径不能包含空格！";
inline constexpr char kDirUnfit[] =
    "该目录不适合安装本插件。\n\n原因：Office/WPS "
    "以普通用户权限运行，插件需要在安装目录读写数据。\n"
    "系统目录（如 Program Files）普通用户无法写入。\n\n建议选择：\n• 用户目录（AppData、文档等）\n"
    "• 自建目录（如 D:\\MyApps）";
inline constexpr wchar_t kBrowseTitle[] = L"选择安装目录";
// A chosen folder ("/D=" or the chooser) that cannot be one, each with its reason.
inline constexpr char kDirRelative[] = "安装目录必须是完整路径（例如 D:\\MyApps）：";
inline constexpr char kDirNetwork[] = "安装目录不能是网络路径：";
inline constexpr char kDirNoDrive[] = "找不到该驱动器：";
inline constexpr char kDirIsFile[] = "该路径是一个文件，不是文件夹：";
// Another folder while a copy is installed: a second copy nobody could uninstall.
inline constexpr char kInstalledElsewherePrefix[] = "Tessaro 已安装在 ";
inline constexpr char kInstalledElsewhereSuffix[] =
    "\n\n要安装到其他目录，请先在“程序和功能”中卸载它。";

// Unattended installs: the usage box of "/?", the second instance's box, the log's line tags.
inline constexpr char kUsageCaption[] = "Tessaro 安装程序";
inline constexpr char kUsage[] =
    "用法：TessaroInstaller.exe [/S] [/CLOSEAPPS] [/LOG=<日志文件>] [/D=<目录>]\n\n"
    "/S — 静默安装：不显示窗口和提示框（也可写作 /SILENT、/VERYSILENT、/quiet、/q、-S）\n"
    "/CLOSEAPPS — 与 /S 一起使用：关闭正在运行的 Office 和 WPS\n"
    "/LOG=<文件> — 将安装过程写入 UTF-8 日志文件（相对路径在 %TEMP% 下）\n"
    "/D=<目录> — 安装到 <目录>\\VERezazi2025\\（放在最后，路径不能包含空格）\n"
    "/norestart — 接受；安装程序从不重新启动计算机\n"
    "/? — 显示此说明\n\n"
    "退出代码：\n"
    "0 — 安装成功\n"
    "1 — 安装完成，但有警告\n"
    "2 — 未安装：无法连接到服务器或无法获取安装信息，请稍后重试\n"
    "3 — 未安装：Office 或 WPS 正在运行\n"
    "4 — 未安装：安装目录不可用\n"
    "5 — 未安装：下载中止，未做任何更改\n"
    "6 — 未注册：无法保存只有管理员可更改的安装记录\n"
    "7 — 未安装：安装信息被拒绝（签名无效、已过期或版本较旧）\n"
    "8 — 未安装：磁盘空间不足\n"
    "9 — 未安装：以 SYSTEM 运行时没有已登录的用户\n"
    "87 — 未安装：命令行参数无法识别\n"
    "1602 — 未安装：窗口被关闭\n"
    "1618 — 未安装：另一个安装程序正在运行\n"
    "3010 — 安装成功，需要重新启动计算机";
inline constexpr char kAlreadyRunning[] = "Tessaro 安装程序已在运行，请等待它完成。";
inline constexpr char kUnknownSwitch[] = "无法识别的命令行参数：";
// "/LOG=" refused: the elevated run never writes through a name somebody else placed.
inline constexpr char kLogRefused[] = "无法使用日志文件：";
inline constexpr char kLogNoFolder[] = "（所在文件夹不存在）";
inline constexpr char kLogLink[] = "（它是一个链接）";
inline constexpr char kLogHardLinked[] = "（该文件还有其他硬链接）";
inline constexpr char kLogForeignOwner[] = "（该文件不属于管理员或 SYSTEM）";
inline constexpr char kLogCannotWrite[] = "（无法写入）";
// The log's line tags: Chinese for the reader, ASCII beside it for the administrator's search.
inline constexpr char kLogStatus[] = "[状态 STATUS] ";
inline constexpr char kLogBox[] = "[提示框 BOX] ";
inline constexpr char kLogTrace[] = "[跟踪 TRACE] ";
inline constexpr char kLogStart[] = "[开始 START] ";
inline constexpr char kLogContext[] = "[环境 CONTEXT] ";
inline constexpr char kLogInstall[] = "[安装 INSTALL] ";
inline constexpr char kLogProcess[] = "[进程 PROCESS] ";
inline constexpr char kLogRestart[] = "[重启 RESTART] ";
inline constexpr char kLogExitCode[] = "[退出代码 EXIT] ";

// The install run: status line and message boxes.
inline constexpr char kDefaultAppName[] = "Tessaro";
inline constexpr char kDefaultAppDescription[] = "让办公更简单";

inline constexpr char kCannotReachServer[] = "无法连接到服务器，请检查网络连接。";
inline constexpr char kSecurityWarningCaption[] = "安全警告";
inline constexpr char kManifestUnverified[] =
    "无法验证安装信息，安装无法继续。\n\n安装信息可能已被篡改或已过期。"
    "请稍后重试，或从官方网站重新下载安装程序。";

// A keyed build offered a release older than the one installed (a replayed manifest).
inline constexpr char kOfferOlderPrefix[] = "服务器提供的版本（";
inline constexpr char kOfferOlderMiddle[] = "）比已安装的版本（";
inline constexpr char kOfferOlderSuffix[] =
    "）旧，安装无法继续。\n\n这可能是旧安装信息被重放。"
    "请稍后重试，或从官方网站重新下载安装程序。";

inline constexpr char kCannotCreateDirStatus[] = "无法创建安装目录，请检查权限。";
inline constexpr char kCannotCreateDirPrefix[] = "无法创建安装目录：";
inline constexpr char kCannotCreateDirSuffix[] = "\n\n请选择其他目录或以管理员身份运行安装程序。";
inline constexpr char kDirErrorCaption[] = "目录错误";
// Too little room on the install directory's disk, told before anything is downloaded.
inline constexpr char kDiskFullStatus[] = "磁盘空间不足，安装未开始。";
inline constexpr char kDiskFullPrefix[] = "安装需要约 ";
inline constexpr char kDiskFullMiddle[] = " MB 的磁盘空间，安装目录所在磁盘只剩 ";
inline constexpr char kDiskFullSuffix[] = " MB。\n\n请清理磁盘或选择其他目录后重试。";
inline constexpr char kDiskFullCaption[] = "磁盘空间不足";
// The disk filled while the files downloaded (an entry without "size", or another program).
inline constexpr char kDiskFilledStatus[] = "磁盘空间不足，下载中止。";
inline constexpr char kDiskFilled[] =
    "安装目录所在磁盘已满，下载中止，未做任何更改。\n\n请清理磁盘或选择其他目录后重试。";
// The record and the uninstaller copy live where only administrators can change them; without
// that place nothing is registered (an uninstaller in the user's folder would run elevated).
inline constexpr char kRecordUnusableStatus[] = "无法保存安装记录，安装未完成。";
inline constexpr char kRecordUnusable[] =
    "无法在 Program Files 中保存安装记录（该位置已被占用或无法写入）。\n\n"
    "为了安全，安装程序不会继续注册。请删除 Program Files 下的 Veldan 后重新运行安装程序，"
    "或联系管理员。";
inline constexpr char kRecordUnusableCaption[] = "安装错误";
inline constexpr char kEmptyFileList[] = "文件清单为空或解析失败，请联系作者。";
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
inline constexpr char kSomeFailedPrefix[] = "有 ";
inline constexpr char kSomeFailedSuffix[] =
    " 个文件下载失败，但安装将继续。\n\n如果程序运行异常，请重新安装。";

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

// The system integration.
inline constexpr wchar_t kUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VERezazi2025";
inline constexpr wchar_t kLegacyUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZEVoduru";
inline constexpr wchar_t kPublisher[] = L"Veldan";
inline constexpr unsigned kEstimatedSizeKb = 28045;

}  // namespace core::text
