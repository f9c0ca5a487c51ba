// The application object: the UI loop of a host.
#include "platform/application.h"

#include <cstring>

#include "platform/backend.h"
#include "platform/backends/headless/Headless.h"
#include "platform/internal.h"
#include "platform/threads.h"

namespace platform {
namespace {

// Constructed during static initialisation: it puts the headless back-end
// in place before main runs.
TApplication g_application;

// A thread that hands over in a tight loop must not keep ProcessMessages
// from returning.
constexpr int kMaxSyncRounds = 64;

bool BackendIsHeadless(DisplayBackend* backend) {
  return backend == nullptr || std::strcmp(backend->Name(), "headless") == 0;
}

}  // namespace

TApplication* const Application = &g_application;

// A back-end installed before (by another static initialiser) stays.
TApplication::TApplication() {
  if (!CurrentDisplayBackend()) SetDisplayBackend(CreateHeadlessBackend());
}

std::thread::id TApplication::MainThreadId() const { return internal::UIThreadId(); }

void TApplication::ProcessMessages() {
  if (DisplayBackend* backend = CurrentDisplayBackend()) backend->PumpEvents(0);
  for (int round = 0; round < kMaxSyncRounds && CheckSynchronize(0); ++round) {
  }
  internal::PaintInvalidatedForms();
}

void TApplication::HandleMessage(int timeoutMs) {
  DisplayBackend* backend = CurrentDisplayBackend();
  if (BackendIsHeadless(backend)) {
    internal::WaitForUIWork(timeoutMs);
  } else {
    // NotifyUIWork also wakes the back-end, so this ends at a hand-over;
    // work announced before we got here means no wait at all.
    const bool announced = internal::WaitForUIWork(0);
    backend->PumpEvents(announced ? 0 : timeoutMs);
  }
  ProcessMessages();
}

void TApplication::Run() {
  while (!Terminated()) HandleMessage();
}

}  // namespace platform
