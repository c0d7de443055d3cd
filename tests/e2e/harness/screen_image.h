// Pixels read back from the X server as 0xRRGGBB values, with helpers to look at them and to
// save them as PNG for a look by eye.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "x_display.h"

constexpr uint32_t kRgbRed = 0xFF0000;
constexpr uint32_t kRgbGreen = 0x00FF00;
constexpr uint32_t kRgbYellow = 0xFFFF00;
constexpr uint32_t kRgbBlue = 0x0000FF;
constexpr uint32_t kRgbWhite = 0xFFFFFF;
constexpr uint32_t kRgbBlack = 0x000000;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // row by row from the top left, 0xRRGGBB
};

// Reads a rectangle of a drawable (the root window for what the screen shows) with
// xcb_get_image in ZPixmap format. False if the server refused (say, a rectangle that is not
// inside the drawable).
bool GrabImage(XDisplay* display, uint32_t drawable, int x, int y, int width, int height,
               Image* image);

// The whole screen as shown.
bool GrabScreen(XDisplay* display, Image* image);

// The pixel at (x, y), top-left origin; 0xFFFFFFFF outside the image.
uint32_t PixelAt(const Image& image, int x, int y);

// How many pixels of the rectangle (clipped to the image) have exactly this colour.
long CountPixels(const Image& image, int x, int y, int width, int height, uint32_t rgb);

// A part of the image (clipped to it).
Image CropImage(const Image& image, int x, int y, int width, int height);

// Writes a binary PPM file.
bool WritePpm(const Image& image, const std::string& path);

// Writes a PNG file (a PPM converted by ImageMagick's `convert`).
bool WritePng(const Image& image, const std::string& path);
