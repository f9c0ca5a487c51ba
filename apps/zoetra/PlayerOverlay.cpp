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

std::string OverlayText(const OverlayState& state) {
  return "frame " + std::to_string(state.frame) + "/" + std::to_string(state.frames) +
         "   loop " + std::to_string(state.loop) + "   " + StatusWord(state.status);
}

int OverlayScale(int height) { return std::clamp(height / 400, 1, 8); }

void DrawOverlay(platform::TCanvas& canvas, int width, int height, const OverlayState& state) {
  const int scale = OverlayScale(height);
  const int margin = kOverlayMargin * scale;
  const std::string text = OverlayText(state);
  canvas.Font()->Size = 8 * scale;
  canvas.Font()->Color = static_cast<platform::TColor>(kOverlayShadow);
  canvas.TextOut(margin + scale, margin + scale, text);
  canvas.Font()->Color = static_cast<platform::TColor>(kOverlayText);
  canvas.TextOut(margin, margin, text);

  const int top = height - kOverlayBarHeight * scale;
  const int done = state.frames > 0
                       ? static_cast<int>(std::int64_t{width} * state.frame / state.frames)
                       : 0;
  canvas.Brush()->Color = static_cast<platform::TColor>(kOverlayBarDone);
  canvas.FillRect(platform::TRect{0, top, done, height});
  canvas.Brush()->Color = static_cast<platform::TColor>(kOverlayBarLeft);
  canvas.FillRect(platform::TRect{done, top, width, height});
}

}  // namespace zoetra::app
