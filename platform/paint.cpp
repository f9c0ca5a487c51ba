// Paint nesting (see paint.h): per top-level window, the depth of the paints
// open and what they drew, presented when the outermost one ends.
#include "platform/paint.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/windows.h"

namespace platform {
namespace {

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
  if (!IsWindow(top_)) return;
  if (DisplayBackend* backend = CurrentDisplayBackend()) backend->PresentRect(top_, drawn);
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
