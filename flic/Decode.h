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

// What a chunk decoder met besides its issue: the bytes of its data it
// read, and whether it clipped what it would draw past the picture's edges
// (runs past a line's end, lines below the picture, colours past entry
// 255). The checking pass names both as damage: data that runs on past its
// chunk's own bytes, and drawing outside the picture.
struct FlicChunkRead {
  std::int64_t used = 0;
  bool clipped = false;
};

// The chunk decoders. Each reads one chunk's data, from `data` on, where
// `size` bytes of the file are left (a chunk's data may run on into the
// bytes after it, as readers of the format have always read it), draws into
// `picture` clipped to it and to the header's picture, and adds the lines
// it drew to `drawn`. Damaged: the data ended before the chunk's counts did;
// what was drawn before stays. Runs past a line's end are clipped, their
// bytes still read; lines outside the picture end the chunk. `read`, when
// given, says what else it met.
ZOETRA_FLIC_API FlicIssue DecodeBRUNChunk(const std::uint8_t* data, std::int64_t size,
                                          FlicGeometry geometry, const PictureView& picture,
                                          LineRange& drawn, FlicChunkRead* read = nullptr);
ZOETRA_FLIC_API FlicIssue DecodeCopyChunk(const std::uint8_t* data, std::int64_t size,
                                          FlicGeometry geometry, const PictureView& picture,
                                          LineRange& drawn, FlicChunkRead* read = nullptr);
// DELTA_FLI: byte packets over one block of consecutive lines.
ZOETRA_FLIC_API FlicIssue DecodeLCChunk(const std::uint8_t* data, std::int64_t size,
                                        FlicGeometry geometry, const PictureView& picture,
                                        LineRange& drawn, FlicChunkRead* read = nullptr);
// DELTA_FLC: word packets, line skips and the last pixel of odd widths.
ZOETRA_FLIC_API FlicIssue DecodeSS2Chunk(const std::uint8_t* data, std::int64_t size,
                                         FlicGeometry geometry, const PictureView& picture,
                                         LineRange& drawn, FlicChunkRead* read = nullptr);
// FLI_SBSRSC: DELTA_FLI's packets over the picture taken as one line, from
// a start offset (a chunk of Animator's development versions).
ZOETRA_FLIC_API FlicIssue DecodeLinearDeltaChunk(const std::uint8_t* data, std::int64_t size,
                                                 FlicGeometry geometry, const PictureView& picture,
                                                 LineRange& drawn, FlicChunkRead* read = nullptr);
// COLOR_256 and COLOR_64 (components 0-63, shifted left by 2 and cut to 8
// bits) into palette. Damaged as above; colours that would pass entry 255
// are dropped and end the chunk, without an issue.
ZOETRA_FLIC_API FlicIssue DecodePalette256(const std::uint8_t* data, std::int64_t size,
                                           Palette& palette, FlicChunkRead* read = nullptr);
ZOETRA_FLIC_API FlicIssue DecodePalette(const std::uint8_t* data, std::int64_t size,
                                        Palette& palette, FlicChunkRead* read = nullptr);
// BLACK: lines `lines` of the picture (whole rows of |stride| bytes) become
// colour 0.
ZOETRA_FLIC_API void ClearPicture(const PictureView& picture, const LineRange& lines);

// The image chunks of a hi-colour file, whose pixels are `pixels` (not
// Indexed8), into a true-colour picture, as the decoders above draw: type
// DTA_BRUN (BYTE_RUN over pixels), DTA_COPY and FLI_COPY (the pixels, lines
// of an even number of them), DTA_LC and DELTA_FLC (DELTA_FLC's layout over
// whole pixels, no last-pixel opcode), and BYTE_RUN (runs of bytes, the
// FLX kind's). Any other type draws nothing and meets nothing: palettes,
// DELTA_FLI and the like have no meaning in such a file.
ZOETRA_FLIC_API FlicIssue DecodeTrueColourChunk(std::uint16_t type, FlicPixels pixels,
                                                const std::uint8_t* data, std::int64_t size,
                                                FlicGeometry geometry,
                                                const RgbPictureView& picture, LineRange& drawn,
                                                FlicChunkRead* read = nullptr);
// BLACK in a true-colour picture: lines `lines` (whole rows of |stride|
// pixels) become black.
ZOETRA_FLIC_API void ClearPicture(const RgbPictureView& picture, const LineRange& lines);

// A file's postage stamp: the PSTAMP chunk of frame 1, a small picture of
// it that file browsers show. Its data: height, width, a translation word,
// then one sub-chunk: BYTE_RUN or FLI_COPY of the stamp's colour indexes,
// or a 256-byte table (type 18) that turns frame 1's colour indexes into
// the stamp's, frame 1 shrunk to the stamp's size. The indexes name the
// colours of a fixed six-level cube (36 r + 6 g + b, levels 0 to 5 of 51
// each) when the translation word is 1 or the table is used, else frame
// 1's own colours. False (stamp untouched) when frame 1 has no stamp, or
// one that is damaged, of no pixels, or larger than frame 1.
ZOETRA_FLIC_API bool ReadPostageStamp(const std::uint8_t* file, std::int64_t size,
                                      RgbImage* stamp);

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
  // The issue it met last.
  FlicIssue issue = FlicIssue::None;
  // It met what the checking pass names as damage: an issue, or data that
  // runs on past its chunk, or drawing it clipped at the picture's edges.
  // A reader that skips the checking pass says the damage when a frame
  // first meets it, in the pass's words.
  bool damaged = false;
  // Its record's type (0xF1FA, or 0xF5FA), and what its header asks for:
  // a delay in ms and a picture's width and height, 0 for the file
  // header's. Play keeps the header's picture and delay.
  std::uint16_t type = 0;
  std::uint16_t delay = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// Decodes the frames of a file's bytes. Frame 1 is the record at the
// header's first-frame offset (resolved as ResolveFlicFrameOffsets says);
// each later frame is the record after the one before, and after a record
// that ends the file, the second frame again: the ring frame turns the last
// picture back into frame 1's, so play goes round 1, 2, ..., N, ring, 2, ...
// Records that are no frames (a prefix, a segment table, sound, any other
// type) are passed over by their sizes wherever they stand; frames of type
// 0xF5FA are frames. A frame record whose header does not lie in the file,
// or whose size is below 16, is a frame without chunks, and the walk goes
// to the second frame; a chunk whose header does not fit, or whose size is
// below 6, ends its frame's chunks. Frame 1 decodes no delta (NotRendered)
// and takes an unknown type for UnknownInFirstFrame; later frames take one
// for NotRendered; PSTAMP is skipped.
//
// A hi-colour file (Pixels() not Indexed8) is drawn into a true-colour
// picture (RgbPictureView), through the calls that take one; the calls
// that take a picture of indexes draw nothing of it. Its colour chunks and
// DELTA_FLI have no meaning and change nothing.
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
  // What its pixels are: 8-bit indexes, or the true colours of a hi-colour
  // file.
  FlicPixels Pixels() const { return header_.pixels; }
  bool TrueColour() const { return FlicTrueColour(header_.pixels); }
  // The frame delay play uses, in milliseconds.
  std::uint16_t PlaySpeed() const { return FlicPlaySpeed(header_); }
  std::int32_t FirstFrameOffset() const { return offsets_.first; }
  std::int32_t SecondFrameOffset() const { return offsets_.second; }
  const std::uint8_t* File() const { return file_; }
  std::int32_t FileSize() const { return size_; }

  // The colours, as the colour chunks so far set them; before the first,
  // those given to SetPalette (all black unless set).
  const Palette& GetPalette() const { return palette_; }
  void SetPalette(const Palette& palette) { palette_ = palette; }

  // Decodes the next frame record into picture; what it did, until the
  // next frame is begun.
  const FlicFrameInfo& DecodeFrame(const PictureView& picture);
  const FlicFrameInfo& DecodeFrame(const RgbPictureView& picture);

  // The same, a step at a time, for a caller that acts between the chunks:
  // GetNextFrameHeader begins the next frame; while GetNextChunk reads one
  // more of its chunk headers, ApplyChunk decodes that chunk. LastIssue is
  // what the last of these steps met (None when it met nothing).
  void GetNextFrameHeader();
  bool GetNextChunk();
  void ApplyChunk(const PictureView& picture);
  void ApplyChunk(const RgbPictureView& picture);
  FlicIssue LastIssue() const { return last_; }
  const FlicChunkHeader& Chunk() const { return chunk_; }
  // The frame begun last, as far as it has been decoded.
  const FlicFrameInfo& Frame() const { return frame_; }
  // True until frame 1 is begun (after construction and Rewind).
  bool AtFirstFrame() const { return beforeFirst_; }

  // The file holds only its first size bytes from now on (it was cut while
  // read): nothing past them is read again. The frame under way when the
  // cut was found is over.
  void Cut(std::int64_t size);

  // Back to before frame 1: what the decoder drew into picture since the
  // last clear becomes 0 again, and the next frame decoded is frame 1. The
  // colours stay as they are.
  void Rewind(const PictureView& picture);
  void Rewind(const RgbPictureView& picture);

  // Where the walk stands after a frame, and a way back there, for a
  // caller that puts a frame it kept back into the picture instead of
  // decoding it again (FlicReplay): the picture and colours are the
  // caller's to make what they were at that place.
  struct Place {
    std::int32_t next = 0;
    LineRange dirty;
    FlicFrameInfo frame;
    FlicIssue last = FlicIssue::None;
  };
  Place GetPlace() const { return {next_, dirty_, frame_, last_}; }
  void SetPlace(const Place& place);

 private:
  bool TakeNextChunk();
  void Apply(const PictureView& picture);
  void Meet(FlicIssue issue);
  void Read(const FlicChunkRead& read);
  void Drew(const LineRange& lines);
  template <auto Decode>
  void ApplyImage(const PictureView& picture);
  void Clear(const PictureView& picture);
  void ApplyTrueColour(const RgbPictureView& picture);
  void Clear(const RgbPictureView& picture);

  const std::uint8_t* file_;
  std::int32_t size_;
  FlicHeader header_;
  FlicFrameOffsets offsets_;
  Palette palette_{};
  // COLOR_256 holds 6-bit components, as COLOR_64 does (files of the
  // Magic Carpet kind).
  bool sixBitColour256_ = false;
  // The size field Animator wrote for a FLI_COPY chunk: 4 bytes short of
  // its pixels (-1 for a hi-colour file).
  std::int32_t shortCopySize_ = -1;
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
  std::int32_t chunkEnd_ = 0;
  FlicFrameInfo frame_;
  FlicIssue last_ = FlicIssue::None;
  // The lines drawn since the last clear: all that may hold anything but 0.
  LineRange dirty_;
};

// Watches a decode, frame after frame, for where its frames start to
// repeat. After a wrap the walk goes on at the second frame's record, as it
// did after frame 1: so where the picture and colours after a wrap are
// frame 1's again (what a ring frame does), the frames after it are frames
// 2, 3, ... again. Else, since one round sets the pixels and colours it
// writes to what it writes whatever came before, once the picture and
// colours after a wrap equal those after the wrap before, the frames after
// it are those after that wrap. Either way every later frame n is frame
// n - Period(), and a reader that digests or encodes frames can reuse what
// it made of it. Frame 1 and each wrap cost one copy of the picture; the
// repeat is seen at the first wrap of a file whose ring frame brings frame
// 1 back, by the third at the latest.
class ZOETRA_FLIC_API FlicRepeatWatch {
 public:
  // After frame `frame` (1 for frame 1, counting up by one) was decoded
  // into picture, with colours, as info says.
  void Saw(int frame, const FlicFrameInfo& info, const Image& picture, const Palette& colours);
  void Saw(int frame, const FlicFrameInfo& info, const PictureView& picture,
           const Palette& colours);
  // The same for a true-colour picture.
  void Saw(int frame, const FlicFrameInfo& info, const RgbImage& picture);
  // Once known: frames after From() repeat those Period() before them,
  // and frame n is frame Earlier(n), at most From().
  bool Repeats() const { return period_ > 0; }
  int From() const { return from_; }
  int Period() const { return period_; }
  int Earlier(int frame) const {
    return frame <= from_ ? frame : from_ - period_ + 1 + (frame - from_ - 1) % period_;
  }

 private:
  int lastWrap_ = 0;  // the frame of the wrap before (0: none yet)
  Image picture_;
  RgbImage rgbPicture_;
  Palette colours_{};
  Image first_;  // frame 1's picture and colours
  Palette firstColours_{};
  int from_ = 0;
  int period_ = 0;
};

}  // namespace zoetra::flic
