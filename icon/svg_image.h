// SVG drawings of pixels, for the scalable icon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Sets *svg to an SVG drawing of a size x size image of ARGB pixels (rows from the top) on a
// size x size view box: one rectangle for each run of one colour in a row, runs repeated on the
// rows below drawn as one taller rectangle, transparent pixels left out, with crisp edges so
// that rectangles meet without seams at any scale. False, leaving *svg alone, when size is
// below 1, pixels does not hold size x size pixels, or a pixel is neither opaque nor clear.
bool PixelsAsSvg(int size, const std::vector<uint32_t>& pixels, std::string* svg);
