// Texts and fixed names of the system integration steps, exactly as the product uses them.
#pragma once

namespace sys::text {

inline constexpr wchar_t kUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VERezazi2025";
inline constexpr wchar_t kLegacyUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZEVoduru";
inline constexpr wchar_t kPublisher[] = L"Veldan";
inline constexpr unsigned kEstimatedSizeKb = 28045;

}  // namespace sys::text
