// Wave sounds: PlaySound and the back-end behind it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/types.h"

namespace platform {

constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;

// Starts the named wave file once; with SND_ASYNC the call returns at once.
// A new call replaces a sound still playing. A name that cannot be found or
// read plays nothing (with SND_NODEFAULT, no default sound either). The name
// ends at its first NUL. Returns TRUE when a sound started.
ZOETRA_API BOOL PlaySound(const char* name, HMODULE module, DWORD flags);

class ZOETRA_API SoundBackend {
 public:
  virtual ~SoundBackend() = default;
  // name: the file name as PlaySound received it (up to its first NUL).
  virtual bool Play(const std::string& name, DWORD flags) = 0;
};

// Records every call (tests); plays nothing. Play returns whether the file
// exists.
class ZOETRA_API RecordingSoundBackend : public SoundBackend {
 public:
  struct Call {
    std::string name;
    DWORD flags;
  };
  bool Play(const std::string& name, DWORD flags) override;
  std::vector<Call> Calls() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

// Installs the back-end PlaySound uses (the recording one by default) and
// returns the one it replaced.
ZOETRA_API std::unique_ptr<SoundBackend> SetSoundBackend(
    std::unique_ptr<SoundBackend> backend);
ZOETRA_API SoundBackend* CurrentSoundBackend();

}  // namespace platform
