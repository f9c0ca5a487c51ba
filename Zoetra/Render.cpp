// Rendering one frame after the first: the next frame record's chunks, in
// file order, each handed to its decoder. Painting and counting are the
// callers' affair.
#include "Zoetra/Zoetra.h"

void TZoetra::RenderNextFrame() {
  GetNextFrameHeader();
  for (std::int32_t i = 0; i < FrameChunks; ++i) {
    if (!GetNextChunk()) break;  // the rest of the frame is not in the file
    switch (ChunkType) {
      case FlicChunk::Color256:
        DecodePalette256();
        // Set at once, so the frame is painted in its own colours.
        Surface->SetPalette(FlicPalette->LogPalette);
        break;
      case FlicChunk::Color64:
        DecodePalette();
        Surface->SetPalette(FlicPalette->LogPalette);
        break;
      case FlicChunk::DeltaFlc:
        DecodeSS2Chunk();
        break;
      case FlicChunk::DeltaFli:
        DecodeLCChunk();
        break;
      case FlicChunk::Black:
        Surface->Clear();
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
