// Palette chunks: COLOR_256 (components 0-255) and COLOR_64 (0-63), both a
// packet count and packets of (skip, count, count x R G B), decoded into the
// palette store FlicPalette.
//
// Damage: a packet whose header or colours are not all in the buffer writes
// nothing and ends the chunk with ErrorCode 772. Colours that would land
// past entry 255 are dropped and end the chunk (a conforming file has none),
// without an error code.
#include "Zoetra/BufferReader.h"
#include "Zoetra/ChunkGrammar.h"
#include "Zoetra/Zoetra.h"

using namespace zoetra::detail;

namespace {

// Writes the colours into the store; COLOR_64 components are shifted left
// by 2 (63 -> 252) and cut to 8 bits.
struct TStoreColours {
  platform::PALETTEENTRY* entries;
  int shift;
  std::uint16_t& linePackets;
  std::uint16_t& packetSkip;
  std::uint16_t& packetCount;

  void Packets(std::uint16_t count) { linePackets = count; }
  void Packet(std::uint16_t skip, std::uint16_t count) {
    packetSkip = skip;
    packetCount = count;
  }
  bool PastLastEntry() const { return true; }  // the colours that fit still land
  void Colours(std::int32_t index, const std::uint8_t* rgb, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i, rgb += 3) {
      platform::PALETTEENTRY& e = entries[index + i];
      e.peRed = static_cast<std::uint8_t>(rgb[0] << shift);
      e.peGreen = static_cast<std::uint8_t>(rgb[1] << shift);
      e.peBlue = static_cast<std::uint8_t>(rgb[2] << shift);
      e.peFlags = 0;
    }
  }
};

}  // namespace

void TZoetra::DecodePaletteChunk(int shift) {
  TBufferReader in(FileData(), FileBufferSize, ChunkDataOffset);
  TStoreColours store{FlicPalette->LogPalette.palPalEntry, shift, LinePackets, PacketSkip,
                      PacketCount};
  const TGrammarEnd end = ReadPaletteChunk(in, store);
  ByteCursor = in.Cursor();
  if (end == TGrammarEnd::DataEnds) ErrorCode = ZoetraError::Damaged;
}

// PacketCount is 1 to 256 for a packet read; 0 says the header was not in
// the buffer (and ErrorCode is then 772).
void TZoetra::GetPalPacketHeader() {
  TBufferReader in(FileData(), FileBufferSize, ByteCursor);
  const bool read = ReadPalPacketHeader(in, PacketSkip, PacketCount);
  ByteCursor = in.Cursor();
  if (!read) {
    PacketSkip = 0;
    PacketCount = 0;
    ErrorCode = ZoetraError::Damaged;
  }
}

void TZoetra::DecodePalette256() { DecodePaletteChunk(0); }

void TZoetra::DecodePalette() { DecodePaletteChunk(2); }
