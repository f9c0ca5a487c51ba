// The table of the SDL back-ends (SdlBackends.h): what the module exports,
// and what programs that link the back-ends hand to UseSdlBackends.
#include "platform/backends/sdl/SdlModule.h"

#include "platform/backends/sdl/SdlDisplay.h"
#include "platform/backends/sdl/SdlSound.h"

namespace platform {

const SdlBackends* LinkedSdlBackends() {
  static const SdlBackends table = {
      kSdlBackendsVersion, sizeof(SdlBackends), InstallSdlDisplay, SdlDisplayError,
      InstallSdlSound,     SdlSoundError,       CanPlayWav,
  };
  return &table;
}

}  // namespace platform

extern "C" __attribute__((visibility("default"))) const platform::SdlBackends*
zoetra_sdl_backends() {
  return platform::LinkedSdlBackends();
}
