// The one UTF-8 / UTF-16 conversion pair: texts are held as UTF-8 and converted right before
// a Windows call; texts read from the system are converted back.
#pragma once
#include <string>
#include <string_view>

namespace win {

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

}  // namespace win
