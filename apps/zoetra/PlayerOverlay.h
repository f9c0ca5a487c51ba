// The windowed player's on-screen line: "frame F/N   loop L   STATUS   SPEED"
// on a dark box over the top left of the picture, and a progress bar along
// its bottom edge, drawn on the control's canvas (from its OnPaint) while
// it shows. Both read on any picture: the text is white on black, and the
// bar is a white part on a grey track inside a black outline.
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
  int speedStep = 0;         // the speed is 2^speedStep times the file's
};

// "no file", "stopped", "loading", "playing" or "paused".
const char* StatusWord(std::uint16_t status);
// "1x", "2x", "1/4x": 2^step.
std::string SpeedText(int step);
std::string OverlayText(const OverlayState& state);

// At scale 1 (a picture of 320 x 200): the text in the font's 6 x 10 cells
// on a box kOverlayPadding wider all round, its top left at kOverlayMargin;
// the bar kOverlayBarHeight rows high at the bottom, its outline one row
// of them. A press on the bottom kOverlayBarTarget rows, where the bar is,
// seeks. On a picture shown larger all of it grows by OverlayScale, a
// whole number, so the text grows with the window.
constexpr int kOverlayMargin = 6;
constexpr int kOverlayPadding = 3;
constexpr int kOverlayBarHeight = 8;
constexpr int kOverlayBarTarget = 24;
constexpr std::uint32_t kOverlayText = 0x00FFFFFF;  // 0x00BBGGRR
constexpr std::uint32_t kOverlayBox = 0x00000000;
constexpr std::uint32_t kOverlayBarOutline = 0x00000000;
constexpr std::uint32_t kOverlayBarDone = 0x00FFFFFF;
constexpr std::uint32_t kOverlayBarLeft = 0x00707070;

// 1 to 8: the times 320 x 200 fits in width x height.
int OverlayScale(int width, int height);

// Whether a press at row y of a picture of width x height is on the bar's
// target.
bool OnOverlayBar(int width, int height, int y);
// The frame a press at column x of the bar seeks to: the one whose part of
// the bar holds x (1 at the left edge, frames at the right; x outside the
// bar counts as its nearest edge).
int OverlayBarFrame(int width, int frames, int x);

// Draws both over a picture of width x height at the canvas's origin.
void DrawOverlay(platform::TCanvas& canvas, int width, int height, const OverlayState& state);

}  // namespace zoetra::app
