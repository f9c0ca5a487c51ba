// Opening, reloading and closing a file.
#include <algorithm>
#include <cstdint>
#include <string>

#include "Zoetra/FlicPlayThread.h"
#include "Zoetra/Zoetra.h"
#include "platform/system.h"

using namespace platform;
using namespace zoetra::flic;

namespace {

// The header's positioned reads, through the stream on the file.
struct THeaderStream {
  TSmartFileStream& stream;
  std::int32_t Integer(int at) {
    stream.SetPosition(at);
    return stream.ReadInteger();
  }
  std::uint16_t Word(int at) {
    stream.SetPosition(at);
    return stream.ReadWord();
  }
};

}  // namespace

void TZoetra::Open() {
  // The old file goes first: letting it go stops its play, whose last
  // frame may still set an error code. Nothing of it reaches the new file.
  if (Flic.Opened) ReleaseFile(/*keepFileName=*/true);
  ErrorCode = ZoetraError::None;
  if (FileName.empty() || !FileExists(FileName)) {
    ErrorCode = ZoetraError::NoSuchFile;
    if (Options.AutoPlay) Play();
    return;
  }
  // One stream serves the header and then the bytes: a pipe or a device is
  // read once.
  if (!ReadHeader()) {
    ErrorCode = ZoetraError::NotFlic;
    if (Options.AutoPlay) Play();
    return;
  }

  Transport.CurrentFrame = 1;
  Transport.CurrentLoop = 1;
  Flic.Opened = true;
  Status = ZoetraStatus::Loading;
  NotifyCount = 0;

  try {
    SizeSurface();
    Flic.View = SurfaceView();
    Flic.RgbView = RgbSurfaceView();
    Transport.Speed = FlicPlaySpeed(Flic.Header);
    LoadFileBuffer();
  } catch (...) {
    // A file that cannot be read, or memory that cannot be had: no file is
    // left open (the error still reaches the caller).
    ReleaseFile(/*keepFileName=*/true);
    throw;
  }

  // The decoder starts from the colours the palette store holds, so that
  // entries no colour chunk sets keep them.
  Flic.Decoder.emplace(Flic.Buffer.bytes.get(), Flic.Buffer.size);
  Palette colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const PALETTEENTRY& e = FlicPalette->LogPalette.palPalEntry[i];
    colours[i] = {e.peRed, e.peGreen, e.peBlue};
  }
  Flic.Decoder->SetPalette(colours);
  SetVisible(!Options.HideFlicWindow);
  // The first frame's paints run the host's OnPaint, which may let this
  // file go or delete the control: this Open is then over, and what that
  // call left stands.
  const TFileHold hold = HoldFile();
  ApplyFrameChunks(&hold);
  if (hold.Lost()) return;
  Status = ZoetraStatus::Loaded;
  if (Options.AutoPlay) Play();
}

void TZoetra::GetFlicHeader() {
  THeaderStream source{*HeaderStream};
  Flic.Header = ReadFlicHeader(source);
}

void TZoetra::SizeSurface() {
  const std::uint16_t width = Flic.Header.width;
  const std::uint16_t height = Flic.Header.height;
  // True colours for a hi-colour file, 8-bit indexes for any other.
  Surface->SetTrueColour(FlicTrueColour(Flic.Header.pixels));
  if (Options.Stretchable) {
    Surface->SetWidth(width);
    Surface->SetHeight(height);
  } else {
    SetWidth(width);
    SetHeight(height);
    // The control may already have had this size; the surface must too.
    Surface->Resize(width, height);
  }
  // A size the surface refuses gives no bitmap and nothing to draw into;
  // memory that cannot be had for a picture it would hold is an error.
  if (Surface->OutOfMemory()) {
    throw EOutOfMemory("Out of memory for the " + std::to_string(width) + " x " +
                       std::to_string(height) + " picture of \"" + FileName + "\"");
  }
  // The new bitmap starts zero-filled, as the decoder expects; whatever
  // the window shows is not this file's, so its first paint is whole.
  Painting = {};
}

// HeaderStream stays open for LoadFileBuffer. A header that is no FLIC
// file's is refused before anything else is read: nothing that follows
// could be shown, and a stream such as /dev/zero never ends.
bool TZoetra::ReadHeader() {
  HeaderStream = std::make_unique<TSmartFileStream>(FileName, fmOpenRead);
  try {
    GetFlicHeader();
  } catch (...) {
    HeaderStream.reset();
    throw;
  }
  if (FlicHeaderIsFlic(Flic.Header)) return true;
  HeaderStream.reset();
  return false;
}

// Only the bytes the file really has, up to the size its header claims:
// a regular file mapped, a stream read once.
void TZoetra::LoadFileBuffer() {
  HeaderStream->SetPosition(0);
  Flic.Buffer = HeaderStream->MapBlock(FlicReadLimit(Flic.Header.size));
  HeaderStream.reset();
}

void TZoetra::ShowAndPaint() {
  if (Options.NoPaintLoad || Options.HideFlicWindow) return;
  SetVisible(true);
  Paint();
}

void TZoetra::ReLoad() {
  ErrorCode = ZoetraError::None;
  if (!Flic.Opened) return;
  ReleaseFile(/*keepFileName=*/true);
  Open();
}

void TZoetra::Eject() {
  if (!Flic.Opened) return;
  ReleaseFile(/*keepFileName=*/false);
}

void TZoetra::Close() { Eject(); }

void TZoetra::ReleaseFile(bool keepFileName) {
  // A paused play is not stopped, and a play cannot be stopped from inside
  // one of its frames: their thread is abandoned instead, so that it never
  // runs again nor touches the bytes released below.
  if (Status == ZoetraStatus::Playing && !Transport.InFrameCall) Stop();
  if (Status == ZoetraStatus::Playing || Status == ZoetraStatus::Paused) {
    AbandonPlayThread();
  }
  HeaderStream.reset();
  Transport.SoundEnabled = false;
  Flic.Opened = false;
  NotifyCount = 0;
  Transport.CurrentFrame = 0;
  Transport.CurrentLoop = 0;
  Flic.Decoder.reset();
  Flic.Replay.Forget();
  Flic.View = {};
  Flic.RgbView = {};
  Flic.Buffer = {};
  if (!keepFileName) FileName.clear();
  Status = ZoetraStatus::NoFile;
  ++*FileTurn;
}
