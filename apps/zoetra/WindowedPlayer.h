// The windowed player of `zoetra play`: the control on a form in a real
// window (the SDL back-ends), driven by keys and clicks.
//
//   zoetra play [FILE] [--stretch WxH] [--speed MS] [--loops N] [--frames N]
//               [--sound WAV] [--hide] [--screenshot PNG]
//
// The window is titled "NAME - frame F/N - loop L - STATUS" and carries the
// control's palette bitmap as its icon. Keys: Space (or a click on the
// picture) pauses and resumes, and plays when stopped; Enter plays; S
// stops; Right steps, Left goes back, Home goes to the first frame, End to
// the last (these four while stopped, as the control allows); F toggles
// stretching (the picture then follows the window's size); Q, Escape, the
// close button or Ctrl-C quit, stopping play first.
//
// Play starts at once. With --loops, --frames or --screenshot the player
// quits when play ends by itself; otherwise it stays until it is told to
// quit. A sound that cannot be played is reported in one line and play
// goes on in silence.
#pragma once

#include <string>

namespace app {

struct WindowedPlayerOptions {
  // The animation; empty: the demo animation (Demo.h).
  std::string path;
  // --stretch WxH: the window's client size, with the control stretched
  // over it (Stretchable). 0 x 0: the picture's own size, one to one.
  int stretchWidth = 0;
  int stretchHeight = 0;
  // --speed MS (0 to 65535): the delay between frames; -1: the file's own.
  int speed = -1;
  // --loops N: play stops after N loops; 0: no limit.
  int loops = 0;
  // --frames N (0 to the file's frames): play stops at frame N of the
  // first loop; 0: no limit. Wins over loops.
  int frames = 0;
  // --sound WAV: the wave file started at every Play; "": none.
  std::string sound;
  // --hide: the control stays hidden until play starts and hides when it
  // ends (HideFlicWindow).
  bool hide = false;
  // --screenshot PNG: when play has ended, what the window shows (read back
  // from its framebuffer) is written there as a PNG; "": none.
  std::string screenshot;
};

// Exit codes besides those of Commands.h.
constexpr int kExitNoDisplay = 3;  // no window could be opened; nothing was printed

// Runs the player until it quits; returns kExitOk, kExitError (after a line
// on standard error: a missing or damaged file, a screenshot that could not
// be written) or kExitNoDisplay, on which the caller tells the user that
// there is no display and that --headless plays without one
// (NoDisplayReason() says why in SDL's words).
int RunWindowedPlayer(const WindowedPlayerOptions& options);
std::string NoDisplayReason();

// The value of --stretch: "WxH" (e.g. "640x400"), each side 1 to 16384;
// false, with *width and *height untouched, for anything else.
bool ParseStretch(const std::string& text, int* width, int* height);

}  // namespace app
