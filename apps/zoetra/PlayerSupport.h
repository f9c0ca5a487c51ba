// What both players (headless and windowed) need around the control.
#pragma once

#include <signal.h>

#include "platform/types.h"

namespace app {

// While it lives, SIGINT (Ctrl-C) only sets a flag that the UI loop reads,
// so play is stopped through the control, on the UI thread.
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
  static bool Interrupted();

 private:
  struct sigaction previous_ {};
};

// A message-only window for the control's "Zoetra Notify" and "Zoetra Stop".
class MessageWindow {
 public:
  MessageWindow();
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;
  platform::HWND Handle() const { return handle_; }

 private:
  platform::HWND handle_;
};

}  // namespace app
