// The current display back-end and paint nesting.
//
// The back-end pointer is read from any thread (NotifyUIWork wakes it), so
// it is atomic; set the back-end before starting threads, as a replaced one
// is handed back to the caller to destroy. The slot is never destroyed, so
// a thread still running at exit finds it intact.
#include "platform/backend.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/backends/headless/Headless.h"
#include "platform/internal.h"
#include "platform/windows.h"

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

// Paint depth per top-level window.
struct PaintDepths {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, int> depth;
};

PaintDepths& Depths() {
  static PaintDepths* depths = new PaintDepths;
  return *depths;
}

}  // namespace

std::unique_ptr<DisplayBackend> SetDisplayBackend(
    std::unique_ptr<DisplayBackend> backend) {
  BackendSlot& slot = Slot();
  if (!backend) backend = CreateHeadlessBackend();
  std::lock_guard lock(slot.mutex);
  std::unique_ptr<DisplayBackend> previous = std::move(slot.owned);
  slot.owned = std::move(backend);
  slot.current.store(slot.owned.get(), std::memory_order_release);
  return previous;
}

DisplayBackend* CurrentDisplayBackend() {
  BackendSlot& slot = Slot();
  if (DisplayBackend* backend = slot.current.load(std::memory_order_acquire))
    return backend;
  std::lock_guard lock(slot.mutex);
  if (!slot.owned) {
    slot.owned = CreateHeadlessBackend();
    slot.current.store(slot.owned.get(), std::memory_order_release);
  }
  return slot.owned.get();
}

void DisplayBackend::PaintInvalidatedForms() { internal::PaintInvalidatedForms(); }

PaintScope::PaintScope(HWND window) : top_(GetTopLevel(window)) {
  if (!top_) return;
  PaintDepths& depths = Depths();
  std::lock_guard lock(depths.mutex);
  ++depths.depth[top_.value];
}

PaintScope::~PaintScope() {
  if (!top_) return;
  PaintDepths& depths = Depths();
  {
    std::lock_guard lock(depths.mutex);
    auto it = depths.depth.find(top_.value);
    if (it == depths.depth.end()) return;
    if (--it->second > 0) return;
    depths.depth.erase(it);
  }
  if (IsWindow(top_)) CurrentDisplayBackend()->Present(top_);
}

}  // namespace platform
