/*
 * Turns the player's state into a line of text and a progress bar painted over the picture, and a
 * position on that bar back into a frame number. Nothing is kept between calls: the caller passes
 * the window's size and the state each time. Drawing and hit testing both take their scale from
 * OverlayScale, so they must be given the same size to agree.
 */
#include "apps/zoetra/PlayerOverlay.h"

#include <algorithm>

#include "Zoetra/Zoetra.h"
#include "platform/controls.h"

namespace zoetra::app {

const char* StatusWord(std::uint16_t status) {
  switch (status) {
    case ZoetraStatus::NoFile:
      return "no file";
    case ZoetraStatus::Loaded:
      return "stopped";
    case ZoetraStatus::Loading:
      return "loading";
    case ZoetraStatus::Playing:
      return "playing";
    case ZoetraStatus::Paused:
      return "paused";
    default:
      return "?";
  }
}

std::string SpeedText(int step) {
  // Keeps the shift within what a 32-bit long can hold. Step 3 gives "8x", step -2 gives "1/4x".
  step = std::clamp(step, -30, 30);
  if (step >= 0) return std::to_string(1L << step) + "x";
  return "1/" + std::to_string(1L << -step) + "x";
}

std::string OverlayText(const OverlayState& state) {
  return "frame " + std::to_string(state.frame) + "/" + std::to_string(state.frames) +
         "   loop " + std::to_string(state.loop) + "   " + StatusWord(state.status) + "   " +
         SpeedText(state.speedStep);
}

// Whole multiples of 320 x 200, the tighter side deciding: 640 x 480 gives 2. A smaller window
// still gets 1.
int OverlayScale(int width, int height) { return std::clamp(std::min(width / 320, height / 200), 1, 8); }

bool OnOverlayBar(int width, int height, int y) {
  const int scale = OverlayScale(width, height);
  // The band that answers has its own height, kOverlayBarTarget, apart from the drawn
  // kOverlayBarHeight.
  return y >= height - kOverlayBarTarget * scale && y < height;
}

int OverlayBarFrame(int width, int frames, int x) {
  if (width < 1 || frames < 1) return 1;
  // Stopping at width - 1 keeps the result within frames: for width 320 and 75 frames, x = 319
  // gives 75 and x = 0 gives 1. The product is 64-bit because it can pass an int.
  const int at = std::clamp(x, 0, width - 1);
  return static_cast<int>(std::int64_t{at} * frames / width) + 1;
}

namespace {

void Fill(platform::TCanvas& canvas, std::uint32_t colour, const platform::TRect& rect) {
  canvas.Brush()->Color = static_cast<platform::TColor>(colour);
  canvas.FillRect(rect);
}

}  // namespace

void DrawOverlay(platform::TCanvas& canvas, int width, int height, const OverlayState& state) {
  const int scale = OverlayScale(width, height);
  const int margin = kOverlayMargin * scale;
  const int padding = kOverlayPadding * scale;
  const std::string text = OverlayText(state);
  // The size is set before the text is measured, since the box is made to fit these measurements.
  canvas.Font()->Size = 8 * scale;
  const int textWidth = canvas.TextWidth(text);
  const int textHeight = canvas.TextHeight(text);
  Fill(canvas, kOverlayBox,
       {margin, margin, margin + textWidth + 2 * padding, margin + textHeight + 2 * padding});
  canvas.Font()->Color = static_cast<platform::TColor>(kOverlayText);
  canvas.TextOut(margin + padding, margin + padding, text);

  // The outline, then the track inside it, then the part played.
  const platform::TRect bar{0, height - kOverlayBarHeight * scale, width, height};
  const platform::TRect track{bar.Left + scale, bar.Top + scale, bar.Right - scale,
                              bar.Bottom - scale};
  // A very narrow window can make the track's width negative, so it counts as 0, as does a file of
  // no frames. Frame 38 of 75 on a track of 318 fills 161 pixels.
  const int done = state.frames > 0 ? static_cast<int>(std::int64_t{std::max(track.Width(), 0)} *
                                                       std::clamp(state.frame, 0, state.frames) /
                                                       state.frames)
                                    : 0;
  Fill(canvas, kOverlayBarOutline, bar);
  Fill(canvas, kOverlayBarLeft, track);
  Fill(canvas, kOverlayBarDone, {track.Left, track.Top, track.Left + done, track.Bottom});
}

}  // namespace zoetra::app
