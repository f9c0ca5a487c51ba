// Opening, reloading and closing a file.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "Zoetra/FlicPlayThread.h"
#include "Zoetra/Zoetra.h"
#include "platform/system.h"

using namespace platform;

std::uint16_t FlicPlaySpeed(std::uint16_t magic, std::int32_t designSpeed) {
  const std::uint32_t raw = static_cast<std::uint32_t>(designSpeed) & 0xFFFF;
  if (magic != FliMagic) return static_cast<std::uint16_t>(raw);
  const std::uint32_t ms = (raw * 1000 + 35) / 70;  // rounded to the nearest
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(ms, 0xFFFF));
}

void TZoetra::Open() {
  // The old file goes first: letting it go stops its play, whose last
  // frame may still set an error code. Nothing of it reaches the new file.
  if (Opened) ReleaseFile(/*keepFileName=*/true);
  ErrorCode = ZoetraError::None;
  if (FileName.empty() || !FileExists(FileName)) {
    ErrorCode = ZoetraError::NoSuchFile;
    if (AutoPlay) Play();
    return;
  }
  // One stream serves the header and then the bytes: a pipe or a device is
  // read once.
  if (!ReadHeader()) {
    ErrorCode = ZoetraError::NotFlic;
    if (AutoPlay) Play();
    return;
  }

  CurrentFrame = 1;
  CurrentLoop = 1;
  Opened = true;
  Status = ZoetraStatus::Loading;
  NotifyCount = 0;

  try {
    SizeSurface();
    Speed = FlicPlaySpeed(FlicMagic, DesignSpeed);
    LoadFileBuffer();
  } catch (...) {
    // A file that cannot be read, or memory that cannot be had: no file is
    // left open (the error still reaches the caller).
    ReleaseFile(/*keepFileName=*/true);
    throw;
  }

  ResolveFrameOffsets();
  NextFrameOffset = FirstFrameOffset;
  GetNextFrameHeader();
  SetVisible(!HideFlicWindow);
  // The first frame's paints run the host's OnPaint, which may let this
  // file go or delete the control: this Open is then over, and what that
  // call left stands.
  const TFileHold hold = HoldFile();
  ApplyFrameChunks(/*firstFrame=*/true, &hold);
  if (hold.Lost()) return;
  Status = ZoetraStatus::Loaded;
  if (AutoPlay) Play();
}

void TZoetra::SizeSurface() {
  if (Stretchable) {
    Surface->SetWidth(FlicWidth);
    Surface->SetHeight(FlicHeight);
  } else {
    SetWidth(FlicWidth);
    SetHeight(FlicHeight);
    // The control may already have had this size; the surface must too.
    Surface->Resize(FlicWidth, FlicHeight);
  }
  // A size the surface refuses gives no bitmap and nothing to draw into;
  // memory that cannot be had for a picture it would hold is an error.
  if (Surface->OutOfMemory()) {
    throw EOutOfMemory("Out of memory for the " + std::to_string(FlicWidth) + " x " +
                       std::to_string(FlicHeight) + " picture of \"" + FileName + "\"");
  }
  // The new bitmap starts zero-filled, so nothing needs clearing yet: a
  // BLACK chunk on a huge picture touches no memory until rows are drawn.
  DirtyLowRow = 0;
  DirtyHighRow = -1;
  // Whatever the window shows is not this file's: its first paint is whole.
  ChangedLowRow = 0;
  ChangedHighRow = -1;
  LastPaint = {};
  FrameRows = {};
  FramePaletteChanged = false;
}

std::int64_t FlicReadLimit(std::int32_t flicSize) {
  return flicSize >= FlicHeaderSize ? flicSize : std::numeric_limits<std::int32_t>::max();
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
  if (FlicHeaderIsFlic(FlicMagic, FlicWidth, FlicHeight)) return true;
  HeaderStream.reset();
  return false;
}

// Only the bytes the file really has, up to the size its header claims.
void TZoetra::LoadFileBuffer() {
  HeaderStream->SetPosition(0);
  TFileBlock block = HeaderStream->ReadBlock(FlicReadLimit(FlicSize));
  HeaderStream.reset();
  FileBuffer = std::move(block.bytes);
  FileBufferSize = static_cast<std::int32_t>(block.size);
}

void TZoetra::ShowAndPaint() {
  if (NoPaintLoad || HideFlicWindow) return;
  SetVisible(true);
  Paint();
}

void TZoetra::ReLoad() {
  ErrorCode = ZoetraError::None;
  if (!Opened) return;
  ReleaseFile(/*keepFileName=*/true);
  Open();
}

void TZoetra::Eject() {
  if (!Opened) return;
  ReleaseFile(/*keepFileName=*/false);
}

void TZoetra::Close() { Eject(); }

void TZoetra::ReleaseFile(bool keepFileName) {
  // A paused play is not stopped, and a play cannot be stopped from inside
  // one of its frames: their thread is abandoned instead, so that it never
  // runs again nor touches the buffer released below.
  if (Status == ZoetraStatus::Playing && !InFrameCall) Stop();
  if (Status == ZoetraStatus::Playing || Status == ZoetraStatus::Paused) {
    AbandonPlayThread();
  }
  HeaderStream.reset();
  SoundEnabled = false;
  Opened = false;
  NotifyCount = 0;
  CurrentFrame = 0;
  CurrentLoop = 0;
  FileBuffer.reset();
  FileBufferSize = 0;
  if (!keepFileName) FileName.clear();
  Status = ZoetraStatus::NoFile;
  ++*FileTurn;
}
