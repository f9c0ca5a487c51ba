// Seams between the stand-in's own source files; not for hosts.
#pragma once

#include <thread>

#include "platform/export.h"
#include "platform/types.h"

namespace platform::internal {

// The UI thread has something to do (a hand-over was queued, a message was
// posted, a form was invalidated): wakes WaitForUIWork and the back-end's
// PumpEvents. Safe from any thread. (threads.cpp)
void NotifyUIWork();
// Waits up to timeoutMs for NotifyUIWork, or returns at once when work was
// announced since the last wait. (threads.cpp) Exported from a shared
// build for the threads tests, which wait on it; hosts have no header for it.
ZOETRA_API bool WaitForUIWork(int timeoutMs);
// The UI thread: the thread that ran the static initialisation of the
// stand-in (the main thread). (threads.cpp)
std::thread::id UIThreadId();

// Where a window DC of the window draws: its top-level window, the window's
// rectangle in the top-level window's client coordinates (the DC's origin),
// that rectangle clipped to every parent below the top level, and whether
// it shows (itself and those parents visible; the top level's own
// visibility does not count, its framebuffer is kept either way). False
// for a window in no top-level window. (windows.cpp)
struct WindowPlacement {
  HWND top;
  TRect rect;
  TRect clip;
  bool shown = false;
};
bool GetWindowPlacement(HWND window, WindowPlacement* placement);

// The stand-in drew into the framebuffer of a top-level window, inside
// `rect` (framebuffer coordinates): the outermost PaintScope of that window
// presents the union of these. Called with the GDI table locked; a window
// with no scope open is not noted. (paint.cpp)
void NoteWindowDrawn(HWND top, const TRect& rect);

// Paints every form that was invalidated, and the controls invalidated on
// their own: the last step of Application->ProcessMessages, and what the Qt
// back-end runs inside Qt's event loop. (controls.cpp) Exported from a
// shared build for the Qt back-end, which the Qt library holds.
ZOETRA_API void PaintInvalidatedForms();

}  // namespace platform::internal
