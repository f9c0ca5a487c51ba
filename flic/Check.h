// The checking pass: a walk over the bytes of a FLIC file, behind `zoetra
// info` and the warnings of the other commands, which name damage in the
// same words.
//
// The walk reads the file through the decoders' own header, frame and chunk
// reads, chunk dispatch and packet grammars, with the same resolution of the
// FLI layout's zero frame offsets and the same end of file (the bytes the
// file has, up to the size its header claims), but in file order, frame
// record by frame record.
// Its grammar sink draws nothing: it checks that a chunk's data lies in the
// file and inside the chunk, and that what it draws fits the picture. It
// reads nothing outside the bytes it is given, and its work and memory grow
// with their number only.
//
// Damage is what makes a decoder read past what the file holds, draw
// outside the picture, meet a chunk it cannot render, or loop to the wrong
// frame. Notes are inconsistencies it plays through unharmed (a size field
// one byte above the file's length, a frame whose last padding byte is
// missing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "flic/Export.h"
#include "flic/Format.h"

namespace zoetra::flic {

struct ChunkRecord {
  std::int64_t offset = 0;
  std::int32_t size = 0;
  std::uint16_t type = 0;
  std::int64_t packets = 0;  // the packets that draw (runs, literals), as read
};

struct FrameRecord {
  int number = 0;  // 1-based, in file order; FlicFrames + 1 is the ring frame
  std::int64_t offset = 0;
  std::int32_t size = 0;
  std::uint16_t type = 0;
  std::uint16_t chunkCount = 0;     // as the frame header says
  std::vector<ChunkRecord> chunks;  // the chunk headers that could be read
  // What the frame's header asks for, 0 for the file header's: a delay in
  // ms, a picture's width and height (play keeps the header's).
  std::uint16_t delay = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// A record around the frames, which no reader plays: a prefix (its
// settings chunks), a segment table, a Huffman table, a script, sound, or
// one of a type no reader knows. Each is passed over by its size.
struct OtherRecord {
  std::int64_t offset = 0;
  std::int32_t size = 0;
  std::uint16_t type = 0;
  std::vector<ChunkRecord> chunks;  // a prefix's chunk headers
};

// The header's fields as stored (size, magic, frames, width, height, depth,
// speed, frame1Offset, frame2Offset) are those of FlicHeader.
struct FlicReport : FlicHeader {
  std::int64_t fileLength = 0;
  // Where the bytes a reader holds end: the file's length, or the header's
  // size when that is smaller (and at least the header).
  std::int64_t end = 0;

  // Where frame 1 is looked for, and where play loops back to.
  std::int64_t firstFrameAt = 0;
  std::int64_t secondFrameAt = 0;
  std::uint16_t playSpeedMs = 0;  // the delay play uses

  std::vector<FrameRecord> records;
  std::vector<OtherRecord> others;  // in file order
  std::vector<std::string> damage;  // in words, in file order
  // The frame record each damage line is about (FrameRecord::number), or 0
  // for the header and the file as a whole.
  std::vector<int> damageFrames;
  std::vector<std::string> notes;

  // False when the bytes are no FLIC file at all; notFlic says why.
  bool isFlic = true;
  std::string notFlic;

  bool Damaged() const { return !damage.empty(); }
};

// How deep the walk looks: at the header, the frame records and the chunk
// headers and types only (what a reader needs before its first frame, at
// the cost of the records' number), or at every packet too.
enum class FlicCheckDepth { Records, Packets };

ZOETRA_FLIC_API FlicReport CheckFlicFile(const std::uint8_t* data, std::size_t size,
                                         FlicCheckDepth depth = FlicCheckDepth::Packets);

// One loop as play shows it: the header's frames times the delay play uses.
ZOETRA_FLIC_API std::int64_t LoopMilliseconds(const FlicReport& report);
// Frames a second at the delay play uses; 0 when play has no delay.
ZOETRA_FLIC_API double FramesPerSecond(const FlicReport& report);

// The lines `zoetra info` prints: header fields, one line a frame record,
// then the damage and the notes.
ZOETRA_FLIC_API std::vector<std::string> FormatFlicReport(const FlicReport& report);

}  // namespace zoetra::flic
