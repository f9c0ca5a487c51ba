// The current display back-end: a slot that starts empty. Which back-end
// fills it is not the stand-in's business (the application object puts the
// headless one there at start-up, a program that wants windows its own).
//
// The back-end pointer is read from any thread (NotifyUIWork wakes it), so
// it is atomic; set the back-end before starting threads, as a replaced one
// is handed back to the caller to destroy. The slot is never destroyed, so
// a thread still running at exit finds it intact.
#include "platform/backend.h"

#include <atomic>
#include <mutex>

#include "platform/internal.h"

namespace platform {
namespace {

struct BackendSlot {
  std::mutex mutex;
  std::unique_ptr<DisplayBackend> owned;
  std::atomic<DisplayBackend*> current{nullptr};
};

BackendSlot& Slot() {
  static BackendSlot* slot = new BackendSlot;
  return *slot;
}

}  // namespace

std::unique_ptr<DisplayBackend> SetDisplayBackend(
    std::unique_ptr<DisplayBackend> backend) {
  BackendSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  std::unique_ptr<DisplayBackend> previous = std::move(slot.owned);
  slot.owned = std::move(backend);
  slot.current.store(slot.owned.get(), std::memory_order_release);
  return previous;
}

DisplayBackend* CurrentDisplayBackend() {
  return Slot().current.load(std::memory_order_acquire);
}

void DisplayBackend::PaintInvalidatedForms() { internal::PaintInvalidatedForms(); }

}  // namespace platform
