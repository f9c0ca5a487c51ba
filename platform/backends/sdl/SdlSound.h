// The SDL2 sound back-end: PlaySound on a real audio device.
//
//   if (platform::InstallSdlSound()) platform::PlaySound("ding.wav", {}, SND_ASYNC);
//
// The device is opened once, at installation, as 16-bit stereo at 44.1 kHz
// (SDL converts for the hardware); it plays silence while no sound plays.
// Play loads the WAV file whole (SDL_LoadWAV), converts it to the device's
// format and starts it at once; a new call replaces the sound playing. A
// file that cannot be found or read, or is no WAV file SDL can decode,
// plays nothing, stops what was playing, and Play returns false. Nothing
// is printed. Without SND_ASYNC the call returns when the sound has ended.
#pragma once

#include <string>

#include "platform/export.h"

namespace platform {

// Initialises SDL's audio, opens the default device and installs the
// back-end for PlaySound. False, with nothing installed, when there is no
// audio device; SdlSoundError() then tells why. Calling it again once it
// succeeded changes nothing.
ZOETRA_API bool InstallSdlSound();
ZOETRA_API const char* SdlSoundError();

// Whether the file is a WAV file that the back-end can play; false with
// the cause in *error. For hosts that want to tell the user; Play itself
// stays silent.
ZOETRA_API bool CanPlayWav(const std::string& path, std::string* error);

}  // namespace platform
