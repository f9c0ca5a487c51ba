// Shared by the control tests: small FLIC files whose pixels and colours
// tell every position apart, reading the surface and a form's framebuffer,
// an independent walk of a file's frame records to check navigation
// against, and what a control leaves behind it that a host can see: the
// descriptors open on a file and the sound a play starts.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "platform/controls.h"
#include "platform/sound.h"
#include "platform/threads.h"
#include "platform/windows.h"
#include "flic/Writer.h"
#include "tests/support/TestSupport.h"

namespace ctl {

using zoetra::flic::Bytes;
using zoetra::flic::Chunk;
using zoetra::flic::FlicWriter;
using zoetra::flic::Image;
using zoetra::flic::Rgb;

// Entry i differs from every other entry in every component order.
inline std::vector<Rgb> TestPalette(int salt = 0) {
  std::vector<Rgb> p(256);
  for (int i = 0; i < 256; ++i) {
    p[i] = {static_cast<std::uint8_t>(i + salt), static_cast<std::uint8_t>(255 - i),
            static_cast<std::uint8_t>(i * 37 + 11 + salt)};
  }
  return p;
}

using testsupport::Pattern;

inline Chunk Palette256(const std::vector<Rgb>& colours) {
  zoetra::flic::PalettePacket packet;
  packet.colours = colours;
  return Chunk::Color256({packet});
}

// An FLC of `frames` pictures (Pattern with seeds 0, 1, ...) and a ring
// frame: frame 1 is COLOR_256 + BYTE_RUN, later frames DELTA_FLC.
inline FlicWriter Animation(int width, int height, int frames) {
  FlicWriter w(width, height);
  const std::vector<Rgb> palette = TestPalette();
  for (int k = 0; k < frames; ++k) w.AddImageFrame(Pattern(width, height, k), k == 0 ? &palette : nullptr);
  w.AddRingFrame();
  return w;
}

using testsupport::Peek16;
using testsupport::Peek32;
using testsupport::Poke32;
using testsupport::ReadFileBytes;

// FLIC line y, pixel x of the surface (line 0 is the top line, the last row
// of the bottom-up buffer).
inline std::uint8_t SurfacePixel(const TFlicSurface& s, int x, int y) {
  return s.Pixels()[static_cast<std::ptrdiff_t>(s.ReadHeight() - 1 - y) * s.Stride() + x];
}

inline bool SurfaceShows(const TFlicSurface& s, const Image& img) {
  if (!s.Pixels() || s.ReadWidth() != img.width || s.ReadHeight() != img.height) return false;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (SurfacePixel(s, x, y) != img.at(x, y)) return false;
  return true;
}

// A framebuffer pixel (0x00RRGGBB) of a colour.
inline std::uint32_t Pixel32(const Rgb& c) {
  return (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
}

constexpr std::uint32_t kSentinel = 0x00A5C3E1;

// A form to paint on and a control placed on it at (kLeft, kTop). The
// control goes before the form.
struct Stage {
  static constexpr int kLeft = 10;
  static constexpr int kTop = 5;

  explicit Stage(int formWidth = 200, int formHeight = 150)
      : form(std::make_unique<platform::TForm>(nullptr, formWidth, formHeight)),
        control(std::make_unique<TZoetra>(nullptr)) {
    control->SetParent(form.get());
    control->SetLeft(kLeft);
    control->SetTop(kTop);
    control->OnPaint = [this](platform::TObject*) { ++paints; };
  }
  ~Stage() {
    control.reset();
    form.reset();
  }

  platform::Framebuffer Frame() const {
    platform::Framebuffer fb;
    EXPECT_TRUE(platform::GetFramebuffer(form->Handle(), &fb));
    return fb;
  }
  void FillFramebuffer(std::uint32_t value = kSentinel) {
    platform::Framebuffer fb = Frame();
    for (int y = 0; y < fb.height; ++y)
      for (int x = 0; x < fb.width; ++x) fb.pixels[y * fb.pitch + x] = value;
  }
  // Form client coordinates.
  std::uint32_t At(int x, int y) const {
    platform::Framebuffer fb = Frame();
    return fb.pixels[y * fb.pitch + x];
  }
  // Control coordinates.
  std::uint32_t InControl(int x, int y) const { return At(kLeft + x, kTop + y); }

  // Number of framebuffer pixels different from `value` outside the
  // control-relative rectangle [0, w) x [0, h).
  int ChangedOutside(int w, int h, std::uint32_t value = kSentinel) const {
    platform::Framebuffer fb = Frame();
    int n = 0;
    for (int y = 0; y < fb.height; ++y)
      for (int x = 0; x < fb.width; ++x) {
        const bool inside = x >= kLeft && x < kLeft + w && y >= kTop && y < kTop + h;
        if (!inside && fb.pixels[y * fb.pitch + x] != value) ++n;
      }
    return n;
  }

  std::unique_ptr<platform::TForm> form;
  std::unique_ptr<TZoetra> control;
  int paints = 0;
};

using testsupport::Record;
using testsupport::WalkRecords;

// Opens `path` in `z` (which keeps its other settings) and expects success.
inline void OpenFile(TZoetra& z, const std::string& path) {
  z.FileName = path;
  z.Open();
  ASSERT_EQ(z.GetStatus(), ZoetraStatus::Loaded) << path;
}

// The descriptors of this process open for reading on what `path` names (a
// file, a directory, a device, or the pipe behind /proc/self/fd/N): a
// stream the control left open shows here as one more. The write end of a
// pipe is not counted, so a feeding thread that closes its end does not
// change the count.
inline int ReadersOf(const std::string& path) {
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return 0;
  std::vector<int> fds;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec))
    fds.push_back(std::atoi(entry.path().filename().c_str()));
  int readers = 0;
  for (const int fd : fds) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_dev != target.st_dev || st.st_ino != target.st_ino) continue;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_WRONLY) ++readers;
  }
  return readers;
}

// The sounds that Play of `z` (a file open, stopped) starts, by name: a
// play that ends at once, at the frame it starts from, so that nothing but
// the play's start is seen. The frame limit is put back afterwards.
inline std::vector<std::string> SoundsAtPlay(TZoetra& z) {
  auto* sound = dynamic_cast<platform::RecordingSoundBackend*>(platform::CurrentSoundBackend());
  EXPECT_NE(sound, nullptr) << "the recording sound back-end is not in place";
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::Loaded) << "no stopped file to play";
  if (!sound) return {};
  sound->Clear();
  const std::int32_t playFrames = z.GetPlayFrames();
  z.SetPlayFrames(z.GetCurrentFrame());
  z.Play();
  std::vector<std::string> names;
  for (const platform::RecordingSoundBackend::Call& call : sound->Calls()) names.push_back(call.name);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return z.GetStatus() != ZoetraStatus::Playing; }))
      << "the play did not end";
  EXPECT_TRUE(platform::TThread::WaitForAllThreads(10000));
  z.SetPlayFrames(playFrames);
  return names;
}

}  // namespace ctl
