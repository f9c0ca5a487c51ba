// Construction, bounds, painting and the accessors of the control.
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
  SoundEnabled = false;
  Opened = false;
  SetNoPaintLoad(false);
  SetHideFlicWindow(false);
  SetNotifyMessages(true);
  SetStatusMessages(true);
  SetStretchable(false);
  SetAutoPlay(false);
  PlayLoops = 0;
  PlayFrames = 0;
}

TZoetra::~TZoetra() {
  if (Opened) Close();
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
  if (Opened || !Surface) return;
  Surface->Resize(width, height);
}

void TZoetra::Paint() {
  PaintScope scope(Handle());
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(*Font());
  canvas->Brush()->Color = Color();
  const HDC dc = canvas->Handle();
  const HPALETTE previous = SelectPalette(dc, Surface->Palette().Handle, FALSE);
  RealizePalette(dc);
  if (Stretchable) {
    StretchBlt(dc, 0, 0, Width(), Height(), Surface->MemDC(), 0, 0,
               GetFlicWidth(), GetFlicHeight(), SRCCOPY);
  } else {
    // BitBlt reads only what the surface has, whatever the control's size.
    BitBlt(dc, 0, 0, Width(), Height(), Surface->MemDC(), 0, 0, SRCCOPY);
  }
  SelectPalette(dc, previous, FALSE);
  // After the copy, so a host can draw over the frame.
  if (OnPaint) OnPaint(this);
}

std::uint16_t TZoetra::GetSpeed() const { return Opened ? Speed : 0; }

void TZoetra::SetSpeed(std::uint16_t value) {
  if (Opened) Speed = value;
}

std::uint16_t TZoetra::GetDesignSpeed() const {
  return Opened ? static_cast<std::uint16_t>(DesignSpeed & 0xFFFF) : 0;
}

std::uint16_t TZoetra::GetFlicWidth() const { return Opened ? FlicWidth : 0; }
std::uint16_t TZoetra::GetFlicHeight() const { return Opened ? FlicHeight : 0; }
std::uint16_t TZoetra::GetFlicFrames() const { return Opened ? FlicFrames : 0; }

std::string TZoetra::GetSound() const {
  std::string name = Sound;
  while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) {
    name.pop_back();
  }
  return name;
}

void TZoetra::SetSound(const std::string& value) {
  Sound = value;
  Sound.push_back('\0');
  SoundEnabled = !value.empty();
}

void TZoetra::SetPlayLoops(std::int32_t value) {
  if (value >= 0) PlayLoops = value;
}

std::int32_t TZoetra::GetPlayFrames() const { return Opened ? PlayFrames : 0; }

void TZoetra::SetPlayFrames(std::int32_t value) {
  if (Opened && value >= 0 && value <= FlicFrames) PlayFrames = value;
}
