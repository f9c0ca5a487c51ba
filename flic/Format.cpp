// Reads of the FLIC layout.
#include "flic/Format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zoetra::flic {
namespace {

// A header source over bytes that hold the whole 128-byte header.
struct THeaderBytes {
  // Neither read checks a bound, so this must point at all 128 bytes. The furthest field is frame
  // 2's offset, bytes 84 to 87.
  const std::uint8_t* bytes;
  std::int32_t Integer(int at) const { return LoadInteger(bytes + at); }
  std::uint16_t Word(int at) const { return LoadWord(bytes + at); }
};

}  // namespace

FlicHeader ReadFlicHeader(const std::uint8_t* file, std::size_t size) {
  // Zeroed first, so a short or null file still gives a full header: a field cut off reads as its
  // stored bytes with zeros above them, and a missing magic as 0, which is no known layout.
  std::uint8_t header[FlicHeaderSize] = {};
  if (file != nullptr) std::memcpy(header, file, std::min<std::size_t>(size, sizeof header));
  THeaderBytes source{header};
  return ReadFlicHeader(source);
}

std::uint16_t FlicPlaySpeed(std::uint16_t magic, std::int32_t speed) {
  // Only the low word counts, so a negative speed cannot come through as one.
  const std::uint32_t raw = static_cast<std::uint32_t>(speed) & 0xFFFF;
  if (magic != FliMagic) return static_cast<std::uint16_t>(raw);
  // Half the divisor is added before dividing: 5 gives 5035 / 70 = 71 ms. The largest raw, 65535,
  // makes 65535035, which fits 32 bits.
  const std::uint32_t ms = (raw * 1000 + 35) / 70;  // rounded to the nearest
  // From 4588 up (65543 ms) the result no longer fits a word and stays at 65535.
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(ms, 0xFFFF));
}

std::uint16_t FlicPlaySpeed(const FlicHeader& header) {
  if (header.headerSize == FlicShortHeaderSize) return FlicPlaySpeed(FliMagic, 5);
  return FlicPlaySpeed(header.magic, header.speed);
}

std::int64_t FlicReadLimit(std::int32_t size) {
  // Negative sizes take the upper limit too.
  return size >= FlicHeaderSize ? size : std::numeric_limits<std::int32_t>::max();
}

std::int64_t SkipOtherRecords(const std::uint8_t* file, std::int64_t size, std::int64_t offset) {
  FlicFrameHeader record;
  // The read must come first, since it fills the record that the other two tests look at.
  while (ReadFrameHeader(file, size, offset, record) && !IsFrameRecord(record.type) &&
         record.size >= FlicFrameHeaderSize) {
    // The sum is kept in 64 bits, as a claimed size may lead far past the file's end. The next
    // read then fails, and that offset is returned as it is.
    offset += record.size;
  }
  return offset;
}

namespace {

std::int32_t ToOffset(std::int64_t offset) {
  // A clamped offset is still at or past any 32-bit file size, so header reads there fail as they
  // would have at the true one.
  return static_cast<std::int32_t>(std::min<std::int64_t>(offset, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

FlicFrameOffsets ResolveFlicFrameOffsets(const std::uint8_t* file, std::int32_t size,
                                         std::int32_t storedFirst, std::int32_t storedSecond) {
  FlicFrameOffsets offsets{storedFirst != 0 ? storedFirst : FlicHeaderSize, storedSecond};
  // An offset inside the header is no record's place: it is read as it is,
  // and that is damage.
  if (offsets.first >= FlicHeaderSize) offsets.first = ToOffset(SkipOtherRecords(file, size, offsets.first));
  if (storedSecond != 0) return offsets;
  offsets.second = offsets.first;
  FlicFrameHeader frame;
  if (!ReadFrameHeader(file, size, offsets.first, frame)) return offsets;
  // A negative size may put this before the file, where the search stops at once; the test below
  // then drops the result.
  const std::int64_t after = SkipOtherRecords(file, size, std::int64_t{offsets.first} + frame.size);
  // With frame 1 at 128 and 100 bytes long, a 228-byte file has nothing at 228, so the second
  // offset stays 128. The bound also makes the cast below fit.
  if (frame.size >= FlicFrameHeaderSize && after < size) {
    offsets.second = static_cast<std::int32_t>(after);
  }
  return offsets;
}

FlicFrameOffsets ResolveFlicFrameOffsets(const std::uint8_t* file, std::int32_t size,
                                         const FlicHeader& header) {
  if (header.headerSize == FlicShortHeaderSize) {
    // Being below 128, the 12 is kept without a search; the header was told by the frame type at
    // 16, so a frame is known to start here. The 0 has the second frame worked out from frame 1's
    // size.
    return ResolveFlicFrameOffsets(file, size, FlicShortHeaderSize, 0);
  }
  return ResolveFlicFrameOffsets(file, size, header.frame1Offset, header.frame2Offset);
}

std::int32_t CountFlicFrameRecords(const std::uint8_t* file, std::int32_t size,
                                   std::int32_t first) {
  std::int32_t records = 0;
  FlicFrameHeader frame;
  for (std::int64_t at = SkipOtherRecords(file, size, first); ReadFrameHeader(file, size, at, frame);
       at = SkipOtherRecords(file, size, at + frame.size)) {
    // Counted before its size is tested, so a damaged last record is included.
    ++records;
    // Without this stop a size of 0 would read the same record for ever.
    if (frame.size < FlicFrameHeaderSize) break;
  }
  return records;
}

const char* LayoutName(std::uint16_t magic) {
  if (magic == FliMagic) return "FLI";
  if (magic == FlcMagic) return "FLC";
  if (magic == FlhMagic) return "FLH";
  return "unknown";
}

std::string RecordTypeName(std::uint16_t type) {
  switch (type) {
    case FlicRecord::Frame: return "frame";
    case FlicRecord::GameFrame: return "frame (0xF5FA)";
    case FlicRecord::Prefix: return "prefix";
    case FlicRecord::SegmentTable: return "segment table";
    case FlicRecord::HuffmanTable: return "Huffman table";
    case FlicRecord::Script: return "script";
    case FlicRecord::Sound: return "sound";
    default: {
      char name[32];
      std::snprintf(name, sizeof name, "record type 0x%04X", type);
      return name;
    }
  }
}

const char* PixelsName(FlicPixels pixels) {
  switch (pixels) {
    case FlicPixels::Indexed8: return "8-bit indexes";
    case FlicPixels::Rgb555: return "15-bit RGB 5-5-5";
    case FlicPixels::Rgb565: return "16-bit RGB 5-6-5";
    case FlicPixels::Bgr24: return "24-bit RGB";
  }
  // Reached only by a value outside the enumeration.
  return "8-bit indexes";
}

std::string ChunkTypeName(std::uint16_t type) {
  switch (type) {
    case FlicChunk::Color256: return "COLOR_256";
    case FlicChunk::DeltaFlc: return "DELTA_FLC";
    case FlicChunk::Color64: return "COLOR_64";
    case FlicChunk::DeltaFli: return "DELTA_FLI";
    case FlicChunk::Black: return "BLACK";
    case FlicChunk::ByteRun: return "BYTE_RUN";
    case FlicChunk::FliCopy: return "FLI_COPY";
    case FlicChunk::PStamp: return "PSTAMP";
    case FlicChunk::WordRun: return "FLI_WRUN";
    case FlicChunk::LinearDelta: return "FLI_SBSRSC";
    case FlicChunk::DtaBrun: return "DTA_BRUN";
    case FlicChunk::DtaCopy: return "DTA_COPY";
    case FlicChunk::DtaLc: return "DTA_LC";
    default: return "type " + std::to_string(type);
  }
}

}  // namespace zoetra::flic
