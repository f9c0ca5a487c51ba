// The application object: the UI loop of a host.
#pragma once

#include <atomic>
#include <thread>

#include "platform/export.h"

namespace platform {

class ZOETRA_API TApplication {
 public:
  // Installs the headless display back-end (backends/headless) unless one
  // is installed already: what every program starts on.
  TApplication();
  // Runs what is pending on the UI thread and returns: the back-end's input
  // and window events, the hand-overs of threads (CheckSynchronize) and the
  // paint cycle of invalidated forms.
  void ProcessMessages();
  // As ProcessMessages, but first waits up to timeoutMs for something to do
  // (an event, a hand-over), so a UI loop neither spins nor stalls play.
  void HandleMessage(int timeoutMs = 10);
  // Runs the loop until Terminate.
  void Run();
  void Terminate() { terminated_.store(true); }
  bool Terminated() const { return terminated_.load(); }
  // The UI thread (threads.h, IsUIThread): the thread that ran the
  // program's static initialisation, the main thread.
  std::thread::id MainThreadId() const;

 private:
  std::atomic<bool> terminated_{false};
};

ZOETRA_API extern TApplication* const Application;

}  // namespace platform
