// PlaySound and the sound back-end behind it.
#include "platform/sound.h"

#include <sys/stat.h>

namespace platform {
namespace {

struct SoundState {
  std::mutex mutex;
  std::unique_ptr<SoundBackend> backend = std::make_unique<RecordingSoundBackend>();
};

SoundState& Sound() {
  static SoundState state;
  return state;
}

bool IsRegularFile(const std::string& name) {
  struct stat info;
  return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

BOOL PlaySound(const char* name, HMODULE module, DWORD flags) {
  (void)module;  // sounds come from files, never from a module's resources
  if (name == nullptr || name[0] == '\0') return FALSE;
  const std::string fileName(name);  // up to the first NUL
  SoundState& state = Sound();
  // Held across Play so SetSoundBackend cannot free the back-end under it.
  std::lock_guard lock(state.mutex);
  return state.backend->Play(fileName, flags) ? TRUE : FALSE;
}

bool RecordingSoundBackend::Play(const std::string& name, DWORD flags) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back({name, flags});
  }
  return IsRegularFile(name);
}

std::vector<RecordingSoundBackend::Call> RecordingSoundBackend::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void RecordingSoundBackend::Clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

std::unique_ptr<SoundBackend> SetSoundBackend(
    std::unique_ptr<SoundBackend> backend) {
  // PlaySound always has a back-end: none given means the recording one.
  if (!backend) backend = std::make_unique<RecordingSoundBackend>();
  SoundState& state = Sound();
  std::lock_guard lock(state.mutex);
  std::swap(state.backend, backend);
  return backend;
}

SoundBackend* CurrentSoundBackend() {
  SoundState& state = Sound();
  std::lock_guard lock(state.mutex);
  return state.backend.get();
}

}  // namespace platform
