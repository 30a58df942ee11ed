#include <windows.h>

#include "engine/message_box.h"

#include <atomic>

#include "engine/installer_state.h"
#include "win/text_encoding.h"

namespace engine {
namespace {
std::atomic<MessageBoxHook> messageBoxHook{nullptr};
}

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  if (const MessageBoxHook hook = messageBoxHook.load()) return hook(text, caption, flags);
  return MessageBoxW(mainWindow.load(), win::Utf8ToWide(text).c_str(),
                     win::Utf8ToWide(caption).c_str(), flags);
}

void SetMessageBoxHookForTesting(MessageBoxHook hook) { messageBoxHook.store(hook); }

}  // namespace engine
