// The stand-in's one font and the canvas's text calls.
//
// The font is a fixed-width bitmap font of our own: each glyph is 5 x 9
// dots (capitals and digits on rows 0 to 6, descenders on rows 7 and 8) in
// a cell of 6 x 10, so characters and lines keep one dot apart. Glyphs are
// drawn as runs of dots, each run one FillRect of the canvas's device
// context, so text lands wherever FillRect does (a window's framebuffer or
// a DIB), clipped the same way.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/controls.h"
#include "platform/gdi.h"

namespace platform {
namespace {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphRows = 9;
constexpr int kCellWidth = 6;
constexpr int kCellHeight = 10;
constexpr char kFirst = ' ';
constexpr char kLast = '~';

// Printable ASCII from ' ' to '~', then the box drawn for anything else:
// nine rows of five dots, '#' on.
constexpr std::string_view kGlyphs[] = {
    "..... ..... ..... ..... ..... ..... ..... ..... .....",  // space
    "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#.. ..... .....",  // !
    ".#.#. .#.#. ..... ..... ..... ..... ..... ..... .....",  // "
    ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#. ..... .....",  // #
    "..#.. .#### #.#.. .###. ..#.# ####. ..#.. ..... .....",  // $
    "##... ##..# ...#. ..#.. .#... #..## ...## ..... .....",  // %
    ".##.. #..#. #.#.. .#... #.#.# #..#. .##.# ..... .....",  // &
    "..#.. ..#.. ..... ..... ..... ..... ..... ..... .....",  // '
    "...#. ..#.. .#... .#... .#... ..#.. ...#. ..... .....",  // (
    ".#... ..#.. ...#. ...#. ...#. ..#.. .#... ..... .....",  // )
    "..... ..#.. #.#.# .###. #.#.# ..#.. ..... ..... .....",  // *
    "..... ..#.. ..#.. ##### ..#.. ..#.. ..... ..... .....",  // +
    "..... ..... ..... ..... ..... .##.. ..#.. .#... .....",  // ,
    "..... ..... ..... ##### ..... ..... ..... ..... .....",  // -
    "..... ..... ..... ..... ..... .##.. .##.. ..... .....",  // .
    "..... ....# ...#. ..#.. .#... #.... ..... ..... .....",  // /
    ".###. #...# #..## #.#.# ##..# #...# .###. ..... .....",  // 0
    "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###. ..... .....",  // 1
    ".###. #...# ....# ...#. ..#.. .#... ##### ..... .....",  // 2
    "##### ...#. ..#.. ...#. ....# #...# .###. ..... .....",  // 3
    "...#. ..##. .#.#. #..#. ##### ...#. ...#. ..... .....",  // 4
    "##### #.... ####. ....# ....# #...# .###. ..... .....",  // 5
    "..##. .#... #.... ####. #...# #...# .###. ..... .....",  // 6
    "##### ....# ...#. ..#.. .#... .#... .#... ..... .....",  // 7
    ".###. #...# #...# .###. #...# #...# .###. ..... .....",  // 8
    ".###. #...# #...# .#### ....# ...#. .##.. ..... .....",  // 9
    "..... .##.. .##.. ..... .##.. .##.. ..... ..... .....",  // :
    "..... .##.. .##.. ..... .##.. ..#.. .#... ..... .....",  // ;
    "...#. ..#.. .#... #.... .#... ..#.. ...#. ..... .....",  // <
    "..... ..... ##### ..... ##### ..... ..... ..... .....",  // =
    ".#... ..#.. ...#. ....# ...#. ..#.. .#... ..... .....",  // >
    ".###. #...# ....# ...#. ..#.. ..... ..#.. ..... .....",  // ?
    ".###. #...# ....# .##.# #.#.# #.#.# .###. ..... .....",  // @
    ".###. #...# #...# ##### #...# #...# #...# ..... .....",  // A
    "####. #...# #...# ####. #...# #...# ####. ..... .....",  // B
    ".###. #...# #.... #.... #.... #...# .###. ..... .....",  // C
    "###.. #..#. #...# #...# #...# #..#. ###.. ..... .....",  // D
    "##### #.... #.... ####. #.... #.... ##### ..... .....",  // E
    "##### #.... #.... ####. #.... #.... #.... ..... .....",  // F
    ".###. #...# #.... #.### #...# #...# .#### ..... .....",  // G
    "#...# #...# #...# ##### #...# #...# #...# ..... .....",  // H
    ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###. ..... .....",  // I
    "..### ...#. ...#. ...#. ...#. #..#. .##.. ..... .....",  // J
    "#...# #..#. #.#.. ##... #.#.. #..#. #...# ..... .....",  // K
    "#.... #.... #.... #.... #.... #.... ##### ..... .....",  // L
    "#...# ##.## #.#.# #.#.# #...# #...# #...# ..... .....",  // M
    "#...# #...# ##..# #.#.# #..## #...# #...# ..... .....",  // N
    ".###. #...# #...# #...# #...# #...# .###. ..... .....",  // O
    "####. #...# #...# ####. #.... #.... #.... ..... .....",  // P
    ".###. #...# #...# #...# #.#.# #..#. .##.# ..... .....",  // Q
    "####. #...# #...# ####. #.#.. #..#. #...# ..... .....",  // R
    ".#### #.... #.... .###. ....# ....# ####. ..... .....",  // S
    "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..... .....",  // T
    "#...# #...# #...# #...# #...# #...# .###. ..... .....",  // U
    "#...# #...# #...# #...# #...# .#.#. ..#.. ..... .....",  // V
    "#...# #...# #...# #.#.# #.#.# #.#.# .#.#. ..... .....",  // W
    "#...# #...# .#.#. ..#.. .#.#. #...# #...# ..... .....",  // X
    "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#.. ..... .....",  // Y
    "##### ....# ...#. ..#.. .#... #.... ##### ..... .....",  // Z
    ".###. .#... .#... .#... .#... .#... .###. ..... .....",  // [
    "..... #.... .#... ..#.. ...#. ....# ..... ..... .....",  // backslash
    ".###. ...#. ...#. ...#. ...#. ...#. .###. ..... .....",  // ]
    "..#.. .#.#. #...# ..... ..... ..... ..... ..... .....",  // ^
    "..... ..... ..... ..... ..... ..... ..... ##### .....",  // _
    ".#... ..#.. ..... ..... ..... ..... ..... ..... .....",  // `
    "..... ..... .###. ....# .#### #...# .#### ..... .....",  // a
    "#.... #.... #.##. ##..# #...# #...# ####. ..... .....",  // b
    "..... ..... .###. #.... #.... #...# .###. ..... .....",  // c
    "....# ....# .##.# #..## #...# #...# .#### ..... .....",  // d
    "..... ..... .###. #...# ##### #.... .###. ..... .....",  // e
    "..##. .#..# .#... ###.. .#... .#... .#... ..... .....",  // f
    "..... ..... .#### #...# #...# .#### ....# #...# .###.",  // g
    "#.... #.... #.##. ##..# #...# #...# #...# ..... .....",  // h
    "..#.. ..... .##.. ..#.. ..#.. ..#.. .###. ..... .....",  // i
    "...#. ..... ..##. ...#. ...#. ...#. ...#. #..#. .##..",  // j
    "#.... #.... #..#. #.#.. ##... #.#.. #..#. ..... .....",  // k
    ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###. ..... .....",  // l
    "..... ..... ##.#. #.#.# #.#.# #.#.# #.#.# ..... .....",  // m
    "..... ..... #.##. ##..# #...# #...# #...# ..... .....",  // n
    "..... ..... .###. #...# #...# #...# .###. ..... .....",  // o
    "..... ..... ####. #...# #...# ####. #.... #.... #....",  // p
    "..... ..... .#### #...# #...# .#### ....# ....# ....#",  // q
    "..... ..... #.##. ##..# #.... #.... #.... ..... .....",  // r
    "..... ..... .###. #.... .###. ....# ####. ..... .....",  // s
    ".#... .#... ###.. .#... .#... .#..# ..##. ..... .....",  // t
    "..... ..... #...# #...# #...# #..## .##.# ..... .....",  // u
    "..... ..... #...# #...# #...# .#.#. ..#.. ..... .....",  // v
    "..... ..... #...# #...# #.#.# #.#.# .#.#. ..... .....",  // w
    "..... ..... #...# .#.#. ..#.. .#.#. #...# ..... .....",  // x
    "..... ..... #...# #...# #...# .#### ....# #...# .###.",  // y
    "..... ..... ##### ...#. ..#.. .#... ##### ..... .....",  // z
    "...#. ..#.. ..#.. .#... ..#.. ..#.. ...#. ..... .....",  // {
    "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..... .....",  // |
    ".#... ..#.. ..#.. ...#. ..#.. ..#.. .#... ..... .....",  // }
    "..... ..... .#... #.#.# ...#. ..... ..... ..... .....",  // ~
    "##### #...# #...# #...# #...# #...# ##### ..... .....",  // anything else
};
constexpr int kGlyphCount = kLast - kFirst + 2;
static_assert(std::size(kGlyphs) == kGlyphCount);

using Glyph = std::array<std::uint8_t, kGlyphRows>;  // bit 4: the leftmost dot

constexpr Glyph Parse(std::string_view dots) {
  Glyph glyph{};
  for (int row = 0; row < kGlyphRows; ++row)
    for (int x = 0; x < kGlyphWidth; ++x)
      if (dots[static_cast<std::size_t>(row * (kGlyphWidth + 1) + x)] == '#')
        glyph[row] |= static_cast<std::uint8_t>(1 << (kGlyphWidth - 1 - x));
  return glyph;
}

constexpr bool WellFormed(std::string_view dots) {
  if (dots.size() != kGlyphRows * (kGlyphWidth + 1) - 1) return false;
  for (std::size_t i = 0; i < dots.size(); ++i) {
    const bool gap = i % (kGlyphWidth + 1) == kGlyphWidth;
    if (gap ? dots[i] != ' ' : (dots[i] != '#' && dots[i] != '.')) return false;
  }
  return true;
}

constexpr std::array<Glyph, kGlyphCount> Font() {
  std::array<Glyph, kGlyphCount> font{};
  for (int i = 0; i < kGlyphCount; ++i) font[i] = Parse(kGlyphs[i]);
  return font;
}

constexpr bool AllWellFormed() {
  for (std::string_view dots : kGlyphs)
    if (!WellFormed(dots)) return false;
  return true;
}
static_assert(AllWellFormed(), "a glyph is not nine rows of five dots");

constexpr std::array<Glyph, kGlyphCount> kFont = Font();

const Glyph& GlyphOf(char c) {
  const bool printable = c >= kFirst && c <= kLast;
  return kFont[printable ? c - kFirst : kGlyphCount - 1];
}

constexpr int kMaxScale = 64;
// Text that starts this far right of the origin lies outside any
// framebuffer (and keeps the coordinates far from overflow).
constexpr std::int64_t kFarRight = std::int64_t{1} << 20;

int ScaleOf(const TFont& font) { return std::clamp(font.Size / 8, 1, kMaxScale); }

// One glyph row's runs of dots, each a FillRect `scale` dots square.
void DrawRow(HDC dc, int x, int y, std::uint8_t bits, int scale, COLORREF colour) {
  int dot = 0;
  while (dot < kGlyphWidth) {
    const auto on = [&](int d) { return (bits >> (kGlyphWidth - 1 - d)) & 1; };
    if (!on(dot)) {
      ++dot;
      continue;
    }
    const int start = dot;
    while (dot < kGlyphWidth && on(dot)) ++dot;
    FillRect(dc, TRect{x + start * scale, y, x + dot * scale, y + scale}, colour);
  }
}

}  // namespace

void TCanvas::TextOut(int x, int y, const std::string& text) {
  const int scale = ScaleOf(font_);
  const auto colour = static_cast<COLORREF>(font_.Color);
  if (y > kFarRight) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::int64_t offset = static_cast<std::int64_t>(i) * kCellWidth * scale;
    if (x + offset > kFarRight) break;
    const Glyph& glyph = GlyphOf(text[i]);
    const int left = static_cast<int>(x + offset);
    for (int row = 0; row < kGlyphRows; ++row)
      if (glyph[row]) DrawRow(handle_, left, y + row * scale, glyph[row], scale, colour);
  }
}

int TCanvas::TextWidth(const std::string& text) {
  const std::int64_t width = static_cast<std::int64_t>(text.size()) * kCellWidth * ScaleOf(font_);
  return static_cast<int>(std::min<std::int64_t>(width, std::numeric_limits<int>::max()));
}

int TCanvas::TextHeight(const std::string&) { return kCellHeight * ScaleOf(font_); }

}  // namespace platform
