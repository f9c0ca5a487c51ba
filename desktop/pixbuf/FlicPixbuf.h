// The gdk-pixbuf loader for FLIC files (libpixbufloader-flic.so): its parts
// inside the module. Nothing here is exported; the module's entry points
// are fill_info and fill_vtable (FlicLoader.cpp).
//
// A file's bytes are held once, by its animation; every picture is drawn
// from them by the format library's decoder when it is asked for, one
// frame at a time, into an RGB pixbuf (no alpha) with the colours the
// decoder gives. So an animation costs its file's bytes, the first frame,
// and for each iterator one colour-index picture and one RGB frame,
// whatever number of frames its header claims.
#pragma once

#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <vector>

#include "flic/Decode.h"

namespace zoetra::pixbuf {

using Bytes = std::vector<std::uint8_t>;

// The largest picture read: 16 Mpixels (4096 x 4096), as `zoetra thumbnail`
// takes, far above a real animation's; a header may claim 65535 x 65535
// over a few bytes, and its frames would cost 4 GB of indexes and 12 GB of
// RGB.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 24;

// The most bytes of a file that are read: what the header's size claims
// (FlicReadLimit), and never more than the decoder reads (2^31 - 1).
std::int64_t ReadLimit(const flic::FlicHeader& header);

// True when the header is one of a file this loader reads (a FLI or FLC
// file whose picture has pixels, at most kMaxPixels); false, with error
// set, when it is not.
bool AcceptHeader(const flic::FlicHeader& header, GError** error);

// Sets error to GDK_PIXBUF_ERROR_CORRUPT_IMAGE with the message.
void SetCorrupt(GError** error, const char* message);

// The frames of a file, walked in order, each drawn into an RGB pixbuf.
// The bytes must stay as they are while the walk lives.
class FrameWalk {
 public:
  explicit FrameWalk(const Bytes& bytes);
  ~FrameWalk();
  FrameWalk(const FrameWalk&) = delete;
  FrameWalk& operator=(const FrameWalk&) = delete;

  // Makes the pictures and draws frame 1; false, with error set, when
  // memory cannot be had or frame 1 meets damage.
  bool Start(GError** error);
  // Draws frame `frame` (1 to the frames before any damage): the frames
  // after the one shown are decoded, an earlier one is decoded again from
  // frame 1, and the pixbuf takes the lines that changed.
  void MoveTo(int frame);
  int Shown() const { return shown_; }
  // The frame shown; the walk keeps it, and changes it in place.
  GdkPixbuf* Pixbuf() const { return rgb_; }

 private:
  // Decodes the next frame; false when it met damage.
  bool Step();
  void Rewind();
  void Paint();

  flic::FlicDecoder decoder_;
  flic::Image picture_;
  GdkPixbuf* rgb_ = nullptr;
  int shown_ = 0;
  // What the pixbuf has not yet taken: the lines changed since it was
  // drawn, or every line (new colours, a rewind).
  flic::LineRange changed_;
  bool all_ = true;
};

// The frames from 1 to `held` before the first that meets damage, decoded
// once into a picture of its own; at least 1 (frame 1 having been drawn),
// and 1 when memory for the picture cannot be had.
int CountUndamagedFrames(const Bytes& bytes, int held);

// A GdkPixbufAnimation over a file's bytes, which it takes; NULL, with
// error set, when the file is none this loader reads or its frame 1 cannot
// be drawn.
GdkPixbufAnimation* NewFlicAnimation(Bytes bytes, GError** error);

// Frame 1 of a file's bytes as a new pixbuf; NULL with error set as above.
GdkPixbuf* NewFirstFrame(const Bytes& bytes, GError** error);

}  // namespace zoetra::pixbuf
