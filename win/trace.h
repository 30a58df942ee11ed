// A trace for support: a failure the program goes on from is reported as one line through
// OutputDebugStringW (DebugView or an attached debugger shows it; there is no log file and no
// console), naming the operation, what it worked on and the error code with the system's text.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace win {

// "Tessaro: <operation> <subject>: error <code> (<system text>)"; with systemError false the
// code is not a system error (an HTTP status) and has no text. The thread's last error is kept.
void TraceFailure(const wchar_t* operation, const std::wstring& subject, unsigned long error,
                  bool systemError = true);

// "Tessaro: <problem> <subject>": a failure that has no error code (a body over its limit, a
// manifest refused for its content).
void TraceProblem(const wchar_t* problem, const std::wstring& subject);

// Where each trace line goes besides the debugger (without its "Tessaro: " and line break): the
// run's log file when one was asked for. Null: nowhere else.
using TraceSink = void (*)(const std::wstring& line);
void SetTraceSink(TraceSink sink);

// Holds back this thread's trace lines while it lives: for steps that try again, whose earlier
// failures are no fault when a later try succeeds. Discard() drops them (the step succeeded);
// otherwise they are emitted when it ends (the step failed, and they say why). Nests.
class TraceBuffer {
 public:
  TraceBuffer();
  ~TraceBuffer();
  TraceBuffer(const TraceBuffer&) = delete;
  TraceBuffer& operator=(const TraceBuffer&) = delete;
  void Discard();
  std::size_t size() const;

 private:
  TraceBuffer* outer_;
  std::vector<std::wstring> lines_;
  friend void Emit(const std::wstring& line);
};

// The system's own text for an error code (WinINet's for its codes), without the trailing line
// break; empty when there is none.
std::wstring SystemMessage(unsigned long error);

}  // namespace win
