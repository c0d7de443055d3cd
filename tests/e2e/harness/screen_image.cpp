// Pixels read back from the X server as 0xRRGGBB values, with helpers to look at them and to
// save them as PNG for a look by eye.
#include "screen_image.h"

#include <stdio.h>   // for fopen, fwrite
#include <stdlib.h>  // for free
#include <unistd.h>  // for unlink
#include <xcb/xcb.h>

#include <algorithm>
#include <bit>  // for std::countr_zero, std::popcount

// Longest wait that WritePng allows the converter.
constexpr Millis kConvertTimeout{30'000};

// The visual's channel masks; pixmaps report visual 0 and use the root's.
static const xcb_visualtype_t* FindVisual(XDisplay* display, uint32_t visualId) {
    if (visualId == 0) visualId = display->rootVisual;
    // Goes through each screen and depth, since a visual is listed under the depth it belongs to.
    // The result points into the connection's setup data: it must not be freed and is gone after
    // the disconnect.
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(display->conn));
         screen.rem > 0; xcb_screen_next(&screen)) {
        for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen.data);
             depth.rem > 0; xcb_depth_next(&depth)) {
            for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data);
                 visual.rem > 0; xcb_visualtype_next(&visual)) {
                if (visual.data->visual_id == visualId) return visual.data;
            }
        }
    }
    return nullptr;
}

// The depth alone does not tell how pixels are stored: depth 24, for example, often takes 32 bits
// per pixel. The setup's format list gives the storage size and the row padding that GrabImage
// needs.
static const xcb_format_t* FindFormat(XDisplay* display, uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(display->conn);
    for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup); format.rem > 0;
         xcb_format_next(&format)) {
        if (format.data->depth == depth) return format.data;
    }
    return nullptr;
}

// One channel of a pixel value scaled to 8 bits.
static uint32_t Channel(uint32_t value, uint32_t mask) {
    // A zero mask has 32 trailing zeros, so the shift below would be undefined, and max would be a
    // zero divisor.
    if (mask == 0) return 0;
    uint32_t raw = (value & mask) >> std::countr_zero(mask);
    uint32_t max = mask >> std::countr_zero(mask);
    // Adding max / 2 rounds to the nearest value. For a 5-bit channel with raw 16 and max 31:
    // (4080 + 15) / 31 = 132. An 8-bit channel comes out unchanged. The product is 64-bit because
    // a wide mask could overflow 32 bits.
    return static_cast<uint32_t>((static_cast<uint64_t>(raw) * 255u + max / 2) / max);
}

bool GrabImage(XDisplay* display, uint32_t drawable, int x, int y, int width, int height,
               Image* image) {
    *image = Image();
    // The request carries sizes in 16 bits, so larger ones must not reach the casts below. The
    // image is already emptied here, so a refused call leaves no old pixels behind.
    if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) return false;
    // Waits for the server's answer. The plane mask ~0u asks for all bit planes. With no error
    // pointer given, a server error and a lost connection both show up as a null reply.
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        display->conn,
        xcb_get_image(display->conn, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height), ~0u),
        nullptr);
    if (reply == nullptr) return false;
    const xcb_visualtype_t* visual = FindVisual(display, reply->visual);
    const xcb_format_t* format = FindFormat(display, reply->depth);
    // Image data comes in the server's byte order, which may differ from this machine's.
    bool lsbFirst = xcb_get_setup(display->conn)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    // The loop below puts pixels together from whole bytes into 32 bits, so formats such as 1 or 4
    // bits per pixel are refused.
    bool ok = visual != nullptr && format != nullptr && format->bits_per_pixel % 8 == 0 &&
              format->bits_per_pixel >= 8 && format->bits_per_pixel <= 32;
    if (ok) {
        size_t bytesPerPixel = format->bits_per_pixel / 8u;
        size_t pad = format->scanline_pad;
        size_t rowBits = static_cast<size_t>(width) * format->bits_per_pixel;
        // Rows are padded up to a multiple of scanline_pad bits. Three pixels of 24 bits with a
        // pad of 32: 72 bits become 96, so the stride is 12 bytes, not 9.
        size_t stride = (rowBits + pad - 1) / pad * pad / 8;
        const uint8_t* data = xcb_get_image_data(reply);
        size_t length = static_cast<size_t>(xcb_get_image_data_length(reply));
        // Checked before any pixel is read, so that a reply shorter than the computed layout
        // cannot lead the loops past its end.
        ok = length >= stride * static_cast<size_t>(height);
        if (ok) {
            image->width = width;
            image->height = height;
            image->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
            for (size_t row = 0; row < static_cast<size_t>(height); ++row) {
                for (size_t col = 0; col < static_cast<size_t>(width); ++col) {
                    const uint8_t* p = data + row * stride + col * bytesPerPixel;
                    uint32_t value = 0;
                    for (size_t b = 0; b < bytesPerPixel; ++b) {
                        // The bytes 33 22 11 00 give 0x00112233 when the least significant comes
                        // first, and 0x33221100 otherwise.
                        size_t shift = lsbFirst ? b : bytesPerPixel - 1 - b;
                        value |= static_cast<uint32_t>(p[b]) << (8 * shift);
                    }
                    image->pixels[row * static_cast<size_t>(width) + col] =
                        Channel(value, visual->red_mask) << 16 |
                        Channel(value, visual->green_mask) << 8 | Channel(value, visual->blue_mask);
                }
            }
        }
    }
    // The pixel data lies inside the reply, so it is freed only after the loops. The visual and
    // format belong to the connection and stay.
    free(reply);
    if (!ok) *image = Image();
    return ok;
}

// Uses the root size stored by ConnectDisplay, so a later change of the screen's size is not
// followed.
bool GrabScreen(XDisplay* display, Image* image) {
    return GrabImage(display, display->root, 0, 0, display->width, display->height, image);
}

uint32_t PixelAt(const Image& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0xFFFFFFFF;
    return image
        .pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
}

long CountPixels(const Image& image, int x, int y, int width, int height, uint32_t rgb) {
    // Clips to the image: x = -5 with width 10 gives columns 0 to 4. A rectangle wholly outside
    // leaves right <= left or bottom <= top, so the loops do not run and the count is 0.
    int left = std::max(x, 0);
    int top = std::max(y, 0);
    // In 64 bits: x + width may not fit an int.
    int right = static_cast<int>(std::min<int64_t>(int64_t{x} + width, image.width));
    int bottom = static_cast<int>(std::min<int64_t>(int64_t{y} + height, image.height));
    long count = 0;
    for (int row = top; row < bottom; ++row) {
        for (int col = left; col < right; ++col) {
            if (PixelAt(image, col, row) == rgb) ++count;
        }
    }
    return count;
}

Image CropImage(const Image& image, int x, int y, int width, int height) {
    int left = std::max(x, 0);
    int top = std::max(y, 0);
    int right = static_cast<int>(std::min<int64_t>(int64_t{x} + width, image.width));
    int bottom = static_cast<int>(std::min<int64_t>(int64_t{y} + height, image.height));
    Image part;
    // Without this a rectangle outside the image would give a part with a zero or negative size.
    if (right <= left || bottom <= top) return part;
    part.width = right - left;
    part.height = bottom - top;
    // Row by row, the order in which PixelAt indexes the pixels.
    for (int row = top; row < bottom; ++row) {
        for (int col = left; col < right; ++col) part.pixels.push_back(PixelAt(image, col, row));
    }
    return part;
}

bool WritePpm(const Image& image, const std::string& path) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    std::string header =
        "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<uint8_t> bytes;
    bytes.reserve(image.pixels.size() * 3);
    for (uint32_t pixel : image.pixels) {
        bytes.push_back(static_cast<uint8_t>(pixel >> 16));
        bytes.push_back(static_cast<uint8_t>(pixel >> 8));
        bytes.push_back(static_cast<uint8_t>(pixel));
    }
    bool ok = fwrite(header.data(), 1, header.size(), file) == header.size() &&
              fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a failed write.
    // Its result counts because buffered bytes may only reach the disk here.
    return fclose(file) == 0 && ok;
}

bool WritePng(const Image& image, const std::string& path) {
    std::string ppm = path + ".ppm";
    if (!WritePpm(image, ppm)) return false;
    Child convert;
    SpawnOptions options;
    // The ppm: and png: prefixes set the formats, whatever the ending of the path.
    options.argv = {"convert", "ppm:" + ppm, "png:" + path};
    bool ok = SpawnChild(&convert, options);
    if (ok) {
        ChildEnd end = WaitChild(&convert, kConvertTimeout);
        // Only a normal exit with status 0 counts as a written PNG.
        ok = end.kind == ChildEnd::kExited && end.code == 0;
    }
    EndChild(&convert);
    // The intermediate PPM goes whether or not the conversion worked, but only after the child has
    // been dealt with.
    unlink(ppm.c_str());
    return ok;
}
