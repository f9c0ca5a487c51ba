// Rendering frames: the decoder walks the file's records and draws into the
// surface; the control sets its error code from what each step met, takes
// the colours to the surface, and keeps the rows still to be painted. The
// walk of frame 1 in Open is the same walk, a chunk at a time, so that the
// control can be shown and painted after each image chunk.
#include <algorithm>
#include <cstdint>

#include "Zoetra/Zoetra.h"
#include "platform/system.h"

using namespace zoetra::flic;

namespace {

// Surface rows are bottom-up: FLIC line y is row height - 1 - y.
TRowRange RowsOf(const LineRange& lines, std::int32_t height) {
  if (lines.Empty()) return {};
  return {height - 1 - lines.last, height - 1 - lines.first};
}

void TakeInRows(TRowRange& range, const TRowRange& rows) {
  if (rows.Empty()) return;
  if (range.Empty()) {
    range = rows;
    return;
  }
  range.Low = std::min(range.Low, rows.Low);
  range.High = std::max(range.High, rows.High);
}

}  // namespace

PictureView TZoetra::SurfaceView() const {
  const std::int32_t width = Flic.Header.width;
  const std::int32_t height = Flic.Header.height;
  // The surface keeps the animation's size while a file is open; one that
  // has no bitmap holds nothing.
  if (!Surface->Pixels() || Surface->ReadWidth() != width || Surface->ReadHeight() != height ||
      Surface->TrueColour()) {
    return {};
  }
  const std::ptrdiff_t stride = Surface->Stride();
  return {Surface->Pixels() + (height - 1) * stride, -stride, width, height};
}

RgbPictureView TZoetra::RgbSurfaceView() const {
  const std::int32_t width = Flic.Header.width;
  const std::int32_t height = Flic.Header.height;
  if (!Surface->Pixels() || Surface->ReadWidth() != width || Surface->ReadHeight() != height ||
      !Surface->TrueColour()) {
    return {};
  }
  const std::ptrdiff_t stride = Surface->Stride() / 4;
  auto* pixels = reinterpret_cast<std::uint32_t*>(Surface->Pixels());
  return {pixels + (height - 1) * stride, -stride, width, height};
}

std::uint16_t TZoetra::GetFlicDepth() const {
  switch (Flic.Header.pixels) {
    case FlicPixels::Rgb555: return 15;
    case FlicPixels::Rgb565: return 16;
    case FlicPixels::Bgr24: return 24;
    case FlicPixels::Indexed8: break;
  }
  return Flic.Header.depth;
}

TFlicPicture TZoetra::GetPicture() const {
  TFlicPicture picture;
  if (!Flic.Opened) return picture;
  if (FlicTrueColour(Flic.Header.pixels)) {
    const RgbPictureView& view = Flic.RgbView;
    picture.rgb = view.pixels;
    picture.rgbStride = view.stride;
    picture.width = view.pixels ? view.width : 0;
    picture.height = view.pixels ? view.height : 0;
    return picture;
  }
  const PictureView& view = Flic.View;
  picture.pixels = view.pixels;
  picture.stride = view.stride;
  picture.width = view.pixels ? view.width : 0;
  picture.height = view.pixels ? view.height : 0;
  // The colours Paint shows the picture through: the bitmap's colour
  // table, or without a bitmap the surface palette's.
  platform::RGBQUAD table[256];
  if (Surface->Bitmap() && platform::GetDIBColorTable(Surface->MemDC(), 0, 256, table) == 256) {
    for (std::size_t i = 0; i < picture.colours.size(); ++i)
      picture.colours[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue};
  } else {
    const TLogPalette256& log = Surface->Palette().LogPalette;
    for (std::size_t i = 0; i < picture.colours.size(); ++i)
      picture.colours[i] = {log.palPalEntry[i].peRed, log.palPalEntry[i].peGreen,
                            log.palPalEntry[i].peBlue};
  }
  return picture;
}

void TZoetra::RenderNextFrame() {
  if (!Flic.Decoder) return;
  ApplyFrameChunks(/*hold=*/nullptr);
}

TRowRange TZoetra::GetFrameRows() const {
  if (!Flic.Decoder) return {};
  return RowsOf(Flic.Decoder->Frame().lines, Flic.Header.height);
}

bool TZoetra::GetFramePaletteChanged() const {
  return Flic.Decoder && Flic.Decoder->Frame().paletteChanged;
}

std::int32_t TZoetra::GetFirstFrameOffset() const {
  return Flic.Decoder ? Flic.Decoder->FirstFrameOffset() : Flic.Header.frame1Offset;
}

std::int32_t TZoetra::GetSecondFrameOffset() const {
  return Flic.Decoder ? Flic.Decoder->SecondFrameOffset() : Flic.Header.frame2Offset;
}

void TZoetra::TakeIssue(FlicIssue issue) {
  switch (issue) {
    case FlicIssue::None:
      return;
    case FlicIssue::NotRendered:
      ErrorCode = ZoetraError::ChunkNotRendered;
      return;
    case FlicIssue::UnknownInFirstFrame:
      ErrorCode = ZoetraError::UnknownFirstChunk;
      return;
    case FlicIssue::Damaged:
      ErrorCode = ZoetraError::Damaged;
      return;
  }
}

template <class Work>
bool TZoetra::ReadFile(Work&& work) {
  if (!Flic.Buffer.Mapped()) {
    work();
    return true;
  }
  if (platform::GuardedRead(work)) return true;
  Flic.Decoder->Cut(Flic.Buffer.StillHeld());
  Flic.Replay.Forget();
  ErrorCode = ZoetraError::Damaged;
  if (Status == ZoetraStatus::Playing) Stop();  // from inside the frame: play ends after it
  return false;
}

// Frame 1 (Open's walk) goes a chunk at a time: it shows and paints the
// control after each image chunk, and those paints run the host's OnPaint,
// which may let the file go; after a hold that was lost no field may be
// read, so the loop looks at the hold first. A later frame is decoded
// whole; its error code is the last issue it met, as it would be were it
// set at each.
void TZoetra::ApplyFrameChunks(const TFileHold* hold) {
  FlicDecoder& decoder = *Flic.Decoder;
  const bool trueColour = decoder.TrueColour();
  if (!decoder.AtFirstFrame()) {
    if (trueColour) [[unlikely]] {
      if (!ReadFile([&] { Flic.Replay.DecodeFrame(decoder, Flic.RgbView); })) return;
    } else if (!ReadFile([&] { Flic.Replay.DecodeFrame(decoder, Flic.View); })) {
      return;
    }
    const FlicFrameInfo& frame = decoder.Frame();
    TakeIssue(frame.issue);
    if (frame.paletteChanged) ApplyPalette();
    MarkLinesChanged(frame.lines);
    return;
  }
  if (!ReadFile([&] { decoder.GetNextFrameHeader(); })) return;
  TakeIssue(decoder.LastIssue());
  bool more = true;
  while (!(hold && hold->Lost()) && ReadFile([&] { more = decoder.GetNextChunk(); }) && more) {
    if (!ReadFile([&] {
          if (trueColour) {
            decoder.ApplyChunk(Flic.RgbView);
          } else {
            decoder.ApplyChunk(Flic.View);
          }
        })) {
      return;
    }
    TakeIssue(decoder.LastIssue());
    const std::uint16_t type = decoder.Chunk().type;
    if (!trueColour && (type == FlicChunk::Color256 || type == FlicChunk::Color64)) ApplyPalette();
    if (type == FlicChunk::Black || type == FlicChunk::ByteRun || type == FlicChunk::FliCopy ||
        (trueColour && (type == FlicChunk::DtaBrun || type == FlicChunk::DtaCopy))) {
      MarkLinesChanged(decoder.Frame().lines);
      ShowAndPaint();
    }
  }
  // A chunk header that does not lie in the file ends the frame.
  if (!(hold && hold->Lost())) TakeIssue(decoder.LastIssue());
}

void TZoetra::ApplyPalette() {
  const Palette& colours = Flic.Decoder->GetPalette();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    platform::PALETTEENTRY& e = FlicPalette->LogPalette.palPalEntry[i];
    e = {colours[i].r, colours[i].g, colours[i].b, 0};
  }
  // At once, so the frame is painted in its own colours.
  Surface->SetPalette(FlicPalette->LogPalette);
}

void TZoetra::MarkLinesChanged(const LineRange& lines) {
  TakeInRows(Painting.Changed, RowsOf(lines, Flic.Header.height));
}
