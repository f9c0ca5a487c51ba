// ShowMessage's record and PlaySound through the recording back-end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/sound.h"
#include "platform/system.h"

using platform::HMODULE;
using platform::PlaySound;
using platform::RecordingSoundBackend;
using platform::SND_ASYNC;
using platform::SND_NODEFAULT;
using platform::SoundBackend;

TEST(ShowMessage, RecordsEveryTextAndWritesItWhenNoBoxCanBeShown) {
  // Discards texts left by earlier tests, since the comparison below is for the exact list.
  platform::TakeShownMessages();
  // Capturing has to start before the first message, or its text would go to the real standard
  // error.
  testing::internal::CaptureStderr();
  platform::ShowMessage("Pixel out of range");
  platform::ShowMessage("second");
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(platform::TakeShownMessages(),
            (std::vector<std::string>{"Pixel out of range", "second"}));
  // Taking the list also clears it, so a second call finds nothing.
  EXPECT_TRUE(platform::TakeShownMessages().empty());
  // The headless back-end shows no box: the texts go to standard error.
  EXPECT_NE(written.find("Pixel out of range\n"), std::string::npos);
  EXPECT_NE(written.find("second\n"), std::string::npos);
}

// Puts a recording back-end in place for each test and restores the former one afterwards, so no
// test leaves its recorder behind.
class PlaySoundTest : public testing::Test {
 protected:
  void SetUp() override {
    auto recorder = std::make_unique<RecordingSoundBackend>();
    // The raw pointer is taken before ownership moves away. It stays valid as long as the back-end
    // is installed or held by whoever replaced it.
    recorder_ = recorder.get();
    previous_ = platform::SetSoundBackend(std::move(recorder));
  }
  void TearDown() override { platform::SetSoundBackend(std::move(previous_)); }

  RecordingSoundBackend* recorder_ = nullptr;
  std::unique_ptr<SoundBackend> previous_;
};

TEST_F(PlaySoundTest, HandsTheNameUpToItsNulToTheBackend) {
  EXPECT_EQ(platform::CurrentSoundBackend(), recorder_);
  // The array continues after the embedded NUL, but PlaySound receives a plain pointer and stops
  // there. The two trailing spaces belong to the name and are not trimmed.
  const char name[] = "a.wav  \0other.wav";
  EXPECT_EQ(PlaySound(name, HMODULE{}, SND_ASYNC | SND_NODEFAULT), platform::FALSE);
  const auto calls = recorder_->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "a.wav  ");
  // SND_ASYNC is 1 and SND_NODEFAULT is 2, so both flags arrive combined as 3.
  EXPECT_EQ(calls[0].flags, 3u);
  recorder_->Clear();
  EXPECT_TRUE(recorder_->Calls().empty());
}

TEST_F(PlaySoundTest, StartsOnlyARegularFile) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zoetra-sound-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string wave = (dir / "ding.wav").string();
  // The contents are no playable wave; the recorder's answer depends on the path naming a regular
  // file.
  std::ofstream(wave) << "RIFF";
  EXPECT_EQ(PlaySound(wave.c_str(), HMODULE{}, SND_ASYNC), platform::TRUE);
  EXPECT_EQ(PlaySound(dir.string().c_str(), HMODULE{}, SND_ASYNC), platform::FALSE);
  std::filesystem::remove_all(dir);
  // The refused directory is recorded too: the return value and the record are independent.
  EXPECT_EQ(recorder_->Calls().size(), 2u);
}

TEST_F(PlaySoundTest, NoNameReachesNoBackend) {
  EXPECT_EQ(PlaySound(nullptr, HMODULE{}, SND_ASYNC), platform::FALSE);
  EXPECT_EQ(PlaySound("", HMODULE{}, SND_ASYNC), platform::FALSE);
  // This name starts with a NUL, so it is the empty string to PlaySound, whatever follows.
  EXPECT_EQ(PlaySound("\0x.wav", HMODULE{}, SND_ASYNC), platform::FALSE);
  EXPECT_TRUE(recorder_->Calls().empty());
}

TEST_F(PlaySoundTest, SetSoundBackendReturnsTheOneItReplaced) {
  // taken now owns the fixture's recorder and keeps recorder_ valid until it is put back.
  auto taken = platform::SetSoundBackend(std::make_unique<RecordingSoundBackend>());
  EXPECT_EQ(taken.get(), recorder_);
  // None given: PlaySound falls back to a recording back-end of its own.
  auto second = platform::SetSoundBackend(nullptr);
  ASSERT_NE(platform::CurrentSoundBackend(), nullptr);
  EXPECT_NE(platform::CurrentSoundBackend(), second.get());
  EXPECT_EQ(PlaySound("x.wav", HMODULE{}, SND_ASYNC), platform::FALSE);
  // Reinstalls the fixture's recorder so that TearDown replaces the same back-end that SetUp
  // installed.
  platform::SetSoundBackend(std::move(taken));
}
