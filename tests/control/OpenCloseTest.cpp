// Open, ReLoad, Eject and Close: the error codes, sizing, the first-frame
// walk and when it paints, the file buffer of files whose header lies about
// their size, and what closing resets and keeps.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "ControlFixtures.h"
#include "platform/gdi.h"
#include "platform/system.h"
#include "tests/support/PipeFeeder.h"

using namespace ctl;

namespace {

// Drives the control through opening, reloading and closing files, and compares its state
// afterwards. Most tests build a small animation, open it from a temporary file and check the
// error code, status, sizes, surface pixels and number of paints together, so that a wrong side
// effect shows even when the main result is right. Counts of threads and of open descriptors are
// taken before a call and compared after it, to catch a play or a stream left behind. Several
// tests first give the control values that differ from the expected ones, so that a reset cannot
// pass by luck.
constexpr int kW = 20;
constexpr int kH = 8;

// Nothing creates this path; the tests rely on its absence to make Open fail.
std::string MissingPath() { return std::filesystem::temp_directory_path().string() + "/zoetra-no-such-file.flc"; }

// --- names that give no file -----------------------------------------------------

TEST(Open, NoFileNameOrNoSuchFileGives262) {
  const std::string names[] = {"", MissingPath()};
  for (const std::string& name : names) {
    SCOPED_TRACE("\"" + name + "\"");
    Stage stage;
    TZoetra& z = *stage.control;
    // With AutoPlay on, an Open that did not stop at the error would start a play thread, which
    // the thread count below would show.
    z.SetAutoPlay(true);
    z.FileName = name;
    const int threads = platform::TThread::LiveThreads();
    z.Open();
    EXPECT_EQ(z.ErrorCode, ZoetraError::NoSuchFile);
    EXPECT_EQ(z.GetStatus(), ZoetraStatus::NoFile);
    EXPECT_FALSE(z.GetOpened());
    EXPECT_EQ(platform::TThread::LiveThreads(), threads) << "AutoPlay started a play without a file";
    EXPECT_EQ(z.FileData(), nullptr);
    EXPECT_EQ(z.GetFileSize(), 0);
    EXPECT_EQ(z.FileName, name);
    EXPECT_EQ(stage.paints, 0);
    // The control keeps the width it had before the failed Open.
    EXPECT_EQ(z.Width(), 128);
  }
}

TEST(Open, AFailedOpenClosesTheFileThatWasOpen) {
  testsupport::TempFile file(Animation(kW, kH, 2).Build());
  TZoetra z(nullptr);
  OpenFile(z, file.path());
  // Open acts on FileName alone, so changing the name and calling Open is enough to replace the
  // open file, even when the new one cannot be found.
  z.FileName = MissingPath();
  z.Open();
  EXPECT_EQ(z.ErrorCode, ZoetraError::NoSuchFile);
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::NoFile);
  EXPECT_FALSE(z.GetOpened());
  EXPECT_EQ(z.FileData(), nullptr);
  EXPECT_EQ(z.GetFileSize(), 0);
  // The header fields of the old file must go with it, or the control would describe a picture it
  // no longer holds.
  EXPECT_EQ(z.GetFlicWidth(), 0);
  EXPECT_EQ(ReadersOf(file.path()), 0);
}

// What is no FLIC file (its magic names neither layout, or its picture has
// no pixels) is refused after the header, from a file as from a stream:
// nothing else is read, the control keeps its size, nothing is painted.
TEST(Open, AFileThatIsNoFlicIsRefusedAfterItsHeader) {
  const std::string text(4000, 'x');
  // Each entry gives one reason for refusal: too few bytes for a header, a magic of neither
  // layout, or a width or height of 0. The last three have a proper magic, so only the picture
  // size can refuse them.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"text", Bytes(text.begin(), text.end())},
      {"zeros", Bytes(4000, 0)},
      {"unknown magic", Animation(kW, kH, 2).Magic(0x1234).Build()},
      {"no picture", FlicWriter(0, 0).AddFrame({Chunk::Black()}).Build()},
      {"no width", FlicWriter(0, kH).AddFrame({Chunk::Black()}).Build()},
      {"no height", FlicWriter(kW, 0).AddFrame({Chunk::Black()}).Build()},
  };
  for (const Case& c : cases) {
    for (bool stream : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (stream ? " from a pipe" : " from a file"));
      testsupport::TempFile file(c.bytes);
      std::unique_ptr<testsupport::Feeder> feeder;
      if (stream) feeder = std::make_unique<testsupport::Feeder>(
                      std::string(c.bytes.begin(), c.bytes.end()), /*endless=*/false);
      Stage stage;
      TZoetra& z = *stage.control;
      z.SetAutoPlay(true);
      z.FileName = stream ? feeder->Path() : file.path();
      // Counted before Open and not assumed to be 0, because the feeder holds a read end of its
      // own pipe.
      const int readers = ReadersOf(z.FileName);
      const int threads = platform::TThread::LiveThreads();
      z.Open();
      EXPECT_EQ(z.ErrorCode, ZoetraError::NotFlic);
      EXPECT_EQ(z.GetStatus(), ZoetraStatus::NoFile);
      EXPECT_FALSE(z.GetOpened());
      EXPECT_EQ(z.FileData(), nullptr);
      EXPECT_EQ(z.GetFileSize(), 0);
      EXPECT_EQ(ReadersOf(z.FileName), readers) << "the stream on the file was left open";
      EXPECT_EQ(platform::TThread::LiveThreads(), threads) << "AutoPlay started a play without a file";
      EXPECT_EQ(z.Width(), 128);
      EXPECT_EQ(z.Height(), 128);
      EXPECT_EQ(z.GetSurface().ReadWidth(), 128);
      EXPECT_EQ(stage.paints, 0);
      // The size test leaves out the empty input, for which the bound below would be negative.
      if (stream && c.bytes.size() > 200) {
        int left = 0;
        // FIONREAD gives the bytes still unread in the pipe. Of the 4000 bytes of text at least
        // 4000 less the header size must be left, which shows that only the header was taken.
        ASSERT_EQ(ioctl(feeder->ReadEnd(), FIONREAD, &left), 0);
        EXPECT_GE(left, static_cast<int>(c.bytes.size()) - zoetra::flic::FlicHeaderSize)
            << "read past the header";
      }
    }
  }
}

TEST(Open, AFileThatIsNoFlicClosesTheFileThatWasOpen) {
  testsupport::TempFile good(Animation(kW, kH, 2).Build());
  testsupport::TempFile text(Bytes(300, 'x'));
  TZoetra z(nullptr);
  OpenFile(z, good.path());
  z.FileName = text.path();
  z.Open();
  EXPECT_EQ(z.ErrorCode, ZoetraError::NotFlic);
  EXPECT_FALSE(z.GetOpened());
  EXPECT_EQ(z.GetFlicWidth(), 0);
  // A refusal must not leave the control unusable: the first file opens again without an error.
  OpenFile(z, good.path());
  EXPECT_EQ(z.ErrorCode, ZoetraError::None);
}

// --- names that exist but cannot be read -------------------------------------------

class Unreadable : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/zoetra-dir-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  // Also removes the locked file one test puts here: deleting a file needs rights on its
  // directory, not on the file.
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Opens `name` and expects the stand-in's error naming it, with no file
  // left open.
  void ExpectOpenThrows(TZoetra& z, const std::string& name) {
    z.FileName = name;
    // Taken before the call, so that descriptors and threads which exist for other reasons do not
    // count against Open.
    const int readers = ReadersOf(name);
    const int threads = platform::TThread::LiveThreads();
    bool thrown = false;
    // Caught by hand and not with EXPECT_THROW, because the message must also be checked for the
    // file's name. An exception of another type is not caught here and fails the test.
    try {
      z.Open();
    } catch (const platform::Exception& e) {
      thrown = true;
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
    EXPECT_TRUE(thrown) << "Open of " << name << " did not throw";
    EXPECT_EQ(z.GetStatus(), ZoetraStatus::NoFile);
    EXPECT_FALSE(z.GetOpened());
    EXPECT_EQ(z.FileData(), nullptr);
    EXPECT_EQ(z.GetFileSize(), 0);
    EXPECT_EQ(ReadersOf(name), readers) << "the stream on the file was left open";
    EXPECT_EQ(z.GetFlicWidth(), 0);
    // Nothing open: play and stepping do nothing.
    z.Play();
    // Play on a control without a file must be a quiet no-op, with neither a new status nor a new
    // thread.
    EXPECT_EQ(z.GetStatus(), ZoetraStatus::NoFile);
    EXPECT_EQ(platform::TThread::LiveThreads(), threads);
  }

  std::string dir;
};

TEST_F(Unreadable, ADirectoryThrowsAndLeavesNoFileOpen) {
  TZoetra z(nullptr);
  ExpectOpenThrows(z, dir);
}

TEST_F(Unreadable, ADirectoryAfterAnOpenFileClosesIt) {
  // Starting from an open file shows that the exception does not leave the old file loaded: the
  // helper expects no data, no size and no header fields.
  testsupport::TempFile file(Animation(kW, kH, 2).Build());
  TZoetra z(nullptr);
  OpenFile(z, file.path());
  ExpectOpenThrows(z, dir);
  // And a good file opens afterwards.
  OpenFile(z, file.path());
  EXPECT_EQ(z.ErrorCode, ZoetraError::None);
}

TEST_F(Unreadable, AFileWhoseBytesCannotBeReadThrows) {
  // Opens, but every read at offset 0 fails with an I/O error.
  const std::string path = "/proc/self/mem";
  // The path belongs to Linux's procfs. Where it is absent there is no such file to test with, so
  // the test is skipped.
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent";
  testsupport::TempFile file(Animation(kW, kH, 2).Build());
  TZoetra z(nullptr);
  OpenFile(z, file.path());
  ExpectOpenThrows(z, path);
}

TEST_F(Unreadable, AFileWithoutReadPermissionThrowsUnlessRoot) {
  // Root can read a file whatever its permission bits are, so Open would succeed there and the
  // test would say nothing.
  if (testsupport::PermissionsAreIgnored()) return testsupport::SkipAsRoot();
  const std::string path = dir + "/locked.flc";
  ASSERT_TRUE(Animation(kW, kH, 2).WriteTo(path));
  std::filesystem::permissions(path, std::filesystem::perms::none);
  TZoetra z(nullptr);
  ExpectOpenThrows(z, path);
}

// --- sizing -----------------------------------------------------------------------------

TEST(OpenSizing, OneToOneTheControlAndSurfaceTakeTheAnimationSize) {
  testsupport::TempFile file(Animation(320, 200, 1).Build());
  TZoetra z(nullptr);
  // The position is unusual on purpose: Open may replace the 50 x 60 size with the animation's,
  // but must leave the corner at 7, 9.
  z.SetBounds(7, 9, 50, 60);
  OpenFile(z, file.path());
  EXPECT_EQ(z.Left(), 7);
  EXPECT_EQ(z.Top(), 9);
  EXPECT_EQ(z.Width(), 320);
  EXPECT_EQ(z.Height(), 200);
  EXPECT_EQ(z.GetSurface().ReadWidth(), 320);
  EXPECT_EQ(z.GetSurface().ReadHeight(), 200);
  EXPECT_TRUE(SurfaceShows(z.GetSurface(), Pattern(320, 200)));
}

TEST(OpenSizing, StretchableTheControlKeepsItsSize) {
  testsupport::TempFile file(Animation(320, 200, 1).Build());
  TZoetra z(nullptr);
  z.SetStretchable(true);
  // Twice the animation's size each way. The surface must still be 320 x 200, as the frames are
  // decoded unscaled and only the display is stretched.
  z.SetBounds(0, 0, 640, 400);
  OpenFile(z, file.path());
  EXPECT_EQ(z.Width(), 640);
  EXPECT_EQ(z.Height(), 400);
  EXPECT_EQ(z.GetSurface().ReadWidth(), 320);
  EXPECT_EQ(z.GetSurface().ReadHeight(), 200);
  EXPECT_TRUE(SurfaceShows(z.GetSurface(), Pattern(320, 200)));
}

TEST(OpenSizing, SurfaceTakesTheAnimationSizeWhenTheControlAlreadyHasIt) {
  // Stretchable use leaves a 16 x 8 surface in a 32 x 16 control; then a
  // 32 x 16 animation is opened one to one.
  testsupport::TempFile small(Animation(16, 8, 1).Build());
  testsupport::TempFile large(Animation(32, 16, 1).Build());
  TZoetra z(nullptr);
  z.SetStretchable(true);
  z.SetBounds(0, 0, 32, 16);
  OpenFile(z, small.path());
  z.Eject();
  // Confirms the starting point: after Eject the surface is still 16 x 8 while the control is 32 x
  // 16.
  ASSERT_EQ(z.GetSurface().ReadWidth(), 16);
  z.SetStretchable(false);
  // The control already has the new animation's size, so its bounds do not change. A surface that
  // was resized only on a change of bounds would stay at 16 x 8.
  OpenFile(z, large.path());
  EXPECT_EQ(z.Width(), 32);
  EXPECT_EQ(z.Height(), 16);
  EXPECT_EQ(z.GetSurface().ReadWidth(), 32);
  EXPECT_EQ(z.GetSurface().ReadHeight(), 16);
  EXPECT_TRUE(SurfaceShows(z.GetSurface(), Pattern(32, 16)));
}

// --- the first frame ---------------------------------------------------------------------

TEST(OpenFirstFrame, PaletteThenPixelsThenOnePaintRightAfterByteRun) {
  const Image a = Pattern(kW, kH);
  const std::vector<Rgb> first = TestPalette();
  const std::vector<Rgb> later = TestPalette(77);
  // A second palette after BYTE_RUN: a paint right after BYTE_RUN shows the
  // first palette; one at the end of the walk would show the second.
  FlicWriter w(kW, kH);
  w.AddFrame({Palette256(first), Chunk::ByteRunFrom(a), Palette256(later)});
  testsupport::TempFile file(w.Build());

  Stage stage;
  TZoetra& z = *stage.control;
  // Gives the framebuffer a known content, so that the pixels compared in OnPaint must have come
  // from the paint.
  stage.FillFramebuffer();
  int paints = 0;
  // Starts at -1, so that a paint that never happened cannot pass as one with 0 wrong pixels.
  int wrongAtPaint = -1;
  bool decodedAtPaint = false;
  z.OnPaint = [&](platform::TObject*) {
    ++paints;
    // The paint comes while the frame is still being walked, so a handler sees Loading and not yet
    // Loaded.
    EXPECT_EQ(z.GetStatus(), ZoetraStatus::Loading);
    decodedAtPaint = SurfaceShows(z.GetSurface(), a);
    wrongAtPaint = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) wrongAtPaint += stage.InControl(x, y) != Pixel32(first[a.at(x, y)]);
  };
  OpenFile(z, file.path());
  EXPECT_EQ(paints, 1);
  EXPECT_TRUE(decodedAtPaint);
  EXPECT_EQ(wrongAtPaint, 0);
  EXPECT_EQ(z.ErrorCode, ZoetraError::None);
  EXPECT_TRUE(z.Visible());

  // The surface ends with the last palette of the frame.
  const TFlicPicture shown = z.GetPicture();
  // Counts the colours that differ from the second palette. It arrived after the paint, yet the
  // picture must carry it once Open returns.
  int wrongColours = 0;
  for (int i = 0; i < 256; ++i) {
    wrongColours += shown.colours[i].r != later[i].r || shown.colours[i].g != later[i].g ||
                    shown.colours[i].b != later[i].b;
  }
  EXPECT_EQ(wrongColours, 0);
}

TEST(OpenFirstFrame, ChunkTableErrorsAndPaints) {
  const Image a = Pattern(kW, kH);
  const Image b = Pattern(kW, kH, 40);
  const Image black(kW, kH, 0);
  const std::vector<Rgb> palette = TestPalette();
  const Chunk pal = Palette256(palette);
  const Chunk brun = Chunk::ByteRunFrom(a);
  const Chunk ss2 = Chunk::DeltaFlcFrom(a, b);
  const Chunk lc = Chunk::DeltaFliFrom(a, b);
  const Chunk type5 = Chunk::Raw(5, {1, 2, 3, 4});
  // One row gives the chunks of frame 1, the error code that must remain, and the number of
  // paints. A whole picture (BYTE_RUN, FLI_COPY or BLACK) paints once; palettes, PSTAMP and chunks
  // that are not decoded do not. An error does not end the walk, so a later one replaces it: a
  // delta sets 770, and an unknown type after it leaves 771.
  struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    std::int32_t error;
    int paints;
    const Image* shows;  // nullptr: not checked
  } cases[] = {
      {"palette, BYTE_RUN", {pal, brun}, 0, 1, &a},
      {"PSTAMP, palette, BYTE_RUN", {Chunk::PStamp(), pal, brun}, 0, 1, &a},
      {"palette, FLI_COPY", {pal, Chunk::FliCopy(a)}, 0, 1, &a},
      {"BYTE_RUN, BLACK: two paints", {pal, brun, Chunk::Black()}, 0, 2, &black},
      {"DELTA_FLC is not decoded", {pal, brun, ss2}, ZoetraError::ChunkNotRendered, 1, &a},
      {"DELTA_FLI is not decoded", {pal, brun, lc}, ZoetraError::ChunkNotRendered, 1, &a},
      {"DELTA_FLC alone", {ss2}, ZoetraError::ChunkNotRendered, 0, nullptr},
      {"type 5", {pal, brun, type5}, ZoetraError::UnknownFirstChunk, 1, &a},
      {"type 5 does not end the walk", {type5, pal, brun}, ZoetraError::UnknownFirstChunk, 1, &a},
      {"delta, then type 5: 771 stays", {pal, ss2, brun, type5}, ZoetraError::UnknownFirstChunk, 1, &a},
      {"type 5, then delta: 770 stays", {type5, brun, lc}, ZoetraError::ChunkNotRendered, 1, &a},
      {"type 0xFFFF", {Chunk::Raw(0xFFFF, {}), brun}, ZoetraError::UnknownFirstChunk, 1, &a},
      {"palette only", {pal}, 0, 0, nullptr},
      {"no chunks", {}, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlicWriter w(kW, kH);
    w.AddFrame(c.chunks);
    w.AddFrame({Chunk::DeltaFlcFrom(a, b)});
    testsupport::TempFile file(w.Build());
    Stage stage;
    TZoetra& z = *stage.control;
    OpenFile(z, file.path());
    EXPECT_EQ(z.ErrorCode, c.error);
    EXPECT_EQ(stage.paints, c.paints);
    // These errors are about single chunks, so the file counts as opened in every row.
    EXPECT_TRUE(z.GetOpened());
    // Rows without a whole picture give no image to compare with.
    if (c.shows) {
      EXPECT_TRUE(SurfaceShows(z.GetSurface(), *c.shows));
    }
  }
}

TEST(OpenFirstFrame, AFileWithAFirstFrameErrorStaysPlayable) {
  // Frame 1 carries a delta from a to b that Open does not decode, so the surface must stop at a.
  // Frame 2 holds the same delta, and a step decodes it: b appears only if it starts from an
  // untouched a.
  const Image a = Pattern(kW, kH);
  const Image b = Pattern(kW, kH, 3);
  FlicWriter w(kW, kH);
  w.AddFrame({Chunk::ByteRunFrom(a), Chunk::DeltaFlcFrom(a, b)});
  w.AddFrame({Chunk::DeltaFlcFrom(a, b)});
  testsupport::TempFile file(w.Build());
  TZoetra z(nullptr);
  OpenFile(z, file.path());
  EXPECT_EQ(z.ErrorCode, ZoetraError::ChunkNotRendered);
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::Loaded);
  EXPECT_TRUE(SurfaceShows(z.GetSurface(), a));
  z.Step();
  EXPECT_TRUE(SurfaceShows(z.GetSurface(), b));
}

TEST(OpenFirstFrame, HideFlicWindowAndNoPaintLoad) {
  testsupport::TempFile file(Animation(kW, kH, 2).Build());
  // The four combinations of both settings. HideFlicWindow decides visibility, and a hidden
  // control is not painted, so NoPaintLoad matters only when the window is shown.
  struct Case {
    bool noPaintLoad, hide;
    bool visible;
    int paints;
  } cases[] = {
      {false, false, true, 1},
      {true, false, true, 0},
      {false, true, false, 0},
      {true, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("NoPaintLoad ") + (c.noPaintLoad ? "true" : "false") + ", HideFlicWindow " +
                 (c.hide ? "true" : "false"));
    Stage stage;
    TZoetra& z = *stage.control;
    z.SetVisible(false);  // Open decides visibility itself
    z.SetNoPaintLoad(c.noPaintLoad);
    z.SetHideFlicWindow(c.hide);
    stage.FillFramebuffer();
    OpenFile(z, file.path());
    EXPECT_EQ(z.Visible(), c.visible);
    EXPECT_EQ(stage.paints, c.paints);
    // Without a paint event the framebuffer must still hold its fill, which rules out drawing that
    // bypasses OnPaint.
    if (c.paints == 0) {
      EXPECT_EQ(stage.ChangedOutside(0, 0), 0) << "Open drew without painting";
    }
    // The frame is decoded either way.
    EXPECT_TRUE(SurfaceShows(z.GetSurface(), Pattern(kW, kH)));
  }
}

// --- opening over an open file -------------------------------------------------------------

TEST(Open, OpenWhileAnotherFileIsOpenLoadsTheNewOne) {
  // The two files differ in size, frame count and speed, so a value kept from the old one cannot
  // pass for the new one's.
  testsupport::TempFile oldFile(Animation(10, 6, 3).Build());
  const Bytes newBytes = Animation(kW, kH, 1).Speed(66).Build();
  testsupport::TempFile newFile(newBytes);

  TZoetra z(nullptr);
  OpenFile(z, oldFile.path());
  z.Notify(1, 2, 5);
  ASSERT_EQ(z.GetNotifyCount(), 1);
  // The counters are moved off 1 and checked, so that finding 1 after the second Open proves a
  // reset.
  z.SetCurrentFrame(3);
  z.SetCurrentLoop(2);
  ASSERT_EQ(z.GetCurrentFrame(), 3);
  ASSERT_EQ(z.GetCurrentLoop(), 2);
  // No chunk or file error sets 999 here; it stands for an old code that the next Open must clear.
  z.ErrorCode = 999;

  OpenFile(z, newFile.path());
  EXPECT_EQ(z.ErrorCode, ZoetraError::None);
  EXPECT_EQ(z.FileName, newFile.path());
  EXPECT_EQ(z.GetFlicWidth(), kW);
  EXPECT_EQ(z.GetFlicHeight(), kH);
  EXPECT_EQ(z.GetFlicFrames(), 1);
  EXPECT_EQ(z.GetSpeed(), 66);
  EXPECT_EQ(z.Width(), kW);
  EXPECT_EQ(z.GetSurface().ReadWidth(), kW);
  EXPECT_EQ(z.GetFileSize(), static_cast<std::int32_t>(newBytes.size()));
  EXPECT_EQ(z.GetNotifyCount(), 0);
  EXPECT_EQ(z.GetCurrentFrame(), 1);
  EXPECT_EQ(z.GetCurrentLoop(), 1);
  EXPECT_TRUE(SurfaceShows(z.GetSurface(), Pattern(kW, kH)));
  EXPECT_EQ(ReadersOf(oldFile.path()), 0);
  // Mapped: the mapping keeps one descriptor, to tell a cut; the stream
  // that read the header is closed.
  EXPECT_EQ(ReadersOf(newFile.path()), 1) << "the mapping's alone";
  // Eject drops the mapping and with it the last descriptor, so the count falls from 1 to 0.
  z.Eject();
  EXPECT_EQ(ReadersOf(newFile.path()), 0);
}

// --- the file buffer ----------------------------------------------------------------------

TEST(OpenBuffer, HeaderSizesThatTheFileDoesNotBackReadTheWholeFile) {
  const Bytes good = Animation(8, 6, 2).Build();
  const auto length = static_cast<std::int32_t>(good.size());
  // Two kinds of useless size: more than the file holds, including values that are negative as
  // signed 32-bit, and less than a header, such as 100, 1 and 0. For both the buffer takes the
  // real length of the file.
  struct Case {
    const char* name;
    std::uint32_t claimed;
  } cases[] = {
      {"2.7 GB", 2700000000u},
      {"2 GB", 2000000000u},
      {"INT32_MAX", 0x7FFFFFFFu},
      {"one byte more", static_cast<std::uint32_t>(length + 1)},
      {"1000 bytes more", static_cast<std::uint32_t>(length + 1000)},
      {"0", 0},
      {"-1", 0xFFFFFFFFu},
      {"below the header", 100},
      {"1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = good;
    // Only the size field at offset 0 changes, so frames and offsets stay sound and frame 1 must
    // decode as usual.
    Poke32(bytes, 0, c.claimed);
    testsupport::TempFile file(bytes);
    TZoetra z(nullptr);
    OpenFile(z, file.path());
    EXPECT_EQ(z.GetFileSize(), length);
    ASSERT_NE(z.FileData(), nullptr);
    // The whole file is compared, including the false size itself: the buffer holds the bytes as
    // they are on disk.
    EXPECT_EQ(std::memcmp(z.FileData(), bytes.data(), bytes.size()), 0);
    EXPECT_EQ(z.ErrorCode, ZoetraError::None);
    EXPECT_TRUE(SurfaceShows(z.GetSurface(), Pattern(8, 6)));
  }
}

TEST(OpenBuffer, AFileLongerThanItsHeaderSizeIsReadUpToThatSize) {
  FlicWriter w = Animation(8, 6, 2);
  // Measured before the tail is added. This size covers the header and lies within the file, so
  // unlike the sizes in the test above it is taken as the limit, and the 300 extra bytes stay out
  // of the buffer.
  const auto declared = static_cast<std::int32_t>(w.Build().size());
  w.AppendRaw(Bytes(300, 0xEE));
  const Bytes bytes = w.Size(static_cast<std::uint32_t>(declared)).Build();
  testsupport::TempFile file(bytes);
  TZoetra z(nullptr);
  OpenFile(z, file.path());
  EXPECT_EQ(z.GetFileSize(), declared);
  EXPECT_EQ(std::memcmp(z.FileData(), bytes.data(), static_cast<std::size_t>(declared)), 0);
}

TEST(OpenBuffer, FilesCutShortAfterTheirPictureSizeOpenWithoutFrames) {
  const Bytes good = Animation(8, 6, 2).Build();
  // 12 bytes end just after the width and height, at offsets 8 to 11, so this is the shortest file
  // that still tells its picture size. 60 ends inside the header, 128 holds the header alone, and
  // 130 adds two bytes of frame 1.
  for (std::size_t length : {std::size_t{12}, std::size_t{60}, std::size_t{128},
                             std::size_t{130}}) {
    SCOPED_TRACE("length " + std::to_string(length));
    const Bytes bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    testsupport::TempFile file(bytes);
    Stage stage;
    TZoetra& z = *stage.control;
    z.FileName = file.path();
    z.Open();
    EXPECT_EQ(z.GetStatus(), ZoetraStatus::Loaded);
    EXPECT_EQ(z.GetFileSize(), static_cast<std::int32_t>(length));
    // The header's picture is there; frame 1 does not lie in the file: a
    // frame without chunks, which draws nothing, sets no colours and
    // paints nothing.
    EXPECT_EQ(z.ErrorCode, ZoetraError::Damaged);
    EXPECT_EQ(z.GetFlicWidth(), 8);
    EXPECT_EQ(z.GetFlicHeight(), 6);
    EXPECT_TRUE(z.GetFrameRows().Empty());
    EXPECT_FALSE(z.GetFramePaletteChanged());
    // The surface has been given the animation's size, 8 x 6, and is clear, as no frame drew on
    // it.
    EXPECT_TRUE(SurfaceShows(z.GetSurface(), Image(8, 6)));
    EXPECT_EQ(stage.paints, 0);
    // Painting, rendering and closing must also get through without a usable frame; only the
    // status after Eject is checked.
    z.Paint();
    z.RenderNextFrame();
    z.Eject();
    EXPECT_EQ(z.GetStatus(), ZoetraStatus::NoFile);
  }
}

// --- ReLoad --------------------------------------------------------------------------------

TEST(ReLoad, LoadsTheSameFileAgainFromFrameOne) {
  FlicWriter w = Animation(kW, kH, 3);
  const Bytes bytes = w.Build();
  testsupport::TempFile file(bytes);
  TZoetra z(nullptr);
  OpenFile(z, file.path());
  z.Notify(1, 2, 5);
  z.Notify(2, 3, 6);
  z.SetSound("chime.wav");
  // Shows that the sound does play before the reload, so that the empty list afterwards is the
  // reload's doing.
  ASSERT_EQ(SoundsAtPlay(z), std::vector<std::string>{"chime.wav"});
  z.Step();
  z.Step();
  // Two steps from picture 0 lead to picture 2. The surface therefore differs from frame 1 when
  // ReLoad is called, and ReLoad must really decode that frame again.
  ASSERT_TRUE(SurfaceShows(z.GetSurface(), Pattern(kW, kH, 2)));
  z.ErrorCode = 999;

  z.ReLoad();
  EXPECT_EQ(z.ErrorCode, ZoetraError::None);
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::Loaded);
  EXPECT_TRUE(z.GetOpened());
  EXPECT_EQ(z.FileName, file.path());
  EXPECT_EQ(z.GetCurrentFrame(), 1);
  EXPECT_EQ(z.GetCurrentLoop(), 1);
  EXPECT_EQ(z.GetNotifyCount(), 0);
  // The name of the sound survives the reload although the sound itself is switched off, so
  // GetSound alone does not tell whether it will play.
  EXPECT_EQ(z.GetSound(), "chime.wav");
  EXPECT_TRUE(SurfaceShows(z.GetSurface(), Pattern(kW, kH)));
  EXPECT_EQ(z.GetFileSize(), static_cast<std::int32_t>(bytes.size()));
  EXPECT_EQ(std::memcmp(z.FileData(), bytes.data(), bytes.size()), 0);
  // The sound is off until it is set again.
  EXPECT_TRUE(SoundsAtPlay(z).empty());
  // The next frame is frame 2.
  z.Step();
  // Frame and surface are checked together: a walk that had not gone back would step to another
  // picture while the counter showed 2.
  EXPECT_EQ(z.GetCurrentFrame(), 2);
  EXPECT_TRUE(SurfaceShows(z.GetSurface(), Pattern(kW, kH, 1)));
}

TEST(ReLoad, WithoutAFileOnlyResetsTheErrorCode) {
  Stage stage;
  TZoetra& z = *stage.control;
  z.FileName = MissingPath();
  z.Open();
  ASSERT_EQ(z.ErrorCode, ZoetraError::NoSuchFile);
  z.ReLoad();
  // ReLoad needs an open file and not just a name. It does not try the name again, or the code
  // would be NoSuchFile once more.
  EXPECT_EQ(z.ErrorCode, ZoetraError::None);
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::NoFile);
  EXPECT_FALSE(z.GetOpened());
  EXPECT_EQ(z.FileName, MissingPath());
  EXPECT_EQ(stage.paints, 0);
}

// --- Eject and Close -------------------------------------------------------------------------

struct Closer {
  const char* name;
  // A pointer to a member function lets one test body run for Eject and for Close, which must
  // behave alike.
  void (TZoetra::*op)();
};
void PrintTo(const Closer& c, std::ostream* os) { *os << c.name; }

class EjectClose : public ::testing::TestWithParam<Closer> {};

TEST_P(EjectClose, ReleasesTheFileAndResetsTheCounters) {
  testsupport::TempFile file(Animation(kW, kH, 3).Build());
  Stage stage;
  TZoetra& z = *stage.control;
  z.SetStretchable(true);
  // A 50 x 30 control over a 20 x 8 surface: as the two sizes differ, the checks below can tell
  // that each was kept by itself.
  z.SetBounds(Stage::kLeft, Stage::kTop, 50, 30);
  OpenFile(z, file.path());
  z.Notify(1, 2, 5);
  z.SetSound("chime.wav");
  // Moves to picture 1, so that the surface kept after closing can be told from a newly opened
  // one.
  z.Step();
  z.ErrorCode = 771;  // Eject leaves the code alone
  const bool visible = z.Visible();

  (z.*GetParam().op)();
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::NoFile);
  EXPECT_FALSE(z.GetOpened());
  EXPECT_TRUE(z.FileName.empty());
  // 0 stands for no file, while an open file starts at frame 1 and loop 1.
  EXPECT_EQ(z.GetCurrentFrame(), 0);
  EXPECT_EQ(z.GetCurrentLoop(), 0);
  EXPECT_EQ(z.GetNotifyCount(), 0);
  EXPECT_EQ(z.GetSound(), "chime.wav");
  EXPECT_EQ(z.FileData(), nullptr);
  EXPECT_EQ(z.GetFileSize(), 0);
  // The surface keeps its pixels after closing, but GetPicture no longer hands them out.
  EXPECT_EQ(z.GetPicture().pixels, nullptr);
  EXPECT_EQ(z.ErrorCode, 771);
  EXPECT_EQ(z.GetFlicWidth(), 0);
  EXPECT_EQ(z.GetSpeed(), 0);
  // Size, surface and visibility stay.
  EXPECT_EQ(z.Width(), 50);
  EXPECT_EQ(z.Height(), 30);
  EXPECT_EQ(z.GetSurface().ReadWidth(), kW);
  EXPECT_EQ(z.GetSurface().ReadHeight(), kH);
  EXPECT_TRUE(SurfaceShows(z.GetSurface(), Pattern(kW, kH, 1)));
  EXPECT_EQ(z.Visible(), visible);

  // Once more with no file: nothing changes.
  z.FileName = "kept.flc";
  // The name and the code are set again after the first close, so that a second close which
  // wrongly ran its reset would be seen to wipe them.
  z.ErrorCode = 262;
  const int paints = stage.paints;
  (z.*GetParam().op)();
  EXPECT_EQ(z.FileName, "kept.flc");
  EXPECT_EQ(z.ErrorCode, 262);
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::NoFile);
  EXPECT_EQ(z.GetSound(), "chime.wav");
  EXPECT_EQ(z.Width(), 50);
  EXPECT_EQ(stage.paints, paints);

  // The file opened again plays without the sound until it is set again.
  OpenFile(z, file.path());
  // The notifications were dropped with the old file and do not come back when the same file is
  // opened again.
  EXPECT_EQ(z.GetNotifyCount(), 0);
  EXPECT_TRUE(SoundsAtPlay(z).empty());
  // Setting the same name again is not a no-op: it switches the sound back on.
  z.SetSound("chime.wav");
  EXPECT_EQ(SoundsAtPlay(z), std::vector<std::string>{"chime.wav"});
}

TEST_P(EjectClose, WithNoFileEverOpenedChangesNothing) {
  TZoetra z(nullptr);
  z.FileName = "name.flc";
  // Set before any file is open. Closing switches a sound off only when there is a file to close,
  // so this one must still play later.
  z.SetSound("s.wav");
  (z.*GetParam().op)();
  EXPECT_EQ(z.FileName, "name.flc");
  EXPECT_EQ(z.GetSound(), "s.wav");
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::NoFile);
  EXPECT_EQ(z.ErrorCode, ZoetraError::None);
  // The sound stays on: the first file opened plays it.
  testsupport::TempFile file(Animation(kW, kH, 2).Build());
  OpenFile(z, file.path());
  EXPECT_EQ(SoundsAtPlay(z), std::vector<std::string>{"s.wav"});
}

INSTANTIATE_TEST_SUITE_P(Both, EjectClose,
                         ::testing::Values(Closer{"Eject", &TZoetra::Eject}, Closer{"Close", &TZoetra::Close}),
                         [](const ::testing::TestParamInfo<Closer>& info) { return std::string(info.param.name); });

TEST(Eject, TheFileCanBeOpenedAgainAndStartsAtFrameOne) {
  FlicWriter w = Animation(kW, kH, 3);
  testsupport::TempFile file(w.Build());
  TZoetra z(nullptr);
  OpenFile(z, file.path());
  z.Step();
  z.Step();
  // At this point the surface still shows picture 2. Finding picture 0 after the next Open means
  // that frame 1 was decoded anew.
  z.Eject();
  OpenFile(z, file.path());
  EXPECT_TRUE(SurfaceShows(z.GetSurface(), Pattern(kW, kH)));
  EXPECT_EQ(z.GetCurrentFrame(), 1);
  // The next frame is frame 2.
  z.Step();
  // Picture 1 comes out right only if the delta of frame 2 was applied to picture 0, so this
  // checks the restarted walk as well.
  EXPECT_TRUE(SurfaceShows(z.GetSurface(), Pattern(kW, kH, 1)));
}

}  // namespace
