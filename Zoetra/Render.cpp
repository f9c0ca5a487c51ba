// Rendering one frame after the first: the next frame record's chunks, in
// file order, each handed to its decoder. Painting and counting are the
// callers' affair.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Zoetra/Zoetra.h"

void TZoetra::RenderNextFrame() {
  GetNextFrameHeader();
  for (std::int32_t i = 0; i < FrameChunks; ++i) {
    if (!GetNextChunk()) break;  // the rest of the frame is not in the file
    switch (ChunkType) {
      case FlicChunk::Color256:
      case FlicChunk::Color64:
        ApplyPaletteChunk();
        break;
      case FlicChunk::DeltaFlc:
        DecodeSS2Chunk();
        break;
      case FlicChunk::DeltaFli:
        DecodeLCChunk();
        break;
      case FlicChunk::Black:
        ClearSurface();
        break;
      case FlicChunk::ByteRun:
        DecodeBRUNChunk();
        break;
      case FlicChunk::FliCopy:
        DecodeCopyChunk();
        break;
      case FlicChunk::PStamp:
        break;
      default:
        ErrorCode = ZoetraError::ChunkNotRendered;
        break;
    }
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
}

void TZoetra::MarkRowsWritten(std::int32_t lowRow, std::int32_t highRow) {
  if (DirtyLowRow > DirtyHighRow) {
    DirtyLowRow = lowRow;
    DirtyHighRow = highRow;
    return;
  }
  DirtyLowRow = std::min(DirtyLowRow, lowRow);
  DirtyHighRow = std::max(DirtyHighRow, highRow);
}

void TZoetra::MarkSurfaceDirty() {
  DirtyLowRow = 0;
  DirtyHighRow = Surface->ReadHeight() - 1;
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
    }
  }
  DirtyLowRow = 0;
  DirtyHighRow = -1;
}
