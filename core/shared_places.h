// Folders that other users share: the elevated installer never installs into one, because
// everybody there may make or change names the installer and its uninstaller would act on.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace core {

// True when dir (an absolute Windows path, "\" or "/" separators, with or without a trailing
// separator) is a drive root or a UNC share's root, or is one of sharedTrees or lies below one
// (ASCII case ignored, as Windows compares names). An empty tree in the list is ignored.
bool IsSharedPlace(std::wstring_view dir, const std::vector<std::wstring>& sharedTrees);

}  // namespace core
