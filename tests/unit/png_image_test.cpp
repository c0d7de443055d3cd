// Tests of the PNG files: each read back chunk by chunk, CRCs checked and the image inflated
// with zlib, as an image viewer would.
#include "png_image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "meter_icon.h"

namespace {

uint32_t Big32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
           uint32_t{bytes[at + 2]} << 8 | uint32_t{bytes[at + 3]};
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// The file's chunks in order; a failure for a bad signature, length or CRC.
std::vector<Chunk> ReadChunks(const std::vector<uint8_t>& png) {
    const std::vector<uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(png.size() >= 8 && std::equal(signature.begin(), signature.end(), png.begin()));
    std::vector<Chunk> chunks;
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const size_t length = Big32(png, at);
        if (at + 12 + length > png.size()) break;
        Chunk chunk{std::string(png.begin() + at + 4, png.begin() + at + 8),
                    std::vector<uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + length)};
        const uLong crc = crc32(0L, png.data() + at + 4, static_cast<uInt>(4 + length));
        EXPECT_EQ(Big32(png, at + 8 + length), crc) << "CRC of " << chunk.type;
        chunks.push_back(chunk);
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size()) << "bytes after the last whole chunk";
    return chunks;
}

struct ImageCase {
    const char* name;
    int width;
    int height;
    std::vector<uint32_t> argb;
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class PngImageTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(PngImageTest, ReadsBackAsTheSamePixels) {
    const ImageCase& c = GetParam();
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePng(c.width, c.height, c.argb, &png));
    const std::vector<Chunk> chunks = ReadChunks(png);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());

    const std::vector<uint8_t>& header = chunks[0].data;
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(Big32(header, 0), static_cast<uint32_t>(c.width));
    EXPECT_EQ(Big32(header, 4), static_cast<uint32_t>(c.height));
    EXPECT_EQ(std::vector<uint8_t>(header.begin() + 8, header.end()),
              (std::vector<uint8_t>{8, 6, 0, 0, 0}));

    const size_t rowBytes = 1 + 4 * static_cast<size_t>(c.width);
    std::vector<uint8_t> raw(rowBytes * static_cast<size_t>(c.height) + 1);
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, chunks[1].data.data(),
                         static_cast<uLong>(chunks[1].data.size())),
              Z_OK);
    ASSERT_EQ(rawSize, raw.size() - 1);
    for (size_t row = 0; row < static_cast<size_t>(c.height); ++row) {
        EXPECT_EQ(raw[row * rowBytes], 0) << "filter of row " << row;
        for (size_t column = 0; column < static_cast<size_t>(c.width); ++column) {
            const uint8_t* rgba = &raw[row * rowBytes + 1 + 4 * column];
            const uint32_t argb = uint32_t{rgba[3]} << 24 | uint32_t{rgba[0]} << 16 |
                                  uint32_t{rgba[1]} << 8 | uint32_t{rgba[2]};
            EXPECT_EQ(argb, c.argb[row * static_cast<size_t>(c.width) + column])
                << "row " << row << ", column " << column;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, PngImageTest,
    ::testing::Values(ImageCase{"one clear pixel", 1, 1, {0x00000000}},
                      // Channels that differ, so that a swapped pair shows; half transparent.
                      ImageCase{
                          "three by two",
                          3,
                          2,
                          {0xFF123456, 0x80FF0000, 0x00000000, 0xFF00FF00, 0x7F0000FF, 0xFFFFFFFF}},
                      ImageCase{"the meter's icon at 22 pixels", 22, 22, MeterIconPixels(22)}));

TEST(PngImageTest, RefusesSizesThatDoNotFitThePixels) {
    const std::vector<uint8_t> untouched{1, 2, 3};
    struct Refused {
        int width;
        int height;
        size_t pixels;
    };
    for (const Refused& r : {Refused{0, 1, 0}, Refused{1, 0, 0}, Refused{2, 2, 3}, Refused{2, 2, 5},
                             Refused{kMaxPngSide + 1, 1, kMaxPngSide + 1}, Refused{-1, -1, 1}}) {
        std::vector<uint8_t> png = untouched;
        EXPECT_FALSE(EncodePng(r.width, r.height, std::vector<uint32_t>(r.pixels), &png))
            << r.width << " x " << r.height << " with " << r.pixels << " pixels";
        EXPECT_EQ(png, untouched);
    }
}

}  // namespace
