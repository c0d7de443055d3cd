// PNG files: the signature, an IHDR chunk, one IDAT chunk with the rows deflated by zlib, and
// IEND; each chunk with its CRC-32.
#include "png_image.h"

#include <zlib.h>

#include <cstddef>

static void PutBig32(uint32_t value, std::vector<uint8_t>* out) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(static_cast<uint8_t>(value >> shift));
    }
}

// A chunk: its data's length, its type, the data, and the CRC-32 of type and data.
static void PutChunk(const char* type, const std::vector<uint8_t>& data,
                     std::vector<uint8_t>* out) {
    PutBig32(static_cast<uint32_t>(data.size()), out);
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out->data() + start, static_cast<uInt>(out->size() - start));
    PutBig32(static_cast<uint32_t>(crc), out);
}

bool EncodePng(int width, int height, const std::vector<uint32_t>& argb,
               std::vector<uint8_t>* png) {
    if (width < 1 || width > kMaxPngSide || height < 1 || height > kMaxPngSide) return false;
    const size_t columns = static_cast<size_t>(width);
    const size_t rows = static_cast<size_t>(height);
    if (argb.size() != columns * rows) return false;

    // Each row: the filter type 0 (none), then red, green, blue and alpha of each pixel.
    std::vector<uint8_t> raw;
    raw.reserve(rows * (1 + 4 * columns));
    for (size_t row = 0; row < rows; ++row) {
        raw.push_back(0);
        for (size_t column = 0; column < columns; ++column) {
            const uint32_t pixel = argb[row * columns + column];
            raw.push_back(static_cast<uint8_t>(pixel >> 16));
            raw.push_back(static_cast<uint8_t>(pixel >> 8));
            raw.push_back(static_cast<uint8_t>(pixel));
            raw.push_back(static_cast<uint8_t>(pixel >> 24));
        }
    }
    uLongf deflatedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> deflated(deflatedSize);
    if (compress2(deflated.data(), &deflatedSize, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return false;
    }
    deflated.resize(deflatedSize);

    // Width, height, bit depth 8, colour type 6 (RGBA), deflate, filter method 0, no interlace.
    std::vector<uint8_t> header;
    PutBig32(static_cast<uint32_t>(width), &header);
    PutBig32(static_cast<uint32_t>(height), &header);
    header.insert(header.end(), {8, 6, 0, 0, 0});

    std::vector<uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk("IHDR", header, &file);
    PutChunk("IDAT", deflated, &file);
    PutChunk("IEND", {}, &file);
    *png = std::move(file);
    return true;
}
