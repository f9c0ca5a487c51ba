// The windowed player's on-screen line: "frame F/N   loop L   STATUS" over
// the top left of the picture and a thin progress bar along its bottom
// edge, drawn on the control's canvas (from its OnPaint) while it shows.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
class TCanvas;
}  // namespace platform

namespace zoetra::app {

struct OverlayState {
  int frame = 0;   // the frame on show, 1 to frames
  int frames = 0;
  int loop = 0;
  std::uint16_t status = 0;  // ZoetraStatus
};

// "no file", "stopped", "loading", "playing" or "paused".
const char* StatusWord(std::uint16_t status);
std::string OverlayText(const OverlayState& state);

// The bar: kOverlayBarHeight rows at the bottom of the picture, the part
// frame / frames of its width from the left in kOverlayBarDone, the rest
// in kOverlayBarLeft. The text: kOverlayText with a shadow in
// kOverlayShadow one dot down and right, its top left at kOverlayMargin.
// On a picture shown large (fullscreen, zoomed) all of it grows by
// OverlayScale(height), so it stays as readable.
constexpr int kOverlayBarHeight = 3;
constexpr int kOverlayMargin = 6;
constexpr std::uint32_t kOverlayBarDone = 0x00F0F0F0;  // 0x00BBGGRR
constexpr std::uint32_t kOverlayBarLeft = 0x00404040;
constexpr std::uint32_t kOverlayText = 0x00FFFFFF;
constexpr std::uint32_t kOverlayShadow = 0x00000000;

int OverlayScale(int height);

// Draws both over a picture of width x height at the canvas's origin.
void DrawOverlay(platform::TCanvas& canvas, int width, int height, const OverlayState& state);

}  // namespace zoetra::app
