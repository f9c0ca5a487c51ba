// The windowed player of `zoetra play`: the control on a form in a real
// window (the SDL back-ends, loaded when the window is first needed),
// driven by keys, clicks and dropped files.
//
//   zoetra play [FILE] [--stretch WxH] [--speed MS] [--loops N] [--frames N]
//               [--sound WAV] [--hide] [--screenshot PNG]
//
// The window is titled "F/N loop L - NAME" while playing ("F/N loop L
// paused - NAME", "... stopped - NAME" otherwise: the frame comes first, so
// a narrow title bar keeps it) and carries the control's palette bitmap as
// its icon. The picture always fits the window with its aspect kept,
// centred on black (A: stretched over all of it instead), in fullscreen
// too. Keys:
//   Space, P, a click  pause, resume; play when stopped
//   Enter              play
//   S                  stop
//   Right or .         one frame forward  } while playing or paused, play
//   Left or ,          one frame back     } stops first; Space then plays
//   Home / End         first / last frame } on from there
//   [ / ]              half / twice the speed (1/8x to 8x)
//   F, a double click  fullscreen; again goes back
//   A                  the picture stretched over the window, or fitted
//   1, 2, 3            the window at 1, 2 or 3 times the picture, or as
//                      large as the screen's work area holds
//   Escape             leave fullscreen; outside it, quit
//   Q                  quit (the close button and Ctrl-C too)
// A click waits for the double-click time before it pauses, so that the
// first click of a double click does not. After every key, and while the
// pointer moves over the window, the line "frame F/N   loop L   STATUS
// SPEED" and a progress bar show over the picture for about two seconds
// (PlayerOverlay.h), drawn from the control's OnPaint; a press or a drag
// on the bar while it shows seeks, and play goes on as it was. A FLIC file
// dropped on the window plays in its place; one that will not play is
// refused in one line and the file before plays on.
//
// Play starts at once. With --loops, --frames or --screenshot the player
// quits when play ends by itself; otherwise it stays until it is told to
// quit. A file of delay 0 plays at 60 frames a second unless --speed says
// otherwise. A damaged file plays as far as it goes after one warning
// line; a --sound file that cannot be played is refused before the window
// opens, and with no sound device one line says so and play goes on in
// silence.
#pragma once

#include <string>

#include "apps/zoetra/PlayerSupport.h"

namespace zoetra::app {

struct WindowedPlayerOptions : PlayOptions {
  // --stretch WxH: the window's client size, with the picture stretched
  // over it. 0 x 0: the picture's own size, one to one.
  int stretchWidth = 0;
  int stretchHeight = 0;
  // --hide: the control stays hidden until play starts and hides when it
  // ends (HideFlicWindow).
  bool hide = false;
  // --screenshot PNG: when play has ended, what the window shows (read back
  // from its framebuffer) is written there as a PNG; "": none. A path that
  // cannot be written is refused before anything plays.
  std::string screenshot;
};

// Exit codes besides those of Commands.h.
constexpr int kExitNoDisplay = 3;  // no window could be opened; nothing was printed

// Runs the player until it quits; returns kExitOk, kExitError (after a line
// on standard error: a file that does not play, a screenshot that cannot
// be written, no SDL to open a window with) or kExitNoDisplay, on which the
// caller tells the user that there is no display and that --headless plays
// without one (NoDisplayReason() says why in SDL's words).
int RunWindowedPlayer(const WindowedPlayerOptions& options);
std::string NoDisplayReason();

// The value of --stretch: "WxH" (e.g. "640x400"), each side 1 to 16384;
// false, with *width and *height untouched, for anything else.
bool ParseStretch(const std::string& text, int* width, int* height);

}  // namespace zoetra::app
