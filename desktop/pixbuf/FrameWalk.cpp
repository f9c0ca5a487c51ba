// The header checks and FrameWalk (see FlicPixbuf.h).
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "desktop/pixbuf/FlicPixbuf.h"

namespace zoetra::pixbuf {

using flic::FlicHeader;

// The clamp keeps the result within a signed 32-bit value, whatever size the header claims.
std::int64_t ReadLimit(const FlicHeader& header) {
  return std::min<std::int64_t>(flic::FlicReadLimit(header.size),
                                std::numeric_limits<std::int32_t>::max());
}

void SetCorrupt(GError** error, const char* message) {
  g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, message);
}

bool AcceptHeader(const FlicHeader& header, GError** error) {
  // The hi-colour kind shares the MIME type, so it reaches this loader.
  constexpr std::uint16_t kHiColourMagic = 0xAF44;
  if (header.magic == kHiColourMagic) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_UNKNOWN_TYPE,
                        "A hi-colour FLIC file (type 0xAF44), which this loader does not read");
    return false;
  }
  if (header.magic != flic::FliMagic && header.magic != flic::FlcMagic) {
    SetCorrupt(error, "Not a FLIC file: its type word is neither 0xAF11 (FLI) nor 0xAF12 (FLC)");
    return false;
  }
  if (!flic::FlicHeaderHasPicture(header.width, header.height)) {
    g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
                "Not a FLIC file: its picture has no pixels (%u x %u)", unsigned{header.width},
                unsigned{header.height});
    return false;
  }
  // The product is taken in 64 bits: 65535 x 65535 is 4,294,836,225, which a 32-bit int cannot
  // hold. Exactly 4096 x 4096 still passes.
  if (std::int64_t{header.width} * header.height > kMaxPixels) {
    g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                "A FLIC picture of %u x %u pixels, above the 16 Mpixels (4096 x 4096) that "
                "this loader reads",
                unsigned{header.width}, unsigned{header.height});
    return false;
  }
  return true;
}

FrameWalk::FrameWalk(const Bytes& bytes)
    : decoder_(bytes.data(), static_cast<std::int64_t>(bytes.size())) {}

FrameWalk::~FrameWalk() {
  if (rgb_ != nullptr) g_object_unref(rgb_);
}

// Call it once, before MoveTo: both pictures are made here, and Pixbuf() is null until then. After
// a failure the destructor still releases a pixbuf already made.
bool FrameWalk::Start(GError** error) {
  try {
    picture_ = flic::Image(decoder_.Width(), decoder_.Height());  // all 0, as frame 1 expects
  } catch (const std::bad_alloc&) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                        "Not enough memory for the FLIC picture");
    return false;
  }
  rgb_ = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, picture_.width, picture_.height);
  // gdk_pixbuf_new reports a failed allocation by returning NULL, not by throwing, so it needs a
  // test of its own beside the catch above.
  if (rgb_ == nullptr) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                        "Not enough memory for the FLIC frame");
    return false;
  }
  if (!Step()) {
    SetCorrupt(error, "The FLIC file's frame 1 is damaged");
    return false;
  }
  Paint();
  return true;
}

// The count goes up even when the frame is damaged, so the loop in MoveTo, which ignores the
// result, still ends. Changed lines gather over several steps until Paint takes them.
bool FrameWalk::Step() {
  const flic::FlicFrameInfo& info = decoder_.DecodeFrame(picture_.View());
  ++shown_;
  changed_.Take(info.lines);
  // New colours alter pixels whose indexes stayed the same, so the changed lines are not enough.
  if (info.paletteChanged) all_ = true;
  return info.issue != flic::FlicIssue::Damaged;
}

void FrameWalk::Rewind() {
  decoder_.Rewind(picture_.View());
  // Frame 1 is drawn again as it was the first time, before any colours.
  decoder_.SetPalette(flic::Palette{});
  shown_ = 0;
  all_ = true;
}

// With frame 5 shown, MoveTo(3) rewinds and decodes 1, 2 and 3; MoveTo(8) decodes 6, 7 and 8.
// Either way Paint runs once, at the end, so the frames passed over cost no RGB conversion.
void FrameWalk::MoveTo(int frame) {
  if (frame < shown_) Rewind();
  while (shown_ < frame) Step();
  Paint();
}

void FrameWalk::Paint() {
  std::int32_t first = 0;
  std::int32_t last = picture_.height - 1;
  if (!all_) {
    // Clamped to the picture, so the loop below stays inside both buffers.
    first = std::max(first, changed_.first);
    last = std::min(last, changed_.last);
  }
  // Cleared before the early return, so each call starts the next gathering afresh.
  all_ = false;
  changed_ = {};
  if (first > last) return;
  guchar* rows = gdk_pixbuf_get_pixels(rgb_);
  const std::ptrdiff_t stride = gdk_pixbuf_get_rowstride(rgb_);
  const flic::Palette& colours = decoder_.GetPalette();
  const std::size_t width = static_cast<std::size_t>(picture_.width);
  for (std::int32_t y = first; y <= last; ++y) {
    const std::uint8_t* in = picture_.pixels.data() + static_cast<std::size_t>(y) * width;
    // The pixbuf's rows may be padded beyond width * 3 bytes, so each starts from the stride; the
    // index picture's lines follow one another with no gap.
    guchar* out = rows + y * stride;
    for (std::size_t x = 0; x < width; ++x, out += 3) {
      const flic::Rgb& c = colours[in[x]];
      out[0] = c.r;
      out[1] = c.g;
      out[2] = c.b;
    }
  }
}

// Uses a decoder of its own, so no iterator's walk is disturbed.
int CountUndamagedFrames(const Bytes& bytes, int held) {
  flic::FlicDecoder decoder(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  flic::Image picture;
  try {
    picture = flic::Image(decoder.Width(), decoder.Height());
  } catch (const std::bad_alloc&) {
    return 1;
  }
  for (int frame = 1; frame <= held; ++frame) {
    // Damage at frame 4 gives 3; damage at frame 1 still gives 1.
    if (decoder.DecodeFrame(picture.View()).issue == flic::FlicIssue::Damaged)
      return std::max(frame - 1, 1);
  }
  return held;
}

}  // namespace zoetra::pixbuf
