// The SDL sound back-end, heard through SDL's disk audio driver: PlaySound
// puts the file's samples on the device, converted to its format; a new
// sound replaces the one playing; a sound that cannot be played is
// silence; and the control's play goes on either way.
// Built with the SDL back-ends only (tests/CMakeLists.txt).
#if ZOETRA_HAVE_SDL

#include <gtest/gtest.h>

#include <algorithm>

#include "SoundTestSupport.h"
#include "Zoetra/Zoetra.h"
#include "platform/application.h"
#include "platform/sound.h"
#include "platform/windows.h"

namespace soundtest {
namespace {

using platform::BOOL;

class SdlSound : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    output_ = DiskAudio(&why);
    if (output_.empty()) GTEST_SKIP() << "SDL's disk audio driver is not available: " << why;
  }

  // Plays the file; *from is where the output stood at the call.
  BOOL Play(const std::string& path, std::int64_t* from) {
    *from = FileSize(output_);
    return platform::PlaySound(path.c_str(), {}, platform::SND_ASYNC);
  }

  std::string output_;
};

TEST_F(SdlSound, PlaysTheSamplesOfTheWavFile) {
  const std::vector<std::int16_t> burst = Burst(440, 0.25, 12000);
  testsupport::TempFile wav(DeviceWav(burst), ".wav");
  std::int64_t from = 0;
  EXPECT_TRUE(Play(wav.path(), &from));
  std::vector<std::int16_t> heard;
  const std::int64_t at = WaitForSamples(output_, from, burst, &heard);
  ASSERT_GE(at, 0) << "the burst's samples are not in the output";
  heard = ListenOn(output_, from, static_cast<std::size_t>(at) + burst.size(), 0.3);
  EXPECT_TRUE(Silent(heard, 0, static_cast<std::size_t>(at))) << "something before the burst";
  EXPECT_TRUE(Silent(heard, static_cast<std::size_t>(at) + burst.size(), heard.size()))
      << "something after the burst";
}

// 8-bit mono at 22.05 kHz must come out as the same tone at 44.1 kHz on
// both channels, as long as the file.
TEST_F(SdlSound, ConvertsOtherFormatsToTheDevice) {
  constexpr double kHz = 500;
  constexpr double kSeconds = 0.5;
  constexpr int kRate = 22050;
  zoetra::flic::Bytes data;
  for (int i = 0; i < static_cast<int>(kSeconds * kRate); ++i)
    data.push_back(
        static_cast<std::uint8_t>(128 + std::lround(100 * std::sin(2 * kPi * kHz * i / kRate))));
  testsupport::TempFile wav(Wav(kRate, 1, 8, data), ".wav");
  std::int64_t from = 0;
  ASSERT_TRUE(Play(wav.path(), &from));
  // From the first loud sample on, the whole tone and a quiet while after.
  std::vector<std::int16_t> heard;
  const std::int64_t toneAt = WaitUntilHeard(
      output_, from,
      [](const std::vector<std::int16_t>& all) -> std::int64_t {
        for (std::size_t i = 0; i < all.size(); ++i)
          if (std::abs(all[i]) > 2000) return static_cast<std::int64_t>(i);
        return -1;
      },
      &heard);
  ASSERT_GE(toneAt, 0) << "no tone in the output";
  heard = ListenOn(output_, from, static_cast<std::size_t>(toneAt), kSeconds + 0.3);

  std::vector<std::int16_t> left, right;
  for (std::size_t i = 0; i + 1 < heard.size(); i += 2) {
    left.push_back(heard[i]);
    right.push_back(heard[i + 1]);
  }
  EXPECT_EQ(left, right) << "mono is not played on both channels alike";
  const auto loud = [](std::int16_t s) { return std::abs(s) > 2000; };
  const auto first = std::find_if(left.begin(), left.end(), loud);
  const auto last = std::find_if(left.rbegin(), left.rend(), loud).base();
  ASSERT_TRUE(first < last) << "no tone in the output";
  const double length = static_cast<double>(last - first) / kDeviceRate;
  EXPECT_NEAR(length, kSeconds, 0.02) << "the tone's length in seconds";
  int crossings = 0;
  for (auto it = first; it + 1 < last; ++it) crossings += (*it < 0) != (*(it + 1) < 0);
  EXPECT_NEAR(crossings / 2.0 / length, kHz, kHz * 0.02) << "the tone's pitch in Hz";

  // And the shape: the source, stretched to the device's rate, correlates.
  const std::size_t start = static_cast<std::size_t>(first - left.begin());
  double best = 0;
  for (int lag = -40; lag <= 40; ++lag) {
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < data.size() * 2; ++i) {
      const std::int64_t j = static_cast<std::int64_t>(start + i) + lag;
      if (j < 0 || j >= static_cast<std::int64_t>(left.size())) continue;
      const double x = data[i / 2] - 128.0;
      const double y = left[static_cast<std::size_t>(j)];
      sxy += x * y;
      sxx += x * x;
      syy += y * y;
    }
    if (sxx > 0 && syy > 0) best = std::max(best, sxy / std::sqrt(sxx * syy));
  }
  EXPECT_GT(best, 0.95) << "the output does not follow the source's waveform";
}

TEST_F(SdlSound, ANewSoundReplacesTheOnePlaying) {
  const std::vector<std::int16_t> longOne = Burst(440, 3.0, 12000);
  const std::vector<std::int16_t> shortOne = Burst(1000, 0.2, 6000);
  testsupport::TempFile first(DeviceWav(longOne), ".wav");
  testsupport::TempFile second(DeviceWav(shortOne), ".wav");
  const std::int64_t from = FileSize(output_);
  ASSERT_TRUE(platform::PlaySound(first.path().c_str(), {}, platform::SND_ASYNC));
  ASSERT_TRUE(platform::PlaySound(second.path().c_str(), {}, platform::SND_ASYNC));
  std::vector<std::int16_t> heard;
  const std::int64_t at = WaitForSamples(output_, from, shortOne, &heard);
  ASSERT_GE(at, 0) << "the second sound is not in the output";
  heard = ListenOn(output_, from, static_cast<std::size_t>(at) + shortOne.size(), 1.0);
  EXPECT_TRUE(Silent(heard, static_cast<std::size_t>(at) + shortOne.size(), heard.size()))
      << "the first sound goes on after the second";
}

// Nothing heard, nothing printed, FALSE returned; and what was playing stops.
TEST_F(SdlSound, ASoundThatCannotBePlayedIsSilence) {
  const std::vector<std::int16_t> tone = Burst(440, 3.0, 12000);
  testsupport::TempFile playing(DeviceWav(tone), ".wav");
  testsupport::TempFile text(zoetra::flic::Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, ".wav");
  zoetra::flic::Bytes header = DeviceWav(Burst(440, 0.1, 100));
  header.resize(30);  // a RIFF header cut inside "fmt "
  testsupport::TempFile cut(header, ".wav");
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"a missing file", "/nonexistent/zoetra-missing.wav"},
      {"a file that is no WAV file", text.path()},
      {"a WAV file cut in its header", cut.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(platform::PlaySound(playing.path().c_str(), {}, platform::SND_ASYNC));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::int64_t from = FileSize(output_);
    const BOOL started = platform::PlaySound(c.path.c_str(), {}, platform::SND_ASYNC);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(started);
    EXPECT_EQ(out + err, "") << "the library printed something";
    ASSERT_TRUE(WaitForOutput(output_, from, BytesFor(0.5)));
    const std::vector<std::int16_t> heard = ReadSamples(output_, from);
    // A buffer or two of the tone may have gone out before the call.
    const std::size_t settled = static_cast<std::size_t>(BytesFor(0.15) / 2);
    EXPECT_TRUE(Silent(heard, settled, heard.size())) << "the tone still plays";
  }
}

// The control starts its sound at Play; a sound that cannot be played
// leaves play to run to its end all the same.
TEST_F(SdlSound, ControlPlaysItsSoundAndPlayGoesOnWithoutOne) {
  const std::string samples = testsupport::SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  const std::vector<std::int16_t> burst = Burst(660, 0.3, 9000);
  testsupport::TempFile wav(DeviceWav(burst), ".wav");
  struct Case {
    const char* what;
    std::string sound;
    bool heard;
  };
  const Case cases[] = {
      {"a sound", wav.path(), true},
      {"a missing sound", "/nonexistent/zoetra-missing.wav", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TZoetra player(nullptr);
    player.FileName = samples + "/real/2422.flc";
    player.Open();
    ASSERT_EQ(player.GetStatus(), ZoetraStatus::Loaded);
    player.SetSound(c.sound);
    player.SetSpeed(1);
    player.SetPlayFrames(10);
    const std::int64_t from = FileSize(output_);
    player.Play();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return player.GetStatus() == ZoetraStatus::Loaded; }))
        << "play did not end";
    EXPECT_EQ(player.GetCurrentFrame(), 10);
    std::vector<std::int16_t> heard;
    if (c.heard) {
      EXPECT_GE(WaitForSamples(output_, from, burst, &heard), 0)
          << "the sound's samples are not in the output";
    } else {
      heard = ListenOn(output_, from, 0, 0.8);
      EXPECT_TRUE(Silent(heard, 0, heard.size())) << "something was heard";
    }
  }
}

}  // namespace
}  // namespace soundtest

#endif  // ZOETRA_HAVE_SDL
