// Construction, bounds, painting and the accessors of the control.
#include <algorithm>
#include <string>

#include "Zoetra/FlicPlayThread.h"
#include "Zoetra/Zoetra.h"
#include "platform/backend.h"
#include "platform/gdi.h"
#include "platform/windows.h"

using namespace platform;

TZoetra::TZoetra(TComponent* owner) : TCustomControl(owner) {
  Surface = std::make_unique<TFlicSurface>(4, 4);
  Surface->Clear();
  // Both pass through SetBounds, so the surface follows to 128 x 128.
  SetWidth(128);
  SetHeight(128);
  FlicPalette = std::make_unique<TPalette>();
  NotifyMessage =
      static_cast<std::uint16_t>(RegisterWindowMessage("Zoetra Notify"));
  StopMessage = static_cast<std::uint16_t>(RegisterWindowMessage("Zoetra Stop"));
  Transport.SoundEnabled = false;
  Flic.Opened = false;
  SetNoPaintLoad(false);
  SetHideFlicWindow(false);
  SetNotifyMessages(true);
  SetStatusMessages(true);
  SetStretchable(false);
  SetAutoPlay(false);
  Transport.PlayLoops = 0;
  Transport.PlayFrames = 0;
}

TZoetra::~TZoetra() {
  if (Flic.Opened) Close();
  ++*FileTurn;  // a call under way in a host's OnPaint ends at once
  FlicPalette.reset();
  Surface.reset();
}

void TZoetra::SetBounds(int left, int top, int width, int height) {
  const int oldWidth = Width();
  const int oldHeight = Height();
  TCustomControl::SetBounds(left, top, width, height);
  if (width == oldWidth && height == oldHeight) return;
  // While a file is open the surface keeps the animation's size, which the
  // decoders rely on; the control alone takes the new size.
  if (Flic.Opened || !Surface) return;
  Surface->Resize(width, height);
}

void TZoetra::Paint() { PaintPicture(/*whole=*/true); }

void TZoetra::PaintFrame() { PaintPicture(/*whole=*/!ScreenShowsLastPaint()); }

// True while the window still shows the last paint as it was made: nothing
// since asked for a paint (an uncovering, a change of visibility), and the
// control's window, bounds, stretch and palette are what they were.
bool TZoetra::ScreenShowsLastPaint() const {
  const TForm* form = Parent();
  const TPaintedPicture& last = Painting.Last;
  return last.whole && form && !form->NeedsPaint() && !PaintPending() &&
         IsWindowVisible(Handle()) && last.window == Handle() &&
         last.bounds == TRect{Left(), Top(), Left() + Width(), Top() + Height()} &&
         last.stretched == Options.Stretchable && last.palette == Surface->Palette().Handle;
}

namespace {

struct TLines {
  int top = 0;
  int bottom = 0;  // exclusive
};

// The control's lines that show surface rows [lowRow, highRow]: surface
// rows are bottom-up, and a stretch shows source line l on the destination
// lines d with d * sourceLines / lines = l (rounded down).
TLines LinesShowing(std::int32_t lowRow, std::int32_t highRow, std::int64_t surfaceRows,
                    bool stretched, std::int64_t sourceLines, std::int64_t lines) {
  std::int64_t top = surfaceRows - 1 - highRow;
  std::int64_t bottom = surfaceRows - lowRow;
  if (stretched) {
    if (sourceLines <= 0) return {};
    top = top * lines / sourceLines;
    bottom = (bottom * lines + sourceLines - 1) / sourceLines;
  }
  top = std::clamp<std::int64_t>(top, 0, lines);
  bottom = std::clamp<std::int64_t>(bottom, top, lines);
  return {static_cast<int>(top), static_cast<int>(bottom)};
}

}  // namespace

void TZoetra::PaintPicture(bool whole) {
  PaintScope scope(Handle());
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(*Font());
  canvas->Brush()->Color = Color();
  const HDC dc = canvas->Handle();
  const HPALETTE previous = SelectPalette(dc, Surface->Palette().Handle, FALSE);
  RealizePalette(dc);
  TLines lines{0, Height()};
  if (!whole) {
    const TRowRange& changed = Painting.Changed;
    lines = changed.Empty() ? TLines{}
                            : LinesShowing(changed.Low, changed.High, Surface->ReadHeight(),
                                           Options.Stretchable, GetFlicHeight(), Height());
    IntersectClipRect(dc, 0, lines.top, Width(), lines.bottom);
  }
  if (lines.bottom > lines.top) {
    if (Options.Stretchable) {
      StretchBlt(dc, 0, 0, Width(), Height(), Surface->MemDC(), 0, 0,
                 GetFlicWidth(), GetFlicHeight(), SRCCOPY);
    } else {
      // BitBlt reads only what the surface has, whatever the control's size.
      BitBlt(dc, 0, 0, Width(), Height(), Surface->MemDC(), 0, 0, SRCCOPY);
    }
  }
  if (!whole) SelectClipRgn(dc, HRGN{});
  SelectPalette(dc, previous, FALSE);
  Painting.Changed = {};
  // A host that draws in OnPaint draws over the picture: the next frame
  // then needs all of it again.
  Painting.Last = TPaintedPicture{IsWindowVisible(Handle()) && !OnPaint, Handle(),
                                  TRect{Left(), Top(), Left() + Width(), Top() + Height()},
                                  Options.Stretchable, Surface->Palette().Handle};
  // After the copy, so a host can draw over the frame.
  if (OnPaint) OnPaint(this);
}

std::uint16_t TZoetra::GetSpeed() const { return Flic.Opened ? Transport.Speed : 0; }

void TZoetra::SetSpeed(std::uint16_t value) {
  if (Flic.Opened) Transport.Speed = value;
}

std::uint16_t TZoetra::GetDesignSpeed() const {
  return Flic.Opened ? static_cast<std::uint16_t>(Flic.Header.speed & 0xFFFF) : 0;
}

std::uint16_t TZoetra::GetFlicWidth() const { return Flic.Opened ? Flic.Header.width : 0; }
std::uint16_t TZoetra::GetFlicHeight() const { return Flic.Opened ? Flic.Header.height : 0; }
std::uint16_t TZoetra::GetFlicFrames() const { return Flic.Opened ? Flic.Header.frames : 0; }

std::string TZoetra::GetSound() const {
  std::string name = Transport.Sound;
  while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) {
    name.pop_back();
  }
  return name;
}

void TZoetra::SetSound(const std::string& value) {
  Transport.Sound = value;
  Transport.Sound.push_back('\0');
  Transport.SoundEnabled = !value.empty();
}

void TZoetra::SetPlayLoops(std::int32_t value) {
  if (value >= 0) Transport.PlayLoops = value;
}

std::int32_t TZoetra::GetPlayFrames() const { return Flic.Opened ? Transport.PlayFrames : 0; }

void TZoetra::SetPlayFrames(std::int32_t value) {
  if (Flic.Opened && value >= 0 && value <= Flic.Header.frames) Transport.PlayFrames = value;
}
