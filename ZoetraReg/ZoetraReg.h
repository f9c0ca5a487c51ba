// Registration of the control for a form designer: the design-time side of
// Zoetra. Nothing here runs when a host merely plays animations.
//
// Register puts TZoetra on the palette page "Samples" and registers its
// palette bitmap (BITMAP "TZOETRA") and the library's one-line description
// (DESCRIPTION "ZOETRAREG") with the stand-in's registry (platform/registry.h).
#pragma once

#include <cstdint>
#include <span>

#include "platform/export.h"

// Called by the designer after it loads the library; calling it again
// changes nothing.
ZOETRA_API void Register();

namespace ZoetraReg {

constexpr const char* PageName = "Samples";
constexpr const char* DescriptionName = "ZOETRAREG";
constexpr const char* Description = "Zoetra FLIC animation player control";

// The palette bitmap in resource form: a BITMAPINFOHEADER, the 16-entry
// colour table and the bottom-up 4-bit rows, without a file header.
// 24 x 24 pixels: a black film strip with light grey sprocket holes and
// cyan and white checkered frames on a light grey border.
ZOETRA_API std::span<const std::uint8_t> TZoetraBitmap();

}  // namespace ZoetraReg
