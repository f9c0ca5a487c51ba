// Fewer colours for `zoetra make --quantize`, through libimagequant (GPL-3:
// only the program links it, never the libraries).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zoetra::app {

// True when colours can be reduced: this build has libimagequant's header
// and the library loads (it is loaded on the first call); else *why (when
// given) says why not.
bool QuantizeAvailable(std::string* why = nullptr);

// Reduces a picture of R, G, B pixels to at most 256 colours, in place
// (dithered). False, with *error, when libimagequant fails.
bool QuantizeColours(std::vector<std::uint8_t>* rgb, int width, int height, std::string* error);

}  // namespace zoetra::app
