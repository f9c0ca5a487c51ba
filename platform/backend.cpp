// The current display back-end and paint nesting.
//
// The back-end pointer is read from any thread (NotifyUIWork wakes it), so
// it is atomic; set the back-end before starting threads, as a replaced one
// is handed back to the caller to destroy. The slot is never destroyed, so
// a thread still running at exit finds it intact.
#include "platform/backend.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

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

// Per top-level window with a paint open: its depth, and what the paints
// drew so far. Few windows paint at once; a short list, searched, keeps a
// paint free of allocations.
struct PaintState {
  HWND top;
  int depth = 0;
  TRect drawn;  // empty: nothing yet
};

struct PaintDepths {
  std::mutex mutex;
  std::vector<PaintState> open;

  PaintState* Find(HWND top) {
    for (PaintState& state : open)
      if (state.top == top) return &state;
    return nullptr;
  }
};

PaintDepths& Depths() {
  static PaintDepths* depths = new PaintDepths;
  return *depths;
}

TRect Union(const TRect& a, const TRect& b) {
  if (a.Width() <= 0 || a.Height() <= 0) return b;
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top),
               std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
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
  PaintState* state = depths.Find(top_);
  if (!state) state = &depths.open.emplace_back(PaintState{top_, 0, TRect{}});
  ++state->depth;
}

PaintScope::~PaintScope() {
  if (!top_) return;
  PaintDepths& depths = Depths();
  TRect drawn;
  {
    std::lock_guard lock(depths.mutex);
    PaintState* state = depths.Find(top_);
    if (!state || --state->depth > 0) return;
    drawn = state->drawn;
    depths.open.erase(depths.open.begin() + (state - depths.open.data()));
  }
  if (IsWindow(top_)) CurrentDisplayBackend()->PresentRect(top_, drawn);
}

namespace internal {

void NoteWindowDrawn(HWND top, const TRect& rect) {
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  PaintDepths& depths = Depths();
  std::lock_guard lock(depths.mutex);
  if (PaintState* state = depths.Find(top)) state->drawn = Union(state->drawn, rect);
}

}  // namespace internal

}  // namespace platform
