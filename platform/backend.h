// The display back-end behind the stand-in's windows.
//
// The headless back-end (backends/headless), which the application object
// installs at start-up, keeps every framebuffer in memory and presents
// nothing. The SDL2 back-end (backends/sdl) shows each top-level window as a
// real window; the Qt back-end (backends/qt) shows the form of a
// ZoetraWidget in the widget. The stand-in calls the hooks on the UI thread.
#pragma once

#include <memory>
#include <string>

#include "platform/export.h"
#include "platform/types.h"

namespace platform {

struct TBitmapPixels;

class ZOETRA_API DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  virtual const char* Name() const = 0;
  virtual void WindowCreated(HWND topLevel) { (void)topLevel; }
  virtual void WindowDestroyed(HWND topLevel) { (void)topLevel; }
  virtual void WindowShown(HWND topLevel, bool visible) {
    (void)topLevel;
    (void)visible;
  }
  virtual void WindowResized(HWND topLevel) { (void)topLevel; }
  virtual void TitleChanged(HWND topLevel) { (void)topLevel; }
  virtual void IconChanged(HWND topLevel, const TBitmapPixels& icon) {
    (void)topLevel;
    (void)icon;
  }
  // Shows the window over its screen, or back as it was; false when the
  // back-end cannot. The size that follows comes back as a resize.
  virtual bool SetFullscreen(HWND topLevel, bool fullscreen) {
    (void)topLevel;
    (void)fullscreen;
    return false;
  }
  // The room the window's client area has on the screen it is on, in
  // screen coordinates: the screen less the desktop's panels and docks, and
  // less the window manager's frame around the window where it is known.
  // False when the back-end cannot tell.
  virtual bool WorkArea(HWND topLevel, TRect* area) {
    (void)topLevel;
    (void)area;
    return false;
  }
  // The window's client area on the screen, and a move of it (the window
  // manager may place it otherwise); false when the back-end cannot.
  virtual bool ScreenRect(HWND topLevel, TRect* rect) {
    (void)topLevel;
    (void)rect;
    return false;
  }
  virtual bool MoveOnScreen(HWND topLevel, int x, int y) {
    (void)topLevel;
    (void)x;
    (void)y;
    return false;
  }
  // The longest time between the presses of a double click, in ms: what
  // the back-end counts as one.
  virtual int DoubleClickTime() const { return 500; }
  // The framebuffer of the window changed and the outermost paint is over:
  // put it on the screen now.
  virtual void Present(HWND topLevel) { (void)topLevel; }
  // As Present, when the stand-in knows what changed: only `changed`
  // (framebuffer coordinates; empty when nothing was drawn) differs from
  // what the last presentation showed. A back-end that cannot present a
  // part presents it all.
  virtual void PresentRect(HWND topLevel, const TRect& changed) {
    (void)changed;
    Present(topLevel);
  }
  // Turns pending input and window events into the stand-in's calls; waits
  // up to timeoutMs for the first one (0: do not wait). True when it handled
  // any.
  virtual bool PumpEvents(int timeoutMs) {
    (void)timeoutMs;
    return false;
  }
  // Wakes a PumpEvents that is waiting (from any thread).
  virtual void Wake() {}
  // Shows a message box; false when the back-end cannot (the caller then
  // writes the text to standard error).
  virtual bool ShowMessageBox(const std::string& text) {
    (void)text;
    return false;
  }
};

// Installs `backend` and hands back the one it replaces; nullptr installs
// none, and windows then stay in memory as on the headless back-end.
ZOETRA_API std::unique_ptr<DisplayBackend> SetDisplayBackend(
    std::unique_ptr<DisplayBackend> backend);
// The back-end installed; nullptr when there is none.
ZOETRA_API DisplayBackend* CurrentDisplayBackend();

}  // namespace platform
