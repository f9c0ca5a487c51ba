// The SDL2 display back-end: every top-level window of the stand-in is a
// real window on the screen.
//
//   if (!platform::InstallSdlDisplay()) { /* no display: stay headless */ }
//   platform::TForm form(nullptr, 320, 200, "title");
//   form.Show();                         // a real window, painted
//   platform::Application->Run();        // events reach the form
//
// What it does with the stand-in's windows:
//  - Each top-level window gets a resizable SDL window, centred on the
//    screen and hidden until the window is shown, titled with
//    GetWindowTitle, with the icon SetWindowIcon gives it. Its framebuffer is copied
//    onto the SDL window's surface when the stand-in presents it (at the end
//    of the outermost paint), so a direct Paint is on the screen when it
//    returns. Only the part that the paint drew is copied and updated, unless
//    the window's surface is new (a resize): then all of it.
//  - The window's surface is the video driver's own (on X11 an image in
//    shared memory that takes the rectangle updated), not the OpenGL
//    texture SDL would make of it otherwise, which takes the whole surface
//    at every update: InstallSdlDisplay sets SDL_HINT_FRAMEBUFFER_ACCELERATION
//    to "0" unless the environment sets SDL_FRAMEBUFFER_ACCELERATION, or the
//    driver has no surface of its own (SDL 2's Wayland and KMSDRM).
//  - PumpEvents turns SDL events into the stand-in's calls:
//      exposed          the form's PaintAll
//      resized          the form's SetClientSize (the framebuffer follows,
//                       then OnResize), then PaintAll
//      close button     the form's OnClose (none set: the form hides)
//      mouse            the input router (backends/InputRouter.h): the
//                       control under the pointer, or the one that took the
//                       first press until the last button is up, hears
//                       MouseDown/MouseMove/MouseUp in its own coordinates,
//                       Click and DblClick; a second press in SDL's
//                       double-click time is the second of a double click.
//                       The modifier keys are those of the last key event.
//      keys             the form's OnKeyDown with a VK_ code below (keys
//                       without one are not reported)
//      dropped files    the form's OnDropFiles, once for all the files of
//                       one drop
//    Windows that belong to no form are presented but get no input.
//  - Wake (from any thread) pushes one SDL user event, so a PumpEvents that
//    waits returns at once: hand-overs of the play thread run promptly.
//  - ShowMessageBox: SDL_ShowSimpleMessageBox.
//  - SetWindowFullscreen: SDL's fullscreen at the desktop's resolution,
//    which the window manager carries out; the size comes back as a resize.
//  - GetWorkArea: SDL's usable bounds of the window's display less the
//    window's frame (SDL_GetWindowBordersSize, when the window manager
//    tells it); GetWindowScreenRect and MoveWindowOnScreen: SDL's window
//    position; GetDoubleClickTime: the time SDL counts clicks by.
// SDL's own signal handlers are switched off: Ctrl-C is the host's to handle.
#pragma once

#include "platform/export.h"
#include "platform/types.h"

struct SDL_Window;

namespace platform {

// Key codes that OnKeyDown receives from the SDL back-end: the framework's
// virtual-key values. Letters and digits are their capital ASCII codes.
constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_4 = 0xDB;  // [
constexpr int VK_OEM_6 = 0xDD;  // ]
constexpr int VK_A = 'A';
constexpr int VK_F = 'F';
constexpr int VK_P = 'P';
constexpr int VK_Q = 'Q';
constexpr int VK_S = 'S';

// Initialises SDL's video and installs the back-end (replacing the current
// one, which is destroyed). Call it on the UI thread before any window is
// made and before threads start. False, with nothing installed, when SDL
// cannot open a display; SdlDisplayError() then tells why.
ZOETRA_API bool InstallSdlDisplay();
ZOETRA_API const char* SdlDisplayError();

// The SDL window that shows a top-level window; nullptr when the SDL
// back-end is not installed or the window has none. For what the stand-in
// has no call for (a window icon) and for tests.
ZOETRA_API SDL_Window* SdlWindowOf(HWND topLevel);

}  // namespace platform
