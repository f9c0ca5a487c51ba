// The format library's C face for the WebAssembly module (web/flic.js wraps
// it): one open file a handle, holding the file's bytes and one picture,
// decoded frame after frame by FlicDecoder: colour indexes for an 8-bit
// file, 0x00RRGGBB pixels for a hi-colour one (depth 15, 16 or 24).
//
//   zf_open(bytes, size)    takes the bytes (from malloc) whatever it returns
//   zf_error(h)             "" or why the file does not open, in info's words
//   zf_decode(h)            the next frame; its FlicFrameInfo in zf_frame(h)
//   zf_rewind(h)            back to before frame 1, the starting colours again
//   zf_report(h)            zoetra info's lines, '\n' after each
//   zf_true_colour(h)       1 for a hi-colour file: its picture is
//                           zf_rgb_pixels(h), else zf_pixels(h)
//   zf_close(h)
//
// Frames are decoded through FlicReplay, as the control decodes them: once
// they repeat, a frame is put back from what one round kept, and a seek
// passes whole rounds.
//
// Nothing here throws: the module is built without exceptions, and memory
// that cannot be had is a refusal in words (zf_error), never an abort. The
// replay's copies are had only where the memory for all of them was had
// once at open (a WebAssembly memory never shrinks, so it is there later);
// else frames are decoded every time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "flic/Check.h"
#include "flic/Decode.h"
#include "flic/Replay.h"

#define ZF_EXPORT extern "C" __attribute__((used, visibility("default")))

namespace {

using namespace zoetra::flic;

// The largest picture the module takes: what a browser's canvas shows (the
// common limits are 16384 a side and 2^28 pixels of area; the RGBA copy a
// page draws from costs four bytes a pixel, so 2^26 pixels keeps it at
// 256 MB, and a hi-colour file's picture here as much again).
constexpr std::int64_t kMaxSide = 16384;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;

// The colours a new control starts from before a file's first colour
// chunk (the stand-in's system palette: its 20 static colours, the 6 x 6 x 6
// cube and 20 greys), so that a file without colours shows as zoetra
// framemd5 and the desktop player show it. The web tests hold it to
// framemd5's digests.
Palette StartingPalette() {
  static constexpr std::uint8_t kLow[10][3] = {
      {0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
      {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
  static constexpr std::uint8_t kHigh[10][3] = {
      {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
  Palette colours{};
  for (int i = 0; i < 10; ++i) {
    colours[i] = {kLow[i][0], kLow[i][1], kLow[i][2]};
    colours[246 + i] = {kHigh[i][0], kHigh[i][1], kHigh[i][2]};
  }
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        colours[10 + r * 36 + g * 6 + b] = {static_cast<std::uint8_t>(r * 51),
                                            static_cast<std::uint8_t>(g * 51),
                                            static_cast<std::uint8_t>(b * 51)};
  for (int i = 0; i < 20; ++i) {
    const auto v = static_cast<std::uint8_t>((255 * (i + 1) + 10) / 21);
    colours[226 + i] = {v, v, v};
  }
  return colours;
}

// What zf_frame gives JavaScript: FlicFrameInfo as eight 32-bit integers.
struct FrameWords {
  std::int32_t offset;
  std::int32_t firstLine;
  std::int32_t lastLine;
  std::int32_t paletteChanged;
  std::int32_t wraps;
  std::int32_t ring;
  std::int32_t issue;
  std::int32_t reserved;
};

struct Handle {
  std::uint8_t* file = nullptr;  // malloc'd by the caller, ours from zf_open on
  std::int32_t size = 0;
  FlicDecoder decoder;
  // The picture, width x height, top line first: colour indexes, or for a
  // hi-colour file 0x00RRGGBB pixels (and no indexes).
  std::uint8_t* pixels = nullptr;
  PictureView picture;
  std::uint32_t* rgbPixels = nullptr;
  RgbPictureView rgbPicture;
  std::string error;
  std::string report;
  std::string firstDamage;
  FrameWords frame{};
  FlicReplay replay;
  bool replays = false;

  Handle(std::uint8_t* bytes, std::int32_t n) : file(bytes), size(n), decoder(bytes, n) {}
  ~Handle() {
    std::free(rgbPixels);
    std::free(pixels);
    std::free(file);
  }
};

std::string Words(const char* format, long long a, long long b) {
  char line[160];
  std::snprintf(line, sizeof line, format, a, b);
  return line;
}

// Whether the replay's copies of a picture of that many bytes (two, and a
// round's boxes) can be had: the replay watches no larger picture, and the
// memory is asked for once, whole, and given back.
bool ReplayFits(std::size_t pictureBytes) {
  if (pictureBytes > FlicReplay::kLargestPicture) return false;
  void* probe = std::malloc(2 * pictureBytes + FlicReplay::kDefaultBudget + (std::size_t{1} << 20));
  std::free(probe);
  return probe != nullptr;
}

// The report of info, and the picture when the file opens.
void Open(Handle& h) {
  const FlicReport report = CheckFlicFile(h.file, static_cast<std::size_t>(h.size));
  if (!report.isFlic) {
    h.error = report.notFlic;
    return;
  }
  for (const std::string& line : FormatFlicReport(report)) h.report += line + '\n';
  if (report.Damaged()) h.firstDamage = report.damage.front();
  const std::int64_t width = h.decoder.Width(), height = h.decoder.Height();
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
    h.error = Words("a %lld x %lld picture is larger than a web page can show", width, height);
    return;
  }
  const auto count = static_cast<std::size_t>(width * height);
  const auto stride = static_cast<std::ptrdiff_t>(width);
  const auto w = static_cast<std::int32_t>(width), ht = static_cast<std::int32_t>(height);
  if (h.decoder.TrueColour()) {
    h.rgbPixels = static_cast<std::uint32_t*>(std::calloc(count, sizeof(std::uint32_t)));
    if (h.rgbPixels == nullptr) {
      h.error = Words("no memory for a %lld x %lld picture", width, height);
      return;
    }
    h.rgbPicture = {h.rgbPixels, stride, w, ht};
    h.replays = ReplayFits(count * sizeof(std::uint32_t));
    return;
  }
  h.pixels = static_cast<std::uint8_t*>(std::calloc(count, 1));
  if (h.pixels == nullptr) {
    h.error = Words("no memory for a %lld x %lld picture", width, height);
    return;
  }
  h.picture = {h.pixels, stride, w, ht};
  h.replays = ReplayFits(count);
  h.decoder.SetPalette(StartingPalette());
}

}  // namespace

// Takes bytes (from malloc) in every case; 0 only when no memory is left
// for the handle itself.
ZF_EXPORT Handle* zf_open(std::uint8_t* bytes, std::int32_t size) {
  auto* h = new (std::nothrow) Handle(bytes, size > 0 ? size : 0);
  if (h == nullptr) {
    std::free(bytes);
    return nullptr;
  }
  Open(*h);
  return h;
}

ZF_EXPORT void zf_close(Handle* h) { delete h; }

ZF_EXPORT const char* zf_error(const Handle* h) { return h->error.c_str(); }
ZF_EXPORT const char* zf_report(const Handle* h) { return h->report.c_str(); }
ZF_EXPORT const char* zf_first_damage(const Handle* h) { return h->firstDamage.c_str(); }

ZF_EXPORT std::int32_t zf_width(const Handle* h) { return h->decoder.Width(); }
ZF_EXPORT std::int32_t zf_height(const Handle* h) { return h->decoder.Height(); }
ZF_EXPORT std::int32_t zf_frames(const Handle* h) { return h->decoder.Frames(); }
ZF_EXPORT std::int32_t zf_delay(const Handle* h) { return h->decoder.PlaySpeed(); }
ZF_EXPORT std::int32_t zf_magic(const Handle* h) { return h->decoder.Header().magic; }
// The frames the file really holds (fewer than the header claims when
// fewer records follow frame 1), as zoetra bench counts a loop.
ZF_EXPORT std::int32_t zf_frames_held(const Handle* h) {
  return FlicFramesHeld(h->decoder.Frames(),
                        CountFlicFrameRecords(h->file, h->size, h->decoder.FirstFrameOffset()));
}

ZF_EXPORT std::int32_t zf_true_colour(const Handle* h) { return h->decoder.TrueColour(); }
// The header's depth word (15, 16 or 24 for a hi-colour file; FLI files
// and many FLC files say 0 or 8).
ZF_EXPORT std::int32_t zf_depth(const Handle* h) { return h->decoder.Header().depth; }

// The picture: 0 for the kind the file does not have (and for a file that
// did not open).
ZF_EXPORT std::uint8_t* zf_pixels(const Handle* h) { return h->pixels; }
ZF_EXPORT std::uint32_t* zf_rgb_pixels(const Handle* h) { return h->rgbPixels; }
ZF_EXPORT const std::uint8_t* zf_palette(const Handle* h) {
  return &h->decoder.GetPalette()[0].r;
}
ZF_EXPORT const FrameWords* zf_frame(const Handle* h) { return &h->frame; }

// Decodes the next frame record; a handle whose file did not open draws
// nothing.
ZF_EXPORT void zf_decode(Handle* h) {
  const FlicFrameInfo* decoded;
  if (h->pixels != nullptr) {
    decoded = h->replays ? &h->replay.DecodeFrame(h->decoder, h->picture)
                         : &h->decoder.DecodeFrame(h->picture);
  } else if (h->rgbPixels != nullptr) {
    decoded = h->replays ? &h->replay.DecodeFrame(h->decoder, h->rgbPicture)
                         : &h->decoder.DecodeFrame(h->rgbPicture);
  } else {
    return;
  }
  const FlicFrameInfo& info = *decoded;
  h->frame = {static_cast<std::int32_t>(info.offset),
              info.lines.first,
              info.lines.last,
              info.paletteChanged,
              info.wraps,
              info.ring,
              static_cast<std::int32_t>(info.issue),
              0};
}

// Decodes count frames, for a seek or a benchmark; zf_frame tells of the
// last.
ZF_EXPORT void zf_decode_frames(Handle* h, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    // Never all of them: a round is left to decode.
    if (h->replays) i += static_cast<std::int32_t>(h->replay.PassRounds(count - i));
    zf_decode(h);
  }
}

ZF_EXPORT void zf_rewind(Handle* h) {
  if (h->pixels != nullptr) {
    h->decoder.Rewind(h->picture);
    h->decoder.SetPalette(StartingPalette());
  } else if (h->rgbPixels != nullptr) {
    h->decoder.Rewind(h->rgbPicture);
  } else {
    return;
  }
  h->frame = {};
}
