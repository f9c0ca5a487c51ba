// Device contexts, 8-bit DIB sections, logical palettes and the copies
// between them.
//
// The objects live in one table under one mutex. A handle carries its kind
// in the top bits and a serial that is never reused, so a stale handle, a
// handle of another kind passed as a raw value, or 0 names nothing and the
// call fails without touching anything.
//
// Choices beyond gdi.h:
//  - DIB_PAL_COLORS: an index at or past the number of entries of the
//    selected palette gives that palette's entry 0. Colour-table entries
//    past biClrUsed (when it is not 0) are black, in both modes.
//  - The stock palette (what a new DC holds) is the 20 static colours of
//    the system palette; the stock bitmap is 1 x 1 and can be neither drawn
//    on nor read: a blit to or from a DC holding it fails.
//  - A bitmap is selected into one DC at a time; selecting it into a second
//    fails. DeleteObject refuses (FALSE, the object lives on) an object
//    still selected into a DC and every stock object.
//  - A window DC of a window that is hidden (itself or a parent below the
//    top level) or that lies in no framebuffer draws nothing and succeeds;
//    one whose window was destroyed fails. Window DC to window DC copies
//    are not supported (FALSE).
//  - RealizePalette returns the number of entries of the selected palette.
#include "platform/gdi.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/paint.h"
#include "platform/internal.h"
#include "platform/windows.h"

namespace platform {
namespace {

constexpr int kKindShift = 48;
constexpr std::uintptr_t kDCKind = 1;
constexpr std::uintptr_t kBitmapKind = 2;
constexpr std::uintptr_t kPaletteKind = 3;

struct FreeDeleter {
  void operator()(BYTE* p) const { std::free(p); }
};

struct Bitmap {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes
  int bits = 8;    // 8: colour indexes; 32: 0x00RRGGBB pixels
  std::unique_ptr<BYTE, FreeDeleter> pixels;
  RGBQUAD colours[256] = {};
  // colours[i] as a framebuffer pixel: the table of every paint from this
  // bitmap. On a cache line's start: at the offset it would have after
  // colours, paints were measured up to 1.2 times slower.
  alignas(64) std::uint32_t pixels_of[256] = {};
  std::uintptr_t selected_in = 0;  // the DC holding it, 0 for none
  bool stock = false;
};

struct Palette {
  std::vector<PALETTEENTRY> entries;
  int selections = 0;  // DCs holding it
  bool stock = false;
};

enum class DCKind { kMemory, kWindow, kScreen };

struct DC {
  DCKind kind = DCKind::kMemory;
  HWND window;
  std::uintptr_t bitmap = 0;  // memory DCs only
  std::uintptr_t palette = 0;
  std::optional<TRect> clip;  // device coordinates; none: no clip
};

struct GdiTable {
  std::mutex mutex;
  std::uintptr_t serial = 0;
  std::unordered_map<std::uintptr_t, DC> dcs;
  std::unordered_map<std::uintptr_t, Bitmap> bitmaps;
  std::unordered_map<std::uintptr_t, Palette> palettes;
  std::uintptr_t stock_bitmap = 0;
  std::uintptr_t stock_palette = 0;

  std::uintptr_t NewHandle(std::uintptr_t kind) {
    return (kind << kKindShift) | ++serial;
  }
};

PALETTEENTRY Entry(BYTE r, BYTE g, BYTE b) { return PALETTEENTRY{r, g, b, 0}; }

struct SystemPalette {
  PALETTEENTRY entries[256];
  SystemPalette() {
    static constexpr BYTE kLow[10][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
        {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
        {192, 220, 192}, {166, 202, 240}};
    static constexpr BYTE kHigh[10][3] = {
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
        {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
        {0, 255, 255},   {255, 255, 255}};
    for (int i = 0; i < 10; ++i) {
      entries[i] = Entry(kLow[i][0], kLow[i][1], kLow[i][2]);
      entries[246 + i] = Entry(kHigh[i][0], kHigh[i][1], kHigh[i][2]);
    }
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          entries[10 + r * 36 + g * 6 + b] = Entry(
              static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
              static_cast<BYTE>(b * 51));
    // Greys strictly between black and white, in 20 even steps.
    for (int i = 0; i < 20; ++i) {
      const BYTE v = static_cast<BYTE>((255 * (i + 1) + 10) / 21);
      entries[226 + i] = Entry(v, v, v);
    }
  }
};

GdiTable& MakeTable() {
  auto* t = new GdiTable;
  Bitmap stockBitmap;
  stockBitmap.width = stockBitmap.height = 1;
  stockBitmap.stride = 4;
  stockBitmap.stock = true;
  t->stock_bitmap = t->NewHandle(kBitmapKind);
  t->bitmaps.emplace(t->stock_bitmap, std::move(stockBitmap));

  Palette stockPalette;
  stockPalette.stock = true;
  const PALETTEENTRY* system = DefaultSystemPalette();
  stockPalette.entries.assign(system, system + 10);
  stockPalette.entries.insert(stockPalette.entries.end(), system + 246,
                              system + 256);
  t->stock_palette = t->NewHandle(kPaletteKind);
  t->palettes.emplace(t->stock_palette, std::move(stockPalette));
  return *t;
}

// Never destroyed: a DC released during exit still finds its table.
GdiTable& Table() {
  static GdiTable& table = MakeTable();
  return table;
}

template <class Map>
auto* Find(Map& map, std::uintptr_t value) {
  auto it = map.find(value);
  return it == map.end() ? nullptr : &it->second;
}

DC* FindDC(GdiTable& t, HDC dc) { return dc ? Find(t.dcs, dc.value) : nullptr; }
Bitmap* FindBitmap(GdiTable& t, HBITMAP b) {
  return b ? Find(t.bitmaps, b.value) : nullptr;
}
Palette* FindPalette(GdiTable& t, HPALETTE p) {
  return p ? Find(t.palettes, p.value) : nullptr;
}

HDC NewDC(GdiTable& t, DCKind kind, HWND window) {
  DC dc;
  dc.kind = kind;
  dc.window = window;
  dc.palette = t.stock_palette;
  if (kind == DCKind::kMemory) dc.bitmap = t.stock_bitmap;
  const std::uintptr_t handle = t.NewHandle(kDCKind);
  t.dcs.emplace(handle, dc);
  return HDC{handle};
}

// Lets go of what a DC holds, before the DC goes.
void ReleaseSelections(GdiTable& t, DC& dc) {
  if (Bitmap* b = Find(t.bitmaps, dc.bitmap); b && !b->stock)
    b->selected_in = 0;
  if (Palette* p = Find(t.palettes, dc.palette); p && !p->stock)
    --p->selections;
  dc.bitmap = dc.palette = 0;
}

// The selected DIB of a memory DC; none for the stock bitmap.
Bitmap* SelectedDib(GdiTable& t, HDC handle) {
  DC* dc = FindDC(t, handle);
  if (!dc || dc->kind != DCKind::kMemory) return nullptr;
  Bitmap* b = Find(t.bitmaps, dc->bitmap);
  return (b && !b->stock) ? b : nullptr;
}

std::uint32_t ToFramebuffer(const RGBQUAD& q) {
  return (std::uint32_t{q.rgbRed} << 16) | (std::uint32_t{q.rgbGreen} << 8) |
         q.rgbBlue;
}

// Sets colour-table entries [start, start + n) of a bitmap, and their
// framebuffer pixels with them (what every blit to a window looks up).
void SetColours(Bitmap& b, UINT start, UINT n, const RGBQUAD* colours) {
  for (UINT i = 0; i < n; ++i) {
    b.colours[start + i] = colours[i];
    b.pixels_of[start + i] = ToFramebuffer(colours[i]);
  }
}

// The entry of the table nearest to a 0x00RRGGBB colour (squared RGB
// distance; the lowest index wins a tie).
BYTE NearestIndex(const RGBQUAD* colours, std::uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  int best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (int i = 0; i < 256 && bestDistance > 0; ++i) {
    const int dr = colours[i].rgbRed - r, dg = colours[i].rgbGreen - g,
              db = colours[i].rgbBlue - b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) best = i, bestDistance = d;
  }
  return static_cast<BYTE>(best);
}

// A small memo in front of NearestIndex: picture areas repeat colours.
class NearestCache {
 public:
  explicit NearestCache(const RGBQUAD* colours) : colours_(colours) {}
  BYTE operator()(std::uint32_t rgb) {
    Slot& s = slots_[(rgb ^ (rgb >> 9) ^ (rgb >> 17)) & (kSlots - 1)];
    if (s.key != rgb + 1) s = Slot{rgb + 1, NearestIndex(colours_, rgb)};
    return s.index;
  }

 private:
  static constexpr int kSlots = 256;
  struct Slot {
    std::uint32_t key = 0;  // colour + 1; 0 is empty
    BYTE index = 0;
  };
  const RGBQUAD* colours_;
  Slot slots_[kSlots];
};

// What a DC draws on or reads from: a pixel plane with the device
// rectangle that may be touched. Device (0, 0) is buffer column ox and
// top-down line oy.
struct Plane {
  HWND top;                       // the framebuffer's window (a window's only)
  BYTE* index = nullptr;          // 8-bit DIB, rows bottom-up
  std::uint32_t* rgb = nullptr;   // framebuffer, rows top-down; or 32-bit DIB
  bool dib = false;               // a DIB's rows (bottom-up), not a window's
  const RGBQUAD* colours = nullptr;
  const std::uint32_t* pixels_of = nullptr;  // colours as framebuffer pixels
  std::int64_t stride = 0;        // elements: bytes (8-bit DIB) or pixels
  std::int64_t rows = 0;
  std::int64_t ox = 0, oy = 0;
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  std::int64_t BufferRow(std::int64_t line) const {
    return dib ? rows - 1 - (oy + line) : oy + line;
  }
  template <class T>
  T* Row(std::int64_t line) const;
  // From one line's row to the next line's, in elements.
  std::int64_t RowStep() const { return dib ? -stride : stride; }
};

template <>
BYTE* Plane::Row<BYTE>(std::int64_t line) const {
  return index + BufferRow(line) * stride;
}
template <>
std::uint32_t* Plane::Row<std::uint32_t>(std::int64_t line) const {
  return rgb + BufferRow(line) * stride;
}

enum class Resolved { kPlane, kNothing, kRefused };

// Narrows the drawable rectangle of a destination to the DC's clip.
Resolved ApplyClip(const DC& dc, Plane* plane) {
  if (dc.clip) {
    plane->x0 = std::max<std::int64_t>(plane->x0, dc.clip->Left);
    plane->y0 = std::max<std::int64_t>(plane->y0, dc.clip->Top);
    plane->x1 = std::min<std::int64_t>(plane->x1, dc.clip->Right);
    plane->y1 = std::min<std::int64_t>(plane->y1, dc.clip->Bottom);
  }
  if (plane->x1 <= plane->x0 || plane->y1 <= plane->y0) return Resolved::kNothing;
  return Resolved::kPlane;
}

Resolved ResolvePlane(GdiTable& t, HDC handle, bool writing, Plane* plane) {
  DC* dc = FindDC(t, handle);
  if (!dc || dc->kind == DCKind::kScreen) return Resolved::kRefused;
  if (dc->kind == DCKind::kMemory) {
    Bitmap* b = SelectedDib(t, handle);
    if (!b) return Resolved::kRefused;
    plane->dib = true;
    if (b->bits == 32) {
      plane->rgb = reinterpret_cast<std::uint32_t*>(b->pixels.get());
      plane->stride = b->stride / 4;
    } else {
      plane->index = b->pixels.get();
      plane->stride = b->stride;
    }
    plane->colours = b->colours;
    plane->pixels_of = b->pixels_of;
    plane->rows = b->height;
    plane->x1 = b->width;
    plane->y1 = b->height;
    return writing ? ApplyClip(*dc, plane) : Resolved::kPlane;
  }
  if (!IsWindow(dc->window)) return Resolved::kRefused;
  internal::WindowPlacement place;
  Framebuffer fb;
  if (!internal::GetWindowPlacement(dc->window, &place) ||
      !GetFramebuffer(place.top, &fb) || !fb.pixels)
    return Resolved::kNothing;
  if (writing && !place.shown) return Resolved::kNothing;
  plane->top = place.top;
  plane->rgb = fb.pixels;
  plane->stride = fb.pitch;
  plane->rows = fb.height;
  plane->ox = place.rect.Left;
  plane->oy = place.rect.Top;
  plane->x0 = std::max<std::int64_t>(place.clip.Left, 0) - plane->ox;
  plane->y0 = std::max<std::int64_t>(place.clip.Top, 0) - plane->oy;
  plane->x1 = std::min<std::int64_t>(place.clip.Right, fb.width) - plane->ox;
  plane->y1 = std::min<std::int64_t>(place.clip.Bottom, fb.height) - plane->oy;
  if (writing) return ApplyClip(*dc, plane);
  if (plane->x1 <= plane->x0 || plane->y1 <= plane->y0)
    return Resolved::kNothing;
  return Resolved::kPlane;
}

// What a copy wrote into a framebuffer, in its coordinates, for the
// back-end to present; nothing for a DIB.
void NoteDrawn(const Plane& dst, std::int64_t x0, std::int64_t y0,
               std::int64_t x1, std::int64_t y1) {
  if (dst.dib || x0 >= x1 || y0 >= y1) return;
  internal::NoteWindowDrawn(
      dst.top, TRect{static_cast<int>(dst.ox + x0), static_cast<int>(dst.oy + y0),
                     static_cast<int>(dst.ox + x1), static_cast<int>(dst.oy + y1)});
}

// The destination rectangle (x, y, w, h) over the source rectangle
// (sx, sy, sw, sh), all sides positive.
struct Mapping {
  std::int64_t x, y, w, h, sx, sy, sw, sh;
};

// Row kernels: n destination pixels from a source row, one to one (Row) or
// through a column map of source offsets (Mapped). Source, destination and
// table never alias (a copy within one bitmap reads from a snapshot), which
// lets the compiler keep the loops tight.
struct IndexToIndex {
  static void Row(BYTE* __restrict out, const BYTE* __restrict in, std::int64_t n) {
    std::memcpy(out, in, static_cast<std::size_t>(n));
  }
  static void Mapped(BYTE* __restrict out, const BYTE* __restrict in,
                     const std::int64_t* __restrict columns, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) out[i] = in[columns[i]];
  }
};

struct IndexToRgb {
  const std::uint32_t* table;  // 256 framebuffer pixels
  // Four indexes come in one load and are taken apart in registers, and
  // four pixels go out in one store: half the loads of the plain loop,
  // whose every pixel loads its index and its colour. (Written with SSE2
  // so that the compiler keeps that shape instead of vectorising the loop
  // its own way, which is slower.)
  void Row(std::uint32_t* __restrict out, const BYTE* __restrict in, std::int64_t n) const {
    const std::uint32_t* __restrict lut = table;
    std::int64_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
      std::uint32_t low, high;
      std::memcpy(&low, in + i, sizeof low);
      std::memcpy(&high, in + i + 4, sizeof high);
      const __m128i first = _mm_setr_epi32(
          static_cast<int>(lut[low & 0xFF]), static_cast<int>(lut[(low >> 8) & 0xFF]),
          static_cast<int>(lut[(low >> 16) & 0xFF]), static_cast<int>(lut[low >> 24]));
      const __m128i second = _mm_setr_epi32(
          static_cast<int>(lut[high & 0xFF]), static_cast<int>(lut[(high >> 8) & 0xFF]),
          static_cast<int>(lut[(high >> 16) & 0xFF]), static_cast<int>(lut[high >> 24]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), first);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), second);
    }
#endif
    for (; i < n; ++i) out[i] = lut[in[i]];
  }
  void Mapped(std::uint32_t* __restrict out, const BYTE* __restrict in,
              const std::int64_t* __restrict columns, std::int64_t n) const {
    const std::uint32_t* __restrict lut = table;
    for (std::int64_t i = 0; i < n; ++i) out[i] = lut[in[columns[i]]];
  }
};

struct RgbToRgb {
  static void Row(std::uint32_t* __restrict out, const std::uint32_t* __restrict in,
                  std::int64_t n) {
    std::memcpy(out, in, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
  }
  static void Mapped(std::uint32_t* __restrict out, const std::uint32_t* __restrict in,
                     const std::int64_t* __restrict columns, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) out[i] = in[columns[i]];
  }
};

struct RgbToIndex {
  NearestCache* nearest;
  void Row(BYTE* out, const std::uint32_t* in, std::int64_t n) const {
    for (std::int64_t i = 0; i < n; ++i) out[i] = (*nearest)(in[i] & 0xFFFFFF);
  }
  void Mapped(BYTE* out, const std::uint32_t* in, const std::int64_t* columns,
              std::int64_t n) const {
    for (std::int64_t i = 0; i < n; ++i) out[i] = (*nearest)(in[columns[i]] & 0xFFFFFF);
  }
};

// The first destination offset d >= 0 whose source offset d * sw / w
// (rounded down) reaches k; w when none below w does.
std::int64_t FirstReaching(std::int64_t k, std::int64_t sw, std::int64_t w) {
  k = std::clamp<std::int64_t>(k, 0, sw);  // keeps k * w far from overflow
  return (k * w + sw - 1) / sw;
}

// base + d * num / den (rounded down) for d = from, from + 1, ..., stepped
// without a division.
struct Stepper {
  Stepper(std::int64_t base, std::int64_t from, std::int64_t num, std::int64_t den)
      : value(base + from * num / den), rest(from * num % den),
        whole(num / den), part(num % den), den(den) {}
  void Next() {
    value += whole;
    rest += part;
    if (rest >= den) rest -= den, ++value;
  }
  std::int64_t value, rest;
  const std::int64_t whole, part, den;
};

// Destination columns per column map: the map lives on the stack.
constexpr std::int64_t kMapColumns = 2048;

// Nearest neighbour: destination offset d takes source offset d * sw / w.
// Only the destination columns and lines whose source pixel exists are
// written. Each output line goes through a row kernel; a line that takes
// the same source line as the one above it (an enlargement) is a copy of
// it. A stretch goes through its columns in blocks of kMapColumns, with
// the block's source columns computed once for all its lines.
template <class S, class D, class Kernel>
void Scan(const Plane& src, const Plane& dst, const Mapping& m, const Kernel& kernel) {
  const std::int64_t dx0 = std::max<std::int64_t>(0, dst.x0 - m.x);
  const std::int64_t dx1 = std::min<std::int64_t>(m.w, dst.x1 - m.x);
  const std::int64_t dy0 = std::max<std::int64_t>(0, dst.y0 - m.y);
  const std::int64_t dy1 = std::min<std::int64_t>(m.h, dst.y1 - m.y);
  if (dx0 >= dx1 || dy0 >= dy1) return;
  // The destination columns whose source column lies inside the source: a
  // range, since the source column grows with the destination column.
  const std::int64_t c0 = std::max(dx0, FirstReaching(src.x0 - m.sx, m.sw, m.w));
  const std::int64_t c1 = std::min(dx1, FirstReaching(src.x1 - m.sx, m.sw, m.w));
  if (c0 >= c1) return;
  if (m.sw == m.w && m.sh == m.h) {
    // One to one: the lines whose source line exists, each row reached from
    // the one before by its step.
    const std::int64_t first = std::max(dy0, src.y0 - m.sy);
    const std::int64_t end = std::min(dy1, src.y1 - m.sy);
    if (first >= end) return;
    const S* in = src.Row<S>(m.sy + first) + src.ox + m.sx + c0;
    D* out = dst.Row<D>(m.y + first) + dst.ox + m.x + c0;
    for (std::int64_t left = end - first;;) {
      kernel.Row(out, in, c1 - c0);
      if (--left == 0) break;
      in += src.RowStep();
      out += dst.RowStep();
    }
    NoteDrawn(dst, m.x + c0, m.y + first, m.x + c1, m.y + end);
    return;
  }
  const std::int64_t block = m.sw == m.w ? c1 - c0 : kMapColumns;
  std::int64_t columns[kMapColumns];
  std::int64_t drawnY0 = dy1, drawnY1 = dy0;
  for (std::int64_t b0 = c0; b0 < c1; b0 += block) {
    const std::int64_t n = std::min(block, c1 - b0);
    if (m.sw != m.w) {
      Stepper column(src.ox + m.sx, b0, m.sw, m.w);
      for (std::int64_t i = 0; i < n; ++i, column.Next()) columns[i] = column.value;
    }
    const D* previous = nullptr;
    std::int64_t previousLine = -1;
    Stepper source(m.sy, dy0, m.sh, m.h);
    for (std::int64_t dy = dy0; dy < dy1; ++dy, source.Next()) {
      const std::int64_t line = source.value;
      if (line < src.y0 || line >= src.y1) continue;
      D* out = dst.Row<D>(m.y + dy) + dst.ox + m.x + b0;
      const S* in = src.Row<S>(line);
      if (line == previousLine) {
        std::memcpy(out, previous, static_cast<std::size_t>(n) * sizeof(D));
      } else if (m.sw == m.w) {
        kernel.Row(out, in + src.ox + m.sx + b0, n);
      } else {
        kernel.Mapped(out, in, columns, n);
      }
      previous = out;
      previousLine = line;
      drawnY0 = std::min(drawnY0, dy);
      drawnY1 = dy + 1;
    }
  }
  NoteDrawn(dst, m.x + c0, m.y + drawnY0, m.x + c1, m.y + drawnY1);
}

BOOL StretchLocked(GdiTable& t, HDC dest, const Mapping& m, HDC src) {
  Plane to, from;
  const Resolved dr = ResolvePlane(t, dest, true, &to);
  const Resolved sr = ResolvePlane(t, src, false, &from);
  if (dr == Resolved::kRefused || sr == Resolved::kRefused) return FALSE;
  if (dr == Resolved::kNothing || sr == Resolved::kNothing) return TRUE;
  if (!to.dib && !from.dib) return FALSE;  // window to window
  if (m.w == 0 || m.h == 0 || m.sw == 0 || m.sh == 0) return TRUE;

  if (from.index && to.index) {
    // A copy within one bitmap reads from a snapshot, so overlapping
    // rectangles copy as if at once.
    std::vector<BYTE> snapshot;
    if (from.index == to.index) {
      snapshot.assign(from.index, from.index + from.stride * from.rows);
      from.index = snapshot.data();
    }
    Scan<BYTE, BYTE>(from, to, m, IndexToIndex{});
  } else if (from.index) {
    Scan<BYTE, std::uint32_t>(from, to, m, IndexToRgb{from.pixels_of});
  } else if (to.rgb) {
    // 32-bit pixels to a window, from a window, or between DIBs (from a
    // snapshot within one).
    std::vector<std::uint32_t> snapshot;
    if (from.rgb == to.rgb) {
      snapshot.assign(from.rgb, from.rgb + from.stride * from.rows);
      from.rgb = snapshot.data();
    }
    Scan<std::uint32_t, std::uint32_t>(from, to, m, RgbToRgb{});
  } else {
    NearestCache nearest(to.colours);
    Scan<std::uint32_t, BYTE>(from, to, m, RgbToIndex{&nearest});
  }
  return TRUE;
}

HWND WindowOfDC(HDC handle) {
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  DC* dc = FindDC(t, handle);
  return (dc && dc->kind == DCKind::kWindow) ? dc->window : HWND{};
}

}  // namespace

// --- device contexts -------------------------------------------------------

HDC CreateCompatibleDC(HDC reference) {
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  if (reference && !FindDC(t, reference)) return HDC{};
  return NewDC(t, DCKind::kMemory, HWND{});
}

BOOL DeleteDC(HDC handle) {
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  DC* dc = FindDC(t, handle);
  if (!dc || dc->kind != DCKind::kMemory) return FALSE;  // GetDC's: ReleaseDC
  ReleaseSelections(t, *dc);
  t.dcs.erase(handle.value);
  return TRUE;
}

HDC GetDC(HWND window) {
  if (window && !IsWindow(window)) return HDC{};
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  return NewDC(t, window ? DCKind::kWindow : DCKind::kScreen, window);
}

// The window may be 0 or the DC's own: a control releases the DC of a window
// it has already replaced.
int ReleaseDC(HWND window, HDC handle) {
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  DC* dc = FindDC(t, handle);
  if (!dc || dc->kind == DCKind::kMemory) return 0;
  if (window && window != dc->window) return 0;
  ReleaseSelections(t, *dc);
  t.dcs.erase(handle.value);
  return 1;
}

// --- bitmaps ---------------------------------------------------------------

HBITMAP CreateDIBSection(HDC handle, const BITMAPINFO* info, UINT usage,
                         void** bits, void* section, DWORD offset) {
  (void)offset;
  if (bits) *bits = nullptr;
  if (!info || section || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS))
    return HBITMAP{};
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if ((h.biBitCount != 8 && h.biBitCount != 32) || h.biCompression != BI_RGB ||
      h.biWidth <= 0 || h.biHeight <= 0)
    return HBITMAP{};
  const std::int64_t stride = h.biBitCount == 32
                                  ? std::int64_t{h.biWidth} * 4
                                  : (std::int64_t{h.biWidth} + 3) & ~std::int64_t{3};
  const std::int64_t size = stride * h.biHeight;
  if (size > std::numeric_limits<std::int32_t>::max()) return HBITMAP{};

  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  DC* dc = FindDC(t, handle);
  if (handle && !dc) return HBITMAP{};
  if (usage == DIB_PAL_COLORS && !dc) return HBITMAP{};

  Bitmap b;
  b.width = h.biWidth;
  b.height = h.biHeight;
  b.stride = static_cast<int>(stride);
  b.bits = h.biBitCount;
  const int used = (h.biClrUsed == 0 || h.biClrUsed > 256)
                       ? 256
                       : static_cast<int>(h.biClrUsed);
  if (usage == DIB_RGB_COLORS) {
    SetColours(b, 0, static_cast<UINT>(used), info->bmiColors);
  } else {
    const Palette* p = Find(t.palettes, dc->palette);
    const auto* words = reinterpret_cast<const BYTE*>(info->bmiColors);
    for (int i = 0; i < used; ++i) {
      const unsigned n = words[2 * i] | (unsigned{words[2 * i + 1]} << 8);
      const PALETTEENTRY& e = p->entries[n < p->entries.size() ? n : 0];
      const RGBQUAD colour{e.peBlue, e.peGreen, e.peRed, 0};
      SetColours(b, static_cast<UINT>(i), 1, &colour);
    }
  }
  // calloc: large buffers come zeroed from the system, page by page.
  b.pixels.reset(static_cast<BYTE*>(std::calloc(static_cast<std::size_t>(size), 1)));
  if (!b.pixels) return HBITMAP{};
  BYTE* memory = b.pixels.get();
  const std::uintptr_t value = t.NewHandle(kBitmapKind);
  t.bitmaps.emplace(value, std::move(b));
  if (bits) *bits = memory;
  return HBITMAP{value};
}

HBITMAP SelectObject(HDC handle, HBITMAP bitmap) {
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  DC* dc = FindDC(t, handle);
  Bitmap* b = FindBitmap(t, bitmap);
  if (!dc || !b || dc->kind != DCKind::kMemory) return HBITMAP{};
  const HBITMAP previous{dc->bitmap};
  if (previous == bitmap) return previous;
  if (!b->stock && b->selected_in) return HBITMAP{};  // held by another DC
  if (Bitmap* old = Find(t.bitmaps, dc->bitmap); old && !old->stock)
    old->selected_in = 0;
  if (!b->stock) b->selected_in = handle.value;
  dc->bitmap = bitmap.value;
  return previous;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours) {
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  Bitmap* b = SelectedDib(t, dc);
  if (!b || !colours || start >= 256) return 0;
  const UINT n = std::min<UINT>(count, 256 - start);
  SetColours(*b, start, n, colours);
  return n;
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours) {
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  Bitmap* b = SelectedDib(t, dc);
  if (!b || !colours || start >= 256) return 0;
  const UINT n = std::min<UINT>(count, 256 - start);
  std::copy_n(b->colours + start, n, colours);
  return n;
}

// --- palettes --------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE256* palette) {
  if (!palette || palette->palNumEntries == 0) return HPALETTE{};
  const int n = std::min<int>(palette->palNumEntries, 256);
  Palette p;
  p.entries.assign(palette->palPalEntry, palette->palPalEntry + n);
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  const std::uintptr_t value = t.NewHandle(kPaletteKind);
  t.palettes.emplace(value, std::move(p));
  return HPALETTE{value};
}

HPALETTE SelectPalette(HDC handle, HPALETTE palette, BOOL forceBackground) {
  (void)forceBackground;  // one palette on a true-colour framebuffer
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  DC* dc = FindDC(t, handle);
  Palette* p = FindPalette(t, palette);
  if (!dc || !p) return HPALETTE{};
  const HPALETTE previous{dc->palette};
  if (previous == palette) return previous;
  if (Palette* old = Find(t.palettes, dc->palette); old && !old->stock)
    --old->selections;
  if (!p->stock) ++p->selections;
  dc->palette = palette.value;
  return previous;
}

UINT RealizePalette(HDC handle) {
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  DC* dc = FindDC(t, handle);
  if (!dc) return 0;
  const Palette* p = Find(t.palettes, dc->palette);
  return p ? static_cast<UINT>(p->entries.size()) : 0;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                       PALETTEENTRY* entries) {
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  const Palette* p = FindPalette(t, palette);
  if (!p) return 0;
  const UINT size = static_cast<UINT>(p->entries.size());
  if (!entries) return size;
  if (start >= size) return 0;
  const UINT n = std::min(count, size - start);
  std::copy_n(p->entries.begin() + start, n, entries);
  return n;
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count,
                             PALETTEENTRY* entries) {
  {
    GdiTable& t = Table();
    std::lock_guard lock(t.mutex);
    if (!FindDC(t, dc)) return 0;
  }
  if (!entries) return 256;
  if (start >= 256) return 0;
  const UINT n = std::min<UINT>(count, 256 - start);
  std::copy_n(DefaultSystemPalette() + start, n, entries);
  return n;
}

const PALETTEENTRY* DefaultSystemPalette() {
  static const SystemPalette palette;
  return palette.entries;
}

BOOL DeleteObject(HBITMAP bitmap) {
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  const Bitmap* b = FindBitmap(t, bitmap);
  if (!b || b->stock || b->selected_in) return FALSE;
  t.bitmaps.erase(bitmap.value);
  return TRUE;
}

BOOL DeleteObject(HPALETTE palette) {
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  const Palette* p = FindPalette(t, palette);
  if (!p || p->stock || p->selections > 0) return FALSE;
  t.palettes.erase(palette.value);
  return TRUE;
}

// --- copies ----------------------------------------------------------------

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX,
            int srcY, DWORD rop) {
  return StretchBlt(dest, x, y, width, height, src, srcX, srcY, width, height,
                    rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src,
                int srcX, int srcY, int srcWidth, int srcHeight, DWORD rop) {
  if (rop != SRCCOPY || width < 0 || height < 0 || srcWidth < 0 ||
      srcHeight < 0)
    return FALSE;
  // The scope ends after the table is unlocked: presenting may read it.
  std::optional<PaintScope> scope;
  if (const HWND window = WindowOfDC(dest)) scope.emplace(window);
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  const Mapping m{x, y, width, height, srcX, srcY, srcWidth, srcHeight};
  return StretchLocked(t, dest, m, src);
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  DC* dc = FindDC(t, handle);
  if (!dc) return ERROR;
  TRect clip{left, top, right, bottom};
  if (dc->clip) {
    clip.Left = std::max(clip.Left, dc->clip->Left);
    clip.Top = std::max(clip.Top, dc->clip->Top);
    clip.Right = std::min(clip.Right, dc->clip->Right);
    clip.Bottom = std::min(clip.Bottom, dc->clip->Bottom);
  }
  dc->clip = clip;
  return clip.Width() > 0 && clip.Height() > 0 ? SIMPLEREGION : NULLREGION;
}

int SelectClipRgn(HDC handle, HRGN region) {
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  DC* dc = FindDC(t, handle);
  if (!dc || region) return ERROR;
  dc->clip.reset();
  return SIMPLEREGION;
}

BOOL FillRect(HDC dc, const TRect& rect, COLORREF colour) {
  std::optional<PaintScope> scope;
  if (const HWND window = WindowOfDC(dc)) scope.emplace(window);
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  Plane to;
  const Resolved r = ResolvePlane(t, dc, true, &to);
  if (r != Resolved::kPlane) return r == Resolved::kNothing;
  const std::int64_t x0 = std::max<std::int64_t>(rect.Left, to.x0);
  const std::int64_t x1 = std::min<std::int64_t>(rect.Right, to.x1);
  const std::int64_t y0 = std::max<std::int64_t>(rect.Top, to.y0);
  const std::int64_t y1 = std::min<std::int64_t>(rect.Bottom, to.y1);
  if (x0 >= x1 || y0 >= y1) return TRUE;
  const std::uint32_t rgb = ((colour & 0xFF) << 16) | (colour & 0xFF00) |
                            ((colour >> 16) & 0xFF);
  if (to.rgb) {
    for (std::int64_t line = y0; line < y1; ++line) {
      std::uint32_t* row = to.Row<std::uint32_t>(line);
      std::fill(row + to.ox + x0, row + to.ox + x1, rgb);
    }
    NoteDrawn(to, x0, y0, x1, y1);
  } else {
    const BYTE index = NearestIndex(to.colours, rgb);
    for (std::int64_t line = y0; line < y1; ++line)
      std::memset(to.Row<BYTE>(line) + x0, index, static_cast<std::size_t>(x1 - x0));
  }
  return TRUE;
}

// --- inspection ------------------------------------------------------------

bool InspectSelectedDib(HDC dc, DibView* view) {
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  const Bitmap* b = SelectedDib(t, dc);
  if (!b || !view) return false;
  view->pixels = b->pixels.get();
  view->width = b->width;
  view->height = b->height;
  view->stride = b->stride;
  view->bits = b->bits;
  std::copy_n(b->colours, 256, view->colours);
  return true;
}

HPALETTE SelectedPalette(HDC handle) {
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  const DC* dc = FindDC(t, handle);
  return dc ? HPALETTE{dc->palette} : HPALETTE{};
}

int LiveGdiObjects() {
  GdiTable& t = Table();
  std::lock_guard lock(t.mutex);
  // Less the stock bitmap and the stock palette.
  return static_cast<int>(t.dcs.size() + t.bitmaps.size() +
                          t.palettes.size()) - 2;
}

}  // namespace platform
