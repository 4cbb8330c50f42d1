#pragma once

#include <cstdint>

// ITU-T G.711 companding between 16-bit linear samples and 8-bit A-law or mu-law codes. The
// 16-bit sample is the 13-bit (A-law) or 14-bit (mu-law) value of the recommendation scaled up,
// so decoding gives the recommendation's reconstruction levels times 8 or 4, and every code
// except mu-law's negative zero (0x7F, which encodes back as 0xFF) survives decode then encode.
// Pure functions; any thread.
namespace G711 {

std::uint8_t alawFromLinear(std::int16_t sample);
std::int16_t linearFromAlaw(std::uint8_t code);
std::uint8_t mulawFromLinear(std::int16_t sample);
std::int16_t linearFromMulaw(std::uint8_t code);

}  // namespace G711
