// Windows and their message queues.
//
// Three kinds of window: top-level windows (forms; each owns a 32-bit
// framebuffer of its client size), child windows (controls; a rectangle of
// their top-level window's framebuffer) and message-only windows (for hosts
// that only receive posted messages). Every window has a queue. Posting is
// safe from any thread; GetMessage and PeekMessage belong to the UI thread,
// and while they wait they run the hand-overs of threads that Synchronize.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/types.h"

namespace platform {

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;  // GetTickCount when posted
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;

// Same name, same id (0xC000 to 0xFFFF) for every caller and thread; ids are
// handed out in order of first registration. An empty name gives 0.
ZOETRA_API UINT RegisterWindowMessage(const std::string& name);

ZOETRA_API HWND CreateTopLevelWindow(int width, int height, const std::string& title);
ZOETRA_API HWND CreateChildWindow(HWND parent, int x, int y, int width, int height);
ZOETRA_API HWND CreateMessageWindow();
// Destroys the window, its children and its queue; messages still queued are
// dropped. Later calls with the handle fail.
ZOETRA_API bool DestroyWindow(HWND window);
ZOETRA_API bool IsWindow(HWND window);

// Position relative to the parent (top-level windows: 0, 0); a top-level
// window's framebuffer is resized, its old pixels kept where they overlap.
ZOETRA_API bool SetWindowPos(HWND window, int x, int y, int width, int height);
ZOETRA_API bool ShowWindow(HWND window, bool visible);
ZOETRA_API bool IsWindowVisible(HWND window);  // itself and every parent visible
ZOETRA_API bool SetWindowTitle(HWND window, const std::string& title);
ZOETRA_API std::string GetWindowTitle(HWND window);
ZOETRA_API HWND GetParent(HWND window);
ZOETRA_API HWND GetTopLevel(HWND window);
// The window's rectangle in its top-level window's client coordinates.
ZOETRA_API bool GetWindowRectInTop(HWND window, TRect* rect);

// The framebuffer of a top-level window: 0x00RRGGBB pixels, top-down rows,
// `pitch` pixels apart. Valid until the window is resized or destroyed.
struct Framebuffer {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
};
ZOETRA_API bool GetFramebuffer(HWND topLevel, Framebuffer* framebuffer);
// The top-left width x height pixels of the framebuffer as R, G, B bytes, top
// line first, no padding: what a screenshot or an exported frame holds.
// False when the window has no framebuffer that large.
ZOETRA_API bool FramebufferRgb(HWND topLevel, int width, int height, std::vector<std::uint8_t>* rgb);

struct TBitmapPixels;  // platform/dib.h
// The icon the back-end shows for a top-level window (the headless
// back-end shows none). False for a window that is not top-level or an
// empty picture.
ZOETRA_API bool SetWindowIcon(HWND topLevel, const TBitmapPixels& icon);
// Asks the back-end to show a top-level window over its whole screen, or
// back as it was. The new size arrives as a resize of the form (as when a
// person resizes it), whenever the screen's window manager grants it. False
// when the back-end cannot (the headless one never can).
ZOETRA_API bool SetWindowFullscreen(HWND topLevel, bool fullscreen);

// Where a top-level window may go on its screen (the headless back-end
// cannot tell: false). GetWorkArea: the room its client area has, in screen
// coordinates: the screen less the desktop's panels and docks, and less the
// window manager's frame around the window where that is known.
// GetWindowScreenRect: its client area on the screen. MoveWindowOnScreen:
// asks for its client area's top left at (x, y), which the window manager
// may change.
ZOETRA_API bool GetWorkArea(HWND topLevel, TRect* area);
ZOETRA_API bool GetWindowScreenRect(HWND topLevel, TRect* rect);
ZOETRA_API bool MoveWindowOnScreen(HWND topLevel, int x, int y);
// The longest time between the two presses of what the back-end reports
// as a double click (DblClick), in ms.
ZOETRA_API UINT GetDoubleClickTime();

// Returns false (without posting) for a window that does not exist.
ZOETRA_API BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Takes the first message of the window's queue whose id lies in
// [filterMin, filterMax] (0, 0: any). Window 0: any window of the calling
// process. PeekMessage returns at once; GetMessage waits, running hand-overs
// meanwhile, and returns false for WM_QUIT.
ZOETRA_API BOOL PeekMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax,
                            UINT removeFlag);
ZOETRA_API BOOL GetMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
// As GetMessage, but gives up after timeoutMs milliseconds (false).
ZOETRA_API BOOL WaitMessageFor(MSG* msg, HWND window, UINT filterMin, UINT filterMax,
                               int timeoutMs);
ZOETRA_API void PostQuitMessage(int exitCode);

}  // namespace platform
