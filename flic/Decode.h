// Decoding FLIC frames into a caller's picture: the chunk decoders, one a
// chunk type, and FlicDecoder, which walks a file's frame records in play
// order and hands each chunk to its decoder.
//
//   zoetra::flic::FlicDecoder decoder(bytes, size);
//   if (!decoder.IsFlic()) ...;                   // no FLIC file at all
//   zoetra::flic::Image picture(decoder.Width(), decoder.Height());
//   for (int frame = 1; frame <= decoder.Frames(); ++frame) {
//     const zoetra::flic::FlicFrameInfo info = decoder.DecodeFrame(picture.View());
//     // picture.pixels and decoder.GetPalette() now hold the frame
//   }
//
// Nothing in a file, however damaged, makes a decoder read outside its
// bytes, write outside the picture, or loop on the same bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flic/Export.h"
#include "flic/Format.h"
#include "flic/Picture.h"

namespace zoetra::flic {

// What decoding met: a chunk that cannot be drawn where it stands (a delta
// in frame 1, which has no picture under it, or a type later frames do not
// know), a type frame 1 does not know, or damage (a frame or chunk header,
// a size or data that the file does not hold).
enum class FlicIssue : std::uint8_t { None, NotRendered, UnknownInFirstFrame, Damaged };

// The header's picture, by which chunks are read: BYTE_RUN covers width
// pixels a line, deltas stop at the last line, DELTA_FLC's last-pixel
// opcode writes pixel width - 1.
struct FlicGeometry {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The chunk decoders. Each reads one chunk's data, from `data` on, where
// `size` bytes of the file are left (a chunk's data may run on into the
// bytes after it, as readers of the format have always read it), draws into
// `picture` clipped to it and to the header's picture, and adds the lines
// it drew to `drawn`. Damaged: the data ended before the chunk's counts did;
// what was drawn before stays. Runs past a line's end are clipped, their
// bytes still read; lines outside the picture end the chunk.
ZOETRA_FLIC_API FlicIssue DecodeBRUNChunk(const std::uint8_t* data, std::int64_t size,
                                          FlicGeometry geometry, const PictureView& picture,
                                          LineRange& drawn);
ZOETRA_FLIC_API FlicIssue DecodeCopyChunk(const std::uint8_t* data, std::int64_t size,
                                          FlicGeometry geometry, const PictureView& picture,
                                          LineRange& drawn);
// DELTA_FLI: byte packets over one block of consecutive lines.
ZOETRA_FLIC_API FlicIssue DecodeLCChunk(const std::uint8_t* data, std::int64_t size,
                                        FlicGeometry geometry, const PictureView& picture,
                                        LineRange& drawn);
// DELTA_FLC: word packets, line skips and the last pixel of odd widths.
ZOETRA_FLIC_API FlicIssue DecodeSS2Chunk(const std::uint8_t* data, std::int64_t size,
                                         FlicGeometry geometry, const PictureView& picture,
                                         LineRange& drawn);
// COLOR_256 and COLOR_64 (components 0-63, shifted left by 2 and cut to 8
// bits) into palette. Damaged as above; colours that would pass entry 255
// are dropped and end the chunk, without an issue.
ZOETRA_FLIC_API FlicIssue DecodePalette256(const std::uint8_t* data, std::int64_t size,
                                           Palette& palette);
ZOETRA_FLIC_API FlicIssue DecodePalette(const std::uint8_t* data, std::int64_t size,
                                        Palette& palette);
// BLACK: lines `lines` of the picture (whole rows of |stride| bytes) become
// colour 0.
ZOETRA_FLIC_API void ClearPicture(const PictureView& picture, const LineRange& lines);

// What one frame record did, as decoded.
struct FlicFrameInfo {
  std::int64_t offset = 0;  // where its record lies in the file
  LineRange lines;          // the lines it changed
  bool paletteChanged = false;
  // The walk goes back to the second frame after it: it ended the file
  // (ring is then true: the ring frame of a whole file), or its size was
  // below its own header's.
  bool wraps = false;
  bool ring = false;
  // The issue it met last, and whether it met any.
  FlicIssue issue = FlicIssue::None;
};

// Decodes the frames of a file's bytes. Frame 1 is the record at the
// header's first-frame offset (resolved as ResolveFlicFrameOffsets says);
// each later frame is the record after the one before, and after a record
// that ends the file, the second frame again: the ring frame turns the last
// picture back into frame 1's, so play goes round 1, 2, ..., N, ring, 2, ...
// A frame record whose header does not lie in the file, or whose size is
// below 16, is a frame without chunks, and the walk goes to the second
// frame; a chunk whose header does not fit, or whose size is below 6, ends
// its frame's chunks. Frame 1 decodes no delta (NotRendered) and takes an
// unknown type for UnknownInFirstFrame; later frames take one for
// NotRendered; PSTAMP is skipped.
//
// The picture the decoder draws into is the caller's, given to every call
// that draws: the same picture each time, all 0 before frame 1 (Image is),
// and written by nothing else, since a BLACK chunk clears only the lines
// drawn since the last clear.
class ZOETRA_FLIC_API FlicDecoder {
 public:
  // Over the size bytes of a file (up to 2^31 - 1 are read), which must
  // stay as they are while the decoder lives: it keeps no copy.
  FlicDecoder(const std::uint8_t* file, std::int64_t size);

  const FlicHeader& Header() const { return header_; }
  // A FLIC file's header (FlicHeaderIsFlic); the decoder reads any bytes
  // safely, but only a FLIC file's frames mean anything.
  bool IsFlic() const { return FlicHeaderIsFlic(header_); }
  std::int32_t Width() const { return header_.width; }
  std::int32_t Height() const { return header_.height; }
  std::uint16_t Frames() const { return header_.frames; }
  // The frame delay play uses, in milliseconds.
  std::uint16_t PlaySpeed() const { return FlicPlaySpeed(header_.magic, header_.speed); }
  std::int32_t FirstFrameOffset() const { return offsets_.first; }
  std::int32_t SecondFrameOffset() const { return offsets_.second; }
  const std::uint8_t* File() const { return file_; }
  std::int32_t FileSize() const { return size_; }

  // The colours, as the colour chunks so far set them; before the first,
  // those given to SetPalette (all black unless set).
  const Palette& GetPalette() const { return palette_; }
  void SetPalette(const Palette& palette) { palette_ = palette; }

  // Decodes the next frame record into picture.
  FlicFrameInfo DecodeFrame(const PictureView& picture);

  // The same, a step at a time, for a caller that acts between the chunks:
  // GetNextFrameHeader begins the next frame; while GetNextChunk reads one
  // more of its chunk headers, ApplyChunk decodes that chunk. LastIssue is
  // what the last of these steps met (None when it met nothing).
  void GetNextFrameHeader();
  bool GetNextChunk();
  void ApplyChunk(const PictureView& picture);
  FlicIssue LastIssue() const { return last_; }
  const FlicChunkHeader& Chunk() const { return chunk_; }
  // The frame begun last, as far as it has been decoded.
  const FlicFrameInfo& Frame() const { return frame_; }
  // True until frame 1 is begun (after construction and Rewind).
  bool AtFirstFrame() const { return beforeFirst_; }

  // Back to before frame 1: what the decoder drew into picture since the
  // last clear becomes 0 again, and the next frame decoded is frame 1. The
  // colours stay as they are.
  void Rewind(const PictureView& picture);

 private:
  void Meet(FlicIssue issue);
  void Drew(const LineRange& lines);
  void ApplyImage(FlicIssue (*decode)(const std::uint8_t*, std::int64_t, FlicGeometry,
                                      const PictureView&, LineRange&),
                  const PictureView& picture);
  void Clear(const PictureView& picture);

  const std::uint8_t* file_;
  std::int32_t size_;
  FlicHeader header_;
  FlicFrameOffsets offsets_;
  Palette palette_{};
  // The walk: whether the next GetNextFrameHeader begins frame 1 (a flag:
  // a file's second-frame offset may hold any value, -1 too), else the
  // record it reads; in the frame begun last, the chunks left and the next
  // header.
  bool beforeFirst_ = true;
  std::int32_t next_ = 0;
  bool firstFrame_ = false;  // the frame begun last is frame 1
  std::int32_t chunksLeft_ = 0;
  std::int32_t nextChunk_ = 0;
  FlicChunkHeader chunk_;
  std::int32_t chunkData_ = 0;
  FlicFrameInfo frame_;
  FlicIssue last_ = FlicIssue::None;
  // The lines drawn since the last clear: all that may hold anything but 0.
  LineRange dirty_;
};

}  // namespace zoetra::flic
