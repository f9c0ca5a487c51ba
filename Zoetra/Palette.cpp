// Palette chunks: COLOR_256 (components 0-255) and COLOR_64 (0-63), both a
// packet count and packets of (skip, count, count x R G B), decoded into the
// palette store FlicPalette.
//
// Damage: a packet whose header or colours are not all in the buffer writes
// nothing and ends the chunk with ErrorCode 772. Colours that would land
// past entry 255 are dropped and end the chunk (a conforming file has none),
// without an error code.
#include <algorithm>

#include "Zoetra/BufferReader.h"
#include "Zoetra/Zoetra.h"

using namespace zoetra::detail;

namespace {
constexpr std::int32_t kEntries = 256;
}  // namespace

// COLOR_64 components are shifted left by 2 (63 -> 252) and cut to 8 bits.
void TZoetra::DecodePaletteChunk(int shift) {
  std::int32_t cursor = ChunkDataOffset;
  TBufferReader in(FileData(), FileBufferSize, cursor);
  if (!in.Word(LinePackets)) {
    ErrorCode = ZoetraError::Damaged;
    return;
  }
  ByteCursor = cursor;

  platform::PALETTEENTRY* entries = FlicPalette->LogPalette.palPalEntry;
  std::int32_t index = 0;
  for (std::int32_t packet = 0; packet < LinePackets; ++packet) {
    GetPalPacketHeader();
    if (PacketCount == 0) return;  // header cut short; 772 already set
    index += PacketSkip;
    if (index >= kEntries) return;
    const std::int32_t kept = std::min<std::int32_t>(PacketCount, kEntries - index);

    TBufferReader colours(FileData(), FileBufferSize, ByteCursor);
    const std::uint8_t* rgb = colours.Bytes(3 * kept);
    if (rgb == nullptr) {
      ErrorCode = ZoetraError::Damaged;
      return;
    }
    for (std::int32_t i = 0; i < kept; ++i, rgb += 3) {
      platform::PALETTEENTRY& e = entries[index + i];
      e.peRed = static_cast<std::uint8_t>(rgb[0] << shift);
      e.peGreen = static_cast<std::uint8_t>(rgb[1] << shift);
      e.peBlue = static_cast<std::uint8_t>(rgb[2] << shift);
      e.peFlags = 0;
    }
    if (kept < PacketCount) return;
    index += kept;
  }
}

// PacketCount is 1 to 256 for a packet read; 0 says the header was not in
// the buffer (and ErrorCode is then 772).
void TZoetra::GetPalPacketHeader() {
  TBufferReader in(FileData(), FileBufferSize, ByteCursor);
  const std::uint8_t* header = in.Bytes(2);
  if (header == nullptr) {
    PacketSkip = 0;
    PacketCount = 0;
    ErrorCode = ZoetraError::Damaged;
    return;
  }
  PacketSkip = header[0];
  PacketCount = header[1] == 0 ? 256 : header[1];
}

void TZoetra::DecodePalette256() { DecodePaletteChunk(0); }

void TZoetra::DecodePalette() { DecodePaletteChunk(2); }
