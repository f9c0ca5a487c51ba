#include "apps/zoetra/PlayerSupport.h"

#include <atomic>

#include "platform/windows.h"

namespace app {
namespace {

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) { g_interrupted.store(true); }

}  // namespace

InterruptGuard::InterruptGuard() {
  g_interrupted.store(false);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previous_);
}

InterruptGuard::~InterruptGuard() { sigaction(SIGINT, &previous_, nullptr); }

bool InterruptGuard::Interrupted() { return g_interrupted.load(); }

MessageWindow::MessageWindow() : handle_(platform::CreateMessageWindow()) {}

MessageWindow::~MessageWindow() { platform::DestroyWindow(handle_); }

}  // namespace app
