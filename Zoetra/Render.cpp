// Rendering one frame after the first: the next frame record's chunks, in
// file order, each handed to its decoder. Painting and counting are the
// callers' affair. The walk of frame 1 in Open goes through the same
// dispatch.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Zoetra/FlicLayout.h"
#include "Zoetra/Zoetra.h"

void TZoetra::RenderNextFrame() {
  FrameRows = {};
  FramePaletteChanged = false;
  GetNextFrameHeader();
  ApplyFrameChunks(/*firstFrame=*/false, /*hold=*/nullptr);
}

// Open's walk of frame 1 decodes no delta (770: nothing lies under frame 1),
// takes unknown types for 771 and shows and paints the control after each
// image chunk; later frames decode every type they know and take unknown
// ones for 770. A chunk whose header is not in the file ends the frame, and
// so does a hold on the file that the first frame's paints lost (after
// that, no field may be read).
void TZoetra::ApplyFrameChunks(bool firstFrame, const TFileHold* hold) {
  struct TApply {
    TZoetra& z;
    bool first;
    void Palette() { z.ApplyPaletteChunk(); }
    void DeltaFlc() { first ? Refuse() : z.DecodeSS2Chunk(); }
    void DeltaFli() { first ? Refuse() : z.DecodeLCChunk(); }
    void Black() {
      z.ClearSurface();
      Shown();
    }
    void ByteRun() {
      z.DecodeBRUNChunk();
      Shown();
    }
    void FliCopy() {
      z.DecodeCopyChunk();
      Shown();
    }
    void PStamp() {}
    void Unknown() {
      z.ErrorCode = first ? ZoetraError::UnknownFirstChunk : ZoetraError::ChunkNotRendered;
    }
    void Refuse() { z.ErrorCode = ZoetraError::ChunkNotRendered; }
    void Shown() {
      if (first) z.ShowAndPaint();
    }
  } apply{*this, firstFrame};
  for (std::int32_t i = 0; !(hold && hold->Lost()) && i < FrameChunks; ++i) {
    if (!GetNextChunk()) break;
    zoetra::detail::DispatchChunk(ChunkType, apply);
  }
}

void TZoetra::ApplyPaletteChunk() {
  if (ChunkType == FlicChunk::Color256) {
    DecodePalette256();
  } else {
    DecodePalette();
  }
  // At once, so the frame is painted in its own colours.
  Surface->SetPalette(FlicPalette->LogPalette);
  FramePaletteChanged = true;
}

namespace {

// Widens the row range [low, high] (empty when low > high) to take in
// [from, to].
void TakeInRows(std::int32_t& low, std::int32_t& high, std::int32_t from, std::int32_t to) {
  if (low > high) {
    low = from;
    high = to;
    return;
  }
  low = std::min(low, from);
  high = std::max(high, to);
}

}  // namespace

void TZoetra::MarkRowsWritten(std::int32_t lowRow, std::int32_t highRow) {
  TakeInRows(DirtyLowRow, DirtyHighRow, lowRow, highRow);
  TakeInRows(ChangedLowRow, ChangedHighRow, lowRow, highRow);
  TakeInRows(FrameRows.Low, FrameRows.High, lowRow, highRow);
}

void TZoetra::MarkSurfaceDirty() {
  MarkRowsWritten(0, Surface->ReadHeight() - 1);
}

void TZoetra::ClearSurface() {
  std::uint8_t* pixels = Surface->Pixels();
  const std::int64_t stride = Surface->Stride();
  const std::int64_t rows = std::int64_t{DirtyHighRow} - DirtyLowRow + 1;
  if (pixels != nullptr && rows > 0) {
    const std::int64_t begin = std::int64_t{DirtyLowRow} * stride;
    const std::int64_t size =
        std::min<std::int64_t>(rows * stride, Surface->ImageSize() - begin);
    if (begin >= 0 && size > 0) {
      std::memset(pixels + begin, 0, static_cast<std::size_t>(size));
      TakeInRows(ChangedLowRow, ChangedHighRow, DirtyLowRow, DirtyHighRow);
      TakeInRows(FrameRows.Low, FrameRows.High, DirtyLowRow, DirtyHighRow);
    }
  }
  DirtyLowRow = 0;
  DirtyHighRow = -1;
}
