// PNG files of ARGB pixels, for the icon files.
#pragma once

#include <cstdint>
#include <vector>

// The largest width or height EncodePng takes.
inline constexpr int kMaxPngSide = 16384;

// Sets *png to the PNG file of a width x height image whose pixels are ARGB (alpha in the top
// byte), rows from the top: 8-bit RGBA, not interlaced, no filter, deflated by zlib. False,
// leaving *png alone, when a side is outside 1 to kMaxPngSide, argb does not hold width x height
// pixels, or zlib fails.
bool EncodePng(int width, int height, const std::vector<uint32_t>& argb, std::vector<uint8_t>* png);
