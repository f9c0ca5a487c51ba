// A walk over the bytes of a FLIC file, for `zoetra info` and for the
// player, which refuses a damaged file with the same words.
//
// The walk reads the file through the control's own header, frame and chunk
// reads, chunk dispatch and packet grammars (Zoetra/FlicLayout.h,
// Zoetra/ChunkGrammar.h), with the same resolution of the FLI layout's zero
// frame offsets and the same end of file (the bytes the file has, up to the
// size its header claims), but in file order, frame record by frame record.
// Its grammar sink draws nothing: it checks that a chunk's data lies in the
// file and inside the chunk, and that what it draws fits the picture. It
// reads nothing outside the bytes it is given, and its work and memory grow
// with their number only.
//
// Damage is what makes the control read past what the file holds, draw
// outside the picture, meet a chunk it cannot render, or loop to the wrong
// frame. Notes are inconsistencies it plays through unharmed (a size field
// one byte above the file's length, a frame whose last padding byte is
// missing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Zoetra/FlicLayout.h"

namespace tools {

struct ChunkRecord {
  std::int64_t offset = 0;
  std::int32_t size = 0;
  std::uint16_t type = 0;
};

struct FrameRecord {
  int number = 0;  // 1-based, in file order; FlicFrames + 1 is the ring frame
  std::int64_t offset = 0;
  std::int32_t size = 0;
  std::uint16_t type = 0;
  std::uint16_t chunkCount = 0;     // as the frame header says
  std::vector<ChunkRecord> chunks;  // the chunk headers that could be read
};

// The header's fields as stored (size, magic, frames, width, height, depth,
// speed, frame1Offset, frame2Offset) are those of TFlicHeader.
struct FileReport : zoetra::detail::TFlicHeader {
  std::int64_t fileLength = 0;
  // Where the control's copy of the file ends: the file's length, or the
  // header's size when that is smaller (and at least the header).
  std::int64_t end = 0;

  // Where the control looks for frame 1 and loops back to.
  std::int64_t firstFrameAt = 0;
  std::int64_t secondFrameAt = 0;
  std::uint16_t playSpeedMs = 0;  // the delay play uses

  std::vector<FrameRecord> records;
  std::vector<std::string> damage;  // in words, in file order
  std::vector<std::string> notes;

  // False when the bytes are no FLIC file at all; notFlic says why.
  bool isFlic = true;
  std::string notFlic;

  bool Damaged() const { return !damage.empty(); }
};

FileReport ReportFile(const std::uint8_t* data, std::size_t size);

// One loop as play shows it: the header's frames times the delay play uses.
std::int64_t LoopMilliseconds(const FileReport& report);
// Frames a second at the delay play uses; 0 when play has no delay.
double FramesPerSecond(const FileReport& report);

// "FLI" (0xAF11), "FLC" (0xAF12) or "unknown".
const char* LayoutName(std::uint16_t magic);
// "BYTE_RUN", "DELTA_FLC", ... or "type N".
std::string ChunkTypeName(std::uint16_t type);
// The lines `zoetra info` prints: header fields, one line a frame record,
// then the damage and the notes.
std::vector<std::string> FormatReport(const FileReport& report);

}  // namespace tools
