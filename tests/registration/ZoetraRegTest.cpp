// Register: TZoetra on the page "Samples", its palette bitmap TZOETRA and
// the library's description.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "Zoetra/Zoetra.h"
#include "ZoetraReg/ZoetraReg.h"
#include "platform/registry.h"
#include "tests/support/TestSupport.h"

using namespace platform;

namespace {

// The fixture holds no state of its own: each test reads the registry and the resources through
// the platform's lookup functions, after Register has run twice.
class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    // The designer may load the library more than once.
    Register();
    // This second call has to leave the registry as the first one did. The tests compare complete
    // lists, so an entry added twice fails them.
    Register();
  }
};

// The class list is compared whole, so a second TZoetra or a stray class fails. The page name is
// counted because a repeated registration could also list the page itself twice.
TEST_F(Registration, PutsTZoetraOnSamples) {
  EXPECT_EQ(ClassesOn("Samples"), std::vector<std::string>{"TZoetra"});
  EXPECT_EQ(std::ranges::count(Pages(), std::string("Samples")), 1);
}

// Reports its deletion; owned by the control, so it goes when the control goes.
class Probe : public TComponent {
 public:
  // The probe writes through the pointer in its destructor, so the bool has to outlive the probe.
  // In the test below, owner.reset() destroys the probe while the flag is still in scope.
  Probe(TComponent* owner, bool* deleted)
      : TComponent(owner), deleted_(deleted) {}
  ~Probe() override { *deleted_ = true; }

 private:
  bool* deleted_;
};

// Checks both ends of ownership: the new control is entered with its owner at creation, and
// destroying the owner reaches down through the control to what the control owns.
TEST_F(Registration, CreatesAControlOwnedByTheOwner) {
  auto owner = std::make_unique<TComponent>(nullptr);
  TComponent* made = CreateComponent("TZoetra", owner.get());
  auto* control = dynamic_cast<TZoetra*>(made);
  // Fatal, because everything after it dereferences control. The cast gives null both when nothing
  // was created and when the object is of another class.
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->Owner(), owner.get());
  EXPECT_EQ(owner->Components(), std::vector<TComponent*>{made});
  // Built through its owner constructor.
  EXPECT_EQ(control->Width(), 128);
  EXPECT_EQ(control->GetStatus(), ZoetraStatus::NoFile);
  EXPECT_TRUE(control->GetNotifyMessages());

  bool deleted = false;
  // No delete is needed for this bare new: the control becomes the probe's owner and deletes it.
  // The flag therefore turns true only if the control itself was destroyed.
  new Probe(control, &deleted);
  owner.reset();
  EXPECT_TRUE(deleted);
}

// --- the bitmap ---

using testsupport::Peek16;
using testsupport::Peek32;

constexpr std::size_t HeaderSize = 40;
// The pixels follow the 40-byte header and 16 palette entries of 4 bytes each, so they start at 40
// + 64 = 104.
constexpr std::size_t PixelsAt = HeaderSize + 16 * 4;
// 24 pixels of 4 bits take 12 bytes. DIB rows are padded to a multiple of 4 bytes, which 12
// already is, so there is no padding to skip.
constexpr std::size_t RowSize = 12;

// Colour index of pixel (x, y), y from the top, in a bottom-up 4-bit DIB.
int PixelOf(const ResourceBytes& bmp, int x, int y) {
  // The rows are stored bottom line first, so y is flipped: pixel (3, 1) lies in stored row 22, at
  // byte 104 + 22 * 12 + 1 = 369. Both x and y must lie in 0..23.
  const std::uint8_t byte = bmp[PixelsAt + (23 - y) * RowSize + x / 2];
  // Two pixels share a byte, the left one in the high half. Pixel 3 is odd and so comes from the
  // low half.
  return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

// Gives empty bytes when the bitmap is not found. Callers assert the size before they index, so an
// absent bitmap ends the test instead of being read out of range.
ResourceBytes Bitmap() {
  std::optional<ResourceBytes> bmp = FindClassBitmap("TZoetra");
  return bmp.value_or(ResourceBytes{});
}

// The same embedded bytes must come back by two routes: directly under the name in capitals, and
// from the class name as it is written in code.
TEST_F(Registration, BitmapIsFoundByTheClassNameInCapitals) {
  const std::span<const std::uint8_t> embedded = ZoetraReg::TZoetraBitmap();
  const ResourceBytes expected(embedded.begin(), embedded.end());
  EXPECT_EQ(FindResource("BITMAP", "TZOETRA"), expected);
  EXPECT_EQ(FindClassBitmap("TZoetra"), expected);
}

TEST_F(Registration, BitmapIsA24By24FourBitDibWithTheStandardPalette) {
  const ResourceBytes bmp = Bitmap();
  // 104 + 24 * 12 = 392 bytes. This is fatal because the palette loop below indexes without a
  // check of its own.
  ASSERT_EQ(bmp.size(), PixelsAt + 24 * RowSize);
  EXPECT_EQ(Peek32(bmp, 0), 40);  // biSize
  EXPECT_EQ(Peek32(bmp, 4), 24);  // biWidth
  EXPECT_EQ(Peek32(bmp, 8), 24);  // biHeight, positive: bottom-up
  EXPECT_EQ(Peek16(bmp, 12), 1);   // biPlanes
  EXPECT_EQ(Peek16(bmp, 14), 4);   // biBitCount
  EXPECT_EQ(Peek32(bmp, 16), 0);  // BI_RGB
  const std::int32_t sizeImage = Peek32(bmp, 20);
  // An uncompressed DIB may leave biSizeImage at 0. If it is filled in, it has to be the 288 bytes
  // of the pixel rows.
  EXPECT_TRUE(sizeImage == 0 || sizeImage == 24 * RowSize);
  const std::int32_t used = Peek32(bmp, 32);
  // For a 4-bit DIB, biClrUsed of 0 means the full 16 colours, so both values describe the same
  // palette.
  EXPECT_TRUE(used == 0 || used == 16);

  struct Rgb {
    int r, g, b;
  };
  constexpr std::array<Rgb, 16> standard = {{
      {0, 0, 0},
      {128, 0, 0},
      {0, 128, 0},
      {128, 128, 0},
      {0, 0, 128},
      {128, 0, 128},
      {0, 128, 128},
      {192, 192, 192},
      {128, 128, 128},
      {255, 0, 0},
      {0, 255, 0},
      {255, 255, 0},
      {0, 0, 255},
      {255, 0, 255},
      {0, 255, 255},
      {255, 255, 255},
  }};
  for (std::size_t i = 0; i < standard.size(); ++i) {
    // Entry 9, pure red, starts at 40 + 36 = 76, and its red byte is at 78, two after the blue
    // one.
    const std::size_t q = HeaderSize + i * 4;  // RGBQUAD: blue, green, red, 0
    SCOPED_TRACE("colour " + std::to_string(i));
    EXPECT_EQ(bmp[q + 2], standard[i].r);
    EXPECT_EQ(bmp[q + 1], standard[i].g);
    EXPECT_EQ(bmp[q + 0], standard[i].b);
    EXPECT_EQ(bmp[q + 3], 0);
  }
}

// The picture, top line first: '.' silver, '#' black, 'c' aqua, 'w' white.
// clang-format off
constexpr const char* Picture[24] = {
    "........................",
    "...##################...",
    "...##################...",
    "...#..#ccwwccwwcc#..#...",
    "...#..#ccwwccwwcc#..#...",
    "...####wwccwwccww####...",
    "...####wwccwwccww####...",
    "...#..#ccwwccwwcc#..#...",
    "...#..#ccwwccwwcc#..#...",
    "...####wwccwwccww####...",
    "...####wwccwwccww####...",
    "...#..############..#...",
    "...#..############..#...",
    "...####ccwwccwwcc####...",
    "...####ccwwccwwcc####...",
    "...#..#wwccwwccww#..#...",
    "...#..#wwccwwccww#..#...",
    "...####ccwwccwwcc####...",
    "...####ccwwccwwcc####...",
    "...#..#wwccwwccww#..#...",
    "...#..#wwccwwccww#..#...",
    "...##################...",
    "...##################...",
    "........................",
};
// clang-format on

TEST_F(Registration, BitmapShowsAFilmStripOnALightGreyBorder) {
  const ResourceBytes bmp = Bitmap();
  ASSERT_EQ(bmp.size(), PixelsAt + 24 * RowSize);
  constexpr int silver = 7, black = 0, aqua = 14, white = 15;

  // The main regions, by themselves: border, strip, holes, frames.
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(PixelOf(bmp, i, 0), silver) << "top border at x " << i;
    EXPECT_EQ(PixelOf(bmp, i, 23), silver) << "bottom border at x " << i;
    EXPECT_EQ(PixelOf(bmp, 0, i), silver) << "left border at y " << i;
    EXPECT_EQ(PixelOf(bmp, 23, i), silver) << "right border at y " << i;
  }
  for (int y = 1; y <= 22; ++y) {
    EXPECT_EQ(PixelOf(bmp, 3, y), black) << "strip's left edge at y " << y;
    EXPECT_EQ(PixelOf(bmp, 20, y), black) << "strip's right edge at y " << y;
  }
  int leftHoles = 0, rightHoles = 0;
  // Counts holes by their top edges: a silver pixel with a non-silver one above it. In the
  // picture, column 4 turns silver at rows 3, 7, 11, 15 and 19, which gives 5. Starting at row 1
  // keeps y - 1 in range and leaves the silver top border uncounted.
  for (int y = 1; y <= 22; ++y) {
    leftHoles +=
        PixelOf(bmp, 4, y) == silver && PixelOf(bmp, 4, y - 1) != silver;
    rightHoles +=
        PixelOf(bmp, 19, y) == silver && PixelOf(bmp, 19, y - 1) != silver;
  }
  EXPECT_GE(leftHoles, 3);
  EXPECT_EQ(leftHoles, rightHoles);
  // A frame's squares alternate in aqua and white, across and down.
  EXPECT_EQ(PixelOf(bmp, 7, 3), aqua);
  EXPECT_EQ(PixelOf(bmp, 9, 3), white);
  EXPECT_EQ(PixelOf(bmp, 7, 5), white);
  EXPECT_EQ(PixelOf(bmp, 9, 5), aqua);

  // And the whole picture.
  for (int y = 0; y < 24; ++y) {
    std::string row;
    for (int x = 0; x < 24; ++x) {
      const int p = PixelOf(bmp, x, y);
      // An index outside the four expected colours becomes '?', which the picture does not
      // contain, so the row differs and the failure message shows where.
      row += p == silver  ? '.'
             : p == black ? '#'
             : p == aqua  ? 'c'
             : p == white ? 'w'
                          : '?';
    }
    EXPECT_EQ(row, Picture[y]) << "row " << y;
  }
}

TEST_F(Registration, DescriptionIsOneLineOfText) {
  const std::optional<ResourceBytes> text =
      FindResource("DESCRIPTION", ZoetraReg::DescriptionName);
  ASSERT_TRUE(text);
  const std::string line(text->begin(), text->end());
  EXPECT_FALSE(line.empty());
  // Taking the byte as unsigned char keeps values from 128 up positive, so they fail the upper
  // bound. The range 32..126 also excludes tabs and line breaks, which is what holds the text to
  // one line.
  EXPECT_TRUE(std::ranges::all_of(line, [](unsigned char c) {
    return c >= 32 && c < 127;
  })) << line;
  EXPECT_NE(line.find("FLIC"), std::string::npos) << line;
}

}  // namespace
