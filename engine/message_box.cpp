#include <windows.h>

#include "engine/message_box.h"

#include <atomic>

#include "core/texts.h"
#include "engine/engine_state.h"
#include "win/run_log.h"
#include "win/text_encoding.h"

namespace engine {
namespace {
std::atomic<MessageBoxHook> messageBoxHook{nullptr};
}

int ShowMessageBox(const EngineState& state, const std::string& text, const std::string& caption,
                   unsigned flags) {
  win::LogLine(core::text::kLogBox, caption + "：" + text);
  if (const MessageBoxHook hook = messageBoxHook.load()) return hook(text, caption, flags);
  // Unattended: nobody is there to answer. A question is taken as declined; the run's own
  // decisions never wait for one.
  if (state.silent.load()) {
    switch (flags & MB_TYPEMASK) {
      case MB_OK:
        return IDOK;
      case MB_YESNO:
        return IDNO;
      default:
        return IDCANCEL;
    }
  }
  return MessageBoxW(state.window.load(), win::Utf8ToWide(text).c_str(),
                     win::Utf8ToWide(caption).c_str(), flags);
}

void SetMessageBoxHookForTesting(MessageBoxHook hook) { messageBoxHook.store(hook); }

}  // namespace engine
