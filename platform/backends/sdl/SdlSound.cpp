// The SDL2 sound back-end (see SdlSound.h).
//
// One device, one sound at a time. The device's callback copies the
// current sound's samples out and pads with silence; Play swaps in a new
// buffer under the device lock (SDL holds the same lock around the
// callback), so the two threads never see half a sound.
#include "platform/backends/sdl/SdlSound.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/sound.h"

namespace platform {
namespace {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;
constexpr SDL_AudioFormat kDeviceFormat = AUDIO_S16SYS;
constexpr Uint16 kDeviceSamples = 1024;  // per callback: ~23 ms

std::string& ErrorText() {
  static auto* text = new std::string;
  return *text;
}

// The whole file, decoded and converted to `to`; false when SDL cannot
// read it as a WAV file, or it is too long to convert in one piece.
// (SDL_AudioCVT rather than SDL_AudioStream: the stream's flush drops the
// last few milliseconds.)
bool LoadWav(const std::string& path, const SDL_AudioSpec& to, std::vector<Uint8>* out,
             std::string* error) {
  SDL_AudioSpec from;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(path.c_str(), &from, &buffer, &length)) {
    if (error) *error = SDL_GetError();
    return false;
  }
  SDL_AudioCVT cvt;
  const int built = SDL_BuildAudioCVT(&cvt, from.format, from.channels, from.freq, to.format,
                                      to.channels, to.freq);
  const std::size_t room =
      static_cast<std::size_t>(length) * static_cast<std::size_t>(built >= 0 ? cvt.len_mult : 1);
  bool ok = built >= 0 && room <= static_cast<std::size_t>(INT32_MAX);
  if (!ok && error) *error = built < 0 ? SDL_GetError() : "the sound is too long";
  if (ok) {
    out->assign(buffer, buffer + length);
    if (built == 1) {
      out->resize(room);
      cvt.buf = out->data();
      cvt.len = static_cast<int>(length);
      ok = SDL_ConvertAudio(&cvt) == 0;
      if (!ok && error) *error = SDL_GetError();
      out->resize(ok ? static_cast<std::size_t>(cvt.len_cvt) : 0);
    }
  }
  SDL_FreeWAV(buffer);
  return ok;
}

class SdlSound final : public SoundBackend {
 public:
  SdlSound() = default;
  ~SdlSound() override {
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  bool Open() {
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = kDeviceFormat;
    want.channels = kDeviceChannels;
    want.samples = kDeviceSamples;
    want.callback = &SdlSound::Fill;
    want.userdata = this;
    // No changes allowed: SDL converts for the hardware, so the samples we
    // hold are always in `want`'s format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &format_, 0);
    if (!device_) return false;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  bool Play(const std::string& name, DWORD flags) override {
    std::vector<Uint8> samples;
    const bool ok = LoadWav(name, format_, &samples, nullptr);
    SDL_LockAudioDevice(device_);
    playing_.swap(samples);
    position_ = 0;
    SDL_UnlockAudioDevice(device_);
    if (ok && !(flags & SND_ASYNC)) WaitUntilPlayed();
    return ok;  // the sound replaced is freed with `samples`, outside the lock
  }

 private:
  static void SDLCALL Fill(void* user, Uint8* stream, int length) {
    auto* self = static_cast<SdlSound*>(user);
    const std::size_t want = static_cast<std::size_t>(length);
    const std::size_t left = self->playing_.size() - self->position_;
    const std::size_t n = std::min(want, left);
    if (n) std::memcpy(stream, self->playing_.data() + self->position_, n);
    std::memset(stream + n, self->format_.silence, want - n);
    self->position_ += n;
  }

  void WaitUntilPlayed() {
    for (;;) {
      SDL_LockAudioDevice(device_);
      const bool done = position_ >= playing_.size();
      SDL_UnlockAudioDevice(device_);
      if (done) return;
      SDL_Delay(5);
    }
  }

  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec format_{};
  std::vector<Uint8> playing_;  // guarded by the device lock
  std::size_t position_ = 0;    // guarded by the device lock
};

SdlSound* g_installed = nullptr;

}  // namespace

bool InstallSdlSound() {
  if (g_installed && CurrentSoundBackend() == g_installed) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    ErrorText() = SDL_GetError();
    return false;
  }
  auto sound = std::make_unique<SdlSound>();  // quits the subsystem if dropped
  if (!sound->Open()) {
    ErrorText() = SDL_GetError();
    return false;
  }
  g_installed = sound.get();
  SetSoundBackend(std::move(sound));
  return true;
}

const char* SdlSoundError() { return ErrorText().c_str(); }

bool CanPlayWav(const std::string& path, std::string* error) {
  SDL_AudioSpec to{};
  to.freq = kDeviceRate;
  to.format = kDeviceFormat;
  to.channels = kDeviceChannels;
  std::vector<Uint8> samples;
  return LoadWav(path, to, &samples, error);
}

}  // namespace platform
