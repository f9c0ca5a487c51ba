// The FLIC format's codes and layout: what the control reads and the writer
// writes. All integers in a FLIC file are little-endian.
//
//   file header   128 bytes: size (4), magic (2), frames (2), width (2),
//                 height (2), depth (2), flags (2), speed (4), ...,
//                 offset of frame 1 at 80 (4), of frame 2 at 84 (4)
//   frame record  16-byte header: size (4), type 0xF1FA (2), chunks (2),
//                 8 reserved; then its chunks
//   chunk         6-byte header: size (4, header included), type (2); data
#pragma once

#include <cstdint>

// FLIC chunk types.
namespace FlicChunk {
constexpr std::uint16_t Color256 = 4;
constexpr std::uint16_t DeltaFlc = 7;
constexpr std::uint16_t Color64 = 11;
constexpr std::uint16_t DeltaFli = 12;
constexpr std::uint16_t Black = 13;
constexpr std::uint16_t ByteRun = 15;
constexpr std::uint16_t FliCopy = 16;
constexpr std::uint16_t PStamp = 18;
}  // namespace FlicChunk

constexpr std::int32_t FlicHeaderSize = 128;
constexpr std::int32_t FlicFrameHeaderSize = 16;
constexpr std::int32_t FlicChunkHeaderSize = 6;
constexpr std::uint16_t FliMagic = 0xAF11;
constexpr std::uint16_t FlcMagic = 0xAF12;
constexpr std::uint16_t FlicFrameType = 0xF1FA;

// Where the file header keeps its fields.
namespace FlicHeaderField {
constexpr int Size = 0;
constexpr int Magic = 4;
constexpr int Frames = 6;
constexpr int Width = 8;
constexpr int Height = 10;
constexpr int Depth = 12;
constexpr int Flags = 14;
constexpr int Speed = 16;
constexpr int AspectX = 38;
constexpr int AspectY = 40;
constexpr int FirstFrame = 80;
constexpr int SecondFrame = 84;
}  // namespace FlicHeaderField
